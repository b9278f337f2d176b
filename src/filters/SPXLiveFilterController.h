// SPXLiveFilterController: the camera's filter pop-up menu controller. A choice in its menu, a
// swipe over the preview or a restore writes the look id, pattern id and vignetting id into the
// camera state and then tells the camera screen, which rebuilds or updates its live chain from
// the state; the controller never talks to the filter engine.
// Made by the camera's live decoration hub (its slot is filled by registerMaker), which hands it
// the camera screen as delegate and the camera's catalogue. The menu view is made on the first
// request and kept. Main thread only; the one deferral (DidChangeFilterIndex) is posted to the
// main run loop and keeps the controller alive until it ran.
// Tests: tests/filters/SPXLiveFilterControllerTest.cpp, tests/camera/SPXCameraLiveFilterRoadTest.cpp
#pragma once

#include <cstdint>
#include <memory>

#include "camera/SPXCameraToastMenuAppliable.h"
#include "filters/SPXLiveFilterControllerContract.h"
#include "filters/SPXLiveFilterMenuView.h"

class SPXLiveFilterController : public SPXLiveFilterControllerContract,
                                public SPXCameraToastMenuAppliable,
                                public SPXLiveFilterMenuViewDelegate {
public:
    static constexpr int kMangaFilterId = 54;

    SPXLiveFilterController() = default;
    std::string className() const override { return "SPXLiveFilterController"; }
    // Fills the live decoration hub's slot with this class.
    static void registerMaker();

    // ---- Hub and camera ----
    void setDelegate(std::weak_ptr<SPXLiveFilterControllerDelegate> delegate) override { delegate_ = std::move(delegate); }
    std::shared_ptr<SPXLiveFilterControllerDelegate> delegate() const { return delegate_.lock(); }
    void setFilterManager(const std::shared_ptr<SPXFilterManager>& filterManager) override { filterManager_ = filterManager; }
    std::shared_ptr<SPXFilterManager> filterManager() const { return filterManager_.lock(); }
    const std::shared_ptr<SPXLiveFilterMenuView>& liveFilterMenuView() const { return liveFilterMenuView_; }
    // Shows the entry as selected, writes its ids to the camera state, tells the delegate of the
    // change at once and of the new index after the current run-loop pass. nullptr does nothing.
    void changeFilterToModel_randomForward(const std::shared_ptr<SPXFilterModel>& model, bool forward) override;
    // The entry of the state's look id with the state's pattern and vignetting; look 0 when the
    // catalogue does not show that id.
    void restoreFilterStatus(const SPXCameraStatusManager& state) override;
    void resetFilter() override;
    // YES when the strip's selection is not look 0 (NO before the menu exists).
    bool isFilterEdited() const override;
    void updateNewMark();
    void updateMenuText() override;

    // ---- Pop-up menu container ----
    std::shared_ptr<platform::ui::View> menuView() override;
    std::uint32_t toastMenuName() const override { return toastMenuName_; }
    void setToastMenuName(std::uint32_t name) override { toastMenuName_ = name; }
    void menuWillAppear() override;
    // Scrolls to the manga look once per installation while it shows its new mark.
    void menuDidAppear() override;
    void menuWillDisAppear() override;

    // ---- Menu view ----
    // A tap: the same ordinary look again does nothing; the same patterned look draws a new
    // pattern; a kept vignetting draws a new look for the new filter.
    void tapFilterThumbnail() override;
    // The look at the index is previewed; a press on the applied look previews look 0.
    void handleLongPress(std::uint64_t index) override;
    void liveFilterMenuViewDidTapFilterSettingButton(SPXLiveFilterMenuView& menuView) override;
    void liveFilterMenuView_shouldHideRandomButton(SPXLiveFilterMenuView& menuView, bool hide) override;
    void liveFilterMenuViewDidPopView(SPXLiveFilterMenuView& menuView) override;

private:
    void setFilterModelToFilterMenuView(const SPXFilterModel& model);
    void writeState(const SPXFilterModel& model);
    void notifyChange(const std::shared_ptr<SPXFilterModel>& model, bool forward);

    std::uint32_t toastMenuName_ = 0;
    std::weak_ptr<SPXLiveFilterControllerDelegate> delegate_;
    std::weak_ptr<SPXFilterManager> filterManager_;
    std::shared_ptr<SPXLiveFilterMenuView> liveFilterMenuView_;
};
