// SPXLiveFilterController: the camera's live filter picker, as the live decoration hub makes and
// drives it, and the slot its maker fills.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Object.h"

class SPXCameraStatusManager;
class SPXFilterManager;

// What the picker tells the camera screen (its methods come with the picker).
class SPXLiveFilterControllerDelegate {
public:
    virtual ~SPXLiveFilterControllerDelegate() = default;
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

    using Maker = std::function<std::shared_ptr<SPXLiveFilterControllerContract>()>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
