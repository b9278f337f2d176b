// Tour stage "photo-save": a photo from the tour's resources, turned upright, capped and
// captioned, saved through the photo writer with EXIF, TIFF and GPS metadata into the photo
// library under the tour's home, and read back from the saved file.
#include <chrono>
#include <filesystem>
#include <future>

#include "Tour.h"
#include "TourSupport.h"
#include "foundation/SPXImageMetadataHelper.h"
#include "foundation/SPXAssetWriter.h"
#include "foundation/SPXSettings.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/photos/Asset.h"
#include "platform/photos/PhotoLibrary.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::foundation::Dictionary;
using platform::foundation::Value;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;

namespace {

constexpr float kLongestSide = 480;
constexpr const char* kCaption = "Snapora tour";

// The caption's text alone, white, in an image of its own measured size.
std::shared_ptr<Image> captionText(platform::graphics::CGFloat scale) {
    platform::graphics::TextAttributes attributes;
    attributes.font = platform::graphics::Font::boldSystemFontOfSize(16);
    attributes.foregroundColor = Color::whiteColor();
    Rect bounds = platform::graphics::StringDrawing::boundingRectWithSize(
        kCaption, {0, 0}, platform::graphics::kStringDrawingUsesLineFragmentOrigin, attributes);
    platform::graphics::ImageContextScope scope(bounds.size, false, scale);
    if (!scope.context()) return nullptr;
    platform::graphics::StringDrawing::drawInRect(kCaption, Rect{{0, 0}, bounds.size}, attributes);
    return scope.image();
}

// The photo with a caption band along its bottom edge, at the photo's own size and scale.
// The text is drawn at the top left of a context of its own and laid over the photo: the
// platform's text outlines lose glyphs that lie far from a context's origin.
std::shared_ptr<Image> captioned(const std::shared_ptr<Image>& photo) {
    platform::graphics::Size size = photo->size();
    const float band = 36;
    auto text = captionText(photo->scale());
    platform::graphics::ImageContextScope scope(size, true, photo->scale());
    auto context = scope.context();
    if (!text || !context) return nullptr;
    photo->drawInRect(Rect{{0, 0}, size});
    context->setFillColor(Color::rgb(0, 0, 0, 0.55f));
    context->fillRect(Rect{{0, size.height - band}, {size.width, band}});
    platform::graphics::Size textSize = text->size();
    text->drawInRect(Rect{{(size.width - textSize.width) / 2, size.height - band + (band - textSize.height) / 2}, textSize});
    return scope.image();
}

}  // namespace

bool stagePhotoSave(const fs::path& outDir, StageReport& report) {
    auto started = std::chrono::steady_clock::now();

    auto photo = loadTourPhoto(report);
    if (!photo) return false;
    photo = UIImageSPXAdditions::resizeWithMaxLength(UIImageSPXAdditions::fixOrientation(photo), kLongestSide);
    auto finished = photo ? captioned(photo) : nullptr;
    if (!finished) {
        report.message = "cannot draw the caption";
        return false;
    }

    // The metadata the camera gives a shot: dates, device, and the place while location saving is on.
    SPXSettings::setShotLocationSaveMode_isSync(true, false);
    SPXSettings::setCurrentLocationInfo(Dictionary{{"Latitude", 35.6586},
                                                   {"LatitudeRef", "N"},
                                                   {"Longitude", 139.7454},
                                                   {"LongitudeRef", "E"},
                                                   {"Altitude", 40.0},
                                                   {"AltitudeRef", 0}});
    auto helper = std::make_shared<SPXImageMetadataHelper>();
    auto metadata = helper->createNewImageMetadataWithImage_imageType(finished, SPXImageMetadataTypeCapture);
    auto jpeg = platform::graphics::imageJPEGRepresentation(*finished, 1.0f);
    if (!jpeg) {
        report.message = "cannot encode the photo";
        return false;
    }

    std::promise<std::pair<std::optional<std::string>, std::optional<platform::foundation::Error>>> saved;
    auto future = saved.get_future();
    auto writer = SPXAssetWriter::assetWriterWitDelegate(nullptr);
    writer->savePhotoData_metaData_photoKey_completion(*jpeg, metadata, std::nullopt,
                                                       [&saved](const auto& identifier, const auto& error) {
                                                           saved.set_value({identifier, error});
                                                       });
    if (future.wait_for(std::chrono::duration<double>(kHangLimit)) != std::future_status::ready) {
        report.message = "the photo writer never completed";
        return false;
    }
    auto [identifier, error] = future.get();
    if (error || !identifier) {
        report.message = "the photo was not saved: " + (error ? error->localizedDescription() : std::string("no identifier"));
        return false;
    }

    auto asset = platform::photos::Asset::fetchAssetsWithLocalIdentifiers_options({*identifier}, nullptr)->firstObject();
    if (!asset) {
        report.message = "the saved photo is not in the library";
        return false;
    }
    fs::path file = platform::photos::PhotoLibrary::sharedPhotoLibrary()->store()->fileOfAsset(asset->record());
    std::error_code ec;
    fs::copy_file(file, outDir / "photo-save.jpg", fs::copy_options::overwrite_existing, ec);
    auto png = platform::graphics::imagePNGRepresentation(*finished);
    if (ec || !png || !platform::foundation::FileManager::defaultManager().writeDataAtomically(
                          (outDir / "photo-save.png").string(), *png)) {
        report.message = "cannot write the stage's files";
        return false;
    }
    report.files.push_back("photo-save.jpg");
    report.screenshots.push_back("photo-save.png");

    // What another reader finds in the saved file.
    Value stored(platform::graphics::ImageMetadata::readFile(file).value_or(Dictionary{}));
    report.figures = Dictionary{
        {"identifier", *identifier},
        {"libraryFile", file.lexically_relative(outDir).generic_string()},
        {"pixelWidth", asset->pixelWidth()},
        {"pixelHeight", asset->pixelHeight()},
        {"bytes", static_cast<std::int64_t>(fs::file_size(file, ec))},
        {"dateTimeOriginal", stored["{Exif}"]["DateTimeOriginal"]},
        {"software", stored["{TIFF}"]["Software"]},
        {"latitude", stored["{GPS}"]["Latitude"]},
        {"longitude", stored["{GPS}"]["Longitude"]},
        {"seconds", std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()}};
    bool complete = stored["{Exif}"]["DateTimeOriginal"].isString() && stored["{TIFF}"]["Software"].isString() &&
                    stored["{GPS}"]["Latitude"].isNumber();
    if (!complete) report.message = "the saved file lacks some of its metadata";
    return complete;
}

}  // namespace snapora::tour
