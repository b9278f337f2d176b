// The manual values of the editor's filter step: colour values in memory, opacities in the
// settings store.
#include <gtest/gtest.h>

#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterManualRecord.h"
#include "foundation/SPXSettings.h"
#include "SPXFilterTestSupport.h"

using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace spx_filter_manual_record_test {

// Each test gets a newly built catalogue, while the opacities live in the settings store outside
// any record. That lets a test release one record and then check what it left behind for the next.
class SPXFilterManualRecordTest : public ::testing::Test, protected FilterCatalogueTestBase {
protected:
    SPXFilterManager catalogue_;

    // Reads the store again on each call, so an assertion sees what was saved and not what a
    // record holds in memory. With nothing stored it gives an empty dictionary, so a size check
    // fails cleanly instead of reading an empty optional.
    Dictionary storedOpacities(bool beauty) { return SPXSettings::getFilterOpacityDictionary(beauty).value_or(Dictionary{}); }
};

}  // namespace spx_filter_manual_record_test
using namespace spx_filter_manual_record_test;

TEST_F(SPXFilterManualRecordTest, FirstUseGivesEveryFilterItsPowerAndSavesOnce) {
    for (bool beauty : {false, true}) {
        SCOPED_TRACE(beauty ? "beauty" : "editor");
        auto record = std::make_shared<SPXFilterManualRecord>();
        record->setIsBeautyMode(beauty);
        record->loadOpacity(catalogue_.allFilterModelList());
        const Dictionary stored = storedOpacities(beauty);
        ASSERT_EQ(stored.size(), 55u);
        // Beauty mode starts 20 lower than the editor, except for id 0. Filter 1 goes from 100 to
        // 80 and filter 6 from 80 to 60, while id 0 stays at 100 in both passes.
        const int shift = beauty ? 20 : 0;
        EXPECT_EQ(stored.at("0").integerValue(), 100);           // the unfiltered entry keeps its power
        EXPECT_EQ(stored.at("1").integerValue(), 100 - shift);
        EXPECT_EQ(stored.at("6").integerValue(), 80 - shift);
        EXPECT_EQ(record->opacityForFilterID(49), 80 - shift);
        // An id outside the catalogue gives no value at all, which callers can tell apart from an
        // opacity of 0.
        EXPECT_EQ(record->opacityForFilterID(77), std::nullopt);
    }
}

TEST_F(SPXFilterManualRecordTest, StoredValuesWinAndOnlyAMissingFilterCausesASave) {
    Dictionary stored;
    // Every id from 0 to 54 is present, so loading finds nothing to fill in. The value 37 differs
    // from the powers asserted for new records, so a default overwriting it would show.
    for (int id = 0; id < 55; ++id) stored[std::to_string(id)] = Value(37);
    stored["999"] = Value(5);  // survives only as long as nothing saves
    SPXSettings::setFilterOpacityDictionary_beautyMode(stored, false);
    {
        SPXFilterManualRecord record;
        record.loadOpacity(catalogue_.allFilterModelList());
        EXPECT_EQ(record.opacityForFilterID(12), 37);
        EXPECT_EQ(storedOpacities(false).count("999"), 1u);  // complete: no save while loading
        // Changes only the record's own dictionary. The store gets the 64 when the record is
        // destroyed at the closing brace, so the checks on it must come after the inner scope.
        record.opacityDic()["12"] = Value(64);
    }
    // Releasing the record saved it, without the unknown id.
    EXPECT_EQ(storedOpacities(false).at("12").integerValue(), 64);
    EXPECT_EQ(storedOpacities(false).count("999"), 0u);

    stored = storedOpacities(false);
    // Removing one known id makes the stored set incomplete, which is what forces a save during
    // loading. That same save drops the unknown id 999 again.
    stored.erase("54");
    stored["999"] = Value(5);
    stored["3"] = Value(250);  // out of range: clamped
    SPXSettings::setFilterOpacityDictionary_beautyMode(stored, false);
    SPXFilterManualRecord record;
    record.loadOpacity(catalogue_.allFilterModelList());
    EXPECT_EQ(record.opacityForFilterID(54), 100);
    EXPECT_EQ(record.opacityForFilterID(3), 100);
    EXPECT_EQ(record.opacityForFilterID(12), 64);
    // The record is still alive here, so this save came from loading and not from its release.
    EXPECT_EQ(storedOpacities(false).count("999"), 0u);
    EXPECT_EQ(storedOpacities(false).at("54").integerValue(), 100);
}

TEST_F(SPXFilterManualRecordTest, ColourValuesStartNeutralForEveryFilterShownOrHidden) {
    SPXFilterManualRecord record;
    // A value planted before initialising shows that the step overwrites entries as well as adding
    // missing ones: 40 has to become 0.
    record.brightnessDic()[7] = 40.0f;
    record.initializeBCSWithFilterModels(catalogue_.allFilterModelList());
    EXPECT_EQ(record.brightnessDic().size(), 55u);
    EXPECT_EQ(record.contrastDic().size(), 55u);
    EXPECT_EQ(record.saturationDic().size(), 55u);
    EXPECT_FLOAT_EQ(record.brightnessDic().at(7), 0.0f);
}

// Releasing a record saves only if it was loaded. Otherwise an empty record going out of scope
// would replace the user's stored opacities.
TEST_F(SPXFilterManualRecordTest, ARecordThatNeverLoadedLeavesTheStoredOpacitiesAlone) {
    SPXSettings::setFilterOpacityDictionary_beautyMode(Dictionary{{"4", Value(55)}}, false);
    { SPXFilterManualRecord unused; }
    EXPECT_EQ(storedOpacities(false).at("4").integerValue(), 55);
}
