// platform::system::SocialComposer: stands in for the phone's post composer (SLComposeViewController)
// for Facebook and Twitter. A service is available when the configuration names its server and
// the account's token (SNAPORA_FACEBOOK_SERVER and SNAPORA_FACEBOOK_TOKEN, SNAPORA_TWITTER_SERVER
// and SNAPORA_TWITTER_TOKEN); without them there is no composer, as on a phone without the
// account. The sheet shows the added image, a text view, Cancel and Post. Post sends the
// service's documented form with "Authorization: Bearer <token>":
// - Facebook: POST /me/photos, multipart "source" (the JPEG) and "message";
// - Twitter: POST /1.1/media/upload.json, multipart "media", giving "media_id_string"; then
//   POST /1.1/statuses/update.json with "status" and "media_ids" (form encoded).
// A 2xx answer completes with Done; anything else shows an alert in the sheet and the sheet
// stays. Cancel completes with Cancelled. The completion runs on the main thread.
// Tests: tests/platform/system/SocialComposerTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ViewController.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class Button;
class TextView;
}  // namespace platform::ui

namespace platform::system {

inline constexpr const char* kSLServiceTypeFacebook = "com.apple.social.facebook";
inline constexpr const char* kSLServiceTypeTwitter = "com.apple.social.twitter";

enum class SocialComposeResult { Cancelled = 0, Done = 1 };

class SocialComposer : public ui::ViewController {
public:
    using Completion = std::function<void(SocialComposeResult result)>;

    static bool isAvailableForServiceType(const std::string& serviceType);
    // nullptr when the service is not available.
    static std::shared_ptr<SocialComposer> composeViewControllerForServiceType(const std::string& serviceType);

    std::string className() const override { return "SLComposeViewController"; }
    const std::string& serviceType() const { return serviceType_; }
    bool addImage(std::shared_ptr<graphics::Image> image);
    bool setInitialText(const std::string& text);
    void setCompletionHandler(Completion completion) { completion_ = std::move(completion); }

    void viewDidLoad() override;
    // The buttons' actions (also for tests and the tour).
    void post();
    void cancel();
    bool isPosting() const { return posting_; }
    const std::shared_ptr<ui::TextView>& textView() const { return textView_; }

private:
    SocialComposer(std::string serviceType, std::string server, std::string token);
    // Runs the service's requests; nullopt on success, else the reason.
    std::optional<std::string> send(const std::string& message) const;
    void finish(SocialComposeResult result);

    std::string serviceType_;
    std::string server_;
    std::string token_;
    std::shared_ptr<graphics::Image> image_;
    std::string initialText_;
    Completion completion_;
    std::shared_ptr<ui::TextView> textView_;
    bool posting_ = false;
};

}  // namespace platform::system
