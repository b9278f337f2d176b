// Version migration: a first install, upgrades from old versions, the same version again, and
// the launch defaults written afterwards.
#include "AppDelegateTestSupport.h"
#include "filters/SPXFilterManager.h"
#include "platform/foundation/Sandbox.h"
#include "platform/photos/PhotoStore.h"
#include "support/Waits.h"

#include <filesystem>
#include <fstream>

namespace {

using apptest::AppDelegateTest;

class MigrationTest : public AppDelegateTest {
protected:
    // Stores the version the last run left, then asks the delegate, whose question also does the
    // work: it migrates, reports and saves the running version. Without a stored version (nullopt)
    // it counts as a first install; the answer is false when the stored version is the running
    // one.
    bool migrateFrom(const std::optional<std::string>& saved) {
        SPXSettings::setAppVersion(saved);
        return delegate->isFirstLaunchOfAppVersion();
    }
};

TEST(SPXVersionCompare, NumericComponentsFromTheLeft) {
    // Compared as text, "9" would sort after "1"; as numbers 9 is below 10.
    EXPECT_LT(AppDelegate::compareVersions("9.5.0", "10.0.0"), 0);
    EXPECT_GT(AppDelegate::compareVersions("10.10.0", "10.2.0"), 0);
    // A missing component counts as 0, so 10.0 equals 10.0.0; for the same reason an empty version
    // equals 0 below.
    EXPECT_EQ(AppDelegate::compareVersions("10.0", "10.0.0"), 0);
    // Read as 8.0.1 against 8.1, the second component decides: 0 is below 1.
    EXPECT_LT(AppDelegate::compareVersions("8.x.1", "8.1"), 0) << "a non-numeric part reads 0";
    EXPECT_EQ(AppDelegate::compareVersions("", "0"), 0);
}

TEST_F(MigrationTest, FirstInstall) {
    EXPECT_TRUE(migrateFrom(std::nullopt));
    EXPECT_EQ(delegate->reports, std::vector<std::string>{"launch bas.initialize"});
    EXPECT_EQ(SPXSettings::appVersion(), SPXSettings::getCurrentBundleShortVersion());
    EXPECT_EQ(SPXSettings::getSelfCameraFlipMode(), 1);
    EXPECT_TRUE(SPXSettings::getRatio916NewMarkHidden());
    EXPECT_TRUE(SPXSettings::getSplitshootNewMarkHiddenKey());
    EXPECT_FALSE(SPXSettings::isTextHistoryMigration()) << "no step for a version below runs";
    EXPECT_FALSE(SPXSettings::isSharePageEnablerNewMarkEnabled());
    EXPECT_EQ(delegate->savedAppVersion(), std::nullopt);
    delegate->defaultSettings();
    EXPECT_EQ(SPXSettings::getStampWidthHandlerMode(), 1);
    EXPECT_EQ(SPXSettings::getStampHeightHandlerMode(), 2);
    EXPECT_EQ(SPXSettings::getDecoLocationSaveMode(), 2);
    EXPECT_EQ(SPXSettings::getPushNotificationeMode(), 1);
    EXPECT_EQ(SPXSettings::sharePageEnabled(), 1);
}

TEST_F(MigrationTest, UpgradeFrom9_5_0) {
    // These stored values and the file below differ from what the upgrade leaves, so the checks
    // show a rewrite rather than a default.
    SPXSettings::setPhotoSharedResolutionSaveMode_isSync(3, true);
    SPXSettings::setExposureViewMode_isSync(2, true);
    SPXSettings::setFilterOpacityDictionary_beautyMode(platform::foundation::Dictionary{{"1", 0.5}}, true);
    const auto catalogue = SPXFilterManager::documentPath(SPXFilterManager::kAllFilterModelFileName);
    std::filesystem::create_directories(std::filesystem::path(catalogue).parent_path());
    // The stream is a temporary, closed at the end of the statement, so the file is complete on
    // disk before the migration looks for it. Its directory is made first because a stream does
    // not create one.
    std::ofstream(catalogue) << "stored";
    EXPECT_TRUE(migrateFrom("9.5.0"));
    EXPECT_EQ(delegate->reports, std::vector<std::string>{"launch bas.update"});
    EXPECT_EQ(SPXSettings::previousAppVersion(), "9.5.0");
    EXPECT_EQ(SPXSettings::newlyAddedSkinArray(), std::nullopt) << "9.5.0 is below 10.0.0";
    EXPECT_TRUE(SPXSettings::isSharePageEnablerNewMarkEnabled());
    EXPECT_TRUE(SPXSettings::isMoreButtonNewMarkEnabled());
    EXPECT_EQ(SPXSettings::exposureViewMode(), 1);
    EXPECT_EQ(SPXSettings::zoomViewMode(), 1);
    EXPECT_EQ(SPXSettings::getFilterOpacityDictionary(true), platform::foundation::Dictionary{});
    EXPECT_FALSE(std::filesystem::exists(catalogue)) << "the filter catalogue's files are deleted";
    EXPECT_EQ(SPXSettings::silentCameraMode(), 2);
    EXPECT_EQ(SPXSettings::getPhotoSharedResolutionSaveMode(), 2) << "a stored 3 reads 2 after an upgrade";
    EXPECT_TRUE(SPXSettings::getRatio916NewMarkHidden()) << "at or above 8.4.0";
    EXPECT_TRUE(SPXSettings::getSplitshootNewMarkHiddenKey()) << "at or above 9.0.0";
    // The recorder adds "existing" only when the delegate passes true for an existing user.
    EXPECT_TRUE(journalHas("ad attribution start existing"));
}

TEST_F(MigrationTest, UpgradeFrom10_1_0ListsTheSkinsIntroducedSince) {
    EXPECT_TRUE(migrateFrom("10.1.0"));
    platform::foundation::Array expected;
    // Thirteen types, 24 to 36, and the stored array has to hold them in this order.
    for (int type = 24; type <= 36; ++type) expected.emplace_back(type);
    EXPECT_EQ(SPXSettings::newlyAddedSkinArray(), expected);
    EXPECT_TRUE(SPXSettings::isSharePageEnablerNewMarkEnabled()) << "10.1.0 is below 10.2.0";
    EXPECT_EQ(SPXSettings::exposureViewMode(), 1) << "below 11.0.0";
}

TEST_F(MigrationTest, AnUpgradeBelow11DeletesTheRealCataloguesFiles) {
    const std::vector<std::string> files{SPXFilterManager::kAllFilterModelFileName, SPXFilterManager::kUseHistoryFileName,
                                         SPXFilterManager::kRecentRandomFileName};
    for (const auto& name : files) {
        std::filesystem::create_directories(std::filesystem::path(SPXFilterManager::documentPath(name)).parent_path());
        std::ofstream(SPXFilterManager::documentPath(name)) << "stored";
    }
    EXPECT_TRUE(migrateFrom("10.1.0"));
    for (const auto& name : files) EXPECT_FALSE(std::filesystem::exists(SPXFilterManager::documentPath(name))) << name;

    // The files are written again without making their directories, so this half relies on the
    // first migration deleting files only.
    for (const auto& name : files) std::ofstream(SPXFilterManager::documentPath(name)) << "stored";
    // 11.0.0 is the limit itself and not below it: the call still answers true for an upgrade, yet
    // the files stay.
    EXPECT_TRUE(migrateFrom("11.0.0"));
    for (const auto& name : files) EXPECT_TRUE(std::filesystem::exists(SPXFilterManager::documentPath(name))) << name;
}

TEST_F(MigrationTest, OldVersionsMarkHistorySectionsAndKeepTheNewMarksVisible) {
    // The count is set before the migration reads it: two photo stamps mark section -2, while the
    // brush count stays 0 and leaves -3 unmarked.
    stampHistory->count = 2;
    EXPECT_TRUE(migrateFrom("8.0.0"));
    EXPECT_TRUE(journalHas("stamp sections newMark -2"));
    EXPECT_FALSE(journalHas("stamp sections newMark -3")) << "no brush stamps";
    EXPECT_TRUE(journalHas("stamp sections save"));
    EXPECT_FALSE(SPXSettings::getRatio916NewMarkHidden()) << "shown after an upgrade from below 8.4.0";
    EXPECT_FALSE(SPXSettings::isTextDirectoryMigration()) << "8.0.0 is past 6.2.1";
    EXPECT_FALSE(SPXSettings::isDirectCameraNewMarkChecked() && SPXSettings::isHomeNewMarkChecked())
        << "below 8.2.0 exactly one of the two marks is checked";
}

TEST_F(MigrationTest, TheSameVersionAgainChangesNothing) {
    // The image caches of the last run (the campaign pictures among them) stay where they are: the
    // running version is past every old version whose caches a launch moves away.
    const std::string caches = platform::foundation::Sandbox::current().caches();
    // Both directories must exist before the call, or the checks after it could not tell a kept
    // cache from one that never was.
    std::filesystem::create_directories(caches + "/TQDiskCache/campaigns/0");
    std::filesystem::create_directories(caches + "/TQDiskCache/TQURLImage/0");
    const auto current = SPXSettings::getCurrentBundleShortVersion();
    EXPECT_FALSE(migrateFrom(current));
    EXPECT_TRUE(std::filesystem::exists(caches + "/TQDiskCache/campaigns/0"));
    EXPECT_TRUE(std::filesystem::exists(caches + "/TQDiskCache/TQURLImage/0"));
    EXPECT_FALSE(std::filesystem::exists(caches + "/TQDiskCache_old"));
    EXPECT_TRUE(delegate->reports.empty());
    EXPECT_EQ(SPXSettings::appVersion(), current);
    EXPECT_EQ(SPXSettings::previousAppVersion(), std::nullopt);
}

}  // namespace

namespace {

// Looks for the tail at the end of every journal line, not just in the newest line, so a prefix
// naming the caller does not matter. The size is checked first because the unsigned subtraction
// would wrap on a line shorter than the tail.
bool notedLast(const apptest::Journal& journal, const std::string& tail) {
    for (const auto& line : *journal)
        if (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0) return true;
    return false;
}

// The library check: a library that answers with a group switches location saving on and has the
// camera load its recent photo; a refused library changes neither.
TEST_F(MigrationTest, ALibraryThatAnswersSwitchesLocationSavingOnAndLoadsTheCamerasRecentPhoto) {
    SPXSettings::setWelcomeSkinSelectDisable();
    SPXSettings::setCameraStartType_isSync(10, true);
    platform::ui::Application::sharedApplication().launchWithOptions({});
    run(0.5);
    ASSERT_NE(delegate->viewController()->cameraViewController(), nullptr);
    // Refusal goes first, so no photo load from an allowed round can still arrive while its
    // absence is checked.
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "allowed" : "denied");
        platform::foundation::DeviceProfile::update(
            [allowed](auto& profile) { profile.photoLibraryAuthorizationStatus = allowed ? 3 : 2; });
        // Mode 2 is put back and the journal emptied in each round, so a 1 or a load line can only
        // come from the check made below, not from the launch or the round before.
        SPXSettings::setLocationInfoNotifySaveMode_isSync(2, true);
        journal->clear();
        delegate->checkAssetsLibraryAccessable();
        if (allowed) {
            EXPECT_TRUE(apptest::waitReally([&] { return notedLast(journal, "loadAssetLibrary"); }, snapora::testing::kHangLimit));
        } else {
            // The library answers on its serial queue: once that is through, so is the refusal.
            platform::photos::PhotoStore::shared()->queue()->sync([] {});
            // The answer may still have to cross to the main loop, which this short run lets turn
            // before the absence is checked.
            run(0.2);
            EXPECT_FALSE(notedLast(journal, "loadAssetLibrary"));
        }
        EXPECT_EQ(SPXSettings::getLocationInfoNotifySaveMode(), allowed ? 1 : 2);
    }
}

}  // namespace
