/*
 * Takes a set's package from a URL to installed files, one download at a time, and tells observers
 * how far it has come. A start builds an operation, posts its status and queues it; the operation
 * calls back through the delegate methods, and completeDownload unpacks, installs, saves the state
 * and posts the outcome. A first failure puts the set in the retry list and schedules another
 * attempt on the main run loop, and a second one in a row asks the user. The retry sets, the
 * progress table and the background task id share lock_, which is not recursive and is not held
 * while a notification is posted. Blocks handed to other objects hold the manager weakly and do
 * nothing once it is gone.
 */
#include "store/SPXManualDownloadManager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "catalogue/SPXDecoClock.h"
#include "foundation/NSDateStampDownload.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "net/SPXClient.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/StringFormat.h"
#include "platform/foundation/ZipArchive.h"
#include "platform/net/URLRequest.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCustomAlertView.h"

namespace fs = std::filesystem;
using platform::dispatch::RunLoop;
using platform::foundation::Data;
using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::FileManager;
using platform::foundation::NotificationCenter;
using platform::foundation::URL;
using platform::foundation::Value;

namespace {

// The key that ties a delayed retry to its set, "retry:42" for set 42. scheduleRetry registers
// under it and dropRetry cancels by it, so both must build it here.
std::string retrySelector(std::int64_t resId) { return "retry:" + std::to_string(resId); }

// The zip path without its extension: the unpack folder.
std::string unpackFolder(const std::string& zipPath) {
    // Only the last extension goes: "tmp/42.zip" gives "tmp/42", and "a.b.zip" gives "a.b". A name
    // without an extension would give the zip's own path, so the kind's tempFileName has to carry
    // one.
    const fs::path path(zipPath);
    return (path.parent_path() / path.stem()).string();
}

}  // namespace

SPXManualDownloadManager::SPXManualDownloadManager()
    : downloadQueue_(std::make_shared<platform::dispatch::OperationQueue>()) {
    // With one operation at a time, a set started while another is loading waits in the queue,
    // although its status 1 has already been posted.
    downloadQueue_->setMaxConcurrentOperationCount(1);
}

// Delayed calls are registered under this raw pointer, so they are withdrawn before it becomes
// invalid. The weak references no longer lock at this point, so neither the expiration handler nor
// a completion block could end a background task still held; it has to be ended here.
SPXManualDownloadManager::~SPXManualDownloadManager() {
    RunLoop::main().cancelPreviousPerformRequests(this);
    endBackgroundTask();
}

void SPXManualDownloadManager::registerApplicationObservers() {
    // The notification center keeps these blocks; a strong reference in them would keep the
    // manager alive for as long as it is registered.
    std::weak_ptr<SPXManualDownloadManager> weakSelf =
        std::static_pointer_cast<SPXManualDownloadManager>(shared_from_this());
    auto& center = NotificationCenter::defaultCenter();
    backgroundObserver_ = center.addObserver(platform::ui::kUIApplicationDidEnterBackgroundNotification, nullptr,
                                             [weakSelf](const platform::foundation::Notification&) {
                                                 if (auto self = weakSelf.lock()) self->applicationDidEnterBackground();
                                             });
    foregroundObserver_ = center.addObserver(platform::ui::kUIApplicationWillEnterForegroundNotification, nullptr,
                                             [weakSelf](const platform::foundation::Notification&) {
                                                 if (auto self = weakSelf.lock()) self->applicationWillEnterForeground();
                                             });
}

// ---- Downloads ----

std::shared_ptr<SPXZipDownloadOperation> SPXManualDownloadManager::makeOperation(const std::optional<URL>& url,
                                                                                  std::int64_t resId,
                                                                                  const Context& context) {
    auto operation = std::make_shared<SPXZipDownloadOperation>();
    operation->setResId(resId);
    operation->setContext(context);
    operation->setRetryCount(0);
    operation->setAutoRetryAfterWakeup(false);
    operation->setTimeoutInterval(60.0);
    operation->setDelegate(std::static_pointer_cast<SPXManualDownloadManager>(shared_from_this()));
    // Without a URL the operation is still built and returned, only with no request set.
    if (url) {
        platform::net::URLRequest request(*url);
        // The same limit that unzip applies to the unpacked size, here applied to the body
        // received.
        request.setMaximumResponseBytes(kMaximumPackageBytes);
        request.setTimeoutInterval(60.0);
        request.setAllowsCellularAccess(true);
        // The body as stored, uncompressed, so its size is the announced length. (An empty
        // value means the same to a server, but the request type treats "" as removing the field,
        // and the transport would then offer gzip.)
        request.setValue_forHTTPHeaderField("identity", "Accept-Encoding");
        operation->setRequest(std::move(request));
    }
    operation->setUsesTempFile(true);
    std::weak_ptr<SPXManualDownloadManager> weakSelf =
        std::static_pointer_cast<SPXManualDownloadManager>(shared_from_this());
    // Runs for each operation that ends, so the last one to finish gives back the background task.
    operation->setCompletionBlock([weakSelf] {
        if (auto self = weakSelf.lock()) self->queueMayHaveEmptied();
    });
    return operation;
}

void SPXManualDownloadManager::startDownloading_resId_withContext(const std::optional<URL>& url, std::int64_t resId,
                                                                  const Context& context) {
    auto operation = makeOperation(url, resId, context);
    // The kind's hook comes before the status post, so a record it changes is already up to date
    // when observers react to status 1.
    willStartDownloading(resId);
    postDownloadStatusNotification_status_error(resId, SPXZipDownloadStatusDownloading, std::nullopt);
    // "Download Retry" starts the bar again from 0: posted before the operation is queued, since
    // the transfer posts its progress from its own thread and would otherwise run ahead of it.
    if (restartsFromZero_.erase(resId) > 0) postDownloadProgressNotification_progressPercentage(resId, 0.0f);
    enqueue(operation);
}

// A pending retry can be in two states, and each step covers one. If its delay is already running,
// the delayed call is cancelled by its key; if its first turn on the main loop has not come yet,
// the missing retryDue_ entry makes that turn return. Dropping the retryList_ mark as well means
// the set's next failure gets an automatic retry again instead of the question.
void SPXManualDownloadManager::dropRetry(std::int64_t resId) {
    RunLoop::main().cancelPreviousPerformRequests(this, retrySelector(resId));
    std::lock_guard lock(lock_);
    retryDue_.erase(resId);
    retryList_.erase(resId);
}

void SPXManualDownloadManager::cancelFirstOperation(std::int64_t resId) {
    for (const auto& queued : downloadQueue_->operations()) {
        auto operation = std::dynamic_pointer_cast<SPXZipDownloadOperation>(queued);
        // Operations already cancelled but still listed are passed over, so with the same set
        // queued twice a second cancel reaches the second operation. Only one operation is
        // cancelled per call.
        if (operation && operation->resId() == resId && !operation->isCancelled()) {
            operation->cancel();
            break;
        }
    }
}

void SPXManualDownloadManager::removeProgress(std::int64_t resId) {
    std::lock_guard lock(lock_);
    progress_.erase(resId);
}

// The order matters: the retry goes first so that it cannot start the set again, and the kind
// resets its record before reportedStatus reads it, so the posted status is the one after the
// cancel. The operation itself may end later on its own thread; completeDownload then sees the
// cancel and posts the status once more.
void SPXManualDownloadManager::cancelDownloading_withContext(std::int64_t resId, const Context&) {
    dropRetry(resId);
    cancelFirstOperation(resId);
    willCancelDownloading(resId);
    postDownloadStatusNotification_status_error(resId, reportedStatus(resId), std::nullopt);
    removeProgress(resId);
}

bool SPXManualDownloadManager::isWorking() const {
    const auto operations = downloadQueue_->operations();
    // Operations that wait, run, or were cancelled but have not ended yet all count as work. A
    // retry still waiting for its delay is not in the queue and does not count.
    return std::any_of(operations.begin(), operations.end(), [](const auto& operation) {
        return !operation->isFinished();
    });
}

std::map<std::int64_t, float> SPXManualDownloadManager::downloadProgressDict() const {
    std::lock_guard lock(lock_);
    return progress_;
}

// Nothing means that no progress is recorded for the set, which differs from a recorded 0.0.
std::optional<float> SPXManualDownloadManager::downloadProgress(std::int64_t resId) const {
    std::lock_guard lock(lock_);
    const auto found = progress_.find(resId);
    if (found == progress_.end()) return std::nullopt;
    return found->second;
}

bool SPXManualDownloadManager::isInRetryList(std::int64_t resId) const {
    std::lock_guard lock(lock_);
    return retryList_.count(resId) > 0;
}

// ---- Notifications ----

void SPXManualDownloadManager::postDownloadProgressNotification_progressPercentage(std::int64_t resId,
                                                                                   float percentage) {
    percentage = std::max(percentage, 0.0f);
    // Posted before lock_ is taken: an observer that asks for downloadProgress during the post
    // would otherwise wait for a lock its own thread holds. Such an observer still reads the table
    // as it was before this value.
    NotificationCenter::defaultCenter().post(progressNotificationName(), nullptr,
                                             Dictionary{{kSPXPercentageKey, Value(percentage)},
                                                        {idKey(), Value(static_cast<std::int64_t>(resId))}});
    std::lock_guard lock(lock_);
    auto found = progress_.find(resId);
    // The table only rises while the notification carries the value as given. After a failed
    // attempt that reached 0.9, a retry posting 0.1 sends 0.1 but leaves 0.9 in the table until
    // removeProgress clears the entry.
    if (found == progress_.end() || percentage > found->second) progress_[resId] = percentage;
}

void SPXManualDownloadManager::postDownloadStatusNotification_status_error(std::int64_t resId, int status,
                                                                           const std::optional<Error>& error) {
    Dictionary userInfo{{idKey(), Value(static_cast<std::int64_t>(resId))}, {kSPXStatusKey, Value(status)}};
    // The error key is present only when there is an error, so observers can tell a failure from a
    // plain status 0 by it. The error travels as a dictionary of its domain, code and description.
    if (error)
        userInfo[kSPXErrorKey] = Value(Dictionary{{"domain", Value(error->domain)},
                                                  {"code", Value(static_cast<std::int64_t>(error->code))},
                                                  {"description", Value(error->localizedDescription())}});
    // Called last, so a kind can add its own entries or replace the common ones.
    addStatusUserInfo(userInfo);
    NotificationCenter::defaultCenter().post(statusNotificationName(), nullptr, std::move(userInfo));
}

void SPXManualDownloadManager::operation_didReceivedDataPercentage(SPXZipDownloadOperation& operation,
                                                                   float percentage) {
    // A cancel posts the set's status and forgets its progress on the main thread while the
    // transfer may still be receiving on its own: a cancelled transfer's progress would come after
    // the cancel's status and put the forgotten progress back.
    if (operation.isCancelled()) return;
    // The transfer fills the first nine tenths of the bar: half the bytes give 0.45 and all of
    // them 0.9. The rest is left for unpacking and installing, after which completeDownload posts
    // 1.0.
    postDownloadProgressNotification_progressPercentage(operation.resId(), percentage * 0.9f);
}

void SPXManualDownloadManager::operation_didFinishLoadingData_filePath_error(
    SPXZipDownloadOperation& operation, const std::optional<Data>& data, const std::optional<std::string>& filePath,
    const std::optional<Error>& error) {
    completeDownload(operation, data, filePath, error);
}

// ---- Completion ----

void SPXManualDownloadManager::completeDownload(SPXZipDownloadOperation& operation, const std::optional<Data>& data,
                                                const std::optional<std::string>& filePath,
                                                const std::optional<Error>& error) {
    const std::int64_t resId = operation.resId();
    const Context context = operation.context();
    const std::string method = "-[" + logName() + " operation:didFinishLoadingData:filePath:error:]";
    // The ending of a cancelled download: the record is reset, saved and reported, but neither a
    // retry nor the question follows, because the user did not ask for another attempt.
    auto cancelled = [&] {
        markRecord_downloaded_downloading(resId, false, false);
        saveStateStore();
        postDownloadStatusNotification_status_error(resId, reportedStatus(resId), std::nullopt);
    };
    // A cancel is looked at before the error, so an error that the transfer reports because it was
    // cancelled does not count as a failure.
    if (operation.isCancelled()) return cancelled();

    bool succeeded = false;
    bool askAtOnce = false;
    std::optional<Error> reported = error;
    if (error) {
        platform::foundation::log(method + " - " + error->localizedDescription());
        markRecord_downloaded_downloading(resId, false, false);
    } else {
        // payload tells a download that delivered neither a file nor any bytes from one that would
        // not unpack. Both end as failures with the same retry; only the log line differs.
        bool unpacked = false;
        bool payload = true;
        if (filePath)
            unpacked = unzipArchive_fromZipFilePath(resId, *filePath, context);
        else if (data && !data->empty())
            unpacked = unzipArchive_data(resId, *data, context);
        else
            payload = false;
        if (!payload) {
            platform::foundation::log(method + " - Downloaded invalid data");
            markRecord_downloaded_downloading(resId, false, false);
        } else if (operation.isCancelled()) {
            // Files installed by then stay in the caches.
            return cancelled();
        } else if (unpacked) {
            // The record is marked downloaded before the two hooks below run, so they find it in
            // that state. If either one refuses the set, the mark is taken back before the state
            // is saved.
            markRecord_downloaded_downloading(resId, true, false);
            succeeded = didInstall_context(resId, context);
            if (succeeded) {
                // The bar reaches its end and the entry is then forgotten, so the table lists sets
                // in progress and not installed ones. This comes before verifyInstall_context, so
                // a set refused there has already shown 1.0.
                postDownloadProgressNotification_progressPercentage(resId, 1.0f);
                removeProgress(resId);
                if (auto refused = verifyInstall_context(resId, context)) {
                    succeeded = false;
                    // Fetching the same package again would not change a refusal by the last
                    // check, so the automatic retry is skipped and the user is asked directly.
                    askAtOnce = true;
                    reported = std::move(refused);
                    markRecord_downloaded_downloading(resId, false, false);
                }
            } else {
                markRecord_downloaded_downloading(resId, false, false);
            }
        } else {
            platform::foundation::log(method + " - unzipArchive failure");
            markRecord_downloaded_downloading(resId, false, false);
        }
    }
    // Saved after the outcome is marked and before it is posted, so the stored state already
    // agrees with the status observers receive.
    saveStateStore();
    postDownloadStatusNotification_status_error(resId, reportedStatus(resId), reported);
    if (succeeded) return;  // the retry mark stays: a later failure asks at once

    bool askNow = false;
    {
        std::lock_guard lock(lock_);
        // The erase stands first so that it also runs when askAtOnce is set; the other way round,
        // the short-circuit would leave an old mark behind. Example: the first failure finds no
        // mark, inserts it and schedules a retry; the second finds it, removes it and asks. If the
        // user chooses to try again, the count starts over and the next failure is retried
        // automatically.
        askNow = retryList_.erase(resId) > 0 || askAtOnce;
        if (!askNow) {
            retryList_.insert(resId);
            retryDue_.insert(resId);
        }
    }
    if (askNow) {
        showDownloadFailureAlert_context(resId, context);
        return;
    }
    // Observers get two statuses for a failure that will be retried: the 0 posted above, with its
    // error, and then this 1 for the attempt that is coming.
    markRecord_downloaded_downloading(resId, false, true);
    postDownloadStatusNotification_status_error(resId, SPXZipDownloadStatusDownloading, std::nullopt);
    scheduleRetry(resId, context);
}

void SPXManualDownloadManager::scheduleRetry(std::int64_t resId, const Context& context) {
    std::weak_ptr<SPXManualDownloadManager> weakSelf =
        std::static_pointer_cast<SPXManualDownloadManager>(shared_from_this());
    const double delay = retryDelay_;
    // Completion runs on the download thread, so the delayed call is registered from a turn of the
    // main loop, where dropRetry also cancels it. The delay is read beforehand, so a later change
    // does not affect a retry already scheduled.
    RunLoop::main().post([weakSelf, resId, context, delay] {
        auto self = weakSelf.lock();
        if (!self) return;
        {
            // A cancel that came before this turn already dropped the retry.
            std::lock_guard lock(self->lock_);
            if (!self->retryDue_.count(resId)) return;
        }
        // Registered under the manager and the set's key, so both dropRetry and the destructor can
        // withdraw it.
        RunLoop::main().performAfterDelay(
            self.get(), retrySelector(resId),
            [weakSelf, resId, context] {
                auto again = weakSelf.lock();
                if (!again) return;
                {
                    std::lock_guard lock(again->lock_);
                    // The erase both checks and claims the retry: whoever removes the entry first
                    // decides, so a retry runs at most once and a dropped one does not run. The
                    // lock is released before retry_context, which may start a download.
                    if (!again->retryDue_.erase(resId)) return;
                }
                again->retry_context(resId, context);
            },
            delay);
    });
}

// Observers were told status 1 when the retry was scheduled; the 0 posted here takes that back,
// since no operation will follow to report an outcome.
void SPXManualDownloadManager::giveUpRetry(std::int64_t resId, const std::string& why) {
    platform::foundation::log("-[" + logName() + " retry:] - " + why);
    markRecord_downloaded_downloading(resId, false, false);
    postDownloadStatusNotification_status_error(resId, SPXZipDownloadStatusNone, std::nullopt);
}

void SPXManualDownloadManager::postCancelNotification(std::int64_t resId) {
    NotificationCenter::defaultCenter().post(cancelNotificationName(), nullptr,
                                             Dictionary{{idKey(), Value(static_cast<std::int64_t>(resId))}});
}

// Can be called from the download thread; the question is built and shown in a turn of the main
// loop. The retry mark has been removed by then, and the record already says not downloaded, so
// giving up only has to clear the progress and tell observers.
void SPXManualDownloadManager::showDownloadFailureAlert_context(std::int64_t resId, const Context& context) {
    std::weak_ptr<SPXManualDownloadManager> weakSelf =
        std::static_pointer_cast<SPXManualDownloadManager>(shared_from_this());
    RunLoop::main().post([weakSelf, resId, context] {
        auto self = weakSelf.lock();
        if (!self) return;
        const FailureQuestion question = self->failureQuestion_context(resId, context);
        const std::string message = platform::foundation::stringWithFormatArguments(
            SPXLocalizedString(question.messageKey), {Value(question.name)});
        const bool chinese = SPXSettings::getQBLanguageCode() == "zh-Hans";
        const std::string areaId = question.areaId;
        auto alert = SPXCustomAlertView::init();
        alert->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
            message, SPXLocalizedString(chinese ? "Close" : "Cancel"),
            [weakSelf, resId, areaId] {
                // The click is counted before the manager is looked up, so it is recorded even if
                // the manager is gone.
                TapsyTracker::didClickWithAreaId_action(areaId, std::string("backbutton"));
                auto manager = weakSelf.lock();
                if (!manager) return;
                manager->removeProgress(resId);
                manager->postCancelNotification(resId);
            },
            SPXLocalizedString("Download Retry"),
            [weakSelf, resId, context, areaId] {
                TapsyTracker::didClickWithAreaId_action(areaId, std::string("okbutton"));
                auto manager = weakSelf.lock();
                if (!manager) return;
                // The mark has to be set before retry_context, because a start made inside it
                // takes the mark and posts progress 0 ahead of its transfer. In that case the
                // erase below finds nothing and 0 is not posted twice.
                manager->restartsFromZero_.insert(resId);
                manager->retry_context(resId, context);
                // A retry that started nothing (no record to start from) still shows the bar at 0.
                if (manager->restartsFromZero_.erase(resId) > 0)
                    manager->postDownloadProgressNotification_progressPercentage(resId, 0.0f);
            },
            true);
    });
}

// ---- Unpacking and installing ----

std::optional<std::string> SPXManualDownloadManager::tempFileName(std::int64_t) {
    // A kind has to override this. With the base version temporaryZipPath has no path to give, and
    // each package fails to unpack.
    platform::foundation::log("tempFileName - This shouldn't be called");
    return std::nullopt;
}

std::optional<std::string> SPXManualDownloadManager::temporaryZipPath(std::int64_t resId) {
    const auto name = tempFileName(resId);
    if (!name) return std::nullopt;
    return (fs::path(platform::foundation::Sandbox::current().tmp()) / *name).string();
}

// Writes the bytes to the set's temporary zip path and goes on as for a file. The path is then
// already the right one, so nothing is moved; if the write left no file, unzip reports the
// failure.
bool SPXManualDownloadManager::unzipArchive_data(std::int64_t resId, const Data& data, const Context& context) {
    const auto zipPath = temporaryZipPath(resId);
    if (!zipPath) return false;
    removeTemporaryFiles(*zipPath);
    FileManager::defaultManager().writeDataAtomically(*zipPath, data);
    return unzipArchive_fromZipFilePath(resId, *zipPath, context);
}

// Takes over the downloaded file: it is moved to the set's temporary path, and the zip and its
// unpack folder are removed whether the install succeeded or not. Each step runs only if the one
// before it succeeded, so a package that fails the content check installs nothing.
bool SPXManualDownloadManager::unzipArchive_fromZipFilePath(std::int64_t resId, const std::string& path,
                                                            const Context& context) {
    const auto zipPath = temporaryZipPath(resId);
    if (!zipPath) return false;
    if (path != *zipPath) {
        // Leftovers of an earlier attempt would block the move or mix old files into the new
        // unpack folder.
        removeTemporaryFiles(*zipPath);
        if (!FileManager::defaultManager().moveItemAtPath_toPath(path, *zipPath)) {
            // The file belongs to this method from here on, so a download that cannot be moved is
            // deleted rather than left behind.
            FileManager::defaultManager().removeItemAtPath(path);
            return false;
        }
    }
    bool succeeded = unzip(*zipPath);
    if (succeeded && !holdsSetFiles(unpackFolder(*zipPath), resId, context)) {
        platform::foundation::log(logName() + "::unzip - the package holds none of the set's files");
        succeeded = false;
    }
    if (succeeded) succeeded = cacheFiles_resId(unpackFolder(*zipPath), resId);
    removeTemporaryFiles(*zipPath);
    return succeeded;
}

bool SPXManualDownloadManager::unzip(const std::string& zipPath) {
    auto& files = FileManager::defaultManager();
    if (!files.fileExistsAtPath(zipPath)) {
        platform::foundation::log(logName() + "::unzip - Zip File Not Found");
        return false;
    }
    platform::foundation::ZipArchive archive;
    if (!archive.UnzipOpenFile(zipPath)) {
        platform::foundation::log(logName() + "::UnzipOpenFile - Failed");
        return false;
    }
    // Checked from the sizes the archive declares, before anything is written. It also bounds the
    // doubling below: at most 128 MiB, far from overflowing.
    if (archive.totalDeclaredSize() > kMaximumPackageBytes) {
        platform::foundation::log(logName() + "::UnzipFileTo - Failed: " + std::to_string(archive.totalDeclaredSize()) +
                                  " bytes unpacked, more than a package may hold");
        archive.UnzipCloseFile();
        return false;
    }
    // The unpack folder and the installed copies both need the entries' room.
    const auto system = files.attributesOfFileSystemForPath(fs::path(zipPath).parent_path().string());
    // A package declaring 40 MiB needs 80 MiB free; exactly that much is enough. If the system
    // gives no attributes at all the check is skipped, but attributes without a free size count as
    // 0 bytes free.
    const std::uint64_t needed = archive.totalDeclaredSize() * 2;
    if (system) {
        const auto found = system->find(platform::foundation::kFileSystemFreeSize);
        const std::uint64_t free = found != system->end() ? static_cast<std::uint64_t>(found->second.integerValue()) : 0;
        if (needed > free) {
            platform::foundation::log(logName() + "::UnzipFileTo - Failed: " + std::to_string(needed) +
                                      " bytes needed, " + std::to_string(free) + " free");
            archive.UnzipCloseFile();
            return false;
        }
    }
    const bool extracted = archive.UnzipFileTo(unpackFolder(zipPath), true);
    archive.UnzipCloseFile();
    if (!extracted) platform::foundation::log(logName() + "::UnzipFileTo - Failed: " + archive.lastError());
    return extracted;
}

// One matching file is enough; the package need not hold each name. Nothing from setFileNames lets
// the package pass unchecked, while an empty set matches no file and refuses it. Files in
// subfolders are not looked at, and a folder that cannot be read counts as holding none.
bool SPXManualDownloadManager::holdsSetFiles(const std::string& folder, std::int64_t resId, const Context& context) {
    const auto names = setFileNames(resId, context);
    if (!names) return true;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (it->is_regular_file(ignored) && names->count(it->path().filename().string())) return true;
    }
    return false;
}

// A failed removal is only logged, and callers carry on. It is called both before an unpacking and
// after it, so paths that do not exist are normal and passed over.
void SPXManualDownloadManager::removeTemporaryFiles(const std::string& zipPath) {
    auto& files = FileManager::defaultManager();
    Error error;
    if (files.fileExistsAtPath(zipPath) && !files.removeItemAtPath(zipPath, &error))
        platform::foundation::log("removeTemporaryFiles - failed to remove zipfile [" + std::to_string(error.code) + "]");
    const std::string folder = unpackFolder(zipPath);
    if (files.fileExistsAtPath(folder) && !files.removeItemAtPath(folder, &error))
        platform::foundation::log("removeTemporaryFiles - failed to remove extract directory [" +
                                  std::to_string(error.code) + "]");
}

std::vector<fs::path> SPXManualDownloadManager::unpackedEntries(const std::string& folder, std::error_code& walkError) {
    std::vector<fs::path> entries;
    for (fs::recursive_directory_iterator it(folder, walkError), end; !walkError && it != end; it.increment(walkError))
        entries.push_back(it->path());
    // The walk's own order is unspecified. Sorting makes the install order repeatable and puts a
    // folder before what it contains.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The plain install: each entry with content goes to the kind's cacheFile_data_component. One that
// cannot be stored does not stop the others, but the result is then NO; keys of those that were
// stored still go to restoreFromDelete.
bool SPXManualDownloadManager::cacheFiles_resId(const std::string& folder, std::int64_t resId) {
    std::vector<URL> keys;
    bool stored = true;
    std::error_code walkError;
    const auto entries = unpackedEntries(folder, walkError);
    for (const auto& entry : entries) {
        // The path below the unpack folder with forward slashes on each platform, such as
        // "images/1.png".
        const std::string component = fs::relative(entry, folder).generic_string();
        const auto bytes = FileManager::defaultManager().contentsAtPath(entry.string());
        // Entries that give no bytes are skipped without counting as failures.
        if (!bytes || bytes->empty()) continue;
        if (auto key = cacheFile_data_component(resId, *bytes, component))
            keys.push_back(*key);
        else
            stored = false;
    }
    restoreFromDelete(keys);
    return stored && !walkError;
}

bool SPXManualDownloadManager::cacheFilesInDiskCache(const std::string& folder, std::int64_t resId,
                                                     const std::string& scope, const std::string& method) {
    auto cache = TQDiskCache::sharedDiskCache();
    cache->addScope(scope);
    std::error_code walkError;
    const auto entries = unpackedEntries(folder, walkError);
    std::vector<URL> urls;
    bool stored = !walkError;
    for (const auto& entry : entries) {
        // An entry's URL is collected below even if its file is empty or was not stored, so
        // restoreFromDelete gets the whole package here and not only the stored files, unlike in
        // cacheFiles_resId.
        const auto url = entryURL(resId, fs::relative(entry, folder).generic_string());
        std::error_code ignored;
        if (!fs::is_directory(entry, ignored)) {
            const auto bytes = FileManager::defaultManager().contentsAtPath(entry.string());
            if (bytes && !bytes->empty() && !cache->setDataDeferred_forRemoteURL_scope(bytes, url, scope)) {
                platform::foundation::log("-[" + logName() + " " + method + "] - not stored: " + entry.string());
                stored = false;
            }
        }
        if (url) urls.push_back(*url);
    }
    // The package's files were written without a flush each: one flush makes them all durable
    // before the set is reported installed.
    if (!cache->syncScope(scope)) stored = false;
    restoreFromDelete(urls);
    return stored;
}

std::optional<URL> SPXManualDownloadManager::packageEntryURL(const std::string& kind, std::int64_t resId,
                                                             const std::string& path) {
    // For set 42 and the entry "images/1.png" this gives "<base>/<kind>/42/images/1.png".
    // Installed files are found again by this URL, so changing its form would orphan sets already
    // in the cache.
    return URL::URLWithString(SPXClient::getBaseResURL() + "/" + kind + "/" + std::to_string(resId) + "/" + path);
}

platform::foundation::Date SPXManualDownloadManager::useValidDateAfterDays(unsigned days) {
    if (days == 0) return NSDateStampDownload::unlimitedDate();
    const platform::foundation::Calendar calendar("gregorian");
    // With 7 days on 3 May, 10 May is handed to the date helper. The day comes from SPXDecoClock
    // and not straight from the system clock, and calendar days are added rather than multiples of
    // 24 hours.
    const auto later = calendar.dateByAddingUnit(platform::foundation::CalendarUnit::Day, static_cast<int>(days),
                                                 SPXDecoClock::now());
    return NSDateStampDownload::calculateTomorrowMidnight_date(calendar, later);
}

std::optional<URL> SPXManualDownloadManager::cacheFile_data_component(std::int64_t, const Data&, const std::string&) {
    // Returning nothing makes cacheFiles_resId report a failure, so a kind overrides either this
    // method or cacheFiles_resId as a whole.
    platform::foundation::log("cacheFile - This shouldn't be called");
    return std::nullopt;
}

// ---- Background ----

void SPXManualDownloadManager::applicationDidEnterBackground() {
    // Without work there is nothing to keep the application running for.
    if (!isWorking()) return;
    std::weak_ptr<SPXManualDownloadManager> weakSelf =
        std::static_pointer_cast<SPXManualDownloadManager>(shared_from_this());
    std::lock_guard lock(lock_);
    // At most one task is held; starting a second would overwrite the first id, which could then
    // no longer be ended.
    if (taskID_ != platform::ui::kBackgroundTaskInvalid) return;
    const std::string name = logName();
    // The handler takes lock_ itself, through backgroundTaskIdentifier and endBackgroundTask, so
    // it relies on running after this method has released it.
    taskID_ = platform::ui::Application::sharedApplication().beginBackgroundTaskWithExpirationHandler([weakSelf, name] {
        auto self = weakSelf.lock();
        if (!self) return;
        platform::foundation::log("-[" + name + " applicationDidEnterBackground:]_block_invoke - ExpirationHandler : bgTask[" +
                                  std::to_string(self->backgroundTaskIdentifier()) + "]");
        self->endBackgroundTask();
    });
    // The queue may have emptied between the check and the task.
    if (!isWorking()) {
        // A completion block that ran before the id was stored found nothing to end, and no later
        // one would come. The task is ended directly because endBackgroundTask would lock lock_
        // again; isWorking only reads the queue and can be called under the lock.
        platform::ui::Application::sharedApplication().endBackgroundTask(taskID_);
        taskID_ = platform::ui::kBackgroundTaskInvalid;
    }
}

void SPXManualDownloadManager::applicationWillEnterForeground() { endBackgroundTask(); }

// With two downloads queued, the first completion still finds work and keeps the task; the second
// one ends it.
void SPXManualDownloadManager::queueMayHaveEmptied() {
    // The finished operation may still be listed for a moment; isWorking skips finished ones.
    if (!isWorking()) endBackgroundTask();
}

void SPXManualDownloadManager::endBackgroundTask() {
    platform::ui::BackgroundTaskIdentifier task = platform::ui::kBackgroundTaskInvalid;
    {
        std::lock_guard lock(lock_);
        // The foreground notification, the expiration handler, the last completion and the
        // destructor can all get here. Swapping the id out under the lock lets just one of them
        // see it, so a task is ended once; the call to the application is made after the lock is
        // released.
        std::swap(task, taskID_);
    }
    if (task != platform::ui::kBackgroundTaskInvalid) platform::ui::Application::sharedApplication().endBackgroundTask(task);
}

platform::ui::BackgroundTaskIdentifier SPXManualDownloadManager::backgroundTaskIdentifier() const {
    std::lock_guard lock(lock_);
    return taskID_;
}
