// SPXRollerStampItem: one image a roller stroke has placed: its live layer on the drawing
// canvas, the image, its centre and its turn in whole degrees. Releasing an item releases its
// layer and image; the roller takes the layer off the canvas when the live stroke goes.
#pragma once

#include <memory>

#include "platform/graphics/Geometry.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class Layer;
}

class SPXRollerStampItem {
public:
    std::shared_ptr<platform::ui::Layer> layer;
    std::shared_ptr<const platform::graphics::Image> image;
    platform::graphics::Point position;
    float angle = 0;
};
