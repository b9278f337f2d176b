// platform::ui::MoviePlayerViewController: stands in for the phone's plain full-screen movie
// screen (MPMoviePlayerViewController) with the platform's own controls, shown by
// presentMoviePlayerViewControllerAnimated.
// Reproduced: initWithContentURL (a file path), moviePlayer (its MoviePlayerController, autoplay
//   on), the movie filling a black screen; the controls: a Done button at the top left and a
//   play/pause toggle at the bottom centre; playing starts when the screen has appeared; Done, the
//   end of the movie and a movie that cannot be read (the player's did-finish notification)
//   stop the movie and dismiss the screen; presentMoviePlayerViewControllerAnimated and
//   dismissMoviePlayerViewControllerAnimated.
// Left out: the seek bar, the volume and full-screen buttons, sound (see MoviePlayerController).
// Main thread only.
// Tests: tests/platform/ui/MoviePlayerControllerTest.cpp
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

class Button;
class MoviePlayerController;

class MoviePlayerViewController : public ViewController {
public:
    static std::shared_ptr<MoviePlayerViewController> initWithContentURL(const std::string& contentURL);
    std::string className() const override { return "MPMoviePlayerViewController"; }

    const std::shared_ptr<MoviePlayerController>& moviePlayer() const { return moviePlayer_; }
    const std::shared_ptr<Button>& doneButton() const { return doneButton_; }
    const std::shared_ptr<Button>& playPauseButton() const { return playPauseButton_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void finish();
    void togglePlayback();
    void showPlaybackState();

    std::shared_ptr<MoviePlayerController> moviePlayer_;
    std::shared_ptr<Button> doneButton_;
    std::shared_ptr<Button> playPauseButton_;
    foundation::ObserverToken finishedToken_;
    foundation::ObserverToken stateToken_;
    bool finished_ = false;
};

// Presents player modally over presenter (with its cover-vertical slide when animated).
void presentMoviePlayerViewControllerAnimated(ViewController& presenter,
                                              const std::shared_ptr<MoviePlayerViewController>& player);
// Dismisses the movie screen presenter shows.
void dismissMoviePlayerViewControllerAnimated(ViewController& presenter);

}  // namespace platform::ui
