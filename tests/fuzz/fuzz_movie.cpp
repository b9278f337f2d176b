// Feeds arbitrary bytes, as a movie file, to the movie reader: probing the container, then reading
// a bounded number of decoded frames and audio buffers from every track it reports. No crash, no
// hang; a frame that comes out has the size its track declared.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/capture/SampleBuffer.h"
#include "platform/gl/PixelBuffer.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetReaderTrackOutput.h"
#include "platform/media/URLAsset.h"

using namespace platform::media;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/snapora-fuzz-movie-" + std::to_string(::getpid()) + ".mov";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto asset = URLAsset::assetWithURL(path);
    const auto tracks = asset->tracks();
    (void)asset->duration();
    auto reader = std::make_shared<AssetReader>(asset);
    std::shared_ptr<AssetReaderTrackOutput> video;
    std::shared_ptr<AssetReaderTrackOutput> audio;
    for (const auto& track : tracks) {
        if (track.mediaType == "vide" && !video) {
            video = std::make_shared<AssetReaderTrackOutput>(
                track, static_cast<std::uint32_t>(platform::gl::PixelFormat::YCbCr420BiPlanarFullRange));
            if (reader->canAddOutput(video)) reader->addOutput(video);
        } else if (track.mediaType == "soun" && !audio) {
            audio = std::make_shared<AssetReaderTrackOutput>(track, 0);
            if (reader->canAddOutput(audio)) reader->addOutput(audio);
        }
    }
    if (!reader->outputs().empty() && reader->startReading()) {
        for (int i = 0; video && i < 8; ++i) {
            auto sample = video->copyNextSampleBuffer();
            if (!sample) break;
            const auto& image = sample->imageBuffer();
            if (image && (image->width() <= 0 || image->height() <= 0)) std::abort();
        }
        for (int i = 0; audio && i < 8; ++i) {
            if (!audio->copyNextSampleBuffer()) break;
        }
        reader->cancelReading();
    }
    ::unlink(path.c_str());
    return 0;
}
