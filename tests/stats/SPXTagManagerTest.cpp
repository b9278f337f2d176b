/*
 * Tests a shared manager that pushes screen views into the TagManager data layer and sends pending
 * hits under a background task of the application. Both singletons outlive a test, so the fixture
 * resets them before each one. Opening the container and sending hits finish on the main run loop,
 * so the tests run that loop until a condition holds or the hang limit passes.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "platform/dispatch/RunLoop.h"
#include "platform/system/TagManager.h"
#include "platform/ui/Application.h"
#include "stats/SPXTagManager.h"
#include "support/Waits.h"

namespace {

using platform::dispatch::RunLoop;
using platform::foundation::Dictionary;
using platform::foundation::Value;
using platform::system::TagManager;

class SPXTagManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SPXTagManager::resetForTesting();
        TagManager::resetForTesting();
    }
};

TEST_F(SPXTagManagerTest, OpensTheContainerAndPushesScreenViewsAtOnce) {
    auto manager = SPXTagManager::sharedManager();
    EXPECT_EQ(SPXTagManager::sharedManager(), manager);
    // Allocating anew or copying gives the shared manager: no second one opens a container.
    EXPECT_FALSE(std::is_default_constructible_v<SPXTagManager>);
    EXPECT_EQ(SPXTagManager::allocWithZone(), manager);
    EXPECT_EQ(manager->copyWithZone(), manager);
    EXPECT_EQ(TagManager::instance().logLevel(), 4);
    // The push does not wait for the container.
    manager->pushScreenViewWithName("first_launch");
    // Read before the run loop has had a turn, so the event cannot have come from a later
    // callback.
    const auto events = TagManager::instance().dataLayerEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (Dictionary{{"event", Value("first_launch")}, {"screenName", Value("first_launch")}}));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return manager->container() != nullptr; }, snapora::testing::kHangLimit));
    EXPECT_EQ(manager->container()->containerId(), SPXTagManager::kDefaultContainerId);
}

TEST_F(SPXTagManagerTest, BackgroundSendDispatchesUntilNothingIsLeftAndRunsOnlyOnce) {
    auto manager = SPXTagManager::sharedManager();
    // The names run from screen0 to screen44, so the last hit checked below also shows that the
    // order was kept.
    for (int n = 0; n < 45; ++n) manager->pushScreenViewWithName("screen" + std::to_string(n));
    auto& application = platform::ui::Application::sharedApplication();

    manager->sendHitsInBackground();
    const auto task = manager->bgTask();
    EXPECT_NE(task, platform::ui::kBackgroundTaskInvalid);
    manager->sendHitsInBackground();  // already running: nothing new
    EXPECT_EQ(manager->bgTask(), task);
    // The manager's unchanged id is not enough: the application's own count proves that the second
    // call opened no extra task.
    EXPECT_EQ(application.openBackgroundTaskCountForTesting(), 1u);

    // Waits for both sides, since an id cleared in the manager would not show that the
    // application's task was ended too.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return manager->bgTask() == platform::ui::kBackgroundTaskInvalid &&
                     application.openBackgroundTaskCountForTesting() == 0; },
        snapora::testing::kHangLimit));
    EXPECT_EQ(TagManager::instance().pendingHitCount(), 0u);
    const auto hits = TagManager::instance().dispatchedHits();
    ASSERT_EQ(hits.size(), 45u);
    EXPECT_EQ(hits.back().at("screenName"), Value("screen44"));
}

TEST_F(SPXTagManagerTest, AnExpiredBackgroundTaskEndsTheSend) {
    auto manager = SPXTagManager::sharedManager();
    // Nothing was pushed in this test, yet the send still opens a task.
    manager->sendHitsInBackground();
    ASSERT_NE(manager->bgTask(), platform::ui::kBackgroundTaskInvalid);
    // The expiry takes effect within this call; the next line checks it without running the loop.
    platform::ui::Application::sharedApplication().expireBackgroundTasks();
    EXPECT_EQ(manager->bgTask(), platform::ui::kBackgroundTaskInvalid);
    // A new send may start again.
    manager->sendHitsInBackground();
    EXPECT_NE(manager->bgTask(), platform::ui::kBackgroundTaskInvalid);
    // Lets the second send finish, so that no open task is carried into a later test.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return manager->bgTask() == platform::ui::kBackgroundTaskInvalid; }, snapora::testing::kHangLimit));
}

}  // namespace
