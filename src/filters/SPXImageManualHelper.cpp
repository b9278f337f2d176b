/*
 * Adjusts one image, a list of images or a list of colours from stored originals, either in the
 * caller's thread or as blocks on a serial queue. The sources sit behind one mutex and are copied
 * out before work starts, so no lock is held while pixels are processed. Replacing the single
 * image first drains the queue under a second mutex. That mutex is taken before the sources mutex,
 * and new code must keep this order. A counter of hand-overs lets a delayed clear notice that it
 * has been overtaken.
 */
#include "filters/SPXImageManualHelper.h"

#include <utility>

#include "filters/FilterFioro.h"
#include "foundation/UIColorSPXAdditions.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/OperationQueue.h"

namespace {

void onMain(std::function<void()> block) { platform::dispatch::DispatchQueue::main()->async(std::move(block)); }

bool allZero(std::int32_t brightness, std::int32_t hue, std::int32_t saturation) {
    return brightness == 0 && hue == 0 && saturation == 0;
}

}  // namespace

SPXImageManualHelper::SPXImageManualHelper()
    : mOperationQueue_(std::make_shared<platform::dispatch::OperationQueue>()),
      filterFioro_(std::make_shared<FilterFioro>()) {
    // With one operation at a time, cancelling affects just the waiting requests, and results are
    // posted in the order the requests ran.
    mOperationQueue_->setMaxConcurrentOperationCount(1);
}

SPXImageManualHelper::~SPXImageManualHelper() {
    // Waiting work is dropped; a running adjustment holds the helper only weakly between its
    // steps and finds it gone. The destructor may run on the queue itself, so it never waits.
    mOperationQueue_->cancelAllOperations();
}

// Relies on a shared_ptr already owning the helper, so it can't be used in the constructor or
// destructor.
std::weak_ptr<SPXImageManualHelper> SPXImageManualHelper::weakSelf() {
    return std::static_pointer_cast<SPXImageManualHelper>(
        std::static_pointer_cast<platform::foundation::Object>(shared_from_this()));
}

// ---- Sources ----

std::shared_ptr<SPXImageManualHelper::Image> SPXImageManualHelper::originalImage() const {
    std::lock_guard<std::mutex> lock(sources_);
    return originalImage_;
}

// The counter is raised in its own scope because originalImage() locks the same non-recursive
// mutex. Images are compared by pointer: an identical picture in another object still goes through
// the full replacement and its wait.
void SPXImageManualHelper::setOriginalImage(const std::shared_ptr<Image>& image) {
    {
        // Counted even when the image is the current one: a clear asked for earlier is then moot.
        std::lock_guard<std::mutex> lock(sources_);
        ++handOvers_;
    }
    if (image == originalImage()) return;
    clearCacheWithNewOriginalImage(image);
}

void SPXImageManualHelper::clearCacheWithNewOriginalImage(const std::shared_ptr<Image>& image) {
    std::lock_guard<std::mutex> replacing(replaceLock_);
    // Waits before taking sources_: a running adjustment needs that mutex to read its original, so
    // holding it here would deadlock.
    waitAllOperationFinished();
    std::lock_guard<std::mutex> lock(sources_);
    ++handOvers_;
    originalImage_ = image;
}

void SPXImageManualHelper::clearHelper() {
    auto weak = weakSelf();
    std::uint64_t askedAt = 0;
    {
        std::lock_guard<std::mutex> lock(sources_);
        // Example: the count is 5 when the clear is requested. Setting the current image again
        // makes it 6, so the clear finds 6 instead of 5 and leaves the image alone.
        askedAt = handOvers_;
    }
    platform::dispatch::DispatchQueue::global(platform::dispatch::Priority::High)->async([weak, askedAt] {
        // Declared before the locks so that it is destroyed after them; if this is the last
        // reference, the mutexes are released before the helper goes away.
        auto self = weak.lock();
        if (!self) return;
        std::lock_guard<std::mutex> replacing(self->replaceLock_);
        self->waitAllOperationFinished();
        std::lock_guard<std::mutex> lock(self->sources_);
        // Whatever was handed over since the clear was asked for is kept.
        if (self->handOvers_ != askedAt) return;
        ++self->handOvers_;
        self->originalImage_ = nullptr;
    });
}

// Has no overall limit: each 10-second wait that runs out starts another. An operation on this
// same queue must not call it, as it would wait for itself.
void SPXImageManualHelper::waitAllOperationFinished() {
    while (!mOperationQueue_->waitUntilAllOperationsAreFinished(10)) {
    }
}

std::vector<std::shared_ptr<SPXImageManualHelper::Image>> SPXImageManualHelper::originalImages() const {
    std::lock_guard<std::mutex> lock(sources_);
    return mOriginalImages_;
}

// Doesn't wait for the queue: a running list adjustment works on its own copy, and the new list
// serves the next one.
void SPXImageManualHelper::setOriginalImages(std::vector<std::shared_ptr<Image>> images) {
    std::lock_guard<std::mutex> lock(sources_);
    mOriginalImages_ = std::move(images);
}

std::vector<SPXImageManualHelper::Color> SPXImageManualHelper::originalColors() const {
    std::lock_guard<std::mutex> lock(sources_);
    return mOriginalColors_;
}

void SPXImageManualHelper::setOriginalColors(std::vector<Color> colors) {
    std::lock_guard<std::mutex> lock(sources_);
    mOriginalColors_ = std::move(colors);
}

// ---- Synchronous ----

std::shared_ptr<SPXImageManualHelper::Image> SPXImageManualHelper::applyBrightness_hue_saturation(
    std::int32_t brightness, std::int32_t hue, std::int32_t saturation) {
    auto image = originalImage();
    if (allZero(brightness, hue, saturation)) return image;
    return applyBrightness_hue_saturation_image(brightness, hue, saturation, image);
}

std::shared_ptr<SPXImageManualHelper::Image> SPXImageManualHelper::applyBrightness_hue_saturation_image(
    std::int32_t brightness, std::int32_t hue, std::int32_t saturation, const std::shared_ptr<Image>& image) {
    if (allZero(brightness, hue, saturation)) return image;
    if (!image) return nullptr;
    // The engine call takes hue, saturation, brightness, while this method takes brightness first.
    return filterFioro_->applyBaseFioroFilterToImage_hue_saturation_brightness(
        image, static_cast<float>(hue), static_cast<float>(saturation), static_cast<float>(brightness));
}

std::vector<SPXImageManualHelper::Color> SPXImageManualHelper::changeColorWithBrightness_hue_saturation_transparency(
    std::int32_t brightness, std::int32_t hue, std::int32_t saturation, std::int32_t transparency) const {
    // Works on a copy, so the stored colours stay as set and values never add up: brightness 20
    // followed by 30 gives 30 from the original, not 50.
    auto colors = originalColors();
    if (allZero(brightness, hue, saturation) && transparency == 0) return colors;
    for (auto& color : colors) {
        color = UIColorSPXAdditions::convertUIColor2HSB_hue_saturation_brightness_alpha(color, hue, saturation,
                                                                                        brightness, transparency);
    }
    return colors;
}

// ---- Queued ----

void SPXImageManualHelper::applyBrightness_hue_saturation_completion(std::int32_t brightness, std::int32_t hue,
                                                                     std::int32_t saturation,
                                                                     ImageCompletion completion) {
    mOperationQueue_->cancelAllOperations();
    auto weak = weakSelf();
    mOperationQueue_->addOperationWithBlock([weak, brightness, hue, saturation, completion = std::move(completion)] {
        std::shared_ptr<Image> result;
        {
            // The strong reference ends with this block, before the result is posted. The posted
            // block holds just the completion and the result, so it can still report after the
            // helper is gone.
            auto self = weak.lock();
            if (!self) return;
            result = self->applyBrightness_hue_saturation(brightness, hue, saturation);
        }
        if (result && completion) onMain([completion, result] { completion(result); });
    });
}

void SPXImageManualHelper::changeImagesWithBrightness_hue_saturation_completion(std::int32_t brightness,
                                                                                std::int32_t hue,
                                                                                std::int32_t saturation,
                                                                                ImagesCompletion completion) {
    mOperationQueue_->cancelAllOperations();
    auto weak = weakSelf();
    mOperationQueue_->addOperationWithBlock([weak, brightness, hue, saturation, completion = std::move(completion)] {
        std::vector<std::shared_ptr<Image>> results;
        std::size_t expected = 0;
        {
            auto self = weak.lock();
            if (!self) return;
            const auto originals = self->originalImages();
            // Failed images are left out of the results, so the counts reveal a failure: three
            // originals with one failing give 2 against 3, and nothing is reported.
            expected = originals.size();
            for (const auto& image : originals) {
                if (auto adjusted = self->applyBrightness_hue_saturation_image(brightness, hue, saturation, image))
                    results.push_back(std::move(adjusted));
            }
        }
        if (results.size() == expected && completion) onMain([completion, results] { completion(results); });
    });
}
