// platform::capture::CaptureMetadataOutput: stands in for the phone's metadata output
// (AVCaptureMetadataOutput) and its objects delegate, for faces.
// Reproduced: the available object types (["face"] once connected to a camera, none before),
//   the types asked for (none by default; asking for a type that is not available changes
//   nothing and logs one line), the delegate (held weakly) and its queue. For each frame whose
//   source knows its faces, the delegate receives the face objects (MetadataFaceObject: bounds
//   normalised in the sensor frame, identifier, roll and yaw); after frames with faces, the first
//   frame without any gives one report with no objects; then nothing until faces come back.
//   A frame whose source knows nothing of faces counts as one without any (after faces it ends
//   them with the empty report; otherwise it gives none).
// Thread safety: any thread; frames come from the session's capture queue.
// Tests: tests/platform/capture/CaptureMetadataOutputTest.cpp
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/capture/CaptureOutput.h"
#include "platform/capture/MetadataObject.h"

namespace platform::dispatch {
class DispatchQueue;
}

namespace platform::capture {

class CaptureMetadataOutputObjectsDelegate {
public:
    virtual ~CaptureMetadataOutputObjectsDelegate() = default;
    virtual void captureOutput_didOutputMetadataObjects_fromConnection(
        const std::shared_ptr<CaptureOutput>& captureOutput,
        const std::vector<std::shared_ptr<MetadataObject>>& metadataObjects,
        const std::shared_ptr<CaptureConnection>& connection) {}
};

class CaptureMetadataOutput : public CaptureOutput {
public:
    CaptureMetadataOutput();

    void setMetadataObjectsDelegate_queue(std::weak_ptr<CaptureMetadataOutputObjectsDelegate> delegate,
                                          std::shared_ptr<dispatch::DispatchQueue> queue);
    std::shared_ptr<CaptureMetadataOutputObjectsDelegate> metadataObjectsDelegate() const;
    std::shared_ptr<dispatch::DispatchQueue> metadataObjectsCallbackQueue() const;

    std::vector<std::string> availableMetadataObjectTypes() const;
    std::vector<std::string> metadataObjectTypes() const;
    void setMetadataObjectTypes(std::vector<std::string> types);

    std::string acceptedMediaType() const override;
    bool sessionDidCaptureFrame(const CapturedFrame& frame, const std::shared_ptr<CaptureConnection>& connection) override;

private:
    std::weak_ptr<CaptureMetadataOutputObjectsDelegate> delegate_;
    std::shared_ptr<dispatch::DispatchQueue> queue_;
    std::vector<std::string> types_;
    bool reportedFaces_ = false;
};

}  // namespace platform::capture
