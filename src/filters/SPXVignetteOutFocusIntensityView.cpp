/*
 * Builds a panel with two intensity sliders, their labels, and reset and close buttons, and
 * reports their use to a weakly held delegate. Objects must come from create(), because init()
 * makes the controls that the other methods dereference unchecked. A control event locks a weak
 * pointer to the panel, runs the matching public method, and that method adjusts the panel before
 * calling the delegate. The close button's place in the stacking order changes during a drag:
 * behind while a slider moves, in front again when the touch ends.
 */
#include "filters/SPXVignetteOutFocusIntensityView.h"

#include <cmath>

#include "filters/SPXSkinManager+Filter.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXPinSlider.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::Control;
using platform::ui::Label;

namespace {

// The key picks a font from the skin and is not a point size; the 11 and 5 passed below are such
// keys.
std::shared_ptr<const platform::graphics::Font> fontForKey(std::uint32_t key) {
    return SPXSkinManager::getFontWithSkinModel(SPXSkinModel::skinModelWithFontKey(key));
}

float textWidth(const std::string& text, std::uint32_t fontKey) {
    return static_cast<float>(NSStringSPXAdditions::compatibleSizeWithFont(text, fontForKey(fontKey)).width);
}

float textHeight(const std::string& text, std::uint32_t fontKey) {
    return static_cast<float>(NSStringSPXAdditions::compatibleSizeWithFont(text, fontForKey(fontKey)).height);
}

}  // namespace

std::shared_ptr<SPXVignetteOutFocusIntensityView> SPXVignetteOutFocusIntensityView::create(const Rect& frame) {
    // init() runs after make_shared because it calls shared_from_this(), which needs an owning
    // shared_ptr and would fail in the constructor.
    auto view = std::make_shared<SPXVignetteOutFocusIntensityView>(frame);
    view->init();
    return view;
}

SPXVignetteOutFocusIntensityView::SPXVignetteOutFocusIntensityView(const Rect& frame) : View(frame) {}

void SPXVignetteOutFocusIntensityView::init() {
    // The layout uses the portrait screen width and not the view's own frame, so the frame given
    // to create() does not affect the positions below.
    const float w = SPXUtility::screenBoundsFixedToPortraitOrientation().width();
    auto self = std::static_pointer_cast<SPXVignetteOutFocusIntensityView>(shared_from_this());
    std::weak_ptr<SPXVignetteOutFocusIntensityView> weak = self;
    // The panel owns its controls and they hold these handlers, so a strong capture of the panel
    // would be a cycle. With the weak one, an event that arrives after the panel is gone does
    // nothing.
    auto onEvents = [&](const std::shared_ptr<Control>& control, const char* selector, unsigned events, auto handler) {
        control->addTarget_action_forControlEvents(
            self, selector,
            [weak, handler](Control&, platform::ui::Event*) {
                if (auto view = weak.lock()) handler(*view);
            },
            events);
    };

    const std::string reset = SPXLocalizedString("Reset");
    resetButton_ = Button::buttonWithType(platform::ui::ButtonType::Custom);
    // The width follows the translated title: a text 40 points wide gives a button 67 wide.
    // updateMenuText repeats this sum, so the 27 must change in both places.
    resetButton_->setFrame(Rect(5, 0, textWidth(reset, 11) + 27, 30));
    resetButton_->setTitle_forState(reset, platform::ui::kControlStateNormal);
    resetButton_->setShowsTouchWhenHighlighted(true);
    resetButton_->setExclusiveTouch(true);
    onEvents(resetButton_, "handleResetButton:", platform::ui::kControlEventTouchUpInside,
             [](SPXVignetteOutFocusIntensityView& v) { v.handleResetButton(); });
    SPXSkinManager::setEditFX2ButtonPopupMenuReset(resetButton_);
    addSubview(resetButton_);

    closeButton_ = Button::buttonWithType(platform::ui::ButtonType::Custom);
    closeButton_->setFrame(Rect(w - 63, 0, 63, 34));
    SPXSkinManager::setEditFX2ButtonPopupMenuClose(closeButton_);
    closeButton_->setShowsTouchWhenHighlighted(true);
    closeButton_->setExclusiveTouch(true);
    onEvents(closeButton_, "handleCloseButton:", platform::ui::kControlEventTouchUpInside,
             [](SPXVignetteOutFocusIntensityView& v) { v.handleCloseButton(); });
    addSubview(closeButton_);

    auto top = std::make_shared<platform::ui::ImageView>(Rect(0, 34, w, 2));
    SPXSkinManager::setCommonBottomPopupBGTop(top);
    addSubview(top);
    // The top strip covers y 34 to 36, so the body starts exactly where it ends and reaches down
    // to y 152.
    auto body = std::make_shared<platform::ui::ImageView>(Rect(0, 36, w, 116));
    SPXSkinManager::setCommonBottomPopupBGBody(body);
    addSubview(body);

    // Leaves 10 points free on the right: for a width of 320 the slider runs from x 86 to 310.
    auto makeSlider = [&](float y) {
        auto slider = SPXPinSlider::create(Rect(86, y, w - 96, 10));
        slider->setMinimumValue(0);
        slider->setMaximumValue(100);
        slider->setExclusiveTouch(true);
        onEvents(slider, "changeSlider:", platform::ui::kControlEventValueChanged,
                 [](SPXVignetteOutFocusIntensityView& v) { v.changeSlider(); });
        // Both touch-up events are needed, since the finger may lift away from the slider;
        // handling only the inside one would then leave the close button at the back.
        onEvents(slider, "finishChangingSlider:",
                 platform::ui::kControlEventTouchUpInside | platform::ui::kControlEventTouchUpOutside,
                 [](SPXVignetteOutFocusIntensityView& v) { v.finishChangingSlider(); });
        return slider;
    };
    auto makeLabel = [&](const char* key, float y, float height) {
        auto label = std::make_shared<Label>(Rect(10, y, 69, height));
        label->setText(SPXLocalizedString(key));
        label->setBackgroundColor(Color::clear());
        // The label is fixed at 69 points and ends at x 79, before the slider at 86, so a long
        // translation has to shrink, down to 0.7 of its size.
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumScaleFactor(0.7f);
        label->setExclusiveTouch(true);
        SPXSkinManager::setEditFX2PopupMenuSliderLabel(label);
        return label;
    };

    // Placed at y 0 first because the slider's real height is read back before its row is
    // computed.
    vignetteSlider_ = makeSlider(0);
    const float sliderHeight = vignetteSlider_->frame().height();
    // A tall slider is centred on y 57 whatever its height: 40 gives 52 - 15 = 37, and 37 + 20 =
    // 57. At 26 or less the row starts at 50.5.
    const float y1 = sliderHeight > 26 ? 34 + 18 - (sliderHeight - 10) / 2 : 34 + 16.5f;
    vignetteSlider_->setFrame(Rect(86, y1, w - 96, vignetteSlider_->frame().height()));
    outFocusSlider_ = makeSlider(y1 + 39);

    vignetteLabel_ = makeLabel("vignette_slider", 49, textHeight(SPXLocalizedString("vignette_slider"), 5));
    outFocusLabel_ = makeLabel("outfocus_slider", y1 + 39, 10);
    SPXSkinManager::setEditFX2PopupMenuSliderVignette(vignetteSlider_);
    SPXSkinManager::setEditFX2PopupMenuSliderOutFocus(outFocusSlider_);
    for (const auto& v : {std::static_pointer_cast<View>(vignetteLabel_), std::static_pointer_cast<View>(vignetteSlider_),
                          std::static_pointer_cast<View>(outFocusLabel_), std::static_pointer_cast<View>(outFocusSlider_)})
        addSubview(v);

    // The button was added before the backgrounds and sliders and would otherwise lie beneath
    // them.
    bringSubviewToFront(closeButton_);
    vignetteSlider_->setValue(kDefaultIntensity);
    outFocusSlider_->setValue(kDefaultIntensity);
}

void SPXVignetteOutFocusIntensityView::updateMenuText() {
    const std::string reset = SPXLocalizedString("Reset");
    resetButton_->setTitle_forState(reset, platform::ui::kControlStateNormal);
    const Rect old = resetButton_->frame();
    resetButton_->setFrame(Rect(old.minX(), old.minY(), textWidth(reset, 11) + 27, old.height()));
    // Label frames are not measured again here; the shrinking set up in init() absorbs a longer
    // text.
    vignetteLabel_->setText(SPXLocalizedString("vignette_slider"));
    outFocusLabel_->setText(SPXLocalizedString("outfocus_slider"));
}

bool SPXVignetteOutFocusIntensityView::isSliderValueChanged() const {
    // Compares whole numbers, so a tiny drag does not count: 80.4 rounds to 80 and is unchanged,
    // while 80.5 rounds to 81 and is a change.
    return std::lround(vignetteSlider_->value()) != std::lround(kDefaultIntensity) ||
           std::lround(outFocusSlider_->value()) != std::lround(kDefaultIntensity);
}

void SPXVignetteOutFocusIntensityView::updateDetailMenuCloseButton() {
    // No handler in this class calls this method, so the owner has to call it after values change
    // for the button to follow them.
    if (isSliderValueChanged())
        SPXSkinManager::setEditFX2ButtonPopupMenuOK(closeButton_);
    else
        SPXSkinManager::setEditFX2ButtonPopupMenuClose(closeButton_);
}

void SPXVignetteOutFocusIntensityView::handleResetButton() {
    TapsyTracker::didClickWithAreaId_action("cmr_vof", "resetbutton");
    // Both sliders are set before the single change call, so the delegate reads 80 from each. No
    // finish call follows.
    vignetteSlider_->setValue(kDefaultIntensity);
    outFocusSlider_->setValue(kDefaultIntensity);
    tellDelegate([&](auto& d) { d.vignetteOutFocusIntensityViewDidChangeSlider(*this); });
}

void SPXVignetteOutFocusIntensityView::handleCloseButton() {
    TapsyTracker::didClickWithAreaId_action("cmr_vof", "closebutton");
    // Hidden before the delegate is told. The slider values are left alone, so they can still be
    // read afterwards.
    setHidden(true);
    tellDelegate([&](auto& d) { d.vignetteOutFocusIntensityViewDidTapCloseButton(*this); });
}

void SPXVignetteOutFocusIntensityView::changeSlider() {
    // Behind the sliders, so that a value pin can pass over it.
    sendSubviewToBack(closeButton_);
    tellDelegate([&](auto& d) { d.vignetteOutFocusIntensityViewDidChangeSlider(*this); });
}

void SPXVignetteOutFocusIntensityView::finishChangingSlider() {
    // Undoes the move to the back made by changeSlider, before the delegate runs.
    bringSubviewToFront(closeButton_);
    tellDelegate([&](auto& d) { d.vignetteOutFocusIntensityViewDidFinishChangingSlider(*this); });
}
