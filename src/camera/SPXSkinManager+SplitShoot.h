// The skin bindings of the split-shoot views: the layout menu's selection mark and layout
// pictures, and the colours of the progress thumbnail.
#pragma once

#include <optional>
#include <string>

#include "skin/SPXSkinManager+Common.h"

// SPXSkinManager's split-shoot bindings. Stateless; a nil view changes nothing. Main thread.
namespace SPXSkinManager {

// "effect_icon_select" tinted with colour key 10.
void setCameraSplitShootSelectMark(const ImageViewPtr& imageView);
// The named skin image tinted with colour key 57.
void setCameraSplitShootThumbnail_imageName(const ImageViewPtr& imageView, const std::string& imageName);
// The thumbnail's contour (key 57), shot sections (key 32) and next section (key 10).
std::optional<Color> strokeColorOfSplitShootThumbilView();
std::optional<Color> emptyFillColorOfSplitShootThumbilView();
std::optional<Color> currentFillColorOfSplitShootThumbilView();

}  // namespace SPXSkinManager
