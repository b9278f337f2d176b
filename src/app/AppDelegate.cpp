/*
 * Brings the application up in one pass of numbered steps, then answers the few callbacks that
 * follow from it. The launch method fills the delegate's own state first (entry flags, crash
 * flags), then starts services, and only then builds the router and window, because the first
 * screens read what the earlier steps set. Calls that leave the class mostly go through small
 * virtual members, so a subclass can replace a service without touching the sequence. Callbacks
 * handed to longer-lived objects look the delegate up again or hold it weakly. Several steps
 * depend on an earlier one, so they cannot be reordered freely.
 */
#include "app/AppDelegate.h"

#include "app/SPXNavigationController.h"
#include "app/SPXRemoteNotificationManager.h"
#include "catalogue/SPXPostBrushHistory.h"
#include "catalogue/SPXPostFrameHistory.h"
#include "catalogue/SPXPostStampHistory.h"
#include "catalogue/SPXPostTextHistory.h"
#include "foundation/SPXAlbumManager.h"
#include "foundation/SPXLocationUpdates.h"
#include "foundation/SPXSettings.h"
#include "foundation/UIDeviceIdentifierAddition.h"
#include "foundation/UIImageSPXAdditions.h"
#include "gallery/SPXGalleryLocaleManager.h"
#include "net/SPXClient.h"
#include "net/SPXDiskData.h"
#include "net/TQDiskCache.h"
#include "platform/foundation/Log.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/system/CrashCapture.h"
#include "platform/ui/LaunchTrace.h"
#include "platform/ui/Screen.h"
#include "share/messenger/VomoAdapter.h"
#include "stats/QuorLog.h"
#include "stats/SPXTagManager.h"
#include "stats/TapsyTracker.h"

#include <cstdlib>
#include <string_view>

using platform::ui::LaunchTrace::trace;

namespace {

// Builds the outcome text for a trace line: an empty list gives "done", while the names A and B
// give "waiting: A, B". The separator goes before every name except the first.
std::string waitingFor(const std::vector<std::string>& missing) {
    if (missing.empty()) return "done";
    std::string outcome = "waiting: ";
    for (std::size_t i = 0; i < missing.size(); ++i) outcome += (i ? ", " : "") + missing[i];
    return outcome;
}

// The log collector's host: a configuration value (SNAPORA_LOG_COLLECTOR_HOST), this machine by
// default.
std::string logCollectorHost() {
    const char* host = std::getenv("SNAPORA_LOG_COLLECTOR_HOST");
    // A variable that is set but empty counts as unset, so the result is never an empty host name.
    return host && *host ? host : "127.0.0.1";
}

// The log collector's port: SNAPORA_LOG_COLLECTOR_PORT when it is a port number (1 to 65535),
// else the collector's fixed port. Lets several app processes on one machine each talk to a
// collector of their own; a value that is no port is said once and the fixed port used.
std::int32_t logCollectorPort() {
    const char* value = std::getenv("SNAPORA_LOG_COLLECTOR_PORT");
    // Unset or empty is the normal case and returns the fixed port without logging; only a value
    // that was given and rejected is logged below.
    if (!value || !*value) return AppDelegate::kLogCollectorPort;
    std::int32_t port = 0;
    const std::string_view text(value);
    // The length limit keeps the later conversion far inside the integer range, and the digit test
    // rejects signs, spaces and trailing text that strtol would let through. "70000" passes here
    // and fails the range check, "80a" and "-1" fail here, and "0080" is read in base 10 as 80.
    const bool digits = text.size() <= 5 && text.find_first_not_of("0123456789") == std::string_view::npos;
    if (digits) port = static_cast<std::int32_t>(std::strtol(value, nullptr, 10));
    // When the text was not all digits, port is still 0; testing digits as well keeps the
    // condition readable and independent of that starting value.
    if (!digits || port < 1 || port > 65535) {
        platform::foundation::log(std::string("SNAPORA_LOG_COLLECTOR_PORT \"") + value + "\" is no port (1 to 65535): using " +
                                  std::to_string(AppDelegate::kLogCollectorPort));
        return AppDelegate::kLogCollectorPort;
    }
    return port;
}

}  // namespace

void AppDelegate::registerClass() {
    // The factory hands out a shared_ptr from the start, which selfPtr needs: shared_from_this
    // works only on an object that a shared_ptr already owns.
    Application::registerDelegateClass(kClassName, [] { return std::make_shared<AppDelegate>(); });
}

std::shared_ptr<AppDelegate> AppDelegate::shared() {
    // The cast gives null when there is no delegate or it is of another type, so callers have to
    // test the result.
    return std::dynamic_pointer_cast<AppDelegate>(Application::sharedApplication().delegate());
}

AppDelegate::AppDelegate() = default;
// Raises the stop flag so that a clean-up still walking ends early. The flag lives in its own
// shared_ptr, so a holder of a copy can go on reading it after this object is gone.
AppDelegate::~AppDelegate() { cleanUpStop_->store(true); }

std::shared_ptr<SPXNavigationController> AppDelegate::newNavigationController() {
    return std::make_shared<SPXNavigationController>();
}

std::shared_ptr<AppDelegate> AppDelegate::selfPtr() {
    // shared_from_this yields a pointer to the base type, hence the cast. Not usable in the
    // constructor or destructor, where no shared_ptr owns the object.
    return std::dynamic_pointer_cast<AppDelegate>(shared_from_this());
}

void AppDelegate::traceStep(const char* step, const std::string& outcome) { trace(step, outcome); }

// ---- Seams ----------------------------------------------------------------------------------------

void AppDelegate::reportLaunch(const std::string& area, const std::string& action) {
    TapsyTracker::didLaunchWithAreaId_action(area, action);
}

void AppDelegate::reportClick(const std::string& area, const std::string& action,
                              const std::optional<std::string>& documentId) {
    if (documentId) {
        TapsyTracker::didClickWithAreaId_action_documentId(area, action, documentId);
    } else {
        TapsyTracker::didClickWithAreaId_action(area, action);
    }
}

void AppDelegate::startLogClient(const std::string& host, std::int32_t port, const std::string& project,
                                 const std::string& version, const std::string& userId) {
    QuorLog::init_onPort_ofProjectName_withProjectVersion_forUserId(host, port, project, version, userId);
}

std::shared_ptr<SPXPostStampHistory> AppDelegate::stampHistory() { return SPXPostStampHistory::sharedHistory(); }
std::shared_ptr<SPXPostBrushHistory> AppDelegate::brushHistory() { return SPXPostBrushHistory::sharedHistory(); }
std::shared_ptr<SPXPostFrameHistory> AppDelegate::frameHistory() { return SPXPostFrameHistory::sharedHistory(); }
std::shared_ptr<SPXPostTextHistory> AppDelegate::textHistory() { return SPXPostTextHistory::sharedHistory(); }

void AppDelegate::pushScreenView(const std::string& name) {
    // Without a manager the screen view is dropped silently; sendBCookieEvent treats a missing
    // client the same way.
    if (auto manager = SPXTagManager::sharedManager()) manager->pushScreenViewWithName(name);
}

void AppDelegate::sendBCookieEvent(const std::string& cookie) {
    if (auto client = SPXClient::sharedClient()) client->sendBCookieEvent(cookie);
}

bool AppDelegate::openExternalURL(const URL& url) { return Application::sharedApplication().openURL(url); }

// ---- Launch -----------------------------------------------------------------------------------------

bool AppDelegate::application_didFinishLaunchingWithOptions(Application& application, const Dictionary& options) {
    // 1. Entry kind and pending push start clear; the screens below reach the location updates.
    SPXLocationUpdates::setHandlers(
        [] {
            // The delegate is looked up at each call instead of being captured, so a request that
            // comes when there is none does nothing.
            if (auto app = AppDelegate::shared()) app->startUpdatingLocation();
        },
        [] {
            if (auto app = AppDelegate::shared()) app->stopUpdatingLocation();
        });
    initializeType_ = 0;
    isPurchaseStampPush_ = false;
    traceStep("entryState", "done");

    // 2. Push entry.
    auto payload = options.find(platform::ui::kUIApplicationLaunchOptionsRemoteNotificationKey);
    if (payload != options.end() && !payload->second.isNull()) {
        const auto* dictionary = payload->second.asDictionary();
        auto clickEnd = dictionary ? dictionary->find("clickEnd") : Dictionary::const_iterator{};
        // The dictionary pointer is tested first: for a payload that is no dictionary, clickEnd is
        // only a default iterator and must not be compared or read. A missing or non-string
        // "clickEnd" leaves both the flag and the deep link as they were.
        if (dictionary && clickEnd != dictionary->end() && clickEnd->second.isString()) {
            isPurchaseStampPush_ = true;
            categoryPushUrl_ = URL::URLWithString(clickEnd->second.stringValue());
        }
        traceStep("pushEntry", "done");
    } else {
        // Without a push payload, a badge of 1 or more still counts as a push entry, unless the
        // start type is 10, the camera start. A badge of 3 with start type 0 sets the flag, but no
        // deep link goes with it. This has to read the badge before step 15 sets it to 0.
        if (application.applicationIconBadgeNumber() >= 1 && SPXSettings::getCameraStartType() != 10)
            isPurchaseStampPush_ = true;
        traceStep("pushEntry", "done");
    }

    // 3. No URL cache: this platform's loader keeps none, so there is nothing to replace.
    traceStep("urlCache", "skipped");

    // 4. Run marker and crash report.
    checkSnaporaCrash();
    // Asked before initQuor2, since the log client purges the pending report once it takes over. A
    // run marker found without such a report leaves this flag false while mIsSnaporaCrashed_ is
    // true.
    if (isPrevCrashed()) mIsNotOOMCrashed_ = true;
    traceStep("runMarker", "done");

    // 5. Log client.
    initQuor2();
    traceStep("logClient", "done");

    // 6. Histories of the one user hash.
    brushHistory()->setUserHash(kUserHash);
    // The history accessors are dereferenced unchecked, so an override must return a real object.
    frameHistory()->setUserHash(kUserHash);
    stampHistory()->setUserHash(kUserHash);
    textHistory()->setUserHash(kUserHash);
    traceStep("histories", "done");

    // 7. Version migration.
    if (isFirstLaunchOfAppVersion()) {
        UIImageSPXAdditions::removeScaleImagesForCamera();
        pushScreenView("first_launch");
    }
    traceStep("migration", "done");

    // 8. Browser cookie.
    {
        auto tracker = TapsyTracker::sharedInstance();
        const std::string cookie = tracker ? tracker->NNBforLcs() : std::string();
        // A missing tracker and an empty cookie end the same way: no event is sent and the step is
        // traced as "skipped".
        if (!cookie.empty()) sendBCookieEvent(cookie);
        traceStep("browserCookie", cookie.empty() ? "skipped" : "done");
    }

    // 9. Disk cache scopes.
    if (auto cache = TQDiskCache::sharedDiskCache()) cache->addScope("fonts");
    if (auto data = SPXDiskData::sharedDiskData()) data->addScope("fonts");
    traceStep("diskCaches", "done");

    // 10. Reachability (the push manager takes the delegate role over in step 14).
    if (auto reachability = SPXReachability::sharedSPXReachability()) {
        reachability->startReachability();
        reachability->setM_delegate(std::static_pointer_cast<SPXReachabilityDelegate>(selfPtr()));
    }
    traceStep("reachability", "done");

    // 11. The photo settings page asks for the location manager.
    {
        // The notification centre keeps the block, so a strong capture would let the delegate's
        // own observer keep it alive.
        std::weak_ptr<AppDelegate> weak = selfPtr();
        locationSettingObserver_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
            kLocationSettingCheckNotification, nullptr, [weak](const platform::foundation::Notification&) {
                if (auto self = weak.lock()) self->checkLocationMgr();
            });
        traceStep("locationSettingObserver", "done");
    }

    // 12. Launch defaults.
    defaultSettings();
    traceStep("defaultSettings", "done");

    // 13. Location manager when shooting-location saving is on.
    if (SPXSettings::getShotLocationSaveMode()) {
        createLocationManagerInstance();
        traceStep("locationManager", "done");
    } else {
        traceStep("locationManager", "skipped");
    }

    // 14. Push registration.
    SPXRemoteNotificationManager::getInstance()->requestDeviceToken();
    traceStep("push", "done");

    // 15. Icon badge.
    application.setApplicationIconBadgeNumber(0);
    traceStep("badge", "done");

    // 16. Status bar hidden exactly when the app starts in the camera.
    application.setStatusBarHidden_withAnimation(SPXSettings::getCameraStartType() == 10,
                                                 platform::ui::StatusBarAnimation::None);
    traceStep("statusBar", "done");

    // 17. Window and router: key and visible first, then the root.
    window_ = std::make_shared<platform::ui::Window>(platform::ui::Screen::mainScreen()->bounds());
    // The router has to exist before configureNotices below, which passes it on as the presenter
    // of notices.
    viewController_ = newNavigationController();
    {
        // The delegate owns the router and the router keeps this query, so a strong capture would
        // form a cycle that never frees either. The query answers true while a callback URL is
        // held, and false once the delegate is gone.
        std::weak_ptr<AppDelegate> weak = selfPtr();
        viewController_->setCallerWaitingQuery([weak] {
            auto self = weak.lock();
            return self && self->callbackURL_.has_value();
        });
    }
    // The root's first screen may ask for notices as it appears: the service knows the app first.
    configureNotices();
    window_->makeKeyAndVisible();
    window_->setRootViewController(viewController_);
    {
        std::vector<std::string> missing;
        // A missing home screen changes only the trace, to "waiting: SPXHomeViewController"; the
        // launch carries on.
        if (!viewController_->homeViewController()) missing.push_back("SPXHomeViewController");
        traceStep("window", waitingFor(missing));
    }

    // 18. Notices.
    showNotifications();
    traceStep("notices", "done");

    // 19. Photo-library permission.
    if (platform::photos::AssetsLibrary::authorizationStatus() == 0) {
        if (auto manager = SPXAlbumManager::getSharedInstance()) manager->promptAssetPermission();
        traceStep("photoPermission", "done");
    } else {
        traceStep("photoPermission", "skipped");
    }

    // 20. Share defaults.
    SPXSettings::setInstagramLogoIndex_isSync(1, false);
    SPXSettings::setInstagramBGColor_isSync(platform::graphics::Color::whiteColor(), true);
    traceStep("shareDefaults", "done");

    // 21. Messenger kit.
    handleMessengerLaunchOptions(options);
    traceStep("messengerKit", "done");

    // 22. Gallery strings in the application language.
    galleryLocaleManager()->changeLanguageCode(SPXSettings::getQBLanguageCode());
    traceStep("galleryLanguage", "done");
    return true;
}

// Turns the marker left by the previous run into mIsSnaporaCrashed_. A marker that is found
// already stands for this run too, so a new one is made only when there was none. The exit hook
// captures nothing and so does not depend on the delegate's lifetime.
void AppDelegate::checkSnaporaCrash() {
    if (SPXSettings::isSnaporaCrashed()) {
        mIsSnaporaCrashed_ = true;
    } else {
        mIsSnaporaCrashed_ = false;
        SPXSettings::makeSnaporaCrashTempFile();
    }
    // A deliberate end of the app (the notice kit's forced update or maintenance) is no crash.
    Application::setBeforeDeliberateExitHook([] { SPXSettings::removeSnaporaCrashTempFile(); });
}

bool AppDelegate::isPrevCrashed() {
    // Only asks: the log client reads, sends and purges the pending report itself.
    return platform::system::CrashCapture::sharedReporter().hasPendingCrashReport();
}

void AppDelegate::initQuor2() {
    // The user id is the device identifier, the same one configureNotices gives the notice
    // service.
    startLogClient(logCollectorHost(), logCollectorPort(), kLogProjectName, SPXSettings::getCurrentBundleShortVersion(),
                   UIDeviceIdentifierAddition::uniqueGlobalDeviceIdentifier());
}

// Configures the service again before asking, so it can be called apart from the launch. Both
// handlers are empty: the result list and a failure are ignored here, and neither holds up the
// launch.
void AppDelegate::showNotifications() {
    configureNotices();
    noticeManager()->showNoticeExtensionWithRemote_completion_exception(
        true, [](const QBNoticeManager::NoticeList&, const std::shared_ptr<QBAppInfo>&, std::optional<std::int64_t>) {},
        [](const QBError&) {});
}

// Call it only after viewController_ is set, because the presenter is handed over as it stands at
// that moment. Repeated calls just give the same settings again, as happens in steps 17 and 18 of
// the launch.
void AppDelegate::configureNotices() {
    auto manager = noticeManager();
    manager->setLanguage(SPXSettings::getQBLanguageCode());
    manager->setAppId(kNoticeAppId);
    manager->setPresentViewController(viewController_);
    manager->setNoticeDelegate(std::static_pointer_cast<QBNoticeDelegate>(selfPtr()));
    manager->setUserId(UIDeviceIdentifierAddition::uniqueGlobalDeviceIdentifier());
    manager->setDomainType(0);
    manager->setPhase(2);
}

std::shared_ptr<QBNoticeManager> AppDelegate::noticeManager() { return QBNoticeManager::sharedManager(); }

void AppDelegate::handleMessengerLaunchOptions(const Dictionary& options) { VomoAdapter::handleLaunchOptions_class(options); }

bool AppDelegate::handleMessengerOpenURL(const URL& url) { return VomoAdapter::handleOpenURL_class(url); }

std::shared_ptr<SPXGalleryLocaleManager> AppDelegate::galleryLocaleManager() { return SPXGalleryLocaleManager::sharedInstance(); }

void AppDelegate::welcomeSkinViewControllerDidTapSelectButton() {
    if (!viewController_) return;
    auto welcome = viewController_->welcomeSkinViewController();
    // Acts only while the welcome screen is the visible one; otherwise a late or repeated tap
    // would pop whatever screen is on top.
    if (!welcome || viewController_->visibleViewController() != welcome) return;
    // Popped without animation and ahead of handleOpenURL, so that the URL is handled from the
    // screen beneath and not from the welcome screen.
    viewController_->popViewControllerAnimated(false);
    viewController_->setNavigationBarHidden_animated(false, false);
    handleOpenURL();
}
