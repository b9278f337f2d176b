/*
 * Turns a stored image into a texture once and then hands that texture to the targets as often as
 * asked. The factories all end in one function that builds the picture through RastelMake, and
 * init() picks the texture size, prepares the pixels and uploads them. outputFramebuffer doubles
 * as the mark of success: while it is empty the processing calls deliver nothing. Delivery gives
 * each target its size and framebuffer before announcing the frame, with imageUpdateSemaphore
 * admitting one run at a time. The RastelOutput methods at the end use a temporary picture to push
 * one image through a filter and read the result back.
 */
#include "gpu/RastelPicture.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cmath>

#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/gl/PixelTransfer.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageSource.h"

using platform::graphics::Bitmap;
using platform::graphics::Image;

namespace {

using CGSize = platform::graphics::Size;

// 2 raised to ceil(log2(side)): 1000 -> 1024, 1024 -> 1024.
float nextPowerOfTwo(float side) { return std::pow(2.0f, std::ceil(std::log2(side))); }

}  // namespace

// ---- Creation ----

RastelPicture::RastelPicture(std::shared_ptr<const Bitmap> newImageSource, bool smoothlyScaleOutput)
    : imageSource_(std::move(newImageSource)) {
    // Stored before init() runs, because init() reads it back to choose the texture's size and its
    // minifying filter.
    setShouldSmoothlyScaleOutput(smoothlyScaleOutput);
    // Created at 0 and signalled once: one processing may run.
    imageUpdateSemaphore.signal();
}

RastelPicture::~RastelPicture() {
    // The base's removal, which a destroyed producer owes its targets.
    RastelOutput::removeAllTargets();
    // Empty when init() gave up early, so there is no texture or lock to give back.
    if (!outputFramebuffer) return;
    // Counting again, and the fetch's lock given back: the framebuffer returns to the cache.
    // Smooth scaling changed its texture's minifying filter to read mipmaps, which are stale
    // for the next user: the texture goes back with the filter its options name.
    auto framebuffer = outputFramebuffer;
    RastelRunOnProcessingQueueSync([&] {
        // Without a GL context the filter reset is skipped, but the lock below is still given
        // back.
        if (RastelContext::sharedImageProcessingContext()->context()) {
            RastelContext::useImageProcessingContext();
            glBindTexture(GL_TEXTURE_2D, framebuffer->texture());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(framebuffer->textureOptions().minFilter));
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        // Must come before unlock(): init() switched counting off, and an unlock made in that
        // state would not be counted.
        framebuffer->enableReferenceCounting();
        framebuffer->unlock();
    });
    outputFramebuffer.reset();
}

// Works in three steps: settle the sizes, obtain a bitmap that matches the texture, upload it on
// the processing queue. Each early return happens before the framebuffer is fetched, so a failed
// init() leaves outputFramebuffer empty and holds nothing from the cache.
void RastelPicture::init() {
    if (!imageSource_) {
        platform::foundation::log("RastelPicture: no image to upload");
        return;
    }
    const CGSize imageSize{static_cast<float>(imageSource_->width()), static_cast<float>(imageSource_->height())};
    pixelSizeOfImage = imageSize;

    // Fit into the largest texture; a changed size needs a redraw.
    bool shouldRedrawUsingCoreGraphics = false;
    // With a largest side of 4096, an 8192x4096 image is fitted to 4096x2048. The smaller size
    // replaces pixelSizeOfImage, so it is also what the targets are told.
    const CGSize scaledImageSizeToFitOnGPU = RastelContext::sizeThatFitsWithinATextureForSize(pixelSizeOfImage);
    if (!(scaledImageSizeToFitOnGPU == pixelSizeOfImage)) {
        pixelSizeOfImage = scaledImageSizeToFitOnGPU;
        shouldRedrawUsingCoreGraphics = true;
    }

    const bool smooth = shouldSmoothlyScaleOutput();
    textureSize_ = pixelSizeOfImage;
    if (smooth) {
        // Mipmaps want power-of-two sides, which always takes a redraw.
        textureSize_ = {nextPowerOfTwo(pixelSizeOfImage.width), nextPowerOfTwo(pixelSizeOfImage.height)};
        shouldRedrawUsingCoreGraphics = true;
    }

    // The bytes go up as they are when their layout is 32-bit BGRA with packed rows.
    const bool directLayout = imageSource_->format() == Bitmap::Format::ARGB32 &&
                              imageSource_->bitsPerPixel() == 32 && imageSource_->bitsPerComponent() == 8 &&
                              imageSource_->bytesPerRow() == 4 * static_cast<std::size_t>(imageSource_->width());
    std::shared_ptr<const Bitmap> upload = imageSource_;
    // A 100 pixel wide image goes up directly only with rows of exactly 400 bytes; padded rows of
    // 416 bytes take this branch even when the size already fits.
    if (shouldRedrawUsingCoreGraphics || !directLayout) {
        // Scaled to fill the texture, without regard to aspect, as BGRA with packed rows.
        const int textureWidth = static_cast<int>(textureSize_.width);
        const int textureHeight = static_cast<int>(textureSize_.height);
        auto argb = imageSource_->asARGB32();
        // Reached with equal sizes when only the layout had to change, or when smooth scaling
        // meets sides that are powers of two already. The converted bitmap then goes up without
        // resampling, yet uploadedDirectly_ stays false.
        if (argb->width() == textureWidth && argb->height() == textureHeight) {
            upload = argb;
        } else {
            upload = platform::graphics::resizeBitmap(*argb, textureWidth, textureHeight);
        }
    } else {
        uploadedDirectly_ = true;
    }
    if (!upload) {
        platform::foundation::log("RastelPicture: the image could not be drawn at the texture size");
        // Zeroed so that outputImageSize() does not report a size for an image that has no
        // texture.
        pixelSizeOfImage = CGSize::zero();
        return;
    }

    // Synchronous, so the locals captured by reference, upload among them, outlive the block.
    RastelRunOnProcessingQueueSync([&] {
        RastelContext::useImageProcessingContext();
        outputFramebuffer =
            RastelContext::sharedFramebufferCache()->fetchFramebufferForSize_onlyTexture(textureSize_, true);
        // Done before a target can see the framebuffer, so the locks targets take and release
        // cannot bring its count down to a return. The destructor switches counting on again.
        outputFramebuffer->disableReferenceCounting();
        glBindTexture(GL_TEXTURE_2D, outputFramebuffer->texture());
        if (smooth) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        platform::gl::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, upload->width(), upload->height(), GL_BGRA_EXT,
                                 GL_UNSIGNED_BYTE, upload->data(), upload->bytesPerRow());
        // Has to follow the upload, as the smaller levels are computed from the level 0 pixels
        // just written.
        if (smooth) glGenerateMipmap(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
    });
    // The pixels live in the texture now.
    imageSource_.reset();
}

std::shared_ptr<RastelPicture> RastelPicture::initWithURL(const std::string& url) {
    auto data = platform::foundation::FileManager::defaultManager().contentsAtPath(url);
    if (!data) {
        platform::foundation::log("RastelPicture: cannot read " + url);
        return nullptr;
    }
    return initWithData(*data);
}

std::shared_ptr<RastelPicture> RastelPicture::initWithData(const platform::foundation::Data& imageData) {
    auto image = Image::imageWithData(imageData);
    if (!image) {
        platform::foundation::log("RastelPicture: the data holds no readable image");
        return nullptr;
    }
    return initWithImage(image);
}

std::shared_ptr<RastelPicture> RastelPicture::initWithImage(const std::shared_ptr<Image>& newImageSource) {
    return initWithImage_smoothlyScaleOutput(newImageSource, false);
}

std::shared_ptr<RastelPicture> RastelPicture::initWithCGImage(const std::shared_ptr<const Bitmap>& newImageSource) {
    return initWithCGImage_smoothlyScaleOutput(newImageSource, false);
}

std::shared_ptr<RastelPicture> RastelPicture::initWithImage_smoothlyScaleOutput(
    const std::shared_ptr<Image>& newImageSource, bool smoothlyScaleOutput) {
    // A null image becomes a null bitmap here, which leaves the null check to the function all the
    // factories share.
    return initWithCGImage_smoothlyScaleOutput(newImageSource ? newImageSource->CGImage() : nullptr,
                                               smoothlyScaleOutput);
}

std::shared_ptr<RastelPicture> RastelPicture::initWithCGImage_smoothlyScaleOutput(
    const std::shared_ptr<const Bitmap>& newImageSource, bool smoothlyScaleOutput) {
    if (!newImageSource) return nullptr;
    // RastelMake runs init() as well, so the upload has succeeded or failed by the time the next
    // line tests the framebuffer.
    auto picture = RastelMake<RastelPicture>(newImageSource, smoothlyScaleOutput);
    return picture->outputFramebuffer ? picture : nullptr;
}

// ---- Processing ----

void RastelPicture::processImage() { (void)processImageWithCompletionHandler(nullptr); }

bool RastelPicture::processImageWithCompletionHandler(std::function<void()> completion) {
    // Set before the checks below, so even a request that is then dropped lets a target added
    // later receive the image at once.
    hasProcessedImage = true;
    // A picture without a texture also answers false, and the completion is not run.
    if (!outputFramebuffer) return false;
    // One delivery at a time; a request meanwhile is dropped, not queued.
    if (!imageUpdateSemaphore.tryWait()) return false;

    RastelRunOnProcessingQueueSync([&] {
        for (std::size_t i = 0; i < targets_.size(); ++i) {
            const auto currentTarget = targets_[i];
            // targetTextureIndices runs parallel to targets_: the same position holds the input
            // slot this target was added with.
            const int textureIndexOfTarget = targetTextureIndices[i];
            currentTarget->setCurrentlyReceivingMonochromeInput(false);
            // Size and framebuffer come before newFrameReadyAtTime_atIndex, since that call tells
            // the target to work with what it has been given.
            currentTarget->setInputSize_atIndex(pixelSizeOfImage, textureIndexOfTarget);
            currentTarget->setInputFramebuffer_atIndex(outputFramebuffer, textureIndexOfTarget);
            currentTarget->newFrameReadyAtTime_atIndex(MediaTime::indefinite(), textureIndexOfTarget);
        }
        // Signalled before the completion runs, so the completion may itself start another
        // processing of this picture without being refused.
        imageUpdateSemaphore.signal();
        if (completion) completion();
    });
    return true;
}

void RastelPicture::processImageUpToFilter_withCompletionHandler(
    const std::shared_ptr<RastelOutput>& finalFilterInChain,
    std::function<void(std::shared_ptr<Image> processedImage)> block) {
    if (!finalFilterInChain) return;
    // Asked for before the frame is sent, because the filter has to know while drawing that its
    // result will be read.
    finalFilterInChain->useNextFrameForImageCapture();
    (void)processImageWithCompletionHandler([&] {
        auto processedImage = finalFilterInChain->imageFromCurrentFramebuffer();
        if (block) block(std::move(processedImage));
    });
}

// ---- Producer overrides ----

void RastelPicture::addTarget_atTextureLocation(const std::shared_ptr<RastelInput>& newTarget, int textureLocation) {
    if (!newTarget) return;
    RastelOutput::addTarget_atTextureLocation(newTarget, textureLocation);
    // Before the first processing the target is only registered; its frame comes with the next
    // processImage.
    if (!hasProcessedImage || !outputFramebuffer) return;
    RastelRunOnProcessingQueueSync([&] {
        // Same order as a full delivery, size first and then the frame, but for the new target
        // alone, so the others do not process the image again.
        newTarget->setInputSize_atIndex(pixelSizeOfImage, textureLocation);
        newTarget->newFrameReadyAtTime_atIndex(MediaTime::indefinite(), textureLocation);
    });
}

void RastelPicture::removeAllTargets() {
    RastelOutput::removeAllTargets();
    // With the flag cleared, a target added afterwards waits for a new processImage instead of
    // getting the image at once.
    hasProcessedImage = false;
}

// ---- The producer's filtering conveniences, which run on a temporary picture ----

std::shared_ptr<const Bitmap> RastelOutput::newCGImageByFilteringCGImage(const std::shared_ptr<const Bitmap>& imageToFilter) {
    auto stillImageSource = RastelPicture::initWithCGImage(imageToFilter);
    if (!stillImageSource) return nullptr;
    // The producer must also be able to take input; one that is a pure source cannot filter an
    // image and answers nullptr.
    auto self = std::dynamic_pointer_cast<RastelInput>(shared_from_this());
    if (!self) return nullptr;
    useNextFrameForImageCapture();
    stillImageSource->addTarget(self);
    // Returns only after the delivery has run, so the result can be read on the next line.
    stillImageSource->processImage();
    auto processedImage = newCGImageFromCurrentlyProcessedOutput();
    stillImageSource->removeTarget(self);
    return processedImage;
}

std::shared_ptr<const Bitmap> RastelOutput::newCGImageByFilteringImage(const std::shared_ptr<Image>& imageToFilter) {
    return newCGImageByFilteringCGImage(imageToFilter ? imageToFilter->CGImage() : nullptr);
}

std::shared_ptr<Image> RastelOutput::imageByFilteringImage(const std::shared_ptr<Image>& imageToFilter) {
    auto image = newCGImageByFilteringImage(imageToFilter);
    if (!image) return nullptr;
    // imageToFilter cannot be null here, since a null one already produced a null result above.
    // Scale and orientation are attached again because the filter worked on the pixels as stored.
    return Image::imageWithCGImage(std::move(image), imageToFilter->scale(), imageToFilter->imageOrientation());
}
