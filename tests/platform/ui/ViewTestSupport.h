// Helpers of the view, gesture and animation tests: a manual clock, a shown key window, and views
// that record the touches they get.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/Application.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/GestureEnvironment.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

namespace viewtest {

using platform::graphics::Point;
using platform::graphics::Rect;

// Every test starts with a fresh application, a manual clock and a key window of the screen.
class UITest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        platform::ui::Application::sharedApplication().resetForTesting();
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
    }

    void TearDown() override {
        window.reset();
        platform::ui::EventInjector::resetForTesting();
        platform::ui::GestureEnvironment::shared().resetForTesting();
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        platform::ui::Transaction::resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
        platform::foundation::DeviceProfile::resetForTesting();
    }

    void run(double seconds) { platform::dispatch::RunLoop::main().runFor(seconds); }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::Window> window;
};

// A view that writes one line per touch delivery ("began 1", "moved 1", "ended 1", "cancelled 1"
// with the number of touches) into a shared log, prefixed by its name.
class TouchLogView : public platform::ui::View {
public:
    TouchLogView(std::string name, const Rect& frame, std::shared_ptr<std::vector<std::string>> log)
        : View(frame), name_(std::move(name)), log_(std::move(log)) {}

    void touchesBegan_withEvent(const platform::ui::TouchSet& t, platform::ui::Event*) override { note("began", t); }
    void touchesMoved_withEvent(const platform::ui::TouchSet& t, platform::ui::Event*) override { note("moved", t); }
    void touchesEnded_withEvent(const platform::ui::TouchSet& t, platform::ui::Event*) override { note("ended", t); }
    void touchesCancelled_withEvent(const platform::ui::TouchSet& t, platform::ui::Event*) override {
        note("cancelled", t);
    }

private:
    void note(const char* phase, const platform::ui::TouchSet& touches) {
        log_->push_back(name_ + " " + phase + " " + std::to_string(touches.size()));
    }
    std::string name_;
    std::shared_ptr<std::vector<std::string>> log_;
};

// Adds a target-less action that writes "<name> <state number>" into the log.
inline void logActions(platform::ui::GestureRecognizer& recognizer, const std::string& name,
                       const std::shared_ptr<std::vector<std::string>>& log) {
    recognizer.addTarget_action({}, "handle:", [name, log](platform::ui::GestureRecognizer& r) {
        log->push_back(name + " " + std::to_string(static_cast<int>(r.state())));
    });
}

// The log lines that start with prefix.
inline std::vector<std::string> linesOf(const std::vector<std::string>& log, const std::string& prefix) {
    std::vector<std::string> result;
    for (const auto& line : log)
        if (line.rfind(prefix, 0) == 0) result.push_back(line);
    return result;
}

// A flick: the finger moves `step` points per frame for `frames` frames and lifts at once, so
// the content it dragged glides on.
inline void flick(Point from, Point step, int frames) {
    using platform::ui::EventInjector;
    auto touches = EventInjector::touchDown({from});
    Point at = from;
    for (int i = 0; i < frames; ++i) {
        EventInjector::wait(EventInjector::kFrameInterval);
        at = {at.x + step.x, at.y + step.y};
        EventInjector::touchMove(touches, {at});
    }
    EventInjector::touchUp(touches);
}

}  // namespace viewtest
