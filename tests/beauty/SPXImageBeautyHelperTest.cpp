// The bridge: sizes and coordinate mapping, the render queue, tone, base images and bad input.
#include "beauty/SPXImageBeautyHelper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "BeautyTestSupport.h"
#include "beauty/engine/BeautyEngineState.h"
#include "editkit/SPXOperationModel.h"
#include "foundation/SPXUtility+TempImage.h"
#include "platform/dispatch/Operation.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "support/Waits.h"

using namespace beautytest;
using platform::dispatch::RunLoop;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace spx_image_beauty_helper_test {

std::shared_ptr<platform::graphics::Image> imageFromPixels(const Pixels& p, float scale = 1) {
    std::vector<std::uint8_t> bytes = p.bytes;
    return SPXFilterHelper::imageWithBits_size_scale_alphaPremultiply(
        bytes, Size{p.width / scale, p.height / scale}, scale, false);
}

Pixels pixelsOf(const std::shared_ptr<platform::graphics::Image>& image) {
    Pixels p;
    p.bytes = SPXFilterHelper::bitmapFromImage_alphaPremultiply(image, false);
    p.width = static_cast<int>(image->size().width * image->scale());
    p.height = static_cast<int>(image->size().height * image->scale());
    return p;
}

class SPXImageBeautyHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetEngine();
        helper = std::make_shared<SPXImageBeautyHelper>(Size{320, 400});
        helper->setCascadeDirectoryForTesting(cascadeDirectory());
    }
    void TearDown() override {
        if (helper) (void)helper->waitUntilAllOperationsAreFinished();
        helper.reset();
        resetEngine();
    }

    std::shared_ptr<SPXImageBeautyHelper> helper;
};

}  // namespace spx_image_beauty_helper_test
using namespace spx_image_beauty_helper_test;

TEST_F(SPXImageBeautyHelperTest, EngineImageIsPointsTimesScale) {
    ASSERT_EQ(helper->setImage(imageFromPixels(gradient(640, 960), 2)), 0);
    EXPECT_EQ(helper->imageSize().width, 320);
    EXPECT_EQ(helper->imageScale(), 2);
    // A render answers an image of the same pixels: 640 x 960, 2560 bytes a row.
    auto model = std::make_shared<SPXOperationModel>();
    auto rendered = helper->process_withOutImage_withTouchCached(_Operation{}, nullptr, false);
    ASSERT_TRUE(rendered);
    const Pixels out = pixelsOf(rendered);
    EXPECT_EQ(out.width, 640);
    EXPECT_EQ(out.height, 960);
    EXPECT_EQ(out.bytes.size(), std::size_t(2560) * 960);
}

TEST_F(SPXImageBeautyHelperTest, RectanglesMapBetweenEnginePixelsAndCanvasPoints) {
    ASSERT_EQ(helper->setImage(imageFromPixels(gradient(640, 480))), 0);
    helper->setFitImageSize(Size{320, 240});
    EXPECT_EQ(helper->offsetForFaceLayerOrigin().x, 0);
    EXPECT_EQ(helper->offsetForFaceLayerOrigin().y, 80);
    EXPECT_EQ(helper->applyScreenSize({0, 0, 640, 480}), Rect(0, 80, 320, 240));
    const _tagCOEFFECTRect back = helper->applyImageSize_scale(Rect(0, 80, 320, 240), 1);
    EXPECT_EQ(back.x, 0);
    EXPECT_EQ(back.y, 0);
    EXPECT_EQ(back.width, 640);
    EXPECT_EQ(back.height, 480);
    const _tagCOEFFECTRect zero = helper->applyImageSize_scale(Rect{}, 1);
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
    EXPECT_EQ(zero.width, 0);
    EXPECT_EQ(zero.height, 0);
}

TEST_F(SPXImageBeautyHelperTest, CrossedEyeMarkersStillPutTheRightEyeInItsSlot) {
    ASSERT_EQ(helper->setImage(imageFromPixels(gradient(640, 480))), 0);
    helper->setFitImageSize(Size{320, 240});
    EXPECT_EQ(helper->facePosition().face, Rect{});  // no face yet: zero rectangles
    // Markers: "left" eye placed right of the "right" eye, mouth below them.
    _facePosition crossed{Rect(60, 110, 160, 180), Rect(170, 140, 20, 10), Rect(100, 140, 20, 10),
                          Rect(120, 240, 40, 10), Rect(120, 210, 40, 20)};
    helper->setFaceRecognize(crossed);
    _tagCOEFFECTRect face{}, right{}, left{}, chin{}, mouth{};
    ASSERT_EQ(BeautyEngineFacePosition(&face, &right, &left, &chin, &mouth), 0);
    EXPECT_GT(right.x, left.x);
    EXPECT_EQ(right.x, 340);
    // And back to canvas points: lEye is the image's left one.
    const _facePosition shown = helper->facePosition();
    EXPECT_EQ(shown.lEye.origin.x, 100);
    EXPECT_EQ(shown.rEye.origin.x, 170);
}

TEST_F(SPXImageBeautyHelperTest, ANewRetouchCancelsTheWaitingOneOnly) {
    ASSERT_EQ(helper->setImage(imageFromPixels(gradient(400, 300))), 0);
    // Something runs on the queue and stays running until released: it is never cancelled.
    std::atomic<bool> release{false}, blockerRan{false};
    helper->operationQueue()->addOperationWithBlock([&] {
        blockerRan = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    snapora::testing::sleepUntil([&] { return blockerRan.load(); });
    ASSERT_TRUE(blockerRan);
    std::vector<int> done;
    auto model = std::make_shared<SPXOperationModel>();
    model->setLeftLevel_rightLevel_forOperationType(0, 40, SPXBeautyOperationTypeSmoothing);
    auto request = [&](int count) {
        model->setTouchRequestCount(count);
        helper->applyFilterForOpertion_touchCached_completionBlock(
            model, false, [&done](std::shared_ptr<platform::graphics::Image> image, int n) {
                if (image) done.push_back(n);
            });
    };
    request(1);
    request(2);  // cancels 1
    // A tone pass queued between retouches is not cancelled by the next one, nor cancels it.
    std::shared_ptr<platform::graphics::Image> toned;
    bool toneDone = false;
    helper->applyToneFilter_saturation_contrast_completionBlock(0.05f, 1.1f, 1.1f, [&](auto image) {
        toned = image;
        toneDone = true;
    });
    request(3);  // cancels 2
    release = true;
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !done.empty() && toneDone; }, snapora::testing::kHangLimit));
    ASSERT_TRUE(helper->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
    RunLoop::main().runFor(0.05);
    EXPECT_EQ(done, std::vector<int>{3});
    // The tone pass ran before the last retouch, on an image of none: it reports nil.
    EXPECT_EQ(toned, nullptr);
}

TEST_F(SPXImageBeautyHelperTest, CancellingTheQueuedRetouchAnswersItsTouchRequests) {
    ASSERT_EQ(helper->setImage(imageFromPixels(gradient(400, 300))), 0);
    EXPECT_EQ(helper->cancelQueuedRetouch(), 0);
    helper->operationQueue()->setSuspended(true);
    auto model = std::make_shared<SPXOperationModel>();
    model->setTouchRequestCount(4);
    bool called = false;
    helper->applyFilterForOpertion_touchCached_completionBlock(model, false, [&](auto, int) { called = true; });
    EXPECT_EQ(helper->cancelQueuedRetouch(), 4);
    EXPECT_EQ(helper->cancelQueuedRetouch(), 0);
    helper->operationQueue()->setSuspended(false);
    ASSERT_TRUE(helper->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
    RunLoop::main().runFor(0.05);
    EXPECT_FALSE(called);
}

// Whitening through the bridge, with the face marked on the canvas as a person marks it: up to
// strength 50 the whole picture takes the main curve; from 51 the face keeps the main curve and
// the rest of the picture (the background) takes the gentler fixed curve N = C1 + (C2 - C1) / 3.
// A grey picture: every pixel starts at 128; alpha is left alone.
TEST_F(SPXImageBeautyHelperTest, WhiteningLightensTheFaceMoreThanTheBackgroundAboveFifty) {
    Pixels grey{240, 240, std::vector<std::uint8_t>(240 * 240 * 4, 128)};
    for (int i = 0; i < 240 * 240; ++i) grey.bytes[i * 4 + 3] = 255;
    ASSERT_EQ(helper->setImage(imageFromPixels(grey)), 0);
    helper->setFitImageSize(Size{320, 320});  // on the 320 x 400 canvas, 40 points down
    // The face: pixels (90, 90) to (150, 150), centred in the picture. The face mask is a 16 x 16
    // grid stretched over the picture; its peak, at the face's centre, falls on pixel (128, 128).
    helper->setFaceRecognize({Rect(120, 160, 80, 80), Rect(135, 180, 12, 8), Rect(173, 180, 12, 8),
                              Rect(150, 235, 20, 5), Rect(145, 215, 30, 10)});
    const int* c1 = BeautyEngineWhiteningCurve(1);
    const int* c2 = BeautyEngineWhiteningCurve(2);
    const int fixed = static_cast<int>(c1[128] + static_cast<double>(static_cast<float>(c2[128] - c1[128])) * 0.3333333);
    struct Row {
        int strength;
        int face;        // green at the face mask's peak
        int background;  // green in the picture's corners
    } rows[] = {
        {30, c1[128], c1[128]},
        {60, (c1[128] + c2[128]) / 2, fixed},
        {90, c2[128], fixed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.strength);
        _Operation op{};
        op.rightLevels[0] = row.strength;
        const auto rendered = helper->process_withOutImage_withTouchCached(op, nullptr, false);
        ASSERT_TRUE(rendered);
        const Pixels out = pixelsOf(rendered);
        EXPECT_NEAR(out.at(128, 128)[1], row.face, 1);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{239, 0}, std::pair{0, 239}, std::pair{239, 239}}) {
            EXPECT_EQ(out.at(x, y)[1], row.background) << x << ", " << y;
            EXPECT_EQ(out.at(x, y)[3], 255);
        }
    }
}

TEST_F(SPXImageBeautyHelperTest, ToneExamples) {
    Pixels p{2, 1, {127, 100, 50, 255, 128, 100, 200, 255}};
    auto image = imageFromPixels(p);
    EXPECT_EQ(helper->image_tone_saturation_contrast(image, 0, 1, 1), image);
    // Tone -0.1: the contrast step turns 128 into 129 and keeps 127; blue is not toned.
    const Pixels cool = pixelsOf(helper->image_tone_saturation_contrast(image, -0.1f, 1, 1));
    EXPECT_EQ(cool.bytes[0], 127);
    EXPECT_EQ(cool.bytes[4], 129);
    EXPECT_EQ(cool.bytes[7], 255);
    // Red 200 at tone -0.1: (2 x -0.1 + 1) x 201.
    EXPECT_EQ(cool.bytes[6], static_cast<int>(0.8f * 201));
    const Pixels warm = pixelsOf(helper->image_tone_saturation_contrast(image, 0.5f, 1, 1));
    EXPECT_EQ(warm.bytes[0], 0);
    EXPECT_EQ(warm.bytes[4], 0);
    EXPECT_NEAR(warm.bytes[1], 50, 1);
    const Pixels cold = pixelsOf(helper->image_tone_saturation_contrast(image, -0.5f, 1, 1));
    EXPECT_EQ(cold.bytes[2], 0);
    EXPECT_EQ(cold.bytes[6], 0);
    EXPECT_NEAR(cold.bytes[1], 50, 1);
    EXPECT_EQ(cold.bytes[0], 127);
}

TEST_F(SPXImageBeautyHelperTest, BadInput) {
    EXPECT_EQ(helper->setImage(nullptr), 0);
    EXPECT_EQ(helper->imageSize().width, 0);
    // A render without an image completes with nil.
    std::shared_ptr<platform::graphics::Image> rendered = imageFromPixels(gradient(2, 2));
    bool done = false;
    helper->applyFilterWithIndex_completionBlock(0, [&](auto image, int) {
        rendered = image;
        done = true;
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }, snapora::testing::kHangLimit));
    EXPECT_EQ(rendered, nullptr);
    // Missing cascades: NO, and one line naming the file.
    ASSERT_EQ(helper->setImage(imageFromPixels(gradient(100, 100))), 0);
    auto dir = snapora::testing::makeTempDir("cascades");
    helper->setCascadeDirectoryForTesting(dir.string());
    snapora::testing::LogCapture log;
    EXPECT_FALSE(helper->faceRecognize());
    EXPECT_TRUE(log.contains("snapora_lefteye_v1 is missing"));
    // A missing base image reads as nil.
    EXPECT_EQ(SPXUtility::getBeautyTempImageWithIndex(42), nullptr);
}

TEST_F(SPXImageBeautyHelperTest, SavedBaseImageReadsBack) {
    ASSERT_EQ(helper->setImage(imageFromPixels(gradient(120, 90))), 0);
    bool rendered = false;
    helper->applyFilterWithIndex_completionBlock(0, [&](auto, int) { rendered = true; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return rendered; }, snapora::testing::kHangLimit));
    std::shared_ptr<platform::graphics::Image> saved;
    helper->saveBeautyAppliedImage_completionBlock(1, [&](auto image) { saved = image; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return saved != nullptr; }, snapora::testing::kHangLimit));
    auto back = SPXUtility::getBeautyTempImageWithIndex(1);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size().width, 120);
}

TEST_F(SPXImageBeautyHelperTest, ADroppedBridgeCancelsItsWaitingRenders) {
    ASSERT_EQ(helper->setImage(imageFromPixels(gradient(120, 90))), 0);
    auto queue = helper->operationQueue();
    queue->setSuspended(true);
    bool done = false;
    helper->applyFilterWithIndex_completionBlock(0, [&](auto, int) { done = true; });
    // The bridge goes; its destructor cancels the waiting request, so nothing is reported.
    helper.reset();
    queue->setSuspended(false);
    (void)queue->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit);
    RunLoop::main().runFor(0.05);
    EXPECT_FALSE(done);
}
