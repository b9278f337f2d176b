/*
 * Turns finger points on the canvas into touches for the chosen tool and closes that tool's
 * settings page. A menu tap reaches didTapMenuButton, which sets the current tool and resets the
 * touch state; the canvas then reports begin, moves and end, append converts the points that
 * count, and the delegate hears when the list is complete. One list object, shared with the
 * delegate, is refilled for each touch. Image and canvas sizes must be set before touches arrive,
 * since without them points convert to the origin. Size step and strength are stored per tool, so
 * they survive a change of tool.
 */
#include "beauty/SPXBeautyTouchCorrectionController.h"

#include "beauty/SPXBeautyEditContext.h"
#include "beauty/SPXBeautyStaticControlDelegate.h"
#include "beauty/SPXBeautyTooltip.h"
#include "beauty/SPXBeautyTouchApplyDetailViewController.h"
#include "beauty/SPXBeautyTouchCanvas.h"

#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCustomAlertView.h"

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {
// Rows are indexed by the tool's mode number, so their order must match SPXBeautyTouchMode. Step n
// reads sizes[n - 1]. alphaA is the ring's opacity in percent at strength 100 and alphaB the one
// at strength 0.
struct ToolRow {
    int touchParamsType;
    const char* clickArea;
    unsigned defaultRange;
    float defaultStrength;
    int sizes[5];
    float alphaA, alphaB;
};
// slimming, enlarge eyes, volumize, nose, blemishes, dark circle
constexpr ToolRow kTools[SPXBeautyTouchCorrectionController::kModeCount] = {
    {1, "bty_tsl", 4, 40, {80, 120, 160, 200, 240}, 80, 30},
    {3, "bty_tey", 3, 15, {20, 50, 80, 110, 140}, 60, 60},
    {3, "bty_tvl", 4, 50, {80, 120, 160, 200, 240}, 80, 30},
    {4, "bty_tns", 3, 50, {40, 80, 120, 160, 200}, 80, 30},
    {5, "bty_skc", 2, 90, {40, 80, 120, 160, 200}, 80, 30},
    {2, "bty_sdk", 3, 80, {20, 40, 60, 80, 100}, 80, 30},
};
// Guards the table and array lookups whose mode comes from a caller. mode_ needs no such check,
// because it starts at slimming and only didTapMenuButton changes it, after this test.
bool validMode(int mode) { return mode >= 0 && mode < SPXBeautyTouchCorrectionController::kModeCount; }
}  // namespace

SPXBeautyTouchCorrectionController::SPXBeautyTouchCorrectionController()
    : SPXBeautyTouchCorrectionController({}, {}, {}) {}

SPXBeautyTouchCorrectionController::SPXBeautyTouchCorrectionController(
    std::weak_ptr<SPXBeautyEditContext> editContext, std::weak_ptr<SPXBeautyStaticControlDelegate> controlDelegate,
    std::weak_ptr<SPXBeautyCommonControlDelegate> beautyDelegate)
    : SPXBeautyBaseController(std::move(editContext), std::move(controlDelegate), std::move(beautyDelegate)),
      touchList_(std::make_shared<SPXOperationModel::TouchList>()) {
    // The table holds only starting values; later changes go to these arrays, and the static
    // default getters keep returning the table's.
    for (int m = 0; m < kModeCount; ++m) {
        ranges_[m] = kTools[m].defaultRange;
        strengths_[m] = kTools[m].defaultStrength;
    }
}

// The menu's delegate is made with shared_from_this, so a shared_ptr must already own the
// controller when this runs; it can't be called from the constructor.
void SPXBeautyTouchCorrectionController::setupView(const ViewPtr& container) {
    touchCorrectionMenuView_ = SPXBeautyTouchCorrectionMenuView::create(menuViewFrame());
    touchCorrectionMenuView_->setDelegate(std::static_pointer_cast<SPXBeautyTouchCorrectionController>(shared_from_this()));
    subMenuView_ = touchCorrectionMenuView_;
    addMenuView(container, subMenuView_);
}

void SPXBeautyTouchCorrectionController::handleEditMenuChanged() {
    TapsyTracker::didClickWithAreaId_action("bty_mnu", "touchbutton");
    sendEditMode(5);
}

void SPXBeautyTouchCorrectionController::updateMenuText() {
    if (subMenuView_) subMenuView_->updateMenuText();
}

void SPXBeautyTouchCorrectionController::beautyTouchCorrectionMenuView_didTapButton(SPXBeautyBaseMenuView&, int mode) {
    didTapMenuButton(mode);
}

// These three values feed transformToImagePoisition and must describe the same photo and canvas. A
// stale size would shift or scale the points of later touches.
void SPXBeautyTouchCorrectionController::setImageSize_imageScale_canvasSize(Size imageSize, float imageScale,
                                                                             Size canvasSize) {
    imageSize_ = imageSize;
    imageScale_ = imageScale;
    canvasSize_ = canvasSize;
}

int SPXBeautyTouchCorrectionController::touchParamsTypeForMode(int mode) {
    return validMode(mode) ? kTools[mode].touchParamsType : 0;
}
int SPXBeautyTouchCorrectionController::defaultRangeForMode(int mode) {
    return validMode(mode) ? static_cast<int>(kTools[mode].defaultRange) : 0;
}
float SPXBeautyTouchCorrectionController::defaultStrengthForMode(int mode) {
    return validMode(mode) ? kTools[mode].defaultStrength : 0;
}
// Steps count from 1, so 0 and 6 both give 0, as does an unknown mode. For the nose tool step 3
// gives 120.
int SPXBeautyTouchCorrectionController::sizeForMode_range(int mode, unsigned range) {
    if (!validMode(mode) || range < 1 || range > 5) return 0;
    return kTools[mode].sizes[range - 1];
}
std::string SPXBeautyTouchCorrectionController::clickAreaForMode(int mode) {
    return validMode(mode) ? kTools[mode].clickArea : std::string();
}

unsigned SPXBeautyTouchCorrectionController::rangeForMode(int mode) const { return validMode(mode) ? ranges_[mode] : 0; }
float SPXBeautyTouchCorrectionController::strengthForMode(int mode) const {
    return validMode(mode) ? strengths_[mode] : 0;
}

// An unknown mode changes nothing, so the previous tool stays current. State is reset before the
// delegate is called, so a delegate that reads the controller back sees the new mode, index 0 and
// no touch made.
void SPXBeautyTouchCorrectionController::didTapMenuButton(int mode) {
    if (!validMode(mode)) return;
    mode_ = mode;
    firstTouchChecked_ = false;
    touchIndex_ = 0;
    touchList_->clear();
    if (auto delegate = delegate_.lock()) delegate->beautyTouchController_didTapMenuButton(*this, mode);
}

// Applies to the current tool only. A step outside 1..5 is dropped and the old one stays, while
// the strength is still stored as given.
void SPXBeautyTouchCorrectionController::didValueChangedRange_strength(unsigned range, float strength) {
    if (range >= 1 && range <= 5) ranges_[mode_] = range;
    // Enlarge eyes has no strength control: its power stays at its default.
    if (mode_ != SPXBeautyTouchModeEnlargeEyes) strengths_[mode_] = strength;
}

// Ignores the zoom, unlike getTargetSizeWithMode. Slimming at its default step 4 has size 200,
// which gives 200 x 0.5 x 0.88 = 88.
float SPXBeautyTouchCorrectionController::getTargetPreview() const {
    return static_cast<float>(sizeForMode_range(mode_, ranges_[mode_]) * 0.5 * 0.88);
}

float SPXBeautyTouchCorrectionController::getTargetSizeWithMode(int mode) const {
    // A zoom of zero or below counts as 1, which keeps the division below from failing.
    float zoom = zoomScale_ > 0 ? zoomScale_ : 1;
    // Slimming's radius shrinks only half as fast when zoomed in, so it still grips the contour.
    if (mode == SPXBeautyTouchModeSlimming && zoom > 1) zoom = (zoom - 1) * 0.5f + 1;
    // With the default steps, slimming at zoom 3 uses (3 - 1) x 0.5 + 1 = 2 and gives 88 / 2 = 44;
    // enlarge eyes at zoom 2 divides by the full 2 and gives 35.2 / 2 = 17.6.
    return static_cast<float>(sizeForMode_range(mode, rangeForMode(mode)) * 0.5 / zoom * 0.88);
}

// Slides linearly between the tool's two opacities. Slimming at strength 40 gives 30 + 40 x 50 /
// 100 = 50, so 0.5; enlarge eyes has 60 at both ends and stays at 0.6.
float SPXBeautyTouchCorrectionController::targetPreviewAlpha() const {
    const ToolRow& t = kTools[mode_];
    return (t.alphaB + strengths_[mode_] * (t.alphaA - t.alphaB) / 100) / 100;
}

void SPXBeautyTouchCorrectionController::recordToolClick(const char* action) const {
    const std::string area = clickAreaForMode(mode_);
    if (!area.empty()) TapsyTracker::didClickWithAreaId_action(area, action);
}

void SPXBeautyTouchCorrectionController::showTargetPreviewLayer() {
    auto context = editContext();
    auto canvas = context ? context->beautyTouchCanvas() : nullptr;
    if (!canvas) return;
    const float alpha = targetPreviewAlpha(), width = getTargetPreview();
    canvas->showTargetPreviewLayer_alpha_width_hideDuration(true, alpha, width, 2);
    canvas->showTargetPreviewLayer_alpha_width_hideDuration(false, alpha, width, 2);
}

Rect SPXBeautyTouchCorrectionController::getImageAreaRectForImageSize(Size size) const {
    // An empty size would make the ratios below divide by zero. The empty rectangle returned
    // instead is what transformToImagePoisition tests for.
    if (size.width <= 0 || size.height <= 0 || canvasSize_.width <= 0 || canvasSize_.height <= 0) return {};
    const float r = size.width / size.height;
    // An image relatively wider than the canvas fills its width, any other fills its height. A 400
    // x 300 photo in a 300 x 400 canvas becomes 300 x 225, and centring puts it at y 87.5.
    Size area = r > canvasSize_.width / canvasSize_.height ? Size{canvasSize_.width, canvasSize_.width / r}
                                                            : Size{r * canvasSize_.height, canvasSize_.height};
    return Rect{(canvasSize_.width - area.width) / 2, (canvasSize_.height - area.height) / 2, area.width, area.height};
}

Point SPXBeautyTouchCorrectionController::transformToImagePoisition(Point point) const {
    const Rect area = getImageAreaRectForImageSize(imageSize_);
    if (area.size.width <= 0) return {};
    // One factor serves both axes because the fitted area keeps the image's ratio. With that 400 x
    // 300 photo at scale 2, f is 800 / 300, so canvas point (150, 200) lands on pixel (400, 300).
    const float f = imageSize_.width * imageScale_ / area.size.width;
    return Point{(point.x - area.origin.x) * f, (point.y - area.origin.y) * f};
}

// Size and strength are read for the mode the canvas passes, not for mode_. The casts drop
// fractions, so a radius of 17.6 is sent as 17.
void SPXBeautyTouchCorrectionController::append(Point point, int mode) {
    const Point p = transformToImagePoisition(point);
    auto touch = std::make_shared<TouchParams>();
    touch->setIndex(touchIndex_);
    touch->setX(static_cast<int>(p.x));
    touch->setY(static_cast<int>(p.y));
    touch->setRadius(static_cast<int>(getTargetSizeWithMode(mode)));
    touch->setPower(static_cast<int>(strengthForMode(mode)));
    touchList_->push_back(std::move(touch));
}

bool SPXBeautyTouchCorrectionController::beautyTouchCanvas_shouldReceiveTouch(platform::ui::Touch& touch) {
    // While a help bubble shows, a touch only dismisses it.
    if (SPXBeautyTooltip::sharedObject()->isTooltipDisplayed()) return false;
    // Without a delegate the touch is accepted; otherwise the delegate's answer decides.
    auto delegate = delegate_.lock();
    return !delegate || delegate->beautyTouchController_shouldReceiveTouch(*this, touch);
}

void SPXBeautyTouchCorrectionController::beautyTouchCanvas_didBeginTouchPoint_mode(Point point, int mode) {
    if (!validMode(mode)) return;
    // Taken before the flag is set below, so the delegate can tell the tool's first touch from
    // later ones.
    const bool wasChecked = firstTouchChecked_;
    touchList_->clear();
    if (auto delegate = delegate_.lock())
        delegate->beautyTouchController_didTouchWithList_mode_firstTouchChecked(*this, touchList_, mode, wasChecked);
    // Set after the delegate call, so during that call isOkButtonEnabled still gives the old
    // state. From here on Cancel asks before discarding.
    firstTouchChecked_ = true;
    // Slimming pushes from where the press began to where it ends.
    if (mode == SPXBeautyTouchModeSlimming) append(point, mode);
}

void SPXBeautyTouchCorrectionController::beautyTouchCanvas_didMoveTouchPoint_mode(Point point, int mode) {
    // Points of one dark circle stroke share the same touchIndex_. Moves of other tools leave the
    // list alone.
    if (mode == SPXBeautyTouchModeDarkCircle) append(point, mode);
}

void SPXBeautyTouchCorrectionController::beautyTouchCanvas_didEndTouchPoint_mode(Point point, int mode) {
    if (!validMode(mode)) return;
    // The end point counts for each tool. A slimming touch thus finishes with two entries, start
    // and end, a dark circle stroke with its moves plus one, and the rest with a single entry.
    append(point, mode);
    // Raised only after the last point is added, so the first stroke is all index 0 and the next
    // all index 1. The delegate, called next, already reads the new number from touchIndex().
    if (mode == SPXBeautyTouchModeDarkCircle) ++touchIndex_;
    if (auto delegate = delegate_.lock()) delegate->beautyTouchControllerDidFinishTouch(*this);
    // The delegate holds this same list object, so a receiver that needs the points longer must
    // copy them before it returns.
    touchList_->clear();
}

void SPXBeautyTouchCorrectionController::didTapOK() {
    TapsyTracker::didClickWithAreaId_action(clickAreaForMode(mode_), "okbutton");
    if (auto delegate = delegate_.lock()) delegate->beautyTouchController_didTapOK(*this);
    hideTouchApplyDetailView_animated(true);
}

void SPXBeautyTouchCorrectionController::didTapCancel() {
    TapsyTracker::didClickWithAreaId_action(clickAreaForMode(mode_), "cancelbutton");
    // No touch has begun since the tool was chosen, so there is nothing to discard and no question
    // to ask.
    if (!firstTouchChecked_) {
        if (auto delegate = delegate_.lock()) delegate->beautyTouchController_didTapCancel_isChanged(*this, false);
        hideTouchApplyDetailView_animated(true);
        return;
    }
    // The alert's action may run after the controller is gone, so it holds only a weak reference
    // and then does nothing.
    std::weak_ptr<SPXBeautyTouchCorrectionController> weak =
        std::static_pointer_cast<SPXBeautyTouchCorrectionController>(shared_from_this());
    auto alert = SPXCustomAlertView::initWithStyle(2);
    alert->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("beauty_popup_message_discard_touch"), SPXLocalizedString("alert_cancel"), nullptr,
        SPXLocalizedString("Close"),
        [weak] {
            auto self = weak.lock();
            if (!self) return;
            if (auto delegate = self->delegate_.lock()) delegate->beautyTouchController_didTapCancel_isChanged(*self, true);
        },
        true);
}

void SPXBeautyTouchCorrectionController::hideTouchApplyDetailView_animated(bool animated) {
    auto page = applyDetailViewController_;
    // The shown flag drops at once while the page pointer lasts until the slide ends, so a second
    // call during the animation stops here instead of starting another slide.
    if (!page || !applyDetailViewShown_) return;
    applyDetailViewShown_ = false;
    page->tapHelpOkButton();
    // A page whose view was not loaded gives null here, and the moves and the removal below skip
    // it.
    auto pageView = page->isViewLoaded() ? page->view() : nullptr;
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    auto menu = subMenuView_;
    auto hub = controlDelegate();
    auto setX = [](const ViewPtr& view, float x) {
        if (!view) return;
        Rect frame = view->frame();
        frame.origin.x = x;
        view->setFrame(frame);
    };
    // The panel's menu waits left of the screen with the bottom menu, visible, to come back in.
    if (menu) menu->setHidden(false);
    setX(menu, -width);
    if (hub) hub->transitMainMenuHorizontal_show(true, true);
    // The end positions, shared by both paths: run inside the animation they are slid to, run
    // directly they apply at once. Captures are by value, since the block must not refer to this
    // method's locals.
    auto step = [pageView, menu, hub, width, setX] {
        setX(pageView, width);
        if (menu) menu->setHidden(false);
        setX(menu, 0);
        if (hub) hub->transitMainMenuHorizontal_show(false, true);
    };
    std::weak_ptr<SPXBeautyTouchCorrectionController> weak =
        std::static_pointer_cast<SPXBeautyTouchCorrectionController>(shared_from_this());
    auto completion = [weak, page, pageView] {
        if (pageView) pageView->removeFromSuperview();
        auto self = weak.lock();
        // Clears the page only if it is still the one that was closing; a page set during the
        // slide is kept.
        if (self && self->applyDetailViewController_ == page) self->applyDetailViewController_.reset();
    };
    if (!animated) {
        step();
        completion();
        return;
    }
    auto& application = platform::ui::Application::sharedApplication();
    // Must be paired with the end call in the completion, or the application would stay deaf to
    // touches. The completion ignores its flag, so the cleanup also runs after an interrupted
    // animation.
    application.beginIgnoringInteractionEvents();
    platform::ui::View::animateWithDuration_animations_completion(kPageSlideSeconds, step, [completion](bool) {
        platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
        completion();
    });
}
