// SPXPostStampEditTableViewController: the screen on which the packs of a stamp tab are put in the
// user's own order, as the stamp picker opens it; its delegate and its slot.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/SPXContractSlot.h"
#include "platform/ui/ViewController.h"

class SPXCamStampSection;
class SPXPostStampEditTableViewControllerContract;

// Told on Done, after the new order was written to the pack states and saved (spelled so).
class SPXPostStampEditTableViewControllerDelegate {
public:
    virtual ~SPXPostStampEditTableViewControllerDelegate() = default;
    virtual void postStampEditVieControllerDidTapDoneButton_withEditList(
        SPXPostStampEditTableViewControllerContract* editor,
        const std::vector<std::shared_ptr<SPXCamStampSection>>& editList) = 0;
};

// The picker makes it (plain table style), sets itself as delegate, gives it the current
// category list's packs and pushes it; the editor pops itself on Done or Back.
class SPXPostStampEditTableViewControllerContract : public platform::ui::ViewController {
public:
    std::string className() const override { return "SPXPostStampEditTableViewController"; }

    virtual void setStampSectionList(const std::vector<std::shared_ptr<SPXCamStampSection>>& list) = 0;
    std::shared_ptr<SPXPostStampEditTableViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXPostStampEditTableViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // initWithStyle: with the plain style.
    using Maker = std::function<std::shared_ptr<SPXPostStampEditTableViewControllerContract>()>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    std::weak_ptr<SPXPostStampEditTableViewControllerDelegate> delegate_;
};
