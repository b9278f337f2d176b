/*
 * Collects tinted skin images, a font and a text colour into one object that the home screen
 * reads. The factory fills the icons and tile backgrounds; the text values and small buttons
 * follow in a separate call, because they depend on whether the background is dark.
 */
#include "home/SPXHomeThemeModel.h"

#include "foundation/UIImageSPXAdditions.h"
#include "home/SPXSkinSettingViewController.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"

namespace {

using ImagePtr = SPXHomeThemeModel::ImagePtr;

ImagePtr tinted(const char* name, std::uint32_t colorKey) {
    return SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName(std::string(name))->color(colorKey));
}

// A small button's image: the untinted skin image at the alpha, recoloured with the text colour.
ImagePtr smallButton(const char* name, float alpha, const std::optional<platform::graphics::Color>& color) {
    auto model = SPXSkinModel::skinModelWithImageName(std::string(name));
    // At full alpha the model is used as it was made; only the highlighted variants take this
    // step.
    if (alpha < 1.0f) model = model->alpha(alpha);
    auto image = SPXSkinManager::getImageWithSkinModel(model);
    // A missing skin image gives a null button image instead of being passed on to the tinting.
    if (!image) return nullptr;
    return SPXSkinManager::tintedImage(image, color);
}

}  // namespace

std::shared_ptr<SPXHomeThemeModel> SPXHomeThemeModel::homeThemeModel() {
    auto model = std::make_shared<SPXHomeThemeModel>();
    model->setDefaultButtonBackgroundFromSkin();
    model->setDefaultButtonFromSkin();
    return model;
}

ImagePtr SPXHomeThemeModel::defaultShopButton() { return tinted("camera_home_icon_5", 30); }

void SPXHomeThemeModel::setDefaultButtonFromSkin() {
    // The shop icon, "camera_home_icon_5", is not set here; it comes from defaultShopButton.
    cameraButtonNormal = tinted("camera_home_icon_1", 30);
    albumButtonNormal = tinted("camera_home_icon_2", 30);
    paintButtonNormal = tinted("camera_home_icon_3", 30);
    beautyButtonNormal = tinted("camera_home_icon_4", 30);
    collageButtonNormal = tinted("camera_home_icon_6", 30);
}

void SPXHomeThemeModel::setDefaultButtonBackgroundFromSkin() {
    // Rendered once and shared by pointer among the five tiles.
    auto background = tinted("camera_home_bg", 20);
    shopButtonBackgroundNormal = background;
    cameraButtonBackgroundNormal = background;
    albumButtonBackgroundNormal = background;
    paintButtonBackgroundNormal = background;
    collageButtonBackgroundNormal = background;
}

void SPXHomeThemeModel::updateShopButtonBackgroundImage(bool isDefault) {
    // Replaces only the shop tile's pointer, so the other four keep the shared background.
    shopButtonBackgroundNormal = tinted(isDefault ? "camera_home_bg" : "camera_home_bg_ex", 20);
}

void SPXHomeThemeModel::updateMenuTextColorAndSubMenuWithBackgroundIsDark(bool isDark) {
    textFont = SPXSkinManager::fontFromFontKey(16);
    // Must come before the small buttons, which are all recoloured with this value. Each
    // highlighted image is the normal one at half alpha.
    textColor = SPXSkinSettingViewController::getSkinTextColorWithBackgroundDark(isDark);
    directCameraButtonNormal = smallButton("camera_home_icon_back", 1.0f, textColor);
    directCameraButtonHighlighted = smallButton("camera_home_icon_back", 0.5f, textColor);
    styleSettingButtonNormal = smallButton("camera_home_icon_theme", 1.0f, textColor);
    styleSettingButtonHighlighted = smallButton("camera_home_icon_theme", 0.5f, textColor);
    settingsButtonNormal = smallButton("camera_home_icon_setting", 1.0f, textColor);
    settingsButtonHighlighted = smallButton("camera_home_icon_setting", 0.5f, textColor);
}
