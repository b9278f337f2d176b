/*
 * Lets the platform lay the bar out, then shifts the tagged buttons to the edges, and answers the
 * bar's background and theme images. The shift is worked out from wherever the platform's pass
 * left each button, so it has to come second.
 */
#include "gallery/legacy/KXNavigationBar.h"

#include <cmath>
#include <functional>

#include "gallery/SPXSkinManager+Gallery.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/foundation/Log.h"

void KXNavigationBar::layoutSubviews() {
    NavigationBar::layoutSubviews();
    if (!KXUtility::isIOS7EqualOrOver()) return;
    const float width = bounds().size.width;
    const float half = std::floor(width / 2);
    // The item views may sit in containers of the bar: every tagged view below it counts, its
    // position taken in the bar's space.
    std::function<void(const std::shared_ptr<platform::ui::View>&)> visit = [&](const std::shared_ptr<platform::ui::View>& view) {
        for (const auto& child : view->subviews()) {
            if (child->tag() == KXUtility::kBarButtonTag) {
                auto frame = child->frame();
                const auto origin = view->convertPoint_toView(frame.origin, this);
                // With a bar 375 wide, half is 187: a button 50 wide at x 300 goes to 375 - 5 - 50
                // = 320, while one at exactly 187 still counts as left and goes to 5.
                const float x = origin.x > half ? width - kEdgeMargin - frame.size.width : kEdgeMargin;
                // The target is in the bar's space but the frame is in the parent's, so only the
                // difference is added; setting x directly would misplace a button inside an offset
                // container.
                frame.origin.x += x - origin.x;
                child->setFrame(frame);
            } else {
                visit(child);
            }
        }
    };
    visit(std::static_pointer_cast<platform::ui::View>(shared_from_this()));
}

std::shared_ptr<platform::graphics::Image> KXNavigationBar::backgroundImageForBarPosition_barMetrics(
    int, platform::ui::BarMetrics metrics) const {
    auto image = backgroundImageForBarMetrics(metrics);
    std::string text = "(null)";
    if (image) {
        const auto size = image->size();
        text = "<UIImage " + std::to_string(static_cast<int>(size.width)) + "x" + std::to_string(static_cast<int>(size.height)) + ">";
    }
    platform::foundation::log("iiiiiiiiii ; " + text);
    return image;
}

std::shared_ptr<platform::graphics::Image> KXNavigationBar::defautThemeImage() const {
    return SPXSkinManager::galleryNavigationBarBackgroundImage();
}

std::shared_ptr<platform::graphics::Image> KXNavigationBar::defaultThemelandscapeImage() const {
    return KXUtility::imageWithRetinaNamed_bundleName("navi", bundleName_);
}
