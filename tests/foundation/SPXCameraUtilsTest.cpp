/*
 * Checks the camera size and flash arithmetic of SPXCameraUtils against fixed expected numbers for
 * chosen devices. A test first puts a made-up DeviceProfile in place, then calls the functions,
 * which take the device's model, system version, screen and cameras from that profile and not from
 * their arguments. The saved resolution mode in SPXSettings is a second hidden input of the still
 * and series sizes. Both are process-wide state, so each expectation depends on the last override
 * made before it.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/SPXCameraUtils.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Bitmap.h"

using platform::foundation::CameraDevice;
using platform::foundation::DeviceProfile;
using platform::graphics::Size;

namespace {

// The defaults describe a 320 x 568 point screen at scale 2 on system 8.4. The profile is
// overridden before SPXUtility is reset, so that whatever it works out after the reset comes from
// the new device.
void useDevice(const std::string& model, const std::string& version = "8.4", float width = 320, float height = 568,
               float scale = 2) {
    DeviceProfile profile;
    profile.hardwareModel = model;
    profile.systemVersion = version;
    profile.screenWidth = width;
    profile.screenHeight = height;
    profile.screenScale = scale;
    DeviceProfile::overrideForTesting(profile);
    SPXUtility::resetForTesting();
}

}  // namespace

// The ratio is width over height: code 1 is 3/4 = 0.75 and code 2 is 9/16 = 0.5625. Asking for
// landscape turns it over, so code 1 becomes 4/3.
TEST(SPXCameraUtilsTest, RatioValues) {
    EXPECT_EQ(SPXCameraUtils::ratioFromRatioEnum(0), 1.0f);
    EXPECT_EQ(SPXCameraUtils::ratioFromRatioEnum(1), 0.75f);
    EXPECT_EQ(SPXCameraUtils::ratioFromRatioEnum(2), 0.5625f);
    EXPECT_FLOAT_EQ(SPXCameraUtils::ratioFromRatioEnum_isPortrait(1, false), 4.0f / 3.0f);
    // A plain try block lets the test compare the message as well as the exception's type.
    try {
        SPXCameraUtils::ratioFromRatioEnum(3);
        FAIL() << "code 3 was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unsupported ratio: 3");
    }
}

TEST(SPXCameraUtilsTest, FrameBufferAndPreviewLimits) {
    useDevice("iPhone6,1");  // type 9
    EXPECT_EQ(SPXCameraUtils::limitedFrameBufferSizeWithVideoOutputSize({720, 1280}), Size(720, 1280));
    // An empty output size selects a default that depends on the device type: 960 x 1280 here, but
    // 480 x 640 for the type 6 device below.
    EXPECT_EQ(SPXCameraUtils::limitedFrameBufferSizeWithVideoOutputSize({0, 0}), Size(960, 1280));
    useDevice("iPhone4,1");  // type 6
    EXPECT_EQ(SPXCameraUtils::limitedFrameBufferSizeWithVideoOutputSize({0, 0}), Size(480, 640));

    // System 8 takes the frame buffer over; system 7 only when both pixel sides exceed it.
    useDevice("iPhone7,1", "8.4", 414, 736, 3);
    // At scale 3 the 414 x 552 preview is 1242 x 1656 pixels. A 720 x 1280 buffer fits inside that
    // and is returned as it is; 1080 x 1920 is taller than 1656, and the answer is a 3:4 size,
    // 1200 x 1600.
    EXPECT_EQ(SPXCameraUtils::limitedPreviewSizeWithPreviewSize_frameBufferSize({414, 552}, {720, 1280}),
              Size(720, 1280));
    EXPECT_EQ(SPXCameraUtils::limitedPreviewSizeWithPreviewSize_frameBufferSize({414, 552}, {1080, 1920}),
              Size(1200, 1600));
    useDevice("iPhone7,1", "7.1", 414, 736, 3);
    EXPECT_EQ(SPXCameraUtils::limitedPreviewSizeWithPreviewSize_frameBufferSize({414, 552}, {720, 1280}),
              Size(720, 1280));
    EXPECT_EQ(SPXCameraUtils::limitedPreviewSizeWithPreviewSize_frameBufferSize({414, 552}, {1000, 1500}),
              Size(1000, 1500));
}

TEST(SPXCameraUtilsTest, StillAndSeriesSizesByResolutionSettingAndDeviceClass) {
    // The last three fields are the expected answers of the three size calls. The width follows
    // from the height and the ratio: 3264 x 0.75 = 2448, and 640 x 0.5625 = 360. In the second row
    // the silent shutter stops at 960 because its buffer is 720 x 960.
    struct Case {
        const char* model;
        std::int64_t resolution;
        unsigned ratio;
        Size still, mute, series;
    } cases[] = {
        // High class, full resolution: the buffer's height; a series at 2560.
        {"iPhone7,2", 1, 1, {2448, 3264}, {720, 960}, {1920, 2560}},
        // High class, reduced: 1280 (the silent shutter never above the buffer).
        {"iPhone7,2", 2, 0, {1280, 1280}, {960, 960}, {1280, 1280}},
        // Low class, reduced: 640, a 9:16 still 360 x 640.
        {"iPhone4,1", 2, 2, {360, 640}, {360, 640}, {360, 640}},
        // Low class, full resolution: 640 for stills, 1280 for a series.
        {"iPhone4,1", 1, 1, {480, 640}, {480, 640}, {960, 1280}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " resolution " + std::to_string(c.resolution));
        useDevice(c.model);
        // No size call takes the resolution as an argument, so the setting has to be stored before
        // they run.
        SPXSettings::setTakenResolutionSaveMode_isSync(c.resolution, true);
        EXPECT_EQ(SPXCameraUtils::maxResolutionImageSizeWithBufferSize_cameraRatio({2448, 3264}, c.ratio), c.still);
        EXPECT_EQ(SPXCameraUtils::maxMuteResolutionImageSizeWithBufferSize_cameraRatio({720, 960}, c.ratio), c.mute);
        EXPECT_EQ(SPXCameraUtils::limitedSplitshootSaveSizeWithRatio(c.ratio), c.series);
    }
}

TEST(SPXCameraUtilsTest, FlashFollowsTheCameraSupportCode) {
    struct Case {
        std::vector<CameraDevice> cameras;
        bool back, front;
    } cases[] = {
        {{{CameraDevice::Position::Back, true}, {CameraDevice::Position::Front, false}}, true, false},   // 6
        {{{CameraDevice::Position::Back, false}, {CameraDevice::Position::Front, true}}, false, true},   // 7
        {{{CameraDevice::Position::Back, true}, {CameraDevice::Position::Front, true}}, true, true},     // 8
        {{{CameraDevice::Position::Back, false}, {CameraDevice::Position::Front, false}}, false, false}, // 5
        {{{CameraDevice::Position::Front, true}}, false, true},                                          // 2
    };
    for (const Case& c : cases) {
        DeviceProfile profile;
        profile.cameras = c.cameras;
        DeviceProfile::overrideForTesting(profile);
        SCOPED_TRACE(SPXUtility::cameraSupportType());
        // The argument selects the camera: 1 asks about the back one, 0 about the front one.
        EXPECT_EQ(SPXCameraUtils::isAvailableFlash(1), c.back);
        EXPECT_EQ(SPXCameraUtils::isAvailableFlash(0), c.front);
    }
}

TEST(SPXCameraUtilsTest, ImageFittingTurnsTheRatioForLandscapeAndHonoursTheLimit) {
    using platform::graphics::Bitmap;
    using platform::graphics::Image;
    // A square image is fitted as portrait: the height of 1000 stays and the width becomes 1000 x
    // 0.75 = 750. With the 500 x 500 limit the same rule gives 375 x 500.
    auto portrait = Image::imageWithCGImage(Bitmap::createFilled(1000, 1000, 0xFF808080), 1);
    EXPECT_EQ(SPXCameraUtils::adjustSaveImageSizeWithImage_ratio(*portrait, 1), Size(750, 1000));
    EXPECT_EQ(SPXCameraUtils::imageSizeInMaxResolution_image_ratio({500, 500}, *portrait, 1), Size(375, 500));
    // 2400 x 1200 pixels at scale 2 are 1200 x 600 points. The image is wider than high, so the
    // ratio turns to 4/3 and the width is 600 x 4/3 = 800.
    auto landscape = Image::imageWithCGImage(Bitmap::createFilled(2400, 1200, 0xFF808080), 2);
    EXPECT_EQ(SPXCameraUtils::adjustSaveImageSizeWithImage_ratio(*landscape, 1), Size(800, 600));
}
