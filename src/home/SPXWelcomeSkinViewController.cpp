/*
 * Runs a first-start flow on one screen: an optional intro page with a start button and legal
 * links, then a chooser in which the user swipes through skins shown on a drawn phone and confirms
 * one. viewDidLoad builds the chooser and, on a first welcome, hides it and lays the intro over
 * it; viewDidAppear starts the animation of the stage on show, and closing the intro ends in the
 * chooser's own entry animation. The preview carousel leads: its scrolling moves the row of dots,
 * and its current item colours the select button. Loading a preview changes the application's
 * current skin, so the commit sets the chosen skin again before it reads any colour. Layout runs
 * in a chain, each piece placed from the frames of earlier ones, so the building order matters.
 */
#include "home/SPXWelcomeSkinViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/NSURLSPXAdditions.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIImageSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "home/SPXSkinSampleCameraView.h"
#include "home/SPXSkinSettingViewController.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/Timer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/ImageContext.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/SPXSkinStyleModel.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXAlphaHighlightedButton.h"
#include "ui/SPXColorButton.h"
#include "ui/SPXCustomAlertView.h"

using platform::graphics::AffineTransform;
using platform::graphics::Point;
using platform::graphics::CGFloat;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::CarouselView;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::View;

namespace {

// Both tags can be 1 because a panel is looked up in a preview item and a dot in a dot item, two
// separate view trees.
constexpr std::int64_t kPanelTag = 1;
constexpr std::int64_t kDotTag = 1;

Rect screenBounds() { return SPXUtility::screenBoundsFixedToPortraitOrientation(); }

// A pad takes its own fixed sizes; every other device (one that gives no idiom too) the phone's.
bool isPad() { return platform::ui::Screen::userInterfaceIdiom() == platform::ui::UserInterfaceIdiom::Pad; }

// Carousel positions are order indexes, not skin types. Previews, dots, button colours and the
// stored choice all convert here, so one index means the same skin in each of them.
std::uint32_t skinAt(std::size_t index) {
    return SPXSkinStyleModel::skinTypeWithOrderIndex(static_cast<std::int64_t>(index));
}

// Reads a colour of the given skin without switching the current one. Dots and button need this,
// as they show skins other than the current one. A colour that can't be found becomes white.
Color skinColor(std::uint32_t skinType, std::uint32_t key) {
    return SPXSkinManager::getColorWithSkinModel_skinStyleModel(SPXSkinModel::skinModelWithColorKey(key),
                                                                SPXSkinStyleModel::skinStyleModelWithSkinType(skinType))
        .value_or(Color::whiteColor());
}

// The result can be null; init and setupPhoneBody test it before they use the picture.
std::shared_ptr<platform::graphics::Image> classic(const char* name) {
    return SPXSkinManager::noCacheClassicImageWithName(std::string(name));
}

// A plain picture in the current skin's colour 30 (standing in for a missing preview photo).
std::shared_ptr<platform::graphics::Image> plainPicture() {
    // A small bitmap is enough because a flat colour looks the same at any scale. The picture is
    // taken from the scope before the scope ends.
    platform::graphics::ImageContextScope scope({64, 96}, true, 1);
    scope.context()->setFillColor(SPXSkinManager::colorFromColorKey(30).value_or(Color::whiteColor()));
    scope.context()->fillRect({0, 0, 64, 96});
    return scope.image();
}

}  // namespace

// lowerViewFrame must be set before this call, since setupFrame derives the vertical position from
// it.
void SPXWelcomeSkinPageIndicator::setup() {
    setBackgroundColor(Color::clear());
    setupFrame();
}

// Works from lowerViewFrame and the screen, not from the indicator's present frame, so calling it
// again puts a shifted indicator back in its place.
void SPXWelcomeSkinPageIndicator::setupFrame() {
    const Rect screen = screenBounds();
    const CGFloat width = static_cast<CGFloat>(visibleItems) * 12;
    // Each visible item gets 12 points, the width of a dot item. On a 320 x 568 phone the button's
    // top is at 504, so the indicator's top is 504 - 15 - 10 = 479.
    setFrame({(screen.size.width - width) / 2, lowerViewFrame.origin.y - screen.size.height * 15 / 568 - 10, width, 10});
}

SPXWelcomeSkinViewController::SPXWelcomeSkinViewController() = default;

// Comes before viewDidLoad, which checks the photos gathered here. The status bar hidden here
// comes back in didTapSelectButton.
void SPXWelcomeSkinViewController::init() {
    platform::ui::Application::sharedApplication().setStatusBarHidden(true);
    for (int i = 1; i <= 3; ++i) {
        char name[40];
        // The longest result, such as welcome_phone_pic_01.jpg, has 24 characters and fits the
        // buffer with its terminator.
        std::snprintf(name, sizeof name, "welcome_phone_pic_0%d.jpg", i);
        // A photo that fails to load is left out, so a size other than 3 tells viewDidLoad that
        // the set is incomplete.
        if (auto photo = classic(name)) sampleBackgroundImages_.push_back(photo);
    }
}

// The timer blocks hold the controller weakly, so a late firing would do nothing, but a repeating
// timer would go on firing until it is invalidated. The preview carousel is detached so that it
// stops calling back should something else still hold it.
SPXWelcomeSkinViewController::~SPXWelcomeSkinViewController() {
    for (auto* timer : {&backgroundImageTimer_, &photoCycleStartTimer_})
        if (*timer) (*timer)->invalidate();
    if (skinPreviewCarousel_) {
        skinPreviewCarousel_->setDataSource({});
        skinPreviewCarousel_->setDelegate({});
    }
}

// Gives null unless the full set of three is there. setupPhoneBody then uses a plain picture, and
// previewItem leaves the preview's picture as it is. With the full set, index 7 gives photo 7 % 3
// = 1.
std::shared_ptr<platform::graphics::Image> SPXWelcomeSkinViewController::samplePhoto(std::size_t index) const {
    if (sampleBackgroundImages_.size() == 3) return sampleBackgroundImages_[index % 3];
    return nullptr;
}

// The controller must already be owned by a shared_ptr, because shared_from_this() is used here
// and in the setup methods. Placement goes from the top down to the subtitle, then from the bottom
// up to the indicator, and the phone takes the height left between them.
void SPXWelcomeSkinViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    const Rect screen = screenBounds();
    const CGFloat W = screen.size.width, H = screen.size.height;
    view()->setFrame(screen);
    view()->setBackgroundColor(Color::black());
    // One missing photo drops the others too: samplePhoto picks by index % 3 and has no use for a
    // partial set.
    if (sampleBackgroundImages_.size() != 3) {
        platform::foundation::log("SPXWelcomeSkinViewController: a preview photo is missing; the previews show plain pictures");
        sampleBackgroundImages_.clear();
    }

    // Backdrop: the first welcome photo. The three are decoded at once: the first screen of a
    // fresh install waits for them.
    std::vector<std::string> backgroundPaths;
    // Pictures without a path are skipped here and undecodable ones below, so the array may hold
    // fewer than three, or none. The photo cycle therefore goes by its real size.
    for (const char* name : {"welcome_img_bg_01", "welcome_img_bg_02", "welcome_img_bg_03"}) {
        auto path = platform::foundation::Bundle::mainBundle()->pathForResource(std::string("classic.bundle/") + name, "jpg");
        if (path) backgroundPaths.push_back(*path);
    }
    for (auto& photo : platform::graphics::Image::imagesWithContentsOfFiles(backgroundPaths))
        if (photo) backgroundImageArray_.push_back(std::move(photo));
    backgroundImageView_ = std::make_shared<ImageView>(screen);
    backgroundImageView_->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
    backgroundImageView_->setClipsToBounds(true);
    if (!backgroundImageArray_.empty()) backgroundImageView_->setImage(backgroundImageArray_.front());
    view()->addSubview(backgroundImageView_);

    // This is the logo's place in the chooser. On a first welcome setupWelcomeView moves it to the
    // intro's place, and closing the intro brings it back here.
    logoImageView_ = std::make_shared<ImageView>(skinSelectLogoFrame());
    logoImageView_->setImage(classic("welcome_img_logo02"));
    view()->addSubview(logoImageView_);

    mainTitleLabel_ = std::make_shared<Label>();
    mainTitleLabel_->setText(SPXLocalizedString("welcome_skin_title"));
    mainTitleLabel_->setTextColor(Color::whiteColor());
    mainTitleLabel_->setTextAlignment(platform::ui::TextAlignment::Center);
    // The size grows with the width up to a cap: 13 points at a width of 320, about 15.2 at 375,
    // and 20 from roughly 492 upwards.
    mainTitleLabel_->setFont(platform::graphics::Font::systemFontOfSize(std::min(W * 13 / 320, 20.0f)));
    // Sizing comes before placing, as the centring below uses the measured width.
    mainTitleLabel_->sizeToFit();
    mainTitleLabel_->setFrame({(W - mainTitleLabel_->frame().size.width) / 2, logoImageView_->frame().maxY() + H * 18 / 568,
                               mainTitleLabel_->frame().size.width, mainTitleLabel_->frame().size.height});
    view()->addSubview(mainTitleLabel_);

    subTitleLabel_ = std::make_shared<Label>();
    subTitleLabel_->setText(SPXLocalizedString("welcome_skin_description"));
    subTitleLabel_->setTextColor(UIColorSPXAdditions::colorWithRGB(0x7FB4C6));
    subTitleLabel_->setFont(platform::graphics::Font::systemFontOfSize(std::min(W * 12 / 320, 15.0f)));
    subTitleLabel_->setNumberOfLines(2);
    subTitleLabel_->setLineBreakMode(platform::ui::LineBreakMode::CharWrapping);
    subTitleLabel_->setTextAlignment(platform::ui::TextAlignment::Center);
    // The height of 1000 leaves the two-line limit to decide the height. At a width of 320 the
    // text may be 290 wide, which leaves the same 15-point margin that the std::max below sets as
    // the minimum.
    const Rect text = subTitleLabel_->textRectForBounds_limitedToNumberOfLines({0, 0, W * 290 / 320, 1000}, 2);
    subTitleLabel_->setFrame({std::max(W * 15 / 320, (W - text.size.width) / 2), mainTitleLabel_->frame().maxY() + 3,
                              text.size.width, text.size.height});
    view()->addSubview(subTitleLabel_);

    // The button comes before the indicator, whose place is derived from the button's frame.
    setupSelectButton();

    pageIndicator_ = std::make_shared<SPXWelcomeSkinPageIndicator>();
    pageIndicator_->lowerViewFrame = selectButton_->frame();
    pageIndicator_->setup();
    view()->addSubview(pageIndicator_);

    pageIndicatorCarousel_ = std::make_shared<CarouselView>(pageIndicator_->frame());
    // The dots take no touches; they move when carouselDidScroll copies the preview carousel's
    // offset to them.
    pageIndicatorCarousel_->setUserInteractionEnabled(false);
    pageIndicatorCarousel_->setClipsToBounds(true);
    view()->addSubview(pageIndicatorCarousel_);
    // The dots were added after the indicator and would cover it. Its clear background lets them
    // show through from below.
    view()->bringSubviewToFront(pageIndicator_);

    // Needs the subtitle's frame for the upper edge and the indicator's frame for the lower one,
    // so both must be final by now.
    setupPhoneBody(subTitleLabel_->frame().maxY() + H * 25 / 568);

    // As wide as the screen and as high as the phone, and centred on it, so neighbouring skins
    // pass to the left and right of the phone body.
    skinPreviewCarousel_ = std::make_shared<CarouselView>(Rect{0, 0, W, phoneBodyHeight_});
    skinPreviewCarousel_->setCenter(phoneBodyImageView_->center());
    skinPreviewCarousel_->setUserInteractionEnabled(true);
    skinPreviewCarousel_->setDecelerationRate(0.6);
    skinPreviewCarousel_->setScrollSpeed(0.5);
    view()->addSubview(skinPreviewCarousel_);

    // Data sources are connected late on purpose: previewItem reads previews_, the phone's sizes
    // and selectButton_, and dotItem's carousel asks for pageIndicator_->visibleItems, so all of
    // these must exist before items are requested.
    auto self = std::dynamic_pointer_cast<SPXWelcomeSkinViewController>(shared_from_this());
    pageIndicatorCarousel_->setDelegate(std::static_pointer_cast<platform::ui::CarouselDelegate>(self));
    pageIndicatorCarousel_->setDataSource(std::static_pointer_cast<platform::ui::CarouselDataSource>(self));
    skinPreviewCarousel_->setDelegate(std::static_pointer_cast<platform::ui::CarouselDelegate>(self));
    skinPreviewCarousel_->setDataSource(std::static_pointer_cast<platform::ui::CarouselDataSource>(self));
    // Starting away from item 0 gives startSkinSelectAnimation a distance to scroll when it brings
    // the first skin in.
    skinPreviewCarousel_->setCurrentItemIndex(kStartItem);

    if (SPXSettings::isFirstWelcome()) {
        // The chooser is built but made transparent, because didTapWelcomeCloseButton reads its
        // frames and then fades it in. The logo is not in the list, as both pages show it.
        for (const auto& chooserView : std::initializer_list<std::shared_ptr<View>>{
                 mainTitleLabel_, subTitleLabel_, selectButton_, pageIndicator_, pageIndicatorCarousel_,
                 phoneBodyImageView_, skinPreviewCarousel_})
            chooserView->setAlpha(0);
        setupWelcomeView();
    }
}

// Keeps the proportion 303 : 56. On a 320 x 568 phone the height is 28, the width 151.5, the left
// edge 84.25 and the top 36; a pad gets 303 x 56 at 60. Also the logo's target when the intro
// closes.
Rect SPXWelcomeSkinViewController::skinSelectLogoFrame() const {
    const Rect screen = screenBounds();
    const CGFloat height = isPad() ? 56 : 28, width = height * 303 / 56;
    const CGFloat top = isPad() ? 60 : screen.size.height * 36 / 568;
    return {(screen.size.width - width) / 2, top, width, height};
}

// On a 320 x 568 phone this gives 205 x 36 at (57.5, 504). On a 768 x 1024 pad both upper limits
// apply: 246 x 46 with its top at 1024 - 73 - 46 = 905. The closing of the intro uses it again as
// the button's start and end position.
Rect SPXWelcomeSkinViewController::skinSelectButtonFrame() const {
    const Rect screen = screenBounds();
    const CGFloat W = screen.size.width, H = screen.size.height;
    const CGFloat width = std::min(W * 205 / 320, 246.0f);
    const CGFloat height = std::clamp(H * 36 / 568, 36.0f, 46.0f);
    const CGFloat bottomGap = isPad() ? 73 : H * 28 / 568;
    return {(W - width) / 2, H - bottomGap - height, width, height};
}

void SPXWelcomeSkinViewController::setupSelectButton() {
    const CGFloat W = screenBounds().size.width;
    selectButton_ = std::make_shared<SPXAlphaHighlightedButton>(skinSelectButtonFrame());
    selectButton_->setBackgroundColor(Color::rgb(0.83f, 0.83f, 0.83f));
    // Faint and disabled until startSkinSelectAnimation brings the first skin in, so nothing can
    // be confirmed before that.
    selectButton_->setAlpha(0.1f);
    selectButton_->setEnabled(false);
    selectButton_->setAdjustsImageWhenHighlighted(false);
    // This grey pressed look lasts until carouselCurrentItemIndexDidChange replaces it with the
    // current skin's fill.
    selectButton_->setBackgroundImage_forState(
        UIImageSPXAdditions::colorSquareImage(UIColorSPXAdditions::colorWithRGB(0xEAEAEA))
            ->resizableImageWithCapInsets({0.5f, 0.5f, 0.5f, 0.5f}),
        platform::ui::kControlStateHighlighted);
    // Rounding relies on the clipping set next; without it the background pictures would keep
    // square corners.
    selectButton_->layer()->setCornerRadius(2);
    selectButton_->setClipsToBounds(true);
    selectButton_->setTitle_forState(SPXLocalizedString("welcome_skin_select_button"), platform::ui::kControlStateNormal);
    selectButton_->setTitleColor_forState(Color::whiteColor(), platform::ui::kControlStateNormal);
    selectButton_->titleLabel()->setFont(platform::graphics::Font::boldSystemFontOfSize(std::min(W * 15 / 320, 18.0f)));
    // Held weakly because the controller owns the button, and a strong capture in the button's
    // action would keep both alive for good.
    std::weak_ptr<SPXWelcomeSkinViewController> weak =
        std::dynamic_pointer_cast<SPXWelcomeSkinViewController>(shared_from_this());
    selectButton_->addTarget_action_forControlEvents(
        weak, "didTapSelectButton",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->didTapSelectButton();
        },
        platform::ui::kControlEventTouchUpInside);
    view()->addSubview(selectButton_);
}

// Fits the phone into the space between top and the indicator, then derives the screen, lens, home
// button and previews from its height. Needs pageIndicator_ to be placed already.
void SPXWelcomeSkinViewController::setupPhoneBody(CGFloat top) {
    const CGFloat W = screenBounds().size.width;
    // With the indicator at 479 on a 568-point screen and top at 164, the height is 479 - 15 - 164
    // = 300, and the phone's width is 300 x 0.53125 = 159.4.
    phoneBodyHeight_ = pageIndicator_->frame().origin.y - screenBounds().size.height * 15 / 568 - top;
    phoneBodyWidth_ = phoneBodyHeight_ * (isPad() ? 0.6755407f : 0.53125f);
    phoneBodyImageView_ = std::make_shared<ImageView>(Rect{(W - phoneBodyWidth_) / 2, top, phoneBodyWidth_, phoneBodyHeight_});
    // The insets of 20 keep the corners unstretched while the middle takes the computed size.
    if (auto body = classic("welcome_phone_body")) phoneBodyImageView_->setImage(body->resizableImageWithCapInsets({20, 20, 20, 20}));
    view()->addSubview(phoneBodyImageView_);

    screenFrameSize_ = {phoneBodyWidth_ * 0.95f, phoneBodyHeight_ * 0.8f};
    phoneFrameImageView_ = std::make_shared<ImageView>(Rect{(phoneBodyWidth_ - screenFrameSize_.width) / 2,
                                                            (phoneBodyHeight_ - screenFrameSize_.height) / 2,
                                                            screenFrameSize_.width, screenFrameSize_.height});
    phoneFrameImageView_->setImage(classic("welcome_phone_frame"));
    phoneBodyImageView_->addSubview(phoneFrameImageView_);

    // The rim is the strip above and below the phone's screen: (300 - 240) / 2 = 30 for a
    // 300-point body. The lens is centred in the upper strip, the home button in the lower.
    const CGFloat rim = (phoneBodyHeight_ - screenFrameSize_.height) / 2;
    auto lens = std::make_shared<ImageView>(Rect{(phoneBodyWidth_ - 62) / 2, (rim - 14) / 2, 62, 14});
    lens->setContentMode(platform::ui::ContentMode::Center);
    lens->setImage(classic("welcome_phone_lens"));
    phoneBodyImageView_->addSubview(lens);
    // For a rim of 30 the button is 20.6 across. Its centre lies 15 points above the body's lower
    // edge, the middle of the strip; the cap of 33 takes effect from a rim of 48.
    const CGFloat d = std::min(0.6875f * rim, 33.0f);
    auto homeButton = std::make_shared<ImageView>(Rect{(phoneBodyWidth_ - d) / 2, phoneBodyHeight_ - d - (rim - d) / 2, d, d});
    homeButton->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
    homeButton->setImage(classic("welcome_phone_homebtn"));
    phoneBodyImageView_->addSubview(homeButton);

    // Eight previews serve the 37 skins in turn.
    const CGFloat previewHeight = W * screenFrameSize_.height / screenFrameSize_.width;
    // Sample photos are dealt out in turn, so previews 0, 3 and 6 start with the same one.
    // previewItem swaps the photo when it hands a preview to another skin.
    for (std::size_t k = 0; k < kPreviewCount; ++k) {
        auto preview = std::make_shared<SPXSkinSampleCameraView>();
        auto photo = samplePhoto(k);
        preview->initViewWithFrame_onImage({0, 0, W, previewHeight}, photo ? photo : plainPicture());
        // The preview is laid out at full screen width and shrunk as a whole, so its contents keep
        // their real proportions. The 4 points leave a 2-point edge on each side. With a 151.4 x
        // 240 phone screen and a width of 320, the scales are about 0.461 and 0.465.
        preview->setTransform(AffineTransform::makeScale((screenFrameSize_.width - 4) / W,
                                                         (screenFrameSize_.height - 4) / previewHeight));
        // Keeps the drawn preview as a bitmap, so scrolling need not compose its many subviews
        // again for each frame.
        preview->layer()->setShouldRasterize(true);
        previews_.push_back(preview);
    }
}

// Runs on each appearance, not just the first, so both animations have to cope with being started
// again.
void SPXWelcomeSkinViewController::viewDidAppear(bool animated) {
    SPXBaseViewController::viewDidAppear(animated);
    if (isWelcomePageShown()) startWelcomeViewStartAnimation();
    else startSkinSelectAnimation();
}

// Jumps to kStartItem, waits a quarter of a second, then scrolls to the first skin while the
// button fades in. Reached straight from viewDidAppear or at the end of the intro's closing.
void SPXWelcomeSkinViewController::startSkinSelectAnimation() {
    // Must be matched by the end call in the block below, or the application would stay deaf to
    // touches. The block holds the controller strongly, so the end call runs even if the screen is
    // released meanwhile.
    platform::ui::Application::sharedApplication().beginIgnoringInteractionEvents();
    skinPreviewCarousel_->setCurrentItemIndex(kStartItem);
    auto self = std::dynamic_pointer_cast<SPXWelcomeSkinViewController>(shared_from_this());
    platform::dispatch::DispatchQueue::main()->after(0.25, [self] {
        self->skinPreviewCarousel_->scrollToItemAtIndex_duration(0, 0.6);
        View::animateWithDuration_delay_options_animations_completion(
            0.6, 0, platform::ui::kViewAnimationOptionCurveEaseIn, [self] { self->selectButton_->setAlpha(1); }, nullptr);
        // Button and touches come back as the 0.6 s scroll begins, not when it ends. A tap during
        // the scroll takes the item that is current at that moment.
        self->selectButton_->setEnabled(true);
        platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
    });
}

// ---- Carousels ---------------------------------------------------------------------------------

std::size_t SPXWelcomeSkinViewController::numberOfItemsInCarousel(CarouselView&) { return kSkinCount; }

// One controller serves both carousels and tells them apart by address. A null view means that
// there is nothing to reuse and the item must be built.
std::shared_ptr<View> SPXWelcomeSkinViewController::carousel_viewForItemAtIndex_reusingView(CarouselView& carousel,
                                                                                          std::size_t index,
                                                                                          std::shared_ptr<View> view) {
    if (&carousel == skinPreviewCarousel_.get()) return previewItem(index, std::move(view));
    if (&carousel == pageIndicatorCarousel_.get()) return dotItem(index, std::move(view));
    return nullptr;
}

// The item view is just a holder; the costly preview is one of a few shared ones, moved in from
// previews_. Adding it here takes it out of its former holder, so two items with the same preview
// must not be visible together. Items 0 and 8 share one, and across the wrap so do 32 and 0, five
// steps apart.
std::shared_ptr<View> SPXWelcomeSkinViewController::previewItem(std::size_t index, std::shared_ptr<View> view) {
    if (!view) {
        // The item is a tenth wider than the phone, which sets the gap between neighbours. The
        // panel is 4 points smaller than the phone's screen, the same size as the scaled preview.
        view = std::make_shared<SPXWelcomeSkinSampleView>(Rect{0, 0, phoneBodyWidth_ * 1.1f, phoneBodyHeight_});
        auto panel = std::make_shared<View>(Rect{0, 0, screenFrameSize_.width - 4, screenFrameSize_.height - 4});
        panel->setTag(kPanelTag);
        panel->setCenter({view->bounds().size.width / 2, view->bounds().size.height / 2});
        panel->setBackgroundColor(Color::rgb(1, 1, 1, 0.3f));
        view->addSubview(panel);
    }
    auto panel = view->viewWithTag(kPanelTag);
    if (!panel) return view;
    // A reused item still holds the preview of its former skin, which would otherwise stay beneath
    // the new one.
    for (const auto& subview : panel->subviews()) subview->removeFromSuperview();
    auto& preview = previews_[index % kPreviewCount];
    if (auto photo = samplePhoto(index)) preview->updateBackgroundImage(photo);
    // updateViews follows a switch of the application's current skin, so after scrolling the
    // current skin is that of the item loaded last, not of the one in the middle. Once the button
    // is selected the switching stops; otherwise an item loaded late would undo the confirmed
    // choice.
    if (!selectButton_->isSelected()) {
        SPXSkinManager::changeSkin(skinAt(index));
        preview->updateViews();
    }
    // Placed by its centre, since the preview carries a scale transform and its frame would be the
    // scaled one.
    preview->setCenter({panel->bounds().size.width / 2, panel->bounds().size.height / 2});
    panel->addSubview(preview);
    return view;
}

// A dot of 6 points sits in the middle of a 12-point item, the same 12 that setupFrame counts for
// each visible item.
std::shared_ptr<View> SPXWelcomeSkinViewController::dotItem(std::size_t index, std::shared_ptr<View> view) {
    if (!view) {
        view = std::make_shared<View>(Rect{0, 0, 12, 12});
        view->layer()->setCornerRadius(6);
        auto dot = std::make_shared<View>(Rect{3, 3, 6, 6});
        dot->setTag(kDotTag);
        dot->layer()->setCornerRadius(3);
        dot->layer()->setBorderWidth(0.5f);
        dot->layer()->setBorderColor(Color::rgb(0, 0, 0, 0.15f));
        view->addSubview(dot);
    }
    // Set for new and reused views alike, as a reused dot still has another skin's colour. Key 33
    // is read from that skin directly, so drawing dots leaves the current skin alone.
    if (auto dot = view->viewWithTag(kDotTag)) dot->setBackgroundColor(skinColor(skinAt(index), 33));
    return view;
}

double SPXWelcomeSkinViewController::carousel_valueForOption_withDefault(CarouselView& carousel,
                                                                         platform::ui::CarouselOption option,
                                                                         double value) {
    // Both carousels wrap, so the last skin is followed by the first. They have to agree on this
    // because the dots copy the previews' scroll offset.
    if (option == platform::ui::CarouselOption::Wrap) return 1.0;
    if (option == platform::ui::CarouselOption::VisibleItems && &carousel == pageIndicatorCarousel_.get())
        return static_cast<double>(pageIndicator_->visibleItems);
    return value;
}

// The link goes one way: scrolling by the dots themselves fails the address check, so the two
// carousels can't drive each other in a loop.
void SPXWelcomeSkinViewController::carouselDidScroll(CarouselView& carousel) {
    if (&carousel == skinPreviewCarousel_.get() && pageIndicatorCarousel_)
        pageIndicatorCarousel_->setScrollOffset(carousel.scrollOffset());
}

// Gives the button the skin now in the middle and enlarges its dot. Calls from the dot carousel
// are ignored, as are calls before the button exists.
void SPXWelcomeSkinViewController::carouselCurrentItemIndexDidChange(CarouselView& carousel) {
    if (&carousel != skinPreviewCarousel_.get() || !selectButton_) return;
    const std::size_t i = carousel.currentItemIndex();
    // The ends are handled as cases because the indexes are unsigned: 0 - 1 would become a huge
    // number. With 37 skins, item 0 has neighbours 36 and 1, and item 36 has 35 and 0.
    const std::size_t previous = i == 0 ? kSkinCount - 1 : i - 1;
    const std::size_t next = i == kSkinCount - 1 ? 0 : i + 1;
    const std::uint32_t skin = skinAt(i);
    const Color title = skinColor(skin, 30);
    const Color fill = skinColor(skin, 10);
    selectButton_->setBackgroundImage_forState(UIImageSPXAdditions::colorSquareImage(fill),
                                               platform::ui::kControlStateHighlighted);
    // The block captures the two views themselves, not the controller, so the animation does not
    // keep the controller alive.
    auto button = selectButton_;
    auto dots = pageIndicatorCarousel_;
    View::animateWithDuration_animations(0.3, [button, dots, fill, title, i, previous, next] {
        button->setBackgroundColor(fill);
        button->setTitleColor_forState(title, platform::ui::kControlStateNormal);
        // The factor 5/3 turns the 6-point dot into one of 10 points, just the height of the
        // clipped dot row. Items that are not loaded give null and are skipped.
        if (auto current = dots->itemViewAtIndex(i)) current->setTransform(AffineTransform::makeScale(5.0f / 3, 5.0f / 3));
        // A move by one step in either direction leaves the formerly enlarged dot among these two,
        // so it shrinks back here.
        for (std::size_t other : {previous, next})
            if (auto view = dots->itemViewAtIndex(other)) view->setTransform(AffineTransform::identity());
    });
}

// ---- Commit ------------------------------------------------------------------------------------

void SPXWelcomeSkinViewController::didTapSelectButton() {
    // Comes first because previewItem stops changing the current skin once the button is selected.
    selectButton_->setSelected(true);
    // Read once, so the report, the stored setting and the current skin all use the same type.
    const std::uint32_t type = skinAt(skinPreviewCarousel_->currentItemIndex());
    TapsyTracker::didClickWithAreaId_action_documentId("set_hom", "welcomesave",
                                                       SPXSkinStyleModel::tapsyTitleWithSkinType(type) + ",B:NONE");
    SPXSettings::setSkinColorSetting_isSync(type, false);
    // Must come before the colours are read: the current skin may be that of a neighbouring
    // preview, and both colorFromColorKey and isColorDark work on the current skin.
    SPXSkinManager::changeSkin(type);
    const Color key30 = SPXSkinManager::colorFromColorKey(30).value_or(Color::whiteColor());
    // Colour 30 is compared with the skin's own colours 30 and 57, so the answer is dark exactly
    // when 30 is the darker of the two.
    const bool dark = SPXSkinSettingViewController::isColorDark(key30);
    platform::foundation::Dictionary record;
    // The record holds this key alone. The missing ones read as defaults: background -3 (the skin
    // colour), blur 0 and brightness 0.
    record[QBHomeSettingBgIsDarkKey] = dark ? 1 : 0;
    SPXSettings::setHomeSettingBackgroundDictionary_isSync(record, true);
    SPXSettings::setWelcomeSkinSelectDisable();
    platform::ui::Application::sharedApplication().setStatusBarHidden(false);
    // Comes last, after the settings are written and the status bar is back, since the delegate
    // may close the screen in this call.
    if (auto d = delegate()) d->welcomeSkinViewControllerDidTapSelectButton();
}

// ---- The intro page ----------------------------------------------------------------------------

namespace {

// A picture of the main bundle read from its path ("classic.bundle/<name>" of type png).
std::shared_ptr<platform::graphics::Image> bundlePicture(const std::string& name) {
    // The name goes into the path as it stands, so callers spell out the @2x part themselves. A
    // missing file gives null.
    auto path = platform::foundation::Bundle::mainBundle()->pathForResource("classic.bundle/" + name, "png");
    return path ? platform::graphics::Image::imageWithContentsOfFile(*path) : nullptr;
}

// Drops the finished flag, so done runs even when an animation was cut short. The closing of the
// intro needs this: its chain of done blocks leads to the chooser.
void animate(double duration, double delay, std::function<void()> animations, std::function<void()> done = nullptr) {
    View::animateWithDuration_delay_options_animations_completion(
        duration, delay, platform::ui::kViewAnimationOptionCurveEaseOut, std::move(animations),
        [done = std::move(done)](bool) {
            if (done) done();
        });
}

}  // namespace

// Keeps the button's lower edge 60 points above the bottom, or 150 on a pad. On a 568-point phone
// the centre is 568 - 60 - 25 = 483. The height of 50 stands in until the button exists.
platform::graphics::Point SPXWelcomeSkinViewController::welcomeStartButtonCenter() const {
    const Rect screen = screenBounds();
    const CGFloat height = welcomeStartButton_ ? welcomeStartButton_->frame().size.height : 50;
    return {screen.size.width / 2, screen.size.height - (isPad() ? 150 : 60) - height / 2};
}

// Puts the intro's views at their start positions, with the start button and links below the
// screen's edge; startWelcomeViewStartAnimation then slides them in. Runs after the chooser is
// built, so these views lie above it.
void SPXWelcomeSkinViewController::setupWelcomeView() {
    const Rect screen = screenBounds();
    const CGFloat W = screen.size.width, H = screen.size.height;
    // The phone's sizes are two thirds (0.66) of the pad's.
    const bool pad = isPad();
    const CGFloat icon = pad ? 184 : 121.44f;
    welcomeAppIconImageView_ = std::make_shared<ImageView>(Rect{(W - icon) / 2, H * (pad ? 0.19f : 0.16f), icon, icon});
    welcomeAppIconImageView_->setImage(bundlePicture("welcome_img_logo01@2x"));
    view()->addSubview(welcomeAppIconImageView_);

    const Size logo = pad ? Size{303, 56} : Size{199.98f, 36.96f};
    const Size desc = pad ? Size{299, 26} : Size{197.34f, 17.16f};
    // Measured from the lower edge of the description. On a 568-point phone that edge is at 477.1,
    // the description's top at 460 and the logo's top at 460 - 25 - 37 = 398.
    const CGFloat descTop = H * (pad ? 0.81f : 0.84f) - desc.height;
    logoImageView_->setFrame({(W - logo.width) / 2, descTop - (pad ? 40 : 25) - logo.height, logo.width, logo.height});
    // If this picture is missing, the logo keeps the one set in viewDidLoad.
    if (auto picture = bundlePicture("welcome_img_logo02@2x")) logoImageView_->setImage(picture);
    // The logo was added before the chooser's views and would otherwise lie under them.
    view()->bringSubviewToFront(logoImageView_);
    welcomeLogDescImageView_ = std::make_shared<ImageView>(Rect{(W - desc.width) / 2, descTop, desc.width, desc.height});
    welcomeLogDescImageView_->setImage(bundlePicture("welcome_img_logo03@2x"));
    view()->addSubview(welcomeLogDescImageView_);

    welcomeStartButton_ = std::make_shared<platform::ui::Button>(Rect{(W - 200) / 2, H, 200, 50});
    if (auto start = bundlePicture("welcome_btn_start@2x")) {
        welcomeStartButton_->setBackgroundImage_forState(
            UIImageSPXAdditions::imageWithOverlayColor(start, Color::whiteColor())->resizableImageWithCapInsets({2, 2, 2, 2}, platform::graphics::ImageResizingMode::Stretch),
            platform::ui::kControlStateNormal);
        welcomeStartButton_->setBackgroundImage_forState(
            UIImageSPXAdditions::imageWithOverlayColor(start, UIColorSPXAdditions::colorWithRGB(0xDFEBF2))
                ->resizableImageWithCapInsets({2, 2, 2, 2}, platform::graphics::ImageResizingMode::Stretch),
            platform::ui::kControlStateHighlighted);
    }
    welcomeStartButton_->setTitle_forState(SPXLocalizedString("welcome message"), platform::ui::kControlStateNormal);
    welcomeStartButton_->setTitleColor_forState(UIColorSPXAdditions::colorWithRGB(0x5CBADC), platform::ui::kControlStateNormal);
    auto title = welcomeStartButton_->titleLabel();
    title->setFont(platform::graphics::Font::systemFontOfSize(17));
    title->setTextAlignment(platform::ui::TextAlignment::Center);
    // A long translation shrinks down to half of the 17 points instead of being cut off.
    title->setAdjustsFontSizeToFitWidth(true);
    title->setMinimumScaleFactor(0.5f);
    title->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
    title->setBackgroundColor(Color::clear());
    std::weak_ptr<SPXWelcomeSkinViewController> weak =
        std::dynamic_pointer_cast<SPXWelcomeSkinViewController>(shared_from_this());
    welcomeStartButton_->addTarget_action_forControlEvents(
        weak, "didTapWelcomeCloseButton",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->didTapWelcomeCloseButton();
        },
        platform::ui::kControlEventTouchUpInside);
    view()->addSubview(welcomeStartButton_);

    setupTermsAndPrivacyView();
    // The centre lies beneath the hidden start button: 568 + 50 + 30 = 648 on a 568-point phone.
    // Only the centre is set, as setupTermsAndPrivacyView has already fixed the size.
    termsAndPrivacyBackgroundView_->setCenter({W / 2, H + 50 + (pad ? 44 : 30)});
    view()->addSubview(termsAndPrivacyBackgroundView_);

    welcomeTapGesture_ = std::make_shared<platform::ui::TapGestureRecognizer>(
        weak, "handleTapGesture", [weak](platform::ui::GestureRecognizer& recognizer) {
            auto self = weak.lock();
            if (!self || recognizer.state() != platform::ui::GestureRecognizerState::Ended) return;
            self->handleTapAtPoint(recognizer.locationInView(self->view().get()));
        });
    // Lets buttons under the finger receive their touch as well. A tap on the start button can
    // thus reach didTapWelcomeCloseButton by two routes, which is why that method checks
    // isWelcomePageShown() on entry.
    welcomeTapGesture_->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(welcomeTapGesture_);
}

// Sets two links and a spacer of three spaces in one row and leaves the row at the origin; the
// caller centres it.
void SPXWelcomeSkinViewController::setupTermsAndPrivacyView() {
    const CGFloat W = screenBounds().size.width;
    const std::string texts[3] = {SPXLocalizedString("Terms of Use"), "   ", SPXLocalizedString("Privacy Policy")};
    // The three texts must fit 90 % of the width: the font shrinks a point at a time, down to 9.
    auto font = UIFontSPXAdditions::normalTextFontOfSize(13);
    linkFontSize_ = 13;
    // Captures font by reference, so each test in the loop below measures with the font chosen
    // last.
    auto widths = [&] {
        CGFloat total = 0;
        for (const auto& text : texts) total += NSStringSPXAdditions::compatibleSizeWithFont(text, font).width;
        return total;
    };
    // At a width of 320 the limit is 288. If the texts take 300 at size 13 and 277 at size 12, the
    // loop stops with 12. At the smallest size the font stays even when the texts are still too
    // wide.
    for (CGFloat size = 12; widths() > W * 0.9f && size >= kSmallestLinkFontSize; size -= 1) {
        font = UIFontSPXAdditions::normalTextFontOfSize(size);
        linkFontSize_ = size;
    }
    termsAndPrivacyBackgroundView_ = std::make_shared<View>();
    termsAndPrivacyBackgroundView_->setBackgroundColor(Color::clear());
    CGFloat x = 0, bottom = 0;
    std::weak_ptr<SPXWelcomeSkinViewController> weak =
        std::dynamic_pointer_cast<SPXWelcomeSkinViewController>(shared_from_this());
    for (int i = 0; i < 3; ++i) {
        const Size measured = NSStringSPXAdditions::compatibleSizeWithFont(texts[i], font);
        // Rounded up so that a label is not a fraction too narrow for its text: 70.3 becomes 71.
        const Size size{std::ceil(measured.width), std::ceil(measured.height)};
        auto label = std::make_shared<Label>(Rect{x, 0, size.width, size.height});
        label->setText(texts[i]);
        label->setFont(font);
        label->setTextColor(Color::whiteColor());
        label->setBackgroundColor(Color::clear());
        termsAndPrivacyBackgroundView_->addSubview(label);
        bottom = std::max(bottom, size.height);
        // The spacer at index 1 gets no underline and no button. Each link's button is clear and
        // covers its label exactly.
        if (i != 1) {
            auto rule = std::make_shared<View>(Rect{x, size.height, size.width, 1});
            rule->setBackgroundColor(Color::whiteColor());
            termsAndPrivacyBackgroundView_->addSubview(rule);
            bottom = std::max(bottom, size.height + 1);
            auto button = std::make_shared<SPXColorButton>(label->frame());
            button->setCustomColorNormal(Color::clear());
            button->setRelativeView(label);
            // Copied into the action by value, because the loop variable is gone by the time of
            // the tap.
            const bool terms = i == 0;
            button->addTarget_action_forControlEvents(
                weak, terms ? "didTapTermsButton" : "didTapPrivacyButton",
                [weak, terms](platform::ui::Control&, platform::ui::Event*) {
                    auto self = weak.lock();
                    if (!self) return;
                    if (terms) self->didTapTermsButton();
                    else self->didTapPrivacyButton();
                },
                platform::ui::kControlEventTouchUpInside);
            termsAndPrivacyBackgroundView_->addSubview(button);
            (terms ? termsButton_ : privacyButton_) = button;
        }
        x += size.width;
    }
    termsAndPrivacyBackgroundView_->setFrame({0, 0, x, bottom});
}

// Takes the key of a link text, not an address. A text that is no address is logged and the tap
// ends there; an address that can't be opened is logged and shown to the user.
void SPXWelcomeSkinViewController::openLink(const std::string& key) {
    const auto url = NSURLSPXAdditions::servedLinkAddress(key);
    if (!url) {
        platform::foundation::log("welcome: the link text of \"" + key + "\" is no address");
        return;
    }
    // The system browser takes the page, as the settings rows' links do; where no app here
    // opens it (no browser at the desktop), the person is told instead of the tap doing nothing.
    if (platform::ui::Application::sharedApplication().openURL(*url)) return;
    platform::foundation::log("welcome: no application opens " + url->absoluteString());
    SPXCustomAlertView::init()->showMessage_animated(SPXLocalizedString("link_cannot_be_opened"), true);
}

void SPXWelcomeSkinViewController::didTapTermsButton() { openLink("terms_of_use_url"); }

void SPXWelcomeSkinViewController::didTapPrivacyButton() { openLink("privacy_policy_url"); }

// Sends the icon up and away, gathers logo and description in the middle and slides the button and
// links in, each a little after the one before. The photo cycle begins later, by timer.
void SPXWelcomeSkinViewController::startWelcomeViewStartAnimation() {
    const Rect screen = screenBounds();
    const CGFloat W = screen.size.width, H = screen.size.height;
    auto icon = welcomeAppIconImageView_;
    auto logo = logoImageView_;
    auto desc = welcomeLogDescImageView_;
    auto start = welcomeStartButton_;
    auto links = termsAndPrivacyBackgroundView_;
    const bool pad = isPad();
    // The height of logo, gap and description together, used to centre them as one block. On a
    // 568-point phone c is 79.1, so the logo's top goes to 244.4 and the description ends at
    // 323.6, with the gap of 25 kept.
    const CGFloat c = logo->frame().size.height + desc->frame().size.height + (pad ? 40 : 25);
    const Point startCentre = welcomeStartButtonCenter();
    animate(0.7, 0, [icon] {
        Rect frame = icon->frame();
        frame.origin.y = 0;
        icon->setFrame(frame);
        icon->setAlpha(0);
    });
    animate(0.5, 0.05, [logo, H, c] {
        Rect frame = logo->frame();
        frame.origin.y = (H - c) / 2;
        logo->setFrame(frame);
    });
    animate(0.5, 0.1, [desc, H, c] {
        Rect frame = desc->frame();
        frame.origin.y = (H + c) / 2 - frame.size.height;
        desc->setFrame(frame);
    });
    animate(0.5, 0.1, [start, startCentre] { start->setCenter(startCentre); });
    // On a 568-point phone the links' centre goes to 534, below the start button's lower edge at
    // 508.
    const CGFloat linksY = H - (pad ? 124 : 34);
    animate(0.5, 0.2, [links, W, linksY] { links->setCenter({W / 2, linksY}); });
    std::weak_ptr<SPXWelcomeSkinViewController> weak =
        std::dynamic_pointer_cast<SPXWelcomeSkinViewController>(shared_from_this());
    // The screen may appear again before the first timer fires; without this, two timers would
    // each start a cycle.
    if (photoCycleStartTimer_) photoCycleStartTimer_->invalidate();
    photoCycleStartTimer_ = platform::dispatch::Timer::scheduledTimer(kPhotoCycleDelay, false, [weak] {
        if (auto self = weak.lock()) self->startBackgrounImageAnimation();
    });
}

// A repeating timer first fires after a full interval, so the first change is made directly at the
// end.
void SPXWelcomeSkinViewController::startBackgrounImageAnimation() {
    std::weak_ptr<SPXWelcomeSkinViewController> weak =
        std::dynamic_pointer_cast<SPXWelcomeSkinViewController>(shared_from_this());
    if (backgroundImageTimer_) backgroundImageTimer_->invalidate();
    backgroundImageTimer_ = platform::dispatch::Timer::scheduledTimer(kPhotoInterval, true, [weak] {
        if (auto self = weak.lock()) self->repeatBackgroundImageAnimation();
    });
    repeatBackgroundImageAnimation();
}

// Advances with a wrap: with three photos the index goes 0, 1, 2, 0. An index already equal to the
// size also becomes 0, which didTapWelcomeCloseButton uses to return to the first photo.
void SPXWelcomeSkinViewController::repeatBackgroundImageAnimation() {
    if (backgroundImageArray_.empty()) return;
    backgroundImageIndex_ += 1;
    if (backgroundImageIndex_ >= backgroundImageArray_.size()) backgroundImageIndex_ = 0;
    auto backdrop = backgroundImageView_;
    auto photo = backgroundImageArray_[backgroundImageIndex_];
    // A cross-dissolve: the new photo fades in over the old one.
    auto previous = std::make_shared<ImageView>(backdrop->frame());
    previous->setContentMode(backdrop->contentMode());
    previous->setClipsToBounds(true);
    previous->setImage(backdrop->image());
    // The copy with the old photo goes directly above the backdrop, still below logo and buttons.
    // The backdrop then takes the new photo unseen, and fading the copy out reveals it.
    if (auto superview = backdrop->superview()) superview->insertSubview_aboveSubview(previous, backdrop);
    backdrop->setImage(photo);
    View::animateWithDuration_delay_options_animations_completion(
        1.0, 0, platform::ui::kViewAnimationOptionCurveLinear, [previous] { previous->setAlpha(0); },
        [previous](bool) { previous->removeFromSuperview(); });
}

// Closes the intro from a tap nearly anywhere. A margin of 25 points at the sides and 20 above and
// below the links is left out, so a near miss on a link does not close the page.
void SPXWelcomeSkinViewController::handleTapAtPoint(Point point) {
    if (!isWelcomePageShown()) return;
    Rect near = termsAndPrivacyBackgroundView_->frame();
    near = {near.origin.x - 25, near.origin.y - 20, near.size.width + 50, near.size.height + 40};
    if (near.contains(point)) return;
    didTapWelcomeCloseButton();
}

// Ends the intro: stops its gesture and timers, stores that it was seen, then runs a chain of
// animations that ends in startSkinSelectAnimation.
void SPXWelcomeSkinViewController::didTapWelcomeCloseButton() {
    if (!isWelcomePageShown()) return;
    view()->removeGestureRecognizer(welcomeTapGesture_);
    welcomeTapGesture_.reset();
    // Loops over the members' addresses, so the reset clears the members themselves and not
    // copies.
    for (auto* timer : {&photoCycleStartTimer_, &backgroundImageTimer_}) {
        if (*timer) (*timer)->invalidate();
        timer->reset();
    }
    // Set to the size on purpose: the next step counts past the end and wraps to 0, so the chooser
    // gets the first photo as its backdrop.
    backgroundImageIndex_ = backgroundImageArray_.size();
    repeatBackgroundImageAnimation();
    SPXSettings::setWelcomeViewDisable();

    const Rect screen = screenBounds();
    const CGFloat W = screen.size.width, H = screen.size.height;
    // The chooser's start positions: the phone small and low, the dots and the button lower.
    const Rect body = phoneBodyImageView_->frame();
    // With the anchor at the middle of the lower edge the phone grows upwards from its foot, and
    // the centre set below means that foot. The resting frame was read beforehand, because the
    // transform changes what frame() gives.
    phoneBodyImageView_->layer()->setAnchorPoint({0.5f, 1.0f});
    phoneBodyImageView_->setTransform(AffineTransform::makeScale(0.8f, 0.8f));
    phoneBodyImageView_->setCenter({W / 2, body.maxY() + 20});
    // These three are still transparent, so the jump is not seen. The dots take the indicator's
    // already shifted frame and so start 100 points below their place.
    pageIndicator_->setFrame(pageIndicator_->frame().offsetBy(0, 50));
    pageIndicatorCarousel_->setFrame(pageIndicator_->frame().offsetBy(0, 50));
    selectButton_->setFrame(skinSelectButtonFrame().offsetBy(0, 50));

    auto self = std::dynamic_pointer_cast<SPXWelcomeSkinViewController>(shared_from_this());
    const Rect logoFrame = skinSelectLogoFrame();
    const CGFloat startHeight = welcomeStartButton_->frame().size.height;
    // The blocks hold the controller strongly, so it lives until the chain has finished.
    animate(0.5, 0, [self, logoFrame, W, H, startHeight] {
        self->logoImageView_->setFrame(logoFrame);
        self->termsAndPrivacyBackgroundView_->setCenter({W / 2, H + startHeight + 26});
    }, [self] { self->termsAndPrivacyBackgroundView_->setAlpha(0); });
    animate(0.5, 0.1, [self, logoFrame, W, H, startHeight] {
        self->welcomeStartButton_->setCenter({W / 2, H + startHeight / 2});
        Rect frame = self->welcomeLogDescImageView_->frame();
        // The description follows the logo to its chooser place and fades out on the way.
        frame.origin.y = logoFrame.maxY() + 25;
        self->welcomeLogDescImageView_->setFrame(frame);
        self->welcomeLogDescImageView_->setAlpha(0);
    }, [self] { self->welcomeStartButton_->setAlpha(0); });
    animate(0.3, 0.2, [self, body, W] {
        self->phoneBodyImageView_->setTransform(AffineTransform::identity());
        self->phoneBodyImageView_->setAlpha(1);
        self->phoneBodyImageView_->setCenter({W / 2, body.maxY()});
    }, [self, body] {
        // Moving the anchor back shifts the picture by half its height, so the frame is set again
        // right after it. The order matters.
        self->phoneBodyImageView_->layer()->setAnchorPoint({0.5f, 0.5f});
        self->phoneBodyImageView_->setFrame(body);
        animate(0.3, 0, [self] {
            self->mainTitleLabel_->setAlpha(1);
            self->subTitleLabel_->setAlpha(1);
            self->skinPreviewCarousel_->setAlpha(1);
            // Undoes the shift by 50, since it works from the button's frame saved in viewDidLoad.
            // The dots' frame is copied from the indicator afterwards.
            self->pageIndicator_->setupFrame();
            self->pageIndicator_->setAlpha(1);
            self->pageIndicatorCarousel_->setFrame(self->pageIndicator_->frame());
            self->pageIndicatorCarousel_->setAlpha(1);
        }, [self] { self->startSkinSelectAnimation(); });
        // The button becomes opaque here but stays disabled until startSkinSelectAnimation enables
        // it. That method's own fade matters when there was no intro and the button still has its
        // faint start value.
        animate(0.3, 0.1, [self] {
            self->selectButton_->setAlpha(1);
            self->selectButton_->setFrame(self->skinSelectButtonFrame());
        });
    });
}
