// Page controls: taps on either side of the centre, deferred display, and size.
#include <gtest/gtest.h>

#include <memory>

#include "ViewTestSupport.h"
#include "platform/ui/PageControl.h"

using platform::graphics::Rect;
using platform::graphics::Size;
using namespace platform::ui;

namespace {

using PageControlTest = viewtest::UITest;

}  // namespace

TEST_F(PageControlTest, TapsStepThroughThePages) {
    auto pages = std::make_shared<PageControl>(Rect(60, 400, 200, 37));
    window->addSubview(pages);
    pages->setNumberOfPages(3);
    int changes = 0;
    pages->addTarget_action_forControlEvents({}, "changed:", [&](Control&, Event*) { ++changes; },
                                             kControlEventValueChanged);

    EventInjector::tap({200, 418});
    EventInjector::tap({200, 418});
    EventInjector::tap({200, 418});  // already on the last page
    EXPECT_EQ(pages->currentPage(), 2);
    EXPECT_EQ(changes, 2);
    EventInjector::tap({100, 418});
    EXPECT_EQ(pages->currentPage(), 1);

    pages->setDefersCurrentPageDisplay(true);
    EventInjector::tap({100, 418});
    EXPECT_EQ(pages->currentPage(), 0);
    EXPECT_EQ(pages->displayedPage(), 1);
    pages->updateCurrentPageDisplay();
    EXPECT_EQ(pages->displayedPage(), 0);

    // Pages taken away keep the current page within them.
    pages->setCurrentPage(2);
    pages->setNumberOfPages(2);
    EXPECT_EQ(pages->currentPage(), 1);
    EXPECT_EQ(pages->sizeForNumberOfPages(3), (Size{39, 37}));
}
