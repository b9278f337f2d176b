/*
 * Runs retouch renders and tone passes for the editor on one serial queue, and translates between
 * canvas points and image pixels for the engine's face calls. setImage fixes the pixel size that
 * renders and rectangle mapping depend on, so it has to come before them, as does setFitImageSize
 * for the mapping. A retouch render stores its result in beautyAppliedImage_, which later touch
 * renders, tone passes and saves read; a tone pass hands its result to the completion without
 * storing it. stateMutex_ guards that image and the two waiting-request slots.
 */
#include "beauty/SPXImageBeautyHelper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "editkit/SPXOperationModel.h"
#include "foundation/SPXUtility+TempImage.h"
#include "platform/dispatch/BlockOperation.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "stats/TapsyTracker.h"

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {

// The engine's record from a model: levels, and a malloc'ed copy of the touches (the engine
// frees it).
_Operation operationFromModel(const SPXOperationModel* model) {
    _Operation op{};
    if (!model) return op;
    for (int type = 0; type < SPXOperationModel::kOperationTypeCount; ++type) {
        op.leftLevels[type] = model->getLeftLevelForOperationType(type);
        op.rightLevels[type] = model->getRightLevelForOperationType(type);
    }
    const auto& touches = model->touches();
    if (!touches || touches->empty()) return op;
    op.touchParamsType = model->touchParamsType();
    op.touches = static_cast<_Touch*>(std::malloc(touches->size() * sizeof(_Touch)));
    // touchCount is still 0 here, so a failed allocation leaves a record with levels but no
    // touches, and it renders as one without strokes.
    if (!op.touches) return op;
    op.touchCount = static_cast<std::int32_t>(touches->size());
    for (std::size_t i = 0; i < touches->size(); ++i) {
        const auto& t = (*touches)[i];
        // A null entry becomes a zeroed touch instead of being skipped, so the array holds exactly
        // touchCount filled entries in the model's order.
        op.touches[i] = t ? _Touch{t->x(), t->y(), t->radius(), t->power(), t->index()} : _Touch{};
    }
    return op;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. Adding 0.5 and truncating would turn
// -2.5 into -2.
int roundHalfAway(float v) { return static_cast<int>(v < 0 ? std::ceil(v - 0.5f) : std::floor(v + 0.5f)); }

// The fraction is dropped, not rounded, so 67.5 gives 67. The range tests come before the cast
// because converting a float outside int's range is undefined.
int clampByte(float v) { return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v)); }

}  // namespace

SPXImageBeautyHelper::SPXImageBeautyHelper(Size canvasSize)
    : canvasSize_(canvasSize), operationQueue_(std::make_shared<platform::dispatch::OperationQueue>()) {
    // One operation at a time, with retouch and tone requests sharing the queue: a tone pass added
    // after a render reads the image that render stored.
    operationQueue_->setMaxConcurrentOperationCount(1);
    operationQueue_->setName("SPXImageBeautyHelper");
}

// Queued blocks hold the helper weakly, but a running one locks that reference while it works. If
// the owner lets go meanwhile, the destructor runs on the queue's thread when the block drops the
// last reference.
SPXImageBeautyHelper::~SPXImageBeautyHelper() {
    operationQueue_->cancelAllOperations();
    // A render still running holds the engine lock; these wait for it.
    BeautyEngineReleaseFaceDetect();
    BeautyEngineSetImage(nullptr, 0, 0, 0, 0, 0);
}

std::string SPXImageBeautyHelper::cascadeDirectory() const {
    if (!cascadeDirectory_.empty()) return cascadeDirectory_;
    auto bundle = platform::foundation::Bundle::mainBundle();
    return bundle ? bundle->resourcePath() + "/cosmetic.bundle/harr_files" : std::string();
}

void SPXImageBeautyHelper::setCascadeDirectoryForTesting(std::string directory) {
    cascadeDirectory_ = std::move(directory);
}

void SPXImageBeautyHelper::setUndoBufferLimit(int limit) { BeautyEngineSetUndoLimit(limit); }

bool SPXImageBeautyHelper::initFaceDetect() {
    const std::string directory = cascadeDirectory();
    const int code = BeautyEngineInitFaceDetect(directory.c_str());
    lastRecognitionCode_ = code;
    if (code == 0) return true;
    // One line naming the file that is missing or could not be read.
    std::string culprit;
    // Codes 3, 5 and 6 select the eye, face and mouth files. Code 3 fits both eye files, so a
    // missing one outranks one that is merely present: with the left there and the right gone, the
    // left is noted first, then replaced by the right. With any other code the culprit stays empty
    // and the folder is logged instead.
    for (const char* name : {"snapora_lefteye_v1", "snapora_righteye_v1", "snapora_face_v1", "snapora_mouth_v1"}) {
        std::error_code ec;
        const auto path = std::filesystem::path(directory) / name;
        // The error_code overload does not throw; a path that cannot be examined counts as
        // missing.
        const bool isMissing = !std::filesystem::is_regular_file(path, ec);
        const std::string_view n(name);
        const bool isFace = n.find("face") != n.npos, isMouth = n.find("mouth") != n.npos;
        const bool wanted = (code == 3 && !isFace && !isMouth) || (code == 5 && isFace) || (code == 6 && isMouth);
        if (wanted && (isMissing || culprit.empty())) {
            culprit = path.string() + (isMissing ? " is missing" : " could not be read");
            if (isMissing) break;
        }
    }
    platform::foundation::log("SPXImageBeautyHelper: face detection unavailable: " +
                              (culprit.empty() ? directory : culprit));
    return false;
}

void SPXImageBeautyHelper::releaseFaceDetect() { BeautyEngineReleaseFaceDetect(); }

bool SPXImageBeautyHelper::faceRecognize() {
    bool found = false;
    if (initFaceDetect()) {
        lastRecognitionCode_ = BeautyEngineRecognizeFace();
        found = lastRecognitionCode_ == 0;
    }
    TapsyTracker::didClickWithAreaId_action("bty_frr", found ? "facesuccess" : "facefailed");
    return found;
}

_facePosition SPXImageBeautyHelper::facePosition() {
    _tagCOEFFECTRect face{}, rightEye{}, leftEye{}, chin{}, mouth{};
    if (BeautyEngineFacePosition(&face, &rightEye, &leftEye, &chin, &mouth) != 0) return _facePosition{};
    // The engine call takes the right eye before the left, while _facePosition lists the left
    // first, hence the changed order.
    return {applyScreenSize(face), applyScreenSize(leftEye), applyScreenSize(rightEye), applyScreenSize(chin),
            applyScreenSize(mouth)};
}

void SPXImageBeautyHelper::setFaceRecognize(const _facePosition& position) { setFaceRecognize_scale(position, 1.0f); }

void SPXImageBeautyHelper::setFaceRecognize_scale(const _facePosition& position, float scale) {
    const _tagCOEFFECTRect face = applyImageSize_scale(position.face, scale);
    const _tagCOEFFECTRect e1 = applyImageSize_scale(position.lEye, scale);
    const _tagCOEFFECTRect e2 = applyImageSize_scale(position.rEye, scale);
    const _tagCOEFFECTRect chin = applyImageSize_scale(position.chin, scale);
    const _tagCOEFFECTRect mouth = applyImageSize_scale(position.mouth, scale);
    // The eye further right in the image (seen from the mouth) goes into the right-eye slot,
    // whichever marker the user moved there.
    const float lhs = float(e1.x - e2.x) * float(mouth.y - e1.y);
    const float rhs = float(e1.y - e2.y) * float(mouth.x - e1.x);
    const bool firstIsRight = lhs > rhs;
    const _tagCOEFFECTRect& rightSlot = firstIsRight ? e1 : e2;
    const _tagCOEFFECTRect& leftSlot = firstIsRight ? e2 : e1;
    BeautyEngineSetFace(&face, &rightSlot, &leftSlot, &chin, &mouth);
}

// The margin that centres the fitted image on the canvas: a 320 x 240 image on a 320 x 480 canvas
// starts at (0, 120). Both mapping directions use it, so they stay inverses of each other.
Point SPXImageBeautyHelper::offsetForFaceLayerOrigin() const {
    return {(canvasSize_.width - fitImageSize_.width) * 0.5f, (canvasSize_.height - fitImageSize_.height) * 0.5f};
}

// Engine pixels to canvas points. With a 640 x 480 pixel image fitted to 320 x 240 on a 320 x 480
// canvas, (100, 60, 80, 40) becomes (50, 150, 40, 20). Before an image is set the pixel size is
// zero, and the answer is a zero rectangle instead of a division by zero.
Rect SPXImageBeautyHelper::applyScreenSize(const _tagCOEFFECTRect& rect) const {
    const Point offset = offsetForFaceLayerOrigin();
    const float pixelWidth = imageSize_.width * imageScale_, pixelHeight = imageSize_.height * imageScale_;
    if (pixelWidth <= 0 || pixelHeight <= 0) return Rect{};
    const float sx = fitImageSize_.width / pixelWidth, sy = fitImageSize_.height / pixelHeight;
    return Rect(offset.x + rect.x * sx, offset.y + rect.y * sy, rect.width * sx, rect.height * sy);
}

// The way back from canvas points to engine pixels, with every value also multiplied by s. In the
// same setup (50, 150, 40, 20) at scale 1 gives (100, 60, 80, 40) again; fractions are cut off
// towards zero. Without the special case below, a zero rectangle would land at y = -240 there.
_tagCOEFFECTRect SPXImageBeautyHelper::applyImageSize_scale(const Rect& r, float s) const {
    if (fitImageSize_.width <= 0 || fitImageSize_.height <= 0) return _tagCOEFFECTRect{};
    const Point o = offsetForFaceLayerOrigin();
    // The zero rectangle is taken at the offset, so it stays at the origin.
    const bool zero = r.origin.x == 0 && r.origin.y == 0 && r.size.width == 0 && r.size.height == 0;
    const float x = zero ? o.x : r.origin.x, y = zero ? o.y : r.origin.y;
    const float pixelWidth = imageSize_.width * imageScale_, pixelHeight = imageSize_.height * imageScale_;
    return {static_cast<std::int32_t>(s * (x - o.x) * pixelWidth / fitImageSize_.width),
            static_cast<std::int32_t>(s * (y - o.y) * pixelHeight / fitImageSize_.height),
            static_cast<std::int32_t>(s * r.size.width * pixelWidth / fitImageSize_.width),
            static_cast<std::int32_t>(s * r.size.height * pixelHeight / fitImageSize_.height)};
}

int SPXImageBeautyHelper::setImage(const ImagePtr& image) {
    if (!image) return 0;
    const Size size = image->size();
    const float scale = image->scale();
    const int width = static_cast<int>(size.width * scale), height = static_cast<int>(size.height * scale);
    if (width <= 0 || height <= 0) {
        platform::foundation::log("SPXImageBeautyHelper: refusing an image of zero size");
        return 1;
    }
    Bytes pixels = bitmapFromImage_alphaPremultiply(image, false);
    if (pixels.size() != std::size_t(width) * height * 4) {
        platform::foundation::log("SPXImageBeautyHelper: the image's pixels could not be read");
        return 1;
    }
    // Stored only after the checks, so a refused image leaves the previous size in force. The size
    // stays in points and the scale apart; their product is the pixel size that renders and face
    // mapping use. Both are replaced even if the engine then answers with an error.
    imageSize_ = size;
    imageScale_ = scale;
    return BeautyEngineSetImage(pixels.data(), width, height, width * 4, 0, 0);
}

SPXImageBeautyHelper::ImagePtr SPXImageBeautyHelper::process_withOutImage_withTouchCached(_Operation operation,
                                                                                      const ImagePtr& outImage,
                                                                                      bool touchCached) {
    const int width = static_cast<int>(imageSize_.width * imageScale_);
    const int height = static_cast<int>(imageSize_.height * imageScale_);
    Bytes buffer;
    if (outImage) buffer = bitmapFromImage_alphaPremultiply(outImage, false);
    // The engine is told width, height and a row of width * 4 bytes, so the buffer must have
    // exactly that size. An absent image, or one of other dimensions, is replaced by zeros. The
    // max calls keep a negative size from turning into a huge unsigned one.
    if (buffer.size() != std::size_t(std::max(width, 0)) * std::max(height, 0) * 4)
        buffer.assign(std::size_t(std::max(width, 0)) * std::max(height, 0) * 4, 0);
    const int code = BeautyEngineApplyOperations(&operation, buffer.data(), touchCached ? 1 : 0, width, height, width * 4);
    // The engine owns the touches whatever it answered.
    if (operation.touches && operation.touchCount >= 1) std::free(operation.touches);
    if (code != 0 || width <= 0 || height <= 0) return nullptr;
    return imageWithBits_size_scale_alphaPremultiply(buffer, imageSize_, imageScale_, false);
}

// The caller must hold stateMutex_. The exchange settles the race with the queue: if the block has
// already set the flag, the request is running or done and the answer is -1. That keeps "nothing
// was waiting" apart from a cancelled request with a count of 0. The slot is emptied first, so a
// second call also answers -1.
int SPXImageBeautyHelper::cancelPending(Pending& pending) {
    auto taken = pending.taken;
    pending.taken.reset();
    if (!taken || taken->exchange(true)) return -1;
    if (auto operation = pending.operation.lock()) operation->cancel();
    return pending.touchRequestCount;
}

void SPXImageBeautyHelper::applyFilterForOpertion_touchCached_completionBlock(const ModelPtr& model, bool touchCached,
                                                                               RenderCompletion completion) {
    // The render works from a copy made at the time of the request; a null model becomes a default
    // one. The weak reference below comes from shared_from_this, so the helper must be owned by a
    // shared_ptr.
    auto copy = model ? model->copy() : std::make_shared<SPXOperationModel>();
    auto taken = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<SPXImageBeautyHelper> weakSelf =
        std::static_pointer_cast<SPXImageBeautyHelper>(shared_from_this());
    auto operation = platform::dispatch::BlockOperation::make([weakSelf, copy, taken, touchCached, completion]() {
        if (taken->exchange(true)) return;  // cancelled while waiting
        const int touchRequestCount = copy->touchRequestCount();
        ImagePtr rendered;
        if (auto self = weakSelf.lock()) {
            _Operation op = operationFromModel(copy.get());
            // Only strokes are rendered on top of the last applied image. Without touches no image
            // is passed, and the engine gets a zeroed buffer.
            const ImagePtr outImage = op.touchCount >= 1 ? self->beautyAppliedImage() : nullptr;
            rendered = self->process_withOutImage_withTouchCached(op, outImage, touchCached);
            // A failed render leaves the previous applied image in place, though the completion
            // still gets nil.
            if (rendered) self->setBeautyAppliedImage(rendered);
        }
        if (completion)
            platform::dispatch::DispatchQueue::main()->async(
                [completion, rendered, touchRequestCount]() { completion(rendered, touchRequestCount); });
    });
    {
        std::lock_guard<std::mutex> guard(stateMutex_);
        // The replaced request's touch count is dropped here. A caller that wants to carry those
        // strokes on has to call cancelQueuedRetouch before making the new request.
        cancelPending(waitingRetouch_);
        waitingRetouch_ = {operation, taken, copy->touchRequestCount()};
    }
    // Added after the lock is released: the block takes stateMutex_ itself through
    // beautyAppliedImage, and the mutex is not recursive.
    operationQueue_->addOperation(operation);
}

void SPXImageBeautyHelper::applyFilterWithIndex_completionBlock(unsigned, RenderCompletion completion) {
    // Goes through the retouch path with a fresh model, so it too replaces a waiting retouch
    // request.
    applyFilterForOpertion_touchCached_completionBlock(std::make_shared<SPXOperationModel>(), false,
                                                       std::move(completion));
}

int SPXImageBeautyHelper::cancelQueuedRetouch() {
    std::lock_guard<std::mutex> guard(stateMutex_);
    return std::max(0, cancelPending(waitingRetouch_));
}

bool SPXImageBeautyHelper::waitUntilAllOperationsAreFinished(double timeoutSeconds) {
    return operationQueue_->waitUntilAllOperationsAreFinished(timeoutSeconds);
}

void SPXImageBeautyHelper::saveBeautyAppliedImage_completionBlock(unsigned index, ImageCompletion completion) {
    std::weak_ptr<SPXImageBeautyHelper> weakSelf =
        std::static_pointer_cast<SPXImageBeautyHelper>(shared_from_this());
    // The wait can last until its time limit, so it is kept off the calling thread. It covers tone
    // passes as well as renders. On a timeout the image that is current at that moment is saved.
    // The completion also runs, with nil, when the helper is gone or no image was applied.
    platform::dispatch::DispatchQueue::global()->async([weakSelf, index, completion]() {
        ImagePtr image;
        if (auto self = weakSelf.lock()) {
            if (!self->waitUntilAllOperationsAreFinished())
                platform::foundation::log("SPXImageBeautyHelper: renders still running when saving the base image");
            image = self->beautyAppliedImage();
            // A failed write is logged by the writer; the completion still gets the image.
            if (image) SPXUtility::createBeautySourceImage_index(image, static_cast<long>(index));
        }
        if (completion) platform::dispatch::DispatchQueue::main()->async([completion, image]() { completion(image); });
    });
}

SPXImageBeautyHelper::ImagePtr SPXImageBeautyHelper::image_tone_saturation_contrast(const ImagePtr& image, float tone,
                                                                                  float saturation,
                                                                                  float contrast) const {
    if (!image) return nullptr;
    // Neutral settings hand back the same object, with its own scale, and skip the pixel loop.
    if (contrast == 1 && saturation == 1 && tone == 0) return image;
    Bytes pixels = bitmapFromImage_alphaPremultiply(image, false);
    const Size size = image->size();
    const int width = static_cast<int>(size.width * image->scale());
    const int height = static_cast<int>(size.height * image->scale());
    if (width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * height * 4) return nullptr;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // Bytes are blue, green, red, alpha.
        int rgb[3] = {pixels[i + 2], pixels[i + 1], pixels[i]};
        // Contrast spreads values around mid-grey: at 1.5, 200 becomes 237 and 100 becomes 87.
        // Clamping here keeps the mean below within byte range.
        for (int& v : rgb) v = std::clamp(roundHalfAway(contrast * (static_cast<float>(v) - 127.5f)) + 128, 0, 255);
        // Saturation moves each channel away from or towards the pixel's mean. For (200, 100, 60)
        // the mean is 120, so 1.5 gives (240, 90, 30) and 0 gives grey.
        const int mean = (rgb[0] + rgb[1] + rgb[2]) / 3;
        for (int& v : rgb) v = clampByte(mean + saturation * static_cast<float>(v - mean));
        // Warming lowers green and, twice as fast, blue; cooling lowers red twice as fast as
        // green. At 0.25, (240, 90, 30) becomes (240, 67, 15); at -0.25 it becomes (120, 67, 30).
        // Beyond 0.5 either way the doubled factor turns negative and that channel clamps to 0.
        // Alpha is left alone.
        if (tone > 0) {
            rgb[1] = clampByte((1 - tone) * static_cast<float>(rgb[1]));
            rgb[2] = clampByte((1 - 2 * tone) * static_cast<float>(rgb[2]));
        } else {
            rgb[0] = clampByte((2 * tone + 1) * static_cast<float>(rgb[0]));
            rgb[1] = clampByte((tone + 1) * static_cast<float>(rgb[1]));
        }
        pixels[i + 2] = static_cast<std::uint8_t>(rgb[0]);
        pixels[i + 1] = static_cast<std::uint8_t>(rgb[1]);
        pixels[i] = static_cast<std::uint8_t>(rgb[2]);
    }
    // The result is measured in pixels at scale 1, so a 100 x 100 point image at scale 2 comes
    // back as 200 x 200 points.
    return imageWithBits_size_scale_alphaPremultiply(pixels, Size{float(width), float(height)}, 1, false);
}

void SPXImageBeautyHelper::applyToneFilter_saturation_contrast_completionBlock(float tone, float saturation,
                                                                                float contrast,
                                                                                ImageCompletion completion) {
    std::unique_lock<std::mutex> guard(stateMutex_);
    // Done before the neutral check too, so a waiting pass with older settings cannot report after
    // the neutral answer. A pass already running still reports.
    cancelPending(waitingTone_);
    if (contrast == 1 && saturation == 1 && tone == 0) {
        const ImagePtr image = beautyAppliedImage_;
        // Neutral settings answer at once on the calling thread, without waiting for queued
        // renders. The lock goes first because the completion may call back into the helper.
        guard.unlock();
        if (completion) completion(image);
        return;
    }
    auto taken = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<SPXImageBeautyHelper> weakSelf =
        std::static_pointer_cast<SPXImageBeautyHelper>(shared_from_this());
    // The block needs its own operation to ask whether it was cancelled. A weak reference avoids a
    // cycle in which the operation would keep itself alive; it is filled in below, before the
    // operation is queued.
    auto weakOperation = std::make_shared<std::weak_ptr<platform::dispatch::Operation>>();
    auto operation = platform::dispatch::BlockOperation::make(
        [weakSelf, weakOperation, taken, tone, saturation, contrast, completion]() {
            if (taken->exchange(true)) return;  // cancelled while waiting
            ImagePtr toned;
            if (auto self = weakSelf.lock())
                toned = self->image_tone_saturation_contrast(self->beautyAppliedImage(), tone, saturation, contrast);
            // Cancelled while running: reported, with nil.
            auto op = weakOperation->lock();
            // cancelPending leaves a running pass alone, so this catches a cancel made through the
            // queue or the operation itself, such as cancelAllOperations.
            if (op && op->isCancelled()) toned = nullptr;
            if (completion)
                platform::dispatch::DispatchQueue::main()->async([completion, toned]() { completion(toned); });
        });
    *weakOperation = operation;
    waitingTone_ = {operation, taken, 0};
    guard.unlock();
    operationQueue_->addOperation(operation);
}

SPXImageBeautyHelper::ImagePtr SPXImageBeautyHelper::applyToneFilter_tone_saturation_contrast(const ImagePtr& image,
                                                                                            float tone,
                                                                                            float saturation,
                                                                                            float contrast) {
    // Must not be called from a block on the render queue, which would be waiting for itself. A
    // timeout is only logged, and the toning goes ahead.
    if (!waitUntilAllOperationsAreFinished())
        platform::foundation::log("SPXImageBeautyHelper: renders still running when toning");
    return image_tone_saturation_contrast(image, tone, saturation, contrast);
}

// Takes stateMutex_, so code already holding it has to read the field directly, as the neutral
// tone path does.
SPXImageBeautyHelper::ImagePtr SPXImageBeautyHelper::beautyAppliedImage() const {
    std::lock_guard<std::mutex> guard(stateMutex_);
    return beautyAppliedImage_;
}

// Sets the base for later touch renders, tone passes and saves. A render still running replaces it
// again when it succeeds.
void SPXImageBeautyHelper::setBeautyAppliedImage(ImagePtr image) {
    std::lock_guard<std::mutex> guard(stateMutex_);
    beautyAppliedImage_ = std::move(image);
}
