// SPXSkinManager's bindings of the editor's tool hub menu, transform tool, z-order control and
// drawing-board screen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "skin/SPXSkinManager.h"

namespace platform::ui {
class View;
class Button;
class ImageView;
}  // namespace platform::ui

// A binding keeps no state: it builds skin requests from the current skin's keys and applies them
// (UIViewSkin::applySkin); calling it again after a skin change restyles the element in place.
// Button states: 0 normal, 1 highlighted, 2 disabled, 4 selected, 5 selected and highlighted.
// A nil element changes nothing. Main thread.
namespace SPXSkinManager {

using ViewPtr = std::shared_ptr<platform::ui::View>;
using ButtonPtr = std::shared_ptr<platform::ui::Button>;
using ImageViewPtr = std::shared_ptr<platform::ui::ImageView>;

// ---- The zoom pair ----

// The zoom-in and zoom-out icons ("stamp_btn_zoomin", "stamp_btn_zoomout") in key 57, and in
// key 10 while a long press zooms (both in the normal state).
void setEditButtonZoomIn(const ButtonPtr& button);
void setEditButtonZoomOut(const ButtonPtr& button);
void setEditButtonZoomInPress(const ButtonPtr& button);
void setEditButtonZoomOutPress(const ButtonPtr& button);

// ---- The hub's edit menu ----

// The colour of key 30.
std::optional<Color> editGNBBackgroundColor();
void setEditGNBBackgroundColor(const ViewPtr& view);
void setEditGNBSubMenuBackground(const ViewPtr& view);
void setEditGNBSubMenuTopShadow(const ViewPtr& view);
void setEditGNBTopLine(const ViewPtr& view);
void setEditGNBScrollShadowLeft(const ButtonPtr& button);
// Segment buttons: the icon in key 57 (normal), key 10 (selected), key 57 at alpha 0.5 (selected
// and highlighted).
void setEditGNBMenuButtonBeauty(const ButtonPtr& button);
void setEditGNBMenuButtonTransform(const ButtonPtr& button);
void setEditGNBMenuButtonFx(const ButtonPtr& button);
void setEditGNBMenuButtonOutfocus(const ButtonPtr& button);
void setEditGNBMenuButtonFrame(const ButtonPtr& button);
void setEditGNBMenuButtonStamp(const ButtonPtr& button);
void setEditGNBMenuButtonStampLong(const ButtonPtr& button);
void setEditGNBMenuButtonBrush(const ButtonPtr& button);
void setEditGNBMenuButtonBrushLong(const ButtonPtr& button);
void setEditGNBMenuButtonText(const ButtonPtr& button);
void setEditGNBMenuButtonTextLong(const ButtonPtr& button);
void setCollageEditGNBMenuButtonLayout(const ButtonPtr& button);
void setCollageEditGNBMenuButtonLayoutDetail(const ButtonPtr& button);
// The Next button's two looks ("_ipad" images on screens wider than 500 points).
void setEditGNBMenuButtonNextOK(const ButtonPtr& button);
void setEditGNBMenuButtonNextDone(const ButtonPtr& button);
// The image name a segment button binding uses.
std::string editGNBMenuButtonImageName(std::int32_t segment, bool isLong);

// ---- The transform tool ----

// The ratio icon of a crop mode; any mode other than 0, 1, 2, 4, 7 gives the free icon.
std::string editTransformRatioImageName(std::int32_t cropMode);
void setEditTransformButtonRatio_cropMode(const ButtonPtr& button, std::int32_t cropMode);
void setEditTransformButtonScaling_scalingMode(const ButtonPtr& button, std::int32_t scalingMode);
void setEditTransformButtonRotate(const ButtonPtr& button);
void setEditTransformButtonFlip(const ButtonPtr& button);
void setEditTransformButtonReset(const ButtonPtr& button);

// ---- The z-order control ----

void setEditStampZPositionBackground(const ImageViewPtr& imageView);
void setEditStampZPositionButtonBase(const ButtonPtr& button);
void setEditStampZPositionBackgroundLayer(const ButtonPtr& button);
void setEditStampZPositionButtonUp(const ButtonPtr& button);
void setEditStampZPositionButtonDown(const ButtonPtr& button);

// ---- The drawing-board screen ----

void setBoardBackgroundImageArea(const ViewPtr& view);
void setBoardBackgroundThumbArea(const ViewPtr& view);
void setBoardBackgroundBottomMenu(const ViewPtr& view);
void setBoardBackgroundCell_withImageName(const ImageViewPtr& imageView, const std::string& imageName);
void setBoardMenuShadowTop(const ViewPtr& view);
void setBoardMenuShadowBottom(const ViewPtr& view);
void setBoardSelectMark(const ImageViewPtr& imageView);
void setBoardButtonRatio_withImageName(const ButtonPtr& button, const std::string& imageName);
void setBoardButtonCancel(const ButtonPtr& button);
void setBoardButtonDesign(const ButtonPtr& button);

// ---- The tools' menu buttons ----

// A tool menu's icon button: the icon as background and the title, both in key 57; half alpha
// highlighted; with disabledLook, alpha 0.2 disabled.
void setEditToolMenuButton(const ButtonPtr& button, const std::string& image, bool disabledLook);
// The brush menus' Undo and Clear all ("stamp_btn_03undo", "stamp_btn_02clear"), with the
// disabled look; the free-form crop menu uses them too.
void setEditBrushMenuButtonUndo(const ButtonPtr& button);
void setEditBrushMenuButtonAllClear(const ButtonPtr& button);

}  // namespace SPXSkinManager
