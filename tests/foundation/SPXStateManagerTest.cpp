/*
 * Exercises SPXStateManager against real property-list files in the sandbox's Documents folder.
 * Each test starts without state files and without a live instance, changes or plants state, and
 * then compares what the manager answers with what is on disk. A relaunch is simulated by dropping
 * the shared instance and asking for a new one, so files must be saved or planted before that
 * step. The cases cover the new-mark date rule, the round trip of seen marks and fold states,
 * damaged files, failed saves and the single shared instance.
 */
#include <gtest/gtest.h>

#include <regex>

#include "foundation/SPXStateManager.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Sandbox.h"
#include "support/TestSupport.h"

using platform::foundation::Calendar;
using platform::foundation::CalendarUnit;
using platform::foundation::Date;
using platform::foundation::Dictionary;
using platform::foundation::FileManager;
using platform::foundation::Locale;
using platform::foundation::PropertyListSerialization;
using platform::foundation::Sandbox;
using platform::foundation::Value;
using snapora::testing::LogCapture;

namespace {

constexpr double kDay = 86400;

std::string documentsPath(const std::string& name) {
    return Sandbox::current().documents() + "/" + name;
}

Dictionary readPlist(const std::string& name) {
    // A missing or unreadable file records a failure and yields an empty dictionary, so the caller
    // runs on and its own comparison fails too instead of crashing.
    auto dictionary = PropertyListSerialization::dictionaryWithContentsOfFile(documentsPath(name));
    EXPECT_TRUE(dictionary) << name << " is not a property-list dictionary";
    return dictionary.value_or(Dictionary{});
}

void writePlist(const std::string& name, const Dictionary& dictionary) {
    // ASSERT_TRUE leaves only this helper; the calling test goes on after a failed write, though
    // it is marked as failed.
    ASSERT_TRUE(PropertyListSerialization::writeToFile_atomically(Value(dictionary), documentsPath(name), true));
}

// Files in Documents whose names start with the prefix.
std::vector<std::string> documentsStartingWith(const std::string& prefix) {
    std::vector<std::string> names;
    // A folder that can't be listed counts as empty. The list lives for the whole loop because
    // value_or returns it by value.
    for (const auto& name : FileManager::defaultManager().contentsOfDirectoryAtPath(Sandbox::current().documents())
                                .value_or(std::vector<std::string>{}))
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    return names;
}

// 10:00 of the day `days` days before today, in the device's time zone.
Date tenOClockDaysAgo(int days) {
    Calendar calendar;
    // The days are stepped by the calendar from midnight, not by multiples of 86400 seconds, so a
    // clock change in between doesn't shift the result to a neighbouring day.
    Date start = calendar.startOfDayForDate(Date::now());
    return calendar.dateByAddingUnit(CalendarUnit::Day, -days, start).value().addingTimeInterval(10 * 3600);
}

// Gives each test an empty starting point. The manager is shared by the whole process and its
// files outlast it, so both must be cleared or one test's state would reach the next.
class SPXStateManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The prefix "f" together with "_state" matches the filter, frame and fold files,
        // including the per-country ones and the copies kept as ".damaged-".
        for (const auto& name : documentsStartingWith("f")) {
            if (name.find("_state") != std::string::npos)
                FileManager::defaultManager().removeItemAtPath(documentsPath(name));
        }
        SPXStateManager::resetForTesting();
    }
    void TearDown() override {
        // The locale override is global as well; left in place, it would decide which per-country
        // file later tests read.
        Locale::setCurrentLocaleForTesting(std::nullopt);
        SPXStateManager::resetForTesting();
    }
    // The manager of the next launch: everything it knows comes from the files.
    static std::shared_ptr<SPXStateManager> relaunch() {
        SPXStateManager::resetForTesting();
        return SPXStateManager::sharedInstance();
    }
};

// Runs the rule as a table: a mark shows once its date has come, while it is newer than the last
// one seen and, with the duration check on, until the end of the 14th day after it starts.
TEST_F(SPXStateManagerTest, NewMarkRuleFollowsStartExpiryAndLastSeenMark) {
    const Date now = Date::now();
    // One minute back, so the mark has already started by the time the rule is evaluated.
    const Date today = now.addingTimeInterval(-60);
    struct Row {
        const char* name;
        std::optional<Date> newMark;
        std::optional<Date> lastChecked;
        bool durationCheck;
        bool expected;
    };
    // The expiry goes by calendar days, not elapsed time. At 18:00, a mark from 10:00 fourteen
    // days ago is 14 days and 8 hours old and still shows; one from fifteen days ago doesn't. Both
    // a missing last-seen date and the distant past mean never seen.
    const Row rows[] = {
        {"starts tomorrow, never seen", now.addingTimeInterval(kDay), std::nullopt, true, false},
        {"starts tomorrow, an older mark seen", now.addingTimeInterval(kDay), today.addingTimeInterval(-3 * kDay),
         true, false},
        {"today, never seen (distant past)", today, Date::distantPast(), true, true},
        {"today, never seen (nil)", today, std::nullopt, true, true},
        {"today, this very mark seen", today, today, true, false},
        {"today, an older mark seen", today, today.addingTimeInterval(-10 * kDay), true, true},
        {"14 days ago: ends tonight", tenOClockDaysAgo(14), std::nullopt, true, true},
        {"15 days ago: ended yesterday night", tenOClockDaysAgo(15), std::nullopt, true, false},
        {"15 days ago without the duration check", tenOClockDaysAgo(15), Date::distantPast(), false, true},
        {"15 days ago without the duration check, seen", tenOClockDaysAgo(15), tenOClockDaysAgo(15), false, false},
        {"no new-mark date: no mark", std::nullopt, std::nullopt, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SPXStateManager::checkNewMarkStatus_lastCheckedNewMarkDate_isDurationCheck(
                      row.newMark, row.lastChecked, row.durationCheck),
                  row.expected);
    }
    // The two-argument form applies the duration check.
    EXPECT_FALSE(SPXStateManager::checkNewMarkStatus_lastCheckedNewMarkDate(tenOClockDaysAgo(15), std::nullopt));
    EXPECT_TRUE(SPXStateManager::checkNewMarkStatus_lastCheckedNewMarkDate(tenOClockDaysAgo(14), std::nullopt));
}

// A filter counts as seen once its name has an entry, and that must hold after saving and loading.
// An empty name is ignored.
TEST_F(SPXStateManagerTest, SeenFilterMarksSurviveARelaunch) {
    auto state = SPXStateManager::sharedInstance();
    EXPECT_FALSE(state->isFilterNewMarkChecked("sepia"));

    state->setFilterNewMarkChecked_newMark("sepia", false);  // presence counts, not the value
    state->setFilterNewMarkChecked_newMark("", true);
    EXPECT_TRUE(state->isFilterNewMarkChecked("sepia"));
    EXPECT_FALSE(state->isFilterNewMarkChecked(""));
    EXPECT_FALSE(state->isFilterNewMarkChecked("mono"));

    ASSERT_TRUE(state->saveFilterState());
    // Comparing the whole dictionary also proves that the empty name was not stored and that the
    // false value was written as given.
    EXPECT_EQ(readPlist("filter_state.plist"), (Dictionary{{"sepia", false}}));

    state = relaunch();
    EXPECT_TRUE(state->isFilterNewMarkChecked("sepia"));
    EXPECT_FALSE(state->isFilterNewMarkChecked("mono"));
}

// Only text with a "T" and a numeric offset, under a prefixed key, yields a date. Entries of
// another format or type read as no date and don't disturb the valid one.
TEST_F(SPXStateManagerTest, FrameNewMarkDatesAreReadAsServerTimeText) {
    writePlist("frame_state.plist", {{"newmark_spring", "2015-01-01T09:00:00+0900"},
                                     {"newmark_typo", "2015-01-01 09:00:00"},
                                     {"newmark_number", 5},
                                     {"autumn", "2015-01-01T09:00:00+0900"}});
    auto state = relaunch();
    // 09:00 at +0900 is midnight UTC on 1 January 2015, which is 1420070400 seconds after 1970.
    EXPECT_EQ(state->getFrameNewMarkCheckedDate("spring"), Date::withTimeIntervalSince1970(1420070400));
    EXPECT_EQ(state->getFrameNewMarkCheckedDate("typo"), std::nullopt);
    EXPECT_EQ(state->getFrameNewMarkCheckedDate("number"), std::nullopt);
    EXPECT_EQ(state->getFrameNewMarkCheckedDate("autumn"), std::nullopt) << "keys carry the newmark_ prefix";
    EXPECT_EQ(state->getFrameNewMarkCheckedDate(""), std::nullopt);
}

TEST_F(SPXStateManagerTest, FrameNewMarkDatesSurviveARelaunch) {
    const Date seen = Date::withTimeIntervalSince1970(1433116800);  // whole seconds: stored to the second
    auto state = SPXStateManager::sharedInstance();
    state->setFrameNewMarkCheckedDate_newMarkDate("summer", seen);
    state->setFrameNewMarkCheckedDate_newMarkDate("", seen);
    // Setting no date for a frame that has none leaves no entry, as the file size of one confirms
    // below.
    state->setFrameNewMarkCheckedDate_newMarkDate("winter", std::nullopt);
    EXPECT_EQ(state->getFrameNewMarkCheckedDate("summer"), seen);
    EXPECT_EQ(state->getFrameNewMarkCheckedDate("winter"), std::nullopt);

    ASSERT_TRUE(state->saveFrameNewMarkState());
    const Dictionary file = readPlist("frame_state.plist");
    // This has to stop the test on failure, because begin() is dereferenced next and an empty
    // dictionary has no first entry.
    ASSERT_EQ(file.size(), 1u);
    const std::string* text = file.begin()->second.asString();
    EXPECT_EQ(file.begin()->first, "newmark_summer");
    ASSERT_NE(text, nullptr);
    // The pattern fixes the layout but accepts any offset, so the test doesn't depend on the
    // device's time zone; the relaunch below checks the moment itself.
    EXPECT_TRUE(std::regex_match(*text, std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}[+-]\d{4})"))) << *text;

    EXPECT_EQ(relaunch()->getFrameNewMarkCheckedDate("summer"), seen);
}

TEST_F(SPXStateManagerTest, UnknownFrameSectionStartsFoldedAndIsRemembered) {
    auto state = SPXStateManager::sharedInstance();
    // Asking is not a pure read: an unknown section is answered as folded and also recorded, which
    // is why "seasonal" turns up in the saved file without being set.
    EXPECT_TRUE(state->isFrameFolded("seasonal"));
    state->setFrameFoldState_fold("classic", false);
    state->setFrameFoldState_fold("", false);
    EXPECT_FALSE(state->isFrameFolded("classic"));
    // An empty name reads as unfolded, unlike an unknown section, and leaves no entry in the file.
    EXPECT_FALSE(state->isFrameFolded(""));

    // This one call writes both the fold file and the new-mark file, the latter even though no
    // frame date was set.
    ASSERT_TRUE(state->saveFrameState());
    EXPECT_EQ(readPlist("frame_fold_state.plist"), (Dictionary{{"seasonal", true}, {"classic", false}}));
    EXPECT_TRUE(FileManager::defaultManager().fileExistsAtPath(documentsPath("frame_state.plist")));

    state = relaunch();
    EXPECT_FALSE(state->isFrameFolded("classic"));
    state->resetFrameFoldState();
    EXPECT_TRUE(state->isFrameFolded("classic")) << "after a reset every section reads as never seen";
}

// With no common fold file, the manager starts from the file whose suffix is the country of the
// current locale, here JP from ja_JP. The locale and files must be in place before the manager is
// created.
TEST_F(SPXStateManagerTest, PerCountryFoldFileSeedsStateUntilTheFirstSave) {
    Locale::setCurrentLocaleForTesting("ja_JP");
    writePlist("frame_fold_state_JP.plist", {{"classic", false}});
    writePlist("frame_fold_state_US.plist", {{"seasonal", false}});

    auto state = relaunch();
    EXPECT_FALSE(state->isFrameFolded("classic"));
    EXPECT_TRUE(state->isFrameFolded("seasonal")) << "another country's file is not read";

    state->setFrameFoldState_fold("classic", true);
    ASSERT_TRUE(state->saveFrameFoldState());
    // Saving goes to the common file and leaves the country file as it was. "seasonal" is included
    // because the query above recorded it as folded.
    EXPECT_EQ(readPlist("frame_fold_state.plist"), (Dictionary{{"classic", true}, {"seasonal", true}}));
    EXPECT_EQ(readPlist("frame_fold_state_JP.plist"), (Dictionary{{"classic", false}}));

    // From now on the common file wins over the per-country one.
    EXPECT_TRUE(relaunch()->isFrameFolded("classic"));
}

// Covers three kinds of damage: cut-off XML, a valid list whose root is an array, and a binary
// header followed by junk. Each must read as empty state, be logged and be moved aside with its
// bytes intact.
TEST_F(SPXStateManagerTest, DamagedStateFilesStartEmptyAndAreKeptAside) {
    struct Row {
        const char* file;
        std::string bytes;
    };
    const Row rows[] = {
        {"filter_state.plist", "<?xml version=\"1.0\"?><plist><dict><key>sepia</key>"},  // truncated
        {"frame_state.plist",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string></array></plist>"},  // wrong kind
        {"frame_fold_state.plist", std::string("bplist00\x01\x02garbage", 17)},
    };
    for (const auto& row : rows) snapora::testing::writeFile(documentsPath(row.file), row.bytes);

    LogCapture log;
    auto state = relaunch();
    EXPECT_FALSE(state->isFilterNewMarkChecked("sepia"));
    EXPECT_EQ(state->getFrameNewMarkCheckedDate("a"), std::nullopt);
    // One line per damaged file. The fold file is counted although no fold state was asked for, so
    // it has been loaded by this point too.
    EXPECT_EQ(log.lines().size(), 3u);

    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        EXPECT_TRUE(log.contains(row.file));
        EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(documentsPath(row.file)));
        // The part after ".damaged-" is not fixed, so the copy is found by prefix; exactly one
        // must exist for each file.
        const auto kept = documentsStartingWith(std::string(row.file) + ".damaged-");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(snapora::testing::readFile(documentsPath(kept[0])), row.bytes);
    }

    // The next saves write sound files beside the kept ones.
    state->setFilterNewMarkChecked_newMark("sepia", true);
    ASSERT_TRUE(state->saveFilterState());
    EXPECT_EQ(readPlist("filter_state.plist"), (Dictionary{{"sepia", true}}));
}

TEST_F(SPXStateManagerTest, FailedSaveAnswersNoAndKeepsTheMemoryState) {
    auto state = SPXStateManager::sharedInstance();
    // A folder in the file's place makes the write fail.
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(documentsPath("filter_state.plist"), true));
    state->setFilterNewMarkChecked_newMark("sepia", true);
    // Capture starts after the manager exists and just before the save, so the line found below
    // comes from the failed write and not from loading.
    LogCapture log;
    EXPECT_FALSE(state->saveFilterState());
    EXPECT_TRUE(state->isFilterNewMarkChecked("sepia"));
    EXPECT_TRUE(log.contains("filter_state.plist"));
    FileManager::defaultManager().removeItemAtPath(documentsPath("filter_state.plist"));
}

TEST_F(SPXStateManagerTest, PlistutilReadsTheStateFilesBack) {
    // The tool is a hard requirement: without it the test fails instead of being skipped.
    ASSERT_TRUE(FileManager::defaultManager().fileExistsAtPath("/usr/bin/plistutil"));
    auto state = SPXStateManager::sharedInstance();
    state->setFilterNewMarkChecked_newMark("sepia", true);
    state->setFrameFoldState_fold("classic", false);
    ASSERT_TRUE(state->saveFilterState());
    ASSERT_TRUE(state->saveFrameFoldState());

    // Reading through an independent parser shows the files are valid property lists, which a
    // round trip through the project's own serializer couldn't prove. The quotes keep a path with
    // spaces in one piece.
    const auto filter = snapora::testing::runCommand("/usr/bin/plistutil -f xml -i '" +
                                                     documentsPath("filter_state.plist") + "'");
    ASSERT_EQ(filter.status, 0);
    EXPECT_TRUE(std::regex_search(filter.output, std::regex(R"(<key>sepia</key>\s*<true/>)"))) << filter.output;

    const auto fold = snapora::testing::runCommand("/usr/bin/plistutil -f xml -i '" +
                                                   documentsPath("frame_fold_state.plist") + "'");
    ASSERT_EQ(fold.status, 0);
    EXPECT_TRUE(std::regex_search(fold.output, std::regex(R"(<key>classic</key>\s*<false/>)"))) << fold.output;
}

// Allocating and copying must hand back the existing object. The comparisons are of pointers, so
// an equal but separate instance would fail.
TEST_F(SPXStateManagerTest, EveryRoadAnswersTheOneInstance) {
    auto state = SPXStateManager::sharedInstance();
    EXPECT_EQ(SPXStateManager::allocWithZone(), state);
    EXPECT_EQ(SPXStateManager::allocWithZone(), state);
    EXPECT_EQ(state->copyWithZone(), state);

    // Zero is the starting value of a fresh instance, which SetUp guarantees by resetting the
    // shared one.
    EXPECT_EQ(state->imageEditMode(), 0);
    state->setImageEditMode(3);
    EXPECT_EQ(SPXStateManager::sharedInstance()->imageEditMode(), 3);
}

}  // namespace
