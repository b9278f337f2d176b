#include "skin/SPXSkinManager+Editor.h"

#include "platform/ui/ImageView.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

namespace SPXSkinManager {

void setEditGNBMenuNewMark(const std::shared_ptr<platform::ui::ImageView>& imageView) {
    if (!imageView) return;
    UIViewSkin::applySkin(imageView, SPXSkinModel::skinModelWithImageName("list_new01"));
}

}  // namespace SPXSkinManager
