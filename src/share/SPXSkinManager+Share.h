// SPXSkinManager's bindings of the share screens: the share page (thumbnail band, settings
// button, the wide buttons and the send grid's cells), the before/after viewer's tabs and the
// square crop's bars and buttons.
// A binding keeps no state; a nil element changes nothing. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "skin/SPXSkinManager.h"

namespace platform::ui {
class View;
class Button;
}  // namespace platform::ui

namespace SPXSkinManager {

using ShareViewPtr = std::shared_ptr<platform::ui::View>;
using ShareButtonPtr = std::shared_ptr<platform::ui::Button>;

// ---- Share page ----
// Colour 51 on the view.
void setShareBeforeAfterViewBackground(const ShareViewPtr& view);
// "titlebar_icon_set" tinted 57; at alpha 0.5 while pressed.
void setShareButtonSetting(const ShareButtonPtr& button);
// The two-layer image as the button's background (layers coloured with the keys) with the cap
// insets; while pressed the first layer at alpha 0.5.
void setShareLayeredButtonBackground(const ShareButtonPtr& button, const std::string& imageName,
                                     std::uint32_t firstLayerKey, std::uint32_t secondLayerKey,
                                     const platform::graphics::EdgeInsets& capInsets);
// The two-layer image shown by an image view (the store sample blocks), layers coloured with
// the keys, with the cap insets.
void setShareLayeredImageBackground(const ShareViewPtr& imageView, const std::string& imageName,
                                    std::uint32_t firstLayerKey, std::uint32_t secondLayerKey,
                                    const platform::graphics::EdgeInsets& capInsets);
// The image tinted with the colour key (nil when it is missing).
ImagePtr shareTintedImage(const std::string& imageName, std::uint32_t colorKey);

// ---- Before/after viewer ----
void setTitleButtonBefore(const ShareButtonPtr& button);
void setTitleButtonAfter(const ShareButtonPtr& button);

// ---- Square crop and its menu ----
void setShareImageCropMenuBackground(const ShareViewPtr& view);
void setShareImageCropBottomMenuBackground(const ShareViewPtr& view);
void setShareImageCropLogoSelectionMark(const ShareViewPtr& view);
void setShareImageCropButtonLogo(const ShareButtonPtr& button);
void setShareImageCropButtonBackground(const ShareButtonPtr& button);
void setShareImageCropButtonLabel(const ShareViewPtr& label);
void setShareImageCropButtonLabelSelected(const ShareViewPtr& label);
void setShareImageCropButtonCancel(const ShareButtonPtr& button);
void setShareImageCropButtonSend(const ShareButtonPtr& button);
// The fit and fill buttons: "filter_manual_btn" (layers 30 at alpha 0.9 and 40) behind the icon
// tinted 57, at alpha 0.5 while pressed.
void setShareImageCropZoomButton_iconName(const ShareButtonPtr& button, const std::string& iconName);

}  // namespace SPXSkinManager
