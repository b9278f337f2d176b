/*
 * Dresses the photo editor's new mark, close button and zoom box, and answers two line colours, by
 * building skin requests and passing them to UIViewSkin::applySkin or getColorWithSkinModel. The
 * close button and the zoom box share one plate request, built afresh for each use. Nothing is
 * stored here, so a binding has to be called again after a skin change.
 */
#include "skin/SPXSkinManager+Editor.h"

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

namespace SPXSkinManager {

void setEditGNBMenuNewMark(const std::shared_ptr<platform::ui::ImageView>& imageView) {
    if (!imageView) return;
    UIViewSkin::applySkin(imageView, SPXSkinModel::skinModelWithImageName("list_new01"));
}

namespace {

// The floating controls' rounded plate: "edit_icon_btn" over colour 30 at 0.9 and colour 40.
SPXSkinModelPtr floatingPlate() {
    // Layers go by position: the first entry tints the artwork "edit_icon_btn_layer00", the second
    // "edit_icon_btn_layer01", which is drawn on top.
    return SPXSkinModel::skinModelWithImageName("edit_icon_btn")
        ->layerModels(std::vector<SPXSkinModelPtr>{SPXSkinModel::skinModelWithColorKey(30)->alpha(0.9f),
                                                   SPXSkinModel::skinModelWithColorKey(40)})
        ->capInsets(platform::graphics::EdgeInsets{12, 12, 12, 12});
}

}  // namespace

void setEditButtonClose(const std::shared_ptr<platform::ui::Button>& button) {
    if (!button) return;
    // A request carries a single control state, so the plate is applied once for each of the two.
    for (unsigned state : {platform::ui::kControlStateNormal, platform::ui::kControlStateHighlighted})
        UIViewSkin::applySkin(button, floatingPlate()->destination(SPXSkinImageDestinationBackground)->state(state));
    UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName("edit_icon_close")->color(57)->state(platform::ui::kControlStateNormal));
    UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName("edit_icon_close")
                                      ->color(57)
                                      ->alpha(0.5f)
                                      ->state(platform::ui::kControlStateHighlighted));
}

void setEditZoomBox(const std::shared_ptr<platform::ui::ImageView>& imageView) {
    if (imageView) UIViewSkin::applySkin(imageView, floatingPlate());
}

std::optional<platform::graphics::Color> getEditOutlineColor() {
    // Empty when the current skin's table has no colour 10.
    return getColorWithSkinModel(SPXSkinModel::skinModelWithColorKey(10));
}

std::optional<platform::graphics::Color> getEditControlLineColor() {
    return getColorWithSkinModel(SPXSkinModel::skinModelWithColorKey(68));
}

}  // namespace SPXSkinManager
