#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Label.h"

// SPXStrikeThroughLabel: a label with a 1-point line through its middle, drawn by a plain view
// (tag 99) in the label's text colour. Every frame change first moves the line to the new middle
// (0, height / 2 - 0.5, width, 1) and recolours it, then lets the platform set the frame. The
// line does not follow a later text colour change until the next frame change.
// Made with create() (or std::make_shared and then init(), which adds the line). Main thread only.
// Tests: tests/ui/widgets/SPXLabelsTest.cpp
class SPXStrikeThroughLabel : public platform::ui::Label {
public:
    static constexpr std::int64_t kLineTag = 99;

    using platform::ui::Label::Label;
    std::string className() const override { return "SPXStrikeThroughLabel"; }

    static std::shared_ptr<SPXStrikeThroughLabel> create(const platform::graphics::Rect& frame);
    // Adds the line view for the current frame. Once.
    void init();

    void setFrame(const platform::graphics::Rect& frame) override;

private:
    void placeLine(const platform::graphics::Rect& frame);

    std::shared_ptr<platform::ui::View> line_;
};
