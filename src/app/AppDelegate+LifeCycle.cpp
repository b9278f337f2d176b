// The life cycle: launch, return and exit reports, the storage alert, saving states when the app
// leaves the foreground, and the background clean-up of the trash folders.
#include "app/AppDelegate.h"
#include "app/SPXNavigationController.h"
#include "app/SPXRemoteNotificationManager.h"
#include "catalogue/SPXFontStateManager.h"
#include "catalogue/SPXSectionStateManager.h"
#include "decorations/brush/SPXBrushSectionStateManager.h"
#include "decorations/text/SPXTextSectionStateManager.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXStateManager.h"
#include "foundation/SPXUtility.h"
#include "net/SPXReachability.h"
#include "net/SPXRemoteDecoPreLoader.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/AppFolder.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaultsDamage.h"
#include "ui/SPXCustomAlertView.h"

using platform::foundation::FileManager;
using platform::foundation::Sandbox;

namespace {

constexpr const char* kTrashFolder = "tempTrash";
constexpr const char* kOldCacheFolder = "TQDiskCache_old";

std::string inCaches(const std::string& relative) { return Sandbox::current().caches() + "/" + relative; }

bool exists(const std::string& path) { return FileManager::defaultManager().fileExistsAtPath(path); }

// A folder that is missing or cannot be read gives an empty list, so the clean-up loops pass over
// it without a check of their own.
std::vector<std::string> listing(const std::string& path) {
    auto entries = FileManager::defaultManager().contentsOfDirectoryAtPath(path);
    return entries ? *entries : std::vector<std::string>{};
}

}  // namespace

// ---- Activation and return ----------------------------------------------------------------------

void AppDelegate::applicationDidBecomeActive(Application& application) {
    // Activation has two paths, split by alreadyLaunched_. The first activation of the process
    // reports the launch and starts location updates; a later one reports only when
    // applicationWillEnterForeground came before it, so a brief interruption that never sent the
    // app to the background adds no report. The storage check and the badge reset run on both.
    measureAdAttributionSession();
    if (alreadyLaunched_) {
        if (isWillEnterForegroundCalled_) {
            // Must run before initializeType_ is reset below, because the report is chosen by that
            // value.
            sendCameraRunningTapsy(true);
            isWillEnterForegroundCalled_ = false;
        }
        initializeType_ = 0;
        if (application.applicationIconBadgeNumber() >= 1 && viewController_ && viewController_->isEnableEditingStatus() &&
            !viewController_->isCameraViewControllerVisible()) {
            isPurchaseStampPush_ = true;
        }
    } else {
        reportLaunch("bas", "launch");
        sendCameraRunningTapsy(false);
        sendLaunchLog();
        initializeType_ = 0;
        startUpdatingLocation();
        alreadyLaunched_ = true;
        // Settings that could not be read start afresh (the welcome page again): say so once.
        if (platform::foundation::userDefaultsWereReadFromDamagedFile())
            SPXCustomAlertView::init()->showMessage_animated(SPXLocalizedString("settings_reset_after_damage"), true);
    }
    showStorageAlertIfNeeded();
    // The badge is cleared last, since the branch above still reads its number.
    application.setApplicationIconBadgeNumber(0);
}

namespace {

// Whether the app can write its files: a small file written and removed in the documents folder
// (which a read-only home, or one whose folders could not be made, refuses).
bool isHomeWritable() {
    auto& files = platform::foundation::FileManager::defaultManager();
    const std::string probe = platform::foundation::Sandbox::current().documents() + "/.write-check";
    if (!files.writeDataAtomically(probe, platform::foundation::Data{}, nullptr,
                                   platform::foundation::FileManager::Durability::Deferred))
        return false;
    files.removeItemAtPath(probe);
    return true;
}

}  // namespace

void AppDelegate::showStorageAlertIfNeeded() {
    // A home the app cannot write to (a read-only file system, folders that could not be made)
    // is no lack of space: the user is told what it is.
    if (!isHomeWritable()) {
        SPXCustomAlertView::init()->showMessage_animated(SPXLocalizedString("storage_not_writable"), true);
        return;
    }
    // Free space equal to the limit is enough; the alert appears only below it.
    if (SPXUtility::getAvailableDiskSpaceMByte() >= kLowStorageMegabytes) return;
    auto alert = SPXCustomAlertView::init();
    alert->showMessage_animated(SPXLocalizedString("Unable to use due to lack of storage"), true);
}

// Sends one report on how the app came to the front. A recorded crash wins over initializeType_;
// otherwise the type picks both action and label. For example, running = true with type 2 sends
// "croprunning" with "VOMO_unknown", and an unlisted type sends nothing.
void AppDelegate::sendCameraRunningTapsy(bool running) {
    const std::string cameraAction = running ? "camerarunning" : "camerainit";
    const std::string cropAction = running ? "croprunning" : "cropinit";
    if (mIsSnaporaCrashed_) {
        reportClick("exe", cameraAction, std::string(mIsNotOOMCrashed_ ? "SNAPORACRASHED" : "SNAPORACRASHED_OOM"));
        // Both flags are cleared so that one crash is reported once and the next activation goes
        // by initializeType_ again.
        mIsNotOOMCrashed_ = false;
        mIsSnaporaCrashed_ = false;
        return;
    }
    switch (initializeType_) {
        case 0: reportClick("exe", cameraAction, std::string("SNAPORA_unknown")); break;
        case 1: reportClick("exe", cameraAction, std::string("VOMO_unknown")); break;
        case 2: reportClick("exe", cropAction, std::string("VOMO_unknown")); break;
        case 3:
            reportClick("exe", "appcooperation", sourceApplication_);
            // The source application belongs to this one opening, so it is dropped once reported.
            sourceApplication_.reset();
            break;
        case 4: reportClick("exe", cropAction, std::string("unknown_unknown")); break;
        default: break;
    }
}

// No time zone is set, so the text is in the formatter's default zone, unlike the GPS stamps,
// which are set to UTC.
std::string AppDelegate::dateStringForDate(const platform::foundation::Date& date) {
    platform::foundation::DateFormatter formatter;
    formatter.setDateFormat("yyyy-MM-dd HH:mm:ss");
    return formatter.stringFromDate(date);
}

// Builds the launch report as JSON text. Unknown values are written as the string "NULL", not as a
// JSON null. The call is not a pure read: on a first launch it also stores the first-launch date,
// so later reports repeat that date.
std::string AppDelegate::launchLogJSON() {
    auto& application = Application::sharedApplication();
    // The answers are the strings "1" and "0", not booleans. A URL that does not parse counts as
    // "0", the same as one that no installed app opens.
    auto probe = [&application](const char* text) {
        auto url = URL::URLWithString(text);
        return std::string(url && application.canOpenURL(*url) ? "1" : "0");
    };
    platform::foundation::Dictionary has;
    has["vq"] = probe("vomo://");
    has["oq"] = probe("orbo://");
    has["kq"] = probe("kirru://");
    has["fb"] = probe("fb://");
    has["tw"] = probe("twitter://");
    has["is"] = probe("instagram://app");

    platform::foundation::Dictionary document;
    document["has"] = has;
    // The creation date of the documents folder serves as the install date. "NULL" stays when the
    // attributes cannot be read or hold no date.
    std::string installed = "NULL";
    if (auto attributes = FileManager::defaultManager().attributesOfItemAtPath(Sandbox::current().documents())) {
        auto created = attributes->find(platform::foundation::kFileCreationDate);
        if (created != attributes->end() && created->second.asDate())
            installed = dateStringForDate(*created->second.asDate());
    }
    document["app_installed"] = installed;
    std::string firstLaunched;
    // Three cases, in this order: a stored date is repeated as it is; with no date but a saved app
    // version, "NULL" is sent and nothing is stored; with neither, the present moment becomes the
    // first launch and is stored. Testing the version before taking the present moment keeps an
    // existing installation from being given a false first-launch date.
    if (auto stored = SPXSettings::getFirstLaunchedDate()) {
        firstLaunched = *stored;
    } else if (savedAppVersion_) {
        firstLaunched = "NULL";
    } else {
        firstLaunched = dateStringForDate(platform::foundation::Date::now());
        SPXSettings::setFirstLaunchedDate_isSync(firstLaunched, true);
    }
    document["first_launched"] = firstLaunched;
    document["utm_campaign"] = SPXSettings::getCampaignName().value_or("NULL");
    return platform::foundation::JSONSerialization::stringWithValue(document).value_or("{}");
}

void AppDelegate::sendLaunchLog() { reportClick("exe", "launchlog", launchLogJSON()); }

void AppDelegate::applicationWillEnterForeground(Application& application) {
    (void)application;
    // Read and cleared by applicationDidBecomeActive, which the system calls after this method. It
    // tells a real return from the background apart from a short loss of focus.
    isWillEnterForegroundCalled_ = true;
    checkSnaporaCrash();
    // Only mode 1 is changed, to 2, when the system no longer allows notifications. Other stored
    // modes are left alone, so the unregistering does not repeat at each return.
    if (!SPXRemoteNotificationManager::enabledRemoteNotification() && SPXSettings::getPushNotificationeMode() == 1) {
        SPXSettings::setPushNotificationMode_isSync(2, true);
        SPXRemoteNotificationManager::getInstance()->unregisterAppleNotification();
    }
    reportLaunch("bas", "launch");
    startUpdatingLocation();
    showNotifications();
    // Raised before the background task is ended, so a clean-up still walking the old cache sees
    // it at its next check and leaves the rest for another time.
    setCleanUpStopFlag(true);
    // The exchange takes the identifier and leaves the invalid value in one atomic step, so a
    // later return to the foreground cannot pick up the same task again.
    const auto task = mBackgroundTask_.exchange(platform::ui::kBackgroundTaskInvalid);
    if (task != platform::ui::kBackgroundTaskInvalid) {
        platform::foundation::log("applicationWillEnterForeground - REMOVE TASK FINISHED");
        Application::sharedApplication().endBackgroundTask(task);
    }
}

// ---- Leaving ------------------------------------------------------------------------------------

std::shared_ptr<SPXSectionStateManager> AppDelegate::stampSectionStates() { return SPXSectionStateManager::sharedObject(); }
std::shared_ptr<SPXTextSectionStateManager> AppDelegate::textSectionStates() {
    return SPXTextSectionStateManager::sharedObject();
}
std::shared_ptr<SPXBrushSectionStateManager> AppDelegate::brushSectionStates() {
    return SPXBrushSectionStateManager::sharedObject();
}
std::shared_ptr<SPXFontStateManager> AppDelegate::fontStates() { return SPXFontStateManager::sharedObject(); }

// Shared by the background and terminate paths. The save on entering the background matters most,
// because the system may end a suspended app without calling applicationWillTerminate. The four
// accessors are used without a null check, so each must return an object; only the frame state
// manager may be absent.
void AppDelegate::saveStates() {
    stampSectionStates()->saveStampSectionState();
    textSectionStates()->saveSectionState();
    brushSectionStates()->saveSectionState();
    fontStates()->saveFontState();
    if (auto states = SPXStateManager::sharedInstance()) states->saveFrameState();
}

// Saves state first, then drops what belonged to the session (pending URLs, direct edit mode, open
// alerts), and last starts the clean-up of old cache folders under a background task. That task
// lets the deletion go on for a while after this method returns.
void AppDelegate::applicationDidEnterBackground(Application& application) {
    SPXSettings::removeSnaporaCrashTempFile();
    saveStates();
    if (auto preloader = SPXRemoteDecoPreLoader::sharedPreLoader()) preloader->clearAllQueues();
    reportClick("bas", "exitbutton", std::nullopt);
    callbackURL_.reset();
    pasteboardURL_.reset();
    SPXSettings::setDirectEditMode(false);
    dismissAlertViewForEditCanceling();
    if (viewController_) viewController_->updatePhotoAlbumAlertView();

    // Looked up once here and handed to the worker by value. When neither folder exists, no
    // background task is requested.
    const bool trashExisted = exists(inCaches(kTrashFolder));
    const bool oldCacheExisted = exists(inCaches(kOldCacheFolder));
    if (trashExisted || oldCacheExisted) {
        // The last return to the foreground left the flag raised, so it has to be lowered before
        // the worker is queued; otherwise the old-cache walk would stop at once.
        setCleanUpStopFlag(false);
        // The worker and the expiry handler share ownership of the flag and hold the delegate only
        // weakly, so neither keeps the delegate alive nor depends on it.
        auto stop = cleanUpStop_;
        std::weak_ptr<AppDelegate> weak = selfPtr();
        // The expiry handler needs the identifier, which exists only once the call that takes the
        // handler has returned. This shared atomic carries it over: it holds the invalid value
        // until it is filled in below.
        auto task = std::make_shared<std::atomic<platform::ui::BackgroundTaskIdentifier>>(platform::ui::kBackgroundTaskInvalid);
        const auto identifier = application.beginBackgroundTaskWithExpirationHandler([weak, stop, task] {
            platform::foundation::log("mBackgroundTask - beginBackgroundTaskWithExpirationHandler");
            // The stop flag goes up first, then the task is ended without waiting for the worker,
            // because the system terminates an app that leaves an expired task open.
            stop->store(true);
            const auto mine = task->load();
            Application::sharedApplication().endBackgroundTask(mine);
            if (auto self = weak.lock()) {
                auto expected = mine;
                // Clears the member only if it still holds this task. If task 7 expires after the
                // member has moved on to 8, the comparison fails and 8 stays.
                self->mBackgroundTask_.compare_exchange_strong(expected, platform::ui::kBackgroundTaskInvalid);
            }
        });
        task->store(identifier);
        mBackgroundTask_.store(identifier);
        platform::dispatch::DispatchQueue::global(platform::dispatch::Priority::Background)
            ->async([weak, stop, identifier, trashExisted, oldCacheExisted] {
                runCleanUp(trashExisted, oldCacheExisted, *stop);
                // Runs on the main queue once the walk has ended, whether complete or stopped. The
                // task is ended even if the delegate is gone; only the member reset needs the
                // delegate.
                platform::dispatch::DispatchQueue::main()->async([weak, identifier] {
                    Application::sharedApplication().endBackgroundTask(identifier);
                    if (auto self = weak.lock()) {
                        auto expected = identifier;
                        self->mBackgroundTask_.compare_exchange_strong(expected, platform::ui::kBackgroundTaskInvalid);
                    }
                });
            });
    }
    stopUpdatingLocation();
}

// Runs on a background queue and works from its arguments and the file system alone, without
// touching the delegate's state. Files are removed one by one with the stop flag read in between,
// as removing a large tree in a single call could not be interrupted.
void AppDelegate::runCleanUp(bool trashExisted, bool oldCacheExisted, const std::atomic<bool>& stop) {
    // File errors are ignored throughout.
    auto& files = FileManager::defaultManager();
    if (trashExisted) {
        const std::string trash = inCaches(kTrashFolder);
        // Only the trash the app made is emptied: a link at its name is set aside first (the
        // link alone goes), so the walk below never lists what it points to.
        (void)platform::foundation::ensureAppFolder(trash);
        for (const auto& entry : listing(trash)) {
            if (stop.load()) break;
            const std::string entryPath = trash + "/" + entry;
            // The trash is two levels deep: entries, and the files inside each. An entry has to be
            // emptied file by file before it is removed itself, so that a big one does not become
            // a single long call.
            for (const auto& file : listing(entryPath)) {
                if (stop.load()) break;
                files.removeItemAtPath(entryPath + "/" + file);
            }
            files.removeItemAtPath(entryPath);
        }
        files.removeItemAtPath(trash);
    }
    if (oldCacheExisted) {
        platform::foundation::log("REMOVE TASK STARTED");
        const std::string old = inCaches(kOldCacheFolder);
        (void)platform::foundation::ensureAppFolder(old);
        if (!stop.load()) {
            static const char* kBuckets = "0123456789abcdef";
            for (int i = 0; i < 16; ++i) {
                // There is one bucket per hexadecimal digit; i = 10 gives "/TQURLImage/a". A
                // missing bucket lists as empty and is passed over.
                const std::string bucket = old + "/TQURLImage/" + std::string(1, kBuckets[i]);
                for (const auto& file : listing(bucket)) {
                    if (stop.load()) break;
                    files.removeItemAtPath(bucket + "/" + file);
                }
                // The break inside the file loop leaves only the current bucket; this second check
                // ends the walk over the buckets.
                if (stop.load()) break;
            }
            // A walk that ran to its end leaves nothing worth keeping: the whole tree goes, with
            // any leftover of an earlier rename.
            if (!stop.load()) {
                // Reached only when the stop flag was not seen. After an interrupted walk the
                // folder remains, so the next move to the background finds it again and carries on
                // with the files still there.
                files.removeItemAtPath(old);
                files.removeItemAtPath(old + "_deleted");
            }
        }
        // Also logged after an interrupted walk, so this line does not prove that the tree is
        // gone.
        platform::foundation::log("REMOVE TASK FINISHED");
    }
}

// Repeats the background save and adds the filter state, which applicationDidEnterBackground does
// not write.
void AppDelegate::applicationWillTerminate(Application& application) {
    (void)application;
    saveStates();
    if (auto states = SPXStateManager::sharedInstance()) states->saveFilterState();
    if (auto reachability = SPXReachability::sharedSPXReachability()) reachability->stopReachability();
    stopUpdatingLocation();
}
