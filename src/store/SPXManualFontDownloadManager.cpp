/*
 * Installs downloaded font packages and decides whether a font counts as usable. A download
 * carries its catalogue record as context, and the hooks get it back through fontOf, so they have
 * to cope with a missing one. cacheFiles_resId moves the unpacked files into the store;
 * verifyInstall_context later tries the font out and either records its height or clears the
 * state, removes the file and returns an error. The downloaded and downloading flags live in the
 * font state looked up by id, and the manager keeps no copy of its own.
 */
#include "store/SPXManualFontDownloadManager.h"

#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXFontManager.h"
#include "catalogue/SPXFontStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "foundation/NSDateStampDownload.h"
#include "foundation/SPXSettings.h"
#include "net/SPXDiskData.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "store/SPXFontDownloadViewController.h"

namespace fs = std::filesystem;
using platform::foundation::Error;
using platform::foundation::URL;
using platform::foundation::Value;

namespace {

// Guards gShared. The mutex is not recursive and defaultManager holds it while make runs, so
// nothing that make calls may ask for defaultManager on the same thread.
std::mutex gSharedMutex;
std::shared_ptr<SPXManualFontDownloadManager> gShared;

std::shared_ptr<SPXFontState> stateOf(std::int64_t fontId) {
    return SPXFontStateManager::sharedObject()->fontState(fontId);
}

// Gives null both for a null context and for a context of another type, so callers test the result
// before they use it.
std::shared_ptr<SPXCamFont> fontOf(const SPXManualDownloadManager::Context& context) {
    return std::dynamic_pointer_cast<SPXCamFont>(context);
}

}  // namespace

std::shared_ptr<SPXManualFontDownloadManager> SPXManualFontDownloadManager::make() {
    auto manager = std::make_shared<SPXManualFontDownloadManager>();
    // Runs after make_shared, when a shared_ptr already owns the manager.
    manager->registerApplicationObservers();
    return manager;
}

std::shared_ptr<SPXManualFontDownloadManager> SPXManualFontDownloadManager::defaultManager() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared = make();
    return gShared;
}

void SPXManualFontDownloadManager::resetForTesting() {
    std::lock_guard lock(gSharedMutex);
    // Drops only the shared reference: code that still holds the old manager keeps it alive, and
    // the next defaultManager call makes a new one.
    gShared.reset();
}

std::optional<URL> SPXManualFontDownloadManager::installURL(std::int64_t fontId, const std::string& path) {
    return packageEntryURL("font", fontId, path);
}

Error SPXManualFontDownloadManager::registrationError() {
    return Error("fontDownload", 200,
                 platform::foundation::Dictionary{{platform::foundation::kLocalizedDescriptionKey,
                                                   Value(std::string("font regist fail."))}});
}

std::string SPXManualFontDownloadManager::displayName(const SPXCamFont& font) {
    // The first language with a usable name wins. With the app in "ja", a "ja" detail that is null
    // or has no name is passed over and the "en" name is returned; if that is missing too, the
    // result is an empty string. When the app language is itself "en", the second pass merely
    // repeats the lookup.
    for (const std::string& language : {SPXSettings::getQBLanguageCode(), std::string("en")}) {
        const auto found = font.details.find(language);
        if (found != font.details.end() && found->second && found->second->name) return *found->second->name;
    }
    return std::string();
}

std::optional<std::string> SPXManualFontDownloadManager::tempFileName(std::int64_t fontId) {
    return "font_" + std::to_string(fontId) + ".zip";
}

const char* SPXManualFontDownloadManager::progressNotificationName() const { return FontDownloadProgressChangedNotification; }

const char* SPXManualFontDownloadManager::statusNotificationName() const { return FontDownloadStatusChangedNotification; }

const char* SPXManualFontDownloadManager::cancelNotificationName() const { return FontDownloadCancelNotification; }

// ---- Downloads ----

void SPXManualFontDownloadManager::retry(const std::shared_ptr<SPXCamFont>& font) {
    if (!font) return;
    startDownloading_resId_withContext(font->fontZIPURL(), font->fontId, font);
}

void SPXManualFontDownloadManager::retry_context(std::int64_t resId, const Context& context) {
    auto font = fontOf(context);
    // The package address comes from the record, so without one there is nothing to start and the
    // retry is given up.
    if (!font) {
        giveUpRetry(resId, "no font record for " + std::to_string(resId));
        return;
    }
    // From here on the id is the record's own fontId; resId serves only the give-up path above.
    retry(font);
}

void SPXManualFontDownloadManager::showDownloadFailureAlert(const std::shared_ptr<SPXCamFont>& font) {
    if (font) showDownloadFailureAlert_context(font->fontId, font);
}

void SPXManualFontDownloadManager::willStartDownloading(std::int64_t fontId) { stateOf(fontId)->setIsDownloading(true); }

// Both flags are read before downloading is cleared, and that order matters. Downloaded and idle
// keeps its status; downloaded but downloading again loses it, as does a font never installed. If
// the downloading flag were cleared first, the second case would look idle and stay downloaded.
void SPXManualFontDownloadManager::willCancelDownloading(std::int64_t fontId) {
    auto state = stateOf(fontId);
    // An installed font keeps its status: its file is in the store and it was measured.
    if (!(state->isDownloaded() && !state->isDownloading())) state->setIsDownloaded(false);
    state->setIsDownloading(false);
}

// ---- Installing ----

bool SPXManualFontDownloadManager::cacheFiles_resId(const std::string& folder, std::int64_t fontId) {
    auto store = SPXDiskData::sharedDiskData();
    // The scope is added before the loop because each file below is stored under it.
    store->addScope(std::string(kScope));
    std::error_code walkError;
    const auto entries = unpackedEntries(folder, walkError);
    std::vector<URL> urls;
    for (const auto& entry : entries) {
        // With an error_code, is_directory answers false instead of throwing, so an entry that
        // cannot be examined goes on to the move like a file.
        std::error_code ignored;
        if (fs::is_directory(entry, ignored)) continue;
        // The path inside the package becomes part of the key: for folder "/tmp/p", the entry
        // "/tmp/p/a/b.ttf" gives "a/b.ttf". generic_string keeps forward slashes on every
        // platform.
        const auto url = installURL(fontId, fs::relative(entry, folder).generic_string());
        if (store->setFileWithPath_forRemoteURL_scope(entry.string(), url, std::string(kScope)) && url)
            urls.push_back(*url);
        else
            platform::foundation::log("-[SPXManualFontDownloadManager cacheFiles:resId:] - not moved: " + entry.string());
    }
    // The list holds only the addresses of files that were moved, so a failed entry is not
    // restored.
    restoreFromDelete(urls);
    // A file that could not be moved leaves the download unpacked; the registration check that
    // follows finds out whether the font itself arrived.
    return true;
}

void SPXManualFontDownloadManager::restoreFromDelete(const std::vector<URL>& keys) {
    SPXPostDecoList::sharedObject()->restoreFontFromDelete(keys);
}

void SPXManualFontDownloadManager::markRecord_downloaded_downloading(std::int64_t resId, bool downloaded, bool downloading) {
    auto state = stateOf(resId);
    state->setIsDownloaded(downloaded);
    state->setIsDownloading(downloading);
}

int SPXManualFontDownloadManager::reportedStatus(std::int64_t resId) {
    // Two outcomes only: a font that is still downloading for the first time reports None, just
    // like one that was never requested.
    return stateOf(resId)->isDownloaded() ? SPXZipDownloadStatusDownloaded : SPXZipDownloadStatusNone;
}

void SPXManualFontDownloadManager::saveStateStore() { SPXFontStateManager::sharedObject()->saveFontState(); }

bool SPXManualFontDownloadManager::didInstall_context(std::int64_t resId, const Context& context) {
    auto state = stateOf(resId);
    const auto font = fontOf(context);
    // Without a record the validity is worked out from 0 days.
    state->setUseValidDate(useValidDateAfterDays(font ? font->availableDays : 0));
    return true;
}

std::optional<Error> SPXManualFontDownloadManager::verifyInstall_context(std::int64_t resId, const Context& context) {
    auto state = stateOf(resId);
    const auto font = fontOf(context);
    // Nothing to verify is not an error: the check applies only when the state already says
    // downloaded and the record belongs to this id. The downloaded flag must therefore be set
    // before this method runs.
    if (!state->isDownloaded() || !font || font->fontId != resId) return std::nullopt;
    // Registered for the measurement only; a font registered before stays registered.
    const bool registeredHere = SPXFontManager::loadFont(font);
    const auto name = state->fontPostscriptName();
    if (SPXFontManager::checkFontRegisted(name)) {
        // A font that is registered but yields no measurement still passes; its state keeps the
        // height it had.
        if (auto measured = platform::graphics::Font::fontWithName(*name, kMeasureSize))
            state->setFontHeight(static_cast<float>(measured->lineHeight()));
        if (registeredHere) SPXFontManager::unregistFont(font);
        SPXFontStateManager::sharedObject()->setFontState(state);
        return std::nullopt;
    }
    // The refused font goes back to not downloaded, idle and unregistered, and its stored file is
    // removed as well, so that state and store agree before the error is returned.
    state->setIsDownloading(false);
    state->setIsDownloaded(false);
    state->setIsExpiredConfirmed(false);
    state->setIsRegistered(false);
    SPXDiskData::sharedDiskData()->removeDataForRemoteURL_scope(font->fontURL(), std::string(kScope));
    return registrationError();
}

// ---- Failure ----

SPXManualDownloadManager::FailureQuestion SPXManualFontDownloadManager::failureQuestion_context(std::int64_t,
                                                                                               const Context& context) {
    const auto font = fontOf(context);
    return {"Failed to download", font ? displayName(*font) : std::string(), "cmr_fde"};
}

std::optional<std::set<std::string>> SPXManualFontDownloadManager::setFileNames(std::int64_t, const Context& context) {
    const auto font = fontOf(context);
    if (!font) return std::nullopt;
    const auto url = font->fontURL();
    // No record or no file address gives no set at all, which differs from an empty set of names.
    if (!url) return std::nullopt;
    return std::set<std::string>{url->lastPathComponent()};
}
