// SPXPostShopViewController: the decoration picker, one presented screen that holds the stamp
// list and the frame list, each in its own navigation controller; one shows at a time and the
// title switch of either cross-fades to the other in 0.5 s, the application ignoring touches
// meanwhile. The lists report their results straight to the delegates given at creation, which
// dismiss the container. An empty picker (a test double's) has no frame side and stays on
// stamps. Main thread only.
// Tests: tests/decorations/SPXStampPickerTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "decorations/SPXPostStampTableViewController.h"
#include "ui/SPXBaseViewController.h"
#include "ui/SPXFrameTableState.h"
#include "ui/SPXPostShopContainer.h"
#include "ui/SPXStampTableState.h"

namespace platform::ui {
class Button;
class NavigationController;
}  // namespace platform::ui
class SPXPostFrameTableViewController;
class SPXPostFrameTableViewControllerDelegate;
class SPXPostStampTableViewController;

class SPXPostShopViewController : public SPXBaseViewController, public SPXPostShopContainer {
public:
    // An empty picker, without lists (test doubles start here).
    SPXPostShopViewController() = default;
    // initWithStampDelegate:stampTableState:frameDelegate:frameTableState:
    SPXPostShopViewController(std::weak_ptr<SPXPostStampTableViewControllerDelegate> stampDelegate,
                              std::optional<SPXStampTableState> stampTableState,
                              std::weak_ptr<SPXPostFrameTableViewControllerDelegate> frameDelegate,
                              std::optional<SPXFrameTableState> frameTableState);
    std::string className() const override { return "SPXPostShopViewController"; }

    virtual std::shared_ptr<SPXPostStampTableViewController> stampTableViewController();
    // Open on the frame list.
    virtual void setIsFrameMode(bool value) { isFrameMode_ = value; }
    bool isFrameMode() const { return isFrameMode_; }
    const std::shared_ptr<SPXPostStampTableViewController>& stampList() const { return stampTableViewController_; }
    const std::shared_ptr<SPXPostFrameTableViewController>& frameTableViewController() const {
        return frameTableViewController_;
    }
    std::shared_ptr<platform::ui::NavigationController> stampNaviController();
    std::shared_ptr<platform::ui::NavigationController> frameNaviController();

    void viewDidLoad() override;
    // The switches; the sender is the tapped title button, or nullptr from a list's moveToSection.
    void tapStampListButton(platform::ui::Button* sender) override;
    void tapFrameListButton(platform::ui::Button* sender) override;
    void showFrameNewMark(bool show) override;
    void showStampNewMark(bool show) override;

private:
    enum class Side { Stamp, Frame };
    void switchTo(Side side, bool counted);

    std::shared_ptr<SPXPostStampTableViewController> stampTableViewController_;
    std::shared_ptr<SPXPostFrameTableViewController> frameTableViewController_;
    std::shared_ptr<platform::ui::NavigationController> stampNaviController_, frameNaviController_;
    bool isFrameMode_ = false;
};
