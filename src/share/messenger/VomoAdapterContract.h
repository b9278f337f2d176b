// VomoAdapter: the messenger kit's entry points that start-up and URL entry call.
#pragma once

#include <memory>

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

class VomoAdapterContract {
public:
    virtual ~VomoAdapterContract() = default;
    virtual void handleLaunchOptions(const platform::foundation::Dictionary& options) = 0;
    // YES when the kit handled the URL (a login result).
    virtual bool handleOpenURL(const platform::foundation::URL& url) = 0;

    static std::shared_ptr<VomoAdapterContract>& instance() {
        static std::shared_ptr<VomoAdapterContract> slot;
        return slot;
    }
};
