/*
 * Builds the shadow wheel and the swatch buttons, turns taps and drags into delegate calls, and
 * keeps the ring and the wheel's preview in step with the chosen colour. A tap goes through
 * handleSwatch(), a drag arrives from the wheel as a delegate call, and setShadowColor() shows a
 * stored colour without reporting it back. prevSelectedIndex_ holds the tag of the last swatch
 * (1000 plus its index) and tells whether a change starts from no shadow. init() has to run before
 * a tap, a drag or a colour is handled.
 */
#include "collage/SPXCollageShadowColorView.h"

#include "collage/SPXSkinManager+Collage.h"
#include "foundation/UIColorSPXAdditions.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "stats/TapsyTracker.h"

using platform::graphics::Rect;

SPXCollageShadowColorView::SPXCollageShadowColorView(const Rect& frame) : View(frame) {}

// Index 1 is full black; 2 to 6 follow (100 - 10 * index) / 100, so 2 gives alpha 0.8 and 6 gives
// 0.4.
std::optional<platform::graphics::Color> SPXCollageShadowColorView::swatchColor(int index) {
    if (index == 1) return UIColorSPXAdditions::colorWithRGB(0);
    if (index >= 2 && index <= 6)
        return UIColorSPXAdditions::colorWithRGB_WithAlpha(0, static_cast<float>(100 - 10 * index) / 100);
    return std::nullopt;
}

void SPXCollageShadowColorView::init() {
    // shared_from_this() needs a shared_ptr that already owns the view, so this work cannot move
    // into the constructor. The button handlers capture the weak pointer: the view owns the
    // buttons, and a strong capture would form a cycle.
    std::weak_ptr<SPXCollageShadowColorView> weak = std::static_pointer_cast<SPXCollageShadowColorView>(shared_from_this());
    wheelView_ = std::make_shared<SPXShadowWheelView>(Rect{11, 14, 124, 124});
    wheelView_->init();
    wheelView_->setDelegate(std::static_pointer_cast<SPXShadowWheelViewDelegate>(weak.lock()));
    addSubview(wheelView_);
    for (int i = 0; i < kSwatchCount; ++i) {
        // Four swatches to a row, 42 points apart and 37 wide. Swatch 5 is in column 1 of the
        // second row: x = 144 + 42 = 186, y = 79.
        const Rect frame{144 + static_cast<float>(i % 4) * 42, i < 4 ? 38.0f : 79.0f, 37, 36};
        auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        button->setFrame(frame);
        button->setTag(kSwatchTagBase + i);
        button->addTarget_action_forControlEvents(
            shared_from_this(), "handleColorButton:",
            [weak, i](platform::ui::Control&, platform::ui::Event*) {
                if (auto self = weak.lock()) self->handleSwatch(i);
            },
            platform::ui::kControlEventTouchUpInside);
        if (i == 0) {
            SPXSkinManager::setCollageEditColorPopupShadowButtonNoColor(button);
        } else if (i <= 6) {
            button->setImage_forState(SPXSkinManager::classicImageWithName(std::string("collage_shadow_checkbg.png")),
                                      platform::ui::kControlStateNormal);
            // The face lies over the button's image, which shows through the translucent blacks.
            // It takes no touches, so a tap on it reaches the button.
            auto face = std::make_shared<platform::ui::View>(Rect{0, 0, 37, 36});
            face->layer()->setCornerRadius(3);
            face->setTag(9878);
            face->setBackgroundColor(swatchColor(i));
            face->setUserInteractionEnabled(false);
            button->addSubview(face);
            faces_.push_back(face);
        } else {
            button->setImage_forState(SPXSkinManager::classicImageWithName(std::string("text_color_pickerbtn.png")),
                                      platform::ui::kControlStateNormal);
        }
        auto overlay = std::make_shared<platform::ui::ImageView>(Rect{0, 0, 37, 36});
        overlay->setUserInteractionEnabled(false);
        SPXSkinManager::setCollageEditColorPopupShadowViewColor(overlay);
        button->addSubview(overlay);
        addSubview(button);
        // Stored in index order, so buttons_[i] is swatch i; the ring and the selection code index
        // by that.
        buttons_.push_back(button);
        if (i == 0) {
            selectedCoverView_ = std::make_shared<platform::ui::ImageView>(frame);
            selectedCoverView_->setUserInteractionEnabled(false);
            SPXSkinManager::setCollageEditColorPopupShadowViewColorSelected(selectedCoverView_);
            addSubview(selectedCoverView_);
        }
    }
    // The ring was added right after swatch 0, so the later buttons would cover it when it moves
    // onto them.
    bringSubviewToFront(selectedCoverView_);
}

std::shared_ptr<platform::ui::Button> SPXCollageShadowColorView::swatchButton(int index) const {
    if (index < 0 || index >= static_cast<int>(buttons_.size())) return nullptr;
    return buttons_[static_cast<std::size_t>(index)];
}

// The index must be 0 to 7 and init() must have run, as nothing is checked here.
void SPXCollageShadowColorView::ringSwatch(int index) {
    selectedCoverView_->setFrame(buttons_[static_cast<std::size_t>(index)]->frame());
    bringSubviewToFront(selectedCoverView_);
}

void SPXCollageShadowColorView::handleSwatch(int index) {
    for (const auto& button : buttons_) button->setSelected(false);
    buttons_[static_cast<std::size_t>(index)]->setSelected(true);
    ringSwatch(index);
    const auto target = delegate_.lock();
    if (index == 0) {
        // Centres the pointer but keeps the wheel's prevOffset, so a black swatch chosen later can
        // restore it.
        wheelView_->initializeShadowWheel();
        if (target) {
            target->collageShadowColorView_didChangeShadowOpacity(*this, 0);
            target->collageShadowColorView_didChangeShadowColor(*this, std::nullopt);
            target->collageShadowColorView_didChangeShadowOffset(*this, {0, 0});
        }
        TapsyTracker::didClickWithAreaId_action_documentId("clg_fsw", "shadowpattern", "0");
    } else if (index == 7) {
        if (target) {
            target->collageShadowColorView_didChangeShadowOpacity(*this, 1.0f);
            target->collageShadowColorView_didTapColorPickerButton(*this, true);
        }
    } else {
        // Leaving "no shadow" brings back the offset the wheel held before.
        if (prevSelectedIndex_ == kSwatchTagBase) {
            wheelView_->setShadowOffset(wheelView_->prevOffset());
            if (target) target->collageShadowColorView_didChangeShadowOffset(*this, wheelView_->prevOffset());
        }
        const auto colour = swatchColor(index);
        wheelView_->updateShadowRectColor(colour);
        if (target) {
            target->collageShadowColorView_didChangeShadowOpacity(*this, 1.0f);
            target->collageShadowColorView_didChangeShadowColor(*this, colour);
        }
        TapsyTracker::didClickWithAreaId_action_documentId("clg_fsw", "shadowpattern", std::to_string(index));
    }
    // Written last, because the branch for the blacks still needs the previous swatch.
    prevSelectedIndex_ = kSwatchTagBase + index;
}

void SPXCollageShadowColorView::setShadowColor(const std::optional<Color>& color) {
    wheelView_->updateShadowRectColor(color);
    for (const auto& button : buttons_) button->setSelected(false);
    if (!color) {
        prevSelectedIndex_ = kSwatchTagBase;
        ringSwatch(0);
        return;
    }
    // The match is exact, alpha included: black at 0.5 rings swatch 5, while black at 0.75 matches
    // none and goes to the picker swatch.
    for (int i = 1; i <= 6; ++i)
        if (*swatchColor(i) == *color) {
            prevSelectedIndex_ = kSwatchTagBase + i;
            ringSwatch(i);
            return;
        }
    prevSelectedIndex_ = kSwatchTagBase + 7;
    ringSwatch(7);
    buttons_[7]->setSelected(true);
}

bool SPXCollageShadowColorView::isPickerButtonSelected() const { return buttons_.size() > 7 && buttons_[7]->isSelected(); }

void SPXCollageShadowColorView::shadowWheelView_didChangeShadowOffset(SPXShadowWheelView& wheel,
                                                                      platform::graphics::Size offset) {
    (void)wheel;
    // Dragging with no shadow chosen picks the half-black swatch, which keeps the dragged offset.
    if (prevSelectedIndex_ == kSwatchTagBase) {
        // The wheel stored the dragged offset before calling here, so handleSwatch() restores and
        // reports that same offset, and returning avoids a second report. Swatch 5 is (100 - 50) /
        // 100 = 0.5 black.
        handleSwatch(5);
        return;
    }
    if (auto target = delegate_.lock()) target->collageShadowColorView_didChangeShadowOffset(*this, offset);
}

void SPXCollageShadowColorView::shadowWheelViewDidEndShadowOffset(SPXShadowWheelView& wheel) {
    (void)wheel;
    if (auto target = delegate_.lock()) target->collageShadowColorViewDidEndShadowOffset(*this);
}
