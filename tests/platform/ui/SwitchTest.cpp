// Switches: taps and drags through real touches, events, and the fixed size.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "platform/ui/Switch.h"

using platform::graphics::Rect;
using platform::graphics::Size;
using namespace platform::ui;

namespace {

using SwitchTest = viewtest::UITest;

}  // namespace

TEST_F(SwitchTest, TapsToggleAndDragsChooseASide) {
    auto control = std::make_shared<Switch>(Rect(100, 100, 200, 200));
    EXPECT_EQ(control->frame(), Rect(100, 100, 51, 31));
    window->addSubview(control);
    std::vector<std::string> events;
    control->addTarget_action_forControlEvents({}, "changed:", [&](Control& sender, Event*) {
        events.push_back(static_cast<Switch&>(sender).isOn() ? "on" : "off");
    }, kControlEventValueChanged);
    control->addTarget_action_forControlEvents({}, "up:", [&](Control&, Event*) { events.push_back("up"); },
                                               kControlEventTouchUpInside);

    EventInjector::tap({125, 115});
    EXPECT_TRUE(control->isOn());
    EventInjector::tap({125, 115});
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(events, (std::vector<std::string>{"on", "up", "off", "up"}));

    // A drag that ends on the side it is already on changes nothing; one to the other side does.
    events.clear();
    EventInjector::drag({110, 115}, {112, 115}, 0.1);
    EXPECT_EQ(events, (std::vector<std::string>{"on", "up"}));
    events.clear();
    EventInjector::drag({135, 115}, {148, 115}, 0.1);
    EXPECT_TRUE(control->isOn());
    EXPECT_EQ(events, std::vector<std::string>{"up"});
    EventInjector::drag({140, 115}, {105, 115}, 0.1);
    EXPECT_FALSE(control->isOn());

    // Set from code: no event.
    events.clear();
    control->setOn_animated(true, true);
    EXPECT_TRUE(control->isOn());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(control->sizeThatFits({0, 0}), (Size{51, 31}));
}
