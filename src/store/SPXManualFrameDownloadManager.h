// SPXManualFrameDownloadManager: downloads and installs the package of one frame set at a time:
// its part images land in the disk cache (scope "TQURLImage/Frame") under the URLs by which the
// frame catalogue names them, and the set's frame section state records the outcome.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "store/SPXManualDownloadManager.h"

// The package "<base>/frame/<id>/<id>_<version>.zip" is unpacked from "frame_<id>.zip"; entries
// are installed as "<base>/frame/<id>/<relative path>". Status notifications carry "ProductType"
// "Frame". A cancel resets a queued, running or retry-due set; an installed set keeps status 2.
// Tests: tests/store/SPXManualFrameDownloadManagerTest.cpp
class SPXManualFrameDownloadManager : public SPXManualDownloadManager {
public:
    static std::shared_ptr<SPXManualFrameDownloadManager> defaultManager();
    static void resetForTesting();
    static std::shared_ptr<SPXManualFrameDownloadManager> make();

    std::string className() const override { return "SPXManualFrameDownloadManager"; }
    bool isLiveFrameMode() const { return isLiveFrameMode_; }
    void setIsLiveFrameMode(bool flag) { isLiveFrameMode_ = flag; }

    void startDownload_resId(const std::optional<platform::foundation::URL>& url, std::int64_t sectionId);
    void cancelDownload(std::int64_t sectionId);
    void retry(std::int64_t sectionId);
    void showDownloadFailureAlert(std::int64_t sectionId) { showDownloadFailureAlert_context(sectionId, nullptr); }

    std::optional<std::string> tempFileName(std::int64_t sectionId) override;
    bool cacheFiles_resId(const std::string& folder, std::int64_t resId) override;
    void restoreFromDelete(const std::vector<platform::foundation::URL>& keys) override;
    void willStartDownloading(std::int64_t sectionId) override;
    void willCancelDownloading(std::int64_t sectionId) override;

    static std::optional<platform::foundation::URL> installURL(std::int64_t sectionId, const std::string& path);
    static constexpr const char* kScope = "TQURLImage/Frame";

protected:
    void addStatusUserInfo(platform::foundation::Dictionary& userInfo) const override;
    void markRecord_downloaded_downloading(std::int64_t resId, bool downloaded, bool downloading) override;
    int reportedStatus(std::int64_t resId) override;
    void saveStateStore() override;
    bool didInstall_context(std::int64_t resId, const Context& context) override;
    void retry_context(std::int64_t resId, const Context& context) override { (void)context; retry(resId); }
    FailureQuestion failureQuestion_context(std::int64_t resId, const Context& context) override;
    std::optional<platform::foundation::URL> entryURL(std::int64_t resId, const std::string& path) const override {
        return installURL(resId, path);
    }

private:
    bool isLiveFrameMode_ = false;
};
