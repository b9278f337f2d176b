// Helpers of the panel tests: the shared UI fixture on the 320 x 568 screen with the default
// skin, and small finders over view trees.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXActivityHUD.h"

namespace panelstest {

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::View;

// The shared UI fixture on a 320 x 568 screen at scale 2, with the default skin and no HUD left
// over from an earlier test.
class PanelsTest : public viewtest::UITest {
protected:
    void SetUp() override {
        auto profile = platform::foundation::DeviceProfile::current();
        profile.screenWidth = 320;
        profile.screenHeight = 568;
        profile.screenScale = 2;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        UITest::SetUp();
        SPXSkinManager::resetForTesting();
    }

    void TearDown() override {
        SPXActivityHUD::resetForTesting();
        UITest::TearDown();
    }

    // Taps the middle of a view (converted to the window's space).
    void tapView(const std::shared_ptr<View>& view) {
        const Rect b = view->bounds();
        Point centre = view->convertPoint_toView(Point{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2},
                                                 nullptr);
        platform::ui::EventInjector::tap(centre, window);
    }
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
