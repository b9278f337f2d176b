/*
 * Turns the capture session's face metadata into reports for the manager's delegate and boxes on
 * the camera background view. Setup adds a metadata output that calls this object back; the
 * callback filters and converts the faces, hands the records to the delegate and then calls
 * updateFaceLayer for the boxes. A report without a usable face starts a delayed call to
 * performNotDetectedFaceEvent, which the next report with faces cancels. The size limits computed
 * in the callback are read again while drawing, so the callback has to run first. The manager is
 * held weakly and looked up at each use.
 */
#include "camera/SPXCamManagerFaceDetection.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "camera/SPXCamManager.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXCameraViewLayout.h"
#include "platform/capture/CaptureSession.h"
#include "platform/capture/MetadataFaceObject.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/Transform3D.h"
#include "platform/ui/View.h"
#include "skin/SPXSkinManager.h"

namespace {

using platform::capture::MetadataFaceObject;
using platform::dispatch::RunLoop;

constexpr float kPi = 3.14159265358979323846f;
// The delayed call is scheduled and cancelled under this one key; if the two uses differed, a
// returning face would not stop the pending call.
constexpr const char* kFacesGoneSelector = "performNotDetectedFaceEvent";
constexpr std::uint32_t kFaceBoxColorKey = 6;

}  // namespace

SPXCamManagerFaceDetection::SPXCamManagerFaceDetection(std::weak_ptr<SPXCamManager> manager) : manager_(std::move(manager)) {}

// The closure of the delayed call holds a weak pointer and could not reach a destroyed object, but
// the request is filed under this address, so it is withdrawn here.
SPXCamManagerFaceDetection::~SPXCamManagerFaceDetection() { RunLoop::main().cancelPreviousPerformRequests(this); }

SPXCamManagerFaceDetection::Size SPXCamManagerFaceDetection::pictureSize() const {
    auto manager = manager_.lock();
    return manager ? manager->sampleBufferSize() : Size();
}

bool SPXCamManagerFaceDetection::isBackCamera() const {
    return SPXCameraStatusManager::sharedInstance()->devicePositionMode() != 0;
}

bool SPXCamManagerFaceDetection::setupAVFoundationFaceDetection() {
    avfFaceLayers_.clear();
    indexForFaceID_.clear();
    metadataOutput_ = std::make_shared<platform::capture::CaptureMetadataOutput>();
    auto manager = manager_.lock();
    auto session = manager ? manager->captureSession() : nullptr;
    if (session && session->canAddOutput(metadataOutput_)) {
        // weak_from_this is empty until a shared_ptr owns the object, so setup cannot run from the
        // constructor. Reports arrive on the main queue because the handler works on layers and
        // the main run loop.
        metadataOutput_->setMetadataObjectsDelegate_queue(weak_from_this(), platform::dispatch::DispatchQueue::main());
        session->addOutput(metadataOutput_);
        // An output lists its metadata types once it belongs to a session, so addOutput has to
        // come before this query. Without the face type, control falls through to the teardown
        // below, which takes the output out again.
        const auto types = metadataOutput_->availableMetadataObjectTypes();
        if (std::find(types.begin(), types.end(), platform::capture::kAVMetadataObjectTypeFace) != types.end()) {
            metadataOutput_->setMetadataObjectTypes({platform::capture::kAVMetadataObjectTypeFace});
            return true;
        }
    }
    teardownAVFoundationFaceDetection();
    return false;
}

void SPXCamManagerFaceDetection::teardownAVFoundationFaceDetection() {
    if (metadataOutput_) {
        auto manager = manager_.lock();
        if (auto session = manager ? manager->captureSession() : nullptr) session->removeOutput(metadataOutput_);
    }
    metadataOutput_.reset();
    for (auto& [id, layer] : avfFaceLayers_) layer->removeFromSuperlayer();
    avfFaceLayers_.clear();
    indexForFaceID_.clear();
}

// ---- Geometry ----

SPXCamManagerFaceDetection::Rect SPXCamManagerFaceDetection::adjustFaceRectWithMetaBounds_ratio(Rect m, float k) const {
    // Example for a 720 x 1280 picture, k = 1 and bounds x 0.25, y 0.5, width 0.25, height 0.25:
    // the back camera gives left = 1 - 0.5 - 0.25 = 0.25, so the result is (180, 320, 180, 320).
    // The front camera gives left = 0.5, so x is 360.
    const Size size = pictureSize();
    const float W = size.width, H = size.height;
    if (!(k > 0)) k = 1;
    // The sensor's x runs down the portrait picture and its y across it: right to left for the
    // back camera, left to right for the mirrored front camera. Each edge is taken on its own
    // axis, so the rectangle covers the face whatever its shape; mixing the axes is right only
    // for bounds square in pixels and put any other face's box beside and below it.
    const float left = isBackCamera() ? 1 - m.origin.y - m.size.height : m.origin.y;
    return Rect(left * W / k, m.origin.x * H / k, m.size.height * W / k, m.size.width * H / k);
}

SPXCamManagerFaceDetection::Rect SPXCamManagerFaceDetection::normalizedFaceRect(Rect rect) const {
    const Size size = pictureSize();
    // Once the manager is gone pictureSize is zero, and the result is an empty rectangle instead
    // of a division by zero. The negated tests catch NaN too.
    if (!(size.width > 0) || !(size.height > 0)) return Rect();
    return Rect(rect.origin.x / size.width, rect.origin.y / size.height, rect.size.width / size.width,
                rect.size.height / size.height);
}

float SPXCamManagerFaceDetection::adjustAngleWithMetaAngle(float angle) const {
    // Back camera: 270 becomes 0, and results may be negative (0 gives -270). The front camera
    // turns the other way and wraps: 300 gives -30, then 330.
    if (isBackCamera()) return angle - 270;
    float turned = 270 - angle;
    if (turned < 0) turned += 360;
    return turned;
}

// ---- Reports ----

void SPXCamManagerFaceDetection::captureOutput_didOutputMetadataObjects_fromConnection(
    const std::shared_ptr<platform::capture::CaptureOutput>&, const MetadataObjects& objects,
    const std::shared_ptr<platform::capture::CaptureConnection>&) {
    auto manager = manager_.lock();
    if (!manager) return;
    const Size size = pictureSize();
    // Both limits start afresh with each report. Despite its name, detectedFaceMaxWidth_ is a
    // lower limit: for a picture 720 wide it is 90, and a narrower face is skipped.
    detectedBigHeadSize_ = Size();
    detectedFaceMaxWidth_ = size.width * 0.125f;
    if (manager->enterBackgroundMode() || manager->capturePaused()) return;

    std::weak_ptr<SPXCamManagerFaceDetection> weak = weak_from_this();
    auto scheduleFacesGone = [this, weak] {
        // Replaces a pending call instead of adding a second one, so the delay counts from the
        // latest report without a usable face.
        RunLoop::main().cancelPreviousPerformRequests(this, kFacesGoneSelector);
        RunLoop::main().performAfterDelay(this, kFacesGoneSelector, [weak] {
            if (auto self = weak.lock()) self->performNotDetectedFaceEvent();
        }, kFacesGoneDelay);
    };
    if (objects.empty()) {
        scheduleFacesGone();
        return;
    }
    RunLoop::main().cancelPreviousPerformRequests(this, kFacesGoneSelector);

    const std::size_t walked = std::min<std::size_t>(objects.size(), kMaxFaces);
    int count = 0;
    int largest = 0;
    float largestWidth = 0;
    for (std::size_t i = 0; i < walked; ++i) {
        const auto& object = objects[i];
        const Rect r = adjustFaceRectWithMetaBounds_ratio(object->bounds(), 1.0f);
        if (r.size.width < detectedFaceMaxWidth_) continue;
        // The comparison is with the widest face so far, so order matters: widths 300, 95, 350
        // drop the 95 (below 100), while 95, 300 keeps both. A single face skips this test and
        // leaves detectedBigHeadSize_ at zero.
        if (walked >= 2) {
            if (r.size.width > detectedBigHeadSize_.width) {
                detectedBigHeadSize_ = r.size;
            } else if (r.size.width < detectedBigHeadSize_.width / 3) {
                continue;
            }
        }
        auto face = std::dynamic_pointer_cast<MetadataFaceObject>(object);
        // Indexed by count, not i, so skipped faces leave no gaps; count cannot pass walked, which
        // is capped at the array's size.
        SPXFaceDetectInfo& record = faceDetectInfo_[count];
        record.rect = normalizedFaceRect(r);
        record.rollAngle = adjustAngleWithMetaAngle(face ? face->rollAngle() : 0);
        record.yawAngle = face ? face->yawAngle() : 0;
        if (record.rect.size.width > largestWidth) {
            largestWidth = record.rect.size.width;
            largest = count;
        }
        ++count;
    }
    applyFaceFeature_ = faceDetectInfo_[largest];
    if (count == 0) {
        scheduleFacesGone();
    } else if (auto delegate = manager->cameraManagerDelegate()) {
        delegate->cameraManager_didDetectedFace_faceCount(manager.get(), faceDetectInfo_, count);
    }
    updateFaceLayer(&objects);
}

void SPXCamManagerFaceDetection::performNotDetectedFaceEvent() {
    faceDetect_ = false;
    auto manager = manager_.lock();
    if (manager) {
        if (auto delegate = manager->cameraManagerDelegate())
            delegate->cameraManager_didNotDetectedFace_faceCount(manager.get(), applyFaceFeature_, 0);
    }
    updateFaceLayer(nullptr);
}

void SPXCamManagerFaceDetection::clearFaceInfo(bool force) {
    for (auto& [id, layer] : avfFaceLayers_) layer->removeFromSuperlayer();
    avfFaceLayers_.clear();
    indexForFaceID_.clear();
    faceDetect_ = false;
    auto manager = manager_.lock();
    if (!manager) return;
    if (auto delegate = manager->cameraManagerDelegate())
        delegate->cameraManager_didNotDetectedFace_faceCount(manager.get(), applyFaceFeature_, force ? 0 : 50);
}

// ---- Boxes ----

void SPXCamManagerFaceDetection::updateFaceLayer(const MetadataObjects* objects) {
    using platform::ui::Transaction;
    Transaction::begin();
    // Without this, moving a layer would start an implicit animation and the boxes would trail
    // behind the faces. The explicit fade added below still runs.
    Transaction::setDisableActions(true);
    std::set<int> removal;
    // Starts with each box on screen; a face in the report takes its id out, and a face that is
    // too small puts it back.
    for (const auto& [id, layer] : avfFaceLayers_) removal.insert(id);

    if (objects) {
        auto manager = manager_.lock();
        auto background = manager ? manager->cameraBackgroundView() : nullptr;
        const Size size = pictureSize();
        auto status = SPXCameraStatusManager::sharedInstance();
        std::uint32_t ratio = status->getCameraPreviewRatio();
        const std::uint32_t unreplaced = ratio;
        if (ratio == 0) ratio = 1;
        const Rect preview = SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(ratio);
        // Picture pixels per unit of the preview: 1280 over a preview 640 high gives 2. Dividing
        // by it brings faces into view coordinates.
        const float k = preview.size.height > 0 ? size.height / preview.size.height : 1;
        const Rect liveFrame = SPXCameraViewLayout::liveFilterViewFrameForCameraPreviewRatio(unreplaced);

        for (const auto& object : *objects) {
            auto face = std::dynamic_pointer_cast<MetadataFaceObject>(object);
            const int id = face ? face->faceID() : 0;
            removal.erase(id);
            auto& layer = avfFaceLayers_[id];
            if (!layer) {
                layer = platform::ui::Layer::layer();
                layer->setBorderWidth(1.0f);
                layer->setBorderColor(SPXSkinManager::colorFromColorKey(kFaceBoxColorKey));
                layer->setCornerRadius(5.0f);
                if (background) background->layer()->addSublayer(layer);
                // Runs once per new box, so a face that keeps its id does not flash again. The
                // layer's own opacity stays 1; keeping the finished animation with fill mode Both
                // is what holds the box invisible after two seconds.
                auto fade = platform::ui::BasicAnimation::animationWithKeyPath("opacity");
                fade->setFromValue(1.0);
                fade->setToValue(0.0);
                fade->setDuration(2.0);
                fade->setRemovedOnCompletion(false);
                fade->setFillMode(platform::ui::FillMode::Both);
                fade->setAdditive(false);
                layer->addAnimation_forKey(fade, "opacityOUT");
            }
            Rect r = adjustFaceRectWithMetaBounds_ratio(object->bounds(), k);
            if (r.size.width < detectedFaceMaxWidth_ / k) {
                removal.insert(id);
            } else if (objects->size() >= 2) {
                if (r.size.width > detectedBigHeadSize_.width) {
                    detectedBigHeadSize_ = r.size;
                } else if (r.size.width < detectedBigHeadSize_.width / k / 3) {
                    removal.insert(id);
                }
            }
            if (liveFrame.origin.x < 0) r.origin.x += liveFrame.origin.x;
            // A layer's frame is derived from its transform, so the rotation of the previous
            // report must be cleared before setFrame and applied again after it.
            layer->setTransform(platform::ui::Transform3D::identity());
            // Gives the box a 3:4 shape about the same centre: 90 x 160 has inset 20 and becomes
            // 90 x 120, while 90 x 100 has inset -10 and grows to 120.
            const float inset = (r.size.height - 4.0f / 3.0f * r.size.width) / 2;
            layer->setFrame(Rect(r.origin.x, r.origin.y + inset, r.size.width, r.size.height - 2 * inset));
            if (face && face->hasRollAngle()) {
                layer->setTransform(platform::ui::Transform3D::makeRotation(adjustAngleWithMetaAngle(face->rollAngle()) * kPi / 180, 0, 0, 1));
            }
        }
    }
    for (int id : removal) {
        if (auto it = avfFaceLayers_.find(id); it != avfFaceLayers_.end()) {
            it->second->removeFromSuperlayer();
            avfFaceLayers_.erase(it);
        }
        indexForFaceID_.erase(id);
    }
    Transaction::commit();
}
