/*
 * Keeps a row of tab buttons in step with one selected index. Taps and outside calls both end in
 * select, which moves the selected look from the old button to the new one and tells whether the
 * index changed; its callers turn that answer into a control event or stay silent. The strip and
 * buttons exist only after setNumberOfSegments, and layoutSubviews spreads the buttons unless the
 * owner has taken over their frames.
 */
#include "beauty/SPXBeautyMenu.h"

#include <cmath>

#include "platform/ui/Button.h"
#include "ui/SPXOverlyScrollView.h"

using platform::graphics::Rect;
using platform::ui::Button;

SPXBeautyMenu::SPXBeautyMenu(const Rect& frame) : Control(frame) {}

void SPXBeautyMenu::setNumberOfSegments(long count) {
    if (count < 0) count = 0;
    if (!scrollMenuView_) {
        scrollMenuView_ = std::make_shared<SPXOverlyScrollView>(Rect{0, 0, bounds().size.width, bounds().size.height});
        scrollMenuView_->setShowsHorizontalScrollIndicator(false);
        scrollMenuView_->setCanCancelContentTouches(true);
        addSubview(scrollMenuView_);
    }
    if (static_cast<long>(buttons_.size()) > count) {
        for (std::size_t i = static_cast<std::size_t>(count); i < buttons_.size(); ++i) buttons_[i]->removeFromSuperview();
        buttons_.resize(static_cast<std::size_t>(count));
    } else if (buttons_.empty()) {
        // The closures hold the menu weakly: the menu owns the buttons, so a strong capture would
        // keep it alive through them. shared_from_this also needs a shared_ptr to own the menu
        // already, so the count cannot be set from the constructor.
        std::weak_ptr<SPXBeautyMenu> weak = std::static_pointer_cast<SPXBeautyMenu>(shared_from_this());
        for (long i = 0; i < count; ++i) {
            auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
            button->setExclusiveTouch(true);
            button->setTag(static_cast<int>(i));
            button->setTitleEdgeInsets(platform::graphics::EdgeInsets{34, 1, 0, 0});
            button->addTarget_action_forControlEvents(
                weak, "didTapBeautyMenuButton:", [weak](platform::ui::Control& control, platform::ui::Event*) {
                    auto self = weak.lock();
                    if (auto b = dynamic_cast<Button*>(&control); self && b) self->didTapBeautyMenuButton(*b);
                },
                platform::ui::kControlEventTouchUpInside);
            buttons_.push_back(button);
            scrollMenuView_->addSubview(button);
        }
    }
    // With five tabs and index 4 selected, a cut to three resets the selection to -1 and sends
    // value-changed, so listeners must accept -1 as an index.
    if (selectedIndex_ >= count) setSelectedSegmentIndex(-1);
    setNeedsLayout();
}

void SPXBeautyMenu::setSegmentedControlButtonFrameValid(bool valid) { buttonsFrameValid_ = valid; }

std::shared_ptr<Button> SPXBeautyMenu::buttonAtSegmentIndex(unsigned long index) const {
    return index < buttons_.size() ? buttons_[index] : nullptr;
}

// The index is not checked against the row: one outside it is stored and leaves no button
// selected, which is how -1 clears the selection.
bool SPXBeautyMenu::select(long index) {
    if (index == selectedIndex_) return false;
    if (selectedIndex_ >= 0 && selectedIndex_ < static_cast<long>(buttons_.size()))
        buttons_[static_cast<std::size_t>(selectedIndex_)]->setSelected(false);
    selectedIndex_ = index;
    if (index >= 0 && index < static_cast<long>(buttons_.size())) buttons_[static_cast<std::size_t>(index)]->setSelected(true);
    return true;
}

void SPXBeautyMenu::setSelectedSegmentIndex(long index) {
    if (!select(index)) {
        sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
        return;
    }
    sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
}

void SPXBeautyMenu::setSelectedSegmentIndexWithNoEvent(long index) { (void)select(index); }

void SPXBeautyMenu::didTapBeautyMenuButton(Button& button) { setSelectedSegmentIndex(button.tag()); }

void SPXBeautyMenu::setWarningIcon_isShow(unsigned long index, bool show) {
    if (index >= buttons_.size()) return;
    const auto& button = buttons_[index];
    if (auto mark = button->viewWithTag(button->tag() + 200)) mark->setHidden(!show);
}

void SPXBeautyMenu::layoutSubviews() {
    if (scrollMenuView_) scrollMenuView_->setFrame(Rect{0, 0, bounds().size.width, bounds().size.height});
    if (buttonsFrameValid_ || buttons_.empty()) return;
    const Rect b = bounds();
    // Rounding up leaves no gaps but can overrun the width: six tabs in 320 points are 54 wide,
    // start at 0, 54, 108 and so on, and end at 324.
    const float w = std::ceil(b.size.width / static_cast<float>(buttons_.size()));
    float x = b.origin.x;
    for (const auto& button : buttons_) {
        button->setFrame(Rect{x, b.origin.y, w, b.size.height});
        x = std::floor(x + w);
    }
}
