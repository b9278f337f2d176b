// Checks shared by the pickers' tests: the title switch's new mark, the tabs' icons.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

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

// Every new mark of a row of tabs, shown, lies wholly on the screen where its tab does, with some
// room from the screen's edges (a round mark laid against an edge reads as cut by it). Tabs
// scrolled partly out of sight are skipped. The marks are the tabs' subviews tagged their index
// + 100.
inline void expectNewMarksOnTheScreen(const std::vector<std::shared_ptr<platform::ui::Button>>& tabs, float screenWidth) {
    ASSERT_FALSE(tabs.empty());
    int checked = 0;
    for (const auto& tab : tabs) {
        ASSERT_TRUE(tab);
        const auto place = tab->convertRect_toView(tab->bounds(), nullptr);
        if (place.origin.x < -0.01f || place.maxX() > screenWidth + 0.01f) continue;
        auto mark = tab->viewWithTag(tab->tag() + 100);
        ASSERT_TRUE(mark) << "tab " << tab->tag();
        mark->setHidden(false);
        const auto drawn = mark->convertRect_toView(mark->bounds(), nullptr);
        constexpr float kRoom = 1;
        EXPECT_GE(drawn.origin.x, kRoom) << "tab " << tab->tag() << "'s mark lies against or past the screen's left edge";
        EXPECT_LE(drawn.maxX(), screenWidth - kRoom)
            << "tab " << tab->tag() << "'s mark lies against or past the screen's right edge";
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no tab wholly on the screen";
}

// A tab's icon, as the skin tints it, shows a shape: some ink, and clear ground around it (more
// than a tenth of it), not a square filled whole.
template <class Bitmap>
void expectAPictureNotAFilledSquare(const Bitmap& bitmap) {
    int clear = 0, inked = 0;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) (bitmap.pixelAt(x, y) >> 24 < 16 ? clear : inked) += 1;
    EXPECT_GT(inked, 0);
    EXPECT_GT(clear, bitmap.width() * bitmap.height() / 10) << "a filled square";
}

}  // namespace snapora::testing
