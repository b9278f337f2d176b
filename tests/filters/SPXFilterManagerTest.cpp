// The filter catalogue: order, visibility, new marks, stored file merging, use statistics and the
// random pick behind the camera's swipes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "filters/SPXFilterManager.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "support/TestSupport.h"
#include "SPXFilterTestSupport.h"

using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::PropertyListSerialization;
using platform::foundation::Value;
using snapora::testing::LogCapture;

namespace spx_filter_manager_test {

// Checks the filter catalogue from outside: a test prepares the stored files, settings or shared
// state, builds a manager, and compares its lists, counts and picks with worked values. Edits go
// in as copied models passed to updateFilterModelsWithList, and a second manager shows what
// reached the disk. Random picks are made repeatable by putting raw numbers in script_, which the
// manager's draws then use. Preparation comes before the manager is built, because the stored
// files are read into the new catalogue.
std::vector<int> displayedIds(const SPXFilterManager& manager) {
    std::vector<int> ids;
    for (const auto& model : manager.filterModelList()) ids.push_back(model->filterID());
    return ids;
}

// Gives 55 ids whose place in the list is the display index: 0 to 38 take the first 39 places, 53
// sits at index 39, 39 to 50 follow at 40 to 51, then 54, 51 and 52 end the list at 52, 53 and 54.
// Adding a look means changing this list and the counts of 55 and 54 in the tests.
std::vector<int> builtInOrder() {
    std::vector<int> ids;
    for (int id = 0; id <= 38; ++id) ids.push_back(id);
    ids.push_back(53);
    for (int id = 39; id <= 50; ++id) ids.push_back(id);
    for (int id : {54, 51, 52}) ids.push_back(id);
    return ids;
}

// A file that is absent or can't be read gives an empty list, just as an empty stored array does.
std::vector<int> storedIds(const std::string& fileName) {
    std::vector<int> ids;
    auto array = PropertyListSerialization::arrayWithContentsOfFile(SPXFilterManager::documentPath(fileName));
    if (array)
        for (const auto& value : *array) ids.push_back(static_cast<int>(value.integerValue()));
    return ids;
}

class SPXFilterManagerTest : public ::testing::Test, protected FilterCatalogueTestBase {
protected:
    // Hides the filters of the given ids through the order editor's contract.
    static void setHidden(SPXFilterManager& manager, std::initializer_list<int> ids, bool hidden = true) {
        SPXFilterManager::ModelList edited;
        for (const auto& model : manager.allFilterModelList()) {
            auto copy = model->copyWithZone();
            if (std::find(ids.begin(), ids.end(), model->filterID()) != ids.end()) copy->setIsFilterDisplayOn(!hidden);
            edited.push_back(copy);
        }
        EXPECT_TRUE(manager.isFilterDisplayChanged(edited));
        manager.updateFilterModelsWithList(edited);
    }
};

}  // namespace spx_filter_manager_test
using namespace spx_filter_manager_test;

TEST_F(SPXFilterManagerTest, FreshInstallationShowsTheBuiltInOrderWithoutMarks) {
    SPXFilterManager manager;
    EXPECT_EQ(displayedIds(manager), builtInOrder());
    EXPECT_EQ(manager.numberOfAllFilters(), 55);
    EXPECT_FALSE(manager.isFilterDisplayModified());
    EXPECT_FALSE(manager.shouldShowNewmarkForStaticFilters());
    EXPECT_FALSE(manager.shouldHideRandomButton());

    // Id and index part ways from here on: ids 0 to 38 fill indexes 0 to 38, so look 53 comes at
    // 39.
    EXPECT_EQ(manager.filterIndexForFilterID(53), 39);
    EXPECT_EQ(manager.filterModelAtIndex(39)->filterID(), 53);
    // Valid indexes run from 0 to 54, so 55 is the first one past the end; both ends give null.
    EXPECT_EQ(manager.filterModelAtIndex(55), nullptr);
    EXPECT_EQ(manager.filterModelAtIndex(-1), nullptr);
    EXPECT_EQ(manager.filterModelForFilterID(77), nullptr);

    auto manga = manager.filterModelForFilterID(54);
    ASSERT_TRUE(manga);
    EXPECT_EQ(manga->filterVersion(), std::optional<std::string>("11.0.3"));
    EXPECT_EQ(manga->imageIndex(), 54);
    EXPECT_FLOAT_EQ(manga->vignettingWeight(), 2.0f);
    EXPECT_EQ(manager.filterModelForFilterID(6)->filterPower(), 80);
    EXPECT_EQ(manager.filterModelForFilterID(5)->filterPower(), 100);
    EXPECT_TRUE(manager.filterModelForFilterID(41)->isOrboFilter());
    EXPECT_FALSE(manager.filterModelForFilterID(40)->isOrboFilter());
    // Pattern filters start on a drawn pattern inside their range.
    auto beam = manager.filterModelForFilterID(46);
    EXPECT_EQ(beam->patternCount(), 32);
    EXPECT_TRUE(beam->patternId() >= 0 && beam->patternId() < 32);
    EXPECT_TRUE(manager.isRandomFilter(manager.filterIndexForFilterID(46)));
    EXPECT_FALSE(manager.isRandomFilter(0));
    EXPECT_EQ(manager.filterModelForFilterID(2)->filterName(), "Fairy Tale");
    // Every filter has an English name (a missing text would show its key).
    for (const auto& model : manager.allFilterModelList()) {
        EXPECT_FALSE(model->filterName().empty());
        // rfind with start 0 matches only at the beginning of the name, so the check fails for a
        // name that starts with the key's prefix and not for one that has it further on.
        EXPECT_NE(model->filterName().rfind("filter_", 0), 0u) << model->filterName();
    }
}

TEST_F(SPXFilterManagerTest, FiltersMissingFromTheStoredFileAreMergedAfterTheFirst) {
    {
        // This manager only supplies a full list to cut down. It lives in its own block, so the
        // one under test is built afterwards and has to read the file.
        SPXFilterManager original;
        auto list = original.allFilterModelList();
        // Takes two looks out of the list to be stored, as if the file had been written before
        // they existed.
        std::erase_if(list, [](const auto& model) { return model->filterID() == 53 || model->filterID() == 54; });
        // An older file's pattern count gives way to the engine's.
        for (auto& model : list)
            if (model->filterID() == 46) model->setPatternCount(3);
        ASSERT_TRUE(PropertyListSerialization::writeToFile_atomically(
            Value(SPXFilterManager::encodeAllFilterModelData(list)), SPXFilterManager::documentPath("allFilterModelData.plist"), true));
    }
    SPXFilterManager manager;
    const auto& all = manager.allFilterModelList();
    ASSERT_EQ(all.size(), 55u);
    EXPECT_EQ(all[0]->filterID(), 0);
    EXPECT_EQ(all[0]->filterOrder(), 0);
    // The missing looks go in right behind look 0, and 54 ends up ahead of 53, although 53 comes
    // first in the built-in order.
    EXPECT_EQ(all[1]->filterID(), 54);
    EXPECT_EQ(all[1]->filterOrder(), 1);
    EXPECT_EQ(all[2]->filterID(), 53);
    EXPECT_EQ(all[2]->filterOrder(), 2);
    // Two looks were merged in ahead of the stored ones, so each stored look's order goes up by 2.
    // Look 1, for example, goes from order 1 to order 3.
    for (std::size_t i = 3; i < all.size(); ++i)
        EXPECT_EQ(all[i]->filterOrder(), SPXFilterManager::filterOrderWithFilterType(all[i]->filterID()) + 2) << all[i]->filterID();
    EXPECT_EQ(manager.filterModelAtIndex(1)->filterID(), 54);
    EXPECT_EQ(manager.filterModelAtIndex(2)->filterID(), 53);
    // The file said 3 for this look. A pattern count is taken from the engine and not from
    // storage, so a stored value can't narrow or exceed the range that patterns are drawn from.
    EXPECT_EQ(manager.filterModelForFilterID(46)->patternCount(), 32);
    EXPECT_FLOAT_EQ(manager.filterModelForFilterID(46)->vignettingWeight(), 2.0f);
}

TEST_F(SPXFilterManagerTest, AStoredFileWithoutUsableEntriesCountsAsAbsent) {
    LogCapture log;
    const std::string path = SPXFilterManager::documentPath("allFilterModelData.plist");
    // Each case is a readable property list with the wrong content, from an empty entry array to a
    // root of another type. The text that is no property list at all is tried separately below.
    // All of them must end in the full built-in order and not in an empty or partial catalogue.
    const std::vector<std::pair<const char*, Value>> cases = {
        {"empty array", Value(Dictionary{{"allFilterModelKey", Value(Array{})}})},
        {"no key", Value(Dictionary{{"other", Value(1)}})},
        {"entries that are not dictionaries", Value(Dictionary{{"allFilterModelKey", Value(Array{Value(3), Value("x")})}})},
        {"root array", Value(Array{Value(1)})},
    };
    for (const auto& [what, contents] : cases) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(PropertyListSerialization::writeToFile_atomically(contents, path, true));
        SPXFilterManager manager;
        EXPECT_EQ(displayedIds(manager), builtInOrder());
    }
    snapora::testing::writeFile(path, "not a property list");
    SPXFilterManager damaged;
    EXPECT_EQ(displayedIds(damaged), builtInOrder());
    EXPECT_TRUE(log.contains("allFilterModelData.plist holds no entries"));
}

TEST_F(SPXFilterManagerTest, HiddenFiltersLeaveTheDisplayedListAndStaySavedHidden) {
    SPXFilterManager manager;
    setHidden(manager, {38});
    EXPECT_EQ(manager.filterModelForFilterID(38), nullptr);
    EXPECT_EQ(manager.numberOfFilters(), 54);
    // A look that isn't displayed gets the number of displayed looks as its index, one past the
    // last valid one (0 to 53 here). Callers can't expect -1.
    EXPECT_EQ(manager.filterIndexForFilterID(38), 54);
    EXPECT_TRUE(manager.isFilterDisplayModified());
    EXPECT_EQ(manager.filterIndexForFilterID(53), 38);  // everything after Sepia moved up
    ASSERT_TRUE(manager.saveAllFilterModelData());

    SPXFilterManager reloaded;
    EXPECT_EQ(reloaded.filterModelForFilterID(38), nullptr);
    // The reloaded catalogue was never edited, so the flag must come from the hidden entry it
    // found in the file.
    EXPECT_TRUE(reloaded.isFilterDisplayModified());

    // Showing it again keeps the flag in that catalogue; a new one starts without it.
    setHidden(reloaded, {38}, false);
    EXPECT_TRUE(reloaded.isFilterDisplayModified());
    EXPECT_EQ(displayedIds(reloaded), builtInOrder());
    ASSERT_TRUE(reloaded.saveAllFilterModelData());
    // The file now holds no hidden entry, so a new catalogue has nothing to set the flag from,
    // while the one that made the edit keeps it.
    EXPECT_FALSE(SPXFilterManager().isFilterDisplayModified());

    // Only "Original" left: the random button hides.
    SPXFilterManager::ModelList edited;
    for (const auto& model : reloaded.allFilterModelList()) {
        auto copy = model->copyWithZone();
        // Turns every look except 0 off in one edit, whatever its state was before.
        copy->setIsFilterDisplayOn(model->filterID() == 0);
        edited.push_back(copy);
    }
    reloaded.updateFilterModelsWithList(edited);
    EXPECT_TRUE(reloaded.shouldHideRandomButton());
}

TEST_F(SPXFilterManagerTest, OrderEditorChangesReorderTheDisplayedList) {
    SPXFilterManager manager;
    SPXFilterManager::ModelList edited;
    for (const auto& model : manager.allFilterModelList()) edited.push_back(model->copyWithZone());
    // Unedited copies count as no change, so the comparison looks at the values and not at which
    // objects the list holds.
    EXPECT_FALSE(manager.isFilterSettingChanged(edited));
    // Swap "Clear" and "Manga".
    for (auto& model : edited) {
        // Looks 1 and 54 trade their built-in places, 1 and 52. Only the order values change and
        // the list itself isn't rearranged, so the update has to sort by filterOrder to pass the
        // index checks below.
        if (model->filterID() == 1) model->setFilterOrder(52);
        if (model->filterID() == 54) model->setFilterOrder(1);
    }
    EXPECT_TRUE(manager.isFilterSettingChanged(edited));
    // Moving looks around is a setting change but not a display change; only showing or hiding
    // counts as the latter.
    EXPECT_FALSE(manager.isFilterDisplayChanged(edited));
    manager.updateFilterModelsWithList(edited);
    EXPECT_EQ(manager.filterModelAtIndex(1)->filterID(), 54);
    EXPECT_EQ(manager.filterModelAtIndex(52)->filterID(), 1);
    // Looking up by id and by index must reach the same object after the update, so both have to
    // follow the new list.
    EXPECT_EQ(manager.filterModelForFilterID(54), manager.filterModelAtIndex(1));
    EXPECT_FALSE(manager.isFilterDisplayModified());
}

TEST_F(SPXFilterManagerTest, NewMarkFollowsThePreviousVersion) {
    struct Case {
        std::optional<std::string> previous;
        std::set<int> markedIds;
    };
    const std::vector<int> order = builtInOrder();
    // Look 0 is left out because it gets no mark, even when the previous version is older than
    // every look's own.
    const std::set<int> allButFirst(order.begin() + 1, order.end());
    // A look is marked when its version is the previous app version or later. Look 54 carries
    // 11.0.3, so a previous version of 11.0.3 still marks it and 11.0.4 doesn't. Without a
    // previous version nothing is marked, since on a fresh installation every look would be new.
    const std::vector<Case> cases = {
        {std::nullopt, {}},
        {"11.0.3", {54}},
        {"11.0.2", {54}},
        {"11.0.4", {}},
        {"12.0", {}},
        {"0.9", allButFirst},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.previous.value_or("fresh installation"));
        SPXSettings::setPreviousAppVersion(c.previous);
        SPXFilterManager manager;
        std::set<int> marked;
        for (int i = 0; i < manager.numberOfFilters(); ++i)
            if (manager.shouldShowNewmarkAtStaticFilterIndex(i)) marked.insert(manager.filterModelAtIndex(i)->filterID());
        EXPECT_EQ(marked, c.markedIds);
        EXPECT_EQ(manager.shouldShowNewmarkForStaticFilters(), !c.markedIds.empty());
    }
    // A mark that was checked is gone.
    SPXSettings::setPreviousAppVersion(std::string("11.0.3"));
    // The checked state is stored under the look's name and not its id. Look 54 was the only one
    // marked for this version, so checking it clears the overall mark too.
    SPXStateManager::sharedInstance()->setFilterNewMarkChecked_newMark("Manga", true);
    EXPECT_FALSE(SPXFilterManager().shouldShowNewmarkForStaticFilters());
}

TEST_F(SPXFilterManagerTest, RemovingTheFileCacheDeletesAllThreeFiles) {
    for (const char* name : {"allFilterModelData.plist", "liveFilterUseHistory.plist", "liveFilterRecentlyRandomFilter.plist"})
        snapora::testing::writeFile(SPXFilterManager::documentPath(name), "x");
    // A neighbour in the same folder shows that the removal goes by file name and doesn't empty
    // the folder.
    snapora::testing::writeFile(SPXFilterManager::documentPath("filter_state.plist"), "kept");
    SPXFilterManager::removeAllFilterFileCacheData();
    SPXFilterManager::removeAllFilterFileCacheData();  // missing files are no failure
    for (const char* name : {"allFilterModelData.plist", "liveFilterUseHistory.plist", "liveFilterRecentlyRandomFilter.plist"})
        EXPECT_FALSE(std::filesystem::exists(SPXFilterManager::documentPath(name))) << name;
    EXPECT_TRUE(std::filesystem::exists(SPXFilterManager::documentPath("filter_state.plist")));
}

TEST_F(SPXFilterManagerTest, DefaultWeightDrawsSpread158Over41Filters) {
    SPXFilterManager manager;
    // Raw numbers -> ids: the running sums over the displayed order skip weights 1 and 2.
    const std::vector<std::pair<std::uint32_t, int>> table = {
        {0, 0}, {9, 0}, {10, 1}, {13, 1}, {14, 2}, {23, 2}, {24, 3}, {157, 54}, {158, 0}, {158 + 24, 3}, {4294967295u, 9},
    };
    for (const auto& [raw, id] : table) {
        script_ = {raw};
        EXPECT_EQ(manager.nextFilterFromRandomDefaultWeight()->filterID(), id) << raw;
    }
    std::map<int, int> hits;
    // Going through each remainder once makes the hits of a look equal to its weight, so the map
    // shows the whole distribution without any chance in it.
    for (std::uint32_t raw = 0; raw < 158; ++raw) {
        script_ = {raw};
        ++hits[manager.nextFilterFromRandomDefaultWeight()->filterID()];
    }
    EXPECT_EQ(hits.size(), 41u);
    EXPECT_EQ(hits[0], 10);
    EXPECT_EQ(hits[2], 10);
    EXPECT_EQ(hits[53], 4);
    // These looks are displayed but too light to take part, so this draw can't return them. The
    // probability draw tested next can.
    for (int light : {38, 39, 40, 41, 43, 47, 52}) EXPECT_EQ(hits.count(light), 0u) << light;
}

TEST_F(SPXFilterManagerTest, ProbabilityDrawsFollowTheUseWeightedShares) {
    SPXFilterManager manager;
    // Three uses add 1 to a look's weight. Look 47 goes from 1 to 11, which lifts the total over
    // all 55 looks from 180 to 190 and gives it 11 / 190, or about 5.79 percent.
    for (int i = 0; i < 30; ++i) manager.useFilterWithFilterId(47);  // weight 1 + 30 / 3 = 11
    float sum = 0;
    for (const auto& model : manager.filterModelList()) sum += model->randomProbability();
    EXPECT_NEAR(sum, 100.0f, 0.01f);
    EXPECT_NEAR(manager.filterModelForFilterID(47)->randomProbability(), 11.0f / 190.0f * 100.0f, 0.001f);

    std::map<int, int> hits;
    // The draw works in thousandths, so 0 to 999 covers each outcome once. Look 47 should get
    // about 57.9 of them, and the tolerance of 1.5 allows for a share that doesn't end on a whole
    // thousandth.
    for (std::uint32_t raw = 0; raw < 1000; ++raw) {
        script_ = {raw};
        ++hits[manager.nextFilterFromRandomProbability()->filterID()];
    }
    EXPECT_EQ(hits.size(), 55u);  // every displayed filter can come now
    EXPECT_NEAR(hits[47], 1000.0 * 11 / 190, 1.5);

    // Rounding short of 1000: a draw past every entry takes the last displayed one.
    for (const auto& model : manager.filterModelList()) model->setRandomProbability(1.0f);
    // With 1 percent for each of 55 looks the running sum stops at 550 of 1000, so 999 lies beyond
    // every entry.
    script_ = {999};
    EXPECT_EQ(manager.nextFilterFromRandomProbability(), manager.filterModelList().back());
    // Nothing to weigh: a uniform draw over the displayed list.
    for (const auto& model : manager.filterModelList()) model->setRandomProbability(0.0f);
    // 57 modulo the 55 displayed looks is 2, hence index 2.
    script_ = {57};
    EXPECT_EQ(manager.nextFilterFromRandomProbability(), manager.filterModelAtIndex(2));
}

TEST_F(SPXFilterManagerTest, TheHundredAndFirstUseDropsTheOldest) {
    SPXFilterManager manager;
    // This single use is the oldest entry. The 99 that follow fill the history to exactly 100, so
    // the next use has to push it out.
    manager.useFilterWithFilterId(1);
    for (int i = 0; i < 99; ++i) manager.useFilterWithFilterId(3);
    EXPECT_EQ(manager.filterModelForFilterID(1)->useCount(), 1);
    EXPECT_EQ(manager.filterUseHistory().size(), 100u);
    manager.useFilterWithFilterId(3);
    EXPECT_EQ(manager.filterUseHistory().size(), 100u);
    EXPECT_EQ(manager.filterModelForFilterID(1)->useCount(), 0);
    // Dropping a use lowers the count and the weight together: look 1 is back at its base weight
    // of 4, with no trace of the use left in later draws.
    EXPECT_FLOAT_EQ(manager.filterModelForFilterID(1)->randomWeight(), 4.0f);
    EXPECT_EQ(manager.filterModelForFilterID(3)->useCount(), 100);
    EXPECT_EQ(manager.filterUseCount(1), 0);
    EXPECT_EQ(storedIds("liveFilterUseHistory.plist"), std::vector<int>(100, 3));

    // A new catalogue reads the counts back.
    SPXFilterManager reloaded;
    EXPECT_EQ(reloaded.filterModelForFilterID(3)->useCount(), 100);
    // The third per use isn't rounded: 100 uses give 33.33 on top of 4.
    EXPECT_FLOAT_EQ(reloaded.filterModelForFilterID(3)->randomWeight(), 4.0f + 100.0f / 3.0f);
}

TEST_F(SPXFilterManagerTest, UsesOfHiddenOrUnknownIdsRecordNothing) {
    SPXFilterManager manager;
    // Look 38 exists but is hidden and 99 doesn't exist at all; both are turned away in the same
    // manner. The missing file shows that not even an empty history is written for them.
    setHidden(manager, {38});
    manager.useFilterWithFilterId(38);
    manager.useFilterWithFilterId(99);
    EXPECT_TRUE(manager.filterUseHistory().empty());
    EXPECT_FALSE(std::filesystem::exists(SPXFilterManager::documentPath("liveFilterUseHistory.plist")));
}

TEST_F(SPXFilterManagerTest, DamagedHistoryFilesSkipBadValues) {
    LogCapture log;
    Array history;
    // 120 good values exceed the limit of 100, and the two bad ones come last. Bad values must be
    // skipped before the list is cut: keeping the newest 100 of 122 first would leave only 98
    // fives.
    for (int i = 0; i < 120; ++i) history.emplace_back(5);
    history.emplace_back("seven");
    history.emplace_back(Dictionary{});
    ASSERT_TRUE(PropertyListSerialization::writeToFile_atomically(Value(history), SPXFilterManager::documentPath("liveFilterUseHistory.plist"), true));
    // The damaged second file must not affect the first: the use history still loads while the
    // recent list starts empty.
    snapora::testing::writeFile(SPXFilterManager::documentPath("liveFilterRecentlyRandomFilter.plist"), "garbage");
    SPXFilterManager manager;
    EXPECT_EQ(manager.filterUseHistory().size(), 100u);
    EXPECT_EQ(manager.filterModelForFilterID(5)->useCount(), 100);
    EXPECT_TRUE(manager.recentlyUsedRandomFilter().empty());
    EXPECT_TRUE(log.contains("skipped 2 values"));
    EXPECT_TRUE(log.contains("liveFilterRecentlyRandomFilter.plist cannot be read"));
}

TEST_F(SPXFilterManagerTest, RandomPicksNeverRepeatTheLastFive) {
    SPXFilterManager manager;
    // A pick takes over the vignetting selected in the camera state, which is checked on every
    // pick below.
    SPXCameraStatusManager::sharedInstance()->setSelectedVignettingId(7);
    std::vector<int> picks;
    // The draws aren't scripted, so the rule has to hold for whatever comes up. The inner loop
    // compares a pick with up to five before it and also stops at the first pick, when there are
    // fewer than five to look back at.
    for (int i = 0; i < 60; ++i) {
        auto picked = manager.nextRandomWithRandomVignettingWeight(0);
        ASSERT_TRUE(picked);
        for (std::size_t back = 1; back <= 5 && back <= picks.size(); ++back)
            EXPECT_NE(picked->filterID(), picks[picks.size() - back]) << "pick " << i;
        EXPECT_EQ(picked->vignettingId(), 7);
        picks.push_back(picked->filterID());
    }
    // The recent list runs from oldest to newest, and the same order is expected in memory, in the
    // file and in a new catalogue.
    const std::vector<int> lastFive(picks.end() - 5, picks.end());
    EXPECT_EQ(manager.recentlyUsedRandomFilter(), lastFive);
    EXPECT_EQ(storedIds("liveFilterRecentlyRandomFilter.plist"), lastFive);
    EXPECT_EQ(SPXFilterManager().recentlyUsedRandomFilter(), lastFive);
}

TEST_F(SPXFilterManagerTest, FewDisplayedFiltersShortenTheRecentList) {
    SPXFilterManager manager;
    // Goes through all looks and not just the displayed ones, so that a later call can bring back
    // a look hidden by an earlier one.
    auto keepOnly = [&](std::set<int> ids) {
        SPXFilterManager::ModelList edited;
        for (const auto& model : manager.allFilterModelList()) {
            auto copy = model->copyWithZone();
            copy->setIsFilterDisplayOn(ids.count(model->filterID()) > 0);
            edited.push_back(copy);
        }
        manager.updateFilterModelsWithList(edited);
    };
    // With three looks shown, only two can be held back, one fewer than are displayed, or nothing
    // would be left to pick. Any three picks in a row are then different, so look 38 has to come
    // up too, though the default draw alone never gives it.
    keepOnly({0, 3, 38});
    std::vector<int> picks;
    for (int i = 0; i < 12; ++i) picks.push_back(manager.nextRandomWithRandomVignettingWeight(0)->filterID());
    for (std::size_t i = 2; i < picks.size(); ++i) {
        EXPECT_NE(picks[i], picks[i - 1]);
        EXPECT_NE(picks[i], picks[i - 2]);
    }
    EXPECT_EQ(manager.recentlyUsedRandomFilter().size(), 2u);

    // A single look leaves room for no recent entries, so it may follow itself, and the two ids
    // remembered from before must go.
    keepOnly({3});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(manager.nextRandomWithRandomVignettingWeight(0)->filterID(), 3);
    EXPECT_TRUE(manager.recentlyUsedRandomFilter().empty());

    // Both kinds of pick answer null when nothing is displayed, so a caller has to check before
    // using the model.
    keepOnly({});
    EXPECT_EQ(manager.nextRandomWithRandomVignettingWeight(0), nullptr);
    EXPECT_EQ(manager.nextFilterFromRandomDefaultWeight(), nullptr);
}

TEST_F(SPXFilterManagerTest, SwipesWalkTheWorkedOrder) {
    SPXFilterManager manager;
    auto state = SPXCameraStatusManager::sharedInstance();
    state->setSelectedFilterId(0);
    EXPECT_EQ(manager.prevRandomFilterModelWithSwipeRight(), nullptr);  // nothing behind yet
    EXPECT_TRUE(state->swipeRandomFilterHistoryForward().empty());

    // Stores each result as the selected look, as the camera would, so that the next swipe starts
    // from there. -1 stands for a missing model and matches none of the expected ids.
    auto swipe = [&](bool left) {
        auto model = left ? manager.nextRandomFilterModelWithRandomVignettingWeight(0) : manager.prevRandomFilterModelWithSwipeRight();
        EXPECT_TRUE(model);
        if (!model) return -1;
        state->setSelectedFilterId(model->filterID());
        return model->filterID();
    };
    auto ids = [](const std::vector<std::shared_ptr<SPXFilterModel>>& history) {
        std::vector<int> result;
        for (const auto& model : history) result.push_back(model->filterID());
        return result;
    };
    // The two numbers are used in turn, one for each new pick, and fall in the ranges worked out
    // for the default weights above.
    script_ = {10, 14};  // default-weight draws: 10 -> "Clear" (1), 14 -> "Fairy_Tale" (2)
    EXPECT_EQ(swipe(true), 1);
    EXPECT_EQ(swipe(true), 2);
    EXPECT_EQ(ids(state->swipeRandomFilterHistoryBackward()), (std::vector<int>{1, 2}));
    // Swiping back moves the newest backward entry to the front of the forward history and shows
    // the one before it. From backward {1, 2} the first step leaves {1} and {2}, the second leaves
    // {} and {1, 2}. The second lands on look 0, the starting look, which the backward history
    // doesn't list.
    EXPECT_EQ(swipe(false), 1);
    EXPECT_EQ(swipe(false), 0);
    EXPECT_EQ(ids(state->swipeRandomFilterHistoryForward()), (std::vector<int>{1, 2}));
    EXPECT_TRUE(state->swipeRandomFilterHistoryBackward().empty());
    const int drawsBefore = draws_;
    // Swiping on takes the front of the forward history before anything new is drawn, so the looks
    // come back in the order they were first seen.
    EXPECT_EQ(swipe(true), 1);
    EXPECT_EQ(ids(state->swipeRandomFilterHistoryForward()), (std::vector<int>{2}));
    EXPECT_EQ(ids(state->swipeRandomFilterHistoryBackward()), (std::vector<int>{1}));
    EXPECT_EQ(swipe(true), 2);
    EXPECT_EQ(draws_, drawsBefore);  // both came back from the forward history, no new pick
    // Copies, not the catalogue's own entries.
    EXPECT_NE(state->swipeRandomFilterHistoryBackward().back(), manager.filterModelForFilterID(2));
}

TEST_F(SPXFilterManagerTest, TheBackwardHistoryKeepsAHundred) {
    SPXFilterManager manager;
    // Only the newest 100 of the 130 entries stay. The first 30, i = 0 to 29, are dropped, so the
    // front is the look added at i = 30, which is index 30.
    for (int i = 0; i < 130; ++i) manager.addFilterModelToSwipeRandomFilterHistoryBackward(manager.filterModelAtIndex(i % 55));
    const auto& backward = SPXCameraStatusManager::sharedInstance()->swipeRandomFilterHistoryBackward();
    ASSERT_EQ(backward.size(), 100u);
    EXPECT_EQ(backward.front()->filterID(), manager.filterModelAtIndex(30)->filterID());
}
