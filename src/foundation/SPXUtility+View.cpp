/*
 * Helps screens place overlays and turn with the device. One function picks a window from the
 * application's list, while the others work on transforms: one gives the rotation between two
 * orientations, one plays a rotation on a layer, and one compares transforms loosely. The rotation
 * can be passed to the animation as its second transform. Nothing is kept between calls.
 */
#include "foundation/SPXUtility+View.h"

#include <array>
#include <cmath>

#include "platform/ui/Application.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"

namespace SPXUtility {

using platform::ui::Transform3D;

std::shared_ptr<platform::ui::Window> currentTopWindow() {
    auto& application = platform::ui::Application::sharedApplication();
    auto windows = application.windows();
    if (windows.empty()) return nullptr;
    auto key = application.keyWindow();
    // Without a key window the bounds are all zero, so an ordinary sized window does not match and
    // the first window is the result.
    const platform::graphics::Rect keyBounds = key ? key->bounds() : platform::graphics::Rect{0, 0, 0, 0};
    // Windows are listed back to front, so walking in reverse meets the frontmost first.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const auto& window = *it;
        const std::string name = window->className();
        if (name == "_UIAlertOverlayWindow" || name == "_UIAlertNormalizingOverlayWindow") continue;
        if (window->isHidden()) continue;
        if (window->bounds() == keyBounds) return window;
    }
    // This fallback skips the tests above, so it can be a hidden window.
    return windows.front();
}

Transform3D makeTransformForOrientation_currentOrientation(int orientation, int currentOrientation) {
    constexpr double pi = 3.14159265358979323846;
    // Rows: the new orientation; columns: the current one (1 to 4); NaN marks the identity.
    const double none = std::nan("");
    // Swapping the two orientations negates a quarter turn: from 1 to 3 reads row 3, column 1,
    // -pi/2, and from 3 back to 1 reads pi/2. Half turns are pi both ways.
    const std::array<std::array<double, 4>, 4> angles{{
        {none, pi, pi / 2, -pi / 2},
        {pi, none, -pi / 2, pi / 2},
        {-pi / 2, pi / 2, none, pi},
        {pi / 2, -pi / 2, pi, none},
    }};
    // Must come before the lookup, since orientation 0 would index at -1.
    if (orientation < 1 || orientation > 4 || currentOrientation < 1 || currentOrientation > 4) {
        return Transform3D::identity();
    }
    const double angle = angles[orientation - 1][currentOrientation - 1];
    if (std::isnan(angle)) return Transform3D::identity();
    return Transform3D::identity().rotated(angle, 0, 0, 1);
}

void rotateAnimation_fromTransform_rotTransfrom(platform::ui::Layer& layer, const Transform3D& fromTransform,
                                               const Transform3D& rotTransform) {
    const Transform3D end = fromTransform.concat(rotTransform);
    auto animation = platform::ui::BasicAnimation::animationWithKeyPath("transform");
    animation->setFromValue(fromTransform);
    animation->setToValue(end);
    animation->setDuration(0.25);
    animation->setRepeatCount(1);
    animation->setRemovedOnCompletion(true);
    animation->setFillMode(platform::ui::FillMode::Forwards);
    layer.addAnimation_forKey(animation, "");
    // The animation changes only what is displayed and is removed when it ends, so without this
    // the layer would jump back to its earlier transform.
    layer.setTransform(end);
}

bool compareTransform3DEqualToTransform_withTransform(const Transform3D& a, const Transform3D& b) {
    if (a == b) return true;
    // Cutting hides rounding residue but is not a tolerance: 0.121 and 0.129 both become 0.12 and
    // match, while 0.119 and 0.121 become 0.11 and 0.12 and differ.
    auto cut = [](double x) { return std::trunc(x * 100) / 100; };
    const std::array<double, 16> left{a.m11, a.m12, a.m13, a.m14, a.m21, a.m22, a.m23, a.m24,
                                      a.m31, a.m32, a.m33, a.m34, a.m41, a.m42, a.m43, a.m44};
    const std::array<double, 16> right{b.m11, b.m12, b.m13, b.m14, b.m21, b.m22, b.m23, b.m24,
                                       b.m31, b.m32, b.m33, b.m34, b.m41, b.m42, b.m43, b.m44};
    for (std::size_t i = 0; i < 16; ++i) {
        if (cut(left[i]) != cut(right[i])) return false;
    }
    return true;
}

}  // namespace SPXUtility
