/*
 * Shows a sideways row of item views around one number, the scroll offset measured in items.
 * Dragging, timed scrolling and jumps to an index go through setScrollOffset, which normalises the
 * offset, lays the row out and then tells the delegate. layOutItems works out which items lie near
 * the middle, recycles the views of those that left and asks the data source for the newcomers.
 * reloadData comes before all this: it reads the count and the item width, without which nothing
 * is laid out.
 */
#include "platform/ui/CarouselView.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/Timer.h"
#include "platform/ui/PanGestureRecognizer.h"

namespace platform::ui {

namespace {
// Scroll animations step this often, but their progress is read from the clock, so a late tick
// jumps ahead and does not lengthen the scroll.
constexpr double kFrameInterval = 1.0 / 60.0;
}

CarouselView::CarouselView() : CarouselView(Rect{}) {}

CarouselView::CarouselView(const Rect& frame) : View(frame) {}

void CarouselView::ensureContentView() {
    if (contentView_) return;
    contentView_ = std::make_shared<View>(bounds());
    addSubview(contentView_);
}

CarouselView::~CarouselView() {
    // The timer repeats until invalidated; its callback holds the view only weakly.
    if (scrollTimer_) scrollTimer_->invalidate();
}

void CarouselView::setDataSource(std::weak_ptr<CarouselDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    ensureContentView();
    if (!pan_) {
        // Needs the view to be owned by a shared_ptr already, as shared_from_this throws
        // otherwise. The recogniser's handler keeps a weak pointer, so the view and its own
        // recogniser do not keep each other alive.
        std::weak_ptr<CarouselView> weak = std::static_pointer_cast<CarouselView>(shared_from_this());
        pan_ = std::make_shared<PanGestureRecognizer>(weak, "didPan", [weak](GestureRecognizer&) {
            if (auto self = weak.lock()) self->handlePan();
        });
        // setScrollEnabled may have been called before the recogniser existed; the stored flag is
        // applied here.
        pan_->setEnabled(scrollEnabled_);
        addGestureRecognizer(pan_);
    }
    reloadData();
}

void CarouselView::setDelegate(std::weak_ptr<CarouselDelegate> delegate) {
    delegate_ = std::move(delegate);
    // The wrap, spacing and visible-item options come from the delegate, so a new one can change
    // the item width and the valid offset range.
    reloadData();
}

void CarouselView::setScrollEnabled(bool enabled) {
    scrollEnabled_ = enabled;
    if (pan_) pan_->setEnabled(enabled);
}

double CarouselView::option(CarouselOption which, double value) {
    if (auto delegate = delegate_.lock()) return delegate->carousel_valueForOption_withDefault(*this, which, value);
    return value;
}

bool CarouselView::isWrapEnabled() const {
    // The delegate takes a non-const carousel, hence the cast. It is asked on each call, so the
    // answer can change between calls without a reload.
    return const_cast<CarouselView*>(this)->option(CarouselOption::Wrap, 0) != 0;
}

double CarouselView::normalised(double offset) const {
    if (count_ == 0) return 0;
    const double n = static_cast<double>(count_);
    if (isWrapEnabled()) {
        // fmod keeps the sign of its first argument, so a negative result is moved up by one
        // round: with 5 items, 5.5 becomes 0.5, and -1 becomes -1, then 4.
        offset = std::fmod(offset, n);
        if (offset < 0) offset += n;
        return offset;
    }
    return std::clamp(offset, 0.0, n - 1);
}

void CarouselView::reloadData() {
    for (auto& [index, view] : itemViews_) view->removeFromSuperview();
    itemViews_.clear();
    auto source = dataSource_.lock();
    count_ = source ? source->numberOfItemsInCarousel(*this) : 0;
    itemWidth_ = 0;
    if (source && count_ > 0) {
        // The first item's width sets the spacing of every item.
        auto first = source->carousel_viewForItemAtIndex_reusingView(*this, 0, nullptr);
        if (first) {
            itemWidth_ = first->frame().size.width * static_cast<CGFloat>(option(CarouselOption::Spacing, 1.0));
            // The view made for measuring is not thrown away: layOutItems offers it to the data
            // source for the first item that lacks a view.
            spareView_ = first;
        }
    }
    // Runs after the new count is known, so an offset beyond a shortened row is brought back into
    // range before the layout.
    offset_ = normalised(offset_);
    // Forgetting the last index makes offsetChanged report the current item after a reload even
    // when its number is the same.
    lastCurrent_.reset();
    layOutItems();
    offsetChanged();
}

std::size_t CarouselView::currentItemIndex() const {
    if (count_ == 0) return 0;
    const double rounded = std::round(offset_);
    // Near the end of a wrapped row rounding can reach the count itself: with 5 items, 4.6 rounds
    // to 5, which the remainder turns into item 0.
    auto index = static_cast<long long>(rounded) % static_cast<long long>(count_);
    if (index < 0) index += static_cast<long long>(count_);
    return static_cast<std::size_t>(index);
}

void CarouselView::setCurrentItemIndex(std::size_t index) {
    // A scroll still running would overwrite the new offset on its next tick.
    if (scrollTimer_) {
        scrollTimer_->invalidate();
        scrollTimer_.reset();
    }
    setScrollOffset(static_cast<double>(index));
}

void CarouselView::setScrollOffset(double offset) {
    offset_ = normalised(offset);
    layOutItems();
    // The delegate is called after the layout, so it finds the item views already in their new
    // places.
    if (auto delegate = delegate_.lock()) delegate->carouselDidScroll(*this);
    offsetChanged();
}

void CarouselView::offsetChanged() {
    if (count_ == 0) return;
    const std::size_t current = currentItemIndex();
    if (lastCurrent_ == current) return;
    // Stored before the delegate is called, so a delegate that sets the same item again from the
    // callback gets no second report.
    lastCurrent_ = current;
    if (auto delegate = delegate_.lock()) delegate->carouselCurrentItemIndexDidChange(*this);
}

void CarouselView::scrollToItemAtIndex_duration(std::size_t index, double duration) {
    if (count_ == 0) return;
    double target = static_cast<double>(index % count_);
    if (isWrapEnabled()) {
        // The shorter way round.
        const double n = static_cast<double>(count_);
        // With 10 items, going from 9 to 1 gives -8, which is below -5 and becomes 2. The target
        // is then 11, past the end on purpose; setScrollOffset folds each step back into the row.
        double delta = std::fmod(target - offset_, n);
        if (delta > n / 2) delta -= n;
        if (delta < -n / 2) delta += n;
        target = offset_ + delta;
    }
    animateTo(target, duration);
}

void CarouselView::animateTo(double target, double duration) {
    if (scrollTimer_) {
        scrollTimer_->invalidate();
        scrollTimer_.reset();
    }
    if (duration <= 0) {
        setScrollOffset(target);
        return;
    }
    // The start is captured once and each step is worked out from it, so folding the stored offset
    // at the wrap does not disturb the animation.
    const double start = offset_;
    const double begin = dispatch::Clock::now();
    std::weak_ptr<CarouselView> weak = std::static_pointer_cast<CarouselView>(shared_from_this());
    scrollTimer_ = dispatch::Timer::scheduledTimer(kFrameInterval, true, [weak, start, target, begin, duration] {
        auto self = weak.lock();
        if (!self) return;
        const double t = std::clamp((dispatch::Clock::now() - begin) / duration, 0.0, 1.0);
        // Ease out: fast at first, settling on the item.
        const double eased = 1 - (1 - t) * (1 - t);
        // This copy keeps the timer alive while its own callback runs, even after scrollTimer_ is
        // reset.
        auto timer = self->scrollTimer_;
        // The timer is dropped before the last offset is set, so isScrolling already answers false
        // in the delegate's callbacks and a scroll they start is not cancelled here.
        if (t >= 1) {
            if (timer) timer->invalidate();
            self->scrollTimer_.reset();
        }
        self->setScrollOffset(start + (target - start) * eased);
    });
}

void CarouselView::handlePan() {
    if (itemWidth_ <= 0 || count_ == 0) return;
    switch (pan_->state()) {
        case GestureRecognizerState::Began:
            if (scrollTimer_) {
                scrollTimer_->invalidate();
                scrollTimer_.reset();
            }
            panStartOffset_ = offset_;
            break;
        case GestureRecognizerState::Changed:
            // The translation is counted from the start of the drag, so the offset is too.
            // Dragging right lowers it: 50 points with 100-point items and speed 1 move the row
            // back by half an item.
            setScrollOffset(panStartOffset_ - pan_->translationInView(this).x / itemWidth_ * scrollSpeed_);
            break;
        case GestureRecognizerState::Ended:
        case GestureRecognizerState::Cancelled: {
            // Coast on the release speed, slowing by the deceleration rate, to the nearest item.
            const double velocity = -pan_->velocityInView(this).x / itemWidth_ * scrollSpeed_;  // items per second
            // The cap below 1 keeps the division on the next line finite.
            const double rate = std::clamp(decelerationRate_, 0.0, 0.99);
            // At the default rate of 0.95 the factor is 0.1 * 0.95 / 0.05 = 1.9, so a release at 2
            // items per second coasts 3.8 items before rounding.
            const double coast = rate > 0 ? velocity * 0.1 * rate / (1 - rate) : 0;
            double target = std::round(offset_ + coast);
            if (!isWrapEnabled()) target = std::clamp(target, 0.0, static_cast<double>(count_ - 1));
            // Takes 0.15 seconds per item within the two limits: 3 items take 0.45 seconds, 10
            // take 0.6. The lower limit keeps the duration above zero, so the settling is
            // animated.
            animateTo(target, std::clamp(std::fabs(target - offset_) * 0.15, 0.15, 0.6));
            break;
        }
        default:
            break;
    }
}

void CarouselView::layoutSubviews() {
    View::layoutSubviews();
    ensureContentView();
    contentView_->setFrame(bounds());
    layOutItems();
}

std::shared_ptr<View> CarouselView::itemViewAtIndex(std::size_t index) const {
    auto found = itemViews_.find(index);
    return found == itemViews_.end() ? nullptr : found->second;
}

void CarouselView::layOutItems() {
    auto source = dataSource_.lock();
    if (!source || count_ == 0 || itemWidth_ <= 0) return;
    ensureContentView();
    const bool wrap = isWrapEnabled();
    const double n = static_cast<double>(count_);
    // The default is enough items to cover the width plus two: 320 points with 100-point items
    // give 4 + 2 = 6. The count caps it below.
    const double fitting = std::ceil(bounds().size.width / itemWidth_) + 2;
    const double visible = std::min(n, std::max(1.0, option(CarouselOption::VisibleItems, fitting)));
    const int half = static_cast<int>(std::ceil(visible / 2));
    const CGFloat centreX = bounds().size.width / 2;
    const CGFloat centreY = bounds().size.height / 2;
    const long long middle = static_cast<long long>(std::round(offset_));

    // The items in reach: their index and their distance from the middle, in items.
    std::map<std::size_t, double> wanted;
    for (long long k = middle - half; k <= middle + half; ++k) {
        long long index = k;
        if (wrap) {
            index %= static_cast<long long>(count_);
            if (index < 0) index += static_cast<long long>(count_);
        } else if (k < 0 || k >= static_cast<long long>(count_)) {
            continue;
        }
        // Measured from the unwrapped position, so the row continues across its seam: with 5 items
        // at offset 4.8, k = 5 is item 0, placed 0.2 of an item right of the middle.
        const double distance = static_cast<double>(k) - offset_;
        if (std::fabs(distance) > visible / 2 + 1) continue;
        if (!wanted.count(static_cast<std::size_t>(index))) wanted[static_cast<std::size_t>(index)] = distance;
    }

    // Views that left the row become spares for the newcomers.
    std::vector<std::shared_ptr<View>> spares;
    for (auto it = itemViews_.begin(); it != itemViews_.end();) {
        if (!wanted.count(it->first)) {
            it->second->removeFromSuperview();
            spares.push_back(it->second);
            it = itemViews_.erase(it);
        } else {
            ++it;
        }
    }
    if (spareView_) {
        spares.push_back(spareView_);
        spareView_.reset();
    }
    for (const auto& [index, distance] : wanted) {
        std::shared_ptr<View> view = itemViewAtIndex(index);
        if (!view) {
            std::shared_ptr<View> reuse;
            if (!spares.empty()) {
                reuse = spares.back();
                spares.pop_back();
            }
            view = source->carousel_viewForItemAtIndex_reusingView(*this, index, reuse);
            // An item without a view leaves a gap and is asked for again at the next layout.
            if (!view) continue;
            itemViews_[index] = view;
            contentView_->addSubview(view);
        }
        view->setCenter({centreX + static_cast<CGFloat>(distance) * itemWidth_, centreY});
    }
    (void)n;
}

}  // namespace platform::ui
