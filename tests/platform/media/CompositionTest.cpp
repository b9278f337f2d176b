// Compositions of the two fixture clips read through the composition outputs: ranges laid end to
// end and retimed, the frames and sound they hold taken from the right place of the right clip,
// the render size and the mix volume applied, and the insertions and readers that are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/capture/FormatDescription.h"
#include "platform/capture/SampleBuffer.h"
#include "platform/gl/PixelBuffer.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetReaderAudioMixOutput.h"
#include "platform/media/AssetReaderTrackOutput.h"
#include "platform/media/AssetReaderVideoCompositionOutput.h"
#include "platform/media/AudioMix.h"
#include "platform/media/Composition.h"
#include "platform/media/URLAsset.h"
#include "platform/media/VideoComposition.h"
#include "support/TestSupport.h"

using namespace platform::media;
using platform::capture::SampleBuffer;
using platform::gl::MediaTime;
using platform::gl::PixelFormat;

namespace {

// The outputs take the pixel format as a plain number, hence the cast from the enum.
const auto kNV12 = static_cast<std::uint32_t>(PixelFormat::YCbCr420BiPlanarFullRange);

// Nothing here checks that the file exists; the refusal test passes a missing name through this
// helper and expects the insertion to fail.
std::shared_ptr<URLAsset> clip(const char* name) {
    return URLAsset::assetWithURL(snapora::testing::fixturePath(std::string("gpu/") + name).string());
}

// A timescale of 600 holds the times used here exactly: 0.5 s is 300 ticks and one frame at 30 per
// second is 20. That lets the duration be compared for equality.
MediaTime seconds(double value) { return MediaTime::makeWithSeconds(value, 600); }

// Drains an output until it returns null. The reader must have been started first, and since null
// is all the loop sees, tests that care whether the reading ended well check the reader's status
// afterwards.
std::vector<std::shared_ptr<SampleBuffer>> readAll(const std::shared_ptr<AssetReaderTrackOutput>& output) {
    std::vector<std::shared_ptr<SampleBuffer>> samples;
    while (auto sample = output->copyNextSampleBuffer()) samples.push_back(sample);
    return samples;
}

// Copies plane 0 row by row, taking width bytes from each. Rows start bytesPerRow apart, which may
// be more than the width, so padding is left out and two frames compare equal on their pixels
// alone.
std::vector<std::uint8_t> lumaOf(const std::shared_ptr<SampleBuffer>& sample) {
    const auto& frame = sample->imageBuffer();
    std::vector<std::uint8_t> luma;
    for (int y = 0; y < frame->height(); ++y) {
        const std::uint8_t* row = frame->baseAddressOfPlane(0) + y * frame->bytesPerRowOfPlane(0);
        luma.insert(luma.end(), row, row + frame->width());
    }
    return luma;
}

// Every PCM value of the samples, with the time of the first.
std::vector<std::int16_t> pcmOf(const std::vector<std::shared_ptr<SampleBuffer>>& samples) {
    std::vector<std::int16_t> pcm;
    for (const auto& sample : samples) {
        const auto buffers = sample->audioBufferList();
        // Only the first buffer is read, as interleaved 16-bit values: the count copied is the
        // sample count times that buffer's channels.
        const auto* data = static_cast<const std::int16_t*>(buffers.front().mData);
        pcm.insert(pcm.end(), data, data + sample->numSamples() * buffers.front().mNumberChannels);
    }
    return pcm;
}

// The first clip's first second, then the second clip from 0.5 s to 1.5 s.
std::shared_ptr<Composition> twoClips() {
    auto composition = std::make_shared<Composition>();
    // The order matters: the second range goes in at 1 s, which is where the first one ends, and a
    // range that would leave a gap is refused. A failed insertion is reported here, but the
    // composition is returned all the same.
    EXPECT_TRUE(composition->insertTimeRange(MediaTime::zero(), seconds(1), clip("clip-bt601.mov"), MediaTime::zero()));
    EXPECT_TRUE(composition->insertTimeRange(seconds(0.5), seconds(1), clip("clip-bt709-full.mov"), seconds(1)));
    return composition;
}

}  // namespace

TEST(CompositionTest, FramesOfBothClipsComeInSequenceOnTheCompositionsClock) {
    auto composition = twoClips();
    EXPECT_EQ(composition->duration(), seconds(2));
    auto reader = std::make_shared<AssetReader>(composition);
    auto output = std::make_shared<AssetReaderVideoCompositionOutput>(
        composition->tracksWithMediaType(platform::capture::kAVMediaTypeVideo), kNV12);
    // Outputs are added before startReading, and reading begins only once it has succeeded.
    reader->addOutput(output);
    ASSERT_TRUE(reader->startReading());
    const auto frames = readAll(output);
    EXPECT_EQ(reader->status(), AssetReaderStatus::Completed);
    // Two seconds at 30 frames per second.
    ASSERT_EQ(frames.size(), 60u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_NEAR(frames[i]->presentationTimeStamp().seconds(), i / 30.0, 1e-3) << "frame " << i;
    }

    // Each half is the frame its clip holds at the mapped time.
    auto direct = [](const char* name) {
        // Reads a whole clip without a composition, so a frame's index is its time in the clip
        // times 30.
        auto asset = clip(name);
        auto reader = std::make_shared<AssetReader>(asset);
        auto track = std::make_shared<AssetReaderTrackOutput>(
            asset->tracksWithMediaType(platform::capture::kAVMediaTypeVideo).front(), kNV12);
        reader->addOutput(track);
        EXPECT_TRUE(reader->startReading());
        return readAll(track);
    };
    const auto first = direct("clip-bt601.mov");
    const auto second = direct("clip-bt709-full.mov");
    // Makes sure index 44, used below, exists in the second clip.
    ASSERT_EQ(second.size(), 60u);
    EXPECT_EQ(lumaOf(frames[0]), lumaOf(first[0]));
    EXPECT_EQ(lumaOf(frames[29]), lumaOf(first[29]));
    // Frame 30 is at 1 s, the start of the second range, which maps to 0.5 s in its clip: index
    // 15. Frame 59 is 29 frames further on, so index 44. Checking the first and last frame of each
    // half catches a range that is shifted or cut short by a frame.
    EXPECT_EQ(lumaOf(frames[30]), lumaOf(second[15]));
    EXPECT_EQ(lumaOf(frames[59]), lumaOf(second[44]));
    EXPECT_NE(lumaOf(frames[30]), lumaOf(first[30])) << "the clips differ, so the check above means something";
}

TEST(CompositionTest, TheRenderSizeScalesEveryFrameAndKeepsItsMatrix) {
    auto composition = twoClips();
    auto rendering = std::make_shared<VideoComposition>();
    rendering->renderSize = platform::graphics::Size(160, 120);
    auto reader = std::make_shared<AssetReader>(composition);
    auto output = std::make_shared<AssetReaderVideoCompositionOutput>(
        composition->tracksWithMediaType(platform::capture::kAVMediaTypeVideo), kNV12);
    // The render size is set before reading starts, so it applies from the first frame.
    output->setVideoComposition(rendering);
    reader->addOutput(output);
    ASSERT_TRUE(reader->startReading());
    const auto frames = readAll(output);
    ASSERT_EQ(frames.size(), 60u);
    for (const auto& frame : frames) {
        EXPECT_EQ(frame->imageBuffer()->width(), 160);
        EXPECT_EQ(frame->imageBuffer()->height(), 120);
    }
    // The attachment is a pair whose first member is the value, here the name of the colour
    // matrix.
    const auto matrix = [](const std::shared_ptr<SampleBuffer>& sample) {
        return sample->imageBuffer()->attachment(platform::gl::kCVImageBufferYCbCrMatrixKey)->first.stringValue();
    };
    // The clips carry different matrices, so one frame from each side of the join shows that
    // scaling neither drops the tag nor spreads one clip's tag over the other.
    EXPECT_EQ(matrix(frames[0]), platform::gl::kCVImageBufferYCbCrMatrix_ITU_R_601_4);
    EXPECT_EQ(matrix(frames[59]), platform::gl::kCVImageBufferYCbCrMatrix_ITU_R_709_2);
}

TEST(CompositionTest, SoundIsCutToTheRangesAndMixedAtTheTracksVolume) {
    auto composition = twoClips();
    auto mix = std::make_shared<AudioMix>();
    // The volume is tied to a track ID, and the composition's sound is on kAudioTrackID; both
    // ranges therefore play at half volume.
    mix->setVolume(Composition::kAudioTrackID, 0.5f);
    auto reader = std::make_shared<AssetReader>(composition);
    auto output = std::make_shared<AssetReaderAudioMixOutput>(
        composition->tracksWithMediaType(platform::capture::kAVMediaTypeAudio));
    output->setAudioMix(mix);
    reader->addOutput(output);
    ASSERT_TRUE(reader->startReading());
    const auto samples = readAll(output);
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(reader->status(), AssetReaderStatus::Completed);
    // Times run on without a gap or an overlap across the join.
    double expected = 0;
    for (const auto& sample : samples) {
        // Each sample buffer must start where the one before ended, give or take one sample period
        // for rounding. The expectation is rebuilt from the actual time on every pass, so rounding
        // does not add up over the buffers.
        EXPECT_NEAR(sample->presentationTimeStamp().seconds(), expected, 1.0 / 44100 + 1e-6);
        expected = sample->presentationTimeStamp().seconds() + sample->numSamples() / 44100.0;
    }
    const auto mixed = pcmOf(samples);
    // Two seconds at 44100 Hz are 88200 values. pcmOf counts every channel, so this also requires
    // the mix to be mono.
    EXPECT_NEAR(static_cast<double>(mixed.size()), 2 * 44100.0, 2.0);

    auto asset = clip("clip-bt709-full.mov");
    auto plain = std::make_shared<AssetReader>(asset);
    auto track = std::make_shared<AssetReaderTrackOutput>(
        asset->tracksWithMediaType(platform::capture::kAVMediaTypeAudio).front(), 0);
    plain->addOutput(track);
    ASSERT_TRUE(plain->startReading());
    const auto source = pcmOf(readAll(track));
    // The second second of the composition is the clip from 0.5 s, at half volume.
    int loud = 0;
    for (int i = 0; i < 4410; ++i) {
        // Index 22050 is 0.5 s into the clip and index 44100 is 1 s into the composition, so both
        // name the same moment. The 4410 values compared cover the first 0.1 s after the join.
        const int original = source[22050 + i];
        // Halving an odd value leaves a fraction, so a difference of one is allowed for rounding.
        EXPECT_NEAR(mixed[44100 + i], original * 0.5, 1.0) << "sample " << i;
        // Silence would pass the comparison at any volume, so values loud enough to matter are
        // counted as well.
        loud += std::abs(original) > 1000;
    }
    EXPECT_GT(loud, 100) << "the stretch compared holds sound";
}

TEST(CompositionTest, RefusedInsertionsAndReaders) {
    auto composition = std::make_shared<Composition>();
    auto movie = clip("clip-bt601.mov");
    // The start and duration pick the range within the asset; at is where it would go in the
    // composition.
    struct Case {
        const char* what;
        std::shared_ptr<URLAsset> asset;
        MediaTime start, duration, at;
    } cases[] = {
        {"a missing file", clip("no-such.mov"), MediaTime::zero(), seconds(1), MediaTime::zero()},
        {"an empty range", movie, MediaTime::zero(), MediaTime::zero(), MediaTime::zero()},
        {"a range past the end", movie, seconds(1.5), seconds(1), MediaTime::zero()},
        {"a negative start", movie, seconds(-0.5), seconds(1), MediaTime::zero()},
        {"a gap before the range", movie, MediaTime::zero(), seconds(1), seconds(0.5)},
        {"no asset", nullptr, MediaTime::zero(), seconds(1), MediaTime::zero()},
    };
    // All cases share one composition, which has to stay empty throughout. The gap case depends on
    // that: inserting at 0.5 s leaves a gap only because nothing has been inserted before it.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_FALSE(composition->insertTimeRange(each.start, each.duration, each.asset, each.at));
    }
    // A refused insertion must leave nothing behind, not even a part of its range.
    EXPECT_TRUE(composition->segments().empty());

    // An empty composition cannot be read.
    auto empty = std::make_shared<AssetReader>(composition);
    // There are no tracks to pass, so the output gets an empty list. The refusal is expected from
    // startReading, which also moves the reader to Failed.
    empty->addOutput(std::make_shared<AssetReaderVideoCompositionOutput>(std::vector<AssetTrack>{}, kNV12));
    EXPECT_FALSE(empty->startReading());
    EXPECT_EQ(empty->status(), AssetReaderStatus::Failed);

    // Nor a composition through a plain track output.
    auto full = twoClips();
    auto wrong = std::make_shared<AssetReader>(full);
    // The track is a real one with frames in it; it is the kind of output that does not suit a
    // composition. The refusal comes at startReading and leaves an error to read.
    wrong->addOutput(std::make_shared<AssetReaderTrackOutput>(
        full->tracksWithMediaType(platform::capture::kAVMediaTypeVideo).front(), kNV12));
    EXPECT_FALSE(wrong->startReading());
    EXPECT_TRUE(wrong->error().has_value());
}
