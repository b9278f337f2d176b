// KXMoviePlayerViewController: the older picker's full-screen movie player for a single video
// pick: the movie (the platform player, frames without sound) under a top bar with the played and
// remaining times around a seek bar, and the movie bar below (close, play/stop, select). Select
// picks the movie unless it is longer than the configuration's maximum (then the picker's
// delegate hears of it and nothing is picked). The movie does not close the screen when it ends:
// it stops there, ready to play again from the start.
// Main thread.
// Tests: tests/gallery/legacy/KXScreensTest.cpp
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/MoviePlayerController.h"
#include "platform/ui/Slider.h"
#include "platform/ui/ViewController.h"

class KXAsset;
class KXBaseViewController;
class KXMovieMenuBarView;

class KXMoviePlayerViewController : public platform::ui::ViewController {
public:
    static std::shared_ptr<KXMoviePlayerViewController> initWithContentURL_asset_delegate(
        const std::string& contentURL, std::shared_ptr<KXAsset> asset, const std::shared_ptr<KXBaseViewController>& delegate);
    ~KXMoviePlayerViewController() override;
    std::string className() const override { return "KXMoviePlayerViewController"; }

    void viewDidLoad() override;
    // Portrait only: presented while the phone is on its side, it turns the interface upright.
    bool shouldAutorotate() override { return false; }
    unsigned supportedInterfaceOrientations() override { return platform::ui::kInterfaceOrientationMaskPortrait; }
    bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation) override {
        return orientation == platform::ui::InterfaceOrientation::Portrait;
    }

    // "m:ss" below an hour, "h:mm:ss" from an hour on, after truncating to whole seconds; with
    // the minus sign in front when asked.
    static std::string stringFromDuration_needMinusSign(double seconds, bool needMinusSign);

    void monitorPlaybackTime();
    void didSliderValueChanged();
    void didStopSliderValueChanged();
    void didCloseButtonTouched();
    void didPlayButtonTouched();
    void didSelectedSelectButton();
    void moviePlayerPlaybackStateDidChange();
    void handleDurationAvailableNotification();

    const std::shared_ptr<platform::ui::MoviePlayerController>& moviePlayer() const { return moviePlayer_; }
    double totalVideoTime() const { return totalVideoTime_; }
    const std::shared_ptr<platform::ui::Slider>& progressIndicator() const { return progressIndicator_; }
    const std::shared_ptr<platform::ui::Label>& playedTimeLabel() const { return playedTimeLabel_; }
    const std::shared_ptr<platform::ui::Label>& remainedTimeLabel() const { return remainedTimeLabel_; }
    const std::shared_ptr<KXMovieMenuBarView>& movieMenuBarView() const { return movieMnuBarView_; }

private:
    void configureMoviePlayer();

    std::shared_ptr<KXAsset> asset_;
    std::string contentURL_;
    std::weak_ptr<KXBaseViewController> delegate_;
    std::shared_ptr<platform::ui::MoviePlayerController> moviePlayer_;
    std::shared_ptr<platform::ui::Slider> progressIndicator_;
    std::shared_ptr<platform::ui::Label> playedTimeLabel_, remainedTimeLabel_;
    std::shared_ptr<KXMovieMenuBarView> movieMnuBarView_;
    double totalVideoTime_ = 0;
    bool isSliderChanging_ = false;
    platform::foundation::ObserverToken stateToken_, durationToken_, resignToken_;
};
