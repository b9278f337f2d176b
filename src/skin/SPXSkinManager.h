#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "skin/SPXSkinModel.h"
#include "skin/SPXSkinStyleModel.h"

namespace platform::ui {
class View;
class Layer;
}  // namespace platform::ui

// SPXSkinManager: the theming service of the whole interface. It holds the current skin (one
// SPXSkinStyleModel), finds skin images in "skin.bundle" and untinted images in
// "classic.bundle", tints and composes them, answers colours and fonts by key and applies one
// skin request to one view.
//
// A namespace: every area adds its own bindings in its own header
// ("src/camera/SPXSkinManager+Camera.h"); the core calls are here. The state (the current skin,
// isUseCache) lives in one process-wide instance made on first use: it registers the "Skin"
// scope of TQDiskCache and takes the skin stored in the settings (getSkinColorSetting).
//
// Skin image files: "skin.bundle/<B>_skin_<postfix>[-w375]@2x.<ext>", "...@3x.<ext>", or the
// plain "skin.bundle/<B>"; a layered image has one such set per "<B>_layer%02lu".
// No image cache of its own: every request is loaded, tinted, composed and resized anew (named
// loads go through the platform's named-image cache). Key 0 means no colour or font.
// A missing file or key answers nil; the appliers then set nil. Main thread.
namespace SPXSkinManager {

using ImagePtr = std::shared_ptr<platform::graphics::Image>;
using FontPtr = std::shared_ptr<platform::graphics::Font>;
using platform::graphics::Color;

// ---- The current skin ----

// Switches to the skin; the number last switched to keeps the current model object. A number
// without a skin of its own gives the common colours only, and a later switch to skin 0 still
// loads skin 0's palette.
void changeSkin(std::uint32_t skinType);
std::shared_ptr<SPXSkinStyleModel> skinStyleModel();
std::uint32_t skinType();
std::string skinFilePostFixPrimary();
std::string skinFilePostFixSecondary();
SPXSkinStyleModel::ColorDictionary colorDictionary();
SPXSkinStyleModel::FontDictionary fontDictionary();
// YES from creation; the skin settings screen clears it while it previews another skin.
bool isUseCache();
void setIsUseCache(bool useCache);
// Forgets the instance; the next call makes it again from the stored setting.
void resetForTesting();

// ---- Images by name ----

// "classic.bundle/<name>" through the retina named loader; nil for a nil name.
ImagePtr classicImageWithName(std::optional<std::string_view> name);
// The same loaded from its file, bypassing the named-image cache.
ImagePtr noCacheClassicImageWithName(std::optional<std::string_view> name);
// The resource path of "classic.bundle/<name>"; nil for a nil name or a missing file.
std::optional<std::string> classicImagePathWithName(std::optional<std::string_view> name);
// The skin image lookup: the "-w375" double-scale file on 375-point screens, then the triple-
// and double-scale files of the secondary postfix, then the plain name. Untinted.
ImagePtr imgForSkinWithName(std::optional<std::string_view> name);
ImagePtr imgWithName(std::optional<std::string_view> name);

// ---- Values of requests ----

std::optional<Color> colorFromColorKey(std::uint32_t colorKey);
FontPtr fontFromFontKey(std::uint32_t fontKey);
// The request's colour, with its alpha replaced by imageAlpha when that is not 1.
std::optional<Color> getColorWithSkinModel(const SPXSkinModelPtr& model);
// The same rule read from another skin's model (previews of skins that are not current).
std::optional<Color> getColorWithSkinModel_skinStyleModel(const SPXSkinModelPtr& model,
                                                          const std::shared_ptr<SPXSkinStyleModel>& styleModel);
FontPtr getFontWithSkinModel(const SPXSkinModelPtr& model);
// The plain skin image of the request's name, or its layers composed in order (each tinted by
// its own layer request) at the screen's scale.
ImagePtr getImageWithLayerSkinModel(const SPXSkinModelPtr& model);
// The image tinted with the request's colour key (its shape filled, the image's colours
// replaced) at the request's alpha, or faded by the alpha when there is no colour key.
ImagePtr alphaAppliedColorImage_skinModel(const ImagePtr& image, const SPXSkinModelPtr& model);
// The image recoloured with the colour (UIImageSPXAdditions::imageWithOverlayColor), kept with the
// skin's other tinted artwork so that the same image and colour are tinted once.
ImagePtr tintedImage(const ImagePtr& image, const std::optional<platform::graphics::Color>& color);
// The finished image: a ready image unchanged; else layered/plain, tinted, made resizable
// with non-zero cap insets and redrawn into imageDrawRect of a non-zero imageResize.
ImagePtr getImageWithSkinModel(const SPXSkinModelPtr& model);
// On 375-point screens the image scaled plainly to imageResize; elsewhere the request's
// imageResize is cleared first (the request changes) and getImageWithSkinModel answers.
ImagePtr compatibleImageWithSkinModel(const SPXSkinModelPtr& model);

// ---- Applying ----

// Applies the request by its type: images (1, 2) to buttons (image or background for the
// request's state) and image views, colours (3) as background colour, fonts (4) to buttons'
// titles and labels. Other types and other targets change nothing.
void set_model(const std::shared_ptr<platform::ui::View>& target, const SPXSkinModelPtr& model);
void set_model(const std::shared_ptr<platform::ui::Layer>& target, const SPXSkinModelPtr& model);
void setImage_model(const std::shared_ptr<platform::ui::View>& target, const SPXSkinModelPtr& model);
void setColor_model(const std::shared_ptr<platform::ui::View>& target, const SPXSkinModelPtr& model);
void setColor_model(const std::shared_ptr<platform::ui::Layer>& target, const SPXSkinModelPtr& model);
void setFont_model(const std::shared_ptr<platform::ui::View>& target, const SPXSkinModelPtr& model);

}  // namespace SPXSkinManager
