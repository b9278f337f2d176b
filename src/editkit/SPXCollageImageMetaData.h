// SPXCollageImageMetaData: where and how one collage photo was placed, written from a grid slot
// or a free photo layer in one go and read back when the collage switches between grid and free
// or restores an undo snapshot. A new record has no ids or colour, zero position and frame, and
// transforms with all sixteen components 0 (not the identity). A plain record; main thread.
#pragma once

#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Transform3D.h"

struct SPXCollageImageMetaData {
    static constexpr platform::ui::Transform3D zeroTransform() {
        return {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    }

    std::optional<std::string> modelId;
    // The grid slot holding the photo; nothing for a free photo.
    std::optional<std::string> frameId;
    std::optional<platform::graphics::Color> frameBGColor;
    // The slot's inner photo layer (anchor at its centre), or the free photo layer.
    platform::graphics::Point layerPosition{};
    platform::ui::Transform3D layerTransform = zeroTransform();
    // The grid slot layer's frame.
    platform::graphics::Rect frame{};
    platform::ui::Transform3D innerlayerTransformForFree = zeroTransform();
    bool isInnerImageFliped = false;
};
