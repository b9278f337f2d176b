// SPXLiveFilterController: the camera's live filter picker, as the live decoration hub makes and
// drives it, the delegate the camera screen implements, and the slot its maker fills.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/Object.h"

class SPXCameraStatusManager;
class SPXFilterManager;
class SPXFilterModel;
class SPXLiveFilterControllerContract;
class SPXLiveFilterMenuView;

// What the picker tells the camera screen, in the order the calls come on a choice: the state
// already holds the new look when WillChangeToFilterModel arrives; DidChangeFilterIndex follows
// after the current pass of the main run loop (the camera applies the state to its chain then).
class SPXLiveFilterControllerDelegate {
public:
    virtual ~SPXLiveFilterControllerDelegate() = default;
    virtual void liveFilterControllerWillAppearMenu(SPXLiveFilterControllerContract* controller) = 0;
    virtual void liveFilterControllerWillDisAppearMenu(SPXLiveFilterControllerContract* controller) = 0;
    // forward: YES for a move forwards (a tap, a left swipe), NO backwards.
    virtual void liveFilterControllerWillChangeToFilterModel_randomForward(const std::shared_ptr<SPXFilterModel>& model,
                                                                           bool forward) = 0;
    virtual void liveFilterControllerDidChangeFilterIndex() = 0;
    // The order editor is to be opened with the menu view as its delegate.
    virtual void liveFilterControllerDidTapFilterSettingButton_menuView(SPXLiveFilterControllerContract* controller,
                                                                        const std::shared_ptr<SPXLiveFilterMenuView>& menuView) = 0;
    virtual void liveFilterController_shouldHideRandomButton(SPXLiveFilterControllerContract* controller, bool hide) = 0;
    virtual void liveFilterControllerDidPopView(SPXLiveFilterControllerContract* controller) = 0;
    // Show the look at this position of the displayed list while a press lasts.
    virtual void liveFilterController_didLongpressAtIndex(SPXLiveFilterControllerContract* controller,
                                                          std::uint64_t index) = 0;
};

class SPXLiveFilterControllerContract : public platform::foundation::Object {
public:
    virtual void setDelegate(std::weak_ptr<SPXLiveFilterControllerDelegate> delegate) = 0;
    virtual void setFilterManager(const std::shared_ptr<SPXFilterManager>& filterManager) = 0;
    // A live filter is chosen.
    virtual bool isFilterEdited() const = 0;
    virtual void resetFilter() = 0;
    virtual void restoreFilterStatus(const SPXCameraStatusManager& state) = 0;
    virtual void updateMenuText() = 0;
    // The camera's swipes: selects the entry, writes it to the camera state and tells the camera.
    virtual void changeFilterToModel_randomForward(const std::shared_ptr<SPXFilterModel>& model, bool forward) {
        (void)model, (void)forward;
    }

    using Maker = std::function<std::shared_ptr<SPXLiveFilterControllerContract>()>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
