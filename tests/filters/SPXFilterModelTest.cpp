// The filter entry: its stored form, copies, and the random pattern and vignetting draws.
#include <gtest/gtest.h>

#include <set>

#include "filters/SPXFilterModel.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "support/TestSupport.h"
#include "SPXFilterTestSupport.h"

using platform::foundation::Dictionary;
using platform::foundation::PropertyListSerialization;
using platform::foundation::Value;

namespace spx_filter_model_test {

// The base supplies the hooks for random draws: `script_` holds the values the next draws return,
// and `draws_` counts the draws made.
class SPXFilterModelTest : public ::testing::Test, protected FilterCatalogueTestBase {};

// Fills every property the tests compare with a value that differs from an empty entry's, so a key
// that is lost or swapped in storage shows up. The random weight is set after the use count and
// default weight, because those two also yield a weight of their own.
std::shared_ptr<SPXFilterModel> sample() {
    auto model = std::make_shared<SPXFilterModel>();
    model->setFilterName("stored");
    model->setFilterNameKey("Fairy_Tale");
    model->setFilterVersion("1.0.0");
    model->setFilterOrder(7);
    model->setImageIndex(2);
    // The pattern count comes before the pattern id, since an entry without patterns reports -1
    // whatever id it was given.
    model->setPatternCount(4);
    model->setDefaultWeight(10);
    model->setPatternId(3);
    model->setVignettingId(5);
    model->setUseCount(6);
    model->setFilterID(2);
    model->setFilterPower(80);
    model->setRandomWeight(12.5f);
    model->setRandomProbability(3.25f);
    model->setVignettingWeight(2.0f);
    model->setIsFilterDisplayOn(true);
    model->setIsOrboFilter(true);
    return model;
}

}  // namespace spx_filter_model_test
using namespace spx_filter_model_test;

TEST_F(SPXFilterModelTest, StoredFormRoundTripsThroughAPropertyListFile) {
    auto original = sample();
    // Going through a real file, and not just a dictionary, also checks that numbers, strings and
    // booleans survive being written and parsed.
    const std::string path = snapora::testing::makeTempDir("model") / "entry.plist";
    ASSERT_TRUE(PropertyListSerialization::writeToFile_atomically(Value(original->dictionaryFromObject()), path, true));
    auto dictionary = PropertyListSerialization::dictionaryWithContentsOfFile(path);
    ASSERT_TRUE(dictionary);
    // Of the 17 values set by `sample()`, all but the vignetting weight are stored. A new stored
    // property has to raise this count.
    EXPECT_EQ(dictionary->size(), 16u);
    SPXFilterModel read(*dictionary);
    EXPECT_EQ(read.storedFilterName(), std::optional<std::string>("Fairy Tale"));  // the display text written
    EXPECT_EQ(read.filterName(), "Fairy Tale");
    EXPECT_EQ(read.filterNameKey(), original->filterNameKey());
    EXPECT_EQ(read.filterVersion(), original->filterVersion());
    EXPECT_EQ(read.filterOrder(), 7);
    EXPECT_EQ(read.imageIndex(), 2);
    EXPECT_EQ(read.patternCount(), 4);
    EXPECT_EQ(read.defaultWeight(), 10);
    EXPECT_EQ(read.patternId(), 3);
    EXPECT_EQ(read.vignettingId(), 5);
    EXPECT_EQ(read.useCount(), 6);
    EXPECT_EQ(read.filterID(), 2);
    EXPECT_EQ(read.filterPower(), 80);
    // The use count would give 10 + 6 / 3 = 12, so 12.5 tells the stored weight from a recomputed
    // one.
    EXPECT_FLOAT_EQ(read.randomWeight(), 12.5f);  // the stored weight, not the one the use count gives
    EXPECT_FLOAT_EQ(read.randomProbability(), 3.25f);
    EXPECT_TRUE(read.isFilterDisplayOn());
    EXPECT_TRUE(read.isOrboFilter());
    // The sample had 2.0 here. The level has no key in the stored form, so a loaded entry starts
    // again at 0.
    EXPECT_FLOAT_EQ(read.vignettingWeight(), 0.0f);
}

TEST_F(SPXFilterModelTest, MissingKeysAndPatternlessEntries) {
    SPXFilterModel empty(Dictionary{});
    EXPECT_FALSE(empty.filterNameKey());
    EXPECT_FALSE(empty.filterVersion());
    EXPECT_EQ(empty.filterID(), 0);
    // With no pattern count there is no valid pattern, and -1 says so; 0 would name the first
    // pattern.
    EXPECT_EQ(empty.patternId(), -1);
    EXPECT_FALSE(empty.isFilterDisplayOn());
    EXPECT_FALSE(empty.isOrboFilter());

    // Loading does not derive the weight from the use count. The formula would give 4 + 6 / 3 = 6,
    // but without `kRandomWeight` the result stays 0.
    EXPECT_FLOAT_EQ(SPXFilterModel(Dictionary{{"kUseCount", Value(6)}, {"kDefaultWeight", Value(4)}}).randomWeight(), 0.0f);
    EXPECT_FLOAT_EQ(
        SPXFilterModel(Dictionary{{"kUseCount", Value(6)}, {"kDefaultWeight", Value(4)}, {"kRandomWeight", Value(7.5)}}).randomWeight(),
        7.5f);

    SPXFilterModel plain;
    // The id is not kept on an entry with no patterns, and the stored form carries the same -1, so
    // a reload cannot bring the 5 back.
    plain.setPatternId(5);
    EXPECT_EQ(plain.patternId(), -1);
    EXPECT_EQ(plain.dictionaryFromObject().at("kPatternId").integerValue(), -1);
    plain.setDefaultWeight(4);
    plain.setUseCount(6);
    // The weight is the default plus a third of the use count: 4 + 6 / 3 = 6.
    EXPECT_FLOAT_EQ(plain.randomWeight(), 6.0f);
    plain.setUseCount(1);
    // The division is not an integer one, so a single use already adds a third.
    EXPECT_FLOAT_EQ(plain.randomWeight(), 4.0f + 1.0f / 3.0f);
}

TEST_F(SPXFilterModelTest, CopyKeepsTheWeightsButNotTheVignettingLevelOrBadge) {
    auto original = sample();
    auto copy = original->copyWithZone();
    // Compares pointers: the copy must be a separate object, or changing it would change the
    // original.
    EXPECT_NE(copy, original);
    EXPECT_FLOAT_EQ(copy->randomWeight(), 12.5f);
    EXPECT_FLOAT_EQ(copy->randomProbability(), 3.25f);
    EXPECT_EQ(copy->patternId(), 3);
    EXPECT_EQ(copy->filterOrder(), 7);
    // The original had a level of 2.0 and the badge set, so both values here show what the copy
    // leaves out.
    EXPECT_FLOAT_EQ(copy->vignettingWeight(), 0.0f);
    EXPECT_FALSE(copy->isOrboFilter());
    // The copy takes the display text that belongs to the key, not the name "stored" the original
    // was given.
    EXPECT_EQ(copy->storedFilterName(), std::optional<std::string>("Fairy Tale"));
}

TEST_F(SPXFilterModelTest, DocumentIdsAndDescription) {
    struct Case {
        int id;
        const char* key;
        const char* docId;
    };
    // The document id is mostly the key in lower case without underscores, but not always: "Retro"
    // maps to "vintage", "Vintage" to "vintage2" and "BW2" to "bandw2". Deriving it from the key
    // alone would break those entries.
    for (const Case& c : {Case{2, "Fairy_Tale", "fairytale"}, Case{26, "Retro", "vintage"}, Case{27, "Vintage", "vintage2"},
                          Case{39, "BW2", "bandw2"}, Case{54, "Manga", "manga"}}) {
        SPXFilterModel model;
        model.setFilterID(c.id);
        model.setFilterNameKey(std::string(c.key));
        EXPECT_EQ(model.filterDocId(), c.docId);
    }
    EXPECT_EQ(sample()->description(), "filter : 2, Fairy_Tale, 7");
}

TEST_F(SPXFilterModelTest, RandomPatternsDifferFromTheCurrentOne) {
    SPXFilterModel model;
    model.setPatternCount(3);
    model.setPatternId(1);
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        // Read again on each pass, because every draw becomes the new current pattern.
        const int before = model.patternId();
        const int drawn = model.nextRandomPatternId();
        EXPECT_NE(drawn, before);
        EXPECT_GE(drawn, 0);
        EXPECT_LT(drawn, 3);
        seen.insert(drawn);
    }
    // Seeing all three ids proves that the draw is stored. If the current id stayed at 1, only 0
    // and 2 could ever come back.
    EXPECT_EQ(seen.size(), 3u);

    // The draw that would repeat the current pattern is thrown away.
    model.setPatternId(1);
    script_ = {4, 7, 9};  // 4 % 3 = 1 (current), then 7 % 3 = 1, then 9 % 3 = 0
    EXPECT_EQ(model.nextRandomPatternId(), 0);
    // All three scripted values were used up, so the first two were rejected and the loop stopped
    // at the first different pattern.
    EXPECT_TRUE(script_.empty());

    // One pattern or none: no other exists, so 0 comes back without a draw.
    for (int count : {1, 0}) {
        SPXFilterModel single;
        single.setPatternCount(count);
        single.setPatternId(0);
        // A retry loop could never finish with only one pattern to choose from, so these counts
        // must return before drawing; an unchanged counter proves it.
        const int drawsBefore = draws_;
        EXPECT_EQ(single.nextRandomPatternId(), 0);
        EXPECT_EQ(draws_, drawsBefore);
    }
}

TEST_F(SPXFilterModelTest, VignettingDraws) {
    SPXFilterModel model;
    std::set<int> ids;
    // With twelve equally likely ids, 500 draws leave practically no chance of missing one, so the
    // exact checks on the range are stable.
    for (int i = 0; i < 500; ++i) ids.insert(model.nextRandomVignettingId());
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), 12);
    EXPECT_EQ(ids.size(), 12u);

    struct Case {
        float weight;
        unsigned mode;
        // The two draws form a percentage, `u` whole points plus `v` hundredths. It is compared
        // with 25 per level: 24 and 100 give 25.0, which still applies at level 1, while 25 and 1
        // give 25.01, which does not.
        std::uint32_t u, v;
        bool applies;
    };
    const Case cases[] = {
        {1.0f, 1, 0, 0, true},     // level 0: only both draws 0
        {1.0f, 1, 0, 1, false},
        {1.0f, 0, 24, 100, true},  // level 1: 25.0 <= 25
        {1.0f, 0, 25, 1, false},
        {2.0f, 1, 24, 100, true},  // mode 1 lowers level 2 to 1
        {2.9f, 0, 49, 100, true},  // level 2 (whole part)
        {2.9f, 0, 50, 1, false},
    };
    for (const auto& c : cases) {
        model.setVignettingWeight(c.weight);
        // The order matters: the whole part is drawn first, then the hundredths.
        script_ = {c.u, c.v};
        EXPECT_EQ(model.isVignettingApplyWithRandomVignettingWeight(c.mode), c.applies) << c.weight << " " << c.mode << " " << c.u << " " << c.v;
    }
}
