/*
 * Holds a stamp list and a frame list side by side and shows one of them at a time. Each list is
 * wrapped in its own navigation controller on first request and embedded as a child that fills the
 * container. isFrameMode is the state both sides share: viewDidLoad reads it to pick the opening
 * side, and switchTo compares against it and updates it. The title buttons and the lists' own
 * jumps both go through switchTo, which refreshes the lists, cross-fades them and logs the side
 * that was opened.
 */
#include "decorations/SPXPostShopViewController.h"

#include "ui/SPXBaseNavigationController.h"
#include "decorations/SPXPostStampTableViewController.h"
#include "frames/SPXPostFrameTableViewController.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "skin/SPXSkinManager+Common.h"
#include "stats/TapsyTracker.h"

SPXPostShopViewController::SPXPostShopViewController(std::weak_ptr<SPXPostStampTableViewControllerDelegate> stampDelegate,
                                                     std::optional<SPXStampTableState> stampTableState,
                                                     std::weak_ptr<SPXPostFrameTableViewControllerDelegate> frameDelegate,
                                                     std::optional<SPXFrameTableState> frameTableState) {
    // A saved state rebuilds the stamp list as it was described there; without one the list starts
    // from its defaults. The frame factory receives the optional state as it is.
    stampTableViewController_ = stampTableState ? std::make_shared<SPXPostStampTableViewController>(*stampTableState)
                                                : std::make_shared<SPXPostStampTableViewController>();
    stampTableViewController_->setDelegate(std::move(stampDelegate));
    frameTableViewController_ = SPXPostFrameTableViewController::create(frameTableState, std::move(frameDelegate));
}

std::shared_ptr<SPXPostStampTableViewController> SPXPostShopViewController::stampTableViewController() {
    return stampTableViewController_;
}

namespace {
std::shared_ptr<platform::ui::NavigationController> embed(platform::ui::ViewController& parent,
                                                          const std::shared_ptr<platform::ui::ViewController>& list) {
    auto navigation = SPXBaseNavigationController::initWithRootViewController(list);
    SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());
    UIViewControllerSPXAdditions::containerAddChildViewController(parent, navigation);
    // Uses the parent's bounds at the moment of embedding, so the list fills the container as it
    // is sized then.
    navigation->view()->setFrame(parent.view()->bounds());
    return navigation;
}
}  // namespace

std::shared_ptr<platform::ui::NavigationController> SPXPostShopViewController::stampNaviController() {
    if (!stampNaviController_) stampNaviController_ = embed(*this, stampTableViewController_);
    return stampNaviController_;
}

std::shared_ptr<platform::ui::NavigationController> SPXPostShopViewController::frameNaviController() {
    // Answers nullptr when there is no frame list, so callers have to check the result.
    if (!frameNaviController_ && frameTableViewController_) frameNaviController_ = embed(*this, frameTableViewController_);
    return frameNaviController_;
}

void SPXPostShopViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    // Without a frame list the container opens on stamps.
    if (!frameTableViewController_) setIsFrameMode(false);
    // Asking for both sides builds and embeds both navigation controllers here, so the mode has to
    // be set before the view loads to decide which one opens. The second is hidden at once.
    auto first = isFrameMode() ? frameNaviController() : stampNaviController();
    auto second = isFrameMode() ? stampNaviController() : frameNaviController();
    if (first) first->view()->setHidden(false);
    if (second) second->view()->setHidden(true);
}

void SPXPostShopViewController::tapStampListButton(platform::ui::Button* sender) { switchTo(Side::Stamp, sender != nullptr); }

void SPXPostShopViewController::tapFrameListButton(platform::ui::Button* sender) {
    if (!frameTableViewController_) return;
    switchTo(Side::Frame, sender != nullptr);
}

void SPXPostShopViewController::switchTo(Side side, bool counted) {
    const bool toFrame = side == Side::Frame;
    // Asking for the side already showing does nothing: no click is counted, no list reloads and
    // touches stay enabled.
    if (isFrameMode() == toFrame) return;
    if (counted) {
        if (toFrame)
            TapsyTracker::didClickWithAreaId_action("cmr_sss", "gotoframe");
        else
            TapsyTracker::didClickWithAreaId_action("cmr_frm", "gotostamp");
    }
    auto shown = toFrame ? frameNaviController() : stampNaviController();
    auto left = toFrame ? stampNaviController() : frameNaviController();
    // Leaves before the mode changes or touches are blocked, so a missing side cannot leave the
    // container half switched.
    if (!shown) return;
    if (toFrame) {
        // The list being left refreshes its new marks, while the list about to show reloads its
        // rows before the fade begins.
        stampTableViewController_->updateNewMarkStatus();
        frameTableViewController_->reloadCurrentTable();
    } else {
        if (frameTableViewController_) frameTableViewController_->updateNewMarkStatus();
        if (auto table = stampTableViewController_->tableView()) table->reloadData();
    }
    setIsFrameMode(toFrame);

    view()->bringSubviewToFront(shown->view());
    shown->view()->setHidden(false);
    auto shownTop = shown->topViewController();
    auto leftTop = left ? left->topViewController() : nullptr;
    // Only the top controllers' views fade, not the navigation views around them. The side being
    // left ends at alpha 0 and is brought back to 1 when a later switch shows it.
    if (shownTop) shownTop->view()->setAlpha(0);
    auto& application = platform::ui::Application::sharedApplication();
    // Has to be paired with the end call in the completion, which therefore sits outside the check
    // that the container still exists.
    application.beginIgnoringInteractionEvents();
    std::weak_ptr<SPXPostShopViewController> weakSelf = std::static_pointer_cast<SPXPostShopViewController>(shared_from_this());
    platform::ui::View::animateWithDuration_animations_completion(
        0.5,
        [shownTop, leftTop] {
            if (leftTop) leftTop->view()->setAlpha(0);
            if (shownTop) shownTop->view()->setAlpha(1);
        },
        [weakSelf, left, toFrame](bool) {
            // Hidden only now, since both sides must stay visible during the fade.
            if (left) left->view()->setHidden(true);
            if (auto self = weakSelf.lock()) {
                if (toFrame)
                    self->frameTableViewController_->sendCategoryOverviewLog();
                else
                    self->stampTableViewController_->sendCategoryOverviewLog();
            }
            platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
        });
}

// Each list carries the switch to the other side, so the frame mark is drawn by the stamp list and
// the stamp mark by the frame list.
void SPXPostShopViewController::showFrameNewMark(bool show) { stampTableViewController_->showFrameTabNewMark(show); }

void SPXPostShopViewController::showStampNewMark(bool show) {
    if (frameTableViewController_) frameTableViewController_->showStampTabNewMark(show);
}
