/*
 * Builds the area chooser and turns its four toggles into one confirmed choice. The buttons
 * themselves hold the current choice, while the choice the popup opened with is kept as a
 * baseline; each tap compares the two to decide how the close button looks. Closing ends in one of
 * three ways: an alert, a plain close, or the new choice followed by the close. The view never
 * removes itself; it tells its delegate, which has to act.
 */
#include "beauty/SPXBeautyFaceMenuFaceSlimSelectView.h"

#include "beauty/SPXSkinManager+Beauty.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "skin/SPXSkinManager.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCustomAlertView.h"

using platform::graphics::Rect;
using platform::ui::Button;

namespace {
// Index i means the same area here, in the action names, the fallback sizes, the skin setters and
// toggles_, so a reordering has to touch them all.
constexpr int kTags[4] = {1111, 2222, 3333, 4444};
constexpr const char* kActions[4] = {"headpart", "cheekbonepart", "cheekpart", "chinpart"};
// Sizes of the four face pieces when their pictures are missing.
constexpr platform::graphics::Size kFallbackSizes[4] = {{90, 30}, {110, 40}, {100, 40}, {60, 30}};
}  // namespace

SPXBeautyFaceMenuFaceSlimSelectView::SPXBeautyFaceMenuFaceSlimSelectView(const Rect& frame) : View(frame) {}

// The setup calls shared_from_this(), which throws while no shared_ptr owns the view, so it cannot
// run from the constructor.
std::shared_ptr<SPXBeautyFaceMenuFaceSlimSelectView> SPXBeautyFaceMenuFaceSlimSelectView::create(const Rect& frame) {
    auto view = std::make_shared<SPXBeautyFaceMenuFaceSlimSelectView>(frame);
    view->setup();
    return view;
}

void SPXBeautyFaceMenuFaceSlimSelectView::setup() {
    setMultipleTouchEnabled(false);
    const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // The top 34 points stay free for the close button, which is 34 high; 34 + 160 gives kHeight,
    // 194.
    backgroundView_ = std::make_shared<View>(Rect{0, 34, W, 160});
    auto top = std::make_shared<platform::ui::ImageView>(Rect{0, 0, W, 2});
    SPXSkinManager::setCommonBottomPopupBGTop(top);
    auto body = std::make_shared<platform::ui::ImageView>(Rect{0, 2, W, 158});
    SPXSkinManager::setCommonBottomPopupBGBody(body);
    backgroundView_->addSubview(top);
    backgroundView_->addSubview(body);
    addSubview(backgroundView_);

    // The handlers hold the view weakly: the view owns the buttons, and a strong capture in their
    // handlers would keep it alive for good.
    std::weak_ptr<SPXBeautyFaceMenuFaceSlimSelectView> weak =
        std::static_pointer_cast<SPXBeautyFaceMenuFaceSlimSelectView>(shared_from_this());
    closeButton_ = Button::buttonWithType(platform::ui::ButtonType::Custom);
    closeButton_->setFrame(Rect{W - 63, 0, 63, 34});
    closeButton_->setShowsTouchWhenHighlighted(true);
    closeButton_->addTarget_action_forControlEvents(
        weak, "tapCloseButton:", [weak](platform::ui::Control& control, platform::ui::Event*) {
            if (auto self = weak.lock()) self->tapCloseButton(dynamic_cast<Button*>(&control));
        },
        platform::ui::kControlEventTouchUpInside);
    SPXSkinManager::setBeautyEditFaceButtonClose(closeButton_);
    addSubview(closeButton_);

    void (*parts[4])(const SPXSkinManager::ButtonPtr&) = {
        SPXSkinManager::setBeautyEditFaceButtonFacialParts1, SPXSkinManager::setBeautyEditFaceButtonFacialParts2,
        SPXSkinManager::setBeautyEditFaceButtonFacialParts3, SPXSkinManager::setBeautyEditFaceButtonFacialParts4};
    // The pieces stack without gaps, each centred across the screen width. With the fallback sizes
    // they start at y 43, 73, 113 and 153 and end at 183, inside the 194 of the popup.
    float y = 43;
    for (int i = 0; i < 4; ++i) {
        // The pictures only give the sizes; the looks come from the skin.
        const std::string name = "beauty/beauty_faceslim_select_btn_0" + std::to_string(i + 1) + "_1.png";
        platform::graphics::Size size = kFallbackSizes[i];
        if (auto picture = SPXSkinManager::classicImageWithName(name)) size = picture->size();
        auto toggle = Button::buttonWithType(platform::ui::ButtonType::Custom);
        toggle->setFrame(Rect{(W - size.width) / 2, y, size.width, size.height});
        toggle->setTag(kTags[i]);
        toggle->addTarget_action_forControlEvents(
            weak, "tapFaceslimSelectBtn:", [weak](platform::ui::Control& control, platform::ui::Event*) {
                auto self = weak.lock();
                if (auto button = dynamic_cast<Button*>(&control); self && button) self->tapFaceslimSelectBtn(*button);
            },
            platform::ui::kControlEventTouchUpInside);
        parts[i](toggle);
        addSubview(toggle);
        toggles_[i] = toggle;
        y += size.height;
    }
}

// Sets the baseline as well as the toggles, so the close button starts out as a plain close. The
// toggles must exist already, as they are used without a check.
void SPXBeautyFaceMenuFaceSlimSelectView::setFaceSlimSelectStatus(const std::array<bool, 4>& selection) {
    original_ = selection;
    for (int i = 0; i < 4; ++i) toggles_[i]->setSelected(selection[i]);
    updateCloseButton();
}

std::array<bool, 4> SPXBeautyFaceMenuFaceSlimSelectView::selection() const {
    return {toggles_[0]->isSelected(), toggles_[1]->isSelected(), toggles_[2]->isSelected(), toggles_[3]->isSelected()};
}

// A button with an unknown tag would still flip but leave no click record. The flip comes before
// the update because the comparison reads the buttons.
void SPXBeautyFaceMenuFaceSlimSelectView::tapFaceslimSelectBtn(Button& toggle) {
    for (int i = 0; i < 4; ++i)
        if (toggle.tag() == kTags[i]) TapsyTracker::didClickWithAreaId_action("bty_fac", kActions[i]);
    toggle.setSelected(!toggle.isSelected());
    updateCloseButton();
}

// Compares whole choices rather than counting taps: from cheek and chin, switching chin off shows
// OK, and switching it on again brings the close look back. An empty choice can also show OK,
// though tapping it then only raises the alert.
void SPXBeautyFaceMenuFaceSlimSelectView::updateCloseButton() {
    closeIsOK_ = selection() != original_;
    if (closeIsOK_) SPXSkinManager::setBeautyEditFaceButtonOK(closeButton_);
    else SPXSkinManager::setBeautyEditFaceButtonClose(closeButton_);
}

bool SPXBeautyFaceMenuFaceSlimSelectView::isSlimmingAreaEmpmty() const {
    for (const auto& t : toggles_)
        if (t->isSelected()) return false;
    return true;
}

void SPXBeautyFaceMenuFaceSlimSelectView::tapCloseButton(Button* button) {
    auto delegate = delegate_.lock();
    // Tested before the comparison with the baseline, so a popup opened with nothing chosen raises
    // the alert too instead of closing as unchanged.
    if (isSlimmingAreaEmpmty()) {
        if (alertShown_) return;
        // Further taps are ignored until the alert's button action clears the flag, so alerts do
        // not pile up.
        alertShown_ = true;
        std::weak_ptr<SPXBeautyFaceMenuFaceSlimSelectView> weak =
            std::static_pointer_cast<SPXBeautyFaceMenuFaceSlimSelectView>(shared_from_this());
        auto alert = SPXCustomAlertView::initWithFrame(SPXUtility::screenBoundsFixedToPortraitOrientation());
        alert->showMessage_withButtonText_action_animated(SPXLocalizedString("beauty_choose_areas_to_slim"),
                                                         SPXLocalizedString("OK"),
                                                         [weak] {
                                                             if (auto self = weak.lock()) self->alertShown_ = false;
                                                         },
                                                         true);
        return;
    }
    if (selection() == original_) {
        if (delegate) delegate->beautyFaceMenuFaceSlimSelectView_didTapCloseBtn_isSlimmingAreaChanged(*this, button, false);
        return;
    }
    TapsyTracker::didClickWithAreaId_action("bty_fac", "checkbutton");
    if (delegate) {
        // The choice goes out before the close, so the delegate already has the new areas when it
        // handles the closing.
        delegate->beautyFaceMenuFaceSlimSelectView_didChageFaceSlimSelection(*this, selection());
        delegate->beautyFaceMenuFaceSlimSelectView_didTapCloseBtn_isSlimmingAreaChanged(*this, button, true);
    }
}
