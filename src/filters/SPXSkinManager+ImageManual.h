// The skin bindings of the colour adjustment panel: its detail sliders and the flip label and icon.
#pragma once

#include "skin/SPXSkinManager+Common.h"

// SPXSkinManager's bindings of the colour adjustment panel, shared by every detail panel built
// on it (stamps, brushes, frames). Stateless: each builds its request from the current skin and
// applies it, so calling again after a skin change restyles in place. A nil element changes
// nothing. Main thread.
namespace SPXSkinManager {

// The four value sliders: the track image (hue, saturation, transparency or brightness bar)
// drawn at the slider's current size with 6-point end caps is both the minimum and the maximum
// track; then the common thumb and pin. The width is accepted for the callers' sake and unused:
// the slider's own size is what counts.
void setEditFrameButtonDetailPopSliderHue_width(const SliderPtr& slider, float width);
void setEditFrameButtonDetailPopSliderSaturation_width(const SliderPtr& slider, float width);
void setEditFrameButtonDetailPopSliderTransparency_width(const SliderPtr& slider, float width);
void setEditFrameButtonDetailPopSliderBrightness_width(const SliderPtr& slider, float width);

// The flip button's label (font key 11, colour 57) and icon ("filter_manual_icon_flip", colour 57).
void setEditStampButtonFlipLabel(const ViewPtr& label);
void setEditStampButtonFlipIcon(const ViewPtr& imageView);

}  // namespace SPXSkinManager
