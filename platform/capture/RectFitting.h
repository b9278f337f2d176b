// platform::capture aspect-ratio geometry: stands in for the phone's AVMakeRectWithAspectRatioInsideRect.
// Reproduced: the largest rectangle of an aspect ratio that fits inside a bounding rectangle,
//   centred in it. An aspect ratio with a side that is not positive (or not finite) answers a
//   rectangle of zero size at the bounding rectangle's centre, where the phone answers NaN values.
// Pure geometry; any thread. Tests: tests/platform/capture/RectFittingTest.cpp
#pragma once

#include "platform/graphics/Geometry.h"

namespace platform::capture {

graphics::Rect AVMakeRectWithAspectRatioInsideRect(graphics::Size aspectRatio, graphics::Rect boundingRect);

}  // namespace platform::capture
