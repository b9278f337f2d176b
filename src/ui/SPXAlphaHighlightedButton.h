#pragma once

#include <string>

#include "platform/ui/Button.h"

// SPXAlphaHighlightedButton: a button that dims to half alpha while it is pressed, instead of (or
// on top of) darkening its image: the home screen's and the skin screens' buttons. The platform
// sets the state first, then the alpha follows it: 0.5 while highlighted, 1.0 otherwise (released,
// finger dragged out, touch cancelled or highlight cleared by program). An alpha set by the caller
// is overwritten at the next highlight change. Main thread only.
// Tests: tests/ui/widgets/SPXSmallWidgetsTest.cpp
class SPXAlphaHighlightedButton : public platform::ui::Button {
public:
    static constexpr platform::graphics::CGFloat kHighlightedAlpha = 0.5f;

    using platform::ui::Button::Button;
    std::string className() const override { return "SPXAlphaHighlightedButton"; }

    void setHighlighted(bool highlighted) override;
};
