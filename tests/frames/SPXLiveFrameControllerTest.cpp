// The camera's frame mode without the camera: a frame chosen on its strip is composed at the
// preview's size for the image mode, turned with the phone, hidden in split shooting, and kept
// in the camera state when the mode goes.
#include "frames/SPXLiveFrameController.h"

#include <gtest/gtest.h>

#include "FrameTestImages.h"
#include "camera/SPXCameraStatusManager.h"
#include "decorations/SPXPostDecoList.h"
#include "frames/SPXCamFrameModels.h"
#include "frames/SPXFrameSectionStateManager.h"
#include "frames/SPXImageFrameHelper.h"
#include "frames/SPXLiveFrameMenuView.h"
#include "frames/SPXPostFrameHistory.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"
#include "support/ContentServer.h"

using namespace frametest;
using platform::ui::IndexPath;
using snapora::testing::TestContentServer;

namespace {

// Counts the controller's reports so a test can tell which actions make one: choosing a frame
// brings the count to 1, and clearing it brings the count to 2.
struct Camera : SPXLiveFrameControllerDelegate {
    int changes = 0;
    void liveFrameControllerDidChangeStatus() override { ++changes; }
};

// Builds a controller over a 320 x 427 preview, with a small catalogue and a local server that
// holds the artwork of its one usable frame, `bar`. The singletons are reset on both sides of a
// test because the controller reads and writes them.
class SPXLiveFrameControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
        SPXPostFrameHistory::resetSharedHistoryForTesting();
        SPXPostFrameHistory::sharedHistory()->setUserHash("snapora");
        SPXCameraStatusManager::resetForTesting();
        TQDiskCache::resetForTesting();
        // The scope is added after the reset, which leaves a cache without it. An emptied cache
        // also means the frame image has to come from this test's server.
        TQDiskCache::sharedDiskCache()->addScope(std::string(SPXImageFrameHelper::kDiskCacheScope));
        // `bar` sits in the second category, so choosing it also exercises the category lookup.
        // Its transparency of 40 is what the alpha check relies on.
        auto value = platform::foundation::JSONSerialization::JSONObjectWithData(R"({"categories":[
            {"id":"SHOP","sectionSummaries":[{"sectionId":9,"downloadType":"AUTO","frames":[{"name":"shop"}]}]},
            {"id":"SIMPLE","sectionSummaries":[{"sectionId":5,"downloadType":"AUTO","frames":[{"name":"bar","transparency":40}]}]}]})");
        SPXPostDecoList::sharedObject()->setFrameDataV4_preload(std::make_shared<SPXCamFrameListV4>(*value), false);
        // The lookup takes no list as an argument, so the catalogue has to be installed in the
        // shared object first.
        bar = SPXCamFrameListV4::getFrameWithName("bar");
        // A red band on the top 64 rows of a 640 base: turned, it moves to another side.
        const auto png = *platform::graphics::imagePNGRepresentation(*paint(640, 640, {{0, 0, 640, 64, kRed}}));
        // The server is keyed by path, so its base address is cut off the front of the frame's
        // absolute URL.
        server_->setContent(bar->originalURL(0)->absoluteString().substr(server_.url().size()), std::string(png.begin(), png.end()),
                            "image/png");
        owner = std::make_shared<platform::ui::ViewController>();
        preview = std::make_shared<platform::ui::View>(platform::graphics::Rect(0, 50, 320, 427));
        controller = SPXLiveFrameController::create(preview, owner);
        controller->setDelegate(camera);
    }
    void TearDown() override {
        // The controller goes first because its destruction writes the current choice to the
        // camera state. Were the state reset earlier, that write would land in the fresh one.
        controller.reset();
        platform::ui::ViewAnimation::resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
        SPXCameraStatusManager::resetForTesting();
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
        SPXPostFrameHistory::resetSharedHistoryForTesting();
        TQDiskCache::resetForTesting();
    }
    // Runs the main loop in up to two slices of 0.05 per turn, so the default allows 100 x 2 x
    // 0.05 = 10 seconds. The condition is evaluated several times a turn and must have no side
    // effects.
    bool waitFor(const std::function<bool()>& done, int turns = 100) {
        for (int i = 0; i < turns && !done(); ++i) {
            platform::dispatch::RunLoop::main().runUntil(done, 0.05);
            if (!done()) platform::dispatch::RunLoop::main().runFor(0.05);
        }
        return done();
    }
    // Stands in for a tap: the first strip call selects the row, the second runs its selection
    // handler. The image arrives later, so callers wait for the overlay. A failed ASSERT leaves
    // this helper but not the calling test.
    void chooseBar() {
        auto strip = controller->frameTableView();
        ASSERT_TRUE(strip);
        // The section counts the strip's own sections, not the catalogue's packs: the category's
        // single pack is at section 2, and `bar` is its row 0.
        const auto path = strip->getIndexPathWithCategory_section_row(strip->getCategoryIndexForCategoryType(SPXFrameTabIndexSimple), 2, 0);
        strip->selectRowAtIndexPath_animated_scrollPosition(path, false, platform::ui::TableViewScrollPosition::None);
        strip->tableView_didSelectRowAtIndexPath(*strip, path);
    }
    // Asks the current controller each time, so it follows a controller that was replaced, but it
    // can't be called between a reset and the next create.
    std::shared_ptr<platform::ui::ImageView> overlay() const {
        return std::dynamic_pointer_cast<platform::ui::ImageView>(controller->frameImageView());
    }

    // Declared first, so it is destroyed after the other members and outlives the objects that
    // load from it.
    TestContentServer server_;
    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<SPXCamFrameV4> bar;
    std::shared_ptr<Camera> camera = std::make_shared<Camera>();
    std::shared_ptr<platform::ui::ViewController> owner;
    std::shared_ptr<platform::ui::View> preview;
    std::shared_ptr<SPXLiveFrameController> controller;
};

}  // namespace

TEST_F(SPXLiveFrameControllerTest, ImageModesAndComposingSizes) {
    struct Case {
        std::uint32_t ratio;
        std::int32_t orientation;
        std::optional<std::int32_t> mode;
    };
    // In these cases orientation matters for ratio 1 alone: 1 and 2 give mode 1, 3 and 4 give mode
    // 2. Ratio 3 has no image mode, which is an empty optional and not 0.
    for (const auto& c : {Case{0, 1, 0}, Case{0, 3, 0}, Case{1, 1, 1}, Case{1, 2, 1}, Case{1, 3, 2}, Case{1, 4, 2}, Case{2, 1, 5},
                          Case{2, 4, 5}, Case{3, 1, std::nullopt}})
        EXPECT_EQ(SPXLiveFrameController::imageModeFor(c.ratio, c.orientation), c.mode) << c.ratio << " " << c.orientation;

    // In image mode 2 a 320 x 427 overlay composes at 427 x 320.
    controller->handleOrientationChange_ratioMode(3, 1);
    // The handler takes orientation first and ratio second, the reverse of imageModeFor, so (3, 1)
    // is orientation 3 at ratio 1.
    EXPECT_EQ(controller->imageMode(), 2);
    EXPECT_EQ(controller->composingSize(3), platform::graphics::Size(427, 320));
    controller->handleOrientationChange_ratioMode(1, 1);
    EXPECT_EQ(controller->imageMode(), 1);
    EXPECT_EQ(controller->composingSize(1), platform::graphics::Size(320, 427));
    // Orientations outside 1-4 turn nothing.
    controller->handleOrientationChange_ratioMode(7, 1);
    // The 1 is left from the previous call: 7 is neither stored nor clamped to 4.
    EXPECT_EQ(controller->currentOrientation(), 1);
}

TEST_F(SPXLiveFrameControllerTest, AChosenFrameShowsTurnsWithThePhoneAndHidesInSplitShooting) {
    chooseBar();
    ASSERT_TRUE(waitFor([&] { return overlay()->image() != nullptr; }));
    EXPECT_TRUE(controller->isFrameEdited());
    EXPECT_TRUE(SPXCameraStatusManager::sharedInstance()->isFrameApplied());
    EXPECT_EQ(camera->changes, 1);
    // Transparency is a percentage taken away from full opacity: 1 - 40 / 100 = 0.6.
    EXPECT_FLOAT_EQ(overlay()->alpha(), 0.6f) << "transparency 40";
    auto upright = overlay()->image();
    // 320 x 427 in mode 1: a tall canvas, the band along its top.
    EXPECT_LT(upright->size().width, upright->size().height);
    EXPECT_TRUE(near(pixel(upright, upright->CGImage()->width() / 2, 2), kRed));

    // Orientation 3: mode 2, composed wide and turned a quarter: the band is now on the right.
    controller->handleOrientationChange_ratioMode(3, 1);
    // Compares image identity, not content. Holding `upright` keeps the old image alive, so a new
    // one can't reuse its address and look unchanged.
    ASSERT_TRUE(waitFor([&] { return overlay()->image() != upright; }));
    auto turned = overlay()->image();
    const int w = turned->CGImage()->width(), h = turned->CGImage()->height();
    EXPECT_LT(w, h) << "the wide overlay turned upright on screen";
    // The canvas is composed at 427 x 320 with the band on top; a clockwise quarter turn makes it
    // 320 x 427 and carries the top edge to the right. The other direction would put the band on
    // the left.
    EXPECT_TRUE(near(pixel(turned, w - 2, h / 2), kRed)) << hex(pixel(turned, w - 2, h / 2));
    EXPECT_FALSE(near(pixel(turned, w / 2, 2), kRed));

    // Split shooting keeps the frame but shows it at alpha 0.
    SPXCameraStatusManager::sharedInstance()->setSplitshootIndex(1);
    // The same original image is applied again after the index has changed. Animation is off, so
    // the alpha can be read at once without running the loop.
    controller->changeFrameEffect_withFrameName_animated_orienation(controller->frameOriginalImage(), std::string("bar"), false, 3);
    EXPECT_FLOAT_EQ(overlay()->alpha(), 0.0f);
    SPXCameraStatusManager::sharedInstance()->setSplitshootIndex(0);

    // The no-frame thumbnail clears it all.
    controller->handleOriginalButton(true);
    EXPECT_FALSE(controller->isFrameEdited());
    EXPECT_FALSE(overlay()->image());
    EXPECT_FALSE(SPXCameraStatusManager::sharedInstance()->isFrameApplied());
    // The choice and the clearing make two; the turn and the repeated apply in between reported
    // nothing.
    EXPECT_EQ(camera->changes, 2);
}

TEST_F(SPXLiveFrameControllerTest, TheChoiceIsKeptInTheCameraStateAndNothingRecordedSelectsNothing) {
    auto menu = std::dynamic_pointer_cast<SPXLiveFrameMenuView>(controller->menuView());
    ASSERT_TRUE(menu);
    // This must come before chooseBar, while the camera state is still fresh from the reset and
    // has no frame to select.
    menu->selectCurrentFrame();
    EXPECT_FALSE(controller->frameTableView()->indexPathForSelectedFrame());

    chooseBar();
    ASSERT_TRUE(waitFor([&] { return overlay()->image() != nullptr; }));
    // Destroying the controller is what saves the choice, so the state is read only afterwards.
    // Section 2 and row 0 are the path used in chooseBar.
    controller.reset();
    auto state = SPXCameraStatusManager::sharedInstance();
    EXPECT_EQ(state->selectedFrameName().value_or(""), "bar");
    EXPECT_EQ(state->selectedFrameSection(), 2u);
    EXPECT_EQ(state->selectedFrameIndex(), 0);

    // A new frame mode starts edited from the state and restores the strip's selection.
    controller = SPXLiveFrameController::create(preview, owner);
    // The edited flag is already set by create, from the saved state; the strip's selection needs
    // restoreFrameStatus and some turns of the loop.
    EXPECT_TRUE(controller->isFrameEdited());
    controller->restoreFrameStatus(*state);
    // The condition never holds, so this just runs the loop for three turns, and the false result
    // is ignored.
    waitFor([] { return false; }, 3);
    EXPECT_EQ(controller->frameTableView()->selectedFrameName().value_or(""), "bar");

    // Without a frame the state is reset when the mode goes.
    controller->handleOriginalButton(false);
    controller.reset();
    EXPECT_FALSE(state->selectedFrameName());
    // Row 0 is a real choice, so -1 marks that none is recorded.
    EXPECT_EQ(state->selectedFrameIndex(), -1);
}

TEST_F(SPXLiveFrameControllerTest, TheMenuAdaptsTheStripToTheRatio) {
    auto menu = std::dynamic_pointer_cast<SPXLiveFrameMenuView>(controller->menuView());
    ASSERT_TRUE(menu);
    const float H = menu->bounds().size.height;
    const auto strip = menu->frameTableView()->frame();
    EXPECT_NEAR(strip.origin.x, 57, 0.01);
    EXPECT_NEAR(strip.origin.y, (H - 106) / 2, 0.01);
    // 57 + 263 = 320, so the strip fills the width from its left inset to the far edge, and it is
    // centred vertically whatever the menu's height.
    EXPECT_NEAR(strip.size.width, 263, 0.01);
    EXPECT_NEAR(strip.size.height, 106, 0.01);
    struct Case {
        std::uint32_t ratio;
        platform::graphics::Size size;
    };
    // The height stays 65 while the width follows the ratio: at ratio 1, 65 x 320 / 427 is about
    // 48.7, giving 49. The unlisted ratio 9 gets the same size as ratio 2.
    for (const auto& c : {Case{0, {65, 65}}, Case{1, {49, 65}}, Case{2, {37, 65}}, Case{9, {37, 65}}}) {
        menu->setRatioMode(c.ratio);
        EXPECT_EQ(menu->frameTableView()->frameThumbSize(), c.size) << c.ratio;
    }
}
