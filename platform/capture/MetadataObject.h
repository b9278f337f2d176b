// platform::capture::MetadataObject: stands in for the phone's metadata object
// (AVMetadataObject): something a metadata output found in a frame, with its type, the frame's
// time and duration, and its bounds normalised in the sensor frame (0..1, origin top-left; the
// frame in its landscape orientation).
// Immutable. Tests: tests/platform/capture/CaptureMetadataOutputTest.cpp
#pragma once

#include <string>

#include "platform/foundation/Object.h"
#include "platform/gl/MediaTime.h"
#include "platform/graphics/Geometry.h"

namespace platform::capture {

inline constexpr const char* kAVMetadataObjectTypeFace = "face";

class MetadataObject : public foundation::Object {
public:
    MetadataObject(std::string type, gl::MediaTime time, gl::MediaTime duration, graphics::Rect bounds);
    ~MetadataObject() override;

    const std::string& type() const { return type_; }
    gl::MediaTime time() const { return time_; }
    gl::MediaTime duration() const { return duration_; }
    graphics::Rect bounds() const { return bounds_; }

private:
    std::string type_;
    gl::MediaTime time_;
    gl::MediaTime duration_;
    graphics::Rect bounds_;
};

}  // namespace platform::capture
