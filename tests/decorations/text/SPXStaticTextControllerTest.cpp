// The editor with the real text tool: Text, typing, OK, a font, the stamp on the canvas, a font
// change as one undo step, Delete and clear-all, and Next: the saved photo shows the text.
#include <gtest/gtest.h>

#include "app/SPXBaseNavigationController.h"
#include "decorations/SPXStaticStampController.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/SPXStickerLayer.h"
#include "decorations/SPXStickerManager.h"
#include "decorations/text/SPXPostTextHistory.h"
#include "decorations/text/SPXStaticTextController.h"
#include "decorations/text/SPXTextStampMaker.h"
#include "editor/SPXImageEditContext.h"
#include "editor/SPXImageEditViewController.h"
#include "editor/SPXStaticController.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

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
        SPXStaticStampController::fillStartupSlot();
        SPXStaticTextController::fillStartupSlot();
        SPXPostTextHistory::sharedHistory()->setUserHash("snapora");
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        editor.reset();
        window.reset();
        SPXStaticStampControllerContract::maker() = nullptr;
        SPXStaticTextControllerContract::maker() = nullptr;
        SPXStickerCanvasContract::maker() = nullptr;
        SPXStickerManagerContract::maker() = nullptr;
        SPXStickerLayerHistoryContract::maker() = nullptr;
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
        auto picker = input->fontPicker();
        ASSERT_TRUE(picker);
        ASSERT_TRUE(picker->isViewLoaded());
        const auto [section, row] = rowOfFont(*picker, fontName);
        picker->selectRow(section, row);
        settle();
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
    for (int i = 0; i < 40 && owner->results.empty(); ++i) {
        run(0.25);
        platform::dispatch::RunLoop::main().runUntil([&] { return !owner->results.empty(); }, 0.1);
    }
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
    const std::string wide = "Supercalifragilistic expialidociousness";
    EXPECT_EQ(input->wrappedText(wide), "Supercalifragilistic\nexpialidociousness");
    EXPECT_EQ(input->wrappedText("a\nb"), "a\nb");
}

}  // namespace
