// Tour stage "stickers": the tour photo in the editor on the stamp segment; three stamps drawn here
// (transparent discs and a ring) are staged as photo stamps and placed, one dragged, one scaled and
// turned by its handle, one mirrored by its width handle, then adjusted in the detail panel
// (flip, hue, transparency), one raised in z-order, one undone and one trashed, then Next saves
// the photo. Screenshots of each step, the saved JPEG, the layer and undo counts
// per step and the colours of the JPEG under a kept stamp and where the trashed one lay.
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "Tour.h"
#include "TourSupport.h"
#include "decorations/SPXStaticStampController.h"
#include "decorations/SPXStaticStickerDetailMenuView.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/SPXStickerManager.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXStickerLayer.h"
#include "editor/SPXImageEditViewController.h"
#include "editor/SPXStaticController.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "ui/SPXPinSlider.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::graphics::Point;

namespace {

// A disc (or a ring when hole > 0) of one colour on a transparent square, premultiplied BGRA.
std::shared_ptr<Image> disc(int side, std::uint8_t r, std::uint8_t g, std::uint8_t b, float hole = 0) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(side) * side * 4, 0);
    const float c = (side - 1) / 2.0f, radius = side / 2.0f;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float d = std::hypot(x - c, y - c);
            if (d > radius || d < hole * radius) continue;
            std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * side + x) * 4];
            p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
        }
    }
    return Image::imageWithCGImage(Bitmap::create(side, side, Bitmap::Format::ARGB32, std::move(bytes)));
}

std::string hex(std::uint32_t argb) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06X", argb & 0xFFFFFF);
    return text;
}

}  // namespace

bool stageStickers(const fs::path& outDir, StageReport& report) {
    ClockScope clockScope(std::make_shared<platform::dispatch::ManualClock>(3000.0));
    auto& loop = platform::dispatch::RunLoop::main();

    auto coffee = loadTourPhoto(report);
    if (!coffee) return false;
    auto owner = std::make_shared<EditorOwner>();
    auto [window, editor] = showPhotoInEditor(coffee, owner);
    settleEditor();
    auto context = editor->editContext();
    auto canvas = std::dynamic_pointer_cast<SPXStickerCanvas>(context->stickerCanvas);
    auto manager = std::dynamic_pointer_cast<SPXStickerManager>(context->stickerManager);
    auto tool = stampToolOf(*editor);
    if (!canvas || !manager || !tool) {
        report.message = "the editor has no sticker canvas, undo manager or stamp tool";
        return false;
    }
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
    settleEditor();

    const ScreenShooter shoot(outDir, report);
    auto count = [&](const std::string& step) {
        report.figures["layers-" + step] = static_cast<int>(canvas->stickerLayers().size());
        report.figures["undo-" + step] = static_cast<int>(manager->layerHistoryCount());
    };
    const auto size = canvas->frame().size;
    const Point places[] = {{size.width * 0.3f, size.height * 0.35f},
                            {size.width * 0.7f, size.height * 0.35f},
                            {size.width * 0.5f, size.height * 0.7f}};
    const std::shared_ptr<Image> stamps[] = {disc(90, 230, 40, 60), disc(90, 40, 90, 230), disc(90, 250, 200, 30, 0.5f)};
    for (int i = 0; i < 3; ++i) {
        canvas->updateWithPhotoStamp_scale(stamps[i], 1.0f);
        canvas->createNewLayerWithImage_atPoint_animation(canvas->stickerImage(), places[i], true);
        settleEditor();
    }
    count("placed");
    if (!shoot("stickers-placed.png")) return false;
    auto layers = canvas->stickerLayers();
    if (layers.size() != 3) {
        report.message = "three stamps were not placed";
        return false;
    }

    // Dragged: the first stamp moves 30 points right and 20 down.
    auto first = layers[0];
    canvas->selectLayer(first);
    first->setPosition(Point(first->position().x + 30, first->position().y + 20));
    canvas->processZoomScaleHandlingLayer();
    tool->stickerCanvas_didEndHandlingLayer_stickerChanged(canvas.get(), first, true);
    count("dragged");
    if (!shoot("stickers-dragged.png")) return false;

    // Scaled and turned by the handle: from the top-right corner to 1.5 times the distance, turned.
    auto second = layers[1];
    canvas->selectLayer(second);
    const Point c = second->position();
    canvas->setPrevLocation(Point(c.x + 45, c.y - 45));
    canvas->processHandlingLayer_point(second, Point(c.x + 90, c.y));
    canvas->unhandleLayerIfNeeded();
    tool->stickerCanvas_didEndHandlingLayer_stickerChanged(canvas.get(), second, true);
    count("turned");
    if (!shoot("stickers-scaled-turned.png")) return false;

    // Mirrored by the width handle: dragged past the centre.
    auto third = layers[2];
    canvas->selectLayer(third);
    canvas->updatePositionAndScaleOfHandlersForLayer(third);
    const Point handle = canvas->widthResizingView()->layer()->position();
    canvas->setPrevLocation(handle);
    canvas->processHandlingLayerWidth_point(third, Point(handle.x + 2 * (third->position().x - handle.x) + 10, handle.y));
    canvas->unhandleLayerIfNeeded();
    tool->stickerCanvas_didEndHandlingLayer_stickerChanged(canvas.get(), third, true);
    report.figures["mirroredScaleX"] = canvas->scaleX();
    if (!shoot("stickers-mirrored.png")) return false;

    // The detail panel over the bottom menus, opened by the Detail button: the ring lifted above
    // it, flipped, its hue and transparency moved; its close bakes the flip into the ring's image,
    // commits and brings the ring back.
    {
        canvas->selectLayer(third);
        tool->tapManualButton();
        settleEditor();
        auto panel = tool->stickerDetailMenuView();
        if (!panel || panel->isHidden()) {
            report.message = "the Detail button did not open the colour panel";
            return false;
        }
        panel->tapStampImageFlipButton();
        panel->hueSlider()->setValue(60);
        panel->transparencySlider()->setValue(30);
        panel->changeStampBHST();
        loop.runUntil([&] { return panel->isResetButtonEnabled(); }, 30);
        settleEditor();
        report.figures["detailOpacity"] = third->opacity();
        if (!shoot("stickers-detail.png")) return false;
        panel->tapStampManualCloseButton();
        settleEditor();
        count("adjusted");
    }

    // Z-order UP for the first stamp.
    canvas->selectLayer(first);
    canvas->sendSelectingLayerOfZPositionTo("UP");
    settleEditor();
    count("raised");
    if (!shoot("stickers-z-up.png")) return false;

    // Undo (the raise), then trash the third stamp.
    tool->handleUndoButton();
    settleEditor();
    count("undone");
    if (!shoot("stickers-undone.png")) return false;
    // The undo installed fresh copies: find the stamps again by their staged images.
    auto byImage = [&](const std::shared_ptr<Image>& image) -> std::shared_ptr<platform::ui::Layer> {
        for (const auto& layer : canvas->stickerLayers())
            if (SPXStickerLayerAttributes::imageValue(*layer, SPXStickerLayerAttributes::kOriginalImage) == image)
                return layer;
        return nullptr;
    };
    second = byImage(stamps[1]);
    third = byImage(stamps[2]);
    if (!second || !third) {
        report.message = "the undo lost a stamp";
        return false;
    }
    // On the ring itself (its centre is a hole).
    const Point trashedAt(third->position().x, third->position().y + 35);
    canvas->selectLayer(third);
    auto menu = tool->staticStampMenuView();
    menu->stickerMenuViewDidTapTrash(menu->trashButton().get());
    settleEditor();
    count("trashed");
    if (!shoot("stickers-trashed.png")) return false;

    // Next: compose and save.
    const auto libraryBefore = libraryPhotoFiles();
    if (!tapNextAndWaitForPhoto(*editor, *owner, report)) return false;
    if (!shoot("stickers-saved.png")) return false;
    if (!copySavedPhoto(libraryBefore, outDir, "stickers.jpg", report)) return false;
    auto bitmap = owner->result->CGImage();
    const float kx = bitmap->width() / size.width, ky = bitmap->height() / size.height;
    auto sample = [&](Point p) {
        return bitmap->pixelAt(static_cast<int>(p.x * kx), static_cast<int>(p.y * ky));
    };
    const std::uint32_t kept = sample(second->position()), trashed = sample(trashedAt);
    report.figures["colourUnderKeptStamp"] = hex(kept);
    report.figures["colourWhereTrashedStampLay"] = hex(trashed);
    editor.reset();
    window.reset();
    // The kept blue disc shows in the photo; the trashed ring does not.
    const bool blue = (kept & 0xFF) > 180 && ((kept >> 16) & 0xFF) < 100;
    const bool yellow = ((trashed >> 16) & 0xFF) > 220 && ((trashed >> 8) & 0xFF) > 180 && (trashed & 0xFF) < 60;
    if (!blue || yellow) report.message = "the saved photo does not show the kept stamp, or shows the trashed one";
    return blue && !yellow;
}

}  // namespace snapora::tour
