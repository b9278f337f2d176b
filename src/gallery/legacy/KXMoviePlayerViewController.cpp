/*
 * Plays a single video with its own slider, time labels and bottom bar, and can hand the video to
 * the picker as the selection. The buttons only command the movie player; its state notifications
 * then update the play button and start a poll that copies the position into the labels and the
 * slider every 0.3 seconds. The slider works the other way and writes the position. Both
 * directions scale by totalVideoTime_, where 0 means not yet known. The notifications are observed
 * from creation on, before the view is loaded, so their handlers check for controls that are not
 * built yet.
 */
#include "gallery/legacy/KXMoviePlayerViewController.h"

#include <cmath>
#include <cstdio>

#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXAssetsLibrary.h"
#include "gallery/legacy/KXBaseViewController.h"
#include "gallery/legacy/KXConfig.h"
#include "gallery/legacy/KXImagePickerController.h"
#include "gallery/legacy/KXMovieMenuBarView.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/photos/AssetsLibraryAsset.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"

using platform::graphics::Rect;
using platform::ui::MoviePlaybackState;

// Setup happens here and not in a constructor because configureMoviePlayer calls
// shared_from_this(), which needs an existing owner. It also needs moviePlayer_, so it runs last.
std::shared_ptr<KXMoviePlayerViewController> KXMoviePlayerViewController::initWithContentURL_asset_delegate(
    const std::string& contentURL, std::shared_ptr<KXAsset> asset, const std::shared_ptr<KXBaseViewController>& delegate) {
    auto player = std::make_shared<KXMoviePlayerViewController>();
    player->moviePlayer_ = std::make_shared<platform::ui::MoviePlayerController>(contentURL);
    player->delegate_ = delegate;
    player->asset_ = std::move(asset);
    player->contentURL_ = contentURL;
    // The library's duration lets the times show before the movie file has reported its own.
    // Without an original asset they wait for the duration notification.
    if (player->asset_ && player->asset_->originalAsset())
        player->totalVideoTime_ =
            player->asset_->originalAsset()->valueForProperty(platform::photos::kAssetPropertyDuration).doubleValue();
    player->configureMoviePlayer();
    return player;
}

// The pending poll is filed under this object's address, so it is withdrawn before the address
// becomes invalid.
KXMoviePlayerViewController::~KXMoviePlayerViewController() {
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this);
}

void KXMoviePlayerViewController::configureMoviePlayer() {
    // With autoplay off, prepareToPlay only loads the movie, both when the screen opens and when
    // it is made ready again at the end; playback waits for the play button.
    moviePlayer_->setShouldAutoplay(false);
    moviePlayer_->setControlStyle(0);
    moviePlayer_->view()->setBackgroundColor(platform::graphics::Color::black());
    // The observers get a weak pointer, so being registered does not keep the screen alive.
    std::weak_ptr<KXMoviePlayerViewController> weakSelf = std::static_pointer_cast<KXMoviePlayerViewController>(shared_from_this());
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    // Only this screen's own player; its end does not close the screen.
    stateToken_ = center.addObserver(platform::ui::kMoviePlayerPlaybackStateDidChangeNotification, moviePlayer_.get(),
                                     [weakSelf](const platform::foundation::Notification&) {
                                         if (auto self = weakSelf.lock()) self->moviePlayerPlaybackStateDidChange();
                                     });
    durationToken_ = center.addObserver(platform::ui::kMovieDurationAvailableNotification, moviePlayer_.get(),
                                        [weakSelf](const platform::foundation::Notification&) {
                                            if (auto self = weakSelf.lock()) self->handleDurationAvailableNotification();
                                        });
    resignToken_ = center.addObserver(platform::ui::kUIApplicationWillResignActiveNotification, nullptr,
                                      [weakSelf](const platform::foundation::Notification&) {
                                          // Held as a strong local, so the screen lasts until this
                                          // block ends even if the dismissal lets go of it.
                                          auto self = weakSelf.lock();
                                          if (!self) return;
                                          self->resignToken_ = {};
                                          self->dismissViewControllerAnimated_completion(true);
                                      });
}

// Fractions are cut, not rounded, and hours appear only from 3600 seconds on: 75.9 gives "1:15"
// and 3725 gives "1:02:05". The minus sign is text put in front, not taken from the value.
std::string KXMoviePlayerViewController::stringFromDuration_needMinusSign(double seconds, bool needMinusSign) {
    // The check comes before the cast because converting NaN or infinity to an integer is
    // undefined; both are shown as 0:00.
    const long s = std::isfinite(seconds) ? static_cast<long>(std::trunc(seconds)) : 0;
    char text[48];
    const char* sign = needMinusSign ? "-" : "";
    if (s < 3600) {
        std::snprintf(text, sizeof text, "%s%i:%02i", sign, static_cast<int>(s / 60), static_cast<int>(s % 60));
    } else {
        std::snprintf(text, sizeof text, "%s%i:%02i:%02i", sign, static_cast<int>(s / 3600), static_cast<int>((s / 60) % 60),
                      static_cast<int>(s % 60));
    }
    return text;
}

// Frames are worked out once from the bounds found here. The controls are all in place before the
// movie is prepared and the first poll runs, since that poll writes to them.
void KXMoviePlayerViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    const auto bounds = view()->bounds();
    const float W = bounds.size.width, H = bounds.size.height;
    view()->setBackgroundColor(platform::graphics::Color::black());
    auto delegate = delegate_.lock();
    // Gives no image once the picker screen is gone; the top strip then falls back to translucent
    // black.
    auto image = [&](const char* name) { return delegate ? delegate->imageWithRetinaNamed(name) : nullptr; };
    auto movieView = moviePlayer_->view();
    movieView->setFrame(Rect(0, 0, W, H - 50));
    view()->addSubview(movieView);

    auto top = std::make_shared<platform::ui::ImageView>(Rect(0, 20, W, 44));
    top->setImage(image("play_top_bg"));
    if (!top->image()) top->setBackgroundColor(platform::graphics::Color::black().withAlpha(0.6f));
    view()->addSubview(top);
    // Fills the gap between the two time labels: at W = 320 it spans 50 to 270, with the labels at
    // 10 to 50 and 270 to 310.
    progressIndicator_ = std::make_shared<platform::ui::Slider>(Rect(50, 20, W - 100, 44));
    progressIndicator_->setMinimumTrackImage_forState(
        KXUtility::image_stretchableImageWithLeftCapWidth_topCapHeight(image("play_blue_bar"), 15, 0), platform::ui::kControlStateNormal);
    progressIndicator_->setMaximumTrackImage_forState(
        KXUtility::image_stretchableImageWithLeftCapWidth_topCapHeight(image("play_white_bar"), 15, 0), platform::ui::kControlStateNormal);
    progressIndicator_->setThumbImage_forState(image("play_circle_btn"), platform::ui::kControlStateNormal);
    progressIndicator_->setThumbImage_forState(image("play_circle_btn_press"), platform::ui::kControlStateHighlighted);
    std::weak_ptr<KXMoviePlayerViewController> weakSelf = std::static_pointer_cast<KXMoviePlayerViewController>(shared_from_this());
    progressIndicator_->addTarget_action_forControlEvents(
        weakSelf, "didSliderValueChanged:",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weakSelf.lock()) self->didSliderValueChanged();
        },
        platform::ui::kControlEventValueChanged);
    // A finger often slides off the bar before it lifts, so a release outside must end the drag
    // too; otherwise isSliderChanging_ would stay set.
    progressIndicator_->addTarget_action_forControlEvents(
        weakSelf, "didStopSliderValueChanged:",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weakSelf.lock()) self->didStopSliderValueChanged();
        },
        platform::ui::kControlEventTouchUpInside | platform::ui::kControlEventTouchUpOutside);
    view()->addSubview(progressIndicator_);
    auto timeLabel = [&](const Rect& frame, platform::graphics::TextAlignment alignment) {
        auto label = std::make_shared<platform::ui::Label>(frame);
        label->setFont(platform::graphics::Font::boldSystemFontOfSize(13));
        label->setTextColor(platform::graphics::Color::white(1));
        label->setBackgroundColor(platform::graphics::Color::clear());
        label->setTextAlignment(alignment);
        view()->addSubview(label);
        return label;
    };
    // Right alignment here and left alignment for the remaining time keep both texts against the
    // slider's ends.
    playedTimeLabel_ = timeLabel(Rect(10, 20, 40, 44), platform::graphics::TextAlignment::Right);
    remainedTimeLabel_ = timeLabel(Rect(W - 50, 20, 40, 44), platform::graphics::TextAlignment::Left);

    movieMnuBarView_ = std::make_shared<KXMovieMenuBarView>(Rect(0, H - 50, W, 50));
    movieMnuBarView_->initWithDelegate(std::static_pointer_cast<KXMoviePlayerViewController>(shared_from_this()),
                                       delegate ? delegate->bundleName() : std::string());
    view()->addSubview(movieMnuBarView_);
    moviePlayer_->prepareToPlay();
    // Nothing is playing yet, so this call draws the starting times without scheduling another:
    // with a known length of 75 seconds, "0:00" and "-1:15".
    monitorPlaybackTime();
}

// Draws the current position, then books its own next run only while the movie plays or is
// interrupted. A pause therefore ends the chain, and the state handler starts it again on Playing.
void KXMoviePlayerViewController::monitorPlaybackTime() {
    const auto state = moviePlayer_->playbackState();
    const bool seeking = state == MoviePlaybackState::SeekingForward || state == MoviePlaybackState::SeekingBackward;
    // While seeking, the slider leads and must not be overwritten. A length of 0 would be a
    // division by zero below, and a null label means the view is not loaded; this one label stands
    // for all three controls, as they are built together.
    if (!seeking && totalVideoTime_ != 0 && playedTimeLabel_) {
        double current = moviePlayer_->currentPlaybackTime();
        if (!std::isfinite(current)) current = 0;
        playedTimeLabel_->setText(stringFromDuration_needMinusSign(current, false));
        remainedTimeLabel_->setText(stringFromDuration_needMinusSign(totalVideoTime_ - current, true));
        // At 30 of 120 seconds the slider stands at 0.25 and the labels read "0:30" and "-1:30".
        progressIndicator_->setValue(static_cast<float>(current / totalVideoTime_));
    }
    if (state == MoviePlaybackState::Playing || state == MoviePlaybackState::Interrupted) {
        std::weak_ptr<KXMoviePlayerViewController> weakSelf =
            std::static_pointer_cast<KXMoviePlayerViewController>(shared_from_this());
        // This method is also called directly by the state handler, so an earlier booking may
        // still be waiting; without the cancel each such call would add another chain of polls.
        platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this, "monitorPlaybackTime");
        platform::dispatch::RunLoop::main().performAfterDelay(
            this, "monitorPlaybackTime",
            [weakSelf] {
                if (auto self = weakSelf.lock()) self->monitorPlaybackTime();
            },
            0.3);
    }
}

void KXMoviePlayerViewController::didSliderValueChanged() {
    // Set before the position is moved, because the move may bring a seeking state, which the
    // state handler would otherwise take as a reason to end the drag under the finger.
    isSliderChanging_ = true;
    moviePlayer_->setCurrentPlaybackTime(totalVideoTime_ * progressIndicator_->value());
}

// Ends a drag, or a seek that no drag explains. The position is written once more from the
// slider's final value, and the movie then plays on from there even if it was paused before.
void KXMoviePlayerViewController::didStopSliderValueChanged() {
    isSliderChanging_ = false;
    moviePlayer_->endSeeking();
    moviePlayer_->setCurrentPlaybackTime(totalVideoTime_ * progressIndicator_->value());
    moviePlayer_->pause();
    moviePlayer_->play();
}

// Stops playback before the animated dismissal, so the sound does not run on beneath it. With no
// presenting controller only the stop takes effect.
void KXMoviePlayerViewController::didCloseButtonTouched() {
    moviePlayer_->stop();
    if (auto presenting = presentingViewController()) presenting->dismissViewControllerAnimated_completion(true);
}

// Leaves the button's picture alone; that follows from the state notification.
void KXMoviePlayerViewController::didPlayButtonTouched() {
    switch (moviePlayer_->playbackState()) {
    case MoviePlaybackState::Stopped:
        // The state handler parks a stopped movie at its end, so play has to rewind first. Other
        // states that are not Playing resume where they are.
        moviePlayer_->setCurrentPlaybackTime(0);
        moviePlayer_->play();
        break;
    case MoviePlaybackState::Playing:
        moviePlayer_->pause();
        break;
    default:
        moviePlayer_->play();
        break;
    }
}

void KXMoviePlayerViewController::moviePlayerPlaybackStateDidChange() {
    const auto state = moviePlayer_->playbackState();
    // Seeking counts as playing, so the button does not flip to the play picture in the middle of
    // a drag.
    const bool showsStop = state == MoviePlaybackState::Playing || state == MoviePlaybackState::SeekingForward ||
                           state == MoviePlaybackState::SeekingBackward;
    if (movieMnuBarView_) movieMnuBarView_->setPlayButtonStateIsPaying(showsStop);
    if (state == MoviePlaybackState::Playing) monitorPlaybackTime();
    if (state == MoviePlaybackState::Stopped) {
        // Ready again at the end: the file given anew and prepared, the position at the end, so
        // that the times and the bar show the whole movie played; play starts it from 0.
        moviePlayer_->setContentURL(contentURL_);
        moviePlayer_->prepareToPlay();
        moviePlayer_->setCurrentPlaybackTime(totalVideoTime_);
        // In the Stopped state this draws once and books nothing. For a movie of 75 seconds
        // standing at its end it shows "1:15", "-0:00" and a full slider.
        monitorPlaybackTime();
    }
    // A seeking state with no finger on the slider is closed at once, which returns the movie to
    // normal playback and lets the poll write again.
    if ((state == MoviePlaybackState::SeekingForward || state == MoviePlaybackState::SeekingBackward) && !isSliderChanging_)
        didStopSliderValueChanged();
}

// The movie's own length takes over from the library's value. Nothing is redrawn here; the next
// poll and slider move use the new scale.
void KXMoviePlayerViewController::handleDurationAvailableNotification() { totalVideoTime_ = moviePlayer_->duration(); }

void KXMoviePlayerViewController::didSelectedSelectButton() {
    auto delegate = delegate_.lock();
    auto library = delegate ? delegate->assetsLibrary() : nullptr;
    auto config = delegate ? delegate->pickerConfig() : nullptr;
    // A library can only have come from a live delegate, so delegate is used below without another
    // test.
    if (!library || !asset_) return;
    auto picker = delegate->imagePickerController();
    // Only a longer video is turned away: with a limit of 60, exactly 60 passes and 60.5 does not.
    // The library is told, the selection stays as it was, and this method does not close the
    // player.
    if (config && totalVideoTime_ > config->maxVideoDuration()) {
        library->didSelectOverPlayTimeVideo(picker.get());
        return;
    }
    // The selection is changed before didFinishPicking ends the picking, with the tap reported in
    // between.
    library->toggleAssetSelection(asset_);
    delegate->didClickWithAreaId_action(std::string("vic"), std::string("attachbtn"));
    library->didFinishPicking(picker.get());
}
