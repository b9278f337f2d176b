// Feeds arbitrary bytes, as a push payload, along the push's road: the JSON text parsed as the
// command line and scripts parse it, a push arriving in the background (its "aps" "badge" read
// into the icon badge), then tapped (the application comes forward and its delegate reads the
// "clickEnd" link). No crash; the tapped push leaves the waiting list, and only a numeric badge
// changes the icon's number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/URL.h"
#include "platform/system/RemoteNotifications.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"

using namespace platform;

namespace {

// Reads the payload as the application's delegate does: a "clickEnd" string becomes a link.
class LinkReader : public ui::ApplicationDelegate {
public:
    void application_didReceiveRemoteNotification(ui::Application& application,
                                                  const foundation::Dictionary& payload) override {
        application.setApplicationIconBadgeNumber(0);
        auto clickEnd = payload.find("clickEnd");
        if (clickEnd == payload.end() || !clickEnd->second.isString()) return;
        if (auto url = foundation::URL::URLWithString(clickEnd->second.stringValue())) (void)url->path();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = foundation::JSONSerialization::JSONObjectWithData(text);
    if (!value || !value->isDictionary()) return 0;
    const foundation::Dictionary payload = *value->asDictionary();

    auto& application = ui::Application::sharedApplication();
    application.resetForTesting();
    application.setDelegate(std::make_shared<LinkReader>());
    auto& push = system::RemoteNotifications::shared();
    system::RemoteNotifications::resetForTesting();

    application.simulateEnterBackground();
    application.setApplicationIconBadgeNumber(-7);
    push.deliver(payload);
    const foundation::Value badge = foundation::Value(payload)["aps"]["badge"];
    if (!badge.isNumber() && application.applicationIconBadgeNumber() != -7) std::abort();
    if (push.waitingNotifications().size() != 1) std::abort();
    push.open(payload);
    if (!push.waitingNotifications().empty()) std::abort();

    system::RemoteNotifications::resetForTesting();
    application.resetForTesting();
    return 0;
}
