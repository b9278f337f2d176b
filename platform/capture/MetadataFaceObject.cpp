/*
 * Passes the face type with the times and bounds to the base class and keeps the identifier and
 * the two optional angles itself.
 */
#include "platform/capture/MetadataFaceObject.h"

namespace platform::capture {

MetadataFaceObject::MetadataFaceObject(int faceID, gl::MediaTime time, gl::MediaTime duration, graphics::Rect bounds,
                                       std::optional<float> rollAngle, std::optional<float> yawAngle)
    : MetadataObject(kAVMetadataObjectTypeFace, time, duration, bounds),
      faceID_(faceID),
      rollAngle_(rollAngle),
      yawAngle_(yawAngle) {}

}  // namespace platform::capture
