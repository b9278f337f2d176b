/*
 * Builds the photo viewer's top bar in one call and lets touches through wherever it has no
 * visible button. The factory creates the bar, dresses and places the left button, then the right
 * one, and last the title between them. The right button is aligned to the left one, so that order
 * matters. Both buttons report to a weakly held delegate, and the title can be changed once the
 * factory has made its label.
 */
#include "gallery/legacy/KXEndTopMenuBarView.h"

#include "gallery/SPXSkinManager+Gallery.h"

using platform::graphics::Rect;

// Two flags give three layouts: multiple and presented has a cross at the left and a check box at
// the right; multiple alone has back and the check box; a single pick has back and a close button,
// whatever presented says.
std::shared_ptr<KXEndTopMenuBarView> KXEndTopMenuBarView::initWithFrame_delegate_multipleSelection(
    const Rect& frame, std::weak_ptr<KXEndTopMenuBarViewDelegate> delegate, bool multiple, bool presented) {
    auto bar = std::make_shared<KXEndTopMenuBarView>(frame);
    bar->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
    SPXSkinManager::setGalleryEndBottomMenuBackground(bar);
    bar->leftButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    // A viewer presented over the picker with a check box closes with a cross; otherwise it goes back.
    if (multiple && presented) {
        SPXSkinManager::setGalleryEndTopClose(bar->leftButton_);
    } else {
        SPXSkinManager::setGalleryEndTopBack(bar->leftButton_);
    }
    bar->leftButton_->setExclusiveTouch(true);
    // Has to follow the skin call, since the size comes from the content set there.
    bar->leftButton_->sizeToFit();
    const auto left = bar->leftButton_->frame().size;
    // Centred in the bar's fixed height, not the given frame's: a button 30 high gets y (44 - 30)
    // / 2 = 7.
    bar->leftButton_->setFrame(Rect(0, (kHeight - left.height) / 2, left.width, left.height));
    bar->leftButton_->addTarget_action_forControlEvents(
        bar, "didTapLeftButtonInMenuBar:",
        [delegate](platform::ui::Control& sender, platform::ui::Event*) {
            if (auto receiver = delegate.lock()) receiver->didTapLeftButtonInMenuBar(static_cast<platform::ui::Button*>(&sender));
        },
        platform::ui::kControlEventTouchUpInside);
    bar->rightButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    bar->rightButton_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin);
    if (multiple) {
        SPXSkinManager::setGalleryEndTopCheckBox(bar->rightButton_);
    } else {
        SPXSkinManager::setGalleryEndTopClose(bar->rightButton_);
    }
    // Flush with the right edge, its touch area widened by the insets, level with the left button.
    bar->rightButton_->setContentEdgeInsets(platform::graphics::EdgeInsets{11, 9, 11, 9});
    bar->rightButton_->setExclusiveTouch(true);
    // Runs after the insets are set so that they count in the size: they add 18 points to the
    // width and 22 to the height, so a 22 by 22 image gives a 40 by 44 button.
    bar->rightButton_->sizeToFit();
    const auto right = bar->rightButton_->frame().size;
    // In a bar 320 wide, a 40-point button starts at x 280. The vertical centre is read from the
    // left button, which must already have its frame.
    bar->rightButton_->setFrame(Rect(frame.size.width - right.width, bar->leftButton_->center().y - right.height / 2,
                                     right.width, right.height));
    bar->rightButton_->addTarget_action_forControlEvents(
        bar, "didTapRightButtonInMenuBar:",
        [delegate](platform::ui::Control& sender, platform::ui::Event*) {
            if (auto receiver = delegate.lock()) receiver->didTapRightButtonInMenuBar(static_cast<platform::ui::Button*>(&sender));
        },
        platform::ui::kControlEventTouchUpInside);
    // Leaves 54 points free on both sides, so the text stays centred in the bar even when the two
    // buttons differ in width; a bar 320 wide gives a label of 212.
    bar->titleLabel_ = std::make_shared<platform::ui::Label>(Rect(54, 0, frame.size.width - 108, 44));
    bar->titleLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    bar->titleLabel_->setBackgroundColor(platform::graphics::Color::clear());
    bar->titleLabel_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
    SPXSkinManager::setGalleryEndTitle(bar->titleLabel_);
    bar->addSubview(bar->leftButton_);
    bar->addSubview(bar->titleLabel_);
    bar->addSubview(bar->rightButton_);
    return bar;
}

// The framework's hit test asks this first, and false makes it pass over the bar and its subviews.
// The button frames are in the bar's own coordinates, as the point is, so no conversion is needed.
// A bar constructed without the factory has no buttons, hence the null check.
bool KXEndTopMenuBarView::pointInside_withEvent(platform::graphics::Point point, platform::ui::Event*) {
    for (const auto* button : {&leftButton_, &rightButton_})
        if (*button && !(*button)->isHidden() && (*button)->frame().contains(point)) return true;
    return false;
}

// Needs a bar made by the factory, because the label does not exist before that.
void KXEndTopMenuBarView::setTitle(const std::string& title) { titleLabel_->setText(title); }
