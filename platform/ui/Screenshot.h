// platform::ui::Screenshot: renders a layer tree into an image of the screen and saves it as PNG
// (what the phone's window snapshots and the tour's screenshots need).
// The default size is the root layer's bounds (a window's layer has the screen's), or the
// screen's size from the device profile (320 x 568 points) when those are empty; the default
// scale is the screen's (2). Screens show presentation values, so those are the default; pass
// LayerValues::Model for what an offscreen composition would draw. Must run on the main thread
// for presentation values (elsewhere the model is drawn).
// Bad input: a target larger than the bitmap limit, or with an empty side, gives no image and an
// error (nothing written); a failed write answers the POSIX error.
// Tests: tests/platform/ui/ScreenshotTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Layer.h"

namespace platform::graphics {
class Image;
}

namespace platform::ui {

class Screenshot {
public:
    struct Options {
        std::optional<graphics::Size> size{};  // points; see the defaults above
        CGFloat scale = 0;                   // pixels per point; 0 or less: the screen's
        bool opaque = false;                 // opaque images start black, as a window's backdrop
        LayerValues values = LayerValues::Presentation;
    };

    // The layer tree drawn into an image context (y down) of the size at the scale; nullptr when
    // the size cannot be drawn (logged).
    static std::shared_ptr<graphics::Image> imageOfLayer(const Layer& layer, const Options& options);
    static std::shared_ptr<graphics::Image> imageOfLayer(const Layer& layer) { return imageOfLayer(layer, Options{}); }

    // One call for the tour and tests: the tree rendered as above and written as a PNG file at
    // path (folders are not made). nullopt on success, otherwise the error.
    static std::optional<foundation::Error> writePNG(const Layer& layer, const std::string& path, CGFloat scale = 0);
    static std::optional<foundation::Error> writePNG(const Layer& layer, const std::string& path,
                                                     const Options& options);
};

}  // namespace platform::ui
