/*
 * Builds the panel once in viewDidLoad, then refills the same views for each frame passed to
 * setPreviewImageOfFrame_withFrameRatio_stagePhotoView. That call chooses the backdrop, works out
 * one box for backdrop and overlay, and queues a composition at the box's size. The queued block
 * tries the helper's cache, then its remote fetch, and reaches views and HUD only through blocks
 * posted to the main queue. Buttons and swipe do not move the panel; they tell the weakly held
 * delegate, which has to act. The controller must be owned by a shared_ptr, because set-up and
 * refill call shared_from_this.
 */
#include "frames/SPXFramePreviewController.h"

#include <algorithm>
#include <cmath>

#include "catalogue/SPXCamFrameModels.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIViewTTCategory.h"
#include "frames/SPXImageFrameHelper.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"

using platform::dispatch::DispatchQueue;
using platform::graphics::Size;
using platform::ui::Rect;

namespace {
// Fixed to portrait, so the width that lays out the panel in viewDidLoad and the one that later
// centres the overlay agree even if the device was turned in between.
float portraitWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }
constexpr float kContent = SPXFramePreviewController::kContentHeight;
}  // namespace

// For other modes the width follows the screen: 375 x 667 gives 375 * 180 / 667, about 101 points.
// A screen height of 0 gives a 180 x 180 box instead of a division by zero.
Size SPXFramePreviewController::overlaySizeForFrameRatio(std::int32_t ratio, Size screen) {
    switch (ratio) {
        case 0: return {180, kContent};
        case 1: return {135, kContent};
        case 2: return {240, kContent};
        default: return {screen.height > 0 ? screen.width * kContent / screen.height : kContent, kContent};
    }
}

// The swap comes first, so the tests and the division see the sides as shown: a 4000 x 3000 photo
// gives 240 x 180 upright and 135 x 180 turned. A height of 0 or less falls back to the square.
Size SPXFramePreviewController::overlaySizeForPhoto(Size photo, bool quarterTurned) {
    if (quarterTurned) std::swap(photo.width, photo.height);
    if (photo.width == photo.height || photo.height <= 0) return {kContent, kContent};
    return {photo.width * kContent / photo.height, kContent};
}

// Rounds the angle to the nearest quarter turn and asks whether the count is odd. With a = 0 and b
// = 1 the angle is pi/2, the quotient -1 and the answer true; a tilt of 30 degrees rounds to 0 and
// counts as upright.
bool SPXFramePreviewController::isQuarterTurn(const platform::graphics::AffineTransform& transform) {
    // The angle in quarter turns; both half-turn signs (+pi and -pi) count as upright.
    const double quarters = std::atan2(transform.b, transform.a) / (-M_PI / 2);
    return std::abs(std::lround(quarters)) % 2 == 1;
}

SPXFramePreviewController::SPXFramePreviewController() = default;

// Cancelling drops compositions that have not started; one already running goes on, but its weak
// pointers do not keep the panel alive. The queue is null if the view was never loaded.
SPXFramePreviewController::~SPXFramePreviewController() {
    delegate_.reset();
    gradientBackgroundLayer_.reset();
    if (operationQueue_) operationQueue_->cancelAllOperations();
}

void SPXFramePreviewController::viewDidLoad() {
    platform::ui::ViewController::viewDidLoad();
    const float width = portraitWidth();
    // The handlers hold the controller weakly: it owns the view tree that stores them, so a strong
    // pointer would form a cycle and the destructor would never run.
    std::weak_ptr<SPXFramePreviewController> weakSelf = std::static_pointer_cast<SPXFramePreviewController>(shared_from_this());
    auto swipe = std::make_shared<platform::ui::SwipeGestureRecognizer>();
    swipe->setDirection(platform::ui::kSwipeGestureRecognizerDirectionUp);
    swipe->addTarget_action(weakSelf, "handleSwipeGesture:", [weakSelf](platform::ui::GestureRecognizer& gesture) {
        auto self = weakSelf.lock();
        auto* recognizer = dynamic_cast<platform::ui::SwipeGestureRecognizer*>(&gesture);
        if (self && recognizer) self->handleSwipeGesture(recognizer->direction());
    });
    view()->addGestureRecognizer(swipe);

    imageFrameHelper_ = std::make_shared<SPXImageFrameHelper>();
    operationQueue_ = std::make_shared<platform::dispatch::OperationQueue>();
    // Running one at a time also orders the results: each operation posts its image to the main
    // queue before the next starts, so the frame chosen last is set last.
    operationQueue_->setMaxConcurrentOperationCount(1);

    view()->setFrame(Rect(0, SPXUtility::statusBarHeight(), width, kPanelHeight));
    framePreview_ = std::make_shared<platform::ui::View>(Rect(0, -kPanelHeight, width, kPanelHeight));
    view()->addSubview(framePreview_);
    auto content = std::make_shared<platform::ui::View>(Rect(0, 0, width, kContent));
    // The panel and the box behind the overlay wear the skin's page colour.
    UIViewSkin::applySkin(content, SPXSkinModel::skinModelWithColorKey(31));
    framePreview_->addSubview(content);
    // The order of adding is the stacking order: shadow box, gradient, photo, then the frame's
    // overlay. Adding the overlay earlier would put it behind the backdrop.
    frameShadowView_ = std::make_shared<platform::ui::View>();
    UIViewSkin::applySkin(frameShadowView_, SPXSkinModel::skinModelWithColorKey(31));
    content->addSubview(frameShadowView_);
    gradientBackgroundLayer_ = platform::ui::GradientLayer::layer();
    gradientBackgroundLayer_->setHidden(true);
    content->layer()->addSublayer(gradientBackgroundLayer_);
    editImageView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, width, kContent));
    editImageView_->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    editImageView_->setHidden(true);
    content->addSubview(editImageView_);
    frameImageView_ = std::make_shared<platform::ui::ImageView>();
    frameImageView_->setContentMode(platform::ui::ContentMode::ScaleToFill);
    content->addSubview(frameImageView_);

    // Close: a rounded plate with the cross over it.
    auto plate = std::make_shared<platform::ui::ImageView>(Rect(7, 7, 32, 32));
    UIViewSkin::applySkin(plate, SPXSkinModel::skinModelWithImageName("edit_icon_btn")
                                     ->layerModels(std::vector<SPXSkinModelPtr>{SPXSkinModel::skinModelWithColorKey(30)->alpha(0.9f),
                                                                                SPXSkinModel::skinModelWithColorKey(40)})
                                     ->capInsets(platform::graphics::EdgeInsets{12, 12, 12, 12}));
    framePreview_->addSubview(plate);
    // Larger than the plate for an easier touch, yet on the same centre: 7 + 32 / 2 and 46 / 2 are
    // both 23.
    auto close = std::make_shared<platform::ui::Button>(Rect(0, 0, 46, 46));
    UIViewSkin::applySkin(close, SPXSkinModel::skinModelWithImageName("edit_icon_close")->color(57)->state(platform::ui::kControlStateNormal));
    UIViewSkin::applySkin(close, SPXSkinModel::skinModelWithImageName("edit_icon_close")
                                     ->color(57)
                                     ->alpha(0.5f)
                                     ->state(platform::ui::kControlStateHighlighted));
    close->addTarget_action_forControlEvents(
        weakSelf, "handleCloseButton:",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weakSelf.lock()) self->handleCloseButton();
        },
        platform::ui::kControlEventTouchUpInside);
    framePreview_->addSubview(close);

    // Apply: a tinted button as wide as its word needs (at least 50), the word on a label 12
    // points in; a word shorter than the least width (Thai's) is centred on the button as the
    // longer ones are, not left at 12 points.
    const std::string applyText = SPXLocalizedString("gallery_apply");
    const auto applyFont = SPXSkinManager::fontFromFontKey(17);
    const Size text = applyFont ? NSStringSPXAdditions::compatibleSizeWithFont(applyText, applyFont) : Size(26, 17);
    const float applyWidth = std::max(50.0f, static_cast<float>(text.width) + 24);
    // Placed from the right edge, so a longer word grows the button leftwards: on a 375 point
    // screen a 60 point word gives a width of 84 and x = 286.
    applyButton_ = std::make_shared<platform::ui::Button>(Rect(width - 5 - applyWidth, 6, applyWidth, 36));
    UIViewSkin::applySkin(applyButton_, SPXSkinModel::skinModelWithImageName("collage_btn_add")
                                            ->color(20)
                                            ->destination(SPXSkinImageDestinationBackground)
                                            ->state(platform::ui::kControlStateNormal));
    UIViewSkin::applySkin(applyButton_, SPXSkinModel::skinModelWithImageName("collage_btn_add")
                                            ->color(20)
                                            ->alpha(0.5f)
                                            ->destination(SPXSkinImageDestinationBackground)
                                            ->state(platform::ui::kControlStateHighlighted));
    auto applyLabel = std::make_shared<platform::ui::Label>(
        Rect((applyWidth - static_cast<float>(text.width)) / 2, (36 - text.height) / 2, text.width, text.height));
    applyLabel->setBackgroundColor(platform::graphics::Color::clear());
    applyLabel->setTextAlignment(platform::graphics::TextAlignment::Center);
    UIViewSkin::applySkin(applyLabel, SPXSkinModel::skinModelWithFontKey(17)->color(50));
    applyLabel->setText(applyText);
    applyButton_->addSubview(applyLabel);
    applyButton_->addTarget_action_forControlEvents(
        weakSelf, "handleApplyButton:",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weakSelf.lock()) self->handleApplyButton();
        },
        platform::ui::kControlEventTouchUpInside);
    framePreview_->addSubview(applyButton_);

    // A soft shadow under the panel's lower edge, stretched across the screen.
    shadowStripView_ = std::make_shared<platform::ui::ImageView>(Rect(0, kContent, width, kPanelHeight - kContent));
    if (auto shadow = SPXSkinManager::classicImageWithName("frame_preview_popup_shadow"))
        shadowStripView_->setImage(shadow->resizableImageWithCapInsets(platform::graphics::EdgeInsets{0, 1, 0, 1}));
    framePreview_->addSubview(shadowStripView_);

    // Entrance: down 88 points, then to rest; the delegate hears the second step start.
    auto panel = framePreview_;
    // The panel goes from y = -184 to -96, then to 0. The animation blocks hold the panel view
    // rather than the controller, and if the controller is gone after the first step the second is
    // not started.
    platform::ui::View::animateWithDuration_delay_options_animations_completion(
        0.15, 0, platform::ui::kViewAnimationOptionCurveLinear,
        [panel] {
            auto frame = panel->frame();
            frame.origin.y += 88;
            panel->setFrame(frame);
        },
        [weakSelf, panel](bool) {
            auto self = weakSelf.lock();
            if (!self) return;
            platform::ui::View::animateWithDuration_delay_options_animations_completion(
                0.15, 0, platform::ui::kViewAnimationOptionCurveLinear,
                [panel] {
                    auto frame = panel->frame();
                    frame.origin.y = 0;
                    panel->setFrame(frame);
                },
                nullptr);
            if (auto target = self->delegate_.lock()) target->framePreviewControllerDelegateDidAnimateFramePreview(*self);
        });
}

// Since the views are reused, both branches set the hidden flags of photo view and gradient; a
// flag left out would keep the previous frame's backdrop. A null frame changes nothing, the
// selection included.
void SPXFramePreviewController::setPreviewImageOfFrame_withFrameRatio_stagePhotoView(
    const std::shared_ptr<SPXCamFrameV4>& frame, std::int32_t ratio,
    const std::shared_ptr<platform::ui::ImageView>& stagePhotoView) {
    if (!frame) return;
    view();  // the panel's views exist from here on
    selectedFrame_ = frame;
    const float width = portraitWidth();
    const std::vector<platform::graphics::Color> colours{UIColorSPXAdditions::colorWithRGB(frame->backgroundColor),
                                                         UIColorSPXAdditions::colorWithRGB(frame->endBackgroundColor)};
    Size overlay;
    if (stagePhotoView) {
        editImageView_->setHidden(false);
        gradientBackgroundLayer_->setHidden(true);
        editImageView_->setImage(stagePhotoView->image());
        editImageView_->setTransform(stagePhotoView->transform());
        const bool quarter = isQuarterTurn(stagePhotoView->transform());
        Size photo = stagePhotoView->image() ? stagePhotoView->image()->size() : stagePhotoView->frame().size;
        // Without an image there is no photo to show, so the frame's two colours fill the box
        // instead.
        if (!stagePhotoView->image()) {
            editImageView_->setHidden(true);
            gradientBackgroundLayer_->setHidden(false);
            gradientBackgroundLayer_->setColors(colours);
        }
        // Bounds, not frame, because the view carries a transform. For a quarter turn the sides
        // are swapped so the turned view still covers width x 180. A 4000 x 3000 photo fits bounds
        // of 180 x 375 as 180 x 135 and shows turned as 135 x 180, the size overlaySizeForPhoto
        // returns.
        editImageView_->setBounds(quarter ? Rect(0, 0, kContent, width) : Rect(0, 0, width, kContent));
        overlay = overlaySizeForPhoto(photo, quarter);
    } else {
        editImageView_->setHidden(true);
        gradientBackgroundLayer_->setHidden(false);
        gradientBackgroundLayer_->setColors(colours);
        overlay = overlaySizeForFrameRatio(ratio, SPXUtility::screenBoundsFixedToPortraitOrientation().size);
    }
    // Overlay, shadow box and gradient share this box and so stay aligned: a 135 point overlay on
    // a 375 point screen starts at x = 120.
    const Rect box((width - overlay.width) / 2, (kContent - overlay.height) / 2, overlay.width, overlay.height);
    frameImageView_->setFrame(box);
    frameShadowView_->setFrame(box);
    gradientBackgroundLayer_->setFrame(box);
    UIViewTTCategory::applyShadow(frameShadowView_.get());

    // One composition at a time: a new frame drops the one still queued.
    operationQueue_->cancelAllOperations();
    std::weak_ptr<SPXImageFrameHelper> weakHelper = imageFrameHelper_;
    std::weak_ptr<platform::ui::ImageView> weakImageView = frameImageView_;
    std::weak_ptr<SPXFramePreviewController> weakSelf = std::static_pointer_cast<SPXFramePreviewController>(shared_from_this());
    operationQueue_->addOperationWithBlock([weakHelper, weakImageView, weakSelf, frame, ratio, overlay] {
        // The lock keeps the helper alive for the whole composition; if the helper is already
        // gone, the block ends without work.
        auto helper = weakHelper.lock();
        if (!helper) return;
        // A cached overlay returns before the HUD is posted, so it appears without a flash of
        // "Loading...".
        auto image = helper->getFrameOriginalImagesFromCache_ratio_size(*frame, ratio, overlay);
        if (SPXImageFrameHelper::isValidImage(image)) {
            DispatchQueue::main()->async([weakImageView, image] {
                if (auto target = weakImageView.lock()) target->setImage(image);
            });
            return;
        }
        DispatchQueue::main()->async([weakSelf] {
            // Clears a HUD left by an earlier frame before showing a new one. With no parent
            // controller, none is shown.
            SPXActivityHUD::dismiss();
            auto self = weakSelf.lock();
            auto parent = self ? self->parentViewController() : nullptr;
            // Written as it stands, as every "Loading..." HUD of the app: the string tables have no such key.
            if (parent) SPXActivityHUD::showInView_status(parent->view(), std::string("Loading..."));
        });
        // Holds up this queue, not the main one. The HUD block above was posted first and the main
        // queue runs blocks in order, so the dismiss below cannot overtake it.
        image = helper->getFrameOriginalImagesFromRemote_ratio_size(*frame, ratio, overlay);
        DispatchQueue::main()->async([weakSelf, weakImageView, image] {
            // Stands before the early return, so the HUD goes away even when the image view was
            // released during the fetch.
            SPXActivityHUD::dismiss();
            auto target = weakImageView.lock();
            if (!target) return;
            if (SPXImageFrameHelper::isValidImage(image)) {
                target->setImage(image);
            } else if (auto self = weakSelf.lock()) {
                if (auto listener = self->delegate_.lock()) listener->framePreviewControllerDelegateDidHappenNetworkError(*self);
            }
        });
    });
}

// The HUD goes at once, because a fetch may still be running and its own dismiss comes only when
// it ends.
void SPXFramePreviewController::handleCloseButton() {
    SPXActivityHUD::dismiss();
    TapsyTracker::didClickWithAreaId_action("cmr_fss", "previewcancel");
    if (auto target = delegate_.lock()) target->framePreviewControllerDelegateDidHideFramePreview(*this);
}

// Before any frame is set, the logged document id is empty and the delegate gets a null frame,
// which it must be ready for.
void SPXFramePreviewController::handleApplyButton() {
    TapsyTracker::didClickWithAreaId_action_documentId("cmr_fss", "previewok",
                                                       selectedFrame_ ? std::to_string(selectedFrame_->sectionId) : std::string());
    if (auto target = delegate_.lock()) target->framePreviewControllerDelegate_didApplyFrame(*this, selectedFrame_);
}

// The direction is a bit mask, so the up bit is tested rather than the whole value compared.
// Closing this way logs no click.
void SPXFramePreviewController::handleSwipeGesture(unsigned direction) {
    if (!(direction & platform::ui::kSwipeGestureRecognizerDirectionUp)) return;
    SPXActivityHUD::dismiss();
    if (auto target = delegate_.lock()) target->framePreviewControllerDelegateDidHideFramePreview(*this);
}
