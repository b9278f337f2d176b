#pragma once

#include <memory>

#include "platform/ui/Transform3D.h"

namespace platform::ui {
class Layer;
class Window;
}  // namespace platform::ui

// SPXUtility (screen and view members): the window that screens put their overlays on, the
// rotation between two interface orientations, a layer turned with a short animation, and a
// loose comparison of 3-D transforms.
// Main thread only. Tests: tests/foundation/SPXUtilityViewTest.cpp
namespace SPXUtility {

// The frontmost shown window with the key window's bounds that is not a system alert overlay
// ("_UIAlertOverlayWindow", "_UIAlertNormalizingOverlayWindow"); else the first window; nullptr
// when the application has no window.
std::shared_ptr<platform::ui::Window> currentTopWindow();

// The z rotation that turns views from the current orientation (1-4) to the new one; identity
// for equal or unknown orientations.
platform::ui::Transform3D makeTransformForOrientation_currentOrientation(int orientation, int currentOrientation);

// Animates the layer's "transform" from fromTransform to fromTransform then rotTransform (0.25 s,
// once, fill forwards) and sets that end transform on the layer at once.
void rotateAnimation_fromTransform_rotTransfrom(platform::ui::Layer& layer,
                                               const platform::ui::Transform3D& fromTransform,
                                               const platform::ui::Transform3D& rotTransform);

// YES when equal, or equal once each component is truncated toward zero to two decimals.
bool compareTransform3DEqualToTransform_withTransform(const platform::ui::Transform3D& a,
                                                      const platform::ui::Transform3D& b);

}  // namespace SPXUtility
