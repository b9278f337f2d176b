// SPXWelcomeSkinViewController: the first-launch skin chooser: a phone mock-up whose screen is a
// carousel of camera previews, one per built-in skin, coloured dots and a select button.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/SPXBaseViewController.h"
#include "platform/foundation/URL.h"
#include "platform/ui/CarouselView.h"

namespace platform::dispatch {
class Timer;
}
namespace platform::ui {
class Button;
class ImageView;
class Label;
class TapGestureRecognizer;
}  // namespace platform::ui
class SPXAlphaHighlightedButton;
class SPXColorButton;
class SPXSkinSampleCameraView;

// Fixes the frame of the dots above the view it stands on (the select button).
class SPXWelcomeSkinPageIndicator : public platform::ui::View {
public:
    SPXWelcomeSkinPageIndicator() { visibleItems = 9; }
    std::string className() const override { return "SPXWelcomeSkinPageIndicator"; }
    void setup();
    void setupFrame();

    std::size_t visibleItems = 9;
    platform::graphics::Rect lowerViewFrame;
};

// The skin carousel's item view.
class SPXWelcomeSkinSampleView : public platform::ui::View {
public:
    using platform::ui::View::View;
    std::string className() const override { return "SPXWelcomeSkinSampleView"; }
};

// Told once the user chose the first skin (the screen has stored and applied it).
class SPXWelcomeSkinViewControllerDelegate {
public:
    virtual ~SPXWelcomeSkinViewControllerDelegate() = default;
    virtual void welcomeSkinViewControllerDidTapSelectButton() {}
};

// Item i of both carousels is the skin at display position i (37 skins, wrapping). Making a
// preview switches the application's current skin to that preview's skin until the choice is
// committed; the commit stores the skin (not synchronised), a home-background record holding
// only the dark flag (synchronised), marks the welcome done, shows the status bar and tells the
// delegate, which takes the screen away. The status bar is hidden from creation to the commit.
// A missing preview photo is replaced by a plain picture in the skin's colour 30 (logged).
// Main thread only. Tests: tests/home/SPXWelcomeSkinViewControllerTest.cpp
class SPXWelcomeSkinViewController : public SPXBaseViewController,
                                     public platform::ui::CarouselDataSource,
                                     public platform::ui::CarouselDelegate {
public:
    static constexpr std::size_t kSkinCount = 37;
    static constexpr std::size_t kPreviewCount = 8;
    static constexpr std::size_t kStartItem = 35;

    // Construct, then init(): the status bar hides and the sample photos load there.
    SPXWelcomeSkinViewController();
    ~SPXWelcomeSkinViewController() override;
    void init();
    std::string className() const override { return "SPXWelcomeSkinViewController"; }

    void setDelegate(const std::shared_ptr<SPXWelcomeSkinViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXWelcomeSkinViewControllerDelegate> delegate() const { return delegate_.lock(); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void didTapSelectButton();
    void startSkinSelectAnimation();

    // ---- The intro page (first launch only) ----
    static constexpr double kPhotoInterval = 3.0;
    static constexpr double kPhotoCycleDelay = 1.5;
    static constexpr platform::graphics::CGFloat kSmallestLinkFontSize = 9;
    void setupWelcomeView();
    void setupTermsAndPrivacyView();
    void startWelcomeViewStartAnimation();
    void startBackgrounImageAnimation();
    void repeatBackgroundImageAnimation();
    // Closes the page for good unless the tap lies on or near the links.
    void handleTapAtPoint(platform::graphics::Point point);
    // The links hand their page (served by the configured terms server) to the system browser;
    // when no app opens it, a message says so.
    void didTapTermsButton();
    void didTapPrivacyButton();
    void didTapWelcomeCloseButton();
    platform::graphics::Point welcomeStartButtonCenter() const;
    bool isWelcomePageShown() const { return welcomeTapGesture_ != nullptr; }
    std::size_t backgroundImageIndex() const { return backgroundImageIndex_; }
    const std::vector<std::shared_ptr<platform::graphics::Image>>& backgroundImageArray() const {
        return backgroundImageArray_;
    }
    const std::shared_ptr<platform::ui::ImageView>& backgroundImageView() const { return backgroundImageView_; }
    const std::shared_ptr<platform::ui::View>& termsAndPrivacyBackgroundView() const { return termsAndPrivacyBackgroundView_; }
    const std::shared_ptr<platform::ui::Button>& welcomeStartButton() const { return welcomeStartButton_; }
    const std::shared_ptr<platform::ui::ImageView>& welcomeAppIconImageView() const { return welcomeAppIconImageView_; }
    const std::shared_ptr<platform::ui::ImageView>& logoImageView() const { return logoImageView_; }
    const std::shared_ptr<platform::ui::ImageView>& welcomeLogDescImageView() const { return welcomeLogDescImageView_; }
    platform::graphics::CGFloat linkFontSize() const { return linkFontSize_; }
    void setBackgroundImageArrayForTesting(std::vector<std::shared_ptr<platform::graphics::Image>> photos) {
        backgroundImageArray_ = std::move(photos);
    }
    platform::graphics::Rect skinSelectLogoFrame() const;
    platform::graphics::Rect skinSelectButtonFrame() const;

    // ---- Carousels ----
    std::size_t numberOfItemsInCarousel(platform::ui::CarouselView& carousel) override;
    std::shared_ptr<platform::ui::View> carousel_viewForItemAtIndex_reusingView(
        platform::ui::CarouselView& carousel, std::size_t index, std::shared_ptr<platform::ui::View> view) override;
    double carousel_valueForOption_withDefault(platform::ui::CarouselView& carousel, platform::ui::CarouselOption option,
                                               double value) override;
    void carouselDidScroll(platform::ui::CarouselView& carousel) override;
    void carouselCurrentItemIndexDidChange(platform::ui::CarouselView& carousel) override;

    const std::shared_ptr<platform::ui::CarouselView>& skinPreviewCarousel() const { return skinPreviewCarousel_; }
    const std::shared_ptr<platform::ui::CarouselView>& pageIndicatorCarousel() const { return pageIndicatorCarousel_; }
    const std::shared_ptr<SPXAlphaHighlightedButton>& selectButton() const { return selectButton_; }
    const std::shared_ptr<platform::ui::ImageView>& phoneBodyImageView() const { return phoneBodyImageView_; }
    const std::vector<std::shared_ptr<SPXSkinSampleCameraView>>& skinSampleCameraViews() const { return previews_; }
    const std::vector<std::shared_ptr<platform::graphics::Image>>& sampleBackgroundImages() const {
        return sampleBackgroundImages_;
    }

private:
    std::weak_ptr<SPXWelcomeSkinViewControllerDelegate> delegate_;
    void openLink(const std::string& key);
    void setupPhoneBody(platform::graphics::CGFloat top);
    void setupSelectButton();
    std::shared_ptr<platform::ui::View> previewItem(std::size_t index, std::shared_ptr<platform::ui::View> view);
    std::shared_ptr<platform::ui::View> dotItem(std::size_t index, std::shared_ptr<platform::ui::View> view);
    std::shared_ptr<platform::graphics::Image> samplePhoto(std::size_t index) const;

    std::vector<std::shared_ptr<platform::graphics::Image>> backgroundImageArray_;
    std::vector<std::shared_ptr<platform::graphics::Image>> sampleBackgroundImages_;
    std::shared_ptr<platform::ui::ImageView> backgroundImageView_, logoImageView_, phoneBodyImageView_,
        phoneFrameImageView_;
    std::shared_ptr<platform::ui::Label> mainTitleLabel_, subTitleLabel_;
    std::shared_ptr<SPXAlphaHighlightedButton> selectButton_;
    std::shared_ptr<SPXWelcomeSkinPageIndicator> pageIndicator_;
    std::shared_ptr<platform::ui::CarouselView> skinPreviewCarousel_, pageIndicatorCarousel_;
    std::vector<std::shared_ptr<SPXSkinSampleCameraView>> previews_;
    std::shared_ptr<platform::ui::ImageView> welcomeAppIconImageView_, welcomeLogDescImageView_;
    std::shared_ptr<platform::ui::Button> welcomeStartButton_;
    std::shared_ptr<platform::ui::View> termsAndPrivacyBackgroundView_;
    std::shared_ptr<SPXColorButton> termsButton_, privacyButton_;
    std::shared_ptr<platform::ui::TapGestureRecognizer> welcomeTapGesture_;
    std::shared_ptr<platform::dispatch::Timer> backgroundImageTimer_, photoCycleStartTimer_;
    std::size_t backgroundImageIndex_ = 0;
    platform::graphics::CGFloat linkFontSize_ = 13;
    platform::graphics::CGFloat phoneBodyWidth_ = 0, phoneBodyHeight_ = 0;
    platform::graphics::Size screenFrameSize_;
};
