// platform::ui::CarouselView: the carousel view, a row of item views that scrolls sideways and
// may wrap around, with a current item in the middle.
// Reproduced: a data source asked for the item count and for each item view (with a view to
//   reuse); a delegate asked for option values (wrap, number of visible items, spacing) and told
//   of every scroll and of every change of the current item; the linear type (items side by side,
//   centred on the current one, spaced by the first item view's width times the spacing option);
//   drags that move the row, with deceleration to the nearest item (decelerationRate 0..1 keeps
//   that share of the release speed per tenth of a second; scrollSpeed scales drags); the current
//   item index set without animation; scrolling to an item over a duration (the shorter way round
//   when wrapping); the scroll offset in items, read and set; the item view at an index and the
//   current item view; reloadData.
// Left out: the other carousel types (rotary, cylinder, cover flow): no caller needs them.
// Timing runs on the dispatch clock. Main thread only; data source and delegate held weakly.
// Tests: tests/platform/ui/CarouselViewTest.cpp
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace platform::dispatch {
class Timer;
}

namespace platform::ui {

class CarouselView;
class PanGestureRecognizer;

// The options a delegate may set (the values are numbers; 0 or 1 for switches).
enum class CarouselOption { Wrap, VisibleItems, Spacing };

class CarouselDataSource {
public:
    virtual ~CarouselDataSource() = default;
    virtual std::size_t numberOfItemsInCarousel(CarouselView& carousel) = 0;
    // The view for the item; `view` is a view the carousel no longer shows, to refill, or null.
    virtual std::shared_ptr<View> carousel_viewForItemAtIndex_reusingView(CarouselView& carousel, std::size_t index,
                                                                         std::shared_ptr<View> view) = 0;
};

class CarouselDelegate {
public:
    virtual ~CarouselDelegate() = default;
    virtual double carousel_valueForOption_withDefault(CarouselView& carousel, CarouselOption option, double value) {
        (void)carousel, (void)option;
        return value;
    }
    virtual void carouselDidScroll(CarouselView& carousel) { (void)carousel; }
    virtual void carouselCurrentItemIndexDidChange(CarouselView& carousel) { (void)carousel; }
};

class CarouselView : public View {
public:
    CarouselView();
    explicit CarouselView(const Rect& frame);
    ~CarouselView() override;
    std::string className() const override { return "CarouselView"; }

    void setDataSource(std::weak_ptr<CarouselDataSource> dataSource);
    void setDelegate(std::weak_ptr<CarouselDelegate> delegate);

    double decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(double rate) { decelerationRate_ = rate; }
    double scrollSpeed() const { return scrollSpeed_; }
    void setScrollSpeed(double speed) { scrollSpeed_ = speed; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);

    std::size_t numberOfItems() const { return count_; }
    // Asks the data source again and lays the items out.
    void reloadData();

    // The item nearest the middle; 0 without items.
    std::size_t currentItemIndex() const;
    // Moves there at once (any running scroll stops).
    void setCurrentItemIndex(std::size_t index);
    // Moves there over `duration` seconds (at once for 0).
    void scrollToItemAtIndex_duration(std::size_t index, double duration);
    bool isScrolling() const { return scrollTimer_ != nullptr; }

    // The position in items: 2.5 puts the middle between items 2 and 3. Kept within 0..count
    // when wrapping, clamped to 0..count-1 otherwise.
    double scrollOffset() const { return offset_; }
    void setScrollOffset(double offset);

    // The item's view while it is shown; null otherwise.
    std::shared_ptr<View> itemViewAtIndex(std::size_t index) const;
    std::shared_ptr<View> currentItemView() const { return itemViewAtIndex(currentItemIndex()); }
    // The distance between item centres, in points.
    CGFloat itemWidth() const { return itemWidth_; }
    bool isWrapEnabled() const;

    void layoutSubviews() override;

private:
    // The holder of the item views, made on first use (a view cannot adopt one while it is
    // being constructed).
    void ensureContentView();
    double option(CarouselOption option, double value);
    double normalised(double offset) const;
    void layOutItems();
    void offsetChanged();
    void handlePan();
    void animateTo(double target, double duration);

    std::weak_ptr<CarouselDataSource> dataSource_;
    std::weak_ptr<CarouselDelegate> delegate_;
    std::shared_ptr<View> contentView_;
    std::map<std::size_t, std::shared_ptr<View>> itemViews_;
    std::shared_ptr<View> spareView_;
    std::size_t count_ = 0;
    double offset_ = 0;
    std::optional<std::size_t> lastCurrent_;
    double decelerationRate_ = 0.95;
    double scrollSpeed_ = 1.0;
    bool scrollEnabled_ = true;
    CGFloat itemWidth_ = 0;
    double panStartOffset_ = 0;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<dispatch::Timer> scrollTimer_;
};

}  // namespace platform::ui
