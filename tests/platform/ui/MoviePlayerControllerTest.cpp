// The movie player on the manual clock: duration, frames as time goes, pause and seek, the end;
// a file that cannot be read fails without playing.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "ViewTestSupport.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/AudioOutput.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/MoviePlayerController.h"
#include "platform/ui/MoviePlayerViewController.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

namespace {

using platform::ui::MoviePlaybackState;
using platform::ui::MoviePlayerController;

// Plays a two-second clip and an unreadable file, moving the manual clock with run() and checking
// state, playback time and queued sound after each step. The fixture's player() makes a movie and
// subscribes to its finish and state notifications, so both lists fill in the order of posting and
// can be compared whole at the end. The sound test also waits in real time, because the audio
// device does not follow the manual clock. The last test drives the full movie screen by taps
// instead of calling the player.
class MoviePlayerControllerTest : public viewtest::UITest {
protected:
    std::vector<std::int64_t> finishReasons;
    std::vector<MoviePlaybackState> states;
    // player() overwrites both tokens and keeps appending to the same lists, so a test calls it at
    // most once.
    platform::foundation::ObserverToken finished, changed;

    std::shared_ptr<MoviePlayerController> player(const std::string& path) {
        auto made = std::make_shared<MoviePlayerController>(path);
        // The callbacks capture the bare pointer: a shared one would make the observers keep the
        // player alive.
        auto* raw = made.get();
        finished = platform::foundation::NotificationCenter::defaultCenter().addObserver(
            platform::ui::kMoviePlayerPlaybackDidFinishNotification, raw, [this](const platform::foundation::Notification& note) {
                auto it = note.userInfo.find(platform::ui::kMoviePlayerPlaybackDidFinishReasonUserInfoKey);
                // A missing reason is recorded as -1, which cannot pass for the 0 (played to the
                // end) or 1 (error) that the tests expect.
                finishReasons.push_back(it == note.userInfo.end() ? -1 : it->second.integerValue());
            });
        // The state is read from the player inside the callback, so the list shows what
        // playbackState() already returns when the notification arrives.
        changed = platform::foundation::NotificationCenter::defaultCenter().addObserver(
            platform::ui::kMoviePlayerPlaybackStateDidChangeNotification, raw,
            [this, raw](const platform::foundation::Notification&) { states.push_back(raw->playbackState()); });
        return made;
    }
};

TEST_F(MoviePlayerControllerTest, PlaysOnTheClockPausesSeeksAndStopsAtTheEnd) {
    auto movie = player(snapora::testing::fixturePath("gpu/clip-bt601.mov").string());
    // With autoplay off, preparing gives the duration and first frame but leaves the player
    // Stopped, so the first recorded state is the Playing of play().
    movie->setShouldAutoplay(false);
    movie->prepareToPlay();
    EXPECT_NEAR(movie->duration(), 2.0, 0.05);
    EXPECT_EQ(movie->playbackState(), MoviePlaybackState::Stopped);
    ASSERT_TRUE(movie->imageViewForTesting() && movie->imageViewForTesting()->image()) << "the first frame shows";
    const auto first = movie->imageViewForTesting()->image();

    movie->play();
    run(1.0);
    EXPECT_EQ(movie->playbackState(), MoviePlaybackState::Playing);
    EXPECT_NEAR(movie->currentPlaybackTime(), 1.0, 0.05);
    EXPECT_NE(movie->imageViewForTesting()->image(), first) << "later frames replace it";

    movie->pause();
    // Read after pause() and compared exactly below: a second of clock time must not move it at
    // all.
    const double paused = movie->currentPlaybackTime();
    run(1.0);
    EXPECT_EQ(movie->playbackState(), MoviePlaybackState::Paused);
    EXPECT_DOUBLE_EQ(movie->currentPlaybackTime(), paused);

    movie->setCurrentPlaybackTime(0.5);
    EXPECT_DOUBLE_EQ(movie->currentPlaybackTime(), 0.5);
    movie->play();
    // From 0.5 the clip has 1.5 seconds left, so two seconds of clock carry it past the end.
    run(2.0);
    EXPECT_EQ(movie->playbackState(), MoviePlaybackState::Stopped);
    EXPECT_EQ(finishReasons, std::vector<std::int64_t>{0});
    // Neither preparing nor the seek while paused adds a state; only the two plays, the pause and
    // the end do.
    EXPECT_EQ(states, (std::vector<MoviePlaybackState>{MoviePlaybackState::Playing, MoviePlaybackState::Paused,
                                                       MoviePlaybackState::Playing, MoviePlaybackState::Stopped}));
}

TEST_F(MoviePlayerControllerTest, AMovieThatCannotBeReadLastsNothingAndReportsAnError) {
    const auto path = snapora::testing::makeTempDir("movie") / "broken.mov";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the player opens it.
    std::ofstream(path) << "not a movie";
    auto movie = player(path.string());
    movie->play();
    run(0.5);
    EXPECT_EQ(movie->duration(), 0);
    EXPECT_EQ(movie->playbackState(), MoviePlaybackState::Stopped);
    EXPECT_EQ(finishReasons, std::vector<std::int64_t>{1});
    // The player never leaves Stopped, so a failure is told by the finish notification alone, with
    // no state change.
    EXPECT_TRUE(states.empty());
}

// The sound track plays with the picture: queued a quarter second ahead of the playback time on
// the audio output (SDL's silent driver here, which consumes it in real time), paused with the
// picture, dropped and read again from the new place at a seek, and started over after the end.
TEST_F(MoviePlayerControllerTest, SoundPlaysWithThePicturePausesAndFollowsASeek) {
    auto movie = player(snapora::testing::fixturePath("gpu/clip-bt601.mov").string());  // AAC, mono, 44.1 kHz
    movie->setShouldAutoplay(false);
    movie->prepareToPlay();
    movie->play();
    auto output = movie->audioOutputForTesting();
    ASSERT_NE(output, nullptr) << "the clip's sound track did not reach an output";
    EXPECT_EQ(output->deviceName(), "sdl:dummy");
    EXPECT_EQ(output->sampleRate(), 44100);
    EXPECT_EQ(output->channels(), 1);
    EXPECT_FALSE(output->isPaused());
    // No clock time has passed yet: play() itself fills the lead. This value is a place in the
    // movie in seconds, while queuedFrames() counts frames still waiting: a quarter second at
    // 44100 is 11025, and the 1323 frames of tolerance leave room for what the device has already
    // taken.
    EXPECT_NEAR(movie->audioQueuedUntilForTesting(), MoviePlayerController::kAudioLead, 0.03);
    EXPECT_NEAR(output->queuedFrames(), MoviePlayerController::kAudioLead * 44100, 0.03 * 44100);

    run(1.0);
    EXPECT_NEAR(movie->audioQueuedUntilForTesting(), 1.0 + MoviePlayerController::kAudioLead, 0.05)
        << "the sound keeps its lead over the picture";
    // The device consumes what was queued: the audio clock advances.
    for (int i = 0; i < snapora::testing::kHangLimit * 50 && output->playedFrames() < 2205; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // 2205 frames are 0.05 seconds at 44100 a second. The loop above sleeps in real time, 50 turns
    // of 20 ms for each unit of the limit, and ends as soon as enough has played.
    EXPECT_GE(output->playedFrames(), 2205) << "no sound was played";

    movie->pause();
    EXPECT_TRUE(output->isPaused());
    const double queuedUntil = movie->audioQueuedUntilForTesting();
    run(1.0);
    EXPECT_DOUBLE_EQ(movie->audioQueuedUntilForTesting(), queuedUntil) << "nothing is queued while paused";

    movie->setCurrentPlaybackTime(0.5);
    EXPECT_EQ(output->queuedFrames(), 0) << "the sound of the old place is dropped";
    // A seek while paused moves the place to exactly 0.5 with no lead, as nothing is queued until
    // play() fills it up to 0.75.
    EXPECT_DOUBLE_EQ(movie->audioQueuedUntilForTesting(), 0.5);
    movie->play();
    EXPECT_NEAR(movie->audioQueuedUntilForTesting(), 0.5 + MoviePlayerController::kAudioLead, 0.03);
    run(2.0);
    EXPECT_EQ(movie->playbackState(), MoviePlaybackState::Stopped);
    // The lead shrinks to nothing at the end: the queue stops at the track's two seconds and does
    // not run on to 2.25.
    EXPECT_NEAR(movie->audioQueuedUntilForTesting(), movie->duration(), 0.05) << "the sound runs to the end";

    movie->play();  // from the start again
    EXPECT_NEAR(movie->audioQueuedUntilForTesting(), MoviePlayerController::kAudioLead, 0.03);
    movie->stop();
    EXPECT_TRUE(output->isPaused());
    EXPECT_EQ(output->queuedFrames(), 0);
}

// The plain movie screen: plays once on show, pauses and resumes by its toggle, and goes away by
// Done, at the movie's end and when the movie cannot be read.
TEST_F(MoviePlayerControllerTest, PlainMovieScreenPlaysOnShowAndGoesAwayByDoneEndOrFailure) {
    const auto broken = snapora::testing::makeTempDir("movie") / "broken.mov";
    std::ofstream(broken) << "not a movie";
    const std::string clip = snapora::testing::fixturePath("gpu/clip-bt601.mov").string();
    enum class Leave { Done, End, Failure };
    struct Row {
        const char* note;
        std::string path;
        Leave leave;
    } rows[] = {{"Done", clip, Leave::Done}, {"the end", clip, Leave::End}, {"unreadable", broken.string(), Leave::Failure}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        auto root = std::make_shared<platform::ui::ViewController>();
        window->setRootViewController(root);
        auto screen = platform::ui::MoviePlayerViewController::initWithContentURL(row.path);
        platform::ui::presentMoviePlayerViewControllerAnimated(*root, screen);
        // Long enough for the screen to come up and, for a readable clip, to start playing.
        run(0.6);
        if (row.leave == Leave::Failure) {
            run(0.6);  // it goes once it has come up
            EXPECT_EQ(root->presentedViewController(), nullptr) << "nothing to play: the screen goes";
            EXPECT_EQ(screen->moviePlayer()->duration(), 0);
            continue;
        }
        ASSERT_EQ(root->presentedViewController(), screen);
        EXPECT_EQ(screen->moviePlayer()->playbackState(), MoviePlaybackState::Playing);
        EXPECT_TRUE(screen->playPauseButton()->isSelected());
        // tap() is given a point in the window, so the button's middle is converted from its own
        // coordinates.
        auto centre = [&](const std::shared_ptr<platform::ui::Button>& button) {
            const auto b = button->bounds();
            return button->convertPoint_toView({b.size.width / 2, b.size.height / 2}, window.get());
        };
        platform::ui::EventInjector::tap(centre(screen->playPauseButton()), window);
        run(0.3);
        EXPECT_EQ(screen->moviePlayer()->playbackState(), MoviePlaybackState::Paused);
        EXPECT_FALSE(screen->playPauseButton()->isSelected());
        // Done is tapped while the movie is paused, so leaving must also stop a paused player. The
        // other row resumes instead and runs 2.5 seconds, more than the whole clip, so the end
        // itself closes the screen.
        if (row.leave == Leave::Done) {
            platform::ui::EventInjector::tap(centre(screen->doneButton()), window);
        } else {
            platform::ui::EventInjector::tap(centre(screen->playPauseButton()), window);
            run(2.5);
        }
        // Time for the dismissal to finish; until then the root may still have its presented
        // controller.
        run(0.6);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_EQ(screen->moviePlayer()->playbackState(), MoviePlaybackState::Stopped);
    }
}

}  // namespace
