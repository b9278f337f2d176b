// platform::graphics image contexts: the interface kit's per-thread stack of drawing contexts
// (begin an image context, draw, take its image, end it; push and pop any context).
// Reproduced: a scale of 0 (or less) means the main screen's scale from the device profile;
//   opaque contexts start black and give images without alpha; the current context is the top
//   of this thread's stack; taking an image from a context that is not an image context, or
//   with nothing begun, answers nullptr; ending with no image context begun does nothing.
// A begin with an empty or oversized size logs one line and pushes an empty entry, so its end
//   still balances it and every call in between draws nothing.
// Tests: tests/platform/graphics/BitmapContextTest.cpp
#pragma once

#include <memory>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Geometry.h"

namespace platform::graphics {

class Image;

// The main screen's scale (device profile).
CGFloat mainScreenScale();

void beginImageContextWithOptions(Size size, bool opaque, CGFloat scale);
// Not opaque, scale 1.
void beginImageContext(Size size);
std::shared_ptr<Image> getImageFromCurrentImageContext();
void endImageContext();

// The context drawing calls of this thread go to; nullptr when none.
std::shared_ptr<BitmapContext> getCurrentContext();
void pushContext(std::shared_ptr<BitmapContext> context);
void popContext();

// Begins an image context and ends it when it goes out of scope.
class ImageContextScope {
public:
    ImageContextScope(Size size, bool opaque, CGFloat scale) { beginImageContextWithOptions(size, opaque, scale); }
    ~ImageContextScope() { endImageContext(); }
    ImageContextScope(const ImageContextScope&) = delete;
    ImageContextScope& operator=(const ImageContextScope&) = delete;
    std::shared_ptr<BitmapContext> context() const { return getCurrentContext(); }
    std::shared_ptr<Image> image() const;
};

}  // namespace platform::graphics
