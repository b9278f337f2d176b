/*
 * Runs manual font downloads against a test content server and checks what reaches the file store,
 * the font state and the screen. The fixture serves a zip, starts the manager and records its
 * notifications in vectors behind one mutex; the tests drive the main run loop until enough
 * statuses have arrived, then compare the whole history. In that history 1 marks a download that
 * started or has a retry due, 2 an installed font, and 0 a failure or a cancel. The singletons are
 * reset around the fixture's tests, because state left in them would reach the next one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXFontManager.h"
#include "catalogue/SPXFontStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "foundation/NSDateStampDownload.h"
#include "foundation/SPXSettings.h"
#include "net/SPXClient.h"
#include "net/SPXDiskData.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "store/SPXFontDownloadViewController.h"
#include "store/SPXManualFontDownloadManager.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "support/ZipFixtures.h"
#include "support/Waits.h"
#include "ui/SPXCustomAlertView.h"

namespace fs = std::filesystem;
using platform::dispatch::RunLoop;
using platform::foundation::Date;
using snapora::testing::ZipFixtureEntry;
using snapora::tools::ModeSettings;
using snapora::tools::ResponseMode;

namespace {

constexpr std::int64_t kFont = 71;
// Kept short so a test can wait it out: running the loop for kRetry * 2 (0.8) gives a pending
// retry time to fire, so an unchanged request count proves there was none.
constexpr double kRetry = 0.4;

class SPXManualFontDownloadManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These objects are shared by the whole process, so they are reset before the window, font
        // and manager are built on top of them.
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFontStateManager::resetSharedObjectForTesting();
        SPXDiskData::resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        font = std::make_shared<SPXCamFont>();
        font->fontId = kFont;
        font->fileName = "Round";
        font->fontFormatType = "OTF";
        font->version = 1;
        auto english = std::make_shared<SPXCamFontDetail>();
        english->language = "en";
        english->name = "Round Hand";
        font->details["en"] = english;
        // The default package holds a real font. A test that needs a bad one calls servePackage
        // again before start(), which replaces the content at the same path.
        servePackage(snapora::testing::readFile(snapora::testing::fixturePath("fonts/Lobster.otf")));
        manager = SPXManualFontDownloadManager::make();
        manager->setRetryDelayForTesting(kRetry);
        auto& center = platform::foundation::NotificationCenter::defaultCenter();
        tokens.push_back(center.addObserver(FontDownloadStatusChangedNotification, nullptr,
                                            [this](const platform::foundation::Notification& note) {
                                                // Guards the vectors against a test body reading
                                                // them while a notification is being recorded. The
                                                // mutex is not recursive, so a test must not hold it
                                                // while it runs the loop.
                                                std::lock_guard lock(mutex);
                                                EXPECT_EQ(note.userInfo.at(kSPXResIdKey).integerValue(), kFont);
                                                statuses.push_back(static_cast<int>(note.userInfo.at(kSPXStatusKey).integerValue()));
                                                // A notification without an error records code 0.
                                                // Status and code are pushed by the same callback,
                                                // so errorCodes[i] belongs to statuses[i].
                                                errorCodes.push_back(note.userInfo.count(kSPXErrorKey)
                                                                         ? note.userInfo.at(kSPXErrorKey).asDictionary()->at("code").integerValue()
                                                                         : 0);
                                            }));
        tokens.push_back(center.addObserver(FontDownloadProgressChangedNotification, nullptr,
                                            [this](const platform::foundation::Notification& note) {
                                                std::lock_guard lock(mutex);
                                                progress.push_back(note.userInfo.at(kSPXPercentageKey).doubleValue());
                                            }));
        tokens.push_back(center.addObserver(FontDownloadCancelNotification, nullptr,
                                            [this](const platform::foundation::Notification& note) {
                                                std::lock_guard lock(mutex);
                                                cancels.push_back(note.userInfo.at(kSPXResIdKey).integerValue());
                                            }));
    }
    void TearDown() override {
        // Alerts go before the window that shows them, and the queue must drain before the manager
        // is released, so no operation is still running when the run loop and the singletons are
        // reset.
        SPXCustomAlertView::hideAllCustomAlertView();
        window.reset();
        EXPECT_TRUE(manager->downloadQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
        manager.reset();
        // The callbacks capture this, and the mutex and vectors are declared after tokens, so they
        // would be destroyed first. Clearing the tokens here lets them go while those members
        // still exist.
        tokens.clear();
        RunLoop::resetForTesting();
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFontStateManager::resetSharedObjectForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        // Undoes the fixed clock of the available-days test; without this, later tests would
        // compute their dates from that day.
        SPXDecoClock::setNowForTesting(std::nullopt);
        SPXSettings::setUserLanguage_isSync(std::nullopt, true);
    }

    // The package holds the font file under the last component of the font's file URL.
    void servePackage(const std::string& fontBytes) {
        const fs::path zip = snapora::testing::makeTempDir("font") / "f.zip";
        ASSERT_TRUE(snapora::testing::writeZip(zip, {ZipFixtureEntry("71_Round.otf", fontBytes)}));
        server->setContent(kPackagePath, snapora::testing::readFile(zip), "application/zip");
    }
    // Returns a copy, so the lock is released before the caller compares the statuses or goes on
    // running the loop.
    std::vector<int> seen() {
        std::lock_guard lock(mutex);
        return statuses;
    }
    // The count is a running total since SetUp, because statuses is not cleared between downloads
    // in one test. After seven recorded entries, waiting for three more means passing 10. The
    // result is false if the hang limit passes first.
    bool waitForStatuses(std::size_t count) {
        return RunLoop::main().runUntil([&] { return seen().size() >= count; }, snapora::testing::kHangLimit);
    }
    // Finds the first alert among the window's subviews, or null. The pointer does not own the
    // view, so the tests ask again for each use instead of keeping it across a tap or a hide.
    SPXCustomAlertView* shownAlert() const {
        for (const auto& view : window->subviews())
            if (auto alert = std::dynamic_pointer_cast<SPXCustomAlertView>(view)) return alert.get();
        return nullptr;
    }
    // Looks the state up on each call, so after the state manager is reset it reads from the new
    // shared object and not from a stale pointer.
    std::shared_ptr<SPXFontState> state() const { return SPXFontStateManager::sharedObject()->fontState(kFont); }
    // True only if the store gives a path for the font's URL and a file exists there; a path alone
    // is not enough.
    bool fileInStore() const {
        const auto path = SPXDiskData::sharedDiskData()->pathForRemoteURL_scope(font->fontURL(), std::string("fonts"));
        return path && fs::exists(*path);
    }
    void start() { manager->startDownloading_resId_withContext(font->fontZIPURL(), font->fontId, font); }

    // Must match fontZIPURL() for the font built in SetUp: id 71, file name Round, version 1.
    // Changing one of those fields means changing this path, or the server has nothing at the
    // requested address.
    static constexpr const char* kPackagePath = "/res/font/71/71_Round_1.zip";
    snapora::testing::TestContentServer server;
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<SPXCamFont> font;
    std::shared_ptr<SPXManualFontDownloadManager> manager;
    std::vector<platform::foundation::ObserverToken> tokens;
    std::mutex mutex;
    std::vector<int> statuses;
    std::vector<std::int64_t> errorCodes, cancels;
    std::vector<double> progress;
};

}  // namespace

TEST_F(SPXManualFontDownloadManagerTest, InstallsTheFontFileMeasuresItAndLeavesItUnregistered) {
    const auto name = platform::graphics::Font::postScriptNameOfFontFile(snapora::testing::fixturePath("fonts/Lobster.otf").string());
    ASSERT_TRUE(name);
    // Precondition for the checks below: if the font were already available by name, finding it
    // after loadFont would prove nothing, and the check that it was unregistered would fail.
    ASSERT_EQ(platform::graphics::Font::fontWithName(*name, 22), nullptr) << "the fixture font is not installed";
    start();
    ASSERT_TRUE(waitForStatuses(2));
    EXPECT_EQ(seen(), (std::vector<int>{1, 2}));
    EXPECT_EQ(errorCodes.back(), 0);
    {
        std::lock_guard lock(mutex);
        ASSERT_FALSE(progress.empty());
        EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    }
    EXPECT_FALSE(manager->downloadProgress(kFont)) << "the entry goes once installed";
    EXPECT_TRUE(fileInStore());
    const auto s = state();
    EXPECT_TRUE(s->isDownloaded());
    EXPECT_FALSE(s->isDownloading());
    EXPECT_FALSE(s->isRegistered());
    EXPECT_EQ(s->fontPostscriptName(), name);
    EXPECT_GT(s->fontHeight(), 22.0f) << "measured at 22 points";
    EXPECT_TRUE(NSDateStampDownload::isUnlimitedDate(s->useValidDate())) << "0 available days: no limit";
    EXPECT_EQ(platform::graphics::Font::fontWithName(*name, 22), nullptr) << "unregistered after the check";

    // Saved: a fresh state store reads it back as downloaded.
    SPXFontStateManager::resetSharedObjectForTesting();
    EXPECT_TRUE(state()->isDownloaded());
    EXPECT_EQ(state()->fontPostscriptName(), name);

    // The registered file draws in the downloaded font.
    SPXFontManager::loadFont(font);
    EXPECT_NE(platform::graphics::Font::fontWithName(*name, 22), nullptr);
    // TearDown does not unregister fonts, and this test itself requires at its start that the name
    // is not available, so the registration must not outlast it.
    SPXFontManager::unregistFont(font);
}

// The check after a download registers the font only for its measurement: a font registered
// before (the stamp's font, downloaded again) is left registered.
TEST_F(SPXManualFontDownloadManagerTest, TheCheckLeavesAFontRegisteredBeforeItRegistered) {
    const std::string bytes = snapora::testing::readFile(snapora::testing::fixturePath("fonts/Lobster.otf"));
    auto disk = SPXDiskData::sharedDiskData();
    // Puts the font file into the store by hand and registers it, so the download that follows
    // meets a font already in use.
    disk->addScope(std::string("fonts"));
    ASSERT_TRUE(disk->setData_forRemoteURL_scope(platform::foundation::Data(bytes.begin(), bytes.end()), font->fontURL(),
                                                 std::string("fonts")));
    ASSERT_TRUE(SPXFontManager::loadFont(font));
    const auto name = state()->fontPostscriptName();
    ASSERT_TRUE(name);
    start();
    ASSERT_TRUE(waitForStatuses(2));
    EXPECT_EQ(seen(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(state()->isDownloaded());
    // The name must still resolve after the second status, which shows that the check dropped no
    // registration but its own.
    EXPECT_NE(platform::graphics::Font::fontWithName(*name, 22), nullptr) << "the check unregistered a font it did not register";
    SPXFontManager::unregistFont(font);
}

TEST_F(SPXManualFontDownloadManagerTest, AvailableDaysEndAtTheLastSecondOfThatDay) {
    const platform::foundation::Calendar calendar("gregorian");
    // Fixes the present at 15:00 on 10 March 2026. With 3 available days the limit falls on 13
    // March at 23:59:59, not at 15:00, so the hour of the download does not shorten the last day.
    SPXDecoClock::setNowForTesting(calendar.dateFromComponents({.year = 2026, .month = 3, .day = 10, .hour = 15}));
    font->availableDays = 3;
    start();
    ASSERT_TRUE(waitForStatuses(2));
    EXPECT_EQ(state()->useValidDate(),
              calendar.dateFromComponents({.year = 2026, .month = 3, .day = 13, .hour = 23, .minute = 59, .second = 59}));
}

TEST_F(SPXManualFontDownloadManagerTest, AFontTheSystemRefusesIsAskedAtOnceAndLeavesNoFile) {
    servePackage("this is no font at all");
    start();
    ASSERT_TRUE(waitForStatuses(2));
    // The alert may appear after the status is posted, so the loop runs on until it is there. The
    // ASSERT below reports the case where the wait ran out.
    RunLoop::main().runUntil([&] { return shownAlert() != nullptr; }, snapora::testing::kHangLimit);
    EXPECT_EQ(seen(), (std::vector<int>{1, 0}));
    // A refused font carries code 200, whereas a bad package or a failed request takes the
    // automatic retry path.
    EXPECT_EQ(errorCodes.back(), 200);
    ASSERT_TRUE(shownAlert()) << "the question at once";
    RunLoop::main().runFor(kRetry * 2);
    EXPECT_EQ(server->requestsForPath(kPackagePath).size(), 1u) << "no automatic retry";
    EXPECT_FALSE(fileInStore());
    const auto s = state();
    EXPECT_FALSE(s->isDownloaded());
    EXPECT_FALSE(s->isDownloading());
    EXPECT_FALSE(s->isRegistered());
    EXPECT_FALSE(s->isExpiredConfirmed());
    EXPECT_FALSE(manager->isInRetryList(kFont));
    const auto error = SPXManualFontDownloadManager::registrationError();
    EXPECT_EQ(error.domain, "fontDownload");
    EXPECT_EQ(error.localizedDescription(), "font regist fail.");
}

// A package without the font's file is a bad package like any other (the automatic retry, not
// the system's refusal), and none of its files reaches the store.
TEST_F(SPXManualFontDownloadManagerTest, APackageWithoutTheFontFileIsRefusedAndLeavesNothing) {
    // The archive and the font inside are valid; just the entry name is wrong, 72_Other.otf where
    // 71_Round.otf is expected.
    const fs::path zip = snapora::testing::makeTempDir("font") / "f.zip";
    ASSERT_TRUE(snapora::testing::writeZip(
        zip, {ZipFixtureEntry("72_Other.otf", snapora::testing::readFile(snapora::testing::fixturePath("fonts/Lobster.otf")))}));
    server->setContent(kPackagePath, snapora::testing::readFile(zip), "application/zip");
    start();
    ASSERT_TRUE(waitForStatuses(3));
    EXPECT_EQ(seen(), (std::vector<int>{1, 0, 1}));
    // Index 1 is the failure status. Its code is 0, so it is told apart from the refusal, which
    // reports 200.
    EXPECT_EQ(errorCodes[1], 0);
    EXPECT_FALSE(shownAlert());
    // Builds the URL under which the stray file would have been stored, to show that it was not
    // unpacked into the store.
    const auto other = platform::foundation::URL::URLWithString(SPXClient::getBaseResURL() + "/font/71/72_Other.otf");
    const auto stored = SPXDiskData::sharedDiskData()->pathForRemoteURL_scope(other, std::string("fonts"));
    EXPECT_FALSE(stored && fs::exists(*stored));
    EXPECT_FALSE(fileInStore());
    // The third status means a retry is due and the server still holds the bad package, so the
    // test cancels rather than leave that retry pending.
    manager->cancelDownloading_withContext(kFont, font);
}

TEST_F(SPXManualFontDownloadManagerTest, AFailureRetriesOnceWithTheRecordThenTheQuestionRetriesOrGivesUp) {
    // Exactly two requests fail: the first download and its automatic retry. The third, sent from
    // the alert, gets the real package.
    server->setMode(kPackagePath, ModeSettings{.mode = ResponseMode::NotFoundJSON, .times = 2});
    start();
    ASSERT_TRUE(waitForStatuses(3));
    EXPECT_EQ(seen(), (std::vector<int>{1, 0, 1}));
    EXPECT_TRUE(state()->isDownloading()) << "a retry is due";
    // The retry posts 1 again when it starts and 0 when it fails, taking the history from three
    // entries to five.
    ASSERT_TRUE(waitForStatuses(5));
    RunLoop::main().runUntil([&] { return shownAlert() != nullptr; }, snapora::testing::kHangLimit);
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(server->requestsForPath(kPackagePath).size(), 2u);

    // "Download Retry": the same record again, progress back to 0, then installed.
    shownAlert()->tapRightButton();
    ASSERT_TRUE(waitForStatuses(7));
    EXPECT_EQ(seen(), (std::vector<int>{1, 0, 1, 1, 0, 1, 2}));
    EXPECT_TRUE(state()->isDownloaded());

    // Given up: the cancel notification with the font id, the progress entry gone.
    SPXCustomAlertView::hideAllCustomAlertView();
    server->setMode(kPackagePath, ModeSettings{.mode = ResponseMode::NotFoundJSON});
    state()->setIsDownloaded(false);
    start();
    ASSERT_TRUE(waitForStatuses(10));
    RunLoop::main().runUntil([&] { return shownAlert() != nullptr; }, snapora::testing::kHangLimit);
    ASSERT_TRUE(shownAlert()) << "a font that failed after a success is asked at once";
    // Reports progress just before giving up, so the final check that no entry is left follows a
    // recent report.
    manager->postDownloadProgressNotification_progressPercentage(kFont, 0.4f);
    shownAlert()->tapLeftButton();
    snapora::testing::runUntil([&] {
        std::lock_guard lock(mutex);
        return !cancels.empty();
    });
    std::lock_guard lock(mutex);
    EXPECT_EQ(cancels, std::vector<std::int64_t>{kFont});
    EXPECT_FALSE(manager->downloadProgress(kFont));
}

TEST_F(SPXManualFontDownloadManagerTest, ACancelDropsTheDueRetryAndKeepsAnInstalledFont) {
    server->setMode(kPackagePath, ModeSettings{.mode = ResponseMode::ServerError, .times = 1});
    start();
    ASSERT_TRUE(waitForStatuses(3));
    manager->cancelDownloading_withContext(kFont, font);
    // Twice the retry delay: a retry that survived the cancel would have sent a second request by
    // now.
    RunLoop::main().runFor(kRetry * 2);
    EXPECT_EQ(seen(), (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(server->requestsForPath(kPackagePath).size(), 1u) << "the due retry was dropped";
    EXPECT_FALSE(state()->isDownloading());

    // The server's single failure is used up, so this start succeeds and adds 1 and 2 to the four
    // entries above.
    start();
    ASSERT_TRUE(waitForStatuses(6));
    manager->cancelDownloading_withContext(kFont, font);
    EXPECT_EQ(seen().back(), 2) << "an installed font stays downloaded";
    EXPECT_TRUE(state()->isDownloaded());
}

// Uses no fixture, so it restores the language setting itself. Korean has no entry and falls back
// to English, as Japanese does when its entry is left out; with no details at all the name is
// empty.
TEST(SPXManualFontDownloadManagerNames, TheQuestionNamesTheFontInTheAppLanguageElseInEnglish) {
    SPXCamFont font;
    auto detail = [](const char* language, const char* name) {
        auto entry = std::make_shared<SPXCamFontDetail>();
        entry->language = language;
        entry->name = name;
        return entry;
    };
    struct Case {
        const char* appLanguage;
        bool japanese;
        std::string expected;
    };
    for (const Case& c : {Case{"ja", true, "まる"}, Case{"ja", false, "Round"}, Case{"ko", true, "Round"}}) {
        font.details = {{"en", detail("en", "Round")}};
        if (c.japanese) font.details["ja"] = detail("ja", "まる");
        SPXSettings::setUserLanguage_isSync(std::string(c.appLanguage), true);
        EXPECT_EQ(SPXManualFontDownloadManager::displayName(font), c.expected) << c.appLanguage;
    }
    SPXSettings::setUserLanguage_isSync(std::nullopt, true);
    font.details.clear();
    EXPECT_EQ(SPXManualFontDownloadManager::displayName(font), "");
}
