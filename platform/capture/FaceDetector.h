// platform::capture::FaceDetector: finds upright frontal faces in a picture, for the cameras of
// the stand-in that look at photos (the phone's camera finds faces in its own hardware).
// OpenCV's cascade classifier with the stock frontal-face cascade of Debian's opencv-data; the
// roll of each face comes from its eye cascade (the line through the two eyes found in the
// face's upper half; no roll when fewer than two eyes are found); no yaw is estimated.
// The cascade files are found when the project is configured; SNAPORA_FACE_CASCADE and
// SNAPORA_EYE_CASCADE override them. A missing or unreadable cascade leaves the detector
// unavailable (one log line) and it finds nothing.
// Thread safety: detectFaces may be called from any thread (one call at a time per detector;
// shared() serialises its calls). Tests: tests/platform/capture/FaceDetectorTest.cpp
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform::graphics {
class Bitmap;
}

namespace platform::capture {

// One face found: its box in the picture's pixels (origin top-left) and its roll in degrees,
// clockwise on the picture, within 0..360 (0 for an upright face).
struct DetectedFace {
    graphics::Rect bounds;
    std::optional<float> rollAngle;
};

class FaceDetector {
public:
    // Loads both cascades; isAvailable() says whether the face cascade loaded.
    FaceDetector(const std::string& faceCascadePath, const std::string& eyeCascadePath);
    ~FaceDetector();
    FaceDetector(const FaceDetector&) = delete;
    FaceDetector& operator=(const FaceDetector&) = delete;

    // The detector of the configured (or overridden) cascades, made once.
    static FaceDetector& shared();
    static std::string defaultFaceCascadePath();
    static std::string defaultEyeCascadePath();

    bool isAvailable() const;
    // The faces in the picture, largest first; none when the detector is unavailable.
    std::vector<DetectedFace> detectFaces(const graphics::Bitmap& picture);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::mutex mutex_;
};

}  // namespace platform::capture
