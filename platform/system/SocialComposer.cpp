/*
 * Builds a compose sheet and posts its text and photo to one of two services. The factory makes a
 * composer only when the environment gives a server and a token for the service, and the composer
 * keeps its own copies of both. Text and image belong in place before the view loads, since
 * viewDidLoad fills the sheet from them. post() takes the text on the main thread, send() runs the
 * blocking requests on a global queue, and the outcome returns to the main queue, which calls the
 * completion or shows an alert.
 */
#include "platform/system/SocialComposer.h"

#include <cstdlib>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLConnection.h"
#include "platform/net/URLRequest.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

namespace platform::system {

namespace {

// Used both in the Content-Type header and between the parts, and the two must agree. It must not
// occur inside a part, or the receiver would end that part there.
constexpr const char* kBoundary = "SnaporaComposerBoundary7d1f3a";

struct Account {
    std::string server;
    std::string token;
};

// Reads the environment on each call. An unknown service, or a variable that is unset or empty,
// gives nullopt, so an Account that comes back started from two non-empty values.
std::optional<Account> accountFor(const std::string& serviceType) {
    const char* serverName = nullptr;
    const char* tokenName = nullptr;
    if (serviceType == kSLServiceTypeFacebook) {
        serverName = "SNAPORA_FACEBOOK_SERVER";
        tokenName = "SNAPORA_FACEBOOK_TOKEN";
    } else if (serviceType == kSLServiceTypeTwitter) {
        serverName = "SNAPORA_TWITTER_SERVER";
        tokenName = "SNAPORA_TWITTER_TOKEN";
    } else {
        return std::nullopt;
    }
    const char* server = std::getenv(serverName);
    const char* token = std::getenv(tokenName);
    if (!server || !*server || !token || !*token) return std::nullopt;
    // Trailing slashes go because send() appends paths that begin with one: "host//" becomes
    // "host", and the request path then starts with a single slash.
    std::string base = server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return Account{base, token};
}

void appendText(foundation::Data& body, const std::string& text) { body.insert(body.end(), text.begin(), text.end()); }

// A multipart body of text fields and one file field.
foundation::Data multipart(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& fileField,
                           const foundation::Data& jpeg) {
    foundation::Data body;
    for (const auto& [name, value] : fields)
        appendText(body, std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
                             value + "\r\n");
    // The filename marks this part as a file for the receiver. The blank line ends the part's
    // headers; the bytes after it are the JPEG, unencoded.
    appendText(body, std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + fileField +
                         "\"; filename=\"photo.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n");
    body.insert(body.end(), jpeg.begin(), jpeg.end());
    // The leading line break belongs to the delimiter, not to the JPEG, and the two dashes after
    // the boundary mark the end of the whole body.
    appendText(body, std::string("\r\n--") + kBoundary + "--\r\n");
    return body;
}

// Percent-encodes byte by byte and keeps only letters, digits and four marks. "a b&c" becomes
// "a%20b%26c", and a two-byte UTF-8 character becomes two escapes.
std::string formEncode(const std::string& text) {
    std::string out;
    // Unsigned, because isalnum is undefined for negative values and a negative char would print
    // as more than two hex digits.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            // Room for the percent sign, two hex digits and the terminator.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

// Sends the request; answers the body of a 2xx answer, or nullopt with the reason.
std::optional<foundation::Data> sendExpectingSuccess(net::URLRequest& request, std::string& reason) {
    net::HTTPURLResponse response(request.URL(), 0, {});
    foundation::Error error;
    auto body = net::URLConnection::sendSynchronousRequest(request, &response, &error);
    // No body means that no answer came, so the reason is the connection's error. An answer with a
    // failing status is told apart below: a 404 gives "The service answered 404."
    if (!body) {
        reason = error.localizedDescription();
        return std::nullopt;
    }
    if (response.statusCode() < 200 || response.statusCode() >= 300) {
        reason = "The service answered " + std::to_string(response.statusCode()) + ".";
        return std::nullopt;
    }
    return body;
}

}  // namespace

bool SocialComposer::isAvailableForServiceType(const std::string& serviceType) { return accountFor(serviceType).has_value(); }

std::shared_ptr<SocialComposer> SocialComposer::composeViewControllerForServiceType(const std::string& serviceType) {
    const auto account = accountFor(serviceType);
    if (!account) return nullptr;
    // The constructor is private, out of reach of make_shared, hence the plain new. The object has
    // to be owned by a shared_ptr, since viewDidLoad and post call shared_from_this.
    return std::shared_ptr<SocialComposer>(new SocialComposer(serviceType, account->server, account->token));
}

SocialComposer::SocialComposer(std::string serviceType, std::string server, std::string token)
    : serviceType_(std::move(serviceType)), server_(std::move(server)), token_(std::move(token)) {}

// A null image is refused and an earlier one stays. There is one slot, so a second image replaces
// the first.
bool SocialComposer::addImage(std::shared_ptr<graphics::Image> image) {
    if (!image) return false;
    image_ = std::move(image);
    return true;
}

bool SocialComposer::setInitialText(const std::string& text) {
    // Kept for viewDidLoad when there is no text view yet; an existing one is updated as well.
    initialText_ = text;
    if (textView_) textView_->setText(text);
    return true;
}

void SocialComposer::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    const auto bounds = view()->bounds();
    view()->setBackgroundColor(graphics::Color::rgb(0.55f, 0.56f, 0.58f));
    auto sheet = std::make_shared<ui::View>(graphics::Rect(10, 60, bounds.size.width - 20, 230));
    sheet->setBackgroundColor(graphics::Color::rgb(0.97f, 0.97f, 0.97f));
    view()->addSubview(sheet);
    // The columns follow from this width. With a view 320 wide the sheet is 300, the text view
    // runs from 8 to 198 and the image from 204 to 292.
    const float width = sheet->frame().size.width;
    // The composer owns its view and so the buttons; a strong pointer in their actions would form
    // a cycle that keeps it alive.
    auto weak = std::weak_ptr<SocialComposer>(std::static_pointer_cast<SocialComposer>(shared_from_this()));
    auto button = [&](const graphics::Rect& frame, const std::string& title, bool isPost) {
        auto made = ui::Button::buttonWithType(ui::ButtonType::System);
        made->setFrame(frame);
        made->setTitle_forState(title, ui::kControlStateNormal);
        made->setTitleColor_forState(graphics::Color::rgb(0, 0.48f, 1), ui::kControlStateNormal);
        made->addTarget_action_forControlEvents(
            weak, isPost ? "post" : "cancel",
            [weak, isPost](ui::Control&, ui::Event*) {
                // The lock holds the composer for the length of the call; once it is gone, a tap
                // does nothing.
                if (auto composer = weak.lock()) isPost ? composer->post() : composer->cancel();
            },
            ui::kControlEventTouchUpInside);
        sheet->addSubview(made);
    };
    button(graphics::Rect(8, 6, 70, 32), "Cancel", false);
    button(graphics::Rect(width - 78, 6, 70, 32), "Post", true);
    auto title = std::make_shared<ui::Label>(graphics::Rect(80, 6, width - 160, 32));
    title->setText(serviceType_ == kSLServiceTypeFacebook ? "Facebook" : "Twitter");
    title->setTextAlignment(graphics::TextAlignment::Center);
    sheet->addSubview(title);
    textView_ = std::make_shared<ui::TextView>(graphics::Rect(8, 44, width - 110, 176));
    textView_->setText(initialText_);
    sheet->addSubview(textView_);
    auto imageView = std::make_shared<ui::ImageView>(graphics::Rect(width - 96, 50, 88, 88));
    imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    imageView->setImage(image_);
    sheet->addSubview(imageView);
}

// Blocks until the service has answered, so it is run off the main thread. Facebook takes photo
// and text in one request; Twitter needs two, and the first failure ends the sequence with its
// reason.
std::optional<std::string> SocialComposer::send(const std::string& message) const {
    const auto jpeg = image_ ? graphics::imageJPEGRepresentation(*image_, 0.9f) : std::nullopt;
    auto request = [this](const std::string& path) {
        net::URLRequest made(*foundation::URL::URLWithString(server_ + path));
        made.setHTTPMethod("POST");
        made.setTimeoutInterval(30);
        made.setValue_forHTTPHeaderField("Bearer " + token_, "Authorization");
        return made;
    };
    std::string reason;
    if (serviceType_ == kSLServiceTypeFacebook) {
        auto photos = request("/me/photos");
        photos.setValue_forHTTPHeaderField(std::string("multipart/form-data; boundary=") + kBoundary, "Content-Type");
        photos.setHTTPBody(multipart({{"message", message}}, "source", jpeg.value_or(foundation::Data{})));
        if (!sendExpectingSuccess(photos, reason)) return reason;
        return std::nullopt;
    }
    // The photo goes first because the status refers to it by the id in this answer.
    auto upload = request("/1.1/media/upload.json");
    upload.setValue_forHTTPHeaderField(std::string("multipart/form-data; boundary=") + kBoundary, "Content-Type");
    upload.setHTTPBody(multipart({}, "media", jpeg.value_or(foundation::Data{})));
    const auto answer = sendExpectingSuccess(upload, reason);
    if (!answer) return reason;
    const auto json = foundation::JSONSerialization::JSONObjectWithData(std::string(answer->begin(), answer->end()));
    const auto* fields = json ? json->asDictionary() : nullptr;
    // The empty iterator only fills in when there is no dictionary; the test below checks fields
    // first, so it is not compared.
    const auto id = fields ? fields->find("media_id_string") : foundation::Dictionary::const_iterator{};
    if (!fields || id == fields->end() || !id->second.asString()) return std::string("The service did not take the photo.");
    auto status = request("/1.1/statuses/update.json");
    status.setValue_forHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
    // Both values are encoded so that their own "&" or "=" cannot start another field: message
    // "a&b" with id "7" gives "status=a%26b&media_ids=7".
    const std::string form = "status=" + formEncode(message) + "&media_ids=" + formEncode(*id->second.asString());
    status.setHTTPBody(foundation::Data(form.begin(), form.end()));
    if (!sendExpectingSuccess(status, reason)) return reason;
    return std::nullopt;
}

void SocialComposer::post() {
    // A second tap while a post is running is ignored. The flag is cleared on the main queue when
    // the outcome arrives.
    if (posting_) return;
    posting_ = true;
    // Read here because the text view belongs to the main thread; edits made during the sending do
    // not change what is sent.
    const std::string message = textView_ ? textView_->text() : initialText_;
    // A strong pointer this time: the composer has to last until the answer is handled, and the
    // reference goes away with the blocks.
    auto self = std::static_pointer_cast<SocialComposer>(shared_from_this());
    dispatch::DispatchQueue::global()->async([self, message] {
        const auto failure = self->send(message);
        dispatch::DispatchQueue::main()->async([self, failure] {
            // Cleared before the outcome is reported, so the completion, or the user after the
            // alert, can post again.
            self->posting_ = false;
            if (!failure) {
                self->finish(SocialComposeResult::Done);
                return;
            }
            foundation::log("SocialComposer: the post failed: " + *failure);
            auto alert = std::make_shared<ui::AlertView>();
            alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(std::string("Cannot Post Photo"), *failure, {},
                                                                                   std::string("OK"), {});
            alert->show();
        });
    });
}

void SocialComposer::cancel() { finish(SocialComposeResult::Cancelled); }

void SocialComposer::finish(SocialComposeResult result) {
    // Runs a copy, so a handler that replaces or clears itself through setCompletionHandler does
    // not destroy the function being executed. Without a handler nothing happens.
    auto completion = completion_;
    if (completion) completion(result);
}

}  // namespace platform::system
