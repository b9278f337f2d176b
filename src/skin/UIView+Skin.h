#pragma once

#include <memory>

#include "skin/SPXSkinModel.h"

namespace platform::ui {
class View;
class Layer;
}  // namespace platform::ui

// UIViewSkin: how a skin request reaches a view. The platform's views know nothing of skins,
// so applying is a free function that hands the view and the request to SPXSkinManager.
// A nil view or request changes nothing. Main thread.
namespace UIViewSkin {

void applySkin(const std::shared_ptr<platform::ui::View>& view, const SPXSkinModelPtr& model);
// A layer takes colour requests as its background colour.
void applySkin(const std::shared_ptr<platform::ui::Layer>& layer, const SPXSkinModelPtr& model);

}  // namespace UIViewSkin
