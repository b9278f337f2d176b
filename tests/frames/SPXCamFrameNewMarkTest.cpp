/*
 * Checks when a frame pack counts as new and how that news reaches a delegate. The fixture builds
 * a catalogue with dated packs, installs it in the shared list, and each test sets the clock
 * before asking. The answer is 0 for no news, 1 for news in the shop and 2 for news elsewhere. It
 * depends on the pack's date, the clock and the pack's stored state, which are shared objects and
 * therefore reset around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/JSONSerialization.h"
#include "support/Waits.h"

using platform::foundation::Date;

namespace spx_cam_frame_new_mark_test {

// A moment of the device's day, in the Gregorian calendar.
Date at(int month, int day, int hour, int minute = 0, int second = 0) {
    // The year is fixed, so moments made here can be compared with one another across the tests.
    // The result is dereferenced without a check, so the parts must form a real date.
    platform::foundation::DateComponents c;
    c.year = 2026;
    c.month = month;
    c.day = day;
    c.hour = hour;
    c.minute = minute;
    c.second = second;
    return *platform::foundation::Calendar("gregorian").dateFromComponents(c);
}

// Records what the delegate is told. The whole map comes from a check of all categories, while the
// index and colour lists grow by one entry for each call and so keep the order of the calls.
struct Home : SPXCamFrameListDelegate {
    std::map<std::uint32_t, SectionList> all;
    std::vector<std::int32_t> categories;
    std::vector<std::uint32_t> colours;
    void updateNewmarkFrame(const std::map<std::uint32_t, SectionList>& list) override { all = list; }
    void updateNewmarkFrame_categoryIndex(const SectionList&, std::int32_t index) override { categories.push_back(index); }
    void updateNewmarkFrame_backgroundColor_endBackgroundColor(const std::optional<std::string>&, std::uint32_t color,
                                                               std::uint32_t) override {
        colours.push_back(color);
    }
};

class SPXCamFrameNewMarkTest : public ::testing::Test {
protected:
    void SetUp() override {
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
    }
    void TearDown() override {
        // The clock is shared by the whole process, so the fixed time is taken away here.
        // Otherwise later tests would go on running in March 2026.
        SPXDecoClock::setNowForTesting(std::nullopt);
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
        platform::dispatch::RunLoop::resetForTesting();
    }
    // Packs with a new-mark date of 1 March 10:00 (device time) in the named categories; SHOP
    // and SIMPLE always hold a pack so the catalogue counts as loaded.
    void load(const std::vector<std::pair<std::string, std::int64_t>>& newPacks) {
        // The text beside each category id collects the JSON of its packs. The order of this table
        // is not slot order, which leaves the sorting to the catalogue.
        std::vector<std::pair<std::string, std::string>> packs = {{"SHOP", ""}, {"SIMPLE", ""}, {"SHAPE", ""}};
        for (const auto& [category, id] : newPacks) {
            // The search result is used without a check, so a category passed to load() must be
            // one of the three in the table.
            auto& text = std::find_if(packs.begin(), packs.end(), [&](const auto& p) { return p.first == category; })->second;
            if (!text.empty()) text += ",";
            // The colour carries the id: 100000 + 3 gives "#100003", which the catalogue reads as
            // 0x100003. A test can thus tell from a reported colour which pack it came from.
            text += R"({"sectionId":)" + std::to_string(id) + R"(,"downloadType":"AUTO","backgroundColor":"#)" +
                    std::to_string(100000 + id) + R"(","frames":[{"name":"f)" + std::to_string(id) + R"("}]})";
        }
        std::string json = R"({"categories":[)";
        bool first = true;
        for (auto& [category, text] : packs) {
            // A category without new packs gets a filler whose id is 900 plus the length of the
            // category name: 904 for SHOP, 906 for SIMPLE, 905 for SHAPE. These ids stay distinct,
            // and being 900 or more they are passed over when the dates are set below.
            if (text.empty()) text = R"({"sectionId":)" + std::to_string(900 + category.size()) + R"(,"downloadType":"AUTO","frames":[{"name":"old"}]})";
            json += std::string(first ? "" : ",") + R"({"id":")" + category + R"(","sectionSummaries":[)" + text + "]}";
            first = false;
        }
        json += "]}";
        auto value = platform::foundation::JSONSerialization::JSONObjectWithData(json);
        ASSERT_TRUE(value) << json;
        auto list = std::make_shared<SPXCamFrameListV4>(*value);
        // Every listed pack gets its new-mark date directly: the catalogue's own date reading
        // has its own tests.
        for (const auto& category : list->categoryList())
            for (const auto& pack : category->sectionList)
                if (pack->sectionId < 900) pack->newmarkDate = at(3, 1, 10);
        SPXPostDecoList::sharedObject()->setFrameDataV4_preload(list, false);
    }
    static std::shared_ptr<SPXFrameSectionState> state(std::int64_t id) {
        return SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(id);
    }
};

}  // namespace spx_cam_frame_new_mark_test
using namespace spx_cam_frame_new_mark_test;

TEST_F(SPXCamFrameNewMarkTest, APackIsNewFromItsDateToFourteenDaysAfterTheEndOfThatDay) {
    load({{"SIMPLE", 1}});
    struct Case {
        Date now;
        int result;
    };
    // The pack's date is 1 March 10:00. That day ends at midnight on 2 March, and fourteen days
    // later is 16 March 00:00. One second before that the pack is still new, at that moment it no
    // longer is. At the other end, 10:00 itself already counts.
    for (const auto& c : {Case{at(3, 1, 9, 59, 59), 0}, Case{at(3, 1, 10), 2}, Case{at(3, 15, 23, 59, 59), 2},
                          Case{at(3, 16, 0, 0, 0), 0}}) {
        SPXDecoClock::setNowForTesting(c.now);
        EXPECT_EQ(SPXCamFrameListV4::hasUpdatedFrame(), c.result) << c.now.timeIntervalSinceReferenceDate();
    }
}

TEST_F(SPXCamFrameNewMarkTest, SeenDownloadedAndHiddenPacksAreNotNew) {
    load({{"SIMPLE", 1}});
    SPXDecoClock::setNowForTesting(at(3, 2, 12));
    ASSERT_EQ(SPXCamFrameListV4::hasUpdatedFrame(), 2);
    // Seeing a pack stores its new-mark date in the state, and the pack is not new while the two
    // dates are equal. A stored 1 February against the pack's 1 March differs, so the mark
    // returns. That value stays in place for the later steps, so that the download status or the
    // hidden flag alone decides them.
    state(1)->sectionNewMarkDate = at(3, 1, 10);
    EXPECT_EQ(SPXCamFrameListV4::hasUpdatedFrame(), 0) << "seen";
    state(1)->sectionNewMarkDate = at(2, 1, 10);
    EXPECT_EQ(SPXCamFrameListV4::hasUpdatedFrame(), 2) << "the server moved the date: new again";
    state(1)->downloadStatus = SPXSectionDownloadStatusDownloaded;
    EXPECT_EQ(SPXCamFrameListV4::hasUpdatedFrame(), 0) << "downloaded";
    state(1)->downloadStatus = SPXSectionDownloadStatusNone;
    SPXPostDecoList::sharedObject()->frameCategoryWithCategoryIndex(3)->sectionList.front()->hideOnList = true;
    EXPECT_EQ(SPXCamFrameListV4::hasUpdatedFrame(), 0) << "hidden";
}

TEST_F(SPXCamFrameNewMarkTest, ShopWinsAndCheckAllListsEveryCategoryForADelegate) {
    load({{"SIMPLE", 1}, {"SHAPE", 2}, {"SHOP", 3}});
    SPXDecoClock::setNowForTesting(at(3, 2, 12));
    auto home = std::make_shared<Home>();
    EXPECT_EQ(SPXCamFrameListV4::hasUpdatedFrameWithDelegate_checkAll(home, false), 1);
    // The delegate's index call arrives through the main run loop, so the loop has to turn before
    // the record can be read. The limit keeps a missing call from blocking the test for good.
    platform::dispatch::RunLoop::main().runUntil([&] { return !home->categories.empty(); }, snapora::testing::kHangLimit);
    EXPECT_EQ(home->categories, (std::vector<std::int32_t>{0})) << "check-all NO stops at SHOP, the first slot";
    EXPECT_EQ(home->colours, (std::vector<std::uint32_t>{0x100003}));

    auto all = std::make_shared<Home>();
    EXPECT_EQ(SPXCamFrameListV4::hasUpdatedFrameWithDelegate_checkAll(all, true), 1);
    // The map is read without running the loop, so this call has to be made before the function
    // returns. Slots in use that have no category in this catalogue, such as 2, are listed with an
    // empty pack list.
    ASSERT_EQ(all->all.size(), 5u) << "one list per category slot in use";
    EXPECT_EQ(all->all[3].size(), 1u);
    EXPECT_TRUE(all->all[2].empty());
    EXPECT_EQ(all->all[5].front()->sectionId, 2);
    // Without a delegate nothing is listed, the answer stays.
    EXPECT_EQ(SPXCamFrameListV4::hasUpdatedFrameWithDelegate_checkAll({}, true), 1);
    // An unknown id gives 0, which is also the slot of SHOP, so the result alone does not tell the
    // two apart.
    EXPECT_EQ(SPXCamFrameListV4::getFrameCategoryIndex("NOPE"), 0);
    EXPECT_EQ(SPXCamFrameListV4::getFrameCategoryIndex("SHAPE"), 5);
    EXPECT_TRUE(SPXCamFrameListV4::hasUpdatedShopFrame());
}

TEST_F(SPXCamFrameNewMarkTest, OnlySimpleHasNewsWithoutCheckAll) {
    load({{"SIMPLE", 1}});
    SPXDecoClock::setNowForTesting(at(3, 2, 12));
    auto home = std::make_shared<Home>();
    EXPECT_EQ(SPXCamFrameListV4::hasUpdatedFrameWithDelegate_checkAll(home, false), 2);
    // The loop runs a little longer after the second call, so that the third one, and a wrong
    // fourth one, would be in the record. Slots 0 and 2 have no news and are still reported on the
    // way to slot 3.
    platform::dispatch::RunLoop::main().runUntil([&] { return home->categories.size() >= 2; }, snapora::testing::kHangLimit);
    platform::dispatch::RunLoop::main().runFor(0.1);
    EXPECT_EQ(home->categories, (std::vector<std::int32_t>{0, 2, 3})) << "SHAPE after SIMPLE is not looked at";
    EXPECT_FALSE(SPXCamFrameListV4::hasUpdatedShopFrame()) << "the news are not in the shop";
}
