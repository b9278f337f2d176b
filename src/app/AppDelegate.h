// AppDelegate: starts the application and keeps what the rest of the system reads through the
// application delegate (the window, the router, the URLs of an app that handed an image over, the
// pending-push flag and its deep link).
//
// - Launch: the steps of application_didFinishLaunchingWithOptions run in a fixed order, each
//   traced with platform::ui::LaunchTrace as "done", "skipped" or "waiting: <Class>" (a service
//   whose contract slot is still empty). No step can fail the launch; it answers YES.
// - Run marker: set at launch and on every return to the foreground, removed on entering the
//   background and on a quit; found set at launch, the previous run ended abnormally (a pending
//   crash report tells a crash from a kill).
// - Version migration and launch defaults (isFirstLaunchOfAppVersion, defaultSettings).
// - Entry from other apps: URLs, image documents, pasteboards, callbacks, deep links.
// - Life cycle: launch, return and exit reports to the click statistics, the storage alert,
//   saving states, forgetting a waiting caller, the background clean-up of "tempTrash" and
//   "TQDiskCache_old" that stops as soon as the user comes back.
// - Shooting location and push notifications.
//
// The click reports, the log client start and a few service calls go through protected virtual
// members so that tests can record them.
// Main thread, except the clean-up walk (a global queue of background priority, sharing only the
// atomic stop flag and the task identifier) and the pasteboard checks (a global queue).
// Tests: tests/app/AppDelegateLaunchTest.cpp, AppDelegateMigrationTest.cpp,
// AppDelegateLifeCycleTest.cpp, AppDelegateURLTest.cpp
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gallery/SPXGalleryLocaleManager.h"
#include "home/SPXWelcomeSkinViewController.h"
#include "home/SPXWelcomeSkinViewController.h"
#include "net/SPXReachability.h"
#include "notice/QBNoticeManager.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Window.h"

class SPXNavigationController;
class SPXPostBrushHistory;
class SPXPostFrameHistory;
class SPXPostStampHistory;
class SPXPostTextHistory;
class SPXSectionStateManager;
class SPXTextSectionStateManager;
class SPXBrushSectionStateManager;
class SPXFontStateManager;

class AppDelegate : public platform::foundation::Object,
                    public platform::ui::ApplicationDelegate,
                    public QBNoticeDelegate,
                    public SPXReachabilityDelegate,
                    public SPXWelcomeSkinViewControllerDelegate {
public:
    using URL = platform::foundation::URL;
    using Dictionary = platform::foundation::Dictionary;
    using Application = platform::ui::Application;

    static constexpr const char* kClassName = "AppDelegate";
    // The log collector's port unless SNAPORA_LOG_COLLECTOR_PORT names another.
    static constexpr std::int32_t kLogCollectorPort = 10006;
    static constexpr const char* kLogProjectName = "snapora_ios_REAL";
    static constexpr const char* kUserHash = "snapora";
    static constexpr const char* kNoticeAppId = "snapora2";
    static constexpr std::int64_t kReplaceEditAlertTag = 1818;
    static constexpr std::uint64_t kLowStorageMegabytes = 20;
    static constexpr const char* kTakenPhotoSaveLocationKey = "TakenPhotoSaveLocationInfoUserSetting";
    static constexpr const char* kLocationSettingCheckNotification = "kLocationSettingCheckNotification";
    // The callers allowed to title an external stamp (the messenger and the maker's game app).
    static constexpr const char* kMessengerBundleId = "com.vomo.messenger";
    static constexpr const char* kGameBundleId = "com.vomo.game";
    // The application's own named pasteboard for the messenger's hand-back.
    static constexpr const char* kOwnPasteboardName = "com.snapora.pasteboard";

    // Registers the class with the platform under "AppDelegate" (ApplicationMain makes it).
    static void registerClass();
    // The running application's delegate when it is an AppDelegate.
    static std::shared_ptr<AppDelegate> shared();

    AppDelegate();
    ~AppDelegate() override;
    std::string className() const override { return kClassName; }

    // ---- Properties ----
    std::shared_ptr<platform::ui::Window> window() const override { return window_; }
    const std::shared_ptr<SPXNavigationController>& viewController() const { return viewController_; }
    const std::optional<URL>& callbackURL() const { return callbackURL_; }
    void setCallbackURL(std::optional<URL> url) { callbackURL_ = std::move(url); }
    const std::optional<URL>& imageURL() const { return imageURL_; }
    const std::optional<URL>& pasteboardURL() const { return pasteboardURL_; }
    void setPasteboardURL(std::optional<URL> url) { pasteboardURL_ = std::move(url); }
    const std::optional<platform::foundation::Data>& deviceToken() const { return deviceToken_; }
    const std::optional<platform::foundation::Error>& apnsError() const { return apnsError_; }
    bool isPurchaseStampPush() const { return isPurchaseStampPush_; }
    void setIsPurchaseStampPush(bool value) { isPurchaseStampPush_ = value; }
    const std::optional<URL>& categoryPushUrl() const { return categoryPushUrl_; }
    void setCategoryPushUrl(std::optional<URL> url) { categoryPushUrl_ = std::move(url); }
    bool isWillEnterForegroundCalled() const { return isWillEnterForegroundCalled_; }
    const std::optional<URL>& openURL() const { return openURL_; }
    const std::optional<std::string>& sourceApplication() const { return sourceApplication_; }
    const std::optional<std::string>& savedAppVersion() const { return savedAppVersion_; }
    std::int64_t stampSectionID() const { return stampSectionID_; }
    // Instance variables, read by tests.
    std::int32_t initializeType() const { return initializeType_; }
    bool alreadyLaunched() const { return alreadyLaunched_; }
    bool mIsSnaporaCrashed() const { return mIsSnaporaCrashed_; }
    bool mIsNotOOMCrashed() const { return mIsNotOOMCrashed_; }
    platform::ui::BackgroundTaskIdentifier mBackgroundTask() const { return mBackgroundTask_.load(); }

    // ---- Launch ----
    bool application_didFinishLaunchingWithOptions(Application& application, const Dictionary& options) override;
    void checkSnaporaCrash();
    bool isPrevCrashed();
    void initQuor2();
    void showNotifications();
    // The notice service's language, app id, presenter, delegate, user, host family and phase:
    // given before the router's first screen appears, since that screen asks for notices at once
    // (home's settings new mark) and a request built before the app id is lost.
    void configureNotices();
    void welcomeSkinViewControllerDidTapSelectButton() override;
    // Links into the app from a notice are accepted and ignored.
    void moveToAppLinkURL(const std::string&) override {}

    // ---- Version migration and defaults ----
    bool isFirstLaunchOfAppVersion();
    void defaultSettings();
    void createNewlyAddedSkinArray(const std::optional<std::string>& savedVersion);
    static void removeDirectoryUnderVersion2_5_0();
    static void removeDirectoryUnderVersion3_5_0();
    void initializeSettings() {}
    // Checks photo-library access by its album groups: with one found, location saving is
    // switched on and the camera loads its recent photo. Offered; nothing calls it.
    void checkAssetsLibraryAccessable();
    // Dot-separated components compared numerically from the left (missing components and
    // non-numeric ones read 0): -1, 0 or 1.
    static int compareVersions(const std::string& a, const std::string& b);

    // ---- Entry from other apps ----
    bool application_openURL_sourceApplication_annotation(Application& application, const URL& url,
                                                          const std::string& sourceApplication,
                                                          const platform::foundation::Value& annotation) override;
    bool application_handleOpenURL(Application& application, const URL& url) override;
    bool handleOpenURL();
    bool handleOpenURLForImages_sourceApplication(const URL& url, const std::optional<std::string>& source);
    bool handleOpenURL_forCallbackKey(const URL& url, const std::string& key);
    static bool checkValidApplication(const std::string& bundleId);
    void checkCampaignNameForURL(const URL& url);
    static bool isImageURL(const URL& url);
    bool isEditableImageFromFamilyApp();
    bool isEditableImageFromExternalApp();
    void transitToEditMode(bool ready);
    void promptReturnToEditModeWithImage();
    void promptReturnToEditModeWithPasteboard();
    void promptReturnToEditModeWithExternalApp();
    void promptReturnToCameraMode(bool beauty);
    void cancelAndBackToFamilyApp();
    void cleanCallbackURL();
    void dismissPreviousAlertView();
    void dismissPreviousAlertViewForEditCanceling();
    void dismissAlertViewForEditCanceling();
    // The frontmost alert of the first window that has one: a system alert, or a custom alert
    // (only one with customAlertTag when a tag is given).
    void dismissTopAlert(std::optional<int> customAlertTag);

    // ---- Life cycle ----
    void applicationDidBecomeActive(Application& application) override;
    void applicationWillEnterForeground(Application& application) override;
    void applicationDidEnterBackground(Application& application) override;
    void applicationWillTerminate(Application& application) override;
    void sendLaunchLog();
    void sendCameraRunningTapsy(bool running);
    static std::string dateStringForDate(const platform::foundation::Date& date);
    // The launch-log document (compact JSON).
    std::string launchLogJSON();
    // The clean-up of the two trash folders; the stop flag ends the file-by-file walk.
    static void runCleanUp(bool trashExisted, bool oldCacheExisted, const std::atomic<bool>& stop);
    void setCleanUpStopFlag(bool stop) { cleanUpStop_->store(stop); }
    bool cleanUpStopFlag() const { return cleanUpStop_->load(); }

    // ---- Shooting location ----
    bool hasLocationManager() const { return mLocationMgr_ != nullptr; }
    void createLocationManagerInstance();
    void checkLocationMgr();
    void startUpdatingLocation();
    void stopUpdatingLocation();
    // The GPS metadata of a fix (latitude, longitude, altitude in metres, time stamp).
    static Dictionary gpsDictionary(double latitude, double longitude, double altitude,
                                    const platform::foundation::Date& timestamp);
    // A fix whose time stamp is more than 30 seconds from now (either way) is ignored.
    void locationManager_didUpdateLocation(double latitude, double longitude, double altitude,
                                           const platform::foundation::Date& timestamp);
    void locationManager_didFailWithError(const platform::foundation::Error& error);
    void locationManager_didChangeAuthorizationStatus(int status);

    // ---- Push ----
    void application_didRegisterForRemoteNotificationsWithDeviceToken(Application& application,
                                                                      const platform::foundation::Data& token) override;
    void application_didFailToRegisterForRemoteNotificationsWithError(Application& application,
                                                                      const platform::foundation::Error& error) override;
    void application_didReceiveRemoteNotification(Application& application, const Dictionary& userInfo) override;

protected:
    // Seams the tests record: the click statistics, the log client, the tag manager, the cookie
    // event and URL opening.
    virtual void reportLaunch(const std::string& area, const std::string& action);
    virtual void reportClick(const std::string& area, const std::string& action,
                             const std::optional<std::string>& documentId);
    virtual void startLogClient(const std::string& host, std::int32_t port, const std::string& project,
                                const std::string& version, const std::string& userId);
    virtual void pushScreenView(const std::string& name);
    virtual void sendBCookieEvent(const std::string& cookie);
    virtual bool openExternalURL(const URL& url);
    // The ad-attribution tracker: start at migration, a session at every activation.
    virtual void startAdAttribution(bool existingUser);
    virtual void measureAdAttributionSession();
    // ---- Services the launch and URL entry call (the tests record them in a subclass) ----
    // The notice service (QBNoticeManager::sharedManager()).
    virtual std::shared_ptr<QBNoticeManager> noticeManager();
    // The messenger kit's class entries (VomoAdapter::handleLaunchOptions_class, handleOpenURL_class);
    // the URL one answers YES when the kit handled the URL (a login result).
    virtual void handleMessengerLaunchOptions(const Dictionary& options);
    virtual bool handleMessengerOpenURL(const URL& url);
    // The gallery's strings (SPXGalleryLocaleManager::sharedInstance()).
    virtual std::shared_ptr<SPXGalleryLocaleManager> galleryLocaleManager();
    // ---- End of the services ----
    // The window's root router, made once at launch; tests answer a router with doubles of the
    // screens.
    virtual std::shared_ptr<SPXNavigationController> newNavigationController();
    // The user's histories (the shared ones; tests hand in their own).
    virtual std::shared_ptr<SPXPostStampHistory> stampHistory();
    virtual std::shared_ptr<SPXPostBrushHistory> brushHistory();
    virtual std::shared_ptr<SPXPostFrameHistory> frameHistory();
    virtual std::shared_ptr<SPXPostTextHistory> textHistory();
    // The section and font states saved on leaving (the shared ones; tests hand in their own).
    virtual std::shared_ptr<SPXSectionStateManager> stampSectionStates();
    virtual std::shared_ptr<SPXTextSectionStateManager> textSectionStates();
    virtual std::shared_ptr<SPXBrushSectionStateManager> brushSectionStates();
    virtual std::shared_ptr<SPXFontStateManager> fontStates();

private:
    std::shared_ptr<AppDelegate> selfPtr();
    void saveStates();
    void showStorageAlertIfNeeded();
    void traceStep(const char* step, const std::string& outcome);

    std::shared_ptr<platform::ui::Window> window_;
    std::shared_ptr<SPXNavigationController> viewController_;
    std::optional<URL> callbackURL_;
    std::optional<URL> imageURL_;
    std::optional<URL> pasteboardURL_;
    std::optional<platform::foundation::Data> deviceToken_;
    std::optional<platform::foundation::Error> apnsError_;
    bool isPurchaseStampPush_ = false;
    std::optional<URL> categoryPushUrl_;
    bool isWillEnterForegroundCalled_ = false;
    std::optional<URL> openURL_;
    std::optional<std::string> sourceApplication_;
    std::optional<std::string> savedAppVersion_;
    std::int64_t stampSectionID_ = 0;

    std::int32_t initializeType_ = 0;
    bool alreadyLaunched_ = false;
    bool mIsSnaporaCrashed_ = false;
    bool mIsNotOOMCrashed_ = false;
    std::shared_ptr<platform::foundation::Object> mLocationMgr_;  // a platform::system::LocationManager
    std::shared_ptr<void> locationDelegate_;                      // forwards its callbacks here
    std::atomic<platform::ui::BackgroundTaskIdentifier> mBackgroundTask_{platform::ui::kBackgroundTaskInvalid};
    std::shared_ptr<std::atomic<bool>> cleanUpStop_ = std::make_shared<std::atomic<bool>>(false);
    platform::foundation::ObserverToken locationSettingObserver_;
};
