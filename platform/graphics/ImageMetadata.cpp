/*
 * Translates between the EXIF block of an image file and nested property dictionaries, with Exiv2
 * handling the file format and one table, kProperties, giving the mapping in both directions.
 * Reading starts from pixel facts found by the JPEG or PNG codec and adds the EXIF values, so
 * damaged metadata still leaves a usable answer. Writing merges the properties into the existing
 * EXIF, builds new image bytes in memory and reads those back to check that the tags arrived.
 * Exiv2 reports errors by throwing; the public functions turn them into an empty optional, an
 * Error or orientation 1.
 */
#include "platform/graphics/ImageMetadata.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <vector>

// Exiv2 0.27 still declares std::auto_ptr in its interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/PngCodec.h"
#include "platform/graphics/ImageSource.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace platform::graphics {

using foundation::Array;
using foundation::Dictionary;
using foundation::Value;

namespace {

// How a property is stored in the file and shown in the dictionary.
enum class Kind {
    Text,         // ASCII text
    Integer,      // one short or long
    Real,         // one rational shown as a number
    IntegerList,  // several shorts or bytes, shown as an array of numbers
    Version,      // four ASCII digits "0221" shown as [2, 2, 1]
    Comment,      // a user comment with its character-set header
    Degrees,      // three rationals (degrees, minutes, seconds) shown as degrees
    Time,         // three rationals (hours, minutes, seconds) shown as "HH:mm:ss.SS"
};

// One row of the mapping. The dictionary key and the tag name can differ, as FocalLenIn35mmFilm
// and FocalLengthIn35mmFilm do, so neither can be derived from the other.
struct Property {
    const char* group;  // the sub-dictionary key
    const char* key;    // the key inside it
    const char* tag;    // the Exiv2 key
    Kind kind;
};

// propertiesFromExif() looks up each row's tag and applyProperties() each row's key. A tag without
// a row is not shown when reading, but a normal merge keeps it, since that starts from the file's
// own EXIF. The kind has to suit the tag's type: setTag() parses the text as the type Exiv2 gives
// the tag, except for text and comments.
constexpr Property kProperties[] = {
    {kImagePropertyTIFFDictionary, "Make", "Exif.Image.Make", Kind::Text},
    {kImagePropertyTIFFDictionary, "Model", "Exif.Image.Model", Kind::Text},
    {kImagePropertyTIFFDictionary, "Software", "Exif.Image.Software", Kind::Text},
    {kImagePropertyTIFFDictionary, "DateTime", "Exif.Image.DateTime", Kind::Text},
    {kImagePropertyTIFFDictionary, "Orientation", "Exif.Image.Orientation", Kind::Integer},
    {kImagePropertyTIFFDictionary, "ImageDescription", "Exif.Image.ImageDescription", Kind::Text},
    {kImagePropertyTIFFDictionary, "Artist", "Exif.Image.Artist", Kind::Text},
    {kImagePropertyTIFFDictionary, "Copyright", "Exif.Image.Copyright", Kind::Text},
    {kImagePropertyTIFFDictionary, "XResolution", "Exif.Image.XResolution", Kind::Real},
    {kImagePropertyTIFFDictionary, "YResolution", "Exif.Image.YResolution", Kind::Real},
    {kImagePropertyTIFFDictionary, "ResolutionUnit", "Exif.Image.ResolutionUnit", Kind::Integer},
    {kImagePropertyTIFFDictionary, "YCbCrPositioning", "Exif.Image.YCbCrPositioning", Kind::Integer},
    {kImagePropertyExifDictionary, "DateTimeOriginal", "Exif.Photo.DateTimeOriginal", Kind::Text},
    {kImagePropertyExifDictionary, "DateTimeDigitized", "Exif.Photo.DateTimeDigitized", Kind::Text},
    {kImagePropertyExifDictionary, "SubsecTimeOriginal", "Exif.Photo.SubSecTimeOriginal", Kind::Text},
    {kImagePropertyExifDictionary, "SubsecTimeDigitized", "Exif.Photo.SubSecTimeDigitized", Kind::Text},
    {kImagePropertyExifDictionary, "PixelXDimension", "Exif.Photo.PixelXDimension", Kind::Integer},
    {kImagePropertyExifDictionary, "PixelYDimension", "Exif.Photo.PixelYDimension", Kind::Integer},
    {kImagePropertyExifDictionary, "ExifVersion", "Exif.Photo.ExifVersion", Kind::Version},
    {kImagePropertyExifDictionary, "FlashPixVersion", "Exif.Photo.FlashpixVersion", Kind::Version},
    {kImagePropertyExifDictionary, "ComponentsConfiguration", "Exif.Photo.ComponentsConfiguration", Kind::IntegerList},
    {kImagePropertyExifDictionary, "ExposureTime", "Exif.Photo.ExposureTime", Kind::Real},
    {kImagePropertyExifDictionary, "FNumber", "Exif.Photo.FNumber", Kind::Real},
    {kImagePropertyExifDictionary, "ExposureProgram", "Exif.Photo.ExposureProgram", Kind::Integer},
    {kImagePropertyExifDictionary, "ISOSpeedRatings", "Exif.Photo.ISOSpeedRatings", Kind::IntegerList},
    {kImagePropertyExifDictionary, "ShutterSpeedValue", "Exif.Photo.ShutterSpeedValue", Kind::Real},
    {kImagePropertyExifDictionary, "ApertureValue", "Exif.Photo.ApertureValue", Kind::Real},
    {kImagePropertyExifDictionary, "BrightnessValue", "Exif.Photo.BrightnessValue", Kind::Real},
    {kImagePropertyExifDictionary, "ExposureBiasValue", "Exif.Photo.ExposureBiasValue", Kind::Real},
    {kImagePropertyExifDictionary, "MeteringMode", "Exif.Photo.MeteringMode", Kind::Integer},
    {kImagePropertyExifDictionary, "Flash", "Exif.Photo.Flash", Kind::Integer},
    {kImagePropertyExifDictionary, "FocalLength", "Exif.Photo.FocalLength", Kind::Real},
    {kImagePropertyExifDictionary, "FocalLenIn35mmFilm", "Exif.Photo.FocalLengthIn35mmFilm", Kind::Integer},
    {kImagePropertyExifDictionary, "ExposureMode", "Exif.Photo.ExposureMode", Kind::Integer},
    {kImagePropertyExifDictionary, "WhiteBalance", "Exif.Photo.WhiteBalance", Kind::Integer},
    {kImagePropertyExifDictionary, "ColorSpace", "Exif.Photo.ColorSpace", Kind::Integer},
    {kImagePropertyExifDictionary, "SensingMethod", "Exif.Photo.SensingMethod", Kind::Integer},
    {kImagePropertyExifDictionary, "SceneCaptureType", "Exif.Photo.SceneCaptureType", Kind::Integer},
    {kImagePropertyExifDictionary, "DigitalZoomRatio", "Exif.Photo.DigitalZoomRatio", Kind::Real},
    {kImagePropertyExifDictionary, "LensMake", "Exif.Photo.LensMake", Kind::Text},
    {kImagePropertyExifDictionary, "LensModel", "Exif.Photo.LensModel", Kind::Text},
    {kImagePropertyExifDictionary, "UserComment", "Exif.Photo.UserComment", Kind::Comment},
    {kImagePropertyGPSDictionary, "GPSVersion", "Exif.GPSInfo.GPSVersionID", Kind::IntegerList},
    {kImagePropertyGPSDictionary, "LatitudeRef", "Exif.GPSInfo.GPSLatitudeRef", Kind::Text},
    {kImagePropertyGPSDictionary, "Latitude", "Exif.GPSInfo.GPSLatitude", Kind::Degrees},
    {kImagePropertyGPSDictionary, "LongitudeRef", "Exif.GPSInfo.GPSLongitudeRef", Kind::Text},
    {kImagePropertyGPSDictionary, "Longitude", "Exif.GPSInfo.GPSLongitude", Kind::Degrees},
    {kImagePropertyGPSDictionary, "AltitudeRef", "Exif.GPSInfo.GPSAltitudeRef", Kind::Integer},
    {kImagePropertyGPSDictionary, "Altitude", "Exif.GPSInfo.GPSAltitude", Kind::Real},
    {kImagePropertyGPSDictionary, "TimeStamp", "Exif.GPSInfo.GPSTimeStamp", Kind::Time},
    {kImagePropertyGPSDictionary, "DateStamp", "Exif.GPSInfo.GPSDateStamp", Kind::Text},
    {kImagePropertyGPSDictionary, "Speed", "Exif.GPSInfo.GPSSpeed", Kind::Real},
    {kImagePropertyGPSDictionary, "SpeedRef", "Exif.GPSInfo.GPSSpeedRef", Kind::Text},
    {kImagePropertyGPSDictionary, "ImgDirection", "Exif.GPSInfo.GPSImgDirection", Kind::Real},
    {kImagePropertyGPSDictionary, "ImgDirectionRef", "Exif.GPSInfo.GPSImgDirectionRef", Kind::Text},
    {kImagePropertyGPSDictionary, "DOP", "Exif.GPSInfo.GPSDOP", Kind::Real},
};

void prepareExiv2() {
    // call_once makes concurrent first callers wait until the set-up is complete. Setting up
    // Exiv2's XMP parser is not thread-safe by itself, so the public functions that open an image
    // come through here first.
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

// ---- Reading -------------------------------------------------------------------------------

double rationalToDouble(const Exiv2::Rational& r) {
    // A zero denominator reads as 0 instead of giving infinity or NaN.
    return r.second == 0 ? 0.0 : static_cast<double>(r.first) / r.second;
}

// Strips NUL and blank padding from the end only; text made of nothing but padding becomes an
// empty string.
std::string trimmedText(std::string text) {
    while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.pop_back();
    return text;
}

// Turns one tag into its dictionary form. An answer of nullopt makes propertiesFromExif() leave
// the key out.
std::optional<Value> readValue(const Exiv2::Exifdatum& datum, Kind kind) {
    const Exiv2::Value& v = datum.value();
    long count = datum.count();
    // Several cases below read component 0 without a check of their own, so an empty value has to
    // stop here.
    if (count <= 0) return std::nullopt;
    switch (kind) {
    case Kind::Text:
        return Value(trimmedText(datum.toString()));
    case Kind::Integer:
        return Value(static_cast<long long>(v.toLong(0)));
    case Kind::Real:
        return Value(rationalToDouble(v.toRational(0)));
    case Kind::IntegerList: {
        Array list;
        // A single component still gives an array: one ISO value of 100 reads as [100].
        for (long i = 0; i < count; ++i) list.emplace_back(static_cast<long long>(v.toLong(i)));
        return Value(std::move(list));
    }
    case Kind::Version: {
        // Four digit bytes: "0221" reads [2, 2, 1]; trailing zero digits after the minor one drop.
        std::string digits;
        for (long i = 0; i < count && i < 4; ++i) digits.push_back(static_cast<char>(v.toLong(i)));
        // Fewer than four bytes cannot be split into major, minor and micro digits, so the key is
        // left out.
        if (digits.size() != 4) return std::nullopt;
        Array list;
        // The first two digits form one number: "0221" starts with 0 * 10 + 2 = 2, and "1000"
        // reads as [10, 0].
        list.emplace_back((digits[0] - '0') * 10 + (digits[1] - '0'));
        list.emplace_back(digits[2] - '0');
        if (digits[3] != '0') list.emplace_back(digits[3] - '0');
        return Value(std::move(list));
    }
    case Kind::Comment: {
        // comment() gives the text without its character-set header; a value of another type falls
        // back to its plain text form.
        auto* comment = dynamic_cast<const Exiv2::CommentValue*>(&v);
        return Value(trimmedText(comment ? comment->comment() : datum.toString()));
    }
    case Kind::Degrees: {
        if (count < 3) return std::nullopt;
        // The values 40/1, 26/1 and 4614/100 give 40 + 26/60 + 46.14/3600, about 40.44615. The
        // result carries no hemisphere; that stays in the separate LatitudeRef and LongitudeRef
        // keys.
        return Value(rationalToDouble(v.toRational(0)) + rationalToDouble(v.toRational(1)) / 60.0 +
                     rationalToDouble(v.toRational(2)) / 3600.0);
    }
    case Kind::Time: {
        if (count < 3) return std::nullopt;
        char text[32];
        // "%05.2f" pads the seconds to five characters with the point counted, so 9, 5 and 7.5
        // give "09:05:07.50". The casts cut off fractions of hours and minutes.
        std::snprintf(text, sizeof text, "%02d:%02d:%05.2f", static_cast<int>(rationalToDouble(v.toRational(0))),
                      static_cast<int>(rationalToDouble(v.toRational(1))), rationalToDouble(v.toRational(2)));
        return Value(std::string(text));
    }
    }
    return std::nullopt;
}

Dictionary propertiesFromExif(const Exiv2::ExifData& exif) {
    Dictionary result;
    for (const Property& p : kProperties) {
        auto it = exif.findKey(Exiv2::ExifKey(p.tag));
        if (it == exif.end()) continue;
        std::optional<Value> value = readValue(*it, p.kind);
        if (!value) continue;
        // The group is created only once a value for it has been read, so a file without GPS tags
        // gets no GPS dictionary at all.
        Value& group = result[p.group];
        if (!group.isDictionary()) group = Value(Dictionary{});
        (*group.asDictionary())[p.key] = std::move(*value);
    }
    if (auto it = result.find(kImagePropertyTIFFDictionary); it != result.end()) {
        const Value& orientation = it->second[kImagePropertyOrientation];
        // Shown a second time at the top level, where callers can find it without opening the TIFF
        // group; applyProperties() accepts it in both places too.
        if (!orientation.isNull()) result[kImagePropertyOrientation] = orientation;
    }
    return result;
}

// ---- Writing -------------------------------------------------------------------------------

// The closest fraction with a denominator up to maxDenominator (continued fractions), so that
// 1/60 s is written as 1/60 and not as 16667/1000000.
std::pair<long long, long long> bestFraction(double x, long long maxDenominator) {
    bool negative = x < 0;
    x = std::fabs(x);
    // h1/k1 is the current fraction and h0/k0 the one before it; each round combines them with the
    // next whole part. For 0.75 the whole parts 0, 1 and 3 give 0/1, then 1/1, then (3 * 1 + 0)/(3
    // * 1 + 1) = 3/4.
    long long h0 = 0, h1 = 1, k0 = 1, k1 = 0;
    double rest = x;
    for (int i = 0; i < 64; ++i) {
        double a = std::floor(rest);
        long long ai = static_cast<long long>(a);
        long long h2 = ai * h1 + h0, k2 = ai * k1 + k0;
        // 0x7FFFFFFF is the largest signed 32-bit number, which is the limit for either half of a
        // signed EXIF rational. The break comes before the shift, so a step over a limit leaves h1
        // and k1 as the previous round set them.
        if (k2 > maxDenominator || h2 > 0x7FFFFFFFLL) break;
        h0 = h1; h1 = h2; k0 = k1; k1 = k2;
        // The tolerance is relative above 1 and absolute below it. Without this stop, the rounding
        // noise of a double would be expanded into further terms and turn a short fraction into a
        // long one.
        if (std::fabs(static_cast<double>(h1) / k1 - x) <= 1e-12 * std::max(1.0, x)) break;
        double frac = rest - a;
        // A remainder this small is treated as none; dividing by it would give a huge or infinite
        // next term.
        if (frac < 1e-15) break;
        rest = 1.0 / frac;
    }
    if (k1 == 0) return {negative ? -h1 : h1, 1};
    return {negative ? -h1 : h1, k1};
}

std::string rationalText(double x) {
    // The denominator may go up to one million. An f-number of 2.8 becomes "14/5".
    auto [n, d] = bestFraction(x, 1000000);
    return std::to_string(n) + "/" + std::to_string(d);
}

// Exiv2's text form of a value of the kind, or nullopt when the dictionary value does not fit.
std::optional<std::string> textForValue(const Value& value, Kind kind) {
    switch (kind) {
    case Kind::Text:
    case Kind::Comment:
        if (value.isString()) return value.stringValue();
        if (value.isNumber()) return value.stringValue();
        return std::nullopt;
    case Kind::Integer:
        // Strings are let through as well and converted by Value, so a number held as text can
        // still be written.
        if (!value.isNumber() && !value.isString()) return std::nullopt;
        return std::to_string(value.integerValue());
    case Kind::Real:
        if (!value.isNumber() && !value.isString()) return std::nullopt;
        return rationalText(value.doubleValue());
    case Kind::IntegerList: {
        std::string text;
        if (value.isArray()) {
            for (const Value& item : *value.asArray()) {
                // Exiv2 parses a value of several components from text with blanks between them.
                if (!text.empty()) text += ' ';
                text += std::to_string(item.integerValue());
            }
        } else if (value.isNumber()) {
            text = std::to_string(value.integerValue());
        }
        // An empty array, or a value that is neither array nor number, counts as not fitting, so
        // setTag() leaves the existing tag alone.
        if (text.empty()) return std::nullopt;
        return text;
    }
    case Kind::Version: {
        if (!value.isArray() || value.count() == 0) return std::nullopt;
        long long major = value.at(0).integerValue();
        long long minor = value.at(1).integerValue();
        long long micro = value.at(2).integerValue();
        char digits[16];
        // The remainders hold the output to exactly four digits, two for major and one each for
        // minor and micro: [2, 2, 1] prints as "0221".
        std::snprintf(digits, sizeof digits, "%02d%d%d", static_cast<int>(std::llabs(major) % 100),
                      static_cast<int>(std::llabs(minor) % 10), static_cast<int>(std::llabs(micro) % 10));
        std::string text;
        for (int i = 0; i < 4; ++i) {
            if (i) text += ' ';
            // Exiv2's text form for raw bytes lists their numeric values, so the characters of
            // "0221" go out as "48 50 50 49".
            text += std::to_string(static_cast<int>(digits[i]));
        }
        return text;
    }
    case Kind::Degrees: {
        if (!value.isNumber() && !value.isString()) return std::nullopt;
        // The sign is dropped because the stored rationals hold only the size of the angle.
        // Nothing here derives the hemisphere from it, so a caller has to supply LatitudeRef or
        // LongitudeRef as well.
        double deg = std::fabs(value.doubleValue());
        double whole = std::floor(deg);
        double minutes = std::floor((deg - whole) * 60.0);
        double seconds = ((deg - whole) * 60.0 - minutes) * 60.0;
        // Seconds keep four decimals. For 40.44615 the whole part is 40, the minutes are
        // floor(26.769) = 26 and the seconds 0.769 * 60 = 46.14, written as 461400/10000.
        long long secondsScaled = std::llround(seconds * 10000.0);
        return std::to_string(static_cast<long long>(whole)) + "/1 " + std::to_string(static_cast<long long>(minutes)) +
               "/1 " + std::to_string(secondsScaled) + "/10000";
    }
    case Kind::Time: {
        if (!value.isString()) return std::nullopt;
        int h = 0, m = 0;
        double s = 0;
        // Hours and minutes are enough, and missing seconds stay 0. "09:05:07.5" becomes "9/1 5/1
        // 750/100".
        if (std::sscanf(value.stringValue().c_str(), "%d:%d:%lf", &h, &m, &s) < 2) return std::nullopt;
        return std::to_string(h) + "/1 " + std::to_string(m) + "/1 " + std::to_string(std::llround(s * 100)) + "/100";
    }
    }
    return std::nullopt;
}

// Asks Exiv2's own tag table for the type, so kProperties need not repeat whether a number is a
// short, a long or a signed or unsigned rational.
Exiv2::TypeId typeForTag(const Property& p) {
    Exiv2::ExifKey key(p.tag);
    return key.defaultTypeId();
}

// Answers whether the tag was set (a null value removes it; a value of the wrong kind is skipped).
bool setTag(Exiv2::ExifData& exif, const Property& p, const Value& value) {
    Exiv2::ExifKey key(p.tag);
    auto existing = exif.findKey(key);
    if (value.isNull()) {
        if (existing != exif.end()) exif.erase(existing);
        return false;
    }
    std::optional<std::string> text = textForValue(value, p.kind);
    // A value that does not fit its kind leaves the tag already in the file untouched, and so does
    // text that fails to parse below.
    if (!text) return false;
    Exiv2::TypeId type = typeForTag(p);
    // Comments and text get a fixed type whatever the tag table names, so that read() takes the
    // string as text and not as a list of numbers.
    if (p.kind == Kind::Comment) type = Exiv2::comment;
    if (p.kind == Kind::Text) type = Exiv2::asciiString;
    Exiv2::Value::AutoPtr v = Exiv2::Value::create(type);
    if (v->read(*text) != 0) return false;
    // The old entry goes only after the new text has parsed. It has to go, because add() appends
    // without looking for duplicates and the tag would then be present twice. add() stores its own
    // copy, so `v` may free its value on return.
    if (existing != exif.end()) exif.erase(existing);
    exif.add(key, v.get());
    return true;
}

// Merges the properties into `exif`; answers the keys of the tags it set.
std::vector<std::string> applyProperties(Exiv2::ExifData& exif, const Dictionary& properties) {
    std::vector<std::string> set;
    for (const Property& p : kProperties) {
        auto group = properties.find(p.group);
        // An absent group, or one that is not a dictionary, changes nothing; tags are removed only
        // through an explicit null under their key.
        if (group == properties.end() || !group->second.isDictionary()) continue;
        const Dictionary& dict = *group->second.asDictionary();
        auto item = dict.find(p.key);
        if (item == dict.end()) continue;
        if (setTag(exif, p, item->second)) set.emplace_back(p.tag);
    }
    // Handled after the table, so the top-level orientation wins over the one in the TIFF group
    // when both are given. The tag may then appear twice in `set`, which does not disturb the
    // presence check in carriesTags().
    if (auto orientation = properties.find(kImagePropertyOrientation); orientation != properties.end()) {
        static const Property kOrientation{kImagePropertyTIFFDictionary, "Orientation", "Exif.Image.Orientation",
                                           Kind::Integer};
        if (setTag(exif, kOrientation, orientation->second)) set.emplace_back(kOrientation.tag);
    }
    return set;
}

// The facts that come from the pixels rather than from the metadata.
void addPixelFacts(Dictionary& result, const std::uint8_t* data, std::size_t size) {
    // Adds nothing when neither codec recognises the data; read() relies on that to detect an
    // unreadable image.
    if (auto jpeg = JpegCodec::readInfo(data, size)) {
        result[kImagePropertyPixelWidth] = jpeg->width;
        result[kImagePropertyPixelHeight] = jpeg->height;
        // One component means gray and four mean CMYK; any other count, such as the usual three,
        // is reported as RGB.
        result[kImagePropertyColorModel] = jpeg->components == 1 ? "Gray" : (jpeg->components == 4 ? "CMYK" : "RGB");
        result[kImagePropertyDepth] = 8;
    } else if (auto png = PngCodec::readInfo(data, size)) {
        result[kImagePropertyPixelWidth] = png->width;
        result[kImagePropertyPixelHeight] = png->height;
        result[kImagePropertyColorModel] = "RGB";
        result[kImagePropertyDepth] = 8;
        result[kImagePropertyHasAlpha] = png->hasAlpha;
    }
}

}  // namespace

std::string exifSubsecTime(foundation::Date date) {
    // floor() rounds towards the past, so times before 1970 also split into a whole second and a
    // positive rest: -0.25 s is -250 ms and gives "750", counted from second -1.
    const auto millis = static_cast<long long>(std::floor(date.timeIntervalSince1970() * 1000.0));
    // The % operator keeps the sign of a negative number, hence the added 1000: -250 becomes 750,
    // while 500 becomes 1500 and then 500 again. The result lies within 0 to 999 and fits the
    // three digits plus terminator of `text`.
    const long long part = ((millis % 1000) + 1000) % 1000;
    char text[4];
    std::snprintf(text, sizeof text, "%03lld", part);
    return text;
}

// Reads the digits as decimals after the point, so their position matters: "5" is 0.5, "05" is
// 0.05 and "500" is 0.5 again. Blanks around the digits are ignored.
std::optional<double> exifSubsecFraction(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    double fraction = 0;
    double scale = 0.1;
    for (char c : text) {
        // One character that is not a digit, even a blank between digits, rejects the whole text
        // instead of giving a partial fraction.
        if (c < '0' || c > '9') return std::nullopt;
        fraction += (c - '0') * scale;
        scale /= 10;
    }
    return fraction;
}

std::optional<Dictionary> ImageMetadata::read(const std::uint8_t* data, std::size_t size) {
    if (!data || size == 0) return std::nullopt;
    prepareExiv2();
    Dictionary result;
    addPixelFacts(result, data, size);
    // An empty result means that neither codec could read the image, so Exiv2 is not tried at all.
    if (result.empty()) {
        foundation::log("Image metadata: data is not a readable JPEG or PNG image");
        return std::nullopt;
    }
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(data, static_cast<long>(size));
        if (image.get()) {
            image->readMetadata();
            Dictionary fromExif = propertiesFromExif(image->exifData());
            for (auto& [key, value] : fromExif) result[key] = std::move(value);
        }
    } catch (const std::exception& e) {
        // The pixels are readable; the metadata is not. The facts above still hold.
        foundation::log(std::string("Image metadata: cannot read the metadata: ") + e.what());
    }
    return result;
}

std::optional<Dictionary> ImageMetadata::readFile(const std::filesystem::path& path) {
    auto bytes = ImageSource::readImageFile(path, "Image metadata");
    if (!bytes) return std::nullopt;
    return read(bytes->data(), bytes->size());
}

// Reads just the orientation tag, without building dictionaries. The answer is within 1 to 8, and
// 1, the EXIF value for an upright image, also stands for missing data, a missing tag and
// unreadable metadata.
int ImageMetadata::orientation(const std::uint8_t* data, std::size_t size) {
    if (!data || size == 0) return 1;
    prepareExiv2();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(data, static_cast<long>(size));
        if (!image.get()) return 1;
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (it == exif.end() || it->count() == 0) return 1;
        long value = it->toLong(0);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    } catch (const std::exception&) {
        return 1;
    }
}

namespace {

// The image's bytes with `exif` as its EXIF; throws Exiv2's errors.
foundation::Data withExif(const foundation::Data& imageData, const Exiv2::ExifData& exif) {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(imageData.data(), static_cast<long>(imageData.size()));
    if (!image.get()) throw Exiv2::Error(Exiv2::kerMemoryContainsUnknownImageType);
    // Needed although only the EXIF changes: writeMetadata() writes what the image object holds,
    // so XMP, IPTC and comments that were not read first would be dropped from the output.
    image->readMetadata();
    image->setExifData(exif);
    // The image was opened from memory, so this rewrites Exiv2's own buffer, and `imageData` keeps
    // its old bytes.
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.open();
    long size = io.size();
    // A negative size, Exiv2's sign of an error, would turn into a huge number in the cast, so it
    // is raised to 0. The comparison with `got` below then still throws, since 0 differs from the
    // negative size.
    foundation::Data out(static_cast<std::size_t>(std::max(size, 0L)));
    io.seek(0, Exiv2::BasicIo::beg);
    long got = size > 0 ? io.read(out.data(), size) : 0;
    io.close();
    if (got != size) throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
    return out;
}

// Whether every one of `keys` is among the EXIF tags of the image's bytes.
bool carriesTags(const foundation::Data& imageData, const std::vector<std::string>& keys) {
    // With no tags set, for instance when the properties only remove some, there is nothing to
    // look for and the image need not be parsed again.
    if (keys.empty()) return true;
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(imageData.data(), static_cast<long>(imageData.size()));
    if (!image.get()) return false;
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    // Tests that the tags are present, not that they hold the values written.
    return std::all_of(keys.begin(), keys.end(),
                       [&](const std::string& key) { return exif.findKey(Exiv2::ExifKey(key)) != exif.end(); });
}

// The image's bytes with `properties` merged into its EXIF; throws Exiv2's errors, and throws when
// the written image does not carry the tags set.
foundation::Data mergedImage(const foundation::Data& imageData, const Dictionary& properties) {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(imageData.data(), static_cast<long>(imageData.size()));
    if (!image.get()) throw Exiv2::Error(Exiv2::kerMemoryContainsUnknownImageType);
    image->readMetadata();
    // Works on a copy of the file's EXIF, so tags that the properties do not mention are carried
    // over into the merged block.
    Exiv2::ExifData exif = image->exifData();
    const std::vector<std::string> set = applyProperties(exif, properties);
    foundation::Data merged = withExif(imageData, exif);
    if (carriesTags(merged, set)) return merged;
    // Exiv2 silently leaves out an EXIF block it cannot encode again (a damaged one read from the
    // image): the properties then go into a block of their own, rather than being lost while the
    // write reports success.
    Exiv2::ExifData fresh;
    applyProperties(fresh, properties);
    // This second attempt gives up the old EXIF: the output holds only tags that come from
    // `properties`.
    merged = withExif(imageData, fresh);
    // Checked against the tags set in the first attempt. If some are still missing, throwing keeps
    // the caller from taking an incomplete image for a finished one.
    if (!carriesTags(merged, set)) throw Exiv2::Error(Exiv2::kerImageWriteFailed);
    return merged;
}

}  // namespace

std::optional<foundation::Data> ImageMetadata::write(const foundation::Data& imageData, const Dictionary& properties) {
    // Empty input answers nullopt without a log line, while failures further down are logged.
    if (imageData.empty()) return std::nullopt;
    prepareExiv2();
    try {
        return mergedImage(imageData, properties);
    } catch (const std::exception& e) {
        foundation::log(std::string("Image metadata: cannot write the metadata: ") + e.what());
        return std::nullopt;
    }
}

// Here nullopt means success and a value describes the failure, the reverse of write(), where
// nullopt is the failure.
std::optional<foundation::Error> ImageMetadata::writeFile(const std::filesystem::path& path, const Dictionary& properties) {
    prepareExiv2();
    // Exiv2 rewrites a file in place, so a process killed during the write would leave half a
    // photo: the merge happens in memory and the result replaces the file in one rename.
    const auto fail = [&](const std::string& reason) {
        // The same message goes into the log and into the returned error, so the two can be
        // matched.
        std::string message = "cannot write the metadata of " + path.string() + ": " + reason;
        foundation::log("Image metadata: " + message);
        return foundation::Error(foundation::kCocoaErrorDomain, 512,
                                 {{foundation::kLocalizedDescriptionKey, message},
                                  {foundation::kFilePathErrorKey, path.string()}});
    };
    const foundation::FileManager& files = foundation::FileManager::defaultManager();
    const auto original = files.contentsAtPath(path.string());
    if (!original) return fail("the file cannot be read");
    foundation::Data merged;
    try {
        // The file has not been touched at this point, so a failed merge leaves it as it was.
        merged = mergedImage(*original, properties);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    foundation::Error error;
    if (!files.writeDataAtomically(path.string(), merged, &error)) return fail(error.localizedDescription());
    return std::nullopt;
}

}  // namespace platform::graphics
