/*
 * Checks the small layout thumbnail, which draws a layout's contour and fills its sections as a
 * series moves on. The tests write ratio, layout, shot number and orientation to the shared camera
 * status, call updateSectionsRatio for the contour, then update the layout for the fills, and read
 * the layers that result. The pulse of the next section may arrive on a later run loop turn, so it
 * is waited for.
 */
#include <gtest/gtest.h>

#include <memory>

#include "camera/SPXSplitShootSectionManager.h"
#include "camera/SPXSplitshootThumbnailView.h"
#include "foundation/SPXCameraStatusManager.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ShapeLayer.h"
#include "support/Waits.h"

using platform::dispatch::RunLoop;
using platform::graphics::Rect;

namespace spx_splitshoot_thumbnail_view_test {

class ThumbnailTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes first, so the status handed to the view is the one in force after it.
        // Status and manager are both set before initView runs.
        SPXCameraStatusManager::resetForTesting();
        status = SPXCameraStatusManager::sharedInstance();
        view = std::make_shared<SPXSplitshootThumbnailView>(Rect(0, 0, 40, 40));
        view->setCameraStatusManager(status);
        view->setSectionManager(manager);
        view->initView();
    }
    void TearDown() override { SPXCameraStatusManager::resetForTesting(); }
    const std::vector<std::shared_ptr<platform::ui::Layer>>& fills() const { return view->sectionsLayer()->sublayers(); }
    // The size is tested first on each poll, since the list can be shorter than index until the
    // fill exists.
    bool pulses(std::size_t index) {
        return RunLoop::main().runUntil([&] { return fills().size() > index && fills()[index]->animationForKey("pulse"); }, snapora::testing::kHangLimit);
    }

    std::shared_ptr<SPXCameraStatusManager> status;
    std::shared_ptr<SPXSplitShootSectionManager> manager = std::make_shared<SPXSplitShootSectionManager>();
    std::shared_ptr<SPXSplitshootThumbnailView> view;
};

}  // namespace spx_splitshoot_thumbnail_view_test
using namespace spx_splitshoot_thumbnail_view_test;

TEST_F(ThumbnailTest, NothingChangesWithSplitModeOff) {
    view->updateSectionsRatio();
    view->updateSectionsLayoutWithForceEnded(true);
    EXPECT_FALSE(view->layoutLayer()->path());
    EXPECT_TRUE(fills().empty());
}

// Layout 7 at 3:4 before the first shot: four sections in a 22 x 30 contour and one pulsing fill;
// asking twice leaves one pulse.
TEST_F(ThumbnailTest, FirstShotSectionPulses) {
    status->setCameraRatio(1);
    status->setSplitshootIndex(7);
    view->updateSectionsRatio();
    // The contour is 30 high; three quarters of that is 22.5, which is held as 22. Section 0 of
    // the two by two layout is then half of each side, 11 x 15.
    EXPECT_EQ(view->thumbBounds(), Rect(0, 0, 22, 30));
    ASSERT_TRUE(view->layoutLayer()->path());
    EXPECT_EQ(view->layoutLayer()->path()->boundingBox(), Rect(0, 0, 22, 30));
    view->updateSectionsLayout();
    view->updateSectionsLayout();
    ASSERT_EQ(fills().size(), 1u);
    EXPECT_TRUE(pulses(0));
    EXPECT_FLOAT_EQ(fills()[0]->opacity(), 1.0f);
    EXPECT_EQ(fills()[0]->frame(), Rect(0, 0, 11, 15));
}

// After the last shot of layout 3 every section shows as shot; once the number wraps, one
// pulsing fill is left over the first shot's section.
TEST_F(ThumbnailTest, SeriesEndAndWrap) {
    status->setCameraRatio(1);
    status->setSplitshootIndex(3);
    view->updateSectionsRatio();
    // Number 2 names the last of three shots, and the true flag counts it as already taken.
    // Opacity 0.6 marks a section that has been shot, against 1.0 for the one still to come.
    status->setSplitshootNextShootIndex(2);
    view->updateSectionsLayoutWithForceEnded(true);
    ASSERT_EQ(fills().size(), 3u);
    for (const auto& fill : fills()) EXPECT_FLOAT_EQ(fill->opacity(), 0.6f);
    status->setSplitshootNextShootIndex(0);
    view->updateSectionsLayout();
    ASSERT_EQ(fills().size(), 1u);
    EXPECT_TRUE(pulses(0));
}

// A landscape start (orientation 3) with layout 1 fills section 1, the right half, first.
TEST_F(ThumbnailTest, LandscapeStartFillsInItsOrder) {
    status->setCameraRatio(0);
    status->setSplitshootIndex(1);
    status->setCurrentDeviceOrientation(3);
    view->updateSectionsRatio();
    view->updateSectionsLayout();
    ASSERT_EQ(fills().size(), 1u);
    // Ratio 0 gives a square 30 x 30 contour, so the right half starts at x 15.
    EXPECT_EQ(fills()[0]->frame(), Rect(15, 0, 15, 30));
}
