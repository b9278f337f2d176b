// platform::ui::MoviePlayerController: stands in for the phone's movie player controller
// (MPMoviePlayerController): a movie file played into its view, frames decoded by
// platform/media (FFmpeg) and paced by the injectable clock; its sound track decoded alongside
// and fed, a quarter second ahead of the clock, to an audio output (platform/media/AudioOutput:
// SDL2's audio, or a null sink), paused, dropped and refilled with the picture.
// Reproduced: the content URL (a file path), prepareToPlay (probes the duration; posts
//   "MPMovieDurationAvailableNotification"), play, pause, stop, the current playback time
//   (settable: a seek shows the frame at that time), the duration, the playback states of
//   MPMoviePlaybackState (stopped 0, playing 1, paused 2, interrupted 3, seeking forward 4,
//   seeking backward 5; "MPMoviePlayerPlaybackStateDidChangeNotification" on each change),
//   endSeeking, shouldAutoplay, and "MPMoviePlayerPlaybackDidFinishNotification" at the end of
//   the movie (then stopped) or when it cannot be read (the user info's
//   "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey" is 1, playback error; duration 0, nothing
//   plays).
// Left out: streaming, the platform's own controls (control style is kept, not drawn).
// Main thread only; notifications are posted with this controller as sender.
// Tests: tests/platform/ui/MoviePlayerControllerTest.cpp
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Object.h"

namespace platform::dispatch {
class Timer;
}
namespace platform::media {
class AudioOutput;
}
namespace platform::ui {

class ImageView;
class View;

inline constexpr const char* kMoviePlayerPlaybackStateDidChangeNotification = "MPMoviePlayerPlaybackStateDidChangeNotification";
inline constexpr const char* kMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
inline constexpr const char* kMovieDurationAvailableNotification = "MPMovieDurationAvailableNotification";
inline constexpr const char* kMoviePlayerPlaybackDidFinishReasonUserInfoKey = "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";

enum class MoviePlaybackState { Stopped = 0, Playing = 1, Paused = 2, Interrupted = 3, SeekingForward = 4, SeekingBackward = 5 };

class MoviePlayerController : public foundation::Object {
public:
    static constexpr double kFrameInterval = 1.0 / 30;
    // How far ahead of the playback time the sound is queued.
    static constexpr double kAudioLead = 0.25;

    explicit MoviePlayerController(std::string contentURL);
    ~MoviePlayerController() override;
    std::string className() const override { return "MPMoviePlayerController"; }

    const std::string& contentURL() const { return contentURL_; }
    // A new file: stops and forgets what was prepared.
    void setContentURL(std::string url);
    // The view the frames are drawn into (made on first use; black behind the picture).
    std::shared_ptr<View> view();
    bool shouldAutoplay() const { return shouldAutoplay_; }
    void setShouldAutoplay(bool autoplay) { shouldAutoplay_ = autoplay; }
    int controlStyle() const { return controlStyle_; }
    void setControlStyle(int style) { controlStyle_ = style; }

    void prepareToPlay();
    bool isPreparedToPlay() const { return prepared_; }
    void play();
    void pause();
    void stop();
    void endSeeking() {}
    MoviePlaybackState playbackState() const { return state_; }
    // Seconds; 0 until prepared and for a movie that cannot be read.
    double duration() const { return duration_; }
    double currentPlaybackTime() const;
    void setCurrentPlaybackTime(double seconds);
    // The picture on screen (nullptr before the first frame).
    std::shared_ptr<ImageView> imageViewForTesting() const { return imageView_; }
    // The sound's output (nullptr for a movie without sound, or before its first sound plays).
    const std::shared_ptr<media::AudioOutput>& audioOutputForTesting() const { return audioOutput_; }
    // The movie time up to which sound has been queued.
    double audioQueuedUntilForTesting() const;

private:
    struct Decoder;
    struct AudioFeed;
    // Queues the sound up to the playback time plus the lead.
    void feedAudio();
    // Drops the queued sound and reads it again from seconds.
    void restartAudioAt(double seconds);
    void setState(MoviePlaybackState state);
    void tick();
    // Shows the last frame at or before seconds (reading on from the current position, or from
    // the start when seconds lies behind it); false at the movie's end.
    bool showFrameAt(double seconds);
    void fail();

    std::string contentURL_;
    bool shouldAutoplay_ = true;
    int controlStyle_ = 1;
    bool prepared_ = false;
    bool failed_ = false;
    double duration_ = 0;
    double position_ = 0;        // the playback time when the clock last started or stopped
    double startedAt_ = 0;       // the clock's time when playing began
    MoviePlaybackState state_ = MoviePlaybackState::Stopped;
    std::shared_ptr<View> view_;
    std::shared_ptr<ImageView> imageView_;
    std::unique_ptr<Decoder> decoder_;
    std::unique_ptr<AudioFeed> audio_;
    std::shared_ptr<media::AudioOutput> audioOutput_;
    std::shared_ptr<dispatch::Timer> timer_;
};

}  // namespace platform::ui
