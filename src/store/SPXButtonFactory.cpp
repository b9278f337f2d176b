/*
 * Each call builds a new button with separate skins for the normal and highlighted states, so a
 * caller can set its frame and target without touching a button made for another page.
 */
#include "store/SPXButtonFactory.h"

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

namespace SPXButtonFactory {

std::shared_ptr<platform::ui::Button> getButtonX() {
    auto button = std::make_shared<platform::ui::Button>();
    UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName(std::string("btn_x"))
                                      ->color(61)
                                      ->state(platform::ui::kControlStateNormal));
    // Image and colour key are given again because this is a separate skin model.
    UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName(std::string("btn_x"))
                                      ->color(61)
                                      ->alpha(0.5f)
                                      ->state(platform::ui::kControlStateHighlighted));
    return button;
}

}  // namespace SPXButtonFactory
