/*
 * Styles the sliders and the flip button of the colour adjustment panel. The four slider functions
 * differ only in the picture they name and share one helper, which renders the track and sets the
 * thumb.
 */
#include "filters/SPXSkinManager+ImageManual.h"

#include "platform/ui/Slider.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "ui/SPXSkinManager+PinSlider.h"

namespace SPXSkinManager {

namespace {

// Another helper of this name exists in SPXSkinManager+Filter.cpp. The unnamed namespace gives
// each file its own, so a change here doesn't reach the other.
void setDetailPopSlider(const SliderPtr& slider, const char* trackName) {
    if (!slider) return;
    // Reads the frame now, so the slider needs its final size before the call. A later resize
    // needs a new call.
    auto request = SPXSkinModel::skinModelWithImageName(std::string(trackName))
                       ->resize(slider->frame().size)
                       ->capInsets(platform::graphics::EdgeInsets{0, 6, 0, 6});
    auto track = compatibleImageWithSkinModel(request);
    slider->setMinimumTrackImage_forState(track, platform::ui::kControlStateNormal);
    slider->setMaximumTrackImage_forState(track, platform::ui::kControlStateNormal);
    setSliderThumbWithSlider(slider);
}

}  // namespace

// The float stays unnamed because it has no effect on the track.
void setEditFrameButtonDetailPopSliderHue_width(const SliderPtr& slider, float) {
    setDetailPopSlider(slider, "filter_manual_bar_h_short");
}

void setEditFrameButtonDetailPopSliderSaturation_width(const SliderPtr& slider, float) {
    setDetailPopSlider(slider, "filter_manual_bar_s_short");
}

void setEditFrameButtonDetailPopSliderTransparency_width(const SliderPtr& slider, float) {
    setDetailPopSlider(slider, "filter_manual_bar_t_short");
}

void setEditFrameButtonDetailPopSliderBrightness_width(const SliderPtr& slider, float) {
    setDetailPopSlider(slider, "filter_manual_bar_b_short");
}

void setEditStampButtonFlipLabel(const ViewPtr& label) {
    if (label) UIViewSkin::applySkin(label, SPXSkinModel::skinModelWithFontKey(11)->color(57));
}

void setEditStampButtonFlipIcon(const ViewPtr& imageView) {
    if (imageView)
        UIViewSkin::applySkin(imageView, SPXSkinModel::skinModelWithImageName(std::string("filter_manual_icon_flip"))->color(57));
}

}  // namespace SPXSkinManager
