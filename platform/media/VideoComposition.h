// platform::media::VideoComposition: how a composition's frames are rendered (the phone's
// AVMutableVideoComposition), kept to the render size, frame duration and render scale. Frames
// of another size are scaled to the render size; an empty render size keeps each frame's own.
// Tests: tests/platform/media/CompositionTest.cpp
#pragma once

#include "platform/foundation/Object.h"
#include "platform/gl/MediaTime.h"
#include "platform/graphics/Geometry.h"

namespace platform::media {

class VideoComposition : public foundation::Object {
public:
    graphics::Size renderSize;
    gl::MediaTime frameDuration = gl::MediaTime::make(1, 30);
    float renderScale = 1.0f;
};

}  // namespace platform::media
