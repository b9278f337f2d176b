/*
 * Turns the faces of a captured frame into metadata objects and passes them to a delegate on the
 * queue given with it. For each frame the code decides under outputMutex_ whether there is
 * something to report, then builds and queues the report with the lock released. That mutex,
 * inherited from the base class, also guards the delegate, the queue and the requested types, so
 * they can change between frames.
 */
#include "platform/capture/CaptureMetadataOutput.h"

#include <algorithm>

#include "platform/capture/FormatDescription.h"
#include "platform/capture/MetadataFaceObject.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Log.h"

namespace platform::capture {

CaptureMetadataOutput::CaptureMetadataOutput() = default;

void CaptureMetadataOutput::setMetadataObjectsDelegate_queue(std::weak_ptr<CaptureMetadataOutputObjectsDelegate> delegate,
                                                             std::shared_ptr<dispatch::DispatchQueue> queue) {
    std::lock_guard lock(outputMutex_);
    delegate_ = std::move(delegate);
    queue_ = std::move(queue);
}

std::shared_ptr<CaptureMetadataOutputObjectsDelegate> CaptureMetadataOutput::metadataObjectsDelegate() const {
    std::lock_guard lock(outputMutex_);
    return delegate_.lock();
}

std::shared_ptr<dispatch::DispatchQueue> CaptureMetadataOutput::metadataObjectsCallbackQueue() const {
    std::lock_guard lock(outputMutex_);
    return queue_;
}

std::vector<std::string> CaptureMetadataOutput::availableMetadataObjectTypes() const {
    if (connections().empty()) return {};
    return {kAVMetadataObjectTypeFace};
}

std::vector<std::string> CaptureMetadataOutput::metadataObjectTypes() const {
    std::lock_guard lock(outputMutex_);
    return types_;
}

void CaptureMetadataOutput::setMetadataObjectTypes(std::vector<std::string> types) {
    // Read before taking the lock: this call locks outputMutex_ itself through connections(), and
    // a std::mutex cannot be locked twice by one thread.
    const auto available = availableMetadataObjectTypes();
    // One unavailable type rejects the whole list. An empty list passes and turns the face reports
    // off.
    for (const auto& type : types) {
        if (std::find(available.begin(), available.end(), type) == available.end()) {
            foundation::log("CaptureMetadataOutput: metadata object type \"" + type +
                            "\" is not available; the types are unchanged");
            return;
        }
    }
    std::lock_guard lock(outputMutex_);
    types_ = std::move(types);
}

std::string CaptureMetadataOutput::acceptedMediaType() const { return kAVMediaTypeMetadataObject; }

bool CaptureMetadataOutput::sessionDidCaptureFrame(const CapturedFrame& frame,
                                                   const std::shared_ptr<CaptureConnection>& connection) {
    if (!connection || !connection->isEnabled()) return false;
    std::shared_ptr<CaptureMetadataOutputObjectsDelegate> delegate;
    std::shared_ptr<dispatch::DispatchQueue> queue;
    {
        std::lock_guard lock(outputMutex_);
        if (std::find(types_.begin(), types_.end(), kAVMetadataObjectTypeFace) == types_.end()) return false;
        delegate = delegate_.lock();
        queue = queue_;
        // After faces, one empty report says they are gone; no further empty reports. A frame
        // whose source knows nothing of faces has none to show either: after faces it ends them
        // the same way, or a face box would stay on a picture without a face.
        const bool none = !frame.faces || frame.faces->empty();
        if (none && !reportedFaces_) return false;
        // Remembers what this frame showed for the next one: frames with 2, 0, 0 and 1 faces give
        // reports of 2 and 0 objects, none for the third frame, then 1 object.
        reportedFaces_ = !none;
    }
    if (!delegate || !queue) return false;

    std::vector<std::shared_ptr<MetadataObject>> objects;
    if (frame.faces) {
        for (const auto& face : *frame.faces) {
            objects.push_back(std::make_shared<MetadataFaceObject>(face.faceID, frame.presentationTime, frame.duration,
                                                                   face.bounds, face.rollAngle, face.yawAngle));
        }
    }
    std::weak_ptr<Object> weakSelf = weak_from_this();
    std::weak_ptr<CaptureMetadataOutputObjectsDelegate> weakDelegate = delegate;
    // The block holds the output and the delegate weakly, so a report still waiting when either is
    // destroyed is dropped. The true below therefore means queued, not received.
    queue->async([weakSelf, weakDelegate, objects = std::move(objects), connection] {
        auto self = std::static_pointer_cast<CaptureOutput>(weakSelf.lock());
        auto target = weakDelegate.lock();
        if (self && target) target->captureOutput_didOutputMetadataObjects_fromConnection(self, objects, connection);
    });
    return true;
}

}  // namespace platform::capture
