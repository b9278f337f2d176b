/*
 * Makes the two image views of a progress indicator; each call builds a new view, skins it from an
 * image name and a colour key, and hands it to the caller.
 */
#include "store/SPXProgressFactory.h"

#include "platform/ui/ImageView.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

namespace SPXProgressFactory {

std::shared_ptr<platform::ui::ImageView> getProgressTrackView() {
    auto view = std::make_shared<platform::ui::ImageView>();
    UIViewSkin::applySkin(view, SPXSkinModel::skinModelWithImageName(std::string("img_loadingtrack"))->color(52));
    return view;
}

std::shared_ptr<platform::ui::ImageView> getProgressBarView() {
    auto view = std::make_shared<platform::ui::ImageView>();
    // In a bar 100 wide the middle 88 points stretch and the two ends keep their shape.
    UIViewSkin::applySkin(view, SPXSkinModel::skinModelWithImageName(std::string("img_loadingbar"))
                                    ->color(10)
                                    ->capInsets(platform::graphics::EdgeInsets{0, 6, 0, 6}));
    return view;
}

}  // namespace SPXProgressFactory
