// The movie writer through the real context and FFmpeg: frames pushed from raw bytes are read
// back from the file (pixels within 30 dB PSNR, times with the paused spans cut out), and the
// completion, failure and duration rules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "GpuTestSupport.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelMovieWriter.h"
#include "gpu/RastelRawDataInput.h"
#include "gpu/RastelVideoCamera.h"
#include "platform/capture/CaptureDevice.h"
#include "support/TestSupport.h"
#include "platform/capture/SampleBuffer.h"
#include "platform/gl/PixelBuffer.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetWriter.h"
#include "platform/media/AssetWriterInput.h"
#include "platform/media/MediaSettings.h"
#include "platform/media/AssetReaderTrackOutput.h"
#include "platform/media/URLAsset.h"
#include "platform/system/AudioSession.h"
#include "support/Waits.h"

using namespace gputest;
using platform::graphics::Size;
using platform::media::AssetReader;
using platform::media::AssetReaderTrackOutput;
using platform::media::URLAsset;

namespace rastel_movie_writer_test {

constexpr int kWidth = 160, kHeight = 120;

// RGBA bytes of frame n: soft gradients that shift with n.
std::vector<std::uint8_t> frameBytes(int n) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>((x + 3 * n) % 256), static_cast<std::uint8_t>(2 * y),
                                       static_cast<std::uint8_t>(x < kWidth / 2 ? 180 : 60), 255});
    return bytes;
}

struct ReadFrame {
    double seconds;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel
};

// Every video frame of a movie, turned to RGB with the full-range BT.601 formula.
std::vector<ReadFrame> readMovie(const std::string& path) {
    auto asset = URLAsset::assetWithURL(path);
    auto tracks = asset->tracksWithMediaType("vide");
    if (tracks.empty()) return {};
    auto reader = std::make_shared<AssetReader>(asset);
    auto output = std::make_shared<AssetReaderTrackOutput>(tracks[0], 875704422);
    reader->addOutput(output);
    if (!reader->startReading()) return {};
    std::vector<ReadFrame> frames;
    while (auto sample = output->copyNextSampleBuffer()) {
        const auto& buffer = *sample->imageBuffer();
        ReadFrame frame{sample->outputPresentationTimeStamp().seconds(), {}};
        for (int y = 0; y < buffer.height(); ++y) {
            for (int x = 0; x < buffer.width(); ++x) {
                const double Y = buffer.baseAddressOfPlane(0)[y * buffer.bytesPerRowOfPlane(0) + x];
                const std::uint8_t* c = buffer.baseAddressOfPlane(1) + (y / 2) * buffer.bytesPerRowOfPlane(1) + (x / 2) * 2;
                const double cb = c[0] - 128.0, cr = c[1] - 128.0;
                for (double v : {Y + 1.402 * cr, Y - 0.344 * cb - 0.714 * cr, Y + 1.772 * cb}) {
                    frame.rgb.push_back(static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)));
                }
            }
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

double psnr(const std::vector<std::uint8_t>& rgba, const std::vector<std::uint8_t>& rgb) {
    double squared = 0;
    const std::size_t pixels = rgb.size() / 3;
    for (std::size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < 3; ++c) {
            const double d = double(rgba[i * 4 + c]) - rgb[i * 3 + c];
            squared += d * d;
        }
    const double mse = squared / (pixels * 3);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

class RastelMovieWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_GL();
        folder = std::filesystem::temp_directory_path() /
                 ("snapora-writer-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::shared_ptr<RastelMovieWriter> offlineWriter(const std::string& name) {
        platform::foundation::Dictionary settings;
        settings["EncodingLiveVideo"] = platform::foundation::Value(false);
        return std::make_shared<RastelMovieWriter>((folder / name).string(), Size(kWidth, kHeight),
                                                   "com.apple.quicktime-movie", settings);
    }

    // Pushes frame n at time (value / 600 s) through a raw input into the writer.
    void push(RastelRawDataInput& input, int n, std::int64_t value) {
        auto bytes = frameBytes(n);
        input.updateDataFromBytes_size(bytes.data(), Size(kWidth, kHeight));
        ASSERT_TRUE(input.processDataForTimestamp(MediaTime::make(value, 600)));
        drainProcessingQueue();
    }

    static void finish(RastelMovieWriter& writer) {
        std::promise<void> done;
        writer.finishRecordingWithCompletionHandler([&] { done.set_value(); });
        ASSERT_EQ(done.get_future().wait_for(snapora::testing::kHangTime), std::future_status::ready);
    }

    std::filesystem::path folder;
};

}  // namespace rastel_movie_writer_test
using namespace rastel_movie_writer_test;

TEST_F(RastelMovieWriterTest, AWrittenMovieReadsBackAsItsFrames) {
    auto writer = offlineWriter("frames.mov");
    auto first = frameBytes(0);
    auto input = RastelMake<RastelRawDataInput>(first.data(), Size(kWidth, kHeight), platform::gl::kGL_RGBA);
    input->addTarget(writer);
    EXPECT_EQ(writer->duration(), MediaTime::zero()) << "no frame yet";
    writer->startRecording();
    for (int n = 0; n < 20; ++n) push(*input, n, 1000 + 20 * n);  // 30 frames/s from 1000/600 s
    // Repeated and indefinite times are not written.
    input->processDataForTimestamp(MediaTime::make(1000 + 20 * 19, 600));
    drainProcessingQueue();
    input->processDataForTimestamp(MediaTime::indefinite());
    drainProcessingQueue();
    finish(*writer);
    EXPECT_NEAR(writer->duration().seconds(), 19 * 20 / 600.0, 1e-9);
    EXPECT_NEAR(writer->recordedSeconds(), 19 * 20 / 600.0, 1e-4);
    EXPECT_EQ(writer->droppedFrames(), 0);

    const auto frames = readMovie((folder / "frames.mov").string());
    ASSERT_EQ(frames.size(), 20u);
    for (int n = 0; n < 20; ++n) {
        EXPECT_NEAR(frames[n].seconds, n / 30.0, 0.002) << n;
        EXPECT_GT(psnr(frameBytes(n), frames[n].rgb), 30.0) << "frame " << n;
    }
}

// Without settings the movie is H.264 at the writer's size with the pipeline's encoder settings;
// given settings replace the ones they name and keep the rest.
TEST_F(RastelMovieWriterTest, TheDefaultVideoSettingsAreThePipelines) {
    auto videoSettingsOf = [](const RastelMovieWriter& writer) {
        EXPECT_TRUE(writer.assetWriter());
        std::optional<platform::media::VideoSettings> found;
        if (writer.assetWriter())
            for (const auto& input : writer.assetWriter()->inputs())
                if (input->isVideo()) found = input->videoSettings();
        return found;
    };
    RastelMovieWriter plain((folder / "plain.mov").string(), Size(160.7, 120.2));
    const auto defaults = videoSettingsOf(plain);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->width, 160);
    EXPECT_EQ(defaults->height, 120);
    EXPECT_EQ(defaults->averageBitRate, 2000000);
    EXPECT_EQ(defaults->maxKeyFrameInterval, 150);
    EXPECT_EQ(defaults->profileLevel, "H264_Baseline_AutoLevel");
    EXPECT_FALSE(defaults->allowFrameReordering);
    EXPECT_TRUE(defaults->entropyModeCAVLC);
    EXPECT_EQ(defaults->expectedSourceFrameRate, 20);
    EXPECT_EQ(defaults->averageNonDroppableFrameRate, 20);

    platform::foundation::Dictionary compression;
    compression["AverageBitRate"] = platform::foundation::Value(500000);
    platform::foundation::Dictionary settings;
    settings["AVVideoCompressionPropertiesKey"] = platform::foundation::Value(compression);
    RastelMovieWriter given((folder / "given.mov").string(), Size(kWidth, kHeight), "com.apple.quicktime-movie", settings);
    const auto chosen = videoSettingsOf(given);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->averageBitRate, 500000);
    EXPECT_EQ(chosen->maxKeyFrameInterval, 150);
}

// Frames at the movie size and upright are read from their own texture; others are drawn at the
// movie size first: a frame turned 180 degrees (and told so) and one at twice the size (each pixel
// a 2 x 2 block) both come out as the frame itself.
TEST_F(RastelMovieWriterTest, FramesOfAnotherSizeOrTurnedAreDrawnAtTheMovieSize) {
    const auto frame = frameBytes(0);
    std::vector<std::uint8_t> turned(frame.size()), doubled;
    for (std::size_t i = 0; i < frame.size() / 4; ++i) {
        std::copy_n(frame.begin() + static_cast<long>(i * 4), 4, turned.end() - static_cast<long>((i + 1) * 4));
    }
    for (int y = 0; y < kHeight * 2; ++y)
        for (int x = 0; x < kWidth * 2; ++x) {
            const auto from = frame.begin() + static_cast<long>(((y / 2) * kWidth + x / 2) * 4);
            doubled.insert(doubled.end(), from, from + 4);
        }
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>& bytes;
        Size size;
        RastelRotationMode rotation;
    };
    const Case cases[] = {
        {"turned", turned, Size(kWidth, kHeight), kRastelRotate180},
        {"twice the size", doubled, Size(kWidth * 2, kHeight * 2), kRastelNoRotation},
        {"as it is", frame, Size(kWidth, kHeight), kRastelNoRotation},
    };
    for (const Case& c : cases) {
        auto writer = offlineWriter(std::string(c.name) + ".mov");
        auto input = RastelMake<RastelRawDataInput>(c.bytes.data(), c.size, platform::gl::kGL_RGBA);
        input->addTarget(writer);
        writer->setInputRotation_atIndex(c.rotation, 0);
        writer->startRecording();
        ASSERT_TRUE(input->processDataForTimestamp(MediaTime::make(0, 600)));
        drainProcessingQueue();
        finish(*writer);
        const auto frames = readMovie((folder / (std::string(c.name) + ".mov")).string());
        ASSERT_EQ(frames.size(), 1u) << c.name;
        EXPECT_GT(psnr(frame, frames[0].rgb), 30.0) << c.name;
    }
}

TEST_F(RastelMovieWriterTest, PausedSpansAreCutOutOfTheTimeline) {
    auto writer = offlineWriter("paused.mov");
    auto first = frameBytes(0);
    auto input = RastelMake<RastelRawDataInput>(first.data(), Size(kWidth, kHeight), platform::gl::kGL_RGBA);
    input->addTarget(writer);
    writer->startRecording();
    // Written at 0, 20; paused frames at 100 (a) .. 160 (b); resumed at 200 (c): written at
    // 200 - 60 = 140. A second pause with one frame (300) shifts nothing more; 400 -> 340.
    push(*input, 0, 0);
    push(*input, 1, 20);
    writer->pauseRecording();
    for (std::int64_t t : {100, 130, 160}) push(*input, 2, t);
    writer->resumeRecording();
    push(*input, 3, 200);
    writer->pauseRecording();
    push(*input, 4, 300);
    writer->resumeRecording();
    push(*input, 5, 400);
    finish(*writer);

    const auto frames = readMovie((folder / "paused.mov").string());
    std::vector<double> times;
    for (const auto& frame : frames) times.push_back(std::round(frame.seconds * 600));
    EXPECT_EQ(times, (std::vector<double>{0, 20, 140, 340}));
}

namespace rastel_movie_writer_test {
struct RecordingDelegate : RastelMovieWriterDelegate {
    std::atomic<int> completed{0}, failed{0};
    std::optional<platform::foundation::Error> lastError;
    void movieRecordingCompleted() override { ++completed; }
    void movieRecordingFailedWithError(const std::optional<platform::foundation::Error>& error) override {
        ++failed;
        lastError = error;
    }
};
}  // namespace rastel_movie_writer_test

// A source that hands frames over faster than the encoder takes them (noise at 640 x 480 is slow
// to encode) is held back: never more than five frames wait for the encoder, where every frame
// used to wait with its framebuffer, and every frame is written all the same.
TEST_F(RastelMovieWriterTest, AnOfflineSourceFasterThanTheEncoderIsHeldBackAndLosesNothing) {
    constexpr int kBigWidth = 640, kBigHeight = 480, kFrames = 30;
    std::vector<std::uint8_t> noise(static_cast<std::size_t>(kBigWidth) * kBigHeight * 4);
    std::uint32_t seed = 12345;
    for (auto& byte : noise) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    platform::foundation::Dictionary settings;
    settings["EncodingLiveVideo"] = platform::foundation::Value(false);
    auto writer = std::make_shared<RastelMovieWriter>((folder / "fast.mov").string(), Size(kBigWidth, kBigHeight),
                                                      "com.apple.quicktime-movie", settings);
    auto input = RastelMake<RastelRawDataInput>(noise.data(), Size(kBigWidth, kBigHeight), platform::gl::kGL_RGBA);
    input->addTarget(writer);
    writer->startRecording();
    int mostWaiting = 0;
    for (int n = 0; n < kFrames; ++n) {
        // A delivery still running (here: waiting for room) turns the next one away; try again.
        while (!input->processDataForTimestamp(MediaTime::make(n, 30))) std::this_thread::yield();
        mostWaiting = std::max(mostWaiting, writer->framesInFlight());
    }
    drainProcessingQueue();
    finish(*writer);
    EXPECT_LE(mostWaiting, 5);
    EXPECT_EQ(writer->droppedFrames(), 0);
    EXPECT_EQ(readMovie((folder / "fast.mov").string()).size(), static_cast<std::size_t>(kFrames));
}

TEST_F(RastelMovieWriterTest, CompletionRunsOnceAndNeverAfterCancel) {
    {
        auto writer = offlineWriter("once.mov");
        int completions = 0;
        writer->setCompletionBlock([&] { ++completions; });
        writer->startRecording();
        writer->endProcessing();
        writer->endProcessing();
        EXPECT_EQ(completions, 1);
    }
    {
        auto writer = offlineWriter("cancelled.mov");
        int completions = 0;
        writer->setCompletionBlock([&] { ++completions; });
        writer->startRecording();
        writer->cancelRecording();
        writer->endProcessing();
        EXPECT_EQ(completions, 0);
        EXPECT_FALSE(std::filesystem::exists(folder / "cancelled.mov"));
    }
    {
        // Without a block the delegate hears of every end.
        auto writer = offlineWriter("delegate.mov");
        auto delegate = std::make_shared<RecordingDelegate>();
        writer->setDelegate(delegate);
        writer->endProcessing();
        EXPECT_EQ(delegate->completed.load(), 1);
    }
    {
        // A writer that never started writing only runs the handler.
        auto writer = offlineWriter("never.mov");
        finish(*writer);
        EXPECT_FALSE(std::filesystem::exists(folder / "never.mov"));
    }
}

TEST_F(RastelMovieWriterTest, AnOutputThatExistsIsReportedWhenRecordingStarts) {
    std::ofstream(folder / "taken.mov") << "already here";
    auto writer = offlineWriter("taken.mov");
    std::optional<platform::foundation::Error> reported;
    writer->setFailureBlock([&](const platform::foundation::Error& error) { reported = error; });
    writer->startRecording();
    ASSERT_TRUE(reported.has_value());
    EXPECT_EQ(reported->code, -11823);
    // Frames reaching it are released, not written.
    auto first = frameBytes(0);
    auto input = RastelMake<RastelRawDataInput>(first.data(), Size(kWidth, kHeight), platform::gl::kGL_RGBA);
    input->addTarget(writer);
    push(*input, 0, 0);

    // Without a failure block the delegate hears of it.
    auto second = offlineWriter("taken.mov");
    auto delegate = std::make_shared<RecordingDelegate>();
    second->setDelegate(delegate);
    second->startRecording();
    EXPECT_EQ(delegate->failed.load(), 1);
    ASSERT_TRUE(delegate->lastError.has_value());
}

TEST_F(RastelMovieWriterTest, AudioIsEncodedUnshiftedAndIgnoredWhilePausing) {
    auto writer = offlineWriter("sound.mov");
    writer->setHasAudioTrack(true);
    std::atomic<long> processed{0};
    writer->setAudioProcessingCallback([&](void* data, long samples) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % 16, 0u);
        processed += samples;
    });
    writer->startRecording();
    std::vector<std::int16_t> tone(4410);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>(6000 * std::sin(i * 0.06));
    for (int i = 0; i < 10; ++i) {
        if (i == 5) writer->pauseRecording();
        if (i == 7) writer->resumeRecording();
        writer->processAudioBuffer(platform::capture::SampleBuffer::createForAudio(
            tone.data(), 4410, 1, 44100, MediaTime::make(4410 * i, 44100)));
    }
    EXPECT_EQ(processed.load(), 8 * 4410) << "two buffers arrived while pausing";
    EXPECT_NEAR(writer->duration().seconds(), 0.9, 1e-9) << "the last audio time, unshifted";
    finish(*writer);
    auto asset = URLAsset::assetWithURL((folder / "sound.mov").string());
    ASSERT_EQ(asset->tracksWithMediaType("soun").size(), 1u);
    EXPECT_EQ(asset->tracksWithMediaType("soun")[0].channels, 1);
}

// The camera with its microphone (the synthetic tone) records a movie with sound: setting the
// writer as its audio encoding target adds the microphone and hands the writer every buffer.
TEST_F(RastelMovieWriterTest, TheCameraWithItsMicrophoneRecordsSound) {
    platform::capture::CaptureDevice::resetForTesting();
    auto camera = RastelMake<RastelVideoCamera>("AVCaptureSessionPreset160x120", platform::capture::CaptureDevicePosition::Back);
    ASSERT_TRUE(camera->captureSession());
    const auto path = folder / "camera.mov";
    auto writer = std::make_shared<RastelMovieWriter>(path.string(), Size(160, 120));
    camera->setAudioEncodingTarget(writer);
    EXPECT_TRUE(writer->hasAudioTrack());
    camera->addTarget(writer);
    // The sound comes on threads of its own and may trail the pictures on a busy machine: the
    // samples the writer takes are counted, so the wait below is for both.
    auto samples = std::make_shared<std::atomic<long>>(0);
    writer->setAudioProcessingCallback([samples](void*, long count) { *samples += count; });
    const double rate = platform::system::AudioSession::sharedInstance().sampleRate();
    ASSERT_GT(rate, 0);
    writer->startRecording();
    camera->startCameraCapture();
    // Record 1.5 s of the movie's own time and of sound, however slowly they come on a busy
    // machine; the minute only bounds a hang.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while ((writer->recordedSeconds() < 1.5f || static_cast<double>(samples->load()) < 1.5 * rate) &&
           std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GE(static_cast<double>(samples->load()), 1.5 * rate) << "the microphone's sound never reached the writer";
    camera->stopCameraCapture();
    finish(*writer);
    camera->setAudioEncodingTarget(nullptr);
    auto asset = URLAsset::assetWithURL(path.string());
    ASSERT_EQ(asset->tracksWithMediaType("soun").size(), 1u);
    ASSERT_EQ(asset->tracksWithMediaType("vide").size(), 1u);
    const auto probe = snapora::testing::runCommand("ffprobe -v error -select_streams a -show_entries stream=codec_name,channels,duration "
                                                    "-of default=nw=1 '" + path.string() + "'");
    EXPECT_NE(probe.output.find("codec_name=aac"), std::string::npos) << probe.output;
    EXPECT_NE(probe.output.find("channels=1"), std::string::npos) << probe.output;
    const auto at = probe.output.find("duration=");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(std::stod(probe.output.substr(at + 9)), 0.8) << "about 1.5 s of tone";
    platform::capture::CaptureDevice::resetForTesting();
}
