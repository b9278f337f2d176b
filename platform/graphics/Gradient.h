// platform::graphics::Gradient: stands in for the phone's gradient object: colours at locations
// from 0 to 1 in device RGB, drawn by BitmapContext as a linear or radial gradient.
// Locations are sorted with their colours and clamped to 0..1; without locations the colours
// are spread evenly. A gradient needs at least one colour.
// Thread safety: immutable; share freely.
// Tests: tests/platform/graphics/BitmapContextTest.cpp
#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/Color.h"

namespace platform::graphics {

class Gradient {
public:
    struct Stop {
        CGFloat location = 0;
        Color color;
    };

    // nullptr when there are no colours or the location count differs from the colour count.
    static std::shared_ptr<Gradient> create(const std::vector<Color>& colors, const std::vector<CGFloat>& locations = {});

    const std::vector<Stop>& stops() const { return stops_; }

    explicit Gradient(std::vector<Stop> stops) : stops_(std::move(stops)) {}

private:
    std::vector<Stop> stops_;
};

}  // namespace platform::graphics
