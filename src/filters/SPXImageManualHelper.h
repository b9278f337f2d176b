// SPXImageManualHelper: the colour adjuster of decoration content (stamp images, brush sources,
// frame parts) behind the colour adjustment panel. Images take brightness, hue and saturation
// through the engine's still hue/saturation/brightness run; colours take all four values,
// transparency included, through UIColorSPXAdditions. Values are the panel's slider amounts:
// brightness, hue and saturation -100..100, transparency 0..100, 0 meaning unchanged (not
// limited here). All-zero values answer the originals themselves without a GPU pass.
//
// Queued image work runs one at a time on the helper's own queue: each request cancels what is
// waiting (a running one still reports), so a fast slider drag yields at most the running result
// and the newest. A queued request reads the originals when it runs. Completions come on the
// main queue; an image adjustment that yields nothing reports nothing.
//
// Made with std::make_shared (queued work and clearHelper hold the helper weakly). The
// synchronous calls run on the caller's thread; the engine renders on the pipeline's queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "filters/SPXFilterHelper.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Color.h"

class FilterFioro;
namespace platform::dispatch {
class OperationQueue;
}

class SPXImageManualHelper : public SPXFilterHelper, public platform::foundation::Object {
public:
    using Color = platform::graphics::Color;
    using ImageCompletion = std::function<void(const std::shared_ptr<Image>&)>;
    using ImagesCompletion = std::function<void(const std::vector<std::shared_ptr<Image>>&)>;

    SPXImageManualHelper();
    ~SPXImageManualHelper() override;
    std::string className() const override { return "SPXImageManualHelper"; }

    // ---- Sources ----
    std::shared_ptr<Image> originalImage() const;
    // Another image replaces the current one through clearCacheWithNewOriginalImage (waiting for
    // the running adjustment); the current image again does nothing.
    void setOriginalImage(const std::shared_ptr<Image>& image);
    // Under the helper's lock: waits for every queued adjustment to finish, then replaces the
    // image, so an image is never swapped under a running adjustment. Blocks the caller.
    void clearCacheWithNewOriginalImage(const std::shared_ptr<Image>& image);
    // clearCacheWithNewOriginalImage(nil) on the high-priority global queue. An image handed over
    // after the clear was asked for (a panel shown again at once) stays, however late the queue
    // gets to the clear.
    void clearHelper();
    void waitAllOperationFinished();

    std::vector<std::shared_ptr<Image>> originalImages() const;
    void setOriginalImages(std::vector<std::shared_ptr<Image>> images);
    std::vector<Color> originalColors() const;
    void setOriginalColors(std::vector<Color> colors);

    // ---- Synchronous (caller's thread) ----
    // originalImage itself when all three are 0.
    std::shared_ptr<Image> applyBrightness_hue_saturation(std::int32_t brightness, std::int32_t hue,
                                                          std::int32_t saturation);
    // The image itself when all three are 0, else the engine's hue/saturation/brightness run
    // (nil when it fails). Virtual so a test can hold a run to watch the queue.
    virtual std::shared_ptr<Image> applyBrightness_hue_saturation_image(std::int32_t brightness, std::int32_t hue,
                                                                        std::int32_t saturation,
                                                                        const std::shared_ptr<Image>& image);
    // originalColors unchanged when all four are 0; else each colour adjusted (transparency 100
    // is fully transparent), in order.
    std::vector<Color> changeColorWithBrightness_hue_saturation_transparency(std::int32_t brightness,
                                                                             std::int32_t hue,
                                                                             std::int32_t saturation,
                                                                             std::int32_t transparency) const;

    // ---- Queued (completions on the main queue) ----
    // applyBrightness_hue_saturation of originalImage; no call for a nil result.
    void applyBrightness_hue_saturation_completion(std::int32_t brightness, std::int32_t hue, std::int32_t saturation,
                                                   ImageCompletion completion);
    // Every image of originalImages adjusted, in order; called only when each gave a result
    // (an empty list answers an empty list).
    void changeImagesWithBrightness_hue_saturation_completion(std::int32_t brightness, std::int32_t hue,
                                                              std::int32_t saturation, ImagesCompletion completion);

    const std::shared_ptr<FilterFioro>& filterFioro() const { return filterFioro_; }
    const std::shared_ptr<platform::dispatch::OperationQueue>& operationQueue() const { return mOperationQueue_; }

private:
    std::weak_ptr<SPXImageManualHelper> weakSelf();

    std::shared_ptr<platform::dispatch::OperationQueue> mOperationQueue_;
    std::shared_ptr<FilterFioro> filterFioro_;
    std::mutex replaceLock_;      // serialises replacements of originalImage
    mutable std::mutex sources_;  // the three sources below
    std::shared_ptr<Image> originalImage_;
    std::uint64_t handOvers_ = 0;  // setOriginalImage and replacement calls so far
    std::vector<std::shared_ptr<Image>> mOriginalImages_;
    std::vector<Color> mOriginalColors_;
};
