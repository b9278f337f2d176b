// SPXManualFontDownloadManager: downloads and installs the package of one downloadable font at a
// time. The font file is moved into the persistent store SPXDiskData (scope "fonts") under the
// font's file URL; the manager then proves that the text system accepts it by registering it,
// measures its line height at 22 points for the text tool, and unregisters it again. A font the
// system refuses fails at once: its file goes, the state is reset and the failure question comes
// without the automatic retry. The catalogue record SPXCamFont is the context of every download.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/Error.h"
#include "store/SPXManualDownloadManager.h"

class SPXCamFont;

// The package "<base>/font/<id>/<id>_<file>_<version>.zip" is unpacked from "font_<id>.zip"; each
// entry is installed as "<base>/font/<id>/<relative path>". Notifications: the font's own names
// ("FontDownloadProgressChangedNotification", "FontDownloadStatusChangedNotification",
// "FontDownloadCancelNotification") with the id under "resId". A cancel resets a queued, running
// or retry-due font; an installed font keeps status 2 (its file is in the store).
// Tests: tests/store/SPXManualFontDownloadManagerTest.cpp
class SPXManualFontDownloadManager : public SPXManualDownloadManager {
public:
    static std::shared_ptr<SPXManualFontDownloadManager> defaultManager();
    static void resetForTesting();
    static std::shared_ptr<SPXManualFontDownloadManager> make();

    std::string className() const override { return "SPXManualFontDownloadManager"; }

    // "Download Retry" and the automatic retry: the record's package again, the record as context.
    void retry(const std::shared_ptr<SPXCamFont>& font);
    void showDownloadFailureAlert(const std::shared_ptr<SPXCamFont>& font);

    std::optional<std::string> tempFileName(std::int64_t fontId) override;
    bool cacheFiles_resId(const std::string& folder, std::int64_t fontId) override;
    void restoreFromDelete(const std::vector<platform::foundation::URL>& keys) override;
    void willStartDownloading(std::int64_t fontId) override;
    void willCancelDownloading(std::int64_t fontId) override;

    static std::optional<platform::foundation::URL> installURL(std::int64_t fontId, const std::string& path);
    // The registration failure: domain "fontDownload", code 200, "font regist fail.".
    static platform::foundation::Error registrationError();
    // The font's name for the failure question: its detail in the app language, else in "en".
    static std::string displayName(const SPXCamFont& font);
    static constexpr const char* kScope = "fonts";
    static constexpr float kMeasureSize = 22;

protected:
    void markRecord_downloaded_downloading(std::int64_t resId, bool downloaded, bool downloading) override;
    int reportedStatus(std::int64_t resId) override;
    void saveStateStore() override;
    bool didInstall_context(std::int64_t resId, const Context& context) override;
    std::optional<platform::foundation::Error> verifyInstall_context(std::int64_t resId, const Context& context) override;
    void retry_context(std::int64_t resId, const Context& context) override;
    FailureQuestion failureQuestion_context(std::int64_t resId, const Context& context) override;
    // The font file of the download's font record.
    std::optional<std::set<std::string>> setFileNames(std::int64_t resId, const Context& context) override;
    const char* progressNotificationName() const override;
    const char* statusNotificationName() const override;
    const char* cancelNotificationName() const override;
    std::optional<platform::foundation::URL> entryURL(std::int64_t resId, const std::string& path) const override {
        return installURL(resId, path);
    }
    const char* idKey() const override { return kSPXResIdKey; }
};
