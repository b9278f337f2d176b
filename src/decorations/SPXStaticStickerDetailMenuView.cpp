/*
 * Runs the colour panel for one selected sticker layer. Slider moves go through changeStampBHST to
 * the helper, whose completion puts the rendered pixels and the opacity on the canvas's detail
 * layer. A flip only turns the layer's transform while the panel is open; bakeFlip later mirrors
 * the contents and puts the transform back, so it has to run before saveStampDetailAdjustment
 * reads them. The inherited change* fields are the baseline that closeStampDetailAdjustment writes
 * back and that isUnchanged compares with.
 */
#include "decorations/SPXStaticStickerDetailMenuView.h"

#include <cmath>

#include "decorations/SPXStickerCanvas.h"
#include "decorations/SPXStickerManager.h"
#include "editkit/SPXStickerLayer.h"
#include "filters/SPXImageManualHelper.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Button.h"
#include "skin/SPXSkinManager+Common.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXPinSlider.h"

namespace A = SPXStickerLayerAttributes;
using namespace platform::ui;
using platform::foundation::NotificationCenter;
using platform::foundation::Value;
using platform::graphics::Image;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::shared_ptr<Image> contentsImage(const Layer& layer) {
    return layer.contents() ? Image::imageWithCGImage(layer.contents()) : nullptr;
}

}  // namespace

SPXStaticStickerDetailMenuView::SPXStaticStickerDetailMenuView(const Rect& frame,
                                                               const std::shared_ptr<SPXStickerCanvas>& canvas,
                                                               const std::shared_ptr<SPXStickerManager>& manager)
    : SPXImageManualView(frame), canvas_(canvas), manager_(manager) {}

SPXStaticStickerDetailMenuView::~SPXStaticStickerDetailMenuView() { delegate_.reset(); }

std::shared_ptr<SPXStaticStickerDetailMenuView> SPXStaticStickerDetailMenuView::create(
    const Rect& frame, const std::shared_ptr<SPXStickerCanvas>& canvas, const std::shared_ptr<SPXStickerManager>& manager) {
    // initPanel calls shared_from_this, which works only once a shared_ptr owns the object, so the
    // wiring can't be done in the constructor.
    auto panel = std::make_shared<SPXStaticStickerDetailMenuView>(frame, canvas, manager);
    panel->initPanel();
    return panel;
}

void SPXStaticStickerDetailMenuView::initPanel() {
    init();
    helper_ = std::make_shared<SPXImageManualHelper>();
    auto self = std::static_pointer_cast<SPXStaticStickerDetailMenuView>(shared_from_this());
    // The handlers are stored in this panel's own controls; a weak capture avoids an ownership
    // cycle, and a call that arrives after the panel is gone does nothing.
    std::weak_ptr<SPXStaticStickerDetailMenuView> weak = self;
    for (const auto& button : {manualResetButton(), imageFlipButton(), manualCloseButton()}) button->setExclusiveTouch(true);
    const std::pair<SliderPtr, std::int64_t> sliders[] = {
        {brightnessSlider(), kBrightnessTag}, {hueSlider(), kHueTag}, {saturationSlider(), kSaturationTag},
        {transparencySlider(), kTransparencyTag}};
    for (const auto& [slider, tag] : sliders) {
        slider->setExclusiveTouch(true);
        slider->setTag(tag);
        slider->addTarget_action_forControlEvents(
            weak, "changeStampBHST",
            [weak](Control&, Event*) {
                if (auto panel = weak.lock()) panel->changeStampBHST();
            },
            kControlEventValueChanged);
        slider->addTarget_action_forControlEvents(
            weak, "endUpdateStampBHST:",
            [weak](Control& control, Event*) {
                if (auto panel = weak.lock()) panel->endUpdateStampBHST(dynamic_cast<Slider*>(&control));
            },
            kControlEventTouchUpInside | kControlEventTouchUpOutside);
    }
    // The actions are pointers to virtual methods, and a call through such a pointer still
    // dispatches on the real object, so a subclass's overrides run without being bound again.
    auto bind = [&](const ButtonPtr& button, const char* selector, void (SPXStaticStickerDetailMenuView::*action)()) {
        button->addTarget_action_forControlEvents(
            weak, selector,
            [weak, action](Control&, Event*) {
                if (auto panel = weak.lock()) ((*panel).*action)();
            },
            kControlEventTouchUpInside);
        button->setHidden(false);
    };
    bind(manualResetButton(), "tapStampManualResetButton", &SPXStaticStickerDetailMenuView::tapStampManualResetButton);
    bind(imageFlipButton(), "tapStampImageFlipButton", &SPXStaticStickerDetailMenuView::tapStampImageFlipButton);
    bind(manualCloseButton(), "tapStampManualCloseButton", &SPXStaticStickerDetailMenuView::tapStampManualCloseButton);
}

SPXStaticStickerDetailMenuView::LayerPtr SPXStaticStickerDetailMenuView::selectedLayer() const {
    auto canvas = stickerCanvas();
    return canvas ? canvas->selectingLayer() : nullptr;
}

std::string SPXStaticStickerDetailMenuView::areaOfLayer(const LayerPtr& layer) {
    // An empty result means a null layer or a kind that is neither stamp nor text; the slider,
    // flip and reset handlers then send no statistics.
    if (!layer) return {};
    const std::string type = A::type(*layer);
    if (type == A::kTypeStamp) return "cmr_std";
    if (type == A::kTypeText) return "cmr_tsd";
    return {};
}

// ---- Opening ----

void SPXStaticStickerDetailMenuView::loadLayer(const LayerPtr& layer) {
    // The flip attribute says the contents are mirrored relative to the stored original, so the
    // helper gets a mirrored source; otherwise the first preview would undo an earlier flip. Flips
    // made while the panel is open stay in the transform and leave this source alone.
    const bool flip = A::boolValue(*layer, A::kFlip);
    auto source = A::imageValue(*layer, A::kOriginalImage);
    helper_->setOriginalImage(flip ? UIImageSPXAdditions::imageFlipHorizontal(source) : source);
    // The transparency slider runs opposite to opacity and in percent: an opacity of 0.7 puts it
    // at 30.
    updateSliderWithBrightness_hue_saturation_transparency(A::floatValue(*layer, A::kBrightness),
                                                           A::floatValue(*layer, A::kHue),
                                                           A::floatValue(*layer, A::kSaturation),
                                                           100 - layer->opacity() * 100);
    imageFlipButton()->setSelected(flip);
    // Keeps the contents as they were on opening, so that saveStampDetailAdjustment can put them
    // back if nothing changed in the end.
    changeImage = contentsImage(*layer);
}

void SPXStaticStickerDetailMenuView::openStampDetailAdjustment() {
    if (auto d = delegate_.lock()) d->updateDetailMenuForOpening();
    auto canvas = stickerCanvas();
    auto layer = canvas ? canvas->selectingLayer() : nullptr;
    if (!layer) return;
    // The preview's completion writes to the canvas's detail layer, so that has to be set before
    // applyStampBHST starts.
    canvas->setSelectingDetailLayer(layer);
    loadLayer(layer);
    applyStampBHST();
}

// ---- Preview ----

void SPXStaticStickerDetailMenuView::bringButtonsToFront(bool front) {
    for (const auto& button : {manualCloseButton(), manualResetButton(), imageFlipButton()}) {
        if (front)
            bringSubviewToFront(button);
        else
            insertSubview_belowSubview(button, sliderView());
    }
}

void SPXStaticStickerDetailMenuView::changeStampBHST() {
    bringButtonsToFront(false);
    // Announces that reset is off while a preview is worked out; the completion in applyStampBHST
    // posts the matching enable.
    NotificationCenter::defaultCenter().post(kResetButtonDisabledNotification);
    applyStampBHST();
}

void SPXStaticStickerDetailMenuView::applyStampBHST() {
    // Truncation goes toward zero, so 12.9 becomes 12 and -12.9 becomes -12. The preview moves in
    // whole steps, while saving stores the sliders' raw values.
    const auto brightness = static_cast<std::int32_t>(std::trunc(brightnessSlider()->value()));
    const auto hue = static_cast<std::int32_t>(std::trunc(hueSlider()->value()));
    const auto saturation = static_cast<std::int32_t>(std::trunc(saturationSlider()->value()));
    const auto transparency = static_cast<std::int32_t>(std::trunc(transparencySlider()->value()));
    std::weak_ptr<SPXStickerCanvas> weakCanvas = canvas_;
    std::weak_ptr<SPXStaticStickerDetailMenuView> weakPanel =
        std::static_pointer_cast<SPXStaticStickerDetailMenuView>(shared_from_this());
    // Asked now and captured as a plain bool, because the panel may no longer exist when the
    // completion runs.
    const bool needsPanel = previewNeedsPanel();
    helper_->applyBrightness_hue_saturation_completion(
        brightness, hue, saturation, [weakCanvas, weakPanel, transparency, needsPanel](const std::shared_ptr<Image>& image) {
            auto canvas = weakCanvas.lock();
            if (!canvas) return;
            if (needsPanel && weakPanel.expired()) return;
            // The layer is looked up when the result arrives, so it lands on whichever detail
            // layer the canvas holds by then. A null image leaves the old contents in place but
            // the opacity is still applied.
            if (auto layer = canvas->selectingDetailLayer()) {
                layer->setOpacity(static_cast<float>(100 - transparency) / 100.0f);
                if (image) layer->setContents(image->CGImage());
            }
            if (auto panel = weakPanel.lock()) panel->updateStampManualCloseButton();
            NotificationCenter::defaultCenter().post(kResetButtonEnabledNotification);
        });
}

void SPXStaticStickerDetailMenuView::endUpdateStampBHST(Slider* slider) {
    // A null slider gets tag 0, which matches none of the four tags, so no action is reported, yet
    // the buttons still come back to the front.
    const std::int64_t tag = slider ? slider->tag() : 0;
    const char* action = tag == kBrightnessTag     ? "brightness"
                         : tag == kHueTag          ? "hue"
                         : tag == kSaturationTag   ? "saturation"
                         : tag == kTransparencyTag ? "transparency"
                                                   : nullptr;
    const std::string area = areaOfLayer(selectedLayer());
    if (action && !area.empty()) TapsyTracker::didClickWithAreaId_action(area, std::string(action));
    bringButtonsToFront(true);
}

// ---- Flip, reset ----

void SPXStaticStickerDetailMenuView::beginFlipAnimation(const LayerPtr& layer) {
    const Transform3D before = layer->transform();
    flipFromTransform_ = before;
    const float zPosition = layer->zPosition();
    layer->setZPosition(1818);
    // A half turn about the y axis negates m33: 1 becomes -1, and a second flip brings it back to
    // 1. Reset and bakeFlip compare m33 to tell whether the layer is turned. Clearing m34 drops
    // any perspective term from the end state.
    Transform3D after = before.concat(Transform3D::makeRotation(static_cast<float>(kPi), 0, 1, 0));
    after.m34 = 0;
    auto flip = BasicAnimation::animationWithKeyPath("transform");
    flip->setFromValue(AnimationValue(before));
    flip->setToValue(AnimationValue(after));
    flip->setDuration(0.25);
    flip->setRepeatCount(1);
    // The finished animation stays attached to the layer until bakeFlip removes it by key.
    flip->setRemovedOnCompletion(false);
    flip->setDelegate(std::static_pointer_cast<AnimationDelegate>(
        std::static_pointer_cast<SPXStaticStickerDetailMenuView>(shared_from_this())));
    flip->setValue_forKey(Value(static_cast<double>(zPosition)), "adjustmentFlippedZPosition");
    flip->setValue_forKey(Value(std::static_pointer_cast<platform::foundation::Object>(layer)), "Layer");
    layer->addAnimation_forKey(flip, kFlipAnimationKey);
    // The layer's own transform takes the end state at once and the animation only shows the way
    // there, so m33 checks read the turned value even while it runs.
    layer->setTransform(after);
}

void SPXStaticStickerDetailMenuView::tapStampImageFlipButton() {
    auto layer = selectedLayer();
    const std::string area = areaOfLayer(layer);
    if (!area.empty()) TapsyTracker::didClickWithAreaId_action(area, "flipbutton");
    // The button's selected state is the panel's record of the flip, read by saving, isUnchanged
    // and the close icon, so it is toggled before the icon is updated.
    imageFlipButton()->setSelected(!imageFlipButton()->isSelected());
    if (layer) beginFlipAnimation(layer);
    updateStampManualCloseButton();
}

void SPXStaticStickerDetailMenuView::animationDidStop_finished(const std::shared_ptr<Animation>&, bool) {
    // The still panel leaves the turned layer as it is until it closes.
}

void SPXStaticStickerDetailMenuView::tapStampManualResetButton() {
    auto layer = selectedLayer();
    const std::string area = areaOfLayer(layer);
    if (!area.empty()) TapsyTracker::didClickWithAreaId_action(area, "resetbutton");
    if (!isResetButtonEnabled()) return;
    updateSliderWithBrightness_hue_saturation_transparency(0, 0, 0, 0);
    auto original = layer ? A::imageValue(*layer, A::kOriginalImage) : nullptr;
    // The helper returns to the unmirrored original to match the cleared flip; with a mirrored
    // source the next slider move would bring the mirror image back.
    helper_->setOriginalImage(original);
    imageFlipButton()->setSelected(false);
    if (layer) {
        if (changeAdjustmentTransform.m33 != layer->transform().m33) layer->setTransform(changeAdjustmentTransform);
        layer->setContents(original ? original->CGImage() : nullptr);
        A::setFloat(*layer, A::kHue, 0);
        A::setFloat(*layer, A::kSaturation, 0);
        layer->setOpacity(1);
        A::setFloat(*layer, A::kBrightness, 0);
        A::setBool(*layer, A::kFlip, false);
    }
    updateStampManualCloseButton();
}

// ---- Closing ----

void SPXStaticStickerDetailMenuView::bakeFlip() {
    auto layer = selectedLayer();
    if (!layer) return;
    auto image = contentsImage(*layer);
    // A different m33 means the layer is showing its back, so the pixels are mirrored to look the
    // same once the transform is restored. A second call finds m33 equal and doesn't mirror again.
    if (changeAdjustmentTransform.m33 != layer->transform().m33) image = UIImageSPXAdditions::imageFlipHorizontal(image);
    layer->removeAnimationForKey(kFlipAnimationKey);
    layer->setContents(image ? image->CGImage() : nullptr);
    layer->setTransform(changeAdjustmentTransform);
}

void SPXStaticStickerDetailMenuView::tapStampManualCloseButton() {
    const float targetY = SPXUtility::screenBoundsFixedToPortraitOrientation().size.height - 160;
    TapsyTracker::didClickWithAreaId_action("cmr_std", "closebutton");
    // Clipping makes the controls vanish with the panel as its height shrinks to 0; on a screen
    // 800 high it collapses at y = 640.
    setClipsToBounds(true);
    const Rect remembered = frame();
    bakeFlip();
    // Every way through the completion has to release this block. It is ended directly when the
    // panel or the canvas is gone, and otherwise left to the canvas through the last argument.
    Application::sharedApplication().beginIgnoringInteractionEvents();
    std::weak_ptr<SPXStaticStickerDetailMenuView> weak =
        std::static_pointer_cast<SPXStaticStickerDetailMenuView>(shared_from_this());
    View::animateWithDuration_delay_options_animations_completion(
        0.3, 0, kViewAnimationOptionShowHideTransitionViews,
        [weak, remembered, targetY] {
            if (auto panel = weak.lock())
                panel->setFrame(Rect(remembered.origin.x, targetY, remembered.size.width, 0));
        },
        [weak, remembered](bool) {
            auto panel = weak.lock();
            if (!panel) {
                Application::sharedApplication().endIgnoringInteractionEvents();
                return;
            }
            panel->setFrame(remembered);
            panel->setHidden(true);
            panel->saveStampDetailAdjustment();
            if (auto canvas = panel->stickerCanvas())
                canvas->comeBackAdjustmentLayer_selectAfterFinished_isRequireReleaseIgnoringEvent(true, true, true);
            else
                Application::sharedApplication().endIgnoringInteractionEvents();
            panel->helper_->clearHelper();
        });
}

void SPXStaticStickerDetailMenuView::closeStickerManualView(bool animated) {
    // Keeps the close button's order without the panel animation: bake, save, then let the canvas
    // take the layer back. No touches were blocked, so the last argument is false.
    bakeFlip();
    saveStampDetailAdjustment();
    if (auto canvas = stickerCanvas())
        canvas->comeBackAdjustmentLayer_selectAfterFinished_isRequireReleaseIgnoringEvent(animated, false, false);
    helper_->clearHelper();
}

void SPXStaticStickerDetailMenuView::closeStampDetailAdjustment() {
    if (auto d = delegate_.lock()) d->updateDetailMenuForClosing();
    auto layer = selectedLayer();
    if (!layer) return;
    // changeTransparency holds an opacity from 0 to 1, not the slider's percentage, so it goes to
    // the layer unconverted. Contents and transform are left alone here.
    A::setFloat(*layer, A::kHue, changeHue);
    A::setFloat(*layer, A::kSaturation, changeSaturation);
    layer->setOpacity(changeTransparency);
    A::setFloat(*layer, A::kBrightness, changeBrightness);
    A::setBool(*layer, A::kFlip, changeFlip);
}

bool SPXStaticStickerDetailMenuView::isUnchanged() const {
    // The comparison is exact. A slider at 30 is turned into 0.7 before it meets
    // changeTransparency, and a slider moved away and back to its old value counts as unchanged.
    return changeHue == hueSlider()->value() && changeSaturation == saturationSlider()->value() &&
           changeTransparency == (100 - transparencySlider()->value()) / 100 &&
           changeBrightness == brightnessSlider()->value() && changeFlip == imageFlipButton()->isSelected();
}

void SPXStaticStickerDetailMenuView::saveStampDetailAdjustment() {
    auto canvas = stickerCanvas();
    auto layer = selectedLayer();
    const bool flip = imageFlipButton()->isSelected();
    const float hue = hueSlider()->value(), saturation = saturationSlider()->value();
    const float brightness = brightnessSlider()->value();
    const float opacity = (100 - transparencySlider()->value()) / 100;
    if (canvas) canvas->pendingChange().flip = flip;
    if (canvas && layer) {
        auto image = contentsImage(*layer);
        // Only a layer whose name matches the canvas's sticker name fills the whole pending
        // change; an unnamed or other layer still gets its own attributes below.
        if (layer->name() && layer->name() == canvas->stickerName()) {
            auto& change = canvas->pendingChange();
            change.image = image;
            change.transform = pendingTransformForLayer(layer);
            change.bounds = changeBounds;
            change.anchorPoint = changeAnchorPoint;
            change.zoomScale = changeZoomScale;
            canvas->setOriginalStickerScale(changeOriginalScale);
            change.hue = hue;
            change.saturation = saturation;
            change.brightness = brightness;
            change.transparency = opacity;
            change.flip = flip;
            canvas->setIsChanged(true);
        }
        A::setFloat(*layer, A::kHue, hue);
        A::setFloat(*layer, A::kSaturation, saturation);
        layer->setOpacity(opacity);
        A::setFloat(*layer, A::kBrightness, brightness);
        A::setBool(*layer, A::kFlip, flip);
        // Previews may have replaced the contents even though the settings ended where they began,
        // so the image from opening, the opacity and the transform are put back.
        if (isUnchanged()) {
            layer->setTransform(changeAdjustmentTransform);
            layer->setOpacity(changeTransparency);
            layer->setContents(changeImage ? changeImage->CGImage() : nullptr);
        }
    }
    notifySaving();
}

SPXStaticStickerDetailMenuView::Transform3D SPXStaticStickerDetailMenuView::pendingTransformForLayer(
    const LayerPtr&) const {
    return changeTransform;
}

void SPXStaticStickerDetailMenuView::notifySaving() {
    if (auto d = delegate_.lock()) d->updateDetailMenuForSaving();
}

void SPXStaticStickerDetailMenuView::updateStampDetailValue() {
    if (isUnchanged()) return;
    auto canvas = stickerCanvas();
    auto layer = selectedLayer();
    if (!canvas || !layer) return;
    layer->setTransform(changeTransform);
    canvas->resetLayerName();
}

bool SPXStaticStickerDetailMenuView::isStampManualChanged() const {
    // Measures against neutral settings, not against the baseline as isUnchanged does: a sticker
    // opened with hue 20 and left alone counts as changed here.
    return hueSlider()->value() != 0 || saturationSlider()->value() != 0 || transparencySlider()->value() != 0 ||
           brightnessSlider()->value() != 0 || imageFlipButton()->isSelected();
}

void SPXStaticStickerDetailMenuView::updateStampManualCloseButton() {
    const bool changed = isStampManualChanged();
    manualCloseButton()->setSelected(changed);
    if (changed)
        SPXSkinManager::setCommonBottomPopupBGCloseIconChanged(manualCloseButton());
    else
        SPXSkinManager::setCommonBottomPopupBGCloseIcon(manualCloseButton());
}
