// SPXLiveFilterController: the camera's filter pop-up menu controller. A choice in its menu, a
// swipe over the preview or a restore writes the look id, pattern id and vignetting id into the
// camera state and then tells the camera screen, which rebuilds or updates its live chain from
// the state; the controller never talks to the filter engine.
// Made by the camera's live decoration hub, which hands it
// the camera screen as delegate and the camera's catalogue. The menu view is made on the first
// request and kept. Main thread only; the one deferral (DidChangeFilterIndex) is posted to the
// main run loop and keeps the controller alive until it ran.
// Tests: tests/filters/SPXLiveFilterControllerTest.cpp, tests/camera/SPXCameraLiveFilterRoadTest.cpp
#pragma once

#include <cstdint>
#include <memory>

#include "platform/foundation/Object.h"

#include "camera/SPXCameraToastMenuAppliable.h"
#include "camera/SPXLiveFilterMenuView.h"

class SPXCameraStatusManager;
class SPXFilterManager;
class SPXFilterModel;
class SPXLiveFilterController;
class SPXLiveFilterMenuView;

// What the picker tells the camera screen, in the order the calls come on a choice: the state
// already holds the new look when WillChangeToFilterModel arrives; DidChangeFilterIndex follows
// after the current pass of the main run loop (the camera applies the state to its chain then).
class SPXLiveFilterControllerDelegate {
public:
    virtual ~SPXLiveFilterControllerDelegate() = default;
    virtual void liveFilterControllerWillAppearMenu(SPXLiveFilterController* controller) = 0;
    virtual void liveFilterControllerWillDisAppearMenu(SPXLiveFilterController* controller) = 0;
    // forward: YES for a move forwards (a tap, a left swipe), NO backwards.
    virtual void liveFilterControllerWillChangeToFilterModel_randomForward(const std::shared_ptr<SPXFilterModel>& model,
                                                                           bool forward) = 0;
    virtual void liveFilterControllerDidChangeFilterIndex() = 0;
    // The order editor is to be opened with the menu view as its delegate.
    virtual void liveFilterControllerDidTapFilterSettingButton_menuView(SPXLiveFilterController* controller,
                                                                        const std::shared_ptr<SPXLiveFilterMenuView>& menuView) = 0;
    virtual void liveFilterController_shouldHideRandomButton(SPXLiveFilterController* controller, bool hide) = 0;
    virtual void liveFilterControllerDidPopView(SPXLiveFilterController* controller) = 0;
    // Show the look at this position of the displayed list while a press lasts.
    virtual void liveFilterController_didLongpressAtIndex(SPXLiveFilterController* controller,
                                                          std::uint64_t index) = 0;
};

class SPXLiveFilterController : public platform::foundation::Object,
                                public SPXCameraToastMenuAppliable,
                                public SPXLiveFilterMenuViewDelegate {
public:
    static constexpr int kMangaFilterId = 54;

    SPXLiveFilterController() = default;
    std::string className() const override { return "SPXLiveFilterController"; }

    // ---- Hub and camera ----
    virtual void setDelegate(std::weak_ptr<SPXLiveFilterControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<SPXLiveFilterControllerDelegate> delegate() const { return delegate_.lock(); }
    virtual void setFilterManager(const std::shared_ptr<SPXFilterManager>& filterManager) { filterManager_ = filterManager; }
    std::shared_ptr<SPXFilterManager> filterManager() const { return filterManager_.lock(); }
    const std::shared_ptr<SPXLiveFilterMenuView>& liveFilterMenuView() const { return liveFilterMenuView_; }
    // Shows the entry as selected, writes its ids to the camera state, tells the delegate of the
    // change at once and of the new index after the current run-loop pass. nullptr does nothing.
    virtual void changeFilterToModel_randomForward(const std::shared_ptr<SPXFilterModel>& model, bool forward);
    // The entry of the state's look id with the state's pattern and vignetting; look 0 when the
    // catalogue does not show that id.
    virtual void restoreFilterStatus(const SPXCameraStatusManager& state);
    virtual void resetFilter();
    // YES when the strip's selection is not look 0 (NO before the menu exists).
    virtual bool isFilterEdited() const;
    void updateNewMark();
    virtual void updateMenuText();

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
