// SPXSkinManager's bindings of the crop tools: the shape crop screen (backgrounds, hairlines,
// bottom bar and its buttons, shape list, icons, marker and the crop canvas's handle and snap
// colour) and the border step (preview, strip, cells, slider icons, bottom bar).
// A binding keeps no state; a nil element changes nothing. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "skin/SPXSkinManager.h"

namespace platform::ui {
class View;
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

namespace SPXSkinManager {

using CropViewPtr = std::shared_ptr<platform::ui::View>;
using CropButtonPtr = std::shared_ptr<platform::ui::Button>;

// ---- Crop page ----
void setCommonImageCropBackgroundNavigation(const CropViewPtr& view);
void setCommonImageCropBackgroundImageArea(const CropViewPtr& view);
void setCommonImageCropBackgroundBottomMenu(const CropViewPtr& view);
void setCommonImageCropButtonHandlerBackslash(const CropButtonPtr& button);
void setCommonImageCropButtonHandlerSlash(const CropButtonPtr& button);
void setCommonImageCropButtonHandlerHorizontal(const CropButtonPtr& button);
void setCommonImageCropButtonHandlerVertical(const CropButtonPtr& button);
void setCommonImageCropButtonRatio_withImageName(const CropButtonPtr& button, const std::string& imageName);
void setCommonImageCropButtonBeautyDesign(const CropButtonPtr& button);
void setCommonImageCropButtonShare(const CropButtonPtr& button);
void setCommonImageCropButtonDone(const CropButtonPtr& button);
void setCommonImageCropLabelBeauty(const CropViewPtr& label);
void setCommonImageCropLabelDesign(const CropViewPtr& label);
void setCommonImageCropLabelDone(const CropViewPtr& label);
// A row of the ratio popup: its background piece in the layer colours 30 and 40 (normal and
// highlighted) and its icon in key 57 (half alpha highlighted); the arrow piece under the rows.
void setImageCropRatioPopupRow_icon(const CropButtonPtr& button, const std::string& background,
                                    const std::string& icon);
void setImageCropRatioPopupArrow(const CropViewPtr& view);

// ---- Shape crop screen ----
void setShapeCropBackgroundColor(const CropViewPtr& view);
void setShapeCropShadowTop(const CropViewPtr& view);
void setShapeCropShadowBottom(const CropViewPtr& view);
void setShapeCropBottomMenuBackground(const CropViewPtr& view);
void setShapeCropBottomMenuDivider(const CropViewPtr& view);
void setShapeCropBottomMenuButtonCancel(const CropButtonPtr& button);
void setShapeCropBottomMenuButtonShape(const CropButtonPtr& button);
void setShapeCropBottomMenuButtonFree(const CropButtonPtr& button);
void setShapeCropBottomMenuButtonNext(const CropButtonPtr& button);
void setShapeCropShapeBackgroundColor(const CropViewPtr& view);
void setShapeCropShapeMarker(const CropViewPtr& view);
// "camera_crop_shape%02d" (index + 1) in key 66, selected in key 57.
ImagePtr getShapeCropShapeIconForNormalWithIndex(std::int64_t index);
ImagePtr getShapeCropShapeIconForSelectedWithIndex(std::int64_t index);
std::optional<Color> getShapeCropShapeBorderColorForTick();
ImagePtr getShapeCropShapeHandlerRotationNormal();
ImagePtr getShapeCropShapeHandlerRotationHighlighted();

// ---- Free-form crop editor ----
void setShapeCropFreeBackgroundColor(const CropViewPtr& view);
// The mode buttons: background image in key 57 (half alpha highlighted, key 10 selected), titles
// in font 5 the same way.
void setShapeCropFreeButtonCurve(const CropButtonPtr& button);
void setShapeCropFreeButtonDot(const CropButtonPtr& button);
void setShapeCropFreeButtonDraw(const CropButtonPtr& button);
// The curve weight strip: its slider's end icons in key 61, Reset ("filter_manual_btn" in the
// layer colours 30 and 40, title font 11 in key 57), Close (icon in key 57 on "filter_manual_bg00")
// and Close once the weight differs from neutral (an OK icon in key 10).
void setShapeCropFreePopupIconLeft(const CropViewPtr& view);
void setShapeCropFreePopupIconRight(const CropViewPtr& view);
void setShapeCropFreeButtonReset(const CropButtonPtr& button);
void setShapeCropFreeButtonClose(const CropButtonPtr& button);
void setShapeCropFreeButtonCloseChanged(const CropButtonPtr& button);
// The target dot of the lasso's closing preview: the same image pressed or not.
ImagePtr getShapeCropFreeDotMidNormal();
ImagePtr getShapeCropFreeDotMidHighlighted();
// The polygon's start and end handles: "draw_icon", layer 0 in key 56 (alpha 0.8, pressed 0.5),
// layer 1 in key 10 for the start and key 50 for the end.
ImagePtr getShapeCropFreeDotStartNormal();
ImagePtr getShapeCropFreeDotStartHighlighted();
ImagePtr getShapeCropFreeDotEndNormal();
ImagePtr getShapeCropFreeDotEndHighlighted();

// ---- Border step ----
void setShapeCropBorderBackgroundColor(const CropViewPtr& view);
void setShapeCropBorderSelectionBackgroundColor(const CropViewPtr& view);
void setShapeCropBorderCellBackground(const CropViewPtr& view);
void setShapeCropBorderCellLabelColor(const CropViewPtr& label);
void setShapeCropBorderScrollMarker(const CropViewPtr& view);
void setShapeCropBorderBottomMenuBackground(const CropViewPtr& view);
void setShapeCropBorderCellImage(const CropViewPtr& view);
void setShapeCropBorderBottomMenuButtonCancel(const CropButtonPtr& button);
void setShapeCropBorderBottomMenuButtonDone(const CropButtonPtr& button);
void setShapeCropBorderImageBorderLight(const CropViewPtr& view);
void setShapeCropBorderImageBorderBold(const CropViewPtr& view);
// The view size is handed along but not used.
void setShapeCropBorderShadowTop_withViewSize(const CropViewPtr& view, platform::graphics::Size size);
void setShapeCropBorderShadowBottom_withViewSize(const CropViewPtr& view, platform::graphics::Size size);

}  // namespace SPXSkinManager
