/*
 * Tests how the metadata helper fills the Exif, TIFF and GPS dictionaries that go with a photo. A
 * test usually hands source metadata to the helper, which keeps it until it is replaced or
 * cleared, then asks for metadata for a capture or an edited photo, or has the kept set restamped.
 * The location modes and the current place live in SPXSettings and must be set before that
 * request, because they decide the GPS part. Dates the helper takes from the clock are checked
 * against clock readings made around the call, or to within a few seconds.
 */
#include "foundation/SPXImageMetadataHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "platform/capture/SampleBuffer.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageMetadata.h"

namespace {

using platform::foundation::Date;
using platform::foundation::Dictionary;
using platform::foundation::Value;
using platform::graphics::Image;
using platform::graphics::ImageOrientation;

// Seconds between an EXIF date text and now (large when the text is no EXIF date).
double secondsFromNow(const Value& exifDate) {
    platform::foundation::DateFormatter formatter;
    // A fixed POSIX locale keeps the pattern independent of the region and calendar set on the
    // device.
    formatter.setLocale(platform::foundation::Locale("en_US_POSIX"));
    formatter.setDateFormat("yyyy:MM:dd HH:mm:ss");
    auto date = formatter.dateFromString(exifDate.stringValue());
    // A billion seconds is over 31 years, so an unreadable date fails a "less than 5" check
    // without an assertion of its own.
    return date ? std::fabs(date->timeIntervalSinceDate(Date::now())) : 1e9;
}

// The instant an EXIF dictionary's original date and its sub-second text give together.
std::optional<Date> instantOf(const Value& exif) {
    platform::foundation::DateFormatter formatter;
    formatter.setLocale(platform::foundation::Locale("en_US_POSIX"));
    formatter.setDateFormat("yyyy:MM:dd HH:mm:ss");
    auto date = formatter.dateFromString(exif["DateTimeOriginal"].stringValue());
    auto fraction = platform::graphics::exifSubsecFraction(exif["SubsecTimeOriginal"].stringValue());
    // Sub-second text is read as digits after the decimal point, so 7 ms has to be "007"; a bare
    // "7" would mean 700 ms. Asking for exactly three digits catches lost leading zeros.
    if (!date || !fraction || exif["SubsecTimeOriginal"].stringValue().size() != 3) return std::nullopt;
    // For example, 09:30:00 with "250" gives 09:30:00.250.
    return date->addingTimeInterval(*fraction);
}

// Expects the EXIF dictionary's original date, to the millisecond, between the two instants.
void expectTakenBetween(const Value& exif, Date before, Date after) {
    auto taken = instantOf(exif);
    ASSERT_TRUE(taken) << exif.description();
    // Cutting the time to whole milliseconds can put it just before the first reading: 10.0006 s
    // becomes 10.000 s, a difference of -0.0006. The upper bound needs no such slack, since
    // cutting never moves a time forward.
    EXPECT_GE(taken->timeIntervalSinceDate(before), -0.001);
    EXPECT_LE(taken->timeIntervalSinceDate(after), 0.0);
}

std::shared_ptr<Image> photo(ImageOrientation orientation = ImageOrientation::Up) {
    return Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(16, 8, 0xFF336699), 1, orientation);
}

// The two places have different coordinates, so a comparison tells whether the source's or the
// current one was used.
const Dictionary kSourceGPS{{"Latitude", 35.5}, {"LatitudeRef", "N"}, {"Longitude", 139.5}, {"LongitudeRef", "E"}};
const Dictionary kHereGPS{{"Latitude", 48.0}, {"LatitudeRef", "N"}, {"Longitude", 2.0}, {"LongitudeRef", "E"}};

// A library photo's metadata as the router keeps it.
Dictionary sourceMetadata() {
    // The original and digitized dates differ by a second and in their fractions, so a value
    // copied from the wrong field shows up.
    return Dictionary{{"{Exif}", Dictionary{{"ExifVersion", Value(platform::foundation::Array{2, 2, 1})},
                                            {"ExposureTime", 0.01},
                                            {"FNumber", 2.2},
                                            {"DateTimeOriginal", "2014:10:01 09:30:00"},
                                            {"DateTimeDigitized", "2014:10:01 09:30:01"},
                                            {"SubsecTimeOriginal", "250"},
                                            {"SubsecTimeDigitized", "750"}}},
                      {"{TIFF}", Dictionary{{"Artist", "someone"}}},
                      {"{GPS}", kSourceGPS}};
}

class SPXImageMetadataHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::foundation::DeviceProfile::resetForTesting();
        SPXUtility::resetForTesting();
    }
    // The test framework builds a new fixture object for each test, so metadata kept by one helper
    // never reaches the next test.
    std::shared_ptr<SPXImageMetadataHelper> helper = std::make_shared<SPXImageMetadataHelper>();
};

TEST_F(SPXImageMetadataHelperTest, ImageOrientationsMapToExifNumbers) {
    // The index is the image orientation's raw value and the entry its EXIF number: 2 gives 8 and
    // 3 gives 6. Values outside 0 to 7 fall back to 1.
    const unsigned long expected[] = {1, 3, 8, 6, 2, 4, 5, 7};
    for (long o = 0; o < 8; ++o) EXPECT_EQ(helper->metaDataOrientationWithImageOrientation(o), expected[o]) << o;
    EXPECT_EQ(helper->metaDataOrientationWithImageOrientation(-1), 1u);
    EXPECT_EQ(helper->metaDataOrientationWithImageOrientation(8), 1u);
}

TEST_F(SPXImageMetadataHelperTest, CaptureWithoutKeptMetadataGetsOneDateAndTheDevice) {
    const Date before = Date::now();
    auto metadata = helper->createNewImageMetadataWithImage_imageType(photo(ImageOrientation::Right),
                                                                      SPXImageMetadataTypeCapture);
    const Date after = Date::now();
    ASSERT_TRUE(metadata);
    Value m(*metadata);
    EXPECT_EQ(m["Orientation"].integerValue(), 6);
    EXPECT_EQ(m["{Exif}"].count(), 2u);  // the date and its milliseconds
    expectTakenBetween(m["{Exif}"], before, after);
    // Both fields must come from one clock reading; two readings could fall on either side of a
    // second.
    EXPECT_EQ(m["{TIFF}"]["DateTime"], m["{Exif}"]["DateTimeOriginal"]);
    EXPECT_EQ(m["{TIFF}"]["Make"].stringValue(), "Apple");
    EXPECT_EQ(m["{TIFF}"]["Model"].stringValue(), "iPhone 6");
    EXPECT_EQ(m["{TIFF}"]["Software"].stringValue(), "velmo " + SPXSettings::getCurrentBundleShortVersion());
    EXPECT_TRUE(m["{GPS}"].isNull());
}

TEST_F(SPXImageMetadataHelperTest, CaptureTakesTheShotFactsAndTheCurrentPlace) {
    // The current place is used here because saving it is switched on and a location is set.
    SPXSettings::setShotLocationSaveMode_isSync(true, false);
    SPXSettings::setCurrentLocationInfo(kHereGPS);
    helper->extractImageMetadataFromMetadata(sourceMetadata());
    Value m(*helper->createNewImageMetadataWithImage_imageType(photo(), SPXImageMetadataTypeCapture));

    EXPECT_EQ(m["{Exif}"]["ExposureTime"].doubleValue(), 0.01);
    EXPECT_EQ(m["{Exif}"]["DateTimeDigitized"].stringValue(), "2014:10:01 09:30:01");
    EXPECT_EQ(m["{Exif}"]["SubsecTimeOriginal"].stringValue(), "250");
    EXPECT_EQ(m["{Exif}"]["SubsecTimeDigitized"].stringValue(), "750");
    // A capture takes the exposure and dates from the kept metadata but not this field, while an
    // edited photo does the reverse.
    EXPECT_TRUE(m["{Exif}"]["ExifVersion"].isNull());
    // With kept metadata the TIFF date follows the shot's original date, not the clock.
    EXPECT_EQ(m["{TIFF}"]["DateTime"].stringValue(), "2014:10:01 09:30:00");
    EXPECT_EQ(m["{GPS}"], Value(kHereGPS));
}

TEST_F(SPXImageMetadataHelperTest, EditedPhotoKeepsTheSourcePlaceOnlyWhenAsked) {
    // Saving the shot's place is switched on and a current place is set on purpose: if either
    // leaked into an edited photo, the GPS check below would fail.
    SPXSettings::setShotLocationSaveMode_isSync(true, false);
    SPXSettings::setCurrentLocationInfo(kHereGPS);
    helper->extractImageMetadataFromMetadata(sourceMetadata());
    for (std::int64_t mode : {1, 2}) {
        SCOPED_TRACE(mode);
        // Mode 1 keeps the source photo's place and mode 2 leaves the GPS part out.
        SPXSettings::setDecoLocationSaveMode_isSync(mode, false);
        Value m(*helper->createNewImageMetadataWithImage_imageType(photo(), SPXImageMetadataTypeEdited));
        EXPECT_EQ(m["{Exif}"]["ExifVersion"], Value(platform::foundation::Array{2, 2, 1}));
        EXPECT_TRUE(m["{Exif}"]["DateTimeOriginal"].isNull());
        EXPECT_TRUE(m["{Exif}"]["SubsecTimeOriginal"].isNull());
        EXPECT_TRUE(m["{Exif}"]["ExposureTime"].isNull());
        EXPECT_LT(secondsFromNow(m["{TIFF}"]["DateTime"]), 5);
        // Never the current place: the source photo's, or none.
        EXPECT_EQ(m["{GPS}"], mode == 1 ? Value(kSourceGPS) : Value());
    }
}

TEST_F(SPXImageMetadataHelperTest, RestampingRenewsDatesAndDeviceAndKeepsTheRest) {
    helper->extractImageMetadataFromMetadata(sourceMetadata());
    const Date before = Date::now();
    Value m(helper->imageMetaDataFromOriginalImageMetaData());
    const Date after = Date::now();
    // Both dates are renewed with their milliseconds; the source's fractions do not stay behind.
    expectTakenBetween(m["{Exif}"], before, after);
    // The source's two dates were a second apart, with fractions 250 and 750, so equality here
    // shows that neither old value was left in place.
    EXPECT_EQ(m["{Exif}"]["DateTimeDigitized"], m["{Exif}"]["DateTimeOriginal"]);
    EXPECT_EQ(m["{Exif}"]["SubsecTimeDigitized"], m["{Exif}"]["SubsecTimeOriginal"]);
    EXPECT_EQ(m["{Exif}"]["FNumber"].doubleValue(), 2.2);
    EXPECT_TRUE(m["{TIFF}"]["Artist"].isNull());  // a new TIFF dictionary
    EXPECT_EQ(m["{TIFF}"]["DateTime"], m["{Exif}"]["DateTimeOriginal"]);
    EXPECT_EQ(m["{GPS}"], Value(kSourceGPS));  // no current place to save

    SPXSettings::setShotLocationSaveMode_isSync(true, false);
    SPXSettings::setCurrentLocationInfo(kHereGPS);
    // The same kept metadata is restamped a second time, so the first call did not use it up. With
    // a current place to save, the source's place is now replaced.
    EXPECT_EQ(Value(helper->imageMetaDataFromOriginalImageMetaData())["{GPS}"], Value(kHereGPS));
}

TEST_F(SPXImageMetadataHelperTest, SampleBuffersGiveOnlyTheirPropagatedAttachments) {
    using namespace platform::capture;
    auto buffer = SampleBuffer::createWithoutData(FormatDescription::video(kCMVideoCodecType_JPEG, 8, 8), {});
    ASSERT_TRUE(buffer);
    // The two attachments differ in their propagation mode, which decides whether the helper sees
    // them.
    buffer->setAttachment("{Exif}", Value(Dictionary{{"FNumber", 2.4}}), platform::gl::AttachmentMode::ShouldPropagate);
    buffer->setAttachment("Private", Value(1), platform::gl::AttachmentMode::ShouldNotPropagate);
    Value m(helper->extractImageMetadataFromSampleBuffer(buffer));
    EXPECT_EQ(m["{Exif}"]["FNumber"].doubleValue(), 2.4);
    // Only an FNumber was attached under Exif, so the date, like the device's make, was stamped
    // during extraction.
    EXPECT_LT(secondsFromNow(m["{Exif}"]["DateTimeOriginal"]), 5);
    EXPECT_TRUE(m["Private"].isNull());
    EXPECT_EQ(m["{TIFF}"]["Make"].stringValue(), "Apple");
}

TEST_F(SPXImageMetadataHelperTest, KeptMetadataIsReplacedAndCleared) {
    EXPECT_FALSE(helper->createNewImageMetadataWithImage_imageType(nullptr, SPXImageMetadataTypeCapture));
    helper->extractImageMetadataFromMetadata(sourceMetadata());
    helper->extractImageMetadataFromMetadata(Dictionary{{"{Exif}", Dictionary{}}});
    // The second source holds one dictionary against the first one's three, so a size of 1 shows
    // that it replaced the first and was not merged into it.
    EXPECT_EQ(helper->originalImageMetadata()->size(), 1u);
    helper->extractImageMetadataFromMetadata(std::nullopt);
    EXPECT_FALSE(helper->originalImageMetadata());
    helper->extractImageMetadataFromMetadata(sourceMetadata());
    // The second way to clear, besides passing no metadata; the source is loaded again first so
    // that there is something to drop.
    helper->initializeImageMetadata();
    EXPECT_FALSE(helper->originalImageMetadata());
    // Without kept metadata the capture gets only its own date, not the dropped source's.
    Value m(*helper->createNewImageMetadataWithImage_imageType(photo(), SPXImageMetadataTypeCapture));
    EXPECT_TRUE(m["{Exif}"]["ExposureTime"].isNull());
}

}  // namespace
