// SPXPostFrameTableViewControllerContract: the frame list as the router opens it, and its results.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/SPXBaseViewController.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

class SPXPostFrameTableViewControllerContract;

// The frame list's result; the frame is nil when it closed without a choice.
class SPXPostFrameTableViewControllerDelegate {
public:
    virtual ~SPXPostFrameTableViewControllerDelegate() = default;
    virtual void postFrameTableViewController_didFinishWithFrame_positionInfo(
        SPXPostFrameTableViewControllerContract* list, const std::shared_ptr<platform::foundation::Object>& frame,
        std::int32_t tab, std::int32_t section, std::int32_t row) {
        (void)list, (void)frame, (void)tab, (void)section, (void)row;
    }
};

// SPXPostFrameTableViewController: the frame list of the decoration picker.
class SPXPostFrameTableViewControllerContract : public SPXBaseViewController {
public:
    std::string className() const override { return "SPXPostFrameTableViewController"; }

    // The class operations that map a category name to a tab and a tab-menu offset (names the
    // list does not know give the shop tab 1).
    struct CategoryMapping {
        std::function<std::int32_t(const std::string&)> frameTabIndexFromCategoryString;
        std::function<platform::graphics::Point(const std::string&)> getMenuScrollOffsetFromCategoryString;
    };
    static CategoryMapping& categoryMapping() {
        static CategoryMapping slot;
        return slot;
    }
};
