/*
 * Runs a menu with a vignette button and two out-focus buttons, circle and linear. The out-focus
 * choice lives only in the two buttons' selected flags, while the vignette also keeps its type
 * number in a field. A tap flips the flag, brings the rest of the state in line, reports the click
 * to the tracker and tells the delegate last. The setters and resets change the same state without
 * calling the delegate, so a caller can restore a choice without setting off the tap path.
 */
#include "filters/SPXStaticFXMenuView.h"

#include <random>

#include "filters/SPXSkinManager+Filter.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "stats/TapsyTracker.h"

using platform::graphics::Rect;
using platform::ui::Control;

namespace {

std::uint32_t random32() {
    // Static, so the engine is seeded once, on the first call, and later calls continue the same
    // sequence.
    static std::mt19937 engine{std::random_device{}()};
    return static_cast<std::uint32_t>(engine());
}

}  // namespace

std::shared_ptr<SPXStaticFXMenuView> SPXStaticFXMenuView::create(const Rect& frame) {
    auto menu = std::make_shared<SPXStaticFXMenuView>(frame);
    // Setup can't move into the constructor: it calls shared_from_this, which works only once a
    // shared_ptr owns the object.
    menu->init();
    return menu;
}

SPXStaticFXMenuView::SPXStaticFXMenuView(const Rect& frame) : View(frame) {}

void SPXStaticFXMenuView::init() {
    vignettingType_ = -1;
    // Draws run from 1 to 10, so -1 never matches one and the first draw is accepted whatever it
    // is.
    previousVignettingType_ = -1;
    // Has to come first, because the two calls after it dereference the buttons it creates.
    setupButtons();
    alignButtonsWithFrame(frame());
    updateMenuText();
}

std::shared_ptr<platform::ui::View> SPXStaticFXMenuView::menuContainerView() {
    return std::static_pointer_cast<platform::ui::View>(shared_from_this());
}

void SPXStaticFXMenuView::setupButtons() {
    auto container = menuContainerView();
    // The button's action holds the menu weakly. The menu owns the buttons, so a strong pointer in
    // the action would let them keep each other alive.
    std::weak_ptr<SPXStaticFXMenuView> weak = std::static_pointer_cast<SPXStaticFXMenuView>(shared_from_this());
    auto makeButton = [&](const char* selector, void (SPXStaticFXMenuView::*handler)()) {
        auto button = UIButtonSPXAdditions::createTextButton();
        // Keeps two buttons from being pressed at the same time, so the handlers see one tap after
        // another.
        button->setExclusiveTouch(true);
        button->addTarget_action_forControlEvents(
            weak, selector,
            [weak, handler](Control&, platform::ui::Event*) {
                if (auto menu = weak.lock()) ((*menu).*handler)();
            },
            platform::ui::kControlEventTouchUpInside);
        return button;
    };

    vignettingButton_ = makeButton("handleVignettingButton:", &SPXStaticFXMenuView::handleVignettingButton);
    SPXSkinManager::setEditFX2ButtonVignetting(vignettingButton_);
    container->addSubview(vignettingButton_);

    vignettingDivider_ = std::make_shared<platform::ui::ImageView>(Rect{});
    SPXSkinManager::setEditFX2ButtonDivider(vignettingDivider_);
    container->addSubview(vignettingDivider_);

    outFocusCircleButton_ = makeButton("handleOutFocusCircleButton:", &SPXStaticFXMenuView::handleOutFocusCircleButton);
    if (auto label = outFocusCircleButton_->titleLabel()) {
        // One line with shrinking text makes a long title smaller instead of wrapping it.
        label->setNumberOfLines(1);
        label->setAdjustsFontSizeToFitWidth(true);
        UILabelSPXAdditions::compatibleSetMinimumFontSize(*label, 0.7f);
    }
    SPXSkinManager::setEditFX2ButtonOutFocusCircle(outFocusCircleButton_);
    container->addSubview(outFocusCircleButton_);

    outFocusLinearButton_ = makeButton("handleOutFocusLinearButton:", &SPXStaticFXMenuView::handleOutFocusLinearButton);
    SPXSkinManager::setEditFX2ButtonOutFocusLinear(outFocusLinearButton_);
    container->addSubview(outFocusLinearButton_);
}

void SPXStaticFXMenuView::alignButtonsWithFrame(const Rect& frame) {
    const float w = frame.width();
    const float h = frame.height();
    // 142 is the three 47-point buttons plus the divider, rounded up, and the rest is split into
    // six gaps. At 322 by 79, g is 30 and y is 10: the buttons start at 30, 137.5 and 245, the
    // divider at 107, and the last button ends at 292, 30 short of the edge. Two gaps separate
    // circle from linear. A width under 142 makes g negative.
    const float g = (w - 142) / 6;
    const float y = (h - 59) * 0.5f;
    vignettingButton_->setFrame(Rect(g, y, 47, 59));
    vignettingDivider_->setFrame(Rect(2 * g + 47, y, 0.5f, 59));
    outFocusCircleButton_->setFrame(Rect(3 * g + 47.5f, y, 47, 59));
    outFocusLinearButton_->setFrame(Rect(5 * g + 95, y, 47, 59));
}

void SPXStaticFXMenuView::updateMenuText() {
    const unsigned normal = platform::ui::kControlStateNormal;
    vignettingButton_->setTitle_forState(SPXLocalizedString("vignett"), normal);
    outFocusCircleButton_->setTitle_forState(SPXLocalizedString("outfocus_circle"), normal);
    outFocusLinearButton_->setTitle_forState(SPXLocalizedString("outfocus_linear"), normal);
}

// Any type other than -1 selects the button. previousVignettingType_ is left alone, so a type set
// from outside isn't excluded from the next random draw.
void SPXStaticFXMenuView::setVignettingType(std::int32_t type) {
    vignettingType_ = type;
    vignettingButton_->setSelected(type != -1);
}

void SPXStaticFXMenuView::setRandomVignettingType(bool on) {
    if (!on) {
        setVignettingType(-1);
        return;
    }
    std::int32_t r = 0;
    // Redraws until the type differs from the last one drawn. With 8 as the previous type, a draw
    // of 27 gives 7 + 1 = 8 and is rejected, then 30 gives 0 + 1 = 1 and is kept.
    do {
        r = static_cast<std::int32_t>(random32() % 10) + 1;
    } while (r == previousVignettingType_);
    setVignettingType(r);
    // Not cleared when the vignette is switched off, so switching it off and on again still brings
    // a different type.
    previousVignettingType_ = r;
}

std::int32_t SPXStaticFXMenuView::outFocusingType() const {
    if (outFocusCircleButton_->isSelected()) return 0;
    if (outFocusLinearButton_->isSelected()) return 1;
    return -1;
}

// Comparing each button with its own number leaves at most one selected. Any value but 0 and 1,
// such as -1, clears both.
void SPXStaticFXMenuView::setOutFocusingType(std::int32_t type) {
    outFocusCircleButton_->setSelected(type == 0);
    outFocusLinearButton_->setSelected(type == 1);
}

void SPXStaticFXMenuView::resetVignetting() {
    vignettingButton_->setSelected(false);
    // The flag was just cleared, so this passes false and takes the branch that sets the type to
    // -1.
    setRandomVignettingType(vignettingButton_->isSelected());
}

void SPXStaticFXMenuView::resetOutFocus() { setOutFocusingType(-1); }

bool SPXStaticFXMenuView::isVignetteOutFocusApplied() const {
    return vignettingButton_->isSelected() || outFocusCircleButton_->isSelected() ||
           outFocusLinearButton_->isSelected();
}

void SPXStaticFXMenuView::handleVignettingButton() {
    const bool on = !vignettingButton_->isSelected();
    vignettingButton_->setSelected(on);
    // Picks the type before the delegate is called, so the delegate finds the new type, or -1,
    // already in place.
    setRandomVignettingType(on);
    TapsyTracker::didClickWithAreaId_action("cmr_vof", on ? "vignettingon" : "vignettingoff");
    if (auto d = delegate()) d->staticFXMenuView_didTapVignettingButton(this, vignettingButton_);
}

void SPXStaticFXMenuView::handleOutFocusCircleButton() {
    const bool on = !outFocusCircleButton_->isSelected();
    outFocusCircleButton_->setSelected(on);
    if (on) {
        TapsyTracker::didClickWithAreaId_action("cmr_vof", "outfocuscircleon");
        // Circle and linear exclude each other. Without this both would be selected, and
        // outFocusingType would report circle, which it tests first.
        outFocusLinearButton_->setSelected(false);
    } else {
        TapsyTracker::didClickWithAreaId_action("cmr_vof", "outfocuscircleoff");
        resetOutFocus();
    }
    if (auto d = delegate()) d->staticFXMenuViewDidTapOutFocusCircleButton(this);
}

void SPXStaticFXMenuView::handleOutFocusLinearButton() {
    const bool on = !outFocusLinearButton_->isSelected();
    outFocusLinearButton_->setSelected(on);
    if (on) {
        TapsyTracker::didClickWithAreaId_action("cmr_vof", "outfocuslinearon");
        // Without this the circle button would stay selected and outFocusingType would go on
        // returning 0 after a tap on linear.
        outFocusCircleButton_->setSelected(false);
    } else {
        TapsyTracker::didClickWithAreaId_action("cmr_vof", "outfocuslinearoff");
        resetOutFocus();
    }
    if (auto d = delegate()) d->staticFXMenuViewDidTapOutFocusLinearButton(this);
}
