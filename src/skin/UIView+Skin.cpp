/*
 * Passes each view or layer with its request straight to SPXSkinManager::set_model; nothing is
 * checked or kept here, null arguments included.
 */
#include "skin/UIView+Skin.h"

#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "skin/SPXSkinManager.h"

namespace UIViewSkin {

void applySkin(const std::shared_ptr<platform::ui::View>& view, const SPXSkinModelPtr& model) {
    SPXSkinManager::set_model(view, model);
}

void applySkin(const std::shared_ptr<platform::ui::Layer>& layer, const SPXSkinModelPtr& model) {
    SPXSkinManager::set_model(layer, model);
}

}  // namespace UIViewSkin
