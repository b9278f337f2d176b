/*
 * Turns the filter tools' fixed picture names, font keys and colour keys into skin requests and
 * puts them on the views passed in. Plain looks go through applyLook, which hands one request to
 * UIViewSkin for one view. Slider looks take another path: the request is first rendered to an
 * image, that image becomes both tracks, and the common thumb follows. Nothing is remembered
 * between calls, so a caller switches a look by calling the function for the other look on the
 * same view. The helpers in the unnamed namespace hold the shared recipes, and a change there
 * reaches each function built on them.
 */
#include "filters/SPXSkinManager+Filter.h"

#include <cstdint>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "ui/SPXSkinManager+PinSlider.h"

namespace SPXSkinManager {

namespace {

using platform::graphics::EdgeInsets;
using platform::graphics::Image;
using platform::graphics::ImageOrientation;
using platform::graphics::ImageResizingMode;
constexpr unsigned kNormal = platform::ui::kControlStateNormal;
constexpr unsigned kHighlighted = platform::ui::kControlStateHighlighted;
constexpr std::uint32_t kBackground = SPXSkinImageDestinationBackground;

SPXSkinModelPtr image(const char* name) { return SPXSkinModel::skinModelWithImageName(std::string(name)); }
// The key replaces nothing in the picture's name: the same picture serves the plain and the active
// look, 57 for the first and 10 for the second in this code.
SPXSkinModelPtr tinted(const char* name, std::uint32_t colorKey) { return image(name)->color(colorKey); }
SPXSkinModelPtr font(std::uint32_t fontKey, std::uint32_t colorKey) {
    return SPXSkinModel::skinModelWithFontKey(fontKey)->color(colorKey);
}
SPXSkinModelPtr colorLayer(std::uint32_t colorKey, float alpha = 1.0f) {
    return SPXSkinModel::skinModelWithColorKey(colorKey)->alpha(alpha);
}
// The null check covers only the view. The model is an argument, so it is built before the check
// runs, even when there is no view to take it.
void applyLook(const ViewPtr& view, const SPXSkinModelPtr& model) {
    if (view) UIViewSkin::applySkin(view, model);
}

// "filter_manual_btn" over colour 30 at 0.9 and colour 40, with its 3 x 12 caps.
SPXSkinModelPtr detailButtonBackground() {
    return image("filter_manual_btn")
        ->layerModels(std::vector<SPXSkinModelPtr>{colorLayer(30, 0.9f), colorLayer(40)})
        ->capInsets(EdgeInsets{3, 12, 3, 12})
        ->destination(kBackground)
        ->state(kNormal);
}

// Uses the same two layers as detailButtonBackground but in the opposite order, 40 before 30 at
// 0.9, and without cap insets. The order of the vector is part of the look, so the two lists can't
// be merged into one.
SPXSkinModelPtr closeButtonBackground() {
    return image("filter_manual_bg00")
        ->layerModels(std::vector<SPXSkinModelPtr>{colorLayer(40), colorLayer(30, 0.9f)})
        ->destination(kBackground)
        ->state(kNormal);
}

// The track is drawn for the size the slider has at this moment. Lay the slider out before
// calling, and call again after its size changes, because the finished image doesn't follow the
// frame.
void setDetailPopSlider(const SliderPtr& slider, const char* trackName) {
    if (!slider) return;
    auto request = image(trackName)->resize(slider->frame().size)->capInsets(EdgeInsets{0, 6, 0, 6});
    auto track = compatibleImageWithSkinModel(request);
    // Both sides of the thumb get the same image, so the bar reads as one continuous picture
    // instead of a filled and an empty part.
    slider->setMinimumTrackImage_forState(track, kNormal);
    slider->setMaximumTrackImage_forState(track, kNormal);
    setSliderThumbWithSlider(slider);
}

// The named track mirrored left to right, tiled from its middle, as both tracks.
void setSliderWithImageName(const SliderPtr& slider, const char* trackName) {
    if (!slider) return;
    // Stays null when the picture can't be made or carries no CGImage. Both setters below then
    // receive null, and the thumb is still applied.
    std::shared_ptr<Image> track;
    if (auto plain = compatibleImageWithSkinModel(image(trackName)); plain && plain->CGImage()) {
        // Passing the plain image's own scale keeps the size in points the same after mirroring,
        // and the insets below are measured from that size.
        const auto mirrored = Image::imageWithCGImage(plain->CGImage(), plain->scale(), ImageOrientation::UpMirrored);
        // Half the width goes to each side as a cap: a picture 20 points wide gives insets of 10
        // and 10, so the split falls on its centre line.
        const float half = mirrored->size().width / 2;
        track = mirrored->resizableImageWithCapInsets(EdgeInsets{0, half, 0, half}, ImageResizingMode::Tile);
    }
    slider->setMinimumTrackImage_forState(track, kNormal);
    slider->setMaximumTrackImage_forState(track, kNormal);
    setSliderThumbWithSlider(slider);
}

// A text button of the FX menu: the picture and the title in the three state colours.
void setFX2TextButton(const ButtonPtr& button, const char* name) {
    if (!button) return;
    const unsigned selected = platform::ui::kControlStateSelected;
    applyLook(button, tinted(name, 57)->destination(kBackground)->state(kNormal));
    applyLook(button, tinted(name, 57)->alpha(0.5f)->destination(kBackground)->state(kHighlighted));
    applyLook(button, tinted(name, 10)->destination(kBackground)->state(selected));
    applyLook(button, font(5, 57)->state(kNormal));
    applyLook(button, font(5, 57)->alpha(0.5f)->state(kHighlighted));
    applyLook(button, font(5, 10)->state(selected));
}

}  // namespace

void setEditFXScrollMarker(const ViewPtr& imageView) { applyLook(imageView, tinted("effect_icon_select", 10)); }
void setEditFXScrollThumbnailLabel(const ViewPtr& label) { applyLook(label, font(5, 57)); }

void setEditFXButtonDetail(const ButtonPtr& button) { applyLook(button, detailButtonBackground()); }
void setEditFXButtonDetailIcon(const ViewPtr& imageView) { applyLook(imageView, tinted("edit_icon_manual", 57)); }
void setEditFXButtonDetailIconSelected(const ViewPtr& imageView) { applyLook(imageView, tinted("edit_icon_manual", 10)); }
void setEditFXButtonDetailLabel(const ViewPtr& label) { applyLook(label, font(11, 57)); }
void setEditFXButtonDetailLabelSelected(const ViewPtr& label) { applyLook(label, font(11, 10)); }

void setEditFXButtonDetailPopButtonReset(const ButtonPtr& button) {
    if (!button) return;
    // This request names the background as its destination while the two below set a font, so the
    // three don't replace one another.
    applyLook(button, detailButtonBackground());
    applyLook(button, font(11, 57)->state(kNormal));
    applyLook(button, font(11, 57)->alpha(0.5f)->state(kHighlighted));
}

void setEditFXButtonDetailPopButtonClose(const ButtonPtr& button) {
    if (!button) return;
    applyLook(button, closeButtonBackground());
    // Sets no background destination, unlike the request above it, which is what keeps the icon
    // apart from the button's backdrop.
    applyLook(button, tinted("filter_manual_icon_close", 57)->state(kNormal));
}

// Swaps the icon alone and relies on the backdrop from setEditFXButtonDetailPopButtonClose being
// there already. Calling that function again brings the close icon back, since both write the
// normal state.
void setEditFXButtonDetailPopButtonCloseChanged(const ButtonPtr& button) {
    applyLook(button, tinted("filter_manual_icon_ok", 10)->state(kNormal));
}

void setEditFXButtonDetailPopSliderBrightness(const SliderPtr& slider) {
    setDetailPopSlider(slider, "filter_manual_bar_b_long");
}
void setEditFXButtonDetailPopSliderContrast(const SliderPtr& slider) {
    setDetailPopSlider(slider, "filter_manual_bar_c_long");
}
void setEditFXButtonDetailPopSliderSaturation(const SliderPtr& slider) {
    setDetailPopSlider(slider, "filter_manual_bar_s_long");
}
void setEditFXButtonDetailPopSliderLabel(const ViewPtr& label) { applyLook(label, font(8, 57)); }

void setEditFX2ButtonPopupMenuReset(const ButtonPtr& button) { setEditFXButtonDetailPopButtonReset(button); }
void setEditFX2ButtonPopupMenuClose(const ButtonPtr& button) { setEditFXButtonDetailPopButtonClose(button); }
// Makes the same request as setEditFXButtonDetailPopButtonCloseChanged, so a new OK icon or colour
// has to be changed in both places.
void setEditFX2ButtonPopupMenuOK(const ButtonPtr& button) {
    applyLook(button, tinted("filter_manual_icon_ok", 10)->state(kNormal));
}
void setEditFX2PopupMenuSliderLabel(const ViewPtr& label) { applyLook(label, font(5, 58)); }
// This slider and the out-focus one reuse the long brightness and contrast pictures of the manual
// panel, mirrored. Redrawing either picture therefore changes both panels.
void setEditFX2PopupMenuSliderVignette(const SliderPtr& slider) {
    setSliderWithImageName(slider, "filter_manual_bar_b_long");
}
void setEditFX2PopupMenuSliderOutFocus(const SliderPtr& slider) {
    setSliderWithImageName(slider, "filter_manual_bar_c_long");
}

void setEditFXOpacitySlider(const SliderPtr& slider) {
    if (!slider) return;
    // No resize is requested here, so unlike the manual sliders this track doesn't depend on the
    // slider's frame, and the call may come before layout. The 7-point caps mark the ends that
    // aren't stretched.
    auto track = compatibleImageWithSkinModel(
        image("filter_opacity_bar")
            ->layerModels(std::vector<SPXSkinModelPtr>{colorLayer(36), colorLayer(34, 0.9f)})
            ->capInsets(EdgeInsets{0, 7, 0, 7}));
    slider->setMinimumTrackImage_forState(track, kNormal);
    slider->setMaximumTrackImage_forState(track, kNormal);
    setSliderThumbWithSlider(slider);
}

void setEditFX2ButtonVignetting(const ButtonPtr& button) { setFX2TextButton(button, "fx2_btn_01vignett"); }
void setEditFX2ButtonOutFocusCircle(const ButtonPtr& button) { setFX2TextButton(button, "fx2_btn_02blurcircle"); }
void setEditFX2ButtonOutFocusLinear(const ButtonPtr& button) { setFX2TextButton(button, "fx2_btn_02blurlinear"); }
void setEditFX2ButtonDivider(const ViewPtr& view) { applyLook(view, SPXSkinModel::skinModelWithColorKey(40)); }
// This and the four functions below repeat the pictures, fonts and colours of the manual button's
// functions, so the two buttons look alike only while both sets are edited together.
void setEditFX2ButtonDetail(const ButtonPtr& button) { applyLook(button, detailButtonBackground()); }
void setEditFX2ButtonDetailIcon(const ViewPtr& imageView) { applyLook(imageView, tinted("edit_icon_manual", 57)); }
void setEditFX2ButtonDetailIconChanged(const ViewPtr& imageView) { applyLook(imageView, tinted("edit_icon_manual", 10)); }
void setEditFX2ButtonDetailLabel(const ViewPtr& label) { applyLook(label, font(11, 57)); }
void setEditFX2ButtonDetailLabelChanged(const ViewPtr& label) { applyLook(label, font(11, 10)); }

}  // namespace SPXSkinManager
