/*
 * Lays out a strip of two overlapping tabs above a pane and passes what the user picks there to a
 * weakly held delegate. The tab handlers swap the two panes and restyle both tabs. Inside the
 * background pane the palette and the picker sit one screen width apart, and slide() moves them
 * together. Both report to this view, which keeps the current colour, hands it to the panel coming
 * in next and forwards it. init() needs shared_from_this, so a shared_ptr must already own the
 * view.
 */
#include "share/SPXShareImageCropMenuView.h"

#include <algorithm>

#include "decorations/text/SPXStaticTextColorSelView.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "share/SPXShareImageColorPickerView.h"
#include "share/SPXSkinManager+Share.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXColorPickerView.h"

using platform::graphics::Color;
using platform::ui::Application;
using platform::ui::Button;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::View;

namespace {

platform::graphics::CGFloat screenWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }

}  // namespace

SPXShareImageCropMenuView::SPXShareImageCropMenuView(const Rect& frame) : View(frame) {}

SPXShareImageCropMenuView::CGFloat SPXShareImageCropMenuView::tabHeight() {
    return SPXSettings::getScreenSizeRatio() == 1 ? 16 : 37;
}

// The title gets 30 points of room in all, so a title 60 wide makes a tab of 90, while one of 40
// gives 70 and is raised to 79.
SPXShareImageCropMenuView::CGFloat SPXShareImageCropMenuView::tabWidthForTitleWidth(CGFloat titleWidth) {
    return std::max(titleWidth + 30, kMinimumTabWidth);
}

// Adds a tab button to the view and returns it; its label goes out through the reference because
// the handlers restyle the label apart from the button.
SPXShareImageCropMenuView::ButtonPtr SPXShareImageCropMenuView::makeTab(const Rect& frame, const std::string& title,
                                                                        const char* selector,
                                                                        void (SPXShareImageCropMenuView::*action)(),
                                                                        LabelPtr& label) {
    auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
    button->setFrame(frame);
    button->setShowsTouchWhenHighlighted(true);
    // Weak, because the menu keeps the button, and a strong capture in the button's action would
    // keep the menu alive in a cycle.
    std::weak_ptr<SPXShareImageCropMenuView> weak = std::static_pointer_cast<SPXShareImageCropMenuView>(shared_from_this());
    button->addTarget_action_forControlEvents(
        weak, selector,
        [weak, action](platform::ui::Control&, platform::ui::Event*) {
            if (auto menu = weak.lock()) ((*menu).*action)();
        },
        platform::ui::kControlEventTouchUpInside);
    label = std::make_shared<Label>(Rect(0, 1, frame.size.width, frame.size.height));
    label->setBackgroundColor(Color::clear());
    label->setNumberOfLines(1);
    label->setText(title);
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    button->addSubview(label);
    addSubview(button);
    return button;
}

void SPXShareImageCropMenuView::init() {
    const CGFloat w = screenWidth();
    const CGFloat h = frame().size.height;
    const CGFloat t = tabHeight();
    const CGFloat pane = h - t;
    screenSizeRatio_ = SPXSettings::getScreenSizeRatio();
    setBackgroundColor(SPXSkinManager::colorFromColorKey(32));
    auto self = std::static_pointer_cast<SPXShareImageCropMenuView>(shared_from_this());

    auto line = std::make_shared<View>(Rect(0, t - 0.5f, w, 0.5f));
    line->setBackgroundColor(SPXSkinManager::colorFromColorKey(40));
    addSubview(line);

    const auto font = SPXSkinManager::fontFromFontKey(14);
    const std::string logoTitle = SPXLocalizedString("instagram_crop_logo");
    const CGFloat logoWidth = tabWidthForTitleWidth(NSStringSPXAdditions::compatibleSizeWithFont(logoTitle, font).width);
    // With a strip of 37 the tab runs from 9 to 39, two points into the pane; the pane views,
    // added later, lie over that overlap.
    logoButton_ = makeTab(Rect(0, t - 28, logoWidth, 30), logoTitle, "handleLogoButton:", &SPXShareImageCropMenuView::handleLogoButton,
                          logoButtonLabel_);
    SPXSkinManager::setShareImageCropButtonLogo(logoButton_);
    SPXSkinManager::setShareImageCropButtonLabelSelected(logoButtonLabel_);

    const std::string colorTitle = SPXLocalizedString("instagram_crop_bg");
    const CGFloat colorWidth = tabWidthForTitleWidth(NSStringSPXAdditions::compatibleSizeWithFont(colorTitle, font).width);
    // Starting 12 points before the logo tab ends makes the tabs overlap, so stacking order
    // decides which edge shows: the selected tab goes to the front, the other behind even the
    // separator line.
    colorButton_ = makeTab(Rect(logoWidth - 12, t - 28, colorWidth, 30), colorTitle, "handleColorButton:",
                           &SPXShareImageCropMenuView::handleColorButton, colorButtonLabel_);
    SPXSkinManager::setShareImageCropButtonBackground(colorButton_);
    SPXSkinManager::setShareImageCropButtonLabel(colorButtonLabel_);
    logoButton_->setSelected(true);
    bringSubviewToFront(logoButton_);
    colorButton_->setSelected(false);
    sendSubviewToBack(colorButton_);

    auto paneBackground = std::make_shared<ImageView>(Rect(0, t, w, pane));
    SPXSkinManager::setShareImageCropMenuBackground(paneBackground);
    addSubview(paneBackground);

    logoSelectionView_ = std::make_shared<SPXShareLogoSelectionView>(Rect(0, t, w, pane));
    logoSelectionView_->setDelegate(std::weak_ptr<SPXShareLogoSelectionViewDelegate>(self));
    logoSelectionView_->init();
    addSubview(logoSelectionView_);

    colorSelectionView_ = std::make_shared<View>(Rect(0, t, w, pane));
    colorSelectionView_->setHidden(true);
    addSubview(colorSelectionView_);

    const bool compact = screenSizeRatio_ == 1;
    const CGFloat paletteY = compact ? 7 : (pane - 120) / 2;
    colorSelView_ = SPXStaticTextColorSelView::create(Rect((w - 290) / 2, paletteY, w - 31, pane), 9);
    colorSelView_->setDelegate(std::weak_ptr<SPXColorMenuViewCommonDelegate>(self));
    colorSelectionView_->addSubview(colorSelView_);

    if (compact) {
        // Both kinds of picker start one screen width to the right, and slide() brings them in: at
        // a width of 375 the full one waits at 402.5 and ends at 27.5, centred.
        auto picker = std::make_shared<SPXShareImageColorPickerView>(Rect(w, 3, w, pane), 10);
        // Called on the derived pointer, since the compact init() is not marked as an override of
        // the base one.
        picker->init();
        colorPickerView_ = picker;
    } else {
        colorPickerView_ = std::make_shared<SPXColorPickerView>(Rect(w + (w - 320) / 2, (pane - 138) / 2, 320, pane), 10);
        colorPickerView_->init();
    }
    colorPickerView_->setDelegate(std::weak_ptr<SPXColorMenuViewCommonDelegate>(self));
    colorPickerView_->setHidden(true);
    colorSelectionView_->addSubview(colorPickerView_);

    selectedColor_ = SPXSettings::getInstagramBGColor().value_or(Color::whiteColor());
    colorSelView_->selectColorButton(selectedColor_);
}

// Leaves the palette and picker where they are, so coming back to the background tab shows the
// panel last used. The logo strip is raised last and so lies above the raised tab's lower edge.
void SPXShareImageCropMenuView::handleLogoButton() {
    TapsyTracker::didClickWithAreaId_action(std::string("shr_sti"), std::string("logotab"));
    logoButton_->setSelected(true);
    SPXSkinManager::setShareImageCropButtonLabelSelected(logoButtonLabel_);
    bringSubviewToFront(logoButton_);
    colorButton_->setSelected(false);
    SPXSkinManager::setShareImageCropButtonLabel(colorButtonLabel_);
    sendSubviewToBack(colorButton_);
    colorSelectionView_->setHidden(true);
    logoSelectionView_->setHidden(false);
    bringSubviewToFront(logoSelectionView_);
}

void SPXShareImageCropMenuView::handleColorButton() {
    TapsyTracker::didClickWithAreaId_action(std::string("shr_sti"), std::string("backgroundtab"));
    colorButton_->setSelected(true);
    SPXSkinManager::setShareImageCropButtonLabelSelected(colorButtonLabel_);
    bringSubviewToFront(colorButton_);
    logoButton_->setSelected(false);
    SPXSkinManager::setShareImageCropButtonLabel(logoButtonLabel_);
    sendSubviewToBack(logoButton_);
    logoSelectionView_->setHidden(true);
    colorSelectionView_->setHidden(false);
    bringSubviewToFront(colorSelectionView_);
}

// Moves both panels by one screen width from wherever they are, so calls must alternate between
// true and false; two alike in a row would put them a further width off.
void SPXShareImageCropMenuView::slide(bool toPicker, bool animated) {
    const CGFloat w = screenWidth();
    const CGFloat shift = toPicker ? -w : w;
    std::weak_ptr<SPXShareImageCropMenuView> weak = std::static_pointer_cast<SPXShareImageCropMenuView>(shared_from_this());
    auto changes = [weak, shift, toPicker] {
        auto menu = weak.lock();
        if (!menu) return;
        for (const auto& panel : {std::static_pointer_cast<View>(menu->colorSelView_),
                                  std::static_pointer_cast<View>(menu->colorPickerView_)}) {
            Rect frame = panel->frame();
            frame.origin.x += shift;
            panel->setFrame(frame);
            // Both must be visible while moving, or the one coming in would stay hidden until the
            // end; afterwards() then hides the one that left.
            panel->setHidden(false);
        }
        menu->colorSelView_->setAlpha(toPicker ? 0 : 1);
        menu->colorPickerView_->setAlpha(toPicker ? 1 : 0);
    };
    auto afterwards = [weak, toPicker] {
        auto menu = weak.lock();
        if (!menu) return;
        menu->colorSelView_->setHidden(toPicker);
        menu->colorPickerView_->setHidden(!toPicker);
    };
    if (!animated) {
        changes();
        afterwards();
        return;
    }
    // Touches are ignored during the slide so that no tap starts a second shift midway. The
    // completion turns them on again outside the weak check, so they return even if the menu is
    // gone.
    Application::sharedApplication().beginIgnoringInteractionEvents();
    View::animateWithDuration_delay_options_animations_completion(
        0.3, 0, platform::ui::kViewAnimationOptionShowHideTransitionViews, changes, [afterwards](bool) {
            afterwards();
            Application::sharedApplication().endIgnoringInteractionEvents();
        });
}

void SPXShareImageCropMenuView::showColorPickerView(bool animated) {
    colorMode_ = 10;
    // The picker takes the current colour before it slides in, so it opens on what the palette
    // last applied.
    colorPickerView_->selectPickerColor(selectedColor_);
    slide(true, animated);
}

void SPXShareImageCropMenuView::showColorSelView(bool animated) {
    colorMode_ = 9;
    colorSelView_->selectColorButton(selectedColor_);
    slide(false, animated);
}

void SPXShareImageCropMenuView::applySelectedColor_withIndex(const Color& color, int) {
    // Palette and picker both arrive here. The colour is stored first, so a delegate that reads
    // selectedColor() during the call gets the new one; the index is not used.
    selectedColor_ = color;
    if (auto delegate = delegate_.lock()) delegate->shareImageCropMenuView_didApplySelectedColor(this, color);
}

void SPXShareImageCropMenuView::updateColorHistory() {
    // The compact picker builds no RGB colour row, so there is no history to update.
    if (screenSizeRatio_ == 1) return;
    if (colorSelView_->isContainColor(selectedColor_)) return;
    colorPickerView_->updateRGBColors(selectedColor_);
}

void SPXShareImageCropMenuView::shareLogoSelectionView_didSelectLogo(SPXShareLogoSelectionView*,
                                                                     const std::optional<std::string>& imageName) {
    if (auto delegate = delegate_.lock()) delegate->shareImageCropMenuView_didSelectLogo(this, imageName);
}
