// The editor with the real text tool: Text, typing, OK, a font, the stamp on the canvas, a font
// change as one undo step, Delete and clear-all, and Next: the saved photo shows the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <future>

#include "decorations/text/SPXTextSectionStateManager.h"
#include "stats/TapsyTracker.h"

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXFontStateManager.h"
#include "catalogue/SPXPostTextHistory.h"
#include "decorations/SPXDatePickerWrapperView.h"
#include "decorations/SPXPostStampHistoryTableViewController.h"
#include "decorations/SPXStaticStampController.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/SPXStickerManager.h"
#include "decorations/text/SPXStaticTextColorMenuView.h"
#include "decorations/text/SPXStaticTextColorSelView.h"
#include "decorations/text/SPXStaticTextController.h"
#include "decorations/text/SPXTextInputViewController.h"
#include "decorations/text/SPXTextStampMaker.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXStickerLayer.h"
#include "editor/SPXImageEditViewController.h"
#include "editor/SPXStaticController.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "net/SPXDiskData.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/TimeZone.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "skin/SPXSkinManager.h"
#include "support/TestSupport.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXColorPickerView.h"
#include "ui/SPXPinSlider.h"
#include "support/Waits.h"

namespace A = SPXStickerLayerAttributes;
using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::ui::Application;

namespace {

struct Owner : SPXImageEditViewControllerDelegate {
    std::vector<std::shared_ptr<Image>> results;
    void imageEditViewController_didFinishEditingImage_resolutionImage_isEdited(Editor*, const std::shared_ptr<Image>&,
                                                                               const std::shared_ptr<Image>& result,
                                                                               bool) override {
        results.push_back(result);
    }
};

class SPXStaticTextControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        Application::sharedApplication().resetForTesting();
        platform::photos::PhotoLibrary::resetForTesting();
        SPXPostTextHistory::sharedHistory()->setUserHash("snapora");
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        editor.reset();
        window.reset();
        SPXPostTextHistory::resetSharedHistoryForTesting();
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        Application::sharedApplication().resetForTesting();
        platform::photos::PhotoLibrary::resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
        platform::foundation::DeviceProfile::resetForTesting();
        SPXUtility::resetForTesting();
    }
    void run(double seconds) { platform::dispatch::RunLoop::main().runFor(seconds); }
    // Next opens the picker once the installed fonts are read, which it may wait for.
    void waitForFontPicker(const SPXTextInputViewController& input) {
        platform::dispatch::RunLoop::main().runUntil([&] { return input.fontPicker() != nullptr; }, 60);
        settle();
    }
    void settle() {
        run(1.0);
        platform::dispatch::RunLoop::main().runUntil([] { return false; }, 0.3);
        run(0.5);
    }
    std::shared_ptr<SPXStaticTextController> openTextTool() {
        editor = std::make_shared<SPXImageEditViewController>();
        editor->init();
        editor->setDelegate(owner);
        editor->setIsAlbumImage(true);
        editor->setSaveSourceImage(Image::imageWithCGImage(Bitmap::createFilled(800, 600, 0xff808080)));
        editor->setCropImage(Image::imageWithCGImage(Bitmap::createFilled(320, 240, 0xff808080)));
        window->setRootViewController(editor);
        editor->loadViewIfNeeded();
        settle();
        editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentText);
        settle();
        return std::dynamic_pointer_cast<SPXStaticTextController>(editor->staticController()->staticTextController());
    }
    std::shared_ptr<SPXStickerCanvas> canvasOf() const {
        return std::dynamic_pointer_cast<SPXStickerCanvas>(editor->editContext()->stickerCanvas);
    }
    std::shared_ptr<SPXStickerManager> managerOf() const {
        return std::dynamic_pointer_cast<SPXStickerManager>(editor->editContext()->stickerManager);
    }
    // The row of a font in the picker's "All" section.
    static std::pair<std::size_t, std::size_t> rowOfFont(const SPXPostTextTableViewController& picker,
                                                         const std::string& fontName) {
        const auto& sections = picker.sections();
        for (std::size_t s = 0; s < sections.size(); ++s) {
            if (!sections[s].isAll) continue;
            const auto& names = sections[s].displayNames;
            auto found = std::find(names.begin(), names.end(), fontName);
            if (found != names.end()) return {s, static_cast<std::size_t>(found - names.begin())};
        }
        ADD_FAILURE() << fontName << " is not listed";
        return {0, 0};
    }
    // Text, typing, OK and a font: the road to a new text layer.
    void makeText(SPXStaticTextMenuView& menu, const std::string& text, const std::string& fontName) {
        menu.textMenuViewDidTapText();
        settle();
        auto input = std::dynamic_pointer_cast<SPXTextInputViewController>(menu.presentedScreen());
        ASSERT_TRUE(input);
        ASSERT_TRUE(input->textView());
        EXPECT_FALSE(input->okButton()->isEnabled());
        input->textView()->insertText(text);
        EXPECT_TRUE(input->okButton()->isEnabled());
        input->tapOkButton();
        settle();
        waitForFontPicker(*input);
        auto picker = input->fontPicker();
        ASSERT_TRUE(picker);
        ASSERT_TRUE(picker->isViewLoaded());
        const auto [section, row] = rowOfFont(*picker, fontName);
        picker->selectRow(section, row);
        settle();
        // A new text opens the colour panel on the fill palette; Close leaves it unchanged.
        auto tool = currentTool();
        ASSERT_TRUE(tool);
        auto panel = tool->staticTextColorMenuView();
        ASSERT_TRUE(panel);
        EXPECT_FALSE(panel->isHidden());
        EXPECT_EQ(panel->colorMode(), 0);
        closePanel(*tool);
    }
    std::shared_ptr<SPXStaticTextController> currentTool() const {
        return std::dynamic_pointer_cast<SPXStaticTextController>(editor->staticController()->staticTextController());
    }
    void closePanel(SPXStaticTextController& tool) {
        auto panel = tool.staticTextColorMenuView();
        ASSERT_TRUE(panel);
        panel->closeButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
        settle();
        EXPECT_FALSE(tool.staticTextColorMenuView());
    }
    // Waits until the selected layer shows another bitmap than `before`.
    bool waitForContents(const platform::ui::Layer& layer, const std::shared_ptr<const Bitmap>& before) {
        for (int i = 0; i < 200; ++i) {
            if (layer.contents() != before) return true;
            platform::dispatch::RunLoop::main().runUntil([] { return false; }, 0.02);
        }
        return false;
    }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<SPXImageEditViewController> editor;
};

TEST_F(SPXStaticTextControllerTest, TypedTextBecomesAStampInTheChosenFontAndIsSavedIntoThePhoto) {
    auto tool = openTextTool();
    ASSERT_TRUE(tool);
    auto menu = tool->staticTextMenuView();
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->isHidden());
    EXPECT_FALSE(menu->colorButton()->isEnabled());
    EXPECT_TRUE(menu->colorButtonWrap()->isEnabled());
    auto canvas = canvasOf();
    auto manager = managerOf();

    makeText(*menu, "Hello", "DejaVuSerif");
    ASSERT_EQ(canvas->stickerLayers().size(), 1u);
    auto layer = canvas->selectingLayer();
    ASSERT_TRUE(layer);
    EXPECT_EQ(A::type(*layer), A::kTypeText);
    EXPECT_EQ(A::stringValue(*layer, A::kFontText), "Hello");
    EXPECT_EQ(A::stringValue(*layer, A::kFontName), "DejaVuSerif");
    EXPECT_TRUE(menu->colorButton()->isEnabled());
    EXPECT_TRUE(menu->fontButton()->isEnabled());
    EXPECT_FALSE(menu->fontButtonWrap()->isEnabled());
    EXPECT_TRUE(menu->trashButton()->isEnabled());
    EXPECT_FALSE(menu->presentedScreen());
    // The stamp and the font went into the text history.
    auto history = SPXPostTextHistory::sharedHistory();
    ASSERT_EQ(history->stampList().size(), 1u);
    EXPECT_EQ(history->stampList().front(), 600001);
    EXPECT_EQ((*history->stampMetaInfo(600001))["FontName"].stringValue(), "DejaVuSerif");
    EXPECT_EQ(history->fontList().front(), "DejaVuSerif");

    // A font change keeps the place and is one undo step.
    const auto position = layer->position();
    const auto snapshots = manager->layerHistoryCount();
    menu->textMenuViewDidTapFont();
    settle();
    auto picker = std::dynamic_pointer_cast<SPXPostTextTableViewController>(menu->presentedScreen());
    ASSERT_TRUE(picker);
    // The history section lists the font used first.
    ASSERT_FALSE(picker->sections().empty());
    EXPECT_TRUE(picker->sections().front().isHistory);
    const auto [section, row] = rowOfFont(*picker, "DancingScript");
    picker->selectRow(section, row);
    settle();
    ASSERT_EQ(canvas->stickerLayers().size(), 1u);
    auto changed = canvas->selectingLayer();
    ASSERT_TRUE(changed);
    EXPECT_NE(changed, layer);
    EXPECT_EQ(A::stringValue(*changed, A::kFontName), "DancingScript");
    EXPECT_EQ(changed->position(), position);
    EXPECT_EQ(manager->layerHistoryCount(), snapshots + 1);
    tool->handleUndoButton();
    ASSERT_EQ(canvas->stickerLayers().size(), 1u);
    EXPECT_EQ(A::stringValue(*canvas->stickerLayers().front(), A::kFontName), "DejaVuSerif");

    // Next: the text is in the saved photo, dark over the grey.
    canvas->deselectLayer();
    editor->handleNext();
    snapora::testing::pollUntil([&] { return !owner->results.empty(); }, [&] { run(0.25); });
    ASSERT_EQ(owner->results.size(), 1u);
    auto saved = owner->results[0]->CGImage();
    ASSERT_TRUE(saved);
    int dark = 0;
    for (int y = saved->height() / 3; y < 2 * saved->height() / 3; ++y)
        for (int x = saved->width() / 4; x < 3 * saved->width() / 4; ++x)
            if (((saved->pixelAt(x, y) >> 8) & 0xFF) < 0x40) ++dark;
    EXPECT_GT(dark, 30);
    EXPECT_LT(((saved->pixelAt(5, 5) >> 8) & 0xFF), 0x90);
    EXPECT_GT(((saved->pixelAt(5, 5) >> 8) & 0xFF), 0x70);
}

TEST_F(SPXStaticTextControllerTest, FifthDeleteOffersClearAllWhileMoreThanOneLayerIsLeft) {
    auto tool = openTextTool();
    ASSERT_TRUE(tool);
    auto menu = tool->staticTextMenuView();
    auto canvas = canvasOf();
    for (const char* word : {"one", "two", "three", "four", "five", "six"}) makeText(*menu, word, "DejaVuSerif");
    ASSERT_EQ(canvas->stickerLayers().size(), 6u);
    // Each new text shows its own image and text, not the look of the layer made before it.
    const auto layers = canvas->stickerLayers();
    EXPECT_EQ(A::stringValue(*layers[1], A::kFontText), "two");
    EXPECT_NE(layers[0]->contents(), layers[1]->contents());
    canvas->setAllClearCount(0);
    for (int tap = 0; tap < 4; ++tap) {
        menu->textMenuViewDidTapTrash();
        settle();
    }
    EXPECT_EQ(canvas->stickerLayers().size(), 2u);
    // The fifth tap with two layers left asks instead of deleting.
    menu->textMenuViewDidTapTrash();
    settle();
    EXPECT_EQ(canvas->stickerLayers().size(), 2u);
    EXPECT_EQ(canvas->allClearCount(), -18);
}

TEST_F(SPXStaticTextControllerTest, MenuButtonsFollowTheScreenWidth) {
    struct Row {
        float width;
        float xs[5];
    } rows[] = {{320, {16, 76, 136, 196, 256}}, {375, {25, 94, 163, 232, 301}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        auto profile = platform::foundation::DeviceProfile::current();
        profile.screenWidth = row.width;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        SPXUtility::resetForTesting();
        auto menu = SPXStaticTextMenuView::create(platform::graphics::Rect(0, 0, row.width, 107), nullptr);
        const std::shared_ptr<platform::ui::Button> buttons[] = {menu->textButton(), menu->colorButton(),
                                                                 menu->fontButton(), menu->undoButton(),
                                                                 menu->trashButton()};
        for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(buttons[i]->frame().origin.x, row.xs[i]) << i;
        EXPECT_EQ(menu->colorButtonWrap()->frame(), menu->colorButton()->frame());
    }
}

TEST_F(SPXStaticTextControllerTest, InputKeepsTenLinesAndSizesWithinBounds) {
    auto input = SPXTextInputViewController::create();
    window->setRootViewController(SPXBaseNavigationController::initWithRootViewController(input));
    settle();
    ASSERT_TRUE(input->textView());
    ASSERT_TRUE(input->textView()->isEditing());
    // Sizes 18 to 30 in steps of 2, remembered.
    for (int i = 0; i < 10; ++i) input->tapFontSizeButton(SPXTextInputViewController::kPlusButtonTag);
    EXPECT_FLOAT_EQ(input->fontSize(), 30);
    EXPECT_FALSE(input->plusButton()->isEnabled());
    EXPECT_EQ(SPXSettings::getTextFontSize(), 30);
    input->tapFontSizeButton(SPXTextInputViewController::kMinusButtonTag);
    EXPECT_EQ(SPXSettings::getTextFontSize(), 28);
    for (int i = 0; i < 10; ++i) input->tapFontSizeButton(SPXTextInputViewController::kMinusButtonTag);
    EXPECT_FLOAT_EQ(input->fontSize(), 18);
    EXPECT_FALSE(input->minusButton()->isEnabled());

    auto& field = *input->textView();
    field.insertText("   \n ");
    EXPECT_FALSE(input->okButton()->isEnabled()) << "blank text";
    field.setText("");
    for (int i = 0; i < 9; ++i) field.insertText("a\n");
    field.insertText("b");
    EXPECT_EQ(std::count(field.text().begin(), field.text().end(), '\n'), 9);
    field.insertText("\n");  // the tenth newline would open an eleventh line
    EXPECT_EQ(std::count(field.text().begin(), field.text().end(), '\n'), 9);

    // An over-long paste is cut to whole lines.
    field.setText("");
    std::string paste;
    for (int i = 0; i < 15; ++i) paste += "line " + std::to_string(i) + "\n";
    field.insertText(paste);
    EXPECT_LE(std::count(field.text().begin(), field.text().end(), '\n'), 9);
    EXPECT_EQ(field.text().rfind("line 0", 0), 0u);

    // Two words that do not fit one line become two lines on OK.
    const std::string wide = "Supercalifragilistically expialidociousnesses";
    EXPECT_EQ(input->wrappedText(wide), "Supercalifragilistically\nexpialidociousnesses");
    EXPECT_EQ(input->wrappedText("a\nb"), "a\nb");
}

// The bar rides on the keyboard: its bottom meets the keyboard's top while typing, it goes to the
// bottom when the keyboard goes (the font picker pushed) and stays at the keyboard's place while
// the date panel replaces it; the field always ends at the bar, and typing past the field's
// visible part scrolls the caret's line into view.
TEST_F(SPXStaticTextControllerTest, TheMenuBarRidesOnTheKeyboard) {
    auto& keyboard = platform::ui::Keyboard::shared();
    keyboard.resetForTesting();
    auto input = SPXTextInputViewController::create();
    window->setRootViewController(SPXBaseNavigationController::initWithRootViewController(input));
    settle();
    ASSERT_TRUE(keyboard.isVisible());
    auto& field = *input->textView();
    auto barInWindow = [&] { return input->view()->convertRect_toView(input->menuBar()->frame(), nullptr); };
    // In the screen's view, while the screen is in the window.
    auto barBottom = [&] { return barInWindow().origin.y + barInWindow().size.height; };
    // In the screen's own view; the field ends at the bar.
    auto barTop = [&] { return input->menuBar()->frame().origin.y; };
    auto viewHeight = [&] { return input->view()->bounds().size.height; };
    const float screenHeight = SPXUtility::screenBoundsFixedToPortraitOrientation().height();
    EXPECT_FLOAT_EQ(barBottom(), keyboard.frame().origin.y);
    EXPECT_FLOAT_EQ(field.frame().origin.y + field.frame().size.height, barTop());
    EXPECT_FLOAT_EQ(input->currentKeyboardHeight(), 216);

    // Lines typed past the visible part: the caret's line is scrolled into view.
    for (int i = 0; i < 9; ++i) keyboard.typeText("line\n");
    keyboard.typeText("last");
    run(0.5);
    const auto visibleBottom = field.contentOffset().y + field.bounds().size.height;
    ASSERT_GT(field.caretBottom(), field.bounds().size.height) << "the text should overflow the field";
    EXPECT_GT(field.contentOffset().y, 0);
    EXPECT_LE(field.caretBottom(), visibleBottom);

    // The date panel takes the keyboard's place; the bar stays on top of it.
    input->tapDateMenuButton();
    settle();
    EXPECT_FALSE(keyboard.isVisible());
    EXPECT_TRUE(input->isDateMenuMode());
    EXPECT_FLOAT_EQ(barBottom(), screenHeight - 216);
    EXPECT_FLOAT_EQ(field.frame().origin.y + field.frame().size.height, barTop());
    EXPECT_FALSE(input->dateMenuView()->isHidden());

    // Back to typing, then OK pushes the picker: the keyboard goes and the bar with it.
    field.becomeFirstResponder();
    settle();
    EXPECT_FALSE(input->isDateMenuMode());
    EXPECT_TRUE(input->dateMenuView()->isHidden());
    EXPECT_FLOAT_EQ(barBottom(), keyboard.frame().origin.y);
    input->tapOkButton();
    settle();
    waitForFontPicker(*input);
    EXPECT_FALSE(keyboard.isVisible());
    EXPECT_FLOAT_EQ(barTop() + 39, viewHeight());
    EXPECT_FLOAT_EQ(field.frame().origin.y + field.frame().size.height, barTop());
}

// The line limit follows the size: ten lines typed at 18 points that need more at 30 keep every
// character (the limit rises with them); deleting brings it back towards 10, never below.
TEST_F(SPXStaticTextControllerTest, RaisingTheSizeKeepsEveryTypedLine) {
    auto input = SPXTextInputViewController::create();
    window->setRootViewController(SPXBaseNavigationController::initWithRootViewController(input));
    settle();
    for (int i = 0; i < 10; ++i) input->tapFontSizeButton(SPXTextInputViewController::kMinusButtonTag);
    ASSERT_FLOAT_EQ(input->fontSize(), 18);
    auto& field = *input->textView();
    // Ten lines, each nearly as wide as the field at 18 points.
    std::string line;
    while (field.lineCountOf(line + "word ") <= 1) line += "word ";
    std::string typed;
    for (int i = 0; i < 10; ++i) typed += line + (i < 9 ? "\n" : "");
    field.insertText(typed);
    ASSERT_EQ(field.text(), typed);
    ASSERT_EQ(field.lineCountOf(typed), 10);
    EXPECT_EQ(field.changedMaxTextInputLineCount(), 10);

    for (int i = 0; i < 6; ++i) input->tapFontSizeButton(SPXTextInputViewController::kPlusButtonTag);
    ASSERT_FLOAT_EQ(input->fontSize(), 30);
    const int needed = field.lineCountOf(typed);
    ASSERT_GT(needed, 10);
    EXPECT_EQ(field.text(), typed) << "raising the size deleted typed text";
    EXPECT_EQ(field.changedMaxTextInputLineCount(), needed);
    // A text set at this size keeps the raised limit.
    field.setText(typed);
    EXPECT_EQ(field.text(), typed);

    // Deleting the last two lines lowers the limit with the text; down at 18 points it is 10.
    for (std::size_t i = 0; i < 2 * (line.size() + 1); ++i) field.deleteBackward();
    EXPECT_LT(field.changedMaxTextInputLineCount(), needed);
    EXPECT_GE(field.changedMaxTextInputLineCount(), 10);
    for (int i = 0; i < 6; ++i) input->tapFontSizeButton(SPXTextInputViewController::kMinusButtonTag);
    EXPECT_EQ(field.changedMaxTextInputLineCount(), 10);
    field.setText("");
    field.deleteBackward();
    EXPECT_EQ(field.changedMaxTextInputLineCount(), 10);
}

// At a full field a typed character that would open an eleventh line is refused, and the field
// then holds the new text cut from its end to the limit (typing inside a full text pushes its end
// out); a typed newline is refused without a change.
TEST_F(SPXStaticTextControllerTest, ACharacterTypedIntoAFullFieldCutsTheEnd) {
    auto input = SPXTextInputViewController::create();
    window->setRootViewController(SPXBaseNavigationController::initWithRootViewController(input));
    settle();
    auto& field = *input->textView();
    std::string line;
    while (field.lineCountOf(line + "m") <= 1) line += "m";
    std::string full;
    for (int i = 0; i < 10; ++i) full += line + (i < 9 ? "\n" : "");
    field.insertText(full);
    ASSERT_EQ(field.text(), full);
    field.setSelectedRange(platform::foundation::TextRange{0, 0});
    field.insertText("x");
    EXPECT_NE(field.text(), full) << "the typed character was only refused";
    EXPECT_EQ(field.text().rfind("x" + line.substr(0, line.size() - 1), 0), 0u) << field.text();
    EXPECT_LE(field.lineCountOf(field.text()), 10);
    EXPECT_LT(field.text().size(), full.size() + 1) << "nothing was cut from the end";

    field.setText(full);
    field.setSelectedRange(platform::foundation::TextRange{platform::foundation::utf16FromUTF8(full).size(), 0});
    field.insertText("\n");
    EXPECT_EQ(field.text(), full);
}

// OK turns soft breaks into newlines: Latin words move down whole, while CJK text breaks right
// before the character that overflows, even after a space earlier on the line.
TEST_F(SPXStaticTextControllerTest, WrappingBreaksCjkBeforeTheOverflowingCharacter) {
    auto input = SPXTextInputViewController::create();
    window->setRootViewController(SPXBaseNavigationController::initWithRootViewController(input));
    settle();
    auto& field = *input->textView();
    std::string cjk = "A ";
    while (field.lineCountOf(cjk + "日") <= 1) cjk += "日";
    const std::string text = cjk + "本本";
    const std::string wrapped = input->wrappedText(text);
    EXPECT_EQ(wrapped, cjk + "\n本本");
    EXPECT_EQ(input->wrappedText("Supercalifragilistic expialidociousness"), "Supercalifragilistic\nexpialidociousness");
}

// OK and Cancel are counted under the input screen's own area; Cancel empties the field.
TEST_F(SPXStaticTextControllerTest, InputClicksAndCancelClearsTheText) {
    auto input = SPXTextInputViewController::create();
    auto navigation = SPXBaseNavigationController::initWithRootViewController(input);
    window->setRootViewController(navigation);
    settle();
    input->textView()->insertText("Hello");
    EXPECT_TRUE(input->okButton()->isEnabled()) << "a typed text enables OK";
    input->tapOkButton();
    settle();
    waitForFontPicker(*input);
    input->tapCancelButton();
    EXPECT_EQ(input->textView()->text(), "");
    settle();
    auto tracker = TapsyTracker::sharedInstance();
    tracker->waitUntilIdleForTesting(5);
    const auto clicks = tracker->clickArray();
    auto has = [&](const std::string& needle) {
        return std::any_of(clicks.begin(), clicks.end(), [&](const std::string& click) { return click.find(needle) != std::string::npos; });
    };
    EXPECT_TRUE(has("cmr_tti.cancel&")) << ::testing::PrintToString(clicks);
    EXPECT_TRUE(has("cmr_tti.ok&")) << ::testing::PrintToString(clicks);
    EXPECT_FALSE(has("cmr_txt.next&") || has("cmr_txt.close&")) << ::testing::PrintToString(clicks);
}

// The font picker's download tab sets the text segment's new mark through its notification.
TEST_F(SPXStaticTextControllerTest, ThePickersNewMarkNotificationReachesTheSegment) {
    auto tool = openTextTool();
    ASSERT_TRUE(tool);
    auto hub = editor->staticController();
    for (bool show : {true, false, true}) {
        platform::foundation::NotificationCenter::defaultCenter().post(
            "kNewMarkHideNofitication", nullptr, platform::foundation::Dictionary{{"isShow", platform::foundation::Value(show)}});
        EXPECT_EQ(hub->isNewMarkHidden(SPXEditMenuSegmentText), !show) << show;
    }
}

}  // namespace

// The colour panel: live renders, one undo step on closing with changes, none without, the
// slider rules and the tab memory.
TEST_F(SPXStaticTextControllerTest, ColourPanelRecoloursTheStampAsOneUndoStep) {
    auto tool = openTextTool();
    ASSERT_TRUE(tool);
    auto menu = tool->staticTextMenuView();
    auto canvas = canvasOf();
    auto manager = managerOf();
    makeText(*menu, "Hello", "DejaVuSerif");
    auto layer = canvas->selectingLayer();
    ASSERT_TRUE(layer);
    const auto snapshots = manager->layerHistoryCount();

    tool->handleColorButton(menu->colorButton().get());
    settle();
    auto panel = tool->staticTextColorMenuView();
    ASSERT_TRUE(panel);
    // Open: the other buttons are off; an outline of opacity 0 offers width 50, disabled.
    EXPECT_FALSE(menu->fontButton()->isEnabled());
    EXPECT_FALSE(menu->trashButton()->isEnabled());
    EXPECT_FLOAT_EQ(panel->textStrokeWidthSlider()->value(), 50);
    EXPECT_FALSE(panel->textStrokeWidthSlider()->isUserInteractionEnabled());
    EXPECT_TRUE(panel->fillWidthSlider()->isUserInteractionEnabled());
    EXPECT_FLOAT_EQ(panel->fillTransparencySlider()->value(), 0);
    EXPECT_FALSE(panel->isShowingOKLook());

    // A slider moved and moved back is no change.
    panel->fillWidthSlider()->setValue(30);
    panel->fillWidthSlider()->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
    EXPECT_TRUE(panel->isShowingOKLook());
    panel->fillWidthSlider()->setValue(0);
    panel->fillWidthSlider()->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
    EXPECT_FALSE(panel->isShowingOKLook());

    // Red fill from the palette: the layer shows a new render at once, same size.
    const auto before = layer->contents();
    ASSERT_TRUE(before);
    panel->textColorSelView()->tapColorButton(101);
    EXPECT_TRUE(panel->isShowingOKLook());
    ASSERT_TRUE(waitForContents(*layer, before));
    EXPECT_EQ(layer->contents()->width(), before->width());
    EXPECT_EQ(layer->contents()->height(), before->height());
    // White outline from the outline palette enables its width.
    panel->tapStrokeButton();
    settle();
    EXPECT_EQ(panel->colorMode(), 2);
    panel->textStrokeColorSelView()->tapColorButton(114);
    EXPECT_TRUE(panel->textStrokeWidthSlider()->isUserInteractionEnabled());

    closePanel(*tool);
    EXPECT_EQ(manager->layerHistoryCount(), snapshots + 1);
    auto coloured = canvas->selectingLayer();
    ASSERT_TRUE(coloured);
    const auto red = platform::graphics::Color::rgbHex(0xE72E44).hsb();
    EXPECT_NEAR(A::floatValue(*coloured, A::kHue), red.hue, 1e-3);
    EXPECT_NEAR(A::floatValue(*coloured, A::kSaturation), red.saturation, 1e-3);
    EXPECT_FLOAT_EQ(A::floatValue(*coloured, A::kOpacity), 1);
    EXPECT_FLOAT_EQ(A::floatValue(*coloured, A::kStrokeBrightness), 1);
    EXPECT_FLOAT_EQ(A::floatValue(*coloured, A::kStrokeOpacity), 1);
    EXPECT_FLOAT_EQ(A::floatValue(*coloured, A::kStrokeWidth), 50);
    EXPECT_NE(A::rectValue(*coloured, A::kTextRect), platform::graphics::Rect());
    EXPECT_TRUE(menu->fontButton()->isEnabled());
    // The stamp's pixels are red: some pixel has much more red than green.
    const auto& bitmap = *coloured->contents();
    bool reddish = false;
    for (int y = 0; y < bitmap.height() && !reddish; ++y)
        for (int x = 0; x < bitmap.width() && !reddish; ++x) {
            const std::uint32_t p = bitmap.pixelAt(x, y);
            const int a = p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff;
            reddish = a > 200 && r > 180 && g < 90;
        }
    EXPECT_TRUE(reddish);

    // Undo goes back to black without outline.
    tool->handleUndoButton();
    auto restored = canvas->stickerLayers().front();
    EXPECT_FLOAT_EQ(A::floatValue(*restored, A::kBrightness), 0);
    EXPECT_FLOAT_EQ(A::floatValue(*restored, A::kStrokeOpacity), 0);

    // Opened and closed without a change: no snapshot.
    canvas->selectLayer(restored);
    const auto unchanged = manager->layerHistoryCount();
    tool->handleColorButton(menu->colorButton().get());
    settle();
    closePanel(*tool);
    EXPECT_EQ(manager->layerHistoryCount(), unchanged);
}

TEST_F(SPXStaticTextControllerTest, ColourPanelSliderRulesAndTabMemory) {
    auto tool = openTextTool();
    ASSERT_TRUE(tool);
    auto menu = tool->staticTextMenuView();
    makeText(*menu, "Hello", "DejaVuSerif");
    tool->handleColorButton(menu->colorButton().get());
    settle();
    auto panel = tool->staticTextColorMenuView();
    ASSERT_TRUE(panel);

    // No colour for the fill while the outline is invisible: the fill width is off and the
    // fill transparency stands at 100.
    panel->textColorSelView()->tapColorButton(100);
    EXPECT_FALSE(panel->fillWidthSlider()->isUserInteractionEnabled());
    EXPECT_FLOAT_EQ(panel->fillTransparencySlider()->value(), 100);
    // A colour tapped while the tab is fully transparent comes out opaque.
    panel->textColorSelView()->tapColorButton(101);
    EXPECT_FLOAT_EQ(panel->fillTransparencySlider()->value(), 0);
    EXPECT_TRUE(panel->fillWidthSlider()->isUserInteractionEnabled());

    // Outline width dragged to 0: the palette leaves it there, the picker brings back 50.
    panel->tapStrokeButton();
    panel->textStrokeColorSelView()->tapColorButton(114);
    panel->textStrokeWidthSlider()->setValue(0);
    panel->textStrokeWidthSlider()->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
    panel->textStrokeColorSelView()->tapColorButton(107);
    EXPECT_FLOAT_EQ(panel->textStrokeWidthSlider()->value(), 0);
    panel->handleNextButton(false);
    EXPECT_EQ(panel->colorMode(), 3);
    panel->applySelectedColor_withIndex(platform::graphics::Color::rgbHex(0x00AED9), 1);
    EXPECT_FLOAT_EQ(panel->textStrokeWidthSlider()->value(), 50);

    // Tab memory: fill picker, outline tab, fill tab comes back with its picker; the fill tab
    // tapped again shows the palette.
    panel->tapFillButton();
    panel->handleNextButton(false);
    EXPECT_EQ(panel->colorMode(), 1);
    panel->tapStrokeButton();
    EXPECT_EQ(panel->colorMode(), 3);
    panel->tapFillButton();
    EXPECT_EQ(panel->colorMode(), 1);
    panel->tapFillButton();
    EXPECT_EQ(panel->colorMode(), 0);
    settle();

    // Closing records the outline's custom colour in the outline picker's history; the fill's
    // preset red is not recorded.
    panel->tapStrokeButton();
    panel->handleNextButton(false);
    const auto custom = platform::graphics::Color::rgbHex(0x123456);
    panel->applySelectedColor_withIndex(custom, 1);
    closePanel(*tool);
    const auto stored = platform::foundation::UserDefaults::standardUserDefaults().objectForKey("HistoryTextStrokeColor");
    ASSERT_TRUE(stored);
    const auto entry = SPXColorHistoryEntry::fromValue(stored->at(0));
    EXPECT_NEAR(entry.hue, custom.hsb().hue, 1e-3);
    EXPECT_NEAR(entry.brightness, custom.hsb().brightness, 1e-3);
    const auto fills = platform::foundation::UserDefaults::standardUserDefaults().objectForKey("HistoryColor");
    if (fills) { EXPECT_TRUE(SPXColorHistoryEntry::fromValue(fills->at(0)).isEmpty()); }
}

TEST_F(SPXStaticTextControllerTest, LeavingTextModeWithThePanelOpenDiscardsItsChanges) {
    auto tool = openTextTool();
    ASSERT_TRUE(tool);
    auto menu = tool->staticTextMenuView();
    auto canvas = canvasOf();
    auto manager = managerOf();
    makeText(*menu, "Hello", "DejaVuSerif");
    const auto snapshots = manager->layerHistoryCount();

    // Unchanged: leaving closes the panel and undoes nothing.
    tool->handleColorButton(menu->colorButton().get());
    settle();
    tool->handleEditMenuPreprocessing();
    settle();
    EXPECT_FALSE(tool->staticTextColorMenuView());
    EXPECT_EQ(manager->layerHistoryCount(), snapshots);

    // Changed: committed and undone at once, the layer keeps its black fill.
    canvas->selectLayer(canvas->stickerLayers().front());
    tool->handleColorButton(menu->colorButton().get());
    settle();
    auto panel = tool->staticTextColorMenuView();
    ASSERT_TRUE(panel);
    panel->textColorSelView()->tapColorButton(101);
    tool->handleEditMenuPreprocessing();
    settle();
    EXPECT_FALSE(tool->staticTextColorMenuView());
    EXPECT_EQ(manager->layerHistoryCount(), snapshots);
    ASSERT_EQ(canvas->stickerLayers().size(), 1u);
    EXPECT_FLOAT_EQ(A::floatValue(*canvas->stickerLayers().front(), A::kBrightness), 0);
}

// After an update: a cached font file moves to the persistent store and its font and stamps
// learn their id and URL; a downloaded font whose file is gone becomes not downloaded and leaves
// the text history. Both flags are cleared, so the work runs once.
TEST(SPXStaticTextMigrationTest, FontFilesMoveAndTheHistoryLearnsFontIds) {
    namespace fs = std::filesystem;
    auto history = SPXPostTextHistory::sharedHistory();
    history->setUserHash("snapora");
    auto states = SPXFontStateManager::sharedObject();
    auto thumbnail = Image::imageWithCGImage(Bitmap::createFilled(30, 10, 0xFF000000), 1);
    // What an older version recorded: names only.
    history->addFont_englishFont_fontId_fontURL("Comfortaa", "Comfortaa-Regular", -1, std::nullopt);
    history->addFont_englishFont_fontId_fontURL("Lobster", "Lobster-Regular", -1, std::nullopt);
    const auto kept =
        history->addStampImage_fontText_fontName_fontId_fontURL_fontSize(thumbnail, "a", "Comfortaa-Regular", -1, std::nullopt, 24);
    const auto gone =
        history->addStampImage_fontText_fontName_fontId_fontURL_fontSize(thumbnail, "b", "Lobster-Regular", -1, std::nullopt, 24);
    ASSERT_TRUE(kept && gone);

    auto makeFont = [&](std::int64_t id, const std::string& file, const std::string& name, const std::string& postscript) {
        auto font = std::make_shared<SPXCamFont>();
        font->fontId = id;
        font->fileName = file;
        font->fontFormatType = "ttf";
        font->isDownloaded = true;
        auto detail = std::make_shared<SPXCamFontDetail>();
        detail->language = "en";
        detail->name = name;
        font->details["en"] = detail;
        auto state = states->fontState(id);
        state->setIsDownloaded(true);
        state->setFontPostscriptName(postscript);
        return font;
    };
    SPXCamFontList list;
    auto square = makeFont(3, "Square", "Comfortaa", "Comfortaa-Regular");
    auto round = makeFont(4, "Round", "Lobster", "Lobster-Regular");
    list.list = {square, round};
    // Only the first font's file is in the disk cache.
    auto cache = TQDiskCache::sharedDiskCache();
    cache->addScope(std::string("fonts"));
    SPXDiskData::sharedDiskData()->addScope(std::string("fonts"));
    const std::string bytes = snapora::testing::readFile(snapora::testing::fixturePath("fonts/Comfortaa-Regular.ttf"));
    ASSERT_TRUE(cache->setData_forRemoteURL_scope(platform::foundation::Data(bytes.begin(), bytes.end()),
                                                  square->fontURL(), std::string("fonts")));
    SPXSettings::setTextDirectoryMirgation(true);
    SPXSettings::setTextHistoryMirgation(true);

    SPXStaticTextController::checkTextMigration(list);

    const auto stored = SPXDiskData::sharedDiskData()->pathForRemoteURL_scope(square->fontURL(), std::string("fonts"));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(fs::exists(*stored));
    EXPECT_FALSE(fs::exists(*cache->pathForRemoteURL_scope(square->fontURL(), std::string("fonts"))));
    EXPECT_TRUE(square->isDownloaded);
    EXPECT_FALSE(round->isDownloaded);
    EXPECT_FALSE(states->fontState(4)->isDownloaded());
    EXPECT_EQ(history->fontList(), std::vector<std::string>{"Comfortaa"});
    EXPECT_EQ(history->stampList(), std::vector<std::int64_t>{*kept});
    const auto map = history->fontMapList();
    ASSERT_TRUE(map.count("Comfortaa-Regular_fontId"));
    EXPECT_EQ(map.at("Comfortaa-Regular_fontId").integerValue(), 3);
    EXPECT_EQ(map.at("Comfortaa-Regular_fontURL").stringValue(), square->fontURL()->absoluteString());
    const auto meta = history->stampMetaInfo(*kept);
    ASSERT_TRUE(meta);
    EXPECT_EQ((*meta)["FontId"].integerValue(), 3);
    EXPECT_EQ((*meta)["FontURL"].stringValue(), square->fontURL()->absoluteString());
    EXPECT_FALSE(SPXSettings::isTextDirectoryMigration());
    EXPECT_FALSE(SPXSettings::isTextHistoryMigration());

    SPXPostTextHistory::resetSharedHistoryForTesting();
    SPXFontStateManager::resetSharedObjectForTesting();
    SPXDiskData::resetForTesting();
}

// The date formats by application language: Korean, Kanji and common groups in each order,
// calendar years (not week-based: 2026-12-31 is in week 1 of 2027).
TEST(SPXTextInputDateTest, FormatsFollowTheLanguageOrder) {
    platform::foundation::Locale::setCurrentLocaleForTesting(std::string("en_US"));
    platform::foundation::TimeZone::setSystemTimeZoneForTesting(std::string("UTC"));
    // 2026-12-31 12:00 UTC.
    const auto date = platform::foundation::Date::withTimeIntervalSince1970(1798718400.0);
    struct Case {
        const char* language;
        int index;
        const char* expected;
    };
    const Case cases[] = {
        {"en", 0, "2026/12/31"},         {"en", 2, "12/31/2026"},          {"en", 3, "December 31, 2026"},
        {"en", 13, "31 Dec."},           {"en", 14, "2026年 12月 31日"},   {"en", 17, "12월 31일"},
        {"ko", 0, "2026년 12월 31일"},   {"ko", 1, "12월 31일"},           {"ko", 2, "2026/12/31"},
        {"ko", 16, "2026年 12月 31日"},  {"ja", 1, "12月 31日"},           {"zh-Hans", 0, "2026年 12月 31日"},
        {"ja", 17, "12월 31일"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SPXTextInputViewController::getDateStringFromButtonIndex_languageCode_date(c.index, c.language, date),
                  c.expected)
            << c.language << " " << c.index;
    platform::foundation::Locale::setCurrentLocaleForTesting(std::nullopt);
    platform::foundation::TimeZone::setSystemTimeZoneForTesting(std::nullopt);
}

// Date: the panel of formats replaces the keyboard; a format, the picker's Done: the date goes
// in over the selection with the caret after it. History shows once a stamp exists and hands a
// chosen stamp to the menu, which places it.
TEST_F(SPXStaticTextControllerTest, DatePanelInsertsADateAndHistoryReusesAStamp) {
    auto tool = openTextTool();
    ASSERT_TRUE(tool);
    auto menu = tool->staticTextMenuView();
    menu->textMenuViewDidTapText();
    settle();
    auto input = std::dynamic_pointer_cast<SPXTextInputViewController>(menu->presentedScreen());
    ASSERT_TRUE(input);
    EXPECT_TRUE(input->historyButton()->isHidden());
    input->textView()->insertText("Hello world");
    input->textView()->setSelectedRange(platform::foundation::TextRange{6, 5});

    input->dateButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    settle();
    EXPECT_TRUE(input->isDateMenuMode());
    EXPECT_FALSE(input->dateMenuView()->isHidden());
    EXPECT_GT(input->dateMenuView()->frame().size.height, 200);
    auto first = std::dynamic_pointer_cast<platform::ui::Button>(input->dateMenuView()->viewWithTag(20));
    ASSERT_TRUE(first);
    const std::string title = first->titleForState(platform::ui::kControlStateNormal).value_or("");
    EXPECT_EQ(title, SPXTextInputViewController::getDateStringFromButtonIndex_languageCode_date(
                         0, SPXSettings::getQBLanguageCode(), platform::foundation::Date::now()));

    first->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    settle();
    auto picker = input->datePickerWrapperView();
    ASSERT_TRUE(picker);
    const auto date = platform::foundation::Date::withTimeIntervalSince1970(1798718400.0);
    picker->datePicker()->setDate(date);
    picker->doneButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    settle();
    const std::string dateText = SPXTextInputViewController::getDateStringFromButtonIndex_languageCode_date(
        0, SPXSettings::getQBLanguageCode(), date);
    EXPECT_EQ(input->textView()->text(), "Hello " + dateText);
    EXPECT_EQ(input->textView()->selectedRange().location, 6 + dateText.size());
    EXPECT_FALSE(input->datePickerWrapperView());
    EXPECT_FALSE(input->isDateMenuMode());
    EXPECT_TRUE(input->okButton()->isEnabled());
    input->tapCancelButton();
    settle();

    // One stamp made; the next input screen offers History.
    makeText(*menu, "Again", "DejaVuSerif");
    auto canvas = canvasOf();
    ASSERT_EQ(canvas->stickerLayers().size(), 1u);
    menu->textMenuViewDidTapText();
    settle();
    input = std::dynamic_pointer_cast<SPXTextInputViewController>(menu->presentedScreen());
    ASSERT_TRUE(input);
    EXPECT_FALSE(input->historyButton()->isHidden());
    // The bar's look: History on its plate, every button dimmed while pressed, the size buttons
    // greyed when disabled, the date panel's pointer in the bar's colours.
    const auto historyButton = input->historyButton();
    EXPECT_TRUE(historyButton->backgroundImageForState(platform::ui::kControlStateNormal)) << "no History plate";
    for (const auto& button : {historyButton, input->dateButton(), input->minusButton(), input->plusButton()}) {
        const auto normal = button->imageForState(platform::ui::kControlStateNormal);
        const auto pressed = button->imageForState(platform::ui::kControlStateHighlighted);
        ASSERT_TRUE(normal && pressed);
        EXPECT_NE(normal, pressed);
    }
    EXPECT_TRUE(input->minusButton()->imageForState(platform::ui::kControlStateDisabled));
    std::shared_ptr<platform::ui::ImageView> pointer;
    for (const auto& view : input->dateMenuView()->subviews())
        if (auto image = std::dynamic_pointer_cast<platform::ui::ImageView>(view)) pointer = image;
    ASSERT_TRUE(pointer && pointer->image());
    const auto plain = SPXSkinManager::imgWithName(std::string("text_typing_select"))->CGImage();
    const auto drawn = pointer->image()->CGImage();
    ASSERT_TRUE(plain && drawn);
    bool tinted = false;
    for (int y = 0; y < std::min(plain->height(), drawn->height()) && !tinted; ++y)
        for (int x = 0; x < std::min(plain->width(), drawn->width()) && !tinted; ++x)
            tinted = plain->pixelAt(x, y) != drawn->pixelAt(x, y);
    EXPECT_TRUE(tinted) << "the pointer is drawn untinted";
    input->tapHistoryButton();
    settle();
    auto presented = input->navigationController()->presentedViewController();
    ASSERT_TRUE(presented);
    auto wrapper = std::dynamic_pointer_cast<platform::ui::NavigationController>(presented);
    ASSERT_TRUE(wrapper);
    auto history = std::dynamic_pointer_cast<SPXPostStampHistoryTableViewController>(wrapper->topViewController());
    ASSERT_TRUE(history);
    EXPECT_EQ(history->historyType(), 2u);
    input->postTextStampHistoryTableViewController_didFinishWithTextStamp(
        history.get(), SPXPostTextHistory::sharedHistory()->stampList().front());
    settle();
    EXPECT_EQ(canvas->stickerLayers().size(), 2u);
    EXPECT_EQ(A::stringValue(*canvas->stickerLayers().back(), A::kFontText), "Again");
}

// While the colour panel is open, touches over its body never reach the canvas; its top strip
// of tabs and the photo above it still do.
TEST_F(SPXStaticTextControllerTest, TheOpenColourPanelKeepsItsTouchesFromTheCanvas) {
    auto tool = openTextTool();
    ASSERT_TRUE(tool);
    auto menu = tool->staticTextMenuView();
    makeText(*menu, "Hello", "DejaVuSerif");
    auto canvas = canvasOf();
    const float height = platform::ui::Screen::mainScreen()->bounds().size.height;
    auto accepts = [&](float y) {
        platform::ui::Touch touch(window, platform::graphics::Point(160, y), 0);
        return tool->stickerCanvas_shouldReceiveTouch(canvas.get(), touch).value_or(true);
    };
    EXPECT_TRUE(accepts(height - 267 - 20));
    EXPECT_TRUE(accepts(height - 200));

    tool->handleColorButton(menu->colorButton().get());
    settle();
    ASSERT_TRUE(tool->staticTextColorMenuView());
    EXPECT_TRUE(accepts(height - 267 - 20));
    EXPECT_TRUE(accepts(height - 267 + 20));
    EXPECT_FALSE(accepts(height - 200));
    closePanel(*tool);
    EXPECT_TRUE(accepts(height - 200));
}

// Holding plus steps the size 0.1 s after the press is recognised and every 0.3 s after that:
// held 0.95 s, two steps; the release adds none.
TEST_F(SPXStaticTextControllerTest, HoldingASizeButtonStepsTheSize) {
    SPXSettings::setTextFontSize_isSync(24, true);
    auto tool = openTextTool();
    ASSERT_TRUE(tool);
    auto menu = tool->staticTextMenuView();
    menu->textMenuViewDidTapText();
    settle();
    auto input = std::dynamic_pointer_cast<SPXTextInputViewController>(menu->presentedScreen());
    ASSERT_TRUE(input);
    ASSERT_FLOAT_EQ(input->fontSize(), 24);
    auto plus = input->plusButton();
    const auto b = plus->bounds();
    platform::ui::EventInjector::longPress(plus->convertPoint_toView({b.midX(), b.midY()}, nullptr), 0.95,
                                           platform::ui::Application::sharedApplication().keyWindow());
    settle();
    EXPECT_FLOAT_EQ(input->fontSize(), 28);
    EXPECT_FALSE(input->isLongPressed());
    EXPECT_EQ(SPXSettings::getTextFontSize(), 28);
}

// An editing settings page pushed over the editor comes back through the text tool: the bars
// hide again and the page is popped.
TEST_F(SPXStaticTextControllerTest, AnEditingSettingsPageOverTheEditorIsClosedByTheTextTool) {
    auto tool = openTextTool();
    ASSERT_TRUE(tool);
    auto below = std::make_shared<platform::ui::ViewController>();
    auto navigation = platform::ui::NavigationController::initWithRootViewController(below);
    auto page = std::make_shared<platform::ui::ViewController>();
    navigation->pushViewController_animated(page, false);
    navigation->setNavigationBarHidden_animated(false, false);
    platform::ui::Application::sharedApplication().setStatusBarHidden(false);
    ASSERT_EQ(navigation->topViewController(), page);
    tool->dismissSettingsEditingViewController(page.get());
    settle();
    EXPECT_EQ(navigation->topViewController(), below);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_TRUE(platform::ui::Application::sharedApplication().isStatusBarHidden());
}

// The History plate is drawn with its outline in the bar's colour 31 around a body of 40, and the
// date panel's pointer the other way round: outline 40, body 31.
TEST_F(SPXStaticTextControllerTest, TheHistoryPlateAndTheDatePointerWearTheBarsColoursInTheirOrder) {
    auto input = SPXTextInputViewController::create();
    window->setRootViewController(input);
    input->loadViewIfNeeded();
    auto rgbOf = [](std::uint32_t key) {
        const auto colour = SPXSkinManager::colorFromColorKey(key);
        EXPECT_TRUE(colour) << key;
        platform::graphics::CGFloat r = 0, g = 0, b = 0;
        if (colour) colour->getRed_green_blue_alpha(&r, &g, &b, nullptr);
        return std::array<int, 3>{int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255))};
    };
    const auto bar = rgbOf(31), line = rgbOf(40);
    auto distance = [](std::uint32_t argb, const std::array<int, 3>& rgb) {
        return std::abs(int((argb >> 16) & 0xff) - rgb[0]) + std::abs(int((argb >> 8) & 0xff) - rgb[1]) +
               std::abs(int(argb & 0xff) - rgb[2]);
    };
    ASSERT_GT(distance(0xff000000u | (bar[0] << 16) | (bar[1] << 8) | bar[2], line), 30) << "the skin's 31 and 40 look alike";
    // Every opaque pixel of the fill layer shows fillKey's colour; every opaque pixel of the outline
    // that the fill leaves bare shows outlineKey's.
    auto expectLayers = [&](const std::shared_ptr<Image>& drawn, const std::string& name, std::uint32_t outlineKey,
                            std::uint32_t fillKey) {
        const auto outline = SPXSkinManager::imgWithName(name + "_layer00");
        const auto fill = SPXSkinManager::imgWithName(name + "_layer01");
        ASSERT_TRUE(drawn && outline && fill) << name;
        const auto picture = drawn->CGImage(), under = outline->CGImage(), over = fill->CGImage();
        ASSERT_EQ(picture->width(), over->width()) << name;
        ASSERT_EQ(picture->height(), over->height()) << name;
        const auto outlineRgb = rgbOf(outlineKey), fillRgb = rgbOf(fillKey);
        int body = 0, rim = 0, wrong = 0;
        for (int y = 0; y < picture->height(); ++y) {
            for (int x = 0; x < picture->width(); ++x) {
                const std::uint32_t shown = picture->pixelAt(x, y);
                if ((over->pixelAt(x, y) >> 24) == 0xff) {
                    ++body;
                    wrong += distance(shown, fillRgb) >= distance(shown, outlineRgb);
                } else if ((over->pixelAt(x, y) >> 24) == 0 && (under->pixelAt(x, y) >> 24) == 0xff) {
                    ++rim;
                    wrong += distance(shown, outlineRgb) >= distance(shown, fillRgb);
                }
            }
        }
        EXPECT_GT(body, 0) << name;
        EXPECT_GT(rim, 0) << name;
        EXPECT_EQ(wrong, 0) << name << ": pixels in the other layer's colour";
    };
    expectLayers(input->historyButton()->backgroundImageForState(platform::ui::kControlStateNormal), "text_typing_btn", 31, 40);
    std::shared_ptr<platform::ui::ImageView> pointer;
    for (const auto& view : input->dateMenuView()->subviews())
        if (auto image = std::dynamic_pointer_cast<platform::ui::ImageView>(view)) pointer = image;
    ASSERT_TRUE(pointer);
    expectLayers(pointer->image(), "text_typing_select", 40, 31);
}

// Next lists every installed font, each sized by its own face: reading them on the main thread
// held the screen still for seconds on a busy machine. They are read on a queue from the moment
// the input screen opens; a Next that comes before they are read shows the busy sign, takes no
// second tap, and opens the picker with them once read.
TEST_F(SPXStaticTextControllerTest, NextShowsTheBusySignUntilTheInstalledFontsAreRead) {
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    struct Release {
        std::shared_ptr<std::promise<void>> gate;
        ~Release() {
            try {
                gate->set_value();
            } catch (const std::future_error&) {
            }
            SPXPostTextTableViewController::setInstalledFontsReaderForTesting(nullptr);
        }
    } release{gate};
    SPXPostTextTableViewController::setInstalledFontsReaderForTesting([opened] {
        opened.wait();
        return std::vector<std::string>{"DejaVuSans", "LiberationSans"};
    });
    auto input = SPXTextInputViewController::create();
    auto navigation = SPXBaseNavigationController::initWithRootViewController(input);
    window->setRootViewController(navigation);
    settle();
    input->textView()->insertText("Hello");
    input->tapOkButton();
    settle();
    const auto hud = SPXActivityHUD::sharedView();
    EXPECT_EQ(hud->superview().get(), input->view().get()) << "no busy sign while the fonts are read";
    // The sign's box stands over the field, clear of the bar of Date, size and History.
    EXPECT_FALSE(hud->frame().intersects(input->menuBar()->frame()))
        << "busy sign at y " << hud->frame().minY() << "-" << hud->frame().maxY() << ", bar at " << input->menuBar()->frame().minY();
    EXPECT_GE(hud->frame().minY(), 0);
    EXPECT_FALSE(input->fontPicker());
    input->tapOkButton();
    settle();
    EXPECT_FALSE(input->fontPicker());

    gate->set_value();
    platform::dispatch::RunLoop::main().runUntil([&] { return input->fontPicker() != nullptr; }, 60);
    ASSERT_TRUE(input->fontPicker());
    settle();
    EXPECT_EQ(navigation->topViewController(), input->fontPicker());
    EXPECT_EQ(input->fontPicker()->fontNames(), (std::vector<std::string>{"DejaVuSans", "LiberationSans"}));
    EXPECT_FALSE(hud->superview()) << "the busy sign stays after the picker opened";
}
