// The camera's filter menu controller over the built-in catalogue: what a tap, a re-tap, a long
// press, a restore and the order editor's Done write into the camera state and tell the camera,
// and in which order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camera/SPXLiveFilterController.h"
#include "camera/SPXLiveFilterMenuView.h"
#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterModel.h"
#include "filters/SPXFilterTestSupport.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXSettings.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"

using platform::dispatch::RunLoop;

namespace {

// The camera screen: each call as a line.
class Camera : public SPXLiveFilterControllerDelegate {
public:
    std::vector<std::string> calls;
    void liveFilterControllerWillAppearMenu(SPXLiveFilterController*) override { calls.push_back("appear"); }
    void liveFilterControllerWillDisAppearMenu(SPXLiveFilterController*) override { calls.push_back("disappear"); }
    void liveFilterControllerWillChangeToFilterModel_randomForward(const std::shared_ptr<SPXFilterModel>& model,
                                                                   bool forward) override {
        calls.push_back("will " + std::to_string(model->filterID()) + (forward ? " forward" : " back"));
    }
    void liveFilterControllerDidChangeFilterIndex() override { calls.push_back("did"); }
    void liveFilterControllerDidTapFilterSettingButton_menuView(SPXLiveFilterController*,
                                                                const std::shared_ptr<SPXLiveFilterMenuView>& menu) override {
        calls.push_back(menu ? "order" : "order without menu");
    }
    void liveFilterController_shouldHideRandomButton(SPXLiveFilterController*, bool hide) override {
        calls.push_back(hide ? "hide random" : "show random");
    }
    void liveFilterControllerDidPopView(SPXLiveFilterController*) override { calls.push_back("popped"); }
    void liveFilterController_didLongpressAtIndex(SPXLiveFilterController*, std::uint64_t index) override {
        calls.push_back("preview " + std::to_string(index));
    }
};

class SPXLiveFilterControllerTest : public viewtest::UITest, protected FilterCatalogueTestBase {
protected:
    void SetUp() override {
        UITest::SetUp();
        SPXSkinManager::resetForTesting();
        manager = std::make_shared<SPXFilterManager>();
        controller = std::make_shared<SPXLiveFilterController>();
        controller->setDelegate(camera);
        controller->setFilterManager(manager);
    }
    void TearDown() override {
        SPXCameraStatusManager::resetForTesting();
        UITest::TearDown();
    }
    std::shared_ptr<SPXLiveFilterMenuView> menu() {
        return std::static_pointer_cast<SPXLiveFilterMenuView>(controller->menuView());
    }
    // A tap on a thumbnail as the strip reports it.
    void tap(std::int64_t index) {
        auto m = menu();
        m->liveFilterPickerView()->selectItemAtIndex_isAutoSelect(index, false);
    }
    std::int64_t lookWithPatterns(bool patterns) const {
        for (std::int64_t i = 1; i < manager->numberOfFilters(); ++i)
            if (manager->isRandomFilter(static_cast<long>(i)) == patterns) return i;
        return -1;
    }
    int idAt(std::int64_t index) const { return manager->filterModelAtIndex(static_cast<long>(index))->filterID(); }
    std::vector<std::string> drain() {
        RunLoop::main().runFor(0.05);
        auto calls = camera->calls;
        camera->calls.clear();
        return calls;
    }

    std::shared_ptr<SPXFilterManager> manager;
    std::shared_ptr<Camera> camera = std::make_shared<Camera>();
    std::shared_ptr<SPXLiveFilterController> controller;
    std::shared_ptr<SPXCameraStatusManager> state = SPXCameraStatusManager::sharedInstance();
};

TEST_F(SPXLiveFilterControllerTest, TapsWriteTheStateThenTellTheCameraAfterThePass) {
    const std::int64_t plain = lookWithPatterns(false);
    const std::int64_t patterned = lookWithPatterns(true);
    ASSERT_GT(plain, 0);
    ASSERT_GT(patterned, 0);
    // The menu is as tall as the container's panel; thumbnails are 65 points, centred.
    EXPECT_EQ(menu()->liveFilterPickerView()->imageWidth, 65);
    EXPECT_FLOAT_EQ(menu()->liveFilterPickerView()->imagePaddingY, (menu()->frame().size.height - 65) / 2);

    tap(plain);
    // The change is announced at once, the new index only after the current pass.
    EXPECT_EQ(camera->calls, std::vector<std::string>{"will " + std::to_string(idAt(plain)) + " forward"});
    EXPECT_EQ(drain(), (std::vector<std::string>{"will " + std::to_string(idAt(plain)) + " forward", "did"}));
    EXPECT_EQ(state->selectedFilterId(), idAt(plain));
    EXPECT_EQ(state->selectedFilterPatternId(), -1);
    EXPECT_TRUE(controller->isFilterEdited());

    // The applied ordinary look again: nothing written, nothing told.
    state->setSelectedFilterId(999);
    tap(plain);
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(state->selectedFilterId(), 999);

    // A patterned look, then again: the re-tap keeps the look and draws another pattern.
    tap(patterned);
    drain();
    const int first = state->selectedFilterPatternId();
    EXPECT_GE(first, 0);
    tap(patterned);
    EXPECT_EQ(drain(), (std::vector<std::string>{"will " + std::to_string(idAt(patterned)) + " forward", "did"}));
    EXPECT_EQ(state->selectedFilterId(), idAt(patterned));
    EXPECT_NE(state->selectedFilterPatternId(), first);
    EXPECT_TRUE(menu()->liveFilterPickerView()->selectedIndexRandomFilter());
}

TEST_F(SPXLiveFilterControllerTest, AVignettingThatWasOnGetsANewLookAndOffStaysOff) {
    const std::int64_t plain = lookWithPatterns(false);
    state->setSelectedVignettingId(5);
    for (int i = 0; i < 20; ++i) {
        tap(i % 2 ? plain : plain + 1);
        EXPECT_GE(state->selectedVignettingId(), 1);
        EXPECT_LE(state->selectedVignettingId(), 12);
    }
    state->setSelectedVignettingId(0);
    tap(plain);
    EXPECT_EQ(state->selectedVignettingId(), 0);
}

TEST_F(SPXLiveFilterControllerTest, LongPressesPreviewAndTheEndBringsTheAppliedLookBack) {
    auto m = menu();
    auto& picker = *m->liveFilterPickerView();
    // Look 0 pressed while look 0 applies: ignored at both ends.
    m->imageScrollPickerViewFilterThumbLongPressBegin_pressedIndex(picker, 0);
    m->imageScrollPickerViewFilterThumbLongPressEnd_pressedIndex(picker, 0);
    EXPECT_TRUE(drain().empty());

    tap(3);
    drain();
    // Another look previews that look; the applied one previews the plain photo.
    m->imageScrollPickerViewFilterThumbLongPressBegin_pressedIndex(picker, 6);
    m->imageScrollPickerViewFilterThumbLongPressBegin_pressedIndex(picker, 3);
    EXPECT_EQ(drain(), (std::vector<std::string>{"preview 6", "preview 0"}));
    // The end applies the selection again although the strip's selection never changed.
    state->setSelectedFilterId(idAt(6));
    m->imageScrollPickerViewFilterThumbLongPressEnd_pressedIndex(picker, 6);
    EXPECT_EQ(drain(), (std::vector<std::string>{"will " + std::to_string(idAt(3)) + " forward", "did"}));
    EXPECT_EQ(state->selectedFilterId(), idAt(3));
    EXPECT_EQ(m->selectedLiveFilterIndex(), 3);
}

TEST_F(SPXLiveFilterControllerTest, TheMenuOpensOnTheStatesLookAndRestoresFallBackToLookZero) {
    const std::int64_t patterned = lookWithPatterns(true);
    state->setSelectedFilterId(idAt(patterned));
    EXPECT_EQ(menu()->liveFilterPickerView()->selectedIndex(), patterned);
    EXPECT_EQ(menu()->selectedLiveFilterIndex(), patterned);
    EXPECT_TRUE(menu()->liveFilterPickerView()->selectedIndexRandomFilter());

    // A restore takes the state's pattern and vignetting into the entry.
    state->setSelectedFilterPatternId(1);
    state->setSelectedVignettingId(7);
    controller->restoreFilterStatus(*state);
    EXPECT_EQ(manager->filterModelAtIndex(static_cast<long>(patterned))->patternId(), 1);
    EXPECT_EQ(state->selectedVignettingId(), 7);
    EXPECT_EQ(drain(), (std::vector<std::string>{"will " + std::to_string(idAt(patterned)) + " forward", "did"}));

    // An id the catalogue does not show: look 0.
    state->setSelectedFilterId(4242);
    controller->restoreFilterStatus(*state);
    EXPECT_EQ(state->selectedFilterId(), 0);
    EXPECT_EQ(menu()->liveFilterPickerView()->selectedIndex(), 0);
    EXPECT_FALSE(controller->isFilterEdited());
}

TEST_F(SPXLiveFilterControllerTest, DoneWithTheAppliedLookHiddenFallsBackToLookZero) {
    tap(5);
    const int applied = idAt(5);
    state->swipeRandomFilterHistoryForward().push_back(manager->filterModelAtIndex(2));
    state->swipeRandomFilterHistoryBackward().push_back(manager->filterModelAtIndex(3));
    drain();

    SPXFilterManager::ModelList edited;
    for (const auto& entry : manager->allFilterModelList()) {
        auto copy = entry->copyWithZone();
        if (copy->filterID() == applied) copy->setIsFilterDisplayOn(false);
        edited.push_back(copy);
    }
    manager->updateFilterModelsWithList(edited);
    menu()->filterEditTableViewControllerDidTapDoneButton_isFilterDisplayChanged(nullptr, true);
    menu()->filterEditTableViewControllerDidPopView(nullptr);

    EXPECT_EQ(drain(), (std::vector<std::string>{"will 0 forward", "show random", "popped", "did"}));
    EXPECT_EQ(state->selectedFilterId(), 0);
    EXPECT_TRUE(state->swipeRandomFilterHistoryForward().empty());
    EXPECT_TRUE(state->swipeRandomFilterHistoryBackward().empty());
    EXPECT_EQ(menu()->liveFilterPickerView()->selectedIndex(), 0);

    // Only reordered, the applied look in place: an ordinary look is not applied again and the
    // histories stay.
    tap(lookWithPatterns(false));
    drain();
    state->swipeRandomFilterHistoryForward().push_back(manager->filterModelAtIndex(4));
    menu()->filterEditTableViewControllerDidTapDoneButton_isFilterDisplayChanged(nullptr, false);
    EXPECT_EQ(drain(), std::vector<std::string>{"show random"});
    EXPECT_EQ(state->swipeRandomFilterHistoryForward().size(), 1u);
}

TEST_F(SPXLiveFilterControllerTest, MenuCallsReachTheCameraAndTheMangaScrollHappensOnce) {
    controller->menuWillAppear();
    menu()->imageScrollPickerView_didSelectAtIndex(*menu()->liveFilterPickerView(), manager->numberOfFilters());
    controller->menuWillDisAppear();
    EXPECT_EQ(drain(), (std::vector<std::string>{"appear", "order", "disappear"}));

    // Look 54 is newer than the version before the upgrade: its mark shows and the strip goes
    // there on the first showing only.
    SPXSettings::setPreviousAppVersion(std::string("10.0.0"));
    auto fresh = std::make_shared<SPXFilterManager>();
    controller->setFilterManager(fresh);
    menu()->setFilterManager(fresh);
    ASSERT_TRUE(fresh->shouldShowNewmarkAtStaticFilterIndex(fresh->filterIndexForFilterID(54)));
    EXPECT_FALSE(SPXSettings::getMangaFilterScrollAnimationDone());
    controller->menuDidAppear();
    EXPECT_TRUE(SPXSettings::getMangaFilterScrollAnimationDone());
    RunLoop::main().runFor(1.0);
    EXPECT_GT(menu()->liveFilterPickerView()->contentOffsetAlongStrip(), 0);
}

}  // namespace
