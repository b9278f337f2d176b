/*
 * Draws a row of page dots and turns taps into page changes. The current page and the page whose
 * dot is lit are kept apart, so that a tap can change the first while the second waits for
 * updateCurrentPageDisplay. Setters clamp pages to the valid range and ask for a redraw; only a
 * tap that changes the page sends value-changed.
 */
#include "platform/ui/PageControl.h"

#include <algorithm>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Touch.h"

namespace platform::ui {

namespace {

constexpr CGFloat kDotSize = 7;
constexpr CGFloat kDotPitch = 16;
constexpr CGFloat kControlHeight = 37;

}  // namespace

PageControl::PageControl() : PageControl(Rect()) {}
PageControl::PageControl(const Rect& frame) : Control(frame) {}
PageControl::~PageControl() = default;

void PageControl::setNumberOfPages(int pages) {
    numberOfPages_ = std::max(pages, 0);
    // The new count must be stored first, because setCurrentPage clamps against it: going from 5
    // pages to 3 while on page 4 moves to page 2.
    setCurrentPage(currentPage_);
    displayedPage_ = std::clamp(displayedPage_, 0, std::max(numberOfPages_ - 1, 0));
    setNeedsDisplay();
}

void PageControl::setCurrentPage(int page) {
    // The inner max keeps the upper bound at 0 when there are no pages; std::clamp must not get an
    // upper bound below the lower one.
    currentPage_ = std::clamp(page, 0, std::max(numberOfPages_ - 1, 0));
    // Setting the page from code lights its dot at once, even when the display is deferred.
    displayedPage_ = currentPage_;
    setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool hides) {
    hidesForSinglePage_ = hides;
    setNeedsDisplay();
}

void PageControl::updateCurrentPageDisplay() {
    displayedPage_ = currentPage_;
    setNeedsDisplay();
}

Color PageControl::pageIndicatorTintColor() const { return pageIndicatorTintColor_.value_or(Color::white(1, 0.2f)); }
void PageControl::setPageIndicatorTintColor(std::optional<Color> color) {
    pageIndicatorTintColor_ = std::move(color);
    setNeedsDisplay();
}

Color PageControl::currentPageIndicatorTintColor() const {
    return currentPageIndicatorTintColor_.value_or(Color::whiteColor());
}
void PageControl::setCurrentPageIndicatorTintColor(std::optional<Color> color) {
    currentPageIndicatorTintColor_ = std::move(color);
    setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(int pages) const {
    if (pages <= 0) return {0, kControlHeight};
    // The pitch runs from one dot's left edge to the next, so three pages take 7 + 16 * 2 = 39
    // points.
    return {kDotSize + kDotPitch * static_cast<CGFloat>(pages - 1), kControlHeight};
}

Size PageControl::sizeThatFits(Size size) const {
    (void)size;
    return sizeForNumberOfPages(numberOfPages_);
}

void PageControl::drawRect(const Rect& rect) {
    (void)rect;
    if (numberOfPages_ <= 0 || (hidesForSinglePage_ && numberOfPages_ == 1)) return;
    auto context = graphics::getCurrentContext();
    if (!context) return;
    const Rect b = bounds();
    const Size row = sizeForNumberOfPages(numberOfPages_);
    // In bounds 100 points wide starting at 0, three dots start at 50 - 19.5 = 30.5, then 46.5 and
    // 62.5.
    const CGFloat left = b.midX() - row.width / 2;
    const CGFloat top = b.midY() - kDotSize / 2;
    for (int page = 0; page < numberOfPages_; ++page) {
        context->setFillColor(page == displayedPage_ ? currentPageIndicatorTintColor() : pageIndicatorTintColor());
        context->fillEllipseInRect(Rect(left + kDotPitch * static_cast<CGFloat>(page), top, kDotSize, kDotSize));
    }
}

void PageControl::endTrackingWithTouch_withEvent(const Touch* touch, Event* event) {
    (void)event;
    if (!touch || !isTouchInside() || numberOfPages_ <= 0) return;
    // A touch exactly on the centre line counts as forward.
    const int step = touch->locationInView(this).x >= bounds().midX() ? 1 : -1;
    const int next = std::clamp(currentPage_ + step, 0, numberOfPages_ - 1);
    // At either end the clamp gives the same page back, so no event is sent.
    if (next == currentPage_) return;
    currentPage_ = next;
    if (!defersCurrentPageDisplay_) displayedPage_ = next;
    setNeedsDisplay();
    // Sent last, so that a handler reading currentPage gets the new page.
    sendActionsForControlEvents(kControlEventValueChanged);
}

bool PageControl::recognizerConflictsWithDefaultAction(GestureRecognizer& recognizer) const {
    return isSingleTapRecognizer(recognizer);
}

}  // namespace platform::ui
