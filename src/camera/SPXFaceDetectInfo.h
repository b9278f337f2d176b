// SPXFaceDetectInfo: one detected face as the capture device reports it to the camera screen.
#pragma once

#include "platform/graphics/Geometry.h"

// The face's rectangle in the preview's portrait coordinates and its roll and yaw in degrees.
struct SPXFaceDetectInfo {
    platform::graphics::Rect rect;
    float rollAngle = 0;
    float yawAngle = 0;
};
