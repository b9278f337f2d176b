// Entry from other apps: URLs, image documents, pasteboard images, external stamps, callbacks
// and deep links, and the way back to the caller.
#include <algorithm>

#include "app/AppDelegate.h"
#include "app/SPXNavigationController.h"
#include "catalogue/SPXPostStampHistory.h"
#include "foundation/NSURLSPXAdditions.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility+View.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "gallery/SPXGalleryHelper.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Log.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/AlertView.h"
#include "ui/SPXCustomAlertView.h"

using platform::dispatch::DispatchQueue;
using platform::system::Pasteboard;

namespace {

// Measured in pixels per side, not in points; see tooSmall.
constexpr float kMinimumEditPixels = 200.0f;
constexpr float kExternalStampMaxLength = 600.0f;
// Seconds between the arrival of an image document and its prompt.
constexpr double kImageDocumentDelay = 0.5;

// Yields nothing both for a URL without parameters and for an absent key. Callers that treat an
// empty value like a missing one test for that themselves.
std::optional<std::string> queryValue(const platform::foundation::URL& url, const std::string& key) {
    auto params = NSURLSPXAdditions::paramDict(url);
    if (!params) return std::nullopt;
    auto found = params->find(key);
    if (found == params->end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> decodedQueryValue(const platform::foundation::URL& url, const std::string& key) {
    auto raw = queryValue(url, key);
    if (!raw) return std::nullopt;
    // Text that cannot be decoded, such as a stray "%zz", is used as it came instead of being
    // lost.
    return platform::foundation::stringByRemovingPercentEncoding(*raw).value_or(*raw);
}

bool queryBool(const std::optional<platform::foundation::URL>& url, const std::string& key) {
    if (!url) return false;
    auto value = queryValue(*url, key);
    if (!value || value->empty()) return false;
    const char c = (*value)[0];
    // As a text's Boolean: "Y", "y", "T", "t" or a non-zero digit.
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// The general pasteboard for its own name, else the named one (not made when missing).
std::shared_ptr<Pasteboard> pasteboardNamed(const std::string& name) {
    if (name == platform::system::kPasteboardNameGeneral) return Pasteboard::generalPasteboard();
    return Pasteboard::pasteboardWithName_create(name, false);
}

// Works on the first item only. If the type is not there the pasteboard is not written at all; if
// it was the item's last representation, the empty item is dropped as well.
void removeRepresentation(const std::shared_ptr<Pasteboard>& board, const std::string& type) {
    if (!board) return;
    auto items = board->items();
    if (items.empty()) return;
    if (items.front().erase(type) == 0) return;
    if (items.front().empty()) items.erase(items.begin());
    board->setItems(std::move(items));
}

// Points times scale gives pixels: 150 x 100 at scale 2 is 300 x 200 and passes, since exactly 200
// is enough, while 150 x 99 fails on its height of 198. The image must not be null.
bool tooSmall(const std::shared_ptr<platform::graphics::Image>& image) {
    const auto size = image->size();
    return size.width * image->scale() < kMinimumEditPixels || size.height * image->scale() < kMinimumEditPixels;
}

std::shared_ptr<platform::ui::AlertView> systemAlertIn(const std::shared_ptr<platform::ui::View>& view) {
    return std::dynamic_pointer_cast<platform::ui::AlertView>(view);
}

}  // namespace

// ---- URL arrival --------------------------------------------------------------------------------

bool AppDelegate::application_openURL_sourceApplication_annotation(Application& application, const URL& url,
                                                                   const std::string& sourceApplication,
                                                                   const platform::foundation::Value& annotation) {
    (void)annotation;
    application.setApplicationIconBadgeNumber(0);
    // An empty sender name is stored as no sender, so later code has one case to test.
    const std::optional<std::string> source =
        sourceApplication.empty() ? std::nullopt : std::optional<std::string>(sourceApplication);
    // While the first skin choice is pending, the URL and its sender are only stored, in the
    // fields that handleOpenURL reads, and the call reports the URL as not handled.
    if (SPXSettings::isFirstWelcomeSkinSelect()) {
        openURL_ = url;
        sourceApplication_ = source;
        if (!viewController_) return false;
        auto welcome = viewController_->welcomeSkinViewController();
        // A chooser that is already visible is reused, so a second URL arriving meanwhile does not
        // push another one.
        if (!welcome || viewController_->visibleViewController() != welcome) {
            // The router makes the chooser and holds it; it is shown on top of the stack.
            viewController_->setupWelcomeSkinViewController();
            welcome = viewController_->welcomeSkinViewController();
            viewController_->pushViewController_animated(welcome, false);
            viewController_->setNavigationBarHidden_animated(true, false);
        }
        // Set for a reused chooser as well as for a new one, so that its choice reaches this
        // object.
        if (welcome) welcome->setDelegate(std::static_pointer_cast<SPXWelcomeSkinViewControllerDelegate>(selfPtr()));
        return false;
    }
    // Both fields must be set before handleOpenURL, which takes no arguments and works from them.
    openURL_ = url;
    sourceApplication_ = source;
    return handleOpenURL();
}

bool AppDelegate::application_handleOpenURL(Application& application, const URL& url) {
    (void)application;
    return handleMessengerOpenURL(url);
}

// Tries the handlers in a fixed order and stops at the first that accepts. Image and stamp entries
// come first, then the two callback keys, then the router's deep links, and the messenger last.
// With both callback keys present, "vomocallback" wins. The campaign name is recorded whichever
// handler accepts.
bool AppDelegate::handleOpenURL() {
    if (!openURL_) return false;
    const URL url = *openURL_;
    checkCampaignNameForURL(url);
    if (handleOpenURLForImages_sourceApplication(url, sourceApplication_)) return true;
    if (handleOpenURL_forCallbackKey(url, "vomocallback")) return true;
    if (handleOpenURL_forCallbackKey(url, "callbackURL")) return true;
    if (viewController_ && viewController_->handlePresentViewController(url)) return true;
    return handleMessengerOpenURL(url);
}

void AppDelegate::checkCampaignNameForURL(const URL& url) {
    if (auto campaign = queryValue(url, "utm_campaign")) SPXSettings::setCampaignName_isSync(*campaign, true);
}

// Judged by the extension alone, in any letter case: a file URL ending in "photo.JPG" passes, a
// web URL with the same ending does not. Whether the file can be decoded shows only in
// promptReturnToEditModeWithImage.
bool AppDelegate::isImageURL(const URL& url) {
    if (!url.isFileURL()) return false;
    std::string extension = url.pathExtension();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    return extension == "jpg" || extension == "jpeg" || extension == "png" || extension == "bmp";
}

bool AppDelegate::checkValidApplication(const std::string& bundleId) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto dot = bundleId.find('.', start);
        parts.push_back(bundleId.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    std::string identifier = bundleId;
    // With more than three parts, the first two and the last are kept, so "a.b.c.d" is compared as
    // "a.b.d". Shorter identifiers are compared unchanged.
    if (parts.size() > 3) identifier = parts[0] + "." + parts[1] + "." + parts.back();
    return identifier == kMessengerBundleId || identifier == kGameBundleId;
}

// Accepts an image document, a stamp on the general pasteboard (mode 5) and an image to edit on it
// (mode 4). Returning false hands the URL on to the next handler in handleOpenURL.
bool AppDelegate::handleOpenURLForImages_sourceApplication(const URL& url, const std::optional<std::string>& source) {
    if (isImageURL(url)) {
        imageURL_ = url;
        std::weak_ptr<AppDelegate> weak = selfPtr();
        // The prompt reads imageURL_ when it runs, so the field is set before the wait starts. The
        // call returns true at once, before the file has been opened.
        DispatchQueue::main()->after(kImageDocumentDelay, [weak] {
            if (auto self = weak.lock()) self->promptReturnToEditModeWithImage();
        });
        initializeType_ = 4;
        return true;
    }
    auto mode = queryValue(url, "appEntryMode");
    if (!mode || mode->empty()) return false;
    if (*mode == "5") {
        auto general = Pasteboard::generalPasteboard();
        auto image = general ? general->image() : nullptr;
        if (!image) return false;
        auto title = decodedQueryValue(url, "appTitle");
        // The caller is checked before anything on the pasteboard is touched.
        if (title && !checkValidApplication(source.value_or(""))) return false;
        // The image is already held locally, so its PNG form can leave the pasteboard before the
        // stamp is made.
        removeRepresentation(general, platform::system::kUTTypePNG);
        dismissPreviousAlertViewForEditCanceling();
        auto history = stampHistory();
        auto stamp = UIImageSPXAdditions::resizeWithMaxLength(image, kExternalStampMaxLength);
        // The id returned for the new stamp's section is what opens the shop at that section
        // below.
        const std::int64_t sectionId =
            history->addExternalStampImage_withSectionTitle_withBundleId(stamp, title, source.value_or(""));
        if (viewController_)
            viewController_->homeViewControllerDidTapShop_category_sectionId_animated(nullptr, "HISTORY", sectionId, true);
        initializeType_ = 3;
        sourceApplication_ = source;
        return true;
    }
    // A mode 4 URL that names a pasteboard is left to handleOpenURL_forCallbackKey, which reads
    // that name.
    if (*mode == "4" && !queryValue(url, "pasteboardname")) {
        promptReturnToEditModeWithExternalApp();
        initializeType_ = 4;
        return true;
    }
    return false;
}

// Returns true whenever the key is present, even for a mode that starts nothing, so the search in
// handleOpenURL ends here. A named pasteboard takes precedence over the mode, and callbackURL_ is
// set before a prompt is called because the camera prompt gives up without it.
bool AppDelegate::handleOpenURL_forCallbackKey(const URL& url, const std::string& key) {
    auto callback = queryValue(url, key);
    if (!callback) return false;
    auto pasteboard = queryValue(url, "pasteboardname");
    auto mode = queryValue(url, "appEntryMode");
    if (pasteboard && !pasteboard->empty()) {
        pasteboardURL_ = url;
        const std::string text = url.scheme().value_or("") + "://" + url.host().value_or("") + url.path() + "?" + key +
                                 "=" + *callback;
        callbackURL_ = URL::URLWithString(text);
        promptReturnToEditModeWithPasteboard();
        initializeType_ = 2;
    } else if (!mode || mode->empty()) {
        // Without a mode the whole incoming URL is kept as the callback; with a mode, the decoded
        // parameter value is itself the URL to return to.
        callbackURL_ = url;
        promptReturnToCameraMode(false);
        initializeType_ = 1;
    } else {
        auto decoded = platform::foundation::stringByRemovingPercentEncoding(*callback).value_or(*callback);
        callbackURL_ = URL::URLWithString(decoded);
        // Mode 0 edits the image on the general pasteboard, 2 opens the camera and 3 the beauty
        // camera. Another mode only stores the callback.
        if (*mode == "0") {
            promptReturnToEditModeWithExternalApp();
            initializeType_ = 2;
        } else if (*mode == "2") {
            promptReturnToCameraMode(false);
            initializeType_ = 1;
        } else if (*mode == "3") {
            promptReturnToCameraMode(true);
            initializeType_ = 1;
        }
    }
    return true;
}

// ---- Size checks --------------------------------------------------------------------------------

bool AppDelegate::isEditableImageFromFamilyApp() {
    // False means exactly one thing, an image that is too small. A missing URL, name, pasteboard
    // or image counts as editable here, and transitToEditMode, which looks them up again, then
    // returns without starting an edit.
    if (!pasteboardURL_) return true;
    auto name = decodedQueryValue(*pasteboardURL_, "pasteboardname");
    if (!name || name->empty()) return true;
    auto board = pasteboardNamed(*name);
    auto image = board ? board->image() : nullptr;
    if (!image) return true;
    if (!tooSmall(image)) return true;
    std::weak_ptr<AppDelegate> weak = selfPtr();
    // The check is called from a background queue, while the alert has to be built and shown on
    // the main one.
    DispatchQueue::main()->async([weak] {
        auto alert = SPXCustomAlertView::init();
        alert->showMessage_withButtonText_action_animated(
            SPXLocalizedString("Less than 200px in width or height"), SPXLocalizedString("OK"),
            [weak] {
                // Confirming the message ends the visit: the stored URLs are cleared and the
                // caller is opened again.
                if (auto self = weak.lock()) self->cancelAndBackToFamilyApp();
            },
            true);
    });
    return false;
}

bool AppDelegate::isEditableImageFromExternalApp() {
    auto board = Pasteboard::generalPasteboard();
    auto image = board ? board->image() : nullptr;
    if (image && tooSmall(image)) {
        std::weak_ptr<AppDelegate> weak = selfPtr();
        DispatchQueue::main()->async([weak] {
            auto alert = SPXCustomAlertView::init();
            alert->showMessage_withButtonText_action_animated(
                SPXLocalizedString("Less than 200px in width or height"), SPXLocalizedString("OK"),
                [weak] {
                    if (auto self = weak.lock()) self->cancelAndBackToFamilyApp();
                },
                true);
        });
        return false;
    }
    // The external app named no pasteboard, so a URL naming the general one is made up for
    // transitToEditMode, which then needs no second way in. It carries no appEntryMode, so the
    // mode is taken from openURL_ there.
    pasteboardURL_ = URL::URLWithString(std::string("pasteboard://msg?pasteboardname=") +
                                         platform::system::kPasteboardNameGeneral);
    return true;
}

// ---- Edit prompts -------------------------------------------------------------------------------

namespace {

// An image handed over that cannot be read (damaged, not an image, or too large to decode): the
// log says which file, the user is told in the app's words instead of seeing nothing happen.
void reportUnreadableHandedOverImage(const std::string& path) {
    platform::foundation::log("AppDelegate: the handed-over image cannot be read: " + path);
    SPXCustomAlertView::init()->showMessage_animated(SPXLocalizedString("image_loading_failed"), true);
}

}  // namespace

void AppDelegate::promptReturnToEditModeWithImage() {
    if (!imageURL_ || !viewController_) return;
    // Copied, because the alert's action may run much later and must open the file the user was
    // asked about.
    const auto path = imageURL_->path();
    if (viewController_->isEnableEditingStatus()) {
        auto image = platform::graphics::Image::imageWithContentsOfFile(path);
        if (!image) return reportUnreadableHandedOverImage(path);
        viewController_->launchWithEditImage_needCrop_adjustImageToSquare(image, true, false);
        return;
    }
    dismissPreviousAlertViewForEditCanceling();
    auto alert = SPXCustomAlertView::initWithStyle(2);
    // The tag lets dismissAlertViewForEditCanceling find this alert and leave other custom alerts
    // open.
    alert->setTag(kReplaceEditAlertTag);
    std::weak_ptr<AppDelegate> weak = selfPtr();
    alert->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("Photo has edited") + "\n" + SPXLocalizedString("Cancel and edit a new image"),
        SPXLocalizedString("alert_cancel"), nullptr, SPXLocalizedString("alert_yes_new_image"),
        [weak, path] {
            auto self = weak.lock();
            if (!self || !self->viewController_) return;
            self->dismissPreviousAlertView();
            auto image = platform::graphics::Image::imageWithContentsOfFile(path);
            // The file is read before the current screen is dismissed, so an unreadable one leaves
            // the present edit in place.
            if (!image) return reportUnreadableHandedOverImage(path);
            self->viewController_->dismissViewControllerAnimated_completion(true);
            self->viewController_->launchWithEditImage_needCrop_adjustImageToSquare(image, true, false);
        },
        true);
}

namespace {

// The pasteboard prompts: the permission wait and the size check run off the main thread, the
// rest on the main queue.
void promptForPasteboardEdit(const std::shared_ptr<AppDelegate>& delegate, bool family) {
    std::weak_ptr<AppDelegate> weak = delegate;
    DispatchQueue::global()->async([weak, family] {
        auto self = weak.lock();
        if (!self) return;
        if (!SPXUtility::isAvailableAccessPhotoAlbum()) return;
        // Has to finish before the hop to the main queue: for an external app this check also sets
        // the pasteboardURL_ that transitToEditMode needs.
        const bool editable = family ? self->isEditableImageFromFamilyApp() : self->isEditableImageFromExternalApp();
        if (!editable) return;
        DispatchQueue::main()->async([weak] {
            // The delegate is locked again after each hop, since it may be gone by the time the
            // block runs.
            auto self = weak.lock();
            if (!self || !self->viewController()) return;
            if (self->viewController()->isEnableEditingStatus()) {
                // No edit is in the way, so true is passed and no screen is dismissed first.
                self->transitToEditMode(true);
                return;
            }
            self->dismissPreviousAlertViewForEditCanceling();
            auto alert = SPXCustomAlertView::init();
            alert->setTag(AppDelegate::kReplaceEditAlertTag);
            alert->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
                SPXLocalizedString("Photo has edited") + "\n" + SPXLocalizedString("Cancel and edit a new image"),
                SPXLocalizedString("alert_cancel"),
                [weak] {
                    auto self = weak.lock();
                    if (!self) return;
                    // Declining drops the way back along with the image, so the edit that stays
                    // open is not tied to the caller that was turned down.
                    self->setCallbackURL(std::nullopt);
                    self->setPasteboardURL(std::nullopt);
                    SPXSettings::setDirectEditMode(false);
                },
                SPXLocalizedString("alert_yes_new_image"),
                [weak] {
                    auto self = weak.lock();
                    if (!self) return;
                    self->dismissPreviousAlertView();
                    self->transitToEditMode(false);
                },
                true);
        });
    });
}

}  // namespace

void AppDelegate::promptReturnToEditModeWithPasteboard() {
    // Only the family path needs the URL beforehand; the external path gets its own during the
    // size check.
    if (!pasteboardURL_) return;
    promptForPasteboardEdit(selfPtr(), true);
}

void AppDelegate::promptReturnToEditModeWithExternalApp() { promptForPasteboardEdit(selfPtr(), false); }

// Reads the image from the pasteboard named in pasteboardURL_ and opens the editor with it. With
// ready false, the current screen is dismissed first, but only once an image is in hand, so a
// failed lookup leaves the screen as it was.
void AppDelegate::transitToEditMode(bool ready) {
    if (!pasteboardURL_ || !viewController_) return;
    auto name = decodedQueryValue(*pasteboardURL_, "pasteboardname");
    if (!name || name->empty()) return;
    auto board = pasteboardNamed(*name);
    auto picture = board ? board->image() : nullptr;
    if (!picture) return;
    auto image = UIImageSPXAdditions::fixOrientation(picture);
    if (!ready) viewController_->dismissViewControllerAnimated_completion(true);
    bool directEdit = false;
    bool needCrop = false;
    // The pasteboard URL's own mode decides if there is one: 1 edits directly, 0 and 4 crop first,
    // another value does neither. Without it the opening URL is asked: mode 4 crops only an image
    // beyond the ratio limit, and otherwise "editprofile" picks direct editing or cropping.
    if (auto mode = queryValue(*pasteboardURL_, "appEntryMode")) {
        directEdit = *mode == "1";
        needCrop = *mode == "0" || *mode == "4";
    } else {
        auto openMode = openURL_ ? queryValue(*openURL_, "appEntryMode") : std::nullopt;
        if (openMode && *openMode == "4") {
            directEdit = false;
            needCrop = SPXGalleryHelper::isExceedLimitRatio(image);
        } else {
            directEdit = queryBool(openURL_, "editprofile");
            needCrop = !directEdit;
        }
    }
    // Stored before the launch, so the setting already holds for the new edit when the editor
    // opens.
    SPXSettings::setDirectEditMode(directEdit);
    viewController_->checkSkipAVCaptureSession();
    viewController_->launchWithEditImage_needCrop_adjustImageToSquare(image, needCrop,
                                                                      queryBool(pasteboardURL_, "adjustImageToSquare"));
    // The JPEG form is taken off the pasteboard last; the editor already has its own image object
    // by then.
    removeRepresentation(board, platform::system::kUTTypeJPEG);
}

void AppDelegate::promptReturnToCameraMode(bool beauty) {
    if (!callbackURL_ || !viewController_) return;
    // Presented screens are closed before the editing status is asked for, and this happens even
    // if the user then keeps the edit.
    viewController_->dismissToBaseView();
    if (viewController_->isEnableEditingStatus()) {
        if (beauty) {
            // False is passed when no edit is in the way, true further down once the user has
            // agreed to give one up.
            viewController_->ExternalCalledToBeautyProfileCamera(false);
        } else {
            viewController_->ExternalCalledToCamera(false);
        }
        return;
    }
    dismissPreviousAlertViewForEditCanceling();
    auto alert = SPXCustomAlertView::initWithStyle(2);
    std::weak_ptr<AppDelegate> weak = selfPtr();
    alert->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("Photo has edited") + "\n" + SPXLocalizedString("Cancel and return to camera"),
        SPXLocalizedString("alert_cancel"), nullptr, SPXLocalizedString("alert_yes_return_to_camera"),
        [weak, beauty] {
            auto self = weak.lock();
            if (!self || !self->viewController_) return;
            self->dismissPreviousAlertView();
            if (beauty) {
                self->viewController_->ExternalCalledToBeautyProfileCamera(true);
            } else {
                self->viewController_->ExternalCalledToCamera(true);
            }
        },
        true);
}

// ---- The way back -------------------------------------------------------------------------------

void AppDelegate::cancelAndBackToFamilyApp() {
    // The target is worked out first because the fields it comes from are cleared before the other
    // app opens. Without a callback the state is still cleared and no app is opened.
    std::optional<URL> target;
    if (callbackURL_) {
        // A call from Vomo returns to its bare scheme; other callers get their stored callback
        // URL.
        target = NSURLSPXAdditions::isCalledFromVomo(*callbackURL_) ? URL::URLWithString("vomo://") : callbackURL_;
    }
    callbackURL_.reset();
    pasteboardURL_.reset();
    SPXSettings::setDirectEditMode(false);
    if (target) openExternalURL(*target);
}

// Forgets the caller without opening it. With no callback stored it does nothing, so a
// pasteboardURL_ made for an external app stays.
void AppDelegate::cleanCallbackURL() {
    if (!callbackURL_) return;
    callbackURL_.reset();
    pasteboardURL_.reset();
}

// ---- Alerts -------------------------------------------------------------------------------------

void AppDelegate::dismissPreviousAlertView() {
    // Looks at the first subview of each window and closes at most one system alert. Index -1
    // belongs to no button, so the alert closes without a choice.
    for (const auto& window : Application::sharedApplication().windows()) {
        auto subviews = window->subviews();
        if (subviews.empty()) continue;
        if (auto alert = systemAlertIn(subviews.front())) {
            alert->dismissWithClickedButtonIndex_animated(-1, false);
            return;
        }
    }
}

// Checks the topmost subview of each window and closes at most one alert. The tag restricts custom
// alerts only: a system alert is closed whatever tag was asked for, and a custom one with another
// tag is passed over in favour of the next window.
void AppDelegate::dismissTopAlert(std::optional<int> customAlertTag) {
    for (const auto& window : Application::sharedApplication().windows()) {
        auto subviews = window->subviews();
        if (subviews.empty()) continue;
        if (auto alert = systemAlertIn(subviews.back())) {
            alert->dismissWithClickedButtonIndex_animated(-1, false);
            return;
        }
        auto custom = std::dynamic_pointer_cast<SPXCustomAlertView>(subviews.back());
        if (custom && (!customAlertTag || custom->tag() == *customAlertTag)) {
            custom->hideAlerView();
            return;
        }
    }
}

// No tag is given, so a custom alert on top is closed whichever prompt it belongs to, making room
// for the next one.
void AppDelegate::dismissPreviousAlertViewForEditCanceling() { dismissTopAlert(std::nullopt); }

// Among custom alerts, closes only the prompt about replacing the current edit, which the two edit
// prompts mark with this tag.
void AppDelegate::dismissAlertViewForEditCanceling() { dismissTopAlert(kReplaceEditAlertTag); }
