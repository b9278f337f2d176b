/*
 * Runs a panel that tunes the colour, opacity and flip of the layer selected on a sticker canvas.
 * Opening marks that layer on the canvas and loads it, and updateChangeValues notes its current
 * values in the inherited change fields. Later edits are measured against the opening state to
 * light Done, while a separate test enables reset. Done bakes the flip and saves before telling
 * the delegate; Close only tells the delegate, and the noted values go back when
 * closeStampDetailAdjustment is called. A flip turn blocks the application's touches until its
 * stop handler runs.
 */
#include "camera/SPXLiveStampDetailMenuView.h"

#include "camera/SPXCameraToastMenuView.h"
#include "decorations/SPXStickerCanvas.h"
#include "editkit/SPXStickerLayer.h"
#include "filters/SPXImageManualHelper.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Slider.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXPinSlider.h"

namespace A = SPXStickerLayerAttributes;
using namespace platform::ui;
using platform::graphics::Point;

SPXLiveStampDetailMenuView::SPXLiveStampDetailMenuView(const Rect& frame, const std::shared_ptr<SPXStickerCanvas>& canvas,
                                                       const std::shared_ptr<SPXStickerManager>& manager)
    : SPXStaticStickerDetailMenuView(frame, canvas, manager) {}

// Construction takes two steps because initPanel calls shared_from_this, which works only once a
// shared_ptr owns the panel. A panel built through the constructor alone has no Done button.
std::shared_ptr<SPXLiveStampDetailMenuView> SPXLiveStampDetailMenuView::create(
    const Rect& frame, const std::shared_ptr<SPXStickerCanvas>& canvas, const std::shared_ptr<SPXStickerManager>& manager) {
    auto panel = std::make_shared<SPXLiveStampDetailMenuView>(frame, canvas, manager);
    panel->initPanel();
    return panel;
}

void SPXLiveStampDetailMenuView::initPanel() {
    SPXStaticStickerDetailMenuView::initPanel();
    setExclusiveTouch(true);
    if (sliderViewTop()) sliderViewTop()->removeFromSuperview();
    doneButton_ = createButtonToParentView_imageName(bottomButtonAreaView(), "take_detail_confirm");
    const float w = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    doneButton_->setCenter(Point(w - 5 - 15, SPXCameraToastMenuView::kButtonStripHeight / 2));
    applySelectedLook(doneButton_, "take_detail_confirm");
    // The panel owns the button and the button keeps this handler, so a strong capture would form
    // a cycle and neither would ever be freed.
    std::weak_ptr<SPXLiveStampDetailMenuView> weak = std::static_pointer_cast<SPXLiveStampDetailMenuView>(shared_from_this());
    doneButton_->addTarget_action_forControlEvents(
        weak, "tapStampManualDoneButton:",
        [weak](Control&, Event*) {
            if (auto panel = weak.lock()) panel->tapStampManualDoneButton();
        },
        kControlEventTouchUpInside);
}

// Whichever caller comes first makes the strip, and later calls return the same view, so all four
// buttons share one parent. The width is the portrait one, whatever way the screen is turned.
const std::shared_ptr<View>& SPXLiveStampDetailMenuView::bottomButtonAreaView() {
    if (!bottomButtonAreaView_) {
        const float w = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
        bottomButtonAreaView_ = std::make_shared<View>(Rect(0, 0, w, SPXCameraToastMenuView::kButtonStripHeight));
        UIViewSkin::applySkin(bottomButtonAreaView_, SPXSkinModel::skinModelWithColorKey(30));
    }
    return bottomButtonAreaView_;
}

// The automatic highlight and disabled looks are switched off, so pressing shows only through the
// half-transparent skin set here. A caller that disables its button has to add a skin for that
// state itself. With a null parent the button is returned without being placed anywhere.
SPXLiveStampDetailMenuView::ButtonPtr SPXLiveStampDetailMenuView::createButtonToParentView_imageName(
    const std::shared_ptr<View>& parent, const std::string& imageName) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setExclusiveTouch(true);
    button->setShowsTouchWhenHighlighted(false);
    button->setAdjustsImageWhenHighlighted(false);
    button->setAdjustsImageWhenDisabled(false);
    button->setBounds(Rect(0, 0, 32.5f, 32.5f));
    UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName(imageName)->color(57)->state(kControlStateNormal));
    UIViewSkin::applySkin(button,
                          SPXSkinModel::skinModelWithImageName(imageName)->color(57)->alpha(0.5f)->state(kControlStateHighlighted));
    if (parent) parent->addSubview(button);
    return button;
}

// Selected together with highlighted is a state of its own, so it gets its own skin; pressing a
// selected button then dims it just as pressing an unselected one does.
void SPXLiveStampDetailMenuView::applySelectedLook(const ButtonPtr& button, const std::string& imageName) {
    UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName(imageName)->color(10)->state(kControlStateSelected));
    UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName(imageName)
                                      ->color(10)
                                      ->alpha(0.5f)
                                      ->state(kControlStateSelected | kControlStateHighlighted));
}

SPXLiveStampDetailMenuView::Rect SPXLiveStampDetailMenuView::sliderViewFrame() const {
    // The frame of a pop-up menu opened from an edit menu.
    return Rect(0, 0, SPXUtility::screenBoundsFixedToPortraitOrientation().size.width, 107);
}

void SPXLiveStampDetailMenuView::setupCloseButton() {
    auto button = createButtonToParentView_imageName(bottomButtonAreaView(), "take_close");
    // Mirrors Done, whose centre lies 20 from the right edge: on a width of 320 the two sit at 20
    // and 300.
    button->setCenter(Point(20, SPXCameraToastMenuView::kButtonStripHeight / 2));
    setManualCloseButton(button);
}

void SPXLiveStampDetailMenuView::setupResetButton() {
    const float w = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    auto button = createButtonToParentView_imageName(bottomButtonAreaView(), "take_detail_reset");
    UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName("take_detail_reset")
                                      ->color(57)
                                      ->alpha(0.3f)
                                      ->state(kControlStateDisabled));
    // Reset and flip sit 17.5 to either side of the middle. On a width of 320 their centres are
    // 142.5 and 177.5, and as each is 32.5 wide a gap of 2.5 remains between them.
    button->setCenter(Point(w / 2 - 2.5f - 15, SPXCameraToastMenuView::kButtonStripHeight / 2));
    // updateStampDetailResetButton uses the stored button without a null check, so this has to run
    // before the first refresh.
    setManualResetButton(button);
}

void SPXLiveStampDetailMenuView::setupFlipButton() {
    const float w = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    auto button = createButtonToParentView_imageName(bottomButtonAreaView(), "take_top_more_mirror");
    applySelectedLook(button, "take_top_more_mirror");
    button->setCenter(Point(w / 2 + 2.5f + 15, SPXCameraToastMenuView::kButtonStripHeight / 2));
    setImageFlipButton(button);
}

std::shared_ptr<View> SPXLiveStampDetailMenuView::menuView() {
    return std::static_pointer_cast<View>(shared_from_this());
}

void SPXLiveStampDetailMenuView::menuWillAppear() {
    if (auto d = liveDelegate_.lock()) d->stampDetailMenuViewWillAppear(this);
}

void SPXLiveStampDetailMenuView::menuDidDisAppear() {
    if (auto d = liveDelegate_.lock()) d->stampDetailMenuViewDidDisAppear(this);
}

// ---- Opening ----

void SPXLiveStampDetailMenuView::handleOpenStampDetailAdjustment() {
    auto canvas = stickerCanvas();
    auto layer = canvas ? canvas->selectingLayer() : nullptr;
    if (!layer) return;
    canvas->setSelectingDetailLayer(layer);
    loadLayer(layer);
    applyStampBHST();
}

// Notes the values that closeStampDetailAdjustment writes back. The flip is read from the button,
// not from the layer, so the button must already show the layer's flip when this runs. Without a
// layer the earlier values stay.
void SPXLiveStampDetailMenuView::updateChangeValues() {
    auto layer = selectedLayer();
    if (!layer) return;
    changeHue = A::floatValue(*layer, A::kHue);
    changeSaturation = A::floatValue(*layer, A::kSaturation);
    changeTransparency = layer->opacity();
    changeBrightness = A::floatValue(*layer, A::kBrightness);
    changeFlip = imageFlipButton()->isSelected();
}

bool SPXLiveStampDetailMenuView::isStampManualChangedAfterPopup() const { return !isUnchanged(); }

// Being selected is only a look: Done can still be tapped when nothing has changed. doneButton_ is
// null until initPanel has made it, so this must not be called earlier.
void SPXLiveStampDetailMenuView::updateStampDetailDoneButton() {
    doneButton_->setSelected(isStampManualChangedAfterPopup());
    updateStampDetailResetButton();
}

void SPXLiveStampDetailMenuView::updateStampDetailResetButton() { manualResetButton()->setEnabled(isStampManualChanged()); }

void SPXLiveStampDetailMenuView::endUpdateStampBHST(Slider* slider) {
    // A null slider counts as tag 0; a tag matching none of the four sliders is not reported.
    const std::int64_t tag = slider ? slider->tag() : 0;
    const char* action = tag == kBrightnessTag     ? "brightness"
                         : tag == kHueTag          ? "hue"
                         : tag == kSaturationTag   ? "saturation"
                         : tag == kTransparencyTag ? "transparency"
                                                   : nullptr;
    if (action) TapsyTracker::didClickWithAreaId_action("cmr_std", std::string(action));
}

// ---- Flip ----

void SPXLiveStampDetailMenuView::tapStampImageFlipButton() {
    auto layer = selectedLayer();
    if (layer && A::type(*layer) == A::kTypeStamp) TapsyTracker::didClickWithAreaId_action("cmr_std", "flipbutton");
    // The button's selected state doubles as the flip flag, so it is toggled before the Done look
    // is refreshed. Without a layer it still toggles, but touches are not blocked, as no animation
    // would follow to release them.
    imageFlipButton()->setSelected(!imageFlipButton()->isSelected());
    if (layer) {
        // Touches stay off until the turn has ended; its end handler releases them.
        Application::sharedApplication().beginIgnoringInteractionEvents();
        beginFlipAnimation(layer);
    }
    updateStampDetailDoneButton();
}

void SPXLiveStampDetailMenuView::animationDidStop_finished(const std::shared_ptr<Animation>& animation, bool) {
    auto layer = std::dynamic_pointer_cast<Layer>(animation->valueForKey("Layer").asObject());
    if (!layer) return;
    // This comparison has to come before removeAllAnimations, which would drop the key and make a
    // turn that ended normally look like a removed one.
    if (layer->animationForKey(kFlipAnimationKey) != animation) {
        // Removed before its end (the flip was baked): the touches it blocked are released here.
        Application::sharedApplication().endIgnoringInteractionEvents();
        return;
    }
    layer->removeAllAnimations();
    layer->setZPosition(animation->valueForKey("adjustmentFlippedZPosition").floatValue());
    Application::sharedApplication().endIgnoringInteractionEvents();
}

// ---- Done, close ----

void SPXLiveStampDetailMenuView::tapStampManualDoneButton() {
    auto layer = selectedLayer();
    if (layer && A::type(*layer) == A::kTypeStamp) TapsyTracker::didClickWithAreaId_action("cmr_std", "detaildonebutton");
    // The flip is baked before saving so that the save works on the flipped picture and not on a
    // turn still under way. The helper is cleared last, after the delegate has been told.
    bakeFlip();
    saveStampDetailAdjustment();
    if (auto d = liveDelegate_.lock()) d->stampDetailMenuViewDidFinishStampDetail(this);
    stampManualHelper()->clearHelper();
}

// Restores nothing itself: the layer keeps its previewed look until closeStampDetailAdjustment is
// called.
void SPXLiveStampDetailMenuView::tapStampManualCloseButton() {
    auto layer = selectedLayer();
    if (layer && A::type(*layer) == A::kTypeStamp) TapsyTracker::didClickWithAreaId_action("cmr_std", "detailclosebutton");
    if (auto d = liveDelegate_.lock()) d->stampDetailMenuViewDidTapCloseButton(this);
}

// Puts the noted values back. If updateChangeValues noted a hue of 0.2, the layer gets 0.2 again,
// whatever it holds now. The helper is cleared even when no layer is selected.
void SPXLiveStampDetailMenuView::closeStampDetailAdjustment() {
    if (auto layer = selectedLayer()) {
        A::setFloat(*layer, A::kHue, changeHue);
        A::setFloat(*layer, A::kSaturation, changeSaturation);
        layer->setOpacity(changeTransparency);
        A::setFloat(*layer, A::kBrightness, changeBrightness);
        A::setBool(*layer, A::kFlip, changeFlip);
        // A turn still running would go on drawing over the transform restored next, so it is
        // removed first.
        layer->removeAnimationForKey(kFlipAnimationKey);
        layer->setTransform(changeAdjustmentTransform);
        layer->setContents(changeImage ? changeImage->CGImage() : nullptr);
    }
    stampManualHelper()->clearHelper();
}

// Without a change since opening, the layer's transform and the canvas's layer names are left
// alone.
void SPXLiveStampDetailMenuView::updateStampDetailValue() {
    if (!isStampManualChangedAfterPopup()) return;
    auto canvas = stickerCanvas();
    auto layer = selectedLayer();
    if (!canvas || !layer) return;
    layer->setTransform(changeTransform);
    canvas->resetLayerName();
}

// Takes the layer's stored rotation back out of changeTransform: an angle of 0.5 gives
// changeTransform rotated by -0.5 about the z axis. With an angle of 0 or no layer,
// changeTransform is returned as it is.
SPXLiveStampDetailMenuView::Transform3D SPXLiveStampDetailMenuView::pendingTransformForLayer(const LayerPtr& layer) const {
    const float angle = layer ? A::floatValue(*layer, A::kRotationAngle) : 0;
    return angle != 0 ? changeTransform.rotated(-angle, 0, 0, 1) : changeTransform;
}
