// The crop stage: the crop page with the tour photo (its ratio popup, a 4:3 rectangle with a
// corner dragged in, the cut), the home background page, and the photo-stamp road through the
// shape crop (the shape list, the heart turned and widened, its long-press preview) and the
// border step (wood at width 12) to the finished stamp.
#include <cmath>
#include <filesystem>
#include <numbers>

#include "Tour.h"
#include "TourSupport.h"
#include "editor/crop/SPXBorderViewController.h"
#include "editor/crop/SPXButtonLayer.h"
#include "editor/crop/SPXCropCanvas.h"
#include "editor/crop/SPXImageCropViewController.h"
#include "editor/crop/SPXImageShapeCropViewController.h"
#include "editor/crop/SPXShapeManager.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/PngCodec.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "ui/SPXCustomSelectionTableView.h"
#include "ui/SPXPinSlider.h"

namespace fs = std::filesystem;

namespace snapora::tour {

namespace {

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::EventInjector;
using Picture = std::shared_ptr<platform::graphics::Image>;

// Keeps what the crop page and the border step hand over.
struct CropOwner : SPXImageCropViewControllerDelegate, SPXImageShapeCropViewControllerDelegate {
    Picture first, second, stamp;
    float stampScale = 0;
    bool finished = false;
    void imageCropViewController_didFinishCropImage_withResolutionImage_isBeautyButtonTapped(
        SPXImageCropViewControllerContract*, const Picture& a, const Picture& b, bool) override {
        first = a;
        second = b;
        finished = true;
    }
    void borderViewController_didFinishStampImage_withScale(SPXBorderViewControllerContract*, const Picture& image,
                                                            float scale) override {
        stamp = image;
        stampScale = scale;
    }
};

std::shared_ptr<platform::ui::NavigationController> stack(const std::shared_ptr<platform::ui::Window>& window) {
    auto navigation = std::make_shared<platform::ui::NavigationController>();
    navigation->pushViewController_animated(std::make_shared<platform::ui::ViewController>(), false);
    window->setRootViewController(navigation);
    return navigation;
}

bool writePng(const Picture& image, const fs::path& outDir, const std::string& name, StageReport& report) {
    auto bytes = image && image->CGImage() ? platform::graphics::PngCodec::encode(*image->CGImage()) : std::nullopt;
    if (!bytes || !writeBytes(outDir / name, *bytes)) {
        report.message = "could not write " + name;
        return false;
    }
    report.files.push_back(name);
    return true;
}

}  // namespace

bool stageCrop(const fs::path& outDir, StageReport& report) {
    auto& loop = platform::dispatch::RunLoop::main();
    auto coffee = loadTourPhoto(report);
    if (!coffee) return false;
    SPXShapeManager::resetForTesting();
    auto window = std::make_shared<platform::ui::Window>();
    window->makeKeyAndVisible();
    const ScreenShooter shoot(outDir, report);
    auto owner = std::make_shared<CropOwner>();

    // ---- The crop page with the tour photo ----
    auto navigation = stack(window);
    auto page = SPXImageCropViewController::create();
    page->setDelegate(owner);
    page->setOriginalImage(coffee);
    navigation->pushViewController_animated(page, false);
    loop.runFor(1);
    if (!shoot("crop-page.png")) return false;
    page->tapCropRatioButton();
    loop.runFor(0.5);
    if (!shoot("crop-ratio-popup.png")) return false;
    page->tapCropRatioPopupRow(2);
    // A corner dragged 40 points in.
    const Rect corner = page->touchArea(SPXImageCropViewController::RightBottom)->frame();
    const Point from(corner.midX(), corner.midY() + 44);
    auto touches = EventInjector::touchDown({from}, window);
    EventInjector::touchUp(touches);
    page->beginPan(from);
    page->changePan(Point(from.x - 40, from.y - 40));
    page->endPan();
    loop.runFor(0.5);
    if (!shoot("crop-resized.png")) return false;
    const Rect frame = page->cropFrame();
    report.figures["cropFrame"] = std::to_string(frame.size.width) + " x " + std::to_string(frame.size.height);
    auto cut = page->cropOriginalImage(page->originalImage());
    if (!cut) {
        report.message = "the crop page cut nothing";
        return false;
    }
    report.figures["cutPixels"] = std::to_string(cut->CGImage()->width()) + " x " + std::to_string(cut->CGImage()->height());
    const Size preview = page->previewSizeForCut(cut->size());
    report.figures["previewPoints"] = std::to_string(int(preview.width)) + " x " + std::to_string(int(preview.height));
    auto resolution = page->resizeCroppedResolutionImage(cut);
    report.figures["resolutionPixels"] =
        std::to_string(resolution->CGImage()->width()) + " x " + std::to_string(resolution->CGImage()->height());
    page->tapDesignButton();
    loop.runUntil([&] { return owner->finished; }, 20);
    loop.runFor(0.5);
    if (!owner->finished || !owner->first) {
        report.message = "Design handed no preview";
        return false;
    }
    report.figures["designPreviewPoints"] =
        std::to_string(int(owner->first->size().width)) + " x " + std::to_string(int(owner->first->size().height));

    // ---- The home background page: ratio 6, a single Done ----
    navigation = stack(window);
    owner->finished = false;
    auto home = SPXImageCropViewController::create();
    home->setDelegate(owner);
    home->setOriginalImage(coffee);
    home->setCropRatioCode(6);
    home->setFromBackground(true);
    home->setShouldHideShareButton(true);
    navigation->pushViewController_animated(home, false);
    loop.runFor(1);
    if (!shoot("crop-home-background.png")) return false;
    home->tapHomeSettingBackgroundButton();
    loop.runUntil([&] { return owner->finished; }, 20);
    if (!owner->first) {
        report.message = "Done handed no thumbnail";
        return false;
    }
    report.figures["thumbnailBand"] =
        std::to_string(owner->first->CGImage()->width()) + " x " + std::to_string(owner->first->CGImage()->height());
    loop.runFor(0.5);

    // ---- The shape crop ----
    navigation = stack(window);
    auto shapes = SPXImageShapeCropViewController::create();
    shapes->setDelegate(std::static_pointer_cast<SPXImageShapeCropViewControllerDelegate>(owner));
    shapes->setEditImageSize(Size(coffee->size().width * coffee->scale(), coffee->size().height * coffee->scale()));
    shapes->setOriginalImage(coffee);
    navigation->pushViewController_animated(shapes, false);
    loop.runFor(1);
    report.figures["shapeCount"] = static_cast<std::int64_t>(SPXShapeManager::sharedInstance()->getShapeCount());
    if (!shoot("crop-shapes.png")) return false;
    const auto heart = platform::ui::IndexPath::indexPathForRow_inSection(8, 0);
    shapes->tableView()->selectRowAtIndexPath_animated_scrollPosition(heart, false,
                                                                      platform::ui::TableViewScrollPosition::Middle);
    shapes->tableView_didSelectRowAtIndexPath(*shapes->tableView(), heart);
    // The heart turned by about 30 degrees with its corner handle, then widened.
    auto canvas = shapes->cropCanvas();
    const Point c = canvas->cropHelper()->position();
    const Point handle = canvas->cropControllerForRotationScale()->position();
    const double radius = std::hypot(handle.x - c.x, handle.y - c.y) * 0.8;
    const double angle = (30 - 45) * std::numbers::pi / 180;
    auto turn = EventInjector::touchDown({handle}, window);
    EventInjector::touchMove(turn, {Point(float(c.x + radius * std::cos(angle)), float(c.y + radius * std::sin(angle)))});
    EventInjector::touchUp(turn);
    const Point width = canvas->cropControllerForWidth()->position();
    const Point outwards(width.x - (c.x - width.x) * 0.15f, width.y - (c.y - width.y) * 0.15f);
    auto widen = EventInjector::touchDown({width}, window);
    EventInjector::touchMove(widen, {outwards});
    EventInjector::touchUp(widen);
    loop.runFor(0.5);
    if (!shoot("crop-heart.png")) return false;
    auto press = EventInjector::touchDown({Point(10, 30)}, window);
    loop.runFor(0.6);
    if (!shoot("crop-heart-preview.png")) return false;
    EventInjector::touchUp(press);
    loop.runFor(0.3);
    auto result = shapes->makeCutout();
    if (!result || !writePng(result->image, outDir, "crop-cutout.png", report)) {
        if (report.message.empty()) report.message = "the shape crop cut nothing";
        return false;
    }
    report.figures["cutoutPixels"] =
        std::to_string(result->image->CGImage()->width()) + " x " + std::to_string(result->image->CGImage()->height());

    // ---- Next: the border step, wood at width 12, Done ----
    shapes->tapOkButton();
    loop.runFor(1);
    auto border = std::dynamic_pointer_cast<SPXBorderViewController>(navigation->topViewController());
    if (!border) {
        report.message = "Next did not open the border step";
        return false;
    }
    const auto wood = platform::ui::IndexPath::indexPathForRow_inSection(4, 0);
    border->tableView()->selectRowAtIndexPath_animated_scrollPosition(wood, false,
                                                                      platform::ui::TableViewScrollPosition::None);
    border->tableView_didSelectRowAtIndexPath(*border->tableView(), wood);
    border->borderSlider()->setValue(12);
    border->touchSlider();
    loop.runFor(0.5);
    if (!shoot("crop-border.png")) return false;
    border->tapOkButton();
    loop.runFor(0.5);
    if (!owner->stamp) {
        report.message = "the border step handed no stamp";
        return false;
    }
    report.figures["stampScale"] = static_cast<double>(owner->stampScale);
    if (!writePng(owner->stamp, outDir, "crop-photo-stamp.png", report)) return false;
    window->setHidden(true);
    return true;
}

}  // namespace snapora::tour
