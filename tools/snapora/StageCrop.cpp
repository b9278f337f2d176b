// The crop stage: the crop page with the tour photo (its ratio popup, a 4:3 rectangle with a
// corner dragged in, the cut), the home background page, and the photo-stamp road through the
// shape crop (the shape list, the heart turned and widened, its long-press preview) and the
// border step (wood at width 12) to the finished stamp. Last, the router's picker road at 1:1:
// the crop page, Design, the editor with the square preview, a mirror, and Next saving it through
// the editor's own save into the library (crop-saved.jpg, checked with exiftool).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <vector>

#include "Tour.h"
#include "TourSupport.h"
#include "app/SPXNavigationController.h"
#include "crop/SPXBorderViewController.h"
#include "crop/SPXButtonLayer.h"
#include "crop/SPXCropCanvas.h"
#include "crop/SPXFreeCurveControlView.h"
#include "crop/SPXImageCropViewController.h"
#include "crop/SPXImageShapeCropViewController.h"
#include "crop/SPXShapeManager.h"
#include "editor/SPXImageEditViewController.h"
#include "filters/SPXOutFocusView.h"
#include "filters/SPXStaticFXMenuView.h"
#include "foundation/SPXSettings.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/PngCodec.h"
#include "platform/photos/Asset.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Button.h"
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
    // The crop page hands over the first two pictures and the border step the third. For the
    // stage, the first is the preview after Design and the thumbnail after Done.
    Picture first, second, stamp;
    float stampScale = 0;
    // Set by the crop page's callback and not by the border step. It has to be cleared before a
    // second crop page is used, or the wait for that page would end at once.
    bool finished = false;
    void imageCropViewController_didFinishCropImage_withResolutionImage_isBeautyButtonTapped(
        SPXImageCropViewController*, const Picture& a, const Picture& b, bool) override {
        first = a;
        second = b;
        finished = true;
    }
    void borderViewController_didFinishStampImage_withScale(SPXBorderViewController*, const Picture& image,
                                                            float scale) override {
        // The stage waits for this picture to become non-null, so the border step needs no flag of
        // its own.
        stamp = image;
        stampScale = scale;
    }
};

// Puts an empty controller at the bottom and makes the new stack the window's root. The parts of
// the stage share one window, and replacing the root gives each a clean start without the pages of
// the part before.
std::shared_ptr<platform::ui::NavigationController> stack(const std::shared_ptr<platform::ui::Window>& window) {
    auto navigation = std::make_shared<platform::ui::NavigationController>();
    navigation->pushViewController_animated(std::make_shared<platform::ui::ViewController>(), false);
    window->setRootViewController(navigation);
    return navigation;
}

// A null picture, one without pixels and a failed write all end in the same message. The name
// joins the report's files only after the bytes are on disk.
bool writePng(const Picture& image, const fs::path& outDir, const std::string& name, StageReport& report) {
    auto bytes = image && image->CGImage() ? platform::graphics::PngCodec::encode(*image->CGImage()) : std::nullopt;
    if (!bytes || !writeBytes(outDir / name, *bytes)) {
        report.message = "could not write " + name;
        return false;
    }
    report.files.push_back(name);
    return true;
}

// Fetches anew on each call, so two calls around a save can be compared to see whether a photo was
// added.
std::size_t libraryCount() { return platform::photos::Asset::fetchAssetsWithOptions(nullptr)->count(); }

// The newest photo file of the library.
std::optional<fs::path> newestLibraryFile() {
    // Takes the last asset as the newest, which relies on the fetch returning the oldest first
    // when no options are given. An empty library gives no file.
    auto assets = platform::photos::Asset::fetchAssetsWithOptions(nullptr);
    if (assets->count() == 0) return std::nullopt;
    auto asset = assets->objectAtIndex(assets->count() - 1);
    return platform::photos::PhotoLibrary::sharedPhotoLibrary()->store()->fileOfAsset(asset->record());
}

// exiftool's validation of a file: "OK" or its count of warnings, then the warnings, one per line
// ("unavailable" when it cannot run).
std::string exiftoolValidation(const fs::path& file) {
    // The quotes keep a path with spaces in one piece. Error output is folded into the normal
    // output, so one pipe carries both.
    const std::string command = "exiftool -validate -warning -a -s -s -s '" + file.string() + "' 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "unavailable";
    // A line longer than the buffer arrives in several pieces, and appending them joins it again.
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pclose(pipe);
    // A bad exit status alone does not discard the result: if the tool printed something, that
    // text is returned.
    if (status != 0 && output.empty()) return "unavailable";
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

// The router's picker road at 1:1: the crop page, Design, the editor, a mirror, Next. The editor
// saves the square cut through its own save road; the library's new file is copied as
// crop-saved.jpg.
bool runPickerRoadToSave(const Picture& photo, const fs::path& outDir, StageReport& report) {
    auto& loop = platform::dispatch::RunLoop::main();
    // Changed before the router and the editor are created, so that the editor works with this
    // setting when it saves.
    SPXSettings::setDecoLocationSaveMode_isSync(1, false);
    auto window = std::make_shared<platform::ui::Window>();
    auto router = std::make_shared<SPXNavigationController>();
    window->setRootViewController(router);
    window->makeKeyAndVisible();
    loop.runFor(0.5);
    // Calls the router's own picker callback without a picker, as if the photo had just been
    // chosen. The router then has to open the crop page by itself.
    router->imagePickerController_didFinishSelectImage(nullptr, photo);
    std::shared_ptr<SPXImageCropViewController> page;
    // The cast gives null while another controller is on top, so the test both waits for the page
    // and keeps hold of it. If the wait gives up, the pointer is still null, which is what the
    // check further down looks at.
    waitFor([&] {
        page = std::dynamic_pointer_cast<SPXImageCropViewController>(router->topViewController());
        return page != nullptr;
    });
    // The page may be on top before it has finished appearing, so the loop runs on for a while
    // before the taps.
    loop.runFor(1);
    if (!page) {
        report.message = "the picker road did not open the crop page";
        return false;
    }
    page->tapCropRatioPopupRow(0);  // 1:1
    loop.runFor(0.5);
    page->tapDesignButton();
    std::shared_ptr<SPXImageEditViewController> editor;
    // Works like the wait for the crop page: the editor is found by its type on top of the
    // router's stack, and a null pointer afterwards means it never came.
    waitFor([&] {
        editor = std::dynamic_pointer_cast<SPXImageEditViewController>(router->topViewController());
        return editor != nullptr;
    });
    if (!editor) {
        report.message = "Design did not open the editor";
        return false;
    }
    loop.runFor(1.5);
    const ScreenShooter shoot(outDir, report);
    if (!shoot("crop-editor.png")) return false;

    // An unchanged library photo is handed on unsaved: a mirror makes it the editor's own to save.
    editor->handleFlipButton();
    loop.runFor(1.0);
    // Counted after the mirror and just before Next, so an increase can be put down to the save.
    // Counting after Next could miss a fast save and make the wait run out.
    const std::size_t before = libraryCount();
    editor->handleNext();
    waitFor([&] { return libraryCount() > before; });
    // Counted again because the wait also returns when its time is up.
    if (libraryCount() <= before) {
        report.message = "Next after the crop page wrote no photo";
        return false;
    }
    // A new entry in the library shows that the save has got that far. The extra time lets the
    // rest of the work settle before the file is copied.
    loop.runFor(1.5);
    auto saved = newestLibraryFile();
    std::error_code ec;
    // Errors go into the code and are not thrown, so a failed copy becomes a report message.
    // Overwriting lets the stage run again into the same directory.
    if (saved) fs::copy_file(*saved, outDir / "crop-saved.jpg", fs::copy_options::overwrite_existing, ec);
    if (!saved || ec) {
        report.message = "cannot copy the photo saved after the crop page";
        return false;
    }
    report.files.push_back("crop-saved.jpg");
    auto data = platform::foundation::FileManager::defaultManager().contentsAtPath(saved->string());
    auto info = data ? platform::graphics::JpegCodec::readInfo(data->data(), data->size()) : std::nullopt;
    // Equal sides in the file's own header show that the 1:1 cut lasted through the editor and the
    // save. Data that cannot be read fails here with the same message.
    if (!info || info->width != info->height) {
        report.message = "the photo saved after a 1:1 cut is not square";
        return false;
    }
    report.figures["savedPixels"] = std::to_string(info->width) + " x " + std::to_string(info->height);
    // Goes into the report for a reader to judge. Warnings, or a tool that is unavailable, do not
    // fail the stage.
    report.figures["savedValidation"] = exiftoolValidation(outDir / "crop-saved.jpg");
    window->setHidden(true);
    return true;
}

}  // namespace

// The parts run in the order of the screenshots, and the first failure ends the stage, so files
// and figures gathered up to then stay in the report. The picker road comes last and supplies the
// final result.
bool stageCrop(const fs::path& outDir, StageReport& report) {
    auto& loop = platform::dispatch::RunLoop::main();
    auto coffee = loadTourPhoto(report);
    if (!coffee) return false;
    // Done before the shape page exists. The shape count is reported and the heart is picked by
    // row number, so the list should not depend on what ran earlier.
    SPXShapeManager::resetForTesting();
    auto window = std::make_shared<platform::ui::Window>();
    window->makeKeyAndVisible();
    const ScreenShooter shoot(outDir, report);
    auto owner = std::make_shared<CropOwner>();

    // ---- The crop page with the tour photo ----
    auto navigation = stack(window);
    // The delegate and the photo are set before the push, so the page already has both when it
    // comes on screen.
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
    // The touch begins 44 points below the middle of the corner's touch area, and the same point
    // then serves as the start of the pan.
    const Point from(corner.midX(), corner.midY() + 44);
    auto touches = EventInjector::touchDown({from}, window);
    EventInjector::touchUp(touches);
    // The finger is pressed and lifted at the corner first. The pan itself is then driven by
    // direct calls, which must come as begin, change, end.
    page->beginPan(from);
    // Up and to the left is inwards for the bottom right corner, so the crop rectangle gets
    // smaller.
    page->changePan(Point(from.x - 40, from.y - 40));
    page->endPan();
    loop.runFor(0.5);
    if (!shoot("crop-resized.png")) return false;
    const Rect frame = page->cropFrame();
    report.figures["cropFrame"] = std::to_string(frame.size.width) + " x " + std::to_string(frame.size.height);
    // The cut, its preview size and its reduced version are worked out here by direct calls, to
    // get their sizes for the report. The tap on Design below then goes the page's own way to the
    // delegate.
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
    waitFor([&] { return owner->finished; });
    loop.runFor(0.5);
    // The callback sets the flag even when it is given a null picture, so both have to be checked.
    if (!owner->finished || !owner->first) {
        report.message = "Design handed no preview";
        return false;
    }
    report.figures["designPreviewPoints"] =
        std::to_string(int(owner->first->size().width)) + " x " + std::to_string(int(owner->first->size().height));

    // ---- The home background page: ratio 6, a single Done ----
    navigation = stack(window);
    // Still true from the Design tap. Without this reset the wait after Done would end before the
    // page had answered.
    owner->finished = false;
    auto home = SPXImageCropViewController::create();
    home->setDelegate(owner);
    home->setOriginalImage(coffee);
    // The ratio and the two switches are set before the push, so the page appears in its home
    // background form from the start.
    home->setCropRatioCode(6);
    home->setFromBackground(true);
    home->setShouldHideShareButton(true);
    navigation->pushViewController_animated(home, false);
    loop.runFor(1);
    if (!shoot("crop-home-background.png")) return false;
    home->tapHomeSettingBackgroundButton();
    waitFor([&] { return owner->finished; });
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
    // The owner implements two delegate interfaces, and the cast names the one meant for this
    // page.
    shapes->setDelegate(std::static_pointer_cast<SPXImageShapeCropViewControllerDelegate>(owner));
    // Passes pixels, which are points times scale: a photo of 400 by 300 points at scale 2 gives
    // 800 by 600.
    shapes->setEditImageSize(Size(coffee->size().width * coffee->scale(), coffee->size().height * coffee->scale()));
    shapes->setOriginalImage(coffee);
    navigation->pushViewController_animated(shapes, false);
    loop.runFor(1);
    report.figures["shapeCount"] = static_cast<std::int64_t>(SPXShapeManager::sharedInstance()->getShapeCount());
    if (!shoot("crop-shapes.png")) return false;
    const auto heart = platform::ui::IndexPath::indexPathForRow_inSection(8, 0);
    // Selecting the row marks it and scrolls it into view. The controller's own selection method
    // is then called directly, so that the shape is really applied.
    shapes->tableView()->selectRowAtIndexPath_animated_scrollPosition(heart, false,
                                                                      platform::ui::TableViewScrollPosition::Middle);
    shapes->tableView_didSelectRowAtIndexPath(*shapes->tableView(), heart);
    // The heart turned by about 30 degrees with its corner handle, then widened.
    auto canvas = shapes->cropCanvas();
    const Point c = canvas->cropHelper()->position();
    const Point handle = canvas->cropControllerForRotationScale()->position();
    // Ends the drag at four fifths of the handle's distance from the centre, so the gesture
    // shrinks the heart as well as turning it.
    const double radius = std::hypot(handle.x - c.x, handle.y - c.y) * 0.8;
    // Counts from a handle at -45 degrees, up and right of the centre since y grows downwards.
    // Adding 30 gives -15 degrees: with a radius of 80 the finger ends about 77 points right of
    // the centre and 21 above it.
    const double angle = (30 - 45) * std::numbers::pi / 180;
    auto turn = EventInjector::touchDown({handle}, window);
    EventInjector::touchMove(turn, {Point(float(c.x + radius * std::cos(angle)), float(c.y + radius * std::sin(angle)))});
    EventInjector::touchUp(turn);
    // Read after the turn, because the turn has moved this handle along with the shape. The centre
    // read earlier is used again.
    const Point width = canvas->cropControllerForWidth()->position();
    // Moves the handle 15 percent further from the centre along the same line. With the centre at
    // x = 160 and the handle at 100, the target is 100 - 60 * 0.15 = 91.
    const Point outwards(width.x - (c.x - width.x) * 0.15f, width.y - (c.y - width.y) * 0.15f);
    auto widen = EventInjector::touchDown({width}, window);
    EventInjector::touchMove(widen, {outwards});
    EventInjector::touchUp(widen);
    loop.runFor(0.5);
    if (!shoot("crop-heart.png")) return false;
    // The finger stays down through the wait and the screenshot, since the preview belongs to the
    // long press. It is lifted only after the picture is taken.
    auto press = EventInjector::touchDown({Point(10, 30)}, window);
    loop.runFor(0.6);
    if (!shoot("crop-heart-preview.png")) return false;
    EventInjector::touchUp(press);
    loop.runFor(0.3);

    // ---- Free: a lasso drawn round the middle of the photo, then back to the heart ----
    shapes->handleCropMenuButton(shapes->freeButton());
    loop.runFor(0.5);
    // Curve first: four taps closed on the start point, the weight strip opens; weight up a bit.
    {
        // The points are laid out from the middle of the canvas, so the figure stays centred
        // whatever size the photo takes.
        const Point centre(shapes->canvasSize().width / 2, shapes->canvasSize().height / 2);
        for (Point p : {Point(centre.x - 80, centre.y - 50), Point(centre.x + 70, centre.y - 70),
                        Point(centre.x + 60, centre.y + 70), Point(centre.x - 70, centre.y + 50),
                        Point(centre.x - 80, centre.y - 50)}) {
            auto finger = EventInjector::touchDown({p}, window);
            loop.runFor(0.2);
            EventInjector::touchUp(finger);
            loop.runFor(0.6);  // the photo's double-tap recogniser holds a tap's end until it fails
        }
    }
    // Waits for two signs of a closed curve: the OK button is enabled and the curve's control
    // strip is open. Both are tested again below, because the wait may have ended by running out
    // of time.
    waitFor([&] { return shapes->okButton()->isEnabled() && shapes->freeDrawController()->isCurveControlMenuShowed(); });
    loop.runFor(0.5);
    if (!shapes->okButton()->isEnabled() || !shapes->freeDrawController()->isCurveControlMenuShowed()) {
        report.message = "the tapped curve did not close";
        return false;
    }
    // The slider is set in code, so the change step and the end step are called by hand, in that
    // order, to carry the new value to the curve.
    shapes->freeDrawController()->curveControlMenuView()->curveWeightSlider()->setValue(80);
    shapes->freeDrawController()->changeCurve();
    shapes->freeDrawController()->endChangeCurve();
    loop.runFor(0.3);
    // Read back from the canvas and not from the slider, so the figure shows the weight that
    // reached the curve.
    report.figures["curveWeight"] = std::to_string(shapes->freeDrawController()->freeCurveDotCanvas()->curveWeight());
    if (!shoot("crop-curve.png")) return false;
    shapes->freeDrawController()->handleChangeDraw(shapes->freeDrawController()->drawButton());
    loop.runFor(0.3);
    {
        const Point centre(shapes->canvasSize().width / 2, shapes->canvasSize().height / 2);
        std::vector<Point> lasso;
        // Steps of 5 degrees from 0 to 360 give 73 points. The last falls on the first, apart from
        // rounding, and this brings the loop back to its start.
        for (int a = 0; a <= 360; a += 5) {
            // A wobbly loop, as a finger draws it.
            const double t = a * std::numbers::pi / 180;
            // The radius swings three times per turn between 72 and 108. At 0 degrees it is 90,
            // and at 30 degrees the sine is 1, which gives 108. The height is then flattened to
            // 0.8 of that.
            const double r = 90 + 18 * std::sin(3 * t);
            lasso.emplace_back(float(centre.x + r * std::cos(t)), float(centre.y + 0.8 * r * std::sin(t)));
        }
        auto finger = EventInjector::touchDown({lasso.front()}, window);
        loop.runFor(0.2);
        // Starts at the second point, as the first was used for the touch down. Points are sent
        // one at a time, so the canvas gets the path as a series of moves.
        for (std::size_t i = 1; i < lasso.size(); ++i) EventInjector::touchMove(finger, {lasso[i]});
        EventInjector::touchUp(finger);
    }
    waitFor([&] { return shapes->okButton()->isEnabled(); });
    loop.runFor(0.5);
    if (!shapes->okButton()->isEnabled()) {
        report.message = "the drawn lasso did not close";
        return false;
    }
    if (!shoot("crop-lasso.png")) return false;
    // The size is an extra figure: if no cutout comes back, it is left out and the stage goes on.
    if (auto lassoCut = shapes->makeCutout())
        report.figures["lassoPixels"] = std::to_string(lassoCut->image->CGImage()->width()) + " x " +
                                        std::to_string(lassoCut->image->CGImage()->height());
    // A polygon in Dot mode: five taps, the last segment bent with its mid handle, closed by a
    // tap on the start point.
    shapes->freeDrawController()->handleChangeDraw(shapes->freeDrawController()->dotButton());
    loop.runFor(0.5);
    {
        const Point centre(shapes->canvasSize().width / 2, shapes->canvasSize().height / 2);
        const std::vector<Point> corners{Point(centre.x - 90, centre.y - 60), Point(centre.x + 20, centre.y - 80),
                                         Point(centre.x + 100, centre.y - 10), Point(centre.x + 40, centre.y + 80),
                                         Point(centre.x - 80, centre.y + 50)};
        // Presses for a moment, lifts, and then waits long enough for the tap to be accepted
        // before the next one. Without the pause, two corners in a row could be taken for a double
        // tap.
        auto tapAt = [&](Point p) {
            auto finger = EventInjector::touchDown({p}, window);
            loop.runFor(0.2);
            EventInjector::touchUp(finger);
            loop.runFor(0.6);  // the photo's double-tap recogniser holds a tap's end until it fails
        };
        for (Point p : corners) tapAt(p);
        // The two corners tapped last, so this is the newest segment. Its middle lies 20 points
        // left of the canvas centre and 65 below it.
        const Point a = corners[3], b = corners[4];
        auto bend = EventInjector::touchDown({Point((a.x + b.x) / 2, (a.y + b.y) / 2)}, window);
        loop.runFor(0.2);
        // A short first move starts the drag before the long one. Together they take the middle of
        // the segment 4 points right and 30 down from where the finger landed.
        EventInjector::touchMove(bend, {Point((a.x + b.x) / 2 + 2, (a.y + b.y) / 2 + 8)});
        EventInjector::touchMove(bend, {Point((a.x + b.x) / 2 + 4, (a.y + b.y) / 2 + 30)});
        EventInjector::touchUp(bend);
        loop.runFor(0.6);
        // The segment is bent while the polygon is still open. Tapping the first corner again then
        // closes the outline.
        tapAt(corners[0]);
    }
    waitFor([&] { return shapes->okButton()->isEnabled(); });
    if (!shapes->okButton()->isEnabled()) {
        report.message = "the tapped polygon did not close";
        return false;
    }
    if (!shoot("crop-dot.png")) return false;
    if (auto dotCut = shapes->makeCutout())
        report.figures["polygonPixels"] = std::to_string(dotCut->image->CGImage()->width()) + " x " +
                                          std::to_string(dotCut->image->CGImage()->height());
    shapes->handleCropMenuButton(shapes->shapeButton());
    loop.runFor(0.5);
    // Unlike the lasso and the polygon, this cutout is required, because the border step continues
    // from the shape.
    auto result = shapes->makeCutout();
    if (!result || !writePng(result->image, outDir, "crop-cutout.png", report)) {
        // writePng has already left its own message when the write failed, so the general one is
        // used only when there was no cutout at all.
        if (report.message.empty()) report.message = "the shape crop cut nothing";
        return false;
    }
    report.figures["cutoutPixels"] =
        std::to_string(result->image->CGImage()->width()) + " x " + std::to_string(result->image->CGImage()->height());

    // ---- Next: the border step, wood at width 12, Done ----
    shapes->tapOkButton();
    std::shared_ptr<SPXBorderViewController> border;
    // The border step is expected on the same stack that holds the shape page, so the top of that
    // stack is watched until it has the right type.
    waitFor([&] {
        border = std::dynamic_pointer_cast<SPXBorderViewController>(navigation->topViewController());
        return border != nullptr;
    });
    loop.runFor(1);
    if (!border) {
        report.message = "Next did not open the border step";
        return false;
    }
    const auto wood = platform::ui::IndexPath::indexPathForRow_inSection(4, 0);
    border->tableView()->selectRowAtIndexPath_animated_scrollPosition(wood, false,
                                                                      platform::ui::TableViewScrollPosition::None);
    border->tableView_didSelectRowAtIndexPath(*border->tableView(), wood);
    // Setting the value in code is followed by the slider's handler, so that the border is drawn
    // at the new width before the screenshot.
    border->borderSlider()->setValue(12);
    border->touchSlider();
    loop.runFor(0.5);
    if (!shoot("crop-border.png")) return false;
    border->tapOkButton();
    // The picture has not been set by an earlier part, so a non-null value here can only come from
    // this border step.
    waitFor([&] { return owner->stamp != nullptr; });
    if (!owner->stamp) {
        report.message = "the border step handed no stamp";
        return false;
    }
    report.figures["stampScale"] = static_cast<double>(owner->stampScale);
    if (!writePng(owner->stamp, outDir, "crop-photo-stamp.png", report)) return false;
    // Hidden before the picker road starts, because that part opens a window of its own and takes
    // its screenshot there.
    window->setHidden(true);

    // ---- The router's picker road at 1:1, saved by the editor ----
    return runPickerRoadToSave(coffee, outDir, report);
}

}  // namespace snapora::tour
