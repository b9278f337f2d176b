// SPXSkinManager's settings bindings: the common look of every settings page (background, boxed
// rows, row labels, arrows, check marks, new marks, section titles and explanations).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "skin/SPXSkinManager.h"

namespace platform::ui {
class View;
class Button;
class Label;
class ImageView;
}  // namespace platform::ui

// Each binding builds skin requests from the current skin and applies them (UIViewSkin); calling
// it again after a skin change restyles in place. Colour keys 50 to 56 are common to all skins,
// 10 and 71 to 80 come from the current skin. A nil element changes nothing. Main thread.
namespace SPXSkinManager {

// Background colour key 51.
void setSettingsBackgroundColor(const std::shared_ptr<platform::ui::View>& view);
// The box image (two layers tinted 50 and 52, cap insets 10) as the button's background for the
// normal state and, when highlighted is YES, for the highlighted state with layer 0 at alpha 0.5.
void setCellBGImage_withImageName(const std::shared_ptr<platform::ui::Button>& button, const std::string& imageName);
void setCellBGImage_withImageName_shouldSetHighlighted(const std::shared_ptr<platform::ui::Button>& button,
                                                       const std::string& imageName, bool highlighted);
// The same box on an image view (a box that is no button, such as a panel's grid box): its image,
// and the alpha-0.5 form as its highlighted image.
void setCellBGImage_withImageName(const std::shared_ptr<platform::ui::ImageView>& imageView, const std::string& imageName);
// The same box image, finished, for an image view or a custom highlight (alpha of layer 0).
ImagePtr settingsBoxImage(const std::string& imageName, float firstLayerAlpha = 1.0f);
// Font key 22 in colour key 71, or in the given colour key.
void setCellLabel(const std::shared_ptr<platform::ui::Label>& label);
void setCellLabel_withTextColor(const std::shared_ptr<platform::ui::Label>& label, std::uint32_t colorKey);
// Section titles: font key 22, colour key 74. Explanations: font key 16, colour key 74.
void setTitleLabel(const std::shared_ptr<platform::ui::Label>& label);
void setDescriptionLabel(const std::shared_ptr<platform::ui::Label>& label);
// "setting_icon_check" tinted 10; "setting_share_arrow" tinted 71; "setting_icon_new" untinted.
void setCheckImage(const std::shared_ptr<platform::ui::ImageView>& imageView);
void setArrowImage(const std::shared_ptr<platform::ui::ImageView>& imageView);
void setupCellNewmarkImage(const std::shared_ptr<platform::ui::ImageView>& imageView);

}  // namespace SPXSkinManager
