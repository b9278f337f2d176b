// platform::capture::MetadataFaceObject: stands in for the phone's face metadata object
// (AVMetadataFaceObject): a face with its identifier (stable while the face stays in view), its
// roll angle (degrees, in the sensor frame: an upright face seen with the phone upright reports
// 270) and its yaw angle, each present or not.
// Immutable. Tests: tests/platform/capture/CaptureMetadataOutputTest.cpp
#pragma once

#include <optional>

#include "platform/capture/MetadataObject.h"

namespace platform::capture {

class MetadataFaceObject : public MetadataObject {
public:
    MetadataFaceObject(int faceID, gl::MediaTime time, gl::MediaTime duration, graphics::Rect bounds,
                       std::optional<float> rollAngle, std::optional<float> yawAngle);

    int faceID() const { return faceID_; }
    bool hasRollAngle() const { return rollAngle_.has_value(); }
    float rollAngle() const { return rollAngle_.value_or(0.0f); }
    bool hasYawAngle() const { return yawAngle_.has_value(); }
    float yawAngle() const { return yawAngle_.value_or(0.0f); }

private:
    int faceID_;
    std::optional<float> rollAngle_;
    std::optional<float> yawAngle_;
};

}  // namespace platform::capture
