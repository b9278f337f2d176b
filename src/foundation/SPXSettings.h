#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Keychain.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"

// SPXSettings: the one place where the system keeps its options, flags and small remembered
// values. Class-level operations only. Every option has a getter and a setter over three typed
// accessors (integer, Boolean, object) that put a process-wide in-memory cache in front of the
// standard user defaults; a few keys are read and written on the user defaults directly.
//
// Rules a caller must not miss:
// - After the first read of a key the answer comes from the cache: a value written into the
//   user defaults by other code is not seen until the next process, and a key first read as
//   absent stays absent (objects cache a null marker).
// - Integer options read 0 when never written; two-state options store 1 on and 2 off; choice
//   lists a 1-based row. Booleans read NO and objects nil (nullopt) when never written.
// - A setter's isSync YES writes the user defaults to disk before it returns; otherwise they
//   are saved shortly after. "Synchronised" setters always write at once.
// - Object setters take nullopt to remove the key from the cache and the user defaults.
// The cache is guarded by a lock, so any thread may read and write; isoCountryCode holds its
// own lock for its whole run and captures the carrier once per process.
// Tests: tests/foundation/SPXSettingsTest.cpp
class SPXSettings {
public:
    using Value = platform::foundation::Value;
    using Array = platform::foundation::Array;
    using Dictionary = platform::foundation::Dictionary;
    using Color = platform::graphics::Color;

    SPXSettings() = delete;

    // ---- Typed accessors ------------------------------------------------------------------

    // A copy of the value cache (the live cache is shared between threads).
    static Dictionary settingsValueDic();
    static std::int64_t getDefaultsValueForInteger(std::string_view key);
    static void setDefaultsValueForInteger_forKey_isSync(std::int64_t value, std::string_view key, bool isSync);
    static bool getDefaultsValueForBool(std::string_view key);
    static void setDefaultsValueForBool_forKey_isSync(bool value, std::string_view key, bool isSync);
    static std::optional<Value> getDefaultsValueForObject(std::string_view key);
    // nullopt (or a null value) removes the key from the cache and the user defaults.
    static void setDefaultsValueForObject_forKey_isSync(const std::optional<Value>& value, std::string_view key,
                                                        bool isSync);
    // The cached or stored integer; when the user defaults hold nothing, the default is cached
    // (never stored) and answered.
    static std::int64_t getIntegerValueForKey_defaultValue(std::string_view key, std::int64_t defaultValue);

    // ---- Computed values -------------------------------------------------------------------

    // The language the user chose ("pt-BR" reads "pt"); without a choice the first language
    // key 0-16 whose code starts the first preferred language, else "en". Never stored.
    static std::string getQBLanguageCode();
    static void setUserLanguage_isSync(const std::optional<std::string>& language, bool isSync);
    // Language code to English display name, for the text tools.
    static Dictionary getSupportedLanguageNames();
    // The seven codes of getSupportedLanguageNames.
    static std::vector<std::string> getSupportedLangugaes();

    // The carrier's country code in upper case, or "". Captured from the telephony information
    // once per process, stored under "telephonyInfoCountryCode" and synchronised.
    static std::string isoCountryCode();
    // The carrier country when there is one, else the current locale's, in lower case.
    static std::string countryCode();

    // 1 camera from home, 2 home, 3 album, 4 beauty camera, 5 beauty from album, 6 drawing
    // board, 7 shop, 8 collage, 9 settings, 10 camera. When never stored: 2 in Japan, Thailand
    // or Taiwan and 10 elsewhere on a device with a camera, 3 without one (not stored).
    static std::int64_t getCameraStartType();
    static void setCameraStartType_isSync(std::int64_t type, bool isSync);

    // Save the shooting position: the stored 0/1, but NO whenever location use is not
    // authorised (status 3 or 4).
    static bool getShotLocationSaveMode();
    static void setShotLocationSaveMode_isSync(bool save, bool isSync);

    // The GPS metadata of the current position: in the cache only, never stored.
    static std::optional<Dictionary> getCurrentLocationInfo();
    static void setCurrentLocationInfo(const Dictionary& info);
    static void removeCurrentLocationInfo();

    // Filter opacities of the beauty filters (beautyMode YES) or the still-photo filters; the
    // setter always synchronises; nullopt removes.
    static std::optional<Dictionary> getFilterOpacityDictionary(bool beautyMode);
    static void setFilterOpacityDictionary_beautyMode(const std::optional<Dictionary>& opacities, bool beautyMode);

    // Camera ratio 0 (1:1), 1 (3:4), 2 (9:16); 1 when never stored; 2 reads 1 on a screen
    // without 9:16 support (the stored value is kept).
    static std::int64_t getRatioMode();
    static void setRatioMode_isSync(std::int64_t mode, bool isSync);

    // Screen ratio code computed once per process: 0 for 3:4 (and anything unknown), 1 for
    // 2:3, 2 for about 9:16 (0.56 <= width / height < 0.57).
    static unsigned getScreenSizeRatio();

    // YES while the current edit was handed over by another application (memory only).
    static bool isDirectEditMode();
    static void setDirectEditMode(bool directEdit);

    // Run marker: YES at launch means the previous run never reached the background.
    static bool isSnaporaCrashed();
    static void makeSnaporaCrashTempFile();
    static void removeSnaporaCrashTempFile();

    // Version strings kept directly in the user defaults; nullopt removes.
    static std::optional<std::string> appVersion();
    static void setAppVersion(const std::optional<std::string>& version);
    static std::optional<std::string> previousAppVersion();
    static void setPreviousAppVersion(const std::optional<std::string>& version);
    // The main bundle's "CFBundleShortVersionString" ("" when absent).
    static std::string getCurrentBundleShortVersion();

    // Forgets the last user-statistics check and the device-token status (content client
    // logout). Both are texts kept directly in the user defaults; nullopt removes.
    static void removeSettings();
    static std::optional<std::string> lastCheckUserStatistics();
    static void setLastCheckUserStatistics(const std::optional<std::string>& value);
    static std::optional<std::string> deviceTokenStatus();
    static void setDeviceTokenStatus(const std::optional<std::string>& value);

    // ---- Application UUID (SPXSettings+UUID.cpp) -------------------------------------------

    // The application UUID: the keychain item when it exists, else the user-defaults copy
    // "keyAppUUID" (made and synchronised when absent), written to the keychain again.
    static std::string getUUID();
    static std::optional<std::string> getUUIDFromKeyChain();
    static void setUUIDToKeyChain(std::string_view uuid);
    // Keychain queries: class generic password, service = the bundle identifier.
    static Dictionary queryDictionaryForUUID();
    static Dictionary queryDictionaryWithKey(std::string_view account);
    // Adds the item, or updates its data when it exists already.
    static platform::foundation::OSStatus saveToKeychainData_forQuery(const platform::foundation::Data& data,
                                                                      const Dictionary& query);
    static std::optional<platform::foundation::Data> dataFromKeychainForQuery(const Dictionary& query);
    static platform::foundation::OSStatus deleteFromKeychainWithQuery(const Dictionary& query);
    // The keychain service text: the main bundle's identifier.
    static std::string keychainService();
    static constexpr const char* kAppUUIDDefaultsKey = "keyAppUUID";
    static constexpr const char* kUUIDAccount = "UUID";

    // ---- Launch ----------------------------------------------------------------------------

    // The launch-default pass of start-up: every option below that reads 0 gets its default,
    // in this order, without synchronising; the user defaults are synchronised at the end when
    // anything was written. Answers whether anything was written.
    //   deco location 2, self-camera flip 1, location notice (1 when location use is
    //   authorised, status 3 or 4, else 2), grid 2, level 2, exposure 1, zoom 1, private
    //   folder 1, shared resolution 2, push 1, stamp width handle 1, stamp height handle 2,
    //   tooltips 1 (and a full tooltip reset, not synchronised), beauty camera 1, common camera
    //   2, text stamp width handle 1, text stamp height handle 1, share page 1.
    static bool applyLaunchDefaults();
    // What start-up writes at every launch whatever is stored: Instagram logo 1 (not
    // synchronised) and a white Instagram background (synchronised).
    static void applyEveryLaunchValues();

    // ---- Integer options through the cache --------------------------------------------------

    static std::int64_t silentCameraMode();
    static void setSilentCameraMode_isSync(std::int64_t mode, bool isSync);
    static std::int64_t getGridViewMode();
    static void setGridViewMode_isSync(std::int64_t mode, bool isSync);
    static std::int64_t getInclinometerViewMode();
    static void setInclinometerViewMode_isSync(std::int64_t mode, bool isSync);
    static std::int64_t getShootPreviewMode();
    static void setShootPreviewMode_isSync(std::int64_t mode, bool isSync);
    static std::int64_t exposureViewMode();
    static void setExposureViewMode_isSync(std::int64_t mode, bool isSync);
    static std::int64_t zoomViewMode();
    static void setZoomViewMode_isSync(std::int64_t mode, bool isSync);
    static std::int64_t getFlashMode();
    static void setFlashMode_isSync(std::int64_t mode, bool isSync);
    static std::int64_t getOneTouchMode();
    static void setOneTouchMode_isSync(std::int64_t mode, bool isSync);
    static std::int64_t getLocationInfoNotifySaveMode();
    static void setLocationInfoNotifySaveMode_isSync(std::int64_t mode, bool isSync);
    static std::int64_t getDecoLocationSaveMode();
    static void setDecoLocationSaveMode_isSync(std::int64_t mode, bool isSync);
    static std::int64_t getSelfCameraFlipMode();
    static void setSelfCameraFlipMode_isSync(std::int64_t mode, bool isSync);
    static std::int64_t getTakenResolutionSaveMode();
    static void setTakenResolutionSaveMode_isSync(std::int64_t mode, bool isSync);
    static std::int64_t getEditedResolutionSaveMode();
    static void setEditedResolutionSaveMode_isSync(std::int64_t mode, bool isSync);
    static std::int64_t getCameraPrivateFolderMode();
    static void setCameraPrivateFolderMode_isSync(std::int64_t mode, bool isSync);
    static std::int64_t getPhotoSharedResolutionSaveMode();
    static void setPhotoSharedResolutionSaveMode_isSync(std::int64_t mode, bool isSync);
    static std::int64_t getPushNotificationeMode();
    static void setPushNotificationMode_isSync(std::int64_t mode, bool isSync);
    static std::int64_t getStampWidthHandlerMode();
    static void setStampWidthHandlerMode_isSync(std::int64_t mode, bool isSync);
    static std::int64_t getStampHeightHandlerMode();
    static void setStampHeightHandlerMode_isSync(std::int64_t mode, bool isSync);
    static std::int64_t getTextStampWidthHandlerMode();
    static void setTextStampWidthHandlerMode_isSync(std::int64_t mode, bool isSync);
    static std::int64_t getTextStampHeightHandlerMode();
    static void setTextStampHeightHandlerMode_isSync(std::int64_t mode, bool isSync);
    static std::int64_t getShowTooltipMode();
    static void setShowTooltipMode_isSync(std::int64_t mode, bool isSync);
    static std::int64_t getExternalCalledType();
    static void setExternalCalledType_isSync(std::int64_t type, bool isSync);
    // YES when the external-call type reads 0 or 6168.
    static bool isExternalCalled();
    static std::int64_t getBeautyCameraStartType();
    static void setBeautyCameraStartType_isSync(std::int64_t type, bool isSync);
    static std::int64_t getCommonCameraStartType();
    static void setCommonCameraStartType_isSync(std::int64_t type, bool isSync);
    static std::int64_t getSkinColorSetting();
    static void setSkinColorSetting_isSync(std::int64_t skinType, bool isSync);
    static std::int64_t getTextFontSize();
    static void setTextFontSize_isSync(std::int64_t size, bool isSync);
    static std::int64_t getInstagramLogoIndex();
    static void setInstagramLogoIndex_isSync(std::int64_t index, bool isSync);
    static std::int64_t sharePageEnabled();
    static void setSharePageEnabled_isSync(std::int64_t mode, bool isSync);
    static std::int64_t getBeautyMenuAnimationMode();
    static void setBeautyMenuAnimationMode_isSync(std::int64_t mode, bool isSync);
    static std::int64_t getHomeSettingThemeTemp();
    static void setHomeSettingThemeTemp_isSync(std::int64_t value, bool isSync);
    static std::int64_t getHomeSettingIconTemp();
    static void setHomeSettingIconTemp_isSync(std::int64_t value, bool isSync);
    static std::int64_t getHomeSettingCharacterTemp();
    static void setHomeSettingCharacterTemp_isSync(std::int64_t value, bool isSync);
    static std::int64_t getSharingAppIconsFoldingStatus();
    static void setSharingAppIconsFoldingStatus_isSync(std::int64_t value, bool isSync);
    // 1 when never written.
    static std::int64_t getDelayMode();
    static void setDelayMode_isSync(std::int64_t mode, bool isSync);
    // "QBNewMark_<id>" per item.
    static std::int64_t getNewMarkCheckType(std::string_view itemId);
    static void setNewMarkCheckType_withId_isSync(std::int64_t type, std::string_view itemId, bool isSync);
    static void removeNewMarkCheckTypeWithId_isSync(std::string_view itemId, bool isSync);
    static std::int64_t initialPage();
    static void setInitialPage(std::int64_t page);
    // 640 when never written.
    static std::int64_t photoSize();
    static void setPhotoSize(std::int64_t size);

    // ---- Boolean options -----------------------------------------------------------------

    static bool getRatio916NewMarkHidden();
    static void setRatio916NewMarkHidden_isSync(bool hidden, bool isSync);
    static bool getMangaFilterScrollAnimationDone();
    static void setMangaFilterScrollAnimationDone_isSync(bool done, bool isSync);
    static bool getSplitshootNewMarkHiddenKey();
    static void setSplitshootNewMarkHiddenKey_isSync(bool hidden, bool isSync);
    static bool isTextHistoryMigration();
    static void setTextHistoryMirgation(bool migration);  // synchronised
    static bool isTextDirectoryMigration();
    static void setTextDirectoryMirgation(bool migration);  // synchronised
    // Read on the user defaults directly.
    static bool isHomeNewMarkChecked();
    static void setHomeNewMarkChecked_isSync(bool checked, bool isSync);
    // Read on the user defaults directly.
    static bool isDirectCameraNewMarkChecked();
    static void setDirectCameraNewMarkChecked_isSync(bool checked, bool isSync);
    static bool shouldHideInstagramCropView();
    static void setShouldHideInstagramCropView_isSync(bool hide, bool isSync);
    static bool isAllStampStoreCoverImageDownloaded();
    static void setIsAllStampStoreCoverImageDownloaded_isSync(bool downloaded, bool isSync);
    // YES while "keyWelcome" is absent from the user defaults, whatever it holds once written.
    static bool isFirstWelcome();
    static bool isWelcomeViewClosed();
    static void setWelcomeViewDisable();  // synchronised
    // YES while "welcomeSkinSelect" is absent; the setter also writes "keyWelcome".
    static bool isFirstWelcomeSkinSelect();
    static void setWelcomeSkinSelectDisable();  // synchronised
    // YES once the camera's first-launch intro was shown.
    static bool isFirstCameraIntroViewShowed();
    static void saveFirstCameraIntroViewShowed();  // synchronised
    static bool isUnifiedBeautyUsed();
    static void setUnifiedBeautyAsUsed();  // synchronised
    static bool shouldHideHomeCameraButtonNewmark();
    static void setShouldHideHomeCameraButtonNewmark_isSync(bool hide, bool isSync);
    // Presence flags kept directly in the user defaults: YES stores, NO removes.
    static bool isSharePageEnablerNewMarkEnabled();
    static void setSharePageEnablerNewMarkEnabled(bool enabled);
    static bool isMoreButtonNewMarkEnabled();
    static void setMoreButtonNewMarkEnabled(bool enabled);
    // Whether the launch report was sent (read through the cache, written and synchronised at
    // once).
    static bool isLaunchReportSent();
    static void setLaunchReportSent(bool sent);

    // ---- Object options --------------------------------------------------------------------

    static std::optional<Dictionary> getHomeSettingBackgroundDictionary();
    static void setHomeSettingBackgroundDictionary_isSync(const std::optional<Dictionary>& background, bool isSync);
    static std::optional<Dictionary> getHomeSettingCustomDictionary();
    static void setHomeSettingCustomDictionary_isSync(const std::optional<Dictionary>& custom, bool isSync);
    static std::optional<Dictionary> getHomeSettingBackgroundTempDictionary();
    static void setHomeSettingBackgroundTempDictionary_isSync(const std::optional<Dictionary>& background, bool isSync);
    static std::optional<Dictionary> getHomeSettingCustomTempDictionary();
    static void setHomeSettingCustomTempDictionary_isSync(const std::optional<Dictionary>& custom, bool isSync);
    // The square share image's background, kept as a keyed archive of the colour; nullopt
    // when absent or unreadable.
    static std::optional<Color> getInstagramBGColor();
    static void setInstagramBGColor_isSync(const Color& color, bool isSync);
    // Skin types added by the last upgrade; nullopt when never written.
    static std::optional<Array> newlyAddedSkinArray();
    static void setNewlyAddedSkinArray_isSync(const std::optional<Array>& skins, bool isSync);
    static std::optional<std::string> getCampaignName();
    static void setCampaignName_isSync(const std::optional<std::string>& name, bool isSync);
    static std::optional<std::string> getFirstLaunchedDate();
    static void setFirstLaunchedDate_isSync(const std::optional<std::string>& date, bool isSync);
    static std::optional<Dictionary> getSendToVomoSectionFoldingStatus();
    static void setSendToVomoSectionFoldingStatus_isSync(const std::optional<Dictionary>& status, bool isSync);
    // Kept as a keyed archive under "searchItems" directly in the user defaults; an empty array
    // when absent; nullopt removes.
    static Array searchItems();
    static void setSearchItems(const std::optional<Array>& items);

    // Forgets the cache, the screen ratio code, the carrier capture and the direct-edit flag,
    // as a new process would.
    static void resetForTesting();
};
