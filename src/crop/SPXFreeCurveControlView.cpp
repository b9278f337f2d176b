/*
 * Lays out the strip and its buttons once, then reacts to touches and to two notifications.
 * create() makes the control and runs build(), which adds the subviews at fixed offsets and keeps
 * those the accessors hand out. The observers flip one flag, and hitTest_withEvent() uses the
 * close button's frame to tell the button row from the strip.
 */
#include "crop/SPXFreeCurveControlView.h"

#include <cmath>

#include "crop/SPXSkinManager+Crop.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "skin/SPXSkinManager+Common.h"
#include "ui/SPXPinSlider.h"
#include "ui/SPXSkinManager+PinSlider.h"

using platform::ui::Button;
using platform::ui::ButtonType;
using platform::ui::ImageView;

// build() cannot run in the constructor: it calls shared_from_this(), which works only once a
// shared_ptr owns the object.
std::shared_ptr<SPXFreeCurveControlView> SPXFreeCurveControlView::create(const Rect& frame) {
    auto control = std::make_shared<SPXFreeCurveControlView>(frame);
    control->build();
    return control;
}

SPXFreeCurveControlView::SPXFreeCurveControlView(const Rect& frame) : View(frame) {}

void SPXFreeCurveControlView::build() {
    // The layout follows the portrait screen width, not the frame passed to create().
    const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    curveControlMenuView_ = std::make_shared<View>(Rect(0, 34, W, 50));
    addSubview(curveControlMenuView_);
    const float M = curveControlMenuView_->frame().size.width;
    auto top = std::make_shared<ImageView>(Rect(0, 0, W, 2));
    SPXSkinManager::setCommonBottomPopupBGTop(top);
    curveControlMenuView_->addSubview(top);
    auto body = std::make_shared<ImageView>(Rect(0, 2, W, 48));
    SPXSkinManager::setCommonBottomPopupBGBody(body);
    curveControlMenuView_->addSubview(body);
    auto left = std::make_shared<ImageView>(Rect(13, 18, 16, 16));
    SPXSkinManager::setShapeCropFreePopupIconLeft(left);
    curveControlMenuView_->addSubview(left);
    // Mirrors the left icon: 16 points of width and a 13-point margin give M - 29, so 291 to 307
    // on a 320-point screen.
    auto right = std::make_shared<ImageView>(Rect(M - 29, 18, 16, 16));
    SPXSkinManager::setShapeCropFreePopupIconRight(right);
    curveControlMenuView_->addSubview(right);

    // Ends at M - 37, 8 points before the right icon: 38 to 283 for a width of 320.
    curveWeightSlider_ = SPXPinSlider::create(Rect(38, 20, M - 75, 10));
    curveWeightSlider_->setMinimumValue(0);
    curveWeightSlider_->setMaximumValue(100);
    curveWeightSlider_->setValue(60);
    curveWeightSlider_->hidePin();
    SPXSkinManager::setSliderTrackImage(curveWeightSlider_);
    SPXSkinManager::setSliderThumbWithSlider(curveWeightSlider_);
    curveControlMenuView_->addSubview(curveWeightSlider_);
    // The cast drops fractions, so a height of 10.5 counts as no difference; a height of 31 gives
    // 21 and bounds that start at y = 2.
    const int extra = int(curveWeightSlider_->frame().size.height - 10);
    if (extra != 0) curveWeightSlider_->setBounds(Rect(38, float(extra - 19), M - 75, 10));

    const std::string reset = SPXLocalizedString("Reset");
    const float t = NSStringSPXAdditions::compatibleSizeWithFont(reset, platform::graphics::Font::boldSystemFontOfSize(12)).width;
    resetButton_ = Button::buttonWithType(ButtonType::System);
    resetButton_->setFrame(Rect(5, 0, t + 27, 30));
    resetButton_->setTitle_forState(reset, platform::ui::kControlStateNormal);
    resetButton_->setShowsTouchWhenHighlighted(true);
    SPXSkinManager::setShapeCropFreeButtonReset(resetButton_);
    addSubview(resetButton_);

    closeButton_ = Button::buttonWithType(ButtonType::Custom);
    // The bottom of this frame is the row limit in hitTest_withEvent(), so a change of height
    // moves that limit too.
    closeButton_->setFrame(Rect(W - 63, 0, 63, 34));
    closeButton_->setExclusiveTouch(true);
    closeButton_->setShowsTouchWhenHighlighted(true);
    SPXSkinManager::setShapeCropFreeButtonClose(closeButton_);
    addSubview(closeButton_);
    bringSubviewToFront(closeButton_);

    // The callbacks hold a weak reference, so they do not keep the control alive, and one that
    // runs after its end does nothing.
    std::weak_ptr<SPXFreeCurveControlView> weak = std::static_pointer_cast<SPXFreeCurveControlView>(shared_from_this());
    auto& centre = platform::foundation::NotificationCenter::defaultCenter();
    enabledToken_ = centre.addObserver("resetButtonEnabled", nullptr, [weak](const platform::foundation::Notification&) {
        if (auto control = weak.lock()) control->enableResetButton();
    });
    disabledToken_ = centre.addObserver("resetButtonDisabled", nullptr, [weak](const platform::foundation::Notification&) {
        if (auto control = weak.lock()) control->disableResetButton();
    });
}

std::shared_ptr<platform::ui::View> SPXFreeCurveControlView::hitTest_withEvent(platform::graphics::Point point, platform::ui::Event* event) {
    // The base search runs first, so the buttons in the row keep their touches; the result is this
    // view only where no subview took the point. A touch at exactly y = 34 still passes through.
    auto hit = View::hitTest_withEvent(point, event);
    // The empty row above the strip lets touches through.
    if (hit.get() == this && closeButton_ && !(point.y > closeButton_->frame().maxY())) return nullptr;
    return hit;
}
