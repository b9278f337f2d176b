/*
 * Gives the buttons and views of the brush and stamp-drawing screens their looks from the skin.
 * Each look is a skin model naming an image, font or colour, refined with a colour key, alpha,
 * destination and control state. Small helpers build the models, and applyLook passes them to
 * UIViewSkin::applySkin, one call for each look. The functions keep no state, so a button that
 * changes its role is restyled by calling the setter for the new role.
 */
#include "decorations/brush/SPXSkinManager+Brush.h"

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/UIImageSPXAdditions.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

namespace SPXSkinManager {

namespace {

constexpr unsigned kNormal = platform::ui::kControlStateNormal;
constexpr unsigned kHighlighted = platform::ui::kControlStateHighlighted;
constexpr unsigned kDisabled = platform::ui::kControlStateDisabled;
constexpr unsigned kSelected = platform::ui::kControlStateSelected;
constexpr unsigned kBackground = SPXSkinImageDestinationBackground;

// The model comes back without state or destination; the caller chains those on, which lets one
// image serve several states.
SPXSkinModelPtr tinted(const std::string& name, std::uint32_t colorKey) {
    return SPXSkinModel::skinModelWithImageName(name)->color(colorKey);
}

SPXSkinModelPtr font(std::uint32_t fontKey, std::uint32_t colorKey) {
    return SPXSkinModel::skinModelWithFontKey(fontKey)->color(colorKey);
}

void applyLook(const std::shared_ptr<platform::ui::View>& view, const SPXSkinModelPtr& model) {
    // The null check sits here so that most setters can pass their view on unchecked; the model
    // has already been built by then.
    if (view) UIViewSkin::applySkin(view, model);
}

// A bar button: the icon as background in the key, half alpha highlighted, optionally 0.2
// disabled; the title in font 5 the same way.
void barButton(const std::shared_ptr<platform::ui::Button>& button, const std::string& image, std::uint32_t key,
               bool disabledLook) {
    // Each state gets a look of its own, with the same image and key and only the alpha changing.
    // The image goes to the background destination, apart from the title.
    applyLook(button, tinted(image, key)->destination(kBackground)->state(kNormal));
    applyLook(button, tinted(image, key)->alpha(0.5f)->destination(kBackground)->state(kHighlighted));
    // Without disabledLook no call is made for the disabled state, so a disabled look given
    // earlier is not replaced here.
    if (disabledLook) applyLook(button, tinted(image, key)->alpha(0.2f)->destination(kBackground)->state(kDisabled));
    applyLook(button, font(5, key)->state(kNormal));
    applyLook(button, font(5, key)->alpha(0.5f)->state(kHighlighted));
    if (disabledLook) applyLook(button, font(5, key)->alpha(0.2f)->state(kDisabled));
}

// A layered icon: layer 0 (the disc) and layer 1 (the mark), each with its colour key and alpha.
SPXSkinModelPtr layeredIcon(const char* name, std::uint32_t discKey, float discAlpha, std::uint32_t markKey) {
    // The order of the list matters: the first model colours the disc and the second the mark.
    // Swapping them would swap the two keys and put discAlpha on the mark.
    return SPXSkinModel::skinModelWithImageName(std::string(name))
        ->layerModels(std::vector<SPXSkinModelPtr>{SPXSkinModel::skinModelWithColorKey(discKey)->alpha(discAlpha),
                                                   SPXSkinModel::skinModelWithColorKey(markKey)});
}

// Sets the icon for both states first and adds the selected bar last, as a separate background
// look. The icon therefore does not depend on the bar being drawable.
void layeredCategoryTab(const std::shared_ptr<platform::ui::Button>& button, SPXSkinModelPtr normal, SPXSkinModelPtr selected) {
    // This check is needed besides the one in applyLook because the button's frame is read
    // directly below.
    if (!button) return;
    applyLook(button, normal->state(kNormal));
    applyLook(button, selected->state(kSelected));
    const auto size = button->frame().size;
    auto barColor = colorFromColorKey(58);
    // With no colour for the key, or a button that has no size yet, the tab keeps its icons and
    // goes without the bar.
    if (!barColor || size.width <= 0 || size.height <= 0) return;
    // For an 80 x 44 button the colour fills the rectangle (0, 41, 80, 3) of an image as large as
    // the button. The image is made for this size, so a resized button needs the setter again.
    auto bar = UIImageSPXAdditions::resize_drawRect(UIImageSPXAdditions::colorSquareImage(*barColor), size,
                                                    platform::graphics::Rect(0, size.height - 3, size.width, 3));
    applyLook(button, SPXSkinModel::skinModelWithImage(bar)->destination(kBackground)->state(kSelected));
}

}  // namespace

void setEditBrushTableViewCategoryButton03(const std::shared_ptr<platform::ui::Button>& button) {
    layeredCategoryTab(button, layeredIcon("category_icon_brush_03", 56, 0.2f, 66),
                       layeredIcon("category_icon_brush_03", 40, 1.0f, 30));
}
void setEditBrushTableViewCategoryButton05(const std::shared_ptr<platform::ui::Button>& button) {
    // Both discs are opaque, so the states differ by colour alone. The selected mark uses key 58,
    // the key of the bar, so the two match.
    layeredCategoryTab(button, layeredIcon("category_icon_brush_05", 61, 1.0f, 66),
                       layeredIcon("category_icon_brush_05", 60, 1.0f, 58));
}

void setEditBrushMenuButtonStyle(const std::shared_ptr<platform::ui::Button>& button) {
    // Only the title is styled here. Disabled switches to another colour key, while highlighted
    // keeps the key and fades it to half.
    applyLook(button, font(5, 57)->state(kNormal));
    applyLook(button, font(5, 57)->alpha(0.5f)->state(kHighlighted));
    applyLook(button, font(5, 66)->state(kDisabled));
}
void setEditBrushMenuButtonManual(const std::shared_ptr<platform::ui::Button>& button) {
    barButton(button, "brush_btn_06manual", 57, true);
}
void setEditBrushMenuButtonManualActive(const std::shared_ptr<platform::ui::Button>& button) {
    // Same image as the inactive look, with key 10 in place of 57. No disabled look is requested,
    // so that state is left as it was.
    barButton(button, "brush_btn_06manual", 10, false);
}
void setEditBrushMenuButtonEraser(const std::shared_ptr<platform::ui::Button>& button) {
    barButton(button, "brush_btn_04eraser", 57, true);
}
void setEditBrushMenuButtonEraserActive(const std::shared_ptr<platform::ui::Button>& button) {
    barButton(button, "brush_btn_04eraser", 10, false);
}

void setEditBrushSizeMenuButtonClose(const std::shared_ptr<platform::ui::Button>& button) {
    // The normal state takes two looks: a two-layer plate sent to the background destination and,
    // below, the close icon with no destination named. Giving both the same destination would make
    // them compete for one place.
    applyLook(button, SPXSkinModel::skinModelWithImageName("filter_manual_bg00")
                      ->layerModels(std::vector<SPXSkinModelPtr>{SPXSkinModel::skinModelWithColorKey(40),
                                                                 SPXSkinModel::skinModelWithColorKey(30)->alpha(0.9f)})
                      ->destination(kBackground)
                      ->state(kNormal));
    applyLook(button, tinted("filter_manual_icon_close", 57)->state(kNormal));
}
void setEditBrushSizeMenuButtonCloseFold(const std::shared_ptr<platform::ui::Button>& button) {
    // Pressing changes the colour key instead of the alpha. The fold and unfold setters cover the
    // same two states, so switching between them addresses both images and not just one.
    applyLook(button, tinted("stamp_live_fold", 57)->state(kNormal));
    applyLook(button, tinted("stamp_live_fold", 66)->state(kHighlighted));
}
void setEditBrushSizeMenuButtonCloseUnFold(const std::shared_ptr<platform::ui::Button>& button) {
    applyLook(button, tinted("stamp_live_unfold", 57)->state(kNormal));
    applyLook(button, tinted("stamp_live_unfold", 66)->state(kHighlighted));
}
void setEditBrushSizeMenuButtonBrushFill(const std::shared_ptr<platform::ui::Button>& button) {
    // The two images sit on the normal and selected states, so ticking the box only takes a change
    // of the button's selected flag, with no new skin call.
    applyLook(button, tinted("brush_size_br_checkbox_off", 57)->state(kNormal));
    applyLook(button, tinted("brush_size_br_checkbox_on", 57)->state(kSelected));
}
void setEditBrushSizeMenuBrush_size(const std::shared_ptr<platform::ui::Button>& button, int size) {
    char name[32];
    // Size 3 becomes "brush_size_br_03". The number goes into the name unchecked, but even the
    // longest int fits: 14 characters of prefix, 11 for the number and the terminator make 26 of
    // the 32 bytes.
    std::snprintf(name, sizeof name, "brush_size_br_%02d", size);
    applyLook(button, tinted(name, 66)->state(kNormal));
    applyLook(button, tinted(name, 57)->state(kSelected));
}
void setEditBrushSizeMenuEraser_size(const std::shared_ptr<platform::ui::Button>& button, int size) {
    char name[32];
    // Size 7 becomes "brush_size_er_07". As with the brush sizes, the image is the same in both
    // states and only the colour key marks the selected one.
    std::snprintf(name, sizeof name, "brush_size_er_%02d", size);
    applyLook(button, tinted(name, 66)->state(kNormal));
    applyLook(button, tinted(name, 57)->state(kSelected));
}
void setEditBrushSizeMenuDivider(const std::shared_ptr<platform::ui::View>& view) {
    applyLook(view, SPXSkinModel::skinModelWithColorKey(40));
}

// ---- The draw-your-own-stamp screen ----

namespace {

// The screen's rounded plate: "edit_icon_btn" with its two layers, 12 points of cap on each side.
SPXSkinModelPtr paintPlate(float alpha = 1) {
    // The alpha argument applies to the model as a whole, separate from the 0.9 of its first
    // layer. The caps take 24 points in each direction, so a smaller view leaves no middle part to
    // stretch.
    return SPXSkinModel::skinModelWithImageName("edit_icon_btn")
        ->layerModels(std::vector<SPXSkinModelPtr>{SPXSkinModel::skinModelWithColorKey(30)->alpha(0.9f),
                                                   SPXSkinModel::skinModelWithColorKey(40)})
        ->capInsets(platform::graphics::EdgeInsets{12, 12, 12, 12})
        ->alpha(alpha);
}

// "camera_album_btn" in a colour as the background, half alpha highlighted, the title in font 17
// colour 30; with a disabled look of alpha 0.2 when asked.
void paintBottomButton(const std::shared_ptr<platform::ui::Button>& button, std::uint32_t key, bool disabledLook) {
    // The same insets go to every state, so the plate keeps its outline when the state changes.
    const platform::graphics::EdgeInsets insets{15, 5, 15, 5};
    applyLook(button, tinted("camera_album_btn", key)->capInsets(insets)->destination(kBackground)->state(kNormal));
    applyLook(button, tinted("camera_album_btn", key)->capInsets(insets)->alpha(0.5f)->destination(kBackground)->state(kHighlighted));
    if (disabledLook)
        applyLook(button, tinted("camera_album_btn", key)->capInsets(insets)->alpha(0.2f)->destination(kBackground)->state(kDisabled));
    applyLook(button, font(17, 30)->state(kNormal));
    // Unlike barButton, the title does not fade: highlighted and disabled dim only the plate
    // behind it.
    applyLook(button, font(17, 30)->state(kHighlighted));
    if (disabledLook) applyLook(button, font(17, 30)->state(kDisabled));
}

}  // namespace

void setEditStampPaintBottomMenuBackground(const std::shared_ptr<platform::ui::ImageView>& view) {
    applyLook(view, SPXSkinModel::skinModelWithColorKey(30));
}
void setEditStampPaintViewBackgroundSetting(const std::shared_ptr<platform::ui::ImageView>& view) { applyLook(view, paintPlate()); }
void setEditStampPaintButtonBackgroundSetting(const std::shared_ptr<platform::ui::Button>& button) {
    // Both looks use the same plate, and the pressed one differs only in passing 0.5 as its alpha.
    applyLook(button, paintPlate()->destination(kBackground)->state(kNormal));
    applyLook(button, paintPlate(0.5f)->destination(kBackground)->state(kHighlighted));
}
void setEditStampPaintButtonClose(const std::shared_ptr<platform::ui::Button>& button) { paintBottomButton(button, 57, false); }
void setEditStampPaintButtonHistory(const std::shared_ptr<platform::ui::Button>& button) {
    applyLook(button, tinted("category_icon_history", 57)->destination(kBackground)->state(kNormal));
}
// Done asks for a disabled look and Close does not, so only Done is given a dimmed plate for the
// disabled state.
void setEditStampPaintButtonDone(const std::shared_ptr<platform::ui::Button>& button) { paintBottomButton(button, 20, true); }

}  // namespace SPXSkinManager
