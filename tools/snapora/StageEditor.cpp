// Tour stage "editor": a 4000 x 3000 JPEG with EXIF and GPS made from the tour's coffee photo is
// added to the photo library and opened through the router's library entry; the stage is cropped
// square, turned a quarter, mirrored and zoomed, and Next composes and saves it. Screenshots of
// each step, the saved JPEG, and its size, Software, DateTime and GPS as exiftool reads them.
// Last, the home's Draw entry opens the drawing-board screen for its own screenshot.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>

#include "Tour.h"
#include "TourSupport.h"
#include "app/SPXNavigationController.h"
#include "editkit/SPXCanvasScrollView.h"
#include "editkit/SPXImageEditContext.h"
#include "editor/SPXBoardSelectionViewController.h"
#include "editor/SPXImageEditViewController.h"
#include "editor/SPXStaticController.h"
#include "editor/SPXStaticStageController.h"
#include "filters/SPXOutFocusView.h"
#include "filters/SPXStaticFXMenuView.h"
#include "foundation/SPXAssetWriter.h"
#include "foundation/SPXImageMetadataHelper.h"
#include "foundation/SPXSettings.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/photos/Asset.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Window.h"
#include "ui/SPXCustomSelectionTableView.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::foundation::Dictionary;
using platform::foundation::Value;
using platform::graphics::Image;

namespace {

// exiftool's answer for the tags, one per line; empty when it cannot run.
std::string exiftool(const std::string& arguments, const fs::path& file) {
    std::string command = "exiftool -s -s -s " + arguments + " '" + file.string() + "' 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
        pclose(pipe);
    }
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

std::size_t libraryCount() { return platform::photos::Asset::fetchAssetsWithOptions(nullptr)->count(); }

// The newest photo file of the library.
std::optional<fs::path> newestLibraryFile() {
    auto assets = platform::photos::Asset::fetchAssetsWithOptions(nullptr);
    if (assets->count() == 0) return std::nullopt;
    auto asset = assets->objectAtIndex(assets->count() - 1);
    return platform::photos::PhotoLibrary::sharedPhotoLibrary()->store()->fileOfAsset(asset->record());
}

}  // namespace

bool stageEditor(const fs::path& outDir, StageReport& report) {
    ClockScope clockScope(std::make_shared<platform::dispatch::ManualClock>(3000.0));
    auto& loop = platform::dispatch::RunLoop::main();
    auto& app = platform::ui::Application::sharedApplication();

    // 1. The source: the coffee photo drawn at 4000 x 3000, with EXIF, TIFF and GPS.
    auto coffee = loadTourPhoto(report);
    if (!coffee) return false;
    std::shared_ptr<Image> large;
    {
        platform::graphics::ImageContextScope scope({4000, 3000}, true, 1);
        coffee->drawInRect({{0, 0}, {4000, 3000}});
        large = scope.image();
    }
    auto encoded = large ? platform::graphics::imageJPEGRepresentation(*large, 0.95f) : std::nullopt;
    const Dictionary properties{
        {"{Exif}", Dictionary{{"DateTimeOriginal", "2015:06:01 10:20:30"}, {"DateTimeDigitized", "2015:06:01 10:20:30"}}},
        {"{TIFF}", Dictionary{{"Make", "Apple"}, {"Model", "iPhone 6"}}},
        {"{GPS}", Dictionary{{"Latitude", 48.8584}, {"LatitudeRef", "N"}, {"Longitude", 2.2945}, {"LongitudeRef", "E"}}}};
    auto sourceJpeg = encoded ? platform::graphics::ImageMetadata::write(*encoded, properties) : std::nullopt;
    if (!sourceJpeg) {
        report.message = "cannot make the source JPEG";
        return false;
    }
    std::promise<bool> added;
    auto writer = SPXAssetWriter::assetWriterWitDelegate(nullptr);
    writer->savePhotoData_metaData_photoKey_completion(
        *sourceJpeg, std::nullopt, std::nullopt, [&added](const auto& id, const auto& error) { added.set_value(id && !error); });
    auto addedFuture = added.get_future();
    if (addedFuture.wait_for(std::chrono::seconds(30)) != std::future_status::ready || !addedFuture.get()) {
        report.message = "the source photo was not added to the library";
        return false;
    }
    const std::size_t before = libraryCount();
    SPXSettings::setDecoLocationSaveMode_isSync(1, false);

    // 2. The router opens the photo by its library entry.
    auto window = std::make_shared<platform::ui::Window>();
    auto router = std::make_shared<SPXNavigationController>();
    window->setRootViewController(router);
    window->makeKeyAndVisible();
    loop.runFor(0.5);
    auto picked = Image::imageWithCGImage(platform::graphics::JpegCodec::decode(sourceJpeg->data(), sourceJpeg->size()));
    router->moveToEditViewWithImage_pickerController(picked, nullptr);
    waitFor([&] { return std::dynamic_pointer_cast<SPXImageEditViewController>(router->topViewController()) != nullptr; });
    loop.runFor(1.5);
    auto editor = std::dynamic_pointer_cast<SPXImageEditViewController>(router->topViewController());
    if (!editor) {
        report.message = "the router did not open the editor";
        return false;
    }
    // The library entry keeps the picked photo's metadata for the save.
    if (auto helper = editor->metadataHelper()) {
        helper->extractImageMetadataFromMetadata(platform::graphics::ImageMetadata::read(sourceJpeg->data(), sourceJpeg->size()));
    }
    const ScreenShooter shoot(outDir, report);
    if (!shoot("editor-opened.png")) return false;

    // 3. Square crop, quarter turn, mirror, zoom x2.0.
    if (auto transformTool = editor->staticController() ? editor->staticController()->staticStageController() : nullptr) {
        transformTool->changeCropMode_isForce(SPXStageCropModeSquare, false);
        editor->updateStageWithIsReset(false);
    }
    loop.runFor(1.0);
    if (auto stage = editor->editContext()->stageEditPhotoView) {
        stage->scaleEditImageLayerToFill();
        loop.runFor(1.0);
    }
    if (!shoot("editor-crop-1x1.png")) return false;
    editor->handleRotateButton();
    settleEditor();
    if (!shoot("editor-quarter-turn.png")) return false;
    editor->handleFlipButton();
    settleEditor();
    if (!shoot("editor-mirror.png")) return false;
    // The zoom box shows on the stamp, brush and text segments: two taps on its plus button.
    editor->setEditMode(SPXEditToolModeStamp);
    editor->handleZoomInOut(true);
    loop.runFor(0.5);
    editor->handleZoomInOut(true);
    loop.runFor(0.4);
    if (!shoot("editor-zoom-2x.png")) return false;

    // 4. Next: compose and save; the "Saved!" look, then the hand-over.
    const auto started = std::chrono::steady_clock::now();
    editor->handleNext();
    loop.runUntil([&] { return libraryCount() > before; }, 60);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (libraryCount() <= before) {
        report.message = "Next wrote no photo";
        return false;
    }
    loop.runUntil([] { return false; }, 0.3);
    loop.runFor(0.2);
    if (!shoot("editor-saved.png")) return false;
    loop.runFor(1.5);

    auto saved = newestLibraryFile();
    if (!saved) {
        report.message = "the saved photo is not in the library";
        return false;
    }
    std::error_code ec;
    fs::copy_file(*saved, outDir / "editor.jpg", fs::copy_options::overwrite_existing, ec);
    if (ec) {
        report.message = "cannot copy the saved photo";
        return false;
    }
    report.files.push_back("editor.jpg");
    auto data = platform::foundation::FileManager::defaultManager().contentsAtPath(saved->string());
    std::optional<platform::graphics::JpegCodec::Info> info;
    if (data) info = platform::graphics::JpegCodec::readInfo(data->data(), data->size());
    report.figures["pixelSize"] = info ? std::to_string(info->width) + " x " + std::to_string(info->height) : "unreadable";
    const bool fullSize = info && info->width == 2560 && info->height == 2560;
    report.figures["software"] = exiftool("-Software", outDir / "editor.jpg");
    report.figures["dateTime"] = exiftool("-IFD0:ModifyDate", outDir / "editor.jpg");
    report.figures["gpsPresent"] = !exiftool("-GPSLatitude", outDir / "editor.jpg").empty();
    report.figures["composeAndSaveSeconds"] = seconds;

    // 5. The drawing-board screen, as the home's Draw entry opens it.
    router->popToRootViewControllerAnimated(false);
    loop.runFor(0.5);
    router->homeViewControllerDidTapDraw(nullptr);
    waitFor([&] {
        auto shown = std::dynamic_pointer_cast<SPXBoardSelectionViewController>(router->topViewController());
        return shown && shown->tableView();
    });
    loop.runFor(1.0);
    auto boards = std::dynamic_pointer_cast<SPXBoardSelectionViewController>(router->topViewController());
    if (!boards || !boards->tableView()) {
        report.message = "the Draw entry did not open the board screen";
        return false;
    }
    // The picture board of the fourth row, so that the preview shows its art.
    boards->tableView_didSelectRowAtIndexPath(*boards->tableView(), platform::ui::IndexPath::indexPathForRow_inSection(3, 0));
    loop.runFor(0.5);
    if (!shoot("editor-board.png")) return false;

    router.reset();
    window.reset();
    (void)app;
    return fullSize;
}

}  // namespace snapora::tour
