/*
 * Checks still capture beside a running video output: the JPEG with its metadata, the limit of one
 * pending request, and stills in a pixel format. A request is worked on in the capture queue and
 * answered on the still output's callback queue, so a test calls flushStill before it reads an
 * answer. Where a request must be seen while pending, holdCaptureQueue blocks the capture queue
 * first, and its release has to be called before flushStill, which would otherwise wait forever.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "CaptureTestSupport.h"
#include "platform/capture/CaptureError.h"
#include "platform/capture/CaptureStillImageOutput.h"
#include "platform/capture/StepFrameSource.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/JpegCodec.h"
#include "support/TestSupport.h"

using namespace capture_test;
using platform::foundation::Error;
using platform::foundation::Value;
using platform::gl::PixelFormat;

namespace {

struct StillRig : CameraRig {
    std::shared_ptr<CaptureStillImageOutput> still = std::make_shared<CaptureStillImageOutput>();
    StillRig() { session->addOutput(still); }

    struct Answer {
        std::shared_ptr<SampleBuffer> sample;
        std::optional<Error> error;
    };
    // Requests a still and answers what the handler received, counting the handler's calls.
    void request(Answer& answer, std::atomic<int>& calls) {
        // The handler writes through references, so answer and calls must live until it has run.
        // Each call replaces both sample and error, which lets a test reuse one Answer.
        still->captureStillImageAsynchronouslyFromConnection_completionHandler(
            still->connectionWithMediaType(kAVMediaTypeVideo),
            [&](const std::shared_ptr<SampleBuffer>& sample, const std::optional<Error>& error) {
                answer = {sample, error};
                ++calls;
            });
    }
    // Keeps the capture queue busy until the answer's release is called, so requests wait there.
    std::function<void()> holdCaptureQueue() {
        // The promise is shared because a std::function must be copyable and a promise is not. The
        // returned function may be called once; a second set_value would throw.
        auto gate = std::make_shared<std::promise<void>>();
        session->captureQueue()->async([done = gate->get_future().share()] { done.wait(); });
        return [gate] { gate->set_value(); };
    }
    void flushStill() {
        // The capture queue goes first, since its work is what puts the answer on the callback
        // queue.
        session->captureQueue()->sync([] {});
        still->callbackQueue()->sync([] {});
    }
};

}  // namespace

// A JPEG still answers once, with its EXIF in the attachments and, through the JPEG helper, in
// the file's own metadata; the flash mode shows in the EXIF flash value.
TEST(CaptureStillImageOutputTest, StillAnswersOnceWithExif) {
    StillRig rig;
    ASSERT_FALSE(rig.camera->lockForConfiguration());
    rig.camera->setFlashMode(CaptureFlashMode::On);
    rig.camera->unlockForConfiguration();
    rig.session->startRunning();

    StillRig::Answer answer;
    std::atomic<int> calls = 0;
    const auto before = platform::foundation::Date::now();
    // With the queue blocked the request cannot finish early, so the capturing flag is sure to be
    // seen set.
    auto release = rig.holdCaptureQueue();
    rig.request(answer, calls);
    EXPECT_TRUE(rig.still->isCapturingStillImage());
    release();
    rig.flushStill();
    const auto after = platform::foundation::Date::now();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(rig.still->isCapturingStillImage());
    ASSERT_FALSE(answer.error);
    ASSERT_TRUE(answer.sample);
    ASSERT_TRUE(answer.sample->dataBuffer());
    EXPECT_FALSE(answer.sample->imageBuffer());
    EXPECT_EQ(answer.sample->formatDescription().mediaSubType, kCMVideoCodecType_JPEG);

    const auto attachments = Value(answer.sample->copyDictionaryOfAttachments(platform::gl::AttachmentMode::ShouldPropagate));
    EXPECT_EQ(attachments["Orientation"].integerValue(), 6);
    EXPECT_EQ(attachments["{Exif}"]["Flash"].integerValue(), 9);
    EXPECT_EQ(attachments["{Exif}"]["PixelXDimension"].integerValue(), 160);

    auto jpeg = CaptureStillImageOutput::jpegStillImageNSDataRepresentation(answer.sample);
    ASSERT_TRUE(jpeg);
    auto info = platform::graphics::JpegCodec::readInfo(jpeg->data(), jpeg->size());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 160);
    EXPECT_EQ(info->height, 120);
    auto metadata = platform::graphics::ImageMetadata::read(jpeg->data(), jpeg->size());
    ASSERT_TRUE(metadata);
    const Value file(*metadata);
    EXPECT_NEAR(file["{Exif}"]["FNumber"].doubleValue(), 2.2, 1e-6);
    EXPECT_EQ(file["{Exif}"]["Flash"].integerValue(), 9);
    EXPECT_EQ(file["{TIFF}"]["Make"].stringValue(), "Apple");
    EXPECT_EQ(file["Orientation"].integerValue(), 6);

    // The shot's date carries its milliseconds: the instant both give lies within the request.
    platform::foundation::DateFormatter formatter;
    formatter.setLocale(platform::foundation::Locale("en_US_POSIX"));
    formatter.setDateFormat("yyyy:MM:dd HH:mm:ss");
    // The date pattern ends at whole seconds, so the milliseconds come from this separate field:
    // "250" adds 0.25 s to the parsed date.
    const std::string subsec = file["{Exif}"]["SubsecTimeOriginal"].stringValue();
    EXPECT_EQ(subsec.size(), 3u);
    EXPECT_EQ(file["{Exif}"]["SubsecTimeDigitized"].stringValue(), subsec);
    EXPECT_EQ(file["{Exif}"]["DateTimeDigitized"], file["{Exif}"]["DateTimeOriginal"]);
    auto date = formatter.dateFromString(file["{Exif}"]["DateTimeOriginal"].stringValue());
    auto fraction = platform::graphics::exifSubsecFraction(subsec);
    ASSERT_TRUE(date && fraction);
    const auto taken = date->addingTimeInterval(*fraction);
    // Cutting the time to milliseconds can put it just before the request: a shot at .1239 s is
    // stored as .123, 0.9 ms early. Cutting never moves it later, so the upper bound needs no
    // slack.
    EXPECT_GE(taken.timeIntervalSinceDate(before), -0.001);
    EXPECT_LE(taken.timeIntervalSinceDate(after), 0.0);
}

// Only one still at a time (-11830); once it is answered the next one goes through. Without a
// running session a still fails with -11803; the JPEG helper refuses samples holding no JPEG.
TEST(CaptureStillImageOutputTest, OneStillAtATimeAndOnlyWhileRunning) {
    StillRig rig;
    StillRig::Answer first, second, third;
    std::atomic<int> calls = 0;

    rig.request(first, calls);
    rig.flushStill();
    ASSERT_TRUE(first.error);
    EXPECT_EQ(first.error->code, kAVErrorSessionNotRunning);

    rig.session->startRunning();
    auto release = rig.holdCaptureQueue();
    // Still waiting behind the blocked queue when the second request comes, which is what makes
    // the second one exceed the limit.
    rig.request(first, calls);
    rig.request(second, calls);
    release();
    rig.flushStill();
    rig.request(third, calls);
    rig.flushStill();
    // One answer for the request before the start and one each for first, second and third:
    // refused requests call their handler too.
    EXPECT_EQ(calls, 4);
    EXPECT_TRUE(first.sample);
    ASSERT_TRUE(second.error);
    EXPECT_EQ(second.error->domain, kAVFoundationErrorDomain);
    EXPECT_EQ(second.error->code, kAVErrorMaximumStillImageCaptureRequestsExceeded);
    EXPECT_FALSE(second.sample);
    EXPECT_TRUE(third.sample);

    // Stills now hold pixels instead of JPEG data, which gives the helper below a sample it has to
    // refuse.
    rig.still->setOutputSettings({{kCVPixelBufferPixelFormatTypeKey, static_cast<int>(PixelFormat::BGRA32)}});
    rig.request(third, calls);
    rig.flushStill();
    snapora::testing::LogCapture log;
    EXPECT_FALSE(CaptureStillImageOutput::jpegStillImageNSDataRepresentation(third.sample));
    EXPECT_EQ(log.lines().size(), 1u);
}

// A pixel-format still holds the camera's still frame in that format; in step mode it is the
// frame set for stills, at its own size.
TEST(CaptureStillImageOutputTest, PixelFormatStillHoldsTheStillFrame) {
    StillRig rig;
    auto step = std::make_shared<StepFrameSource>();
    rig.camera->setFrameSource(step);
    rig.still->setOutputSettings({{kCVPixelBufferPixelFormatTypeKey, static_cast<int>(PixelFormat::YCbCr420BiPlanarFullRange)}});
    rig.session->startRunning();
    step->deliverFrame(graphics::Bitmap::createFilled(8, 6, 0xFF0000FF));
    // Differs from the delivered video frame in size and colour, so the checks below can tell
    // which of the two the still was made from.
    step->setStillFrame(graphics::Bitmap::createFilled(40, 30, 0xFFFF8000));

    StillRig::Answer answer;
    std::atomic<int> calls = 0;
    rig.request(answer, calls);
    rig.flushStill();
    ASSERT_TRUE(answer.sample);
    const auto& buffer = answer.sample->imageBuffer();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->pixelFormatType(), PixelFormat::YCbCr420BiPlanarFullRange);
    EXPECT_EQ(buffer->width(), 40);
    EXPECT_EQ(buffer->height(), 30);
    // The colour went through YCbCr and back, which can shift each channel slightly, hence the
    // tolerance of 3.
    EXPECT_TRUE(sameColor(pixelAt(*answer.sample, 0.5, 0.5), 0xFFFF8000, 3));
}
