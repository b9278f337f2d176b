/*
 * Builds a slider panel with a separate strip of image buttons, and decides when slider values
 * stay a preview and when they are kept. The buttons go into a bar view of their own, which the
 * pop-up container fetches apart from the panel. A slider move is only applied to the overlay;
 * Done stores and saves the values, while Close reloads the stored ones and applies those. The
 * button states come from comparing the sliders with the values the effect manager holds under the
 * frame's name.
 */
#include "camera/SPXLiveFrameDetailMenuView.h"

#include <cmath>

#include "camera/SPXCameraToastMenuView.h"
#include "foundation/SPXUtility.h"
#include "frames/SPXFrameEffectManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXPinSlider.h"

using namespace platform::ui;
using platform::graphics::Point;

namespace {

// The width is taken as in portrait, so the layout comes out the same when the screen is sideways.
float portraitWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }

constexpr float kButtonAreaHeight = SPXCameraToastMenuView::kButtonStripHeight;

}  // namespace

// Building takes two steps because initPanel calls shared_from_this, which works only once a
// shared_ptr owns the panel. A panel made with the constructor alone has no done button.
std::shared_ptr<SPXLiveFrameDetailMenuView> SPXLiveFrameDetailMenuView::create(const Rect& frame,
                                                                               std::weak_ptr<SPXFrameDetailMenuViewDelegate> delegate,
                                                                               const std::shared_ptr<SPXFrameEffectManager>& effects) {
    auto panel = std::make_shared<SPXLiveFrameDetailMenuView>(frame, std::move(delegate), effects);
    panel->initPanel();
    return panel;
}

SPXLiveFrameDetailMenuView::SPXLiveFrameDetailMenuView(const Rect& frame, std::weak_ptr<SPXFrameDetailMenuViewDelegate> delegate,
                                                       const std::shared_ptr<SPXFrameEffectManager>& effects)
    : SPXFrameDetailMenuView(frame, std::move(delegate), effects, true) {}

void SPXLiveFrameDetailMenuView::initPanel() {
    SPXFrameDetailMenuView::initPanel();
    setFrame(sliderViewFrame());
    if (sliderViewTop()) sliderViewTop()->removeFromSuperview();
    manualDoneButton_ = createButtonToParentView_imageName(bottomButtonAreaView(), "take_detail_confirm");
    // These two skins add the selected look in colour 10 to the normal and highlighted ones set by
    // the helper; the combined state keeps a selected button coloured while it is pressed.
    UIViewSkin::applySkin(manualDoneButton_, SPXSkinModel::skinModelWithImageName("take_detail_confirm")->color(10)->state(kControlStateSelected));
    UIViewSkin::applySkin(manualDoneButton_, SPXSkinModel::skinModelWithImageName("take_detail_confirm")
                                                 ->color(10)
                                                 ->alpha(0.5f)
                                                 ->state(kControlStateSelected | kControlStateHighlighted));
    // Mirrors the close button, whose centre is 20 from the left edge: on a 320-wide screen this
    // one is centred at 300.
    manualDoneButton_->setCenter(Point(portraitWidth() - 5 - 15, kButtonAreaHeight / 2));
    // The panel owns the button and the button owns this handler, so a strong pointer here would
    // form a cycle and keep both alive.
    std::weak_ptr<SPXLiveFrameDetailMenuView> weak = std::static_pointer_cast<SPXLiveFrameDetailMenuView>(shared_from_this());
    manualDoneButton_->addTarget_action_forControlEvents(
        weak, "tapFrameManualDoneButton:",
        [weak](Control&, Event*) {
            if (auto panel = weak.lock()) panel->tapFrameManualDoneButton();
        },
        kControlEventTouchUpInside);
}

SPXLiveFrameDetailMenuView::Rect SPXLiveFrameDetailMenuView::sliderViewFrame() const {
    // The sliders fill the panel from its top; the buttons lie in the container's strip.
    return Rect(0, 0, portraitWidth(), 107);
}

// Made on first use, so whichever button is set up first creates the bar and the others join it.
const std::shared_ptr<View>& SPXLiveFrameDetailMenuView::bottomButtonAreaView() {
    if (!bottomButtonAreaView_) {
        bottomButtonAreaView_ = std::make_shared<View>(Rect(0, 0, portraitWidth(), kButtonAreaHeight));
        UIViewSkin::applySkin(bottomButtonAreaView_, SPXSkinModel::skinModelWithColorKey(30));
    }
    return bottomButtonAreaView_;
}

SPXLiveFrameDetailMenuView::ButtonPtr SPXLiveFrameDetailMenuView::createButtonToParentView_imageName(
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

void SPXLiveFrameDetailMenuView::setupCloseButton() {
    auto button = createButtonToParentView_imageName(bottomButtonAreaView(), "take_close");
    button->setCenter(Point(20, kButtonAreaHeight / 2));
    setManualCloseButton(button);
}

void SPXLiveFrameDetailMenuView::setupResetButton() {
    auto button = createButtonToParentView_imageName(bottomButtonAreaView(), "take_detail_reset");
    UIViewSkin::applySkin(button,
                          SPXSkinModel::skinModelWithImageName("take_detail_reset")->color(57)->alpha(0.3f)->state(kControlStateDisabled));
    button->setCenter(Point(portraitWidth() / 2, kButtonAreaHeight / 2));
    setManualResetButton(button);
}

std::shared_ptr<View> SPXLiveFrameDetailMenuView::menuView() { return std::static_pointer_cast<View>(shared_from_this()); }

// Stored values lose their fraction before the exact comparison: a stored 12.7 counts as 12, and
// -3.8 as -3, so a slider at 12 or -3 is unchanged. One differing slider is enough.
bool SPXLiveFrameDetailMenuView::isFrameChangedAfterPopup(const std::optional<std::string>& name) const {
    const auto v = frameEffectManager()->effectAtName(name);
    return brightnessSlider()->value() != std::trunc(v[SPXFrameEffectManager::kBrightness]) ||
           hueSlider()->value() != std::trunc(v[SPXFrameEffectManager::kHue]) ||
           saturationSlider()->value() != std::trunc(v[SPXFrameEffectManager::kSaturation]) ||
           transparencySlider()->value() != std::trunc(v[SPXFrameEffectManager::kTransparency]);
}

// Despite the name, this marks the done button as selected, then refreshes reset. The null check
// covers calls made before initPanel has created the done button.
void SPXLiveFrameDetailMenuView::updateFrameManualCloseButton(const std::optional<std::string>& name) {
    if (manualDoneButton_) manualDoneButton_->setSelected(isFrameChangedAfterPopup(name));
    updateFrameManualResetButton(name);
}

void SPXLiveFrameDetailMenuView::updateFrameManualResetButton(const std::optional<std::string>& name) {
    if (const auto& reset = manualResetButton()) reset->setEnabled(isFrameManualChanged(name));
}

void SPXLiveFrameDetailMenuView::changeBHST() {
    // The sliders hold the pending values until Done or Close.
    platform::foundation::NotificationCenter::defaultCenter().post(kResetButtonDisabledNotification);
    applyBHST();
}

void SPXLiveFrameDetailMenuView::tapFrameManualResetButton() {
    TapsyTracker::didClickWithAreaId_action("cmr_frd", "resetbutton");
    // Brightness, hue and saturation go back to 0, but transparency has a default for each frame.
    // Nothing is stored here: with a stored brightness of 20, the slider at 0 now differs, so done
    // turns selected and Close still brings back 20.
    const float t0 = defaultTransparency(selectedFrameNameForManual());
    updateSliderWithBrightness_hue_saturation_transparency(0, 0, 0, t0);
    updateFrameManualCloseButton(selectedFrameNameForManual());
    if (auto delegate = frameDelegate()) delegate->handleFrameManualResetButton(t0);
}

void SPXLiveFrameDetailMenuView::tapFrameManualCloseButton() {
    TapsyTracker::didClickWithAreaId_action("cmr_frd", "detailclosebutton");
    // The sliders must be put back first, because applying works from their values; the other way
    // round the overlay would keep the abandoned preview.
    updateFrameManualUI(selectedFrameNameForManual());
    applyBHST();
    if (auto delegate = frameDelegate()) delegate->showFrameManualMenu_animated(false, true);
}

void SPXLiveFrameDetailMenuView::tapFrameManualDoneButton() {
    // Storing comes before saving, so that what is saved includes the values now on the sliders.
    updateFrameManualHistory();
    frameEffectManager()->saveFrameEffectValues();
    if (auto delegate = frameDelegate()) delegate->showFrameManualMenu_animated(false, true);
}
