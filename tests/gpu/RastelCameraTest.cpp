/*
 * Drives the still camera with hand-made frames instead of real hardware and checks rotation,
 * colour conversion, frame dropping, camera switching and photo capture. A frame goes from the
 * step source into the camera's callback, from there to the processing queue, then through a
 * pass-through filter whose completion block the counter records. Tests therefore wait twice:
 * first for the callback to return, then for the filter to finish. Device profile, device list and
 * GL capabilities are process-wide state, so the fixture resets them between tests, and a test
 * that overrides the profile must reset whatever was derived from it before opening a camera.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "GpuTestSupport.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelStillCamera.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/capture/CaptureSession.h"
#include "platform/capture/CaptureStillImageOutput.h"
#include "platform/capture/SampleBuffer.h"
#include "platform/capture/StepFrameSource.h"
#include "platform/capture/YCbCrConverter.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Image.h"
#include "support/Waits.h"

using namespace gputest;
using platform::capture::CaptureDevice;
using platform::capture::CaptureDevicePosition;
using platform::capture::SampleBuffer;
using platform::capture::StepFrameSource;
using platform::capture::YCbCrConverter;
using platform::capture::YCbCrMatrix;
using platform::foundation::DeviceProfile;
using platform::gl::PixelBuffer;
using platform::gl::PixelFormat;
using Size = platform::graphics::Size;

namespace rastel_camera_test {

constexpr const char* kSmallPreset = "AVCaptureSessionPreset160x120";

// A portrait scene of four flat quadrants (red, green / blue, yellow), sides even so the
// half-resolution chroma of NV12 never straddles two colours.
std::shared_ptr<Bitmap> makeScene(int width, int height, std::uint32_t tint = 0) {
    // Pixels go in as blue, green, red, alpha. The tint is XORed into the three colours and leaves
    // alpha at 255, so 0 keeps the scene as it is and 0xFF turns red (220, 30, 30) into (35, 225,
    // 225).
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The lower half adds 2 and the right half adds 1. In a 16 x 24 scene pixel (8, 12) is
            // the first one of quadrant 3, yellow.
            const int quadrant = (y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0);
            static const std::uint8_t colours[4][3] = {{220, 30, 30}, {30, 200, 40}, {40, 50, 210}, {230, 220, 40}};
            const auto* c = colours[quadrant];
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(c[2] ^ tint), static_cast<std::uint8_t>(c[1] ^ tint),
                                       static_cast<std::uint8_t>(c[0] ^ tint), 255});
        }
    }
    return Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(bytes));
}

// Compares quadrant centres of an image with a scene, mirrored left-right when asked. YCbCr
// round trips with 8-bit planes stay within a few steps.
void expectQuadrants(const Bitmap& image, const Bitmap& scene, bool mirrored) {
    // A fatal assertion leaves just this helper, not the calling test. It stops here on a size
    // mismatch because the sample positions below are worked out from the image and then used on
    // the scene.
    ASSERT_EQ(image.width(), scene.width());
    ASSERT_EQ(image.height(), scene.height());
    for (int qy = 0; qy < 2; ++qy) {
        for (int qx = 0; qx < 2; ++qx) {
            // Samples sit at one and three quarters of each side, far from the colour borders
            // where chroma filtering would blend neighbours. For 16 x 24 that gives x = 4 or 12
            // and y = 6 or 18; mirrored, x = 4 is compared with scene column 16 - 1 - 4 = 11, in
            // the other half.
            const int x = image.width() * (1 + 2 * qx) / 4, y = image.height() * (1 + 2 * qy) / 4;
            const int sx = mirrored ? scene.width() - 1 - x : x;
            const Pixel got = pixelOf(image, x, y), want = pixelOf(scene, sx, y);
            SCOPED_TRACE(::testing::Message() << "quadrant " << qx << "," << qy);
            EXPECT_NEAR(got.r, want.r, 6);
            EXPECT_NEAR(got.g, want.g, 6);
            EXPECT_NEAR(got.b, want.b, 6);
        }
    }
}

// Counts the frames a stage passes on, for waiting on them from the test thread.
class FrameCounter {
public:
    // The block keeps a bare pointer to this counter, so the counter has to stay alive for as long
    // as the stage may still finish frames.
    void attach(RastelOutput& stage) {
        stage.setFrameProcessingCompletionBlock([this](const std::shared_ptr<RastelOutput>&, MediaTime time) {
            std::lock_guard lock(mutex_);
            times_.push_back(time);
            changed_.notify_all();
        });
    }
    // Waits for a total since the counter was made, not for new frames, so a frame that finished
    // before the call counts too. To wait for one more, take times().size() before delivering and
    // ask for that plus one. Returns false when the hang limit runs out.
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, snapora::testing::kHangTime, [&] { return times_.size() >= count; });
    }
    // Hands out a copy taken under the lock, since the stage may add a time while the test thread
    // is still reading.
    std::vector<MediaTime> times() {
        std::lock_guard lock(mutex_);
        return times_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<MediaTime> times_;
};

// A still camera that shows its rotations and counts the camera callbacks it has finished.
class TestCamera : public RastelStillCamera {
public:
    using RastelStillCamera::RastelStillCamera;
    using RastelVideoCamera::internalRotation;
    using RastelVideoCamera::outputRotation;

    // Photos and live frames arrive through this same callback and are told apart by the output
    // they come from. The count rises after the base class has returned, so a waiter knows the
    // camera has taken or refused the frame, though not that it has been rendered.
    void captureOutput_didOutputSampleBuffer_fromConnection(const std::shared_ptr<CaptureOutput>& output,
                                                            const std::shared_ptr<SampleBuffer>& sample,
                                                            const std::shared_ptr<CaptureConnection>& connection) override {
        // The extra live frame is passed straight to the base class as if it came from the video
        // output, so it does not raise the count. It runs on the same thread just before the
        // photo, which makes the unlucky order happen every time instead of by chance.
        if (output == stillImageOutput() && liveFrameDuringStill) {
            // A live frame that arrives between the photo's request and its hand-over.
            RastelStillCamera::captureOutput_didOutputSampleBuffer_fromConnection(videoOutput, liveFrameDuringStill,
                                                                                 connection);
        }
        RastelStillCamera::captureOutput_didOutputSampleBuffer_fromConnection(output, sample, connection);
        std::lock_guard lock(mutex_);
        ++callbacks_;
        changed_.notify_all();
    }
    // The total covers the whole life of this camera, so the caller's expected number has to start
    // again from zero with a new camera.
    bool waitForCallbacks(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, snapora::testing::kHangTime, [&] { return callbacks_ >= count; });
    }
    // Read on the callback's thread without the lock, so it must be set before the photo is
    // requested. It is not cleared after use.
    std::shared_ptr<SampleBuffer> liveFrameDuringStill;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int callbacks_ = 0;
};

class RastelCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_GL();
        CaptureDevice::resetForTesting();
    }
    // GoogleTest calls this even when SetUp skipped the test or the test failed early, hence the
    // null check. The camera is stopped and released first, so it is gone before the profile,
    // capabilities and device list it was built on are reset.
    void TearDown() override {
        if (camera) camera->stopCameraCapture();
        camera.reset();
        DeviceProfile::resetForTesting();
        RastelContext::resetCapabilitiesForTesting();
        CaptureDevice::resetForTesting();
    }

    // A running camera in step mode, in portrait, feeding a pass-through filter.
    void open(CaptureDevicePosition position, bool mirrorFront = false) {
        // The frame source, mirroring, orientation and targets are all in place before capture
        // starts, so the first frame already meets the final setup. The filter is the first
        // target, and the counter listens to it.
        camera = RastelMake<TestCamera>(kSmallPreset, position);
        ASSERT_TRUE(camera->captureSession());
        step = std::make_shared<StepFrameSource>();
        camera->inputCamera()->setFrameSource(step);
        camera->setHorizontallyMirrorFrontFacingCamera(mirrorFront);
        camera->setOutputImageOrientation(1);
        filter = RastelMake<RastelFilter>();
        camera->addTarget(filter);
        counter.attach(*filter);
        camera->startCameraCapture();
    }

    // Hands a frame over and waits until the camera's callback is done with it.
    void deliver(const std::shared_ptr<const Bitmap>& sensorFrame, int frameNumber) {
        // The frame number becomes a time in thirtieths of a second, so frame 4 carries 4/30, and
        // tests recognise frames by it later. Delivered means the camera's callback was given the
        // frame; a frame the camera then drops still passes both checks here.
        ASSERT_EQ(step->deliverFrame(sensorFrame, MediaTime::make(frameNumber, 30)),
                  platform::capture::FrameDelivery::Delivered);
        ASSERT_TRUE(camera->waitForCallbacks(++callbacks));
    }

    std::shared_ptr<TestCamera> camera;
    std::shared_ptr<StepFrameSource> step;
    std::shared_ptr<RastelFilter> filter;
    FrameCounter counter;
    // Callbacks expected so far from the current camera, raised once per delivered frame. A test
    // that opens a second camera has to set it back to 0, because that camera's own count starts
    // there.
    int callbacks = 0;
};

using Block = std::function<void()>;

// Keeps the processing queue busy until the returned block runs.
Block holdProcessingQueue() {
    // The returned block alone keeps the promise alive. If a test leaves early and drops the block
    // without running it, the promise is destroyed, which also ends the wait, so the queue does
    // not stay stuck. Running the block a second time would throw.
    auto gate = std::make_shared<std::promise<void>>();
    RastelRunOnProcessingQueueAsync([done = gate->get_future().share()] { done.wait(); });
    return [gate] { gate->set_value(); };
}

}  // namespace rastel_camera_test
using namespace rastel_camera_test;

TEST_F(RastelCameraTest, RotationFollowsOrientationCameraAndMirroring) {
    struct Row {
        int orientation;
        int back, backMirrored, front, frontMirrored;
    };
    // Columns hold the raw rotation value for back, back mirrored, front and front mirrored. The
    // two landscape rows, 3 and 4, swap between the cameras: unmirrored, orientation 3 needs 0 at
    // the back and 2 at the front. Orientation 5 lies beyond the four interface orientations and
    // expects 0 in all columns.
    const Row table[] = {{1, 1, 7, 1, 7}, {2, 3, 2, 3, 5}, {3, 0, 6, 2, 6}, {4, 2, 4, 0, 4}, {5, 0, 0, 0, 0}};
    for (auto position : {CaptureDevicePosition::Back, CaptureDevicePosition::Front}) {
        // The probe never starts capturing, as the setters alone settle the rotation. One probe
        // serves all rows of a position, so each row also shows that the previous row's rotation
        // is replaced.
        auto probe = RastelMake<TestCamera>(kSmallPreset, position);
        ASSERT_TRUE(probe->captureSession());
        for (const auto& row : table) {
            for (bool mirrored : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "orientation " << row.orientation << " front "
                                                  << (position == CaptureDevicePosition::Front) << " mirrored " << mirrored);
                // Both flags get the same value; which of them counts depends on the camera's
                // position, so the expected column is picked by position below.
                probe->setHorizontallyMirrorRearFacingCamera(mirrored);
                probe->setHorizontallyMirrorFrontFacingCamera(mirrored);
                probe->setOutputImageOrientation(row.orientation);
                const int expected = position == CaptureDevicePosition::Back ? (mirrored ? row.backMirrored : row.back)
                                                                            : (mirrored ? row.frontMirrored : row.front);
                EXPECT_EQ(probe->internalRotation(), expected);
                // The conversion pass turns the frame, so targets are told no rotation.
                EXPECT_EQ(probe->outputRotation(), kRastelNoRotation);
            }
        }
    }
}

TEST_F(RastelCameraTest, PortraitFramesComeOutUprightAndTheMirroredFrontCameraMirrored) {
    for (bool front : {false, true}) {
        SCOPED_TRACE(front ? "front, mirrored" : "back");
        open(front ? CaptureDevicePosition::Front : CaptureDevicePosition::Back, front);
        auto target = std::make_shared<RecordingTarget>();
        camera->addTarget(target);
        auto scene = makeScene(16, 24);
        // Has to come before the frame is delivered, as it asks the filter to keep the result of
        // its next render for reading back.
        filter->useNextFrameForImageCapture();
        // The counter lives through both rounds of the loop while the camera is replaced, so the
        // second round starts with frames already counted.
        const auto framesBefore = counter.times().size();
        deliver(platform::capture::FrameSource::sensorFrameFromScene(*scene), 1);
        // The camera hands the frame to the processing queue and returns; the capture waits only
        // a bounded time, so the frame is let through the filter first (on a busy machine the
        // first frame's shader builds alone can take longer than that bound).
        ASSERT_TRUE(counter.waitFor(framesBefore + 1));
        auto image = filter->newCGImageFromCurrentlyProcessedOutput();
        ASSERT_TRUE(image);
        expectQuadrants(*image, *scene, front);
        EXPECT_EQ(camera->inputImageBufferSize(), (Size{16, 24}));
        EXPECT_EQ(camera->outputImageBufferSize(), (Size{16, 24}));
        // The order a target must see for one frame: rotation, size, framebuffer, then the frame
        // with its time 1/30. The size is already the upright 16 x 24 and the rotation 0, since
        // the camera turned the pixels itself. Just the last four calls are compared, which leaves
        // room for calls made while the target was being attached.
        const std::vector<std::string> expected{"rotation 0 0", "size 0 16x24", "framebuffer 0", "frame 0 1/30"};
        ASSERT_GE(target->calls.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(target->calls.end() - 4, target->calls.end()), expected);
        camera->stopCameraCapture();
        camera.reset();
        callbacks = 0;
    }
}

TEST_F(RastelCameraTest, TheFrameRangeAndMatrixAttachmentPickTheConversion) {
    struct Row {
        const char* name;
        PixelFormat format;
        const char* matrix;  // nullptr: no attachment
        double kr, kb;       // the standard's luma weights
    };
    // The row without an attachment expects the BT.601 weights, so that is the fallback. One
    // camera stays open for all rows, so the conversion has to be chosen again for each frame.
    const Row rows[] = {
        {"full range, BT.601", PixelFormat::YCbCr420BiPlanarFullRange, "ITU_R_601_4", 0.299, 0.114},
        {"full range, BT.709", PixelFormat::YCbCr420BiPlanarFullRange, "ITU_R_709_2", 0.2126, 0.0722},
        {"video range, no attachment", PixelFormat::YCbCr420BiPlanarVideoRange, nullptr, 0.299, 0.114},
        {"video range, BT.709", PixelFormat::YCbCr420BiPlanarVideoRange, "ITU_R_709_2", 0.2126, 0.0722},
    };
    open(CaptureDevicePosition::Back);
    camera->setOutputImageOrientation(3);  // no turn
    int frameNumber = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // One constant colour fills the whole buffer, so position and chroma filtering do not
        // matter. For full range BT.601 the arithmetic below gives about (180, 103, 54). BT.709
        // would put red near 187 and video range near 189, both outside the tolerance of 3, so a
        // wrong choice shows.
        const int y = 120, cb = 90, cr = 170;
        auto buffer = PixelBuffer::create(4, 4, row.format);
        std::fill(buffer->baseAddressOfPlane(0), buffer->baseAddressOfPlane(0) + buffer->bytesPerRowOfPlane(0) * 4, y);
        for (int i = 0; i < 2; ++i) {
            // The second plane holds 2 x 2 interleaved Cb, Cr pairs for the 4 x 4 picture. Rows
            // are found through the plane's own stride, which may be longer than the pixels need.
            std::uint8_t* rowBytes = buffer->baseAddressOfPlane(1) + i * buffer->bytesPerRowOfPlane(1);
            for (int j = 0; j < 2; ++j) {
                rowBytes[2 * j] = cb;
                rowBytes[2 * j + 1] = cr;
            }
        }
        if (row.matrix) {
            buffer->setAttachment(platform::gl::kCVImageBufferYCbCrMatrixKey, std::string(row.matrix),
                                  platform::gl::AttachmentMode::ShouldPropagate);
        }
        // The standard's inverse: R = Y + 2(1-Kr) Cr; B = Y + 2(1-Kb) Cb; G from the luma weights.
        const bool full = row.format == PixelFormat::YCbCr420BiPlanarFullRange;
        // Video range puts luma in 16 to 235 and chroma in a span of 224, so both are stretched to
        // the full scale first: luma 120 becomes 104 / 219 = 0.475 instead of 120 / 255 = 0.471.
        const double luma = full ? y / 255.0 : (y - 16) / 219.0;
        const double scale = full ? 1.0 : 255.0 / 224.0;
        const double pb = (cb / 255.0 - 0.5) * scale, pr = (cr / 255.0 - 0.5) * scale;
        const double red = luma + 2 * (1 - row.kr) * pr;
        const double blue = luma + 2 * (1 - row.kb) * pb;
        const double green = (luma - row.kr * red - row.kb * blue) / (1 - row.kr - row.kb);

        filter->useNextFrameForImageCapture();
        const auto framesBefore = counter.times().size();
        ASSERT_EQ(step->deliverPixelBuffer(buffer, MediaTime::make(++frameNumber, 30)),
                  platform::capture::FrameDelivery::Delivered);
        ASSERT_TRUE(camera->waitForCallbacks(++callbacks));
        // Through the filter first: the capture itself waits only a bounded time.
        ASSERT_TRUE(counter.waitFor(framesBefore + 1));
        auto image = filter->newCGImageFromCurrentlyProcessedOutput();
        ASSERT_TRUE(image);
        const Pixel p = pixelOf(*image, 1, 1);
        // The matrices carry three decimals: within 3 steps of the exact inverse.
        EXPECT_NEAR(p.r, red * 255, 3);
        EXPECT_NEAR(p.g, green * 255, 3);
        EXPECT_NEAR(p.b, blue * 255, 3);
    }
}

TEST_F(RastelCameraTest, FramesArrivingWhileOneRendersAreDropped) {
    open(CaptureDevicePosition::Back);
    auto frame = platform::capture::FrameSource::sensorFrameFromScene(*makeScene(8, 8));
    // With the queue blocked, frame 1 cannot finish, so frames 2 and 3 are sure to find the camera
    // busy. Their callbacks still return at once, which is why deliver does not hang here.
    auto release = holdProcessingQueue();
    deliver(frame, 1);  // takes the frame semaphore, waits for the queue
    deliver(frame, 2);  // dropped
    deliver(frame, 3);  // dropped
    release();
    ASSERT_TRUE(counter.waitFor(1));
    // The counter is told from inside the filter's completion, while the camera's own work for
    // that frame may still be ending on the queue. Draining lets it end, so that frame 4 is not
    // dropped as well.
    drainProcessingQueue();
    deliver(frame, 4);
    ASSERT_TRUE(counter.waitFor(2));
    EXPECT_EQ(counter.times(), (std::vector<MediaTime>{MediaTime::make(1, 30), MediaTime::make(4, 30)}));

    // While paused, the session runs and nothing comes through.
    camera->pauseCameraCapture();
    deliver(frame, 5);
    // Flushes the queue before resuming, so that a frame 5 wrongly let through would already be
    // counted, and the later checks could not mistake it for frame 6.
    drainProcessingQueue();
    camera->resumeCameraCapture();
    deliver(frame, 6);
    ASSERT_TRUE(counter.waitFor(3));
    EXPECT_EQ(counter.times().back(), MediaTime::make(6, 30));
}

TEST_F(RastelCameraTest, OutputSizeSwitchingAndFrameRate) {
    camera = RastelMake<TestCamera>(platform::capture::kAVCaptureSessionPreset1280x720, CaptureDevicePosition::Back);
    ASSERT_TRUE(camera->captureSession());
    camera->setOutputImageOrientation(1);
    // The preset names the sensor's landscape size. Portrait swaps the sides to 720 x 1280, while
    // orientation 3 keeps them.
    EXPECT_EQ(camera->videoOutputSize(), (Size{720, 1280}));
    camera->setOutputImageOrientation(3);
    EXPECT_EQ(camera->videoOutputSize(), (Size{1280, 720}));

    auto device = camera->inputCamera();
    const MediaTime defaultDuration = device->activeVideoMinFrameDuration();
    // Setting equal shortest and longest durations pins the rate at 15 frames a second. A rate of
    // 0 gives the pin up and must bring back the shortest duration read before the change.
    camera->setFrameRate(15);
    EXPECT_EQ(device->activeVideoMinFrameDuration(), MediaTime::make(1, 15));
    EXPECT_EQ(device->activeVideoMaxFrameDuration(), MediaTime::make(1, 15));
    camera->setFrameRate(0);
    EXPECT_EQ(device->activeVideoMinFrameDuration(), defaultDuration);

    // Switching to the mirrored front camera turns its frames with the front camera's code.
    camera->setHorizontallyMirrorFrontFacingCamera(true);
    // Flag and orientation are set while the back camera is still in use, so the switch itself has
    // to work out the rotation anew; no setter runs after it.
    camera->setOutputImageOrientation(1);
    camera->rotateCamera();
    EXPECT_EQ(camera->cameraPosition(), CaptureDevicePosition::Front);
    EXPECT_EQ(camera->inputCamera()->position(), CaptureDevicePosition::Front);
    EXPECT_EQ(camera->internalRotation(), kRastelRotateClockwiseFlipHorizontal);
}

TEST_F(RastelCameraTest, ABackOnlyDeviceNeitherOpensAFrontCameraNorSwitches) {
    DeviceProfile phone;
    phone.cameras = {{platform::foundation::CameraDevice::Position::Back, true}};
    DeviceProfile::overrideForTesting(phone);
    // The reset in SetUp came before this profile was installed, so the device list has to be
    // reset again for the missing front camera to take effect.
    CaptureDevice::resetForTesting();
    EXPECT_EQ(RastelVideoCamera::initWithSessionPreset_cameraPosition(kSmallPreset, CaptureDevicePosition::Front), nullptr);
    camera = RastelMake<TestCamera>(kSmallPreset, CaptureDevicePosition::Back);
    camera->rotateCamera();
    EXPECT_EQ(camera->cameraPosition(), CaptureDevicePosition::Back);
}

TEST_F(RastelCameraTest, ACapturedStillComesUprightWithItsMetadataAndLiveFramesResume) {
    open(CaptureDevicePosition::Back);
    auto scene = makeScene(16, 24);
    // The photo comes from this frame, set before the request; no live frame is delivered before
    // the capture.
    step->setStillFrame(platform::capture::FrameSource::sensorFrameFromScene(*scene));

    std::promise<void> done;
    std::shared_ptr<platform::graphics::Image> photo;
    std::optional<platform::foundation::Dictionary> metadataInBlock;
    camera->capturePhotoAsImageProcessedUpToFilter_withOrientation_withCompletionHandler(
        filter, platform::graphics::ImageOrientation::Up,
        [&](std::shared_ptr<platform::graphics::Image> image, const std::optional<platform::foundation::Error>& error) {
            // The handler may run on another thread. Fulfilling the promise comes last because the
            // test reads the photo and metadata without a lock as soon as the future is ready. The
            // metadata is copied here since it is gone once the capture has ended.
            EXPECT_FALSE(error.has_value());
            photo = image;
            metadataInBlock = camera->currentCaptureMetadata();
            done.set_value();
        });
    ASSERT_EQ(done.get_future().wait_for(snapora::testing::kHangTime), std::future_status::ready);
    ASSERT_TRUE(photo);
    expectQuadrants(*photo->CGImage(), *scene, false);
    ASSERT_TRUE(metadataInBlock);
    // In EXIF's numbering 6 marks a picture that needs a quarter turn clockwise for display. The
    // photo's own pixels were turned upright already, as the quadrant check above shows.
    EXPECT_EQ(metadataInBlock->at("Orientation").integerValue(), 6);
    EXPECT_TRUE(metadataInBlock->count("{Exif}"));
    // An empty synchronous task on the still output's callback queue returns after the photo's
    // callback has ended, and by then the metadata must be cleared.
    camera->stillImageOutput()->callbackQueue()->sync([] {});
    EXPECT_FALSE(camera->currentCaptureMetadata());

    // The camera is free again: live frames flow, and a JPEG capture answers decodable data.
    const auto framesBefore = counter.times().size();
    deliver(platform::capture::FrameSource::sensorFrameFromScene(*scene), 40);
    ASSERT_TRUE(counter.waitFor(framesBefore + 1));
    EXPECT_FLOAT_EQ(camera->jpegCompressionQuality(), 0.8f);
    std::promise<std::optional<platform::foundation::Data>> jpeg;
    camera->capturePhotoAsJPEGProcessedUpToFilter_withCompletionHandler(
        filter, [&](std::optional<platform::foundation::Data> data, const std::optional<platform::foundation::Error>&) {
            jpeg.set_value(std::move(data));
        });
    // Taking the future after the request is fine even if the handler has already run, because the
    // promise keeps the value.
    auto jpegFuture = jpeg.get_future();
    ASSERT_EQ(jpegFuture.wait_for(snapora::testing::kHangTime), std::future_status::ready);
    auto data = jpegFuture.get();
    ASSERT_TRUE(data);
    auto decoded = platform::graphics::Image::imageWithData(*data);
    ASSERT_TRUE(decoded);
    // Just the size is checked, which shows that the data decodes and that the portrait turn was
    // applied.
    EXPECT_EQ(decoded->CGImage()->width(), 16);
    EXPECT_EQ(decoded->CGImage()->height(), 24);
}

TEST_F(RastelCameraTest, AStillIsNeverReplacedByALiveFrameThatArrivesMeanwhile) {
    open(CaptureDevicePosition::Back);
    auto scene = makeScene(16, 24);
    // Inversion moves every channel by at least 27 steps, well beyond the tolerance of 6, so a
    // photo made from the live frame could not pass for the still.
    auto liveScene = makeScene(16, 24, 0xFF);  // every colour inverted
    step->setStillFrame(platform::capture::FrameSource::sensorFrameFromScene(*scene));
    // The live frame is built by hand, since the camera's override feeds it in rather than the
    // step source. Its only valid time is 99/30.
    camera->liveFrameDuringStill = SampleBuffer::createForImageBuffer(
        YCbCrConverter::pixelBufferFromBitmap(*platform::capture::FrameSource::sensorFrameFromScene(*liveScene),
                                              PixelFormat::YCbCr420BiPlanarFullRange, YCbCrMatrix::ITU_R_601_4),
        {MediaTime::invalid(), MediaTime::make(99, 30), MediaTime::invalid()});

    std::promise<std::shared_ptr<platform::graphics::Image>> result;
    camera->capturePhotoAsImageProcessedUpToFilter_withCompletionHandler(
        filter, [&](std::shared_ptr<platform::graphics::Image> image, const std::optional<platform::foundation::Error>&) {
            result.set_value(image);
        });
    auto future = result.get_future();
    ASSERT_EQ(future.wait_for(snapora::testing::kHangTime), std::future_status::ready);
    auto photo = future.get();
    ASSERT_TRUE(photo);
    expectQuadrants(*photo->CGImage(), *scene, false);
    // Gives a live frame that was queued after all the chance to reach the counter before the
    // count is checked.
    drainProcessingQueue();
    // Only the still went through the chain.
    EXPECT_EQ(counter.times().size(), 1u);
}

TEST_F(RastelCameraTest, APhotoLargerThanATextureIsScaledAndStillTurned) {
    DeviceProfile phone;
    // The longer sensor side, 64, must shrink to 32, a factor of one half. The capabilities are
    // reset after the override so that the new limit is read, and both happen before the camera
    // opens.
    phone.maxTextureSize = 32;
    DeviceProfile::overrideForTesting(phone);
    RastelContext::resetCapabilitiesForTesting();
    open(CaptureDevicePosition::Back);
    auto scene = makeScene(48, 64);
    step->setStillFrame(platform::capture::FrameSource::sensorFrameFromScene(*scene));

    std::promise<std::shared_ptr<platform::graphics::Image>> result;
    camera->capturePhotoAsImageProcessedUpToFilter_withCompletionHandler(
        filter, [&](std::shared_ptr<platform::graphics::Image> image, const std::optional<platform::foundation::Error>&) {
            result.set_value(image);
        });
    auto future = result.get_future();
    ASSERT_EQ(future.wait_for(snapora::testing::kHangTime), std::future_status::ready);
    auto photo = future.get();
    ASSERT_TRUE(photo);
    // 64 x 48 sensor pixels fit 32 x 24, which the portrait turn makes 24 x 32.
    ASSERT_EQ(photo->CGImage()->width(), 24);
    ASSERT_EQ(photo->CGImage()->height(), 32);
    // The scene is drawn again at the reduced size because the helper insists on equal sizes; its
    // quadrants keep the same proportions.
    expectQuadrants(*photo->CGImage(), *makeScene(24, 32), false);
}
