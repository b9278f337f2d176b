/*
 * Checks a still picture as the head of a filter chain: how an image becomes a texture, when
 * targets are given it, and what comes out at the far end. Some images are uploaded as they stand,
 * others are redrawn first, and a test hook tells the two apart. Reading a result through a filter
 * takes three steps in order: ask for the capture, process the picture, fetch the image. The
 * texture limit outlives a single test, so the fixture puts it back.
 */
#include "gpu/RastelPicture.h"

#include <gtest/gtest.h>

#include "GpuTestSupport.h"
#include "gpu/RastelContext.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Image.h"
#include "support/TestSupport.h"

using namespace gputest;
using Size = platform::graphics::Size;
using Calls = std::vector<std::string>;
using platform::foundation::DeviceProfile;

namespace rastel_picture_test {

// Inverts the colour but keeps alpha, so an opaque pixel stays opaque and a red of 200 comes out
// as 55.
const char* const kInvertShader = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
void main() { lowp vec4 c = texture2D(inputImageTexture, textureCoordinate); gl_FragColor = vec4(1.0 - c.rgb, c.a); }
)";

// Four opaque quadrants: red, green / blue, white.
std::shared_ptr<Bitmap> makeQuadrants(int width, int height) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            // Red and green are both set in the bottom right quadrant, where blue is set as well,
            // which makes it white.
            const std::uint8_t r = (!bottom && !right) || (bottom && right) ? 255 : 0;
            const std::uint8_t g = (!bottom && right) || (bottom && right) ? 255 : 0;
            const std::uint8_t b = bottom ? 255 : 0;
            // The bytes go in as blue, green, red, alpha, with no padding at the end of a row.
            bytes.insert(bytes.end(), {b, g, r, 255});
        }
    }
    return Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(bytes));
}

// Asks the picture for a second processing while the first is being delivered.
class ReentrantTarget : public RecordingTarget {
public:
    void newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) override {
        RecordingTarget::newFrameReadyAtTime_atIndex(frameTime, textureIndex);
        // The frame is recorded before the nested request, so the log keeps it whatever the
        // picture answers.
        if (auto picture = picture_.lock()) {
            nestedAnswer = picture->processImageWithCompletionHandler([this] { nestedCompletionRan = true; });
        }
    }
    // Weak because the picture holds its targets: a strong pointer back would keep both alive for
    // good.
    std::weak_ptr<RastelPicture> picture_;
    // Empty until a nested request was made, which tells "never asked" apart from "refused".
    std::optional<bool> nestedAnswer;
    bool nestedCompletionRan = false;
};

// Skips its tests where GL is missing, and after each one undoes the texture limit a test may have
// set, so that later tests see the normal device again.
class RastelPictureTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_GL(); }
    void TearDown() override {
        DeviceProfile::resetForTesting();
        RastelContext::resetCapabilitiesForTesting();
    }
    static void capTexturesAt(int side) {
        DeviceProfile phone;
        phone.maxTextureSize = side;
        DeviceProfile::overrideForTesting(phone);
        // Comes after the override, so that the limit is worked out afresh from the new profile.
        RastelContext::resetCapabilitiesForTesting();
    }
};

}  // namespace rastel_picture_test
using namespace rastel_picture_test;

TEST_F(RastelPictureTest, DeliversTheImageUnchangedAsAStillFrame) {
    auto card = makeTestCard(6, 4);
    auto picture = RastelPicture::initWithCGImage(card);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->uploadedWithoutRedrawForTesting());
    auto filter = RastelMake<RastelFilter>();
    picture->addTarget(filter);
    auto target = std::make_shared<RecordingTarget>();
    filter->addTarget(target);

    std::shared_ptr<platform::graphics::Image> processed;
    // The result is checked right after this call, so the completion handler must have run before
    // it returns.
    picture->processImageUpToFilter_withCompletionHandler(filter, [&](auto image) { processed = image; });
    ASSERT_TRUE(processed);
    EXPECT_EQ(maxDifference(*processed->CGImage(), *card), 0);
    // A still has no time of its own; the recording target logs such a time as 0/0.
    EXPECT_TRUE(target->lastFrameTime.isIndefinite());

    // The same upload serves every processing.
    EXPECT_TRUE(picture->processImageWithCompletionHandler(nullptr));
    // One frame from the run up to the filter, one from the plain processing.
    EXPECT_EQ(std::count(target->calls.begin(), target->calls.end(), "frame 0 0/0"), 2);
}

TEST_F(RastelPictureTest, ARequestWhileADeliveryRunsIsRefused) {
    auto picture = RastelPicture::initWithCGImage(makeSolid(2, 2, 9, 9, 9));
    auto target = std::make_shared<ReentrantTarget>();
    target->picture_ = picture;
    picture->addTarget(target);
    bool completionRan = false;
    EXPECT_TRUE(picture->processImageWithCompletionHandler([&] { completionRan = true; }));
    EXPECT_TRUE(completionRan);
    ASSERT_TRUE(target->nestedAnswer.has_value());
    // The outer request was accepted and the nested one refused; a refused request must not run
    // its handler either, as the next line checks.
    EXPECT_FALSE(*target->nestedAnswer);
    EXPECT_FALSE(target->nestedCompletionRan);
    // Exactly one frame reached the target, and the picture is free again afterwards.
    EXPECT_EQ(std::count(target->calls.begin(), target->calls.end(), "frame 0 0/0"), 1);
    // Without this the target would ask again in the middle of the next delivery.
    target->picture_.reset();
    EXPECT_TRUE(picture->processImageWithCompletionHandler(nullptr));
}

TEST_F(RastelPictureTest, LateTargetsGetTheImageOnlyAfterAProcessing) {
    auto picture = RastelPicture::initWithCGImage(makeSolid(3, 2, 1, 2, 3));
    picture->processImage();
    auto late = std::make_shared<RecordingTarget>();
    picture->addTarget(late);
    // The image was processed before this target came, so adding it replays framebuffer, size and
    // frame at once.
    EXPECT_EQ(late->calls, (Calls{"framebuffer 0", "size 0 3x2", "frame 0 0/0"}));

    picture->removeAllTargets();
    auto afterRemoval = std::make_shared<RecordingTarget>();
    picture->addTarget(afterRemoval);
    // Removing all targets also ends the replay: a newcomer is handed the framebuffer but gets no
    // size or frame until the next processing.
    EXPECT_EQ(afterRemoval->calls, (Calls{"framebuffer 0"}));
    picture->processImage();
    EXPECT_EQ(afterRemoval->calls.back(), "frame 0 0/0");
}

TEST_F(RastelPictureTest, LargeImagesAreFittedAndSmoothScalingRoundsTheTextureUp) {
    capTexturesAt(64);
    struct Case {
        const char* name;
        int width, height;
        bool smooth;
        // The size targets are told and the size of the texture behind it, which may be larger.
        Size told, texture;
    };
    // With a limit of 64, an image of 128 x 40 is halved to 64 x 20, keeping its proportions. The
    // second one fits, but smooth scaling takes each side up to a power of two, 50 to 64 and 30 to
    // 32, while targets are still told 50 x 30.
    const Case cases[] = {
        {"wider than the largest texture", 128, 40, false, {64, 20}, {64, 20}},
        {"fits, smooth scaling", 50, 30, true, {50, 30}, {64, 32}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto picture = RastelPicture::initWithCGImage_smoothlyScaleOutput(makeQuadrants(row.width, row.height), row.smooth);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->outputImageSize(), row.told);
        EXPECT_EQ(picture->textureSizeForTesting(), row.texture);
        // Both cases change the pixel grid, so neither can be uploaded as it stands.
        EXPECT_FALSE(picture->uploadedWithoutRedrawForTesting());

        auto filter = RastelMake<RastelFilter>();
        picture->addTarget(filter);
        filter->useNextFrameForImageCapture();
        picture->processImage();
        auto image = filter->newCGImageFromCurrentlyProcessedOutput();
        ASSERT_TRUE(image);
        ASSERT_EQ(image->width(), static_cast<int>(row.told.width));
        ASSERT_EQ(image->height(), static_cast<int>(row.told.height));
        // Quadrant centres keep their colours through the scaling.
        const int w = image->width(), h = image->height();
        // For 64 x 20 these are the pixels (48, 5) and (16, 15), well away from the quadrant edges
        // where scaling blends colours.
        const Pixel topRight = pixelOf(*image, 3 * w / 4, h / 4), bottomLeft = pixelOf(*image, w / 4, 3 * h / 4);
        EXPECT_NEAR(topRight.g, 255, 2);
        EXPECT_NEAR(topRight.r, 0, 2);
        EXPECT_NEAR(bottomLeft.b, 255, 2);
        EXPECT_NEAR(bottomLeft.g, 0, 2);
    }
}

TEST_F(RastelPictureTest, GreyImagesAreRedrawnAsColour) {
    // Three grey pixels take three bytes, so each row carries one byte of padding and two rows
    // need 8 bytes.
    std::vector<std::uint8_t> grey(4 * 2, 200);  // rows padded to 4 bytes
    auto bitmap = Bitmap::create(3, 2, Bitmap::Format::Gray8, grey);
    ASSERT_TRUE(bitmap);
    auto picture = RastelPicture::initWithCGImage(bitmap);
    ASSERT_TRUE(picture);
    EXPECT_FALSE(picture->uploadedWithoutRedrawForTesting());
    auto filter = RastelMake<RastelFilter>();
    picture->addTarget(filter);
    filter->useNextFrameForImageCapture();
    picture->processImage();
    auto image = filter->newCGImageFromCurrentlyProcessedOutput();
    ASSERT_TRUE(image);
    const Pixel p = pixelOf(*image, 1, 1);
    // The single grey value must turn up in the colour channels unchanged, without a shift from
    // the redraw.
    EXPECT_EQ(p.r, 200);
    EXPECT_EQ(p.b, 200);
}

TEST_F(RastelPictureTest, AnyStageFiltersAnImageThroughATemporaryPicture) {
    auto card = makeTestCard(4, 3);
    auto invert = RastelMake<RastelFilter>(kInvertShader);
    auto filtered = invert->newCGImageByFilteringCGImage(card);
    ASSERT_TRUE(filtered);
    const Pixel in = pixelOf(*card, 2, 1), out = pixelOf(*filtered, 2, 1);
    EXPECT_EQ(out.r, 255 - in.r);
    EXPECT_EQ(out.b, 255 - in.b);
    // No input image gives no output image, even on a filter that has just worked.
    EXPECT_EQ(invert->newCGImageByFilteringCGImage(nullptr), nullptr);
}

TEST_F(RastelPictureTest, UnreadableSourcesGiveNoPicture) {
    snapora::testing::LogCapture log;
    // A missing file and bytes that are no image both end in a null picture, which callers have to
    // check for.
    EXPECT_EQ(RastelPicture::initWithURL("/nonexistent/picture.png"), nullptr);
    EXPECT_EQ(RastelPicture::initWithData(platform::foundation::Data{1, 2, 3}), nullptr);
    EXPECT_TRUE(log.contains("RastelPicture: the data holds no readable image"));
}
