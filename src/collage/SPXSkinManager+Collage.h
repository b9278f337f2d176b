// SPXSkinManager+Collage: the skin bindings of the collage's pop-up menus and of the collage
// controller's buttons over the stage (plus, ratio, grid modify, trash). Each takes the view it
// styles. Main thread.
#pragma once

#include <memory>
#include <optional>

#include "skin/SPXSkinManager.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
class View;
}  // namespace platform::ui

namespace SPXSkinManager {

// ---- Pop-up menu ----
void setCollageTapMenuBody(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageTapMenuPickerTop(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageTapMenuPickerBottom(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageTapMenuPickerLeft(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageTapMenuPickerRight(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageTapMenuLine(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageTapMenuButtonCamera(const std::shared_ptr<platform::ui::Button>& button);
void setCollageTapMenuButtonAlbum(const std::shared_ptr<platform::ui::Button>& button);
void setCollageTapMenuButtonReset(const std::shared_ptr<platform::ui::Button>& button);
void setCollageTapMenuButtonFlip(const std::shared_ptr<platform::ui::Button>& button);
void setCollageTapMenuButtonRestore(const std::shared_ptr<platform::ui::Button>& button);
void setCollageTapMenuButtonDelete(const std::shared_ptr<platform::ui::Button>& button);
void setCollageTapMenuButtonCrop(const std::shared_ptr<platform::ui::Button>& button);
void setCollageTapMenuText(const std::shared_ptr<platform::ui::Label>& label);

// ---- The controller's buttons ----
void setCollageButtonPlus(const std::shared_ptr<platform::ui::Button>& button);
void setCollageButtonRatio11(const std::shared_ptr<platform::ui::Button>& button);
void setCollageButtonRatio34(const std::shared_ptr<platform::ui::Button>& button);
void setCollageButtonRatio43(const std::shared_ptr<platform::ui::Button>& button);
void setCollageButtonGridModify(const std::shared_ptr<platform::ui::Button>& button);
// The grid-modify button while the current layout differs from its loaded form.
void setCollageButtonGridModifyOn(const std::shared_ptr<platform::ui::Button>& button);
// The grid-modify reset button: the stage buttons' plate with its title in key 57.
void setCollageButtonGridModifyReset(const std::shared_ptr<platform::ui::Button>& button);
// ---- The layout list's thumbnails ----
// The check mark over the selected thumbnail.
void setCollageEditLayoutSelectMark(const std::shared_ptr<platform::ui::ImageView>& view);
std::optional<platform::graphics::Color> colorOfCollageThumbnailFreeBackground();
std::optional<platform::graphics::Color> colorOfCollageThumbnailFreePhotoFill();
std::optional<platform::graphics::Color> colorOfCollageThumbnailGridBackground();
std::optional<platform::graphics::Color> colorOfCollageThumbnailGridBackgroundSelected();
std::optional<platform::graphics::Color> colorOfCollageThumbnailGridPhotoFill();
// A layout section's header: its plate and its photo count.
void setCollageEditLayoutSectionHeaderBackground(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditLayoutSectionHeaderTitle(const std::shared_ptr<platform::ui::Label>& label);
// The fold arrow of a layout section's header: folded, unfolded.
void setCollageEditLayoutSectionHeaderArrowSelect(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditLayoutSectionHeaderArrow(const std::shared_ptr<platform::ui::ImageView>& view);
// The layout list's go-to-front button: its plate in key 34, its arrow in key 36.
void setCollageEditLayoutSectionHeaderGotoFront(const std::shared_ptr<platform::ui::Button>& button);
// The trash can: closed in the normal state, open (larger, lid off) while selected.
void setCollageButtonTrash(const std::shared_ptr<platform::ui::Button>& button);
// The backdrop over the menus while something is dragged towards the trash.
void setCollageButtonTrashBackground(const std::shared_ptr<platform::ui::ImageView>& view);
// The trash guide under the can: colour key 57 while the can is closed, 67 while it is open.
void setCollageTrashLabel(const std::shared_ptr<platform::ui::Label>& label, bool open);

// The colour panel's first swatch: the no-colour face and its selected look, or the album face.
void setCollageEditColorPopupNoColorView(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditColorPopupEffectViewPhoto(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditColorPopupButtonSelected(const std::shared_ptr<platform::ui::Button>& button);
// The customise menu's Reset button: a plate with its title in key 57.
void setCollageEditlayoutDetailButtonReset(const std::shared_ptr<platform::ui::Button>& button);
// The customise menu's slider end icons (key 61), the line before the colour button (key 40) and
// the colour button's label (font key 12, key 57).
void setCollageEditlayoutDetailMenuBorderLeft(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditlayoutDetailMenuBorderRight(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditlayoutDetailMenuOutsideBorderLeft(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditlayoutDetailMenuOutsideBorderRight(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditlayoutDetailMenuRoundnessLeft(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditlayoutDetailMenuRoundnessRight(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditlayoutDetailMenuBoundaryLine(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditlayoutDetailMenuColorLabel(const std::shared_ptr<platform::ui::Label>& label);

// ---- Colour panel, shadow panel and the free detail menu ----
void setCollageEditColorPopupCloseOk(const std::shared_ptr<platform::ui::Button>& button);
void setCollageEditColorPopupBackground01(const std::shared_ptr<platform::ui::Button>& button);
void setCollageEditColorPopupBackground02(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditColorPopupBackground03(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditColorPopupScrollShadow(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditColorPopupShadowImageWheel(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditColorPopupShadowImageAlbum(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditColorPopupShadowButtonNoColor(const std::shared_ptr<platform::ui::Button>& button);
void setCollageEditColorPopupShadowViewColor(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditColorPopupShadowViewColorSelected(const std::shared_ptr<platform::ui::ImageView>& view);
// The panel's slider strip: its clear cover, the line under it, the two grid tabs with their
// labels, and the icons beside the sliders (the outline slider's also in a disabled look).
void setCollageEditColorPopupBackgroundSliderArea(const std::shared_ptr<platform::ui::View>& view);
void setCollageEditColorPopupBarViewTop(const std::shared_ptr<platform::ui::View>& view);
void setCollageEditColorPopupTabColor(const std::shared_ptr<platform::ui::Button>& button);
void setCollageEditColorPopupTabBorder(const std::shared_ptr<platform::ui::Button>& button);
void setCollageEditColorPopupTabLabel(const std::shared_ptr<platform::ui::Label>& label);
void setCollageEditColorPopupTabLabelSelect(const std::shared_ptr<platform::ui::Label>& label);
void setCollageEditColorPopupFixBorderLeft(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditColorPopupFixBorderLeftDisabled(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditColorPopupFixBorderRight(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditColorPopupFixBorderRightDisabled(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditColorPopupFreeBorder(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditColorPopupFreeRoundness(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditColorPopupFreeShadowSliderLeft(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditColorPopupFreeShadowSliderRight(const std::shared_ptr<platform::ui::ImageView>& view);
void setCollageEditlayoutDetailMenuFreeBackground(const std::shared_ptr<platform::ui::Button>& button);
void setCollageEditlayoutDetailMenuFreeBorder(const std::shared_ptr<platform::ui::Button>& button);
void setCollageEditlayoutDetailMenuFreeShadow(const std::shared_ptr<platform::ui::Button>& button);
void setCollageEditlayoutDetailMenuFreeUndo(const std::shared_ptr<platform::ui::Button>& button);

}  // namespace SPXSkinManager
