/*
 * Dresses the share screens' views and buttons by building skin models and applying them to the
 * element. The public setters choose asset names, colour keys and cap insets; the helpers in the
 * unnamed namespace turn these into models, one per control state where the look depends on state,
 * and applyLook hands each to UIViewSkin::applySkin. shareTintedImage is the exception: it takes
 * no element and returns an image. Nothing is stored between calls, so the setters can be called
 * in any order and repeated on the same element.
 */
#include "share/SPXSkinManager+Share.h"

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

namespace SPXSkinManager {

namespace {

using platform::graphics::EdgeInsets;
using platform::ui::kControlStateHighlighted;
using platform::ui::kControlStateNormal;
using platform::ui::kControlStateSelected;

SPXSkinModelPtr image(const std::string& name) { return SPXSkinModel::skinModelWithImageName(name); }
// One layer of a layered image, with an alpha of its own. The default is 1.0, so callers name an
// alpha only for a layer that is meant to fade.
SPXSkinModelPtr colorLayer(std::uint32_t key, float alpha = 1.0f) {
    return SPXSkinModel::skinModelWithColorKey(key)->alpha(alpha);
}
// A null view ends here without effect, which is what lets the one-line setters below skip a
// check. Buttons are passed as views, and that conversion needs the complete Button type, hence
// the include of Button.h.
void applyLook(const ShareViewPtr& view, const SPXSkinModelPtr& model) {
    if (view) UIViewSkin::applySkin(view, model);
}

// A tab of the before/after viewer: its background per state and its title font and colours.
void setTitleTab(const ShareButtonPtr& button, const char* normalName, const char* selectedName) {
    // applyLook would ignore a null button anyway; returning early saves building models that
    // would be thrown away.
    if (!button) return;
    const EdgeInsets insets{5, 10, 5, 10};
    applyLook(button, image(normalName)->color(50)->capInsets(insets)->destination(SPXSkinImageDestinationBackground)
                      ->state(kControlStateNormal));
    // A selected tab that is being pressed is in the combined state, so the selected look is bound
    // to that as well and the tab keeps its look under the finger. The casts give both elements
    // one type, which the braced list needs.
    for (unsigned state : {unsigned(kControlStateSelected), unsigned(kControlStateSelected | kControlStateHighlighted)})
        applyLook(button, image(selectedName)->color(54)->capInsets(insets)->destination(SPXSkinImageDestinationBackground)
                          ->state(state));
    // Title and background swap keys: unselected is a 54 title on a 50 background, selected a 50
    // title on 54. Change both sides together, or the title may end up in its background's colour.
    applyLook(button, SPXSkinModel::skinModelWithFontKey(16)->color(54)->state(kControlStateNormal));
    for (unsigned state : {unsigned(kControlStateSelected), unsigned(kControlStateSelected | kControlStateHighlighted)})
        applyLook(button, SPXSkinModel::skinModelWithFontKey(16)->color(50)->state(state));
}

// tintKey colours only the background. The title has font key 17 and colour key 30 in both states,
// so a press fades the background to alpha 0.5 and leaves the text at full strength.
void setBarButton(const ShareButtonPtr& button, std::uint32_t tintKey) {
    if (!button) return;
    const EdgeInsets insets{15, 5, 15, 5};
    applyLook(button, image("camera_album_btn")->color(tintKey)->capInsets(insets)->destination(SPXSkinImageDestinationBackground)
                      ->state(kControlStateNormal));
    applyLook(button, image("camera_album_btn")->color(tintKey)->alpha(0.5f)->capInsets(insets)
                      ->destination(SPXSkinImageDestinationBackground)->state(kControlStateHighlighted));
    for (unsigned state : {unsigned(kControlStateNormal), unsigned(kControlStateHighlighted)})
        applyLook(button, SPXSkinModel::skinModelWithFontKey(17)->color(30)->state(state));
}

// Selecting the tab changes the image and the first layer's key, from 32 to 30; the second layer
// stays at 40. The title is not styled here.
void setCropTab(const ShareButtonPtr& button) {
    if (!button) return;
    const EdgeInsets insets{0, 15, 0, 15};
    applyLook(button, image("text_color_tabbtn1")
                      ->layerModels(std::vector<SPXSkinModelPtr>{colorLayer(32), colorLayer(40)})
                      ->capInsets(insets)->destination(SPXSkinImageDestinationBackground)->state(kControlStateNormal));
    for (unsigned state : {unsigned(kControlStateSelected), unsigned(kControlStateSelected | kControlStateHighlighted)})
        applyLook(button, image("text_color_tabbtn1_select")
                          ->layerModels(std::vector<SPXSkinModelPtr>{colorLayer(30), colorLayer(40)})
                          ->capInsets(insets)->destination(SPXSkinImageDestinationBackground)->state(state));
}

}  // namespace

void setShareBeforeAfterViewBackground(const ShareViewPtr& view) { applyLook(view, SPXSkinModel::skinModelWithColorKey(51)); }

void setShareButtonSetting(const ShareButtonPtr& button) {
    applyLook(button, image("titlebar_icon_set")->color(57)->state(kControlStateNormal));
    applyLook(button, image("titlebar_icon_set")->color(57)->alpha(0.5f)->state(kControlStateHighlighted));
}

void setShareLayeredButtonBackground(const ShareButtonPtr& button, const std::string& imageName,
                                     std::uint32_t firstLayerKey, std::uint32_t secondLayerKey,
                                     const EdgeInsets& capInsets) {
    if (!button) return;
    applyLook(button, image(imageName)
                      ->layerModels(std::vector<SPXSkinModelPtr>{colorLayer(firstLayerKey), colorLayer(secondLayerKey)})
                      ->capInsets(capInsets)
                      ->destination(SPXSkinImageDestinationBackground)
                      ->state(kControlStateNormal));
    // Each state gets a complete model, so image, insets and destination are repeated. Only the
    // first layer takes alpha 0.5; with keys 20 and 40, say, a press fades the 20 layer and leaves
    // 40 at 1.0.
    applyLook(button, image(imageName)
                      ->layerModels(std::vector<SPXSkinModelPtr>{colorLayer(firstLayerKey, 0.5f), colorLayer(secondLayerKey)})
                      ->capInsets(capInsets)
                      ->destination(SPXSkinImageDestinationBackground)
                      ->state(kControlStateHighlighted));
}

void setShareLayeredImageBackground(const ShareViewPtr& imageView, const std::string& imageName, std::uint32_t firstLayerKey,
                                    std::uint32_t secondLayerKey, const EdgeInsets& capInsets) {
    if (!imageView) return;
    // Aimed at the image rather than the background, and with no control state, since the element
    // is a plain view.
    applyLook(imageView, image(imageName)
                             ->layerModels(std::vector<SPXSkinModelPtr>{colorLayer(firstLayerKey), colorLayer(secondLayerKey)})
                             ->capInsets(capInsets)
                             ->destination(SPXSkinImageDestinationImage));
}

// The model is resolved straight to an image instead of being applied to a view, so the caller has
// to place the result itself.
ImagePtr shareTintedImage(const std::string& imageName, std::uint32_t colorKey) {
    return getImageWithSkinModel(image(imageName)->color(colorKey));
}

void setTitleButtonBefore(const ShareButtonPtr& button) {
    setTitleTab(button, "titlebar_tabbtn_left_normal", "titlebar_tabbtn_left_select");
}

// The selected asset ends in "selected" here but in "select" for the left tab. Both names are
// passed on as written, so neither can be derived from the other.
void setTitleButtonAfter(const ShareButtonPtr& button) {
    setTitleTab(button, "titlebar_tabbtn_right_normal", "titlebar_tabbtn_right_selected");
}

void setShareImageCropMenuBackground(const ShareViewPtr& view) { applyLook(view, SPXSkinModel::skinModelWithColorKey(30)); }
void setShareImageCropBottomMenuBackground(const ShareViewPtr& view) { applyLook(view, SPXSkinModel::skinModelWithColorKey(30)); }
void setShareImageCropLogoSelectionMark(const ShareViewPtr& view) { applyLook(view, image("effect_icon_select")->color(10)); }
void setShareImageCropButtonLogo(const ShareButtonPtr& button) { setCropTab(button); }
// Shares its look with the logo tab above; a change in setCropTab reaches both.
void setShareImageCropButtonBackground(const ShareButtonPtr& button) { setCropTab(button); }
void setShareImageCropButtonLabel(const ShareViewPtr& label) { applyLook(label, SPXSkinModel::skinModelWithFontKey(14)->color(65)); }
// A label's look carries no control state, so selection is shown by calling this setter (key 57)
// or the one above (key 65). The caller must call the matching one whenever the selection changes.
void setShareImageCropButtonLabelSelected(const ShareViewPtr& label) {
    applyLook(label, SPXSkinModel::skinModelWithFontKey(14)->color(57));
}
void setShareImageCropButtonCancel(const ShareButtonPtr& button) { setBarButton(button, 57); }
// Differs from the cancel button only in its tint, 20 instead of 57.
void setShareImageCropButtonSend(const ShareButtonPtr& button) { setBarButton(button, 20); }

void setShareImageCropZoomButton_iconName(const ShareButtonPtr& button, const std::string& iconName) {
    if (!button) return;
    // The plate behind the icon is bound for the normal state only; the pressed state has a
    // binding just for the icon, at alpha 0.5. The plate names the background as its destination,
    // while the icon's models leave the destination unset.
    applyLook(button, image("filter_manual_btn")
                      ->layerModels(std::vector<SPXSkinModelPtr>{colorLayer(30, 0.9f), colorLayer(40)})
                      ->destination(SPXSkinImageDestinationBackground)->state(kControlStateNormal));
    applyLook(button, image(iconName)->color(57)->state(kControlStateNormal));
    applyLook(button, image(iconName)->color(57)->alpha(0.5f)->state(kControlStateHighlighted));
}

}  // namespace SPXSkinManager
