// The older picker's configuration: factories, the copy without the class dictionary, the sort
// option in the user defaults, the album scroll positions and the class replacement by name.
#include <gtest/gtest.h>

#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXAssetsLibrary.h"
#include "gallery/legacy/KXBaseViewController.h"
#include "gallery/legacy/KXClassRegistry.h"
#include "gallery/legacy/KXConfig.h"
#include "gallery/legacy/SPXAssetsLibrary.h"
#include "platform/foundation/UserDefaults.h"
#include "support/TestSupport.h"
#include "LegacyFixtures.h"

namespace {

using platform::foundation::UserDefaults;

TEST(KXConfigTest, FactoriesFillTheirFields) {
    auto plain = std::make_shared<KXConfig>();
    // A bare object has no limit, no orientations and no bundle name, so the values checked
    // further down must have come from the factories.
    EXPECT_EQ(plain->maxSelectCount(), 0u);
    EXPECT_FALSE(plain->supportedInterfaceOrientationSet());
    EXPECT_FALSE(plain->bundleName());

    auto single = KXConfig::singleImageSelectConfigWithParentViewController_imagePickerDelegate({}, {});
    EXPECT_EQ(single->bundleName(), "VomoGallery.bundle");
    EXPECT_TRUE(single->groupingByDate());
    EXPECT_TRUE(single->usingInstantView());
    EXPECT_EQ(single->maxSelectCount(), 1u);
    EXPECT_FALSE(single->canMultiSelect());
    // The mask and the set are two forms of one choice, where orientation n is bit 1 << n: {1, 3,
    // 4} gives 2 + 8 + 16 = 26. A change to one has to be matched in the other.
    EXPECT_EQ(single->supportedInterfaceOrientationMask(), 26u);
    EXPECT_EQ(single->supportedInterfaceOrientationSet(), (std::set<int>{1, 3, 4}));

    auto multiVideo = KXConfig::multiVideoSelectConfigWithParentViewController_imagePickerDelegate_maxSelectCount_maxVideoDuration(
        {}, {}, 5, 30.5);
    EXPECT_TRUE(multiVideo->canMultiSelect());
    EXPECT_EQ(multiVideo->maxSelectCount(), 5u);
    EXPECT_EQ(multiVideo->pickerType(), 1);
    EXPECT_DOUBLE_EQ(multiVideo->maxVideoDuration(), 30.5);

    // This changes the object in place, so it must follow the checks of the factory's own
    // orientations. Only orientation 1 stays, which leaves the mask at 1 << 1 = 2.
    single->toNotSupportRotationConfig();
    EXPECT_EQ(single->supportedInterfaceOrientationMask(), 2u);
    EXPECT_EQ(single->supportedInterfaceOrientationSet(), (std::set<int>{1}));
    single->toVOMOConfig();
    EXPECT_EQ(single->imageEndPresentStyle(), 2);  // single selection
}

// The source gets values that differ from a new object's, such as state 2 against 0. A field that
// is copied by mistake, or left out by mistake, therefore shows in the copy.
TEST(KXConfigTest, CopyLeavesTheClassDictionaryAndLastPlaceBehind) {
    auto source = KXConfig::multiImageSelectConfigWithParentViewController_imagePickerDelegate_maxSelectCount({}, {}, 9);
    source->setOverridenClassDictionary(KXConfig::ClassDictionary{{"KXAssetsLibrary", "SPXAssetsLibrary"}});
    source->setCurrentState(2);
    source->setHasStampHistory(true);
    source->setUsingSortOption(true);
    auto copy = KXConfig::configWithConfig(source);
    EXPECT_EQ(copy->maxSelectCount(), 9u);
    EXPECT_TRUE(copy->canMultiSelect());
    EXPECT_TRUE(copy->usingSortOption());
    EXPECT_FALSE(copy->overridenClassDictionary());
    EXPECT_EQ(copy->currentState(), 0);
    EXPECT_FALSE(copy->hasStampHistory());
    // The result is dereferenced at once, so a null source must still yield a configuration, here
    // one with an empty crop size.
    EXPECT_EQ(KXConfig::configWithConfig(nullptr)->cropSize(), platform::graphics::Size(0, 0));
}

// The steps depend on their order: the key must be absent from the standard defaults at the start,
// and the save near the end is what writes it.
TEST(KXConfigTest, SortOptionIsStoredOnlyWhenOffered) {
    auto config = KXConfig::commonConfig();
    config->setGroupingByDate(false);
    config->saveSortOption();  // not offered: nothing written
    EXPECT_FALSE(UserDefaults::standardUserDefaults().objectForKey(KXConfig::kSortOptionKey));
    config->setUsingSortOption(true);
    // Grouping is switched off first so that the true value seen after the restore can only have
    // been put there by the restore.
    config->setGroupingByDate(false);
    config->restoreSortOption();  // never written: YES
    EXPECT_TRUE(config->groupingByDate());
    config->setGroupingByDate(false);
    // False is the value worth saving here: a key that was not written reads back as true, so only
    // a real save can make the next configuration restore false.
    config->saveSortOption();
    auto next = KXConfig::commonConfig();
    next->setUsingSortOption(true);
    next->restoreSortOption();
    EXPECT_FALSE(next->groupingByDate());
    // The flag written by the show-filter memory is YES on first read.
    EXPECT_TRUE(KXConfig::getShowFilterViewFlag());
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(KXConfig::kShowFilterViewFlagKey));
}

TEST(KXConfigTest, ScrollPositionsAnswerMinusOneUntilStored) {
    // The positions are static and outlive a single configuration, so the test clears them at both
    // ends to stay independent of whatever runs before or after it.
    KXConfig::resetScrollPositionsForTesting();
    EXPECT_FLOAT_EQ(KXConfig::lastScrollPosition("album"), -1.0f);
    // Positions are kept by album identifier: storing 120.5 for "album" leaves "other" at -1, the
    // answer that means nothing is stored.
    KXConfig::setLastScrollPosition_groupPersistentID(120.5f, "album");
    EXPECT_FLOAT_EQ(KXConfig::lastScrollPosition("album"), 120.5f);
    EXPECT_FLOAT_EQ(KXConfig::lastScrollPosition("other"), -1.0f);
    KXConfig::resetScrollPositionsForTesting();
}

TEST(KXConfigTest, ClassReplacementMakesTheNamedSubclassOrTheRequestedClass) {
    // The replacement is looked up by name, so the subclass has to be registered before a
    // configuration can name it.
    KXAssetsLibrary::registerClass();
    SPXAssetsLibrary::registerClass();
    // An absent dictionary and a dictionary without a matching entry are separate rows, because
    // both must end at the requested class by different routes.
    struct Row {
        const char* note;
        std::optional<KXConfig::ClassDictionary> dictionary;
        const char* expected;
    } rows[] = {
        {"no dictionary", std::nullopt, "KXAssetsLibrary"},
        {"replaced", KXConfig::ClassDictionary{{"KXAssetsLibrary", "SPXAssetsLibrary"}}, "SPXAssetsLibrary"},
        {"not listed", KXConfig::ClassDictionary{{"KXMenuBarView", "SPXMenuBarView"}}, "KXAssetsLibrary"},
        {"missing class", KXConfig::ClassDictionary{{"KXAssetsLibrary", "NoSuchLibrary"}}, "KXAssetsLibrary"},
        // A name registered for another base is no subclass of the library: the library is made.
        {"other base", KXConfig::ClassDictionary{{"KXAssetsLibrary", "KXEndMenuBarView"}}, "KXAssetsLibrary"},
    };
    // Added before the loop so that the last row names a known class of the wrong base. Without
    // it, that row would only repeat the "missing class" case.
    KXClassNames::add("KXEndMenuBarView");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        auto config = KXConfig::commonConfig();
        config->setOverridenClassDictionary(row.dictionary);
        auto library = KXAssetsLibrary::makeWithConfig(config);
        // A fatal check, since the next line dereferences the library: a failed creation ends the
        // test instead of crashing it.
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(library->className(), row.expected);
    }
}

}  // namespace

// The ratio check asks the host only when it takes the question: a silent host lets every photo
// through, even one without a size; a host that answers gets shorter ÷ longer side, and a photo
// whose size cannot be found is refused.
TEST(KXConfigTest, RatioCheckAsksOnlyAHostThatAnswers) {
    // An empty answer is a host that does not take the question, unlike one that answers false.
    // The asked list holds the ratios the host received. Both 50 / 100 and 40 / 80 give 0.5, so
    // landscape and portrait are treated alike. In the video row the host would refuse, yet the
    // item passes and no ratio is recorded.
    struct Row {
        const char* note;
        std::optional<bool> answer;
        bool video;
        float width, height;
        bool selectable;
        std::vector<float> asked;
    } rows[] = {
        {"silent host, no size", std::nullopt, false, 0, 0, true, {}},
        {"silent host, sized", std::nullopt, false, 100, 50, true, {}},
        {"answering no, sized", false, false, 100, 50, false, {0.5f}},
        {"answering yes, sized", true, false, 40, 80, true, {0.5f}},
        {"answering yes, no size", true, false, 0, 0, false, {}},
        {"video picker", false, true, 100, 50, true, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        // Each row gets a new delegate, so its list of ratios starts empty and holds only what
        // this row's check asked.
        auto delegate = std::make_shared<legacytest::RecordingPickerDelegate>();
        delegate->ratioAnswer = row.answer;
        auto config = row.video
                          ? KXConfig::singleVideoSelectConfigWithParentViewController_imagePickerDelegate_maxVideoDuration({}, delegate, 60)
                          : KXConfig::singleImageSelectConfigWithParentViewController_imagePickerDelegate({}, delegate);
        auto screen = std::make_shared<KXBaseViewController>();
        screen->setPickerConfig(config);
        KXAsset asset;
        asset.setWidth(row.width);
        asset.setHeight(row.height);
        EXPECT_EQ(screen->canSelectAssetForRatio(asset), row.selectable);
        // The result alone cannot tell "allowed without asking" from "asked and allowed"; the
        // recorded ratios do.
        EXPECT_EQ(delegate->ratios, row.asked);
    }
}
