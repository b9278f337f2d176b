// SPXFilterManagerContract: what start-up and the router ask of the filter catalogue; the catalogue
// (SPXFilterManager) derives from it, and the app fills the slot at start.
#pragma once

#include <functional>
#include <string>

#include "platform/foundation/Object.h"

// SPXFilterManager: the filter catalogue of the camera and the editor. The router hands it on
// to the filter order list and asks it, at an upgrade, to delete its stored filter files.
class SPXFilterManagerContract : public platform::foundation::Object {
public:
    std::string className() const override { return "SPXFilterManager"; }

    // removeAllFilterFileCacheData (class level): deletes "allFilterModelData.plist",
    // "liveFilterUseHistory.plist" and "liveFilterRecentlyRandomFilter.plist".
    using RemoveAllFilterFileCacheData = std::function<void()>;
    static RemoveAllFilterFileCacheData& removeAllFilterFileCacheDataSlot() {
        static RemoveAllFilterFileCacheData slot;
        return slot;
    }
};
