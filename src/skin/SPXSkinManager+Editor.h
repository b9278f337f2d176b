#pragma once

#include <memory>

#include "skin/SPXSkinManager.h"

namespace platform::ui {
class ImageView;
}

// SPXSkinManager's bindings of the photo editor's menus. A binding keeps no state: it builds a
// skin request from the current skin and applies it (UIViewSkin::applySkin); calling it again
// after a skin change restyles the element in place. A nil element changes nothing. Main thread.
namespace SPXSkinManager {

// The "new" mark of an editor menu button: the skin image "list_new01".
void setEditGNBMenuNewMark(const std::shared_ptr<platform::ui::ImageView>& imageView);

}  // namespace SPXSkinManager
