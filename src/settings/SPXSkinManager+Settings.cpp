/*
 * Ties the settings views to the skin. Each function describes a look as an SPXSkinModel, built
 * from image, colour and font keys, and applies it to the view it is given. The boxes all come
 * from boxModel, whether they end up as button backgrounds or as finished images, so a change
 * there reaches both.
 */
#include "settings/SPXSkinManager+Settings.h"

#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/UIView+Skin.h"

namespace SPXSkinManager {

namespace {

using platform::graphics::EdgeInsets;

// Builds the box from two colour layers, and the alpha touches only the first: at 0.5 that layer
// is half transparent while the second stays as it is. The insets of 10 keep the edges and corners
// unstretched, so one image fits boxes of different widths and heights.
SPXSkinModelPtr boxModel(const std::string& imageName, float firstLayerAlpha) {
    return SPXSkinModel::skinModelWithImageName(imageName)
        ->layerModels(std::vector<SPXSkinModelPtr>{SPXSkinModel::skinModelWithColorKey(50)->alpha(firstLayerAlpha),
                                                   SPXSkinModel::skinModelWithColorKey(52)})
        ->capInsets(EdgeInsets{10, 10, 10, 10});
}

}  // namespace

void setSettingsBackgroundColor(const std::shared_ptr<platform::ui::View>& view) {
    UIViewSkin::applySkin(view, SPXSkinModel::skinModelWithColorKey(51));
}

void setCellBGImage_withImageName(const std::shared_ptr<platform::ui::Button>& button, const std::string& imageName) {
    setCellBGImage_withImageName_shouldSetHighlighted(button, imageName, true);
}

void setCellBGImage_withImageName_shouldSetHighlighted(const std::shared_ptr<platform::ui::Button>& button,
                                                       const std::string& imageName, bool highlighted) {
    // A null button is skipped, as applySkin would otherwise be handed nothing to style.
    if (!button) return;
    UIViewSkin::applySkin(button, boxModel(imageName, 1.0f)
                                      ->destination(SPXSkinImageDestinationBackground)
                                      ->state(platform::ui::kControlStateNormal));
    // The pressed look is the same box with its first layer at half alpha. Without `highlighted`,
    // that state gets no box of its own here.
    if (highlighted)
        UIViewSkin::applySkin(button, boxModel(imageName, 0.5f)
                                          ->destination(SPXSkinImageDestinationBackground)
                                          ->state(platform::ui::kControlStateHighlighted));
}

// An image view has no control states to bind to, so both looks are made as images at once and set
// as its normal and highlighted image.
void setCellBGImage_withImageName(const std::shared_ptr<platform::ui::ImageView>& imageView, const std::string& imageName) {
    if (!imageView) return;
    imageView->setImage(settingsBoxImage(imageName));
    imageView->setHighlightedImage(settingsBoxImage(imageName, 0.5f));
}

ImagePtr settingsBoxImage(const std::string& imageName, float firstLayerAlpha) {
    return getImageWithSkinModel(boxModel(imageName, firstLayerAlpha));
}

void setCellLabel(const std::shared_ptr<platform::ui::Label>& label) { setCellLabel_withTextColor(label, 71); }

// The font key is fixed and only the colour varies; setCellLabel passes 71 for the usual row text.
void setCellLabel_withTextColor(const std::shared_ptr<platform::ui::Label>& label, std::uint32_t colorKey) {
    UIViewSkin::applySkin(label, SPXSkinModel::skinModelWithFontKey(22)->color(colorKey));
}

void setTitleLabel(const std::shared_ptr<platform::ui::Label>& label) {
    UIViewSkin::applySkin(label, SPXSkinModel::skinModelWithFontKey(22)->color(74));
}

// Shares colour key 74 with setTitleLabel and differs from it only in the font key, 16 instead of
// 22.
void setDescriptionLabel(const std::shared_ptr<platform::ui::Label>& label) {
    UIViewSkin::applySkin(label, SPXSkinModel::skinModelWithFontKey(16)->color(74));
}

void setCheckImage(const std::shared_ptr<platform::ui::ImageView>& imageView) {
    UIViewSkin::applySkin(imageView, SPXSkinModel::skinModelWithImageName(std::string("setting_icon_check"))->color(10));
}

void setArrowImage(const std::shared_ptr<platform::ui::ImageView>& imageView) {
    UIViewSkin::applySkin(imageView, SPXSkinModel::skinModelWithImageName(std::string("setting_share_arrow"))->color(71));
}

void setupCellNewmarkImage(const std::shared_ptr<platform::ui::ImageView>& imageView) {
    // No colour key is given here, unlike for the check mark and the arrow.
    UIViewSkin::applySkin(imageView, SPXSkinModel::skinModelWithImageName(std::string("setting_icon_new")));
}

}  // namespace SPXSkinManager
