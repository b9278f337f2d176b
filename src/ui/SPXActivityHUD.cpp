/*
 * Shows one shared activity box with a spinner, or an icon with a text, over a view and fades it
 * in and out. The static calls resolve the target view and its vertical position, then pass to the
 * instance behind sharedView(). A show cancels a pending timed ending, lays out the box, joins the
 * view and fades in; a timed ending swaps the spinner for an icon and starts a timer that leads to
 * dismissView(). The layer's model opacity is the state they share: 1 means shown, 0 means hidden
 * or fading out.
 */
#include "ui/SPXActivityHUD.h"

#include <cmath>
#include <functional>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Timer.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MediaTimingFunction.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/Transform3D.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "stats/TapsyTracker.h"

using platform::graphics::CGFloat;
using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::ActivityIndicatorView;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::Transform3D;
using platform::ui::View;

namespace {

constexpr CGFloat kBoxSide = 100;       // height always; width at least
constexpr CGFloat kTextPadding = 28;    // added to the status text's width
constexpr double kFadeDuration = 0.15;
constexpr std::uint32_t kBackgroundColorKey = 30;
constexpr float kBackgroundAlpha = 0.8f;
constexpr std::uint32_t kForegroundColorKey = 10;
constexpr std::uint32_t kStatusFontKey = 23;

// Returned by reference so that sharedView() can fill the slot and memoryWarning() and
// resetForTesting() can empty it.
std::shared_ptr<SPXActivityHUD>& sharedInstance() {
    static std::shared_ptr<SPXActivityHUD> instance;
    return instance;
}

// A nil view means the key window's root view controller's view, else the key window itself.
SPXActivityHUD::ViewPtr resolveView(const SPXActivityHUD::ViewPtr& view) {
    if (view) return view;
    auto window = platform::ui::Application::sharedApplication().keyWindow();
    if (!window) return nullptr;
    if (const auto& controller = window->rootViewController()) {
        if (auto rootView = controller->view()) return rootView;
    }
    return window;
}

// Rounds down to a whole point: a view 567 high gives 283, not 283.5.
float halfHeight(const SPXActivityHUD::ViewPtr& view) { return std::floor(view->bounds().size.height / 2); }

void setNetworkIndicator(bool visible) {
    platform::ui::Application::sharedApplication().setNetworkActivityIndicatorVisible(visible);
}

bool hasText(const SPXActivityHUD::Text& text) { return text && !text->empty(); }

// Gives a layer property its new value at once (setModel, with implicit actions off) and
// animates it there from what shows now, over the fade's duration after the delay (the old value
// shows during the delay).
void fadeLayerKey(platform::ui::Layer& layer, const char* key, const std::function<void()>& setModel, double delay) {
    auto animation = platform::ui::BasicAnimation::animationWithKeyPath(key);
    // Must be read before setModel() runs, and from the presentation value, so that a fade
    // interrupted halfway continues from what is on screen instead of jumping. No end value is
    // set, so the animation runs to the layer's new model value.
    animation->setFromValue(layer.presentationValueForKeyPath(key));
    animation->setDuration(kFadeDuration);
    animation->setTimingFunction(
        platform::ui::MediaTimingFunction::functionWithName(platform::ui::MediaTimingFunction::Name::EaseInEaseOut));
    if (delay > 0) {
        // A begin time counts in the layer's own time, hence the conversion from the clock before
        // the delay is added. The backwards fill holds the start value until then; without it the
        // new model value would show at once.
        animation->setBeginTime(layer.convertTime_fromLayer(platform::dispatch::Clock::now(), nullptr) + delay);
        animation->setFillMode(platform::ui::FillMode::Backwards);
    }
    platform::ui::Transaction::begin();
    // With implicit actions off, the model change itself adds no animation, and the explicit one
    // below is the only one to move the property.
    platform::ui::Transaction::setDisableActions(true);
    setModel();
    platform::ui::Transaction::commit();
    layer.addAnimation_forKey(animation, key);
}

}  // namespace

// ---- Class operations ----

std::shared_ptr<SPXActivityHUD> SPXActivityHUD::sharedView() {
    auto& instance = sharedInstance();
    if (!instance) {
        instance = std::make_shared<SPXActivityHUD>();
        // Kept apart from the constructor because initHUD() calls shared_from_this(), which works
        // only once a shared_ptr owns the object.
        instance->initHUD();
    }
    return instance;
}

// Changes the text and size of the box but does not add it to a view or fade it in.
void SPXActivityHUD::setStatus(Text status) { sharedView()->layoutStatus(std::move(status)); }

void SPXActivityHUD::show() { showInView(nullptr); }

void SPXActivityHUD::showInView(const ViewPtr& view) { showInView_status(view, std::nullopt); }

void SPXActivityHUD::showInView_status(const ViewPtr& view, Text status) {
    showInView_status_networkIndicator(view, std::move(status), true);
}

void SPXActivityHUD::showInView_status_networkIndicator(const ViewPtr& view, Text status, bool networkIndicator) {
    // -1 asks for the vertical middle of the target view, which is worked out once the view is
    // resolved.
    showInView_status_networkIndicator_posY(view, std::move(status), networkIndicator, -1);
}

void SPXActivityHUD::showInView_status_networkIndicator_posY(const ViewPtr& view, Text status,
                                                             bool networkIndicator, float posY) {
    showInView_status_networkIndicator_posY_maskType(view, std::move(status), networkIndicator, posY, 0);
}

void SPXActivityHUD::showInView_status_networkIndicator_posY_maskType(const ViewPtr& view, Text status,
                                                                      bool networkIndicator, float posY,
                                                                      std::int32_t maskType) {
    auto target = resolveView(view);
    // With neither a given view nor a key window there is nowhere to show the HUD, so the call
    // ends before sharedView() could create one.
    if (!target) return;
    // posY is the centre of the box. In a view 480 high, -1 becomes 240 and the box spans 190 to
    // 290.
    if (posY == -1) posY = halfHeight(target);
    sharedView()->showStandardInView_status_networkIndicator_posY_maskType(target, std::move(status),
                                                                           networkIndicator, posY, maskType);
}

void SPXActivityHUD::showInCenter(const ViewPtr& view) {
    auto target = resolveView(view);
    if (!target) return;
    // Takes half of the portrait screen height rather than of the target view, so the position
    // does not depend on how tall the view is.
    const float posY = SPXUtility::screenBoundsFixedToPortraitOrientation().size.height / 2;
    sharedView()->showInView_status_networkIndicator_posY_maskType_afterDelay(target, std::nullopt, false, posY, 0, 0);
}

void SPXActivityHUD::showInPhotoImage(const ViewPtr& view) {
    auto target = resolveView(view);
    if (!target) return;
    // Lies 80 points above the middle of the portrait screen: a height of 568 gives (568 - 160) /
    // 2 = 204.
    const float posY = (SPXUtility::screenBoundsFixedToPortraitOrientation().size.height - 160) / 2;
    sharedView()->showInView_status_networkIndicator_posY_maskType_afterDelay(target, std::nullopt, false, posY, 0, 0);
}

void SPXActivityHUD::showInFixedSize(const ViewPtr& view) {
    auto target = resolveView(view);
    if (!target) return;
    sharedView()->showInView_status_networkIndicator_posY_maskType_afterDelay(target, std::nullopt, false,
                                                                             halfHeight(target), 0, 0);
}

void SPXActivityHUD::showInView_status_afterDelay(const ViewPtr& view, Text status, float delay) {
    auto target = resolveView(view);
    if (!target) return;
    sharedView()->showInView_status_networkIndicator_posY_maskType_afterDelay(target, std::move(status), false,
                                                                             halfHeight(target), 0, delay);
}

void SPXActivityHUD::dismiss() { sharedView()->dismissView(); }

void SPXActivityHUD::dismissWithSuccess(Text successString) {
    dismissWithSuccess_afterDelay(std::move(successString), kDefaultEndingDelay);
}

// Works on the HUD as it stands: it is not added to a view here, so the icon and text are seen
// only if a show came before.
void SPXActivityHUD::dismissWithSuccess_afterDelay(Text successString, float seconds) {
    sharedView()->dismissWithStatus_error_afterDelay(std::move(successString), false, seconds);
}

void SPXActivityHUD::dismissWithError(Text errorString) {
    dismissWithError_afterDelay(std::move(errorString), kDefaultEndingDelay);
}

void SPXActivityHUD::dismissWithError_afterDelay(Text errorString, float seconds) {
    sharedView()->dismissWithStatus_error_afterDelay(std::move(errorString), true, seconds);
}

void SPXActivityHUD::dismissWithSaved_afterDelay(Text savedString, float seconds) {
    sharedView()->dismissWithStatus_afterDelay(std::move(savedString), seconds);
}

// Call it after the show or status call: those go through spinnerView(), which applies the
// background skin again.
void SPXActivityHUD::setBackgroundTransparent() { sharedView()->setBackgroundColor(Color::clear()); }

void SPXActivityHUD::resetForTesting() {
    // Empties the slot first, so the next sharedView() builds a new HUD, while the local reference
    // keeps the old one alive until its views are detached.
    auto instance = std::move(sharedInstance());
    if (!instance) return;
    if (instance->maskView_) instance->maskView_->removeFromSuperview();
    instance->removeFromSuperview();
}

// ---- Creation and release ----

SPXActivityHUD::SPXActivityHUD() : View(Rect{}) {
    setUserInteractionEnabled(false);
    setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin |
                        platform::ui::kViewAutoresizingFlexibleRightMargin |
                        platform::ui::kViewAutoresizingFlexibleTopMargin |
                        platform::ui::kViewAutoresizingFlexibleBottomMargin);
    layer()->setCornerRadius(10);
    // Starting at 0 makes the first show find an opacity other than 1 and therefore fade in.
    layer()->setOpacity(0);
}

void SPXActivityHUD::initHUD() {
    UIViewSkin::applySkin(std::static_pointer_cast<View>(shared_from_this()),
                          SPXSkinModel::skinModelWithColorKey(kBackgroundColorKey)->alpha(kBackgroundAlpha));
    // The observers hold the HUD weakly; a strong reference would keep it alive after
    // memoryWarning() gives up the shared one.
    std::weak_ptr<SPXActivityHUD> weakSelf = std::static_pointer_cast<SPXActivityHUD>(shared_from_this());
    memoryWarningToken_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        platform::ui::kUIApplicationDidReceiveMemoryWarningNotification, nullptr,
        [weakSelf](const platform::foundation::Notification& notification) {
            // Held for the call: the observer may drop the last other reference.
            if (auto self = weakSelf.lock()) self->memoryWarning(notification);
        });
    // The click statistics ask for the HUD to go (TapsyTracker::dismissHUD).
    dismissRequestToken_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        TapsyTracker::kDismissHUDNotification, nullptr, [weakSelf](const platform::foundation::Notification&) {
            if (auto self = weakSelf.lock()) self->dismissView();
        });
}

SPXActivityHUD::~SPXActivityHUD() {
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this);
    if (fadeOutTimer_) fadeOutTimer_->invalidate();
}

void SPXActivityHUD::memoryWarning(const platform::foundation::Notification& notification) {
    (void)notification;
    // A HUD that sits in a view is in use and stays. One that is off screen can be given up,
    // because sharedView() creates another on demand.
    if (superview()) return;
    auto& instance = sharedInstance();
    // The slot may already be empty or hold a newer HUD, so it is cleared only when it still
    // refers to this object.
    if (instance.get() == this) instance.reset();
}

// ---- Parts ----

const std::shared_ptr<Label>& SPXActivityHUD::stringLabel() {
    // Created on first use and kept for the life of the HUD, like the image and spinner views
    // below.
    if (!stringLabel_) {
        stringLabel_ = std::make_shared<Label>(Rect{});
        stringLabel_->setBackgroundColor(Color::clear());
        stringLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
        stringLabel_->setAdjustsFontSizeToFitWidth(true);
        stringLabel_->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
        SPXSkinManager::setCommonAlertLabel(stringLabel_);
        addSubview(stringLabel_);
    }
    return stringLabel_;
}

const std::shared_ptr<ImageView>& SPXActivityHUD::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>(Rect{0, 0, 28, 28});
        addSubview(imageView_);
    }
    return imageView_;
}

const std::shared_ptr<ActivityIndicatorView>& SPXActivityHUD::spinnerView() {
    if (!spinnerView_) {
        spinnerView_ = std::make_shared<ActivityIndicatorView>(platform::ui::ActivityIndicatorViewStyle::WhiteLarge);
        spinnerView_->setHidesWhenStopped(true);
        spinnerView_->setBounds(Rect{0, 0, 37, 37});
        addSubview(spinnerView_);
    }
    // Runs at each access, not just at creation, so that a HUD which outlives a skin change takes
    // the current colours the next time it is laid out.
    UIViewSkin::applySkin(std::static_pointer_cast<View>(shared_from_this()),
                          SPXSkinModel::skinModelWithColorKey(kBackgroundColorKey)->alpha(kBackgroundAlpha));
    spinnerView_->setColor(SPXSkinManager::colorFromColorKey(kForegroundColorKey));
    return spinnerView_;
}

// ---- Layout ----

void SPXActivityHUD::layoutStatus(Text status) {
    const auto& label = stringLabel();
    const CGFloat textWidth =
        status ? NSStringSPXAdditions::compatibleSizeWithFont(*status, label->font()).width : 0;
    const CGFloat w = textWidth + kTextPadding;
    // Rounds up to an even width so that half of it is a whole number. A text 60 wide gives 88 and
    // keeps the minimum of 100; one 101.3 wide gives 129.3, then 2 * ceil(64.65) = 130. A missing
    // text counts as width 0.
    const CGFloat width = w > kBoxSide ? 2 * std::ceil(w / 2) : kBoxSide;
    // Changing the bounds resizes the box around its centre, so a new text leaves the HUD where it
    // is.
    setBounds(Rect{0, 0, width, kBoxSide});

    imageView()->setCenter(Point{width / 2, 36});

    label->setHidden(false);
    label->setText(status.value_or(""));
    label->setFrame(Rect{0, 66, width, 20});
    UIViewSkin::applySkin(label, SPXSkinModel::skinModelWithFontKey(kStatusFontKey)->color(kForegroundColorKey));

    // With a text the spinner sits above it; without, in the middle of the box.
    const CGFloat spinnerX = std::ceil(width / 2) + 0.5f;
    spinnerView()->setCenter(hasText(status) ? Point{spinnerX, 40.5f}
                                             : Point{spinnerX, std::ceil(kBoxSide / 2) + 0.5f});
}

// ---- Showing ----

void SPXActivityHUD::cancelPendingEnding() {
    if (fadeOutTimer_) fadeOutTimer_->invalidate();
    fadeOutTimer_.reset();
}

void SPXActivityHUD::addToView(const ViewPtr& view, std::int32_t maskType) {
    auto self = std::static_pointer_cast<View>(shared_from_this());
    // Mask type 0 asks for no mask. An existing mask is reused, and it lives until the completion
    // in dismissView() removes it.
    if (!maskView_ && maskType != 0) {
        maskView_ = std::make_shared<View>(view->bounds());
        maskView_->setBackgroundColor(Color::clear());
        maskView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth |
                                       platform::ui::kViewAutoresizingFlexibleHeight);
        view->addSubview(maskView_);
        // A HUD already in the view stays above the new mask.
        if (superview() == view) view->bringSubviewToFront(self);
    }
    if (superview() != view) {
        // Entering another view starts from transparent. The callers then see an opacity other
        // than 1 and run fadeIn(), even if the HUD was fully visible in its former view.
        layer()->setOpacity(0);
        view->addSubview(self);
    }
}

void SPXActivityHUD::fadeIn(double delay, std::int32_t maskType) {
    // Explicit layer animations rather than a view animation block: the HUD and its mask are
    // usually added to the view in this same turn, and a layer new to the tree takes no implicit
    // animation. Adding them under the block's keys also replaces a fade-out under way.
    auto& hudLayer = *layer();
    fadeLayerKey(hudLayer, "opacity", [&] { hudLayer.setOpacity(1); }, delay);
    // Undoes the 0.8 scale that dismissView() leaves on the layer, so the box grows back to full
    // size while it appears.
    fadeLayerKey(hudLayer, "transform", [&] { hudLayer.setTransform(Transform3D::identity()); }, delay);
    // Only type 2 darkens the view, to half-transparent black; with another nonzero type the mask
    // stays clear.
    if (maskView_ && maskType == 2) {
        auto& maskLayer = *maskView_->layer();
        fadeLayerKey(maskLayer, "backgroundColor", [&] { maskLayer.setBackgroundColor(Color::black().withAlpha(0.5f)); },
                     delay);
    }
}

void SPXActivityHUD::showStandardInView_status_networkIndicator_posY_maskType(const ViewPtr& view, Text status,
                                                                             bool networkIndicator, float posY,
                                                                             std::int32_t maskType) {
    if (!view) return;
    cancelPendingEnding();
    setNetworkIndicator(networkIndicator);

    imageView()->setHidden(true);
    layoutStatus(std::move(status));
    spinnerView()->startAnimating();

    // Must come before setCenter, which reads the width of the superview that this call
    // establishes.
    addToView(view, maskType);
    setCenter(Point{superview()->bounds().size.width / 2, posY});
    // A HUD already shown just takes the new text and position without another fade. During a
    // fade-out the model opacity is already 0, so the HUD fades back in.
    if (layer()->opacity() != 1) fadeIn(0, maskType);
}

void SPXActivityHUD::showInView_status_networkIndicator_posY_maskType_afterDelay(const ViewPtr& view, Text status,
                                                                                bool networkIndicator, float posY,
                                                                                std::int32_t maskType,
                                                                                float delay) {
    (void)status;  // the fixed-size HUD shows no text
    // Unlike the standard show, this one keeps the box at 100 by 100 with an empty label, and it
    // moves and fades the box only if it is not already fully shown. The delay therefore has no
    // effect on a visible HUD.
    if (!view) return;
    cancelPendingEnding();
    setNetworkIndicator(networkIndicator);

    imageView()->setHidden(true);
    // The box keeps its centre: a HUD already on screen shrinks in place.
    setBounds(Rect{0, 0, kBoxSide, kBoxSide});
    imageView()->setCenter(Point{50, 36});
    stringLabel()->setHidden(false);
    stringLabel()->setText("");
    stringLabel()->setFrame(Rect{});
    // 50.5 is the middle of the 100 point box moved by half a point, which puts the edges of the
    // 37 point spinner on whole points, as in layoutStatus().
    spinnerView()->setCenter(Point{std::ceil(50.0f) + 0.5f, std::ceil(50.0f) + 0.5f});
    spinnerView()->startAnimating();

    addToView(view, maskType);
    // addToView() has set the opacity to 0 if the HUD changed views, so a box new to this view is
    // positioned here too.
    if (layer()->opacity() != 1) {
        setCenter(Point{superview()->bounds().size.width / 2, posY});
        fadeIn(delay, maskType);
    }
}

// ---- Dismissing ----

void SPXActivityHUD::dismissView() {
    setNetworkIndicator(false);
    auto self = std::static_pointer_cast<SPXActivityHUD>(shared_from_this());
    // The completion holds the HUD weakly and checks that it still exists, so waiting for the end
    // of the fade does not extend its life.
    std::weak_ptr<SPXActivityHUD> weakSelf = self;
    View::animateWithDuration_delay_options_animations_completion(
        kFadeDuration, 0,
        platform::ui::kViewAnimationOptionLayoutSubviews | platform::ui::kViewAnimationOptionAllowUserInteraction,
        [self] {
            // Shrinks the box from 100 to 80 points high as it fades. The scale stays on the layer
            // until the next fadeIn() resets it.
            self->layer()->setTransform(Transform3D::makeScale(0.8f, 0.8f, 1));
            // The model value turns 0 as soon as this block runs, well before the fade ends; the
            // show methods and the completion below rely on that to tell a leaving HUD from a
            // shown one.
            self->layer()->setOpacity(0);
            if (self->maskView_) self->maskView_->setBackgroundColor(Color::clear());
        },
        [weakSelf](bool) {
            auto hud = weakSelf.lock();
            // A show during the fade brought the opacity back: the HUD stays.
            if (!hud || hud->layer()->opacity() != 0) return;
            if (hud->maskView_) {
                hud->maskView_->removeFromSuperview();
                // Forgetting the mask lets the next show with a mask type create one sized to its
                // own view.
                hud->maskView_.reset();
            }
            // Once it has no superview, the HUD can be released by memoryWarning().
            hud->removeFromSuperview();
        });
}

void SPXActivityHUD::dismissWithStatus_error(Text string, bool error) {
    dismissWithStatus_error_afterDelay(std::move(string), error, kDefaultEndingDelay);
}

void SPXActivityHUD::dismissWithStatus_error_afterDelay(Text string, bool error, float seconds) {
    setNetworkIndicator(false);
    imageView()->setImage(SPXSkinManager::classicImageWithName(error ? "error.png" : "success.png"));
    imageView()->setHidden(false);
    layoutStatus(std::move(string));
    // The spinner hides itself when stopped, which leaves the space above the text to the icon.
    // This has to follow layoutStatus(), which places the spinner but does not stop it.
    spinnerView()->stopAnimating();
    scheduleDismiss(seconds);
}

// Follows the same steps as the success and error ending, but takes its check icon from the skin
// manager's common alert style.
void SPXActivityHUD::dismissWithStatus_afterDelay(Text string, float seconds) {
    setNetworkIndicator(false);
    SPXSkinManager::setCommonAlertIconCheck(imageView());
    imageView()->setHidden(false);
    layoutStatus(std::move(string));
    spinnerView()->stopAnimating();
    scheduleDismiss(seconds);
}

void SPXActivityHUD::scheduleDismiss(float seconds) {
    // The latest ending wins: if one with 3 seconds follows one with 1 second, the first timer is
    // dropped and the HUD stays for the full 3.
    cancelPendingEnding();
    std::weak_ptr<SPXActivityHUD> weakSelf = std::static_pointer_cast<SPXActivityHUD>(shared_from_this());
    // The timer fires once and holds the HUD weakly, so a pending ending does not keep a released
    // HUD alive.
    fadeOutTimer_ = platform::dispatch::Timer::scheduledTimer(seconds, false, [weakSelf] {
        if (auto hud = weakSelf.lock()) {
            // The timer has done its work, so it is dropped before the fade and a later show finds
            // nothing to cancel.
            hud->fadeOutTimer_.reset();
            hud->dismissView();
        }
    });
}
