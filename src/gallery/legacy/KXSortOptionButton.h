// KXSortOptionButton: the assets screen's title button, which opens the grouping menu: its arrow
// image stands right of the title, 3 points away (a plain button puts the image first).
// Main thread.
// Tests: tests/gallery/legacy/KXThumbnailsTest.cpp
#pragma once

#include "platform/ui/Button.h"

class KXSortOptionButton : public platform::ui::Button {
public:
    using Button::Button;
    std::string className() const override { return "KXSortOptionButton"; }
    void layoutSubviews() override;
};
