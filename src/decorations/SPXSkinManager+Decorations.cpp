/*
 * Binds skin looks to the buttons, icons and labels of the stamp and text tools. Ordinary menu
 * buttons go through setEditToolMenuButton, given an image name and a flag for the disabled look.
 * The other setters chain a skin model from the local helpers and hand it to applyLook, while the
 * border getters resolve a colour key to a colour for the caller. Nothing is remembered here, so
 * switching an element between two looks means calling the other setter.
 */
#include "decorations/SPXSkinManager+Decorations.h"

#include <string>
#include <vector>

#include "editkit/SPXSkinManager+EditorTools.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

using platform::graphics::EdgeInsets;

namespace SPXSkinManager {

namespace {

constexpr unsigned kNormal = platform::ui::kControlStateNormal;
constexpr unsigned kHighlighted = platform::ui::kControlStateHighlighted;
constexpr unsigned kDisabled = platform::ui::kControlStateDisabled;
constexpr unsigned kBackground = SPXSkinImageDestinationBackground;

// Leaves destination and state unset, so the same helper serves buttons, which add both, and image
// views, which add neither.
SPXSkinModelPtr tinted(const std::string& name, std::uint32_t colorKey) {
    return SPXSkinModel::skinModelWithImageName(name)->color(colorKey);
}

SPXSkinModelPtr colour(std::uint32_t key) { return SPXSkinModel::skinModelWithColorKey(key); }

SPXSkinModelPtr font(std::uint32_t fontKey, std::uint32_t colorKey) {
    return SPXSkinModel::skinModelWithFontKey(fontKey)->color(colorKey);
}

// A null view is skipped here, so setters can pass their element on untested. The model is an
// argument and is therefore built even when the view is null.
void applyLook(const std::shared_ptr<platform::ui::View>& view, const SPXSkinModelPtr& model) {
    if (view) UIViewSkin::applySkin(view, model);
}

// Lays two colour layers on the image: key 30 at firstAlpha, then key 40 with no alpha set here.
// The Detail button passes 0.9 for the first.
SPXSkinModelPtr panelLayers(const std::string& image, float firstAlpha) {
    return SPXSkinModel::skinModelWithImageName(image)->layerModels(
        std::vector<SPXSkinModelPtr>{colour(30)->alpha(firstAlpha), colour(40)});
}

}  // namespace

void setEditStampButtonSticker(const std::shared_ptr<platform::ui::Button>& button) {
    setEditToolMenuButton(button, "stamp_btn_01stamp", false);
}
void setEditStampButtonPhoto(const std::shared_ptr<platform::ui::Button>& button) {
    setEditToolMenuButton(button, "stamp_btn_05cutting", false);
}
void setEditStampButtonDraw(const std::shared_ptr<platform::ui::Button>& button) {
    setEditToolMenuButton(button, "stamp_btn_09draw", false);
}
// The true flag adds the disabled look, which sticker, photo and draw go without.
void setEditStampButtonUndo(const std::shared_ptr<platform::ui::Button>& button) {
    setEditToolMenuButton(button, "stamp_btn_03undo", true);
}
void setEditStampButtonTrash(const std::shared_ptr<platform::ui::Button>& button) {
    setEditToolMenuButton(button, "stamp_btn_04del_01", true);
}
// Replaces only the normal-state background, so the title and the other states keep what the
// closed-trash setter bound. Calling setEditStampButtonTrash again brings the closed picture back.
void setEditStampButtonTrashOpen(const std::shared_ptr<platform::ui::Button>& button) {
    applyLook(button, tinted("stamp_btn_04del_02", 57)->destination(kBackground)->state(kNormal));
}

void setEditTextMenuButtonText(const std::shared_ptr<platform::ui::Button>& button) {
    setEditToolMenuButton(button, "text_btn_01text", false);
}
void setEditTextMenuButtonColor(const std::shared_ptr<platform::ui::Button>& button) {
    setEditToolMenuButton(button, "text_btn_02color", true);
}
void setEditTextMenuButtonFont(const std::shared_ptr<platform::ui::Button>& button) {
    setEditToolMenuButton(button, "text_btn_03font", true);
}
// Undo and both trash looks reuse the stamp menu's images, so a change to one of those pictures
// shows in both tools.
void setEditTextMenuButtonUndo(const std::shared_ptr<platform::ui::Button>& button) {
    setEditToolMenuButton(button, "stamp_btn_03undo", true);
}
void setEditTextMenuButtonTrash(const std::shared_ptr<platform::ui::Button>& button) {
    setEditToolMenuButton(button, "stamp_btn_04del_01", true);
}
void setEditTextMenuButtonTrashOpen(const std::shared_ptr<platform::ui::Button>& button) {
    applyLook(button, tinted("stamp_btn_04del_02", 57)->destination(kBackground)->state(kNormal));
}

// The cap insets keep 3 points at the top and bottom and 12 at each side unstretched, so the
// panel's edges hold their shape at other button sizes.
void setEditStampButtonDetail(const std::shared_ptr<platform::ui::Button>& button) {
    applyLook(button, panelLayers("filter_manual_btn", 0.9f)
                      ->capInsets(EdgeInsets{3, 12, 3, 12})
                      ->destination(kBackground)
                      ->state(kNormal));
}
void setEditStampButtonDetailIcon(const std::shared_ptr<platform::ui::ImageView>& imageView) {
    applyLook(imageView, tinted("edit_icon_manual", 57));
}
void setEditStampButtonDetailIconSelected(const std::shared_ptr<platform::ui::ImageView>& imageView) {
    applyLook(imageView, tinted("edit_icon_manual", 10));
}
// Font key 11 is the same in both label looks, so selecting changes only the colour, from key 57
// to key 10.
void setEditStampButtonDetailLabel(const std::shared_ptr<platform::ui::View>& label) { applyLook(label, font(11, 57)); }
void setEditStampButtonDetailLabelSelected(const std::shared_ptr<platform::ui::View>& label) {
    applyLook(label, font(11, 10));
}

// The colour is looked up on each call, so a caller that stores it must ask again to pick up a
// different skin colour.
std::optional<Color> colorOfStampSelectBorderNormal() { return getColorWithSkinModel(colour(8)); }
std::optional<Color> colorOfStampSelectBorderSelected() { return getColorWithSkinModel(colour(10)); }

}  // namespace SPXSkinManager
