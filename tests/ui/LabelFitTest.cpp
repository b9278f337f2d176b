// Labels of fixed width that show a localised text, laid out in every language of the string
// tables at the font, width and lines their screens give them: home's tiles and the editor's
// two-line tool buttons (a title under an icon, 47 points wide). A tile's text reads whole when
// it fits its one line. A tool button's title is measured as the button lays it out and its label
// draws it (its own font, shrunk to fit where the label shrinks): it reads whole when no line ends
// inside a word of a language written with spaces and no line is cut off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "collage/SPXCollageFreeDetailMenuView.h"
#include "crop/SPXFreeDrawController.h"
#include "decorations/SPXStaticStampMenuView.h"
#include "decorations/brush/SPXBrushDrawMenuView.h"
#include "decorations/brush/SPXBrushStyleTextButton.h"
#include "decorations/text/SPXStaticTextMenuView.h"
#include "editor/SPXStaticStageMenuView.h"
#include "filters/SPXStaticFXMenuView.h"
#include "foundation/SPXSettings.h"
#include "home/SPXHomeViewController.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LabelWordBreaks.h"
#include "platform/ui/OutlinedLabel.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"
#include "support/TestSupport.h"
#include "ui/SPXAlphaHighlightedButton.h"

using platform::graphics::CGFloat;
using platform::graphics::Rect;
using platform::graphics::StringDrawing;
using platform::graphics::TextAttributes;

namespace {

// The languages of the application's string tables ("hi" is kept in "hi-IN").
std::vector<std::string> languages() {
    std::vector<std::string> codes;
    for (const auto& entry :
         std::filesystem::directory_iterator(snapora::testing::resourcesPath() / "snaporacore.bundle/strings")) {
        std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".lproj") continue;
        name = name.substr(0, name.size() - 6);
        codes.push_back(name == "hi-IN" ? "hi" : name);
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

// Thai and Han text wraps between letters: it has no words to keep whole.
bool wrapsBetweenLetters(const std::string& word) {
    for (std::size_t i = 0; i < word.size();) {
        const unsigned char lead = static_cast<unsigned char>(word[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        unsigned code = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (int k = 1; k < length && i + k < word.size(); ++k) code = code << 6 | (word[i + k] & 0x3F);
        if ((code >= 0x0E00 && code <= 0x0E7F) || (code >= 0x3000 && code <= 0x9FFF) || (code >= 0xF900 && code <= 0xFAFF) ||
            (code >= 0xFF00 && code <= 0xFFEF))
            return true;
        i += length;
    }
    return false;
}

// What keeps a text from reading whole in a label; empty when it fits.
std::string misfit(const std::string& text, const std::shared_ptr<const platform::graphics::Font>& font, CGFloat width,
                   int lines, CGFloat smallestScale) {
    TextAttributes attributes;
    attributes.font = font;
    std::ostringstream why;
    if (lines == 1) {
        const CGFloat natural = StringDrawing::sizeWithAttributes(text, attributes).width;
        if (natural * smallestScale > width + 0.01f)
            why << "one line " << std::lround(natural * smallestScale) << " pt wide in " << width;
        return why.str();
    }
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        if (wrapsBetweenLetters(word)) continue;
        const CGFloat wide = StringDrawing::sizeWithAttributes(word, attributes).width;
        if (wide > width + 0.01f) {
            why << "\"" << word << "\" " << std::lround(wide) << " pt wide in " << width;
            return why.str();
        }
    }
    const int taken = StringDrawing::numberOfLines(text, width, attributes);
    if (taken > lines) why << taken << " lines in " << lines;
    return why.str();
}

// What keeps a text button's title from reading whole as its label draws it at the bounds the
// button gives it; empty when it does.
std::string buttonMisfit(const std::shared_ptr<platform::ui::Button>& button) {
    button->layoutIfNeeded();
    const auto& label = button->titleLabel();
    const std::string& text = label->text();
    std::ostringstream why;
    const auto breaks = platform::ui::wordBreaksInside(*label);
    if (!breaks.empty()) {
        why << "shown as \"";
        std::size_t from = 0;
        for (std::size_t at : breaks) {
            why << text.substr(from, at - from) << " / ";
            from = at;
        }
        why << text.substr(from) << "\" at " << label->fittedFont()->pointSize() << " pt in " << label->bounds().size.width;
        return why.str();
    }
    TextAttributes attributes;
    attributes.font = label->fittedFont();
    const int needed = StringDrawing::numberOfLines(text, label->bounds().size.width, attributes);
    if (label->numberOfLines() != 1 && needed > label->displayedLineCount())
        why << needed << " lines, " << label->displayedLineCount() << " shown";
    return why.str();
}

std::string listed(const std::set<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += "\n  " + line;
    return text;
}

// Home: the real screen in the router, its tile labels after each language's appearance.
class HomeLabelFitTest : public apptest::RouterTest {
public:
    std::shared_ptr<SPXHomeViewController> newHome() override { return std::make_shared<SPXHomeViewController>(); }

protected:
    void SetUp() override {
        RouterTest::SetUp();
        SPXSettings::setWelcomeSkinSelectDisable();
        SPXSettings::setCameraStartType_isSync(2, true);
    }
    void TearDown() override {
        SPXSettings::setUserLanguage_isSync(std::nullopt, false);
        RouterTest::TearDown();
    }
};

TEST_F(HomeLabelFitTest, EveryTileLabelReadsWholeInEveryLanguage) {
    startRouter();
    auto home = router->homeViewController();
    ASSERT_TRUE(home && home->isViewLoaded());
    const std::vector<std::pair<const char*, std::shared_ptr<platform::ui::Button>>> tiles = {
        {"camera", home->cameraButton()}, {"album", home->albumButton()}, {"draw", home->paintButton()},
        {"collage", home->collageButton()}, {"shop", home->shopButton()}};
    const auto codes = languages();
    ASSERT_EQ(codes.size(), 17u);
    std::set<std::string> cut;
    for (const auto& code : codes) {
        SPXSettings::setUserLanguage_isSync(code, false);
        home->viewWillAppear(false);
        for (const auto& [name, tile] : tiles) {
            std::shared_ptr<platform::ui::OutlinedLabel> label;
            for (const auto& view : tile->subviews())
                if (auto found = std::dynamic_pointer_cast<platform::ui::OutlinedLabel>(view)) label = found;
            ASSERT_TRUE(label) << name;
            ASSERT_FALSE(label->text().empty()) << code << " " << name;
            // The label is one line high: a text wider than it is cut at the label's edge.
            const auto why = misfit(label->text(), label->font(), label->bounds().size.width, 1, 1);
            if (!why.empty()) cut.insert(code + " " + name + ": \"" + label->text() + "\" " + why);
        }
    }
    EXPECT_TRUE(cut.empty()) << listed(cut);
}

// The editor's tool menus of two-line text buttons, each made afresh in each language.
class ToolButtonFitTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        SPXSkinManager::resetForTesting();
    }
    void TearDown() override {
        SPXSettings::setUserLanguage_isSync(std::nullopt, false);
        UITest::TearDown();
    }
};

// Every title of every tool menu in every language reads whole: a word too long for the button
// shrinks the title rather than being broken between two letters, and no title shrinks under
// 8 points.
TEST_F(ToolButtonFitTest, NoTitleBreaksAWordOrLosesALine) {
    using Buttons = std::vector<std::pair<std::string, std::shared_ptr<platform::ui::Button>>>;
    const std::vector<std::pair<const char*, std::function<Buttons()>>> menus = {
        {"transform",
         [] {
             auto m = SPXStaticStageMenuView::create(Rect(0, 0, 320, 107));
             auto offeringFill = SPXStaticStageMenuView::create(Rect(0, 0, 320, 107));
             offeringFill->updateScalingButtonMode(1);
             return Buttons{{"rotate", m->rotateButton()}, {"flip", m->flipButton()}, {"fit", m->scalingButton()},
                            {"fill", offeringFill->scalingButton()}, {"reset", m->resetButton()}};
         }},
        {"fx",
         [] {
             auto m = SPXStaticFXMenuView::create(Rect(0, 0, 320, 80));
             return Buttons{{"vignette", m->vignettingButton()}, {"circle", m->outFocusCircleButton()},
                            {"linear", m->outFocusLinearButton()}};
         }},
        {"text",
         [] {
             auto m = SPXStaticTextMenuView::create(Rect(0, 0, 320, 107), nullptr);
             return Buttons{{"text", m->textButton()}, {"colour", m->colorButton()}, {"font", m->fontButton()},
                            {"undo", m->undoButton()}, {"delete", m->trashButton()}};
         }},
        {"stamp",
         [] {
             auto m = std::make_shared<SPXStickerMenuView>(Rect(0, 0, 320, 107));
             m->init();
             return Buttons{{"stamp", m->stickerButton()}, {"photo", m->photoButton()}, {"draw", m->drawButton()},
                            {"undo", m->undoButton()}, {"delete", m->trashButton()}};
         }},
        {"brush",
         [] {
             auto m = std::make_shared<SPXBrushDrawMenuView>(Rect(0, 0, 320, 107));
             m->init();
             m->updateMenuText();
             return Buttons{{"brush", m->styleButton()}, {"detail", m->manualButton()}, {"eraser", m->eraserButton()},
                            {"undo", m->undoButton()}, {"clear", m->allClearButton()}};
         }},
        {"shape",
         [] {
             // The shape crop's free drawing: its menu under a phone-sized screen.
             auto screen = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 568));
             auto c = SPXFreeDrawController::create();
             c->setupMenuView(screen);
             return Buttons{{"curve", c->curveButton()}, {"dot", c->dotButton()}, {"draw", c->drawButton()},
                            {"undo", c->undoButton()}, {"clear", c->clearButton()}};
         }},
        {"collage",
         [] {
             auto m = std::make_shared<SPXCollageFreeDetailMenuView>(nullptr, nullptr, nullptr);
             m->setFrame(Rect(0, 0, 320, 107));
             m->initView();
             return Buttons{{"background", m->backgroundButton()}, {"outline", m->borderButton()},
                            {"shadow", m->shadowButton()}, {"undo", m->undoButton()}};
         }},
    };
    // A title shrunk under 8 points is too small to read on the phone: a language whose word
    // needs that gets a shorter word instead.
    constexpr CGFloat kSmallestReadable = 8;
    std::set<std::string> misfits, tiny;
    const auto codes = languages();
    ASSERT_EQ(codes.size(), 17u);
    for (const auto& code : codes) {
        SPXSettings::setUserLanguage_isSync(code, false);
        for (const auto& [menu, make] : menus) {
            for (const auto& [name, button] : make()) {
                const auto title = button->titleForState(platform::ui::kControlStateNormal).value_or("");
                ASSERT_FALSE(title.empty()) << code << " " << menu << " " << name;
                const auto why = buttonMisfit(button);
                if (!why.empty()) misfits.insert(code + " " + menu + " " + name + ": \"" + title + "\" " + why);
                const auto& label = button->titleLabel();
                const CGFloat drawn = label->fittedFont()->pointSize();
                if (drawn < kSmallestReadable - 0.01f) {
                    std::ostringstream size;
                    size << drawn << " pt (" << label->font()->pointSize() << " pt natural) in " << label->bounds().size.width;
                    tiny.insert(code + " " + menu + " " + name + ": \"" + title + "\" at " + size.str());
                }
            }
        }
    }
    EXPECT_TRUE(misfits.empty()) << "titles that do not read whole:" << listed(misfits);
    EXPECT_TRUE(tiny.empty()) << "titles shrunk under " << kSmallestReadable << " pt:" << listed(tiny);
}

}  // namespace
