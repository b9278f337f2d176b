/*
 * Builds a skin model from an image name and a colour key, resolves it to an image and hands that
 * to the view. The contour shares key 57 with the layout pictures, and the next section's fill
 * shares key 10 with the selection mark.
 */
#include "camera/SPXSkinManager+SplitShoot.h"

#include "platform/ui/ImageView.h"
#include "skin/SPXSkinModel.h"

namespace SPXSkinManager {

void setCameraSplitShootSelectMark(const ImageViewPtr& imageView) {
    if (!imageView) return;
    imageView->setImage(getImageWithSkinModel(SPXSkinModel::skinModelWithImageName("effect_icon_select")->color(10)));
}

void setCameraSplitShootThumbnail_imageName(const ImageViewPtr& imageView, const std::string& imageName) {
    if (!imageView) return;
    imageView->setImage(getImageWithSkinModel(SPXSkinModel::skinModelWithImageName(imageName)->color(57)));
}

std::optional<Color> strokeColorOfSplitShootThumbilView() { return colorFromColorKey(57); }
std::optional<Color> emptyFillColorOfSplitShootThumbilView() { return colorFromColorKey(32); }
std::optional<Color> currentFillColorOfSplitShootThumbilView() { return colorFromColorKey(10); }

}  // namespace SPXSkinManager
