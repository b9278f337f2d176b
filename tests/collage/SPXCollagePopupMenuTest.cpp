// The collage pop-up menus: body heights by type, widths from their texts, the arrow's direction
// and the body's clamping by where the tap was, and rows that report and close.
#include <gtest/gtest.h>

#include "collage/SPXCollagePopupMenu.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

namespace {

using platform::graphics::Point;
using platform::graphics::Rect;

// Only two callbacks are overridden; the other rows fall through to the base class, which the last
// test uses as a row the delegate doesn't answer.
struct Recorder : SPXCollagePopupMenuDelegate {
    std::vector<std::string> taps;
    void collagePopupMenuDidTapCamera(SPXCollagePopupMenu&) override { taps.push_back("camera"); }
    void collagePopupMenuDidTapFlip(SPXCollagePopupMenu&) override { taps.push_back("flip"); }
};

// The heights fit 37 points a row plus 11: 2 rows give 85, 3 give 122, 5 give 196. The unknown
// type 7 has no rows and gets 0, not the 11 left over, and is excused from the minimum width.
TEST(SPXCollagePopupMenuTest, BodyHeightsFollowTheRows) {
    const struct {
        std::int32_t type;
        float height;
        std::size_t rows;
    } cases[] = {{1, 122, 3}, {2, 85, 2}, {3, 196, 5}, {4, 196, 5}, {7, 0, 0}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.type);
        auto menu = SPXCollagePopupMenu::initWithType(row.type);
        EXPECT_EQ(menu->bodyRect().size.height, row.height);
        EXPECT_EQ(menu->rowButtons().size(), row.rows);
        EXPECT_FALSE(menu->isShow());
        if (row.rows) { EXPECT_GE(menu->bodyRect().size.width, 120); }
    }
}

TEST(SPXCollagePopupMenuTest, ArrowAndBodyFollowTheTap) {
    // 320 x 568 screen: the lowest a side body may reach is 568 - 160 = 408.
    const float w = SPXCollagePopupMenu::initWithType(3)->bodyRect().size.width;
    // Arrow x is relative to the body, hence tap x - 10 - body x when the arrow is above or below.
    // Side bodies centre on the tap's y, 200 - 98 = 102, but stop 3 from the top: 40 - 98 would be
    // -58. The plus menus differ: the body sits 3 from a screen edge and the arrow at 51 or w -
    // 31, where the tap formula would give 40 - 10 - 3 = 27 for the left one. All rows use the
    // width measured on type 3, so they count on types 1 and 2 being equally wide.
    const struct {
        const char* note;
        std::int32_t type;
        Point tap;
        std::int32_t direction;
        Rect body;
        float arrowX;
    } cases[] = {
        {"room above: arrow at the bottom", 2, {160, 300}, 2, {160 - w / 2, 300 - 85 - 4.5f, w, 85}, 160 - 10 - (160 - w / 2)},
        {"no room above, room below: arrow on top", 3, {160, 40}, 1, {160 - w / 2, 49, w, 196}, 160 - 10 - (160 - w / 2)},
        {"near the left edge", 3, {20, 40}, 3, {29, 3, w, 196}, -8},
        {"near the right edge", 3, {300, 40}, 4, {300 - w - 9, 3, w, 196}, w - 6},
        {"pushed from the right edge", 2, {280, 300}, 2, {320 - w - 3, 300 - 85 - 4.5f, w, 85}, 280 - 10 - (320 - w - 3)},
        {"no room above or below: beside the tap", 3, {200, 200}, 4, {200 - w - 9, 200 - 98, w, 196}, w - 6},
        {"plus menu left of 160", 1, {40, 40}, 1, {3, 49, w, 122}, 51},
        {"plus menu right of 160", 1, {296, 43}, 1, {320 - w - 3, 52, w, 122}, w - 31},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.note);
        auto menu = SPXCollagePopupMenu::initWithType(row.type);
        // Placing needs no parent view, so the geometry is tested without showing the menu.
        menu->adjustFrame_parent(row.tap, nullptr);
        EXPECT_EQ(menu->arrowDirection(), row.direction);
        EXPECT_NEAR(menu->bodyRect().origin.x, row.body.origin.x, 1e-3);
        EXPECT_NEAR(menu->bodyRect().origin.y, row.body.origin.y, 1e-3);
        EXPECT_NEAR(menu->arrowImage()->frame().origin.x, row.arrowX, 1e-3);
    }
}

TEST(SPXCollagePopupMenuTest, ARowReportsAndClosesAtOnce) {
    auto root = std::make_shared<platform::ui::View>(Rect{0, 0, 320, 568});
    auto menu = SPXCollagePopupMenu::initWithType(3);
    auto recorder = std::make_shared<Recorder>();
    menu->setDelegate(recorder);
    root->addSubview(menu);
    // Shown without animation, so the shown state can be checked at once, with no clock or run
    // loop to drive.
    menu->show_parent_animated({160, 300}, root, false);
    EXPECT_TRUE(menu->isShow());
    // The touch event is sent straight to the button; the third row is the flip row.
    menu->rowButtons()[2]->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(recorder->taps, (std::vector<std::string>{"flip"}));
    EXPECT_FALSE(menu->isShow());
    // A row the delegate does not answer still closes the menu.
    menu->show_parent_animated({160, 300}, root, false);
    menu->rowButtons()[4]->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    // Still one: the fifth row has no callback in Recorder, so nothing was added, yet the menu
    // must close. The same menu object is also shown a second time here, so closing must leave it
    // reusable.
    EXPECT_EQ(recorder->taps.size(), 1u);
    EXPECT_FALSE(menu->isShow());
}

}  // namespace
