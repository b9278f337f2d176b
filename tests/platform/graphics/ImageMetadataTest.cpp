/*
 * Checks that camera metadata survives being written into a JPEG and read back, both through
 * ImageMetadata and through the external exiftool program. Most tests share one set of properties,
 * put it into an image either while encoding through ImageDestination or afterwards through
 * ImageMetadata, and then look up single values in the dictionary that is read. Orientation 6
 * serves as the quick probe for a successful write, because an image without the tag answers 1.
 * Failures are expected as empty results, a returned error and log lines, so several tests count
 * the captured lines.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <optional>
#include <sstream>

#include "platform/foundation/FileManager.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageDestination.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/ImageSource.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/PngCodec.h"
#include "support/TestSupport.h"

using namespace platform::graphics;
using platform::foundation::Array;
using platform::foundation::Data;
using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace {

// Encoded from the bitmap alone with no properties given, so the camera values found after a later
// insert come from that insert. The fill covers 30 of the 48 columns, which gives the picture an
// edge rather than one flat colour.
Data plainJpeg() {
    auto ctx = BitmapContext::create(48, 32);
    ctx->setFillColor(Color::rgb(0.2f, 0.6f, 0.9f));
    ctx->fillRect(Rect(0, 0, 30, 32));
    return *JpegCodec::encode(*ctx->makeImage(), 0.8f);
}

// Orientation stands at the top level while the other tags sit in their named groups, and the
// tests look them up by the same paths. The values cover the different kinds that must survive:
// integers, fractions, text, and arrays such as the three parts of ExifVersion.
Dictionary cameraProperties() {
    return {
        {"Orientation", 6},
        {"{Exif}", Dictionary{{"DateTimeOriginal", "2015:07:01 12:34:56"},
                              {"DateTimeDigitized", "2015:07:01 12:34:57"},
                              {"ExposureTime", 1.0 / 60},
                              {"FNumber", 2.2},
                              {"ISOSpeedRatings", Array{Value(100)}},
                              {"Flash", 16},
                              {"ExifVersion", Array{Value(2), Value(2), Value(1)}}}},
        {"{TIFF}", Dictionary{{"Make", "Snapora"}, {"Model", "Phone 6"}, {"Software", "8.4"},
                              {"DateTime", "2015:07:01 12:35:00"}}},
        {"{GPS}", Dictionary{{"Latitude", 35.6895}, {"LatitudeRef", "N"}, {"Longitude", 139.6917},
                             {"LongitudeRef", "E"}, {"Altitude", 40.5}, {"TimeStamp", "03:04:05.50"},
                             {"DateStamp", "2015:07:01"}}},
    };
}

// The bytes from the start-of-scan marker to the end: the compressed pixels.
Data scanData(const Data& jpeg) {
    // Starts after the two-byte marker that opens a JPEG. The bound i + 1 keeps the two-byte look
    // inside the buffer, also when it holds fewer than two bytes.
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return Data(jpeg.begin() + i, jpeg.end());
    }
    return {};
}

}  // namespace

TEST(ImageMetadataTest, WrittenPropertiesReadBackHereAndInExiftool) {
    auto destination = ImageDestination::createWithData(kUTTypeJPEG);
    auto ctx = BitmapContext::create(48, 32);
    destination->addImage(ctx->makeImage(), cameraProperties());
    ASSERT_TRUE(destination->finalize());
    const Data& jpeg = destination->data();

    auto read = ImageMetadata::read(jpeg.data(), jpeg.size());
    ASSERT_TRUE(read);
    Value p(*read);
    EXPECT_EQ(p["Orientation"].integerValue(), 6);
    // Orientation was supplied only at the top level, yet it must be reported in this group as
    // well.
    EXPECT_EQ(p["{TIFF}"]["Orientation"].integerValue(), 6);
    // The pixel sizes were never among the supplied properties; they have to come from the 48 x 32
    // image itself.
    EXPECT_EQ(p["PixelWidth"].integerValue(), 48);
    EXPECT_EQ(p["PixelHeight"].integerValue(), 32);
    EXPECT_EQ(p["{Exif}"]["DateTimeOriginal"].stringValue(), "2015:07:01 12:34:56");
    EXPECT_EQ(p["{Exif}"]["PixelYDimension"].integerValue(), 32);
    EXPECT_NEAR(p["{Exif}"]["ExposureTime"].doubleValue(), 1.0 / 60, 1e-9);
    EXPECT_NEAR(p["{Exif}"]["FNumber"].doubleValue(), 2.2, 1e-9);
    EXPECT_EQ(p["{Exif}"]["ISOSpeedRatings"], Value(Array{Value(100)}));
    EXPECT_EQ(p["{Exif}"]["ExifVersion"], Value(Array{Value(2), Value(2), Value(1)}));
    EXPECT_EQ(p["{TIFF}"]["Model"].stringValue(), "Phone 6");
    // EXIF holds a coordinate as degrees, minutes and seconds, here 35, 41 and 22.2, so the value
    // is converted both ways and gets a wider tolerance than the plain fractions.
    EXPECT_NEAR(p["{GPS}"]["Latitude"].doubleValue(), 35.6895, 1e-6);
    EXPECT_EQ(p["{GPS}"]["LongitudeRef"].stringValue(), "E");
    EXPECT_NEAR(p["{GPS}"]["Altitude"].doubleValue(), 40.5, 1e-9);
    EXPECT_EQ(p["{GPS}"]["TimeStamp"].stringValue(), "03:04:05.50");
    EXPECT_EQ(p["{GPS}"]["DateStamp"].stringValue(), "2015:07:01");

    // Someone else's reader sees the same facts.
    auto path = snapora::testing::makeTempDir("exif") / "photo.jpg";
    snapora::testing::writeFile(path, std::string(jpeg.begin(), jpeg.end()));
    // With -n the values are printed as plain numbers, and with -T they form one tab-separated row
    // in the order asked, with a dash for a missing tag. The indexes into f below follow this
    // order of tags.
    auto result = snapora::testing::runCommand(
        "exiftool -n -T -Make -Model -DateTimeOriginal -ExposureTime -FNumber -ISO -Orientation -GPSLatitude "
        "-GPSLatitudeRef -GPSLongitude -ExifImageWidth '" + path.string() + "'");
    ASSERT_EQ(result.status, 0) << result.output;
    std::istringstream fields(result.output);
    std::vector<std::string> f;
    // Splitting only at tabs leaves the line end attached to the last field, which is why the
    // width is parsed as a number below instead of being compared as text.
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    ASSERT_EQ(f.size(), 11u) << result.output;
    EXPECT_EQ(f[0], "Snapora");
    EXPECT_EQ(f[1], "Phone 6");
    EXPECT_EQ(f[2], "2015:07:01 12:34:56");
    EXPECT_NEAR(std::stod(f[3]), 1.0 / 60, 1e-6);
    EXPECT_NEAR(std::stod(f[4]), 2.2, 1e-6);
    EXPECT_EQ(f[5], "100");
    EXPECT_EQ(f[6], "6");
    EXPECT_NEAR(std::stod(f[7]), 35.6895, 1e-5);
    EXPECT_EQ(f[8], "N");
    EXPECT_NEAR(std::stod(f[9]), 139.6917, 1e-5);
    EXPECT_EQ(std::stoi(f[10]), 48);
}

TEST(ImageMetadataTest, FractionsOfASecondGoWithTheWholeSecondDates) {
    using platform::foundation::Date;
    // The sub-second text of a date is its truncated milliseconds, before and after 1970 alike.
    struct Written {
        double since1970;
        const char* text;
    } written[] = {{1457067967.0, "000"}, {1457067967.0421, "042"}, {1457067967.9999, "999"}, {-0.25, "750"}};
    // Truncating keeps 0.9999 at "999", where rounding would spill into the next second. A time of
    // -0.25 lies 0.75 after the whole second -1, hence "750".
    for (const auto& w : written) EXPECT_EQ(exifSubsecTime(Date::withTimeIntervalSince1970(w.since1970)), w.text) << w.since1970;

    // Read back, the digits follow an implied decimal point.
    struct Read {
        const char* text;
        std::optional<double> fraction;
    } read[] = {{"042", 0.042}, {"4", 0.4}, {"40", 0.4}, {"999 ", 0.999}, {" 5", 0.5},
                {"", std::nullopt}, {"   ", std::nullopt}, {"-1", std::nullopt}, {"1.5", std::nullopt}};
    for (const auto& r : read) {
        // The digits count from the left, so "4" and "40" both mean 0.4 while "042" means 0.042.
        // Spaces around the digits are ignored; blanks alone, a sign or a point give no value.
        auto fraction = exifSubsecFraction(r.text);
        ASSERT_EQ(fraction.has_value(), r.fraction.has_value()) << '"' << r.text << '"';
        if (fraction) { EXPECT_NEAR(*fraction, *r.fraction, 1e-12) << '"' << r.text << '"'; }
    }

    // Written into a photo beside the dates, another reader finds them, and warns of nothing it
    // would not warn of in the same photo without them.
    auto writePhoto = [](const std::string& name, bool withFractions) {
        Dictionary properties = cameraProperties();
        Dictionary exif = *properties["{Exif}"].asDictionary();
        if (withFractions) {
            exif[kImagePropertyExifSubsecTimeOriginal] = "042";
            exif[kImagePropertyExifSubsecTimeDigitized] = "042";
        }
        // The group was taken out into its own variable, so it must be stored back for the added
        // keys to reach the photo.
        properties["{Exif}"] = exif;
        auto destination = ImageDestination::createWithData(kUTTypeJPEG);
        destination->addImage(BitmapContext::create(48, 32)->makeImage(), properties);
        // A fatal ASSERT returns without a value and would not compile in this lambda, which
        // returns a path.
        EXPECT_TRUE(destination->finalize());
        auto path = snapora::testing::makeTempDir("subsec") / name;
        snapora::testing::writeFile(path, std::string(destination->data().begin(), destination->data().end()));
        return path;
    };
    const auto path = writePhoto("photo.jpg", true);
    auto p = Value(*ImageMetadata::readFile(path));
    EXPECT_EQ(p["{Exif}"][kImagePropertyExifSubsecTimeOriginal].stringValue(), "042");
    EXPECT_EQ(p["{Exif}"][kImagePropertyExifSubsecTimeDigitized].stringValue(), "042");
    // Three -s options print bare values, one to a line. The last tag is one exiftool composes
    // itself from the date and the fraction, so 12:34:56 and "042" must join as 12:34:56.042.
    auto tags = snapora::testing::runCommand("exiftool -s -s -s -SubSecTimeOriginal -SubSecTimeDigitized "
                                             "-SubSecDateTimeOriginal '" + path.string() + "'");
    ASSERT_EQ(tags.status, 0) << tags.output;
    EXPECT_EQ(tags.output, "042\n042\n2015:07:01 12:34:56.042\n");
    auto validate = [](const std::filesystem::path& file) {
        return snapora::testing::runCommand("exiftool -s -s -s -validate -warning -a '" + file.string() + "'").output;
    };
    EXPECT_EQ(validate(path), validate(writePhoto("plain.jpg", false)));
}

TEST(ImageMetadataTest, InsertingIntoAFileKeepsItsCompressedPixels) {
    Data original = plainJpeg();
    auto path = snapora::testing::makeTempDir("insert") / "photo.jpg";
    snapora::testing::writeFile(path, std::string(original.begin(), original.end()));

    // The file is replaced whole, never rewritten in place (a kill during a write would leave half
    // a photo): a second link to the old file keeps the old bytes.
    const auto link = path.parent_path() / "before.jpg";
    std::filesystem::create_hard_link(path, link);
    // The returned value is an error, so an empty one means the write succeeded.
    EXPECT_FALSE(ImageMetadata::writeFile(path, cameraProperties()));
    EXPECT_EQ(snapora::testing::readFile(link), std::string(original.begin(), original.end()));
    std::string written = snapora::testing::readFile(path);
    Data after(written.begin(), written.end());
    EXPECT_GT(after.size(), original.size());
    // Equal bytes from the scan onward show that the picture was not decoded and compressed again,
    // which would lose quality.
    EXPECT_EQ(scanData(after), scanData(original));
    auto read = ImageMetadata::readFile(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(Value(*read)["{TIFF}"]["Make"].stringValue(), "Snapora");
    EXPECT_EQ(ImageMetadata::orientation(after.data(), after.size()), 6);

    // A second write merges: a null value removes its tag, the rest stays.
    EXPECT_FALSE(ImageMetadata::writeFile(path, {{"{TIFF}", Dictionary{{"Model", nullptr}, {"Software", "9.0"}}}}));
    Value merged(*ImageMetadata::readFile(path));
    EXPECT_EQ(merged["{TIFF}"]["Make"].stringValue(), "Snapora");
    EXPECT_TRUE(merged["{TIFF}"]["Model"].isNull());
    EXPECT_EQ(merged["{TIFF}"]["Software"].stringValue(), "9.0");
}

TEST(ImageMetadataTest, MissingOrUnreadableMetadataIsReportedNotThrown) {
    // A file without EXIF has only the facts of its pixels.
    auto png = *PngCodec::encode(*Bitmap::createFilled(3, 2, 0x80FF0000u));
    Value facts(*ImageMetadata::read(png.data(), png.size()));
    EXPECT_EQ(facts["PixelWidth"].integerValue(), 3);
    EXPECT_TRUE(facts["HasAlpha"].boolValue());
    EXPECT_TRUE(facts["{Exif}"].isNull());
    EXPECT_TRUE(facts["Orientation"].isNull());
    // The dictionary leaves the key out, but this shortcut falls back to 1, the upright
    // orientation.
    EXPECT_EQ(ImageMetadata::orientation(png.data(), png.size()), 1);

    // Capturing starts after the successful PNG reads, so the final count of three covers just the
    // failing read, write and writeFile.
    snapora::testing::LogCapture log;
    Data garbage(100, 0x42);
    EXPECT_FALSE(ImageMetadata::read(garbage.data(), garbage.size()));
    EXPECT_FALSE(ImageMetadata::write(garbage, cameraProperties()));
    auto error = ImageMetadata::writeFile(snapora::testing::testHome() / "missing.jpg", cameraProperties());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 512);
    EXPECT_EQ(log.lines().size(), 3u);
}

TEST(ImageMetadataTest, AWriteWhoseResultLacksThePropertiesIsReportedAsFailed) {
    // Exiv2 rewrites this damaged JPEG (found by fuzzing) without any EXIF block and no error.
    const auto damaged = platform::foundation::FileManager::defaultManager().contentsAtPath(
        snapora::testing::fixturePath("images/exif-dropped-on-write.jpg").string());
    ASSERT_TRUE(damaged);
    // The damaged file must be readable to begin with, so that a refusal below concerns the write
    // and not the input.
    ASSERT_TRUE(ImageMetadata::read(damaged->data(), damaged->size()));
    snapora::testing::LogCapture log;
    const auto written = ImageMetadata::write(*damaged, cameraProperties());
    // Either outcome is accepted: a result that really carries the orientation, or no result and
    // one log line. What may not happen is a returned image without the properties.
    if (written) {
        EXPECT_EQ(ImageMetadata::orientation(written->data(), written->size()), 6);
    } else {
        EXPECT_EQ(log.lines().size(), 1u);
    }
    // A sound image still takes every property.
    const auto plain = ImageMetadata::write(plainJpeg(), cameraProperties());
    // Guards against a check so strict that it would refuse good images too.
    ASSERT_TRUE(plain);
    EXPECT_EQ(ImageMetadata::orientation(plain->data(), plain->size()), 6);
}
