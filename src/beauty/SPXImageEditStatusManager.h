// SPXImageEditStatusManager: the one shared status of the current edit (beauty status and the
// metadata of the photo being edited), read by the editor, the beauty screen and the router.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Object.h"

class SPXBeautyStatusManager;
class SPXImageMetadataHelper;

// One instance for the life of the process. sharedManager() creates it once; allocInit() (what
// every new editor screen does) hands out that same instance after giving it a fresh beauty status
// and an empty metadata helper. Re-initialising happens on the main thread only.
class SPXImageEditStatusManager : public platform::foundation::Object {
public:
    std::string className() const override { return "SPXImageEditStatusManager"; }

    static std::shared_ptr<SPXImageEditStatusManager> sharedManager();
    // Allocation followed by initialisation: the shared instance, initialised again.
    static std::shared_ptr<SPXImageEditStatusManager> allocInit();

    std::shared_ptr<SPXBeautyStatusManager> beautyStatusManager() const;
    void setBeautyStatusManager(const std::shared_ptr<SPXBeautyStatusManager>& manager);
    std::shared_ptr<SPXImageMetadataHelper> metadataHelper() const;
    void setMetadataHelper(const std::shared_ptr<SPXImageMetadataHelper>& helper);

    // Replaces both fields by new objects.
    void init();
    // Empties both fields (what destruction does).
    void clear();

    SPXImageEditStatusManager() = default;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<SPXBeautyStatusManager> beautyStatusManager_;
    std::shared_ptr<SPXImageMetadataHelper> metadataHelper_;
};
