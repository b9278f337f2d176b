/*
 * Lays out a picker's bottom bar with one History button, opens the photo-stamp history on a tap
 * and fits the bar and the table to the superview. The registered factory only constructs the bar;
 * initWithFrame_delegate fills it and keeps the screen as its delegate, which a tap follows
 * through the config to the controller that opened the picker. Placement waits for
 * setCheckedBadgeCount_tableView_animated. The history gets the bar as its menubar delegate, so
 * its dismissal callback can decide again whether the button is enabled.
 */
#include "decorations/SPXPhotoStampMenuBarView.h"

#include "catalogue/SPXPostStampHistory.h"
#include "decorations/SPXSkinManager+Decorations.h"
#include "foundation/SPXLocalizedString.h"
#include "gallery/SPXSkinManager+Gallery.h"
#include "gallery/legacy/KXBaseViewController.h"
#include "gallery/legacy/KXClassRegistry.h"
#include "gallery/legacy/KXConfig.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager+Common.h"
#include "ui/SPXBaseNavigationController.h"

using platform::graphics::Rect;

void SPXPhotoStampMenuBarView::registerClass() {
    KXClassRegistry<KXMenuBarView, Rect>::registerClass(
        "SPXPhotoStampMenuBarView", [](Rect frame) { return std::make_shared<SPXPhotoStampMenuBarView>(frame); });
}

void SPXPhotoStampMenuBarView::initWithFrame_delegate(const std::shared_ptr<KXBaseViewController>& screen) {
    // Its own content instead of the attach button and the badge: placed at the bottom edge of
    // its superview (none yet, so 0) until the first count places it.
    auto frame = this->frame();
    // Only x and the width come from the given frame; its height has no effect.
    setFrame(Rect(frame.origin.x, 0, frame.size.width, kBarHeight));
    setDelegate(screen);
    setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleTopMargin);
    setIsMultiSelection(screen && screen->isMultipleSelection());
    setClipsToBounds(false);
    auto background = std::make_shared<platform::ui::ImageView>(Rect(0, 0, frame.size.width, kBarHeight));
    SPXSkinManager::setGalleryCollageBottomMenuBackground(background);
    addSubview(background);
    setupHistoryButton();
}

void SPXPhotoStampMenuBarView::setupHistoryButton() {
    auto label = std::make_shared<platform::ui::Label>(Rect(0, 0, 0, 0));
    label->setFont(platform::graphics::Font::systemFontOfSize(13));
    label->setText(SPXLocalizedString("History"));
    label->sizeToFit();
    // The text width t sizes the button: 34 points before the label, t for the label and 7 after
    // it. With t = 46 and W = 320 the button is 87 wide at x = 226, so its right edge stays 7
    // points inside the screen's.
    const float t = label->frame().size.width;
    const float W = KXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    historyButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    historyButton_->setFrame(Rect(W - (t + 34 + 7) - 7, 7, t + 41, 39));
    historyButton_->setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Left);
    historyButton_->setContentEdgeInsets({0, 3, 0, 0});
    SPXSkinManager::setEditPhotoStampHistoryButton(historyButton_);
    // shared_from_this needs a shared_ptr to own the view already, so this setup can't move into
    // the constructor. The capture is weak because the view owns the button that keeps the
    // handler; a strong one would form a cycle.
    std::weak_ptr<SPXPhotoStampMenuBarView> weakSelf = std::static_pointer_cast<SPXPhotoStampMenuBarView>(shared_from_this());
    historyButton_->addTarget_action_forControlEvents(
        weakSelf, "didTapHistoryButton:",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weakSelf.lock()) self->didTapHistoryButton();
        },
        platform::ui::kControlEventTouchUpInside);
    addSubview(historyButton_);
    label->setFrame(Rect(34, 0, t, 39));
    label->setBackgroundColor(platform::graphics::Color::clear());
    SPXSkinManager::setEditPhotoStampHistoryButtonLabel(label);
    historyButton_->addSubview(label);
}

void SPXPhotoStampMenuBarView::didTapHistoryButton() {
    auto screen = delegate();
    auto config = screen ? screen->pickerConfig() : nullptr;
    auto opener = config ? config->pickerParentViewController() : nullptr;
    if (!opener) return;
    // Names are compared exactly, so a tap does nothing for an opener of another class, even a
    // subclass that reports its own name.
    const std::string kind = opener->className();
    if (kind != "SPXImageEditViewController" && kind != "SPXCameraViewController") return;
    auto history = SPXPostStampHistoryTableViewController::initWithHistoryType(SPXStampHistoryTypePhoto);
    // The cast gives nullptr when the opener doesn't implement the delegate interface.
    history->setDelegate(std::dynamic_pointer_cast<SPXPostStampHistoryTableViewControllerDelegate>(opener));
    history->setMenubarDelegate(std::static_pointer_cast<SPXPhotoStampMenuBarView>(shared_from_this()));
    screen->presentViewController_animated_completion(SPXBaseNavigationController::initWithRootViewController(history), true,
                                                      nullptr);
}

void SPXPhotoStampMenuBarView::setCheckedBadgeCount_tableView_animated(std::uint32_t, platform::ui::TableView* tableView,
                                                                       bool animated) {
    auto parent = superview();
    if (!parent) return;
    const auto size = parent->frame().size;
    // A 568-point superview on a 568-point screen puts the bar at 568 - 64 - 53 = 451; a 504-point
    // one gets no offset and also gives 451.
    const float offset = size.height == KXUtility::screenHeight() ? 64 : 0;
    const Rect barFrame(0, size.height - offset - kBarHeight, size.width, kBarHeight);
    std::weak_ptr<platform::ui::TableView> weakTable =
        tableView ? std::static_pointer_cast<platform::ui::TableView>(tableView->shared_from_this()) : nullptr;
    // Used by both paths below: the table keeps its origin and takes the superview's width and its
    // height less the bar. The weak pointer covers a null table and one that goes away before the
    // animation ends.
    auto placeTable = [weakTable, size] {
        if (auto table = weakTable.lock()) {
            auto frame = table->frame();
            table->setFrame(Rect(frame.origin.x, frame.origin.y, size.width, size.height - kBarHeight));
        }
    };
    if (!animated) {
        setFrame(barFrame);
        placeTable();
        return;
    }
    std::weak_ptr<View> weakSelf = std::static_pointer_cast<View>(shared_from_this());
    View::animateWithDuration_delay_options_animations_completion(
        0.15, 0, platform::ui::kViewAnimationOptionAllowUserInteraction,
        [weakSelf, barFrame] {
            if (auto self = weakSelf.lock()) self->setFrame(barFrame);
        },
        [placeTable](bool) { placeTable(); });
}

void SPXPhotoStampMenuBarView::updateHistoryButtonEnabled() {
    // Needs the button, so setupHistoryButton must have run first.
    historyButton_->setEnabled(SPXPostStampHistory::sharedHistory()->photoStampHistoryListCount() > 0);
}
