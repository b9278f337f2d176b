/*
 * Keeps a separate stack of drawing contexts for each thread and answers its top entry as the
 * current context. Beginning an image context and pushing a context both add an entry, and a flag
 * on the entry records which of the two did it, so that each removal call takes off only its own
 * kind. Begin with end, and push with pop, must therefore nest properly on one thread. Taking an
 * image leaves the stack as it is.
 */
#include "platform/graphics/ImageContext.h"

#include <vector>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"

namespace platform::graphics {

namespace {

struct Entry {
    std::shared_ptr<BitmapContext> context;  // nullptr for a begin that made nothing
    bool imageContext = false;
};

std::vector<Entry>& stack() {
    thread_local std::vector<Entry> entries;
    return entries;
}

}  // namespace

CGFloat mainScreenScale() {
    CGFloat scale = foundation::DeviceProfile::current().screenScale;
    return scale > 0 ? scale : 1;
}

void beginImageContextWithOptions(Size size, bool opaque, CGFloat scale) {
    // The negated test also catches NaN, which `scale <= 0` would let through.
    if (!(scale > 0)) scale = mainScreenScale();
    stack().push_back({BitmapContext::createImageContext(size, opaque, scale), true});
}

void beginImageContext(Size size) { beginImageContextWithOptions(size, false, 1); }

std::shared_ptr<Image> getImageFromCurrentImageContext() {
    auto& entries = stack();
    if (entries.empty() || !entries.back().imageContext || !entries.back().context) return nullptr;
    BitmapContext& context = *entries.back().context;
    return Image::imageWithCGImage(context.makeImage(), context.scale());
}

void endImageContext() {
    auto& entries = stack();
    if (entries.empty() || !entries.back().imageContext) {
        foundation::log("endImageContext: no image context is current");
        return;
    }
    entries.pop_back();
}

std::shared_ptr<BitmapContext> getCurrentContext() {
    auto& entries = stack();
    return entries.empty() ? nullptr : entries.back().context;
}

void pushContext(std::shared_ptr<BitmapContext> context) { stack().push_back({std::move(context), false}); }

void popContext() {
    auto& entries = stack();
    // With an image context on top this does nothing, and unlike endImageContext() it logs
    // nothing.
    if (!entries.empty() && !entries.back().imageContext) entries.pop_back();
}

std::shared_ptr<Image> ImageContextScope::image() const { return getImageFromCurrentImageContext(); }

}  // namespace platform::graphics
