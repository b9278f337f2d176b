/*
 * Builds image-property dictionaries by copying an existing one and overwriting its date, device
 * and place entries. One path restamps a given dictionary, the kept metadata or a sample buffer's
 * attachments with the current time; the other starts from the properties of a freshly encoded
 * JPEG and borrows chosen entries from the kept metadata. Both take their time from now() and
 * their TIFF names from deviceTIFF. The kept metadata is the one member replaced after
 * construction, and it is read and written as a copy under mutex_, so the builders work on a
 * snapshot and hold no lock meanwhile.
 */
#include "foundation/SPXImageMetadataHelper.h"

#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "platform/capture/SampleBuffer.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/ImageSource.h"

namespace {

using platform::foundation::Dictionary;
using platform::foundation::Value;

// The platform's image-property keys this helper writes.
constexpr const char* kOrientation = platform::graphics::kImagePropertyOrientation;
constexpr const char* kExif = platform::graphics::kImagePropertyExifDictionary;
constexpr const char* kTIFF = platform::graphics::kImagePropertyTIFFDictionary;
constexpr const char* kGPS = platform::graphics::kImagePropertyGPSDictionary;
constexpr const char* kExifDateTimeOriginal = "DateTimeOriginal";
constexpr const char* kExifDateTimeDigitized = "DateTimeDigitized";
constexpr const char* kExifSubsecTimeOriginal = platform::graphics::kImagePropertyExifSubsecTimeOriginal;
constexpr const char* kExifSubsecTimeDigitized = platform::graphics::kImagePropertyExifSubsecTimeDigitized;
constexpr const char* kExifVersion = "ExifVersion";
constexpr const char* kTIFFMake = "Make";
constexpr const char* kTIFFModel = "Model";
constexpr const char* kTIFFSoftware = "Software";
constexpr const char* kTIFFDateTime = "DateTime";

// What a captured photo takes over from the kept metadata, besides its dates.
constexpr const char* kCaptureExifKeys[] = {
    "ExposureTime",  "FNumber",         "ExposureProgram", "ISOSpeedRatings", "ShutterSpeedValue",
    "ApertureValue", "BrightnessValue", "MeteringMode",    "Flash",           "FocalLength",
    "ExposureMode",  "WhiteBalance",    kExifDateTimeOriginal, kExifDateTimeDigitized,
    kExifSubsecTimeOriginal, kExifSubsecTimeDigitized,
};

// A copy of the sub-dictionary under key; empty when there is none.
Dictionary subDictionary(const Dictionary& from, const char* key) {
    // A value of another type under the key counts as absent, so callers get a dictionary they can
    // add entries to.
    auto it = from.find(key);
    if (it == from.end() || !it->second.isDictionary()) return {};
    return *it->second.asDictionary();
}

// The GPS dictionary of the current place, when it is known and shot-location saving is on.
std::optional<Dictionary> currentPlaceToSave() {
    // The setting is tested first, so the stored location is not even read while saving it is off.
    if (!SPXSettings::getShotLocationSaveMode()) return std::nullopt;
    return SPXSettings::getCurrentLocationInfo();
}

}  // namespace

SPXImageMetadataHelper::SPXImageMetadataHelper()
    : mDateFormatter(std::make_unique<platform::foundation::DateFormatter>()) {
    // The fixed calendar and locale keep the year and digits independent of the device's region
    // settings; a Buddhist calendar would write 2567 for 2024.
    mDateFormatter->setCalendarIdentifier("gregorian");
    mDateFormatter->setLocale(platform::foundation::Locale("en_US_POSIX"));
    mDateFormatter->setDateFormat("yyyy:MM:dd' 'HH:mm:ss");
}

SPXImageMetadataHelper::~SPXImageMetadataHelper() = default;

void SPXImageMetadataHelper::initializeImageMetadata() {
    std::lock_guard lock(mutex_);
    mOriginalImageMetadata.reset();
}

void SPXImageMetadataHelper::extractImageMetadataFromMetadata(const std::optional<Dictionary>& metadata) {
    std::lock_guard lock(mutex_);
    mOriginalImageMetadata = metadata;
}

std::optional<Dictionary> SPXImageMetadataHelper::originalImageMetadata() const {
    // The copy is made before the lock is released, so a caller keeps a consistent dictionary even
    // if another thread replaces the member right after.
    std::lock_guard lock(mutex_);
    return mOriginalImageMetadata;
}

SPXImageMetadataHelper::Now SPXImageMetadataHelper::now() const {
    // The clock is read once for both texts: two reads around a second's end could pair 12:00:00
    // with the milliseconds of 12:00:01.
    const auto date = platform::foundation::Date::now();
    return Now{mDateFormatter->stringFromDate(date), platform::graphics::exifSubsecTime(date)};
}

// Overwrites three entries in its own copy and keeps the others, so the caller decides what
// survives by what it passes in.
Dictionary SPXImageMetadataHelper::deviceTIFF(Dictionary tiff) const {
    tiff[kTIFFMake] = "Apple";
    tiff[kTIFFModel] = SPXUtility::deviceModel();
    tiff[kTIFFSoftware] = "velmo " + SPXSettings::getCurrentBundleShortVersion();
    return tiff;
}

Dictionary SPXImageMetadataHelper::imageMetaDataFromOriginalImageMetaData() const {
    return extractImageMetadataFromDictionary(originalImageMetadata().value_or(Dictionary{}));
}

Dictionary SPXImageMetadataHelper::extractImageMetadataFromDictionary(const Dictionary& metadata) const {
    // Starting from a full copy lets entries not handled below, such as the orientation, pass
    // through unchanged.
    Dictionary result = metadata;
    const Now stamp = now();
    const std::string& now = stamp.text;

    Dictionary exif = subDictionary(metadata, kExif);
    exif[kExifDateTimeOriginal] = now;
    exif[kExifDateTimeDigitized] = now;
    exif[kExifSubsecTimeOriginal] = stamp.subsec;
    exif[kExifSubsecTimeDigitized] = stamp.subsec;
    result[kExif] = exif;

    // Without a current place, a GPS entry that came with the input stays as it is.
    if (auto place = currentPlaceToSave()) result[kGPS] = *place;

    // Built from an empty dictionary, so the input's own TIFF entries are dropped, unlike in
    // createNewImageMetadataWithImage_imageType.
    Dictionary tiff = deviceTIFF({});
    tiff[kTIFFDateTime] = now;
    result[kTIFF] = tiff;
    return result;
}

Dictionary SPXImageMetadataHelper::extractImageMetadataFromSampleBuffer(
    const std::shared_ptr<const platform::capture::SampleBuffer>& sampleBuffer) const {
    Dictionary propagated;
    if (sampleBuffer) propagated = sampleBuffer->copyDictionaryOfAttachments(platform::gl::AttachmentMode::ShouldPropagate);
    return extractImageMetadataFromDictionary(propagated);
}

unsigned long SPXImageMetadataHelper::metaDataOrientationWithImageOrientation(long orientation) const {
    static constexpr unsigned long kExifOrientations[] = {1, 3, 8, 6, 2, 4, 5, 7};
    // The range test comes before the table access: 3 gives 6, while -1 and 8 give 1, the upright
    // orientation.
    return orientation >= 0 && orientation < 8 ? kExifOrientations[orientation] : 1;
}

std::optional<Dictionary> SPXImageMetadataHelper::createNewImageMetadataWithImage_imageType(
    const std::shared_ptr<const platform::graphics::Image>& image, long imageType) const {
    if (!image) return std::nullopt;

    // The properties a JPEG of the image has, read back from a fresh encoding.
    Dictionary result;
    // The encoding serves only as a source of properties, and its pixels are thrown away. If
    // encoding or reading back fails, result stays empty and the steps below still fill it, so
    // nullopt is returned for a missing image alone.
    if (auto jpeg = platform::graphics::imageJPEGRepresentation(*image, 1.0f)) {
        if (auto source = platform::graphics::ImageSource::createWithData(std::move(*jpeg))) {
            result = source->copyProperties(0).value_or(Dictionary{});
        }
    }
    // Set after the read-back, so it replaces any orientation the encoding reported.
    result[kOrientation] = metaDataOrientationWithImageOrientation(static_cast<long>(image->imageOrientation()));

    // Read once, so the EXIF and GPS steps below use the same source photo even if the kept
    // metadata changes meanwhile.
    const std::optional<Dictionary> original = originalImageMetadata();
    const Now stamp = now();
    const std::string& now = stamp.text;
    // Stays empty for a capture whose kept metadata has no textual original date; the TIFF date is
    // then left as the encoding gave it.
    std::optional<std::string> shotDate;

    if (original) {
        Dictionary exif = subDictionary(result, kExif);
        const Dictionary originalExif = subDictionary(*original, kExif);
        // Copies a key only when the kept EXIF has it; otherwise the value from the fresh encoding
        // remains.
        auto take = [&](const char* key) {
            if (auto it = originalExif.find(key); it != originalExif.end()) exif[key] = it->second;
        };
        // An edited photo borrows the EXIF version alone: the kept dates and exposure values are
        // not carried over.
        if (imageType == SPXImageMetadataTypeEdited) {
            take(kExifVersion);
        } else if (imageType == SPXImageMetadataTypeCapture) {
            for (const char* key : kCaptureExifKeys) take(key);
            if (auto it = originalExif.find(kExifDateTimeOriginal); it != originalExif.end() && it->second.isString()) {
                shotDate = *it->second.asString();
            }
        }
        result[kExif] = exif;
    } else if (imageType == SPXImageMetadataTypeCapture) {
        // With nothing kept, this replaces the encoding's whole EXIF dictionary, and the moment of
        // this call stands in for the shot's date.
        result[kExif] = Dictionary{{kExifDateTimeOriginal, now}, {kExifSubsecTimeOriginal, stamp.subsec}};
        shotDate = now;
    }

    Dictionary tiff = deviceTIFF(subDictionary(result, kTIFF));
    if (imageType == SPXImageMetadataTypeEdited) {
        tiff[kTIFFDateTime] = now;
        result[kTIFF] = tiff;
        // An edited photo keeps the source photo's place, never the current one.
        if (original && SPXSettings::getDecoLocationSaveMode() == 1) {
            if (auto it = original->find(kGPS); it != original->end() && it->second.isDictionary()) result[kGPS] = it->second;
        }
    } else if (imageType == SPXImageMetadataTypeCapture) {
        // The TIFF date repeats the EXIF original date: a shot taken at 10:00:00 and saved at
        // 10:00:02 shows 10:00:00 in both.
        if (shotDate) tiff[kTIFFDateTime] = *shotDate;
        result[kTIFF] = tiff;
        if (auto place = currentPlaceToSave()) result[kGPS] = *place;
    } else {
        result[kTIFF] = tiff;
    }
    return result;
}
