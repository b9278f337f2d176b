/*
 * Lets the user shift a brush's brightness, hue, saturation and transparency with four sliders.
 * The owner hands in the source colours and images, which the helper keeps; each slider change
 * runs applyBHST, which has the helper compute adjusted versions and passes them to the delegate.
 * The reset button is disabled by notification when a change starts and enabled by finishUpdate
 * once the result is delivered. Image results come through completions, so these hold the panel
 * weakly and check that it still exists. The panel has to be made with create, since the other
 * methods rely on what initPanel sets up.
 */
#include "decorations/brush/SPXBrushDetailMenuView.h"

#include "foundation/SPXUtility.h"

#include <cmath>

#include "filters/SPXImageManualHelper.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "skin/SPXSkinManager+Common.h"
#include "ui/SPXPinSlider.h"

using namespace platform::ui;
using platform::foundation::Value;

namespace {

constexpr std::int64_t kBrightnessTag = 100, kHueTag = 200, kSaturationTag = 300, kTransparencyTag = 400;

void post(const char* name) { platform::foundation::NotificationCenter::defaultCenter().post(name); }

}  // namespace

std::shared_ptr<SPXBrushDetailMenuView> SPXBrushDetailMenuView::create(const Rect& frame) {
    auto panel = std::make_shared<SPXBrushDetailMenuView>(frame);
    // Kept out of the constructor because shared_from_this works only once a shared_ptr owns the
    // panel.
    panel->initPanel();
    return panel;
}

SPXBrushDetailMenuView::~SPXBrushDetailMenuView() {
    // Waits for work still under way in the helper. The helper is null if the panel was
    // constructed without initPanel.
    if (manualHelper_) manualHelper_->waitAllOperationFinished();
}

void SPXBrushDetailMenuView::initPanel() {
    init();
    enableResetButton();
    manualHelper_ = std::make_shared<SPXImageManualHelper>();
    setExclusiveTouch(true);
    // The handlers sit on the panel's own controls, so a strong pointer in them would keep the
    // panel alive.
    std::weak_ptr<SPXBrushDetailMenuView> weak = std::static_pointer_cast<SPXBrushDetailMenuView>(shared_from_this());
    const std::pair<SliderPtr, std::int64_t> sliders[] = {
        {brightnessSlider(), kBrightnessTag}, {hueSlider(), kHueTag}, {saturationSlider(), kSaturationTag},
        {transparencySlider(), kTransparencyTag}};
    for (const auto& [slider, tag] : sliders) {
        slider->setExclusiveTouch(true);
        slider->setTag(tag);
        slider->addTarget_action_forControlEvents(
            weak, "changeBHST",
            [weak](Control&, Event*) {
                if (auto panel = weak.lock()) panel->changeBHST();
            },
            kControlEventValueChanged);
        // Lifting the finger outside the slider counts too; otherwise the buttons would stay at
        // the back after such a drag.
        slider->addTarget_action_forControlEvents(
            weak, "endUpdateBHST:",
            [weak](Control&, Event*) {
                if (auto panel = weak.lock()) panel->endUpdateBHST();
            },
            kControlEventTouchUpInside | kControlEventTouchUpOutside);
    }
    // The action handler copies weak and action because it outlives this function; the references
    // captured by bind itself are used only during the two calls below.
    auto bind = [&](const ButtonPtr& button, const char* selector, void (SPXBrushDetailMenuView::*action)()) {
        button->setExclusiveTouch(true);
        button->addTarget_action_forControlEvents(
            weak, selector,
            [weak, action](Control&, Event*) {
                if (auto panel = weak.lock()) ((*panel).*action)();
            },
            kControlEventTouchUpInside);
        bringSubviewToFront(button);
        button->setHidden(false);
    };
    bind(manualResetButton(), "handleResetButton", &SPXBrushDetailMenuView::handleResetButton);
    bind(manualCloseButton(), "handleCloseButton", &SPXBrushDetailMenuView::handleCloseButton);
}

// These colours are what reset returns to. Whether the list is empty also decides which path
// applyBHST and the reset take.
void SPXBrushDetailMenuView::setBrushSourceColors(const std::vector<Color>& colors) { manualHelper_->setOriginalColors(colors); }

void SPXBrushDetailMenuView::setBrushSourceImages(const std::vector<ImagePtr>& images) {
    manualHelper_->setOriginalImages(images);
}

void SPXBrushDetailMenuView::setRollerStampBrushImage(const ImagePtr& image) {
    // Nothing here clears the flag again, so the panel stays in roller mode from this call on.
    isRollerStampBrush_ = true;
    manualHelper_->setOriginalImage(image);
}

SPXBHSTValues SPXBrushDetailMenuView::getCurrentBHST() const {
    return SPXBHSTValues{{"B", Value(brightnessSlider()->value())},
                         {"H", Value(hueSlider()->value())},
                         {"S", Value(saturationSlider()->value())},
                         {"T", Value(transparencySlider()->value())}};
}

void SPXBrushDetailMenuView::setPreviousBHST(const SPXBHSTValues& values) {
    // A missing key counts as 0, so a partial or empty set of values puts the remaining sliders at
    // 0.
    auto valueOf = [&](const char* key) {
        auto found = values.find(key);
        return found == values.end() ? 0.0f : found->second.floatValue();
    };
    brightnessSlider()->setValue(valueOf("B"));
    hueSlider()->setValue(valueOf("H"));
    saturationSlider()->setValue(valueOf("S"));
    transparencySlider()->setValue(valueOf("T"));
}

bool SPXBrushDetailMenuView::isSliderChanged() const {
    return brightnessSlider()->value() != 0 || hueSlider()->value() != 0 || saturationSlider()->value() != 0 ||
           transparencySlider()->value() != 0;
}

void SPXBrushDetailMenuView::updateCloseButton() {
    const bool changed = isSliderChanged();
    // The selected state and the icon are changed together so that both show whether any slider is
    // away from 0.
    manualCloseButton()->setSelected(changed);
    if (changed) {
        SPXSkinManager::setCommonBottomPopupBGCloseIconChanged(manualCloseButton());
    } else {
        SPXSkinManager::setCommonBottomPopupBGCloseIcon(manualCloseButton());
    }
}

// Runs after the delegate has received a result, and undoes the disabling that changeBHST
// announced.
void SPXBrushDetailMenuView::finishUpdate() {
    updateCloseButton();
    post(kResetButtonEnabledNotification);
}

void SPXBrushDetailMenuView::applyBHST() {
    // The casts cut towards zero: 12.9 becomes 12 and -0.6 becomes 0. alpha keeps the fraction
    // and, despite its name, carries the transparency slider's value, where 30 stands for an
    // opacity of 0.7.
    const auto b = static_cast<std::int32_t>(brightnessSlider()->value());
    const auto h = static_cast<std::int32_t>(hueSlider()->value());
    const auto s = static_cast<std::int32_t>(saturationSlider()->value());
    const auto t = static_cast<std::int32_t>(transparencySlider()->value());
    const float alpha = transparencySlider()->value();
    const bool colours = !manualHelper_->originalColors().empty();
    const bool images = !manualHelper_->originalImages().empty();
    std::weak_ptr<SPXBrushDetailMenuView> weak = std::static_pointer_cast<SPXBrushDetailMenuView>(shared_from_this());
    if (colours && images) {
        // The colours are computed inside the completion so that the delegate gets colours and
        // images in a single message.
        manualHelper_->changeImagesWithBrightness_hue_saturation_completion(
            b, h, s, [weak, b, h, s, t, alpha](const std::vector<std::shared_ptr<platform::graphics::Image>>& adjusted) {
                auto panel = weak.lock();
                if (!panel) return;
                const auto adjustedColours = panel->manualHelper_->changeColorWithBrightness_hue_saturation_transparency(b, h, s, t);
                if (auto target = panel->delegate()) target->didUpdateBrushSourceColors_withImages_withAlpha(adjustedColours, adjusted, alpha);
                panel->finishUpdate();
            });
        return;
    }
    if (colours) {
        // Colours alone need no completion, so the delegate is told and finishUpdate runs before
        // this method returns.
        const auto adjusted = manualHelper_->changeColorWithBrightness_hue_saturation_transparency(b, h, s, t);
        if (auto target = delegate()) target->didUpdateBrushSourceColors(adjusted);
        finishUpdate();
        return;
    }
    // On systems 7.0 to 7.0.2 a roller's images are never adjusted with a brightness between -2
    // and 2 (those versions drew such a result wrongly): 0 to 3 go to 3, -3 to -1 to -3.
    std::int32_t rb = b;
    if (isRollerStampBrush_ && SPXUtility::isOSVersionOver7_0Under7_0_3()) {
        if (b >= 0 && b <= 3) rb = 3;
        else if (b >= -3 && b <= -1) rb = -3;
    }
    // Kept as a lambda because it runs either directly or after the roller image is done. The
    // roller completion stores a copy, so it captures values and a weak pointer rather than local
    // references.
    auto sourceImages = [weak, rb, h, s, alpha] {
        auto panel = weak.lock();
        if (!panel) return;
        panel->manualHelper_->changeImagesWithBrightness_hue_saturation_completion(
            rb, h, s, [weak, alpha](const std::vector<std::shared_ptr<platform::graphics::Image>>& adjusted) {
                auto p = weak.lock();
                if (!p) return;
                if (auto target = p->delegate()) target->didUpdateBrushSourceImages_withAlpha(adjusted, alpha);
                p->finishUpdate();
            });
    };
    if (isRollerStampBrush_) {
        // The source images start only after the roller image has been delivered, so finishUpdate
        // runs once, at the end of the second step.
        manualHelper_->applyBrightness_hue_saturation_completion(
            rb, h, s, [weak, alpha, sourceImages](const std::shared_ptr<platform::graphics::Image>& image) {
                auto panel = weak.lock();
                auto target = panel ? panel->delegate() : nullptr;
                if (!target) return;
                target->didUpdateRollerStampBrushImage_withAlpha(image, alpha);
                sourceImages();
            });
        return;
    }
    sourceImages();
}

void SPXBrushDetailMenuView::changeBHST() {
    // The buttons go to the back and the disabled notice goes out before applyBHST. With colours
    // alone the enabled notice is posted inside that call, and it has to be the later of the two.
    sendSubviewToBack(manualCloseButton());
    sendSubviewToBack(manualResetButton());
    post(kResetButtonDisabledNotification);
    applyBHST();
}

void SPXBrushDetailMenuView::endUpdateBHST() {
    // Restores only the stacking order; the reset button's enabled notice comes from finishUpdate.
    bringSubviewToFront(manualCloseButton());
    bringSubviewToFront(manualResetButton());
}

void SPXBrushDetailMenuView::handleResetButton() {
    // Ignores taps while the reset button is disabled.
    if (!isResetButtonEnabled()) return;
    const auto colours = manualHelper_->originalColors();
    const auto images = manualHelper_->originalImages();
    // Rounded: an alpha of 0.7 stored as a float gives 30.
    const float transparency = colours.empty() ? 0 : static_cast<float>(std::lround(100 - 100 * colours.front().alpha()));
    // Transparency returns to that of the first original colour, not simply to 0: an opacity of
    // 0.7 gives 30, and 1 gives 0. Without colours it is 0.
    updateSliderWithBrightness_hue_saturation_transparency(0, 0, 0, transparency);
    updateCloseButton();
    auto target = delegate();
    // Without a delegate only the sliders and the close button are reset.
    if (!target) return;
    if (!colours.empty() && !images.empty()) {
        // The originals go out as they are, colours first, in two messages instead of the combined
        // one applyBHST uses.
        target->didUpdateBrushSourceColors(colours);
        target->didUpdateBrushSourceImages_withAlpha(images, 0);
    } else if (!colours.empty()) {
        target->didUpdateBrushSourceColors(colours);
    } else {
        if (isRollerStampBrush_) {
            // 7.0 to 7.0.2 never show a roller unadjusted: its reset applies the reset sliders.
            if (SPXUtility::isOSVersionOver7_0Under7_0_3()) {
                // applyBHST reads the sliders, so they have to be reset first; brightness 0 is
                // then applied as 3.
                applyBHST();
            } else {
                target->didUpdateRollerStampBrushImage_withAlpha(manualHelper_->originalImage(), 0);
            }
        }
        target->didUpdateBrushSourceImages_withAlpha(images, 0);
    }
}

void SPXBrushDetailMenuView::handleCloseButton() {
    // No late adjustment may arrive after the panel has gone.
    manualHelper_->waitAllOperationFinished();
    std::weak_ptr<SPXBrushDetailMenuView> weak = std::static_pointer_cast<SPXBrushDetailMenuView>(shared_from_this());
    // The delegate is told on a later turn of the main queue, so it can remove the panel after
    // this button action has returned. If the panel has gone by then, nothing is sent.
    platform::dispatch::DispatchQueue::main()->async([weak] {
        auto panel = weak.lock();
        if (auto target = panel ? panel->delegate() : nullptr) target->closeBrushDetailMenuView();
    });
}
