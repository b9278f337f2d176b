// The share page's send-to-friends button, the send grid and every hand-over to another
// application.
#include <cstdio>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Image.h"
#include "platform/system/DocumentInteractionController.h"
#include "platform/system/Pasteboard.h"
#include "platform/system/SocialComposer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "share/SPXShareImageCropViewController.h"
#include "share/SPXSharePageViewController.h"
#include "share/SPXSkinManager+Share.h"
#include "share/SPXVomoFriendsListViewController.h"
#include "platform/dispatch/RunLoop.h"
#include "skin/SPXSkinManager.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCustomAlertView.h"

using platform::foundation::URL;
using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Size;
using platform::system::DocumentInteractionController;
using platform::system::Pasteboard;
using platform::ui::Application;
using platform::ui::ImageView;
using platform::ui::Label;

namespace {

// The labels are drawn with this font and widthOf and heightOf measure with it, so a text gets a
// frame of its own size. Changing it for one side alone would cut or loosen the texts.
constexpr std::uint32_t kTextFontKey = 22;

// The text with its first "%@" replaced by the argument.
std::string formatted(std::string text, const std::string& argument) {
    // One search and one replacement: "Send to %@" is matched at 8 and those two characters give
    // way to the argument. A "%@" inside the argument stays as it is, and a text without the mark
    // comes back unchanged.
    const auto at = text.find("%@");
    if (at != std::string::npos) text.replace(at, 2, argument);
    return text;
}

// What one grid cell needs to look and act like its target. The selector name and the member
// function go to makeButton together and have to name the same handler.
struct TargetLook {
    // Shown as written in every language: each is a name ("Others" too, like the apps' names
    // beside it), not a text of the string tables.
    const char* title;
    const char* icon;
    const char* selector;
    void (SPXSharePageViewController::*action)();
};

// The default branch answers for SPXShareTargetTypeOthers and for a type without a case of its
// own, matching the default branch in setupSendButtonOfType_index.
TargetLook lookOf(std::int32_t type) {
    switch (type) {
        case SPXShareTargetTypeVomo: return {"VOMO", "share_share_vomo_btn", "handleSendToVomo:", &SPXSharePageViewController::handleSendToVomo};
        case SPXShareTargetTypeFacebook:
            return {"Facebook", "share_with_btn01_01", "handleSendToFacebook:", &SPXSharePageViewController::handleSendToFacebook};
        case SPXShareTargetTypeTwitter:
            return {"Twitter", "share_with_btn02_01", "handleSendToTwitter:", &SPXSharePageViewController::handleSendToTwitter};
        case SPXShareTargetTypeInstagram:
            return {"Instagram", "share_send_instagram_btn", "handleSendToInstagram:",
                    &SPXSharePageViewController::handleSendToInstagram};
        case SPXShareTargetTypeTiramo:
            return {"Tiramo", "share_send_tiramo_btn", "handleSendToTiramo:", &SPXSharePageViewController::handleSendToTiramo};
        default: return {"Others", "share_send_others_btn", "handleSendToOthers:", &SPXSharePageViewController::handleSendToOthers};
    }
}

// Labels beside an icon are created with width 0 and get their real width from here once the text
// in the current language is known.
platform::graphics::CGFloat widthOf(const std::string& text) {
    return NSStringSPXAdditions::compatibleSizeWithFont(text, SPXSkinManager::fontFromFontKey(kTextFontKey)).width;
}

// Needed for the caption above the grid, whose height also decides where the grid starts. The
// button labels have fixed heights.
platform::graphics::CGFloat heightOf(const std::string& text) {
    return NSStringSPXAdditions::compatibleSizeWithFont(text, SPXSkinManager::fontFromFontKey(kTextFontKey)).height;
}

// Text that does not parse as a URL gives false and the system is not asked. The three installed
// checks of this page rest on this answer, so an application counts as installed when something
// accepts its URL.
bool canOpen(const std::string& text) {
    auto url = URL::URLWithString(text);
    return url && Application::sharedApplication().canOpenURL(*url);
}

// Does nothing and reports nothing when no application takes the URL. A caller that wants to tell
// the user about it has to ask canOpen first, as handleSendToVomo does through isVomoInstalled.
void openIfPossible(const std::string& text) {
    auto url = URL::URLWithString(text);
    if (url && Application::sharedApplication().canOpenURL(*url)) Application::sharedApplication().openURL(*url);
}

// The application's bundle identifier, which names the messenger pasteboard.
std::string bundleIdentifier() {
    auto bundle = platform::foundation::Bundle::mainBundle();
    std::string identifier = bundle ? bundle->objectForInfoDictionaryKey("CFBundleIdentifier").stringValue() : "";
    // An empty identifier, as when there is no main bundle, is replaced by the constant, so the
    // pasteboard name keeps a part before ".pasteboard". sendToVomoURL and sendToVomo both build
    // the name from this result and must go on agreeing.
    return identifier.empty() ? std::string(SPXSharePageViewController::kApplicationBundleIdentifier) : identifier;
}

void track(const char* area, const char* action) { TapsyTracker::didClickWithAreaId_action(std::string(area), std::string(action)); }

}  // namespace

// ---- Send-to-friends button and the grid --------------------------------------------------------

void SPXSharePageViewController::setupSendToVomoMessage() {
    // positionY_ is the running top of the next block, and the setup methods have to run in page
    // order. The return button is 49 high but moves it by 46, so with the 11 added here the gap
    // between the two buttons is 46 + 11 - 49 = 8.
    const CGFloat w = screenSize_.width;
    positionY_ += 11;
    sendToVomoMessageButton_ = makeButton(Rect(10, positionY_, w - 20, 49), "handleSendToVomoMessage:",
                                          &SPXSharePageViewController::handleSendToVomoMessage);
    SPXSkinManager::setShareLayeredButtonBackground(sendToVomoMessageButton_, "post_btn_send", 50, 52, EdgeInsets{0, 6, 0, 6});
    auto icon = std::make_shared<ImageView>(Rect(11, 8, 30, 30));
    icon->setImage(SPXSkinManager::classicImageWithName("share_share_vomo_btn"));
    sendToVomoMessageButton_->addSubview(icon);
    // The width of 0 is a placeholder that layoutSendToVomoMessageText replaces below. That call
    // has to come after this line, because it returns at once while there is no label.
    sendToVomoMessageLabel_ = std::make_shared<Label>(Rect(51, 1.5f, 0, 44.5f));
    sendToVomoMessageLabel_->setBackgroundColor(Color::clear());
    sendToVomoMessageLabel_->setFont(SPXSkinManager::fontFromFontKey(kTextFontKey));
    sendToVomoMessageLabel_->setTextColor(SPXSkinManager::colorFromColorKey(71));
    sendToVomoMessageButton_->addSubview(sendToVomoMessageLabel_);
    layoutSendToVomoMessageText();
    positionY_ += 46;
}

// Kept apart from the setup so that viewWillAppear can call it again: after a language change the
// text and its width are renewed while the button stays.
void SPXSharePageViewController::layoutSendToVomoMessageText() {
    if (!sendToVomoMessageLabel_) return;
    const std::string text = formatted(SPXLocalizedString("share_send_to"), kVomoBrand);
    sendToVomoMessageLabel_->setText(text);
    sendToVomoMessageLabel_->setFrame(Rect(51, 1.5f, widthOf(text), 44.5f));
}

// Builds the caption and then the first grid. The caption has to be laid out before its height is
// read, since its label starts with height 0 and the grid would otherwise begin on top of the
// text.
void SPXSharePageViewController::setupSendToView() {
    openInLabel_ = std::make_shared<Label>(Rect(21, positionY_ + 17, 0, 0));
    openInLabel_->setBackgroundColor(Color::clear());
    openInLabel_->setFont(SPXSkinManager::fontFromFontKey(kTextFontKey));
    openInLabel_->setTextColor(SPXSkinManager::colorFromColorKey(74));
    scrollView_->addSubview(openInLabel_);
    layoutOpenInCaption();
    positionY_ += openInLabel_->frame().size.height + 17 + 10;
    // The fixed top of the grid. rebuildSendToView goes back to it before placing the cells again,
    // and updateScrollViewContentSize measures the page from it, so it has to be stored before
    // updateSendToView moves positionY_ on.
    sendToPositionY_ = positionY_;
    updateSendToView();
}

void SPXSharePageViewController::layoutOpenInCaption() {
    if (!openInLabel_) return;
    const std::string text = SPXLocalizedString("share_open_in");
    openInLabel_->setText(text);
    // The y of the present frame is kept, so a later call for a new language changes the size of
    // the caption and not its place.
    const Rect frame = openInLabel_->frame();
    openInLabel_->setFrame(Rect(21, frame.origin.y, widthOf(text), heightOf(text)));
}

// Places the cells in index order, starting with positionY_ at the top of the first row and
// leaving it at the bottom of the last. installedSendToAppCount_ counts each target but Others:
// with Instagram alone of the optional two it is 4, Instagram gets index 3 and Others index 4.
void SPXSharePageViewController::updateSendToView() {
    installedSendToAppCount_ = 1;
    setupSendButtonOfType_index(SPXShareTargetTypeVomo, 0);
    // The post composer is part of this platform: Facebook and Twitter always stand in the grid.
    setupSendButtonOfType_index(SPXShareTargetTypeFacebook, 1);
    setupSendButtonOfType_index(SPXShareTargetTypeTwitter, 2);
    installedSendToAppCount_ += 2;
    std::int32_t next = 3;
    const bool instagram = isInstagramInstalled();
    const bool tiramo = isTiramoInstalled();
    // Both optional applications are counted before either gets its button, because
    // setupSendButtonOfType_index compares the finished count with the index to find the cell that
    // stands in the bottom row.
    if (instagram) installedSendToAppCount_ += 1;
    if (tiramo) installedSendToAppCount_ += 1;
    if (instagram) setupSendButtonOfType_index(SPXShareTargetTypeInstagram, next++);
    if (tiramo) setupSendButtonOfType_index(SPXShareTargetTypeTiramo, next++);
    // Others takes the first free index and so closes the grid. With neither optional application
    // that is 3, the right cell of the second row; with one it is 4, a row of its own; with both
    // it is 5, the right cell of the third row.
    setupSendButtonOfType_index(SPXShareTargetTypeOthers, next);
    // A row's height is added when the next row begins, so the last row still has to be added
    // here. placeShopSampleViews relies on positionY_ being the end of the grid.
    positionY_ += kGridRowHeight;
}

// Even indexes go to the left column and odd ones to the right. On a screen 320 wide l is 150, so
// the left cell starts at 10, the right one at 160, and a cell over both columns is 300 wide.
void SPXSharePageViewController::setupSendButtonOfType_index(std::int32_t type, std::int32_t index) {
    const CGFloat l = (screenSize_.width - 20) / 2;
    const bool right = index % 2 == 1;
    const CGFloat x = right ? l + 10 : 10;
    // Only a left cell after the first opens a new row, so the calls must come in rising index
    // order. Index 2 moves down one row, index 3 stands beside it, index 4 moves down again.
    if (!right && index > 0) positionY_ += kGridRowHeight;

    std::string background;
    // The wide inset of 6 lies at the outer edge of the grid and the narrow one of 2 where the
    // columns meet. This is the left cell's pair; right cells swap it.
    EdgeInsets insets{0, 6, 0, 2};
    CGFloat width = l;
    switch (type) {
        case SPXShareTargetTypeVomo: background = "post_btn_share_top_left"; break;
        case SPXShareTargetTypeFacebook:
            background = "post_btn_share_top_right";
            insets = {0, 2, 0, 6};
            break;
        case SPXShareTargetTypeTwitter: background = "post_btn_share_mid_left"; break;
        case SPXShareTargetTypeInstagram:
        case SPXShareTargetTypeTiramo:
            if (right) {
                background = "post_btn_share_mid_right";
                insets = {0, 2, 0, 6};
            } else {
                // Tiramo beside an installed Instagram has index 4 while the count is 5, so it is
                // the last target before Others. Its row is the bottom one and it needs the
                // bottom-left picture.
                background = installedSendToAppCount_ == index + 1 ? "post_btn_share_bottom_left" : "post_btn_share_mid_left";
            }
            break;
        default:
            if (right) {
                background = "post_btn_share_bottom_right";
                insets = {0, 2, 0, 6};
            } else {
                // An even index leaves Others alone in its row, so it spans both columns and gets
                // equal insets on its four sides.
                background = "post_btn_share_bottom";
                insets = {6, 6, 6, 6};
                width = 2 * l;
            }
            break;
    }
    const TargetLook look = lookOf(type);
    auto button = makeButton(Rect(x, positionY_, width, kGridRowHeight), look.selector, look.action);
    // The negated index marks a grid button for rebuildSendToView, which removes buttons with a
    // tag of 0 or less. The first cell gets 0, which is also the default tag of a view, so the
    // removal has to spare the page's other two plain buttons by name.
    button->setTag(-index);
    SPXSkinManager::setShareLayeredButtonBackground(button, background, 50, 52, insets);
    auto icon = std::make_shared<ImageView>(Rect(11, 9, 30, 30));
    icon->setImage(SPXSkinManager::classicImageWithName(look.icon));
    button->addSubview(icon);
    auto label = std::make_shared<Label>(Rect(51, 0, 89, kGridRowHeight));
    label->setBackgroundColor(Color::clear());
    label->setText(look.title);
    label->setFont(SPXSkinManager::fontFromFontKey(kTextFontKey));
    label->setTextColor(SPXSkinManager::colorFromColorKey(71));
    button->addSubview(label);
    // On a tablet the open-in menu is anchored to this cell. The frame is in the scroll content's
    // coordinates and is stored on each build, because Others moves when an application appears or
    // goes.
    if (type == SPXShareTargetTypeOthers && platform::ui::Screen::userInterfaceIdiom() == platform::ui::UserInterfaceIdiom::Pad)
        othersPopupViewFrame_ = button->frame();
    // Records the cell as it was built, with the background that was chosen for it.
    // rebuildSendToView empties the list before the cells are built again.
    gridButtons_.push_back({type, index, background, button});
}

// ---- Messenger and game applications ------------------------------------------------------------

std::string SPXSharePageViewController::sendToVomoURL() const {
    // The URL carries the name of a pasteboard, not the picture. It has to match the name
    // sendToVomo writes to, or the receiver would be pointed at a pasteboard without the image.
    return "vomo://msg/image/" + bundleIdentifier() + ".pasteboard";
}

// Asks with the very URL that would be sent, so the answer covers its scheme. Nothing is opened by
// this.
bool SPXSharePageViewController::isVomoInstalled() const { return canOpen(sendToVomoURL()); }

// Puts the picture on the named pasteboard first and opens the URL last, since opening it brings
// the other application to the front and the data should be waiting there.
void SPXSharePageViewController::sendToVomo() {
    const auto jpeg = afterShareImage() ? platform::graphics::imageJPEGRepresentation(*afterShareImage(), 1.0f) : std::nullopt;
    auto pasteboard = Pasteboard::pasteboardWithName_create(bundleIdentifier() + ".pasteboard", true);
    if (pasteboard && jpeg) {
        // A persistent pasteboard keeps its contents when the application that owns it ends, so
        // the picture can still be read if this one is closed while the other is in front.
        pasteboard->setPersistent(true);
        pasteboard->setData_forPasteboardType(*jpeg, platform::system::kUTTypeJPEG);
    }
    openIfPossible(sendToVomoURL());
}

void SPXSharePageViewController::handleSendToVomo() {
    prepareButtonAction();
    if (isVomoInstalled()) {
        // The tap is counted under one area and action in both cases; the document id tells
        // "installed" from "noinstall". It is sent before the hand-over, which takes this
        // application to the background.
        TapsyTracker::didClickWithAreaId_action_documentId(std::string("shr_stl"), std::string("vomobutton"),
                                                           std::string("installed"));
        sendToVomo();
        return;
    }
    TapsyTracker::didClickWithAreaId_action_documentId(std::string("shr_stl"), std::string("vomobutton"), std::string("noinstall"));
    // The alert's actions may run after the page is gone. A weak pointer lets them skip the page
    // then, and keeps the alert from holding the page alive.
    std::weak_ptr<SPXSharePageViewController> weak = selfPtr();
    SPXCustomAlertView::init()->showTitle_message_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("VOMO is not installed"), SPXLocalizedString("Do you want to install VOMO?"),
        SPXLocalizedString("alert_no_cancel"),
        [weak] {
            // Both alert buttons end the button lock started by prepareButtonAction, so the page
            // answers at once and does not wait for the timer.
            if (auto page = weak.lock()) page->setDisableButtonToFree();
        },
        SPXLocalizedString("Install"),
        [weak] {
            if (auto page = weak.lock()) page->setDisableButtonToFree();
            auto url = URL::URLWithString(kVomoStoreURL);
            if (url && Application::sharedApplication().openURL(*url)) return;
            // Where nothing opens a store link (no store, no browser), the tap is answered
            // with why instead of nothing.
            platform::foundation::log(std::string("SPXSharePageViewController: no application opens ") + kVomoStoreURL);
            SPXCustomAlertView::init()->showMessage_animated(SPXLocalizedString("link_cannot_be_opened"), true);
        },
        true);
}

std::string SPXSharePageViewController::sendToTiramoURL() const {
    // The scheme itself contains the bundle identifier of the receiver, so canOpen on this URL
    // asks for that one application and not for whatever handles a shared scheme.
    return std::string("vomo3rdp.") + kTiramoBundleIdentifier + "://msg/?appEntryMode=2";
}

bool SPXSharePageViewController::isTiramoInstalled() const { return canOpen(sendToTiramoURL()); }

// Works as sendToVomo does, but through the general pasteboard, because this URL names none. The
// picture therefore takes the place of what was copied there before.
void SPXSharePageViewController::sendToTiramo() {
    const auto jpeg = afterShareImage() ? platform::graphics::imageJPEGRepresentation(*afterShareImage(), 1.0f) : std::nullopt;
    auto pasteboard = Pasteboard::generalPasteboard();
    if (pasteboard && jpeg) {
        pasteboard->setPersistent(true);
        pasteboard->setData_forPasteboardType(*jpeg, platform::system::kUTTypeJPEG);
    }
    openIfPossible(sendToTiramoURL());
}

// There is no installed check here because the button is built only when isTiramoInstalled was
// true, and the grid is rebuilt when the application becomes active. Should the receiver be gone
// all the same, openIfPossible does nothing.
void SPXSharePageViewController::handleSendToTiramo() {
    prepareButtonAction();
    track("shr_stn", "tiramobutton");
    sendToTiramo();
}

// ---- Facebook and Twitter -----------------------------------------------------------------------

void SPXSharePageViewController::handleSendToFacebook() {
    // Counts the tap itself. A finished post is counted apart from it, as "sharedone" in the
    // composer's completion handler, so the two numbers can be compared.
    track("shr_stf", "facebookbutton");
    presentComposerForService(true);
}

void SPXSharePageViewController::handleSendToTwitter() {
    track("shr_stt", "twitterbutton");
    presentComposerForService(false);
}

// Serves both services; the flag picks the service type, the message for a missing account and the
// tracking area. The composer is shown over the page, so this path does not start the button lock.
void SPXSharePageViewController::presentComposerForService(bool facebook) {
    using platform::system::SocialComposer;
    auto composer = SocialComposer::composeViewControllerForServiceType(facebook ? platform::system::kSLServiceTypeFacebook
                                                                                 : platform::system::kSLServiceTypeTwitter);
    if (!composer) {
        // No account of the service on this machine: the system gives no composer.
        SPXCustomAlertView::init()->showMessage_withButtonText_action_animated(
            SPXLocalizedString(facebook ? "no_facebook_system_account" : "no_twitter_system_account"),
            SPXLocalizedString("Confirm"), nullptr, true);
        return;
    }
    composer->addImage(afterShareImage());
    // The composer keeps its completion handler, so a strong pointer to itself in there would be a
    // cycle and the composer would not be freed.
    std::weak_ptr<SocialComposer> weakComposer = composer;
    composer->setCompletionHandler([weakComposer, facebook](platform::system::SocialComposeResult result) {
        if (auto shown = weakComposer.lock()) shown->dismissViewControllerAnimated_completion(true);
        // A cancelled post closes the composer like a finished one but is not counted.
        if (result == platform::system::SocialComposeResult::Done) track(facebook ? "shr_stf" : "shr_stt", "sharedone");
    });
    presentViewController_animated_completion(composer, true);
}

// ---- The photo-sharing application --------------------------------------------------------------

bool SPXSharePageViewController::isInstagramInstalled() const { return canOpen("instagram://app"); }

// First of three steps: the crop screen is shown here, its result arrives in
// shareImageCropViewController_didCropImage, and the open-in menu then appears over it. The crop
// controller is kept in a member because the last step needs its view.
void SPXSharePageViewController::handleSendToInstagram() {
    prepareButtonAction();
    track("shr_sti", "instagrambutton");
    cropViewController_ = std::make_shared<SPXShareImageCropViewController>(afterShareImage());
    cropViewController_->setDelegate(std::weak_ptr<SPXShareImageCropViewControllerDelegate>(selfPtr()));
    presentViewController_animated_completion(cropViewController_, true);
}

void SPXSharePageViewController::shareImageCropViewController_didCropImage(SPXShareImageCropViewController*,
                                                                        const ImagePtr& image) {
    // On the crop screen's queue: the page's state is the main thread's, so the file is written
    // and the menu shown there.
    std::weak_ptr<SPXSharePageViewController> weak = selfPtr();
    // The image pointer is captured by value, so the cropped picture lives until the block has
    // run. The page is captured weakly and may have gone by then.
    platform::dispatch::DispatchQueue::main()->async([weak, image] {
        auto page = weak.lock();
        if (!page || !page->prepareDocumentControllerWithFileExtension_image("igo", image)) return;
        // Set after the preparation, which creates the controller on first use. The UTI is also
        // the mark by which documentInteractionController_didEndSendingToApplication recognises
        // this path later.
        page->docInteractionController_->setUTI(std::string(kInstagramUTI));
        platform::foundation::Dictionary annotation;
        // The receiver gets a ready caption of "#", the brand and a space, so that the user's own
        // words can follow directly.
        annotation.emplace(kInstagramCaptionKey, platform::foundation::Value("#" + std::string(kInstagramBrand) + " "));
        page->docInteractionController_->setAnnotation(platform::foundation::Value(annotation));
        page->presentOpenInMenuOverCropScreen();
    });
}

// The menu has to be shown in the crop screen's view, since that screen covers the page. Without
// the crop controller or a prepared document there is nothing to anchor or send, and the call
// ends.
void SPXSharePageViewController::presentOpenInMenuOverCropScreen() {
    if (!cropViewController_ || !docInteractionController_) return;
    auto cropView = cropViewController_->view();
    Rect anchor = cropView->frame();
    if (platform::ui::Screen::userInterfaceIdiom() == platform::ui::UserInterfaceIdiom::Pad) {
        const Size size = view()->frame().size;
        // On a tablet the menu points at a small area at the bottom right. For a page of 768 by
        // 1024 it starts at x 661 and y 1017.
        anchor = Rect(size.width - 107, size.height - 7, 100, 40);
    }
    // False means that no application accepts the file. The message leaves the button lock alone,
    // because the crop screen is still open above the page.
    if (!docInteractionController_->presentOpenInMenuFromRect_inView_animated(anchor, cropView, true))
        showConfirmMessage(SPXLocalizedString("No apps to send this photo to"), false);
}

// ---- Other applications -------------------------------------------------------------------------

void SPXSharePageViewController::handleSendToOthers() {
    prepareButtonAction();
    track("shr_sta", "anotherappbutton");
    // The null image asks for the finished picture of the page in place of a cropped one.
    if (!prepareDocumentControllerWithFileExtension_image("jpg", nullptr)) {
        showConfirmMessage(SPXLocalizedString("Creating the file of photo is failed"), true);
        return;
    }
    // The controller is reused between hand-overs and may still hold the UTI of an earlier
    // Instagram one. Without the reset the menu would be narrowed to that type, and the send would
    // be taken for an Instagram one.
    docInteractionController_->setUTI(std::nullopt);
    Rect anchor = view()->frame();
    if (platform::ui::Screen::userInterfaceIdiom() == platform::ui::UserInterfaceIdiom::Pad) {
        anchor = othersPopupViewFrame_;
        // The stored frame is in content coordinates and the menu is placed in the page's view, so
        // the scrolled distance is taken off: a cell at 500 with the content scrolled by 120 is
        // seen at 380.
        anchor.origin.y -= scrollView_->contentOffset().y;
    }
    if (!docInteractionController_->presentOpenInMenuFromRect_inView_animated(anchor, view(), true))
        showConfirmMessage(SPXLocalizedString("No apps to send this photo to"), true);
}

// The flag says whether confirming ends the button lock. It is true for messages over the page
// itself and false over the crop screen.
void SPXSharePageViewController::showConfirmMessage(const std::string& message, bool unlocks) {
    std::weak_ptr<SPXSharePageViewController> weak = selfPtr();
    SPXCustomAlertView::init()->showMessage_withButtonText_action_animated(
        message, SPXLocalizedString("Confirm"),
        [weak, unlocks] {
            if (!unlocks) return;
            if (auto page = weak.lock()) page->setDisableButtonToFree();
        },
        true);
}

// Writes the picture to a file and points the shared document controller at it. False means no
// picture, no JPEG data or no file, and the controller is then left as it was, so callers must not
// present the menu.
bool SPXSharePageViewController::prepareDocumentControllerWithFileExtension_image(const std::string& extension,
                                                                               const ImagePtr& image) {
    const ImagePtr source = image ? image : afterShareImage();
    const auto jpeg = source ? platform::graphics::imageJPEGRepresentation(*source, 1.0f) : std::nullopt;
    if (!jpeg || jpeg->empty()) return false;
    // The name is fixed for each extension, so a new hand-over overwrites the last file and the
    // cache does not grow with use.
    const std::string path = platform::foundation::Sandbox::current().caches() + "/snapora_shareimage." + extension;
    if (!platform::foundation::FileManager::defaultManager().createFileAtPath(path, &*jpeg)) {
        platform::foundation::log("The hand-over file " + path + " cannot be written");
        return false;
    }
    const URL url = URL::fileURLWithPath(path);
    if (docInteractionController_) {
        // Only the URL changes on reuse. The UTI and the annotation stay from the last hand-over,
        // which is why a caller sets the UTI it needs afterwards.
        docInteractionController_->setURL(url);
    } else {
        docInteractionController_ = DocumentInteractionController::interactionControllerWithURL(url);
        docInteractionController_->setDelegate(
            std::weak_ptr<platform::system::DocumentInteractionControllerDelegate>(selfPtr()));
    }
    return true;
}

std::shared_ptr<platform::ui::ViewController> SPXSharePageViewController::documentInteractionControllerViewControllerForPreview(
    DocumentInteractionController&) {
    // The page itself is the screen from which a preview is shown.
    return selfPtr();
}

void SPXSharePageViewController::documentInteractionController_didEndSendingToApplication(DocumentInteractionController& controller,
                                                                                         const std::string&) {
    // The UTI tells the two paths apart, since handleSendToOthers clears it. Only a completed
    // Instagram hand-over sets the preference for the crop view.
    if (controller.UTI() && *controller.UTI() == kInstagramUTI) SPXSettings::setShouldHideInstagramCropView_isSync(true, true);
    cancelAllOperation();
}

void SPXSharePageViewController::documentInteractionControllerDidDismissOpenInMenu(DocumentInteractionController&) {
    // Closing the menu frees the buttons at once, without waiting for the lock's timer.
    setDisableButtonToFree();
}

// ---- Messenger friends --------------------------------------------------------------------------

void SPXSharePageViewController::handleSendToVomoMessage() {
    // Three ways lead on from here: without a client the tap ends, an authorized client opens the
    // friends list at once, and otherwise a login starts and one of the client callbacks or the
    // timeout continues. The activity display goes up first and each way has to take it down.
    track("shr", "sendtovomobutton");
    SPXActivityHUD::show();
    auto client = vomoClient();
    if (!client) {
        SPXActivityHUD::dismiss();
        return;
    }
    if (client->isAuthorized()) {
        showVomoFriendsListView(true);
        return;
    }
    // The login runs in another application, which may never come back: the wait is bounded.
    isWaitingForVomoLogin_ = true;
    std::weak_ptr<SPXSharePageViewController> weak = selfPtr();
    // A second tap during a login restarts the wait. Without the cancel, the older request would
    // end the new login too early.
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this, "vomoLoginDidTimeOut");
    platform::dispatch::RunLoop::main().performAfterDelay(
        this, "vomoLoginDidTimeOut",
        [weak] {
            if (auto page = weak.lock()) page->vomoLoginDidTimeOut();
        },
        kVomoLoginWaitSeconds);
    // Called last, so that the flag and the timeout are in place even if the client answers during
    // this call.
    client->authorizeWithDelegate(std::weak_ptr<SPXVomoClientDelegate>(selfPtr()));
}

void SPXSharePageViewController::vomoLoginDidTimeOut() {
    // A login that has already succeeded, failed or been given up clears the flag, so a request
    // that still fires does nothing.
    if (!isWaitingForVomoLogin_) return;
    // A timeout ends like a refused login, through the same method, with code 0 and a message
    // built here.
    vomoClientDidLoginFailWithErrorCode_errorMessage(0, formatted(SPXLocalizedString("share_auth_fail"), kVomoBrand));
}

// Ends the wait before anything else, so the timeout cannot report a failure after the success.
// The activity display stays up until the friends list has been presented and its completion
// dismisses it.
void SPXSharePageViewController::vomoClientDidLogin() {
    isWaitingForVomoLogin_ = false;
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this, "vomoLoginDidTimeOut");
    if (auto client = vomoClient()) client->clearDelegate();
    SPXCustomAlertView::init()->showMessage_animated(formatted(SPXLocalizedString("alert_logedin"), kVomoBrand), true);
    showVomoFriendsListView(true);
}

// The common end of a refused login, a timeout and a failed token refresh. The code is ignored and
// the message is shown as given, so callers have to pass text that is fit for the user.
void SPXSharePageViewController::vomoClientDidLoginFailWithErrorCode_errorMessage(std::int64_t, const std::string& message) {
    isWaitingForVomoLogin_ = false;
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this, "vomoLoginDidTimeOut");
    SPXActivityHUD::dismiss();
    if (auto client = vomoClient()) client->clearDelegate();
    SPXCustomAlertView::init()->showMessage_animated(message, true);
}

void SPXSharePageViewController::vomoClientDidTokenRefreshFail() {
    vomoClientDidLoginFailWithErrorCode_errorMessage(0, formatted(SPXLocalizedString("Sorry"), kVomoBrand));
}

// Touches are blocked until the list stands on the screen, so a second tap cannot open another
// one. Each begin needs exactly one end, or the application would stay deaf to touches.
void SPXSharePageViewController::showVomoFriendsListView(bool animated) {
    auto& application = Application::sharedApplication();
    application.beginIgnoringInteractionEvents();
    auto list = std::make_shared<SPXVomoFriendsListViewController>();
    list->setDelegate(std::weak_ptr<SPXVomoFriendsListViewControllerDelegate>(selfPtr()));
    list->setShareImage(afterShareImage());
    // The oid the previous list reported when it closed, so the new one starts with the same
    // value.
    list->setOid(vomoOid_);
    list->setVomoClient(vomoClient_);
    vomoFriendsViewController_ = list;
    std::weak_ptr<SPXVomoFriendsListViewController> weakList = list;
    std::weak_ptr<SPXSharePageViewController> weak = selfPtr();
    // The touch block ends with the presentation, or after a few seconds should it never end.
    auto released = std::make_shared<bool>(false);
    // Both the timer and the completion hold a copy of this function. They share one flag through
    // the pointer, so whichever runs second does nothing; a plain bool would be copied and the
    // block would be ended twice.
    auto release = [released] {
        if (*released) return;
        *released = true;
        Application::sharedApplication().endIgnoringInteractionEvents();
    };
    platform::dispatch::RunLoop::main().performAfterDelay(this, "presentFriendsListGuard", release, 5.0);
    // The block is released even when the page or the list has gone by now. Cancelling the guard
    // needs the page, because the request is registered under its address.
    presentViewController_animated_completion(list, animated, [weak, weakList, release] {
        SPXActivityHUD::dismiss();
        auto page = weak.lock();
        if (auto shown = weakList.lock(); shown && page) shown->didEndToOpenAnimationWithStickerImage(page->afterShareImage());
        if (page) platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(page.get(), "presentFriendsListGuard");
        release();
    });
}

void SPXSharePageViewController::vomoFriendsListViewController_willClose(SPXVomoFriendsListViewController& controller, bool) {
    vomoOid_ = controller.oid();
    std::weak_ptr<SPXSharePageViewController> weak = selfPtr();
    dismissViewControllerAnimated_completion(true, [weak] {
        // The list is the caller here and is still on the screen while it slides away, so the page
        // lets go of it only when the dismissal is complete.
        if (auto page = weak.lock()) page->vomoFriendsViewController_.reset();
    });
}
