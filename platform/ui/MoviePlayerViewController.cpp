/*
 * A screen that shows a movie player's view under a Done and a Play/Pause button and closes itself
 * when the movie ends, fails or is dismissed with Done. initWithContentURL subscribes to the
 * player before anything is prepared, so a failure during viewDidLoad is noticed too. The buttons
 * only send commands to the player; the Play/Pause title follows the player's state notifications.
 * Every way out leads through finish, which acts once and leaves the dismissal to viewDidAppear if
 * the view is not in a window yet.
 */
#include "platform/ui/MoviePlayerViewController.h"

#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MoviePlayerController.h"

namespace platform::ui {

using graphics::Color;
using graphics::Rect;

std::shared_ptr<MoviePlayerViewController> MoviePlayerViewController::initWithContentURL(const std::string& contentURL) {
    auto screen = std::make_shared<MoviePlayerViewController>();
    screen->moviePlayer_ = std::make_shared<MoviePlayerController>(contentURL);
    screen->setModalTransitionStyle(ModalTransitionStyle::CoverVertical);
    // The blocks below live in the shared notification center, and a strong pointer in them would
    // keep the screen alive.
    std::weak_ptr<MoviePlayerViewController> weak = screen;
    auto& center = foundation::NotificationCenter::defaultCenter();
    // Passing the player as the sender limits the observer to this screen's movie, so another
    // player's end does not close it.
    screen->finishedToken_ = center.addObserver(kMoviePlayerPlaybackDidFinishNotification, screen->moviePlayer_.get(),
                                                [weak](const foundation::Notification& note) {
                                                    auto self = weak.lock();
                                                    if (!self) return;
                                                    auto reason = note.userInfo.find(kMoviePlayerPlaybackDidFinishReasonUserInfoKey);
                                                    // The reason only decides whether a line is logged.
                                                    // A normal end, reason 0, closes the screen just as
                                                    // an error does.
                                                    if (reason != note.userInfo.end() && reason->second.integerValue() == 1)
                                                        foundation::log("Movie screen: the movie cannot be played: " +
                                                                        self->moviePlayer_->contentURL());
                                                    self->finish();
                                                });
    screen->stateToken_ = center.addObserver(kMoviePlayerPlaybackStateDidChangeNotification, screen->moviePlayer_.get(),
                                             [weak](const foundation::Notification&) {
                                                 if (auto self = weak.lock()) self->showPlaybackState();
                                             });
    return screen;
}

void MoviePlayerViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto root = view();
    const Rect bounds = root->bounds();
    root->setBackgroundColor(Color::black());
    auto movie = moviePlayer_->view();
    // The player makes its view at 320 by 240, so it is fitted to the screen here and its mask
    // keeps it filling the root afterwards.
    movie->setFrame(bounds);
    movie->setAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
    // Added before the buttons, so that they lie on top of the picture.
    root->addSubview(movie);
    std::weak_ptr<MoviePlayerViewController> weak = std::static_pointer_cast<MoviePlayerViewController>(shared_from_this());

    doneButton_ = Button::buttonWithType(ButtonType::Custom);
    doneButton_->setFrame(Rect(8, 24, 60, 32));
    doneButton_->setBackgroundColor(Color::white(0.15f, 0.8f));
    doneButton_->setTitle_forState("Done", kControlStateNormal);
    doneButton_->setTitleColor_forState(Color::whiteColor(), kControlStateNormal);
    doneButton_->titleLabel()->setFont(graphics::Font::boldSystemFontOfSize(15));
    doneButton_->addTarget_action_forControlEvents(
        weak, "done", [weak](Control&, Event*) {
            if (auto self = weak.lock()) self->finish();
        },
        kControlEventTouchUpInside);
    root->addSubview(doneButton_);

    playPauseButton_ = Button::buttonWithType(ButtonType::Custom);
    // Centred, with 20 points left below: in bounds of 320 by 480 the origin is (120, 424). The
    // flexible top and side margins keep it there when the root changes size.
    playPauseButton_->setFrame(Rect((bounds.size.width - 80) / 2, bounds.size.height - 56, 80, 36));
    playPauseButton_->setAutoresizingMask(kViewAutoresizingFlexibleTopMargin | kViewAutoresizingFlexibleLeftMargin |
                                          kViewAutoresizingFlexibleRightMargin);
    playPauseButton_->setBackgroundColor(Color::white(0.15f, 0.8f));
    playPauseButton_->setTitle_forState("Play", kControlStateNormal);
    // Shown while the button is selected, which showPlaybackState sets when the movie is playing.
    playPauseButton_->setTitle_forState("Pause", kControlStateSelected);
    playPauseButton_->setTitleColor_forState(Color::whiteColor(), kControlStateNormal);
    playPauseButton_->titleLabel()->setFont(graphics::Font::boldSystemFontOfSize(15));
    playPauseButton_->addTarget_action_forControlEvents(
        weak, "togglePlayback", [weak](Control&, Event*) {
            if (auto self = weak.lock()) self->togglePlayback();
        },
        kControlEventTouchUpInside);
    root->addSubview(playPauseButton_);
    // Left until the views exist, because it may start playing or report a failure before it
    // returns, and the observers then run at once.
    moviePlayer_->prepareToPlay();
    // Needed as well as the observer: preparing without autoplay changes no state and so sends no
    // state notification.
    showPlaybackState();
}

void MoviePlayerViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // A movie that failed while the screen was coming up: the screen goes once it is up.
    if (finished_) {
        if (presentingViewController()) dismissViewControllerAnimated_completion(true);
        return;
    }
    // Preparing in viewDidLoad may already have started the movie. This covers a screen that
    // appears again after viewWillDisappear stopped it, and the movie then plays from the start.
    if (moviePlayer_->shouldAutoplay() && moviePlayer_->playbackState() != MoviePlaybackState::Playing) moviePlayer_->play();
}

void MoviePlayerViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // Otherwise the player's timer and sound could run on after the screen has gone.
    if (moviePlayer_->playbackState() != MoviePlaybackState::Stopped) moviePlayer_->stop();
}

void MoviePlayerViewController::togglePlayback() {
    // pause keeps the place, so the next press goes on from there.
    if (moviePlayer_->playbackState() == MoviePlaybackState::Playing) moviePlayer_->pause();
    else moviePlayer_->play();
}

void MoviePlayerViewController::showPlaybackState() {
    // The player can change state before viewDidLoad has made the button, for instance when
    // someone plays it directly; viewDidLoad then sets the title itself.
    if (playPauseButton_) playPauseButton_->setSelected(moviePlayer_->playbackState() == MoviePlaybackState::Playing);
}

void MoviePlayerViewController::finish() {
    if (finished_) return;
    // Set before anything else, since stopping and dismissing can lead to further callbacks, and a
    // press on Done may coincide with the movie's end.
    finished_ = true;
    // Matters for Done during playback. At the movie's own end the player is already stopped when
    // it announces the finish.
    if (moviePlayer_->playbackState() != MoviePlaybackState::Stopped) moviePlayer_->stop();
    // A screen still coming up goes when it has appeared (viewDidAppear).
    if (presentingViewController() && isViewLoaded() && view()->window()) dismissViewControllerAnimated_completion(true);
}

void presentMoviePlayerViewControllerAnimated(ViewController& presenter,
                                              const std::shared_ptr<MoviePlayerViewController>& player) {
    if (!player) return;
    presenter.presentViewController_animated_completion(player, true, nullptr);
}

void dismissMoviePlayerViewControllerAnimated(ViewController& presenter) {
    // The cast is null both when nothing is presented and when the presented screen is of another
    // kind, so only a movie screen is dismissed.
    if (std::dynamic_pointer_cast<MoviePlayerViewController>(presenter.presentedViewController()))
        presenter.dismissViewControllerAnimated_completion(true);
}

}  // namespace platform::ui
