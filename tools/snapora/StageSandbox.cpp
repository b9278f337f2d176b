// Tour stage "sandbox": the app's folders, the settings store with its launch defaults and
// run marker, the device identifier, and every option read back.
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "Tour.h"
#include "TourSupport.h"
#include "foundation/NSStringMD5Addition.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/UIDeviceIdentifierAddition.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StringDrawing.h"

namespace snapora::tour {

using platform::foundation::Dictionary;
using platform::foundation::Sandbox;
using platform::foundation::UserDefaults;
using platform::foundation::Value;

namespace {

// Every option of the settings store with the getter that reads it.
Dictionary readEveryOption() {
    using S = SPXSettings;
    // Each entry ties a label to a lambda, and std::function gives getters of different return
    // types one common shape by wrapping every result in a Value. The string is only the name
    // under which the result is reported; the getter decides what is read, so changing a label
    // does not change which setting is consulted. The labels that stageSandbox lists as expected
    // must match the spelling here, or its lookup will not find the getter's result.
    const std::pair<const char*, std::function<Value()>> options[] = {
        {"QBSilentCameraKey", [] { return Value(S::silentCameraMode()); }},
        {"QBGridViewKey", [] { return Value(S::getGridViewMode()); }},
        {"QBAdjustHorizontalViewKey", [] { return Value(S::getInclinometerViewMode()); }},
        {"QBShootPreviewKey", [] { return Value(S::getShootPreviewMode()); }},
        {"QBExposureViewKey", [] { return Value(S::exposureViewMode()); }},
        {"QBZoomViewKey", [] { return Value(S::zoomViewMode()); }},
        {"_marlo_flash_mode", [] { return Value(S::getFlashMode()); }},
        {"QBOneTouchViewKey", [] { return Value(S::getOneTouchMode()); }},
        {"QBLocationInfoNotifySaveKey", [] { return Value(S::getLocationInfoNotifySaveMode()); }},
        {"QBShotLocationSaveKey", [] { return Value(S::getShotLocationSaveMode()); }},
        {"QBDecoLocationSaveKey", [] { return Value(S::getDecoLocationSaveMode()); }},
        {"QBSelfCameraFlipKey", [] { return Value(S::getSelfCameraFlipMode()); }},
        {"QBTakenResolutionSaveKey", [] { return Value(S::getTakenResolutionSaveMode()); }},
        {"QBEditedResolutionSaveKey", [] { return Value(S::getEditedResolutionSaveMode()); }},
        {"QBCameraPrivateFolderKey", [] { return Value(S::getCameraPrivateFolderMode()); }},
        {"QBPhotoSharedResolutionSaveKey", [] { return Value(S::getPhotoSharedResolutionSaveMode()); }},
        {"QBPushNotificationKey", [] { return Value(S::getPushNotificationeMode()); }},
        {"QBStampWidthHandlerOnOffKey", [] { return Value(S::getStampWidthHandlerMode()); }},
        {"QBStampHeightHandlerOnOffKey", [] { return Value(S::getStampHeightHandlerMode()); }},
        {"QBTextStampWidthHandlerOnOffKey", [] { return Value(S::getTextStampWidthHandlerMode()); }},
        {"QBTextStampHeightHandlerOnOffKey", [] { return Value(S::getTextStampHeightHandlerMode()); }},
        {"QBShowTooltipKey", [] { return Value(S::getShowTooltipMode()); }},
        {"QBCameraStartTypeKey", [] { return Value(S::getCameraStartType()); }},
        {"QBExternalCalledTypeKey", [] { return Value(S::getExternalCalledType()); }},
        {"QBBeautyCameraStartTypeKey", [] { return Value(S::getBeautyCameraStartType()); }},
        {"QBCommonCameraStartTypeKey", [] { return Value(S::getCommonCameraStartType()); }},
        {"QBSkinColorSettingKey", [] { return Value(S::getSkinColorSetting()); }},
        {"TextFontSize", [] { return Value(S::getTextFontSize()); }},
        {"SPXInstagramLogoIndex", [] { return Value(S::getInstagramLogoIndex()); }},
        {"QBSharePageEnabledKey", [] { return Value(S::sharePageEnabled()); }},
        {"_marlo_ratio_mode", [] { return Value(S::getRatioMode()); }},
        {"screenSizeRatio", [] { return Value(static_cast<std::int64_t>(S::getScreenSizeRatio())); }},
        {"languageCode", [] { return Value(S::getQBLanguageCode()); }},
        {"countryCode", [] { return Value(S::countryCode()); }},
        {"bundleShortVersion", [] { return Value(S::getCurrentBundleShortVersion()); }},
    };
    Dictionary values;
    // The getters run here and not while the table is built, so the values are those in force when
    // the function is called. stageSandbox therefore calls it after the launch defaults are
    // applied.
    for (const auto& [key, read] : options) values.emplace(key, read());
    return values;
}

// A screen-sized card of what the stage found: the identifier and every option, so the
// summary has a picture to look at.
bool writeSettingsCard(const std::filesystem::path& path, const std::string& identifier, const Dictionary& options) {
    using namespace platform::graphics;
    Card card(Color::rgb(0.13f, 0.59f, 0.95f), "Settings store", 20, "device " + identifier);
    // Without a drawing context nothing is written and the caller gets false, the same answer as
    // for a PNG that could not be written.
    if (!card.context()) return false;

    const TextAttributes line = Card::bodyText();
    // Rows go down from 72 in steps of 13.5. With the table's 35 options the last row is drawn at
    // 72 + 34 * 13.5 = 531, so each added option moves the end of the list 13.5 further down.
    CGFloat y = 72;
    for (const auto& [key, value] : options) {
        // Keys start at x 12 and values at x 236, which leaves 224 units for a key. No width is
        // passed to the drawing call, so a longer key would run on into its value's column.
        StringDrawing::drawAtPoint(key, Point{12, y}, line);
        StringDrawing::drawAtPoint(value.stringValue(), Point{236, y}, line);
        y += 13.5f;
    }
    return card.writePNG(path);
}

}  // namespace

bool stageSandbox(const std::filesystem::path& outDir, StageReport& report) {
    const Sandbox& sandbox = Sandbox::current();
    auto& files = platform::foundation::FileManager::defaultManager();
    // The folders are checked before any setting is touched, and the first one missing ends the
    // stage with its path in the message. A failure here comes before the run marker is set.
    for (const auto& folder : {sandbox.documents(), sandbox.caches(), sandbox.applicationSupport(),
                               sandbox.preferences(), sandbox.tmp()}) {
        if (!files.fileExistsAtPath(folder)) {
            report.message = "missing sandbox folder " + folder;
            return false;
        }
    }

    // Start-up's order: read the run marker, set it for this run, then the launch defaults.
    const bool previousRunCrashed = SPXSettings::isSnaporaCrashed();
    // Setting the marker before reading it would make the stage see its own marker and report a
    // crash of the previous run. From here on, a failing return leaves the marker in place,
    // because it is removed only after the option and identifier checks have passed.
    SPXSettings::makeSnaporaCrashTempFile();
    // The result is only reported in the figures; false does not fail the stage.
    const bool wroteDefaults = SPXSettings::applyLaunchDefaults();
    SPXSettings::applyEveryLaunchValues();

    // The device identifier: a UUID kept in the keychain and the user defaults, digested.
    const std::string identifier = UIDeviceIdentifierAddition::uniqueGlobalDeviceIdentifier();
    const std::string uuid = SPXSettings::getUUID();
    // This reads the user defaults directly, past SPXSettings, so the comparison below also covers
    // what is stored under the key itself.
    const auto storedUUID = UserDefaults::standardUserDefaults().stringForKey("keyAppUUID");
    // An MD5 digest is 16 bytes, which makes 32 characters in hexadecimal. The digest is computed
    // again from the UUID and must equal the identifier, and the UUID from the settings must equal
    // the one in the user defaults.
    const bool identifierOk = identifier.size() == 32 && NSStringMD5Addition::stringFromMD5(uuid) == identifier &&
                              storedUUID == uuid;

    Dictionary options = readEveryOption();
    // The launch defaults that a fresh home must read back.
    const std::pair<const char*, int> expected[] = {
        {"QBGridViewKey", 2},         {"QBAdjustHorizontalViewKey", 2}, {"QBExposureViewKey", 1},
        {"QBZoomViewKey", 1},         {"QBStampWidthHandlerOnOffKey", 1}, {"QBStampHeightHandlerOnOffKey", 2},
        {"QBSharePageEnabledKey", 1}, {"QBPushNotificationKey", 1},     {"SPXInstagramLogoIndex", 1},
    };
    // The first option that differs ends the stage. If the grid option read 1 instead of 2, the
    // message would be "option QBGridViewKey reads 1".
    for (const auto& [key, value] : expected) {
        if (options[key].integerValue() != value) {
            report.message = std::string("option ") + key + " reads " + options[key].stringValue();
            return false;
        }
    }
    // The identifier was compared earlier but is judged only now, so when an option is wrong as
    // well, the option's message is the one reported.
    if (!identifierOk) {
        report.message = "device identifier does not match the stored UUID";
        return false;
    }
    // The tour ends as a run does when the app goes to the background: the marker goes.
    SPXSettings::removeSnaporaCrashTempFile();

    Dictionary texts;
    // The texts are recorded in the snapshot under their lookup keys and are not compared with
    // anything, so the stage passes whatever language they come back in.
    for (const char* key : {"OK", "Cancel", "Network Error"}) texts.emplace(key, SPXLocalizedString(key));

    Dictionary snapshot{{"options", options},
                        {"texts", texts},
                        {"deviceIdentifier", identifier},
                        {"home", sandbox.home()},
                        {"previousRunCrashed", previousRunCrashed}};
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is listed in the report. If serialization yields no string, an empty JSON object
    // is written instead.
    std::ofstream(outDir / "sandbox-settings.json")
        << platform::foundation::JSONSerialization::stringWithValue(Value(snapshot), true).value_or("{}") << "\n";
    report.files.push_back("sandbox-settings.json");
    // The card is optional: when it cannot be drawn or written, the report merely lacks the
    // screenshot and the stage still succeeds.
    if (writeSettingsCard(outDir / "sandbox.png", identifier, options)) report.screenshots.push_back("sandbox.png");

    // Here "options" is the number of settings read back, while the snapshot file uses the same
    // name for the settings themselves.
    report.figures = Dictionary{{"options", static_cast<std::int64_t>(options.size())},
                                {"launchDefaultsWritten", wroteDefaults},
                                {"previousRunCrashed", previousRunCrashed},
                                {"deviceIdentifier", identifier},
                                {"languageCode", SPXSettings::getQBLanguageCode()}};
    return true;
}

}  // namespace snapora::tour
