// Tour stage "brushes": the tour photo in the editor on the brush segment with its size menu
// open; a white wave (the default brush at size 3); the picker and a neon loop; a row of hearts; the eraser
// across the loop, undone and erased again; the colour panel with the hue turned and a stroke in
// it; clear all and undo; then Draw from the stamp segment:
// a white stroke on the black background, Done, and the new stamp on the photo; Next saves it.
// Screenshots of each step, the saved JPEG, and the figures: the brush layers and their strokes,
// the undo counts, the hearts placed, the drawn stamp's id, and saved-photo samples on the loop
// and where it was erased, each beside the photo's own colour there.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "Tour.h"
#include "TourSupport.h"
#include "catalogue/SPXPostBrushHistory.h"
#include "decorations/SPXStaticStampController.h"
#include "decorations/SPXStaticStampMenuView.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/brush/SPXBrushDetailMenuView.h"
#include "decorations/brush/SPXBrushDrawingCanvas.h"
#include "decorations/brush/SPXBrushLayer.h"
#include "decorations/brush/SPXBrushManager.h"
#include "decorations/brush/SPXBrushSectionStateManager.h"
#include "decorations/brush/SPXBrushStyleTextButton.h"
#include "decorations/brush/SPXPostBrushCell.h"
#include "decorations/brush/SPXPostBrushStampViewController.h"
#include "decorations/brush/SPXPostBrushTableViewController.h"
#include "decorations/brush/SPXRollerStampBrush.h"
#include "decorations/brush/SPXStaticBrushController.h"
#include "decorations/brush/SPXStaticBrushDrawMenuView.h"
#include "editkit/SPXImageEditContext.h"
#include "editor/SPXImageEditViewController.h"
#include "editor/SPXStaticController.h"
#include "platform/foundation/RandomSource.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "ui/SPXPinSlider.h"
#include "ui/SPXSegmentedControl.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::Value;
using platform::graphics::Point;
using platform::ui::EventInjector;

namespace {

std::string hex(std::uint32_t argb) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06X", argb & 0xFFFFFF);
    return text;
}

// A finger through the points of a view (its own coordinates), one move per point.
void drawThrough(const platform::ui::View& view, const std::vector<Point>& points) {
    if (points.empty()) return;
    std::vector<Point> onScreen;
    for (const auto& p : points) onScreen.push_back(view.convertPoint_toView(p, nullptr));
    auto touches = EventInjector::touchDown({onScreen.front()});
    for (std::size_t i = 1; i < onScreen.size(); ++i) EventInjector::touchMove(touches, {onScreen[i]});
    EventInjector::touchUp(touches);
    settleEditor();
}

std::vector<Point> line(Point from, Point to, int steps) {
    std::vector<Point> points;
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / steps;
        points.push_back({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    return points;
}

}  // namespace

bool stageBrushes(const fs::path& outDir, StageReport& report) {
    ClockScope clockScope(std::make_shared<platform::dispatch::ManualClock>(3000.0));
    SPXPostBrushHistory::sharedHistory()->setUserHash("snapora");
    platform::foundation::RandomSource::seed(2026);

    auto photo = loadTourPhoto(report);
    if (!photo) return false;
    auto owner = std::make_shared<EditorOwner>();
    auto [window, editor] = showPhotoInEditor(photo, owner);
    settleEditor();
    auto context = editor->editContext();
    auto canvas = std::dynamic_pointer_cast<SPXStickerCanvas>(context->stickerCanvas);
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentBrush);
    settleEditor();
    auto tool = std::dynamic_pointer_cast<SPXStaticBrushController>(editor->staticController()->staticBrushController());
    auto live = std::dynamic_pointer_cast<SPXBrushDrawingCanvas>(context->brushDrawingCanvas);
    if (!canvas || !tool || !tool->staticBrushDrawMenuView() || !live) {
        report.message = "the editor has no sticker canvas, brush tool or live stroke canvas";
        return false;
    }
    auto bar = tool->staticBrushDrawMenuView();
    const ScreenShooter shoot(outDir, report);
    if (!shoot("brushes-bar.png")) return false;
    // Places on the photo (the stage's photo view), in the live canvas's coordinates; samples of
    // the saved photo are taken at the same fractions of it.
    std::shared_ptr<platform::ui::View> photoView = context->stagePhotoView;
    if (!photoView) photoView = canvas;
    // The photo lies aspect-fit in its view.
    const auto box = photoView->bounds().size;
    const float fit = std::min(box.width / photo->size().width, box.height / photo->size().height);
    const platform::graphics::Size size{photo->size().width * fit, photo->size().height * fit};
    const Point origin{(box.width - size.width) / 2, (box.height - size.height) / 2};
    auto at = [&](float fx, float fy) {
        return live->convertPoint_fromView(Point{origin.x + size.width * fx, origin.y + size.height * fy}, photoView.get());
    };
    auto onPhoto = [&](float fx, float fy) { return Point{size.width * fx, size.height * fy}; };

    // A white wave at size 3.
    std::vector<Point> wave;
    for (int i = 0; i <= 40; ++i) {
        const float t = i / 40.0f;
        wave.push_back(at(0.1f + 0.8f * t, 0.25f + 0.08f * std::sin(t * 6.283f * 2)));
    }
    drawThrough(*live, wave);

    // The picker: Neon 2015 from its second tab, then a loop.
    bar->brushDrawMenuViewDidTapStyle(bar->styleButton().get());
    settleEditor();
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(editor->presentedViewController());
    auto picker = navigation ? std::dynamic_pointer_cast<SPXPostBrushTableViewController>(navigation->topViewController()) : nullptr;
    if (!picker) {
        report.message = "the Brush button did not open the picker";
        return false;
    }
    picker->tabMenu()->setSelectedSegmentIndex(2);
    settleEditor();
    if (!shoot("brushes-picker.png")) return false;
    auto neonRow = std::dynamic_pointer_cast<SPXPostBrushCell>(
        picker->tableView_cellForRowAtIndexPath(*picker->tableView(), platform::ui::IndexPath::indexPathForRow_inSection(0, 1)));
    if (!neonRow || neonRow->buttonArray().size() < 4) {
        report.message = "the picker shows no Neon row";
        return false;
    }
    picker->primeTableViewCell_didTapButton(*neonRow, *neonRow->buttonArray()[3]);
    settleEditor();
    std::vector<Point> loop;
    for (int i = 0; i <= 48; ++i) {
        const float a = i / 48.0f * 6.283f;
        loop.push_back(at(0.5f + 0.22f * std::cos(a), 0.55f + 0.2f * std::sin(a)));
    }
    drawThrough(*live, loop);
    // Hearts 5000 along the bottom.
    bar->setSelectedBrushIndex(5000);
    bar->handleDidTapBrush();
    drawThrough(*live, line(at(0.1f, 0.88f), at(0.9f, 0.88f), 30));
    if (!shoot("brushes-roller.png")) return false;
    auto layer = tool->brushManager()->brushLayerList().empty() ? nullptr : tool->brushManager()->brushLayerList().back();
    int rollerItems = 0;
    if (layer)
        for (const auto& stroke : layer->drawingPathList())
            if (auto roller = std::dynamic_pointer_cast<const SPXRollerStampBrush>(stroke))
                rollerItems += static_cast<int>(roller->points().size());
    report.figures["rollerItems"] = rollerItems;

    // The eraser across the loop's right side; undone; erased again.
    Array undoCounts;
    bar->brushDrawMenuViewDidTapErase(bar->eraserButton().get());
    settleEditor();
    const auto erase = line(at(0.72f, 0.3f), at(0.72f, 0.8f), 20);
    drawThrough(*live, erase);
    if (!shoot("brushes-eraser.png")) return false;
    undoCounts.emplace_back(static_cast<long long>(tool->brushManager()->undoCount()));
    bar->brushDrawMenuViewDidTapUndo(bar->undoButton().get());
    settleEditor();
    undoCounts.emplace_back(static_cast<long long>(tool->brushManager()->undoCount()));
    drawThrough(*live, erase);
    undoCounts.emplace_back(static_cast<long long>(tool->brushManager()->undoCount()));
    bar->brushDrawMenuViewDidTapErase(bar->eraserButton().get());
    settleEditor();

    // Detail on Neon again: the hue turned by 60, a stroke in the adjusted colour.
    bar->setSelectedBrushIndex(2015);
    bar->handleDidTapBrush();
    bar->brushMenuViewDidTapManual(bar->manualButton().get());
    settleEditor();
    if (auto panel = bar->brushDetailMenuView()) {
        panel->hueSlider()->setValue(60);
        panel->changeBHST();
        settleEditor();
        if (!shoot("brushes-detail.png")) return false;
        panel->handleCloseButton();
        settleEditor();
    } else {
        report.message = "Detail did not open the colour panel";
        return false;
    }
    drawThrough(*live, line(at(0.15f, 0.15f), at(0.45f, 0.15f), 20));

    // Clear all, then undo brings everything back. Clear all is one stored step (the count rises
    // by one) and one undo takes back exactly that step (it falls by one, every stroke returns).
    auto strokeCount = [&] {
        std::size_t count = 0;
        for (const auto& brushLayer : tool->brushManager()->brushLayerList()) count += brushLayer->drawingPathList().size();
        return count;
    };
    const std::size_t strokesBeforeClear = strokeCount();
    tool->handleDidTapClearAll();
    settleEditor();
    undoCounts.emplace_back(static_cast<long long>(tool->brushManager()->undoCount()));
    const std::size_t strokesCleared = strokeCount();
    bar->brushDrawMenuViewDidTapUndo(bar->undoButton().get());
    settleEditor();
    undoCounts.emplace_back(static_cast<long long>(tool->brushManager()->undoCount()));
    std::vector<long long> counts;
    for (const auto& count : undoCounts) counts.push_back(count.integerValue());
    report.figures["undoCounts"] = Value(std::move(undoCounts));
    // Eraser stroke, its undo, the eraser again, a Neon stroke and Clear all, then Undo.
    const long long c = counts.empty() ? 0 : counts[0];
    if (counts != std::vector<long long>{c, c - 1, c, c + 2, c + 1}) {
        report.message = "the undo counts do not follow one step per stroke and per Clear all";
        return false;
    }
    if (strokesCleared != 0 || strokeCount() != strokesBeforeClear) {
        report.message = "Undo after Clear all did not bring back every stroke";
        return false;
    }
    if (!shoot("brushes-restored.png")) return false;

    // Draw from the stamp segment: a white stroke on the black background, Done.
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
    settleEditor();
    auto stamps = std::dynamic_pointer_cast<SPXStaticStampController>(editor->staticController()->staticStampController());
    if (!stamps || !stamps->staticStampMenuView()) {
        report.message = "the editor has no stamp tool";
        return false;
    }
    stamps->staticStampMenuView()->stickerMenuViewDidTapDraw(stamps->staticStampMenuView()->drawButton().get());
    settleEditor();
    auto maker = std::dynamic_pointer_cast<SPXPostBrushStampViewController>(editor->presentedViewController());
    if (!maker) {
        report.message = "Draw did not open the stamp maker";
        return false;
    }
    if (maker->backgroundChoices().size() < 3) {
        report.message = "the stamp maker offers no black background";
        return false;
    }
    maker->handleBackgroundButton(maker->backgroundChoices()[2].get());
    auto makerLive = std::dynamic_pointer_cast<SPXBrushDrawingCanvas>(maker->editContext()->brushDrawingCanvas);
    const auto board = makerLive->bounds().size;
    std::vector<Point> zigzag;
    for (int i = 0; i <= 30; ++i) {
        const float t = i / 30.0f;
        zigzag.push_back({board.width * (0.3f + 0.4f * t), board.height * (0.45f + ((i / 5) % 2 ? 0.1f : -0.1f) * (i % 5) / 5)});
    }
    drawThrough(*makerLive, zigzag);
    if (!shoot("brushes-maker.png")) return false;
    maker->didTapDoneButton(maker->doneButton().get());
    settleEditor();
    const auto stampIds = SPXPostBrushHistory::sharedHistory()->stampList();
    report.figures["brushStampId"] = stampIds.empty() ? Value() : Value(static_cast<long long>(stampIds.front()));
    if (!shoot("brushes-own-stamp.png")) return false;

    // The layers and their strokes.
    Array strokesPerLayer;
    for (const auto& brushLayer : tool->brushManager()->brushLayerList())
        strokesPerLayer.emplace_back(static_cast<long long>(brushLayer->drawingPathList().size()));
    report.figures["brushLayers"] = static_cast<long long>(tool->brushManager()->brushLayerList().size());
    report.figures["strokesPerLayer"] = Value(std::move(strokesPerLayer));

    // Next: the photo saved with the drawings.
    canvas->deselectLayer();
    const auto libraryBefore = libraryPhotoFiles();
    if (!tapNextAndWaitForPhoto(*editor, *owner, report)) return false;
    if (!copySavedPhoto(libraryBefore, outDir, "brushes-saved.jpg", report)) return false;
    auto bitmap = owner->result->CGImage();
    auto source = photo->CGImage();
    auto sample = [&](const std::string& name, Point p) {
        const std::uint32_t saved = bitmap->pixelAt(static_cast<int>(p.x / size.width * bitmap->width()),
                                                    static_cast<int>(p.y / size.height * bitmap->height()));
        const std::uint32_t original = source->pixelAt(static_cast<int>(p.x / size.width * source->width()),
                                                       static_cast<int>(p.y / size.height * source->height()));
        return Value(Dictionary{{"name", Value(name)}, {"saved", Value(hex(saved))}, {"photo", Value(hex(original))}});
    };
    const Point onLoop = onPhoto(0.28f, 0.55f), erased = onPhoto(0.72f, 0.55f);
    report.figures["samples"] = Value(Array{sample("neon loop", onLoop), sample("erased", erased)});
    const auto differs = [&](Point p) {
        return bitmap->pixelAt(static_cast<int>(p.x / size.width * bitmap->width()), static_cast<int>(p.y / size.height * bitmap->height())) !=
               source->pixelAt(static_cast<int>(p.x / size.width * source->width()), static_cast<int>(p.y / size.height * source->height()));
    };
    editor.reset();
    window.reset();
    const bool ok = rollerItems > 0 && !stampIds.empty() && differs(onLoop);
    if (!ok) report.message = "the hearts, the drawn stamp or the neon loop are missing";
    return ok;
}

}  // namespace snapora::tour
