/*
 * Checks the settings on their three levels: the getters and setters, the values cached in memory,
 * and the user defaults with their file below. A cached getter keeps its first answer, even a
 * default or an absent object, so a test resets the settings before it can see a value changed
 * underneath. Before each test the device, locale and clock are replaced by fixed ones and both
 * memory layers are dropped. Tests that ask what was really saved go through reloadFromDisk, which
 * acts as the start of a new process.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "foundation/SPXSettings.h"
#include "platform/dispatch/Clock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/CodableColor.h"
#include "support/TestSupport.h"

using platform::foundation::Array;
using platform::foundation::Data;
using platform::foundation::DeviceProfile;
using platform::foundation::Dictionary;
using platform::foundation::Locale;
using platform::foundation::PropertyListSerialization;
using platform::foundation::UserDefaults;
using platform::foundation::Value;
using platform::graphics::Color;

namespace spx_settings_test {

UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }

// Forgets both in-memory layers, as a new process would: what is read next came from disk.
void reloadFromDisk() {
    // Both layers have to go. With only the settings cleared, a getter would be answered by user
    // defaults still in memory, and a write that never reached the file would look saved.
    UserDefaults::resetForTesting();
    SPXSettings::resetForTesting();
}

class SPXSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A frozen clock keeps the user defaults' background save from writing behind a test's back.
        platform::dispatch::Clock::setClock(clock_);
        DeviceProfile::overrideForTesting(DeviceProfile{});
        Locale::setCurrentLocaleForTesting("en_US");
        Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"en-US"});
        // Comes last, so that values computed once per process are worked out again from the
        // device and locale set above.
        reloadFromDisk();
    }
    // These overrides belong to the whole process and would otherwise reach tests of other
    // fixtures.
    void TearDown() override {
        Locale::setCurrentLocaleForTesting(std::nullopt);
        Locale::setPreferredLanguagesForTesting(std::nullopt);
        DeviceProfile::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
    }

    // The change is applied to a fresh default profile, so nothing is carried over from an earlier
    // call. The settings are reset because they keep values computed from the old device; the user
    // defaults are left alone, so stored options survive a change of profile.
    static void useProfile(const std::function<void(DeviceProfile&)>& change) {
        DeviceProfile profile;
        change(profile);
        DeviceProfile::overrideForTesting(profile);
        SPXSettings::resetForTesting();
    }

    // Stands still unless it is moved, and no test here moves it.
    std::shared_ptr<platform::dispatch::ManualClock> clock_ = std::make_shared<platform::dispatch::ManualClock>();
};

}  // namespace spx_settings_test
using namespace spx_settings_test;

// The zeros are what an option without a stored value reads as, while ratio 1, start type 10,
// delay 1 and size 640 are fallbacks supplied by the getters.
TEST_F(SPXSettingsTest, FreshInstallReadsTheDocumentedDefaults) {
    struct Case {
        const char* name;
        std::function<std::int64_t()> read;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"silent shutter off", &SPXSettings::silentCameraMode, 0},
        {"one-touch shooting off", &SPXSettings::getOneTouchMode, 0},
        {"no shot preview", &SPXSettings::getShootPreviewMode, 0},
        {"shots at high resolution", &SPXSettings::getTakenResolutionSaveMode, 0},
        {"edits at high resolution", &SPXSettings::getEditedResolutionSaveMode, 0},
        {"skin 0", &SPXSettings::getSkinColorSetting, 0},
        {"flash code 0", &SPXSettings::getFlashMode, 0},
        {"no text size", &SPXSettings::getTextFontSize, 0},
        {"self-camera mirroring (not 2)", &SPXSettings::getSelfCameraFlipMode, 0},
        {"ratio 3:4", &SPXSettings::getRatioMode, 1},
        {"camera first", &SPXSettings::getCameraStartType, 10},
        {"delay 1", &SPXSettings::getDelayMode, 1},
        {"photo size 640", &SPXSettings::photoSize, 640},
    };
    for (const auto& c : cases) EXPECT_EQ(c.read(), c.expected) << c.name;
    EXPECT_FALSE(SPXSettings::getRatio916NewMarkHidden());
    EXPECT_FALSE(SPXSettings::isFirstCameraIntroViewShowed());
    // The "first" flags are true while their key is missing, the reverse of the flags above.
    EXPECT_TRUE(SPXSettings::isFirstWelcome());
    EXPECT_TRUE(SPXSettings::isFirstWelcomeSkinSelect());
    EXPECT_TRUE(SPXSettings::isExternalCalled());
    EXPECT_FALSE(SPXSettings::getCampaignName());
    EXPECT_FALSE(SPXSettings::newlyAddedSkinArray());
    EXPECT_TRUE(SPXSettings::searchItems().empty());
    EXPECT_FALSE(SPXSettings::appVersion());
    // Has to follow the table, where the ratio was read: a getter that stored its fallback would
    // have left the key behind.
    EXPECT_FALSE(defaults().objectForKey("_marlo_ratio_mode")) << "a default read is never stored";
}

// Writes each option through its setter, forgets all memory, then looks at the file by key and
// through the getter. The keys are spelled out as literals on purpose of the check: under a
// renamed key, values already saved by an installed application would no longer be found.
TEST_F(SPXSettingsTest, EveryOptionUsesItsOwnKeyAndReachesTheFile) {
    struct Case {
        const char* key;
        Value stored;
        std::function<void()> write;  // with isSync YES, or a synchronised setter
        std::function<Value()> read;
    };
    const Dictionary dict{{"k", 1}};
    // The value 7 is none of the fallbacks seen in the fresh install test, so a getter that misses
    // the stored value cannot pass by luck.
    auto integer = [](const char* key, void (*set)(std::int64_t, bool), std::int64_t (*get)()) {
        return Case{key, Value(7), [set] { set(7, true); }, [get] { return Value(get()); }};
    };
    // Flags are written as true, since a stored false could be mistaken for a flag that was never
    // written.
    auto flag = [](const char* key, void (*set)(bool, bool), bool (*get)()) {
        return Case{key, Value(true), [set] { set(true, true); }, [get] { return Value(get()); }};
    };
    // The lambda copies the dictionary and the function pointers, as it runs after this builder
    // has returned. An absent dictionary reads as an empty one, so a lost value shows as a
    // mismatch.
    auto dictionary = [&](const char* key, void (*set)(const std::optional<Dictionary>&, bool),
                          std::optional<Dictionary> (*get)()) {
        return Case{key, Value(dict), [set, dict] { set(dict, true); }, [get] { return Value(get().value_or(Dictionary{})); }};
    };
    // An absent text reads as "", which differs from the "t" that was written.
    auto text = [](const char* key, void (*set)(const std::optional<std::string>&, bool),
                   std::optional<std::string> (*get)()) {
        return Case{key, Value("t"), [set] { set(std::string("t"), true); }, [get] { return Value(get().value_or("")); }};
    };
    using S = SPXSettings;
    // Rows written out by hand have setters or getters that do not fit a builder, or need another
    // value. The ratio uses 0 because its fallback is 1, the new mark carries its id in the key
    // (id 42 gives QBNewMark_42), and the filter opacity picks one of two keys by its beauty flag.
    // The language getter returns a plain string and is wrapped to fit the text builder.
    const Case cases[] = {
        integer("QBSilentCameraKey", S::setSilentCameraMode_isSync, S::silentCameraMode),
        integer("QBGridViewKey", S::setGridViewMode_isSync, S::getGridViewMode),
        integer("QBAdjustHorizontalViewKey", S::setInclinometerViewMode_isSync, S::getInclinometerViewMode),
        integer("QBShootPreviewKey", S::setShootPreviewMode_isSync, S::getShootPreviewMode),
        integer("QBExposureViewKey", S::setExposureViewMode_isSync, S::exposureViewMode),
        integer("QBZoomViewKey", S::setZoomViewMode_isSync, S::zoomViewMode),
        integer("_marlo_flash_mode", S::setFlashMode_isSync, S::getFlashMode),
        integer("QBOneTouchViewKey", S::setOneTouchMode_isSync, S::getOneTouchMode),
        integer("QBLocationInfoNotifySaveKey", S::setLocationInfoNotifySaveMode_isSync, S::getLocationInfoNotifySaveMode),
        integer("QBDecoLocationSaveKey", S::setDecoLocationSaveMode_isSync, S::getDecoLocationSaveMode),
        integer("QBSelfCameraFlipKey", S::setSelfCameraFlipMode_isSync, S::getSelfCameraFlipMode),
        integer("QBTakenResolutionSaveKey", S::setTakenResolutionSaveMode_isSync, S::getTakenResolutionSaveMode),
        integer("QBEditedResolutionSaveKey", S::setEditedResolutionSaveMode_isSync, S::getEditedResolutionSaveMode),
        integer("QBCameraPrivateFolderKey", S::setCameraPrivateFolderMode_isSync, S::getCameraPrivateFolderMode),
        integer("QBPhotoSharedResolutionSaveKey", S::setPhotoSharedResolutionSaveMode_isSync,
                S::getPhotoSharedResolutionSaveMode),
        integer("QBPushNotificationKey", S::setPushNotificationMode_isSync, S::getPushNotificationeMode),
        integer("QBStampWidthHandlerOnOffKey", S::setStampWidthHandlerMode_isSync, S::getStampWidthHandlerMode),
        integer("QBStampHeightHandlerOnOffKey", S::setStampHeightHandlerMode_isSync, S::getStampHeightHandlerMode),
        integer("QBTextStampWidthHandlerOnOffKey", S::setTextStampWidthHandlerMode_isSync, S::getTextStampWidthHandlerMode),
        integer("QBTextStampHeightHandlerOnOffKey", S::setTextStampHeightHandlerMode_isSync,
                S::getTextStampHeightHandlerMode),
        integer("QBShowTooltipKey", S::setShowTooltipMode_isSync, S::getShowTooltipMode),
        integer("QBCameraStartTypeKey", S::setCameraStartType_isSync, S::getCameraStartType),
        integer("QBExternalCalledTypeKey", S::setExternalCalledType_isSync, S::getExternalCalledType),
        integer("QBBeautyCameraStartTypeKey", S::setBeautyCameraStartType_isSync, S::getBeautyCameraStartType),
        integer("QBCommonCameraStartTypeKey", S::setCommonCameraStartType_isSync, S::getCommonCameraStartType),
        integer("QBSkinColorSettingKey", S::setSkinColorSetting_isSync, S::getSkinColorSetting),
        integer("TextFontSize", S::setTextFontSize_isSync, S::getTextFontSize),
        integer("SPXInstagramLogoIndex", S::setInstagramLogoIndex_isSync, S::getInstagramLogoIndex),
        integer("QBSharePageEnabledKey", S::setSharePageEnabled_isSync, S::sharePageEnabled),
        integer("QBBeautyMenuAnimationKey", S::setBeautyMenuAnimationMode_isSync, S::getBeautyMenuAnimationMode),
        integer("QBHomeSettingThemeTempKey", S::setHomeSettingThemeTemp_isSync, S::getHomeSettingThemeTemp),
        integer("QBHomeSettingIconTempKey", S::setHomeSettingIconTemp_isSync, S::getHomeSettingIconTemp),
        integer("QBHomeSettingCharacterTempKey", S::setHomeSettingCharacterTemp_isSync, S::getHomeSettingCharacterTemp),
        integer("SharingAppIconsFoldingStatus", S::setSharingAppIconsFoldingStatus_isSync,
                S::getSharingAppIconsFoldingStatus),
        integer("delayKey", S::setDelayMode_isSync, S::getDelayMode),
        {"_marlo_ratio_mode", Value(0), [] { S::setRatioMode_isSync(0, true); }, [] { return Value(S::getRatioMode()); }},
        {"QBShotLocationSaveKey", Value(1), [] { S::setShotLocationSaveMode_isSync(true, true); },
         [] { return Value(S::getShotLocationSaveMode()); }},
        {"QBNewMark_42", Value(7), [] { S::setNewMarkCheckType_withId_isSync(7, "42", true); },
         [] { return Value(S::getNewMarkCheckType("42")); }},
        flag("QBRatio916NewMarkHiddenKey", S::setRatio916NewMarkHidden_isSync, S::getRatio916NewMarkHidden),
        flag("QBMangaFilterScrollAnimationDoneKey", S::setMangaFilterScrollAnimationDone_isSync,
             S::getMangaFilterScrollAnimationDone),
        flag("QBSplitshootNewMarkHiddenKey", S::setSplitshootNewMarkHiddenKey_isSync, S::getSplitshootNewMarkHiddenKey),
        flag("SPXHomeNewMarkChecked", S::setHomeNewMarkChecked_isSync, S::isHomeNewMarkChecked),
        flag("SPXDirectCameraNewMarkChecked", S::setDirectCameraNewMarkChecked_isSync, S::isDirectCameraNewMarkChecked),
        flag("SPXShouldHideInstagramCropView", S::setShouldHideInstagramCropView_isSync, S::shouldHideInstagramCropView),
        flag("SPXAllStampStoreCoverImage", S::setIsAllStampStoreCoverImageDownloaded_isSync,
             S::isAllStampStoreCoverImageDownloaded),
        flag("QBHomeCameraButtonNewmarkKey", S::setShouldHideHomeCameraButtonNewmark_isSync,
             S::shouldHideHomeCameraButtonNewmark),
        {"TextHistoryMigration", Value(true), [] { S::setTextHistoryMirgation(true); },
         [] { return Value(S::isTextHistoryMigration()); }},
        {"TextDirectoryMigration", Value(true), [] { S::setTextDirectoryMirgation(true); },
         [] { return Value(S::isTextDirectoryMigration()); }},
        {"keyWelcome", Value(true), [] { S::setWelcomeViewDisable(); }, [] { return Value(S::isWelcomeViewClosed()); }},
        {"cameraIntro", Value(true), [] { S::saveFirstCameraIntroViewShowed(); },
         [] { return Value(S::isFirstCameraIntroViewShowed()); }},
        {"unifiedBeauty", Value(true), [] { S::setUnifiedBeautyAsUsed(); }, [] { return Value(S::isUnifiedBeautyUsed()); }},
        {"SPXLaunchReportSent", Value(true), [] { S::setLaunchReportSent(true); },
         [] { return Value(S::isLaunchReportSent()); }},
        text("QBUserLanguageKey", S::setUserLanguage_isSync, [] { return std::optional<std::string>(S::getQBLanguageCode()); }),
        text("CampaignName", S::setCampaignName_isSync, S::getCampaignName),
        text("FirstLaunchedDate", S::setFirstLaunchedDate_isSync, S::getFirstLaunchedDate),
        dictionary("QBHomeSettingBgDicKey", S::setHomeSettingBackgroundDictionary_isSync,
                   S::getHomeSettingBackgroundDictionary),
        dictionary("QBHomeSettingCustomDicKey", S::setHomeSettingCustomDictionary_isSync, S::getHomeSettingCustomDictionary),
        dictionary("QBHomeSettingBgDicTempKey", S::setHomeSettingBackgroundTempDictionary_isSync,
                   S::getHomeSettingBackgroundTempDictionary),
        dictionary("QBHomeSettingCustomDicTempKey", S::setHomeSettingCustomTempDictionary_isSync,
                   S::getHomeSettingCustomTempDictionary),
        dictionary("SPXSendToVomoFoldingStatusKey", S::setSendToVomoSectionFoldingStatus_isSync,
                   S::getSendToVomoSectionFoldingStatus),
        {"SPXBeautyFilterOpacityKey", Value(dict), [&] { S::setFilterOpacityDictionary_beautyMode(dict, true); },
         [] { return Value(S::getFilterOpacityDictionary(true).value_or(Dictionary{})); }},
        {"SPXStaticFilterOpacityKey", Value(dict), [&] { S::setFilterOpacityDictionary_beautyMode(dict, false); },
         [] { return Value(S::getFilterOpacityDictionary(false).value_or(Dictionary{})); }},
        {"QBSkinNewlyAddedListKey", Value(Array{3, 5}), [] { S::setNewlyAddedSkinArray_isSync(Array{3, 5}, true); },
         [] { return Value(S::newlyAddedSkinArray().value_or(Array{})); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        c.write();
        // With the clock frozen, only a write that was synchronised is still there after this.
        reloadFromDisk();
        // The first check catches a setter with the wrong key, the second a getter that reads
        // another key than its setter writes.
        EXPECT_EQ(defaults().objectForKey(c.key), c.stored) << "the stored key and value";
        EXPECT_EQ(c.read(), c.stored) << "the getter reads the same key back";
    }
}

// A write without isSync stays in memory until the background save, which the frozen clock holds
// back. The reload therefore loses both values, the integer back to 0 and the text back to absent.
TEST_F(SPXSettingsTest, OnlySynchronisedWritesAreOnDiskBeforeTheSave) {
    SPXSettings::setGridViewMode_isSync(1, false);
    SPXSettings::setCampaignName_isSync(std::string("spring"), false);
    reloadFromDisk();
    EXPECT_EQ(SPXSettings::getGridViewMode(), 0);
    EXPECT_FALSE(SPXSettings::getCampaignName());

    // Written again because the reload dropped it. This time the synchronised zoom write takes the
    // pending grid value to the file with it.
    SPXSettings::setGridViewMode_isSync(1, false);
    SPXSettings::setZoomViewMode_isSync(2, true);  // synchronises everything pending
    reloadFromDisk();
    EXPECT_EQ(SPXSettings::getGridViewMode(), 1);
    EXPECT_EQ(SPXSettings::zoomViewMode(), 2);
}

TEST_F(SPXSettingsTest, TheCacheHidesLaterDirectWrites) {
    // These first reads fill the cache with 0, an absent object and the fallback 1, which the
    // direct writes below must not change.
    EXPECT_EQ(SPXSettings::getGridViewMode(), 0);
    EXPECT_FALSE(SPXSettings::getCampaignName());
    EXPECT_EQ(SPXSettings::getRatioMode(), 1);
    EXPECT_FALSE(defaults().objectForKey("_marlo_ratio_mode")) << "the default is cached, never stored";

    // Writes beneath the settings, which are not told about it and go on answering from their
    // cache.
    defaults().setInteger(2, "QBGridViewKey");
    defaults().setObject(Value("direct"), "CampaignName");
    defaults().setInteger(0, "_marlo_ratio_mode");
    EXPECT_EQ(SPXSettings::getGridViewMode(), 0);
    EXPECT_FALSE(SPXSettings::getCampaignName()) << "an absent object stays absent";
    EXPECT_EQ(SPXSettings::getRatioMode(), 1);
    // An absent object has an entry in the cache as well, which keeps "read and absent" apart from
    // "not read yet".
    EXPECT_TRUE(SPXSettings::settingsValueDic().count("CampaignName"));

    // Only the settings are reset; the user defaults still hold the direct writes, which now come
    // through.
    SPXSettings::resetForTesting();  // a new process
    EXPECT_EQ(SPXSettings::getGridViewMode(), 2);
    EXPECT_EQ(SPXSettings::getCampaignName(), "direct");
    EXPECT_EQ(SPXSettings::getRatioMode(), 0);
}

// Nil has to clear both layers: the getter is asked before the reload to check the cache, and the
// key is looked up after it to check the file.
TEST_F(SPXSettingsTest, NilRemovesObjectsFromCacheAndDisk) {
    SPXSettings::setCampaignName_isSync(std::string("spring"), true);
    SPXSettings::setCampaignName_isSync(std::nullopt, true);
    EXPECT_FALSE(SPXSettings::getCampaignName());
    reloadFromDisk();
    EXPECT_FALSE(defaults().objectForKey("CampaignName"));

    SPXSettings::setNewMarkCheckType_withId_isSync(2, "9", true);
    SPXSettings::removeNewMarkCheckTypeWithId_isSync("9", true);
    // A removed mark reads as 0, the same as one that was never set.
    EXPECT_EQ(SPXSettings::getNewMarkCheckType("9"), 0);
    reloadFromDisk();
    EXPECT_FALSE(defaults().objectForKey("QBNewMark_9"));
}

TEST_F(SPXSettingsTest, LaunchDefaultsFillOnlyWhatWasNeverWritten) {
    SPXSettings::setGridViewMode_isSync(1, false);  // the user's own choice survives
    // The result tells whether something was written, as here, where only the grid option had a
    // value beforehand.
    ASSERT_TRUE(SPXSettings::applyLaunchDefaults());
    reloadFromDisk();  // the pass synchronised at its end
    const std::pair<const char*, std::int64_t> expected[] = {
        {"QBDecoLocationSaveKey", 2},       {"QBSelfCameraFlipKey", 1},
        {"QBLocationInfoNotifySaveKey", 1}, {"QBGridViewKey", 1},
        {"QBAdjustHorizontalViewKey", 2},   {"QBExposureViewKey", 1},
        {"QBZoomViewKey", 1},               {"QBCameraPrivateFolderKey", 1},
        {"QBPhotoSharedResolutionSaveKey", 2}, {"QBPushNotificationKey", 1},
        {"QBStampWidthHandlerOnOffKey", 1}, {"QBStampHeightHandlerOnOffKey", 2},
        {"QBShowTooltipKey", 1},            {"QBBeautyCameraStartTypeKey", 1},
        {"QBCommonCameraStartTypeKey", 2},  {"QBTextStampWidthHandlerOnOffKey", 1},
        {"QBTextStampHeightHandlerOnOffKey", 1}, {"QBSharePageEnabledKey", 1},
    };
    // Read by key from the user defaults, because a getter could hide a missing entry behind its
    // own fallback.
    for (const auto& [key, value] : expected) EXPECT_EQ(defaults().objectForKey(key), Value(value)) << key;
    // The tooltip entries are written because the tooltip option itself was missing; the next test
    // has the opposite case.
    EXPECT_EQ(defaults().objectForKey("SPXCommonTooltip_0"), Value(true)) << "tooltips were reset with the option";
    EXPECT_EQ(defaults().objectForKey("SPXSmartTooltipReturnHomeCountKey"), Value(-100));
    // After the first pass the options have values, and a value that is present is never replaced
    // by this pass.
    EXPECT_FALSE(SPXSettings::applyLaunchDefaults()) << "a second pass finds nothing to write";
}

TEST_F(SPXSettingsTest, LaunchDefaultsLeaveTooltipsAloneWhenTheOptionIsSet) {
    // It is enough that the option is present, even unsynchronised: the pass then keeps the 2 and
    // writes no tooltip entries.
    SPXSettings::setShowTooltipMode_isSync(2, false);
    SPXSettings::applyLaunchDefaults();
    EXPECT_FALSE(defaults().objectForKey("SPXCommonTooltip_0"));
    EXPECT_EQ(SPXSettings::getShowTooltipMode(), 2);
}

TEST_F(SPXSettingsTest, LocationNoticeLaunchValueFollowsTheAnswerAndTheServices) {
    // On once the permission question was answered (whatever the answer), and only while
    // location services are on.
    struct Case { int status; bool services; std::int64_t expected; };
    // For this option 1 means on and 2 means off. Status 0 is the unanswered question and gives 2
    // even with the services on; status 3 gives 1, but falls to 2 when the services are off.
    const Case cases[] = {{0, true, 2}, {1, true, 1}, {2, true, 1}, {3, true, 1}, {4, true, 1},
                          {3, false, 2}, {2, false, 2}, {0, false, 2}};
    for (const auto& [status, services, expected] : cases) {
        SCOPED_TRACE(testing::Message() << status << (services ? " on" : " off"));
        // The pass fills only missing values, so the answer of the case before has to be removed
        // or it would stay. It is removed beneath the settings, and useProfile then clears their
        // cached copy.
        defaults().removeObjectForKey("QBLocationInfoNotifySaveKey");
        useProfile([status, services](DeviceProfile& p) {
            p.locationAuthorizationStatus = status;
            p.locationServicesEnabled = services;
        });
        SPXSettings::applyLaunchDefaults();
        EXPECT_EQ(SPXSettings::getLocationInfoNotifySaveMode(), expected);
    }
}

// Unlike the launch defaults, these two values are written at every launch, over whatever the user
// had chosen. The test stores logo 3 and red first, so that it can see them replaced.
TEST_F(SPXSettingsTest, EveryLaunchWritesLogoOneAndAWhiteBackground) {
    SPXSettings::setInstagramLogoIndex_isSync(3, true);
    SPXSettings::setInstagramBGColor_isSync(Color::rgb(1, 0, 0), true);
    EXPECT_EQ(SPXSettings::getInstagramBGColor(), Color::rgb(1, 0, 0));
    SPXSettings::applyEveryLaunchValues();
    // Checked before the reload, the colour after it: only the colour is required to be in the
    // file already.
    EXPECT_EQ(SPXSettings::getInstagramLogoIndex(), 1);
    reloadFromDisk();
    EXPECT_EQ(SPXSettings::getInstagramBGColor(), Color::whiteColor()) << "the colour is synchronised";
    // The entry is read as raw data and decoded apart from the getter, which fixes the stored
    // format as well as the value.
    auto stored = defaults().dataForKey("SPXInstagramBGColor");
    ASSERT_TRUE(stored);
    EXPECT_EQ(platform::graphics::CodableColor::colorWithArchivedData(*stored), Color::whiteColor())
        << "stored as a keyed archive of the colour";
}

// Without a stored type, a device with no camera gets 3 whatever its country, as the "jp" row
// shows. With a camera, Japan, Thailand and Taiwan get 2, in upper or lower case, and other
// countries or no carrier get 10.
TEST_F(SPXSettingsTest, CameraStartTypeFallsBackByCountryAndCamera) {
    struct Case {
        const char* name;
        std::optional<std::string> carrier;
        bool camera;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"Japan", "jp", true, 2}, {"Thailand", "TH", true, 2}, {"Taiwan", "tw", true, 2},
        {"Korea", "kr", true, 10}, {"no carrier", std::nullopt, true, 10}, {"no camera", "jp", false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing the row by reference is fine here, because useProfile calls the function
        // before it returns.
        useProfile([&c](DeviceProfile& p) {
            p.carrierCountry = c.carrier;
            if (!c.camera) p.cameras.clear();
        });
        EXPECT_EQ(SPXSettings::getCameraStartType(), c.expected);
    }
    // The device is still that of the last row, without a camera, so the stored 5 has to win over
    // the fallback 3.
    SPXSettings::setCameraStartType_isSync(5, false);
    EXPECT_EQ(SPXSettings::getCameraStartType(), 5) << "a stored type wins";
}

// The ISO code is the carrier's country in upper case and nothing else, while the country code is
// in lower case and falls back to the region of the locale.
TEST_F(SPXSettingsTest, CountryCodesComeFromTheCarrierOnceThenTheLocale) {
    useProfile([](DeviceProfile& p) { p.carrierCountry = "jp"; });
    EXPECT_EQ(SPXSettings::isoCountryCode(), "JP");
    EXPECT_EQ(SPXSettings::countryCode(), "jp");
    // Only the user defaults are dropped, so this "JP" has to come from the file.
    UserDefaults::resetForTesting();
    EXPECT_EQ(defaults().stringForKey("telephonyInfoCountryCode"), "JP") << "captured and synchronised";

    // Replaced directly and not through useProfile, which would reset the settings and lose the
    // captured code.
    DeviceProfile::overrideForTesting(DeviceProfile{});  // SIM removed while running
    EXPECT_EQ(SPXSettings::isoCountryCode(), "JP") << "captured once per process";

    SPXSettings::resetForTesting();  // the next run
    Locale::setCurrentLocaleForTesting("fr_CA");
    // No carrier is left in this run, and the code stored by the earlier one does not take its
    // place. The region of fr_CA then supplies the country code.
    EXPECT_EQ(SPXSettings::isoCountryCode(), "");
    EXPECT_EQ(SPXSettings::countryCode(), "ca");
}

// A stored choice comes before the preferred language. The region is cut off where it makes no
// difference, so fr-CA gives fr and pt-BR gives pt, but pt-PT stays whole. Chinese needs its
// script: zh-Hant-TW gives zh-Hant, while zh-HK names none and ends at en, as does the unsupported
// sw.
TEST_F(SPXSettingsTest, LanguageCodeFollowsTheChoiceThenThePreferredLanguage) {
    struct Case {
        std::optional<std::string> stored;
        std::string preferred;
        std::string expected;
    };
    const Case cases[] = {
        {"pt-BR", "ja", "pt"},        {"zh-Hans", "en", "zh-Hans"},  {"ko", "en", "ko"},
        {std::nullopt, "fr-CA", "fr"}, {std::nullopt, "pt-PT", "pt-PT"}, {std::nullopt, "pt-BR", "pt"},
        {std::nullopt, "en-GB", "en"}, {std::nullopt, "zh-Hant-TW", "zh-Hant"}, {std::nullopt, "zh-HK", "en"},
        {std::nullopt, "ja-JP", "ja"}, {std::nullopt, "sw", "en"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preferred + " / " + c.stored.value_or("none"));
        Locale::setPreferredLanguagesForTesting(std::vector<std::string>{c.preferred});
        // Nil takes back the choice and lets the preferred language count. The loop never resets
        // the settings, so this call also has to drop the code computed for the row before.
        SPXSettings::setUserLanguage_isSync(c.stored, false);
        EXPECT_EQ(SPXSettings::getQBLanguageCode(), c.expected);
    }
    // The last rows had no choice, so an entry here could only be a computed code that was written
    // back.
    EXPECT_EQ(defaults().objectForKey("QBUserLanguageKey"), std::nullopt) << "the computed code is never stored";
}

// On a screen of 320 x 480 a stored 2 is answered as 1. The change is made on reading alone, so
// the user's choice is not lost.
TEST_F(SPXSettingsTest, RatioModeFallsBackWithoutNineBySixteen) {
    SPXSettings::setRatioMode_isSync(2, false);
    EXPECT_EQ(SPXSettings::getRatioMode(), 2);
    useProfile([](DeviceProfile& p) {
        p.screenWidth = 320;
        p.screenHeight = 480;
    });
    // Set again because useProfile emptied the cache; the fallback thus has to work on a value
    // that was just written.
    SPXSettings::setRatioMode_isSync(2, false);
    EXPECT_EQ(SPXSettings::getRatioMode(), 1);
    EXPECT_EQ(defaults().integerForKey("_marlo_ratio_mode"), 2) << "the stored value is kept";
}

// The code follows height over width: 568 / 320 = 1.775 gives 2, as do 667 / 375 and 736 / 414,
// 480 / 320 = 1.5 gives 1, and the squarer 1024 / 768 = 1.33 and 500 / 400 = 1.25 give 0.
TEST_F(SPXSettingsTest, ScreenRatioCodeIsComputedOncePerProcess) {
    struct Case {
        float width, height;
        unsigned code;
    };
    const Case cases[] = {{320, 568, 2}, {320, 480, 1}, {768, 1024, 0}, {375, 667, 2}, {414, 736, 2}, {400, 500, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Resets the settings in each round, without which the code of the first screen would
        // answer for them all.
        useProfile([&c](DeviceProfile& p) {
            p.screenWidth = c.width;
            p.screenHeight = c.height;
        });
        EXPECT_EQ(SPXSettings::getScreenSizeRatio(), c.code);
    }
    DeviceProfile::overrideForTesting(DeviceProfile{});  // 320 x 568, without a reset
    // The last row, 400 x 500, left 0, while the new screen would give 2 if the code were computed
    // again.
    EXPECT_EQ(SPXSettings::getScreenSizeRatio(), 0u) << "still the code of the last computation";
}

// The option is stored once as on, and the getter answers true only for status 3 and 4. With 0 or
// 2 it reads as off without touching the stored value.
TEST_F(SPXSettingsTest, ShotLocationNeedsThePermission) {
    SPXSettings::setShotLocationSaveMode_isSync(true, false);
    const std::pair<int, bool> cases[] = {{0, false}, {2, false}, {3, true}, {4, true}};
    for (const auto& [status, expected] : cases) {
        // Clears the cached answer but keeps the user defaults, so the option need not be written
        // again for each status.
        useProfile([status](DeviceProfile& p) { p.locationAuthorizationStatus = status; });
        EXPECT_EQ(SPXSettings::getShotLocationSaveMode(), expected) << status;
    }
    EXPECT_EQ(defaults().integerForKey("QBShotLocationSaveKey"), 1) << "the stored value is kept";
}

TEST_F(SPXSettingsTest, RunMarkerReachesTheFileAndPlistutilReadsIt) {
    SPXSettings::setAppVersion(std::string("11.0.3"));
    // The marker is the SPXCrashed entry of the user defaults, as the parsed file below shows. It
    // must be in the file when this call returns, since a process that ends abruptly gets no later
    // save.
    SPXSettings::makeSnaporaCrashTempFile();
    reloadFromDisk();
    EXPECT_TRUE(SPXSettings::isSnaporaCrashed());
    EXPECT_EQ(SPXSettings::appVersion(), "11.0.3");

    // An outside tool reads the file, so it has to be a valid property list and not merely
    // something its own reader accepts. plistutil must be installed where the tests run.
    auto converted = snapora::testing::runCommand("plistutil -i '" + defaults().filePath() + "' -f xml");
    ASSERT_EQ(converted.status, 0);
    // A view of the command's output, which has to stay alive and unchanged until it is parsed.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(converted.output.data());
    auto parsed = PropertyListSerialization::propertyListWithData(std::span(bytes, converted.output.size()));
    ASSERT_TRUE(parsed) << converted.output;
    EXPECT_EQ((*parsed)["SPXCrashed"], Value(true));
    EXPECT_EQ((*parsed)["appVersion"], Value("11.0.3"));

    // The removal has to reach the file as well, or the next start would still find the marker and
    // report a crash.
    SPXSettings::removeSnaporaCrashTempFile();
    reloadFromDisk();
    EXPECT_FALSE(SPXSettings::isSnaporaCrashed());
    EXPECT_FALSE(defaults().objectForKey("SPXCrashed"));
}

// Covers options kept as direct keys, some of which count by being present and not by their value.
TEST_F(SPXSettingsTest, DirectKeysAndPresenceFlags) {
    EXPECT_FALSE(SPXSettings::isSharePageEnablerNewMarkEnabled());
    SPXSettings::setSharePageEnablerNewMarkEnabled(true);
    SPXSettings::setMoreButtonNewMarkEnabled(true);
    EXPECT_TRUE(SPXSettings::isSharePageEnablerNewMarkEnabled());
    EXPECT_TRUE(SPXSettings::isMoreButtonNewMarkEnabled());
    SPXSettings::setSharePageEnablerNewMarkEnabled(false);
    EXPECT_FALSE(defaults().objectForKey("kSharePageEnablerNewMarkKey")) << "NO removes the key";
    // Clearing one mark leaves the other alone, as each has a key of its own.
    EXPECT_TRUE(SPXSettings::isMoreButtonNewMarkEnabled());

    // Read directly, so a direct write is seen at once.
    defaults().setBool(false, "keyWelcome");
    // The getter looks for the key alone, so even a stored false ends the first welcome.
    EXPECT_FALSE(SPXSettings::isFirstWelcome()) << "the key exists, whatever it holds";
    // This call writes two keys, and the false stored above for the welcome becomes true.
    SPXSettings::setWelcomeSkinSelectDisable();
    EXPECT_FALSE(SPXSettings::isFirstWelcomeSkinSelect());
    EXPECT_TRUE(defaults().boolForKey("keyWelcome")) << "the skin choice closes the welcome too";

    SPXSettings::setPreviousAppVersion(std::string("10.2.0"));
    // Nil takes the stored version away again, so the getter answers nothing instead of an empty
    // text.
    SPXSettings::setPreviousAppVersion(std::nullopt);
    EXPECT_FALSE(SPXSettings::previousAppVersion());
    SPXSettings::setLastCheckUserStatistics(std::string("2015-01-01"));
    SPXSettings::setDeviceTokenStatus(std::string("registered"));
    // Takes away at least these two values, which were set just before.
    SPXSettings::removeSettings();
    EXPECT_FALSE(SPXSettings::lastCheckUserStatistics());
    EXPECT_FALSE(SPXSettings::deviceTokenStatus());
    EXPECT_EQ(SPXSettings::getCurrentBundleShortVersion(), "11.1.0");
}

// The location and the edit mode live in the settings' memory alone. The location can be removed
// by its own call, and a reset forgets the edit mode because no stored value stands behind it.
TEST_F(SPXSettingsTest, MemoryOnlyValuesNeverReachTheUserDefaults) {
    SPXSettings::setCurrentLocationInfo(Dictionary{{"Latitude", 35.6}});
    SPXSettings::setDirectEditMode(true);
    EXPECT_EQ(SPXSettings::getCurrentLocationInfo(), (Dictionary{{"Latitude", 35.6}}));
    EXPECT_TRUE(SPXSettings::isDirectEditMode());
    EXPECT_FALSE(defaults().objectForKey("QBCurrentLocationKey"));
    SPXSettings::removeCurrentLocationInfo();
    EXPECT_FALSE(SPXSettings::getCurrentLocationInfo());
    SPXSettings::resetForTesting();
    EXPECT_FALSE(SPXSettings::isDirectEditMode());
}

// The items go into the user defaults as one block of archived data, so reading them means
// decoding it.
TEST_F(SPXSettingsTest, SearchItemsAreAKeyedArchive) {
    SPXSettings::setSearchItems(Array{"heart", "star"});
    EXPECT_EQ(SPXSettings::searchItems(), (Array{"heart", "star"}));
    ASSERT_TRUE(defaults().dataForKey("searchItems"));
    // Three bytes are no keyed archive. They are noticed without a reset, so the items are read
    // from the user defaults at each call and not from the cache.
    defaults().setObject(Value(Data{1, 2, 3}), "searchItems");
    EXPECT_TRUE(SPXSettings::searchItems().empty()) << "damaged data reads as no items";
    // Nil removes the key, where an empty array would be a value of its own to store.
    SPXSettings::setSearchItems(std::nullopt);
    EXPECT_FALSE(defaults().objectForKey("searchItems"));
}

// Four threads write marks while they also read the language and country codes, which are computed
// on demand, so reads, writes and first computations meet in the same cache.
TEST_F(SPXSettingsTest, CacheServesConcurrentReadersAndWriters) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, since the loop goes on changing t while the
        // threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                // The ids run from t * 1000 to t * 1000 + 199, so no two threads share a key and
                // each must read back its own value. Thread 2 in round 5 uses id 2005 and expects
                // 5.
                SPXSettings::setNewMarkCheckType_withId_isSync(i, std::to_string(t * 1000 + i), false);
                (void)SPXSettings::getQBLanguageCode();
                (void)SPXSettings::isoCountryCode();
                EXPECT_EQ(SPXSettings::getNewMarkCheckType(std::to_string(t * 1000 + i)), i);
            }
        });
    }
    // The threads must end before TearDown replaces the device, locale and clock they may be
    // reading.
    for (auto& thread : threads) thread.join();
}
