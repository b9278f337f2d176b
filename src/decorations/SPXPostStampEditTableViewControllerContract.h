// SPXPostStampEditTableViewControllerContract: the pack-list editor the stamp list pushes to
// reorder the packs of a tab, its delegate, and its slot. Done stores the order in the pack
// states itself and then tells the delegate.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/SPXBaseViewController.h"

class SPXCamStampSection;
class SPXPostStampEditTableViewControllerContract;

class SPXPostStampEditTableViewControllerDelegate {
public:
    virtual ~SPXPostStampEditTableViewControllerDelegate() = default;
    virtual void postStampEditVieControllerDidTapDoneButton_withEditList(
        SPXPostStampEditTableViewControllerContract& editor,
        const std::vector<std::shared_ptr<SPXCamStampSection>>& editList) = 0;
};

class SPXPostStampEditTableViewControllerContract : public SPXBaseViewController {
public:
    std::string className() const override { return "SPXPostStampEditTableViewController"; }

    // initWithStyle: (plain) with the delegate and the packs of the current tab in list order.
    using Maker = std::function<std::shared_ptr<SPXPostStampEditTableViewControllerContract>(
        std::weak_ptr<SPXPostStampEditTableViewControllerDelegate> delegate,
        const std::vector<std::shared_ptr<SPXCamStampSection>>& sectionList)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
