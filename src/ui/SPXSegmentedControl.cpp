/*
 * Builds a row of tab buttons inside a scroll view and turns their taps into selection changes and
 * control events. setNumberOfSegments makes the buttons, wired to buttonTapped, which hands the
 * button's tag to setSelectedSegmentIndex; that moves the selected state and then sends the event.
 * A button's tag is its index in buttons_, and its marks are found by that tag plus an offset. The
 * beauty set-up and the mark calls act only on existing buttons, so they come after
 * setNumberOfSegments, and updateNewmarkButtons comes after the buttons have their widths.
 */
#include "ui/SPXSegmentedControl.h"

#include <cmath>
#include <mutex>

#include "foundation/SPXUtility.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/CodableRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "skin/SPXSkinManager+Editor.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXArchivedView.h"
#include "ui/SPXOverlyScrollView.h"

using platform::ui::Button;
using platform::ui::ImageView;
using platform::ui::View;

namespace {

// The selector name identifies a registration: setupBeautyButtonAtIndex removes the tap action by
// the same name under which makeSegmentButton added it, so both must use this constant.
constexpr const char* kButtonTappedSelector = "buttonTapped:";
constexpr const char* kBeautyTappedSelector = "didTapBeautyButton:";
constexpr float kNewMarkSide = 23;
// The new mark sits this far left of its button's middle.
constexpr float kNewMarkOffsetFromMiddle = 26;
// The editor's beauty segment: its new mark is centred differently and hidden on a beauty tap.
constexpr std::int32_t kBeautySegmentIndex = 2;
constexpr float kBeautyNewMarkInset = 24;
// The room a mark keeps from the screen's left edge: a round mark laid against the edge reads as
// cut by it.
constexpr float kNewMarkEdgeRoom = 2;
// Equals kNewMarkTagOffset + kBeautySegmentIndex (100 + 2), so it has to change with either of
// them.
constexpr std::int64_t kBeautyNewMarkTag = 102;

}  // namespace

// Makes no buttons here: wiring them calls shared_from_this, which works only once a shared_ptr
// owns the control, as create() arranges.
SPXSegmentedControl::SPXSegmentedControl(const Rect& frame) : Control(frame) {}

SPXSegmentedControl::~SPXSegmentedControl() = default;

std::shared_ptr<SPXSegmentedControl> SPXSegmentedControl::create(const Rect& frame) {
    return std::make_shared<SPXSegmentedControl>(frame);
}

std::shared_ptr<SPXSegmentedControl> SPXSegmentedControl::initWithCoder(platform::foundation::Decoder& decoder) {
    const Rect frame = SPXArchivedViewFrame(decoder);
    if (decoder.failed()) return nullptr;
    return create(frame);
}

void SPXSegmentedControl::encodeWithCoder(platform::foundation::Coder& coder) const {
    SPXArchiveViewFrame(coder, frame());
}

void SPXSegmentedControl::registerCodableClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::foundation::CodableRegistry::registerClass(
            "SPXSegmentedControl",
            [](platform::foundation::Decoder& decoder) -> std::shared_ptr<platform::foundation::Codable> {
                return initWithCoder(decoder);
            });
    });
}

// ---- Segments ----

void SPXSegmentedControl::setNumberOfSegments(std::int32_t count) {
    if (count < 0) count = 0;

    // A new scroll view each time; an earlier one goes, so it never covers the new one.
    if (scrollMenuView_) scrollMenuView_->removeFromSuperview();
    const Rect own = frame();
    scrollMenuView_ = std::make_shared<SPXOverlyScrollView>(Rect(0, 0, own.size.width, own.size.height));
    scrollMenuView_->setShowsHorizontalScrollIndicator(false);
    scrollMenuView_->setCanCancelContentTouches(true);
    if (SPXUtility::isOSVersionOverIOS8()) {
        // Holds the buttons' touches back until it is clear the finger is not scrolling.
        auto holdBack = std::make_shared<platform::ui::TapGestureRecognizer>();
        holdBack->setDelaysTouchesBegan(true);
        scrollMenuView_->addGestureRecognizer(holdBack);
    }
    addSubview(scrollMenuView_);

    // Keep the first `count` buttons, drop the rest, add the missing ones (tag = index).
    while (static_cast<std::int32_t>(buttons_.size()) > count) {
        buttons_.back()->removeFromSuperview();
        buttons_.pop_back();
    }
    // Kept buttons hold on to their actions, marks and selected state, so a beauty button below
    // the new count stays one.
    for (const auto& button : buttons_) scrollMenuView_->addSubview(button);
    for (auto index = static_cast<std::int32_t>(buttons_.size()); index < count; ++index) {
        auto button = makeSegmentButton(index);
        buttons_.push_back(button);
        scrollMenuView_->addSubview(button);
    }

    // Runs after buttons_ has its final size, so listeners of the event see the new count. Going
    // from 4 segments to 3 with index 3 selected drops button 3, finds no button to un-select and
    // stores -1.
    if (selectedIndex_ >= count) setSelectedSegmentIndex(-1);
    setNeedsLayout();
}

SPXSegmentedControl::ButtonPtr SPXSegmentedControl::makeSegmentButton(std::int32_t index) {
    auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
    button->setExclusiveTouch(true);
    button->setTag(index);
    addButtonAction(button, kButtonTappedSelector, &SPXSegmentedControl::buttonTapped);

    auto newMark = std::make_shared<ImageView>(Rect(0, 0, kNewMarkSide, kNewMarkSide));
    newMark->setTag(index + kNewMarkTagOffset);
    newMark->setHidden(true);
    SPXSkinManager::setEditGNBMenuNewMark(newMark);
    button->addSubview(newMark);
    return button;
}

void SPXSegmentedControl::addButtonAction(const ButtonPtr& button, const std::string& selector,
                                          void (SPXSegmentedControl::*handler)(Button&)) {
    // The button's closure holds the control weakly: the control owns its buttons, so a strong
    // pointer would form a cycle and neither would be freed.
    std::weak_ptr<SPXSegmentedControl> weak = std::static_pointer_cast<SPXSegmentedControl>(shared_from_this());
    button->addTarget_action_forControlEvents(
        weak, selector,
        [weak, handler](platform::ui::Control& sender, platform::ui::Event*) {
            if (auto self = weak.lock()) ((*self).*handler)(static_cast<Button&>(sender));
        },
        platform::ui::kControlEventTouchUpInside);
}

SPXSegmentedControl::ButtonPtr SPXSegmentedControl::buttonAtSegmentIndex(std::size_t index) const {
    return index < buttons_.size() ? buttons_[index] : nullptr;
}

SPXSegmentedControl::ButtonPtr SPXSegmentedControl::buttonAtSignedIndex(std::int32_t index) const {
    return index < 0 ? nullptr : buttonAtSegmentIndex(static_cast<std::size_t>(index));
}

// ---- Selection ----

void SPXSegmentedControl::moveSelection(std::int32_t index) {
    // The old button is looked up before selectedIndex_ is overwritten; -1 or an index whose
    // button is gone gives nullptr and is skipped.
    if (auto previous = buttonAtSignedIndex(selectedIndex_)) previous->setSelected(false);
    selectedIndex_ = index;
    if (auto next = buttonAtSignedIndex(index)) next->setSelected(true);
}

void SPXSegmentedControl::setSelectedSegmentIndex(std::int32_t index) {
    if (index == selectedIndex_) {
        sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
        return;
    }
    moveSelection(index);
    // Sent last, so a listener reading selectedIndex() gets the new value.
    sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
}

void SPXSegmentedControl::setSelectedSegmentIndexWithNoEvent(std::int32_t index) {
    if (index != selectedIndex_) moveSelection(index);
}

// ---- Owners' set-up ----

void SPXSegmentedControl::setupBeautyButtonAtIndex(std::int32_t index) {
    auto button = buttonAtSignedIndex(index);
    if (!button) return;
    // Without this removal a tap would also run buttonTapped and change the selection.
    button->removeTarget_action_forControlEvents(this, kButtonTappedSelector, platform::ui::kControlEventTouchUpInside);
    addButtonAction(button, kBeautyTappedSelector, &SPXSegmentedControl::didTapBeautyButton);
}

std::shared_ptr<View> SPXSegmentedControl::segmentSubview(std::int32_t index, std::int64_t tagOffset) const {
    auto button = buttonAtSignedIndex(index);
    // For index 3 this looks for tag 103 (new mark) or 203 (warning); a missing button and a
    // missing subview both give nullptr.
    return button ? button->viewWithTag(button->tag() + tagOffset) : nullptr;
}

void SPXSegmentedControl::updateNewmarkButtons() {
    for (std::size_t k = 0; k < buttons_.size(); ++k) {
        const auto& button = buttons_[k];
        auto mark = button->viewWithTag(static_cast<std::int64_t>(k) + kNewMarkTagOffset);
        if (!mark) continue;
        const float buttonWidth = button->frame().size.width;
        Rect markFrame = mark->frame();
        // In the button's coordinates: a button 80 wide puts the mark's left edge at 40 - 26 = 14.
        markFrame.origin.x = buttonWidth / 2 - kNewMarkOffsetFromMiddle;
        mark->setFrame(markFrame);
        // Segment 2 replaces that x: a width of 80 gives a centre of (80 - 24) / 2 = 28, so the
        // left edge of a 23-point mark is at 16.5. The y stays.
        if (static_cast<std::int32_t>(k) == kBeautySegmentIndex)
            mark->setCenter({(buttonWidth - kBeautyNewMarkInset) / 2, mark->center().y});
        // A tab narrower than 56 points at the menu's start would hang its mark off the screen's
        // left edge or lay it against it (the stamp picker's first tab, 49 wide on a phone): it
        // stops a little inside.
        if (const float start = kNewMarkEdgeRoom - button->frame().origin.x; mark->frame().origin.x < start) {
            // The limit is in button coordinates: a first tab at x 0 and 49 wide puts its mark at
            // 24.5 - 26 = -1.5 and the limit at 2, so the mark moves to 2. A button at x 100 has
            // its limit at -98 and keeps its mark in place.
            Rect inside = mark->frame();
            inside.origin.x = start;
            mark->setFrame(inside);
        }
    }
}

void SPXSegmentedControl::setNewMark_isShow(std::int32_t index, bool show) {
    if (auto mark = segmentSubview(index, kNewMarkTagOffset)) mark->setHidden(!show);
}

bool SPXSegmentedControl::isNewMarkHidden(std::int32_t index) const {
    auto mark = segmentSubview(index, kNewMarkTagOffset);
    return mark ? mark->isHidden() : false;
}

void SPXSegmentedControl::setWarningIcon_isShow(std::int32_t index, bool show) {
    if (auto warning = segmentSubview(index, kWarningTagOffset)) warning->setHidden(!show);
}

// ---- Actions ----

void SPXSegmentedControl::buttonTapped(Button& sender) {
    setSelectedSegmentIndex(static_cast<std::int32_t>(sender.tag()));
}

void SPXSegmentedControl::didTapBeautyButton(Button& sender) {
    TapsyTracker::didClickWithAreaId_action("cmr_mnu", "beautybutton");

    // The beauty button looks chosen while its screen opens; the selection itself stays.
    if (sender.tag() >= 0 && sender.tag() <= INT32_MAX) {
        if (auto button = buttonAtSignedIndex(static_cast<std::int32_t>(sender.tag()))) {
            button->setSelected(true);
            if (auto mark = button->viewWithTag(kBeautyNewMarkTag)) mark->setHidden(true);
        }
    }

    std::weak_ptr<SPXSegmentedControl> weak = std::static_pointer_cast<SPXSegmentedControl>(shared_from_this());
    // A control freed before the next turn is skipped. The delegate is looked up at that time, so
    // one set in between receives the call.
    platform::dispatch::DispatchQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate_.lock()) delegate->segmentedControlDidTapBeauty(*self);
    });
}

// ---- Layout ----

void SPXSegmentedControl::layoutSubviews() {
    Control::layoutSubviews();
    if (buttonsFrameValid_ || buttons_.empty()) return;
    const Rect b = bounds();
    // Rounding up leaves no gap at the right: 320 over 3 buttons gives 107 each, at 0, 107 and
    // 214, so the last one ends at 321, one past the bounds.
    const float width = std::ceil(b.size.width / static_cast<float>(buttons_.size()));
    float left = b.origin.x;
    for (const auto& button : buttons_) {
        button->setFrame(Rect(left, b.origin.y, width, b.size.height));
        left = std::floor(left + width);
    }
}
