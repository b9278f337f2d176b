#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "CaptureTestSupport.h"
#include "platform/capture/SyntheticFrameSource.h"
#include "platform/capture/V4L2FrameSource.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/ImageSource.h"
#include "support/TestSupport.h"

using namespace capture_test;
using Quadrant = SyntheticFrameSource::Quadrant;

namespace {

constexpr std::uint32_t kYUYV = V4L2FrameSource::fourcc('Y', 'U', 'Y', 'V');
constexpr std::uint32_t kMJPEG = V4L2FrameSource::fourcc('M', 'J', 'P', 'G');
constexpr std::uint32_t kRGB24 = V4L2FrameSource::fourcc('R', 'G', 'B', '3');

std::vector<std::uint8_t> readFixture(const char* name) {
    std::ifstream in(snapora::testing::fixturePath(std::string("webcam/") + name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint8_t clampByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// The reference for YUYV: studio-range BT.601, as webcams send it.
std::uint32_t rgbFromYCbCr(int y, int cb, int cr) {
    const double l = 1.164 * (y - 16);
    const auto r = clampByte(l + 1.596 * (cr - 128));
    const auto g = clampByte(l - 0.813 * (cr - 128) - 0.391 * (cb - 128));
    const auto b = clampByte(l + 2.018 * (cb - 128));
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

std::uint32_t yuyvReference(const std::vector<std::uint8_t>& frame, int width, int x, int y) {
    const std::size_t pair = (static_cast<std::size_t>(y) * width + (x & ~1)) * 2;
    return rgbFromYCbCr(frame[pair + (x & 1 ? 2 : 0)], frame[pair + 1], frame[pair + 3]);
}

// The largest channel difference between two pixels.
int channelDifference(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16, 24}) worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

}  // namespace

// A 16 x 8 YUYV frame shown in a 4 x 8 scene: the centre 4 columns, each pixel the BT.601
// colour of its own luma and its pair's chroma. Neighbouring lumas differ by 160, so a shifted
// crop or a swapped pair shows at once; libv4l's integer conversion leaves luma unscaled, so
// colours stay within 20 of the exact ones.
TEST(V4L2FrameSourceTest, YuyvFrameBecomesItsCentreCrop) {
    ASSERT_TRUE(V4L2FrameSource::isAvailable());
    const auto yuyv = readFixture("frame-16x8.yuyv");
    ASSERT_EQ(yuyv.size(), 16u * 8u * 2u);
    auto frame = V4L2FrameSource::bitmapFromFrame(kYUYV, yuyv.data(), yuyv.size(), 16, 8);
    ASSERT_TRUE(frame);
    auto scene = V4L2FrameSource::cropToFill(*frame, 4, 8);
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->width(), 4);
    ASSERT_EQ(scene->height(), 8);
    int worst = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) worst = std::max(worst, channelDifference(scene->pixelAt(x, y), yuyvReference(yuyv, 16, x + 6, y)));
    EXPECT_LE(worst, 20);
}

// A 32 x 16 MJPEG frame of four vertical bands (red, green, blue, white, 8 columns each): as
// libjpeg decodes it when the crop needs no scaling; scaled up, each half of the scene shows
// one of the two middle bands.
TEST(V4L2FrameSourceTest, MjpegFrameBecomesTheCroppedScene) {
    ASSERT_TRUE(V4L2FrameSource::isAvailable());
    const auto jpeg = readFixture("frame-32x16.mjpg");
    ASSERT_FALSE(jpeg.empty());
    auto frame = V4L2FrameSource::bitmapFromFrame(kMJPEG, jpeg.data(), jpeg.size(), 32, 16);
    ASSERT_TRUE(frame);
    auto decoder = graphics::ImageSource::createWithData(platform::foundation::Data(jpeg.begin(), jpeg.end()));
    ASSERT_TRUE(decoder);
    auto reference = decoder->createImage(0);
    ASSERT_TRUE(reference);

    auto exact = V4L2FrameSource::cropToFill(*frame, 8, 16);
    ASSERT_TRUE(exact);
    int worst = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) worst = std::max(worst, channelDifference(exact->pixelAt(x, y), reference->pixelAt(x + 12, y)));
    EXPECT_LE(worst, 8);

    auto scaled = V4L2FrameSource::cropToFill(*frame, 16, 32);
    ASSERT_TRUE(scaled);
    ASSERT_EQ(scaled->width(), 16);
    ASSERT_EQ(scaled->height(), 32);
    EXPECT_TRUE(sameColor(scaled->pixelAt(3, 16), 0xFF00FF00, 24)) << std::hex << scaled->pixelAt(3, 16);
    EXPECT_TRUE(sameColor(scaled->pixelAt(12, 16), 0xFF0000FF, 24)) << std::hex << scaled->pixelAt(12, 16);
}

// Frames that cannot be converted give no bitmap: short buffers, padded rows read correctly.
TEST(V4L2FrameSourceTest, FramesOfTheWrongSizeGiveNothing) {
    std::vector<std::uint8_t> rgb(4 * 3 + 2 + 4 * 3, 0);  // two rows of 4 pixels, 2 bytes of padding
    rgb[14] = 0x11, rgb[15] = 0x22, rgb[16] = 0x33;        // the second row's first pixel
    auto padded = V4L2FrameSource::bitmapFromFrame(kRGB24, rgb.data(), rgb.size(), 4, 2, 14);
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->pixelAt(0, 1), 0xFF112233u);
    EXPECT_FALSE(V4L2FrameSource::bitmapFromFrame(kRGB24, rgb.data(), rgb.size() - 1, 4, 2, 14));
    const auto yuyv = readFixture("frame-16x8.yuyv");
    EXPECT_FALSE(V4L2FrameSource::bitmapFromFrame(kYUYV, yuyv.data(), yuyv.size() / 2, 16, 8));
    EXPECT_FALSE(V4L2FrameSource::bitmapFromFrame(kYUYV, yuyv.data(), yuyv.size(), 0, 8));
}

// prepare() says why a path gives no webcam.
TEST(V4L2FrameSourceTest, PrepareNamesWhyThereIsNoWebcam) {
    const auto regularFile = snapora::testing::fixturePath("webcam/frame-16x8.yuyv").string();
    struct Case {
        std::string device;
        std::string reason;
    } cases[] = {
        {"/dev/snapora-no-such-video", "no video device at /dev/snapora-no-such-video"},
        {"/dev/null", "/dev/null is not a camera"},
        {regularFile, regularFile + " is not a camera"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        V4L2FrameSource source(c.device);
        auto error = source.prepare();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->localizedDescription(), c.reason);
        EXPECT_FALSE(source.isStreaming());
        EXPECT_FALSE(source.renderScene(0, 8, 8));
    }
}

// A camera whose webcam is missing shows the synthetic test card and logs the reason once.
TEST(V4L2FrameSourceTest, SessionShowsTheTestCardWhenTheWebcamIsMissing) {
    ::setenv("SNAPORA_CAMERA_SOURCE", "v4l2:/dev/snapora-no-such-video", 1);
    std::mutex mutex;
    std::vector<std::string> lines;
    platform::foundation::setLogSinkForTesting([&](std::string_view line) {
        std::lock_guard lock(mutex);
        lines.emplace_back(line);
    });
    {
        CameraRig rig;
        auto source = std::dynamic_pointer_cast<V4L2FrameSource>(rig.camera->frameSource());
        ASSERT_TRUE(source);
        EXPECT_EQ(source->device(), "/dev/snapora-no-such-video");
        rig.session->startRunning();
        EXPECT_TRUE(rig.session->isRunning());
        ASSERT_TRUE(rig.delegate->waitForFrames(1));
        // The sensor frame is the scene turned a quarter counter-clockwise: the scene's top-left
        // quadrant is at the frame's bottom-left.
        EXPECT_TRUE(sameColor(pixelAt(*rig.delegate->frames()[0], 0.25, 0.75),
                              SyntheticFrameSource::quadrantColor(Quadrant::TopLeft), 3));
    }
    platform::foundation::setLogSinkForTesting(nullptr);
    ::unsetenv("SNAPORA_CAMERA_SOURCE");
    const auto mentions = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("no video device at /dev/snapora-no-such-video") != std::string::npos;
    });
    EXPECT_EQ(mentions, 1);
}

// Where the machine has a webcam: it streams, and the scene has the asked size.
TEST(V4L2FrameSourceTest, StreamsFromTheMachinesWebcam) {
    if (!std::filesystem::exists("/dev/video0")) GTEST_SKIP() << "this machine has no /dev/video0";
    V4L2FrameSource source;
    auto error = source.prepare();
    ASSERT_FALSE(error) << error->localizedDescription();
    EXPECT_TRUE(source.isStreaming());
    EXPECT_GE(source.frameCount(), 1u);
    auto scene = source.renderScene(0, 90, 160);
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->width(), 90);
    EXPECT_EQ(scene->height(), 160);
    EXPECT_TRUE(scene->isOpaque());
}
