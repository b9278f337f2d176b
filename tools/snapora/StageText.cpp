// Tour stage "text": the tour photo in the editor on the text segment; Text, a line in five
// scripts with an emoji typed at size 28, OK, the font list (in English and, on screen too, in Japanese), a CJK
// font chosen; the colour panel, a red fill and a white outline; the picker again with the
// history's section menu open, then the font changed to the script
// font and undone; Next saves the photo. Screenshots of each step, the saved JPEG, the stamp's image, and the figures: the
// stamp's history id, its extended font scale, characters drawn as empty boxes, undo counts, the
// font list's sections in English and Japanese, and the saved photo's colour under a glyph.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "Tour.h"
#include "TourSupport.h"
#include "catalogue/SPXFontStateManager.h"
#include "catalogue/SPXPostTextHistory.h"
#include "decorations/SPXStaticStampController.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/SPXStickerManager.h"
#include "decorations/text/SPXStaticTextColorMenuView.h"
#include "decorations/text/SPXStaticTextColorSelView.h"
#include "decorations/text/SPXStaticTextController.h"
#include "decorations/text/SPXTextSectionStateManager.h"
#include "decorations/text/SPXTextStampMaker.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXStickerLayer.h"
#include "editor/SPXImageEditViewController.h"
#include "editor/SPXStaticController.h"
#include "foundation/SPXSettings.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "ui/SPXSectionMenuView.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::foundation::Array;
using platform::foundation::Value;
using platform::graphics::Point;

namespace {

std::string hex(std::uint32_t argb) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06X", argb & 0xFFFFFF);
    return text;
}

// The section titles of a picker, for the figures.
Value sectionTitles(const SPXPostTextTableViewController& picker) {
    Array titles;
    for (const auto& section : picker.sections()) titles.emplace_back(section.title);
    return Value(std::move(titles));
}

// The row of a font name in the picker's sections (the "All" list holds every installed one).
bool findFont(const SPXPostTextTableViewController& picker, const std::string& name, std::size_t& section,
              std::size_t& row) {
    for (section = 0; section < picker.sections().size(); ++section) {
        for (row = 0; row < picker.sections()[section].displayNames.size(); ++row)
            if (picker.fontNameOfRow(section, row) == name) return true;
    }
    return false;
}

}  // namespace

bool stageText(const fs::path& outDir, StageReport& report) {
    ClockScope clockScope(std::make_shared<platform::dispatch::ManualClock>(3000.0));
    SPXPostTextHistory::sharedHistory()->setUserHash("snapora");

    auto photo = loadTourPhoto(report);
    if (!photo) return false;
    auto owner = std::make_shared<EditorOwner>();
    auto [window, editor] = showPhotoInEditor(photo, owner);
    settleEditor();
    auto context = editor->editContext();
    auto canvas = std::dynamic_pointer_cast<SPXStickerCanvas>(context->stickerCanvas);
    auto manager = std::dynamic_pointer_cast<SPXStickerManager>(context->stickerManager);
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentText);
    settleEditor();
    auto tool = std::dynamic_pointer_cast<SPXStaticTextController>(editor->staticController()->staticTextController());
    if (!canvas || !manager || !tool || !tool->staticTextMenuView()) {
        report.message = "the editor has no sticker canvas, undo manager or text tool";
        return false;
    }
    const ScreenShooter shoot(outDir, report);
    if (!shoot("text-menu.png")) return false;

    // Text, typed at size 28.
    auto menu = tool->staticTextMenuView();
    menu->textMenuViewDidTapText();
    settleEditor();
    auto input = std::dynamic_pointer_cast<SPXTextInputViewController>(menu->presentedScreen());
    if (!input || !input->textView()) {
        report.message = "Text did not open the input screen";
        return false;
    }
    while (input->fontSize() < 28) input->tapFontSizeButton(SPXTextInputViewController::kPlusButtonTag);
    while (input->fontSize() > 28) input->tapFontSizeButton(SPXTextInputViewController::kMinusButtonTag);
    input->textView()->insertText("Snapora 日本語 한국어 中文 ไทย 😀");
    settleEditor();
    if (!shoot("text-input.png")) return false;

    // OK: the font list, in English, then as a Japanese user sees it.
    input->tapOkButton();
    settleEditor();
    auto picker = input->fontPicker();
    if (!picker || !picker->isViewLoaded()) {
        report.message = "OK did not open the font list";
        return false;
    }
    if (!shoot("text-fonts.png")) return false;
    Value sections = Value(platform::foundation::Dictionary{{"en", sectionTitles(*picker)}});
    SPXSettings::setUserLanguage_isSync(std::string("ja"), false);
    auto japanese = SPXPostTextTableViewController::create();
    japanese->setupLanguageCodes();
    japanese->setupFontNames();
    japanese->setupLanguageInfo();
    // The Japanese user's list on screen: its own language section comes before "All".
    auto navigation = input->navigationController();
    if (!navigation) {
        report.message = "the input screen has no navigation to show the Japanese font list";
        return false;
    }
    japanese->setTextInput(input->textView()->text());
    navigation->pushViewController_animated(japanese, false);
    settleEditor();
    const bool japaneseShot = shoot("text-fonts-ja.png");
    navigation->popViewControllerAnimated(false);
    settleEditor();
    SPXSettings::setUserLanguage_isSync(std::nullopt, false);
    if (!japaneseShot) return false;
    const auto& shown = japanese->sections();
    if (std::none_of(shown.begin(), shown.end(), [](const auto& one) { return !one.isAll && !one.isHistory; })) {
        report.message = "the Japanese font list has no Japanese section before All";
        return false;
    }
    sections.asDictionary()->emplace("ja", sectionTitles(*japanese));
    report.figures["fontSections"] = sections;

    // Noto Sans CJK JP: the stamp on the canvas.
    std::size_t section = 0, row = 0;
    if (!findFont(*picker, "NotoSansCJKjp-Regular", section, row)) {
        report.message = "Noto Sans CJK JP is not in the font list";
        return false;
    }
    picker->selectRow(section, row);
    settleEditor();
    auto layer = canvas->selectingLayer();
    if (!layer) {
        report.message = "no text layer was made";
        return false;
    }
    // The colour panel opens on a new text: red fill, white outline at width 50, closed.
    auto panel = tool->staticTextColorMenuView();
    if (!panel) {
        report.message = "the colour panel did not open for the new text";
        return false;
    }
    if (!shoot("text-color-panel.png")) return false;
    panel->textColorSelView()->tapColorButton(101);
    panel->tapStrokeButton();
    settleEditor();
    panel->textStrokeColorSelView()->tapColorButton(114);
    settleEditor();
    panel->closeButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    settleEditor();
    layer = canvas->selectingLayer();
    if (!layer) {
        report.message = "the text layer was lost by the colour panel";
        return false;
    }
    if (!shoot("text-stamp.png")) return false;
    namespace A = SPXStickerLayerAttributes;
    auto maker = SPXTextStampMaker::getSPXTextStampMakerWithText_fontName_fontSize(
        A::stringValue(*layer, A::kFontText), A::stringValue(*layer, A::kFontName).value_or(""),
        A::floatValue(*layer, A::kFontSize));
    maker->setTextFillColor(platform::graphics::Color::hsb(A::floatValue(*layer, A::kHue), A::floatValue(*layer, A::kSaturation),
                                                           A::floatValue(*layer, A::kBrightness), A::floatValue(*layer, A::kOpacity)));
    maker->setTextStrokeColor(platform::graphics::Color::hsb(
        A::floatValue(*layer, A::kStrokeHue), A::floatValue(*layer, A::kStrokeSaturation),
        A::floatValue(*layer, A::kStrokeBrightness), A::floatValue(*layer, A::kStrokeOpacity)));
    maker->setTextFillWidth(A::floatValue(*layer, A::kBorderWidth));
    maker->setTextStrokeWidth(A::floatValue(*layer, A::kStrokeWidth));
    auto stampImage = maker->getStampedTextImage();
    if (stampImage) {
        if (auto png = platform::graphics::imagePNGRepresentation(*stampImage)) {
            const fs::path path = outDir / "text-stamp-image.png";
            FILE* file = std::fopen(path.c_str(), "wb");
            if (file) {
                std::fwrite(png->data(), 1, png->size(), file);
                std::fclose(file);
                report.files.push_back("text-stamp-image.png");
            }
        }
    }
    auto history = SPXPostTextHistory::sharedHistory()->stampList();
    report.figures["stampId"] = history.empty() ? Value() : Value(static_cast<long long>(history.front()));
    report.figures["extendedFontScale"] = maker->extendedFontScale();
    report.figures["unknownGlyphs"] = maker->unknownGlyphsOfLastRender();
    Array undoCounts;
    undoCounts.emplace_back(static_cast<int>(manager->layerHistoryCount()));

    // The font changed to the script font, then undone.
    menu->textMenuViewDidTapFont();
    settleEditor();
    auto change = std::dynamic_pointer_cast<SPXPostTextTableViewController>(menu->presentedScreen());
    if (change && findFont(*change, "Zapfino", section, row)) {
        // The history tab with its section menu open.
        change->tabChanged(0);
        settleEditor();
        change->tapSectionMenu(0);
        settleEditor();
        if (!change->sectionMenuView() || change->sectionMenuView()->isHidden()) {
            report.message = "the history's section menu did not open";
            return false;
        }
        if (!shoot("text-fonts-history-menu.png")) return false;
        change->hideSectionMenu();
        change->tabChanged(1);
        settleEditor();
        change->selectRow(section, row);
        settleEditor();
        undoCounts.emplace_back(static_cast<int>(manager->layerHistoryCount()));
        if (!shoot("text-font-change.png")) return false;
        tool->handleUndoButton();
        settleEditor();
        undoCounts.emplace_back(static_cast<int>(manager->layerHistoryCount()));
    }
    report.figures["undoCounts"] = Value(std::move(undoCounts));

    // Next: the photo saved with the text.
    auto kept = canvas->stickerLayers().empty() ? nullptr : canvas->stickerLayers().front();
    canvas->deselectLayer();
    const auto libraryBefore = libraryPhotoFiles();
    if (!tapNextAndWaitForPhoto(*editor, *owner, report)) return false;
    if (!copySavedPhoto(libraryBefore, outDir, "text-saved.jpg", report)) return false;
    // A glyph pixel: the darkest pixel of the saved photo inside the stamp's frame.
    auto bitmap = owner->result->CGImage();
    const auto size = canvas->frame().size;
    const float kx = bitmap->width() / size.width, ky = bitmap->height() / size.height;
    std::uint32_t darkest = 0xFFFFFFFF;
    Point glyph;
    if (kept) {
        const auto frame = kept->frame();
        for (float y = frame.origin.y; y < frame.origin.y + frame.size.height; y += 1)
            for (float x = frame.origin.x; x < frame.origin.x + frame.size.width; x += 1) {
                const std::uint32_t p = bitmap->pixelAt(static_cast<int>(x * kx), static_cast<int>(y * ky));
                const auto level = [](std::uint32_t v) { return ((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF); };
                if (level(p) < level(darkest)) darkest = p, glyph = Point(x, y);
            }
    }
    const std::uint32_t original = photo->CGImage()->pixelAt(static_cast<int>(glyph.x / size.width * photo->CGImage()->width()),
                                                             static_cast<int>(glyph.y / size.height * photo->CGImage()->height()));
    report.figures["glyphPoint"] = Value(platform::foundation::Dictionary{{"x", glyph.x}, {"y", glyph.y}});
    report.figures["glyphColour"] = hex(darkest);
    report.figures["photoAtGlyph"] = hex(original);
    editor.reset();
    window.reset();
    const bool drawn = kept && darkest != original && maker->unknownGlyphsOfLastRender() == 0;
    if (!drawn) report.message = "the saved photo does not show the text, or a character drew as an empty box";
    return drawn;
}

}  // namespace snapora::tour
