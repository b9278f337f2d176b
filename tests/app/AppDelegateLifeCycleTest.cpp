// The life cycle: launch, return and interruption reports, the launch log, the storage alert,
// closing a replace-edit prompt on leaving, and the background clean-up.
#include <algorithm>
#include <atomic>
#include <filesystem>

#include "AppDelegateTestSupport.h"
#include "app/SPXRemoteNotificationManager.h"
#include "catalogue/SPXFontState.h"
#include "catalogue/SPXFontStateManager.h"
#include "catalogue/SPXPostTextHistory.h"
#include "decorations/text/SPXTextSectionStateManager.h"
#include "foundation/SPXLocalizedString.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "support/TestSupport.h"
#include "ui/SPXCustomAlertView.h"
#include "support/Waits.h"

namespace app_delegate_life_cycle_test {

using apptest::AppDelegateTest;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// Sends application events such as activation, leaving and returning to a delegate and checks its
// reports, alerts, saved states and clean-up. After most events run(0.2) lets queued work finish
// before anything is compared. Reports and journal lines pile up from the launch on, so tests
// clear them first when they want only what one event adds. Some tests skip the events and call
// the delegate's methods directly, where the free space or the folders are what matters.
class LifeCycleTest : public AppDelegateTest {
protected:
    void TearDown() override {
        SPXRemoteNotificationManager::resetForTesting();
        AppDelegateTest::TearDown();
    }
    platform::ui::Application& app() { return platform::ui::Application::sharedApplication(); }
    // Counts the custom alerts that are direct subviews of a window. A negative tag, the default,
    // counts them all, while zero or more counts only the alerts with that tag.
    int customAlerts(std::int64_t tag = -1) {
        int count = 0;
        for (const auto& window : app().windows())
            for (const auto& view : window->subviews())
                if (auto alert = std::dynamic_pointer_cast<SPXCustomAlertView>(view))
                    if (tag < 0 || alert->tag() == tag) ++count;
        return count;
    }
    fs::path caches() const { return platform::foundation::Sandbox::current().caches(); }
};

TEST_F(LifeCycleTest, ActivationReturnAndInterruptionReports) {
    launch();
    EXPECT_EQ(delegate->reports, (Lines{"launch bas.initialize", "launch bas.launch",
                                        "click exe.camerainit SNAPORA_unknown", "click exe.launchlog"}));
    // Drops the four launch reports, so the next check sees only what the interruption adds.
    delegate->reports.clear();
    app().simulateWillResignActive();
    app().simulateDidBecomeActive();
    run(0.2);
    EXPECT_TRUE(delegate->reports.empty()) << "an interruption without a visit to the background sends nothing";

    app().simulateEnterBackground();
    run(0.2);
    EXPECT_EQ(delegate->reports, Lines{"click bas.exitbutton"});
    EXPECT_FALSE(SPXSettings::isSnaporaCrashed()) << "leaving removes the run marker";
    delegate->reports.clear();
    app().simulateEnterForeground();
    run(0.2);
    // A return repeats "bas.launch" but not "bas.initialize", which belongs to a new process, and
    // reports "camerarunning" where the launch reported "camerainit".
    EXPECT_EQ(delegate->reports, (Lines{"launch bas.launch", "click exe.camerarunning SNAPORA_unknown"}));
    EXPECT_TRUE(SPXSettings::isSnaporaCrashed()) << "set again for the new foreground run";
}

TEST_F(LifeCycleTest, EntryKindsAreReportedByTheirTable) {
    // The kinds are set by the URL entries; an image document gives 4.
    auto document = snapora::testing::makeTempDir("doc") / "photo.jpg";
    launch();
    delegate->reports.clear();
    // No file is ever written at this path, so the entry has to accept the document from its
    // address alone.
    ASSERT_TRUE(delegate->handleOpenURLForImages_sourceApplication(
        platform::foundation::URL::fileURLWithPath(document.string()), std::string("com.other.app")));
    EXPECT_EQ(delegate->initializeType(), 4);
    // Kind 4 changes both parts of the report: "cropinit" replaces "camerainit", and
    // "unknown_unknown" replaces the "SNAPORA_unknown" of a plain launch.
    delegate->sendCameraRunningTapsy(false);
    EXPECT_EQ(delegate->reports.back(), "click exe.cropinit unknown_unknown");
}

TEST_F(LifeCycleTest, LaunchLogOfAnUpgradeWithoutAStoredFirstLaunchDate) {
    // The older version and the campaign must be stored before the launch, because the launch
    // writes the current version over the stored one.
    SPXSettings::setAppVersion(std::string("9.0.0"));
    SPXSettings::setCampaignName_isSync(std::string("spring"), true);
    launch();
    auto document = platform::foundation::JSONSerialization::JSONObjectWithData(delegate->launchLogJSON());
    ASSERT_TRUE(document.has_value());
    // A reference into the parsed document, which must stay alive while the log is read. A missing
    // key makes at() throw, so the log has to carry the text "NULL" for an unknown date and may
    // not leave the key out.
    const auto& log = *document->asDictionary();
    EXPECT_EQ(log.at("first_launched").stringValue(), "NULL");
    EXPECT_EQ(log.at("utm_campaign").stringValue(), "spring");
    EXPECT_NE(log.at("app_installed").stringValue(), "");
}

TEST_F(LifeCycleTest, LaunchLogProbesEachPartnerAppByItsOwnScheme) {
    launch();
    // Each key answers for its own scheme only: installing one app turns exactly its key to "1".
    const std::pair<const char*, const char*> apps[] = {{"vq", "vomo"}, {"oq", "orbo"},    {"kq", "kirru"},
                                                        {"fb", "fb"},   {"tw", "twitter"}, {"is", "instagram"}};
    auto& application = platform::ui::Application::sharedApplication();
    for (const auto& [installedKey, scheme] : apps) {
        SCOPED_TRACE(scheme);
        // One scheme is installed per round and removed at its end, so each round expects a single
        // "1". With "vomo" installed, "vq" is "1" and the other five keys are "0".
        application.installURLScheme(scheme);
        // The log is built again in each round, because a parsed log only shows what was installed
        // when it was made.
        auto document = platform::foundation::JSONSerialization::JSONObjectWithData(delegate->launchLogJSON());
        ASSERT_TRUE(document.has_value());
        const auto* has = document->asDictionary()->at("has").asDictionary();
        ASSERT_NE(has, nullptr);
        for (const auto& [key, unused] : apps) {
            // Stops before at(), which would throw on a missing key.
            ASSERT_TRUE(has->count(key)) << key;
            EXPECT_EQ(has->at(key).stringValue(), std::string(key) == installedKey ? "1" : "0") << key;
        }
        application.uninstallURLScheme(scheme);
    }
}

TEST_F(LifeCycleTest, StorageAlertBelow20Megabytes) {
    struct Case {
        std::uint64_t bytes;
        int alertsPerActivation;
    };
    // The limit itself still passes: 19.5 megabytes (20447232 bytes) brings the alert, exactly 20
    // (20971520 bytes) does not.
    for (const auto& c : std::vector<Case>{{19 * 1048576 + 524288, 1}, {20 * 1048576, 0}}) {
        SCOPED_TRACE(c.bytes);
        platform::foundation::DeviceProfile::update([&](auto& profile) { profile.freeDiskBytes = c.bytes; });
        // The alerts of the first case stay on the windows, so each case counts from what is there
        // already. In the first case two activations add two alerts, in the second none.
        const int before = customAlerts();
        delegate->applicationDidBecomeActive(app());
        EXPECT_EQ(customAlerts() - before, c.alertsPerActivation);
        delegate->applicationDidBecomeActive(app());
        EXPECT_EQ(customAlerts() - before, 2 * c.alertsPerActivation) << "at every activation";
    }
}

// Failures at the start are told in the app's words: a home the app cannot write to is not
// called a lack of space, and settings read from a damaged file (so the welcome page comes again)
// say why, once.
TEST_F(LifeCycleTest, AnUnwritableHomeAndDamagedSettingsAreToldAsWhatTheyAre) {
    auto contains = [](const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    const std::string unwritable = SPXLocalizedString("storage_not_writable");
    const std::string noSpace = SPXLocalizedString("Unable to use due to lack of storage");
    const std::string reset = SPXLocalizedString("settings_reset_after_damage");
    // A text equal to its key would mean that no wording was found, and the later searches would
    // then look for the key instead of a message.
    ASSERT_NE(unwritable, "storage_not_writable");
    ASSERT_NE(reset, "settings_reset_after_damage");

    // A damaged preferences file: the first activation says the settings were reset.
    auto& defaults = platform::foundation::UserDefaults::standardUserDefaults();
    // The file is damaged first and the settings in memory are dropped after it, so that the
    // launch has to read the damaged file. Both must happen before launch().
    snapora::testing::writeFile(defaults.filePath(), "bplist00 damaged");
    platform::foundation::UserDefaults::resetForTesting();
    launch();
    EXPECT_TRUE(contains(apptest::customAlertTexts(), reset));
    // Clears the screen, so a reset message found after the next activation could only be a new
    // one.
    SPXCustomAlertView::hideAllCustomAlertView();
    delegate->applicationDidBecomeActive(app());
    EXPECT_FALSE(contains(apptest::customAlertTexts(), reset)) << "told once, at the launch";

    // The documents folder is no folder this process can write (a link to nowhere, as a folder
    // that could not be made on a read-only home).
    const fs::path documents = platform::foundation::Sandbox::current().documents();
    // The folder has to go before a link can take its name. The link leads to a path that does not
    // exist, so nothing can be written through it.
    fs::remove_all(documents);
    fs::create_symlink("/nonexistent/snapora-documents", documents);
    // No free space is reported as well, so both causes hold at once and the test shows that the
    // unwritable folder wins over the lack of space.
    platform::foundation::DeviceProfile::update([](auto& profile) { profile.freeDiskBytes = 0; });
    delegate->applicationDidBecomeActive(app());
    auto texts = apptest::customAlertTexts();
    EXPECT_TRUE(contains(texts, unwritable));
    EXPECT_FALSE(contains(texts, noSpace));
    SPXCustomAlertView::hideAllCustomAlertView();
    // Removes the link itself and puts a real folder in its place. The free space is still zero,
    // so only the other message is left to show.
    fs::remove(documents);
    fs::create_directories(documents);
    delegate->applicationDidBecomeActive(app());
    texts = apptest::customAlertTexts();
    EXPECT_TRUE(contains(texts, noSpace)) << "a writable home that is full still says so";
    EXPECT_FALSE(contains(texts, unwritable));
    SPXCustomAlertView::hideAllCustomAlertView();
    // 1 << 30 bytes is 1024 megabytes, far above the 20 megabyte limit, so later activations bring
    // no storage alert.
    platform::foundation::DeviceProfile::update([](auto& profile) { profile.freeDiskBytes = 1ull << 30; });
}

TEST_F(LifeCycleTest, AReplaceEditPromptClosesOnLeavingAndOtherAlertsStay) {
    launch();
    auto other = SPXCustomAlertView::init();
    other->showMessage_animated(std::string("other"), false);
    auto prompt = SPXCustomAlertView::initWithStyle(2);
    // The tag is what marks this alert for closing; the one above is shown the same way but keeps
    // its own tag.
    prompt->setTag(AppDelegate::kReplaceEditAlertTag);
    prompt->showMessage_animated(std::string("prompt"), false);
    ASSERT_EQ(customAlerts(AppDelegate::kReplaceEditAlertTag), 1);
    app().simulateEnterBackground();
    run(0.2);
    EXPECT_EQ(customAlerts(AppDelegate::kReplaceEditAlertTag), 0);
    // One alert in all, and none with the prompt's tag, means that the other alert is the one
    // still open.
    EXPECT_EQ(customAlerts(), 1);
}

TEST_F(LifeCycleTest, LeavingSavesStatesAndForgetsAWaitingCaller) {
    launch();
    delegate->setCallbackURL(platform::foundation::URL::URLWithString("caller://back"));
    SPXSettings::setDirectEditMode(true);
    // Cleared after the launch, so the save lines collected below come from leaving alone.
    journal->clear();
    app().simulateEnterBackground();
    run(0.2);
    EXPECT_EQ(delegate->callbackURL(), std::nullopt);
    EXPECT_FALSE(SPXSettings::isDirectEditMode());
    Lines saves;
    // The space in front of "save" makes it match as a separate word after the store's name. The
    // order of the lines is part of the comparison.
    for (const auto& line : *journal)
        if (line.find(" save") != std::string::npos) saves.push_back(line);
    EXPECT_EQ(saves, (Lines{"stamp sections save", "text sections save", "brush sections save", "fonts save"}));
}

TEST_F(LifeCycleTest, CleanUpStoppedMidwayThenFinished) {
    const fs::path trash = caches() / "tempTrash";
    const fs::path old = caches() / "TQDiskCache_old";
    fs::create_directories(trash / "a");
    snapora::testing::writeFile(trash / "a" / "1.tmp", "x");
    snapora::testing::writeFile(trash / "a" / "2.tmp", "x");
    fs::create_directories(old / "TQURLImage" / "0");
    fs::create_directories(old / "TQURLImage" / "f");
    snapora::testing::writeFile(old / "TQURLImage" / "0" / "img", "x");
    snapora::testing::writeFile(old / "TQURLImage" / "f" / "img", "x");

    // The flag is set before the call, so the clean-up meets the stop at the first point where it
    // looks.
    std::atomic<bool> stop{true};
    AppDelegate::runCleanUp(true, true, stop);
    EXPECT_FALSE(fs::exists(trash)) << "the trash goes as a whole even when stopped";
    EXPECT_TRUE(fs::exists(old / "TQURLImage" / "0" / "img")) << "the old cache waits for the next visit";

    // A folder with this ending next to the old cache stands for one left by an earlier clean-up;
    // a pass that runs to its end must remove both.
    fs::create_directories(old.string() + "_deleted");
    // An atomic cannot be copied, so runCleanUp works on this very flag, and clearing it here lets
    // the second pass go on.
    stop = false;
    AppDelegate::runCleanUp(false, true, stop);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(old.string() + "_deleted"));
}

TEST_F(LifeCycleTest, TheBackgroundTaskRunsTheCleanUpAndEndsItself) {
    launch();
    const fs::path old = caches() / "TQDiskCache_old";
    fs::create_directories(old / "TQURLImage" / "3");
    snapora::testing::writeFile(old / "TQURLImage" / "3" / "img", "x");
    app().simulateEnterBackground();
    // Read straight after the event, with no run() between, because the task must be open from the
    // moment the app leaves.
    EXPECT_NE(delegate->mBackgroundTask(), platform::ui::kBackgroundTaskInvalid);
    // Waits for the clean-up to end, at most kHangLimit. The task is given up only after the files
    // are gone, so the folder can be checked at once afterwards.
    ASSERT_TRUE(apptest::waitReally(
        [&] { return delegate->mBackgroundTask() == platform::ui::kBackgroundTaskInvalid; }, snapora::testing::kHangLimit));
    EXPECT_FALSE(fs::exists(old));
    // The delegate forgetting its task number is not enough: the application must have been told
    // as well, or the task would still count as open.
    EXPECT_EQ(app().openBackgroundTaskCountForTesting(), 0u);
}

}  // namespace app_delegate_life_cycle_test
using namespace app_delegate_life_cycle_test;

// The real text stores: the launch opens the text history of the user hash, and leaving writes
// the font states and the font list's fold states where the next launch reads them.
TEST_F(LifeCycleTest, TheRealTextStoresAreOpenedAtLaunchAndSavedOnLeaving) {
    // The real stores replace the fixture's own before the launch, because the launch already
    // opens the text history through them.
    delegate->texts = SPXPostTextHistory::sharedHistory();
    delegate->textSections = SPXTextSectionStateManager::sharedObject();
    delegate->fonts = SPXFontStateManager::sharedObject();
    launch();
    auto history = SPXPostTextHistory::sharedHistory();
    EXPECT_NE(history->historyDirectory().find("snapora"), std::string::npos);
    auto image = platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(30, 10, 0xFF000000), 1);
    EXPECT_TRUE(history->addStampImage_fontText_fontName_fontId_fontURL_fontSize(image, "Hi", "DejaVuSans", -1,
                                                                                 std::nullopt, 24));
    SPXFontStateManager::sharedObject()->fontState(7)->setIsDownloaded(true);
    auto fold = SPXTextSectionStateManager::sharedObject()->sectionStateInfoWithSectionKey("ja");
    fold->setIsFolded(true);
    SPXTextSectionStateManager::sharedObject()->setSectionStateInfo(fold);

    app().simulateEnterBackground();
    run(0.2);
    const fs::path documents = platform::foundation::Sandbox::current().documents();
    EXPECT_TRUE(fs::exists(documents / "font_info" / "font_state.plist"));
    EXPECT_TRUE(fs::exists(documents / "text_section_info" / "text_section_state.plist"));
    // A new manager and not the shared one, which still has font 7 in memory. This one can know
    // the download only from the file, as the next launch would. The fold state of "ja" is read
    // back the same way.
    SPXFontStateManager states;
    EXPECT_TRUE(states.fontState(7)->isDownloaded());
    SPXTextSectionStateManager folds;
    EXPECT_TRUE(folds.sectionStateInfoWithSectionKey("ja")->isFolded());

    // The shared objects outlive the test, so font 7, the folded section and the added text would
    // otherwise show up in later tests.
    SPXPostTextHistory::resetSharedHistoryForTesting();
    SPXTextSectionStateManager::resetSharedObjectForTesting();
    SPXFontStateManager::resetSharedObjectForTesting();
}
