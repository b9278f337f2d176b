// SPXBrushPictureMaker: draws the brush picker's pictures with the stroke engine itself, for the
// build-time tool that writes them into classic.bundle (the picker rows only load them). A
// catalogue brush is drawn on the sample stroke of its draw type scaled into the picture; a
// roller brush rolls its frames, in order or at random from a fixed seed so every build makes
// the same files, along a straight line through a row picture or along the sample stroke through
// its list icon. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/graphics/Geometry.h"

namespace platform::graphics {
class Image;
}

class SPXBrushPictureMaker {
public:
    // The picture of a brush id at size (points) and scale; nullptr for an id of no brush class.
    static std::shared_ptr<platform::graphics::Image> pictureOfBrush(std::int32_t brushId, platform::graphics::Size size,
                                                                     float scale);
    // A roller brush's list icon: its frames rolled along the sample stroke in a square of side
    // points; nullptr for an id outside the roller band.
    static std::shared_ptr<platform::graphics::Image> rollerIconOfBrush(std::int32_t brushId, float side, float scale);
};
