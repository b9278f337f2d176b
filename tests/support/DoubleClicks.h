// Desktop double clicks in tests, made as the window makes them (platform::ui::ClickRow), and the
// controls of a window one can click: for tests that hold every control of a screen to the rule
// that the second click reaches the first click's view or nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/ui/ClickRow.h"
#include "platform/ui/Control.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Window.h"

namespace snapora::testing {

struct DoubleClick {
    std::shared_ptr<platform::ui::View> first, second;  // what each click's touch landed in
    std::vector<std::weak_ptr<platform::ui::View>> firstTree;  // first and what was inside it then

    // The second click reached nothing, or the first click's view or one inside it then.
    bool secondReachedTheFirstsViewOrNothing() const {
        if (!second) return true;
        for (const auto& view : firstTree)
            if (view.lock() == second) return true;
        return false;
    }
};

// Two clicks at `at` of the key window, `interval` seconds apart (each held 0.05 s); `between`
// runs just before the second. The second press is stamped `interval` after the first, as the
// window's server stamps a hand's clicks however late the loop reads them: a busy machine that
// runs `between` slowly makes no two single clicks of a double click.
inline DoubleClick doubleClick(platform::graphics::Point at, double interval, const std::function<void()>& between = {}) {
    using platform::ui::EventInjector;
    platform::ui::ClickRow clicks;
    DoubleClick result;
    double firstStamp = 0;
    for (int i = 0; i < 2; ++i) {
        const double now = i == 0 ? platform::dispatch::Clock::now() : firstStamp + interval;
        if (i == 0) firstStamp = now;
        auto touches = EventInjector::touchDown({at}, nullptr, now, clicks.press(at, now));
        clicks.made(touches);
        auto reached = touches.empty() ? nullptr : touches.front()->view();
        if (i == 0 && reached) {
            std::vector<std::shared_ptr<platform::ui::View>> pending{reached};
            while (!pending.empty()) {
                auto view = std::move(pending.back());
                pending.pop_back();
                for (const auto& sub : view->subviews()) pending.push_back(sub);
                result.firstTree.push_back(view);
            }
        }
        (i == 0 ? result.first : result.second) = reached;
        EventInjector::wait(0.05);
        EventInjector::touchUp(touches);
        if (i > 0) break;
        EventInjector::wait(interval - 0.05);
        if (between) between();
    }
    return result;
}

// The centres (window points) of the window's enabled controls that a click there reaches: the
// window's hit test finds the control or a view inside it.
inline std::vector<platform::graphics::Point> clickableControls(const std::shared_ptr<platform::ui::Window>& window) {
    std::vector<platform::graphics::Point> centres;
    std::vector<std::shared_ptr<platform::ui::View>> pending{window};
    while (!pending.empty()) {
        auto view = std::move(pending.back());
        pending.pop_back();
        for (const auto& sub : view->subviews()) pending.push_back(sub);
        auto control = std::dynamic_pointer_cast<platform::ui::Control>(view);
        if (!control || !control->isEnabled()) continue;
        const auto bounds = control->bounds();
        if (bounds.size.width <= 0 || bounds.size.height <= 0) continue;
        const auto centre = control->convertPoint_toView({bounds.midX(), bounds.midY()}, window.get());
        if (!window->bounds().contains(centre)) continue;
        auto hit = window->hitTest_withEvent(centre, nullptr);
        if (hit && hit->isDescendantOfView(control.get())) centres.push_back(centre);
    }
    return centres;
}

}  // namespace snapora::testing
