/*
 * Builds and runs the home screen: a panel of tiles over a themed background, small corner
 * buttons, new marks, a tooltip and two timed animations. Loading creates the views in an order
 * that later steps rely on, each appearance refreshes theme, marks and layout, and disappearing
 * stops the animations again. Taps and gestures mostly pass through leaveHome, which counts them,
 * stops the animations and hands over the delegate that does the navigation. Timers and callbacks
 * hold the screen weakly, and the shop results decide both the tile's picture and the goods a tap
 * opens.
 */
#include "home/SPXHomeViewController.h"

#include <algorithm>

#include "app/AppDelegate.h"
#include "app/SPXNavigationController.h"
#include "catalogue/SPXPostDecoList.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXTooltipManager.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "home/SPXHomeThemeModel.h"
#include "home/SPXSkinSettingViewController.h"
#include "notice/QBNoticeManager.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/Timer.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/OutlinedLabel.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/View.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXAlphaHighlightedButton.h"
#include "ui/SPXCommonTooltip.h"
#include "ui/SPXCustomAlertView.h"

using platform::dispatch::Timer;
using platform::graphics::CGFloat;
using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::ImageView;
using platform::ui::OutlinedLabel;
using platform::ui::View;

namespace {

constexpr CGFloat kTileSize = 100;
constexpr CGFloat kSmallButtonWidth = 50;
constexpr CGFloat kSmallButtonHeight = 45;

Rect portraitBounds() { return SPXUtility::screenBoundsFixedToPortraitOrientation(); }

// A one-shot timer on the main run loop whose block holds the screen weakly.
template <class Fn>
std::shared_ptr<Timer> after(const std::shared_ptr<SPXHomeViewController>& self, double seconds, Fn fn,
                             bool repeats = false) {
    // Because the block does not keep the screen alive, a timer that fires after the screen has
    // gone does nothing. The returned timer has to be stored if it is to be cancelled, above all a
    // repeating one.
    std::weak_ptr<SPXHomeViewController> weak = self;
    return Timer::scheduledTimer(seconds, repeats, std::function<void()>([weak, fn] {
                                     if (auto strong = weak.lock()) fn(*strong);
                                 }));
}

// Accepts an empty pointer and leaves an empty one behind, so it can be called repeatedly and
// before every restart.
void cancel(std::shared_ptr<Timer>& timer) {
    if (timer) timer->invalidate();
    timer.reset();
}

}  // namespace

SPXHomeViewController::SPXHomeViewController() = default;

// Most timers are already cancelled when the screen disappears. The stamp request timer is not, so
// this is where a pending one ends.
SPXHomeViewController::~SPXHomeViewController() {
    cancel(newmarkAnimationTimer_);
    cancel(albumChangeAnimationTimer_);
    cancel(albumChangeStartTimer_);
    cancel(tooltipTimer_);
    cancel(requestStampTimer_);
}

// Works only while a shared pointer owns the screen, so not from the constructor or destructor.
// For that reason the timers and callbacks are set up from viewDidLoad onwards.
std::shared_ptr<SPXHomeViewController> SPXHomeViewController::selfPtr() {
    return std::dynamic_pointer_cast<SPXHomeViewController>(shared_from_this());
}

// ---- Life of the screen ------------------------------------------------------------------------

void SPXHomeViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    const Rect screen = portraitBounds();
    // The gap between the two tile columns, which setupTiles and layoutForGap both read, so it
    // must be set before them. A width of 320 gives (320 - 200) / 4 - 10 = 20.
    marginBetweenButton_ = (screen.size.width - 200) / 4 - 10;
    UIApplicationSPXAdditions::setStatusBarHidden(false);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden_animated(true, false);
    // Until a check has finished, a tap on the shop tile opens the stamp goods.
    shopResults_->stampGoods = true;
    // Marks that no layout has been done yet, which lets the first checkStatusBarChanged go ahead
    // without asking whether this screen is the visible one.
    statusBarDummyGap_ = -1;

    // The order matters: the tiles go into the panel and the small buttons into the background
    // view, both made here, and the two new marks need the small buttons.
    setupBaseView();
    setupTiles();
    setupSmallButtons();
    setupSkinSettingsNewMark();
    setupSettingsNewMark();

    // Comes after all the views exist, because the layout it triggers sets the frames of the
    // background, the panel and two small buttons without checking them for null.
    checkStatusBarChanged();
    updateMenuText();
    // Called directly because the observer for this notification is only added in viewWillAppear;
    // a push that is already waiting is handled here.
    didReceiveBecomeActiveNotification();
    loadCampaignData();
    // Delayed, and held in a member so that willEnterForegroundNotification can replace a request
    // that has not started yet.
    requestStampTimer_ = after(selfPtr(), kRequestStampDelay, [](SPXHomeViewController& home) { home.requestStampData(); });

    // Gestures: a swipe to the left opens the camera; a swipe to the right does nothing (it only
    // keeps the gallery pan from starting); a one-finger pan, once both swipes failed, pulls the
    // gallery in.
    galleryGestureController_ = std::make_shared<KXGestureController>();
    galleryGestureController_->setDelegate(std::static_pointer_cast<KXGestureControllerDelegate>(selfPtr()));
    galleryGestureController_->setupGestureView(view());
    auto weak = std::weak_ptr<SPXHomeViewController>(selfPtr());
    auto left = std::make_shared<platform::ui::SwipeGestureRecognizer>(
        weak, "swipeCamera", [weak](platform::ui::GestureRecognizer&) {
            if (auto self = weak.lock()) self->swipeCamera();
        });
    left->setDirection(platform::ui::kSwipeGestureRecognizerDirectionLeft);
    view()->addGestureRecognizer(left);
    auto right = std::make_shared<platform::ui::SwipeGestureRecognizer>(weak, "swipeRight",
                                                                        [](platform::ui::GestureRecognizer&) {});
    right->setDirection(platform::ui::kSwipeGestureRecognizerDirectionRight);
    view()->addGestureRecognizer(right);
    // The recognizer refers weakly to the gesture controller, which the screen owns; once the
    // controller has gone, the pan has no effect.
    std::weak_ptr<KXGestureController> gesture = galleryGestureController_;
    auto pan = std::make_shared<platform::ui::PanGestureRecognizer>(
        gesture, "handleGalleryOpenWithGesture:", [gesture](platform::ui::GestureRecognizer& recognizer) {
            if (auto controller = gesture.lock())
                controller->handleGalleryOpenWithGesture(static_cast<platform::ui::PanGestureRecognizer&>(recognizer));
        });
    // Equal limits make this a gesture of exactly one finger.
    pan->setMinimumNumberOfTouches(1);
    pan->setMaximumNumberOfTouches(1);
    pan->requireGestureRecognizerToFail(left);
    pan->requireGestureRecognizerToFail(right);
    view()->addGestureRecognizer(pan);
}

void SPXHomeViewController::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    UIApplicationSPXAdditions::setStatusBarHidden(false);
    const Rect screen = platform::ui::Screen::mainScreen()->bounds();
    // Undoes any frame or transform left on the view while it was off screen. This uses the
    // screen's actual bounds, whereas the layout works from the portrait ones.
    if (view()->frame() != screen) view()->setFrame(screen);
    if (!view()->transform().isIdentity()) view()->setTransform(platform::graphics::AffineTransform::identity());
    // Creates the current theme model, which the shop tile needs for its inner background, and
    // draws every themed view again.
    reloadHomeSkin();
    updateMenuText();
    updateShopNewmark();
    // Repeated on each appearance because the list of newly added skins can be different from the
    // one seen at load time.
    setupSkinSettingsNewMark();
    checkCameraButtonEnableThread();
    updateSettingsNewMark();
    scheduleTooltip();
    std::weak_ptr<SPXHomeViewController> weak = selfPtr();
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    // Both observers are set on appearance and their handles cleared in viewWillDisappear, so they
    // belong to the time the screen is showing.
    foregroundObserver_ = center.addObserver(platform::ui::kUIApplicationWillEnterForegroundNotification, nullptr,
                                             [weak](const platform::foundation::Notification&) {
                                                 if (auto self = weak.lock()) self->willEnterForegroundNotification();
                                             });
    becomeActiveObserver_ = center.addObserver(platform::ui::kUIApplicationDidBecomeActiveNotification, nullptr,
                                               [weak](const platform::foundation::Notification&) {
                                                   if (auto self = weak.lock()) self->didReceiveBecomeActiveNotification();
                                               });
    checkStatusBarChanged();
    SPXPostDecoList::sharedObject()->removeAllDeletedCacheImage();
    // Puts the two album icons back to their resting places, since a stopped alternation can leave
    // either of them in the frame.
    placeAlbumIcons();
}

// Starts what should run only once the screen is fully shown. The sparkle must be started before
// the album timer is set, because starting it first calls stopNewmarkAnimation, which cancels the
// album timers too.
void SPXHomeViewController::viewDidAppear(bool animated) {
    SPXBaseViewController::viewDidAppear(animated);
    requestCampaignData();
    startNewmarkAnimation();
    // The album tile alternates its icons only until the beauty feature has been used; after that
    // placeAlbumIcons shows the album icon alone.
    if (!SPXSettings::isUnifiedBeautyUsed()) {
        cancel(albumChangeStartTimer_);
        albumChangeStartTimer_ = after(selfPtr(), kAlbumChangeDelay,
                                       [](SPXHomeViewController& home) { home.startAlbumButtonChangeAnimation(); });
    }
}

// Counterpart of the two appearance methods. The stop call also ends the album icon alternation,
// while a pending stamp request is left to run.
void SPXHomeViewController::viewWillDisappear(bool animated) {
    SPXBaseViewController::viewWillDisappear(animated);
    foregroundObserver_ = {};
    becomeActiveObserver_ = {};
    cancel(tooltipTimer_);
    stopNewmarkAnimation(false);
}

// Repeats the checks that may be out of date after time in the background. Cancelling first means
// that quick returns to the app leave a single pending stamp request.
void SPXHomeViewController::willEnterForegroundNotification() {
    checkStatusBarChanged();
    updateShopNewmark();
    cancel(requestStampTimer_);
    requestStampTimer_ = after(selfPtr(), kRequestStampDelay, [](SPXHomeViewController& home) { home.requestStampData(); });
    requestCampaignData();
}

// ---- Building the views ------------------------------------------------------------------------

void SPXHomeViewController::setupBaseView() {
    backgroundImageView_ = std::make_shared<ImageView>();
    // Image views ignore touches by default, and the small buttons are children of this one, so
    // without this they could not be tapped.
    backgroundImageView_->setUserInteractionEnabled(true);
    backgroundImageView_->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
    // The aspect fill mode can draw beyond the frame, so the picture has to be clipped.
    backgroundImageView_->setClipsToBounds(true);
    UIViewSkin::applySkin(backgroundImageView_, SPXSkinModel::skinModelWithColorKey(30));
    view()->addSubview(backgroundImageView_);
    // Added after the background, so the tiles lie above the picture. It is a sibling and not a
    // child, so it does not move when the background's top edge does.
    pannelView_ = std::make_shared<View>();
    pannelView_->setBackgroundColor(Color::clear());
    view()->addSubview(pannelView_);
}

// Makes a tile, wires its tap to the given member function and puts it into the panel, which must
// exist by then. The frame is in panel coordinates.
std::shared_ptr<SPXAlphaHighlightedButton> SPXHomeViewController::createAlphaButtonWithFrame(
    const Rect& frame, void (SPXHomeViewController::*handler)()) {
    auto button = std::make_shared<SPXAlphaHighlightedButton>(frame);
    // Prevents a second control from being pressed while this one is held, so two taps cannot both
    // try to leave the screen.
    button->setExclusiveTouch(true);
    button->setContentMode(platform::ui::ContentMode::Center);
    button->setContentVerticalAlignment(platform::ui::ControlContentVerticalAlignment::Center);
    button->setAdjustsImageWhenHighlighted(false);
    std::weak_ptr<SPXHomeViewController> weak = selfPtr();
    button->addTarget_action_forControlEvents(
        weak, "handleButton", [weak, handler](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) ((*self).*handler)();
        },
        platform::ui::kControlEventTouchUpInside);
    pannelView_->addSubview(button);
    return button;
}

std::shared_ptr<OutlinedLabel> SPXHomeViewController::createAlphaButtonLabelWithFrame(const Rect& frame) {
    auto label = std::make_shared<OutlinedLabel>(frame);
    label->setLineBreakMode(platform::ui::LineBreakMode::CharWrapping);
    label->setBackgroundColor(Color::clear());
    label->setTextAlignment(platform::ui::TextAlignment::Center);
    label->setContentMode(platform::ui::ContentMode::Top);
    // The label overlaps the bottom of its tile; marks that a taller fallback face sets high (Thai's
    // upper marks) stay a point below the tile's edge. Text in the label's own font is not moved.
    const CGFloat overlap = std::max<CGFloat>(0, kTileSize - frame.origin.y);
    label->setFallbackInkInsets({overlap + 1, 0, 0, 0});
    return label;
}

// Lays out two columns and three rows from the margin. With a margin of 20 the right column starts
// at 120 and the rows at 0, 125 and 250, so the rows are 5 points further apart than the columns.
// The positions are relative to the panel and stay fixed; only the panel moves.
void SPXHomeViewController::setupTiles() {
    const CGFloat m = marginBetweenButton_;
    const CGFloat right = m + 100;
    const CGFloat row2 = m + 105;
    const CGFloat row3 = 2 * (m + 105);
    const Rect labelFrame{0, 97, 100, 20};

    albumButton_ = createAlphaButtonWithFrame({0, row2, kTileSize, kTileSize}, &SPXHomeViewController::handleAlbumButton);
    setupAlbumButton();
    cameraButton_ = createAlphaButtonWithFrame({right, row2, kTileSize, kTileSize}, &SPXHomeViewController::handleCameraButton);
    // The view exists only while the mark is to be shown, so an empty pointer later means that
    // there is nothing to remove.
    if (!SPXSettings::shouldHideHomeCameraButtonNewmark()) {
        cameraButtonNewmarkView_ = std::make_shared<ImageView>(Rect{0, 0, 100, 100});
        UIViewSkin::applySkin(cameraButtonNewmarkView_, SPXSkinModel::skinModelWithImageName("camera_home_camera_new"));
        cameraButton_->addSubview(cameraButtonNewmarkView_);
    }
    paintButton_ = createAlphaButtonWithFrame({0, row3, kTileSize, kTileSize}, &SPXHomeViewController::handlePaintButton);
    collageButton_ = createAlphaButtonWithFrame({right, row3, kTileSize, kTileSize}, &SPXHomeViewController::handleCollageButton);
    shopButton_ = createAlphaButtonWithFrame({0, 0, kTileSize, kTileSize}, &SPXHomeViewController::handleShopButton);
    // Needs the shop tile from the line above and must come before any call that changes its
    // picture or mark, as those use the inner views without a check.
    setupShopButton();
    campaignButton_ = createAlphaButtonWithFrame({right, 0, kTileSize, kTileSize}, &SPXHomeViewController::handleCampaignButton);
    setupCampaignButton();

    // Labels are added last so that they lie above the images inside the tiles. They reach from 97
    // to 117, partly outside the 100 point tile.
    auto addLabel = [&](const std::shared_ptr<SPXAlphaHighlightedButton>& tile, std::shared_ptr<OutlinedLabel>& label) {
        label = createAlphaButtonLabelWithFrame(labelFrame);
        tile->addSubview(label);
    };
    addLabel(albumButton_, albumButtonLabel_);
    addLabel(cameraButton_, cameraButtonLabel_);
    addLabel(paintButton_, paintButtonLabel_);
    addLabel(collageButton_, collageButtonLabel_);
    addLabel(shopButton_, shopButtonLabel_);
    addLabel(campaignButton_, campaignButtonLabel_);
}

// Puts the beauty and album icons into a clipping container of 80 by 80. An icon at x -70 ends
// exactly at the left edge and one at 100 lies beyond the right edge, so both are out of sight.
// The icons are found again by tag, not through members.
void SPXHomeViewController::setupAlbumButton() {
    auto container = std::make_shared<View>(Rect{10, 10, 80, 80});
    container->setClipsToBounds(true);
    // Lets taps fall through to the album button.
    container->setUserInteractionEnabled(false);
    auto beauty = std::make_shared<ImageView>(Rect{5, 5, 70, 70});
    beauty->setTag(kBeautyIconTag);
    auto album = std::make_shared<ImageView>(Rect{-70, 5, 70, 70});
    album->setTag(kAlbumIconTag);
    album->setAlpha(0);
    container->addSubview(beauty);
    container->addSubview(album);
    albumButton_->addSubview(container);
}

void SPXHomeViewController::setupCampaignButton() {
    // Filling both ways stretches the content over the whole tile, unlike the other tiles, which
    // centre theirs vertically. The tile starts hidden.
    campaignButton_->setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Fill);
    campaignButton_->setContentVerticalAlignment(platform::ui::ControlContentVerticalAlignment::Fill);
    campaignButton_->setHidden(true);
}

// Like the tile version, but the button becomes a child of the background view, so its frame is
// relative to that view and follows the status bar gap.
std::shared_ptr<Button> SPXHomeViewController::createSmallButton(const Rect& frame,
                                                                 void (SPXHomeViewController::*handler)()) {
    auto button = std::make_shared<Button>(frame);
    button->setExclusiveTouch(true);
    button->setShowsTouchWhenHighlighted(true);
    button->setAdjustsImageWhenHighlighted(false);
    std::weak_ptr<SPXHomeViewController> weak = selfPtr();
    button->addTarget_action_forControlEvents(
        weak, "handleButton", [weak, handler](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) ((*self).*handler)();
        },
        platform::ui::kControlEventTouchUpInside);
    backgroundImageView_->addSubview(button);
    return button;
}

void SPXHomeViewController::setupSmallButtons() {
    // The origins of this button and the next are placeholders until layoutForGap moves them to
    // the bottom right; the direct camera button keeps its place at the top left.
    settingsButton_ = createSmallButton({0, 0, kSmallButtonWidth, kSmallButtonHeight}, &SPXHomeViewController::handleSettingsButton);
    skinSettingButton_ =
        createSmallButton({0, 0, kSmallButtonWidth, kSmallButtonHeight}, &SPXHomeViewController::handleStyleSettingButton);
    directCameraButton_ =
        createSmallButton({5, 5, kSmallButtonWidth, kSmallButtonHeight}, &SPXHomeViewController::handleDirectCameraButton);
    // Despite its name, a true value means that the mark is still to be shown.
    // handleDirectCameraButton sets it to false once the camera opens.
    if (SPXSettings::isDirectCameraNewMarkChecked()) {
        auto mark = std::make_shared<ImageView>(Rect{-2, -4, 22, 22});
        mark->setTag(kDirectCameraNewmarkTag);
        mark->setImage(SPXSkinManager::classicImageWithName("stamp_banner_new.png"));
        directCameraButton_->addSubview(mark);
        directCameraNewmarkView_ = mark;
    }
}

// Can be called any number of times: the mark is created once, reused while there are new skins,
// and taken away when the list is missing or empty.
void SPXHomeViewController::setupSkinSettingsNewMark() {
    auto skins = SPXSettings::newlyAddedSkinArray();
    if (skins && !skins->empty()) {
        if (!skinSettingNewmarkImageView_) {
            skinSettingNewmarkImageView_ = std::make_shared<ImageView>(Rect{3, 3, 13, 13});
            UIViewSkin::applySkin(skinSettingNewmarkImageView_, SPXSkinModel::skinModelWithImageName("setting_icon_new"));
        }
        skinSettingButton_->addSubview(skinSettingNewmarkImageView_);
    } else if (skinSettingNewmarkImageView_) {
        skinSettingNewmarkImageView_->removeFromSuperview();
        skinSettingNewmarkImageView_.reset();
    }
}

// Starts hidden; updateSettingsNewMark decides on visibility once the notice request has answered.
void SPXHomeViewController::setupSettingsNewMark() {
    settingsNewmarkImageView_ = std::make_shared<ImageView>(Rect{3, 3, 13, 13});
    UIViewSkin::applySkin(settingsNewmarkImageView_, SPXSkinModel::skinModelWithImageName("setting_icon_new"));
    settingsNewmarkImageView_->setHidden(true);
    settingsButton_->addSubview(settingsNewmarkImageView_);
}

// ---- Layout ------------------------------------------------------------------------------------

void SPXHomeViewController::checkStatusBarChanged() {
    // After the first layout, changes are taken over only while this screen is the visible one. A
    // change missed in the meantime is picked up by the next call, as the stored gap still
    // differs.
    if (statusBarDummyGap_ != -1) {
        auto navigation = navigationController();
        auto visible = navigation ? navigation->visibleViewController() : nullptr;
        if (!std::dynamic_pointer_cast<SPXHomeViewController>(visible)) return;
    }
    const Rect bar = platform::ui::Application::sharedApplication().statusBarFrame();
    // A hidden bar has no height; it counts as a normal one, so the gap never exceeds 20.
    const CGFloat s = std::max<CGFloat>(20, std::min(bar.size.width, bar.size.height));
    // A bar of 20 gives a gap of 20, and a bar of 40 gives 20 - 20 = 0, so a taller bar moves the
    // background up.
    const CGFloat gap = 20 - (s - 20);
    if (gap == statusBarDummyGap_) return;
    statusBarDummyGap_ = gap;
    layoutForGap();
}

// Places the views that depend on the status bar gap or the screen size. It relies on
// statusBarDummyGap_ having been set by checkStatusBarChanged.
void SPXHomeViewController::layoutForGap() {
    const Rect screen = portraitBounds();
    const CGFloat W = screen.size.width;
    const CGFloat H = screen.size.height;
    const CGFloat m = marginBetweenButton_;
    backgroundImageView_->setFrame({0, statusBarDummyGap_, W, H - statusBarDummyGap_});
    // With a margin of 20 this is 2 * 25 + 314 = 364: three tiles of 100, two row gaps of 25 and
    // 14 points for the lowest label.
    const CGFloat panelHeight = 2 * (m + 5) + 314;
    // The x position centres the panel. For a width of 320 and a margin of 20 it is 3 * 120 / 8 +
    // 5 = 50, and the panel of 220 leaves 50 on the right as well. A change to the margin formula
    // in viewDidLoad has to be matched here.
    pannelView_->setFrame({3 * (W - 200) / 8 + 5, (H - panelHeight) / 2 - 5, m + 200, panelHeight});
    const CGFloat w = backgroundImageView_->frame().size.width;
    const CGFloat h = backgroundImageView_->frame().size.height;
    // Leaves 5 points to the right and bottom edges of the background. The skin button next to it
    // ends at w - 56, one point before this one starts.
    settingsButton_->setFrame({w - 55, h - 50, kSmallButtonWidth, kSmallButtonHeight});
    skinSettingButton_->setFrame({w - 106, h - 50, kSmallButtonWidth, kSmallButtonHeight});
}

// Sets the texts anew on each appearance. The campaign label gets its clipping and font with the
// others, but no text here.
void SPXHomeViewController::updateMenuText() {
    cameraButtonLabel_->setText(SPXLocalizedString("Home Camera"));
    albumButtonLabel_->setText(SPXLocalizedString("Home Album"));
    paintButtonLabel_->setText(SPXLocalizedString("Home Draw"));
    collageButtonLabel_->setText(SPXLocalizedString("home_collage"));
    shopButtonLabel_->setText(SPXLocalizedString("Home Shop"));
    for (const auto& label : {cameraButtonLabel_, albumButtonLabel_, paintButtonLabel_, collageButtonLabel_,
                              shopButtonLabel_, campaignButtonLabel_})
        label->setClipsToBounds(true);
}

// ---- Theme -------------------------------------------------------------------------------------

void SPXHomeViewController::reloadHomeSkin() {
    // Has to come first, because isViewDark below judges the view with its current picture.
    reloadBackgroundView();
    bool isDark = false;
    // A stored 1 means dark and -1 means undecided, in which case the background itself is
    // examined; other values count as light.
    const std::int64_t stored = SPXSkinSettingViewController::getSkinSettingHomeBackgroundIsDark();
    if (stored == 1) isDark = true;
    else if (stored == -1) isDark = SPXSkinSettingViewController::isViewDark(backgroundImageView_);
    // Set before applyHomeThemeModel, since updateShopButton, which that method calls, reads this
    // member and not the argument.
    currentThemeModel_ = SPXHomeThemeModel::homeThemeModel();
    // Settles the text colour for the background, so it must run before the colours are copied to
    // the labels.
    currentThemeModel_->updateMenuTextColorAndSubMenuWithBackgroundIsDark(isDark);
    applyHomeThemeModel(currentThemeModel_);
}

void SPXHomeViewController::reloadBackgroundView() {
    UIViewSkin::applySkin(backgroundImageView_, SPXSkinModel::skinModelWithColorKey(30));
    // With this index the home screen has no picture, and only the skin colour applied above
    // remains.
    if (SPXSkinSettingViewController::getSkinSettingHomeBackgroundIndex() == -3) {
        backgroundImageView_->setImage(nullptr);
        return;
    }
    // If the file cannot be read, no new picture is set and the view keeps what it had.
    if (auto picture = platform::graphics::Image::imageWithContentsOfFile(SPXUtility::homeBackgroundFilteredImageFullPath()))
        backgroundImageView_->setImage(picture);
}

// Copies the model's images, font and text colour to the views, all of which must exist. The
// campaign tile takes only the font and colour for its label.
void SPXHomeViewController::applyHomeThemeModel(const std::shared_ptr<SPXHomeThemeModel>& model) {
    using platform::ui::kControlStateHighlighted;
    using platform::ui::kControlStateNormal;
    directCameraButton_->setImage_forState(model->directCameraButtonNormal, kControlStateNormal);
    directCameraButton_->setImage_forState(model->directCameraButtonHighlighted, kControlStateHighlighted);
    skinSettingButton_->setImage_forState(model->styleSettingButtonNormal, kControlStateNormal);
    skinSettingButton_->setImage_forState(model->styleSettingButtonHighlighted, kControlStateHighlighted);
    settingsButton_->setImage_forState(model->settingsButtonNormal, kControlStateNormal);
    settingsButton_->setImage_forState(model->settingsButtonHighlighted, kControlStateHighlighted);
    cameraButton_->setBackgroundImage_forState(model->cameraButtonBackgroundNormal, kControlStateNormal);
    cameraButton_->setImage_forState(model->cameraButtonNormal, kControlStateNormal);
    paintButton_->setBackgroundImage_forState(model->paintButtonBackgroundNormal, kControlStateNormal);
    paintButton_->setImage_forState(model->paintButtonNormal, kControlStateNormal);
    collageButton_->setBackgroundImage_forState(model->collageButtonBackgroundNormal, kControlStateNormal);
    collageButton_->setImage_forState(model->collageButtonNormal, kControlStateNormal);
    albumButton_->setBackgroundImage_forState(model->albumButtonBackgroundNormal, kControlStateNormal);
    // The album tile has a themed background but no image of its own; its two icons sit in the
    // container and are looked up by tag.
    if (auto beauty = std::dynamic_pointer_cast<ImageView>(albumButton_->viewWithTag(kBeautyIconTag)))
        beauty->setImage(model->beautyButtonNormal);
    if (auto album = std::dynamic_pointer_cast<ImageView>(albumButton_->viewWithTag(kAlbumIconTag)))
        album->setImage(model->albumButtonNormal);
    // The shop tile cannot simply take images from the model, because its look also depends on the
    // goods results and the picture URL.
    updateShopButton();
    for (const auto& label : {cameraButtonLabel_, albumButtonLabel_, paintButtonLabel_, collageButtonLabel_,
                              shopButtonLabel_, campaignButtonLabel_}) {
        label->setFont(model->textFont);
        label->setTextColor(model->textColor);
    }
}

// ---- Taps --------------------------------------------------------------------------------------

void SPXHomeViewController::countClick(const char* action, const std::optional<std::string>& documentId) {
    if (documentId) TapsyTracker::didClickWithAreaId_action_documentId(kAreaId, action, documentId);
    else TapsyTracker::didClickWithAreaId_action(kAreaId, action);
}

// The common way out of the screen: counts the tap, stops both animations and returns the
// delegate. The first two steps happen even without a delegate, so callers have to test the result
// before using it.
std::shared_ptr<SPXHomeViewControllerDelegate> SPXHomeViewController::leaveHome(
    const char* action, const std::optional<std::string>& documentId) {
    countClick(action, documentId);
    stopNewmarkAnimation(false);
    return delegate();
}

// Chooses the text by whether a camera is supported: the privacy message if it is, the
// restrictions message if not.
void SPXHomeViewController::showCameraAccessAlert() {
    const char* key = SPXUtility::isCameraSupport() ? "privacy_camera_off_alert" : "restrictions_camera_off_alert";
    SPXCustomAlertView::init()->showMessage_withButtonText_action_animated(SPXLocalizedString(key),
                                                                          SPXLocalizedString("OK"), nullptr, true);
}

void SPXHomeViewController::handleCameraButton() {
    // The mark disappears with the first tap, whatever the camera permission turns out to be, and
    // the setting keeps it from being created again.
    if (cameraButtonNewmarkView_) {
        cameraButtonNewmarkView_->removeFromSuperview();
        cameraButtonNewmarkView_.reset();
    }
    SPXSettings::setShouldHideHomeCameraButtonNewmark_isSync(true, true);
    auto& application = platform::ui::Application::sharedApplication();
    // Touches are blocked while the permission is queried and the camera opens. Each path below
    // must end this exactly once, or the app would stay deaf to touches.
    application.beginIgnoringInteractionEvents();
    const long status = SPXUtility::cameraAuthStatusWithRequest();
    if (status == 3) {
        if (auto d = leaveHome("camera")) d->homeViewControllerDidTapCamera(this);
        // Keeps touches blocked for a quarter of a second while the next screen comes in. The
        // block captures nothing, so it runs even if this screen has been destroyed by then.
        platform::dispatch::DispatchQueue::main()->after(
            0.25, [] { platform::ui::Application::sharedApplication().endIgnoringInteractionEvents(); });
        return;
    }
    application.endIgnoringInteractionEvents();
    // Only 1 and 2 bring up the alert; with other values here the tap ends without a message.
    if (status == 1 || status == 2) showCameraAccessAlert();
}

// Unlike the camera tile, it counts the tap and clears its new mark only when the permission
// status is 3, so a refused attempt leaves the mark in place.
void SPXHomeViewController::handleDirectCameraButton() {
    const long status = SPXUtility::cameraAuthStatusWithRequest();
    if (status == 1 || status == 2) {
        showCameraAccessAlert();
        return;
    }
    if (status != 3) return;
    countClick("gotocamera");
    stopNewmarkAnimation(false);
    if (SPXSettings::isDirectCameraNewMarkChecked()) {
        if (directCameraNewmarkView_) {
            directCameraNewmarkView_->removeFromSuperview();
            directCameraNewmarkView_.reset();
        }
        SPXSettings::setDirectCameraNewMarkChecked_isSync(false, true);
    }
    if (auto d = delegate()) d->homeViewControllerDidTapDirectCamera(this);
}

void SPXHomeViewController::handleAlbumButton() {
    if (auto d = leaveHome("gallery")) d->homeViewControllerDidTapAlbum(this);
}

void SPXHomeViewController::handlePaintButton() {
    if (auto d = leaveHome("paint")) d->homeViewControllerDidTapDraw(this);
}

void SPXHomeViewController::handleCollageButton() {
    if (auto d = leaveHome("collagecollage")) d->homeViewControllerDidTapCollage(this);
}

void SPXHomeViewController::handleShopButton() {
    // Read once, so that the counted goods and the page that opens agree even if a background
    // check changes the result in between.
    const bool stampGoods = shopResults_->stampGoods;
    if (auto d = leaveHome("shop", std::string(stampGoods ? "stamp" : "frame")))
        d->homeViewControllerDidTapShop_animated_stampGoods(this, true, stampGoods);
}

void SPXHomeViewController::handleSettingsButton() {
    if (auto d = leaveHome("homesetting")) d->homeViewControllerDidTapSettings(this);
}

void SPXHomeViewController::handleStyleSettingButton() {
    if (auto d = leaveHome("themesetting")) d->homeViewControllerDidTapStyleSetting(this);
}

void SPXHomeViewController::swipeCamera() {
    if (auto d = leaveHome("flicktocamera")) d->homeViewControllerDidTapCamera(this);
}

// Sets no condition of its own; what holds the pan back is the requirement that both swipes fail
// first.
bool SPXHomeViewController::gestureController_shouldBeginGesture(KXGestureController&, platform::ui::PanGestureRecognizer&) {
    return true;
}

// Opens the same album as a tap on the tile but is counted under its own action name.
void SPXHomeViewController::gestureControllerDidSelectGallery() {
    if (auto d = leaveHome("flicktoalbum")) d->homeViewControllerDidTapAlbum(this);
}

// Runs synchronously and leaves each listed control enabled, whatever its state was before. The
// skin button is not in the list.
void SPXHomeViewController::checkCameraButtonEnableThread() {
    for (const auto& control : std::initializer_list<std::shared_ptr<View>>{
             cameraButton_, albumButton_, paintButton_, collageButton_, shopButton_, campaignButton_, settingsButton_,
             directCameraButton_}) {
        control->setUserInteractionEnabled(false);
        control->setUserInteractionEnabled(true);
    }
}

// ---- Pending push ------------------------------------------------------------------------------

void SPXHomeViewController::didReceiveBecomeActiveNotification() {
    auto app = AppDelegate::shared();
    if (!app || !app->isPurchaseStampPush()) return;
    app->setIsPurchaseStampPush(false);
    auto router = std::dynamic_pointer_cast<SPXNavigationController>(navigationController());
    // If the router is missing or does not allow it at the moment, the push is dropped together
    // with its URL, which would otherwise be left for a later push.
    if (!router || !router->isEnableEditingStatus()) {
        app->setCategoryPushUrl(std::nullopt);
        return;
    }
    // The URL is copied into a local before the stored one is cleared, so it is still valid for
    // the router.
    if (auto url = app->categoryPushUrl()) {
        app->setCategoryPushUrl(std::nullopt);
        router->handlePresentViewController(*url);
        return;
    }
    // Without a URL the push opens the stamp goods, without animation and regardless of the last
    // check results.
    if (auto d = delegate()) d->homeViewControllerDidTapShop_animated_stampGoods(this, false, true);
}

// ---- Home design callbacks ---------------------------------------------------------------------

void SPXHomeViewController::skinSettingViewController_willCloseMenuView(SPXSkinSettingViewController*,
                                                                        bool changed) {
    // Redraws while the settings screen is still closing, so the new look is in place when the
    // home screen comes into view.
    if (changed) reloadHomeSkin();
}

void SPXHomeViewController::skinSettingViewController_didCloseMenuView(SPXSkinSettingViewController*, bool) {
    // The status bar follows the pop and takes the colour of the skin's navigation bar, or black
    // if the skin has none.
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
    UIApplicationSPXAdditions::setStatusBarHidden_baseBackgroundColor(
        false, SPXSkinManager::getCommonNavigationTitleBarBackgroundColor().value_or(Color::black()));
}

// ---- Settings new mark and tooltip -------------------------------------------------------------

void SPXHomeViewController::updateSettingsNewMark() {
    auto manager = QBNoticeManager::sharedManager();
    if (!manager) return;
    // The language has to be set before the request below is made.
    manager->setLanguage(SPXSettings::getQBLanguageCode());
    std::weak_ptr<SPXHomeViewController> weak = selfPtr();
    manager->noticeWithRemote_completion_exception(
        true,
        [weak](const QBNoticeManager::NoticeList&, const std::shared_ptr<QBAppInfo>&, std::optional<std::int64_t> newCount) {
            auto self = weak.lock();
            if (!self || !self->delegate()) return;
            // A missing count is treated as 0, so the local setting alone decides then, as it does
            // when the request fails.
            const bool due = newCount.value_or(0) > 0 || SPXSettings::isSharePageEnablerNewMarkEnabled();
            self->settingsNewmarkImageView_->setHidden(!due);
        },
        [weak](const QBError&) {
            auto self = weak.lock();
            if (!self || !self->delegate()) return;
            self->settingsNewmarkImageView_->setHidden(!SPXSettings::isSharePageEnablerNewMarkEnabled());
        });
}

// Each appearance starts the delay again, and leaving the screen cancels it, so a short visit
// shows no tooltip.
void SPXHomeViewController::scheduleTooltip() {
    cancel(tooltipTimer_);
    tooltipTimer_ = after(selfPtr(), kTooltipDelay, [](SPXHomeViewController& home) { home.showHomeSettingSmartTooltip(); });
}

void SPXHomeViewController::showHomeSettingSmartTooltip() {
    // Comes before the availability test, so it runs each time the timer fires, even if no tooltip
    // is shown.
    SPXTooltipManager::setSmartTooltipHomeSettingCount();
    if (!SPXTooltipManager::isAvailableSmartTooltipHomeSetting()) return;
    // Other tooltips are taken down first, both the shared one and an earlier one of this kind, so
    // that they do not pile up.
    if (auto common = SPXCommonTooltip::sharedObject()) common->dismissTooltip();
    removeHomeSettingSmartTooltip();
    auto tooltip = std::make_shared<SPXSmartTooltip>();
    tooltip->initWithTooltipType_withDeviceOrientation(kHomeDesignTooltipType, 1);
    tooltip->setDelegate(std::static_pointer_cast<SPXSmartTooltipDelegate>(selfPtr()));
    tooltip->show(view());
}

// Finds tooltips by their type among the direct subviews, so the screen needs no member for them
// and calling this with none on show is harmless.
void SPXHomeViewController::removeHomeSettingSmartTooltip() {
    for (const auto& subview : view()->subviews())
        if (auto tooltip = std::dynamic_pointer_cast<SPXSmartTooltip>(subview)) tooltip->removeSmartTooltip();
}

// Leads to the same place as the skin button, but is not counted as a click here. Tooltips of
// other types are ignored.
void SPXHomeViewController::smartTooltipDidTapIcon(std::int32_t tooltipType) {
    if (tooltipType != kHomeDesignTooltipType) return;
    removeHomeSettingSmartTooltip();
    if (auto d = delegate()) d->homeViewControllerDidTapStyleSetting(this);
}

// Closing the tooltip turns it off through the tooltip manager; tapping its icon does not.
void SPXHomeViewController::smartTooltipDidTapClose(std::int32_t tooltipType) {
    if (tooltipType == kHomeDesignTooltipType) SPXTooltipManager::setDisableSmartTooltipHomeSetting();
}

// ---- Sparkle -----------------------------------------------------------------------------------

std::vector<SPXHomeViewController::ImagePtr> SPXHomeViewController::getAnimationImages() {
    std::vector<ImagePtr> frames;
    for (int i = 1; i <= 17; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "home/home_ani_%02d.png", i <= 15 ? i : 0);
        if (auto image = SPXSkinManager::classicImageWithName(std::string(name))) frames.push_back(image);
    }
    return frames;
}

void SPXHomeViewController::startNewmarkAnimation() {
    // The lock must be recursive, as stopNewmarkAnimation takes it again on the next line.
    std::lock_guard<std::recursive_mutex> lock(newmarkAnimationLock_);
    // Removes an earlier view and timer, so a second start does not leave two sparkles running.
    // The album alternation stops with it.
    stopNewmarkAnimation(false);
    newmarkAnimationView_ = std::make_shared<ImageView>(Rect{0, 0, 100, 100});
    // The still image that stays visible between two runs of the animation.
    newmarkAnimationView_->setImage(SPXSkinManager::classicImageWithName("home/home_ani_00.png"));
    newmarkAnimationView_->setAnimationImages(getAnimationImages());
    newmarkAnimationView_->setAnimationDuration(0.5);
    newmarkAnimationView_->setAnimationRepeatCount(1);
    newmarkAnimationView_->setUserInteractionEnabled(false);
    newmarkAnimationView_->setHidden(true);
    pannelView_->addSubview(newmarkAnimationView_);
    // The sparkle was just added on top of the panel and would cover the shop's new mark without
    // this.
    if (shopNewmarkImageView_) pannelView_->bringSubviewToFront(shopNewmarkImageView_);
    // The sparkle and the tiles share the panel as parent, so their centres can be copied and
    // compared directly. The view stays hidden until it has been moved.
    newmarkAnimationView_->setCenter(shopButton_->center());
    newmarkAnimationView_->setHidden(false);
    newmarkAnimationView_->startAnimating();
    newmarkAnimationTimer_ = after(
        selfPtr(), kSparkleInterval, [](SPXHomeViewController& home) { home.startNewmarkAnimationByTimer(); }, true);
}

// Moves the sparkle between the shop and camera tiles and plays it once at each stop. The
// animation repeats only once, so each tick has to start it again.
void SPXHomeViewController::startNewmarkAnimationByTimer() {
    std::lock_guard<std::recursive_mutex> lock(newmarkAnimationLock_);
    if (!newmarkAnimationView_) return;
    newmarkAnimationView_->stopAnimating();
    // An exact comparison works because the centre was copied from the tile. Anywhere other than
    // the shop, the sparkle goes to the shop next.
    const bool onShop = newmarkAnimationView_->center() == shopButton_->center();
    newmarkAnimationView_->setCenter(onShop ? cameraButton_->center() : shopButton_->center());
    newmarkAnimationView_->setHidden(false);
    newmarkAnimationView_->startAnimating();
}

// Can be called when nothing is running, which happens regularly: leaveHome stops the animations
// and viewWillDisappear does so again. It ends the album alternation as well as the sparkle.
void SPXHomeViewController::stopNewmarkAnimation(bool) {
    {
        std::lock_guard<std::recursive_mutex> lock(newmarkAnimationLock_);
        cancel(newmarkAnimationTimer_);
        if (newmarkAnimationView_) {
            newmarkAnimationView_->stopAnimating();
            newmarkAnimationView_->removeFromSuperview();
            newmarkAnimationView_.reset();
        }
    }
    stopAlbumButtonChangeAnimation();
}

// ---- Album icon alternation --------------------------------------------------------------------

void SPXHomeViewController::placeAlbumIcons() {
    auto beauty = albumButton_->viewWithTag(kBeautyIconTag);
    auto album = albumButton_->viewWithTag(kAlbumIconTag);
    if (!beauty || !album) return;
    const bool used = SPXSettings::isUnifiedBeautyUsed();
    auto& shown = used ? album : beauty;
    auto& waiting = used ? beauty : album;
    shown->setFrame({5, 5, 70, 70});
    shown->setAlpha(1);
    waiting->setFrame({-70, 5, 70, 70});
    waiting->setAlpha(0);
}

// Makes the first change at once and then repeats it at the interval. The flag says that the
// beauty icon is showing, which matches placeAlbumIcons because viewDidAppear schedules this only
// while beauty is unused.
void SPXHomeViewController::startAlbumButtonChangeAnimation() {
    cancel(albumChangeStartTimer_);
    isAlbumButtonBeauty_ = true;
    albumButtonChangeAnimationBlock();
    cancel(albumChangeAnimationTimer_);
    albumChangeAnimationTimer_ = after(
        selfPtr(), kAlbumChangeInterval, [](SPXHomeViewController& home) { home.albumButtonChangeAnimationBlock(); },
        true);
}

// Each call slides the icons to the right by one step: the waiting one from -70 to 5, the visible
// one from 5 to 100. The completion then moves the departed icon back to -70, where it waits for
// its next turn, so the interval must be longer than the slide.
void SPXHomeViewController::albumButtonChangeAnimationBlock() {
    auto beauty = albumButton_->viewWithTag(kBeautyIconTag);
    auto album = albumButton_->viewWithTag(kAlbumIconTag);
    if (!beauty || !album) return;
    const bool bringAlbum = isAlbumButtonBeauty_;
    // Held by value in the animation blocks, so both icons stay alive until the slide has ended.
    auto entering = bringAlbum ? album : beauty;
    auto leaving = bringAlbum ? beauty : album;
    View::animateWithDuration_animations_completion(
        kAlbumChangeDuration,
        [entering, leaving] {
            entering->setFrame({5, 5, 70, 70});
            entering->setAlpha(1);
            leaving->setFrame({100, 5, 70, 70});
            leaving->setAlpha(0);
        },
        [leaving](bool) { leaving->setFrame({-70, 5, 70, 70}); });
    // Flipped as soon as the slide begins, so the next tick brings the other icon without
    // depending on the completion.
    isAlbumButtonBeauty_ = !isAlbumButtonBeauty_;
}

// Only prevents further changes. A slide that has begun runs to its end, and the next
// viewWillAppear puts the icons back in place.
void SPXHomeViewController::stopAlbumButtonChangeAnimation() {
    cancel(albumChangeStartTimer_);
    cancel(albumChangeAnimationTimer_);
}
