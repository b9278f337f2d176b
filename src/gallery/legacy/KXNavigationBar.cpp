#include "gallery/legacy/KXNavigationBar.h"

#include <cmath>
#include <functional>

#include "gallery/legacy/KXUtility.h"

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
                const float x = origin.x > half ? width - kEdgeMargin - frame.size.width : kEdgeMargin;
                frame.origin.x += x - origin.x;
                child->setFrame(frame);
            } else {
                visit(child);
            }
        }
    };
    visit(std::static_pointer_cast<platform::ui::View>(shared_from_this()));
}
