// Helpers of the panel tests: a manual clock, a shown key window of the 320 x 568 screen, the
// default skin, and small finders over view trees.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/GestureEnvironment.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXActivityHUD.h"

namespace panelstest {

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::View;

class PanelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto profile = platform::foundation::DeviceProfile::current();
        profile.screenWidth = 320;
        profile.screenHeight = 568;
        profile.screenScale = 2;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        platform::dispatch::Clock::setClock(clock);
        platform::ui::Application::sharedApplication().resetForTesting();
        SPXSkinManager::resetForTesting();
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
    }

    void TearDown() override {
        SPXActivityHUD::resetForTesting();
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

    // Taps the middle of a view (converted to the window's space).
    void tapView(const std::shared_ptr<View>& view) {
        const Rect b = view->bounds();
        Point centre = view->convertPoint_toView(Point{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2},
                                                 nullptr);
        platform::ui::EventInjector::tap(centre, window);
    }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::Window> window;
};

// Every view of the tree (the root first, then depth first) that is a T.
template <class T>
std::vector<std::shared_ptr<T>> findAll(const std::shared_ptr<View>& root) {
    std::vector<std::shared_ptr<T>> found;
    std::function<void(const std::shared_ptr<View>&)> walk = [&](const std::shared_ptr<View>& view) {
        if (auto match = std::dynamic_pointer_cast<T>(view)) found.push_back(match);
        for (const auto& sub : view->subviews()) walk(sub);
    };
    walk(root);
    return found;
}

// The label of the tree showing text; nullptr when none.
inline std::shared_ptr<platform::ui::Label> labelWithText(const std::shared_ptr<View>& root, const std::string& text) {
    for (const auto& label : findAll<platform::ui::Label>(root))
        if (label->text() == text) return label;
    return nullptr;
}

// The button whose subviews hold a label showing text; nullptr when none.
inline std::shared_ptr<platform::ui::Button> buttonWithText(const std::shared_ptr<View>& root, const std::string& text) {
    for (const auto& button : findAll<platform::ui::Button>(root))
        for (const auto& sub : button->subviews())
            if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(sub); label && label->text() == text)
                return button;
    return nullptr;
}

// A button that counts its taps (touch up inside).
inline std::shared_ptr<platform::ui::Button> countingButton(const Rect& frame, const std::shared_ptr<int>& taps) {
    auto button = std::make_shared<platform::ui::Button>(frame);
    button->addTarget_action_forControlEvents({}, "count", [taps](platform::ui::Control&, platform::ui::Event*) { ++*taps; },
                                              platform::ui::kControlEventTouchUpInside);
    return button;
}

}  // namespace panelstest
