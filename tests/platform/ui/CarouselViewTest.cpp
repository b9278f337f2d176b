// The carousel view: wrapping and clamping, the shorter way round, drags settling on an item,
// item views reused and placed side by side.
#include <gtest/gtest.h>

#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/CarouselView.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Window.h"

using platform::graphics::Rect;
using platform::ui::CarouselOption;
using platform::ui::CarouselView;
using platform::ui::View;

namespace {

// Serves as data source and delegate at once. A case changes count or wrap to steer the carousel
// and reads made and changes to see what it did.
class Source : public platform::ui::CarouselDataSource, public platform::ui::CarouselDelegate {
public:
    std::size_t count = 10;
    bool wrap = true;
    int made = 0;
    std::vector<std::size_t> changes;

    std::size_t numberOfItemsInCarousel(CarouselView&) override { return count; }
    std::shared_ptr<View> carousel_viewForItemAtIndex_reusingView(CarouselView&, std::size_t index,
                                                                 std::shared_ptr<View> view) override {
        // Only a call without a view to reuse builds one, so made counts the views created and not
        // the requests.
        if (!view) {
            view = std::make_shared<View>(Rect{0, 0, 50, 80});
            ++made;
        }
        view->setTag(static_cast<std::int64_t>(index));
        return view;
    }
    // Passes each option's default through except wrap, which is answered as 1 or 0.
    double carousel_valueForOption_withDefault(CarouselView&, CarouselOption option, double value) override {
        return option == CarouselOption::Wrap ? (wrap ? 1 : 0) : value;
    }
    void carouselCurrentItemIndexDidChange(CarouselView& carousel) override {
        changes.push_back(carousel.currentItemIndex());
    }
};

class CarouselViewTest : public ::testing::Test {
protected:
    // The manual clock goes in before the window and carousel are built, so that they run on it
    // from the start.
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        carousel = std::make_shared<CarouselView>(Rect{0, 100, 200, 80});
        window->addSubview(carousel);
        carousel->setDelegate(source);
        carousel->setDataSource(source);
    }
    // Lets go of the carousel and its window before the run loop and clock are reset beneath them.
    void TearDown() override {
        carousel.reset();
        window.reset();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
    }
    void run(double seconds) { platform::dispatch::RunLoop::main().runFor(seconds); }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<Source> source = std::make_shared<Source>();
    std::shared_ptr<CarouselView> carousel;
};

TEST_F(CarouselViewTest, ItemsStandSideBySideAroundTheCurrentOneAndWrap) {
    carousel->setCurrentItemIndex(0);
    EXPECT_FLOAT_EQ(carousel->itemWidth(), 50);
    auto current = carousel->currentItemView();
    ASSERT_TRUE(current);
    // The current item sits in the middle of the 200-point view, at 100. Its neighbours are one
    // item width of 50 away, at 50 and 150.
    EXPECT_EQ(current->center().x, 100);
    // Wrapping: the item left of 0 is the last one.
    auto last = carousel->itemViewAtIndex(9);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->center().x, 50);
    EXPECT_EQ(carousel->itemViewAtIndex(1)->center().x, 150);
    // Only a handful of views exist for the items in reach.
    EXPECT_LE(source->made, 8);
    // Offsets wrap as indexes do: -0.5 + 10 items = 9.5.
    carousel->setScrollOffset(-0.5);
    EXPECT_NEAR(carousel->scrollOffset(), 9.5, 1e-9);
}

TEST_F(CarouselViewTest, WithoutWrapTheOffsetIsClamped) {
    source->wrap = false;
    // Reloads after the source's answer about wrapping has changed, before the offsets are tried.
    carousel->reloadData();
    carousel->setScrollOffset(-3);
    EXPECT_EQ(carousel->scrollOffset(), 0);
    carousel->setScrollOffset(40);
    // The largest offset is the last index, 10 - 1 = 9.
    EXPECT_EQ(carousel->scrollOffset(), 9);
    // Item 4 is five places from the current one, 250 points from the centre of a view that
    // reaches 100 to either side, so it has no view.
    EXPECT_FALSE(carousel->itemViewAtIndex(9 - 5));
}

TEST_F(CarouselViewTest, ScrollingTakesTheShorterWayRound) {
    carousel->setCurrentItemIndex(8);
    // Drops the changes noted on the way to 8, leaving only those of the scroll.
    source->changes.clear();
    // Forwards from 8 to 1 is three steps over the seam, backwards seven. The recorded indexes
    // show the way taken as well as the arrival.
    carousel->scrollToItemAtIndex_duration(1, 0.5);
    run(1);
    EXPECT_EQ(source->changes, (std::vector<std::size_t>{9, 0, 1}));
    EXPECT_EQ(carousel->currentItemIndex(), 1u);
    EXPECT_FALSE(carousel->isScrolling());
}

TEST_F(CarouselViewTest, ADragMovesTheRowAndSettlesOnAnItem) {
    carousel->setCurrentItemIndex(3);
    carousel->setDecelerationRate(0.6);
    // Two items' width to the left, slowly: the row moves two items on and coasts less than half
    // an item.
    platform::ui::EventInjector::drag({150, 140}, {50, 140}, 1.0, window);
    run(1);
    EXPECT_EQ(carousel->currentItemIndex(), 5u);
    // The offset must come to rest on the item itself: 3 + 100 / 50 = 5, with no part of the
    // coasting left over.
    EXPECT_NEAR(carousel->scrollOffset(), 5.0, 1e-6);
}

}  // namespace
