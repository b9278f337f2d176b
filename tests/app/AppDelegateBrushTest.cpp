// The application delegate with the real brush history and brush section states: the launch
// loads the user's brush stamps, the "8.5.0" upgrade step marks the history section when the user
// has drawn stamps, and leaving for the background writes the brush section states.
#include "AppDelegateTestSupport.h"

#include <filesystem>

#include "catalogue/SPXPostBrushHistory.h"
#include "decorations/brush/SPXBrushSectionStateManager.h"
#include "foundation/SPXSettings.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

class BrushAppTest : public AppDelegateTest {
protected:
    void SetUp() override {
        AppDelegateTest::SetUp();
        SPXPostBrushHistory::resetSharedHistoryForTesting();
        SPXBrushSectionStateManager::resetSharedObjectForTesting();
        delegate->brushes = SPXPostBrushHistory::sharedHistory();
        delegate->brushSections = SPXBrushSectionStateManager::sharedObject();
    }
    void TearDown() override {
        SPXPostBrushHistory::resetSharedHistoryForTesting();
        SPXBrushSectionStateManager::resetSharedObjectForTesting();
        AppDelegateTest::TearDown();
    }
    // A brush stamp drawn in an earlier run of the app.
    void drawOneStampBefore() {
        auto history = SPXPostBrushHistory::sharedHistory();
        history->setUserHash("snapora");
        history->addStampImage(platform::graphics::Image::imageWithCGImage(
            platform::graphics::Bitmap::createFilled(40, 20, 0xff202020)));
        SPXPostBrushHistory::resetSharedHistoryForTesting();
        delegate->brushes = SPXPostBrushHistory::sharedHistory();
    }
};

TEST_F(BrushAppTest, LaunchLoadsTheUsersBrushStampsAndTheUpgradeStepMarksTheirSection) {
    drawOneStampBefore();
    launch();
    auto history = SPXPostBrushHistory::sharedHistory();
    EXPECT_EQ(history->stampListCount(), 1u);
    EXPECT_TRUE(fs::is_directory(fs::path(platform::foundation::Sandbox::current().applicationSupport()) /
                                 "snapora/brush_history/snapora"));
    SPXSettings::setAppVersion(std::string("8.0.0"));
    EXPECT_TRUE(delegate->isFirstLaunchOfAppVersion());
    EXPECT_TRUE(journalHas("stamp sections newMark -3")) << "the user has drawn a brush stamp";
}

TEST_F(BrushAppTest, LeavingForTheBackgroundWritesTheBrushSectionStates) {
    launch();
    SPXBrushSectionStateManager::sharedObject()->sectionStateInfoWithSectionKey("Neon")->setIsFolded(true);
    fs::remove(SPXBrushSectionStateManager::stateFilePath());
    platform::ui::Application::sharedApplication().simulateEnterBackground();
    run(0.2);
    ASSERT_TRUE(fs::exists(SPXBrushSectionStateManager::stateFilePath()));
    SPXBrushSectionStateManager::resetSharedObjectForTesting();
    EXPECT_TRUE(SPXBrushSectionStateManager::sharedObject()->sectionStateInfoWithSectionKey("Neon")->isFolded());
}

}  // namespace
}  // namespace apptest
