// Version migration and launch defaults: the upgrade steps of the versions passed over, the
// install or update report, and a default for every option never written.
#include <sstream>

#include "app/AppDelegate.h"
#include "app/SPXNavigationController.h"
#include "camera/SPXCameraViewController.h"
#include "catalogue/SPXPostBrushHistory.h"
#include "catalogue/SPXPostStampHistory.h"
#include "catalogue/SPXSectionStateManager.h"
#include "filters/SPXFilterManager.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXTooltipManager.h"
#include "foundation/SPXUtility.h"
#include "net/SPXDiskData.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Sandbox.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/photos/AssetsLibrary.h"
#include "skin/SPXSkinStyleModel.h"

using platform::foundation::FileManager;
using platform::foundation::Sandbox;

namespace {

// Inclusive upper bound of the loop in createNewlyAddedSkinArray, which tests types 0 to 36. A
// skin type numbered above it would not be listed as newly added.
constexpr int kLastSkinType = 36;

std::string cachesPath(const std::string& relative) { return Sandbox::current().caches() + "/" + relative; }

// The saved version exists and is below the threshold.
bool below(const std::optional<std::string>& saved, const char* threshold) {
    return saved && AppDelegate::compareVersions(*saved, threshold) < 0;
}

// This is not the negation of below: without a saved version both return false, so a fresh install
// passes neither test and needs its own !saved branch.
bool atOrAbove(const std::optional<std::string>& saved, const char* threshold) {
    return saved && AppDelegate::compareVersions(*saved, threshold) >= 0;
}

}  // namespace

// Compares part by part as numbers, not as text, and returns -1, 0 or 1. "3.10.0" against "3.9"
// gives 1 because 10 > 9, and "4.1" equals "4.1.0" because a missing part counts as 0.
int AppDelegate::compareVersions(const std::string& a, const std::string& b) {
    auto parts = [](const std::string& text) {
        std::vector<long long> numbers;
        std::stringstream stream(text);
        std::string piece;
        while (std::getline(stream, piece, '.')) {
            long long value = 0;
            bool digits = !piece.empty();
            for (char c : piece) {
                if (c < '0' || c > '9') {
                    digits = false;
                    break;
                }
                // Digits stop being added once the value reaches 10^12, so it stays below 10^13
                // and a long run of digits cannot overflow.
                if (value < 1'000'000'000'000LL) value = value * 10 + (c - '0');
            }
            // An empty part or one with a non-digit counts as 0 but keeps its place: "8.4b.1"
            // becomes 8, 0, 1.
            numbers.push_back(digits ? value : 0);
        }
        return numbers;
    };
    const auto left = parts(a);
    const auto right = parts(b);
    const std::size_t count = std::max(left.size(), right.size());
    for (std::size_t i = 0; i < count; ++i) {
        const long long l = i < left.size() ? left[i] : 0;
        const long long r = i < right.size() ? right[i] : 0;
        if (l != r) return l < r ? -1 : 1;
    }
    return 0;
}

// Returns true on an install and on a change of version in either direction, false when the saved
// version equals the current one. The steps above that equality test depend on the saved version
// alone, so they must stay harmless when run again on an ordinary launch. The saved version is
// written last on both true paths; a run cut short before that sees the old version again next
// time.
bool AppDelegate::isFirstLaunchOfAppVersion() {
    const auto saved = SPXSettings::appVersion();
    const std::string current = SPXSettings::getCurrentBundleShortVersion();
    // Keeps the version found at launch, because setAppVersion below replaces the stored one.
    savedAppVersion_ = saved;
    auto& defaults = platform::foundation::UserDefaults::standardUserDefaults();

    startAdAttribution(saved.has_value());

    if (below(saved, "3.1.0")) FileManager::defaultManager().removeItemAtPath(cachesPath("snapora/text_history"));
    // The two branches exclude each other: coming from 2.4.0 the whole TQDiskCache folder is moved
    // aside, so no TQURLImage folder is left for the second step; coming from 3.0.0 only that
    // subfolder is moved.
    if (below(saved, "2.5.0")) {
        removeDirectoryUnderVersion2_5_0();
    } else if (below(saved, "3.5.0")) {
        removeDirectoryUnderVersion3_5_0();
    }
    if (below(saved, "4.1.0")) {
        SPXSettings::setTextHistoryMirgation(true);
        // A switch that was on is carried over as the value 1 under the newer key; when it was
        // off, the key is not written here.
        if (SPXSettings::getShotLocationSaveMode()) {
            defaults.setInteger(1, kTakenPhotoSaveLocationKey);
            defaults.synchronize();
        }
    }
    // Set by the writes below that pass false for isSync, so that one synchronize call covers them
    // together.
    bool syncDue = false;
    // A fresh install needs this value too, and below alone would skip it.
    if (!saved || below(saved, "6.0.0")) {
        SPXSettings::setSelfCameraFlipMode_isSync(1, false);
        syncDue = true;
    }
    if (below(saved, "6.2.1")) {
        SPXSettings::setTextDirectoryMirgation(true);
        SPXDiskData::migrateHistoryData();
    }
    if (!saved) {
        SPXSettings::setRatio916NewMarkHidden_isSync(true, false);
        SPXSettings::setSplitshootNewMarkHiddenKey_isSync(true, false);
        syncDue = true;
    } else {
        // An update from 8.3.0 changes neither mark here, one from 8.4.0 hides the first, and one
        // from 9.0.0 hides both. These writes repeat on launches without a version change.
        if (atOrAbove(saved, "8.4.0")) {
            SPXSettings::setRatio916NewMarkHidden_isSync(true, false);
            syncDue = true;
        }
        if (atOrAbove(saved, "9.0.0")) {
            SPXSettings::setSplitshootNewMarkHiddenKey_isSync(true, false);
            syncDue = true;
        }
    }
    if (below(saved, "8.2.0")) {
        if (SPXSettings::getCameraStartType() == 10) {
            SPXSettings::setDirectCameraNewMarkChecked_isSync(false, true);
            SPXSettings::setHomeNewMarkChecked_isSync(true, false);
        } else {
            // On a device without camera support both flags end up false; otherwise exactly one of
            // the two is true, as in the branch above.
            SPXSettings::setDirectCameraNewMarkChecked_isSync(SPXUtility::isCameraSupport(), true);
            SPXSettings::setHomeNewMarkChecked_isSync(false, false);
        }
    }
    if (syncDue) defaults.synchronize();
    if (below(saved, "8.5.0")) {
        auto states = stampSectionStates();
        const auto today = platform::foundation::Date::now();
        // Sections -2 and -3 get today's date only if their history holds at least one entry, so
        // an empty history gets no new mark. The save comes after both changes.
        if (stampHistory()->photoStampHistoryListCount() >= 1) states->sectionStateInfo_setSectionNewMarkDate(-2, today);
        if (brushHistory()->stampListCount() >= 1) states->sectionStateInfo_setSectionNewMarkDate(-3, today);
        states->saveStampSectionState();
    }
    SPXTooltipManager::resetTooltipManagerWithVersion_withCurVersion(saved, current);

    // An install ends here: the steps further down adjust settings left by an earlier version, and
    // there are none.
    if (!saved) {
        reportLaunch("bas", "initialize");
        SPXSettings::setAppVersion(current);
        return true;
    }
    // From here on the steps run once per version change, since setAppVersion at the end makes
    // this test succeed on the next launch.
    if (*saved == current) return false;

    SPXSettings::setPreviousAppVersion(saved);
    if (SPXSettings::getPhotoSharedResolutionSaveMode() == 3) SPXSettings::setPhotoSharedResolutionSaveMode_isSync(2, true);
    if (atOrAbove(saved, "10.0.0")) createNewlyAddedSkinArray(saved);
    if (below(saved, "10.2.0")) {
        SPXSettings::setSharePageEnablerNewMarkEnabled(true);
        SPXSettings::setMoreButtonNewMarkEnabled(true);
    }
    if (below(saved, "11.0.0")) {
        SPXSettings::setExposureViewMode_isSync(1, true);
        SPXSettings::setZoomViewMode_isSync(1, true);
        // The opacities are emptied for both beauty modes, once with true and once with false,
        // together with the cached filter files.
        SPXSettings::setFilterOpacityDictionary_beautyMode(platform::foundation::Dictionary{}, true);
        SPXSettings::setFilterOpacityDictionary_beautyMode(platform::foundation::Dictionary{}, false);
        SPXFilterManager::removeAllFilterFileCacheData();
    }
    if (below(saved, "11.0.3")) SPXSettings::setSilentCameraMode_isSync(2, true);
    reportLaunch("bas", "update");
    // Must stay behind the steps above: once it is stored, the thresholds no longer see the old
    // version.
    SPXSettings::setAppVersion(current);
    return true;
}

void AppDelegate::createNewlyAddedSkinArray(const std::optional<std::string>& savedVersion) {
    platform::foundation::Array added;
    for (int type = 0; type <= kLastSkinType; ++type) {
        const auto introduced = SPXSkinStyleModel::skinVersionWithSkinType(static_cast<std::uint32_t>(type));
        if (savedVersion && introduced && compareVersions(*savedVersion, *introduced) < 0) added.emplace_back(type);
    }
    SPXSettings::setNewlyAddedSkinArray_isSync(added, true);
}

void AppDelegate::removeDirectoryUnderVersion2_5_0() {
    auto& files = FileManager::defaultManager();
    files.removeItemAtPath(cachesPath("snapora/stamp_history"));
    files.removeItemAtPath(cachesPath("snapora/brush_history"));
    files.removeItemAtPath(cachesPath("snapora/text_history"));
    // Here the folder itself becomes TQDiskCache_old, so unlike the 3.5.0 step no target folder is
    // created first.
    files.moveItemAtPath_toPath(cachesPath("TQDiskCache"), cachesPath("TQDiskCache_old"));
}

void AppDelegate::removeDirectoryUnderVersion3_5_0() {
    auto& files = FileManager::defaultManager();
    // The target's parent folder has to exist before the subfolder can be moved into it.
    files.createDirectoryAtPath(cachesPath("TQDiskCache_old"), true);
    files.moveItemAtPath_toPath(cachesPath("TQDiskCache/TQURLImage"), cachesPath("TQDiskCache_old/TQURLImage"));
}

void AppDelegate::defaultSettings() { SPXSettings::applyLaunchDefaults(); }

// The library answers on its own queue: the first group found proves access, so the enumeration
// stops there, location saving is switched on and the camera's recent-photo button loads; a
// refusal changes nothing. The camera is reached on the main queue, where its views live.
void AppDelegate::checkAssetsLibraryAccessable() {
    auto library = std::make_shared<platform::photos::AssetsLibrary>();
    std::weak_ptr<AppDelegate> weak = selfPtr();
    // The block holds the library, which keeps it alive until the asynchronous enumeration is done
    // with it; the delegate is held only weakly.
    library->enumerateGroupsWithTypes_usingBlock_failureBlock(
        platform::photos::kAssetsGroupAll,
        [weak, library](const std::shared_ptr<platform::photos::AssetsGroup>& group, bool* stop) {
            // A null group marks the end of the enumeration, so with no group at all nothing is
            // changed.
            if (!group) return;
            *stop = true;
            SPXSettings::setLocationInfoNotifySaveMode_isSync(1, false);
            platform::foundation::UserDefaults::standardUserDefaults().synchronize();
            platform::dispatch::DispatchQueue::main()->async([weak] {
                auto self = weak.lock();
                auto router = self ? self->viewController() : nullptr;
                if (auto camera = router ? router->cameraViewController() : nullptr) camera->loadAssetLibrary();
            });
        },
        nullptr);
}
