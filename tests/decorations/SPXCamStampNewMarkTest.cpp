/*
 * Checks when a stamp category counts as having news and how that answer reaches a delegate. The
 * answer depends on the settable clock, on the state kept for each section (installed, or last
 * seen with which mark) and on a cached store file. The tests prepare these, build categories from
 * JSON with dates in the server's format, and then query SPXCamStampListV2. Where a delegate is
 * involved, they turn the main run loop until it has been called. The shared objects and the state
 * folder are cleared between tests so that no test inherits another's marks.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCamStoreList.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXSectionStateManager.h"
#include "net/SPXClient.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/KeyedArchiver.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using platform::foundation::Date;
using platform::foundation::Value;

namespace {

// Uses the calendar's zone, not UTC, because the new-mark period ends on a day boundary; no zone
// is pinned in these tests. The parts must form a real date, as the result is dereferenced at
// once.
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

// Writes the date in the format the models parse, so a mark set in local time is read back from
// the JSON as the same instant.
std::string serverDate(Date date) { return SPXCamStampModels::makeServerDateFormatter()->stringFromDate(date); }

Value json(const std::string& text) {
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(Value());
}

// Keeps the calls in a list instead of only the last one, so a test can also tell that the
// delegate was called exactly once.
class Delegate : public SPXCamStampListDelegate {
public:
    void updateNewmarkStamp_backgroundColor(const std::optional<std::string>& url, std::uint32_t color) override {
        heard.emplace_back(url, color);
    }
    std::vector<std::pair<std::optional<std::string>, std::uint32_t>> heard;
};

class StampNewMarkTest : public ::testing::Test {
protected:
    // State left on disk by an earlier run could mark a pack as installed or seen and hide its
    // news.
    void SetUp() override { std::filesystem::remove_all(SPXSectionStateManager::stateFolderPath()); }
    void TearDown() override {
        SPXDecoClock::setNowForTesting(std::nullopt);
        SPXSectionStateManager::resetSharedObjectForTesting();
        SPXPostDecoList::resetSharedObjectForTesting();
        std::filesystem::remove_all(SPXSectionStateManager::stateFolderPath());
    }
    const Date newMark_ = local(2015, 3, 1, 10, 0, 0);
};

}  // namespace

TEST_F(StampNewMarkTest, APackIsNewThroughTheFourteenthDayUnlessInstalledHiddenOrSeen) {
    // The raw strings are cut around serverDate() so that the date falls between the quotes of
    // newMarkDate.
    auto category = std::make_shared<SPXCamStampCategory>(json(R"({"id":"KIRAKIRA","sectionSummaries":[
        {"id":40,"downloadType":"AUTO","newMarkDate":")" + serverDate(newMark_) + R"(","hideOnList":false}]})"));
    auto hidden = std::make_shared<SPXCamStampCategory>(json(R"({"id":"KIRAKIRA","sectionSummaries":[
        {"id":41,"downloadType":"AUTO","newMarkDate":")" + serverDate(newMark_) + R"(","hideOnList":true}]})"));
    auto undated = std::make_shared<SPXCamStampCategory>(json(R"({"id":"KIRAKIRA","sectionSummaries":[{"id":42}]})"));
    // Carries the same pack 40 and mark as the first category, but under the id from slot 1 of the
    // table, so the slot is what turns the answer to false.
    auto reserved = std::make_shared<SPXCamStampCategory>(json(std::string(R"({"id":")") +
                                                               SPXCamStampListV2::categoryTable()[1] +
                                                               R"(","sectionSummaries":[{"id":40,"downloadType":"AUTO","newMarkDate":")" +
                                                               serverDate(newMark_) + R"("}]})"));

    // The two seen states differ in the stored mark: one equal to the pack's mark silences it, an
    // older one does not, so a pack becomes new again when its mark moves forward.
    enum State { Fresh, Installed, SeenThisMark, SeenOlderMark };
    // The period starts at the mark's exact time but ends with a whole day: from 10:00 on 1 March,
    // fourteen days lead to 15 March, which counts up to 23:59:59. Midnight on the 16th is already
    // too late.
    struct Row {
        const char* note;
        const SPXCamStampCategory* category;
        Date now;
        State state;
        bool isNew;
    } rows[] = {
        {"a minute before the mark", category.get(), local(2015, 3, 1, 9, 59, 0), Fresh, false},
        {"at the mark", category.get(), newMark_, Fresh, true},
        {"the fourteenth day's last second", category.get(), local(2015, 3, 15, 23, 59, 59), Fresh, true},
        {"the fifteenth day", category.get(), local(2015, 3, 16, 0, 0, 0), Fresh, false},
        {"installed", category.get(), newMark_, Installed, false},
        {"seen with this mark", category.get(), newMark_, SeenThisMark, false},
        {"renewed after being seen", category.get(), newMark_, SeenOlderMark, true},
        {"hidden from the lists", hidden.get(), newMark_, Fresh, false},
        {"no new-mark date", undated.get(), newMark_, Fresh, false},
        {"the reserved slot", reserved.get(), newMark_, Fresh, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        // Each row starts from nothing. The shared object is dropped first and its folder removed
        // next, so the object made below finds no state from the row before.
        SPXSectionStateManager::resetSharedObjectForTesting();
        std::filesystem::remove_all(SPXSectionStateManager::stateFolderPath());
        // Section 40 is the pack in the category and reserved rows. The hidden and undated packs
        // have other ids and are queried only as Fresh.
        auto state = SPXSectionStateManager::sharedObject()->sectionStateInfo(40);
        if (row.state == Installed) state->downloadStatus = SPXSectionDownloadStatusDownloaded;
        if (row.state == SeenThisMark) state->sectionNewMarkDate = newMark_;
        if (row.state == SeenOlderMark) state->sectionNewMarkDate = local(2015, 2, 1, 10, 0, 0);
        SPXDecoClock::setNowForTesting(row.now);
        EXPECT_EQ(SPXCamStampListV2::hasUpdatedStampCategory(*row.category), row.isNew);
    }
}

TEST_F(StampNewMarkTest, TheFirstCategoryWithNewsDecidesAndTellsTheDelegate) {
    // One day after the mark, well inside the period.
    SPXDecoClock::setNowForTesting(local(2015, 3, 2, 12, 0, 0));
    const std::string mark = serverDate(newMark_);
    // The query takes no list, so the categories are placed in the shared list beforehand.
    auto store = SPXPostDecoList::sharedObject();
    // SHOP has nothing new; SPONSOR and KIRAKIRA have.
    store->setStampDataV2_preload(std::make_shared<SPXCamStampListV2>(json(R"({"categories":[
        {"id":"SHOP","sectionSummaries":[{"id":1,"downloadType":"AUTO","stamps":[{"id":"s"}]}]},
        {"id":"SPONSOR","sectionSummaries":[{"id":2,"downloadType":"AUTO","newMarkDate":")" + mark + R"(",
            "backgroundColorInHome":"#112233","stamps":[{"id":"p"}]}]},
        {"id":"KIRAKIRA","sectionSummaries":[{"id":3,"downloadType":"AUTO","newMarkDate":")" + mark + R"(","stamps":[{"id":"k"}]}]}]})")),
                                  false);
    auto delegate = std::make_shared<Delegate>();
    // SPONSOR gives 2. KIRAKIRA, in slot 3, has news too but is not reported.
    EXPECT_EQ(SPXCamStampListV2::hasUpdatedStampWithDelegate(delegate), 2);
    // The limit bounds the wait, so a call that does not come fails the assertion below and does
    // not hang the test.
    platform::dispatch::RunLoop::main().runUntil([&] { return !delegate->heard.empty(); }, snapora::testing::kHangLimit);
    ASSERT_EQ(delegate->heard.size(), 1u);
    EXPECT_FALSE(delegate->heard[0].first) << "an automatic pack has no shop representative";
    EXPECT_EQ(delegate->heard[0].second, 0x112233u);

    // A cached store with a new pack makes it 1, reported with its picture and white.
    SPXCamStoreList::registerClasses();
    SPXCamStoreList stores(json(R"({"stores":[{"id":9,"representativeImage":"r9",
        "newmarkSectionSummaries":[{"id":900,"newMarkDate":")" + mark + R"("}]}]})"));
    // The stores reach the query through this file alone; no store object is passed to it.
    ASSERT_TRUE(platform::foundation::KeyedArchiver::archiveRootObject_toFile(
        stores, SPXClient::storeOverviewSerializePath(SPXClient::localeAndMcc())));
    // Without this the wait below would end at once on the earlier call.
    delegate->heard.clear();
    EXPECT_EQ(SPXCamStampListV2::hasUpdatedStampWithDelegate(delegate), 1);
    platform::dispatch::RunLoop::main().runUntil([&] { return !delegate->heard.empty(); }, snapora::testing::kHangLimit);
    ASSERT_EQ(delegate->heard.size(), 1u);
    ASSERT_TRUE(delegate->heard[0].first);
    EXPECT_TRUE(delegate->heard[0].first->ends_with("/store/9/r9.jpg"));
    EXPECT_EQ(delegate->heard[0].second, 0xFFFFFFu);

    // Everything seen: 0.
    for (std::int64_t id : {2, 3, 900}) SPXSectionStateManager::sharedObject()->sectionStateInfo(id)->sectionNewMarkDate = newMark_;
    // Needs all three dated packs marked as seen: 2 and 3 from the categories and 900 from the
    // store. With 900 left out, the store would still give 1.
    EXPECT_EQ(SPXCamStampListV2::hasUpdatedStamp(), 0);
}
