// Tour stage "filter-selection": the tour photo in the editor on the filter segment with its strip
// of look thumbnails; look 46 "Beam" at opacity 60 with its pin; the manual panel at brightness 30;
// the order editor with one look moved and one hidden, then the strip after Done; the effect
// segment with its intensity panel, the circle veil during a drag (the controls fade out while the
// finger moves) and a turned band; the colour panel over a decoration image at hue 50; then Next.
// Screenshots of each step, the saved photo and the stored order file; figures: thumbnails filled,
// looks displayed, the stored opacity.
#include <cmath>
#include <filesystem>

#include "Tour.h"
#include "TourSupport.h"
#include "editkit/SPXImageEditContext.h"
#include "editor/SPXImageEditViewController.h"
#include "editor/SPXStaticController.h"
#include "filters/SPXFilterEditTableViewController.h"
#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterManualRecord.h"
#include "filters/SPXFilterModel.h"
#include "filters/SPXFilterSelectionContentView.h"
#include "filters/SPXImageFilterHelper.h"
#include "filters/SPXImageManualHelper.h"
#include "filters/SPXImageManualView.h"
#include "filters/SPXOutFocusView.h"
#include "filters/SPXStaticFXMenuView.h"
#include "filters/SPXStaticFilterController.h"
#include "foundation/SPXSettings.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "ui/SPXPinSlider.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::EventInjector;

namespace {

// A decoration to tint: a red disc on a transparent square, premultiplied BGRA.
std::shared_ptr<Image> decoration(int side) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(side) * side * 4, 0);
    const float c = (side - 1) / 2.0f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            if (std::hypot(x - c, y - c) > side / 2.0f) continue;
            std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * side + x) * 4];
            p[0] = 40, p[1] = 60, p[2] = 220, p[3] = 255;
        }
    return Image::imageWithCGImage(Bitmap::create(side, side, Bitmap::Format::ARGB32, std::move(bytes)));
}

}  // namespace

bool stageFilterSelection(const fs::path& outDir, StageReport& report) {
    ClockScope clockScope(std::make_shared<platform::dispatch::ManualClock>(3000.0));
    auto& loop = platform::dispatch::RunLoop::main();
    std::filesystem::remove(SPXFilterManager::documentPath(SPXFilterManager::kAllFilterModelFileName));

    auto coffee = loadTourPhoto(report);
    if (!coffee) return false;
    struct Owner : EditorOwner {
        std::shared_ptr<SPXFilterManager> manager;
        std::shared_ptr<SPXFilterEditTableViewControllerDelegate> strip;
        void imageEditViewControllerDidTapFilterSettingButton_filterManager_filterTableView(
            Editor*, const std::shared_ptr<SPXFilterManager>& m,
            const std::shared_ptr<SPXFilterEditTableViewControllerDelegate>& s) override {
            manager = m;
            strip = s;
        }
    };
    auto owner = std::make_shared<Owner>();
    auto [window, editor] = showPhotoInEditor(coffee, owner);
    settleEditor();
    auto hub = editor->staticController();
    auto tool = hub ? std::dynamic_pointer_cast<SPXStaticFilterController>(hub->staticFilterController()) : nullptr;
    auto helper = editor->filterHelper();
    if (!tool || !helper) {
        report.message = "the editor has no filter tool";
        return false;
    }
    auto filters = [&] {
        for (int i = 0; i < 3; ++i) {
            (void)helper->waitUntilAllOperationsAreFinished(30);
            (void)helper->thumbnailOperationQueue()->waitUntilAllOperationsAreFinished(30);
            loop.runFor(0.2);
            loop.runUntil([] { return false; }, 0.05);
        }
    };
    const ScreenShooter shoot(outDir, report);
    auto manager = tool->filterManager();

    // The filter segment: the strip fills its visible thumbnails.
    hub->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentFilter);
    settleEditor();
    filters();
    int filled = 0;
    std::function<void(const std::shared_ptr<platform::ui::View>&)> countFilled = [&](const auto& view) {
        if (auto content = std::dynamic_pointer_cast<SPXFilterSelectionContentView>(view))
            filled += content->imageView() && content->imageView()->image() ? 1 : 0;
        for (const auto& child : view->subviews()) countFilled(child);
    };
    countFilled(tool->filterStrip());
    report.figures["thumbnailsFilled"] = filled;
    if (!shoot("filter-strip.png")) return false;

    // Look 46 at opacity 60, its pin showing.
    const int beam = manager->filterIndexForFilterID(46);
    tool->filterStrip()->selectFilterForIndex_animated(beam, true);
    filters();
    auto opacity = tool->opacityMenu();
    opacity->opacitySlider()->setValue(60);
    tool->applyOpacity();
    tool->saveOpacity();
    opacity->updateTooltip_opacityValue(manager->filterModelAtIndex(beam)->filterName(), 60);
    opacity->showTooltip();
    filters();
    if (!shoot("filter-beam-opacity-60.png")) return false;
    auto stored = SPXSettings::getFilterOpacityDictionary(false);
    report.figures["storedOpacity46"] = stored && stored->count("46") ? stored->at("46").integerValue() : -1;

    // The manual panel at brightness 30.
    tool->tapManualButton();
    settleEditor();
    auto manual = tool->filterDetailMenuView();
    manual->brightnessSlider()->setValue(30);
    manual->changeBCS();
    manual->endUpdateBCS();
    filters();
    if (!shoot("filter-manual-brightness-30.png")) return false;
    tool->showManualMenu_animated(false, false);
    settleEditor();

    // The order editor: one look moved, one hidden, then Done.
    editor->showFilterSettingView();
    auto order = SPXFilterEditTableViewController::create();
    order->setFilterManager(owner->manager);
    order->setDelegate(owner->strip);
    auto nav = platform::ui::NavigationController::initWithRootViewController(order);
    nav->view()->setFrame(window->bounds());
    window->addSubview(nav->view());
    settleEditor();
    auto row = [](std::int64_t r) { return platform::ui::IndexPath::indexPathForRow_inSection(r, 0); };
    order->tableView_moveRowAtIndexPath_toIndexPath(*order->tableView(), row(4), row(0));
    order->tableView()->reloadData();
    order->handleDisplayOnOffButton(2);
    settleEditor();
    if (!shoot("filter-order-editor.png")) return false;
    order->handleDoneButton();
    nav->view()->removeFromSuperview();
    settleEditor();
    filters();
    report.figures["displayedLooks"] = manager->numberOfFilters();
    if (!shoot("filter-strip-after-done.png")) return false;
    const fs::path plist = SPXFilterManager::documentPath(SPXFilterManager::kAllFilterModelFileName);
    std::error_code copyError;
    fs::copy_file(plist, outDir / "allFilterModelData.plist", fs::copy_options::overwrite_existing, copyError);
    if (copyError) {
        report.message = "the order editor's Done stored no allFilterModelData.plist";
        return false;
    }
    report.files.push_back("allFilterModelData.plist");

    // The effect segment: the circle veil during a drag, with the intensity panel open.
    hub->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentOutFocus);
    settleEditor();
    auto fx = std::dynamic_pointer_cast<SPXStaticFXMenuView>(tool->fxMenuView());
    auto overlay = std::dynamic_pointer_cast<SPXOutFocusView>(editor->editContext()->outFocusView);
    if (!fx || !overlay) {
        report.message = "the effect segment has no menu or overlay";
        return false;
    }
    fx->handleOutFocusCircleButton();
    filters();
    tool->handleVignetteOutFocusDetailButton();
    settleEditor();
    if (!shoot("filter-intensity-panel.png")) return false;
    const Rect area = overlay->imageAreaRect();
    const Point from(area.midX(), area.midY());
    auto finger = EventInjector::touchDown({from}, window);
    loop.runFor(0.05);
    for (int step = 1; step <= 4; ++step) {
        EventInjector::touchMove(finger, {Point(from.x + step * 10, from.y - step * 12)});
        loop.runFor(0.03);
    }
    filters();
    const bool veilShown = !overlay->circleLayer()->isHidden();
    if (!shoot("filter-circle-drag.png")) return false;
    EventInjector::touchUp(finger);
    filters();
    report.figures["circleVeilShownWhileDragging"] = veilShown;

    // A band, turned by a two-finger rotation.
    fx->handleOutFocusLinearButton();
    filters();
    EventInjector::rotate(from, 60, 0, 0.6f, 0.4, window);
    loop.runFor(0.1);
    filters();
    report.figures["bandAngleDegrees"] = overlay->linearAngle() * 180 / M_PI;
    overlay->showOutFocusingLayer();
    if (!shoot("filter-turned-band.png")) return false;

    tool->showVignetteOutFocusDetailMenu_animated(false, false);
    settleEditor();

    // The colour panel over a decoration at hue 50.
    auto panel = SPXImageManualView::create(Rect(0, window->bounds().height() - 160 - 140, window->bounds().width(), 140));
    auto colours = std::make_shared<SPXImageManualHelper>();
    auto disc = decoration(160);
    colours->setOriginalImage(disc);
    panel->hueSlider()->setValue(50);
    auto tinted = colours->applyBrightness_hue_saturation(0, 50, 0);
    auto shown = std::make_shared<platform::ui::ImageView>(Rect(80, 120, 160, 160));
    shown->setImage(tinted ? tinted : disc);
    window->addSubview(shown);
    window->addSubview(panel);
    settleEditor();
    if (!shoot("filter-colour-panel-hue-50.png")) return false;
    shown->removeFromSuperview();
    panel->removeFromSuperview();
    report.figures["decorationTinted"] = tinted != nullptr;

    // Next: the photo with the look, its opacity and brightness, and the effects.
    const auto libraryBefore = libraryPhotoFiles();
    if (!tapNextAndWaitForPhoto(*editor, *owner, report)) return false;
    if (!copySavedPhoto(libraryBefore, outDir, "filter-selection.jpg", report)) return false;
    editor.reset();
    window.reset();
    const bool ok = filled > 0 && veilShown && report.figures["storedOpacity46"].integerValue() == 60;
    if (!ok) report.message = "thumbnails, the veil or the stored opacity are missing";
    return ok;
}

}  // namespace snapora::tour
