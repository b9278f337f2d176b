// The skin bindings of the filter tools: the strip's marker and names, the editor's manual
// adjustment button, and the manual, intensity and detail panels' buttons, sliders and labels.
#pragma once

#include "skin/SPXSkinManager+Common.h"

// SPXSkinManager's filter-tool bindings. Stateless: each builds its requests from the current
// skin and applies them, so calling again after a skin or state change restyles in place (the
// last request for a slot wins). A nil element changes nothing. Main thread.
namespace SPXSkinManager {

// The strip's selection marker ("effect_icon_select", colour 10) and a thumbnail's name label.
void setEditFXScrollMarker(const ViewPtr& imageView);
void setEditFXScrollThumbnailLabel(const ViewPtr& label);

// The manual adjustment button of the editor's filter step: its two-layer background, icon and
// label, each with a selected look in colour 10.
void setEditFXButtonDetail(const ButtonPtr& button);
void setEditFXButtonDetailIcon(const ViewPtr& imageView);
void setEditFXButtonDetailIconSelected(const ViewPtr& imageView);
void setEditFXButtonDetailLabel(const ViewPtr& label);
void setEditFXButtonDetailLabelSelected(const ViewPtr& label);

// The manual panel: reset (background, then normal and highlighted titles), close (background,
// then the close icon), the close button's changed look (the OK icon only), the three value
// sliders (track drawn at the slider's size with 6-point end caps as both tracks, then the common
// thumb) and the slider titles.
void setEditFXButtonDetailPopButtonReset(const ButtonPtr& button);
void setEditFXButtonDetailPopButtonClose(const ButtonPtr& button);
void setEditFXButtonDetailPopButtonCloseChanged(const ButtonPtr& button);
void setEditFXButtonDetailPopSliderBrightness(const SliderPtr& slider);
void setEditFXButtonDetailPopSliderContrast(const SliderPtr& slider);
void setEditFXButtonDetailPopSliderSaturation(const SliderPtr& slider);
void setEditFXButtonDetailPopSliderLabel(const ViewPtr& label);

// The vignette and out-focus intensity panel: reset and close buttons, the OK look of close,
// the row titles and the two sliders (the named track mirrored left to right and tiled from its
// middle as both tracks, then the common thumb).
void setEditFX2ButtonPopupMenuReset(const ButtonPtr& button);
void setEditFX2ButtonPopupMenuClose(const ButtonPtr& button);
void setEditFX2ButtonPopupMenuOK(const ButtonPtr& button);
void setEditFX2PopupMenuSliderLabel(const ViewPtr& label);
void setEditFX2PopupMenuSliderVignette(const SliderPtr& slider);
void setEditFX2PopupMenuSliderOutFocus(const SliderPtr& slider);

// The filter opacity bar's slider: "filter_opacity_bar" from two layers (colour 36, then colour
// 34 at 0.9) with 7-point end caps as both tracks, then the common thumb.
void setEditFXOpacitySlider(const SliderPtr& slider);

// The FX menu's three text buttons (picture as background and title: colour 57, 57 at 0.5 when
// highlighted, 10 when selected; title font key 5) and the divider between them (colour 40).
void setEditFX2ButtonVignetting(const ButtonPtr& button);
void setEditFX2ButtonOutFocusCircle(const ButtonPtr& button);
void setEditFX2ButtonOutFocusLinear(const ButtonPtr& button);
void setEditFX2ButtonDivider(const ViewPtr& view);
// The effect segment's "Detail" button: the manual button's background, its icon and title in
// colour 57, or colour 10 once the intensities were changed.
void setEditFX2ButtonDetail(const ButtonPtr& button);
void setEditFX2ButtonDetailIcon(const ViewPtr& imageView);
void setEditFX2ButtonDetailIconChanged(const ViewPtr& imageView);
void setEditFX2ButtonDetailLabel(const ViewPtr& label);
void setEditFX2ButtonDetailLabelChanged(const ViewPtr& label);

}  // namespace SPXSkinManager
