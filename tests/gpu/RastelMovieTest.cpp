// The movie source through the real context and FFmpeg: frames of both fixture clips match what
// FFmpeg itself decodes (BT.601 and full-range BT.709), the end and progress rules, unreadable
// files, looping on the file path, pacing, and a movie feeding a writer that pulls its frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <vector>

#include "GpuTestSupport.h"
#include "support/TestSupport.h"
#include "support/Waits.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelMovie.h"
#include "gpu/RastelMovieComposition.h"
#include "gpu/RastelMovieWriter.h"
#include "gpu/RastelRawDataOutput.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/media/Composition.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/VideoComposition.h"
#include "platform/media/URLAsset.h"

using namespace gputest;
using platform::graphics::Size;
using platform::media::URLAsset;

namespace rastel_movie_test {

std::string clip(const char* name) { return snapora::testing::fixturePath(std::string("gpu/") + name).string(); }

// The first frame as FFmpeg's own decoder and converter give it, RGB bytes.
std::vector<std::uint8_t> ffmpegFirstFrame(const std::string& path) {
    const auto result = snapora::testing::runCommand("ffmpeg -v error -i '" + path +
                                                     "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    return std::vector<std::uint8_t>(result.output.begin(), result.output.end());
}

struct EndCounter : RastelMovieDelegate {
    std::atomic<int> told{0};
    void didCompletePlayingMovie() override { ++told; }
};

// Keeps the first frame's bytes (RGBA) and counts frames.
struct FrameGrabber {
    std::shared_ptr<RastelRawDataOutput> output;
    std::vector<std::uint8_t> first;
    std::atomic<int> frames{0};
    explicit FrameGrabber(Size size) : output(std::make_shared<RastelRawDataOutput>(size, false)) {
        output->setNewFrameAvailableBlock([this, size] {
            if (frames++ != 0) return;
            const std::uint8_t* bytes = output->rawBytesForImage();
            const std::size_t stride = output->bytesPerRowInOutput();
            for (int y = 0; y < size.height; ++y)
                first.insert(first.end(), bytes + y * stride, bytes + y * stride + static_cast<int>(size.width) * 4);
        });
    }
};

class RastelMovieTest : public ::testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_GL(); }
};

}  // namespace rastel_movie_test
using namespace rastel_movie_test;

TEST_F(RastelMovieTest, FramesMatchFFmpegsOwnDecodingForBothMatrices) {
    for (const char* name : {"clip-bt601.mov", "clip-bt709-full.mov"}) {
        SCOPED_TRACE(name);
        auto movie = RastelMake<RastelMovie>(URLAsset::assetWithURL(clip(name)));
        FrameGrabber grabber(Size(320, 240));
        auto target = std::make_shared<RecordingTarget>();
        auto delegate = std::make_shared<EndCounter>();
        movie->addTarget(grabber.output);
        movie->addTarget(target);
        movie->setDelegate(delegate);
        target->calls.clear();  // the hand-over made on adding
        EXPECT_EQ(movie->progress(), 0.0f);
        movie->startProcessing();  // the asset path reads on this thread

        EXPECT_EQ(grabber.frames.load(), 60);
        EXPECT_EQ(delegate->told.load(), 1);
        EXPECT_EQ(std::count(target->calls.begin(), target->calls.end(), "end"), 2) << "the end is sent twice";
        EXPECT_EQ(movie->progress(), 1.0f);
        EXPECT_TRUE(movie->videoEncodingIsFinished());
        EXPECT_EQ(target->calls.front(), "size 0 320x240");

        const auto reference = ffmpegFirstFrame(clip(name));
        ASSERT_EQ(reference.size(), 320u * 240 * 3);
        ASSERT_EQ(grabber.first.size(), 320u * 240 * 4);
        double total = 0;
        for (std::size_t i = 0; i < 320u * 240; ++i)
            for (int c = 0; c < 3; ++c) total += std::abs(int(grabber.first[i * 4 + c]) - int(reference[i * 3 + c]));
        // Chroma filtering differs a little between the two; a wrong matrix is off by tens.
        EXPECT_LT(total / (320.0 * 240 * 3), 4.0);
    }
}

TEST_F(RastelMovieTest, ACompositionOfTwoClipsPlaysOnceAtItsRenderSize) {
    auto composition = std::make_shared<platform::media::Composition>();
    const auto second = platform::gl::MediaTime::make(1, 1);
    ASSERT_TRUE(composition->insertTimeRange(platform::gl::MediaTime::zero(), second,
                                             URLAsset::assetWithURL(clip("clip-bt601.mov")),
                                             platform::gl::MediaTime::zero()));
    ASSERT_TRUE(composition->insertTimeRange(platform::gl::MediaTime::make(1, 2), second,
                                             URLAsset::assetWithURL(clip("clip-bt709-full.mov")), second));
    auto rendering = std::make_shared<platform::media::VideoComposition>();
    rendering->renderSize = Size(160, 120);
    rendering->renderScale = 0.5f;  // the movie renders compositions at their full size
    auto movie = RastelMake<RastelMovieComposition>(composition, rendering, nullptr);
    FrameGrabber grabber(Size(160, 120));
    auto target = std::make_shared<RecordingTarget>();
    auto delegate = std::make_shared<EndCounter>();
    movie->addTarget(grabber.output);
    movie->addTarget(target);
    movie->setDelegate(delegate);
    movie->setShouldRepeat(true);  // a composition plays once all the same
    target->calls.clear();
    movie->startProcessing();

    EXPECT_EQ(grabber.frames.load(), 60);
    EXPECT_EQ(delegate->told.load(), 1);
    EXPECT_EQ(target->calls.front(), "size 0 160x120");
    EXPECT_EQ(movie->progress(), 1.0f);
    EXPECT_EQ(rendering->renderScale, 1.0f);

    // The first frame is the first clip's, each 2 x 2 block averaged (scaling filters differ a
    // little at the pattern's sharp edges; a wrong size, matrix or range is off by tens).
    ASSERT_EQ(grabber.first.size(), 160u * 120 * 4);
    auto distance = [&](const std::vector<std::uint8_t>& reference) {
        EXPECT_EQ(reference.size(), 320u * 240 * 3);
        double total = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                for (int c = 0; c < 3; ++c) {
                    auto at = [&](int dx, int dy) { return int(reference[((y * 2 + dy) * 320 + x * 2 + dx) * 3 + c]); };
                    const double block = (at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1)) / 4.0;
                    total += std::abs(grabber.first[(y * 160 + x) * 4 + c] - block);
                }
        return total / (160.0 * 120 * 3);
    };
    EXPECT_LT(distance(ffmpegFirstFrame(clip("clip-bt601.mov"))), 10.0);
}

TEST_F(RastelMovieTest, UnreadableFilesLogAndEndNothing) {
    const auto folder = std::filesystem::temp_directory_path() / ("snapora-movie-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string text = (folder / "text.mov").string();
    std::ofstream(text) << "plain text";
    const std::string truncated = (folder / "cut.mov").string();
    {
        std::ifstream in(clip("clip-bt601.mov"), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(truncated, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 3));
    }
    for (const std::string& path : {text, truncated, (folder / "missing.mov").string()}) {
        SCOPED_TRACE(path);
        snapora::testing::LogCapture log;
        auto movie = RastelMake<RastelMovie>(path);
        auto target = std::make_shared<RecordingTarget>();
        auto delegate = std::make_shared<EndCounter>();
        movie->addTarget(target);
        movie->setDelegate(delegate);
        target->calls.clear();
        movie->startProcessing();
        ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil(
            [&] { return log.contains("Error reading from file at URL: " + path); }, snapora::testing::kHangLimit));
        drainProcessingQueue();
        EXPECT_TRUE(target->calls.empty());
        EXPECT_EQ(delegate->told.load(), 0);
        EXPECT_EQ(movie->progress(), 0.0f);
    }
    std::filesystem::remove_all(folder);
}

TEST_F(RastelMovieTest, TheFilePathLoopsUntilEndedAndPacesAtTheMoviesSpeed) {
    auto movie = RastelMake<RastelMovie>(clip("clip-bt601.mov"));
    auto target = std::make_shared<RecordingTarget>();
    movie->addTarget(target);
    movie->setShouldRepeat(true);
    movie->startProcessing();
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil([&] { return movie->framesRead() > 130; }, snapora::testing::kHangLimit))
        << "read " << movie->framesRead();
    movie->endProcessing();
    const long atEnd = movie->framesRead();
    platform::dispatch::RunLoop::main().runUntil([] { return false; }, 0.5);
    EXPECT_EQ(movie->framesRead(), atEnd) << "no frame after the end, and no new pass";

    // Paced: 60 frames at 30 frames/s take the movie's own 59/30 s, never less. Pacing sleeps only
    // what each frame's reading and drawing left of its 1/30 s, so a pass takes at most the
    // movie's time plus the reading's: the bound is that, with the reading timed unpaced on this
    // machine as loaded as it is now, and a second for the sleeps' own lateness. A busy machine
    // can starve the paced pass alone; the pair is then timed again (up to three times), so only
    // a pacing that oversleeps on every try fails.
    const auto timedPass = [&](bool actualSpeed) {
        auto pass = RastelMake<RastelMovie>(URLAsset::assetWithURL(clip("clip-bt601.mov")));
        pass->setPlayAtActualSpeed(actualSpeed);
        const auto start = std::chrono::steady_clock::now();
        pass->startProcessing();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(pass->framesRead(), 60);
        return seconds;
    };
    constexpr double kMovieSeconds = 59 / 30.0;
    double paced = 0, unpaced = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        unpaced = timedPass(false);
        paced = timedPass(true);
        EXPECT_GT(paced, kMovieSeconds - 0.05) << "a paced pass is never faster than the movie";
        if (paced < kMovieSeconds + unpaced + 1.0) break;
    }
    EXPECT_LT(paced, kMovieSeconds + unpaced + 1.0) << "unpaced, the same pass took " << unpaced << " s";
}

// Ended or cancelled from the main thread while the reader hands frames over, at points spread
// over the pass and the loop's restart: the target gets no frame after its end and hears the end
// once; the delegate is told once, after the target.
TEST_F(RastelMovieTest, NoFrameReachesATargetAfterALoopingMovieEnds) {
    struct Witness : RastelMovieDelegate {
        std::shared_ptr<RecordingTarget> target;
        int told = 0;
        bool afterTarget = false;
        void didCompletePlayingMovie() override {
            ++told;
            afterTarget = std::count(target->calls.begin(), target->calls.end(), "end") == 1;
        }
    };
    auto& loop = platform::dispatch::RunLoop::main();
    for (int round = 0; round < 16; ++round) {
        const bool cancel = round % 2 == 1;
        const long endAfter = 1 + (round * 11) % 75;  // the clip has 60 frames a pass
        SCOPED_TRACE((cancel ? "cancelled after " : "ended after ") + std::to_string(endAfter));
        auto movie = RastelMake<RastelMovie>(clip("clip-bt601.mov"));
        auto target = std::make_shared<RecordingTarget>();
        auto witness = std::make_shared<Witness>();
        witness->target = target;
        movie->addTarget(target);
        movie->setDelegate(witness);
        movie->setShouldRepeat(true);
        target->calls.clear();
        movie->startProcessing();
        ASSERT_TRUE(loop.runUntil([&] { return movie->framesRead() >= endAfter; }, snapora::testing::kHangLimit));
        if (cancel) movie->cancelProcessing();
        else movie->endProcessing();
        // Whatever was queued (a restart on the main queue, a frame on the processing queue) runs.
        loop.runUntil([] { return false; }, 0.1);
        drainProcessingQueue();

        const auto end = std::find(target->calls.begin(), target->calls.end(), "end");
        ASSERT_NE(end, target->calls.end());
        EXPECT_EQ(std::distance(end, target->calls.end()), 1) << "after the end: " << *std::prev(target->calls.end());
        EXPECT_EQ(witness->told, 1);
        EXPECT_TRUE(witness->afterTarget);
    }
}

TEST_F(RastelMovieTest, AWriterPullsTheMoviesFramesAndSound) {
    const auto folder = std::filesystem::temp_directory_path() / ("snapora-sync-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string source = clip("clip-bt709-full.mov");
    // The audio packets' sizes as ffprobe lists them (times start at the writer's session).
    auto audioPackets = [](const std::string& path) {
        return snapora::testing::runCommand("ffprobe -v error -select_streams a -show_entries packet=size "
                                            "-of csv=p=0 '" + path + "' | tr -d , | grep .").output;
    };
    for (const bool passthrough : {false, true}) {
        SCOPED_TRACE(passthrough ? "pass-through" : "re-encoded");
        const std::string output = (folder / (passthrough ? "copy.mov" : "encoded.mov")).string();
        auto movie = RastelMake<RastelMovie>(URLAsset::assetWithURL(source));
        auto writer = std::make_shared<RastelMovieWriter>(output, Size(320, 240));
        writer->setShouldPassthroughAudio(passthrough);
        movie->addTarget(writer);
        movie->setAudioEncodingTarget(writer);
        EXPECT_TRUE(writer->hasAudioTrack());
        movie->enableSynchronizedEncodingUsingMovieWriter(writer);
        EXPECT_FALSE(writer->encodingLiveVideo());
        std::promise<void> ended;
        std::once_flag once;
        writer->setCompletionBlock([&] { std::call_once(once, [&] { ended.set_value(); }); });
        writer->startRecording();
        movie->startProcessing();
        ASSERT_EQ(ended.get_future().wait_for(snapora::testing::kHangTime), std::future_status::ready);
        std::promise<void> finished;
        writer->finishRecordingWithCompletionHandler([&] { finished.set_value(); });
        ASSERT_EQ(finished.get_future().wait_for(snapora::testing::kHangTime), std::future_status::ready);
        EXPECT_EQ(writer->droppedFrames(), 0);

        auto copy = URLAsset::assetWithURL(output);
        ASSERT_EQ(copy->tracksWithMediaType("vide").size(), 1u);
        ASSERT_EQ(copy->tracksWithMediaType("soun").size(), 1u);
        const auto probe = snapora::testing::runCommand("ffprobe -v error -count_frames -select_streams v "
                                                        "-show_entries stream=nb_read_frames -of csv=p=0 '" + output + "'");
        EXPECT_EQ(std::stoi(probe.output), 60);
        // Passed through, the sound is the source's own packets.
        if (passthrough) EXPECT_EQ(audioPackets(output), audioPackets(source));
        else EXPECT_NE(audioPackets(output), audioPackets(source));
    }
    std::filesystem::remove_all(folder);
}

// From a player item the frames come as the item plays, pulled by the display link on the main
// run loop: about 30 a second, with rising item times; the end stops the pull.
TEST_F(RastelMovieTest, APlayerItemIsPulledAsItPlays) {
    auto item = platform::media::PlayerItem::playerItemWithAsset(URLAsset::assetWithURL(clip("clip-bt601.mov")));
    auto movie = RastelMake<RastelMovie>(item);
    auto target = std::make_shared<RecordingTarget>();
    movie->addTarget(target);
    movie->startProcessing();
    item->play();
    auto& loop = platform::dispatch::RunLoop::main();
    // Half a second of the movie can't be read in less than half a second of playing, and on a
    // busy machine it may take longer: the pull is paced by the item, never ahead of it.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(loop.runUntil([&] { return target->lastFrameTime.seconds() > 0.5; }, 60));
    const double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long pulled = movie->framesRead();
    EXPECT_GE(played, 0.45) << "paced at the movie's 30 frames a second, not read as fast as possible";
    EXPECT_GE(pulled, 1);
    EXPECT_LE(pulled, 30 * played + 10) << "never more frames than the item has played";
    movie->endProcessing();
    loop.runUntil([] { return false; }, 0.3);
    EXPECT_EQ(movie->framesRead(), pulled) << "nothing after the end";
}
