/*
 * Drives the split-shoot layout strip through its controller and checks both directions: camera
 * state flowing into the strip's buttons, and choices flowing out to a recording delegate. The
 * fixture joins controller, section manager and delegate, and the tests set ratio and layout on
 * the shared camera status. That status outlives a test, so it is reset before and after. A layout
 * set before the menu view is asked for becomes selected on the next main queue turn, while a
 * changed ratio is followed by a call that tells the controller to take it up.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "camera/SPXSplitShootController.h"
#include "camera/SPXSplitShootMenuSectionViewCell.h"
#include "camera/SPXSplitShootSectionManager.h"
#include "foundation/SPXCameraStatusManager.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"

using platform::dispatch::RunLoop;
using platform::ui::IndexPath;

namespace {

// Logs questions and reports in call order. The index is logged before the answer is given, so a
// refused tap still leaves its trace in asked.
class Camera : public SPXSplitShootControllerDelegate {
public:
    bool allow = true;
    std::vector<int> asked, selected;
    int appear = 0, disappear = 0;
    bool splitShootController_shouldTapSplitShootThumbnailIndex(SPXSplitShootController&, std::int32_t index) override {
        asked.push_back(index);
        return allow;
    }
    void splitShootController_didSelectSplitShootIndex(SPXSplitShootController&, std::int32_t index) override {
        selected.push_back(index);
    }
    void splitShootControllerWillAppearMenu(SPXSplitShootController&) override { ++appear; }
    void splitShootControllerWillDisAppearMenu(SPXSplitShootController&) override { ++disappear; }
};

class SplitShootMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        SPXCameraStatusManager::resetForTesting();
        // The fixture keeps its own references to delegate and manager, so both live through the
        // whole test whatever the controller holds.
        controller->setDelegate(camera);
        controller->setSectionManager(manager);
    }
    void TearDown() override { SPXCameraStatusManager::resetForTesting(); }
    std::shared_ptr<platform::ui::CollectionView> strip() { return controller->menuCollectionViewController()->collectionView(); }
    // Gives null when the row has no cell of this class; the dynamic cast passes an absent cell
    // through as null.
    std::shared_ptr<SPXSplitShootMenuSectionViewCell> cellAt(int row) {
        return std::dynamic_pointer_cast<SPXSplitShootMenuSectionViewCell>(strip()->cellForItemAtIndexPath(IndexPath(0, row)));
    }

    std::shared_ptr<SPXSplitShootSectionManager> manager = std::make_shared<SPXSplitShootSectionManager>();
    std::shared_ptr<SPXSplitShootController> controller = std::make_shared<SPXSplitShootController>();
    std::shared_ptr<Camera> camera = std::make_shared<Camera>();
};

}  // namespace

// The strip has one button per layout, sized by the ratio; the current layout shows selected
// once the main queue turns after the menu view was handed out.
TEST_F(SplitShootMenuTest, StripFollowsTheCameraState) {
    auto status = SPXCameraStatusManager::sharedInstance();
    status->setCameraRatio(1);
    status->setSplitshootIndex(7);
    auto view = controller->menuView();
    ASSERT_TRUE(view);
    EXPECT_EQ(strip()->numberOfItemsInSection(0), 13);
    EXPECT_TRUE(strip()->indexPathsForSelectedItems().empty()) << "selected on the next turn";
    RunLoop::main().runFor(0);
    ASSERT_EQ(strip()->indexPathsForSelectedItems().size(), 1u);
    EXPECT_EQ(strip()->indexPathsForSelectedItems()[0].row(), 7);
    auto cell = cellAt(7);
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->selectArrowImageView()->isHidden());
    EXPECT_FLOAT_EQ(cell->frame().size.width, 52);
    EXPECT_EQ(cell->tag(), 7);

    // The same cell goes from 52 to 42 points wide as the ratio moves from 1 to 2, so cells have
    // to be measured again, not just redrawn.
    status->setCameraRatio(2);
    controller->invalidateCameraRatio();
    EXPECT_EQ(controller->currentCameraRatio(), 2u);
    EXPECT_FLOAT_EQ(cellAt(7)->frame().size.width, 42);

    // Ratio 3 has no thumbnail set: its postfix is absent rather than empty, and the button width
    // checked below drops to 0.
    struct Row {
        std::uint32_t ratio;
        std::optional<std::string> postfix;
    } rows[] = {{0, "11"}, {1, "34"}, {2, "full"}, {3, std::nullopt}};
    for (const auto& row : rows)
        EXPECT_EQ(SPXSplitShootMenuSectionViewCell::getSplitShootImagePostfixWithRatioMode(row.ratio), row.postfix);
    status->setCameraRatio(3);
    controller->invalidateCameraRatio();
    EXPECT_FLOAT_EQ(controller->menuCollectionViewController()->getSplitShootButtonWidth(), 0);
}

// A choice made in code is reported like a tap without asking; a tap asks the camera first and
// goes through only when allowed. The menu's appear calls reach the camera.
TEST_F(SplitShootMenuTest, ChoicesAreAskedAndReported) {
    controller->resetSplitShoot();
    controller->resetSplitShoot();
    EXPECT_EQ(camera->selected, (std::vector<int>{0, 0})) << "reported even when already chosen";
    EXPECT_TRUE(camera->asked.empty());

    auto strip = this->strip();
    auto vc = controller->menuCollectionViewController();
    camera->allow = false;
    // The answer follows allow, and both attempts at row 4 are logged, the refused one included.
    EXPECT_FALSE(vc->collectionView_shouldSelectItemAtIndexPath(*strip, IndexPath(0, 4)));
    camera->allow = true;
    EXPECT_TRUE(vc->collectionView_shouldSelectItemAtIndexPath(*strip, IndexPath(0, 4)));
    EXPECT_EQ(camera->asked, (std::vector<int>{4, 4}));
    // No run loop turn is needed here, unlike the first selection, and row 9 is the single
    // selected item, so no earlier choice stays lit.
    controller->changeSplitshootIndex(9);
    EXPECT_EQ(camera->selected.back(), 9);
    ASSERT_EQ(strip->indexPathsForSelectedItems().size(), 1u);
    EXPECT_EQ(strip->indexPathsForSelectedItems()[0].row(), 9);

    controller->menuWillAppear();
    controller->menuWillDisAppear();
    EXPECT_EQ(camera->appear, 1);
    EXPECT_EQ(camera->disappear, 1);
}
