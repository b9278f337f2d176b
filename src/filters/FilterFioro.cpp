/*
 * Builds and runs chains of GPU filter stages, either a live chain that is kept and adjusted or a
 * temporary one for a single still picture. The live chain runs crop, exposure, optional focus
 * blur, vignette, the look itself, an optional RGB scatter, and last a capture crop or a mask. Its
 * stages and record_ are built, changed and released on the processing queue, and the public calls
 * hand their work over to it. Still runs make their own stages, render once, read the result back
 * and then detach the picture and free idle framebuffers. Only the mask colour and the main still
 * run are guarded by mutexes.
 */
#include "filters/FilterFioro.h"

#include <algorithm>
#include <cmath>

#include "filters/FilterFioroFactory.h"
#include "filters/FilterFioroUtils.h"
#include "filters/FilterFioroMaskFilter.h"
#include "filters/FilterFioroOutFocusFilterChain.h"
#include "filters/FilterFioroRGBScatterFilter.h"
#include "filters/FilterFioroRectBlurFilter.h"
#include "filters/FilterFioroVignetteFilter.h"
#include "gpu/RastelAlphaBlendFilter.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelContrastFilter.h"
#include "gpu/RastelCropFilter.h"
#include "gpu/RastelExposureFilter.h"
#include "gpu/RastelFramebufferCache.h"
#include "gpu/RastelGaussianBlurFilter.h"
#include "gpu/RastelGaussianSelectiveBlurFilter.h"
#include "gpu/RastelHSBFilter.h"
#include "gpu/RastelPicture.h"

namespace {

using CGPoint = platform::graphics::Point;
using CGSize = platform::graphics::Size;

// Stages are held as outputs, but linking needs their input side; the result is null for a stage
// that has none.
std::shared_ptr<RastelInput> asInput(const std::shared_ptr<RastelOutput>& stage) {
    return std::dynamic_pointer_cast<RastelInput>(stage);
}

// Called after a still run has detached its picture, so that buffers no longer in use do not stay
// in the shared cache.
void purgeIdleFramebuffers() {
    RastelRunOnProcessingQueueSync([] { RastelContext::sharedFramebufferCache()->purgeAllUnassignedFramebuffers(); });
}

// A whole number cut towards zero, forgiving the last bits of float error.
float truncated(double value) { return static_cast<float>(std::floor(value + 1e-6)); }

// The focus stage of a type, with the two sizes.
std::shared_ptr<RastelFilterGroup> makeFocusStage(int type, const FilterFioroRecord& record, CGSize frame, CGSize blur) {
    // Type 0 keeps a circle sharp, type 1 a band, and any other value gets the face-based chain.
    // Callers test for -1, which means no focus, before they come here.
    if (type == 0) return RastelMake<RastelGaussianSelectiveBlurFilter>(frame, blur);
    if (type == 1) return RastelMake<FilterFioroRectBlurFilter>(frame, blur);
    return RastelMake<FilterFioroOutFocusFilterChain>(record, frame, blur);
}

// Links from -> focus -> to (for the automatic kind its terminal stage reaches to).
void linkFocus(const std::shared_ptr<RastelOutput>& from, const std::shared_ptr<RastelFilterGroup>& focus,
               const std::shared_ptr<RastelOutput>& to) {
    from->addTarget(focus);
    focus->addTarget(asInput(to));
}

}  // namespace

FilterFioro::FilterFioro() = default;

// The release is synchronous, so the stages are gone before the members they refer to are
// destroyed.
FilterFioro::~FilterFioro() { releaseFioroFilter(); }

// ---- Live chain ----

void FilterFioro::setFioroFilter_filerParam_completion(int filterId, const _tFiterFioroParam* param,
                                                       BuildCompletion completion) {
    // With a null param nothing is built and the completion is not called.
    if (!param) return;
    // The work runs later, when the caller's pointer may no longer be valid, so the values are
    // copied now.
    const _tFiterFioroParam copy = *param;
    std::weak_ptr<FilterFioro> weak = std::static_pointer_cast<FilterFioro>(shared_from_this());
    RastelRunOnProcessingQueueAsync([weak, filterId, copy, completion = std::move(completion)] {
        // If the object has gone by then, neither the build nor the completion runs.
        if (auto self = weak.lock()) self->rebuild(filterId, copy, completion);
    });
}

void FilterFioro::updateFioroFilter_completion(const _tFiterFioroParam* param, std::function<void()> completion) {
    updateFioroFilter_async_completion(param, true, std::move(completion));
}

void FilterFioro::updateFioroFilter_async_completion(const _tFiterFioroParam* param, bool async,
                                                     std::function<void()> completion) {
    // A null param is allowed here and means that the current record is applied again, for example
    // after updateMaskColor.
    std::optional<_tFiterFioroParam> copy;
    if (param) copy = *param;
    std::weak_ptr<FilterFioro> weak = std::static_pointer_cast<FilterFioro>(shared_from_this());
    auto step = [weak, copy, completion = std::move(completion)] {
        if (auto self = weak.lock()) self->update(copy ? &*copy : nullptr, completion);
    };
    // With async false the update has finished when this call returns.
    if (async) {
        RastelRunOnProcessingQueueAsync(std::move(step));
    } else {
        RastelRunOnProcessingQueueSync(step);
    }
}

platform::graphics::Color FilterFioro::maskColor() const {
    std::lock_guard<std::mutex> lock(maskColorMutex_);
    return maskColor_;
}

// Only stores the colour; the mask stage picks it up at the next update(). The mutex is needed
// because callers set it while the processing queue may be reading it.
void FilterFioro::updateMaskColor(const platform::graphics::Color& color) {
    std::lock_guard<std::mutex> lock(maskColorMutex_);
    maskColor_ = color;
}

// Gives the centred part of the picture, in units of its size, that fills the view at this zoom.
// Zoom 2 gives origin 0.25 and size 0.5, zoom 1 the whole picture; zoom must not be 0.
FilterFioro::CGRect FilterFioro::cropRegionForZoom(float zoomScale) {
    const double z = zoomScale;
    const double origin = (1.0 - 1.0 / z) * 0.5;
    return {static_cast<float>(origin), static_cast<float>(origin), static_cast<float>(1.0 / z),
            static_cast<float>(1.0 / z)};
}

// The size is not needed because the region is relative; without a record the zoom counts as 1.
FilterFioro::CGRect FilterFioro::getCropRegion(CGSize) const {
    return cropRegionForZoom(record_ ? record_->zoomScale : 1.0f);
}

// Finds the largest size with the given width to height ratio that fits inside size. 1920 x 1080
// at ratio 0.75 gives 810 x 1080, and at ratio 2 it gives 1920 x 960. A zero height or ratio
// returns the size unchanged.
FilterFioro::CGSize FilterFioro::maxSizeInSize_innerRatio(CGSize size, float ratio) {
    if (size.height == 0 || ratio == 0) return size;
    const float r = size.width / size.height;
    if (r > ratio) return {size.height * ratio, size.height};
    if (r < ratio) return {size.width, size.width / ratio};
    return size;
}

int FilterFioro::getFilterRandomCount(int filterId) { return FilterFioroGetFilterRandomCount(filterId); }

void FilterFioro::releaseFioroFilter() {
    RastelRunOnProcessingQueueSync([this] { releaseStages(); });
}

// Must run on the processing queue; rebuild() is already there and calls it directly.
void FilterFioro::releaseStages() {
    // All links are cut before any pointer is reset, so no stage is kept alive as another's
    // target. The first and last entries repeat stages named elsewhere in the list, and cutting
    // their links twice does no harm.
    for (const Stage& stage : {startFilterPtr_, Stage(exposureFilter_), Stage(cropFilterPtr_),
                               Stage(captureCropFilterPtr_), Stage(focusFilterPtr_), baseFilter_,
                               Stage(rgbScatterFilterPtr_), Stage(vignetFilterPtr_), Stage(maskFilterPtr_),
                               endFilterPtr_}) {
        if (stage) stage->removeAllTargets();
    }
    startFilterPtr_.reset();
    exposureFilter_.reset();
    cropFilterPtr_.reset();
    captureCropFilterPtr_.reset();
    focusFilterPtr_.reset();
    baseFilter_.reset();
    rgbScatterFilterPtr_.reset();
    vignetFilterPtr_.reset();
    maskFilterPtr_.reset();
    endFilterPtr_.reset();
    // Comes last, after the stages that used framebuffers have been dropped.
    RastelContext::sharedFramebufferCache()->purgeAllUnassignedFramebuffers();
}

void FilterFioro::rebuild(int filterId, const _tFiterFioroParam& param, const BuildCompletion& completion) {
    releaseStages();
    // This one record is handed to the vignette, focus and look stages, and update() later writes
    // into it.
    auto record = std::make_shared<_tFiterFioroParam>(param);
    record_ = record;

    const CGSize frame = record->frameBufferSize;
    CGSize screen = record->screenPixelSize;
    // The part of the frame that has the screen's proportions; it is taken before the screen size
    // is reduced below.
    const CGSize maxSize = maxSizeInSize_innerRatio(frame, screen.height != 0 ? screen.width / screen.height : 0);
    // Filter 54 works at a reduced size: live on a device type below 2 the screen size is first
    // divided by 1.5, then the longer side is limited to 1440. A screen of 1170 x 2532 becomes 780
    // x 1688 and then 665 x 1440. The result goes back into the record before it is set as the
    // current parameters.
    if (filterId == 54) {
        if (!record->isCaptureOn && record->performanceDeviceType < 2) {
            screen = {screen.width / 1.5f, screen.height / 1.5f};
        }
        const double longer = std::max(screen.width, screen.height);
        const double factor = longer > 0 ? 1440.0 / longer : 1.0;
        if (factor < 1.0) screen = {truncated(screen.width * factor), truncated(screen.height * factor)};
        record->screenPixelSize = screen;
    }
    FilterFioroSetCurrentParam(*record, filterId);

    const double screenLonger = std::max(screen.width, screen.height);
    // g is the number of frame pixels for one screen pixel. A frame of 3024 x 4032 on a 1170 x
    // 2532 screen has a fitting part about 1863 x 4032, so g is 4032 / 2532, about 1.59, and the
    // processing size is 1899 x 2532.
    const double g = screenLonger > 0 ? std::max(maxSize.width, maxSize.height) / screenLonger : 1.0;
    const CGSize processing{static_cast<float>(std::round(frame.width / g)), static_cast<float>(std::round(frame.height / g))};
    processingSize_ = processing;

    cropFilterPtr_ = RastelMake<RastelCropFilter>();
    startFilterPtr_ = cropFilterPtr_;
    if (record->zoomScale != 1.0f) cropFilterPtr_->setCropRegion(getCropRegion(processing));

    exposureFilter_ = RastelMake<RastelExposureFilter>();
    exposureFilter_->setExposure(record->exposure);
    cropFilterPtr_->addTarget(exposureFilter_);
    // Scales down only when the frame has more pixels than the screen needs; a smaller frame is
    // not enlarged. The stage sits early, so the later ones work on the smaller picture.
    if (g > 1.0) exposureFilter_->forceProcessingAtSizeRespectingAspectRatio(processing);

    // Here the power goes to the constructor and the weight stays 1, while the still run passes 1
    // to the constructor and sets the power as the weight.
    vignetFilterPtr_ = RastelMake<FilterFioroVignetteFilter>(record, record->vignettingPower);
    vignetFilterPtr_->setVignetteWeight(1.0f);
    vignetFilterPtr_->setVignetteIndex(record->vignetteType);

    if (record->outFocusType != -1) {
        // The focus stage works at the unrounded processing size, with its blur at half of that in
        // each direction; a still run uses the full size for both.
        const CGSize focusFrame{static_cast<float>(frame.width / g), static_cast<float>(frame.height / g)};
        const CGSize focusBlur{static_cast<float>(frame.width / (2 * g)), static_cast<float>(frame.height / (2 * g))};
        focusFilterPtr_ = makeFocusStage(record->outFocusType, record, focusFrame, focusBlur);
        linkFocus(exposureFilter_, focusFilterPtr_, vignetFilterPtr_);
    } else {
        exposureFilter_->addTarget(vignetFilterPtr_);
    }

    // The factory gets the vignette as its source, so no link is added here. The stage it returns
    // is the tail for what follows, and it may be the vignette itself.
    baseFilter_ = FilterFioroCreateBaseFilter(vignetFilterPtr_, filterId, processing.width, processing.height, record);
    Stage tail = baseFilter_;
    if (filterId == 42) {
        rgbScatterFilterPtr_ = RastelMake<FilterFioroRGBScatterFilter>();
        tail->addTarget(rgbScatterFilterPtr_);
        tail = rgbScatterFilterPtr_;
    }
    const auto capture = record->vignetteRect.size;
    // A capture that covers only part of the frame ends by cutting out vignetteRect; otherwise a
    // mask stage covers the rest. Just one of the two is built, so update() has to check for the
    // mask.
    if (record->isCaptureOn && (capture.width != 1.0f || capture.height != 1.0f)) {
        captureCropFilterPtr_ = RastelMake<RastelCropFilter>(record->vignetteRect);
        tail->addTarget(captureCropFilterPtr_);
        endFilterPtr_ = captureCropFilterPtr_;
    } else {
        maskFilterPtr_ = RastelMake<FilterFioroMaskFilter>();
        tail->addTarget(maskFilterPtr_);
        endFilterPtr_ = maskFilterPtr_;
    }
    // Puts the record's crop, focus, vignette and mask values into the new stages before the
    // completion receives the two ends of the chain.
    update(nullptr, nullptr);
    if (completion) completion(startFilterPtr_, endFilterPtr_);
}

void FilterFioro::update(const _tFiterFioroParam* param, const std::function<void()>& completion) {
    if (param) {
        // Assigns into the existing record instead of replacing it, because the stages were built
        // with that same shared pointer.
        if (record_) {
            *record_ = *param;
        } else {
            record_ = std::make_shared<_tFiterFioroParam>(*param);
        }
        // An update changes values and not the look, so the current filter ID is passed on as it
        // is.
        FilterFioroSetCurrentParam(*param, FilterFioroCurrentFilterID());
    }
    if (record_) {
        const _tFiterFioroParam& record = *record_;
        if (cropFilterPtr_) cropFilterPtr_->setCropRegion(getCropRegion(processingSize_));
        if (exposureFilter_) exposureFilter_->setExposure(record.exposure);
        // Focus can be switched off in place: exposure is linked straight to the vignette and the
        // focus stage is dropped. Switching it on, or to another type, needs a new build through
        // setFioroFilter_filerParam_completion, since no focus stage is made here.
        if (record.outFocusType == -1 && focusFilterPtr_) {
            exposureFilter_->removeTarget(focusFilterPtr_);
            exposureFilter_->addTarget(vignetFilterPtr_);
            focusFilterPtr_->removeAllTargets();
            focusFilterPtr_.reset();
        } else if (record.outFocusType != -1 && focusFilterPtr_) {
            setAutoFocusParam(record, focusFilterPtr_, rgbScatterFilterPtr_);
        }
        if (vignetFilterPtr_) vignetFilterPtr_->setVignetteArea(record.vignetteRect);
        if (maskFilterPtr_) {
            platform::graphics::Color color;
            {
                // The colour is copied under the lock and applied after it is released, so
                // updateMaskColor does not wait for filter calls.
                std::lock_guard<std::mutex> lock(maskColorMutex_);
                color = maskColor_;
            }
            maskFilterPtr_->setMaskColor(color);
            maskFilterPtr_->setMaskArea(record.vignetteRect);
        }
    }
    // Called even when there is no record yet.
    if (completion) completion();
}

void FilterFioro::setAutoFocusParam(const _tFiterFioroParam& param, const std::shared_ptr<RastelFilterGroup>& focus,
                                    const std::shared_ptr<FilterFioroRGBScatterFilter>& scatter) {
    if (!focus) return;
    const CGSize frame = param.frameBufferSize;
    const float power = param.outFocusType == 2 ? param.outFocusPower - 0.2f : param.outFocusPower;
    // The radius grows with the shorter side of the frame, so the blur looks alike at different
    // resolutions. With power 2 on 1080 x 1920 the factor is 5 and the radius 10; for type 2 the
    // power is first cut to 1.8, giving 9. Below 216 pixels the factor stays 1.
    const float radius = power * std::max(1.0f, std::min(frame.width, frame.height) / 216.0f);
    const float aspect = frame.width != 0 ? frame.height / frame.width : 1.0f;
    if (param.outFocusType == 0) {
        // The stage was made for the type at build time; if the record's type has changed since,
        // the cast gives null and the stage keeps its settings.
        auto circle = std::dynamic_pointer_cast<RastelGaussianSelectiveBlurFilter>(focus);
        if (!circle) return;
        circle->setBlurRadiusInPixels(radius);
        circle->setExcludeCirclePoint(param.outFocusCenter);
        // Both values come from the one radius: 0.2 gives a circle radius of 0.4 and a blur size
        // of 0.3.
        circle->setExcludeCircleRadius(2 * param.outFocusRadius);
        circle->setExcludeBlurSize(1.5f * param.outFocusRadius);
        circle->setAspectRatio(aspect);
        circle->setDebugMode(param.debugMode);
    } else if (param.outFocusType == 1) {
        auto band = std::dynamic_pointer_cast<FilterFioroRectBlurFilter>(focus);
        if (!band) return;
        band->setBlurRadiusInPixels(radius);
        band->setAspectRatio(aspect);
        band->setPointAPoint(param.outFocusPointA);
        band->setPointBPoint(param.outFocusPointB);
        band->setDebugMode(param.debugMode);
    } else {
        auto people = std::dynamic_pointer_cast<FilterFioroOutFocusFilterChain>(focus);
        if (!people) return;
        people->setBlurRadiusInPixels(radius);
        people->setMaskRotation(param.viewMode);
        float minWidth = 0;
        // At most five faces are used; with none the count is set to 0 and the minimum width stays
        // 0.
        const int faces = std::min(param.faceCount, 5);
        if (faces < 1) {
            people->setHumanCount(0);
        } else {
            for (int i = 0; i < faces; ++i) {
                const auto& r = param.faceRect[i];
                const double w = r.size.width;
                // Face rectangles run from 0 to 1 and are mapped to a space from -1 to 1. A face
                // at x 0.45, y 0.4 with both sides 0.1 has its centre at (0, -0.1) and f = 0.3, so
                // its box goes from (-0.3, -0.38) to (0.3, 0.18). Both extents come from the
                // width, not the height.
                const double f = 3.0 * w;
                minWidth = i == 0 ? static_cast<float>(f) : std::min(minWidth, static_cast<float>(f));
                const double cx = 2.0 * (r.origin.x + w / 2.0) - 1.0;
                const double cy = 2.0 * (r.origin.y + r.size.height / 2.0) - 1.0;
                auto pt = [](double x, double y) { return CGPoint{static_cast<float>(x), static_cast<float>(y)}; };
                const CGPoint faceLT = pt(cx - f, cy - 2.8 * w), faceRB = pt(cx + f, cy + 2.8 * w);
                CGPoint bodyLT, bodyRB;
                // The view mode tells on which side of the face the body lies. For the face above,
                // mode 1 gives x from -0.6 to 0.6 and y from -0.128 to 0.992; modes 3 and 4 put
                // the box to the left or right instead. Other modes leave the body points at their
                // defaults.
                switch (param.viewMode) {
                    case 1: bodyLT = pt(cx - 2 * f, cy - 0.28 * w); bodyRB = pt(cx + 2 * f, cy - 0.28 * w + 11.2 * w); break;
                    case 2: bodyLT = pt(cx - 2 * f, -11.2 * w); bodyRB = pt(cx + 2 * f, cy - 0.28 * w); break;
                    case 3: bodyLT = pt(cx - 4.1 * f, cy + 5.6 * w); bodyRB = pt(cx - 0.1 * f, cy - 5.6 * w); break;
                    case 4: bodyLT = pt(cx + 0.1 * f, cy + 5.6 * w); bodyRB = pt(cx + 4.1 * f, cy - 5.6 * w); break;
                    default: break;
                }
                people->setVerticesAtIndex_facePointLT_facePointRB_bodyPointLT_bodyPointRB(i, faceLT, faceRB, bodyLT, bodyRB);
                // The scatter stage gets the same boxes in a live chain only; a still run passes
                // no scatter.
                if (!param.isCaptureOn && scatter) {
                    scatter->setVerticesAtIndex_facePointLT_facePointRB_bodyPointLT_bodyPointRB(i, faceLT, faceRB, bodyLT,
                                                                                              bodyRB);
                }
            }
        }
        people->applyMinFaceWidth(minWidth);
    }
}

// ---- Still runs ----

FilterFioro::Stage FilterFioro::applyBCSFilter(const Stage& stage, const _tFiterFioroParam& param) {
    // Adds only the stages that are needed and returns the given stage if all three values are 0.
    // Positive and negative values are scaled differently: brightness 50 gives 1.5 and -60 gives
    // 0.5, while contrast 50 gives 2.5 and -60 gives 0.5. Saturation 30 gives 1.2.
    Stage tail = stage;
    if (param.saturation != 0 || param.brightness != 0) {
        auto hsb = RastelMake<RastelHSBFilter>();
        hsb->adjustSaturation(param.saturation / 100.0f + 0.9f);
        hsb->adjustBrightness(param.brightness > 0 ? 1 + param.brightness / 100.0f : 1 + param.brightness / 120.0f);
        tail->addTarget(hsb);
        tail = hsb;
    }
    if (param.contrast != 0) {
        auto contrast = RastelMake<RastelContrastFilter>();
        contrast->setContrast(param.contrast > 0 ? 1 + 3 * param.contrast / 100.0f : 1 + param.contrast / 120.0f);
        tail->addTarget(contrast);
        tail = contrast;
    }
    return tail;
}

std::shared_ptr<FilterFioro::Image> FilterFioro::applyBaseFioroFilterToImage_filterType_filerParam(
    const std::shared_ptr<Image>& image, int filterId, _tFiterFioroParam param) {
    if (!image || !image->CGImage()) return nullptr;
    // The bitmap is turned upright first, so the result can be read back with the plain Up
    // orientation.
    auto picture = RastelPicture::initWithCGImage(image->uprightBitmap());
    if (!picture) return nullptr;
    return applyBaseFioroFilterToImageWithPicture_filterType_filerParam(picture, filterId, param);
}

std::shared_ptr<FilterFioro::Image> FilterFioro::applyBaseFioroFilterToImageWithPicture_filterType_filerParam(
    const std::shared_ptr<RastelPicture>& picture, int filterId, _tFiterFioroParam param) {
    // The lock is taken here and not in the image version above, which calls this one; a
    // std::mutex must not be locked twice by one thread.
    std::lock_guard<std::mutex> lock(stillMutex_);
    if (!picture) return nullptr;
    // Drops links from earlier use, so that processImage feeds only the chain built here.
    picture->removeAllTargets();
    auto record = std::make_shared<_tFiterFioroParam>(param);
    const CGSize size = picture->outputImageSize();
    // The sizes and area of the live view do not apply to a still, so they are replaced by the
    // picture's own size and the full area. The caller's param was passed by value and does not
    // change.
    record->frameBufferSize = size;
    record->patternSize = size;
    record->vignetteRect = {0, 0, 1, 1};
    FilterFioroSetCurrentParam(*record, filterId);

    // A plain first stage gives the later code a tail to link to, even if nothing else is added
    // before the vignette.
    Stage tail = RastelMake<RastelFilter>();
    picture->addTarget(asInput(tail));
    // Filter 54 gets its colour adjustments before the look, the other filters after it and after
    // the power blend.
    if (filterId == 54) tail = applyBCSFilter(tail, *record);

    auto vignette = RastelMake<FilterFioroVignetteFilter>(record, 1.0f);
    vignette->setVignetteWeight(record->vignettingPower);
    vignette->setVignetteIndex(record->vignetteType);
    vignette->setVignetteArea({0, 0, 1, 1});
    std::shared_ptr<FilterFioroRGBScatterFilter> scatter;
    if (record->outFocusType != -1) {
        auto focus = makeFocusStage(record->outFocusType, record, size, size);
        linkFocus(tail, focus, vignette);
        setAutoFocusParam(*record, focus, nullptr);
    } else {
        tail->addTarget(vignette);
    }
    Stage look = FilterFioroCreateBaseFilter(vignette, filterId, size.width, size.height, record);
    tail = look;
    if (filterId == 42) {
        scatter = RastelMake<FilterFioroRGBScatterFilter>();
        tail->addTarget(scatter);
        tail = scatter;
    }
    // Below full power the look is mixed with the picture as it left the vignette: power 70 gives
    // a mix of 0.7. For filter 42 the scatter is part of what fades. If the factory returned the
    // vignette itself there is no separate look to mix.
    if (record->filterPower < 100.0f && look != Stage(vignette)) {
        auto blend = RastelMake<RastelAlphaBlendFilter>();
        blend->setMix(record->filterPower / 100.0f);
        vignette->addTarget_atTextureLocation(blend, 0);
        tail->addTarget_atTextureLocation(blend, 1);
        tail = blend;
    }
    if (filterId != 54) tail = applyBCSFilter(tail, *record);

    // Has to be asked for before processImage, so that the tail's framebuffer is kept for the read
    // that follows.
    tail->useNextFrameForImageCapture();
    picture->processImage();
    auto result = tail->imageFromCurrentFramebufferWithOrientation(platform::graphics::ImageOrientation::Up);
    picture->removeAllTargets();
    purgeIdleFramebuffers();
    return result;
}

std::shared_ptr<FilterFioro::Image> FilterFioro::applyBaseFioroFilterToImage_hue_saturation_brightness(
    const std::shared_ptr<Image>& image, float hue, float saturation, float brightness) {
    auto straight = FilterFioroUtils::inputImageForBHS(image);
    if (!straight) return nullptr;
    auto picture = RastelPicture::initWithCGImage(straight->CGImage());
    if (!picture) return nullptr;
    Stage tail = RastelMake<RastelFilter>();
    picture->addTarget(asInput(tail));
    if (hue != 0 || saturation != 0 || brightness != 0) {
        auto hsb = RastelMake<RastelHSBFilter>();
        // Hue 100 turns by 180 degrees and -50 by -90; with all three values at 0 the stage is
        // left out.
        hsb->rotateHue(hue / 100.0f * 180.0f);
        hsb->adjustSaturation(saturation / 100.0f + 0.9f);
        hsb->adjustBrightness(brightness > 0 ? 1 + brightness / 100.0f : 1 + brightness / 120.0f);
        tail->addTarget(hsb);
        tail = hsb;
    }
    tail->useNextFrameForImageCapture();
    picture->processImage();
    auto result = tail->imageFromCurrentFramebufferWithOrientation(platform::graphics::ImageOrientation::Up);
    picture->removeAllTargets();
    purgeIdleFramebuffers();
    if (!result) return nullptr;
    return FilterFioroUtils::imageForBHS(Image::imageWithCGImage(result->CGImage(), image->scale()));
}

std::shared_ptr<FilterFioro::Image> FilterFioro::applyBaseFioroFilterToImage_blurPower_brightness(
    const std::shared_ptr<Image>& image, float blurPower, float brightness) {
    if (!image || !image->CGImage()) return nullptr;
    auto picture = RastelPicture::initWithCGImage(image->CGImage());
    if (!picture) return nullptr;
    Stage tail = RastelMake<RastelFilter>();
    picture->addTarget(asInput(tail));
    if (brightness != 0) {
        auto exposure = RastelMake<RastelExposureFilter>();
        // Brightness 80 becomes an exposure of 1, and -80 becomes -1.
        exposure->setExposure(brightness / 400.0f * 5.0f);
        tail->addTarget(exposure);
        tail = exposure;
    }
    if (blurPower != 0) {
        auto blur = RastelMake<RastelGaussianBlurFilter>();
        // The radius grows with the square of the power, so low settings stay gentle: 50 gives 25
        // and 100 gives 100. Texel spacing widens with it, to 1.625 and 3.5.
        const float radius = blurPower / 100.0f * blurPower;
        blur->setBlurRadiusInPixels(radius);
        blur->setTexelSpacingMultiplier(1 + radius / 40.0f);
        tail->addTarget(blur);
        tail = blur;
    }
    tail->useNextFrameForImageCapture();
    picture->processImage();
    auto result = tail->imageFromCurrentFramebufferWithOrientation(platform::graphics::ImageOrientation::Up);
    picture->removeAllTargets();
    purgeIdleFramebuffers();
    if (!result) return nullptr;
    // The bitmap went in without being turned upright, so the source's orientation and scale are
    // put back on the result.
    return Image::imageWithCGImage(result->CGImage(), image->scale(), image->imageOrientation());
}
