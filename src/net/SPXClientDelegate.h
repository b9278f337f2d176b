#pragma once

#include <optional>

#include "platform/foundation/Error.h"

class SPXClient;

// SPXClientDelegate: the callbacks through which SPXClient reports a delegate-style request to
// its requester. A requester derives from platform::foundation::Object and from this class;
// the client holds it weakly (a requester that has gone receives nothing) and calls the
// callback of the request it made: a requester implements the callback of every request it
// makes (the defaults do nothing).
// The content requests of the catalogue add their callbacks here beside their models.
class SPXClientDelegate {
public:
    virtual ~SPXClientDelegate() = default;

    // Push registration and unregistration: the transport error or time-out, or nothing (an
    // answer of any status counts as done). Called on the client's worker thread, not on the
    // main queue.
    virtual void client_didFinishRegisterPushNotification(SPXClient& client,
                                                         const std::optional<platform::foundation::Error>& error) {}
    virtual void client_didFinishUnregisterPushNotification(SPXClient& client,
                                                           const std::optional<platform::foundation::Error>& error) {}
};
