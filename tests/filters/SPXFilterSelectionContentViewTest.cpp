// The filter thumbnail cell: the marks' corners, the name's show and hide, the spinner's single
// start, and the long-language font rule (Spanish keeps 8 points, German drops to 6 when wide).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>

#include "filters/SPXFilterSelectionContentView.h"
#include "foundation/SPXSettings.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "filters/SPXFilterManager.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewTestSupport.h"
#include "support/TestSupport.h"
#include "skin/SPXSkinManager.h"

using platform::graphics::Rect;

namespace {

// The cells are laid out directly and stand outside the window, so each test controls the language
// and title before anything is measured.
class SPXFilterSelectionContentViewTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        SPXSkinManager::resetForTesting();
    }
    void TearDown() override {
        // The language is a shared setting that outlives the test, so it is cleared here to keep
        // the last one used from changing the fonts in later tests.
        SPXSettings::setUserLanguage_isSync(std::nullopt, true);
        UITest::TearDown();
    }

    // The language is set before the cell is created because it decides the name's font. Layout is
    // then run by hand, since the cell is in no window that would trigger it.
    std::shared_ptr<SPXFilterSelectionContentView> cell(const std::string& language, const std::string& title) {
        SPXSettings::setUserLanguage_isSync(language, true);
        auto content = SPXFilterSelectionContentView::create(Rect(0, 0, 65, 65));
        content->setTitle(title);
        content->layoutSubviews();
        return content;
    }
};

TEST_F(SPXFilterSelectionContentViewTest, MarksSitInTheCornersAndTheThumbnailKeepsAMargin) {
    auto content = cell("en", "Beam");
    // Measured from the far corner, the random mark leaves 3 points (45 + 17 = 62 of 65) and the
    // badge 2 (39 + 24 = 63). They overlap, so the two are not meant to be seen together.
    EXPECT_EQ(content->randomMarkView()->frame(), Rect(45, 45, 17, 17));
    EXPECT_EQ(content->orboIconView()->frame(), Rect(39, 39, 24, 24));
    EXPECT_EQ(content->newMarkView()->frame(), Rect(3, 3, 21, 21));
    // A 3-point margin on every side: 65 - 2 * 3 = 59.
    EXPECT_EQ(content->imageView()->layer()->frame(), Rect(3, 3, 59, 59));
    EXPECT_TRUE(content->imageView()->layer()->masksToBounds());
    EXPECT_TRUE(content->randomMarkView()->isHidden());
    EXPECT_NE(content->randomMarkView()->image(), nullptr);
    // The name starts one point below the thumbnail, which ends at 3 + 59 = 62.
    EXPECT_FLOAT_EQ(content->titleLabel()->frame().minY(), 63);
    const Rect name = content->titleLabel()->frame();
    // A centred label has equal gaps on both sides, so twice the left gap plus the width gives the
    // cell's 65 points. The tolerance leaves room for rounding.
    EXPECT_NEAR(name.minX() * 2 + name.width(), 65, 1) << "centred";

    content->setTitle("");
    EXPECT_TRUE(content->titleLabel()->isHidden());
    content->setTitle("Beam");
    EXPECT_FALSE(content->titleLabel()->isHidden());
}

TEST_F(SPXFilterSelectionContentViewTest, LoadingShowsTheSpinnerInsteadOfTheThumbnail) {
    auto content = cell("en", "Beam");
    content->setShowLoading(true);
    // Repeating the call must not stack up: the single `false` further down has to be enough to
    // stop the spinner.
    content->setShowLoading(true);
    EXPECT_TRUE(content->activity()->isAnimating());
    EXPECT_TRUE(content->imageView()->isHidden());
    EXPECT_TRUE(content->backgroundImageView()->isHidden());
    content->setShowLoading(false);
    EXPECT_FALSE(content->activity()->isAnimating());
    EXPECT_FALSE(content->imageView()->isHidden());
}

TEST_F(SPXFilterSelectionContentViewTest, LongLanguagesShrinkWideNamesExceptSpanish) {
    struct Row {
        const char* language;
        const char* title;
        // 0 means the long-language rule does not apply. The same field therefore also gives the
        // expected answer of `isLongLengthLanguage()`.
        float pointSize;
    };
    // The German pair shows that width decides between 8 and 6 points, while the Spanish row keeps
    // 8 with a name of similar length.
    const Row rows[] = {
        {"en", "Schwarzweiss Kontrast", 0},  // the skin's font, untouched by the rule
        {"es", "Blanco y negro intenso", 8},
        {"de", "Schwarzweiss Kontrast", 6},
        {"de", "Beam", 8},
        {"ja", "Monochrome Contrast", 6},
    };
    for (const auto& row : rows) {
        auto content = cell(row.language, row.title);
        EXPECT_EQ(SPXFilterSelectionContentView::isLongLengthLanguage(), row.pointSize != 0) << row.language;
        if (row.pointSize != 0) {
            EXPECT_FLOAT_EQ(content->titleLabel()->font()->pointSize(), row.pointSize) << row.language << " " << row.title;
        }
        // The top edge stays at 63 whichever font is used, so names in a strip line up.
        EXPECT_FLOAT_EQ(content->titleLabel()->frame().minY(), 63) << row.language;
    }
}

// In every language the app speaks, the names of neighbouring looks never touch, even in the
// strip's narrowest slots (50 points apart, a tall photo's): what a name draws is its text in its
// font, clipped to its label.
TEST_F(SPXFilterSelectionContentViewTest, NeighboursNamesNeverTouchInAnyLanguage) {
    // The order comes first in each pair, so sorting puts looks next to each other as the strip
    // shows them. Ids alone would compare the wrong neighbours.
    std::vector<std::pair<int, std::string>> looks;
    for (int id = 0; id <= 54; ++id)
        looks.emplace_back(SPXFilterManager::filterOrderWithFilterType(id), SPXFilterManager::filterNameWithFilterType(id));
    std::sort(looks.begin(), looks.end());
    constexpr float kNarrowestSlot = 50;
    std::vector<std::string> languages;
    // The list comes from the string resources themselves, so an added language is covered without
    // changing the test.
    for (const auto& entry : std::filesystem::directory_iterator(snapora::testing::resourcesPath() / "snaporacore.bundle" / "strings"))
        languages.push_back(entry.path().stem().string());
    // Guards against an empty or wrong folder, with which the loops below would pass without
    // checking anything.
    ASSERT_GE(languages.size(), 10u);
    for (const auto& language : languages) {
        SPXSettings::setUserLanguage_isSync(language, false);
        // Starts again for each language, as the first look has no neighbour before it.
        float previous = 0;
        std::string previousTitle;
        for (const auto& [order, name] : looks) {
            std::string key = "filter_" + name;
            // The parameter is `unsigned char` because `std::tolower` is undefined for negative
            // values, which a plain `char` can hold.
            std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
            const std::string title = SPXLocalizedString(key);
            auto content = SPXFilterSelectionContentView::create(Rect(0, 0, 65, 65));
            content->setTitle(title);
            content->layoutSubviews();
            const auto label = content->titleLabel();
            const float text = static_cast<float>(NSStringSPXAdditions::compatibleSizeWithFont(title, label->font()).width);
            // A short name draws less than its label and a long one is cut off at it, so the
            // smaller width counts. Centred names each reach half their width towards the other:
            // 49 and 50 points need 49.5 + 0.5 = 50 and just fit, while 50 and 50 do not.
            const float drawn = std::min(text, label->frame().width());
            // At least half a point (a pixel at twice the scale) between them.
            EXPECT_LE((previous + drawn) / 2 + 0.5f, kNarrowestSlot)
                << language << ": \"" << previousTitle << "\" and \"" << title << "\" touch";
            previous = drawn;
            previousTitle = title;
        }
    }
}

}  // namespace
