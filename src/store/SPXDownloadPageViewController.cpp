/*
 * Puts a horizontally scrolling child page view controller under a custom bar and passes what
 * happens there to the owner. Swipes arrive through the child's data source and delegate callbacks
 * and go on to the page source; arrow taps go to the page delegate, close and title taps to the
 * page on screen. Both owner roles are held weakly, so a callback finds nobody to ask once the
 * owner is gone. The store flag has to be set before the view loads, because viewDidLoad reads it
 * to choose the look of the bar.
 */
#include "store/SPXDownloadPageViewController.h"

#include "foundation/SPXLocalizedString.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "store/SPXSkinManager+Store.h"
#include "store/SPXFrameDownloadViewController.h"
#include "store/SPXStampDownloadViewController.h"

using platform::graphics::Rect;
using platform::ui::ViewController;

// The child pager is made here and not in viewDidLoad, so pages can be set and read before the
// view is loaded.
SPXDownloadPageViewController::SPXDownloadPageViewController(Kind kind)
    : kind_(kind),
      pager_(std::make_shared<platform::ui::PageViewController>(platform::ui::PageViewControllerTransitionStyle::Scroll,
                                                                 platform::ui::PageViewControllerNavigationOrientation::Horizontal)) {}

SPXDownloadPageViewController::~SPXDownloadPageViewController() = default;

// The arrows, the hairline and the title exist only after this has run; code that touches them
// earlier has to load the view first.
void SPXDownloadPageViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    auto self = std::static_pointer_cast<SPXDownloadPageViewController>(shared_from_this());
    // The button closures capture this weakly: the controller owns the buttons, so a strong
    // capture would form a cycle and keep it alive after it is dismissed.
    std::weak_ptr<SPXDownloadPageViewController> weakSelf = self;
    // Containment has a fixed order: the child is added before its view enters the hierarchy, and
    // didMoveToParentViewController follows once the view is in place.
    addChildViewController(pager_);
    pager_->view()->setFrame(view()->bounds());
    pager_->view()->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth |
                                        platform::ui::kViewAutoresizingFlexibleHeight);
    view()->addSubview(pager_->view());
    pager_->didMoveToParentViewController(self);
    pager_->setDataSource(self);
    pager_->setPageDelegate(self);
    // A tap on a page margin never turns the page.
    for (const auto& recognizer : pager_->gestureRecognizers())
        if (std::dynamic_pointer_cast<platform::ui::TapGestureRecognizer>(recognizer)) {
            // Only the first tap recognizer found is switched off; recognizers of other types are
            // left as they are.
            recognizer->setEnabled(false);
            break;
        }

    auto item = navigationItem();
    const bool store = comesFromStampStore();
    auto close = [weakSelf](platform::ui::Control&, platform::ui::Event*) {
        if (auto pager = weakSelf.lock()) pager->tapCloseButton();
    };
    if (store)
        UINavigationItemSPXAdditions::addStoreLeftCloseXButtonWithTarget_action(*item, weakSelf, "tapCloseButton", close);
    else
        UINavigationItemSPXAdditions::addLeftCloseXButtonWithTarget_action_tag(*item, weakSelf, "tapCloseButton", close, 77);

    // The three parts fill the 70.5 x 30 container without gaps: previous from 0 to 35, the
    // hairline to 35.5, next to 70.5. The hairline is 15 high with 7.5 above and below.
    prevButton_ = std::make_shared<platform::ui::Button>(Rect(0, 0, 35, 30));
    verticalBar_ = std::make_shared<platform::ui::View>(Rect(35, 7.5f, 0.5f, 15));
    nextButton_ = std::make_shared<platform::ui::Button>(Rect(35.5f, 0, 35, 30));
    // Both arrows start hidden and disabled because no index or count is known until the owner's
    // first updateButton call. Exclusive touch keeps the two from being pressed at the same time.
    for (const auto& button : {prevButton_, nextButton_}) {
        button->setExclusiveTouch(true);
        button->setEnabled(false);
        button->setHidden(true);
    }
    verticalBar_->setHidden(true);
    prevButton_->addTarget_action_forControlEvents(
        weakSelf, "tapPrevButton:",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto pager = weakSelf.lock()) pager->tapPrevButton();
        },
        platform::ui::kControlEventTouchUpInside);
    nextButton_->addTarget_action_forControlEvents(
        weakSelf, "tapNextButton:",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto pager = weakSelf.lock()) pager->tapNextButton();
        },
        platform::ui::kControlEventTouchUpInside);
    if (store) {
        SPXSkinManager::setSeasonShopDetailButtonPrev(prevButton_);
        SPXSkinManager::setSeasonShopDetailButtonNext(nextButton_);
    } else {
        SPXSkinManager::setShopDetailButtonPrev(prevButton_);
        SPXSkinManager::setShopDetailButtonNext(nextButton_);
    }
    // The skin may have no colour for the key; the hairline then keeps its default background.
    if (auto colour = SPXSkinManager::getColorWithSkinModel(SPXSkinModel::skinModelWithColorKey(store ? 8 : 40)))
        verticalBar_->setBackgroundColor(*colour);
    auto arrows = std::make_shared<platform::ui::View>(Rect(0, 0, 70.5f, 30));
    arrows->addSubview(prevButton_);
    arrows->addSubview(verticalBar_);
    arrows->addSubview(nextButton_);
    auto arrowItem = std::make_shared<platform::ui::BarButtonItem>();
    arrowItem->setCustomView(arrows);
    UINavigationItemSPXAdditions::setCompatibleRightItem(*item, arrowItem);

    titleLabel_ = std::make_shared<platform::ui::Label>(Rect(0, 0, 160, 32));
    titleLabel_->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    // Down to the share of the size the detail page's own title takes: with no least scale the
    // label does not shrink at all, and titles wider than the bar's 160 points (Thai, Spanish,
    // French, Portuguese) were cut.
    titleLabel_->setMinimumScaleFactor(0.5556f);
    titleLabel_->setNumberOfLines(1);
    if (store)
        SPXSkinManager::setCommonNavigationTitleLabel_color(titleLabel_, 8);
    else
        SPXSkinManager::setCommonNavigationTitleLabel(titleLabel_);
    titleLabel_->setText(SPXLocalizedString(kind_ == Kind::Stamp ? "Stamp Details" : "Frame Details"));
    // The button has the same 160 x 32 size as the label inside it, so the whole title area is
    // tappable.
    auto titleButton = std::make_shared<platform::ui::Button>(Rect(0, 0, 160, 32));
    titleButton->addSubview(titleLabel_);
    titleButton->addTarget_action_forControlEvents(
        weakSelf, "tapTitleButton",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto pager = weakSelf.lock()) pager->tapTitleButton();
        },
        platform::ui::kControlEventTouchUpInside);
    item->setTitleView(titleButton);
}

// ---- Pages ----

void SPXDownloadPageViewController::setViewControllers_direction_animated_completion(
    const std::vector<std::shared_ptr<ViewController>>& pages, Direction direction, bool animated,
    std::function<void(bool)> completion) {
    pager_->setViewControllers_direction_animated_completion(
        pages,
        direction == Direction::Forward ? platform::ui::PageViewControllerNavigationDirection::Forward
                                        : platform::ui::PageViewControllerNavigationDirection::Reverse,
        animated, std::move(completion));
}

std::vector<std::shared_ptr<ViewController>> SPXDownloadPageViewController::viewControllers() const {
    return pager_->viewControllers();
}

// Returns null while no page has been set, so an arrow delegate can be handed a null page. The
// casts in the close and title handlers simply fail on null.
std::shared_ptr<ViewController> SPXDownloadPageViewController::currentPage() const {
    const auto& pages = pager_->viewControllers();
    return pages.empty() ? nullptr : pages.front();
}

// The owner is given this controller and not the child pager that asked. Without an owner the
// answer is null, which the child takes as no page on that side.
std::shared_ptr<ViewController> SPXDownloadPageViewController::pageViewController_viewControllerBeforeViewController(
    platform::ui::PageViewController&, const std::shared_ptr<ViewController>& page) {
    auto source = pageSource();
    return source ? source->pageViewController_viewControllerBeforeViewController(this, page) : nullptr;
}

std::shared_ptr<ViewController> SPXDownloadPageViewController::pageViewController_viewControllerAfterViewController(
    platform::ui::PageViewController&, const std::shared_ptr<ViewController>& page) {
    auto source = pageSource();
    return source ? source->pageViewController_viewControllerAfterViewController(this, page) : nullptr;
}

void SPXDownloadPageViewController::pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
    platform::ui::PageViewController&, bool finished, const std::vector<std::shared_ptr<ViewController>>& previous,
    bool completed) {
    if (auto source = pageSource())
        source->pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(this, finished,
                                                                                                  previous, completed);
}

// ---- Arrows ----

void SPXDownloadPageViewController::updateButtonForIndex_listCount_isRolling(std::int64_t index, std::int64_t count,
                                                                            bool isRolling) {
    // Owners may call this before the pager has been shown; loading the view first makes sure that
    // the arrows exist.
    loadViewIfNeeded();
    if (count == 1) {
        verticalBar_->setHidden(true);
        prevButton_->setHidden(true);
        nextButton_->setHidden(true);
        return;
    }
    verticalBar_->setHidden(false);
    prevButton_->setHidden(false);
    nextButton_->setHidden(false);
    // In a rolling list of 5, index 0 and index 4 both leave both arrows enabled, since the list
    // goes on at either end. A negative index disables previous and enables next, in both
    // branches.
    if (isRolling) {
        prevButton_->setEnabled(index >= 0);
        nextButton_->setEnabled(index < 0 || index < count);
    } else {
        // In a plain list of 5, index 0 gives only next, index 2 gives both, and index 4 gives
        // only previous because 4 < 4 fails.
        prevButton_->setEnabled(index > 0);
        nextButton_->setEnabled(index <= 0 || index < count - 1);
    }
    // Undoes the touch block set by an arrow tap. The child's view is switched on as well,
    // although the arrow handlers only switch off the outer one.
    pager_->view()->setUserInteractionEnabled(true);
    view()->setUserInteractionEnabled(true);
}

void SPXDownloadPageViewController::tapPrevButton() {
    auto delegate = pageDelegate();
    if (!delegate) return;
    // Touches go off before the delegate is called, because it may call updateButton straight
    // away; in the reverse order this line would undo that and leave the page dead to touches.
    // Blocking also stops a second tap from asking for another turn during the first.
    view()->setUserInteractionEnabled(false);
    delegate->downloadPageViewController_didTapPrevButton(this, currentPage());
}

void SPXDownloadPageViewController::tapNextButton() {
    auto delegate = pageDelegate();
    if (!delegate) return;
    // Same order as in tapPrevButton: block first, then tell the delegate, whose answer lifts the
    // block.
    view()->setUserInteractionEnabled(false);
    delegate->downloadPageViewController_didTapNextButton(this, currentPage());
}

// The page on screen is told before the dismissal starts, so it can react while it is still shown.
// A page that is neither a stamp nor a frame page is just dismissed.
void SPXDownloadPageViewController::tapCloseButton() {
    prevButton_->setEnabled(false);
    nextButton_->setEnabled(false);
    if (auto stamp = std::dynamic_pointer_cast<SPXStampDownloadViewController>(currentPage())) stamp->tapCloseButton(nullptr);
    if (auto frame = std::dynamic_pointer_cast<SPXFrameDownloadViewController>(currentPage())) frame->tapCloseButton(nullptr);
    // When the pager sits in a navigation controller, the dismissal goes through that controller;
    // otherwise the pager dismisses itself.
    std::shared_ptr<ViewController> presented = navigationController();
    if (!presented) presented = std::static_pointer_cast<ViewController>(shared_from_this());
    presented->dismissViewControllerAnimated_completion(true);
}

// The title belongs to the pager but its action to the page, so the tap is handed to whichever
// kind is showing. With no page, or one of another type, nothing happens.
void SPXDownloadPageViewController::tapTitleButton() {
    if (auto stamp = std::dynamic_pointer_cast<SPXStampDownloadViewController>(currentPage())) stamp->tapTitleButton();
    if (auto frame = std::dynamic_pointer_cast<SPXFrameDownloadViewController>(currentPage())) frame->tapTitleButton();
}
