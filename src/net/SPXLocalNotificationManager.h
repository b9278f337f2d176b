#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Value.h"

namespace platform::foundation {
class Object;
}
class SPXModel;

// SPXLocalNotificationManager: class operations that post a notification on the default
// notification centre, on the calling thread, with the sender as the notification's object
// (observers filter on it). Stateless.
// Tests: tests/net/SPXDiskCacheTest.cpp
class SPXLocalNotificationManager {
public:
    static constexpr const char* kModelKey = "SPXModel";

    // No user info.
    static void postNotification_sender(const std::string& name,
                                        const std::shared_ptr<platform::foundation::Object>& sender);
    // User info with the single key "SPXModel" (nothing when the model is nil).
    static void postNotification_sender_model(const std::string& name,
                                              const std::shared_ptr<platform::foundation::Object>& sender,
                                              const std::shared_ptr<SPXModel>& model);
    static void postNotification_sender_userInfo(const std::string& name,
                                                 const std::shared_ptr<platform::foundation::Object>& sender,
                                                 const platform::foundation::Dictionary& userInfo);
};
