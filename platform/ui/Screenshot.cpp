/*
 * Draws a layer tree into a new bitmap and can save the result as a PNG file. imageOfLayer()
 * settles size and scale, creates the context, then captures a RenderSnapshot and renders it
 * there; writePNG() builds on that, encodes the image and writes the bytes. Drawing and encoding
 * finish before the file is opened, so a failure in either leaves an existing file at the path
 * untouched.
 */
#include "platform/ui/Screenshot.h"

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/RenderSnapshot.h"

namespace platform::ui {

std::shared_ptr<graphics::Image> Screenshot::imageOfLayer(const Layer& layer, const Options& options) {
    graphics::Size size;
    if (options.size) {
        size = *options.size;
    } else {
        Rect bounds = layer.bounds().standardized();
        // Empty, infinite or NaN sides cannot size a bitmap, so the screen's size stands in. A
        // size given in the options skips this test and is left for createImageContext() to accept
        // or refuse.
        if (!bounds.isEmpty() && std::isfinite(bounds.width()) && std::isfinite(bounds.height())) {
            size = bounds.size;
        } else {
            foundation::DeviceProfile profile = foundation::DeviceProfile::current();
            size = {profile.screenWidth, profile.screenHeight};
        }
    }
    const CGFloat scale = options.scale > 0 ? options.scale : graphics::mainScreenScale();
    std::shared_ptr<graphics::BitmapContext> context = graphics::BitmapContext::createImageContext(size, options.opaque, scale);
    if (!context) {
        foundation::log("Screenshot: cannot draw an image of " + graphics::toString(size) + " points at scale " +
                        std::to_string(scale));
        return nullptr;
    }
    // A hidden root gives no snapshot. The context then stays as it was created, and the caller
    // gets an undrawn image rather than nullptr.
    if (std::shared_ptr<const RenderSnapshot> snapshot = RenderSnapshot::capture(layer, options.values))
        snapshot->render(*context);
    // This hands over the context, which must not be used afterwards.
    std::shared_ptr<graphics::Bitmap> bitmap = graphics::BitmapContext::takeImage(std::move(context));
    if (!bitmap) return nullptr;
    return graphics::Image::imageWithCGImage(std::move(bitmap), scale);
}

std::optional<foundation::Error> Screenshot::writePNG(const Layer& layer, const std::string& path, CGFloat scale) {
    Options options;
    options.scale = scale;
    return writePNG(layer, path, options);
}

std::optional<foundation::Error> Screenshot::writePNG(const Layer& layer, const std::string& path,
                                                      const Options& options) {
    std::shared_ptr<graphics::Image> image = imageOfLayer(layer, options);
    std::optional<foundation::Data> png = image ? graphics::imagePNGRepresentation(*image) : std::nullopt;
    if (!png) {
        return foundation::Error(foundation::kCocoaErrorDomain, 4,
                                 {{foundation::kLocalizedDescriptionKey, "the layer tree could not be drawn"},
                                  {foundation::kFilePathErrorKey, path}});
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return foundation::Error::posix(errno, path);
    const bool written = std::fwrite(png->data(), 1, png->size(), file) == png->size();
    // Saved before fclose(), which may overwrite errno: a failed write is reported with its own
    // code, a failed close with the one fclose() leaves.
    const int writeErrno = errno;
    // Closed even after a short write, so the handle is not leaked. The result matters because
    // buffered bytes may reach the disk only now, and a full disk can first show here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) return foundation::Error::posix(written ? errno : writeErrno, path);
    return std::nullopt;
}

}  // namespace platform::ui
