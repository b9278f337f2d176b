// SPXManualPackDownloadManager: what the frame and stamp set managers share: one set's package at
// a time, its progress kept in the set's section state (downloading while queued or running;
// status 2 once installed), the item count and validity recorded at install, and the automatic
// retry started again from the set's catalogue detail. Each manager says where its states and
// details live.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "store/SPXManualDownloadManager.h"

class SPXStampSectionState;

class SPXManualPackDownloadManager : public SPXManualDownloadManager {
public:
    void startDownload_resId(const std::optional<platform::foundation::URL>& url, std::int64_t sectionId);
    void cancelDownload(std::int64_t sectionId);
    // Starts the set again from its catalogue detail (the automatic retry); without a detail or a
    // package address the retry gives up and the set stays not downloaded.
    void retry(std::int64_t sectionId);
    void showDownloadFailureAlert(std::int64_t sectionId) { showDownloadFailureAlert_context(sectionId, nullptr); }

    void willStartDownloading(std::int64_t sectionId) override;
    // An installed set keeps its status (its files are in the cache); any other goes back to not
    // downloaded.
    void willCancelDownloading(std::int64_t sectionId) override;

protected:
    // What the manager needs of a set's catalogue detail.
    struct PackDetail {
        std::optional<platform::foundation::URL> packageURL;
        int itemCount = 0;
        unsigned availableDays = 0;
        std::optional<std::string> name;
    };

    // The set's section state (made when missing) and its catalogue detail, if known.
    virtual std::shared_ptr<SPXStampSectionState> packState(std::int64_t sectionId) = 0;
    virtual std::optional<PackDetail> packDetail(std::int64_t sectionId) = 0;

    void markRecord_downloaded_downloading(std::int64_t resId, bool downloaded, bool downloading) override;
    int reportedStatus(std::int64_t resId) override;
    bool didInstall_context(std::int64_t resId, const Context& context) override;
    void retry_context(std::int64_t resId, const Context& context) override { (void)context; retry(resId); }
    // The failure alert's question: the message key and log area given, the set's name.
    FailureQuestion failureQuestion(std::int64_t resId, const char* messageKey, const char* areaId);
};
