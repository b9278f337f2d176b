// SPXManualDownloadManager: what the item package managers (stamp, frame and font sets) share:
// a serial download queue, the retry list, the progress table, the background task held while
// downloads run in the background, unpacking and installing a package, the completion procedure
// with its one automatic retry and the failure question, and the progress and status
// notifications. Each kind derives from it and supplies its state store, install target, texts
// and notification names through the hooks below.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dispatch/OperationQueue.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Application.h"
#include "store/SPXStoreNotifications.h"
#include "store/SPXZipDownloadOperation.h"

// Download status of a set: 0 and 2 are stored, 1 only travels in status notifications (queued,
// or an automatic retry scheduled).
enum SPXSectionDownloadStatusValue : int {
    SPXZipDownloadStatusNone = 0,
    SPXZipDownloadStatusDownloading = 1,
    SPXZipDownloadStatusDownloaded = 2,
};

// Rules beyond the package format:
// - Unpacking refuses a package with an unsafe entry (absolute path, "..", backslash, NUL, drive,
//   link or special file) or with two entries for one path before anything is written, one
//   whose entries' declared sizes add up to more than kMaximumPackageBytes, and one whose
//   declared sizes, twice over (unpack folder and installed copies), exceed the free space; an
//   entry that inflates to another size than it declared leaves nothing unpacked. The download
//   itself stops at kMaximumPackageBytes. A cache file that cannot be written fails the install
//   (files stored until then stay).
// - A package holding none of the files the set's catalogue names (setFileNames) is refused
//   before anything is installed, as any other bad package: status 0, the automatic retry, then
//   the question. A set the catalogue does not describe cannot be checked and is installed.
// - Every attempt fetches the package from its start; no transfer is resumed.
// - The progress table keeps the highest value posted per set; nothing negative is posted.
// - Threads: start, cancel, the retry and the question run on the main thread; the completion
//   procedure (unpacking, installing, state saves, most notifications) on the download thread.
//   The retry list, the due retries and the progress table are guarded by one lock.
// Tests: tests/store/SPXManualStampDownloadManagerTest.cpp
class SPXManualDownloadManager : public platform::foundation::Object, public SPXZipDownloadDelegate {
public:
    using Context = std::shared_ptr<platform::foundation::Object>;

    SPXManualDownloadManager();
    ~SPXManualDownloadManager() override;
    std::string className() const override { return "SPXManualDownloadManager"; }

    // ---- Downloads ----
    // Queues one download and posts status 1 (nothing checks whether the set is queued already).
    void startDownloading_resId_withContext(const std::optional<platform::foundation::URL>& url, std::int64_t resId,
                                            const Context& context);
    // Drops a due retry and the retry mark, cancels the set's first operation, resets the record
    // (willCancelDownloading), posts the status it then reports and forgets the set's progress.
    void cancelDownloading_withContext(std::int64_t resId, const Context& context);
    // YES while the queue holds an operation that has not finished.
    bool isWorking() const;
    std::map<std::int64_t, float> downloadProgressDict() const;
    std::optional<float> downloadProgress(std::int64_t resId) const;
    bool isInRetryList(std::int64_t resId) const;
    const std::shared_ptr<platform::dispatch::OperationQueue>& downloadQueue() const { return downloadQueue_; }

    // ---- Hooks of the kinds ----
    virtual std::optional<std::string> tempFileName(std::int64_t resId);
    // Installs the unpack folder; NO when a file could not be stored.
    virtual bool cacheFiles_resId(const std::string& folder, std::int64_t resId);
    virtual std::optional<platform::foundation::URL> cacheFile_data_component(std::int64_t resId,
                                                                              const platform::foundation::Data& data,
                                                                              const std::string& component);
    virtual void restoreFromDelete(const std::vector<platform::foundation::URL>& keys) { (void)keys; }
    virtual void willStartDownloading(std::int64_t resId) { (void)resId; }
    virtual void willCancelDownloading(std::int64_t resId) { (void)resId; }
    virtual void postDownloadProgressNotification_progressPercentage(std::int64_t resId, float percentage);
    virtual void postDownloadStatusNotification_status_error(std::int64_t resId, int status,
                                                             const std::optional<platform::foundation::Error>& error);

    // ---- SPXZipDownloadDelegate ----
    void operation_didReceivedDataPercentage(SPXZipDownloadOperation& operation, float percentage) override;
    void operation_didFinishLoadingData_filePath_error(SPXZipDownloadOperation& operation,
                                                       const std::optional<platform::foundation::Data>& data,
                                                       const std::optional<std::string>& filePath,
                                                       const std::optional<platform::foundation::Error>& error) override;

    // ---- Unpacking ----
    // The largest package taken, downloaded and unpacked alike: a set of a few dozen full-size
    // images or one large CJK font stays well below it (docs/checks.md).
    static constexpr std::uint64_t kMaximumPackageBytes = 64ull << 20;
    // context: the download's context, for setFileNames.
    bool unzipArchive_data(std::int64_t resId, const platform::foundation::Data& data, const Context& context = nullptr);
    bool unzipArchive_fromZipFilePath(std::int64_t resId, const std::string& path, const Context& context = nullptr);
    bool unzip(const std::string& zipPath);
    void removeTemporaryFiles(const std::string& zipPath);
    // The temporary zip path of a set: the temporary folder and tempFileName.
    std::optional<std::string> temporaryZipPath(std::int64_t resId);

    // ---- Background ----
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    platform::ui::BackgroundTaskIdentifier backgroundTaskIdentifier() const;

protected:
    // Registers for the application's background and foreground notifications; run once after
    // construction (it hands out weak references to itself).
    void registerApplicationObservers();
    // Algorithm of every start: the request (60 s, identity encoding), the operation (no
    // restarts, no suspension, 60 s of silence, temporary file). makeOperation builds it;
    // enqueue adds it to the queue, after the start's status 1 was posted, so that a download
    // failing at once cannot report its 0 before the 1.
    std::shared_ptr<SPXZipDownloadOperation> makeOperation(const std::optional<platform::foundation::URL>& url,
                                                           std::int64_t resId, const Context& context);
    void enqueue(const std::shared_ptr<SPXZipDownloadOperation>& operation) { downloadQueue_->addOperation(operation); }
    // Cancels the first queued or running operation of the set.
    void cancelFirstOperation(std::int64_t resId);
    // Drops a due retry and the retry mark.
    void dropRetry(std::int64_t resId);
    void removeProgress(std::int64_t resId);
    // The completion procedure, shared by every kind.
    void completeDownload(SPXZipDownloadOperation& operation, const std::optional<platform::foundation::Data>& data,
                          const std::optional<std::string>& filePath,
                          const std::optional<platform::foundation::Error>& error);

    // ---- What each kind supplies to the completion procedure ----
    // The name that begins the log lines ("SPXManualStampDownloadManager").
    virtual std::string logName() const { return className(); }
    // Marks the set's record (made when missing).
    virtual void markRecord_downloaded_downloading(std::int64_t resId, bool downloaded, bool downloading) {
        (void)resId, (void)downloaded, (void)downloading;
    }
    // The status the record reports (2 downloaded, else 0).
    virtual int reportedStatus(std::int64_t resId) { (void)resId; return SPXZipDownloadStatusNone; }
    virtual void saveStateStore() {}
    // The names of the files the set's catalogue names (the last components of their URLs), which
    // a package carries at its top level; nothing when the catalogue does not describe the set.
    virtual std::optional<std::set<std::string>> setFileNames(std::int64_t resId, const Context& context) {
        (void)resId, (void)context;
        return std::nullopt;
    }
    // After a successful unpacking: item count, valid-until; NO turns it into a failure.
    virtual bool didInstall_context(std::int64_t resId, const Context& context) { (void)resId, (void)context; return true; }
    // After the install was counted (progress 1.0 posted): a last check of what was installed.
    // An error turns it into a failure reported with that error, and the failure question comes
    // at once, without the automatic retry (a font the system refuses).
    virtual std::optional<platform::foundation::Error> verifyInstall_context(std::int64_t resId, const Context& context) {
        (void)resId, (void)context;
        return std::nullopt;
    }
    // The automatic retry and "Download Retry": starts again from the catalogue record.
    virtual void retry_context(std::int64_t resId, const Context& context) { (void)resId, (void)context; }
    struct FailureQuestion {
        std::string messageKey;  // a format with the set's name
        std::string name;
        std::string areaId;
    };
    virtual FailureQuestion failureQuestion_context(std::int64_t resId, const Context& context) {
        (void)resId, (void)context;
        return {};
    }
    // The kind's cancel notification (the user gave a failed set up): cancelNotificationName with
    // the id under idKey.
    virtual void postCancelNotification(std::int64_t resId);
    // Shows the failure question (main queue).
    void showDownloadFailureAlert_context(std::int64_t resId, const Context& context);
public:
    // Seconds before the automatic retry (10; tests on the real clock shorten it: a manual clock
    // would also run the transfer's 60 s inactivity time-out at once).
    static constexpr double kRetryDelay = 10.0;
    double retryDelay() const { return retryDelay_; }
    void setRetryDelayForTesting(double seconds) { retryDelay_ = seconds; }

protected:

    // Progress and status notification names and keys of the kind.
    virtual const char* progressNotificationName() const { return ZipChangeDownloadProgressNotification; }
    virtual const char* statusNotificationName() const { return ZipChangeDownloadStatusNotification; }
    virtual const char* idKey() const { return kSPXSectionIdKey; }
    virtual void addStatusUserInfo(platform::foundation::Dictionary& userInfo) const { (void)userInfo; }
    virtual const char* cancelNotificationName() const { return ZipDownloadCancelNotification; }

    // ---- Helpers of the kinds ----
    // "<base>/<kind>/<id>/<path>": where an entry of a package is installed.
    static std::optional<platform::foundation::URL> packageEntryURL(const std::string& kind, std::int64_t resId,
                                                                    const std::string& path);
    // The URL an entry of the set's package is installed under (installURL of the kind).
    virtual std::optional<platform::foundation::URL> entryURL(std::int64_t resId, const std::string& path) const {
        (void)resId, (void)path;
        return std::nullopt;
    }
    // Every entry below the unpack folder (files and folders), sorted; walkError tells whether
    // the walk stopped early.
    static std::vector<std::filesystem::path> unpackedEntries(const std::string& folder, std::error_code& walkError);
    // Installs the unpack folder into the disk cache's scope under entryURL (without a flush per
    // file, one for the scope at the end) and hands every entry's URL, folders too, to
    // restoreFromDelete; NO when a file could not be stored. method names the log lines.
    bool cacheFilesInDiskCache(const std::string& folder, std::int64_t resId, const std::string& scope,
                               const std::string& method);
    // The last day an installed set may be used: 23:59:59 of the day `days` from now, or the
    // unlimited date for 0.
    static platform::foundation::Date useValidDateAfterDays(unsigned days);
    // A retry with nothing to start from: logs why, and the set stays not downloaded.
    void giveUpRetry(std::int64_t resId, const std::string& why);

private:
    void scheduleRetry(std::int64_t resId, const Context& context);
    void endBackgroundTask();
    void queueMayHaveEmptied();
    // YES when the unpack folder holds at its top level a file the set's catalogue names, or when
    // the catalogue names none.
    bool holdsSetFiles(const std::string& folder, std::int64_t resId, const Context& context);
    bool cancelledDuringUnpacking(const SPXZipDownloadOperation& operation) const { return operation.isCancelled(); }

    std::shared_ptr<platform::dispatch::OperationQueue> downloadQueue_;
    double retryDelay_ = kRetryDelay;
    mutable std::mutex lock_;
    std::set<std::int64_t> retryList_;
    std::set<std::int64_t> retryDue_;
    std::map<std::int64_t, float> progress_;
    // Sets whose next start follows "Download Retry" and posts progress 0 before its transfer
    // begins (main thread).
    std::set<std::int64_t> restartsFromZero_;
    platform::ui::BackgroundTaskIdentifier taskID_ = platform::ui::kBackgroundTaskInvalid;
    platform::foundation::ObserverToken backgroundObserver_;
    platform::foundation::ObserverToken foregroundObserver_;
};
