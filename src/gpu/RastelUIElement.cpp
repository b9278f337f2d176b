/*
 * Renders a layer into a CPU bitmap, uploads the pixels as a texture and notifies the targets, one
 * frame for each successful update. The update variants differ in the timestamp they pass and all
 * end in updateWithTimestamp. One framebuffer lock is carried from frame to frame: it is swapped
 * on the processing queue and given up in the destructor.
 */
#include "gpu/RastelUIElement.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cmath>

#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"
#include "platform/dispatch/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/gl/PixelTransfer.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

// Holding the view as well as its layer keeps the view alive as long as this source. A null view
// leaves layer null.
RastelUIElement::RastelUIElement(std::shared_ptr<platform::ui::View> inputView) : view(std::move(inputView)) {
    if (view) layer = view->layer();
}

RastelUIElement::RastelUIElement(std::shared_ptr<platform::ui::Layer> inputLayer) : layer(std::move(inputLayer)) {}

RastelUIElement::~RastelUIElement() {
    // Targets are detached before the last framebuffer lock is given up. The unlock runs on the
    // processing queue, where frames swap that same lock.
    RastelOutput::removeAllTargets();
    auto framebuffer = std::move(outputFramebuffer);
    if (framebuffer) RastelRunOnProcessingQueueSync([&] { framebuffer->unlock(); });
}

void RastelUIElement::init() {
    previousLayerSizeInPixels = CGSize::zero();
    update();
}

RastelUIElement::CGSize RastelUIElement::layerSizeInPixels() const {
    if (!layer) return CGSize::zero();
    const CGSize pointSize = layer->bounds().size;
    const float scale = layer->contentsScale();
    return {pointSize.width * scale, pointSize.height * scale};
}

void RastelUIElement::update() { updateWithTimestamp(MediaTime::indefinite()); }

void RastelUIElement::updateUsingCurrentTime() {
    const double now = platform::dispatch::Clock::now();
    if (time.isValid()) {
        // If the first call comes at clock 10.0 and the next at 10.5, the frame times are 0 and
        // 300/600. The clock reading is stored before drawing, so a refused frame still advances
        // the time.
        time = MediaTime::add(time, MediaTime::makeWithSeconds(now - actualTimeOfLastUpdate, 600));
    } else {
        time = MediaTime::makeWithSeconds(0, 600);
    }
    actualTimeOfLastUpdate = now;
    updateWithTimestamp(time);
}

void RastelUIElement::updateWithTimestamp(MediaTime frameTime) {
    const CGSize layerPixelSize = layerSizeInPixels();
    const int width = static_cast<int>(layerPixelSize.width);
    const int height = static_cast<int>(layerPixelSize.height);
    // A null layer has size zero and is stopped here too, which is why layer is used unchecked
    // below. The casts truncate, so 0.9 pixels counts as 0.
    if (width < 1 || height < 1 || width > RastelContext::maximumTextureSizeForThisDevice() ||
        height > RastelContext::maximumTextureSizeForThisDevice()) {
        platform::foundation::log("RastelUIElement: cannot draw a layer of " + std::to_string(width) + "x" +
                                  std::to_string(height) + " pixels");
        return;
    }
    // Drawn here, on the caller's thread: y down from the top row, at the contents scale.
    auto context = platform::graphics::BitmapContext::create(width, height);
    if (!context) return;
    const float scale = layer->contentsScale();
    // With a height of 200 and a scale of 2, layer y = 0 lands on 200 and y = 100 on 0, which puts
    // the layer's top edge at the bitmap's top.
    context->translateCTM(0, static_cast<float>(height));
    context->scaleCTM(scale, -scale);
    layer->renderInContext(*context);

    RastelRunOnProcessingQueueSync([&] {
        RastelContext::useImageProcessingContext();
        auto framebuffer = RastelContext::sharedFramebufferCache()->fetchFramebufferForSize_textureOptions_onlyTexture(
            layerPixelSize, outputTextureOptions(), true);
        glBindTexture(GL_TEXTURE_2D, framebuffer->texture());
        platform::gl::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                                 context->data(), context->bytesPerRow());
        glBindTexture(GL_TEXTURE_2D, 0);
        // The previous frame's texture goes back to the cache once its targets are done with it.
        if (outputFramebuffer) outputFramebuffer->unlock();
        outputFramebuffer = framebuffer;
        // Held until the next frame, so a target reading it later still finds it.
        for (std::size_t i = 0; i < targets_.size(); ++i) {
            if (isTargetToIgnore(targets_[i].get())) continue;
            const int index = targetTextureIndices[i];
            targets_[i]->setInputSize_atIndex(layerPixelSize, index);
            targets_[i]->setInputFramebuffer_atIndex(outputFramebuffer, index);
            // Comes last, once the target has the size and texture that belong to this frame.
            targets_[i]->newFrameReadyAtTime_atIndex(frameTime, index);
        }
    });
}
