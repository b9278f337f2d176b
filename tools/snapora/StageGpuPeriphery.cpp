// Tour stage "gpu-periphery": the GPU pipeline's filter families and its edges. A contact sheet of
// every family filter on the coffee photo (the portrait as second input); a card of rectangles and
// lines with the corners and lines the detectors find drawn over it; the portrait's RGB histogram
// as a bar graph; the chain of resources/tour/gpu-pipeline.plist; a label drawn through the view
// element; and a movie recorded live from the synthetic camera and its tone through a transform
// filter (3 s, paused for 1 s), read back through the movie source.
// Figures: tiles, tilesChanged, tilesUnchanged (the filters whose tile equals the photo), cornerCount, lineCount, framesWritten, framesRead, droppedFrames.
#include <chrono>
#include <filesystem>
#include <future>
#include <set>

#include "Tour.h"
#include "TourSupport.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFilterPipeline.h"
#include "gpu/RastelMovie.h"
#include "gpu/RastelMovieWriter.h"
#include "gpu/RastelPicture.h"
#include "gpu/RastelRawDataOutput.h"
#include "gpu/RastelStillCamera.h"
#include "gpu/RastelTwoInputFilter.h"
#include "gpu/RastelUIElement.h"
#include "gpu/filters/RastelCrosshairGenerator.h"
#include "gpu/filters/RastelFilterCatalogue.h"
#include "gpu/filters/RastelHarrisCornerDetectionFilter.h"
#include "gpu/filters/RastelHistogramFilter.h"
#include "gpu/filters/RastelHistogramGenerator.h"
#include "gpu/filters/RastelHoughTransformLineDetector.h"
#include "gpu/filters/RastelLineGenerator.h"
#include "gpu/filters/RastelSourceOverBlendFilter.h"
#include "gpu/filters/RastelTransformFilter.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/ImageSource.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/media/AssetWriter.h"
#include "platform/media/URLAsset.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using namespace platform::graphics;
using platform::gl::MediaTime;

namespace {

// The pipeline's older classes (their own tour covers them) and what draws on request only.
const std::set<std::string> kNotInTheSheet = {
    "RastelFilter", "RastelExposureFilter", "RastelContrastFilter", "RastelSaturationFilter", "RastelSharpenFilter",
    "RastelGaussianBlurFilter", "RastelAlphaBlendFilter", "RastelVignetteFilter", "RastelToonFilter", "RastelRGBFilter",
    "RastelBilateralFilter", "RastelLineGenerator", "RastelCrosshairGenerator", "RastelSolidColorGenerator",
    "RastelFASTCornerDetectionFilter", "RastelBuffer", "RastelLowPassFilter", "RastelHighPassFilter",
    "RastelMotionDetector", "RastelMosaicFilter", "RastelJFAVoronoiFilter", "RastelVoronoiConsumerFilter"};

// Filters whose default settings leave a picture as it is (their Parts' defaults: brightness 0,
// gamma 1, shadows 0 and highlights 1, opacity 1, the identity transform, 5000 K without tint,
// unsharp intensity 1, and a green key the photo does not hold): their tiles may equal the photo.
// Any other unchanged tile is a filter that changes too little, and fails the stage.
const std::set<std::string> kIdentityAtDefaults = {
    "RastelBrightnessFilter", "RastelGammaFilter",       "RastelHighlightShadowFilter", "RastelOpacityFilter",
    "RastelTransformFilter",  "RastelWhiteBalanceFilter", "RastelUnsharpMaskFilter",     "RastelChromaKeyFilter",
    "RastelChromaKeyBlendFilter"};

// Gives the picture at exactly width x height in ARGB32, whatever its own size, so callers can
// step through it at four bytes a pixel. Null when the file is missing or holds no bitmap; the
// stage checks for that before any part runs.
std::shared_ptr<const Bitmap> loadBitmap(const std::string& name, int width, int height) {
    auto image = Image::imageWithContentsOfFile(tourResourcePath(name));
    if (!image || !image->CGImage()) return nullptr;
    return resizeBitmap(*image->CGImage()->asARGB32(), width, height);
}

// One frame of the stage through the filter: the first picture at index 0, the second (for
// two-input filters) at index 1.
std::shared_ptr<const Bitmap> filtered(const std::shared_ptr<RastelOutput>& filter, const std::shared_ptr<const Bitmap>& first,
                                       const std::shared_ptr<const Bitmap>& second) {
    // A catalogue entry that takes no input cannot be fed a picture: it yields null here, and the
    // sheet shows an empty tile.
    auto input = std::dynamic_pointer_cast<RastelInput>(filter);
    if (!input) return nullptr;
    auto one = RastelMake<RastelPicture>(first);
    // Declared outside the branch so that the second picture lives until the result has been read
    // back. It stays null for a filter with one input.
    std::shared_ptr<RastelPicture> two;
    one->addTarget(input);
    if (std::dynamic_pointer_cast<RastelTwoInputFilter>(filter)) {
        two = RastelMake<RastelPicture>(second);
        two->addTarget(input);
    }
    // The capture is requested before any picture is processed, so that the frame those pictures
    // render is the one held for the read-back at the end.
    filter->useNextFrameForImageCapture();
    one->processImage();
    if (two) two->processImage();
    return filter->newCGImageFromCurrentlyProcessedOutput();
}

// Runs each catalogue filter outside kNotInTheSheet once, sorts the results into changed and
// unchanged against the coffee photo, then draws them all on one sheet. A filter that cannot be
// made or gives no picture still takes a tile, but counts as neither changed nor unchanged.
bool contactSheet(const fs::path& outDir, const std::shared_ptr<const Bitmap>& coffee,
                  const std::shared_ptr<const Bitmap>& portrait, StageReport& report) {
    std::vector<std::pair<std::string, std::shared_ptr<const Bitmap>>> tiles;
    int changed = 0;
    platform::foundation::Array unchanged;
    for (const auto& name : RastelFilterCatalogue::classNames()) {
        if (kNotInTheSheet.count(name)) continue;
        const RastelCatalogueEntry* entry = RastelFilterCatalogue::entryNamed(name);
        auto filter = entry ? entry->make() : nullptr;
        auto result = filter ? filtered(filter, coffee, portrait) : nullptr;
        if (result && result->width() == coffee->width() && result->height() == coffee->height()) {
            // The largest difference found in any sampled colour byte. Every 7th pixel in both
            // directions is enough: at 240 x 160 that is 35 x 23 = 805 pixels. The fourth byte of
            // a pixel is left out, and each bitmap uses its own row length, since the two may be
            // padded differently.
            int worst = 0;
            for (int y = 0; y < result->height(); y += 7)
                for (int x = 0; x < result->width(); x += 7)
                    for (int c = 0; c < 3; ++c)
                        worst = std::max(worst, std::abs(int(result->data()[y * result->bytesPerRow() + x * 4 + c]) -
                                                         int(coffee->data()[y * coffee->bytesPerRow() + x * 4 + c])));
            // A difference of up to 3 levels counts as rounding on the way through the GPU: a
            // worst of 3 is unchanged, a worst of 4 is changed.
            changed += worst > 3;
            if (worst <= 3) unchanged.emplace_back(name);
        } else if (result) {
            ++changed;  // another size (histogram, packing): a change in itself
        }
        // Drops the six letters of "Rastel" so the name fits under its tile: "RastelGammaFilter"
        // becomes "GammaFilter". The unchanged list keeps full names, because kIdentityAtDefaults
        // is looked up by them.
        tiles.emplace_back(name.substr(6), result);
    }
    constexpr int kColumns = 8, kTileWidth = 120, kTileHeight = 80, kLabel = 14;
    // Rounds up, so that a last row that is only partly filled still gets its space: 16 tiles give
    // 23 / 8 = 2 rows, 17 give 24 / 8 = 3.
    const int rows = static_cast<int>((tiles.size() + kColumns - 1) / kColumns);
    ImageContextScope scope(Size(kColumns * kTileWidth, rows * (kTileHeight + kLabel)), true, 1);
    auto context = scope.context();
    if (!context) return false;
    context->setFillColor(Color::whiteColor());
    context->fillRect(Rect(0, 0, kColumns * kTileWidth, rows * (kTileHeight + kLabel)));
    TextAttributes label;
    label.font = Font::systemFontOfSize(9);
    label.foregroundColor = Color::black();
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        // Whole-number division picks the row and the remainder the column. Tile 10 has column 2
        // and row 1, so x = 2 * 120 = 240 and y = 1 * (80 + 14) = 94.
        const float x = static_cast<float>((i % kColumns) * kTileWidth), y = static_cast<float>((i / kColumns) * (kTileHeight + kLabel));
        // Without a result the cell stays white above its name, which makes the missing filter
        // visible on the sheet.
        if (tiles[i].second) context->drawImage(Rect(x + 2, y + 2, kTileWidth - 4, kTileHeight - 4), *tiles[i].second);
        StringDrawing::drawInRect(tiles[i].first, Rect(x + 2, y + kTileHeight, kTileWidth - 4, kLabel), label);
    }
    // Both counts are stored before the check below, so a failing stage reports them too.
    report.figures["tiles"] = static_cast<std::int64_t>(tiles.size());
    report.figures["tilesChanged"] = static_cast<std::int64_t>(changed);
    // The first unchanged filter that is not excused by kIdentityAtDefaults ends the stage with
    // its name as the message, and no sheet is written. The loop has to come before the list is
    // moved into the figures.
    for (const auto& name : unchanged) {
        if (kIdentityAtDefaults.count(name.stringValue())) continue;
        report.message = name.stringValue() + " left the photo unchanged";
        return false;
    }
    report.figures["tilesUnchanged"] = platform::foundation::Value(std::move(unchanged));
    auto sheet = scope.image();
    return sheet && writeScreenshot(sheet, outDir, "gpu-periphery-sheet.png", report);
}

// Draws a card with known shapes, lets both detectors read it in one pass, then renders what they
// found over the same card through two chained blends.
bool featuresCard(const fs::path& outDir, StageReport& report) {
    constexpr int W = 320, H = 240;
    auto context = BitmapContext::create(W, H);
    context->setFillColor(Color::whiteColor());
    context->fillRect(Rect(0, 0, W, H));
    context->setFillColor(Color::rgb(0.1f, 0.1f, 0.1f));
    context->fillRect(Rect(40, 40, 90, 60));
    context->fillRect(Rect(190, 130, 80, 70));
    context->fillRect(Rect(158, 0, 4, H));  // a vertical line
    auto card = context->makeImage();

    std::vector<GLfloat> corners, lines;
    auto harris = RastelMake<RastelHarrisCornerDetectionFilter>();
    // The list holds two floats per corner, so 3 corners arrive as 6 values. They are copied out
    // because they are needed again for drawing, long after the block has returned. The line block
    // below does the same with two floats per line.
    harris->setCornersDetectedBlock([&](const GLfloat* list, unsigned count, MediaTime) { corners.assign(list, list + count * 2); });
    auto hough = RastelMake<RastelHoughTransformLineDetector>();
    hough->setLinesDetectedBlock([&](const GLfloat* list, unsigned count, MediaTime) { lines.assign(list, list + count * 2); });
    auto picture = RastelMake<RastelPicture>(card);
    picture->addTarget(harris);
    picture->addTarget(hough);
    picture->processImage();
    // The empty block returns only when the queue has reached it, so detection work queued ahead
    // of it is done and both vectors are filled before they are read.
    RastelRunOnProcessingQueueSync([] {});
    report.figures["cornerCount"] = static_cast<std::int64_t>(corners.size() / 2);
    report.figures["lineCount"] = static_cast<std::int64_t>(lines.size() / 2);

    // The card, the crosshairs over it, then the lines over that.
    auto crosshairs = RastelMake<RastelCrosshairGenerator>();
    // The generators are fed coordinates and no picture, so they have no input to take a size
    // from. Both get the card's size, which makes their marks land on the shapes they belong to.
    crosshairs->forceProcessingAtSize(Size(W, H));
    crosshairs->setCrosshairColorRed_green_blue(1.0f, 0.2f, 0.2f);
    auto lineGenerator = RastelMake<RastelLineGenerator>();
    lineGenerator->forceProcessingAtSize(Size(W, H));
    lineGenerator->setLineColorRed_green_blue(0.1f, 0.4f, 1.0f);
    auto first = RastelMake<RastelSourceOverBlendFilter>();
    auto second = RastelMake<RastelSourceOverBlendFilter>();
    auto base = RastelMake<RastelPicture>(card);
    // The order of these calls sets the layers, as the source connected first lands at index 0 of
    // its blend. The card goes under the crosshairs in the first blend, and that result goes under
    // the lines in the second.
    base->addTarget(first);
    crosshairs->addTarget(first);
    first->addTarget(second);
    lineGenerator->addTarget(second);
    second->useNextFrameForImageCapture();
    // Each of the three sources has to send a frame for the last blend to have both its inputs.
    // The counts are halved because the vectors hold two floats per item; when nothing was found
    // the count is 0.
    base->processImage();
    crosshairs->renderCrosshairsFromArray_count_frameTime(corners.data(), static_cast<unsigned>(corners.size() / 2), MediaTime::indefinite());
    lineGenerator->renderLinesFromArray_count_frameTime(lines.data(), static_cast<unsigned>(lines.size() / 2), MediaTime::indefinite());
    auto drawn = second->newCGImageFromCurrentlyProcessedOutput();
    return drawn && writeScreenshot(Image::imageWithCGImage(drawn->asARGB32(), 1), outDir, "gpu-periphery-features.png", report);
}

// Makes two pictures: the portrait's histogram as a bar graph, then the coffee photo through the
// chain read from the configuration file. A failure of the first skips the second.
bool histogramAndPipeline(const fs::path& outDir, const std::shared_ptr<const Bitmap>& coffee,
                          const std::shared_ptr<const Bitmap>& portrait, StageReport& report) {
    auto histogram = RastelHistogramFilter::initWithHistogramType(RastelHistogramTypeRGB);
    auto bars = RastelMake<RastelHistogramGenerator>();
    // The histogram filter's output does not have the size of a picture, so the graph's own size
    // is fixed here.
    bars->forceProcessingAtSize(Size(256, 160));
    bars->setBackgroundColorRed_green_blue_alpha(0.1f, 0.1f, 0.1f, 1.0f);
    histogram->addTarget(bars);
    auto picture = RastelMake<RastelPicture>(portrait);
    picture->addTarget(histogram);
    bars->useNextFrameForImageCapture();
    picture->processImage();
    auto graph = bars->newCGImageFromCurrentlyProcessedOutput();
    if (!graph || !writeScreenshot(Image::imageWithCGImage(graph->asARGB32(), 1), outDir, "gpu-periphery-histogram.png", report)) {
        report.message = "no histogram";
        return false;
    }
    auto source = RastelMake<RastelPicture>(coffee);
    // No output is given: the result is read from the pipeline itself once the source has been
    // processed.
    auto pipeline = RastelFilterPipeline::initWithConfigurationFile_input_output(tourResourcePath("gpu-pipeline.plist"), source, nullptr);
    if (!pipeline || pipeline->filters().empty()) {
        report.message = "the pipeline configuration did not parse";
        return false;
    }
    // back() needs at least one filter, which the check above guarantees. The last filter is
    // marked before the source runs, as its frame is the one read back.
    pipeline->filters().back()->useNextFrameForImageCapture();
    source->processImage();
    auto chained = pipeline->newCGImageFromCurrentFilteredFrame();
    return chained && writeScreenshot(Image::imageWithCGImage(chained->asARGB32(), 1), outDir, "gpu-periphery-pipeline.png", report);
}

bool viewElement(const fs::path& outDir, StageReport& report) {
    auto label = std::make_shared<platform::ui::Label>(Rect(0, 0, 200, 40));
    label->setText("Drawn through the GPU");
    label->setTextColor(Color::whiteColor());
    label->setBackgroundColor(Color::rgb(0.2f, 0.45f, 0.8f));
    // The scale is set before the element is made and the raw output is sized from
    // layerSizeInPixels(), so the label is rendered and read at the same pixel size.
    label->layer()->setContentsScale(2);
    auto element = RastelMake<RastelUIElement>(label);
    auto output = std::make_shared<RastelRawDataOutput>(element->layerSizeInPixels(), true);
    element->addTarget(output);
    element->update();
    const std::uint8_t* bytes = output->rawBytesForImage();
    if (!bytes) return false;
    const int width = static_cast<int>(element->layerSizeInPixels().width), height = static_cast<int>(element->layerSizeInPixels().height);
    std::vector<std::uint8_t> pixels;
    // Rows in the output may be longer than the picture is wide, so only width * 4 bytes of each
    // are taken. Bitmap::create then gets rows that follow each other without gaps.
    for (int y = 0; y < height; ++y) pixels.insert(pixels.end(), bytes + y * output->bytesPerRowInOutput(), bytes + y * output->bytesPerRowInOutput() + width * 4);
    auto bitmap = Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(pixels));
    return bitmap && writeScreenshot(Image::imageWithCGImage(bitmap, 1), outDir, "gpu-periphery-element.png", report);
}

// Records about two seconds of picture and tone around a one-second pause, closes the file, then
// reads it back and saves its first frame as proof that it can be played.
bool movie(const fs::path& outDir, StageReport& report) {
    auto camera = openPortraitBackCamera(report);
    if (!camera) return false;
    const fs::path path = outDir / "gpu-movie.mov";
    std::error_code ec;
    // Clears the result of an earlier run. The error code keeps a file that does not exist from
    // throwing.
    fs::remove(path, ec);
    auto transform = RastelMake<RastelTransformFilter>();
    transform->setAffineTransform(AffineTransform::makeRotation(0.15f));
    auto writer = std::make_shared<RastelMovieWriter>(path.string(), Size(640, 480));
    camera->setAudioEncodingTarget(writer);  // the microphone's tone
    camera->addTarget(transform);
    transform->addTarget(writer);
    auto& loop = platform::dispatch::RunLoop::main();
    // The condition is never true, so the loop runs for the full time given. Unlike a sleep, this
    // keeps the main loop turning while the camera delivers.
    auto wait = [&](double seconds) { loop.runUntil([] { return false; }, seconds); };
    // The writer starts before the camera, so that it is ready for the first frame.
    writer->startRecording();
    camera->startCameraCapture();
    wait(1.0);
    writer->pauseRecording();
    wait(1.0);
    writer->resumeRecording();
    wait(1.0);
    // The camera is stopped and the tone unhooked before the writer is told to finish, so that no
    // new picture or sound is sent to a file being closed.
    camera->stopCameraCapture();
    camera->setAudioEncodingTarget(nullptr);
    std::promise<void> finished;
    writer->finishRecordingWithCompletionHandler([&] { finished.set_value(); });
    // This wait blocks the thread without turning its run loop, so the completion handler has to
    // arrive on another thread. kHangLimit bounds the wait.
    if (finished.get_future().wait_for(std::chrono::duration<double>(kHangLimit)) != std::future_status::ready) {
        report.message = "the movie did not finish";
        return false;
    }
    report.figures["framesWritten"] = static_cast<std::int64_t>(writer->assetWriter() ? writer->assetWriter()->videoFramesWritten() : 0);
    report.figures["droppedFrames"] = static_cast<std::int64_t>(writer->droppedFrames());
    report.files.push_back("gpu-movie.mov");

    auto reader = RastelMake<RastelMovie>(platform::media::URLAsset::assetWithURL(path.string()));
    auto output = std::make_shared<RastelRawDataOutput>(Size(640, 480), true);
    std::vector<std::uint8_t> firstFrame;
    // Keeps only the first frame that delivers bytes. If the bytes are null the loop does not run
    // and the vector stays empty, so the next frame gets its chance. A full frame is 480 rows of
    // 640 * 4 = 2560 bytes.
    output->setNewFrameAvailableBlock([&] {
        if (!firstFrame.empty()) return;
        const std::uint8_t* bytes = output->rawBytesForImage();
        for (int y = 0; y < 480 && bytes; ++y)
            firstFrame.insert(firstFrame.end(), bytes + y * output->bytesPerRowInOutput(), bytes + y * output->bytesPerRowInOutput() + 640 * 4);
    });
    reader->addTarget(output);
    reader->startProcessing();
    // Read straight after startProcessing() with no wait between, so this and firstFrame below
    // rely on that call returning only when the movie has been read.
    report.figures["framesRead"] = static_cast<std::int64_t>(reader->framesRead());
    auto bitmap = firstFrame.empty() ? nullptr : Bitmap::create(640, 480, Bitmap::Format::ARGB32, std::move(firstFrame));
    if (!bitmap) {
        report.message = "the movie read back no frame";
        return false;
    }
    return writeScreenshot(Image::imageWithCGImage(bitmap, 1), outDir, "gpu-movie-frame.png", report);
}

}  // namespace

bool stageGpuPeriphery(const fs::path& outDir, StageReport& report) {
    if (!openGLAvailable(report)) return false;
    // Both photos get the same size: the two-input filters then work on matching pictures, and the
    // contact sheet can compare results with the coffee photo pixel by pixel.
    auto coffee = loadBitmap("coffee.png", 240, 160);
    auto portrait = loadBitmap("portrait-astronaut.png", 240, 160);
    if (!coffee || !portrait) {
        report.message = "cannot load the tour photos";
        return false;
    }
    // The parts run in this order and the first failure stops the rest, so files and figures of
    // later parts are then absent.
    bool ok = contactSheet(outDir, coffee, portrait, report) && featuresCard(outDir, report) &&
              histogramAndPipeline(outDir, coffee, portrait, report) && viewElement(outDir, report) && movie(outDir, report);
    // Runs after a failure as well. The parts' GPU objects are gone by now, and this waits for the
    // work their teardown left on the processing queue.
    RastelRunOnProcessingQueueSync([] {});
    return ok;
}

}  // namespace snapora::tour
