// SPXHomeThemeModel: the images, font and colours that the home screen and its preview put on
// their tiles, labels and small buttons, for the current skin and home background.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"

// A snapshot of the current skin taken when it is built: after a skin change or a new home
// background, callers build a new one. It only gathers values from the skin engine.
// homeThemeModel fills the icons and tile backgrounds; the text font, text colour and the three
// small-button image pairs stay empty until updateMenuTextColorAndSubMenuWithBackgroundIsDark.
// Main thread. Tests: tests/home/SPXHomeThemeModelTest.cpp
class SPXHomeThemeModel : public platform::foundation::Object {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using FontPtr = std::shared_ptr<const platform::graphics::Font>;
    using Color = platform::graphics::Color;

    std::string className() const override { return "SPXHomeThemeModel"; }

    static std::shared_ptr<SPXHomeThemeModel> homeThemeModel();
    // The default shop icon: "camera_home_icon_5" tinted with colour 30 (new on every call).
    static ImagePtr defaultShopButton();

    // Icons, each tinted with colour 30.
    void setDefaultButtonFromSkin();
    // "camera_home_bg" tinted with colour 20, one image in all five tile backgrounds.
    void setDefaultButtonBackgroundFromSkin();
    // YES: the plain tile ("camera_home_bg"); NO: the tile behind a goods picture ("camera_home_bg_ex").
    void updateShopButtonBackgroundImage(bool isDefault);
    // Label font (key 16), label colour for the background, and the small buttons in that colour.
    void updateMenuTextColorAndSubMenuWithBackgroundIsDark(bool isDark);

    ImagePtr shopButtonBackgroundNormal;
    ImagePtr cameraButtonBackgroundNormal;
    ImagePtr cameraButtonNormal;
    ImagePtr albumButtonBackgroundNormal;
    ImagePtr albumButtonNormal;
    ImagePtr beautyButtonNormal;
    ImagePtr paintButtonBackgroundNormal;
    ImagePtr paintButtonNormal;
    ImagePtr collageButtonBackgroundNormal;
    ImagePtr collageButtonNormal;
    ImagePtr directCameraButtonNormal;
    ImagePtr directCameraButtonHighlighted;
    ImagePtr styleSettingButtonNormal;
    ImagePtr styleSettingButtonHighlighted;
    ImagePtr settingsButtonNormal;
    ImagePtr settingsButtonHighlighted;
    FontPtr textFont;
    std::optional<Color> textColor;
};
