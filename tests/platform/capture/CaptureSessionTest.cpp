/*
 * Runs a capture session through CameraRig and checks what its delegates, notifications, return
 * values and log show. Several tests swap the camera's source for a StepFrameSource, so that a
 * frame comes only when the test hands one over and the answer tells what became of it. Frames the
 * camera makes itself pass through the capture queue and then the delegate's serial queue, so
 * waits have to drain the two in that order. SessionEvents must exist before the calls whose
 * notifications it is to record. The clock is shared by the whole process, so the test that
 * installs a manual one puts it back at its end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "CaptureTestSupport.h"
#include "platform/capture/CaptureAudioDataOutput.h"
#include "platform/capture/CaptureError.h"
#include "platform/capture/SampleBuffer.h"
#include "platform/capture/CaptureStillImageOutput.h"
#include "platform/capture/PhotoFrameSource.h"
#include "platform/capture/StepFrameSource.h"
#include "platform/capture/SyntheticFrameSource.h"
#include "platform/dispatch/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using namespace capture_test;
using platform::foundation::Notification;
using platform::foundation::NotificationCenter;
using platform::gl::MediaTime;
using platform::gl::PixelFormat;

namespace {

// Records the names of the session's notifications and their user info.
struct SessionEvents {
    // The callback keeps a plain pointer to this object, so it must stay at one address while the
    // observer is registered; the tests hold it as a local. Both lists grow together, so one index
    // belongs to one notification.
    explicit SessionEvents(const std::shared_ptr<CaptureSession>& session) {
        token = NotificationCenter::defaultCenter().addObserver(
            "", static_cast<const platform::foundation::Object*>(session.get()), [this](const Notification& note) {
                names.push_back(note.name);
                infos.push_back(note.userInfo);
            });
    }
    std::vector<std::string> names;
    std::vector<platform::foundation::Dictionary> infos;
    // Declared last and so destroyed first, while the two vectors the callback appends to still
    // exist.
    platform::foundation::ObserverToken token;
};

std::shared_ptr<const graphics::Bitmap> solid(std::uint32_t argb, int width = 8, int height = 6) {
    return graphics::Bitmap::createFilled(width, height, argb);
}

}  // namespace

// Each handed frame arrives once, in order, with its own time; a handed pixel buffer is the very
// buffer delivered; nothing arrives before the session runs or after it stops.
TEST(CaptureSessionTest, StepModeDeliversExactlyTheFramesHandedOver) {
    CameraRig rig;
    auto step = std::make_shared<StepFrameSource>();
    rig.camera->setFrameSource(step);
    // BGRA keeps the bitmap's colours exact, so the centre pixels can be compared below without a
    // tolerance; a trip through YCbCr could round them.
    rig.output->setVideoSettings({{kCVPixelBufferPixelFormatTypeKey, static_cast<int>(PixelFormat::BGRA32)}});

    // A frame refused here is gone, not stored: if starting the session replayed it, the final
    // count would be 5 instead of 4.
    EXPECT_EQ(step->deliverFrame(solid(0xFF102030)), FrameDelivery::NotRunning);
    rig.session->startRunning();
    const std::uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(step->deliverFrame(solid(colours[i]), MediaTime::make(100 + i, 30)), FrameDelivery::Delivered);
        // Lets the delegate finish before the next frame comes; a frame that meets a busy delegate
        // may be dropped as late.
        rig.flush();
    }
    // A YCbCr buffer of another size, although the output asked for BGRA. The pointer comparison
    // at the end shows that it is neither converted nor copied on the way.
    auto buffer = YCbCrConverter::pixelBufferFromBitmap(*solid(0xFF808080, 16, 12), PixelFormat::YCbCr420BiPlanarFullRange,
                                                        YCbCrMatrix::ITU_R_601_4);
    EXPECT_EQ(step->deliverPixelBuffer(buffer, MediaTime::make(103, 30)), FrameDelivery::Delivered);
    rig.flush();
    rig.session->stopRunning();
    EXPECT_EQ(step->deliverFrame(solid(0xFF102030)), FrameDelivery::NotRunning);

    auto frames = rig.delegate->frames();
    // Three bitmaps and one pixel buffer. A wrong count ends the test here, since the indexing
    // below needs four entries.
    ASSERT_EQ(frames.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i]->presentationTimeStamp(), MediaTime::make(100 + i, 30));
        ASSERT_TRUE(frames[i]->imageBuffer());
        EXPECT_EQ(frames[i]->imageBuffer()->pixelFormatType(), PixelFormat::BGRA32);
        EXPECT_EQ(frames[i]->imageBuffer()->width(), 8);
        EXPECT_EQ(pixelAt(*frames[i], 0.5, 0.5), colours[i]);
    }
    EXPECT_EQ(frames[3]->imageBuffer(), buffer);
    EXPECT_EQ(frames[3]->presentationTimeStamp(), MediaTime::make(103, 30));
}

// A camera given another source while its session runs switches to it at once.
TEST(CaptureSessionTest, ChangingTheSourceWhileRunningTakesEffectAtOnce) {
    CameraRig rig;
    rig.session->startRunning();
    auto step = std::make_shared<StepFrameSource>();
    rig.camera->setFrameSource(step);
    rig.session->captureQueue()->sync([] {});  // a synthetic frame on its way finishes first
    // Comes second because the capture queue feeds this one: with both drained the delegate is
    // idle, and the step frame cannot be dropped as late.
    rig.flush();
    EXPECT_EQ(step->deliverFrame(solid(0xFF000001)), FrameDelivery::Delivered);
    // Null takes the step source off the camera, so it answers NotRunning from then on although
    // the session itself runs on.
    rig.camera->setFrameSource(nullptr);
    EXPECT_EQ(step->deliverFrame(solid(0xFF000002)), FrameDelivery::NotRunning);
    EXPECT_TRUE(rig.session->isRunning());
}

// While the delegate still works on a frame, new frames are dropped and reported as late; with
// late frames kept they wait their turn instead.
TEST(CaptureSessionTest, SlowDelegateLosesLateFramesUnlessTheyAreKept) {
    for (bool discards : {true, false}) {
        SCOPED_TRACE(discards ? "discarding" : "keeping");
        CameraRig rig;
        auto step = std::make_shared<StepFrameSource>();
        rig.camera->setFrameSource(step);
        rig.output->setAlwaysDiscardsLateVideoFrames(discards);
        rig.session->startRunning();

        rig.delegate->hold();
        EXPECT_EQ(step->deliverFrame(solid(0xFF000001), MediaTime::make(1, 30)), FrameDelivery::Delivered);
        // Delivered does not mean the delegate has begun with the frame. Waiting here makes sure
        // it is busy inside its callback when frames 2 and 3 come.
        ASSERT_TRUE(rig.delegate->waitUntilHeld());
        const auto late = discards ? FrameDelivery::Dropped : FrameDelivery::Delivered;
        EXPECT_EQ(step->deliverFrame(solid(0xFF000002), MediaTime::make(2, 30)), late);
        EXPECT_EQ(step->deliverFrame(solid(0xFF000003), MediaTime::make(3, 30)), late);
        rig.delegate->release();
        // Lets the held callback finish and, when late frames are kept, frames 2 and 3 too, so
        // that frame 4 meets an idle delegate in both runs.
        rig.flush();
        EXPECT_EQ(step->deliverFrame(solid(0xFF000004), MediaTime::make(4, 30)), FrameDelivery::Delivered);
        rig.flush();

        std::vector<MediaTime> times;
        for (auto& frame : rig.delegate->frames()) times.push_back(frame->presentationTimeStamp());
        if (discards) {
            EXPECT_EQ(times, (std::vector<MediaTime>{MediaTime::make(1, 30), MediaTime::make(4, 30)}));
            auto drops = rig.delegate->drops();
            ASSERT_EQ(drops.size(), 2u);
            EXPECT_EQ(drops[0]->presentationTimeStamp(), MediaTime::make(2, 30));
            EXPECT_EQ(drops[0]->attachment(kCMSampleBufferAttachmentKey_DroppedFrameReason)->stringValue(),
                      kCMSampleBufferDroppedFrameReason_FrameWasLate);
            EXPECT_FALSE(drops[0]->imageBuffer());
        } else {
            EXPECT_EQ(times.size(), 4u);
            EXPECT_TRUE(rig.delegate->drops().empty());
        }
    }
}

// Repeated starts and stops change nothing: the second call of each pair posts no notification, so
// two names are recorded, not four.
TEST(CaptureSessionTest, StartAndStopPostTheirNotificationsOnce) {
    CameraRig rig;
    SessionEvents events(rig.session);
    rig.session->startRunning();
    rig.session->startRunning();
    EXPECT_TRUE(rig.session->isRunning());
    rig.session->stopRunning();
    rig.session->stopRunning();
    EXPECT_FALSE(rig.session->isRunning());
    EXPECT_EQ(events.names, (std::vector<std::string>{kAVCaptureSessionDidStartRunningNotification,
                                                      kAVCaptureSessionDidStopRunningNotification}));
}

// An interruption holds frames back until it ends; the session keeps running.
TEST(CaptureSessionTest, InterruptionHoldsFramesUntilItEnds) {
    CameraRig rig;
    auto step = std::make_shared<StepFrameSource>();
    rig.camera->setFrameSource(step);
    SessionEvents events(rig.session);
    rig.session->startRunning();

    rig.session->beginInterruptionForTesting(2);
    EXPECT_TRUE(rig.session->isInterrupted());
    // A frame offered during the interruption is refused at once rather than queued, and the
    // sender learns it from the answer.
    EXPECT_EQ(step->deliverFrame(solid(0xFF000001)), FrameDelivery::NotRunning);
    rig.session->endInterruptionForTesting();
    EXPECT_EQ(step->deliverFrame(solid(0xFF000002)), FrameDelivery::Delivered);
    EXPECT_TRUE(rig.session->isRunning());

    // Index 0 is the start notification. An interruption posts its own pair and no stop, hence
    // three.
    ASSERT_EQ(events.names.size(), 3u);
    EXPECT_EQ(events.names[1], kAVCaptureSessionWasInterruptedNotification);
    EXPECT_EQ(platform::foundation::Value(events.infos[1])[kAVCaptureSessionInterruptionReasonKey].integerValue(), 2);
    EXPECT_EQ(events.names[2], kAVCaptureSessionInterruptionEndedNotification);
}

// A source that cannot deliver stops the session with a runtime error and one log line.
TEST(CaptureSessionTest, UnusablePhotosGiveARuntimeError) {
    const auto folder = snapora::testing::makeTempDir("photos");
    // The file is found and fails only on decoding, while the folder "absent" is never created, so
    // the two cases fail at different points.
    snapora::testing::writeFile(folder / "broken.jpg", "not a photo");
    struct Case {
        const char* name;
        std::filesystem::path path;
    } cases[] = {{"missing folder", folder / "absent"}, {"undecodable photo", folder / "broken.jpg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CameraRig rig;
        rig.camera->setFrameSource(std::make_shared<PhotoFrameSource>(c.path));
        SessionEvents events(rig.session);
        snapora::testing::LogCapture log;
        rig.session->startRunning();
        EXPECT_FALSE(rig.session->isRunning());
        // No start or stop appears beside the error, because the session never got to running; the
        // next test shows the order when it had.
        ASSERT_EQ(events.names, std::vector<std::string>{kAVCaptureSessionRuntimeErrorNotification});
        const auto error = platform::foundation::Value(events.infos[0])[kAVCaptureSessionErrorKey];
        EXPECT_EQ(error["domain"].stringValue(), kAVFoundationErrorDomain);
        EXPECT_NE(error["NSLocalizedDescription"].stringValue().find(c.path.filename().string()), std::string::npos);
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

// A running session whose source stops drawing reports the error and stops.
TEST(CaptureSessionTest, RuntimeErrorWhileRunningStopsTheSession) {
    CameraRig rig;
    SessionEvents events(rig.session);
    rig.session->startRunning();
    rig.session->reportRuntimeErrorForTesting(captureError(kAVErrorUnknown, "media services were reset"));
    EXPECT_FALSE(rig.session->isRunning());
    // The error comes before the stop, so an observer knows the cause by the time it hears that
    // the session ended.
    EXPECT_EQ(events.names, (std::vector<std::string>{kAVCaptureSessionDidStartRunningNotification,
                                                      kAVCaptureSessionRuntimeErrorNotification,
                                                      kAVCaptureSessionDidStopRunningNotification}));
}

// Frames come one per frame duration of the clock, with the time of their slot.
TEST(CaptureSessionTest, FramesFollowTheCamerasFrameRateOnTheClock) {
    auto clock = std::make_shared<platform::dispatch::ManualClock>(1000.0);
    platform::dispatch::Clock::setClock(clock);
    for (int rate : {30, 15}) {
        SCOPED_TRACE(rate);
        CameraRig rig(CaptureDevicePosition::Back, "AVCaptureSessionPreset64x48");
        ASSERT_FALSE(rig.camera->lockForConfiguration());
        rig.camera->setActiveVideoMinFrameDuration(MediaTime::make(1, rate));
        rig.camera->unlockForConfiguration();
        // Read anew for each rate because the clock is not set back between them: the second run
        // starts about half a second after 1000.
        const double start = platform::dispatch::Clock::now();
        rig.session->startRunning();
        // Moving the clock hands due frames to the capture queue; waiting for both queues after
        // each step lets every due frame be made and taken (a delegate that keeps up) before time
        // moves on.
        for (int step = 0; step < 51; ++step) {
            rig.session->captureQueue()->sync([] {});
            rig.flush();
            clock->advance(0.01);
        }
        // The loop's last advance comes after that round's waits, so a frame it made due still
        // needs the capture queue to finish before the session stops.
        rig.session->captureQueue()->sync([] {});
        rig.session->stopRunning();
        rig.flush();

        auto frames = rig.delegate->frames();
        // 51 steps of 0.01 s cover 0.51 s. At 30 frames a second slots 0 to 15 fall inside (15/30
        // = 0.5), and 30 / 2 + 1 = 16. At 15 a second slots 0 to 7 do (7/15 = 0.467, 8/15 =
        // 0.533), and the integer division gives 7 + 1 = 8.
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(rate / 2 + 1));
        EXPECT_NEAR(frames[0]->presentationTimeStamp().seconds(), start, 1e-6);
        for (std::size_t i = 1; i < frames.size(); ++i) {
            // The clock moves by 0.01 s, so the slot at 1/30 s is first reached at 0.04 s. The
            // tight tolerance shows that the stamp is the slot's time, not the moment of delivery.
            EXPECT_NEAR(frames[i]->presentationTimeStamp().seconds() - frames[i - 1]->presentationTimeStamp().seconds(),
                        1.0 / rate, 1e-5);
        }
        EXPECT_EQ(frames[0]->imageBuffer()->width(), 64);
        EXPECT_EQ(frames[0]->imageBuffer()->height(), 48);
        EXPECT_EQ(frames[0]->imageBuffer()->pixelFormatType(), PixelFormat::YCbCr420BiPlanarVideoRange);
    }
    platform::dispatch::Clock::resetForTesting();
}

// Presets decide the frame size the settings read back; one the camera cannot deliver (a size
// of zero, or bigger than any format) is refused and logged, and the old preset stays.
TEST(CaptureSessionTest, PresetsSetTheFrameSizeAndBadOnesAreRefused) {
    CameraRig rig(CaptureDevicePosition::Back, kAVCaptureSessionPreset640x480);
    auto settings = platform::foundation::Value(rig.output->videoSettings());
    EXPECT_EQ(settings[kCVPixelBufferWidthKey].integerValue(), 640);
    EXPECT_EQ(settings[kCVPixelBufferHeightKey].integerValue(), 480);

    for (const char* bad : {"AVCaptureSessionPreset0x0", "AVCaptureSessionPreset9000x9000", "AVCaptureSessionPresetHuge"}) {
        SCOPED_TRACE(bad);
        snapora::testing::LogCapture log;
        EXPECT_FALSE(rig.session->canSetSessionPreset(bad));
        rig.session->setSessionPreset(bad);
        EXPECT_EQ(rig.session->sessionPreset(), kAVCaptureSessionPreset640x480);
        // canSetSessionPreset and setSessionPreset together leave one line, so asking first does
        // not double the log.
        EXPECT_EQ(log.lines().size(), 1u);
    }

    // Frame durations survive other configuration changes; a new preset restores the defaults.
    ASSERT_FALSE(rig.camera->lockForConfiguration());
    // 1/15 differs from the default 1/30, which makes both the keeping and the later reset
    // visible.
    rig.camera->setActiveVideoMinFrameDuration(MediaTime::make(1, 15));
    rig.camera->unlockForConfiguration();
    rig.session->addOutput(std::make_shared<CaptureStillImageOutput>());
    EXPECT_EQ(rig.camera->activeVideoMinFrameDuration(), MediaTime::make(1, 15));

    rig.session->setSessionPreset(kAVCaptureSessionPresetPhoto);
    EXPECT_EQ(rig.camera->activeVideoMinFrameDuration(), MediaTime::make(1, 30));
    EXPECT_EQ(rig.camera->activeFormat().dimensions, (PixelDimensions{3264, 2448}));
    // The photo preset works with two sizes of the same 4:3 shape: the camera's own format is
    // larger than the session's video dimensions.
    EXPECT_EQ(*rig.session->videoDimensions(), (PixelDimensions{1280, 960}));
}

// One camera and one output of each kind: a second is refused, the first keeps its connection.
TEST(CaptureSessionTest, SessionTakesOneCameraAndOneOutputOfEachKind) {
    CameraRig rig;
    // Simply the last video device in the list; the test needs it to be another one than the
    // rig's, which was picked by its Back position.
    auto front = CaptureDeviceInput::deviceInputWithDevice_error(
        CaptureDevice::devicesWithMediaType(kAVMediaTypeVideo).back());
    ASSERT_TRUE(front);
    EXPECT_FALSE(rig.session->canAddInput(front));
    EXPECT_FALSE(rig.session->canAddOutput(std::make_shared<CaptureVideoDataOutput>()));
    EXPECT_FALSE(rig.session->canAddOutput(rig.output)) << "already added";
    EXPECT_TRUE(rig.session->canAddOutput(std::make_shared<CaptureStillImageOutput>()));

    auto connection = rig.output->connectionWithMediaType(kAVMediaTypeVideo);
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->device(), rig.camera);
    EXPECT_EQ(connection->inputPorts()[0]->formatDescription().cleanAperture(),
              (graphics::Rect(0, 0, 640, 480))) << "the camera's active format for the small preset";

    // Swapping cameras inside one configuration moves the connection to the new camera.
    rig.session->beginConfiguration();
    // Removing first makes room, since a second camera is refused. The output's connection is
    // asked for again after the commit, because the one fetched above belonged to the old camera.
    rig.session->removeInput(rig.session->inputs()[0]);
    rig.session->addInput(front);
    rig.session->commitConfiguration();
    EXPECT_EQ(rig.output->connectionWithMediaType(kAVMediaTypeVideo)->device(), front->device());
}

namespace {
// Buffers arrive on the "tone" queue while the test thread reads them, so both sides take the
// mutex.
struct ToneRecorder : platform::capture::CaptureAudioDataOutputSampleBufferDelegate {
    std::mutex mutex;
    std::vector<std::shared_ptr<platform::capture::SampleBuffer>> buffers;
    void captureOutput_didOutputSampleBuffer_fromConnection(const std::shared_ptr<platform::capture::CaptureOutput>&,
                                                            const std::shared_ptr<platform::capture::SampleBuffer>& buffer,
                                                            const std::shared_ptr<platform::capture::CaptureConnection>&) override {
        std::lock_guard lock(mutex);
        buffers.push_back(buffer);
    }
};
}  // namespace

// With the microphone's input the audio output hears a continuous 440 Hz tone in buffers of 1024
// samples; without it, nothing.
TEST(CaptureSessionTest, TheMicrophonePlaysASyntheticTone) {
    // Real time is needed here: the wait below runs on the steady clock, while a manual clock
    // would stand still.
    platform::dispatch::Clock::resetForTesting();
    CameraRig rig;
    auto microphone = CaptureDevice::defaultDeviceWithMediaType(kAVMediaTypeAudio);
    ASSERT_TRUE(microphone);
    auto audioOutput = std::make_shared<platform::capture::CaptureAudioDataOutput>();
    auto recorder = std::make_shared<ToneRecorder>();
    audioOutput->setSampleBufferDelegate_queue(recorder, platform::dispatch::DispatchQueue::createSerial("tone"));
    rig.session->beginConfiguration();
    rig.session->addInput(CaptureDeviceInput::deviceInputWithDevice_error(microphone));
    rig.session->addOutput(audioOutput);
    rig.session->commitConfiguration();
    rig.session->startRunning();
    const auto deadline = std::chrono::steady_clock::now() + snapora::testing::kHangTime;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            // The inner block frees the mutex before the sleep; held through it, the recorder
            // could not add buffers.
            std::lock_guard lock(recorder->mutex);
            if (recorder->buffers.size() >= 4) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    rig.session->stopRunning();
    std::lock_guard lock(recorder->mutex);
    ASSERT_GE(recorder->buffers.size(), 4u);
    const auto& first = recorder->buffers[0];
    EXPECT_EQ(first->numSamples(), 1024);
    EXPECT_EQ(first->formatDescription().channelsPerFrame, 1);
    const auto list = first->audioBufferList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(list[0].mData) % 16, 0u);
    // The tone runs on across buffers: sample 1024 is the second buffer's first.
    const auto* second = static_cast<const std::int16_t*>(recorder->buffers[1]->audioBufferList()[0].mData);
    // At 44100 samples a second, sample 1024 lies 440 * 1024 / 44100 = 10.217 cycles into the
    // tone, which gives about 8192 * 0.978 = 8014. A tone restarted for each buffer would give 0
    // here. The tolerance of 1 leaves room for rounding to whole samples.
    EXPECT_NEAR(second[0], 8192 * std::sin(2 * M_PI * 440 * 1024 / 44100.0), 1);
    EXPECT_GT(MediaTime::compare(recorder->buffers[1]->outputPresentationTimeStamp(), first->outputPresentationTimeStamp()), 0);
}
