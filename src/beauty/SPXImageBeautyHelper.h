// SPXImageBeautyHelper: the editor's bridge to the beauty engine, the engine's only user. It
// turns images into engine buffers and back, maps face rectangles between engine pixels and
// canvas points, turns an SPXOperationModel into the engine's record, renders one request at a
// time on its serial queue (completions on the main queue) and applies tone, saturation and
// contrast with its own pixel loop.
//
// Made by the editor with the canvas size and kept for the editor's life; driven by the beauty
// screens on the main thread. Rules a caller must not miss:
// - A new retouch request cancels the retouch request still waiting (never a running one, never
//   a tone pass); a new tone pass cancels the waiting tone pass only. A cancelled request's
//   completion is never called.
// - setImage, the face calls and setUndoBufferLimit reach the engine on the caller's thread and
//   wait for a render that is running.
// - A render without an image, or after the bridge is gone, completes with nil.
// Tests: tests/beauty/SPXImageBeautyHelperTest.cpp
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "beauty/engine/BeautyEngine.h"
#include "filters/SPXFilterHelper.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

namespace platform::dispatch {
class OperationQueue;
class Operation;
}  // namespace platform::dispatch

class SPXOperationModel;

// Five face rectangles in canvas points, left and right as seen in the image.
struct _facePosition {
    platform::graphics::Rect face;
    platform::graphics::Rect lEye;
    platform::graphics::Rect rEye;
    platform::graphics::Rect chin;
    platform::graphics::Rect mouth;
};

class SPXImageBeautyHelper : public platform::foundation::Object, public SPXFilterHelper {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using ModelPtr = std::shared_ptr<SPXOperationModel>;
    // The rendered image (nil when none) and the model's touchRequestCount.
    using RenderCompletion = std::function<void(ImagePtr image, int touchRequestCount)>;
    using ImageCompletion = std::function<void(ImagePtr image)>;

    // initWithCanvasSize:
    explicit SPXImageBeautyHelper(platform::graphics::Size canvasSize);
    ~SPXImageBeautyHelper() override;
    std::string className() const override { return "SPXImageBeautyHelper"; }

    // The folder the cascades are loaded from ("cosmetic.bundle/harr_files" of the main bundle
    // unless a test sets another).
    std::string cascadeDirectory() const;
    void setCascadeDirectoryForTesting(std::string directory);

    void setUndoBufferLimit(int limit);
    bool initFaceDetect();
    void releaseFaceDetect();
    // Loads the detector and detects; records "bty_frr" with "facesuccess" or "facefailed".
    bool faceRecognize();
    // The engine's code of the last faceRecognize (its loading code when the cascades failed).
    int lastRecognitionCode() const { return lastRecognitionCode_; }
    // Five zero rectangles when the engine has no face.
    _facePosition facePosition();
    void setFaceRecognize(const _facePosition& position);
    void setFaceRecognize_scale(const _facePosition& position, float scale);
    platform::graphics::Point offsetForFaceLayerOrigin() const;
    platform::graphics::Rect applyScreenSize(const _tagCOEFFECTRect& rect) const;
    _tagCOEFFECTRect applyImageSize_scale(const platform::graphics::Rect& rect, float scale) const;

    // nil changes nothing (0); a zero-sized image is refused (1, logged); else the engine's code.
    int setImage(const ImagePtr& image);
    // One render on the calling thread; the record's touches are freed by the engine.
    ImagePtr process_withOutImage_withTouchCached(_Operation operation, const ImagePtr& outImage, bool touchCached);
    void applyFilterForOpertion_touchCached_completionBlock(const ModelPtr& model, bool touchCached,
                                                            RenderCompletion completion);
    void applyFilterWithIndex_completionBlock(unsigned index, RenderCompletion completion);
    // Cancels the retouch request that is waiting, if any, and answers its model's
    // touchRequestCount (0 when none was waiting), so the caller can carry its strokes on.
    int cancelQueuedRetouch();
    // On a global queue: waits for the render queue, writes beautyAppliedImage as base image
    // `index` in Caches/beautyTemp, then calls the block on the main queue with it.
    void saveBeautyAppliedImage_completionBlock(unsigned index, ImageCompletion completion);
    // Tone t (warm > 0, cool < 0), saturation s and contrast c; the same image when neutral.
    ImagePtr image_tone_saturation_contrast(const ImagePtr& image, float tone, float saturation, float contrast) const;
    void applyToneFilter_saturation_contrast_completionBlock(float tone, float saturation, float contrast,
                                                             ImageCompletion completion);
    // Waits for the render queue, then tones the given image on the calling thread.
    ImagePtr applyToneFilter_tone_saturation_contrast(const ImagePtr& image, float tone, float saturation,
                                                      float contrast);
    // Waits (bounded) until every queued request has run.
    bool waitUntilAllOperationsAreFinished(double timeoutSeconds = 30);

    ImagePtr beautyAppliedImage() const;
    void setBeautyAppliedImage(ImagePtr image);
    platform::graphics::Size canvasSize() const { return canvasSize_; }
    platform::graphics::Size fitImageSize() const { return fitImageSize_; }
    void setFitImageSize(platform::graphics::Size size) { fitImageSize_ = size; }
    platform::graphics::Size imageSize() const { return imageSize_; }
    platform::graphics::CGFloat imageScale() const { return imageScale_; }
    const std::shared_ptr<platform::dispatch::OperationQueue>& operationQueue() const { return operationQueue_; }

private:
    enum class RequestKind { Retouch, Tone };
    // A queued request: its operation and the flag that whoever takes it first (the queue to run
    // it, or a cancellation) sets, so a request is either run or cancelled, never both.
    struct Pending {
        std::weak_ptr<platform::dispatch::Operation> operation;
        std::shared_ptr<std::atomic<bool>> taken;
        int touchRequestCount = 0;
    };
    // Cancels the waiting request of a kind; answers its touch request count, or -1 for none.
    int cancelPending(Pending& pending);

    platform::graphics::Size canvasSize_;
    platform::graphics::Size fitImageSize_{};
    platform::graphics::Size imageSize_{};
    platform::graphics::CGFloat imageScale_ = 1;
    std::string cascadeDirectory_;
    std::atomic<int> lastRecognitionCode_{0};
    mutable std::mutex stateMutex_;
    ImagePtr beautyAppliedImage_;
    Pending waitingRetouch_;
    Pending waitingTone_;
    std::shared_ptr<platform::dispatch::OperationQueue> operationQueue_;
};
