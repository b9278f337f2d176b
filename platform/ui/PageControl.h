// platform::ui::PageControl: stands in for the phone's page control (UIPageControl): a row of
// dots, one per page, the current one lit.
// Reproduced: numberOfPages and currentPage (kept within the pages), hidesForSinglePage (nothing
//   drawn for one page or none), a tap on the right of the centre goes one page on, on the left
//   one page back, with value-changed; defersCurrentPageDisplay with updateCurrentPageDisplay;
//   the dot colours (pageIndicatorTintColor, currentPageIndicatorTintColor); sizeForNumberOfPages
//   (7-point dots 16 points apart, 37 points high, as on the phone); a one-tap recogniser of a view
//   above does not take the tap.
// Main thread only. Tests: tests/platform/ui/PageControlTest.cpp
#pragma once

#include <optional>

#include "platform/ui/Control.h"

namespace platform::ui {

class PageControl : public Control {
public:
    PageControl();
    explicit PageControl(const Rect& frame);
    ~PageControl() override;

    int numberOfPages() const { return numberOfPages_; }
    void setNumberOfPages(int pages);
    int currentPage() const { return currentPage_; }
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides);
    bool defersCurrentPageDisplay() const { return defersCurrentPageDisplay_; }
    void setDefersCurrentPageDisplay(bool defers) { defersCurrentPageDisplay_ = defers; }
    // Shows the current page when the display is deferred.
    void updateCurrentPageDisplay();
    // The page whose dot is lit now.
    int displayedPage() const { return displayedPage_; }

    // nullopt restores the default (white at 20 % / white).
    Color pageIndicatorTintColor() const;
    void setPageIndicatorTintColor(std::optional<Color> color);
    Color currentPageIndicatorTintColor() const;
    void setCurrentPageIndicatorTintColor(std::optional<Color> color);

    Size sizeForNumberOfPages(int pages) const;
    Size sizeThatFits(Size size) const override;
    void drawRect(const Rect& rect) override;
    void endTrackingWithTouch_withEvent(const Touch* touch, Event* event) override;

protected:
    bool recognizerConflictsWithDefaultAction(GestureRecognizer& recognizer) const override;

private:
    std::optional<Color> pageIndicatorTintColor_;
    std::optional<Color> currentPageIndicatorTintColor_;
    int numberOfPages_ = 0;
    int currentPage_ = 0;
    int displayedPage_ = 0;
    bool hidesForSinglePage_ = false;
    bool defersCurrentPageDisplay_ = false;
};

}  // namespace platform::ui
