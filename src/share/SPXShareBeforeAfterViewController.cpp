/*
 * Shows one picture or a before and after pair full screen, flying it out of its place in the
 * opener and back again on closing. Two views share the work: wrapperImageView_ does the flights,
 * and currentImageView_ inside photoScrollView_ takes over in between for zooming and switching.
 * beforeImage_ is the state behind it all, selecting picture, original frame, fit size and scale.
 * closing_ is set by the first accepted tap and keeps the opening and closing sequences from
 * interfering.
 */
#include "share/SPXShareBeforeAfterViewController.h"

#include <algorithm>
#include <cmath>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXMath.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "share/SPXSkinManager+Share.h"

using platform::graphics::AffineTransform;
using platform::graphics::Color;
using platform::graphics::Point;
using platform::ui::Button;
using platform::ui::ButtonType;
using platform::ui::ContentMode;
using platform::ui::ImageView;
using platform::ui::ScrollView;
using platform::ui::View;

namespace {

SPXShareBeforeAfterViewController::Size portraitScreen() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size; }

}  // namespace

// Index 0 means the before side and any other index the after side. The lists are moved into the
// members first, since setupFitSizeAndScale reads them there.
SPXShareBeforeAfterViewController::SPXShareBeforeAfterViewController(std::vector<ImagePtr> imageList,
                                                                     std::vector<Rect> originalFrameList,
                                                                     unsigned currentIndex)
    : imageList_(std::move(imageList)), originalFrameList_(std::move(originalFrameList)), beforeImage_(currentIndex == 0) {
    setupFitSizeAndScale();
}

// Withdraws a flight still waiting from viewWillAppear, which is filed under this pointer.
SPXShareBeforeAfterViewController::~SPXShareBeforeAfterViewController() {
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this);
}

// A single picture is entry 0 whatever beforeImage_ says. An empty list also gives 0, so callers
// compare the index with the list size before using it.
std::size_t SPXShareBeforeAfterViewController::currentIndex() const {
    if (imageList_.size() < 2) return 0;
    return beforeImage_ ? 0 : 1;
}

// A side without a frame gives an empty rectangle, so its flight starts or ends at the origin.
SPXShareBeforeAfterViewController::Rect SPXShareBeforeAfterViewController::currentFrame() const {
    const std::size_t index = currentIndex();
    return index < originalFrameList_.size() ? originalFrameList_[index] : Rect{};
}

SPXShareBeforeAfterViewController::Size SPXShareBeforeAfterViewController::currentFitSize() const {
    return beforeImage_ ? beforeImageFitSize_ : afterImageFitSize_;
}

float SPXShareBeforeAfterViewController::currentScale() const { return beforeImage_ ? beforeImageScale_ : afterImageScale_; }

// For each side, finds the picture's size within its original frame and the factor that enlarges
// this size until it touches the screen's nearer pair of edges. A fit of 100 by 50 on a 320 by 480
// screen gives min(3.2, 9.6) = 3.2, so the picture lands at 320 by 160. Entries beyond the second,
// or without both a frame and an image, are skipped.
void SPXShareBeforeAfterViewController::setupFitSizeAndScale() {
    const Size screen = portraitScreen();
    for (std::size_t i = 0; i < originalFrameList_.size() && i < 2 && i < imageList_.size(); ++i) {
        const auto& image = imageList_[i];
        if (!image) continue;
        const Size size = image->size();
        const Size fit = SPXMath::maxSizeInSize_innerRatio(originalFrameList_[i].size, size.width / size.height);
        const float scale = std::min(screen.width / fit.width, screen.height / fit.height);
        if (i == 0) {
            beforeImageFitSize_ = fit;
            beforeImageScale_ = scale;
        } else {
            afterImageFitSize_ = fit;
            afterImageScale_ = scale;
        }
    }
    // One picture: entry 0 is the after picture, shown as the current side.
    if (imageList_.size() < 2) {
        // currentFitSize and currentScale go by beforeImage_ alone, so a single picture opened
        // with a nonzero index reads the after members, which the loop did not fill.
        afterImageFitSize_ = beforeImageFitSize_;
        afterImageScale_ = beforeImageScale_;
    }
}

// Puts the current side's picture into the view and chooses how it fills it. The view needs its
// final bounds beforehand, because the choice compares its aspect ratio with the picture's. A
// missing picture clears the view and leaves its content mode as it was.
void SPXShareBeforeAfterViewController::setCurrentImage(const std::shared_ptr<ImageView>& imageView) {
    if (!imageView) return;
    const std::size_t index = currentIndex();
    const ImagePtr image = index < imageList_.size() ? imageList_[index] : nullptr;
    imageView->setImage(image);
    if (!image) return;
    const Size viewSize = imageView->bounds().size;
    const Size imageSize = image->size();
    const CGFloat a = viewSize.width / viewSize.height;
    const CGFloat b = imageSize.width / imageSize.height;
    const CGFloat screenWidth = platform::ui::Screen::mainScreen()->bounds().size.width;
    // Nearly equal ratios are filled, which crops a sliver instead of leaving thin bars. On a
    // 320-point screen the tolerance is 4 / 320 = 0.0125: in a 320 by 480 view (0.667) a 640 by
    // 950 picture (0.674) is filled, while a 3 by 4 picture (0.75) is fitted whole.
    imageView->setContentMode(std::fabs(a - b) < 4 / screenWidth ? ContentMode::ScaleAspectFill : ContentMode::ScaleAspectFit);
}

// Stacks the flying picture first, the scroll view over it and the tabs on top, so the tabs stay
// reachable while the scroll view covers the screen.
void SPXShareBeforeAfterViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    const Size screen = portraitScreen();
    view()->setFrame(Rect(0, 0, screen.width, screen.height));
    view()->setBackgroundColor(SPXSkinManager::colorFromColorKey(51));

    const Size fit = currentFitSize();
    const Rect frame = currentFrame();
    wrapperImageView_ = std::make_shared<ImageView>(Rect(0, 0, fit.width, fit.height));
    // The fit size can be smaller than the original frame, so the picture is centred on the frame
    // instead of sharing its origin. A frame at (10, 20) of 100 by 100 gives the centre (60, 70).
    wrapperImageView_->setCenter(Point(frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2));
    wrapperImageView_->setBackgroundColor(SPXSkinManager::colorFromColorKey(51));
    setCurrentImage(wrapperImageView_);
    view()->addSubview(wrapperImageView_);

    // shared_from_this needs the viewer to be owned by a shared_ptr already, which is why this
    // wiring cannot move to the constructor. The gesture handlers below capture the weak pointer,
    // so they do not keep the viewer alive.
    auto self = std::static_pointer_cast<SPXShareBeforeAfterViewController>(shared_from_this());
    std::weak_ptr<SPXShareBeforeAfterViewController> weak = self;
    photoScrollView_ = std::make_shared<ScrollView>(Rect(0, 0, screen.width, screen.height));
    photoScrollView_->setDelegate(std::weak_ptr<platform::ui::ScrollViewDelegate>(self));
    photoScrollView_->setBackgroundColor(Color::clear());
    photoScrollView_->setShowsHorizontalScrollIndicator(false);
    photoScrollView_->setShowsVerticalScrollIndicator(false);
    photoScrollView_->setMinimumZoomScale(1.0f);
    photoScrollView_->setMaximumZoomScale(4.0f);
    photoScrollView_->setZoomScale(1.0f);
    photoScrollView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth |
                                          platform::ui::kViewAutoresizingFlexibleHeight);
    photoScrollView_->setContentSize(screen);
    // Stays hidden until the opening flight has landed; otherwise the full-size picture would
    // cover the flying one. A hidden view takes no touches either, so no tap can close the viewer
    // before that.
    photoScrollView_->setHidden(true);
    photoScrollView_->setUserInteractionEnabled(true);
    auto tap = std::make_shared<platform::ui::TapGestureRecognizer>(
        self, "handleSingleTapGesture:", [weak](platform::ui::GestureRecognizer& recognizer) {
            if (auto viewer = weak.lock()) viewer->handleSingleTapGesture(recognizer);
        });
    tap->setNumberOfTapsRequired(1);
    photoScrollView_->addGestureRecognizer(tap);
    view()->addSubview(photoScrollView_);

    currentImageView_ = std::make_shared<ImageView>(Rect(0, 0, screen.width, screen.height));
    setCurrentImage(currentImageView_);
    photoScrollView_->addSubview(currentImageView_);

    // A single picture gets neither tabs nor swipes, and the tab buttons stay null, which is why
    // the methods using them check first.
    if (imageList_.size() > 1) {
        setupBeforeAfterButton();
        updateBeforeAfterButton();
        auto left = std::make_shared<platform::ui::SwipeGestureRecognizer>(
            self, "handleSwipeLeftGesture:", [weak](platform::ui::GestureRecognizer&) {
                if (auto viewer = weak.lock()) viewer->handleSwipeLeftGesture();
            });
        left->setDirection(platform::ui::kSwipeGestureRecognizerDirectionLeft);
        view()->addGestureRecognizer(left);
        auto right = std::make_shared<platform::ui::SwipeGestureRecognizer>(
            self, "handleSwipeRightGesture:", [weak](platform::ui::GestureRecognizer&) {
                if (auto viewer = weak.lock()) viewer->handleSwipeRightGesture();
            });
        right->setDirection(platform::ui::kSwipeGestureRecognizerDirectionRight);
        view()->addGestureRecognizer(right);
    }
}

// Both tabs take the width of the wider title plus 28 points, so they stay equal in any language.
// With a widest title of 42 points on a 320-point screen the container is 140 wide at x = 90, and
// the tabs are 70 wide at 0 and 70.
void SPXShareBeforeAfterViewController::setupBeforeAfterButton() {
    const Size screen = portraitScreen();
    const std::string beforeText = SPXLocalizedString("Image End Before");
    const std::string afterText = SPXLocalizedString("Image End After");
    const auto font = SPXSkinManager::fontFromFontKey(16);
    const CGFloat t = std::max(NSStringSPXAdditions::compatibleSizeWithFont(beforeText, font).width,
                               NSStringSPXAdditions::compatibleSizeWithFont(afterText, font).width);
    auto container = std::make_shared<View>(Rect((screen.width - (2 * t + 56)) / 2, 16, 2 * t + 56, 32));
    view()->addSubview(container);
    std::weak_ptr<SPXShareBeforeAfterViewController> weak =
        std::static_pointer_cast<SPXShareBeforeAfterViewController>(shared_from_this());
    // The lambda captures by reference because it is used only within this method. The button
    // handler inside it outlives the method, so that one copies the weak pointer and the member
    // function pointer.
    auto makeTab = [&](const Rect& frame, const std::string& title, const char* selector,
                       void (SPXShareBeforeAfterViewController::*action)()) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setExclusiveTouch(true);
        button->setFrame(frame);
        button->setTitle_forState(title, platform::ui::kControlStateNormal);
        button->titleLabel()->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
        button->titleLabel()->setTextAlignment(platform::graphics::TextAlignment::Center);
        button->titleLabel()->setNumberOfLines(1);
        button->titleLabel()->setBackgroundColor(Color::clear());
        button->setTitleEdgeInsets(platform::graphics::EdgeInsets{0, 2, 0, 0});
        button->addTarget_action_forControlEvents(
            shared_from_this(), selector,
            [weak, action](platform::ui::Control&, platform::ui::Event*) {
                if (auto viewer = weak.lock()) ((*viewer).*action)();
            },
            platform::ui::kControlEventTouchUpInside);
        container->addSubview(button);
        return button;
    };
    beforeButton_ = makeTab(Rect(0, 0, t + 28, 32), beforeText, "didTapBeforeButton:",
                            &SPXShareBeforeAfterViewController::didTapBeforeButton);
    SPXSkinManager::setTitleButtonBefore(beforeButton_);
    afterButton_ = makeTab(Rect(t + 28, 0, t + 28, 32), afterText, "didTapAfterButton:",
                           &SPXShareBeforeAfterViewController::didTapAfterButton);
    SPXSkinManager::setTitleButtonAfter(afterButton_);
}

// The selected state is more than looks: the tab handlers read it to ignore a tap on the side
// already shown, so it has to follow beforeImage_ after each switch.
void SPXShareBeforeAfterViewController::updateBeforeAfterButton() {
    if (beforeButton_) beforeButton_->setSelected(beforeImage_);
    if (afterButton_) afterButton_->setSelected(!beforeImage_);
}

void SPXShareBeforeAfterViewController::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    UIApplicationSPXAdditions::setStatusBarHidden(true);
    std::weak_ptr<SPXShareBeforeAfterViewController> weak =
        std::static_pointer_cast<SPXShareBeforeAfterViewController>(shared_from_this());
    // The flight starts 0.1 seconds after this call and takes 0.4 seconds, after which the scroll
    // view replaces the flying picture. The request is filed under this pointer so that the
    // destructor can cancel it.
    platform::dispatch::RunLoop::main().performAfterDelay(this, "flyIn", [weak] {
        auto viewer = weak.lock();
        if (!viewer) return;
        const Size screen = portraitScreen();
        const float scale = viewer->currentScale();
        View::animateWithDuration_animations_completion(
            0.4,
            [viewer, screen, scale] {
                // Moving the centre to the middle of the screen and scaling by the current side's
                // factor brings the picture to the place where the scroll view shows it, so the
                // swap afterwards is not noticeable.
                viewer->wrapperImageView_->setCenter(Point(screen.width / 2, screen.height / 2));
                viewer->wrapperImageView_->setTransform(AffineTransform::makeScale(scale, scale));
            },
            [weak](bool) {
                auto viewer = weak.lock();
                // Once closing has begun, this swap would bring the scroll view back over the
                // returning picture.
                if (!viewer || viewer->closing_) return;
                viewer->photoScrollView_->setHidden(false);
                viewer->wrapperImageView_->setHidden(true);
            });
    }, 0.1);
}

// The side flips first, because setCurrentImage and updateBeforeAfterButton, called inside the
// cross-fade, both read beforeImage_. The flying view is left alone here and catches up when the
// viewer closes.
void SPXShareBeforeAfterViewController::changeCurrentImage() {
    beforeImage_ = !beforeImage_;
    std::weak_ptr<SPXShareBeforeAfterViewController> weak =
        std::static_pointer_cast<SPXShareBeforeAfterViewController>(shared_from_this());
    View::transitionWithView_duration_options_animations_completion(
        currentImageView_, 0.3,
        platform::ui::kViewAnimationOptionTransitionCrossDissolve | platform::ui::kViewAnimationOptionCurveLinear,
        [weak] {
            if (auto viewer = weak.lock()) {
                viewer->setCurrentImage(viewer->currentImageView_);
                viewer->updateBeforeAfterButton();
            }
        },
        nullptr);
}

// A left swipe only leads from before to after and a right swipe only back, so swiping past either
// end does nothing.
void SPXShareBeforeAfterViewController::handleSwipeLeftGesture() {
    if (imageList_.size() > 1 && beforeImage_) changeCurrentImage();
}

void SPXShareBeforeAfterViewController::handleSwipeRightGesture() {
    if (imageList_.size() > 1 && !beforeImage_) changeCurrentImage();
}

void SPXShareBeforeAfterViewController::didTapBeforeButton() {
    if (beforeButton_ && !beforeButton_->isSelected()) changeCurrentImage();
}

void SPXShareBeforeAfterViewController::didTapAfterButton() {
    if (afterButton_ && !afterButton_->isSelected()) changeCurrentImage();
}

// Closes in up to two steps: a zoomed picture first shrinks to normal, then the flying view takes
// over and returns to the original frame. A second tap while this runs is dropped, so the
// notification is posted and the viewer dismissed once.
void SPXShareBeforeAfterViewController::handleSingleTapGesture(platform::ui::GestureRecognizer& recognizer) {
    if (recognizer.view() != photoScrollView_ || closing_) return;
    closing_ = true;
    // Sent as closing begins, before the animations and the dismissal.
    platform::foundation::NotificationCenter::defaultCenter().post(kImageEndViewClosedNotification);
    const Size fit = currentFitSize();
    const float scale = currentScale();
    // The side may have changed since the opening, so the flying view is given the size and scale
    // of the current one. Its centre needs no change, as the opening flight left it in the middle
    // of the screen.
    wrapperImageView_->setTransform(AffineTransform{});
    wrapperImageView_->setBounds(Rect(0, 0, fit.width, fit.height));
    wrapperImageView_->setTransform(AffineTransform::makeScale(scale, scale));
    // Picture and content mode come from the view on screen, since changeCurrentImage does not
    // update the flying view.
    wrapperImageView_->setImage(currentImageView_->image());
    wrapperImageView_->setContentMode(currentImageView_->contentMode());
    std::weak_ptr<SPXShareBeforeAfterViewController> weak =
        std::static_pointer_cast<SPXShareBeforeAfterViewController>(shared_from_this());
    // At normal zoom there is nothing to shrink, so the first step takes no time.
    const double zoomDuration = photoScrollView_->zoomScale() != 1.0f ? 0.2 : 0.0;
    View::animateWithDuration_animations_completion(
        zoomDuration,
        [weak] {
            if (auto viewer = weak.lock()) viewer->photoScrollView_->setZoomScale(1.0f);
        },
        [weak](bool) {
            auto viewer = weak.lock();
            if (!viewer) return;
            // The views are swapped only once the zoom is back to 1, where both show the picture
            // at the same size; swapping earlier would make it jump.
            viewer->photoScrollView_->setHidden(true);
            viewer->wrapperImageView_->setHidden(false);
            // The picture flies to the frame of the side shown now, which need not be the one it
            // was opened from.
            const Rect frame = viewer->currentFrame();
            View::animateWithDuration_animations_completion(
                0.4,
                [viewer, frame] {
                    viewer->wrapperImageView_->setCenter(
                        Point(frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2));
                    // Dropping the scale returns the picture to its fit size, centred on the
                    // original frame just as viewDidLoad placed it.
                    viewer->wrapperImageView_->setTransform(AffineTransform{});
                },
                [weak](bool) {
                    // The flight has already served as the transition, so the dismissal itself is
                    // not animated.
                    if (auto viewer = weak.lock()) viewer->dismissViewControllerAnimated_completion(false);
                });
        });
}

// The scroll view zooms the picture view alone; the tabs lie outside it and keep their size.
std::optional<std::shared_ptr<View>> SPXShareBeforeAfterViewController::viewForZoomingInScrollView(ScrollView&) {
    return std::static_pointer_cast<View>(currentImageView_);
}
