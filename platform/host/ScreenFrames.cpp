/*
 * Draws the application's shown windows into one screen-sized bitmap, from scratch on each call,
 * and passes a frame on only when its bytes differ from the last one passed on.
 */
#include "platform/host/ScreenFrames.h"

#include <cstring>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layer.h"
#include "platform/ui/RenderSnapshot.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace platform::host {

std::shared_ptr<const graphics::Bitmap> ScreenFrames::compose(double scale) {
    const auto size = ui::Screen::mainScreen()->bounds().size;
    auto context = graphics::BitmapContext::createImageContext(size, true, static_cast<graphics::CGFloat>(scale));
    if (!context) return nullptr;
    for (const auto& window : ui::Application::sharedApplication().windows()) {
        if (!window || window->isHidden()) continue;
        // Before the capture, so that the snapshot sees the layout brought up to date.
        window->layoutIfNeeded();
        auto snapshot = ui::RenderSnapshot::capture(*window->layer(), ui::LayerValues::Presentation);
        if (!snapshot) continue;
        const auto frame = window->frame();
        // Undoes each window's shift; otherwise origins would add up, and windows at y 20 and 30
        // would put the second at 50.
        context->saveGState();
        context->translateCTM(frame.origin.x, frame.origin.y);
        snapshot->render(*context);
        context->restoreGState();
    }
    return context->makeImage();
}

std::shared_ptr<const graphics::Bitmap> ScreenFrames::next() {
    auto frame = compose(scale_);
    if (!frame) return nullptr;
    // Equal sizes keep memcmp within both buffers; the width tells apart frames of different shape
    // with equally many bytes.
    if (last_ && last_->dataSize() == frame->dataSize() && last_->width() == frame->width() &&
        std::memcmp(last_->data(), frame->data(), frame->dataSize()) == 0) {
        return nullptr;
    }
    last_ = frame;
    return frame;
}

}  // namespace platform::host
