#pragma once

#include "platform/ui/ScrollView.h"

// SPXOverlyScrollView: a scroll view whose content is mostly buttons (tab strips, tool menus,
// colour panels) and that must still scroll when a drag starts on one of them. The platform's
// scroll view refuses to take a touch away from a control once the control has seen it; this one
// lets any button (Button or a subclass) give the touch up, so the drag scrolls and the button gets
// touchesCancelled instead of a tap. Other views (sliders, switches, plain views) keep the
// platform's answer. The rule only matters while canCancelContentTouches is YES (the default).
// Main thread only. Tests: tests/ui/widgets/SPXSmallWidgetsTest.cpp
class SPXOverlyScrollView : public platform::ui::ScrollView {
public:
    SPXOverlyScrollView() = default;
    explicit SPXOverlyScrollView(const platform::ui::Rect& frame) : platform::ui::ScrollView(frame) {}

    // YES for a button of any button class, else the platform scroll view's answer.
    bool touchesShouldCancelInContentView(platform::ui::View& view) override;
};
