#pragma once

#include <memory>

#include "foundation/UIImageSPXAdditions.h"

namespace platform::ui {
class View;
}

// UIImageSPXAdditions, snapshots of views: the view's layer tree (model values, the view's own
// drawing included) drawn into an image of the view's frame size.
// Bad input: nil for a nil view, and for a view whose frame has no area (one log line).
// Main thread only. Tests: tests/foundation/UIImageSPXAdditionsViewTest.cpp
namespace UIImageSPXAdditions {

// At the screen's scale.
ImagePtr imageFromView(const std::shared_ptr<platform::ui::View>& view);
// At twice the screen's scale.
ImagePtr image2XFromView(const std::shared_ptr<platform::ui::View>& view);
// thumbnailImageFromLayer of the view's layer (65 x 65 points).
ImagePtr thumbnailImageFromView(const std::shared_ptr<platform::ui::View>& view);

}  // namespace UIImageSPXAdditions
