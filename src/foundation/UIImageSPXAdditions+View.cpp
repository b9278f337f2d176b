/*
 * Draws a view's layer into an image context of the view's frame size, at a scale the caller
 * chooses. The two full-size functions differ just in that scale, while the thumbnail is handed to
 * the layer helper, which does its own checks on the frame.
 */
#include "foundation/UIImageSPXAdditions+View.h"

#include "foundation/UIImageSPXAdditions+Layer.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace UIImageSPXAdditions {

namespace {

ImagePtr snapshot(const std::shared_ptr<platform::ui::View>& view, platform::graphics::CGFloat scale,
                  const char* operation) {
    if (!view) return nullptr;
    const auto size = view->frame().size;
    // The negated test refuses NaN sides as well as zero and negative ones.
    if (!(size.width > 0 && size.height > 0)) {
        platform::foundation::log(std::string("UIImageSPXAdditions: ") + operation + " of a view without area");
        return nullptr;
    }
    platform::graphics::ImageContextScope scope(size, false, scale);
    auto context = scope.context();
    if (!context) return nullptr;
    view->layer()->renderInContext(*context);
    return scope.image();
}

}  // namespace

ImagePtr imageFromView(const std::shared_ptr<platform::ui::View>& view) {
    return snapshot(view, platform::ui::Screen::mainScreen()->scale(), "imageFromView");
}

ImagePtr image2XFromView(const std::shared_ptr<platform::ui::View>& view) {
    // On a screen of scale 2 this draws at 4, so a view 100 points wide gives 400 pixels.
    return snapshot(view, 2 * platform::ui::Screen::mainScreen()->scale(), "image2XFromView");
}

ImagePtr thumbnailImageFromView(const std::shared_ptr<platform::ui::View>& view) {
    // Checked here because the view is dereferenced to reach its layer.
    if (!view) return nullptr;
    return thumbnailImageFromLayer(view->layer());
}

}  // namespace UIImageSPXAdditions
