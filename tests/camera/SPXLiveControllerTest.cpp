/*
 * Drives the camera hub with recording doubles in place of its filter, FX, stamp and frame
 * controllers. The Hub subclass overrides the hub's factory methods, so
 * initWithParentView_viewController builds the doubles, and they write into one shared journal;
 * that makes the order of calls across different controllers visible as a single list. The camera
 * state is a process-wide singleton, so it is reset before a test starts. One test covers
 * decorating, resetting and restoring; the other feeds catalogue states into the asynchronous
 * new-mark check and waits for its answer on the main run loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/SPXLiveController.h"
#include "camera/SPXLiveFXController.h"
#include "camera/SPXLiveFilterController.h"
#include "camera/SPXLiveFrameController.h"
#include "camera/SPXLiveStampController.h"
#include "camera/SPXSplitShootController.h"
#include "foundation/SPXCameraStatusManager.h"
#include "platform/dispatch/RunLoop.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using platform::dispatch::RunLoop;
using Journal = std::shared_ptr<std::vector<std::string>>;

namespace spx_live_controller_test {

// A test sets edited by hand to play a changed filter; resets and restores go to the journal and
// leave that flag as it is.
class Filter : public SPXLiveFilterController {
public:
    explicit Filter(Journal j) : journal(std::move(j)) {}
    Journal journal;
    bool edited = false;
    void setDelegate(std::weak_ptr<SPXLiveFilterControllerDelegate>) override {}
    void setFilterManager(const std::shared_ptr<SPXFilterManager>&) override {}
    bool isFilterEdited() const override { return edited; }
    void resetFilter() override { journal->push_back("filter reset"); }
    void restoreFilterStatus(const SPXCameraStatusManager&) override { journal->push_back("filter restore"); }
    void updateMenuText() override {}
};

class FX : public SPXLiveFXController {
public:
    explicit FX(Journal j) : journal(std::move(j)) {}
    Journal journal;
    void setDelegate(std::weak_ptr<SPXLiveFXControllerDelegate>) override {}
    // Fixed at false, so in these tests isDecoed can turn true through the filter or the stamp
    // layers but not through the effects.
    bool isFXEdited() const override { return false; }
    void resetVignetting() override { journal->push_back("vignette reset"); }
    void resetOutFocus() override { journal->push_back("out-focus reset"); }
    void updateMenuText() override {}
};

class Stamp : public SPXLiveStampController {
public:
    explicit Stamp(Journal j) : SPXLiveStampController(nullptr, nullptr), journal(std::move(j)) {}
    Journal journal;
    // Stands in for the number of stickers on the canvas. resetCanvas does not lower it, so the
    // hub still counts as decorated after a reset.
    std::size_t layers = 0;
    // -1 until the hub first calls showNewMarkOfStampMenu, then 1 for shown or 0 for hidden, so a
    // missing call differs from a call with false.
    int newMark = -1;
    void setDelegate(std::weak_ptr<SPXLiveStampControllerDelegate>) override {}
    std::shared_ptr<platform::ui::View> stickerCanvas() const override { return nullptr; }
    std::shared_ptr<platform::ui::View> gestureView() const override { return nullptr; }
    std::size_t stickerCanvasLayersCount() const override { return layers; }
    void resetCanvas() override { journal->push_back("canvas reset"); }
    void cleanResource() override {}
    void updateMenuText() override {}
    void setFrameDelegateOfStampMenu(const std::shared_ptr<SPXLiveFrameController>&) override {}
    void showNewMarkOfStampMenu(bool show) override { newMark = show ? 1 : 0; }
};

class Frame : public SPXLiveFrameController {
public:
    explicit Frame(Journal j) : SPXLiveFrameController(nullptr, nullptr), journal(std::move(j)) {}
    Journal journal;
    void setDelegate(std::weak_ptr<SPXLiveFrameControllerDelegate>) override {}
    std::shared_ptr<platform::ui::View> frameImageView() const override { return nullptr; }
    bool isFrameEdited() const override { return false; }
    void resetToBasic() override { journal->push_back("frame reset"); }
    void restoreFrameStatus(const SPXCameraStatusManager&) override { journal->push_back("frame restore"); }
    void updateMenuText() override {}
    void removeFrameThumbCache() override {}
    void setStampDelegateOfFrameMenu(const std::shared_ptr<SPXLiveStampController>&) override {}
};

class HubOwner : public SPXLiveControllerDelegate {
public:
    std::vector<bool> reports;
    void liveController_didChangeDecoStatus(SPXLiveController*, bool decorated) override { reports.push_back(decorated); }
};

// The hub with the doubles in place of its controllers.
class Hub : public SPXLiveController {
public:
    // No controllers exist after construction: a base constructor could not reach the overrides
    // below, so they are made in the separate init call.
    explicit Hub(Journal j) : journal(std::move(j)) {}
    Journal journal;
    std::shared_ptr<Filter> filter;
    std::shared_ptr<Stamp> stamp;
    // The frame catalogue's answer to the new-mark check, when a test gives one.
    std::function<std::int32_t()> frameCheck;
    // The stamp catalogue's answer, likewise.
    std::function<std::int32_t()> stampCheck;

protected:
    std::function<std::int32_t()> frameNewMarkCheck() const override {
        // An empty std::function tests false, so a test that sets no answer gets the real check.
        return frameCheck ? frameCheck : SPXLiveController::frameNewMarkCheck();
    }
    std::function<std::int32_t()> stampNewMarkCheck() const override {
        return stampCheck ? stampCheck : SPXLiveController::stampNewMarkCheck();
    }
    // The assignment keeps the pointer under its own type for the test and returns it converted to
    // the base type the hub stores.
    std::shared_ptr<SPXLiveFilterController> newLiveFilterController() override { return filter = std::make_shared<Filter>(journal); }
    std::shared_ptr<SPXLiveFXController> newLiveFXController() override { return std::make_shared<FX>(journal); }
    std::shared_ptr<SPXLiveStampController> newLiveStampController(const std::shared_ptr<platform::ui::View>&,
                                                                   const std::shared_ptr<platform::ui::ViewController>&) override {
        return stamp = std::make_shared<Stamp>(journal);
    }
    std::shared_ptr<SPXLiveFrameController> newLiveFrameController(const std::shared_ptr<platform::ui::View>&,
                                                                   const std::shared_ptr<platform::ui::ViewController>&) override {
        return std::make_shared<Frame>(journal);
    }
};

class SPXLiveControllerTest : public ::testing::Test {
protected:
    void SetUp() override { SPXCameraStatusManager::resetForTesting(); }
    // The filter and stamp pointers are copied after init because they are null on the hub until
    // its factories have run.
    std::shared_ptr<Hub> makeHub() {
        auto hub = std::make_shared<Hub>(journal);
        hub->initWithParentView_viewController(nullptr, nullptr);
        filter = hub->filter;
        stamp = hub->stamp;
        return hub;
    }
    // Passed on as a shared pointer, so the doubles append to this very vector and clearing it
    // here clears it for them too.
    Journal journal = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<Filter> filter;
    std::shared_ptr<Stamp> stamp;
};

}  // namespace spx_live_controller_test
using namespace spx_live_controller_test;

TEST_F(SPXLiveControllerTest, DecorationsResetAndRestoreInOrder) {
    auto hub = makeHub();
    // Menu numbers map to controllers: 1 is the filter, 4 the split shooting controller, which has
    // no double, and the unknown 9 gives null. The casts bring both sides to the same pointer
    // type.
    EXPECT_EQ(hub->toastMenuSubWithName(1), std::static_pointer_cast<SPXCameraToastMenuAppliable>(filter));
    EXPECT_EQ(hub->toastMenuSubWithName(4), std::static_pointer_cast<SPXCameraToastMenuAppliable>(hub->liveSplitShootController()));
    EXPECT_EQ(hub->toastMenuSubWithName(9), nullptr);
    auto owner = std::make_shared<HubOwner>();
    SPXLiveController::Delegates delegates;
    delegates.hub = owner;
    hub->setDelegate(delegates);
    EXPECT_FALSE(hub->isDecoed());
    filter->edited = true;
    EXPECT_TRUE(hub->isDecoed());
    filter->edited = false;
    stamp->layers = 1;
    EXPECT_TRUE(hub->isDecoed());

    // With no out-focus type set, the reset ends at the vignette. Type 0 below is a real type, not
    // "none", so the second reset goes on to the out-focus as its last step.
    hub->resetDeco();
    EXPECT_EQ(*journal, (std::vector<std::string>{"canvas reset", "frame reset", "filter reset", "vignette reset"}));
    journal->clear();
    SPXCameraStatusManager::sharedInstance()->setOutFocusingType(0);
    hub->resetDeco();
    EXPECT_EQ(journal->back(), "out-focus reset");

    journal->clear();
    hub->reloadFromCameraStatus();
    EXPECT_TRUE(journal->empty());  // nothing saved: nothing restored, the status still reported
    auto state = SPXCameraStatusManager::sharedInstance();
    state->setSelectedFilterId(51);
    state->setSelectedFrameName("wood");
    hub->reloadFromCameraStatus();
    EXPECT_EQ(*journal, (std::vector<std::string>{"filter restore", "frame restore"}));
    // Two reports for two reloads, the resets adding none. Both say true because the stamp double
    // still holds its one layer.
    EXPECT_EQ(owner->reports, (std::vector<bool>{true, true}));
}

TEST_F(SPXLiveControllerTest, NewMarksFromTheCatalogueStates) {
    struct Case {
        // The two catalogue answers and the combined result. Stamp 1 gives 2 whatever the frame;
        // otherwise a non-zero frame gives 1, and frame 0 gives 0.
        std::int32_t stamp, frame, result;
        // True when either answer is non-zero. The pair 2/0 has result 0 and is still true, so the
        // result alone cannot tell whether there is something new.
        bool anything;
        bool frameAsked;
    } cases[] = {
        {1, 2, 2, true, false}, {2, 0, 0, true, true}, {0, 2, 1, true, true},
        {0, 1, 1, true, true},  {0, 0, 0, false, true}, {2, 1, 1, true, true},
    };
    auto hub = makeHub();
    // One hub serves the whole table, so a case also shows that the mark and result of the case
    // before are replaced, as when 0/2 takes the stamp mark from 1 back to 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stamp) + "/" + std::to_string(c.frame));
        // With stamp 1 the frame catalogue is not asked, so its state is passed as 0 here although
        // the row says 2.
        EXPECT_EQ(SPXLiveController::newMarkResultForStampState_frameState(c.stamp, c.stamp == 1 ? 0 : c.frame), c.result);
        // Atomic, so the check may set it from whichever thread it runs on.
        std::atomic<bool> frameAsked{false};
        // These lambdas refer to locals of this pass, so the wait below has to see the answer
        // before the pass ends.
        hub->stampCheck = [&] { return c.stamp; };
        hub->frameCheck = [&] {
            frameAsked = true;
            return c.frame;
        };
        // Empty means not answered yet, which a plain bool could not tell from an answer of false.
        // The wait is an ASSERT because the value is dereferenced right after it.
        std::optional<bool> answer;
        hub->checkNewMark([&](bool any) { answer = any; });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return answer.has_value(); }, snapora::testing::kHangLimit));
        EXPECT_EQ(*answer, c.anything);
        EXPECT_EQ(hub->newMarkResult(), c.result);
        EXPECT_EQ(stamp->newMark, c.stamp != 0 ? 1 : 0);
        EXPECT_EQ(frameAsked.load(), c.frameAsked);
    }
}
