/*
 * Builds a portrait-only navigation controller around an optional root and paints its bar with a
 * two-colour gradient image drawn on demand.
 */
#include "ui/SPXBaseNavigationController.h"

#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "foundation/UINavigationSPXAdditions.h"
#include "platform/ui/Application.h"

std::shared_ptr<SPXBaseNavigationController> SPXBaseNavigationController::initWithRootViewController(
    std::shared_ptr<platform::ui::ViewController> root) {
    auto navigation = std::make_shared<SPXBaseNavigationController>();
    // A null root skips the stack setup, and the controller is still returned.
    if (root) navigation->setViewControllers({std::move(root)});
    return navigation;
}

unsigned SPXBaseNavigationController::supportedInterfaceOrientations() {
    return platform::ui::kInterfaceOrientationMaskPortrait;
}

void SPXBaseNavigationController::setNavigationBarColor_endColor(const platform::graphics::Color& startColor,
                                                                 const platform::graphics::Color& endColor) {
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // The two points differ only in y, so startColor is at the top edge and endColor at the
    // bottom.
    auto image = UIImageSPXAdditions::graidentImageWithStartColor_endColor_startPoint_endPoint_imageSize_opaque(
        startColor, endColor, {0, 0}, {0, kBarGradientHeight}, {width, kBarGradientHeight}, true);
    // Without a navigation bar the image is simply dropped.
    if (auto bar = navigationBar()) UINavigationBarSPXAdditions::setImage(*bar, image);
}
