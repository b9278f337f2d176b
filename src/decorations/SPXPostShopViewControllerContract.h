// SPXPostShopViewController: the decoration picker with a stamp list and a frame list.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/SPXBaseViewController.h"
#include "ui/SPXFrameTableState.h"
#include "ui/SPXStampTableState.h"
#include "decorations/SPXPostStampTableViewControllerContract.h"
#include "frames/SPXPostFrameTableViewControllerContract.h"

// Describes the picker as a controller with a frame-mode flag, a stamp list accessor that answers
// nullptr until a subclass overrides it, and a replaceable factory function for making one with
// its delegates and saved table states.
class SPXPostShopViewControllerContract : public SPXBaseViewController {
public:
    std::string className() const override { return "SPXPostShopViewController"; }

    virtual std::shared_ptr<SPXPostStampTableViewControllerContract> stampTableViewController() { return nullptr; }
    // Open on the frame list.
    virtual void setIsFrameMode(bool value) { isFrameMode_ = value; }
    bool isFrameMode() const { return isFrameMode_; }

    // initWithStampDelegate:stampTableState:frameDelegate:frameTableState:
    using Maker = std::function<std::shared_ptr<SPXPostShopViewControllerContract>(
        std::weak_ptr<SPXPostStampTableViewControllerDelegate> stampDelegate,
        std::optional<SPXStampTableState> stampTableState,
        std::weak_ptr<SPXPostFrameTableViewControllerDelegate> frameDelegate,
        std::optional<SPXFrameTableState> frameTableState)>;
    // One slot for the whole process, returned by reference so that it can be assigned. It starts
    // empty, and calling an empty std::function throws std::bad_function_call, so set it before
    // use.
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    bool isFrameMode_ = false;
};
