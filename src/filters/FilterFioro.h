// FilterFioro: turns a filter id and a parameter record into a chain of GPU stages and keeps it
// up to date, for the live preview; and filters single pictures synchronously (still runs).
//
// Live chain: crop (the start) -> exposure -> [focus] -> vignette -> look -> [scatter for 42]
// -> mask (the end), or a capture crop in place of the mask while a shot with a capture frame
// smaller than the picture is taken. Frames larger than the output are reduced at the exposure
// stage to the screen size.
//
// Records: setFioroFilter and updateFioroFilter copy the caller's record when called. The chain's
// record (which its stages read) changes only on the processing queue: rebuilds and updates run
// there, asynchronous ones queued in order, synchronous ones (async NO) dispatched and waited for.
// Each still run fills a record of its own; still runs of one engine are serialised by its lock,
// held from the record to the read-back, so several queues can share an engine.
//
// Make engines with std::make_shared: queued steps hold the engine weakly and skip when it is gone.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "filters/FilterFioroParam.h"
#include "gpu/RastelOutput.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

class RastelAlphaBlendFilter;
class RastelCropFilter;
class RastelExposureFilter;
class RastelFilterGroup;
class RastelPicture;
class FilterFioroMaskFilter;
class FilterFioroRGBScatterFilter;
class FilterFioroVignetteFilter;

class FilterFioro : public platform::foundation::Object {
public:
    using CGRect = platform::graphics::Rect;
    using CGSize = platform::graphics::Size;
    using Image = platform::graphics::Image;
    using Stage = std::shared_ptr<RastelOutput>;
    using BuildCompletion = std::function<void(const Stage& start, const Stage& end)>;

    FilterFioro();
    ~FilterFioro() override;

    // ---- Live chain ----
    // setFioroFilter:filerParam:completion: queues a full rebuild; the completion (on the
    // processing queue) gets the start and end stages. A null record builds nothing.
    void setFioroFilter_filerParam_completion(int filterId, const _tFiterFioroParam* param, BuildCompletion completion);
    void updateFioroFilter_completion(const _tFiterFioroParam* param, std::function<void()> completion = nullptr);
    // Applies a record to the existing stages (zoom, exposure, focus off and geometry, vignette
    // area, mask colour and area); a null record reapplies the chain's own.
    void updateFioroFilter_async_completion(const _tFiterFioroParam* param, bool async,
                                            std::function<void()> completion = nullptr);
    // Taken by the mask stage at the next update.
    void updateMaskColor(const platform::graphics::Color& color);
    platform::graphics::Color maskColor() const;
    // The centred crop of the chain record's zoom: origin (1 - 1/z) / 2, size 1/z.
    CGRect getCropRegion(CGSize size) const;
    static CGRect cropRegionForZoom(float zoomScale);
    // The largest size of ratio (width / height) inside size.
    static CGSize maxSizeInSize_innerRatio(CGSize size, float ratio);
    static int getFilterRandomCount(int filterId);
    // Tears the live chain down and purges idle framebuffers (synchronously on the queue).
    void releaseFioroFilter();

    // The live chain's stages and record (read them on the processing queue).
    Stage startFilterPtr() const { return startFilterPtr_; }
    Stage endFilterPtr() const { return endFilterPtr_; }
    Stage baseFilter() const { return baseFilter_; }
    std::shared_ptr<RastelCropFilter> cropFilterPtr() const { return cropFilterPtr_; }
    std::shared_ptr<RastelCropFilter> captureCropFilterPtr() const { return captureCropFilterPtr_; }
    std::shared_ptr<RastelFilterGroup> focusFilterPtr() const { return focusFilterPtr_; }
    std::shared_ptr<FilterFioroRGBScatterFilter> rgbScatterFilterPtr() const { return rgbScatterFilterPtr_; }
    std::shared_ptr<FilterFioroVignetteFilter> vignetFilterPtr() const { return vignetFilterPtr_; }
    std::shared_ptr<FilterFioroMaskFilter> maskFilterPtr() const { return maskFilterPtr_; }
    std::shared_ptr<RastelExposureFilter> exposureFilter() const { return exposureFilter_; }
    FilterFioroRecord chainRecord() const { return record_; }
    // The processing size of the last rebuild.
    CGSize processingSize() const { return processingSize_; }

    // Pushes the chain record's focus geometry and faces into a focus stage (and the faces into
    // a scatter stage while no shot is taken).
    static void setAutoFocusParam(const _tFiterFioroParam& param, const std::shared_ptr<RastelFilterGroup>& focus,
                                  const std::shared_ptr<FilterFioroRGBScatterFilter>& scatter);

    // ---- Still runs (blocking the caller) ----
    std::shared_ptr<Image> applyBaseFioroFilterToImage_filterType_filerParam(const std::shared_ptr<Image>& image,
                                                                             int filterId, _tFiterFioroParam param);
    std::shared_ptr<Image> applyBaseFioroFilterToImageWithPicture_filterType_filerParam(
        const std::shared_ptr<RastelPicture>& picture, int filterId, _tFiterFioroParam param);
    // Brightness/saturation then contrast stages behind stage for the record's values; stage
    // itself when all are 0.
    static Stage applyBCSFilter(const Stage& stage, const _tFiterFioroParam& param);
    std::shared_ptr<Image> applyBaseFioroFilterToImage_hue_saturation_brightness(const std::shared_ptr<Image>& image,
                                                                                 float hue, float saturation,
                                                                                 float brightness);
    std::shared_ptr<Image> applyBaseFioroFilterToImage_blurPower_brightness(const std::shared_ptr<Image>& image,
                                                                            float blurPower, float brightness);

private:
    void rebuild(int filterId, const _tFiterFioroParam& param, const BuildCompletion& completion);
    void update(const _tFiterFioroParam* param, const std::function<void()>& completion);
    void releaseStages();

    std::shared_ptr<_tFiterFioroParam> record_;
    CGSize processingSize_;
    Stage startFilterPtr_, endFilterPtr_, baseFilter_;
    std::shared_ptr<RastelCropFilter> cropFilterPtr_, captureCropFilterPtr_;
    std::shared_ptr<RastelFilterGroup> focusFilterPtr_;
    std::shared_ptr<FilterFioroRGBScatterFilter> rgbScatterFilterPtr_;
    std::shared_ptr<FilterFioroVignetteFilter> vignetFilterPtr_;
    std::shared_ptr<FilterFioroMaskFilter> maskFilterPtr_;
    std::shared_ptr<RastelExposureFilter> exposureFilter_;
    platform::graphics::Color maskColor_ = platform::graphics::Color::rgb(17 / 255.0f, 19 / 255.0f, 18 / 255.0f, 0.95f);
    mutable std::mutex maskColorMutex_;
    std::mutex stillMutex_;
};
