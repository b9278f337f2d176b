// The movie writer and reader on FFmpeg: a movie written from BGRA frames and PCM tone is read
// back by our reader (pixels, times, sound) and by ffprobe (codec, profile, rates); files that
// cannot be written or read fail as errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <future>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

#include "platform/capture/SampleBuffer.h"
#include "platform/foundation/Value.h"
#include "platform/gl/PixelBuffer.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetReaderTrackOutput.h"
#include "platform/media/AssetWriter.h"
#include "platform/media/AssetWriterInput.h"
#include "platform/media/AssetWriterInputPixelBufferAdaptor.h"
#include "platform/media/URLAsset.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using namespace platform::media;
using platform::capture::SampleBuffer;
using platform::gl::MediaTime;
using platform::gl::PixelBuffer;

namespace {

// Gives each test an empty folder of its own. The process id keeps test runs going on at the same
// time apart, and the test name keeps the tests of one run apart. Call it from inside a running
// test: current_test_info() returns null outside one.
std::filesystem::path scratchFolder() {
    auto folder = std::filesystem::temp_directory_path() /
                  ("snapora-media-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Files left by an earlier run with the same process id must go first, because
    // AssetWriter::create() refuses a path that already exists.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Runs a shell command and returns what it prints to standard output. Error output and the exit
// status are not returned, and a command that cannot start gives an empty string, so callers judge
// by the text alone. The shell parses the command, which is why callers put paths in single
// quotes.
std::string run(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        // fgets takes at most 511 characters at a time; a longer line arrives in pieces that the
        // append joins again.
        char buffer[512];
        while (std::fgets(buffer, sizeof(buffer), pipe)) output += buffer;
        ::pclose(pipe);
    }
    return output;
}

// A 320 x 240 frame: a colour that moves with the frame number over a fixed gradient.
std::shared_ptr<PixelBuffer> frameNumber(int n) {
    auto buffer = PixelBuffer::create(320, 240, platform::gl::PixelFormat::BGRA32);
    for (int y = 0; y < 240; ++y) {
        // Rows are found through bytesPerRow(), not 4 * 320, because a pixel buffer may pad its
        // rows.
        std::uint8_t* row = buffer->baseAddress() + y * buffer->bytesPerRow();
        for (int x = 0; x < 320; ++x) {
            // Bytes lie in the order blue, green, red, alpha. Blue is the part that moves: it
            // shifts by 4 a frame and wraps at 256, so x = 100 in frame 40 gives 260 % 256 = 4.
            row[4 * x + 0] = static_cast<std::uint8_t>((x + 4 * n) % 256);
            // y stays below 240, so it fits a byte without wrapping.
            row[4 * x + 1] = static_cast<std::uint8_t>(y);
            // Red is a hard step at the middle of the picture: 200 on the left half, 40 on the
            // right.
            row[4 * x + 2] = static_cast<std::uint8_t>(x < 160 ? 200 : 40);
            row[4 * x + 3] = 255;
        }
    }
    return buffer;
}

// Makes a mono 16-bit buffer of a 440 Hz sine with amplitude 8000, stamped firstFrame / 44100 s.
// Passing the running sample count as firstFrame makes consecutive buffers join without a gap in
// time.
std::shared_ptr<SampleBuffer> toneAt(long firstFrame, long frames) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames));
    for (long i = 0; i < frames; ++i) {
        // The phase is taken from the absolute sample number, not from i, so the wave runs on
        // smoothly from one buffer to the next.
        samples[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * (firstFrame + i) / 44100.0));
    }
    return SampleBuffer::createForAudio(samples.data(), frames, 1, 44100, MediaTime::make(firstFrame, 44100));
}

}  // namespace

// Round trip of an encoded movie: write 60 frames and a tone, check the file with ffprobe, then
// decode both tracks with AssetReader and compare times, counts and loudness with what was
// appended.
TEST(AssetWriterTest, WritesH264AndAacThatOutsideAndOwnReadersRead) {
    const auto folder = scratchFolder();
    const std::string path = (folder / "clip.mov").string();
    platform::foundation::Error error;
    auto writer = AssetWriter::create(path, kAVFileTypeQuickTimeMovie, &error);
    ASSERT_TRUE(writer) << error.localizedDescription();
    VideoSettings video;
    video.width = 320;
    video.height = 240;
    auto videoInput = AssetWriterInput::videoInput(video);
    // The default settings have to agree with toneAt(), which delivers 44100 Hz mono; the probe
    // below checks that the file says the same.
    auto audioInput = AssetWriterInput::audioInput(AudioSettings{});
    auto adaptor = std::make_shared<AssetWriterInputPixelBufferAdaptor>(videoInput, 320, 240);
    writer->addInput(videoInput);
    writer->addInput(audioInput);
    ASSERT_TRUE(writer->startWriting());
    // The session starts at 0, so the times read back can be compared directly with the times
    // appended.
    writer->startSessionAtSourceTime(MediaTime::make(0, 30));
    // 2 s at 30 frames/s, with the tone in buffers of 1024 samples.
    long audioFrames = 0;
    for (int n = 0; n < 60; ++n) {
        ASSERT_TRUE(adaptor->appendPixelBuffer_withPresentationTime(frameNumber(n), MediaTime::make(n, 30)));
        // Sound is kept level with the picture: after frame n it must reach at least (n + 1) *
        // 1470 samples. Frame 0 needs 1470 and so takes two buffers (2048); frame 1 needs 2940 and
        // takes one more (3072). At the end 87 buffers have been appended, 89088 samples or about
        // 2.02 s.
        while (audioFrames < (n + 1) * 44100 / 30) {
            ASSERT_TRUE(audioInput->appendSampleBuffer(toneAt(audioFrames, 1024)));
            audioFrames += 1024;
        }
    }
    // 59/30 is exactly the time of the last frame, so this shows that an equal time is refused,
    // not only an earlier one. The refusal must not spoil the movie: the counts below still expect
    // 60 frames.
    EXPECT_FALSE(adaptor->appendPixelBuffer_withPresentationTime(frameNumber(0), MediaTime::make(59, 30)))
        << "a frame not after the last one is refused";
    std::promise<void> done;
    writer->finishWritingWithCompletionHandler([&] { done.set_value(); });
    // Finishing reports through the handler, so the status and the file are looked at only after
    // it has run. The time limit turns a handler that never comes into a failure instead of a
    // hang.
    ASSERT_EQ(done.get_future().wait_for(snapora::testing::kHangTime), std::future_status::ready);
    EXPECT_EQ(writer->status(), AssetWriterStatus::Completed);

    const std::string probe = run("ffprobe -v error -show_entries stream=codec_name,profile,has_b_frames,width,height,"
                                  "channels,sample_rate,bit_rate,nb_frames -of default=nw=1 '" + path + "'");
    EXPECT_NE(probe.find("codec_name=h264"), std::string::npos) << probe;
    EXPECT_NE(probe.find("profile=Constrained Baseline"), std::string::npos) << probe;
    EXPECT_NE(probe.find("has_b_frames=0"), std::string::npos) << probe;
    // ffprobe prints fields in its own order, not in the order asked for. That is why patterns
    // spanning two lines follow its output, such as sample_rate before channels further down.
    EXPECT_NE(probe.find("width=320\nheight=240"), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_frames=60"), std::string::npos) << probe;
    // Every frame decodes, the last included (it keeps a duration).
    const std::string decoded = run("ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames "
                                    "-of csv=p=0 '" + path + "'");
    // The csv form prints the bare number. Empty output makes atoi return 0, so a probe that could
    // not run fails here too.
    EXPECT_EQ(std::atoi(decoded.c_str()), 60) << decoded;
    EXPECT_NE(probe.find("codec_name=aac"), std::string::npos) << probe;
    EXPECT_NE(probe.find("sample_rate=44100\nchannels=1"), std::string::npos) << probe;

    // Our reader: NV12 full range tagged BT.601, frame times as written, the tone back.
    auto asset = URLAsset::assetWithURL(path);
    // These two checks must stop the test on failure, because the first element of each list is
    // used below.
    ASSERT_EQ(asset->tracksWithMediaType("vide").size(), 1u);
    ASSERT_EQ(asset->tracksWithMediaType("soun").size(), 1u);
    // The tone ends at about 2.02 s, slightly after the last frame, so the tolerance has to cover
    // the longer track.
    EXPECT_NEAR(asset->duration().seconds(), 2.0, 0.1);
    auto reader = std::make_shared<AssetReader>(asset);
    auto videoOutput = std::make_shared<AssetReaderTrackOutput>(
        asset->tracksWithMediaType("vide")[0], static_cast<std::uint32_t>(platform::gl::PixelFormat::YCbCr420BiPlanarFullRange));
    // With 0 as the format this output delivers decoded 16-bit PCM, as the loop below reads it;
    // storedAudio() passes kSamplesAsStored to get the encoded packets instead.
    auto audioOutput = std::make_shared<AssetReaderTrackOutput>(asset->tracksWithMediaType("soun")[0], 0);
    reader->addOutput(videoOutput);
    reader->addOutput(audioOutput);
    ASSERT_TRUE(reader->startReading());
    int frames = 0;
    double lastTime = -1;
    // The video is drained completely before any audio is asked for, so the reader has to serve
    // its outputs independently of the order in which they are read.
    while (auto sample = videoOutput->copyNextSampleBuffer()) {
        ASSERT_TRUE(sample->imageBuffer());
        EXPECT_TRUE(sample->imageBuffer()->isFullRange());
        // The running count gives the expected time, frame 30 at 1.0 s for example. The 2 ms allow
        // for rounding in the file's time scale, while a lost or swapped frame would be off by
        // about 33 ms.
        EXPECT_NEAR(sample->outputPresentationTimeStamp().seconds(), frames / 30.0, 0.002);
        lastTime = sample->outputPresentationTimeStamp().seconds();
        ++frames;
    }
    EXPECT_EQ(frames, 60);
    EXPECT_NEAR(lastTime, 59 / 30.0, 0.002);
    // One drained output does not complete the reader; the status changes only once the audio is
    // drained as well, as checked at the end.
    EXPECT_EQ(reader->status(), AssetReaderStatus::Reading) << "audio is still to be read";
    long samples = 0;
    double energy = 0;
    while (auto sample = audioOutput->copyNextSampleBuffer()) {
        const auto list = sample->audioBufferList();
        // Mono sound comes as a single buffer, so list[0] holds all the samples of this piece.
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(list[0].mData) % 16, 0u);
        const auto* pcm = static_cast<const std::int16_t*>(list[0].mData);
        // Sums the squares of the samples, from which the effective level is worked out after the
        // loop.
        for (long i = 0; i < sample->numSamples(); ++i) energy += double(pcm[i]) * pcm[i];
        samples += sample->numSamples();
    }
    // The allowance is two AAC packets of 1024 samples, since the codec works in whole packets and
    // may add or trim some at the ends.
    EXPECT_NEAR(samples, audioFrames, 2048);
    // A sine of amplitude 8000 has an effective value of 8000 / sqrt(2), about 5657. The sound
    // went through a lossy codec, so the level is compared and not the single samples. If no
    // samples came, the quotient is not a number and the check fails.
    EXPECT_NEAR(std::sqrt(energy / samples), 8000 / std::sqrt(2.0), 800) << "the tone's level survives";
    EXPECT_EQ(reader->status(), AssetReaderStatus::Completed);
}

// create() must return null and fill in the error for a path or type it cannot use. A writer that
// has started and is then cancelled must leave no file behind.
TEST(AssetWriterTest, OutputsThatCannotBeWrittenAreErrors) {
    const auto folder = scratchFolder();
    const std::string existing = (folder / "there.mov").string();
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // cases run.
    std::ofstream(existing) << "x";
    const struct {
        const char* name;
        std::string path;
        std::string type;
        std::int64_t code;
    } cases[] = {
        {"existing file", existing, kAVFileTypeQuickTimeMovie, -11823},
        {"missing folder", (folder / "no" / "a.mov").string(), kAVFileTypeQuickTimeMovie, -11800},
        {"unknown type", (folder / "a.avi").string(), "public.avi", -11800},
    };
    // An existing file has a code of its own, while the other two cases share one. The description
    // must be filled in every case.
    for (const auto& c : cases) {
        platform::foundation::Error error;
        EXPECT_FALSE(AssetWriter::create(c.path, c.type, &error)) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name;
        EXPECT_FALSE(error.localizedDescription().empty()) << c.name;
    }
    // Cancelling removes what was written.
    const std::string cancelled = (folder / "cancelled.mp4").string();
    // The error pointer is optional: null is passed here and the writer is still created.
    auto writer = AssetWriter::create(cancelled, kAVFileTypeMPEG4, nullptr);
    VideoSettings video;
    video.width = 64;
    video.height = 48;
    auto input = AssetWriterInput::videoInput(video);
    writer->addInput(input);
    ASSERT_TRUE(writer->startWriting());
    writer->cancelWriting();
    EXPECT_EQ(writer->status(), AssetWriterStatus::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(cancelled));
    // Cancelling reaches the inputs too: this one no longer asks for data.
    EXPECT_FALSE(input->isReadyForMoreMediaData());
}

// Covers a file with the wrong content and a path with no file. Both still give an asset object;
// the failure shows in its empty track list and key status, and again when a reader tries to
// start.
TEST(AssetWriterTest, FilesThatAreNotMoviesCannotBeRead) {
    const auto folder = scratchFolder();
    const std::string text = (folder / "notes.mov").string();
    std::ofstream(text) << "not a movie at all";
    for (const std::string& path : {text, (folder / "missing.mov").string()}) {
        auto asset = URLAsset::assetWithURL(path);
        EXPECT_TRUE(asset->tracks().empty()) << path;
        EXPECT_EQ(asset->statusOfValueForKey("tracks"), KeyValueStatus::Failed) << path;
        auto reader = std::make_shared<AssetReader>(asset);
        EXPECT_FALSE(reader->startReading()) << path;
        EXPECT_EQ(reader->status(), AssetReaderStatus::Failed) << path;
        EXPECT_TRUE(reader->error().has_value()) << path;
    }
}

// Writes the same 2 s of video without and with fragments, and checks that metadata arrives and
// that all 60 frames decode either way.
TEST(AssetWriterTest, FragmentIntervalAndMetadataReachTheFile) {
    const auto folder = scratchFolder();
    struct Case {
        double interval;
        int fragmentsAtLeast, fragmentsAtMost;
    } cases[] = {{0, 0, 0}, {0.5, 3, 4}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.interval);
        // The interval becomes part of the name ("meta-0.500000.mov"), so the second case does not
        // meet the file of the first, which create() would refuse.
        const std::string path = (folder / ("meta-" + std::to_string(each.interval) + ".mov")).string();
        platform::foundation::Error error;
        auto writer = AssetWriter::create(path, kAVFileTypeQuickTimeMovie, &error);
        ASSERT_TRUE(writer);
        writer->setMovieFragmentInterval(each.interval);
        // Two proper items and two malformed ones: a dictionary without a key and a value that is
        // not a dictionary. The malformed ones must not make the writer fail or displace the good
        // ones.
        platform::foundation::Dictionary title, comment, keyless;
        title["key"] = platform::foundation::Value("title");
        title["value"] = platform::foundation::Value("Snapora movie");
        comment["key"] = platform::foundation::Value("comment");
        // A number on purpose: it must reach the file as the text "42".
        comment["value"] = platform::foundation::Value(42);
        keyless["value"] = platform::foundation::Value("no key");
        writer->setMetadata({platform::foundation::Value(title), platform::foundation::Value(comment),
                             platform::foundation::Value(keyless), platform::foundation::Value("not an item")});
        VideoSettings video;
        video.width = 320;
        video.height = 240;
        auto videoInput = AssetWriterInput::videoInput(video);
        auto adaptor = std::make_shared<AssetWriterInputPixelBufferAdaptor>(videoInput, 320, 240);
        writer->addInput(videoInput);
        ASSERT_TRUE(writer->startWriting());
        writer->startSessionAtSourceTime(MediaTime::make(0, 30));
        for (int n = 0; n < 60; ++n) {
            ASSERT_TRUE(adaptor->appendPixelBuffer_withPresentationTime(frameNumber(n), MediaTime::make(n, 30)));
        }
        std::promise<void> done;
        writer->finishWritingWithCompletionHandler([&] { done.set_value(); });
        ASSERT_EQ(done.get_future().wait_for(snapora::testing::kHangTime), std::future_status::ready);
        ASSERT_EQ(writer->status(), AssetWriterStatus::Completed);

        const std::string tags = run("ffprobe -v error -show_entries format_tags=title,comment -of default=nw=1 '" +
                                     path + "'");
        EXPECT_NE(tags.find("TAG:title=Snapora movie"), std::string::npos) << tags;
        EXPECT_NE(tags.find("TAG:comment=42"), std::string::npos) << tags;
        // Fragments after the first are movie fragment boxes ("moof").
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file as raw bytes, zeros included; the {} is the end-of-stream iterator.
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        int fragments = 0;
        // Each search resumes 4 bytes on, just past the match, so no box name is counted twice.
        for (auto at = bytes.find("moof"); at != std::string::npos; at = bytes.find("moof", at + 4)) ++fragments;
        EXPECT_GE(fragments, each.fragmentsAtLeast);
        EXPECT_LE(fragments, each.fragmentsAtMost);
        const std::string decoded = run("ffprobe -v error -count_frames -select_streams v -show_entries "
                                        "stream=nb_read_frames -of csv=p=0 '" + path + "'");
        EXPECT_EQ(std::atoi(decoded.c_str()), 60) << decoded;
    }
    std::filesystem::remove_all(folder);
}

namespace {
// The audio track's samples as the file stores them.
std::vector<std::shared_ptr<SampleBuffer>> storedAudio(const std::string& path) {
    // Reads the first audio track of a movie to its end without decoding it. The pass-through
    // tests use it both to obtain packets to append and to read back the result.
    auto asset = URLAsset::assetWithURL(path);
    auto reader = std::make_shared<AssetReader>(asset);
    // at(0) throws when the movie has no audio track, which ends the test with an error instead of
    // reading past an empty list.
    auto output = std::make_shared<AssetReaderTrackOutput>(asset->tracksWithMediaType("soun").at(0),
                                                           AssetReaderTrackOutput::kSamplesAsStored);
    reader->addOutput(output);
    // EXPECT and not ASSERT: googletest's ASSERT macros return without a value, which a function
    // that returns a vector cannot do.
    EXPECT_TRUE(reader->startReading());
    std::vector<std::shared_ptr<SampleBuffer>> samples;
    while (auto sample = output->copyNextSampleBuffer()) samples.push_back(sample);
    EXPECT_EQ(reader->status(), AssetReaderStatus::Completed);
    return samples;
}
}  // namespace

// Takes encoded AAC packets from a fixture, writes them next to newly encoded video and reads them
// back. Equal bytes and times show that the sound was copied and not encoded again.
TEST(AssetWriterTest, PassThroughAudioCopiesTheStoredSamplesByteForByte) {
    const std::string source = snapora::testing::fixturePath("gpu/clip-bt601.mov").string();
    const auto stored = storedAudio(source);
    // At 1024 samples a packet, more than 80 packets mean about 1.9 s of sound, enough to make the
    // comparison meaningful.
    ASSERT_GT(stored.size(), 80u);
    const auto& format = stored.front()->formatDescription();
    EXPECT_EQ(format.mediaSubType, platform::capture::kAudioFormatMPEG4AAC);
    EXPECT_EQ(format.sampleRate, 44100);
    EXPECT_EQ(format.channelsPerFrame, 1);
    // The cookie carries the decoder's setup, which the stored packets do not contain themselves;
    // the new file needs it to be playable.
    EXPECT_FALSE(format.magicCookie.empty());
    EXPECT_TRUE(stored.front()->audioBufferList().empty()) << "stored samples are not PCM";

    const auto folder = scratchFolder();
    const std::string path = (folder / "copied.mov").string();
    platform::foundation::Error error;
    auto writer = AssetWriter::create(path, kAVFileTypeQuickTimeMovie, &error);
    ASSERT_TRUE(writer);
    writer->setMovieFragmentInterval(1.0);  // fragments keep the priming's edit list too
    VideoSettings video;
    video.width = 320;
    video.height = 240;
    auto videoInput = AssetWriterInput::videoInput(video);
    auto adaptor = std::make_shared<AssetWriterInputPixelBufferAdaptor>(videoInput, 320, 240);
    auto audioInput = AssetWriterInput::audioPassthroughInput();
    EXPECT_TRUE(audioInput->isAudioPassthrough());
    writer->addInput(videoInput);
    writer->addInput(audioInput);
    ASSERT_TRUE(writer->startWriting());
    writer->startSessionAtSourceTime(MediaTime::zero());
    // Frames before the first sound: they wait for the audio track's format.
    for (int n = 0; n < 10; ++n) {
        ASSERT_TRUE(adaptor->appendPixelBuffer_withPresentationTime(frameNumber(n), MediaTime::make(n, 30)));
    }
    // The refused buffer must not fix the track's format or fail the writer, since the real
    // packets follow on the same input.
    EXPECT_FALSE(audioInput->appendSampleBuffer(toneAt(0, 1024))) << "PCM into a pass-through track";
    // All the sound goes in at once, while the video has only reached frame 9. The writer has to
    // cope with one track running far ahead of the other.
    for (const auto& sample : stored) ASSERT_TRUE(audioInput->appendSampleBuffer(sample));
    for (int n = 10; n < 60; ++n) {
        ASSERT_TRUE(adaptor->appendPixelBuffer_withPresentationTime(frameNumber(n), MediaTime::make(n, 30)));
    }
    std::promise<void> done;
    writer->finishWritingWithCompletionHandler([&] { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(snapora::testing::kHangTime), std::future_status::ready);
    ASSERT_EQ(writer->status(), AssetWriterStatus::Completed);

    const std::string probe = run("ffprobe -v error -show_entries stream=codec_name,channels,sample_rate "
                                  "-of default=nw=1 '" + path + "'");
    EXPECT_NE(probe.find("codec_name=aac\nsample_rate=44100\nchannels=1"), std::string::npos) << probe;
    const std::string decoded = run("ffprobe -v error -count_frames -select_streams v -show_entries "
                                    "stream=nb_read_frames -of csv=p=0 '" + path + "'");
    EXPECT_EQ(std::atoi(decoded.c_str()), 60) << decoded;
    const auto copied = storedAudio(path);
    // Must stop the test when the counts differ, because the loop indexes both lists with the same
    // i.
    ASSERT_EQ(copied.size(), stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // The buffers are dereferenced to compare their contents; the pointers belong to two
        // separate reads and would differ.
        ASSERT_EQ(*copied[i]->dataBuffer(), *stored[i]->dataBuffer()) << "packet " << i;
        // Times are compared without a tolerance, so even a small shift from the handling of the
        // priming samples would show.
        EXPECT_EQ(copied[i]->presentationTimeStamp(), stored[i]->presentationTimeStamp()) << "packet " << i;
    }
    std::filesystem::remove_all(folder);
}

// The counterpart of the refusal in the test above: encoded packets are not accepted by an
// encoding track. It also checks that a pass-through track that never gets a sample neither blocks
// finishing nor appears in the movie.
TEST(AssetWriterTest, EncodedSamplesNeedAPassThroughTrackAndAnUnfedOneIsLeftOut) {
    const auto stored = storedAudio(snapora::testing::fixturePath("gpu/clip-bt601.mov").string());
    ASSERT_FALSE(stored.empty());
    const auto folder = scratchFolder();
    const std::string path = (folder / "quiet.mov").string();
    platform::foundation::Error error;
    auto writer = AssetWriter::create(path, kAVFileTypeQuickTimeMovie, &error);
    ASSERT_TRUE(writer);
    VideoSettings video;
    video.width = 320;
    video.height = 240;
    auto videoInput = AssetWriterInput::videoInput(video);
    auto adaptor = std::make_shared<AssetWriterInputPixelBufferAdaptor>(videoInput, 320, 240);
    auto encoding = AssetWriterInput::audioInput(AudioSettings{});
    auto passthrough = AssetWriterInput::audioPassthroughInput();
    writer->addInput(videoInput);
    writer->addInput(encoding);
    writer->addInput(passthrough);
    ASSERT_TRUE(writer->startWriting());
    writer->startSessionAtSourceTime(MediaTime::zero());
    EXPECT_FALSE(encoding->appendSampleBuffer(stored.front())) << "an encoding track takes PCM";
    // One second of tone in a single buffer, matching the 30 frames below. It also shows that the
    // track still works after the refusal.
    ASSERT_TRUE(encoding->appendSampleBuffer(toneAt(0, 44100)));
    for (int n = 0; n < 30; ++n) {
        // These appends must succeed although the pass-through track never learns its format; only
        // finishing settles that it stays empty.
        ASSERT_TRUE(adaptor->appendPixelBuffer_withPresentationTime(frameNumber(n), MediaTime::make(n, 30)));
    }
    std::promise<void> done;
    writer->finishWritingWithCompletionHandler([&] { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(snapora::testing::kHangTime), std::future_status::ready);
    ASSERT_EQ(writer->status(), AssetWriterStatus::Completed);
    const std::string probe = run("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" + path + "'");
    // The whole output is compared, not searched, so a third stream would add a line and fail the
    // check.
    EXPECT_EQ(probe, "video\naudio\n") << "the unfed pass-through track is not in the file";
    std::filesystem::remove_all(folder);
}
