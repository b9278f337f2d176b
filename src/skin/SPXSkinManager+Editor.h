#pragma once

#include <memory>
#include <optional>

#include "platform/graphics/Color.h"
#include "skin/SPXSkinManager.h"

namespace platform::ui {
class Button;
class ImageView;
}

// SPXSkinManager's bindings of the photo editor's menus. A binding keeps no state: it builds a
// skin request from the current skin and applies it (UIViewSkin::applySkin); calling it again
// after a skin change restyles the element in place. A nil element changes nothing. Main thread.
namespace SPXSkinManager {

// The "new" mark of an editor menu button: the skin image "list_new01".
void setEditGNBMenuNewMark(const std::shared_ptr<platform::ui::ImageView>& imageView);

// The editor's close (back) button: the rounded plate "edit_icon_btn" (layers in colour 30 at 0.9
// and colour 40, caps of 12 points) behind it in every state, so that the X stands out over any
// photo; the icon "edit_icon_close" in colour 57, at half opacity while pressed.
void setEditButtonClose(const std::shared_ptr<platform::ui::Button>& button);

// The editor's zoom box: the same rounded plate as the close button's, stretched by its caps.
void setEditZoomBox(const std::shared_ptr<platform::ui::ImageView>& imageView);

// Outlines drawn over the photo by the free-form crop and collage editors (colour 10), and their
// control lines (colour 68).
std::optional<platform::graphics::Color> getEditOutlineColor();
std::optional<platform::graphics::Color> getEditControlLineColor();

}  // namespace SPXSkinManager
