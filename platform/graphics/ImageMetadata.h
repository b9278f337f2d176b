// platform::graphics::ImageMetadata: image properties read from and written into image files
// with Exiv2, as the phone's image-file framework presents them (its "properties" dictionary).
// Reproduced: the top-level "PixelWidth", "PixelHeight", "Orientation" (1 to 8, present when the
//   file says), "ColorModel", "Depth" and "HasAlpha"; the sub-dictionaries "{TIFF}" (Make, Model,
//   Software, DateTime, Orientation, ...), "{Exif}" (DateTimeOriginal, DateTimeDigitized,
//   PixelXDimension, PixelYDimension, ExifVersion, ExposureTime, FNumber, ISOSpeedRatings, ...)
//   and "{GPS}" (Latitude, LatitudeRef, Longitude, LongitudeRef, Altitude, AltitudeRef,
//   TimeStamp, DateStamp, ...), with EXIF dates as "yyyy:MM:dd HH:mm:ss" texts, GPS coordinates
//   as positive degrees with their reference letters and the GPS time as "HH:mm:ss.SS". The
//   EXIF dates have whole seconds; their fractions are the "{Exif}" "SubsecTimeOriginal" and
//   "SubsecTimeDigitized" digit texts (exifSubsecTime and exifSubsecFraction below).
//   Writing merges a properties dictionary into a JPEG or PNG without re-encoding its pixels; a
//   null value removes the tag, the top-level "Orientation" wins over "{TIFF}"'s, and keys this
//   table does not know are left out. "PixelWidth" and "PixelHeight" describe the file and are
//   never written.
// Bad input: Exiv2's exceptions stop here; unreadable data answers nullopt with one log line.
// Thread safety: stateless; any thread.
// Tests: tests/platform/graphics/ImageMetadataTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform::graphics {

// The property keys, spelled as the phone spells them.
inline constexpr const char* kImagePropertyPixelWidth = "PixelWidth";
inline constexpr const char* kImagePropertyPixelHeight = "PixelHeight";
inline constexpr const char* kImagePropertyOrientation = "Orientation";
inline constexpr const char* kImagePropertyColorModel = "ColorModel";
inline constexpr const char* kImagePropertyDepth = "Depth";
inline constexpr const char* kImagePropertyHasAlpha = "HasAlpha";
inline constexpr const char* kImagePropertyExifDictionary = "{Exif}";
inline constexpr const char* kImagePropertyTIFFDictionary = "{TIFF}";
inline constexpr const char* kImagePropertyGPSDictionary = "{GPS}";
// "{Exif}" keys of the fractions of a second of DateTimeOriginal and DateTimeDigitized.
inline constexpr const char* kImagePropertyExifSubsecTimeOriginal = "SubsecTimeOriginal";
inline constexpr const char* kImagePropertyExifSubsecTimeDigitized = "SubsecTimeDigitized";

// The milliseconds of a date as the three-digit EXIF sub-second text ("042"), to go with a
// whole-second date text of the same date (date formatters truncate the seconds, as this does).
std::string exifSubsecTime(foundation::Date date);
// The fraction of a second an EXIF sub-second text stands for: its digits follow an implied
// decimal point ("042" is 0.042 s, "5" is 0.5 s); surrounding spaces are ignored. nullopt for an
// empty text or one with anything but digits.
std::optional<double> exifSubsecFraction(std::string_view text);

class ImageMetadata {
public:
    // The properties of an encoded JPEG or PNG; nullopt when the data is no readable image.
    static std::optional<foundation::Dictionary> read(const std::uint8_t* data, std::size_t size);
    static std::optional<foundation::Dictionary> readFile(const std::filesystem::path& path);

    // The EXIF orientation (1 to 8) of an encoded image; 1 when it has none or is unreadable.
    static int orientation(const std::uint8_t* data, std::size_t size);

    // The image with the properties merged into its metadata, pixels untouched; nullopt when the
    // data cannot be parsed or written.
    static std::optional<foundation::Data> write(const foundation::Data& image,
                                                 const foundation::Dictionary& properties);
    // The same on a file, which is replaced whole (a temporary file renamed over it), never rewritten
    // in place.
    static std::optional<foundation::Error> writeFile(const std::filesystem::path& path,
                                                      const foundation::Dictionary& properties);
};

}  // namespace platform::graphics
