// Checks shared by the pickers' Frame/Stamp title switch tests.
#pragma once

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

namespace snapora::testing {

// The new mark on one half of the Frame/Stamp title switch covers neither half's title, and no
// later half lies over it.
inline void expectNewMarkClearOfTheTitles(platform::ui::View& container, const platform::ui::View& mark) {
    container.layoutIfNeeded();
    const auto markRect = mark.superview()->convertRect_toView(mark.frame(), &container);
    const auto owner = mark.superview();
    const auto& halves = container.subviews();
    const auto ownerAt = std::find(halves.begin(), halves.end(), owner);
    ASSERT_NE(ownerAt, halves.end());
    for (auto it = halves.begin(); it != halves.end(); ++it) {
        auto half = std::dynamic_pointer_cast<platform::ui::Button>(*it);
        if (!half || !half->currentTitle() || half->currentTitle()->empty()) continue;
        half->layoutIfNeeded();
        const auto title = half->convertRect_toView(half->titleLabel()->frame(), &container);
        EXPECT_FALSE(markRect.intersects(title)) << "the new mark covers \"" << *half->currentTitle() << "\"";
        if (it > ownerAt) {
            EXPECT_FALSE(markRect.intersects(half->frame())) << "\"" << *half->currentTitle() << "\" hides the mark";
        }
    }
}

}  // namespace snapora::testing
