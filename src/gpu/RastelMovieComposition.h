// RastelMovieComposition: a movie source that reads an edit composition rendered by a video
// composition and with its sound mixed by an audio mix, instead of a single file. It reads on the
// caller's thread like an asset source and plays once.
#pragma once

#include <memory>

#include "gpu/RastelMovie.h"

namespace platform::media {
class AudioMix;
class Composition;
class VideoComposition;
}  // namespace platform::media

class RastelMovieComposition : public RastelMovie {
public:
    // initWithComposition:andVideoComposition:andAudioMix: (construct with RastelMake). The video
    // composition and the audio mix may be null: frames keep their size, sound its volume.
    RastelMovieComposition(std::shared_ptr<platform::media::Composition> composition,
                           std::shared_ptr<platform::media::VideoComposition> videoComposition,
                           std::shared_ptr<platform::media::AudioMix> audioMix);

    // One video composition output over the composition's video tracks and, when there is
    // sound and an audio encoding target, one audio mix output; nullptr without a composition.
    std::shared_ptr<AssetReader> createAssetReader() override;

    // The property keeps its established spelling.
    std::shared_ptr<platform::media::Composition> compositon() const;
    void setCompositon(std::shared_ptr<platform::media::Composition> composition);
    std::shared_ptr<platform::media::VideoComposition> videoComposition() const;
    void setVideoComposition(std::shared_ptr<platform::media::VideoComposition> videoComposition);
    std::shared_ptr<platform::media::AudioMix> audioMix() const;
    void setAudioMix(std::shared_ptr<platform::media::AudioMix> audioMix);

protected:
    MediaTime sourceDuration() const override;

private:
    mutable std::mutex propertiesMutex_;
    std::shared_ptr<platform::media::Composition> compositon_;
    std::shared_ptr<platform::media::VideoComposition> videoComposition_;
    std::shared_ptr<platform::media::AudioMix> audioMix_;
};
