/*
 * Checks how a deco store expires packs on a given day, queues the images and fonts of removed
 * ones, and sweeps those queues from the disk cache. Installing a catalogue is what runs the
 * expiry, so the download records and the injected clock must be in place before it. The state
 * manager, history, clock and disk cache are shared by the whole process, which is why the fixture
 * resets them around each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXFontStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostStampHistory.h"
#include "catalogue/SPXSectionStateManager.h"
#include "net/TQDiskCache.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/net/ServerConfiguration.h"
#include "support/TestSupport.h"

using platform::foundation::Date;
using platform::foundation::URL;
using platform::foundation::Value;

namespace {

// A moment in the device's time zone.
Date local(int year, int month, int day, int hour, int minute, int second) {
    platform::foundation::DateComponents components;
    components.year = year;
    components.month = month;
    components.day = day;
    components.hour = hour;
    components.minute = minute;
    components.second = second;
    return *platform::foundation::Calendar::calendarWithIdentifier("gregorian")->dateFromComponents(components);
}

// Broken JSON is recorded as a failed expectation and then replaced by an empty Value, so the test
// goes on without reading an empty optional.
std::shared_ptr<SPXCamStampListV2> catalogue(std::string_view text) {
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(text);
    EXPECT_TRUE(value);
    return std::make_shared<SPXCamStampListV2>(value.value_or(Value()));
}

// SHOP holds a dateless package pack (never expired there); KIRAKIRA holds packages whose
// downloadable day is 2015-03-01 in the device's zone (12), 2015-03-20 (10, 11) or missing (14),
// pack 13 whose downloadable day passed long ago, and an automatic pack (15).
std::shared_ptr<SPXCamStampListV2> expiryCatalogue() {
    // Formatting a local time puts pack 12's day on 1 March in whichever zone the test runs. A
    // literal such as 2015-03-01T20:00:00+0000 is already 2 March nine hours further east, and the
    // boundary rows for pack 12 would fail there.
    const std::string march1 = SPXCamStampModels::makeServerDateFormatter()->stringFromDate(local(2015, 3, 1, 10, 0, 0));
    return catalogue(R"({"categories":[
        {"id":"SHOP","sectionSummaries":[{"id":1,"downloadType":"PACKAGE"}]},
        {"id":"KIRAKIRA","sectionSummaries":[
            {"id":10,"downloadType":"PACKAGE","downloadableDate":"2015-03-20T12:00:00+0000"},
            {"id":11,"downloadType":"PACKAGE","downloadableDate":"2015-03-20T12:00:00+0000"},
            {"id":12,"downloadType":"PACKAGE","downloadableDate":")" + march1 + R"("},
            {"id":13,"downloadType":"PACKAGE","downloadableDate":"2015-01-01T12:00:00+0000"},
            {"id":14,"downloadType":"PACKAGE"},
            {"id":15,"downloadType":"AUTO","stamps":[{"id":"a"}]}]}]})");
}

class DecoListExpiryTest : public ::testing::Test {
protected:
    void SetUp() override { TQDiskCache::resetForTesting(); }
    void TearDown() override {
        SPXDecoClock::setNowForTesting(std::nullopt);
        SPXSectionStateManager::resetSharedObjectForTesting();
        SPXPostStampHistory::resetSharedHistoryForTesting();
        // The folder goes along with the shared object, because a manager made later reads its
        // records from the file there.
        std::filesystem::remove_all(SPXSectionStateManager::stateFolderPath());
    }
    // Marks a pack as downloaded by editing its record in the shared manager in place. Nothing is
    // saved here. Call it after resetting the shared manager and before installing the catalogue,
    // or the expiry will not see the record.
    static void downloaded(std::int64_t sectionId, Date validUntil, bool confirmed) {
        auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(sectionId);
        state->downloadStatus = SPXSectionDownloadStatusDownloaded;
        state->useValidDate = validUntil;
        state->isExpiredConfirmed = confirmed;
    }
};

}  // namespace

// Each row starts from fresh records, sets the clock, installs the catalogue, then asks whether
// the pack is still listed and whether its record still says downloaded. The first six rows form
// pairs one second apart, so a limit that is off by a second shows up.
TEST_F(DecoListExpiryTest, PacksExpireByTheirDaysOnTheInjectedClock) {
    // The last second of 1 March. A confirmed pack ends with that day; an unconfirmed one gets
    // seven more, 1 + 7 = 8 March, and counts as not downloaded from midnight on the 9th.
    const Date validUntil = local(2015, 3, 1, 23, 59, 59);
    enum Expect { Downloaded, NotDownloaded, Gone };
    struct Row {
        const char* note;
        std::int64_t pack;
        Date now;
        Expect expect;
    } rows[] = {
        {"unconfirmed: valid through the seventh day", 10, local(2015, 3, 8, 23, 59, 59), Downloaded},
        {"unconfirmed: back to not downloaded after it", 10, local(2015, 3, 9, 0, 0, 0), NotDownloaded},
        {"confirmed: valid through useValidDate", 11, local(2015, 3, 1, 23, 59, 59), Downloaded},
        {"confirmed: back to not downloaded after it", 11, local(2015, 3, 2, 0, 0, 0), NotDownloaded},
        {"not downloaded: listed through its downloadable day", 12, local(2015, 3, 1, 23, 59, 59), NotDownloaded},
        {"not downloaded: gone after it", 12, local(2015, 3, 2, 0, 0, 0), Gone},
        {"valid period and downloadable day over: gone", 13, local(2015, 3, 9, 0, 0, 0), Gone},
        {"no downloadable date: gone at once", 14, local(2015, 3, 1, 0, 0, 0), Gone},
        {"the shop category is never expired", 1, local(2016, 1, 1, 0, 0, 0), NotDownloaded},
        {"automatic packs are never expired", 15, local(2016, 1, 1, 0, 0, 0), NotDownloaded},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        // The previous row's expiry may have changed and saved records, so both memory and folder
        // are cleared before the three packs are set up again.
        SPXSectionStateManager::resetSharedObjectForTesting();
        std::filesystem::remove_all(SPXSectionStateManager::stateFolderPath());
        downloaded(10, validUntil, false);
        downloaded(11, validUntil, true);
        downloaded(13, validUntil, true);
        SPXDecoClock::setNowForTesting(row.now);
        auto store = std::make_shared<SPXPostDecoList>();
        store->setStampDataV2_preload(expiryCatalogue(), false);  // installing runs the expiry

        const bool listed = store->stampSectionWithSectionId(row.pack) != nullptr;
        const auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(row.pack);
        EXPECT_EQ(listed, row.expect != Gone);
        if (row.expect != Gone) { EXPECT_EQ(state->downloadStatus == SPXSectionDownloadStatusDownloaded, row.expect == Downloaded); }
    }
    // A change is saved: after the ninth, 10 and 11 lose their records (back to not downloaded)
    // and 13 leaves with its record, so the file written holds none of the three.
    SPXSectionStateManager::resetSharedObjectForTesting();
    std::filesystem::remove_all(SPXSectionStateManager::stateFolderPath());
    downloaded(10, validUntil, false);
    downloaded(11, validUntil, true);
    downloaded(13, validUntil, true);
    SPXDecoClock::setNowForTesting(local(2015, 3, 9, 0, 0, 0));
    std::make_shared<SPXPostDecoList>()->setStampDataV2_preload(expiryCatalogue(), false);
    // Guards the count below: with no file at all, a new manager would also hold nothing and the
    // check would prove nothing.
    ASSERT_TRUE(std::filesystem::exists(SPXSectionStateManager::stateFilePath()));
    SPXSectionStateManager reread;
    EXPECT_EQ(reread.count(), 0u);
}

TEST_F(DecoListExpiryTest, RemovedPackDataQueuesItsImagesAndLeavesTheHistory) {
    // On 1 March the downloadable day of pack 10 is still ahead, so installing the catalogue
    // leaves it listed for the removal below.
    SPXDecoClock::setNowForTesting(local(2015, 3, 1, 0, 0, 0));
    auto store = std::make_shared<SPXPostDecoList>();
    store->setStampDataV2_preload(expiryCatalogue(), false);
    // The catalogue entry of pack 10 names no stamps, so this cached detail is what supplies x and
    // y, and with them the URLs to queue.
    auto detail = std::make_shared<SPXCamStampSectionDetail>(
        *platform::foundation::JSONSerialization::JSONObjectWithData(R"({"id":10,"stamps":[{"id":"x"},{"id":"y"}]})"));
    store->sectionDetailCache().setSectionDetailInfo(detail);
    auto history = SPXPostStampHistory::sharedHistory();
    history->setUserHash("snapora");
    auto used = SPXCamStampV2::withStampName("x");
    used->sectionId = 10;
    history->addStamp(used);

    store->removeStampSectionData(10);
    EXPECT_EQ(store->deletedStampList().size(), 4u) << "thumbnail and original of both stamps";
    EXPECT_TRUE(history->stampHistoryList().empty());
    store->removeStampSectionData(15);  // automatic: nothing
    store->removeStampSectionData(999);  // unknown: nothing
    EXPECT_EQ(store->deletedStampList().size(), 4u);
}

// Covers two changes made while a sweep is under way: URLs taken back must keep their files, and
// URLs queued meanwhile must wait for the next sweep.
TEST_F(DecoListExpiryTest, ATakenBackURLKeepsItsFileThroughASweep) {
    setenv("SNAPORA_RESOURCE_BASE", "http://127.0.0.1:9/res", 1);
    platform::net::ServerConfiguration::resetForTesting();
    auto cache = TQDiskCache::sharedDiskCache();
    const std::string scope = "TQURLImage/Stamp";
    cache->addScope(scope);
    auto store = std::make_shared<SPXPostDecoList>();
    // No clock is injected here, so the far downloadable date keeps pack 20 from expiring on the
    // day the test happens to run.
    store->setStampDataV2_preload(catalogue(R"({"categories":[{"id":"KIRAKIRA","sectionSummaries":[
        {"id":20,"downloadType":"PACKAGE","downloadableDate":"2099-01-01T00:00:00+0000"}]}]})"),
                                  false);
    store->sectionDetailCache().setSectionDetailInfo(std::make_shared<SPXCamStampSectionDetail>(
        *platform::foundation::JSONSerialization::JSONObjectWithData(R"({"id":20,"stamps":[{"id":"a"},{"id":"b"}]})")));
    store->removeStampSectionData(20);
    // A copy of the queue in its order: entries 0 and 1 belong to stamp a, 2 and 3 to stamp b. The
    // hook and the checks below rely on that order.
    const auto queued = store->deletedStampList();
    ASSERT_EQ(queued.size(), 4u);
    for (const auto& url : queued) ASSERT_TRUE(cache->setData_forRemoteURL_scope(platform::foundation::Data{1, 2, 3}, url, scope));

    // While the sweep runs, the pack is downloaded again: stamp b's two files are stored anew
    // and taken back.
    store->setSweepHookForTesting([&] { store->restoreStampFromDelete({queued[2], queued[3]}); });
    store->removeDeletedStampSection();
    EXPECT_FALSE(cache->isCachedForRemoteURL_scope(queued[0], scope));
    EXPECT_FALSE(cache->isCachedForRemoteURL_scope(queued[1], scope));
    EXPECT_TRUE(cache->isCachedForRemoteURL_scope(queued[2], scope)) << "taken back during the sweep";
    EXPECT_TRUE(cache->isCachedForRemoteURL_scope(queued[3], scope));
    EXPECT_TRUE(store->deletedStampList().empty());

    // The thread is joined inside the hook, so the sweep must not hold the lock that queueing
    // needs while it calls the hook, or the join would never return. The URLs queued here equal
    // the ones being swept, so a sweep that afterwards removed entries by comparing URLs would
    // lose them.
    store->setSweepHookForTesting([&] {
        std::thread other([&] { store->removeStampSectionData(20); });  // queues a and b again
        other.join();
    });
    store->removeStampSectionData(20);
    ASSERT_EQ(store->deletedStampList().size(), 4u);
    store->removeDeletedStampSection();
    EXPECT_EQ(store->deletedStampList().size(), 4u) << "URLs queued during the sweep stay queued";
}

// No font file is put into the cache, so this checks the queues and the calls on the font states,
// not deletion on disk.
TEST_F(DecoListExpiryTest, FontsQueuedTwiceAreDeletedOnceAndTakeBackKeepsPreviews) {
    setenv("SNAPORA_RESOURCE_BASE", "http://127.0.0.1:9/res", 1);
    platform::net::ServerConfiguration::resetForTesting();
    auto font = std::make_shared<SPXCamFont>(
        *platform::foundation::JSONSerialization::JSONObjectWithData(R"({"id":3,"fileName":"Round","fontFormatType":"OTF"})"));
    auto other = std::make_shared<SPXCamFont>(
        *platform::foundation::JSONSerialization::JSONObjectWithData(R"({"id":4,"fileName":"Square","fontFormatType":"TTF"})"));
    // The font states forget each removed font; removeFonts saves once, removeFont never.
    struct States : SPXFontStateManager {
        // A 0 marks a save and other numbers are forgotten font ids, so one list shows the calls
        // in order: 3 from removeFont, then 3, 4 and 0 from removeFonts.
        void saveFontState() override { journal.push_back(0); }
        void removeFontState(std::int64_t fontId) override { journal.push_back(fontId); }
        std::vector<std::int64_t> journal;
    };
    // The store over those states.
    struct Store : SPXPostDecoList {
        std::shared_ptr<States> states = std::make_shared<States>();
        std::shared_ptr<SPXFontStateManager> fontStates() const override { return states; }
    };
    auto store = std::make_shared<Store>();
    auto states = store->states;
    store->removeFont(*font);
    store->removeFonts({font, other});
    EXPECT_EQ(states->journal, (std::vector<std::int64_t>{3, 3, 4, 0}));
    // The queue keeps duplicates: font 3 twice and font 4 once make three files, and three
    // previews for each entry make nine images.
    EXPECT_EQ(store->deletedFontList().size(), 3u);
    EXPECT_EQ(store->deletedFontImageList().size(), 9u);
    // Font 4 is downloaded again: its file is its own again, its three previews stay pending.
    store->restoreFontFromDelete({*other->fontURL()});
    EXPECT_EQ(store->deletedFontList().size(), 2u);
    const auto stillPending = store->deletedFontImageList();
    EXPECT_EQ(stillPending.size(), 9u);
    for (const auto& preview : other->previewURLs())
        EXPECT_NE(std::find(stillPending.begin(), stillPending.end(), preview), stillPending.end()) << preview.absoluteString();
    store->removeDeletedFont();  // deleting an uncached URL twice is harmless
    EXPECT_TRUE(store->deletedFontList().empty());
    EXPECT_TRUE(store->deletedFontImageList().empty());
}
