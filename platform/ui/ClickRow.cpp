#include "platform/ui/ClickRow.h"

#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/ui/View.h"

namespace platform::ui {

Touch::Reach ClickRow::press(graphics::Point position, double seconds) {
    const std::optional<Press> last = last_;
    last_ = Press{seconds, position};
    later_ = last && seconds >= last->seconds && seconds - last->seconds < time_ &&
             std::abs(position.x - last->position.x) <= distance_ && std::abs(position.y - last->position.y) <= distance_;
    if (!later_) return {};
    return [views = firstViews_](const std::shared_ptr<View>& hit) {
        const auto first = views && !views->empty() ? views->front().lock() : nullptr;
        if (first && first->window() && hit && hit->isDescendantOfView(first.get())) {
            for (const auto& view : *views)
                if (view.lock() == hit) return true;
        }
        // Meant for what the first click was on: it reaches nothing.
        foundation::log("Window: a new touch is dropped: a later click of a double click reaches nothing but the view the first one reached");
        return false;
    };
}

void ClickRow::made(const std::vector<std::shared_ptr<Touch>>& touches) {
    if (later_) return;
    firstViews_.reset();
    const auto first = touches.empty() ? nullptr : touches.front()->view();
    if (!first) {
        // A press that reached nothing (dropped while a screen slid, or while the app took no
        // touches) starts no row: the person's next click is a click of its own, not the second
        // of a double click whose first went nowhere.
        last_.reset();
        return;
    }
    // The first view and what is inside it now: a view put inside it later (a pop-up added to a
    // screen's own view) is something the first click brought up.
    auto views = std::make_shared<std::vector<std::weak_ptr<View>>>();
    std::vector<std::shared_ptr<View>> pending{first};
    while (!pending.empty()) {
        auto view = std::move(pending.back());
        pending.pop_back();
        for (const auto& sub : view->subviews()) pending.push_back(sub);
        views->push_back(view);
    }
    firstViews_ = std::move(views);
}

}  // namespace platform::ui
