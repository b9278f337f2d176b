// The effect segment of the filter tool: the vignette and out-focus toggles, the "Detail" button
// that opens the intensity panel, and the renders that apply the effects to the photo.
#include <algorithm>

#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "editkit/SPXImageFilterEffect.h"
#include "filters/SPXImageFilterHelper.h"
#include "filters/SPXSkinManager+Filter.h"
#include "filters/SPXStaticFXMenuView.h"
#include "filters/SPXStaticFilterController.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXPinSlider.h"

using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Application;
using platform::ui::Control;
using platform::ui::View;

namespace {

Size portrait() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size; }

// fontKey names a font of the current skin, not a point size. Frames built from the result go
// stale when the text changes, which is why updateVignetteOutFocusDetailButtonFrame measures
// again.
float textWidth(const std::string& text, std::uint32_t fontKey) {
    auto font = SPXSkinManager::getFontWithSkinModel(SPXSkinModel::skinModelWithFontKey(fontKey));
    return NSStringSPXAdditions::compatibleSizeWithFont(text, font).width;
}

}  // namespace

// Needs a tool that is already owned by a shared_ptr, because self() is used for the delegates.
// Everything made here starts hidden; the segment and tap handlers decide what is shown.
void SPXStaticFilterController::setupFXMenuView(const std::shared_ptr<View>& parent) {
    const Size screen = portrait();
    const float W = screen.width, H = screen.height;
    auto me = self();
    auto menu = SPXStaticFXMenuView::create(Rect(0, 0, W, 107));
    menu->setDelegate(std::static_pointer_cast<SPXStaticFXMenuViewDelegate>(me));
    menu->setHidden(true);
    fxMenuView_ = menu;
    if (parent) {
        parent->addSubview(menu);
        parent->sendSubviewToBack(menu);
    }
    // The Detail button goes into the editor's view before the panel does, so the panel is drawn
    // above it.
    setupDetailView();

    // The panel starts collapsed, with height 0 on the line H - 160.
    // showVignetteOutFocusDetailMenu_animated opens it upwards from that line.
    vignetteOutFocusIntensityView_ = SPXVignetteOutFocusIntensityView::create(Rect(0, H - 160, W, 0));
    vignetteOutFocusIntensityView_->setDelegate(std::static_pointer_cast<SPXVignetteOutFocusIntensityViewDelegate>(me));
    vignetteOutFocusIntensityView_->setHidden(true);
    if (auto view = editorView()) view->addSubview(vignetteOutFocusIntensityView_);
}

void SPXStaticFilterController::setupDetailView() {
    const Size screen = portrait();
    const float W = screen.width, H = screen.height;
    const std::string detail = SPXLocalizedString("Detail");
    const float t = textWidth(detail, 11);
    // The button is owned by the tool, so a strong capture in its action would form a cycle and
    // neither would be released.
    std::weak_ptr<SPXStaticFilterController> weak = self();
    // The width t + 43 is 36 points up to the label, the text, and 7 points after it. With W = 320
    // and t = 40 the button is 83 wide and runs from x = 230 to 313, leaving 7 points to the
    // screen edge; its bottom is 7 points above H - 160.
    auto button = std::make_shared<platform::ui::Button>(Rect(W - 7 - (t + 43), H - 160 - 7 - 32, t + 43, 32));
    SPXSkinManager::setEditFX2ButtonDetail(button);
    button->setShowsTouchWhenHighlighted(true);
    button->setHidden(true);
    button->addTarget_action_forControlEvents(
        weak, "handleVignetteOutFocusDetailButton:",
        [weak](Control&, platform::ui::Event*) {
            if (auto tool = weak.lock()) tool->handleVignetteOutFocusDetailButton();
        },
        platform::ui::kControlEventTouchUpInside);
    detailButtonLabel_ = std::make_shared<platform::ui::Label>(Rect(36, 0, t, 32));
    detailButtonLabel_->setBackgroundColor(platform::graphics::Color::clear());
    detailButtonLabel_->setText(detail);
    SPXSkinManager::setEditFX2ButtonDetailLabel(detailButtonLabel_);
    button->addSubview(detailButtonLabel_);
    detailButtonImageView_ = std::make_shared<platform::ui::ImageView>(Rect(2, 0, 32, 32));
    SPXSkinManager::setEditFX2ButtonDetailIcon(detailButtonImageView_);
    button->addSubview(detailButtonImageView_);
    vignetteOutFocusDetailButton_ = button;
    if (auto view = editorView()) view->addSubview(button);
}

void SPXStaticFilterController::updateFXMenuText() {
    updateVignetteOutFocusDetailButtonFrame();
    if (fxMenuView_) fxMenuView_->updateMenuText();
    if (vignetteOutFocusIntensityView_) vignetteOutFocusIntensityView_->updateMenuText();
}

// ---- Toggle taps ----

void SPXStaticFilterController::respondToVignetteOutFocusButtonTap() {
    // Both toggles come through here, after the menu has its new state. With an effect on, either
    // the open panel gets its sliders refreshed or the Detail button appears; with none left, the
    // panel is closed.
    const bool any = fxMenuView_ && fxMenuView_->isVignetteOutFocusApplied();
    const bool panelOpen = vignetteOutFocusIntensityView_ && !vignetteOutFocusIntensityView_->isHidden();
    if (any) {
        if (panelOpen) {
            updateVignetteOutFocusSliderEnabled();
        } else {
            updateVignetteOutFocusDetailButtonFrame();
            if (vignetteOutFocusDetailButton_) vignetteOutFocusDetailButton_->setHidden(false);
        }
    } else {
        // This also runs when the panel was not open. The frame then stays at height 0, and the
        // useful part is the completion, which hides the Detail button because no effect is
        // applied.
        showVignetteOutFocusDetailMenu_animated(false, true);
    }
}

// type is 0 for circle and 1 for linear; selected is the button's state after the tap. The effect
// values are written before the final call, since the render works from them.
void SPXStaticFilterController::afterOutFocusButtonTap(std::int32_t type, bool selected) {
    respondToVignetteOutFocusButtonTap();
    auto overlay = outFocusView();
    if (overlay) {
        // The two layers have different types, so both branches are cast to the common base for
        // the conditional to compile.
        const std::shared_ptr<platform::ui::Layer> layer =
            type == 0 ? std::static_pointer_cast<platform::ui::Layer>(overlay->circleLayer())
                      : std::static_pointer_cast<platform::ui::Layer>(overlay->linearLayer());
        // Only a hidden guide is flashed, for half a second. One that is already visible keeps its
        // own timing.
        if (layer && layer->isHidden()) {
            overlay->showOutFocusingLayer();
            overlay->hideOutFocusingLayerAfterDelay(0.5);
        }
    }
    if (auto helper = filterHelper()) {
        // Switching off stores -1 whichever button was tapped. Going from circle to linear arrives
        // as type 1 with selected true, so the value moves straight from 0 to 1.
        helper->filterEffects()->outFocusingType = selected ? type : -1;
        if (selected && overlay) overlay->refreshOutfocusView();
    }
    applyOutFocusVignetting();
}

void SPXStaticFilterController::staticFXMenuViewDidTapOutFocusCircleButton(SPXStaticFXMenuView*) {
    auto menu = fxMenu();
    // Without a menu this counts as switched off, and -1 is stored.
    afterOutFocusButtonTap(0, menu && menu->outFocusCircleButton()->isSelected());
}

void SPXStaticFilterController::staticFXMenuViewDidTapOutFocusLinearButton(SPXStaticFXMenuView*) {
    auto menu = fxMenu();
    afterOutFocusButtonTap(1, menu && menu->outFocusLinearButton()->isSelected());
}

void SPXStaticFilterController::staticFXMenuView_didTapVignettingButton(SPXStaticFXMenuView* menu,
                                                                        const std::shared_ptr<platform::ui::Button>&) {
    respondToVignetteOutFocusButtonTap();
    // The menu has already drawn its look, so the value copied is 1 to 10, or -1 when vignetting
    // was switched off.
    if (auto helper = filterHelper(); helper && menu) helper->filterEffects()->vignettingType = menu->vignettingType();
    applyOutFocusVignetting();
}

// ---- Applying ----

void SPXStaticFilterController::applyOutFocusVignetting() { applyOutFocusVignettingByPowerChange(false); }

// powerOnly is true for slider movement: only the strengths are read again before rendering.
// Toggles and finished overlay gestures pass false, which also picks the edit mode and refreshes
// the out-focus geometry.
void SPXStaticFilterController::applyOutFocusVignettingByPowerChange(bool powerOnly) {
    auto helper = filterHelper();
    if (!helper) return;
    auto effects = helper->filterEffects();
    if (auto panel = vignetteOutFocusIntensityView_) {
        // The cast cuts the fraction, so a slider at 37.9 gives power 37. Without a panel the
        // effects keep their earlier powers.
        effects->vignettingPower = static_cast<int>(panel->vignetteSlider()->value());
        effects->outFocusingPower = static_cast<int>(panel->outFocusSlider()->value());
    }
    if (!powerOnly) {
        auto menu = fxMenu();
        const bool outFocus =
            menu && (menu->outFocusCircleButton()->isSelected() || menu->outFocusLinearButton()->isSelected());
        // With out-focus off, the overlay is told the vignetting look and the editor goes back to
        // filter mode. With it on, the shape has to be copied into the effects before the render
        // below starts.
        if (!outFocus) {
            if (auto overlay = outFocusView()) overlay->setVignettingType(effects->vignettingType);
            if (auto e = editor()) e->setEditMode(SPXEditToolModeFilter);
        } else {
            if (auto e = editor()) e->setEditMode(SPXEditToolModeOutFocus);
            updateOutFocusValues();
        }
    }
    if (!filterDetailMenuView_) return;
    std::weak_ptr<SPXStaticFilterController> weak = self();
    // The render may finish after the tool is gone, hence the weak pointer. The Next button is
    // enabled outside the helper test, so a null image or a removed helper does not leave it
    // disabled.
    filterDetailMenuView_->applyOutFocusVignetting([weak](const ImagePtr& image) {
        auto tool = weak.lock();
        if (!tool) return;
        if (tool->filterHelper()) {
            tool->showRendered(image, false);
            if (image && tool->vignetteOutFocusIntensityView_) tool->vignetteOutFocusIntensityView_->updateDetailMenuCloseButton();
        }
        if (auto e = tool->editor()) e->enableNextButton(true);
    });
}

// This makes the same render call as applyOutFocusVignetting. The effects are left out only
// because outFocusView_didBeginGesture sets both types to -1 first, so a new caller has to do that
// too.
void SPXStaticFilterController::applyFilterWithoutOutFocusVignetting() {
    if (!filterDetailMenuView_) return;
    std::weak_ptr<SPXStaticFilterController> weak = self();
    filterDetailMenuView_->applyOutFocusVignetting([weak](const ImagePtr& image) {
        auto tool = weak.lock();
        if (!tool || !tool->filterHelper() || !image) return;
        // Goes straight to the stage rather than through showRendered: this is a temporary picture
        // during a gesture, so neither the save state nor the Next button is touched.
        if (auto e = tool->editor()) e->changeStagePhotoView(image);
    });
}

// ---- The intensity panel ----

void SPXStaticFilterController::handleVignetteOutFocusDetailButton() {
    TapsyTracker::didClickWithAreaId_action("cmr_vof", "detailbutton");
    showVignetteOutFocusDetailMenu_animated(true, true);
}

// Opens or closes the panel by moving its top edge while the bottom stays on H - 160. With H = 568
// the closed frame is y = 408, height 0, and the open one is y = 290, height 118.
void SPXStaticFilterController::showVignetteOutFocusDetailMenu_animated(bool show, bool animated) {
    auto panel = vignetteOutFocusIntensityView_;
    if (!panel) return;
    const float H = portrait().height;
    // Shown for closing as well, or the collapse would not be seen; the completion hides it again.
    panel->setHidden(false);
    if (vignetteOutFocusDetailButton_) vignetteOutFocusDetailButton_->setHidden(true);
    if (show) {
        updateVignetteOutFocusSliderEnabled();
        hideBeautyOriginalButton(true);
    }
    std::weak_ptr<SPXVignetteOutFocusIntensityView> weakPanel = panel;
    auto change = [weakPanel, show, H] {
        auto p = weakPanel.lock();
        if (!p) return;
        auto frame = p->frame();
        frame.origin.y = show ? H - 160 - 118 : H - 160;
        frame.size.height = show ? 118 : 0;
        p->setFrame(frame);
    };
    std::weak_ptr<SPXStaticFilterController> weak = self();
    // Only closing has work left at the end. The Detail button returns if an effect is still
    // applied, and its colours are refreshed because the sliders may have moved while the panel
    // was open.
    auto finish = [weak, show] {
        auto tool = weak.lock();
        if (!tool || show) return;
        if (tool->vignetteOutFocusIntensityView_) tool->vignetteOutFocusIntensityView_->setHidden(true);
        tool->hideBeautyOriginalButton(false);
        const bool applied = tool->fxMenuView_ && tool->fxMenuView_->isVignetteOutFocusApplied();
        if (tool->vignetteOutFocusDetailButton_) tool->vignetteOutFocusDetailButton_->setHidden(!applied);
        tool->updateVignetteOutFocusDetailButton();
    };
    if (!animated) {
        change();
        finish();
        return;
    }
    // Each begin needs its end. The end sits in the animation's completion and does not depend on
    // the tool, so input comes back even if the tool is released during the 0.4 seconds.
    Application::sharedApplication().beginIgnoringInteractionEvents();
    View::animateWithDuration_delay_options_animations_completion(0.4, 0, 0, change, [finish](bool) {
        finish();
        Application::sharedApplication().endIgnoringInteractionEvents();
    });
}

void SPXStaticFilterController::vignetteOutFocusIntensityViewDidTapCloseButton(SPXVignetteOutFocusIntensityView&) {
    showVignetteOutFocusDetailMenu_animated(false, true);
}

void SPXStaticFilterController::vignetteOutFocusIntensityViewDidChangeSlider(SPXVignetteOutFocusIntensityView&) {
    // Next stays off while a value is on its way to the photo; the completion of the render turns
    // it on again.
    if (auto e = editor()) e->enableNextButton(false);
    applyOutFocusVignettingByPowerChange(true);
}

void SPXStaticFilterController::vignetteOutFocusIntensityViewDidFinishChangingSlider(SPXVignetteOutFocusIntensityView&) {
    // Renders once more with the final slider position.
    applyOutFocusVignettingByPowerChange(true);
}

void SPXStaticFilterController::updateVignetteOutFocusEditButtonsAlpha(CGFloat alpha) {
    const bool panelHidden = !vignetteOutFocusIntensityView_ || vignetteOutFocusIntensityView_->isHidden();
    if (vignetteOutFocusIntensityView_) vignetteOutFocusIntensityView_->setAlpha(alpha);
    if (vignetteOutFocusDetailButton_) vignetteOutFocusDetailButton_->setAlpha(alpha);
    // While the panel is open the original button is hidden by hideBeautyOriginalButton, so its
    // alpha is left alone then.
    if (beautyOriginalButton_ && panelHidden) beautyOriginalButton_->setAlpha(alpha);
}

void SPXStaticFilterController::hideBeautyOriginalButton(bool hide) {
    if (beautyOriginalButton_) beautyOriginalButton_->setHidden(hide);
}

// Each slider follows its toggle: vignetting alone enables the first, and either out-focus shape
// enables the second. Called when the panel opens and after toggle taps made while it is open.
void SPXStaticFilterController::updateVignetteOutFocusSliderEnabled() {
    auto panel = vignetteOutFocusIntensityView_;
    auto menu = fxMenu();
    if (!panel || !menu) return;
    panel->vignetteSlider()->setEnabled(menu->vignettingButton()->isSelected());
    panel->outFocusSlider()->setEnabled(menu->outFocusCircleButton()->isSelected() ||
                                        menu->outFocusLinearButton()->isSelected());
}

// Uses the changed skin when a slider has moved from its reference value, so the closed button
// still tells that the strengths were adjusted.
void SPXStaticFilterController::updateVignetteOutFocusDetailButton() {
    if (vignetteOutFocusIntensityView_ && vignetteOutFocusIntensityView_->isSliderValueChanged()) {
        SPXSkinManager::setEditFX2ButtonDetailIconChanged(detailButtonImageView_);
        SPXSkinManager::setEditFX2ButtonDetailLabelChanged(detailButtonLabel_);
    } else {
        SPXSkinManager::setEditFX2ButtonDetailIcon(detailButtonImageView_);
        SPXSkinManager::setEditFX2ButtonDetailLabel(detailButtonLabel_);
    }
}

// Fits the button to the current language. Only widths, text and x are rewritten; y and height
// stay as setupDetailView made them.
void SPXStaticFilterController::updateVignetteOutFocusDetailButtonFrame() {
    auto button = vignetteOutFocusDetailButton_;
    if (!button || !detailButtonLabel_) return;
    const float W = portrait().width;
    const std::string detail = SPXLocalizedString("Detail");
    const float t = textWidth(detail, 11);
    auto label = detailButtonLabel_->frame();
    label.size.width = t;
    detailButtonLabel_->setFrame(label);
    detailButtonLabel_->setText(detail);
    auto frame = button->frame();
    frame.size.width = t + 43;
    if (beautyOriginalButton_) {
        const float o = textWidth(SPXLocalizedString("beauty_original"), 11);
        // Leaves room for the original button, at least 54 wide, and a 5-point gap. With W = 320,
        // t = 40 and o = 30, the maximum is 54 and x becomes 320 - 7 - 54 - 5 - 83 = 171.
        frame.origin.x = W - 7 - std::max(o + 20, 54.0f) - 5 - (t + 43);
    } else {
        frame.origin.x = W - 7 - (t + 43);
    }
    button->setFrame(frame);
}
