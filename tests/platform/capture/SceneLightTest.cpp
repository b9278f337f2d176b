/*
 * Checks the light that flash and torch add to a picture, first on plain bitmaps and then through
 * a running capture session. The first two tests fix the arithmetic of liftedByLight and meanLuma.
 * The other two feed a CameraRig from a one-coloured FlatSource, so a single sampled pixel tells
 * whether the delivered still or preview frame was lifted, with lit() giving the value to expect.
 * Both set the source, pixel format and light mode before the session starts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "CaptureTestSupport.h"
#include "platform/capture/CaptureStillImageOutput.h"
#include "platform/capture/SceneLight.h"
#include "platform/foundation/Value.h"

using namespace capture_test;
using platform::foundation::Error;
using platform::foundation::Value;
using platform::gl::PixelFormat;

namespace {

// A scene of one colour.
class FlatSource : public FrameSource {
public:
    explicit FlatSource(std::uint32_t argb) : argb_(argb) {}
    // Ignores the time and fills whatever size is asked, so no turn or crop on the way to the
    // output can change a sampled pixel.
    std::shared_ptr<const graphics::Bitmap> renderScene(double, int width, int height) override {
        return graphics::Bitmap::createFilled(width, height, argb_);
    }

private:
    std::uint32_t argb_;
};

// The channel under the light, c + 0.25 (255 - c), for an opaque pixel.
int lit(int c) { return static_cast<int>(c + 0.25 * (255 - c) + 0.5); }

}  // namespace

// Every channel moves a quarter of the way to white (to alpha on premultiplied pixels); the mean
// luma weighs the channels 0.299, 0.587, 0.114.
TEST(SceneLightTest, LightLiftsChannelsAQuarterTowardsWhite) {
    // Results round to the nearest level: 0x10 gives 16 + 0.25 * 239 = 75.75, so 76 or 0x4C. In
    // the last row the ceiling is the alpha, 128: 0 + 0.25 * 128 = 32, or 0x20.
    struct Row {
        const char* name;
        std::uint32_t in;
        std::uint32_t out;
    } rows[] = {
        {"black turns dark grey", 0xFF000000, 0xFF404040},
        {"white stays white", 0xFFFFFFFF, 0xFFFFFFFF},
        {"each channel on its own", 0xFF102080, 0xFF4C58A0},
        {"half-transparent black lifts towards its alpha", 0x80000000, 0x80202020},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto lifted = platform::capture::liftedByLight(*graphics::Bitmap::createFilled(3, 2, row.in));
        ASSERT_TRUE(lifted);
        EXPECT_EQ(lifted->pixelAt(2, 1), row.out);
    }
    EXPECT_EQ(lit(0x10), 0x4C);
    EXPECT_NEAR(platform::capture::meanLuma(*graphics::Bitmap::createFilled(4, 4, 0xFFFF0000)), 0.299, 1e-6);
    EXPECT_NEAR(platform::capture::meanLuma(*graphics::Bitmap::createFilled(4, 4, 0xFF404040)), 64.0 / 255, 1e-6);
}

// The mean of a picture tall enough to be split into bands of rows counts every row once: rows
// of different greys, so a band dropped or counted twice moves the mean.
TEST(SceneLightTest, MeanLumaOfATallPictureCountsEveryRowOnce) {
    const int width = 3, height = 1000;
    const std::size_t stride = graphics::Bitmap::strideForWidth(width, graphics::Bitmap::Format::ARGB32);
    std::vector<std::uint8_t> pixels(stride * height);
    double expected = 0;
    for (int y = 0; y < height; ++y) {
        // 37 shares no factor with 256, so the greys take all 256 values before one repeats, and
        // neighbouring rows always differ.
        const std::uint8_t grey = static_cast<std::uint8_t>((y * 37) % 256);
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels.data() + y * stride + x * 4;
            p[0] = p[1] = p[2] = grey;
            p[3] = 0xFF;
        }
        // The three luma weights add up to 1, so a grey pixel's luma is its grey; the division
        // below brings the sum to 0..1.
        expected += grey * width;
    }
    expected /= 255.0 * width * height;
    auto picture = graphics::Bitmap::create(width, height, graphics::Bitmap::Format::ARGB32, std::move(pixels));
    ASSERT_TRUE(picture);
    EXPECT_NEAR(platform::capture::meanLuma(*picture), expected, 1e-9);
}

// A still records the flash that fired: on always fires, automatic only in a dark scene (mean
// luma below 0.25), off never; a fired flash lifts the picture.
TEST(SceneLightTest, FlashFiresByModeAndSceneAndRecordsItsExifValue) {
    // In the Exif value, bit 0 says the flash fired and the next part holds the mode: 8 on, 16
    // off, 24 automatic. Automatic that fired is thus 24 + 1 = 25. Against the 0.25 threshold,
    // 0x30 is 48/255, about 0.188, and 0x41 is 65/255, about 0.255.
    struct Row {
        const char* name;
        CaptureFlashMode mode;
        int grey;
        int exifFlash;
        bool lifted;
    } rows[] = {
        {"on in a bright scene", CaptureFlashMode::On, 0xC0, 9, true},
        {"automatic in a dark scene", CaptureFlashMode::Auto, 0x30, 25, true},
        {"automatic just above the threshold", CaptureFlashMode::Auto, 0x41, 24, false},
        {"off in a dark scene", CaptureFlashMode::Off, 0x30, 16, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CameraRig rig;
        auto still = std::make_shared<CaptureStillImageOutput>();
        rig.session->addOutput(still);
        still->setOutputSettings({{kCVPixelBufferPixelFormatTypeKey, static_cast<int>(PixelFormat::BGRA32)}});
        const std::uint32_t grey = 0xFF000000u | (row.grey << 16) | (row.grey << 8) | row.grey;
        rig.camera->setFrameSource(std::make_shared<FlatSource>(grey));
        ASSERT_FALSE(rig.camera->lockForConfiguration());
        rig.camera->setFlashMode(row.mode);
        rig.camera->unlockForConfiguration();
        rig.session->startRunning();

        std::shared_ptr<SampleBuffer> sample;
        std::atomic<int> calls = 0;
        still->captureStillImageAsynchronouslyFromConnection_completionHandler(
            still->connectionWithMediaType(kAVMediaTypeVideo),
            [&](const std::shared_ptr<SampleBuffer>& answer, const std::optional<Error>&) {
                sample = answer;
                ++calls;
            });
        // The handler writes to locals by reference, so both queues are drained before these are
        // read: the capture queue first, since its work leads to the callback, then the callback
        // queue.
        rig.session->captureQueue()->sync([] {});
        still->callbackQueue()->sync([] {});
        ASSERT_EQ(calls, 1);
        ASSERT_TRUE(sample);
        const auto attachments = Value(sample->copyDictionaryOfAttachments(platform::gl::AttachmentMode::ShouldPropagate));
        EXPECT_EQ(attachments["{Exif}"]["Flash"].integerValue(), row.exifFlash);
        // All channels are equal, so checking blue alone is enough; 0x30 lifted is 48 + 51.75,
        // rounded to 100.
        const int expected = row.lifted ? lit(row.grey) : row.grey;
        const std::uint32_t pixel = pixelAt(*sample, 0.5, 0.5);
        EXPECT_NEAR(static_cast<int>(pixel & 0xFF), expected, 1);
    }
}

// With the torch on, the preview's frames are lifted; with it off they are not.
TEST(SceneLightTest, TorchLiftsPreviewFrames) {
    for (const bool torch : {false, true}) {
        SCOPED_TRACE(torch ? "torch on" : "torch off");
        CameraRig rig;
        rig.output->setVideoSettings({{kCVPixelBufferPixelFormatTypeKey, static_cast<int>(PixelFormat::BGRA32)}});
        rig.camera->setFrameSource(std::make_shared<FlatSource>(0xFF204060));
        ASSERT_FALSE(rig.camera->lockForConfiguration());
        rig.camera->setTorchMode(torch ? CaptureTorchMode::On : CaptureTorchMode::Off);
        rig.camera->unlockForConfiguration();
        rig.session->startRunning();
        ASSERT_TRUE(rig.delegate->waitForFrames(1));
        rig.session->stopRunning();
        const std::uint32_t pixel = pixelAt(*rig.delegate->frames().front(), 0.5, 0.5);
        // Red and blue differ, so swapped channels would show too: lifted, 0x20 becomes 88 and
        // 0x60 becomes 136.
        EXPECT_EQ(static_cast<int>((pixel >> 16) & 0xFF), torch ? lit(0x20) : 0x20);
        EXPECT_EQ(static_cast<int>(pixel & 0xFF), torch ? lit(0x60) : 0x60);
    }
}
