#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/ViewTestSupport.h"
#include "ui/SPXHorizontalTableView.h"

using platform::graphics::AffineTransform;
using platform::graphics::EdgeInsets;
using platform::ui::Button;
using platform::ui::EventInjector;
using platform::ui::IndexPath;
using platform::ui::TableView;
using platform::ui::TableViewCell;
using viewtest::Point;
using viewtest::Rect;
using viewtest::UITest;

namespace {

constexpr float kTolerance = 0.01f;  // float rounding of the quarter turn

void expectRectNear(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, kTolerance);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, kTolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, kTolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, kTolerance);
}

void expectTurn(const AffineTransform& transform, float angle) {
    const auto expected = AffineTransform::makeRotation(angle);
    EXPECT_NEAR(transform.a, expected.a, 1e-5);
    EXPECT_NEAR(transform.b, expected.b, 1e-5);
    EXPECT_NEAR(transform.c, expected.c, 1e-5);
    EXPECT_NEAR(transform.d, expected.d, 1e-5);
}

// Rows with a button over the whole cell; counts the requests it answers.
class StripSource : public platform::ui::TableViewDataSource {
public:
    std::int64_t rows = 20;
    int cellRequests = 0;

    std::int64_t tableView_numberOfRowsInSection(TableView&, std::int64_t) override { return rows; }
    std::shared_ptr<TableViewCell> tableView_cellForRowAtIndexPath(TableView& table, const IndexPath& indexPath) override {
        ++cellRequests;
        auto cell = table.dequeueReusableCellWithIdentifier("strip");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(platform::ui::TableViewCellStyle::Default, "strip");
            cell->setBackgroundColor(platform::graphics::Color::whiteColor());
            cell->contentView()->addSubview(std::make_shared<Button>(Rect{0, 0, 44, 44}));
        }
        cell->setTag(indexPath.row());
        return cell;
    }
};

// A source that also answers section titles and row moves, and says so.
class TitledSource : public StripSource {
public:
    int moves = 0;
    std::optional<std::int64_t> numberOfSectionsInTableView(TableView&) override { return 2; }
    std::optional<std::string> tableView_titleForHeaderInSection(TableView&, std::int64_t section) override {
        return "Section " + std::to_string(section);
    }
    void tableView_moveRowAtIndexPath_toIndexPath(TableView&, const IndexPath&, const IndexPath&) override { ++moves; }
    bool respondsToSelector(std::string_view selector) const override {
        return selector == "tableView:titleForHeaderInSection:" || selector == "numberOfSectionsInTableView:" ||
               selector == "tableView:moveRowAtIndexPath:toIndexPath:";
    }
};

class SPXHorizontalTableViewTest : public UITest {};

TEST_F(SPXHorizontalTableViewTest, FrameIsTurnedAroundItsCentreSoTheScreenShowsTheGivenRectangle) {
    struct Case {
        const char* name;
        Rect screen;
        Rect untransformed;
    };
    const Case cases[] = {
        {"wide strip", {0, 100, 320, 80}, {120, -20, 80, 320}},
        {"square", {10, 20, 50, 50}, {10, 20, 50, 50}},
        {"tall", {0, 0, 40, 100}, {-30, 30, 100, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = std::make_shared<SPXHorizontalTableView>(c.screen);
        // The table's own rectangle: the same centre, width and height swapped.
        const auto center = table->center();
        const auto size = table->bounds().size;
        expectRectNear(Rect{center.x - size.width / 2, center.y - size.height / 2, size.width, size.height},
                       c.untransformed);
        expectTurn(table->transform(), static_cast<float>(-M_PI / 2));
        // On screen it fills the given rectangle.
        expectRectNear(table->frame(), c.screen);

        // Setting the frame again (already turned) gives the same result.
        table->setFrame(c.screen);
        expectRectNear(table->frame(), c.screen);
        EXPECT_NEAR(table->bounds().size.width, c.untransformed.size.width, kTolerance);
    }
}

TEST_F(SPXHorizontalTableViewTest, InsetsReachTheTurnedTableRotated) {
    auto table = std::make_shared<SPXHorizontalTableView>(Rect{0, 100, 320, 80});
    table->setContentInset(EdgeInsets{1, 2, 3, 4});
    EXPECT_EQ(table->contentInset(), (EdgeInsets{2, 3, 4, 1}));
    table->setScrollIndicatorInsets(EdgeInsets{5, 6, 7, 8});
    EXPECT_EQ(table->scrollIndicatorInsets(), (EdgeInsets{6, 7, 8, 5}));
}

TEST_F(SPXHorizontalTableViewTest, RowsRunLeftToRightAndCellsComeBackUpright) {
    auto source = std::make_shared<StripSource>();
    auto table = std::make_shared<SPXHorizontalTableView>(Rect{0, 100, 320, 80});
    table->setDataSource(source);
    EXPECT_EQ(table->horizontalDataSource(), source);
    EXPECT_EQ(table->dataSource().get(), static_cast<platform::ui::TableViewDataSource*>(table.get()));
    window->addSubview(table);
    run(0.1);

    EXPECT_EQ(table->numberOfRowsInSection(0), 20);
    ASSERT_GT(source->cellRequests, 0);
    auto cell = table->cellForRowAtIndexPath(IndexPath(0, 0));
    ASSERT_TRUE(cell);
    expectTurn(cell->contentView()->transform(), static_cast<float>(M_PI / 2));
    EXPECT_EQ(cell->backgroundColor(), platform::graphics::Color::clear());

    // Row 0 sits at the left end of the strip, row 1 right of it (rows are 44 points wide). The
    // upright content is 44 wide and 80 tall, its button over the top 44 points: taps below it
    // select the row.
    EXPECT_EQ(cell->contentView()->bounds().size, (platform::graphics::Size{44, 80}));
    EventInjector::tap({20, 170});
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 0));
    EventInjector::tap({66, 170});
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 1));
}

TEST_F(SPXHorizontalTableViewTest, ASidewaysDragScrollsEvenWhenItStartsOnAButton) {
    auto source = std::make_shared<StripSource>();
    auto table = std::make_shared<SPXHorizontalTableView>(Rect{0, 100, 320, 80});
    table->setDataSource(source);
    table->setDelaysContentTouches(false);  // the button sees the touch at once
    window->addSubview(table);
    run(0.1);
    EventInjector::drag({300, 140}, {100, 140});
    run(3);
    // Content moves towards the later rows: the offset along the table's own axis grows.
    EXPECT_GT(table->contentOffset().y, 100);
    EXPECT_EQ(table->contentOffset().x, 0);
    // Even a slider, which the platform lets keep its touch, gives it up here.
    platform::ui::Slider slider;
    EXPECT_TRUE(table->touchesShouldCancelInContentView(slider));
}

TEST_F(SPXHorizontalTableViewTest, OptionalDataSourceMethodsAreForwardedOnlyWhenTheSourceHasThem) {
    auto titled = std::make_shared<TitledSource>();
    auto plain = std::make_shared<StripSource>();
    auto table = std::make_shared<SPXHorizontalTableView>(Rect{0, 100, 320, 80});
    platform::ui::TableViewDataSource& asked = *table;  // what the table asks

    table->setDataSource(titled);
    EXPECT_TRUE(table->respondsToSelector("tableView:titleForHeaderInSection:"));
    EXPECT_TRUE(table->respondsToSelector("tableView:moveRowAtIndexPath:toIndexPath:"));
    EXPECT_EQ(asked.tableView_titleForHeaderInSection(*table, 1), "Section 1");
    EXPECT_EQ(table->numberOfSections(), 2);
    asked.tableView_moveRowAtIndexPath_toIndexPath(*table, IndexPath(0, 0), IndexPath(0, 1));
    EXPECT_EQ(titled->moves, 1);
    // Not optional data-source methods: the table's own business.
    EXPECT_FALSE(table->respondsToSelector("tableView:numberOfRowsInSection:"));
    EXPECT_FALSE(table->respondsToSelector("reloadData"));

    table->setDataSource(plain);
    table->reloadData();
    EXPECT_FALSE(table->respondsToSelector("tableView:titleForHeaderInSection:"));
    EXPECT_FALSE(table->respondsToSelector("tableView:moveRowAtIndexPath:toIndexPath:"));
    EXPECT_EQ(asked.tableView_titleForHeaderInSection(*table, 1), std::nullopt);
    EXPECT_EQ(table->numberOfSections(), 1);

    // The caller's source is held weakly: once gone the table shows nothing and asks nobody.
    plain.reset();
    table->reloadData();
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    EXPECT_FALSE(table->respondsToSelector("numberOfSectionsInTableView:"));
}

}  // namespace
