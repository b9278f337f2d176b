// SPXManualFrameDownloadManager: downloads and installs the package of one frame set at a time:
// its part images land in the disk cache (scope "TQURLImage/Frame") under the URLs by which the
// frame catalogue names them, and the set's frame section state records the outcome.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "store/SPXManualPackDownloadManager.h"

// The package "<base>/frame/<id>/<id>_<version>.zip" is unpacked from "frame_<id>.zip"; entries
// are installed as "<base>/frame/<id>/<relative path>". Status notifications carry "ProductType"
// "Frame". A cancel resets a queued, running or retry-due set; an installed set keeps status 2.
// Tests: tests/store/SPXManualFrameDownloadManagerTest.cpp
class SPXManualFrameDownloadManager : public SPXManualPackDownloadManager {
public:
    static std::shared_ptr<SPXManualFrameDownloadManager> defaultManager();
    static void resetForTesting();
    static std::shared_ptr<SPXManualFrameDownloadManager> make();

    std::string className() const override { return "SPXManualFrameDownloadManager"; }
    bool isLiveFrameMode() const { return isLiveFrameMode_; }
    void setIsLiveFrameMode(bool flag) { isLiveFrameMode_ = flag; }

    std::optional<std::string> tempFileName(std::int64_t sectionId) override;
    bool cacheFiles_resId(const std::string& folder, std::int64_t resId) override;
    void restoreFromDelete(const std::vector<platform::foundation::URL>& keys) override;

    static std::optional<platform::foundation::URL> installURL(std::int64_t sectionId, const std::string& path);
    static constexpr const char* kScope = "TQURLImage/Frame";

protected:
    void addStatusUserInfo(platform::foundation::Dictionary& userInfo) const override;
    std::shared_ptr<SPXStampSectionState> packState(std::int64_t sectionId) override;
    std::optional<PackDetail> packDetail(std::int64_t sectionId) override;
    void saveStateStore() override;
    FailureQuestion failureQuestion_context(std::int64_t resId, const Context& context) override;
    // Every image file of every frame of the set: bases, combined images and parts.
    std::optional<std::set<std::string>> setFileNames(std::int64_t resId, const Context& context) override;
    std::optional<platform::foundation::URL> entryURL(std::int64_t resId, const std::string& path) const override {
        return installURL(resId, path);
    }

private:
    bool isLiveFrameMode_ = false;
};
