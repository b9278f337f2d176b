/*
 * Builds the reader that feeds an edit composition, with its optional video composition and audio
 * mix, into the movie pipeline. The three sources sit behind propertiesMutex_, and the methods
 * here go through the accessors, so a source can be swapped from another thread. createAssetReader
 * takes the sources once and wires them into a new reader, so a later setter changes the next
 * reader's sources and not those of one already made.
 */
#include "gpu/RastelMovieComposition.h"

#include "gpu/RastelMovieWriter.h"

#include "platform/capture/FormatDescription.h"
#include "platform/gl/PixelBuffer.h"
#include "platform/media/AssetReader.h"
#include "platform/media/AssetReaderAudioMixOutput.h"
#include "platform/media/AssetReaderVideoCompositionOutput.h"
#include "platform/media/AudioMix.h"
#include "platform/media/Composition.h"
#include "platform/media/VideoComposition.h"

using platform::media::AssetReaderAudioMixOutput;
using platform::media::AssetReaderVideoCompositionOutput;

// The base class gets a null URL asset, because the material comes from the composition and not
// from a file.
RastelMovieComposition::RastelMovieComposition(std::shared_ptr<platform::media::Composition> composition,
                                               std::shared_ptr<platform::media::VideoComposition> videoComposition,
                                               std::shared_ptr<platform::media::AudioMix> audioMix)
    : RastelMovie(std::shared_ptr<URLAsset>()),
      compositon_(std::move(composition)),
      videoComposition_(std::move(videoComposition)),
      audioMix_(std::move(audioMix)) {}

std::shared_ptr<RastelMovie::AssetReader> RastelMovieComposition::createAssetReader() {
    auto source = compositon();
    // The local pointer keeps the composition alive for the whole setup, even if setCompositon
    // replaces it meanwhile.
    if (!source) return nullptr;
    auto assetReader = std::make_shared<AssetReader>(source);
    auto videoTracks = source->tracksWithMediaType(platform::capture::kAVMediaTypeVideo);
    if (!videoTracks.empty()) {
        auto output = std::make_shared<AssetReaderVideoCompositionOutput>(
            videoTracks, static_cast<std::uint32_t>(platform::gl::PixelFormat::YCbCr420BiPlanarFullRange));
        output->setAlwaysCopiesSampleData(false);
        // The scale is written into the shared VideoComposition object itself, so whoever else
        // holds that object sees 1.0 too.
        auto rendering = videoComposition();
        // The composition is rendered at its full size.
        if (rendering) rendering->renderScale = 1.0f;
        output->setVideoComposition(rendering);
        assetReader->addOutput(output);
    }
    auto audioTracks = source->tracksWithMediaType(platform::capture::kAVMediaTypeAudio);
    // Without an audio target nobody would consume the sound, so the reader gets no audio output
    // at all.
    auto audioTarget = audioEncodingTarget();
    if (!audioTracks.empty() && audioTarget) {
        // The target invalidates each sample after dealing with it, so a sample must not be used
        // once it has been handed over.
        audioTarget->setShouldInvalidateAudioSampleWhenDone(true);
        auto output = std::make_shared<AssetReaderAudioMixOutput>(audioTracks);
        output->setAlwaysCopiesSampleData(false);
        output->setAudioMix(audioMix());
        assetReader->addOutput(output);
    }
    return assetReader;
}

RastelMovie::MediaTime RastelMovieComposition::sourceDuration() const {
    auto source = compositon();
    // An invalid time, unlike zero, lets a caller tell a missing composition from an empty one.
    return source ? source->duration() : MediaTime::invalid();
}

std::shared_ptr<platform::media::Composition> RastelMovieComposition::compositon() const {
    std::lock_guard lock(propertiesMutex_);
    return compositon_;
}

void RastelMovieComposition::setCompositon(std::shared_ptr<platform::media::Composition> composition) {
    std::lock_guard lock(propertiesMutex_);
    compositon_ = std::move(composition);
}

std::shared_ptr<platform::media::VideoComposition> RastelMovieComposition::videoComposition() const {
    std::lock_guard lock(propertiesMutex_);
    return videoComposition_;
}

void RastelMovieComposition::setVideoComposition(std::shared_ptr<platform::media::VideoComposition> videoComposition) {
    std::lock_guard lock(propertiesMutex_);
    videoComposition_ = std::move(videoComposition);
}

std::shared_ptr<platform::media::AudioMix> RastelMovieComposition::audioMix() const {
    std::lock_guard lock(propertiesMutex_);
    return audioMix_;
}

void RastelMovieComposition::setAudioMix(std::shared_ptr<platform::media::AudioMix> audioMix) {
    std::lock_guard lock(propertiesMutex_);
    audioMix_ = std::move(audioMix);
}
