// Labels: wrapping, line limits and truncation, shrinking to fit, sizing, and the drawn text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "RenderTestSupport.h"
#include "ViewTestSupport.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/LabelWordBreaks.h"

using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::LineBreakMode;
using platform::graphics::Rect;
using platform::graphics::Size;
using namespace platform::ui;

namespace {

const std::string kLongText = "The quick brown fox jumps over the lazy dog while the cat watches";

using LabelTest = viewtest::UITest;

}  // namespace

TEST_F(LabelTest, LinesFollowTheLimitTheModeAndTheHeight) {
    struct Row {
        const char* name;
        int lines;
        LineBreakMode mode;
        float height;
        int expected;  // -1: more than two
    };
    const Row rows[] = {
        {"one line truncated", 1, LineBreakMode::TruncatingTail, 400, 1},
        {"one line wrapped keeps its first line", 1, LineBreakMode::WordWrapping, 400, 1},
        {"any number wraps the whole text", 0, LineBreakMode::WordWrapping, 400, -1},
        {"two lines", 2, LineBreakMode::WordWrapping, 400, 2},
        {"two lines, last one truncated", 2, LineBreakMode::TruncatingTail, 400, 2},
        {"any number, but the height takes two", 0, LineBreakMode::WordWrapping, 45, 2},
    };
    int allLines = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto label = std::make_shared<Label>(Rect(0, 0, 100, row.height));
        label->setFont(Font::systemFontOfSize(17));
        label->setText(kLongText);
        label->setNumberOfLines(row.lines);
        label->setLineBreakMode(row.mode);
        const int lines = label->displayedLineCount();
        if (row.expected < 0) {
            EXPECT_GT(lines, 2);
            allLines = lines;
        } else {
            EXPECT_EQ(lines, row.expected);
        }
        Rect text = label->textRectForBounds_limitedToNumberOfLines(label->bounds(), row.lines);
        EXPECT_LE(text.width(), 100);
        EXPECT_LE(text.height(), row.height);
    }
    // The text rectangle grows with the lines it shows.
    auto label = std::make_shared<Label>(Rect(0, 0, 100, 400));
    label->setText(kLongText);
    const float one = label->textRectForBounds_limitedToNumberOfLines(label->bounds(), 1).height();
    const float all = label->textRectForBounds_limitedToNumberOfLines(label->bounds(), 0).height();
    EXPECT_NEAR(all / one, allLines, 0.5);
}

TEST_F(LabelTest, SizeThatFitsKeepsOneLineWholeAndWrapsSeveralAtTheWidth) {
    auto label = std::make_shared<Label>(Rect(0, 0, 100, 20));
    label->setText(kLongText);
    Size single = label->sizeThatFits({100, 20});
    EXPECT_GT(single.width, 100);

    label->setNumberOfLines(0);
    Size wrapped = label->sizeThatFits({100, 20});
    EXPECT_LE(wrapped.width, 100);
    EXPECT_GT(wrapped.height, 2 * single.height);
    EXPECT_EQ(wrapped.width, std::ceil(wrapped.width));

    label->sizeToFit();
    EXPECT_EQ(label->bounds().size, wrapped);

    label->setText("");
    EXPECT_EQ(label->sizeThatFits({100, 20}), (Size{0, 0}));
}

TEST_F(LabelTest, ShrinkToFitStopsAtTheMinimumScale) {
    auto label = std::make_shared<Label>(Rect(0, 0, 100, 30));
    label->setFont(Font::systemFontOfSize(20));
    label->setText("Shrinking headline");
    auto widthAt = [&](const std::shared_ptr<const Font>& font) {
        auto attributes = label->textAttributes(font);
        return platform::graphics::StringDrawing::sizeWithAttributes(label->text(), attributes).width;
    };
    ASSERT_GT(widthAt(label->font()), 100);
    EXPECT_EQ(label->fittedFont(), label->font());  // off until asked for

    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.3f);
    auto fitted = label->fittedFont();
    EXPECT_LT(fitted->pointSize(), 20);
    EXPECT_GE(fitted->pointSize(), 6);
    EXPECT_LE(widthAt(fitted), 100);
    // As large as fits: a step larger would not.
    EXPECT_GT(widthAt(fitted->fontWithSize(fitted->pointSize() + 1)), 100);

    label->setMinimumScaleFactor(0.9f);
    EXPECT_FLOAT_EQ(label->fittedFont()->pointSize(), 18);

    // A factor of 0 means no shrinking, as on the phone.
    label->setMinimumScaleFactor(0);
    EXPECT_FLOAT_EQ(label->fittedFont()->pointSize(), 20);
}

// On several lines wrapped by words, a label that shrinks to fit shrinks until no word is broken
// inside itself, and sizeThatFits is the shrunk text's size.
TEST_F(LabelTest, ShrinkingOnSeveralLinesKeepsEveryWordWhole) {
    auto label = std::make_shared<Label>();
    label->setFont(Font::boldSystemFontOfSize(10));
    label->setNumberOfLines(2);
    label->setLineBreakMode(LineBreakMode::WordWrapping);
    label->setText("Réinitialiser");
    const auto attributes = label->textAttributes(label->font());
    const float word = platform::graphics::StringDrawing::sizeWithAttributes(label->text(), attributes).width;
    const float lineHeight = platform::graphics::StringDrawing::sizeWithAttributes("R", attributes).height;
    const float width = std::floor(word * 0.8f);
    label->setFrame(Rect(0, 0, width, 2 * lineHeight));
    ASSERT_FALSE(wordBreaksInside(*label).empty()) << "the word fits the width: no fault to show";

    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.5f);
    EXPECT_LT(label->fittedFont()->pointSize(), 10);
    EXPECT_TRUE(wordBreaksInside(*label).empty());
    EXPECT_EQ(label->displayedLineCount(), 1);
    const Size fitting = label->sizeThatFits({width, 0});
    EXPECT_LE(fitting.width, width);
    EXPECT_LT(fitting.height, 2 * lineHeight) << "sized for the unshrunk two lines";

    // Words that fit keep the label's font, wrapped at their space.
    label->setText("Tout effacer");
    EXPECT_FLOAT_EQ(label->fittedFont()->pointSize(), 10);
    EXPECT_EQ(label->displayedLineCount(), 2);
}

TEST_F(LabelTest, ColourFollowsHighlightAndEnabledStates) {
    auto label = std::make_shared<Label>();
    label->setTextColor(Color::rgb(0, 0, 1));
    label->setHighlightedTextColor(Color::rgb(1, 0, 0));
    auto colour = [&] { return *label->textAttributes(label->font()).foregroundColor; };
    EXPECT_EQ(colour(), Color::rgb(0, 0, 1));
    label->setHighlighted(true);
    EXPECT_EQ(colour(), Color::rgb(1, 0, 0));
    label->setHighlighted(false);
    label->setEnabled(false);
    EXPECT_LT(colour().alpha(), 1);
    EXPECT_FALSE(label->isUserInteractionEnabled());
}

TEST_F(LabelTest, TextIsDrawnCentredWithItsShadow) {
    window->setBackgroundColor(Color::whiteColor());
    auto label = std::make_shared<Label>(Rect(10, 100, 200, 60));
    label->setText("Hello");
    label->setFont(Font::boldSystemFontOfSize(24));
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    label->setShadowColor(Color::rgb(1, 0, 0));
    label->setShadowOffset({0, 3});
    window->addSubview(label);

    auto shot = window->snapshotImage(1);
    ASSERT_NE(shot, nullptr);
    const auto& bitmap = *shot->CGImage();
    int top = 1000, bottom = -1, left = 1000, right = -1, red = 0;
    for (int y = 100; y < 160; ++y) {
        for (int x = 10; x < 210; ++x) {
            auto c = uitest::rgbaAt(bitmap, x, y);
            if (c.r < 80 && c.g < 80) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
            if (c.r > 200 && c.g < 80) ++red;
        }
    }
    ASSERT_GE(bottom, top);
    EXPECT_NEAR((top + bottom) / 2.0, 130, 4);
    EXPECT_NEAR((left + right) / 2.0, 110, 4);
    EXPECT_GT(red, 5);
}

// Thai's face sets its upper marks high in a line box taller than the label's own font's: in a
// label sized for the font (Home's tiles: 14 points in 20) the centred line put the marks above
// the label's top, where they were cut. The text keeps all its ink inside the label; Latin text,
// whose line box is its font's, stays where it was.
TEST_F(LabelTest, MarksAboveAThaiLineStayInsideTheLabel) {
    platform::foundation::Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"th"});
    window->setBackgroundColor(Color::whiteColor());
    // The rows of a window shot (at 2 pixels a point) holding dark ink between rows from and to.
    auto inkRows = [&](const platform::graphics::Bitmap& bitmap, int from, int to) {
        std::pair<int, int> rows{1 << 20, -1};
        for (int y = from; y < to; ++y)
            for (int x = 0; x < 220; ++x)
                if (uitest::rgbaAt(bitmap, x, y).r < 128) rows = {std::min(rows.first, y), std::max(rows.second, y)};
        return rows;
    };
    for (const char* text : {"อัลบั้ม", "ร้านค้า", "Album"}) {
        SCOPED_TRACE(text);
        auto tight = std::make_shared<Label>(Rect(10, 100, 100, 20));
        auto roomy = std::make_shared<Label>(Rect(10, 200, 100, 60));
        for (const auto& label : {tight, roomy}) {
            label->setFont(Font::systemFontOfSize(14));
            label->setTextAlignment(platform::graphics::TextAlignment::Center);
            label->setText(text);
            window->addSubview(label);
        }
        auto shot = window->snapshotImage(2);
        ASSERT_NE(shot, nullptr);
        const auto inTight = inkRows(*shot->CGImage(), 190, 250);
        const auto whole = inkRows(*shot->CGImage(), 400, 520);
        ASSERT_GE(whole.second, whole.first);
        // Nothing is cut: the tight label shows the same rows of ink as the roomy one.
        EXPECT_NEAR(inTight.second - inTight.first, whole.second - whole.first, 1);
        EXPECT_GE(inTight.first, 200);
        EXPECT_LT(inTight.second, 240);
        if (std::string(text) == "Album") {
            // Latin is not moved: centred as the roomy label centres it.
            EXPECT_NEAR((inTight.first + inTight.second) / 2.0 - 220, (whole.first + whole.second) / 2.0 - 460, 1);
        }
        tight->removeFromSuperview();
        roomy->removeFromSuperview();
    }
    platform::foundation::Locale::setPreferredLanguagesForTesting(std::nullopt);
}
