#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "gpu/RastelOutput.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/foundation/Value.h"

namespace platform::graphics {
class Bitmap;
class Image;
}  // namespace platform::graphics

// RastelPicture: one still image as a frame source. The image is uploaded once, at creation, into
// a texture-only framebuffer; every processImage hands that same framebuffer to each target as
// one frame with the indefinite frame time (the still-image time two-input filters recognise).
//
// Size: an image larger than the largest texture side is scaled down with its aspect ratio (its
// longer side becomes that side) and redrawn; targets are told this fitted size, the value of
// outputImageSize. With smooth scaling the texture's sides are rounded up to powers of two and
// mipmapped, while targets are still told the fitted size. The image's orientation flag is not
// applied: pixels go up as they are stored.
//
// The uploaded framebuffer counts no locks while the picture lives, so no target can send it back
// to the cache; the picture's destruction returns it.
//
// Threads: creation and processing may be called from any thread; the upload and each delivery
// run synchronously on the processing queue (inline when already there), and the completion
// block runs there. At most one processing of a picture runs at a time: a request made while one
// runs (from a target, or another thread) answers NO and delivers nothing; it is not queued.
class RastelPicture : public RastelOutput {
public:
    using Bitmap = platform::graphics::Bitmap;
    using Image = platform::graphics::Image;

    // initWithCGImage:smoothlyScaleOutput: construct with RastelMake, which uploads in init().
    // A null bitmap makes a picture without a frame (zero size); the factories below answer
    // nullptr instead.
    explicit RastelPicture(std::shared_ptr<const Bitmap> newImageSource, bool smoothlyScaleOutput = false);
    ~RastelPicture() override;
    void init() override;

    // ---- Creation; nullptr for a file or data that holds no readable image ----
    static std::shared_ptr<RastelPicture> initWithURL(const std::string& url);
    static std::shared_ptr<RastelPicture> initWithData(const platform::foundation::Data& imageData);
    static std::shared_ptr<RastelPicture> initWithImage(const std::shared_ptr<Image>& newImageSource);
    static std::shared_ptr<RastelPicture> initWithCGImage(const std::shared_ptr<const Bitmap>& newImageSource);
    static std::shared_ptr<RastelPicture> initWithImage_smoothlyScaleOutput(const std::shared_ptr<Image>& newImageSource,
                                                                            bool smoothlyScaleOutput);
    static std::shared_ptr<RastelPicture> initWithCGImage_smoothlyScaleOutput(
        const std::shared_ptr<const Bitmap>& newImageSource, bool smoothlyScaleOutput);

    // ---- Processing ----
    void processImage();
    // YES when the frame reached every target (the call returns after they processed it); NO,
    // with nothing delivered and the block not run, while another processing of this picture runs.
    bool processImageWithCompletionHandler(std::function<void()> completion);
    // Captures the next frame of finalFilterInChain and hands its image to block. While the
    // picture is busy the block never runs.
    void processImageUpToFilter_withCompletionHandler(
        const std::shared_ptr<RastelOutput>& finalFilterInChain,
        std::function<void(std::shared_ptr<Image> processedImage)> block);
    CGSize outputImageSize() const { return pixelSizeOfImage; }

    // ---- Producer overrides ----
    // A target added after processing receives the image at once.
    void addTarget_atTextureLocation(const std::shared_ptr<RastelInput>& newTarget, int textureLocation) override;
    // Also forgets that the image was processed.
    void removeAllTargets() override;

    // The texture's size (a power of two per side with smooth scaling).
    CGSize textureSizeForTesting() const { return textureSize_; }
    // Whether the image's bytes went up as they were (no redraw).
    bool uploadedWithoutRedrawForTesting() const { return uploadedDirectly_; }

protected:
    CGSize pixelSizeOfImage;
    std::atomic<bool> hasProcessedImage{false};
    platform::dispatch::DispatchSemaphore imageUpdateSemaphore{0};

private:
    std::shared_ptr<const Bitmap> imageSource_;
    CGSize textureSize_;
    bool uploadedDirectly_ = false;
};
