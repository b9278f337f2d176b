/*
 * Drives a manual stamp download against a local content server and checks the posted
 * notifications, the files in the disk cache, the saved section state and the alert. SetUp stores
 * a section detail, serves a matching zip and makes a manager; a test then typically starts the
 * download, runs the main loop until enough status posts are recorded and compares the whole list.
 * Status 1 means downloading, 0 not downloaded and 2 installed. Section details, section states,
 * the disk cache and the application are shared objects, so SetUp resets them before it stores
 * anything.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <chrono>
#include <vector>

#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXSectionStateManager.h"
#include "net/SPXClient.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "store/SPXManualStampDownloadManager.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "support/ZipFixtures.h"
#include "support/Waits.h"
#include "ui/SPXCustomAlertView.h"

namespace fs = std::filesystem;
using platform::dispatch::Clock;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using platform::foundation::Date;
using platform::foundation::NotificationCenter;
using platform::foundation::URL;
using snapora::testing::TestContentServer;
using snapora::testing::ZipFixtureEntry;
using snapora::tools::ModeSettings;
using snapora::tools::ResponseMode;

namespace {

// The id is also part of kPackagePath, so the two change together.
constexpr std::int64_t kSection = 42;
// In seconds. The cancel and free space tests act between the first failure and the retry, so this
// has to leave them time.
constexpr double kRetry = 0.5;
// Must equal the path of stampZIPURL for section 42 at version 3, the values given in setDetail,
// because content, modes and logged requests are all looked up by it.
const char* const kPackagePath = "/res/stamp/42/iphone_3.zip";

// Every post of the manager's notifications, in order, from any thread.
class Posts {
public:
    // status and percentage stay at -1 when the notification lacks their key, so a missing status
    // can't pass for status 0.
    struct Post {
        std::string name;
        std::int64_t id = 0;
        int status = -1;
        double percentage = -1;
        bool hasError = false;
    };

    // The observers are added with a null sender, so posts of the fixture's manager and of a
    // CancellingManager are both recorded. The callbacks capture this, so the object has to stay
    // where it was built.
    Posts() {
        auto& center = NotificationCenter::defaultCenter();
        for (const char* name : {ZipChangeDownloadStatusNotification, ZipChangeDownloadProgressNotification,
                                 ZipDownloadCancelNotification}) {
            tokens_.push_back(center.addObserver(name, nullptr, [this](const platform::foundation::Notification& note) {
                Post post;
                post.name = note.name;
                const auto value = [&](const char* key) {
                    const auto found = note.userInfo.find(key);
                    return found == note.userInfo.end() ? platform::foundation::Value() : found->second;
                };
                post.id = value(kSPXSectionIdKey).integerValue();
                if (note.userInfo.count(kSPXStatusKey)) post.status = static_cast<int>(value(kSPXStatusKey).integerValue());
                if (note.userInfo.count(kSPXPercentageKey)) post.percentage = value(kSPXPercentageKey).doubleValue();
                post.hasError = note.userInfo.count(kSPXErrorKey) > 0;
                // The post is filled in before the lock is taken; the lock guards only the append.
                std::lock_guard lock(mutex_);
                posts_.push_back(post);
            }));
        }
    }
    // Returns a copy made under the lock, so a caller can walk it while another thread still
    // posts. The mutex isn't recursive: statuses, progress and count come through here and must
    // not hold it themselves.
    std::vector<Post> all() const {
        std::lock_guard lock(mutex_);
        return posts_;
    }
    std::vector<int> statuses() const {
        std::vector<int> result;
        for (const auto& post : all())
            if (post.name == ZipChangeDownloadStatusNotification) result.push_back(post.status);
        return result;
    }
    std::vector<double> progress() const {
        std::vector<double> result;
        for (const auto& post : all())
            if (post.name == ZipChangeDownloadProgressNotification) result.push_back(post.percentage);
        return result;
    }
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& post : all()) n += post.name == name;
        return n;
    }
    // Restarts the counting as well: the numbers given to waitForStatuses are counted from the
    // last clear.
    void clear() {
        std::lock_guard lock(mutex_);
        posts_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Post> posts_;
    // Declared last, so the tokens are destroyed before the vector and the mutex that the
    // callbacks use.
    std::vector<platform::foundation::ObserverToken> tokens_;
};

// A manager whose install step can be interrupted by a cancel, as a user's tap during unpacking.
class CancellingManager : public SPXManualStampDownloadManager {
public:
    // Cancels first and then lets the base class install, so the cancel lands after the transfer
    // but before the files are cached.
    bool cacheFiles_resId(const std::string& folder, std::int64_t resId) override {
        cancelDownload(resId);
        return SPXManualStampDownloadManager::cacheFiles_resId(folder, resId);
    }
};

// The server and the recorder are members, not made in SetUp, so they survive when a test calls
// TearDown and SetUp by hand. The recorder is already listening when SetUp runs.
class SPXManualStampDownloadManagerTest : public ::testing::Test {
protected:
    // The resets come first because setDetail writes into the new SPXPostDecoList; a reset after
    // it would drop the detail that packageURL reads.
    void SetUp() override {
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXSectionStateManager::resetSharedObjectForTesting();
        TQDiskCache::resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        // Zero days gives a set without a time limit. The package entries that follow hold 11 +
        // 300,000 + 0 + 9 = 300,020 bytes, a sum the free space test depends on.
        setDetail(0);
        package = {ZipFixtureEntry("a.png", "alpha-image"), ZipFixtureEntry("a_o.png", std::string(300000, 'o')),
                   ZipFixtureEntry("anim/", "", 040755u), ZipFixtureEntry("anim/1.png", "frame-one")};
        servePackage(package);
        manager = SPXManualStampDownloadManager::make();
        // The real clock runs the transfers' time-outs; the retry comes after kRetry.
        manager->setRetryDelayForTesting(kRetry);
    }
    // The queue is drained before the manager is released and before the run loop and the shared
    // objects are reset, so that no operation from one test is still at work while the next is set
    // up.
    void TearDown() override {
        SPXCustomAlertView::hideAllCustomAlertView();
        window.reset();
        if (manager) { EXPECT_TRUE(manager->downloadQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit)); }
        manager.reset();
        RunLoop::resetForTesting();
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXSectionStateManager::resetSharedObjectForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        // Takes back the fixed time that a test may have set.
        SPXDecoClock::setNowForTesting(std::nullopt);
    }

    // SetUp calls this with 0; a test that needs a time limit calls it again before its start to
    // replace the stored detail.
    void setDetail(unsigned availableDays) {
        auto detail = std::make_shared<SPXCamStampSectionDetail>();
        detail->sectionId = kSection;
        detail->version = 3;
        detail->name = "Spring Pack";
        detail->availableDays = availableDays;
        // The package below carries "a_o.png", the original of the first stamp.
        detail->stampList = {SPXCamStampV2::withStampName("a"), SPXCamStampV2::withStampName("b")};
        SPXPostDecoList::sharedObject()->sectionDetailCache().setSectionDetailInfo(detail);
    }
    // Replaces whatever was served under kPackagePath with a real zip of these entries. A failed
    // ASSERT leaves only this function, and the caller carries on.
    void servePackage(const std::vector<ZipFixtureEntry>& entries) {
        const fs::path zip = snapora::testing::makeTempDir("pkg") / "p.zip";
        ASSERT_TRUE(snapora::testing::writeZip(zip, entries));
        server->setContent(kPackagePath, snapora::testing::readFile(zip), "application/zip");
    }
    // Uses the stored detail without a null check, so setDetail must have run since the last
    // reset.
    std::optional<URL> packageURL() const {
        return SPXPostDecoList::sharedObject()->sectionDetailCache().sectionDetailInfo(kSection)->stampZIPURL();
    }
    // Asks the shared object at each call, so after a reset it reads the new manager's state and
    // not one kept from before.
    std::shared_ptr<SPXStampSectionState> state() const {
        return SPXSectionStateManager::sharedObject()->sectionStateInfo(kSection);
    }
    // Runs the main loop until the status posts reach `count` (bounded well below the retry delay).
    bool waitForStatuses(std::size_t count) {
        // Extra posts satisfy the condition too, so callers compare the whole list afterwards to
        // catch a post too many.
        return RunLoop::main().runUntil([&] { return posts.statuses().size() >= count; }, snapora::testing::kHangLimit);
    }
    // The pointer is borrowed from the window's views and is good only while they keep the alert.
    // Null means that no alert is shown.
    SPXCustomAlertView* shownAlert() const {
        for (const auto& view : window->subviews())
            if (auto alert = std::dynamic_pointer_cast<SPXCustomAlertView>(view)) return alert.get();
        return nullptr;
    }
    // Empty when the cache holds nothing for this path of the section, which is how the tests see
    // that a package was refused.
    std::optional<platform::foundation::Data> installed(const std::string& path) const {
        return TQDiskCache::sharedDiskCache()->dataForRemoteURL_scope(SPXManualStampDownloadManager::installURL(kSection, path),
                                                                       std::string(SPXManualStampDownloadManager::kScope));
    }
    // Files left in the temporary folder (packages, unpack folders, bodies).
    std::vector<std::string> temporaryLeftovers() const {
        // Lists the top level only; one leftover folder is enough to fail a check, and its name
        // goes into the message.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(platform::foundation::Sandbox::current().tmp()))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // Fails once, lets the automatic retry run, fails again and answers the question's state.
    void failTwice() {
        // The first three posts are the start's 1, the failure's 0 and a further 1 that announces
        // the retry while it is still waiting. That is why isDownloading is true here although the
        // stored status is 0.
        manager->startDownload_resId(packageURL(), kSection);
        ASSERT_TRUE(waitForStatuses(3));
        EXPECT_EQ(posts.statuses(), (std::vector<int>{1, 0, 1}));
        EXPECT_EQ(state()->downloadStatus, 0);
        EXPECT_TRUE(state()->isDownloading);
        EXPECT_FALSE(shownAlert());
        // The retry adds a 1 when it starts and a 0 when it fails, which makes five posts.
        ASSERT_TRUE(waitForStatuses(5));
        // The alert may appear after the fifth status post, so it is waited for separately.
        RunLoop::main().runUntil([&] { return shownAlert() != nullptr; }, snapora::testing::kHangLimit);
        EXPECT_EQ(posts.statuses(), (std::vector<int>{1, 0, 1, 1, 0}));
        const auto requests = server->requestsForPath(kPackagePath);
        // One request for the start and one for the retry. The check also has to stop here on a
        // wrong count, because both elements are indexed below.
        ASSERT_EQ(requests.size(), 2u);
        // Judged on the server's clock: the time between the two requests is the manager's own,
        // however long a busy machine kept this thread from looking.
        EXPECT_GE(requests[1].received - requests[0].received, std::chrono::duration<double>(kRetry))
            << "the retry waits";
        EXPECT_FALSE(state()->isDownloading);
        EXPECT_TRUE(shownAlert());
    }

    // Members are destroyed in reverse order, so the manager and the window go before the recorder
    // and the server.
    TestContentServer server;
    Posts posts;
    std::shared_ptr<platform::ui::Window> window;
    std::vector<ZipFixtureEntry> package;
    std::shared_ptr<SPXManualStampDownloadManager> manager;
};

}  // namespace

TEST_F(SPXManualStampDownloadManagerTest, DownloadsUnpacksAndInstallsEveryEntryUnderItsURL) {
    // The delay spreads the body out, so that several progress posts are made before the end.
    server->setMode(kPackagePath, ModeSettings{.mode = ResponseMode::Trickle, .delayMs = 20});
    manager->startDownload_resId(packageURL(), kSection);
    // Checked without running the main loop: the state has to change within the start call itself.
    EXPECT_TRUE(state()->isDownloading);
    ASSERT_TRUE(waitForStatuses(2));
    EXPECT_EQ(posts.statuses(), (std::vector<int>{1, 2}));

    // Progress: 0.9 of the received fraction while the body arrives, never backwards, then 1.0.
    const auto progress = posts.progress();
    // At least one early value, the 0.9 at the end of the body and the final 1.0.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    // Stops one short of the end because the last value is 1.0 and would break the 0.9 limit. The
    // small tolerance leaves room for float rounding.
    for (std::size_t i = 0; i + 1 < progress.size(); ++i) {
        EXPECT_LE(progress[i], 0.9 + 1e-6);
        EXPECT_LE(progress[i], progress[i + 1]);
    }
    EXPECT_NEAR(progress[progress.size() - 2], 0.9, 1e-6);
    EXPECT_FALSE(manager->downloadProgress(kSection)) << "an installed set leaves the table";

    // Indexes 0 and 3 are a.png and anim/1.png as listed in SetUp; index 2 is the directory entry,
    // so reordering the list changes what is compared here.
    EXPECT_EQ(installed("a.png"), platform::foundation::Data(package[0].data.begin(), package[0].data.end()));
    EXPECT_EQ(installed("a_o.png")->size(), 300000u);
    EXPECT_EQ(installed("anim/1.png"), platform::foundation::Data(package[3].data.begin(), package[3].data.end()));
    EXPECT_EQ(state()->downloadStatus, 2);
    EXPECT_FALSE(state()->isDownloading);
    // Agrees with the two stamps of the section detail, not with the package, which carries three
    // files and nothing for stamp b.
    EXPECT_EQ(state()->numberOfItemsInSection(), 2);
    // The date stored for a set with 0 available days.
    EXPECT_EQ(state()->useValidDate->timeIntervalSince1970(), 4102412400.0);
    EXPECT_TRUE(temporaryLeftovers().empty()) << temporaryLeftovers().front();

    // The saved state, read by another program.
    const auto dump = snapora::testing::runCommand("plistutil -f xml -i '" + SPXSectionStateManager::stateFilePath() + "' -o -");
    EXPECT_EQ(dump.status, 0);
    // Matches the layout of the XML as well as the value: the line break and the three tabs must
    // be exactly as plistutil writes them.
    EXPECT_NE(dump.output.find("<key>downloadStatus</key>\n\t\t\t<integer>2</integer>"), std::string::npos) << dump.output;

    // The request asks for the package as stored.
    const auto requests = server->requestsForPath(kPackagePath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Accept-Encoding").value_or("?"), "identity");
}

TEST_F(SPXManualStampDownloadManagerTest, AvailableDaysEndAtTheLastSecondOfTheDayThatManyDaysAhead) {
    // Set before the calendar is made and the download starts, so the expected and the stored date
    // are worked out in the same zone.
    setenv("TZ", "Asia/Tokyo", 1);
    const platform::foundation::Calendar calendar("gregorian");
    SPXDecoClock::setNowForTesting(calendar.dateFromComponents({.year = 2015, .month = 3, .day = 30, .hour = 8}));
    // Replaces the unlimited detail from SetUp before packageURL and the download use it.
    setDetail(3);
    manager->startDownload_resId(packageURL(), kSection);
    ASSERT_TRUE(waitForStatuses(2));
    // 30 March 08:00 plus 3 days is 2 April, and the hour of the download is dropped in favour of
    // 23:59:59. The dates are chosen so that the count also crosses the end of a month.
    EXPECT_EQ(state()->useValidDate,
              calendar.dateFromComponents({.year = 2015, .month = 4, .day = 2, .hour = 23, .minute = 59, .second = 59}));
    unsetenv("TZ");
}

// Each bad answer or package: status 0, one automatic retry after 10 s, then the question;
// saved as not downloaded, nothing written outside the unpack folder.
TEST_F(SPXManualStampDownloadManagerTest, BadAnswersAndPackagesAreRetriedOnceThenAsked) {
    // A case without a mode gets a normal answer, and its entries or body are what is wrong. A
    // case with a mode spoils the answer, whatever package is served.
    struct Case {
        const char* label;
        std::optional<ResponseMode> mode;
        int status;
        std::vector<ZipFixtureEntry> entries;
        std::string body;  // used instead of entries when not empty
        // Whether the failure's post is expected to carry kSPXErrorKey.
        bool withError;
    };
    // Of all these cases only the dropped connection expects an error in the notification; refused
    // answers and refused packages post their 0 without one.
    const std::vector<Case> cases = {
        {"404 page", ResponseMode::HTMLBody, 404, {}, "", false},
        // Error answers whose body is a valid package: refused on their status, not on their body.
        {"404 with a package", ResponseMode::Status, 404, {ZipFixtureEntry("a.png", "not the set")}, "", false},
        {"403 with a package", ResponseMode::Status, 403, {ZipFixtureEntry("a.png", "not the set")}, "", false},
        {"500 page", ResponseMode::ServerError, 0, {}, "", false},
        {"short body", ResponseMode::ShortBody, 0, {}, "", false},
        {"long body", ResponseMode::LongBody, 0, {}, "", false},
        {"dropped", ResponseMode::Drop, 0, {}, "", true},
        {"not a zip", std::nullopt, 0, {}, "PK\3\4 this is not an archive", false},
        {"zip slip", std::nullopt, 0, {ZipFixtureEntry("a.png", "ok"), ZipFixtureEntry("../../x.png", "evil")}, "", false},
        {"absolute", std::nullopt, 0, {ZipFixtureEntry("/tmp/abs.png", "evil")}, "", false},
        {"link", std::nullopt, 0, {ZipFixtureEntry("a.png", "/etc/passwd", 0120777u)}, "", false},
        // Well-formed packages that are still not the set.
        {"none of the set's files", std::nullopt, 0, {ZipFixtureEntry("a.png", "x"), ZipFixtureEntry("c_o.png", "y")}, "", false},
        {"two entries for one path", std::nullopt, 0,
         {ZipFixtureEntry("a_o.png", "first"), ZipFixtureEntry("./a_o.png", "second")}, "", false},
        {"inflating past the cap", std::nullopt, 0,
         {ZipFixtureEntry("a_o.png", std::string(SPXManualDownloadManager::kMaximumPackageBytes + 1, '\0'))}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a new manager, cache and state, and SetUp puts the good package back.
        // That is why the case's own body or entries have to be served after it.
        TearDown();
        SetUp();
        // The recorder and the server live through the set-up, so posts, logged requests and modes
        // of the case before are cleared by hand; failTwice expects exactly five statuses and two
        // requests.
        posts.clear();
        server->clearLog();
        server->clearModes();
        if (!c.body.empty()) server->setContent(kPackagePath, c.body, "application/zip");
        if (!c.entries.empty()) servePackage(c.entries);
        if (c.mode) server->setMode(kPackagePath, ModeSettings{.mode = *c.mode, .status = c.status});
        failTwice();
        const auto all = posts.all();
        // Index 1 counts every recorded post, progress included, so in the dropped case the error
        // has to be on the post right after the first.
        EXPECT_EQ(all.size() >= 2 && all[1].hasError, c.withError);
        EXPECT_EQ(state()->downloadStatus, 0);
        // A package is refused as a whole: the zip slip case has a proper a.png in front of the
        // bad entry, and even that one must not be installed.
        EXPECT_FALSE(installed("a.png"));
        for (const char* name : {"a_o.png", "c_o.png"}) EXPECT_FALSE(installed(name)) << name;
        // From an unpack folder directly inside tmp, "../../x.png" would land beside tmp, which is
        // the place looked at here.
        EXPECT_FALSE(fs::exists(platform::foundation::Sandbox::current().tmp() + "/../x.png"));
        EXPECT_FALSE(fs::exists(fs::path(platform::foundation::Sandbox::current().tmp()).parent_path().parent_path() / "x.png"));
        EXPECT_FALSE(fs::exists("/tmp/abs.png"));
        // No body, package or unpack folder stays behind once the operations are gone.
        ASSERT_TRUE(manager->downloadQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
        // Lets work that the finished operations left on the main loop run before the folder is
        // listed.
        RunLoop::main().runFor(0.1);
        EXPECT_TRUE(temporaryLeftovers().empty()) << temporaryLeftovers().front();
        // Saved as not downloaded.
        SPXSectionStateManager::resetSharedObjectForTesting();
        EXPECT_EQ(state()->downloadStatus, 0);
    }
}

TEST_F(SPXManualStampDownloadManagerTest, TheQuestionRetriesFromTheStartOrGivesTheSetUp) {
    // The mode covers the first request and the automatic retry; the third request, made by the
    // tap, gets the real package.
    server->setMode(kPackagePath, ModeSettings{.mode = ResponseMode::ServerError, .times = 2});
    failTwice();
    EXPECT_FALSE(manager->isInRetryList(kSection)) << "the question takes the set off the retry list";

    // "Download Retry": status 1, progress 0, a new request from the start, then success.
    posts.clear();
    shownAlert()->tapRightButton();
    // The progress posts come from the transfer beside the status posts: wait for what is read.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return posts.statuses().size() >= 2 && !posts.progress().empty(); }, snapora::testing::kHangLimit));
    EXPECT_EQ(posts.statuses(), (std::vector<int>{1, 2}));
    EXPECT_DOUBLE_EQ(posts.progress().front(), 0.0);
    // No Range header, so the retry fetches the whole package and doesn't resume an earlier body.
    EXPECT_EQ(server->requestsForPath(kPackagePath).back().header("Range"), std::nullopt);
    EXPECT_EQ(state()->downloadStatus, 2);

    // After a success the set keeps no retry mark from the question; a new failure retries once.
    server->setMode(kPackagePath, ModeSettings{.mode = ResponseMode::ServerError});
    // The set is installed at this point with status 2, while failTwice expects a stored 0 after
    // the first failure.
    state()->downloadStatus = 0;
    SPXCustomAlertView::hideAllCustomAlertView();
    posts.clear();
    // failTwice counts the logged requests and expects two, so the earlier three have to go.
    server->clearLog();
    failTwice();
    posts.clear();
    // Gives the set a progress entry, so that the check below can see the left button remove it.
    manager->postDownloadProgressNotification_progressPercentage(kSection, 0.4f);
    shownAlert()->tapLeftButton();
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(posts.count(ZipDownloadCancelNotification), 1);
    // Giving up is announced by the cancel notification alone, without a status post.
    EXPECT_EQ(posts.statuses(), std::vector<int>{});
    EXPECT_FALSE(manager->downloadProgress(kSection));
    EXPECT_EQ(state()->downloadStatus, 0);
}

TEST_F(SPXManualStampDownloadManagerTest, ASetThatFailedOnceAndThenSucceededIsAskedAtItsNextFailure) {
    // Only the first request fails, so the automatic retry succeeds and the question is never put.
    server->setMode(kPackagePath, ModeSettings{.mode = ResponseMode::ServerError, .times = 1});
    manager->startDownload_resId(packageURL(), kSection);
    ASSERT_TRUE(waitForStatuses(3));
    RunLoop::main().runFor(kRetry + 0.1);
    ASSERT_TRUE(waitForStatuses(5));
    EXPECT_EQ(posts.statuses(), (std::vector<int>{1, 0, 1, 1, 2}));
    // The mark outlives the success because only the question or a cancel is seen to take it off
    // in these tests.
    EXPECT_TRUE(manager->isInRetryList(kSection));

    posts.clear();
    server->setMode(kPackagePath, ResponseMode::ServerError);
    manager->startDownload_resId(packageURL(), kSection);
    ASSERT_TRUE(waitForStatuses(2));
    RunLoop::main().runUntil([&] { return shownAlert() != nullptr; }, snapora::testing::kHangLimit);
    // With the mark still set, the first failure leads straight to the question: there is no third
    // post announcing another retry.
    EXPECT_EQ(posts.statuses(), (std::vector<int>{1, 0}));
    EXPECT_TRUE(shownAlert());
}

TEST_F(SPXManualStampDownloadManagerTest, CancelsResetOnlyWhatIsUnderway) {
    // Without an operation: status 0 posted, the progress entry gone.
    manager->postDownloadProgressNotification_progressPercentage(kSection, 0.3f);
    manager->cancelDownload(kSection);
    EXPECT_EQ(posts.statuses(), std::vector<int>{0});
    EXPECT_FALSE(manager->downloadProgress(kSection));

    // While the retry is due: no retry comes, the mark goes.
    posts.clear();
    server->setMode(kPackagePath, ResponseMode::ServerError);
    manager->startDownload_resId(packageURL(), kSection);
    ASSERT_TRUE(waitForStatuses(3));
    // The third post has announced the retry, but its 0.5 s still have to run, so the cancel meets
    // a waiting retry and not a transfer.
    manager->cancelDownload(kSection);
    // Twice the delay, so a retry that was not called off would show up as a second request.
    RunLoop::main().runFor(kRetry * 2);
    EXPECT_EQ(server->requestsForPath(kPackagePath).size(), 1u);
    EXPECT_FALSE(manager->isInRetryList(kSection));
    EXPECT_EQ(posts.statuses(), (std::vector<int>{1, 0, 1, 0}));
    EXPECT_FALSE(state()->isDownloading);

    // An installed set keeps status 2.
    server->clearModes();
    manager->startDownload_resId(packageURL(), kSection);
    // The posts weren't cleared: the four from above plus this download's 1 and 2 make six.
    ASSERT_TRUE(waitForStatuses(6));
    EXPECT_EQ(state()->downloadStatus, 2);
    manager->cancelDownload(kSection);
    EXPECT_EQ(posts.statuses().back(), 2);
    EXPECT_EQ(state()->downloadStatus, 2);

    // A running download stops without a completion.
    posts.clear();
    // A cancel leaves an installed set at 2, so the status is put back for the cancel below to
    // post its 0.
    state()->downloadStatus = 0;
    server->setMode(kPackagePath, ResponseMode::Hold);
    // The log still holds earlier requests, so the wait is for one more than this count.
    const std::size_t before = server->requests().size();
    manager->startDownload_resId(packageURL(), kSection);
    // The transfer is under way once its request has come; it is answered only after the cancel.
    ASSERT_TRUE(server->waitForRequestCount(before + 1, snapora::testing::kHangLimit));
    manager->cancelDownload(kSection);
    server->releaseHeld();
    ASSERT_TRUE(manager->downloadQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
    RunLoop::main().runFor(0.5);
    // The 0 is the cancel's own; a completion of the stopped transfer would have added a third
    // status.
    EXPECT_EQ(posts.statuses(), (std::vector<int>{1, 0}));
}

TEST_F(SPXManualStampDownloadManagerTest, ACancelDuringUnpackingPostsZeroAndKeepsWhatWasInstalled) {
    // The fixture's own manager stays idle in this test; the posts recorded come from this one.
    auto cancelling = std::make_shared<CancellingManager>();
    cancelling->setRetryDelayForTesting(kRetry);
    cancelling->startDownload_resId(packageURL(), kSection);
    ASSERT_TRUE(cancelling->downloadQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
    RunLoop::main().runFor(0.2);
    // Start 1, the cancel's 0, the completion's 0; no retry.
    EXPECT_EQ(posts.statuses(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(state()->downloadStatus, 0);
    // The base class installs after the cancel, so the files are in the cache although the status
    // says not downloaded.
    EXPECT_TRUE(installed("a.png"));
    // Waits past the retry delay, so that the single request below proves that a cancelled
    // unpacking isn't tried again.
    RunLoop::main().runFor(kRetry * 2);
    EXPECT_EQ(server->requestsForPath(kPackagePath).size(), 1u);
}

TEST_F(SPXManualStampDownloadManagerTest, StartedTwiceRunsTwoOperations) {
    manager->startDownload_resId(packageURL(), kSection);
    manager->startDownload_resId(packageURL(), kSection);
    ASSERT_TRUE(waitForStatuses(4));
    // Each start posts its "downloading" at once and its operation posts the installed status
    // when it ends; the queue runs one operation at a time. The first operation may end before
    // the second start posts (its thread runs while the main thread waits for a core), so the
    // order promised is only that: the first post a start, two of each, and never more ends than
    // starts so far (1, 1, 2, 2 or 1, 2, 1, 2).
    const auto statuses = posts.statuses();
    ASSERT_EQ(statuses.size(), 4u);
    int started = 0, ended = 0;
    for (int status : statuses) {
        started += status == 1;
        ended += status == 2;
        EXPECT_LE(ended, started) << "an operation ended before its start was posted";
    }
    EXPECT_EQ(started, 2);
    EXPECT_EQ(ended, 2);
    // The second start is neither dropped nor merged with the first, even for the same set and
    // URL.
    EXPECT_EQ(server->requestsForPath(kPackagePath).size(), 2u);
}

TEST_F(SPXManualStampDownloadManagerTest, APackageLargerThanTheFreeSpaceIsRefused) {
    // The limit lies between 300,020 and 600,040 bytes, so the package is refused only because
    // twice its size is asked for.
    setenv("SNAPORA_FREE_DISK_BYTES", "500000", 1);  // the entries need 2 x 300,020
    // The profile is reset after each change of the variable and before the attempt that is to see
    // it.
    platform::foundation::DeviceProfile::resetForTesting();
    manager->startDownload_resId(packageURL(), kSection);
    ASSERT_TRUE(waitForStatuses(3));
    EXPECT_EQ(posts.statuses(), (std::vector<int>{1, 0, 1}));
    EXPECT_FALSE(installed("a.png"));
    // The limit has to be lifted before the waiting retry runs, so that the second attempt finds
    // enough room and installs the set.
    unsetenv("SNAPORA_FREE_DISK_BYTES");
    platform::foundation::DeviceProfile::resetForTesting();
    RunLoop::main().runFor(kRetry + 0.1);
    ASSERT_TRUE(waitForStatuses(5));
    EXPECT_EQ(posts.statuses().back(), 2);
}

TEST_F(SPXManualStampDownloadManagerTest, ABackgroundDownloadHoldsOneTaskUntilTheQueueEmpties) {
    auto& application = platform::ui::Application::sharedApplication();
    // The package is answered only once the background task was judged: the download runs.
    server->setMode(kPackagePath, ResponseMode::Hold);
    manager->startDownload_resId(packageURL(), kSection);
    manager->applicationDidEnterBackground();
    // Entering the background again while a task is held must not open a second one.
    manager->applicationDidEnterBackground();
    EXPECT_EQ(application.openBackgroundTaskCountForTesting(), 1u);
    EXPECT_NE(manager->backgroundTaskIdentifier(), platform::ui::kBackgroundTaskInvalid);
    server->releaseHeld();
    ASSERT_TRUE(waitForStatuses(2));
    // The task ends when the queue empties, which can come after the last status post, hence a
    // wait of its own.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return application.openBackgroundTaskCountForTesting() == 0; }, snapora::testing::kHangLimit));
    EXPECT_EQ(manager->backgroundTaskIdentifier(), platform::ui::kBackgroundTaskInvalid);

    // Idle: no task; the foreground ends a held one.
    manager->applicationDidEnterBackground();
    EXPECT_EQ(application.openBackgroundTaskCountForTesting(), 0u);
    // Nothing waits for this download here; TearDown does so before it releases the manager.
    manager->startDownload_resId(packageURL(), kSection);
    manager->applicationDidEnterBackground();
    EXPECT_EQ(application.openBackgroundTaskCountForTesting(), 1u);
    manager->applicationWillEnterForeground();
    EXPECT_EQ(application.openBackgroundTaskCountForTesting(), 0u);
}
