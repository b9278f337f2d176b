// SPXManualStampDownloadManager: downloads and installs the package of one stamp set at a time:
// its images land in the disk cache (scope "TQURLImage/Stamp") under the URLs by which the stamp
// catalogue names them, and the set's stamp section state records the outcome.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "store/SPXManualPackDownloadManager.h"

// The package "<base>/stamp/<id>/iphone_<version>.zip" is unpacked from "section_<id>.zip" in the
// temporary folder; every entry, files and sub-folders alike, is addressed as
// "<base>/stamp/<id>/<relative path>" and those URLs go to the catalogue's restore list.
// A cancel resets a queued, running or retry-due set to not downloaded; an installed set keeps
// status 2 (its files stay in the cache).
// Tests: tests/store/SPXManualStampDownloadManagerTest.cpp
class SPXManualStampDownloadManager : public SPXManualPackDownloadManager {
public:
    // The shared manager (made once, thread-safe).
    static std::shared_ptr<SPXManualStampDownloadManager> defaultManager();
    // Drops the shared manager (its queue finishes what it holds).
    static void resetForTesting();
    // A manager of its own (tests); the application uses defaultManager.
    static std::shared_ptr<SPXManualStampDownloadManager> make();

    std::string className() const override { return "SPXManualStampDownloadManager"; }

    bool isLiveStampMode() const { return isLiveStampMode_; }
    void setIsLiveStampMode(bool flag) { isLiveStampMode_ = flag; }

    bool cacheFiles_sectionId(const std::string& folder, std::int64_t sectionId);

    void restoreFromDelete(const std::vector<platform::foundation::URL>& keys) override;
    std::optional<std::string> tempFileName(std::int64_t sectionId) override;
    bool cacheFiles_resId(const std::string& folder, std::int64_t resId) override { return cacheFiles_sectionId(folder, resId); }

    // "<base>/stamp/<id>/<path>"
    static std::optional<platform::foundation::URL> installURL(std::int64_t sectionId, const std::string& path);
    static constexpr const char* kScope = "TQURLImage/Stamp";

protected:
    std::shared_ptr<SPXStampSectionState> packState(std::int64_t sectionId) override;
    std::optional<PackDetail> packDetail(std::int64_t sectionId) override;
    void saveStateStore() override;
    FailureQuestion failureQuestion_context(std::int64_t resId, const Context& context) override;
    // Every stamp's thumbnail and original and the glyph maps of the date and clock stamps.
    std::optional<std::set<std::string>> setFileNames(std::int64_t resId, const Context& context) override;
    std::optional<platform::foundation::URL> entryURL(std::int64_t resId, const std::string& path) const override {
        return installURL(resId, path);
    }

private:
    bool isLiveStampMode_ = false;
};
