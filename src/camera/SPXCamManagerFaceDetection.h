// SPXCamManagerFaceDetection: the live face detection of the capture device (SPXCamManager),
// kept in a class of its own that the manager owns. It receives the platform's face metadata on
// the main queue, turns each face into a rectangle and two angles in the portrait frame of the
// processed picture, keeps up to five of them (faces narrower than 1/8 of the picture, and
// faces under a third of a bigger face earlier in the same report, are dropped), reports them to
// the manager's delegate, draws a fading box over each face on the manager's background view and
// reports the faces gone when half a second passes without a report holding any.
// Nothing runs while the manager is in background mode or its capture is paused.
// Main thread only. Tests: tests/camera/SPXCamManagerFaceDetectionTest.cpp
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "camera/SPXFaceDetectInfo.h"
#include "platform/capture/CaptureMetadataOutput.h"
#include "platform/graphics/Geometry.h"

namespace platform::ui {
class Layer;
}

class SPXCamManager;

class SPXCamManagerFaceDetection : public platform::capture::CaptureMetadataOutputObjectsDelegate,
                                   public std::enable_shared_from_this<SPXCamManagerFaceDetection> {
public:
    using Rect = platform::graphics::Rect;
    using Size = platform::graphics::Size;
    using MetadataObjects = std::vector<std::shared_ptr<platform::capture::MetadataObject>>;
    static constexpr int kMaxFaces = 5;
    static constexpr double kFacesGoneDelay = 0.5;

    explicit SPXCamManagerFaceDetection(std::weak_ptr<SPXCamManager> manager);
    ~SPXCamManagerFaceDetection() override;

    // Adds a metadata output for faces to the manager's session; without one (or without the face
    // type) detection stays off and false is answered.
    bool setupAVFoundationFaceDetection();
    void teardownAVFoundationFaceDetection();
    bool isActive() const { return metadataOutput_ != nullptr; }

    void captureOutput_didOutputMetadataObjects_fromConnection(
        const std::shared_ptr<platform::capture::CaptureOutput>& captureOutput, const MetadataObjects& metadataObjects,
        const std::shared_ptr<platform::capture::CaptureConnection>& connection) override;
    void performNotDetectedFaceEvent();
    // A face's metadata bounds (normalised in the landscape sensor frame) in the portrait picture
    // of sampleBufferSize, divided by k: each edge on its own axis, so the rectangle covers the
    // face whatever its shape.
    Rect adjustFaceRectWithMetaBounds_ratio(Rect bounds, float k) const;
    Rect normalizedFaceRect(Rect rect) const;
    float adjustAngleWithMetaAngle(float angle) const;
    // Boxes for the faces (none: every box goes).
    void updateFaceLayer(const MetadataObjects* objects);
    // Removes every box and reports the faces cleared (count 0 when forced, else 50).
    void clearFaceInfo(bool force);

    const SPXFaceDetectInfo* faceDetectInfo() const { return faceDetectInfo_; }
    SPXFaceDetectInfo applyFaceFeature() const { return applyFaceFeature_; }
    float detectedFaceMaxWidth() const { return detectedFaceMaxWidth_; }
    Size detectedBigHeadSize() const { return detectedBigHeadSize_; }
    const std::map<int, std::shared_ptr<platform::ui::Layer>>& avfFaceLayers() const { return avfFaceLayers_; }
    bool faceDetect() const { return faceDetect_; }

private:
    Size pictureSize() const;
    bool isBackCamera() const;

    std::weak_ptr<SPXCamManager> manager_;
    std::shared_ptr<platform::capture::CaptureMetadataOutput> metadataOutput_;
    SPXFaceDetectInfo faceDetectInfo_[kMaxFaces] = {};
    SPXFaceDetectInfo applyFaceFeature_;
    float detectedFaceMaxWidth_ = 0;
    Size detectedBigHeadSize_;
    std::map<int, std::shared_ptr<platform::ui::Layer>> avfFaceLayers_;
    std::map<int, int> indexForFaceID_;
    bool faceDetect_ = false;
};
