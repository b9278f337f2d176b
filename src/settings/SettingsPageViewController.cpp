/*
 * Fills the settings list and acts on its taps. The table asks for row count, heights and cells; a
 * tapped cell's button carries its row index as tag through actionButton to actionRow, which
 * pushes a page, presents the browser or opens an outside link. Each appearance reads the language
 * first, since the row count hangs on it, then reloads the table and asks the shared notice
 * manager for news. Its answers arrive by callback and update stored flags as well as cells on
 * show. On closing, the flag left by the home design screen picks the report the delegate gets.
 */
#include "settings/SettingsPageViewController.h"

#include "app/SPXNavigationController.h"
#include "foundation/NSURLSPXAdditions.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "notice/QBAppInfo.h"
#include "notice/QBBoardViewController.h"
#include "notice/QBNoticeManager.h"
#include "platform/foundation/StringCompare.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StringFormat.h"
#include "platform/foundation/URL.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/system/AdvertisingIdentifierManager.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "settings/SPXChoiceSettingPages.h"
#include "settings/SPXSettingsFrame.h"
#include "settings/SPXSwitchSettingPages.h"
#include "settings/SPXTextPages.h"
#include "settings/SettingsViewCell.h"
#include "skin/SPXSkinManager+Common.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXWebViewController.h"

using platform::foundation::URL;
using platform::graphics::CGFloat;
using platform::graphics::Rect;
using namespace SPXSettingsFrame;

namespace {

// The store page of this application and of the maker's other camera app, the other app's
// bundle identifier and the analytics redirect that measures the campaign (configuration).
constexpr const char* kAppStoreIdentifier = "1000000000";
constexpr const char* kOtherAppStorePage = "https://apps.apple.com/app/id1000000001";
constexpr const char* kOtherAppBundleId = "com.orbo.camera";
constexpr const char* kCampaignRedirect = "https://campaign.snapora.example/redirect";
constexpr const char* kCampaignTrackingId = "UA-00000000-1";

std::string escaped(const std::string& text) {
    return platform::foundation::stringByAddingPercentEncodingWithAllowedCharacters(
        text, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
}

}  // namespace

SettingsPageViewController::~SettingsPageViewController() = default;

// The identifier is appended last, straight after "id=", so nothing may follow it in the literal.
// The itms-apps scheme leads to the store application instead of a web page.
std::string SettingsPageViewController::reviewPageURL() {
    return std::string("itms-apps://itunes.apple.com/WebObjects/MZStore.woa/wa/viewContentsUserReviews"
                       "?pageNumber=0&sortOrdering=1&type=Purple+Software&mt=8&id=") +
           kAppStoreIdentifier;
}

// The store page and the identifier are escaped because they are values inside another address.
// The bundle identifier goes in bare: its letters and dots would pass through escaped() unchanged.
std::string SettingsPageViewController::otherAppCampaignURL(const std::string& advertisingIdentifier) {
    return std::string(kCampaignRedirect) + "?tid=" + kCampaignTrackingId + "&url=" + escaped(kOtherAppStorePage) +
           "&aid=" + kOtherAppBundleId + "&idfa=" + escaped(advertisingIdentifier) +
           "&cs=velmo&cm=beauty_popup&cn=velmo_beauty&hash=md5";
}

// Runs at load and again on every appearance, since a screen shown on top may have left the shared
// bar or the status bar in another state. It uses shared_from_this, so the page must already be
// owned by a shared_ptr.
void SettingsPageViewController::setupNavigationBar() {
    // White stands in when the current skin names no colour for the title bar.
    UIApplicationSPXAdditions::setStatusBarHidden_baseBackgroundColor(
        false, SPXSkinManager::getCommonNavigationTitleBarBackgroundColor().value_or(platform::graphics::Color::white(1)));
    showNavigationBar(*this, true);
    if (auto navigation = navigationController()) SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());
    setPageTitle(*this, SPXLocalizedString("Settings"));
    auto weak = std::weak_ptr<SettingsPageViewController>(
        std::static_pointer_cast<SettingsPageViewController>(shared_from_this()));
    // The back button belongs to this page, so its action holds the page weakly; a strong capture
    // could keep the page alive through its own button.
    addBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->dismissCurrentPage();
    });
}

void SettingsPageViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    setupNavigationBar();
    const Rect bounds = view()->bounds();
    // A view as tall as the screen gives up 64 points, a shorter one 44. On a 568-point screen a
    // full view leaves 504 for the table, and a view of 548 leaves 504 as well.
    const CGFloat height = bounds.size.height >= screenHeight() ? bounds.size.height - 64 : bounds.size.height - 44;
    tableView_ = makeTable(Rect(0, 0, bounds.size.width, height), platform::ui::TableViewStyle::Plain, true);
    auto self = std::static_pointer_cast<SettingsPageViewController>(shared_from_this());
    // The page owns the table, so the table gets weak references back; strong ones would form a
    // cycle and neither would be freed.
    tableView_->setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);
    // Settings are portrait only: opened while the interface lies on its side (the device was
    // turned on a screen that turns with it), a screen presented and dismissed at once brings
    // the interface back upright for this page.
    const auto orientation = platform::ui::Application::sharedApplication().statusBarOrientation();
    if (orientation != platform::ui::InterfaceOrientation::Portrait &&
        orientation != platform::ui::InterfaceOrientation::PortraitUpsideDown) {
        auto weak = std::weak_ptr<SettingsPageViewController>(self);
        // The empty screen is dismissed from the completion because it can only go once its
        // presentation has finished. The page is held weakly in case it closes in between.
        presentViewController_animated_completion(std::make_shared<platform::ui::ViewController>(), false, [weak] {
            if (auto page = weak.lock()) page->dismissViewControllerAnimated_completion(SPXUtility::isOSVersionOverIOS7());
        });
    }
}

void SettingsPageViewController::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    setupNavigationBar();
    // Must come before reloadData: numberOfRows and the height of row 18 are worked out from this
    // field, and the language may have been changed on the page behind row 2. viewDidLoad does not
    // set it.
    defaultLanguage_ = SPXSettings::getQBLanguageCode();
    if (tableView_) tableView_->reloadData();
    // Comes after the reload, so the marks are set on the cells of the new list.
    checkNewMark();
}

// ---- Rows ----

std::int64_t SettingsPageViewController::numberOfRows() const {
    // Language key 0 is the one that has row 19. The codes are compared as whole strings, so a
    // code in any other spelling gives 19 rows.
    return defaultLanguage_ == SPXUtility::languageCodeWithLanguageKey(0) ? 20 : 19;
}

CGFloat SettingsPageViewController::heightForRow(std::int64_t row) const {
    switch (row) {
    case 0: return 60;
    case 4: case 8: case 10: case 17: return 65;
    case 7: case 9: case 16: return 45;
    // Keeps the last row at 80 points in both lists. With 20 rows, row 18 is an ordinary 44 and
    // row 19 takes the 80; with 19 rows, row 18 is itself the last.
    case 18: return numberOfRows() == 20 ? 44 : 80;
    case 19: return 80;
    default: return 44;
    }
}

std::int64_t SettingsPageViewController::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t) {
    return numberOfRows();
}

std::optional<CGFloat> SettingsPageViewController::tableView_heightForRowAtIndexPath(platform::ui::TableView&,
                                                                                     const platform::ui::IndexPath& indexPath) {
    return heightForRow(indexPath.row());
}

std::shared_ptr<platform::ui::TableViewCell> SettingsPageViewController::tableView_cellForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath& indexPath) {
    auto weak = std::weak_ptr<SettingsPageViewController>(
        std::static_pointer_cast<SettingsPageViewController>(shared_from_this()));
    // The action is kept below the table, which this page owns, so it holds the page weakly. A tap
    // after the page has gone does nothing.
    auto cell = SettingsViewCell::cellWithRow(indexPath.row(), [weak](platform::ui::Button& sender) {
        if (auto self = weak.lock()) self->actionButton(sender);
    });
    if (auto button = cell->settingButton()) {
        // A cell may be made long after the notice answer came, for example when its row scrolls
        // into view, so it takes its mark from the stored flags. Rows without a mark give null
        // here and are passed over.
        if (auto mark = button->viewWithTag(kNewMarkTag)) {
            if (indexPath.row() == 13) mark->setHidden(!isShowNoticeUpdateNewMark_);
            if (indexPath.row() == 5) mark->setHidden(editingNewMarkHidden_);
        }
    }
    return cell;
}

// Changes only a cell the table can hand over now; without a table, cell, button or mark it does
// nothing. A state that must outlast the cell therefore has to be kept in a field too, as
// checkNewMark does for row 5.
void SettingsPageViewController::setNewMarkHidden(std::int64_t row, bool hidden) {
    if (!tableView_) return;
    auto cell = std::dynamic_pointer_cast<SettingsViewCell>(tableView_->cellForRowAtIndexPath(platform::ui::IndexPath(0, row)));
    if (!cell || !cell->settingButton()) return;
    if (auto mark = cell->settingButton()->viewWithTag(kNewMarkTag)) mark->setHidden(hidden);
}

// ---- New marks and version ----

bool SettingsPageViewController::isOlderThan(const std::optional<std::string>& version) {
    // A missing or empty version never counts as newer, and neither does an equal one. Running 1.9
    // against 1.10 gives true, because 9 is less than 10, where a plain text comparison would say
    // the opposite.
    return version && !version->empty() &&
           platform::foundation::compareNumeric(SPXSettings::getCurrentBundleShortVersion(), *version) < 0;
}

void SettingsPageViewController::checkNewMark() {
    auto manager = QBNoticeManager::sharedManager();
    // The manager is shared, so the language is set before each request, or the answer could
    // follow one chosen earlier.
    manager->setLanguage(SPXSettings::getQBLanguageCode());
    auto self = std::static_pointer_cast<SettingsPageViewController>(shared_from_this());
    // The callback holds the page strongly, so the page lives at least until the manager lets the
    // callback go. It may thus answer a page already closed, which noticeAnswer sorts out by its
    // delegate check. An error leaves the marks as they stand.
    manager->noticeWithRemote_completion_exception(
        true,
        [self](const QBNoticeManager::NoticeList&, const std::shared_ptr<QBAppInfo>& appInfo,
               std::optional<std::int64_t> newCount) { self->noticeAnswer(appInfo, newCount); },
        [](const QBError&) {});
    // The setting says whether the mark is enabled while the field says whether it is hidden,
    // hence the negation. This comes from local settings and needs no answer from the service.
    editingNewMarkHidden_ = !SPXSettings::isSharePageEnablerNewMarkEnabled();
    setNewMarkHidden(5, editingNewMarkHidden_);
}

void SettingsPageViewController::noticeAnswer(const std::shared_ptr<QBAppInfo>& appInfo,
                                               std::optional<std::int64_t> newCount) {
    // The delegate is held weakly, so it turns null once the opener is gone, and a late answer
    // then changes neither flags nor cells.
    if (!delegate()) return;
    isShowNoticeUpdateNewMark_ = appInfo && isOlderThan(appInfo->version);
    if (isShowNoticeUpdateNewMark_) setNewMarkHidden(13, false);
    // A missing count is taken as 0 and hides the mark; a count of 3 shows it.
    isShowNoticeNewMark_ = newCount.value_or(0) > 0;
    setNewMarkHidden(10, !isShowNoticeNewMark_);
}

void SettingsPageViewController::setupVersionAction() {
    track(kArea, "versioninfo");
    auto manager = QBNoticeManager::sharedManager();
    manager->setLanguage(SPXSettings::getQBLanguageCode());
    auto self = std::static_pointer_cast<SettingsPageViewController>(shared_from_this());
    // An error ends the check without any message. The page is held strongly until the answer, as
    // in checkNewMark.
    manager->appInfoWithCompletion_exception([self](const std::shared_ptr<QBAppInfo>& appInfo) { self->versionCheckAnswer(appInfo); },
                                             [](const QBError&) {});
}

void SettingsPageViewController::versionCheckAnswer(const std::shared_ptr<QBAppInfo>& appInfo) {
    // isOlderThan is true only for a version that is present, which is what allows the dereference
    // below. When the running version is equal or newer, nothing is shown.
    if (!delegate() || !appInfo || !isOlderThan(appInfo->version)) return;
    const std::string message = platform::foundation::stringWithFormat(
        SPXLocalizedString("version_check_popup_update_message"), *appInfo->version);
    auto weak = std::weak_ptr<SettingsPageViewController>(
        std::static_pointer_cast<SettingsPageViewController>(shared_from_this()));
    SPXCustomAlertView::init()->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        message, SPXLocalizedString("version_check_popup_update_btn_later"), nullptr,
        SPXLocalizedString("version_check_popup_update_btn_update"),
        [weak] {
            // The link is read from the field at the tap, not when the alert is built. That is why
            // the field can be filled after the alert is shown; an answer without a link makes
            // this button open nothing.
            auto self = weak.lock();
            if (self && self->appStoreURL_) self->openText(*self->appStoreURL_);
        },
        true);
    appStoreURL_ = appInfo->marketAppLink;
}

// ---- Actions ----

void SettingsPageViewController::openURL(const URL& url) {
    // A link no app here takes (no store, no browser) would otherwise leave the tap without an
    // answer: the person is told instead.
    if (platform::ui::Application::sharedApplication().openURL(url)) return;
    platform::foundation::log("SettingsPageViewController: no application opens " + url.absoluteString());
    SPXCustomAlertView::init()->showMessage_animated(SPXLocalizedString("link_cannot_be_opened"), true);
}

// Text that does not parse as a URL is dropped without a message; the "cannot be opened" alert
// appears only for a valid URL that the system refuses.
void SettingsPageViewController::openText(const std::string& text) {
    if (auto url = URL::URLWithString(text)) openURL(*url);
}

void SettingsPageViewController::openLink(const std::string& key) {
    // The terms and privacy pages come from the server this machine runs for them.
    if (auto url = NSURLSPXAdditions::servedLinkAddress(key)) openURL(*url);
}

// Needs a Page that can be made without arguments. The page is created only when there is a stack
// to push it on, so off a stack the tap has no effect.
template <class Page>
void SettingsPageViewController::push() {
    if (auto navigation = navigationController()) navigation->pushViewController_animated(std::make_shared<Page>(), true);
}

void SettingsPageViewController::actionButton(platform::ui::Button& sender) { actionRow(sender.tag()); }

// The case numbers are the row indexes also used by heightForRow, tableView_cellForRowAtIndexPath
// and the setNewMarkHidden calls for rows 5, 10 and 13. Inserting or moving a row means changing
// all of these together; an unknown index does nothing.
void SettingsPageViewController::actionRow(std::int64_t row) {
    switch (row) {
    case 0: track(kArea, "startpage"); push<SPXHomeLaunchSettingViewController>(); break;
    case 1: track(kArea, "generalsetting"); push<SPXBasicSettingViewController>(); break;
    case 2: track("set_gne", "language"); push<SPXLanguageSettingViewController>(); break;
    case 3: {
        track(kArea, "homesetting");
        // The router makes the home design screen and pushes it on this page's stack; this page
        // hears of its closing.
        auto navigation = navigationController();
        auto router = std::dynamic_pointer_cast<SPXNavigationController>(navigation);
        // The cast fails when the page stands on a plain navigation controller, and the router
        // given by setRouter steps in. It is held weakly, so it may be gone by now; the row then
        // opens nothing.
        if (!router) router = router_.lock();
        if (router && navigation)
            router->pushSkinSettingViewController(std::static_pointer_cast<SettingsPageViewController>(shared_from_this()),
                                                  navigation);
        break;
    }
    case 4: track(kArea, "takephotosetting"); push<SPXSelfCameraSettingViewController>(); break;
    case 5: push<SPXSettingsEditingViewController>(); break;
    case 6: track(kArea, "savesetting"); push<SPXPhotoSettingViewController>(); break;
    case 7: track(kArea, "connectsetting"); push<SharingSettingsPageViewController>(); break;
    case 8: track(kArea, "rateitnow"); openText(reviewPageURL()); break;
    case 9: {
        auto& application = platform::ui::Application::sharedApplication();
        const auto orbo = URL::URLWithString("orbo://");
        // If some installed application takes the scheme, it is opened directly. Otherwise the tap
        // goes to the campaign address, which carries the store page as its "url" value.
        if (orbo && application.canOpenURL(*orbo)) openURL(*orbo);
        else openText(otherAppCampaignURL(platform::system::AdvertisingIdentifierManager::sharedManager().advertisingIdentifier()));
        break;
    }
    case 10:
    case 11: {
        track(kArea, row == 10 ? "notices" : "help");
        // Both rows use the same board class; the row picks only the tracking name, the board's
        // kind and the title.
        auto board = std::make_shared<QBBoardViewController>(row == 10 ? "notice" : "help");
        auto weak = std::weak_ptr<SettingsPageViewController>(
            std::static_pointer_cast<SettingsPageViewController>(shared_from_this()));
        // The board's back button is wired from here and ends in dismissNoticePage, which pops the
        // board. The weak capture keeps the board from holding this page.
        addBackButton(*board, [weak] {
            if (auto self = weak.lock()) self->dismissNoticePage();
        });
        setPageTitle(*board, SPXLocalizedString(row == 10 ? "Notices" : "Help"));
        if (auto navigation = navigationController()) navigation->pushViewController_animated(board, true);
        break;
    }
    case 12: {
        track(kArea, "snaporablog");
        // The localised blog path on the configured blog site (the help site unless set), so
        // that the page comes from a server this machine is told of, as every other one does.
        const auto servers = platform::net::ServerConfiguration::current();
        const auto url = NSURLSPXAdditions::servedLinkAddress("setting_blog_link", servers.blogSite.value_or(servers.helpSite));
        if (!url) break;
        // Presented over the page rather than pushed, so it needs no back button from here: the
        // browser dismisses itself.
        presentViewController_animated_completion(SPXWebViewController::initWithURL(*url), true, nullptr);
        break;
    }
    case 13: track(kArea, "verioninfo"); setupVersionAction(); break;
    case 14: push<SPXSerialNumberCopyViewController>(); break;
    case 15: track(kArea, "specialthanks"); push<SPXSpecialThanksViewController>(); break;
    case 16: push<SPXLicenseViewController>(); break;
    case 17: track(kArea, "termsofuse"); openLink("terms_of_use_url"); break;
    case 18: track(kArea, "privacypolicy"); openLink("privacy_policy_url"); break;
    // Reached from the list only when it has 20 rows. The path is joined directly to the
    // configured help site, so that setting should not end in a slash.
    case 19: openText(platform::net::ServerConfiguration::current().helpSite + "/vomo_common_ebizrule/?lang=ja"); break;
    default: break;
    }
}

void SettingsPageViewController::dismissNoticePage() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void SettingsPageViewController::dismissCurrentPage() {
    track(kArea, "backbutton");
    auto opener = delegate();
    // A skin change goes first and replaces the plain back report, so the opener gets one of the
    // two, never both. In either case the opener does the closing.
    if (skinChanged_) {
        if (opener) opener->settingsPageViewController_willCloseWithSkinChange(this, true);
    } else if (opener && opener->answersDidTapBack()) {
        // Asked beforehand through answersDidTapBack, because a delegate that does not take the
        // call would leave the page standing; then, or with no delegate, the page pops itself.
        opener->didTapBack(this);
    } else if (auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

// ---- Home design ----

void SettingsPageViewController::skinSettingViewController_willCloseMenuView(SPXSkinSettingViewController*,
                                                                              bool changed) {
    // Only notes the result; the screen is still open at this point, and the pop waits for the
    // didClose callback.
    skinChanged_ = changed;
}

void SettingsPageViewController::skinSettingViewController_didCloseMenuView(SPXSkinSettingViewController*,
                                                                             bool changed) {
    // Stored before the pop, because the pop brings this page back to the front, where its back
    // button reads the flag in dismissCurrentPage.
    skinChanged_ = changed;
    // The home design screen was pushed on this page's own stack, so this page is the one to take
    // it off.
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
