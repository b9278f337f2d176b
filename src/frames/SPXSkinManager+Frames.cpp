/*
 * Each setter here describes one look as a chain that starts from an image, a colour key or a font
 * key and adds alpha, insets, destination and control state. The chain goes through applyLook to
 * UIViewSkin, which styles the view. A chain carries one control state, so a button that changes
 * look by state is styled by several calls in a row. The views passed in are the only thing
 * touched, and the setters can be called in any order, except where two of them style the same
 * view and state.
 */
#include "frames/SPXSkinManager+Frames.h"

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

using platform::graphics::EdgeInsets;

namespace SPXSkinManager {

namespace {

constexpr unsigned kNormal = platform::ui::kControlStateNormal;
constexpr unsigned kBackground = SPXSkinImageDestinationBackground;

// Starts a chain from an image drawn in a colour key. The second argument is a key looked up by
// the skin and not an RGB value, so 32 names an entry rather than a shade.
SPXSkinModelPtr tinted(const std::string& name, std::uint32_t colorKey) {
    return SPXSkinModel::skinModelWithImageName(name)->color(colorKey);
}
SPXSkinModelPtr colour(std::uint32_t key) { return SPXSkinModel::skinModelWithColorKey(key); }
SPXSkinModelPtr font(std::uint32_t fontKey, std::uint32_t colorKey) {
    return SPXSkinModel::skinModelWithFontKey(fontKey)->color(colorKey);
}
// The model is an argument, so it is already built when the null check runs. A missing view costs
// an unused model and nothing else.
void applyLook(const std::shared_ptr<platform::ui::View>& view, const SPXSkinModelPtr& model) {
    if (view) UIViewSkin::applySkin(view, model);
}

}  // namespace

void setEditFrameFrameListScrollViewBackground(const std::shared_ptr<platform::ui::View>& view) { applyLook(view, colour(30)); }
void setEditFrameCategoryLineView(const std::shared_ptr<platform::ui::View>& view) { applyLook(view, colour(40)); }
void setEditFrameCategoryButton_imageName(const std::shared_ptr<platform::ui::Button>& button, const std::string& imageName) {
    // Normal and selected are applied as two models, because state() binds one model to one
    // control state. Both use the same image, so selecting the button changes the key from 66 to
    // 57 and not the picture.
    applyLook(button, tinted(imageName, 66)->state(kNormal));
    applyLook(button, tinted(imageName, 57)->state(platform::ui::kControlStateSelected));
}
void setEditFrameFrameListScrollViewSelectedMark(const std::shared_ptr<platform::ui::ImageView>& imageView) {
    applyLook(imageView, tinted("effect_icon_select", 10));
}
void setEditFrameFrameListScrollButtonHistory(const std::shared_ptr<platform::ui::Button>& button) {
    applyLook(button, tinted("category_icon_history", 32)->state(kNormal));
}
void setEditFrameFrameListScrollButtonShop(const std::shared_ptr<platform::ui::Button>& button) {
    applyLook(button, tinted("frame_gotoshop_icon", 32)->state(kNormal));
}
void setEditFrameFrameListScrollButtonSponsor(const std::shared_ptr<platform::ui::Button>& button) {
    applyLook(button, tinted("frame_gotosponsor_icon", 32)->state(kNormal));
}
void setEditFrameFrameListScrollButtonSimple(const std::shared_ptr<platform::ui::Button>& button) {
    applyLook(button, tinted("frame_gotosimple_icon", 32)->state(kNormal));
}
void setEditFrameFrameListScrollButtonNormal(const std::shared_ptr<platform::ui::Button>& button) {
    applyLook(button, tinted("frame_gotonormal_icon", 32)->state(kNormal));
}
void setEditFrameFrameListScrollButtonShape(const std::shared_ptr<platform::ui::Button>& button) {
    applyLook(button, tinted("frame_gotoshape_icon", 32)->state(kNormal));
}
void setEditFrameFrameListScrollButtonDownload(const std::shared_ptr<platform::ui::Button>& button) {
    // Key 59 sets this icon apart from the neighbouring head icons, which use key 32.
    applyLook(button, tinted("frame_icon_download", 59)->state(kNormal));
}
void setEditFrameFrameListScrollButtonMore(const std::shared_ptr<platform::ui::Button>& button) {
    applyLook(button, tinted("frame_more_icon01", 32)->state(kNormal));
}
void setEditFrameFrameListScrollViewShopCategory(const std::shared_ptr<platform::ui::ImageView>& imageView) {
    // The alpha of 0.1 belongs to the layer of colour 56 alone. Colour 50 is passed as it is, so
    // moving alpha() to the outer chain would change both.
    applyLook(imageView, SPXSkinModel::skinModelWithImageName("frame_shopicon_bg")
                             ->layerModels(std::vector<SPXSkinModelPtr>{colour(56)->alpha(0.1f), colour(50)}));
}
void setEditFrameFrameListScrollShopCategoryIcon(const std::shared_ptr<platform::ui::ImageView>& imageView) {
    applyLook(imageView, tinted("frame_shopicon", 66));
}
void setEditFrameFrameListScrollButtonShopBackground_withColor(const std::shared_ptr<platform::ui::Button>& button,
                                                               std::uint32_t colorKey) {
    // One inset value serves both states below, so the background stretches the same way when
    // pressed and at rest.
    const EdgeInsets insets{27, 27, 27, 27};
    applyLook(button, tinted("frame_gotoshop_btn", colorKey)->capInsets(insets)->destination(kBackground)->state(kNormal));
    // The pressed look is the normal chain at half alpha. A change to the image, key, insets or
    // destination must be made in both chains, or the button changes shape under the finger.
    applyLook(button, tinted("frame_gotoshop_btn", colorKey)
                          ->alpha(0.5f)
                          ->capInsets(insets)
                          ->destination(kBackground)
                          ->state(platform::ui::kControlStateHighlighted));
}
void setEditFrameFrameListScrollButtonShopBackground(const std::shared_ptr<platform::ui::Button>& button) {
    // Delegating keeps the normal and highlighted looks in one place, and only the key is fixed
    // here.
    setEditFrameFrameListScrollButtonShopBackground_withColor(button, 32);
}
void setEditFrameFrameListScrollViewGotoshopArrow(const std::shared_ptr<platform::ui::ImageView>& imageView) {
    applyLook(imageView, tinted("frame_gotoshop_arrow", 32));
}
void setEditFrameFrameListScrollViewShopNewmark(const std::shared_ptr<platform::ui::ImageView>& imageView) {
    applyLook(imageView, SPXSkinModel::skinModelWithImageName("btn_new"));
}
void setEditFrameFrameListScrollViewShopThick(const std::shared_ptr<platform::ui::ImageView>& imageView) {
    applyLook(imageView, tinted("frame_set_thick", 34)->capInsets(EdgeInsets{25, 5, 25, 5}));
}
void setEditFrameFrameListScrollSectionButton(const std::shared_ptr<platform::ui::Button>& button) {
    // Unlike the go-to background, these two chains set no cap insets.
    applyLook(button, tinted("frame_section_btn", 32)->destination(kBackground)->state(kNormal));
    applyLook(button, tinted("frame_section_btn", 32)->alpha(0.5f)->destination(kBackground)->state(platform::ui::kControlStateHighlighted));
}
void setEditFrameFrameListScrollSectionArrowOpen(const std::shared_ptr<platform::ui::Button>& button) {
    // The open and close arrows are both bound to the normal state, so on one button the last call
    // decides which arrow shows. The caller has to call the matching setter whenever the fold
    // changes.
    applyLook(button, tinted("frame_arrow_open", 35)->state(kNormal));
}
void setEditFrameFrameListScrollSectionArrowClose(const std::shared_ptr<platform::ui::Button>& button) {
    applyLook(button, tinted("frame_arrow_close", 35)->state(kNormal));
}
void setEditFrameButtonDetail(const std::shared_ptr<platform::ui::Button>& button) {
    // Alpha 0.9 applies to the layer of colour 30 only, and the layer of colour 40 keeps its own.
    // The insets, destination and state belong to the outer image.
    applyLook(button, SPXSkinModel::skinModelWithImageName("filter_manual_btn")
                          ->layerModels(std::vector<SPXSkinModelPtr>{colour(30)->alpha(0.9f), colour(40)})
                          ->capInsets(EdgeInsets{3, 12, 3, 12})
                          ->destination(kBackground)
                          ->state(kNormal));
}
void setEditFrameButtonDetailIcon(const std::shared_ptr<platform::ui::ImageView>& imageView) {
    applyLook(imageView, tinted("edit_icon_manual", 57));
}
void setEditFrameButtonDetailIconSelected(const std::shared_ptr<platform::ui::ImageView>& imageView) {
    // This differs from the plain icon in its key alone, 10 instead of 57, so either setter undoes
    // the other on the same view.
    applyLook(imageView, tinted("edit_icon_manual", 10));
}
// Both label looks use font key 11, so switching between them changes the colour and leaves the
// text's size alone.
void setEditFrameButtonDetailLabel(const std::shared_ptr<platform::ui::View>& label) { applyLook(label, font(11, 57)); }
void setEditFrameButtonDetailLabelSelected(const std::shared_ptr<platform::ui::View>& label) { applyLook(label, font(11, 10)); }

}  // namespace SPXSkinManager
