// The collage stage: the collage screen opened as the router opens it (an empty 3:4 grid), the
// plus menu, four drawn photos (each one flat colour with a dark band along its left edge) laid
// on the random four-slot layout, one photo pinched and turned, a long-press swap, 4:3, the border
// and roundness sliders, a divider moved in grid modify, and Next
// saving the collage through the editor's save into the library (collage-grid.jpg, checked with
// exiftool); the free layout with a card dragged (collage-free.png) and saved (collage-free.jpg).
// Figures: the layout after the pick, the saved pixels, each slot's centre colour
// beside its photo's colour.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>

#include "Tour.h"
#include "TourSupport.h"
#include "collage/SPXCollageController.h"
#include "collage/SPXCollageDetailColorMenuView.h"
#include "collage/SPXCollageDetailColorSelView.h"
#include "collage/SPXCollageFreeDetailMenuView.h"
#include "collage/SPXCollageGridDetailMenuView.h"
#include "collage/SPXCollageLayoutController.h"
#include "collage/SPXCollageLayoutDetailController.h"
#include "collage/SPXCollageShadowColorView.h"
#include "collage/canvas/SPXCollageFreeImageLayer.h"
#include "collage/canvas/SPXCollageGridCanvas.h"
#include "collage/model/SPXCollageGridModelLayout.h"
#include "collage/model/SPXCollageImageModel.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "editor/SPXCollageImageEditViewController.h"
#include "editor/SPXStaticController.h"
#include "gallery/SPXGalleryController.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/RandomSource.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "ui/SPXHorizontalTableView.h"
#include "ui/SPXPinSlider.h"

namespace fs = std::filesystem;

namespace snapora::tour {

namespace {

using platform::graphics::Point;
using platform::ui::EventInjector;

// One photo is drawn for each entry, in this order. The swap below reaches for slot 3, so the list
// must keep at least four colours.
constexpr std::uint32_t kColours[] = {0xd02828, 0x28b040, 0x2840d0, 0xe0b020};

// A drawn library photo as the gallery hands it over.
class DrawnPhoto : public SPXGalleryMediaInfo {
public:
    // The flat colour goes down first and the band is painted over it. The band covers 150 of the
    // 1200 pixels of width, so the middle pixel (600, 450) keeps the flat colour that is read back
    // after the save, while the band shows which way a photo has been turned.
    explicit DrawnPhoto(std::uint32_t colour) {
        const auto context = platform::graphics::BitmapContext::createImageContext({1200, 900}, true, 1);
        context->setFillColor(platform::graphics::Color::rgbHex(colour));
        context->fillRect({0, 0, 1200, 900});
        context->setFillColor(platform::graphics::Color::rgbHex(0x101010));
        context->fillRect({0, 0, 150, 900});
        image_ = platform::graphics::Image::imageWithCGImage(context->makeImage());
    }
    // Answers true although the picture exists only in memory; the same image is handed out on
    // each request.
    bool hasAsset() const override { return true; }
    ImagePtr fullScreenImage() const override { return image_; }

private:
    ImagePtr image_;
};

// The mask drops the alpha byte, so 0xffd02828 becomes "#D02828". That is seven characters and the
// terminator, well within the buffer.
std::string hex(std::uint32_t argb) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06X", argb & 0xffffff);
    return text;
}

}  // namespace

// Runs one session in a fixed order, each step working on the screen the step before has left. A
// failed screenshot, save or file check ends the stage with false, and the figures gathered up to
// then stay in the report. A menu or panel that does not appear only skips its own step.
bool stageCollage(const fs::path& outDir, StageReport& report) {
    auto& loop = platform::dispatch::RunLoop::main();
    // Seeded before the photos are picked, so that the random choice of layout repeats from run to
    // run.
    platform::foundation::seedRandomSourceForTesting(7);
    auto window = std::make_shared<platform::ui::Window>();
    window->makeKeyAndVisible();
    const ScreenShooter shoot(outDir, report);
    auto owner = std::make_shared<EditorOwner>();

    auto navigation = std::make_shared<platform::ui::NavigationController>();
    // An empty controller lies at the bottom of the stack, so the collage screen has something to
    // be popped back to at the end.
    navigation->pushViewController_animated(std::make_shared<platform::ui::ViewController>(), false);
    navigation->setNavigationBarHidden_animated(true, false);  // as the router shows the collage
    window->setRootViewController(navigation);
    auto screen = SPXCollageImageEditViewController::create();
    if (!screen) {
        report.message = "the collage screen could not be made";
        return false;
    }
    // Set before the screen is pushed; the finished collage is later read from owner->result.
    screen->setDelegate(owner);
    navigation->pushViewController_animated(screen, false);
    // The outcome of the wait is not looked at here: the null test on the grid below covers a
    // missing controller as well as a missing grid.
    waitFor([&] { return screen->collageController() && screen->collageController()->gridCanvas(); });
    settleEditor();
    const auto controller = screen->collageController();
    const auto grid = controller ? controller->gridCanvas() : nullptr;
    if (!grid) {
        report.message = "the collage screen has no grid";
        return false;
    }
    if (!shoot("collage-start.png")) return false;
    controller->handlePlusButton();
    settleEditor();
    if (!shoot("collage-plus.png")) return false;
    // Hidden without animation, so the menu is out of the way before the photos arrive.
    controller->plusPopupMenu()->hide(false);

    // Four photos picked: the random four-slot layout.
    std::vector<std::shared_ptr<SPXGalleryMediaInfo>> picked;
    for (std::uint32_t colour : kColours) picked.push_back(std::make_shared<DrawnPhoto>(colour));
    controller->reconcilePickedInfos(picked);
    settleEditor();
    // The manager is read again further down for slot centres, border widths and the canvas size,
    // so those values follow each change made on the screen.
    const auto manager = controller->propertyManager();
    report.figures["layoutAfterPick"] = std::to_string(controller->lastIndexPath().section()) + "-" +
                                        std::to_string(controller->lastIndexPath().row()) + " (" +
                                        manager->layoutModel()->layoutId() + ")";
    if (!shoot("collage-grid.png")) return false;

    // Answers the middle of a slot in window coordinates, which the injected touches need. The
    // centre is looked up by the slot's frameId, not by its index, and is worked out afresh on
    // each call, so it stays right after the layout changes. The index must belong to an existing
    // slot.
    const auto centreOf = [&](std::size_t index) {
        const auto slot = grid->imageLayerAtIndex(index);
        return grid->convertPoint_toView(manager->centerPointOfFrame(slot->frameId()), nullptr);
    };
    // Pinched smaller than its slot and turned, so its corners show the background.
    EventInjector::pinchAndRotate(centreOf(0), 40, 24, static_cast<float>(std::numbers::pi / 8), 0.3, window);
    settleEditor();
    if (!shoot("collage-turned.png")) return false;

    // The finger rests for half a second before it moves, which makes this a long press and not a
    // plain drag. The same touches object has to be carried through the moves to the release.
    auto touches = EventInjector::touchDown({centreOf(1)}, window);
    EventInjector::wait(0.5);
    const Point from = centreOf(1), to = centreOf(3);
    // Ten equal steps from slot 1 to slot 3: i = 5 is halfway and i = 10 lands exactly on the
    // target. Counting starts at 1 because the finger is already down at the start point.
    for (int i = 1; i <= 10; ++i) {
        const float t = static_cast<float>(i) / 10;
        EventInjector::touchMove(touches, {{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}});
    }
    EventInjector::touchUp(touches);
    settleEditor();
    if (!shoot("collage-swapped.png")) return false;

    controller->handleRatioButton();  // 3:4 -> 4:3
    settleEditor();
    if (!shoot("collage-43.png")) return false;

    // Segment 1: border 50, roundness 40.
    screen->staticController()->updateSelectedMainMenuIndexWithIndex(1);
    settleEditor();
    if (const auto host = controller->collageLayoutDetailController(); host && host->gridDetailMenuView()) {
        const auto menu = host->gridDetailMenuView();
        menu->borderWidthSlider()->setValue(50);
        // Both sliders share this handler, so the slider passed in tells it which of the two has
        // changed.
        menu->handleTouchSlider_isCheckImageChanged(*menu->borderWidthSlider(), true);
        menu->roundnessSlider()->setValue(40);
        menu->handleTouchSlider_isCheckImageChanged(*menu->roundnessSlider(), true);
    }
    settleEditor();
    if (!shoot("collage-customise.png")) return false;

    // The colour panel over the grid: a pattern between the photos.
    if (const auto host = controller->collageLayoutDetailController(); host && host->gridDetailMenuView()) {
        const auto menu = host->gridDetailMenuView();
        menu->showColorMenuView_animated(true, true);
        settleEditor();
        // The panel is fetched only after the menu has been told to show it and has settled.
        // Without a panel, gridColourIndex is absent from the report.
        if (const auto panel = menu->colorMenuView(); panel && panel->colorSelView()) {
            panel->colorSelView()->handleSwatch(30);
            settleEditor();
            report.figures["gridColourIndex"] = std::to_string(manager->gridBorderColorIndex());
            if (!shoot("collage-colour-panel.png")) return false;
            panel->handleCloseButton();
            settleEditor();
        }
    }

    // Grid modify: a move button dragged 30 points, then back to the grid.
    screen->staticController()->updateSelectedMainMenuIndexWithIndex(0);
    settleEditor();
    controller->handleGridModifyButton();
    settleEditor();
    // The list is tested for being empty before its first button is taken.
    if (const auto modify = controller->gridModifyView(); modify && !modify->moveButtons().empty()) {
        const auto handle = modify->moveButtons()[0];
        // The middle of the button in its own coordinates, converted to the window's: a button of
        // 40 by 40 is gripped at its (20, 20).
        const Point start = handle->convertPoint_toView({handle->bounds().size.width / 2, handle->bounds().size.height / 2}, nullptr);
        // Moving 30 points on both axes gives the drag a part along the divider's direction of
        // travel, whether the divider stands or lies.
        EventInjector::drag(start, {start.x + 30, start.y + 30}, 0.3, window);
        settleEditor();
    }
    if (!shoot("collage-modify.png")) return false;
    // The same handler that opened grid modify closes it again.
    controller->handleGridModifyButton();
    settleEditor();

    // Next: the collage through the editor's save.
    const auto before = libraryPhotoFiles();
    if (!tapNextAndWaitForPhoto(*screen, *owner, report)) return false;
    // A reference into the image held by owner->result, so it must not be used once that result is
    // cleared for the second save.
    const auto& saved = *owner->result->CGImage();
    report.figures["savedPixels"] = std::to_string(saved.width()) + " x " + std::to_string(saved.height());
    platform::foundation::Array centres;
    const float pixelsPerPoint = static_cast<float>(saved.width()) / manager->collageCanvasSize().width;
    // Half the sum of the two border widths is added to both coordinates before scaling. With an
    // offset of 5 and 4 pixels per point, a centre at (100, 80) is read at pixel (420, 340).
    const float offset = (manager->gridBorderWidth() + manager->gridOutsideBorderWidth()) / 2;
    for (std::size_t i = 0; i < grid->numberOfSlots(); ++i) {
        const auto slot = grid->imageLayerAtIndex(i);
        const auto centre = manager->centerPointOfFrame(slot->frameId());
        const auto seen = saved.pixelAt(static_cast<int>((centre.x + offset) * pixelsPerPoint),
                                        static_cast<int>((centre.y + offset) * pixelsPerPoint));
        // The expected colour comes from the photo the slot holds now, not from the order of
        // kColours, because the swap has moved photos between slots. The pair is only reported; a
        // difference does not fail the stage.
        const auto& photo = *slot->imageModel()->imageForSave()->CGImage();
        centres.emplace_back(hex(seen) + " (photo " + hex(photo.pixelAt(photo.width() / 2, photo.height() / 2)) + ")");
    }
    report.figures["slotCentreColours"] = centres;
    // The list of files taken before the save is what lets the new photo be told from older ones.
    if (!copySavedPhoto(before, outDir, "collage-grid.jpg", report)) return false;
    // The triple -s prints bare values without tag names, so a file without complaints answers
    // just "OK". Error output joins the same pipe, so a shell message about a missing exiftool
    // also ends up in the text and fails the comparison.
    const std::string command = "exiftool -validate -warning -a -s -s -s '" + (outDir / "collage-grid.jpg").string() + "' 2>&1";
    std::string validation;
    // If the pipe cannot be opened the text stays empty, which is not "OK" either.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) validation += buffer;
        pclose(pipe);
    }
    while (!validation.empty() && validation.back() == '\n') validation.pop_back();
    // Stored before the comparison, so the report holds the complaint when the stage stops here.
    report.figures["exiftoolValidate"] = validation;
    if (validation != "OK") return false;

    // Back on the screen as after the share screen (a saved collage is saved again only then).
    screen->viewWillAppear(false);
    // The free layout: every photo a card on the free canvas; the top card dragged up and left.
    if (const auto list = controller->collageLayoutController())
        list->tableView_didSelectRowAtIndexPath(*list->tableView(), {0, 0});
    // Waits for the cards as well as the canvas, since the canvas alone gives nothing to drag.
    waitFor([&] { return controller->freeCanvas() && !controller->freeCanvas()->collageLayers().empty(); });
    settleEditor();
    const auto free = controller->freeCanvas();
    if (!free || free->collageLayers().empty()) {
        report.message = "the free layout shows no cards";
        return false;
    }
    const auto top = free->collageLayers().back();
    // The card's position is in canvas coordinates and has to be converted before the touch is
    // injected into the window.
    const Point cardAt = free->convertPoint_toView(top->position(), nullptr);
    EventInjector::drag(cardAt, {cardAt.x - 40, cardAt.y - 60}, 0.4, window);
    settleEditor();
    // Deselected first, so that no mark of a selected card gets into the screenshot.
    free->deselectImage();
    settleEditor();
    if (!shoot("collage-free.png")) return false;

    // The free menu's shadow panel: the wheel dragged down and right, a darker swatch.
    screen->staticController()->updateSelectedMainMenuIndexWithIndex(1);
    settleEditor();
    if (const auto host = controller->collageLayoutDetailController(); host && host->freeDetailMenuView()) {
        const auto menu = host->freeDetailMenuView();
        menu->tapShadowButton();
        settleEditor();
        if (const auto panel = menu->colorMenuView(); panel && panel->shadowColorView()) {
            panel->shadowColorView()->handleSwatch(2);
            const auto wheel = panel->shadowColorView()->wheelView();
            // The target is given relative to the wheel's own centre, so the drag does not depend
            // on the wheel's size.
            wheel->moveToPoint({wheel->wheelCenter().x + 30, wheel->wheelCenter().y + 30});
            settleEditor();
            // The casts cut off the fraction: an offset of 12.7 is reported as 12.
            report.figures["freeShadowOffset"] = std::to_string(static_cast<int>(manager->freeShadowOffset().width)) +
                                                 ", " + std::to_string(static_cast<int>(manager->freeShadowOffset().height));
            if (!shoot("collage-shadow.png")) return false;
            panel->handleCloseButton();
            settleEditor();
        }
    }
    screen->staticController()->updateSelectedMainMenuIndexWithIndex(0);
    settleEditor();
    const auto beforeFree = libraryPhotoFiles();
    // Cleared so that the grid collage's result cannot be taken for that of the free layout. The
    // file list above is taken anew for the same reason: the library now also holds the first
    // collage.
    owner->result = nullptr;
    if (!tapNextAndWaitForPhoto(*screen, *owner, report)) return false;
    if (!copySavedPhoto(beforeFree, outDir, "collage-free.jpg", report)) return false;
    const std::string freeCommand =
        "exiftool -validate -warning -a -s -s -s '" + (outDir / "collage-free.jpg").string() + "' 2>&1";
    // The text still holds "OK" from the first check; without clearing it, a second good answer
    // would read "OKOK" and fail.
    validation.clear();
    if (FILE* pipe = popen(freeCommand.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) validation += buffer;
        pclose(pipe);
    }
    while (!validation.empty() && validation.back() == '\n') validation.pop_back();
    report.figures["freeExiftoolValidate"] = validation;
    report.figures["freeCards"] = std::to_string(free->collageLayers().size());
    navigation->popViewControllerAnimated(false);
    loop.runFor(0.5);
    // This last verdict is given only after the screen has been popped and the loop has run, so a
    // failed check here still leaves the stack tidied.
    return validation == "OK";
}

}  // namespace snapora::tour
