/*
 * Builds the pop-up panel of one collage colour menu and carries its choices to a delegate. After
 * a choice or slider move is reported, the panel compares originalProperty_ with the live record
 * to pick the close button's look. colorMenuMode_ decides which pieces exist: 0 and 1 are two tabs
 * of one panel, 2 and 3 have swatches, 4 has the shadow view. The lower area swaps between these
 * and a colour picker in showMenuView_hideMenuView_animate, which keeps the panel's frame for the
 * way back. init has to run after construction, before the panel is used.
 */
#include "collage/SPXCollageDetailColorMenuView.h"

#include <algorithm>
#include <cmath>

#include "collage/SPXCollageDetailColorSelView.h"
#include "collage/SPXSkinManager+Collage.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorColorSpaces.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "skin/SPXSkinManager+Common.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXColorPickerView.h"
#include "ui/SPXOverlyScrollView.h"
#include "ui/SPXPinSlider.h"
#include "ui/SPXSkinManager+PinSlider.h"

using platform::graphics::Color;
using platform::graphics::Rect;

namespace {

// Resting y of the header when the layout has no slider strip; a strip raises it by 35 points, to
// 71. The panel background starts 39 below the header, so at 145 or 110.
constexpr float kHeaderTop = 106;
constexpr double kSlideDuration = 0.3;

// Halves round away from zero, so a slider at 24.5 counts as 25. The reports and the pin text both
// go through here and therefore agree.
int rounded(float value) { return static_cast<int>(std::lround(value)); }

}  // namespace

// Stores modes and sizes and leaves the views to init, because shared_from_this cannot be used
// until a shared_ptr owns the object.
SPXCollageDetailColorMenuView::SPXCollageDetailColorMenuView(std::int32_t mode, const ImagePtr& photoThumbImage)
    : View(Rect{}), colorMenuMode_(mode), photoThumbImage_(photoThumbImage) {
    screenSize_ = platform::ui::Screen::mainScreen()->bounds().size;
    // Modes 3 and 4 show their slider strip from the start, so the layout reserves 35 points for
    // it. Mode 0 keeps 0 although its outline tab has a strip too: that strip stays hidden until
    // the tab is chosen, and handleBorderButton then moves the views itself.
    sliderAreaHeight_ = (mode == 3 || mode == 4) ? 35.0f : 0.0f;
}

// Menu modes and picker modes are numbered apart: 0 gives 7, 3 gives 5, and an unlisted mode comes
// back unchanged. handleColorButton and handleBorderButton pass 7 and 8 directly, so a change to
// the first two rows has to be made there as well.
std::int32_t SPXCollageDetailColorMenuView::pickerColorModeForMenuMode(std::int32_t mode) {
    switch (mode) {
        case 0: return 7;
        case 1: return 8;
        case 2: return 4;
        case 3: return 5;
        case 4: return 6;
        default: return mode;
    }
}

// Every slider runs from 0 to 100 whatever it controls; the methods that load or report a value
// convert it where the record uses another scale. The tag is what tells handleSlider which value
// moved. The caller adds the slider to the strip.
std::shared_ptr<SPXPinSlider> SPXCollageDetailColorMenuView::makeSlider(std::int64_t tag, const Rect& frame) {
    auto slider = SPXPinSlider::create(frame);
    slider->setTag(tag);
    slider->setMinimumValue(0);
    slider->setMaximumValue(100);
    slider->setValue(0);
    slider->setSliderStyle(1);
    slider->setBackgroundColor(Color::clear());
    slider->setDataSource(std::static_pointer_cast<SPXPinSliderDataSource>(
        std::static_pointer_cast<SPXCollageDetailColorMenuView>(shared_from_this())));
    slider->setDelegate(std::static_pointer_cast<SPXPinSliderDelegate>(
        std::static_pointer_cast<SPXCollageDetailColorMenuView>(shared_from_this())));
    // The panel keeps the slider and the slider keeps this action, so strong captures would form a
    // cycle that keeps both alive. With weak ones, an event that arrives after either is gone does
    // nothing.
    std::weak_ptr<SPXCollageDetailColorMenuView> weak =
        std::static_pointer_cast<SPXCollageDetailColorMenuView>(shared_from_this());
    std::weak_ptr<SPXPinSlider> weakSlider = slider;
    slider->addTarget_action_forControlEvents(
        shared_from_this(), "handleSlider:",
        [weak, weakSlider](platform::ui::Control&, platform::ui::Event*) {
            const auto self = weak.lock();
            const auto target = weakSlider.lock();
            if (self && target) self->handleSlider(*target);
        },
        platform::ui::kControlEventValueChanged);
    SPXSkinManager::setBeautyEditSliderImage(slider);
    SPXSkinManager::setSliderThumbWithSlider(slider);
    return slider;
}

// Needs a shared_ptr to own the panel already, and should run once, since a second call would add
// a second set of views. w is the current screen width, used for full-width pieces; p is the
// portrait width, used to centre the shadow view and to split the two-slider strip in halves.
void SPXCollageDetailColorMenuView::init() {
    const float w = screenSize_.width;
    const float p = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const float s = sliderAreaHeight_;
    auto self = std::static_pointer_cast<SPXCollageDetailColorMenuView>(shared_from_this());
    std::weak_ptr<SPXCollageDetailColorMenuView> weak = self;
    setUserInteractionEnabled(true);

    menuBackgroundImageView_ = std::make_shared<platform::ui::ImageView>(Rect{0, 145 - s, w, 264});
    menuBackgroundImageView_->setUserInteractionEnabled(true);
    SPXSkinManager::setCollageEditColorPopupBackground03(menuBackgroundImageView_);
    menuBackgroundImageView_->setBackgroundColor(SPXSkinManager::colorFromColorKey(30));
    addSubview(menuBackgroundImageView_);
    // The place the panel returns to when the colour picker closes, since the picker gives the
    // background a frame of its own.
    prevMenuViewFrame_ = menuBackgroundImageView_->frame();

    if (colorMenuMode_ == 4) {
        // Mode 4 has no swatches: colorSelScrollView_, colorSelView_ and scrollShadowView_ stay
        // null, so code that also runs in this mode has to test them first.
        shadowColorView_ = std::make_shared<SPXCollageShadowColorView>(Rect{(p - 320) / 2, s + 113, 320, 153});
        shadowColorView_->init();
        shadowColorView_->setDelegate(std::static_pointer_cast<SPXCollageShadowColorViewDelegate>(self));
        addSubview(shadowColorView_);
    } else {
        // The lower edge is at 302 in both layouts: 54 + 248 without a strip, 89 + 213 with one.
        colorSelScrollView_ = std::make_shared<SPXOverlyScrollView>(Rect{15, 54 + s, w - 31, 248 - s});
        colorSelScrollView_->setShowsVerticalScrollIndicator(false);
        colorSelScrollView_->setDelegate(std::static_pointer_cast<platform::ui::ScrollViewDelegate>(self));
        addSubview(colorSelScrollView_);
        colorSelView_ = std::make_shared<SPXCollageDetailColorSelView>(getCurrentColorModeForPicker(), colorMenuMode_);
        colorSelView_->init();
        colorSelView_->setDelegate(std::static_pointer_cast<SPXColorMenuViewCommonDelegate>(self));
        const float rowHeight = static_cast<float>(colorSelView_->getMaxHeight());
        // The row starts below empty room as high as the header's resting y, so the first part of
        // a scroll lifts the header instead of hiding swatches (see scrollViewDidScroll). In both
        // layouts the row begins at 160 in the panel: 54 + 106 or 89 + 71.
        colorSelView_->setFrame({0, kHeaderTop - s, w - 31, rowHeight});
        colorSelScrollView_->addSubview(colorSelView_);
        // The thumbnail goes to the two modes that applyPhotoImage serves, the ones with a photo
        // background.
        if (photoThumbImage_ && (colorMenuMode_ == 0 || colorMenuMode_ == 2)) colorSelView_->updatePhotoThumb(photoThumbImage_);
        scrollShadowView_ = std::make_shared<platform::ui::ImageView>(Rect{15, 54 + s, w - 31, 6});
        scrollShadowView_->setHidden(true);
        SPXSkinManager::setCollageEditColorPopupScrollShadow(scrollShadowView_);
        addSubview(scrollShadowView_);
        // The empty room counts as content. Without it the scroll range would be too short by that
        // amount and the last swatches could not be reached.
        colorSelScrollView_->setContentSize({w - 31, rowHeight + kHeaderTop - s});
    }

    // Waits hidden, one screen width to the right of its centred place: with w and p both 320 it
    // sits at x = 320 and slides to 0 when shown.
    colorPickerView_ = std::make_shared<SPXColorPickerView>(Rect{w + (w - 320) / 2, 149, 320, 154},
                                                            getCurrentColorModeForPicker());
    colorPickerView_->init();
    colorPickerView_->setDelegate(std::static_pointer_cast<SPXColorMenuViewCommonDelegate>(self));
    colorPickerView_->setHidden(true);
    addSubview(colorPickerView_);

    topMenuView_ = std::make_shared<platform::ui::View>(Rect{0, kHeaderTop - s, w, s + 39});
    headerStripView_ = std::make_shared<platform::ui::ImageView>(Rect{0, 34, w, 5});
    SPXSkinManager::setCollageEditColorPopupBackground02(headerStripView_);
    topMenuView_->addSubview(headerStripView_);
    closeButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    closeButton_->setFrame({w - 63, 0, 63, 34});
    closeButton_->setShowsTouchWhenHighlighted(true);
    SPXSkinManager::setCollageEditColorPopupBackground01(closeButton_);
    // The close button acts in three stages: a press lifts the header over the picker, a release
    // inside closes, and leaving or cancelling the touch undoes the lift.
    closeButton_->addTarget_action_forControlEvents(
        shared_from_this(), "handleCloseButton:",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto panel = weak.lock()) panel->handleCloseButton();
        },
        platform::ui::kControlEventTouchUpInside);
    closeButton_->addTarget_action_forControlEvents(
        shared_from_this(), "handleCloseButtonDown:",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto panel = weak.lock()) panel->handleCloseButtonDown();
        },
        platform::ui::kControlEventTouchDown);
    closeButton_->addTarget_action_forControlEvents(
        shared_from_this(), "handleCloseButtonUpOutside:",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto panel = weak.lock()) panel->handleCloseButtonUpOutside();
        },
        platform::ui::kControlEventTouchUpOutside | platform::ui::kControlEventTouchCancel |
            platform::ui::kControlEventTouchDragOutside);
    topMenuView_->addSubview(closeButton_);
    addSubview(topMenuView_);

    // Only a panel built in mode 0 gets the tabs and the outline slider. Its outline tab is
    // reached by handleBorderButton setting colorMenuMode_ to 1, not by building another panel.
    if (colorMenuMode_ == 0) {
        const auto font = SPXSkinManager::fontFromFontKey(14);
        const auto tab = [&](const char* key, float x, std::shared_ptr<platform::ui::Label>& label, bool outline) {
            const std::string text = SPXLocalizedString(key);
            // The text gets 15 points on either side, with 79 as the least width: a text 40 wide
            // gives 79, one 60 wide gives 90.
            const float width = std::max(NSStringSPXAdditions::compatibleSizeWithFont(text, font).width + 30, 79.0f);
            auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
            button->setFrame({x, 9, width, 30});
            button->addTarget_action_forControlEvents(
                shared_from_this(), outline ? "handleBorderButton:" : "handleColorButton:",
                [weak, outline](platform::ui::Control&, platform::ui::Event*) {
                    if (auto panel = weak.lock()) outline ? panel->handleBorderButton() : panel->handleColorButton();
                },
                platform::ui::kControlEventTouchUpInside);
            label = std::make_shared<platform::ui::Label>(Rect{0, 1, width, 30});
            label->setText(text);
            label->setFont(font);
            label->setTextAlignment(platform::ui::TextAlignment::Center);
            label->setUserInteractionEnabled(false);
            outline ? SPXSkinManager::setCollageEditColorPopupTabBorder(button)
                    : SPXSkinManager::setCollageEditColorPopupTabColor(button);
            button->addSubview(label);
            topMenuView_->addSubview(button);
            return button;
        };
        colorButton_ = tab("collage_border", 0, colorButtonLabel_, false);
        // The second tab starts 12 points inside the first, at 78 when the first is 90 wide.
        // Because they overlap, their stacking order shows, and setGridTabSelected keeps the
        // unselected one behind.
        borderButton_ = tab("Text color outline", colorButton_->frame().origin.x + colorButton_->frame().size.width - 12,
                            borderButtonLabel_, true);
        topMenuView_->sendSubviewToBack(borderButton_);
        setGridTabSelected(false);
        makeSliderStrip(w);
        sliderView_->setHidden(true);
        gridImageBorderSlider_ = makeSlider(kOutlineSliderTag, {37, 6.5f, w - 74, 22});
        sliderView_->addSubview(gridImageBorderSlider_);
        // Left before right: setOutlineSliderEnabled finds the icons by their position in
        // sliderIcons_.
        addSliderIcon(9, SPXSkinManager::setCollageEditColorPopupFixBorderLeft);
        addSliderIcon(w - 31, SPXSkinManager::setCollageEditColorPopupFixBorderRight);
        topMenuView_->addSubview(sliderView_);
        sliderCoverView_ = std::make_shared<platform::ui::View>(Rect{2, 39, w, 35});
        SPXSkinManager::setCollageEditColorPopupBackgroundSliderArea(sliderCoverView_);
        sliderCoverView_->setTag(99);
        sliderCoverView_->setHidden(true);
        topMenuView_->addSubview(sliderCoverView_);
    } else if (colorMenuMode_ == 3) {
        makeSliderStrip(w);
        // Each slider takes one half of the strip. At p = 320 they cover 36 to 158 and 187 to 309,
        // and the second icon fits between them at 159 to 181.
        freeBorderSlider_ = makeSlider(kBorderSliderTag, {36, 6.5f, p / 2 - 38, 22});
        freeRoundnessSlider_ = makeSlider(kRoundnessSliderTag, {p / 2 + 27, 6.5f, p / 2 - 38, 22});
        sliderView_->addSubview(freeBorderSlider_);
        sliderView_->addSubview(freeRoundnessSlider_);
        addSliderIcon(8, SPXSkinManager::setCollageEditColorPopupFreeBorder);
        addSliderIcon(p / 2 - 1, SPXSkinManager::setCollageEditColorPopupFreeRoundness);
        topMenuView_->addSubview(sliderView_);
    } else if (colorMenuMode_ == 4) {
        makeSliderStrip(w);
        freeShadowSlider_ = makeSlider(kShadowSliderTag, {36.5f, 6.5f, w - 72, 22});
        sliderView_->addSubview(freeShadowSlider_);
        addSliderIcon(8, SPXSkinManager::setCollageEditColorPopupFreeShadowSliderLeft);
        addSliderIcon(w - 30, SPXSkinManager::setCollageEditColorPopupFreeShadowSliderRight);
        topMenuView_->addSubview(sliderView_);
    }
    // The header was added after the picker, so the picker is raised here to lie over it when
    // shown.
    bringSubviewToFront(colorPickerView_);
}

// Creates the strip and its bottom line but leaves adding it to the header to the caller. It has
// to run before addSliderIcon, which puts its icons into sliderView_.
void SPXCollageDetailColorMenuView::makeSliderStrip(float width) {
    sliderView_ = std::make_shared<platform::ui::View>(Rect{0, 39, width, 35});
    sliderLineView_ = std::make_shared<platform::ui::View>(Rect{0, 34, width, 1});
    SPXSkinManager::setCollageEditColorPopupBarViewTop(sliderLineView_);
    sliderView_->addSubview(sliderLineView_);
}

void SPXCollageDetailColorMenuView::addSliderIcon(float x, void (*style)(const std::shared_ptr<platform::ui::ImageView>&)) {
    auto icon = std::make_shared<platform::ui::ImageView>(Rect{x, 6.5f, 22, 22});
    icon->setContentMode(platform::ui::ContentMode::Center);
    style(icon);
    sliderView_->addSubview(icon);
    sliderIcons_.push_back(icon);
}

// Raises the header above the picker for as long as the press lasts; handleCloseButtonUpOutside
// puts the picker back in front if the press does not end as a tap.
void SPXCollageDetailColorMenuView::handleCloseButtonDown() {
    if (sliderCoverView_) sliderCoverView_->setHidden(true);
    bringSubviewToFront(topMenuView_);
}

void SPXCollageDetailColorMenuView::handleCloseButtonUpOutside() {
    // With no picker on screen nothing competes with the header for the front, so there is no
    // order to restore.
    if (!colorPickerView_ || colorPickerView_->isHidden()) return;
    if (sliderCoverView_) sliderCoverView_->setHidden(false);
    bringSubviewToFront(colorPickerView_);
}

// Sets the button states and label styles of both tabs together and sends the unselected tab to
// the back of the header, so the selected one covers the 12-point overlap. Panels built without
// tabs return at once.
void SPXCollageDetailColorMenuView::setGridTabSelected(bool outline) {
    if (!colorButton_) return;
    colorButton_->setSelected(!outline);
    borderButton_->setSelected(outline);
    outline ? SPXSkinManager::setCollageEditColorPopupTabLabel(colorButtonLabel_)
            : SPXSkinManager::setCollageEditColorPopupTabLabelSelect(colorButtonLabel_);
    outline ? SPXSkinManager::setCollageEditColorPopupTabLabelSelect(borderButtonLabel_)
            : SPXSkinManager::setCollageEditColorPopupTabLabel(borderButtonLabel_);
    if (outline)
        topMenuView_->sendSubviewToBack(colorButton_);
    else
        topMenuView_->sendSubviewToBack(borderButton_);
}

void SPXCollageDetailColorMenuView::setOutlineSliderEnabled(bool enabled) {
    if (gridImageBorderSlider_) gridImageBorderSlider_->setEnabled(enabled);
    // The strips of modes 3 and 4 hold two icons as well, so the count alone is not enough; the
    // mode test keeps those icons from being given the outline images.
    if (colorMenuMode_ <= 1 && sliderIcons_.size() == 2) {
        (enabled ? SPXSkinManager::setCollageEditColorPopupFixBorderLeft
                 : SPXSkinManager::setCollageEditColorPopupFixBorderLeftDisabled)(sliderIcons_[0]);
        (enabled ? SPXSkinManager::setCollageEditColorPopupFixBorderRight
                 : SPXSkinManager::setCollageEditColorPopupFixBorderRightDisabled)(sliderIcons_[1]);
    }
}

// Returns to the grid tab as it was left. isBorderColorPickerMode_ remembers an open picker for
// this tab, isImageBorderColorPickerMode_ one for the outline tab, and the two decide whether the
// picker is shown, the swatches replace it, or just the frames change. A tap on the tab already
// selected does nothing.
void SPXCollageDetailColorMenuView::handleColorButton() {
    if (!colorButton_ || colorButton_->isSelected()) return;
    bringSubviewToFront(topMenuView_);
    sliderCoverView_->setHidden(true);
    // Has to come before the calls below: showColorPickerView takes its colour and the flag it
    // sets from this mode, and setCurrentColor_withIndex would still switch off the outline slider
    // under mode 1.
    colorMenuMode_ = 0;
    setGridTabSelected(false);
    sliderView_->setHidden(true);
    if (isBorderColorPickerMode_) {
        bringSubviewToFront(colorPickerView_);
        colorPickerView_->changeColorMode(7);
        showColorPickerView(false);
    } else {
        colorSelScrollView_->setFrame({15, 54, colorSelScrollView_->frame().size.width, 249});
        scrollShadowView_->setFrame({15, 54, colorSelScrollView_->frame().size.width, 6});
        auto header = topMenuView_->frame();
        header.size.height = 39;
        topMenuView_->setFrame(header);
        // The outline tab left its picker on screen, so the swatches replace it. Its flag stays
        // set, and choosing that tab again brings the picker back.
        if (isImageBorderColorPickerMode_) showMenuView_hideMenuView_animate(colorSelScrollView_, colorPickerView_, false);
        colorSelView_->changeColorMode(7);
    }
    if (auto live = currentProperty_.lock()) setCurrentColor_withIndex(live->gridBorderColor(), live->gridBorderColorIndex());
    TapsyTracker::didClickWithAreaId_action("clg_fcc", "gridtab");
}

// The counterpart of handleColorButton for the outline tab. It also makes room for the width
// slider when swatches are shown; with the picker open the strip stays hidden.
void SPXCollageDetailColorMenuView::handleBorderButton() {
    if (!borderButton_ || borderButton_->isSelected()) return;
    bringSubviewToFront(topMenuView_);
    sliderCoverView_->setHidden(false);
    colorMenuMode_ = 1;
    setGridTabSelected(true);
    topMenuView_->bringSubviewToFront(sliderView_);
    if (isImageBorderColorPickerMode_) {
        auto frame = colorSelScrollView_->frame();
        frame.origin.y += 35;
        colorSelScrollView_->setFrame(frame);
        bringSubviewToFront(colorPickerView_);
        colorPickerView_->changeColorMode(8);
        showColorPickerView(false);
    } else {
        sliderView_->setHidden(false);
        // The strip takes 35 points from the swatches: their top moves from 54 to 89 and the
        // header grows from 39 to 74. With the header at rest at 106 the strip ends at 180, and
        // the row, 106 down in its scroll area, starts at 195.
        colorSelScrollView_->setFrame({15, 89, colorSelScrollView_->frame().size.width, 213});
        scrollShadowView_->setFrame({15, 89, colorSelScrollView_->frame().size.width, 6});
        auto header = topMenuView_->frame();
        header.size.height = 74;
        topMenuView_->setFrame(header);
        if (isBorderColorPickerMode_) showMenuView_hideMenuView_animate(colorSelScrollView_, colorPickerView_, false);
        colorSelView_->changeColorMode(8);
    }
    // Colour first, then width: index 0 switches the slider off, yet the slider still moves to the
    // stored width, so that width is there when a colour is chosen again.
    if (auto live = currentProperty_.lock()) {
        setCurrentColor_withIndex(live->gridImageBorderColor(), live->gridImageBorderColorIndex());
        setCurrentBorderWidth(live->gridImageBorderWidth());
    }
    TapsyTracker::didClickWithAreaId_action("clg_fcc", "outlinetab");
}

// Selects by index alone and ignores the colour. On the outline tab index 0 means no colour, so
// the width slider goes off; switching it on again is left to applySelectedColor_withIndex.
void SPXCollageDetailColorMenuView::setCurrentColor_withIndex(const std::optional<Color>& color, std::int32_t index) {
    (void)color;
    if (colorSelView_) colorSelView_->selectColorButtonWithIndex(index);
    if (colorMenuMode_ == 1 && index == 0) setOutlineSliderEnabled(false);
}

// The free border's width is used as the slider value unchanged. The outline's width is on a scale
// of 40, so a stored 10 shows as 10 * 100 / 40 = 25.
void SPXCollageDetailColorMenuView::setCurrentBorderWidth(float width) {
    if (colorMenuMode_ == 3) {
        if (freeBorderSlider_) freeBorderSlider_->setValue(width);
    } else if (gridImageBorderSlider_) {
        gridImageBorderSlider_->setValue(width * 100 / 40);
    }
}

void SPXCollageDetailColorMenuView::setCurrentRoundness(float roundness) {
    if (freeRoundnessSlider_) freeRoundnessSlider_->setValue(roundness);
}

// Fills the shadow controls from originalProperty_, not from the live record, and does nothing
// without one. The radius is on a scale of 15, so 6 shows as 40 on the slider, and handleSlider
// turns 40 back into 6.
void SPXCollageDetailColorMenuView::loadOriginalShadowProperty() {
    if (!originalProperty_) return;
    if (freeShadowSlider_) freeShadowSlider_->setValue(originalProperty_->freeShadowRadius() * 100 / 15);
    if (!shadowColorView_) return;
    shadowColorView_->setShadowOffset(originalProperty_->freeShadowOffset());
    shadowColorView_->setShadowRadius(originalProperty_->freeShadowRadius());
    shadowColorView_->setShadowColor(originalProperty_->freeShadowColor());
}

// A panel whose picker has not been built yet counts as showing its swatches.
bool SPXCollageDetailColorMenuView::isColorSelectionMode() const {
    return !colorPickerView_ || colorPickerView_->isHidden();
}

void SPXCollageDetailColorMenuView::updatePhotoThumb(const ImagePtr& image) {
    if (colorSelView_) colorSelView_->updatePhotoThumb(image);
    updateCloseButton();
}

// Returns a mode's colour when its index passes isRGBColorIndex, and nothing for a colour under
// another index, an unknown mode or a live record that is gone. The shadow colour has no index
// here and comes back as stored, which can also be empty.
std::optional<platform::graphics::Color> SPXCollageDetailColorMenuView::getCurrentRGBColorForColorMenuMode(
    std::int32_t mode) const {
    const auto live = currentProperty_.lock();
    if (!live) return std::nullopt;
    const auto pick = [](const std::optional<Color>& colour, std::int32_t index) -> std::optional<Color> {
        return SPXCollageDetailColorSelView::isRGBColorIndex(index) ? colour : std::nullopt;
    };
    switch (mode) {
        case 0: return pick(live->gridBorderColor(), live->gridBorderColorIndex());
        case 1: return pick(live->gridImageBorderColor(), live->gridImageBorderColorIndex());
        case 2: return pick(live->freeBackgroundColor(), live->freeBackgroundColorIndex());
        case 3: return pick(live->freeBorderColor(), live->freeBorderColorIndex());
        case 4: return live->freeShadowColor();
        default: return std::nullopt;
    }
}

// Compares whole records, so putting a value back by hand also brings back the plain close button.
// If either record is missing the panel counts as unchanged. After a choice, call this once the
// delegate has been told, so that what it writes to the live record is seen.
void SPXCollageDetailColorMenuView::updateCloseButton() {
    const auto live = currentProperty_.lock();
    closeShowsChange_ = originalProperty_ && live && !originalProperty_->isEqualCommonProperty(*live);
    if (closeShowsChange_)
        SPXSkinManager::setCollageEditColorPopupCloseOk(closeButton_);
    else
        SPXSkinManager::setCollageEditColorPopupBackground01(closeButton_);
}

void SPXCollageDetailColorMenuView::handleCloseButton() {
    const auto live = currentProperty_.lock();
    // Worked out afresh rather than read from closeShowsChange_, so a change made since the last
    // updateCloseButton still counts.
    const bool changed = originalProperty_ && live && !originalProperty_->isEqualCommonProperty(*live);
    // Indexed by menu mode. The first two entries are null, and the range test below keeps modes 0
    // and 1 from reaching them.
    static const char* const kAreas[] = {nullptr, nullptr, "clg_fbg", "clg_fbd", "clg_fsw"};
    if (colorMenuMode_ >= 2 && colorMenuMode_ <= 4)
        TapsyTracker::didClickWithAreaId_action(kAreas[colorMenuMode_], changed ? "donebutton" : "cancelbutton");
    // A picker that has been closed again may still have supplied the colour in use, so a selected
    // picker button counts as well as an open picker.
    const bool pickerUsed = !isColorSelectionMode() || (colorSelView_ && colorSelView_->isPickerButtonSelected()) ||
                            (shadowColorView_ && shadowColorView_->isPickerButtonSelected());
    if (changed && pickerUsed) {
        // Closing ends both tabs at once, so both colours are checked whichever tab is showing. A
        // colour equal to its original is emptied before the call; if the original had none there
        // is nothing to compare and the current colour stays.
        if (colorMenuMode_ <= 1) {
            auto border = getCurrentRGBColorForColorMenuMode(0);
            if (border && originalProperty_->gridBorderColor() &&
                UIColorColorSpaces::isEqualToColor(*border, *originalProperty_->gridBorderColor()))
                border.reset();
            auto outline = getCurrentRGBColorForColorMenuMode(1);
            if (outline && originalProperty_->gridImageBorderColor() &&
                UIColorColorSpaces::isEqualToColor(*outline, *originalProperty_->gridImageBorderColor()))
                outline.reset();
            colorPickerView_->updateRGBColorsWithBorderColor_imageBorderColor(border, outline);
        } else if (const auto colour = getCurrentRGBColorForColorMenuMode(colorMenuMode_)) {
            colorPickerView_->updateRGBColors(*colour);
        }
    }
    // The panel does not hide itself here. The delegate is told last, after the picker has been
    // given its colours.
    if (auto target = lockedDelegate()) target->detailColorMenuView_didTapCloseButton(*this);
}

// ---- Choices ----

void SPXCollageDetailColorMenuView::applySelectedColor_withIndex(const Color& color, int index) {
    const auto target = lockedDelegate();
    // The no-colour swatch reports index 0: no colour.
    const std::optional<Color> chosen = index == 0 ? std::nullopt : std::optional<Color>(color);
    // Modes 1 and 3 can be without a colour and report the optional, empty for index 0. Modes 0, 2
    // and 4 report the colour as it came, whatever its index.
    switch (colorMenuMode_) {
        case 0:
            if (target) target->detailColorMenuView_didChangeGridBorderColor_withIndex(*this, color, index);
            TapsyTracker::didClickWithAreaId_action_documentId("clg_fcc", "gridcolorselect", std::to_string(index));
            break;
        case 1: {
            // The slider keeps its place while it is off, so choosing a colour again reports the
            // earlier width. A panel without this slider reports 0.
            const float width = gridImageBorderSlider_ ? static_cast<float>(rounded(gridImageBorderSlider_->value())) : 0;
            if (index != 0) {
                setOutlineSliderEnabled(true);
                if (target) target->detailColorMenuView_didChangeGridImageBorderWidth(*this, width);
            } else {
                setOutlineSliderEnabled(false);
                if (target) target->detailColorMenuView_didChangeGridImageBorderWidth(*this, 0);
                // The record keeps the width the slider shows, for when a colour comes back.
                if (auto live = currentProperty_.lock()) live->setGridImageBorderWidth(width * 40 / 100);
            }
            if (target) target->detailColorMenuView_didChangeGridImageBorderColor_withIndex(*this, chosen, index);
            TapsyTracker::didClickWithAreaId_action_documentId("clg_fcc", "outlinecolorselect", std::to_string(index));
            break;
        }
        case 2:
            if (target) target->detailColorMenuView_didChangedBackgroundColor_withIndex(*this, color, index);
            TapsyTracker::didClickWithAreaId_action_documentId("clg_fbg", "colorselect", std::to_string(index));
            break;
        case 3:
            // Index 0 leaves the free border without a colour, so its width slider is off until
            // another index is chosen.
            if (freeBorderSlider_) freeBorderSlider_->setEnabled(index != 0);
            if (target) target->detailColorMenuView_didChangedBorderColor_withIndex(*this, chosen, index);
            TapsyTracker::didClickWithAreaId_action_documentId("clg_fbd", "colorselect", std::to_string(index));
            break;
        case 4:
            // In mode 4 the shadow view stands where the other modes have swatches, so it is given
            // the colour too and matches when the picker closes.
            if (shadowColorView_) shadowColorView_->setShadowColor(color);
            if (target) target->detailColorMenuView_didChangedFreeShadowColor(*this, color);
            break;
        default: break;
    }
    updateCloseButton();
}

void SPXCollageDetailColorMenuView::showImagePickerView() {
    if (auto target = lockedDelegate()) target->detailColorMenuViewDidTapAlbumButton(*this);
    TapsyTracker::didClickWithAreaId_action(colorMenuMode_ == 0 ? "clg_fcc" : "clg_fbg", "photoselect");
}

// Sends a null image, which the controller's background setters take as the photo already stored,
// so that photo can be put back without a new pick. In modes other than 0 and 2 just the close
// button is refreshed.
void SPXCollageDetailColorMenuView::applyPhotoImage() {
    const auto target = lockedDelegate();
    if (target && colorMenuMode_ == 0)
        target->detailColorMenuView_didChangeGridBorderImage_withIndex(*this, nullptr,
                                                                      SPXCollageDetailColorSelView::kPhotoIndex);
    if (target && colorMenuMode_ == 2) target->detailColorMenuView_didChangedBackgroundImage(*this, nullptr);
    updateCloseButton();
}

// One handler for all sliders, told apart by tag. Outline, border and roundness go out as whole
// numbers from 0 to 100: an outline of 25 is reported as 25, although the record's scale makes it
// 10.
void SPXCollageDetailColorMenuView::handleSlider(SPXPinSlider& slider) {
    const auto target = lockedDelegate();
    const float value = static_cast<float>(rounded(slider.value()));
    if (target) switch (slider.tag()) {
            case kOutlineSliderTag: target->detailColorMenuView_didChangeGridImageBorderWidth(*this, value); break;
            case kBorderSliderTag: target->detailColorMenuView_didChangeFreeBorderWidth(*this, value); break;
            case kRoundnessSliderTag: target->detailColorMenuView_didChangeFreeRoundness(*this, value); break;
            default: break;
        }
    // The shadow is the one value converted before it is reported: 40 becomes a radius of 40 * 15
    // / 100 = 6. The shadow view gets the same radius, so the two do not drift apart.
    if (slider.tag() == kShadowSliderTag) {
        const float radius = value * 15 / 100;
        if (target) target->detailColorMenuView_didChangedFreeShadowRadius(*this, radius);
        if (shadowColorView_) shadowColorView_->setShadowRadius(radius);
    }
    updateCloseButton();
}

// The outline and free border sliders share the last text. Rounding matches handleSlider, so at
// 24.6 the pin reads 25% and 25 is the value reported.
std::optional<std::string> SPXCollageDetailColorMenuView::pinTextWithValueTrackingSlider(SPXPinSlider& slider) {
    const char* key = slider.tag() == kRoundnessSliderTag ? "collage_roundness"
                      : slider.tag() == kShadowSliderTag  ? "theme_background_setting_blur"
                                                          : "Text color outline";
    return SPXLocalizedString(key) + " " + std::to_string(rounded(slider.value())) + "%";
}

// Counts a finished slider move for the statistics; the values themselves have already gone out
// through handleSlider.
void SPXCollageDetailColorMenuView::valueTrackingSlider_didEndTracking(SPXPinSlider& slider, bool ended) {
    if (!ended) return;
    switch (slider.tag()) {
        case kOutlineSliderTag: TapsyTracker::didClickWithAreaId_action("clg_fcc", "outlineslider"); break;
        case kBorderSliderTag: TapsyTracker::didClickWithAreaId_action("clg_fbd", "borderslider"); break;
        case kRoundnessSliderTag: TapsyTracker::didClickWithAreaId_action("clg_fbd", "cornerslider"); break;
        case kShadowSliderTag: TapsyTracker::didClickWithAreaId_action("clg_fsw", "blurslider"); break;
        default: break;
    }
}

// ---- The shadow view ----

void SPXCollageDetailColorMenuView::collageShadowColorView_didTapColorPickerButton(SPXCollageShadowColorView& view,
                                                                                  bool animated) {
    (void)view;
    // The shadow view exists in mode 4 alone, so this takes the early branch of
    // showColorPickerView.
    showColorPickerView(animated);
}

void SPXCollageDetailColorMenuView::collageShadowColorView_didChangeShadowOffset(SPXCollageShadowColorView& view,
                                                                                 platform::graphics::Size offset) {
    (void)view;
    if (auto target = lockedDelegate()) target->detailColorMenuView_didChangedFreeShadowOffset(*this, offset);
    updateCloseButton();
}

void SPXCollageDetailColorMenuView::collageShadowColorView_didChangeShadowOpacity(SPXCollageShadowColorView& view,
                                                                                  float opacity) {
    (void)view;
    // No refresh of the close button follows, unlike after an offset or colour; the controller's
    // changeFreeShadowOpacity leaves the record as it is.
    if (auto target = lockedDelegate()) target->detailColorMenuView_didChangedFreeShadowOpacity(*this, opacity);
}

void SPXCollageDetailColorMenuView::collageShadowColorView_didChangeShadowColor(SPXCollageShadowColorView& view,
                                                                                const std::optional<Color>& color) {
    (void)view;
    if (auto target = lockedDelegate()) target->detailColorMenuView_didChangedFreeShadowColor(*this, color);
    updateCloseButton();
}

void SPXCollageDetailColorMenuView::collageShadowColorViewDidEndShadowOffset(SPXCollageShadowColorView& view) {
    (void)view;
    // Marks the end of an offset change. The offsets themselves went out through
    // collageShadowColorView_didChangeShadowOffset.
    if (auto target = lockedDelegate()) target->detailColorMenuViewDidEndedFreeShadowOffset(*this);
}

// ---- Swapping the lower area ----

void SPXCollageDetailColorMenuView::showColorPickerView(bool animated) {
    const auto live = currentProperty_.lock();
    // The shadow has no second tab to come back to, so neither picker flag is set. Without a
    // stored colour the picker keeps the selection it has.
    if (colorMenuMode_ == 4) {
        if (live && live->freeShadowColor()) colorPickerView_->selectPickerColor(*live->freeShadowColor());
        showMenuView_hideMenuView_animate(colorPickerView_, shadowColorView_, animated);
        TapsyTracker::didClickWithAreaId_action("clg_fsw", "showcolordetail");
        return;
    }
    if (colorMenuMode_ == 0) TapsyTracker::didClickWithAreaId_action("clg_fcc", "gridcolordetail");
    if (colorMenuMode_ == 2) TapsyTracker::didClickWithAreaId_action("clg_fbg", "colordetail");
    if (colorMenuMode_ == 3) TapsyTracker::didClickWithAreaId_action("clg_fbd", "colordetail");
    // Runs before the flags are set, because the swap saves the panel's frame unless both are
    // already set. When the second tab opens its picker for the first time, that frame still has
    // to be saved.
    showMenuView_hideMenuView_animate(colorPickerView_, colorSelScrollView_, animated);
    // Modes 2 and 3 borrow the flags of the two tabs. They cannot clash, since a panel moves
    // between modes 0 and 1 or stays in the mode it was built with.
    if (colorMenuMode_ == 0 || colorMenuMode_ == 2) isBorderColorPickerMode_ = true;
    if (colorMenuMode_ == 1 || colorMenuMode_ == 3) isImageBorderColorPickerMode_ = true;
    // With no RGB colour in use the picker starts from white.
    colorPickerView_->selectPickerColor(getCurrentRGBColorForColorMenuMode(colorMenuMode_).value_or(Color::white(1)));
    bringSubviewToFront(colorPickerView_);
    colorPickerView_->changeColorMode(getCurrentColorModeForPicker());
}

// The way back from the picker. It clears the flag that showColorPickerView set, so the tab
// reopens with swatches. A picked colour is then selected among the swatches by value; without one
// the selection stays as it was.
void SPXCollageDetailColorMenuView::showColorSelView(bool animated) {
    if (colorMenuMode_ == 4) {
        showMenuView_hideMenuView_animate(shadowColorView_, colorPickerView_, animated);
        return;
    }
    showMenuView_hideMenuView_animate(colorSelScrollView_, colorPickerView_, animated);
    if (colorMenuMode_ == 0 || colorMenuMode_ == 2) isBorderColorPickerMode_ = false;
    if (colorMenuMode_ == 1 || colorMenuMode_ == 3) isImageBorderColorPickerMode_ = false;
    if (const auto colour = getCurrentRGBColorForColorMenuMode(colorMenuMode_)) colorSelView_->selectColorButton(*colour);
    colorSelView_->changeColorMode(getCurrentColorModeForPicker());
}

// Moves one lower view out and the other in, and fits the background, header and slider strip to
// the view that arrives. The picker leaves to the right, the swatches and the shadow view to the
// left. If either view is null nothing happens.
void SPXCollageDetailColorMenuView::showMenuView_hideMenuView_animate(const std::shared_ptr<platform::ui::View>& show,
                                                                      const std::shared_ptr<platform::ui::View>& hide,
                                                                      bool animated) {
    if (!show || !hide) return;
    const float w = screenSize_.width;
    const float p = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const float s = sliderAreaHeight_;
    std::weak_ptr<SPXCollageDetailColorMenuView> weak =
        std::static_pointer_cast<SPXCollageDetailColorMenuView>(shared_from_this());
    // The closures own the two views but hold the panel weakly, so an animation does not keep a
    // closed panel alive.
    const auto changes = [weak, show, hide, w, p, s]() {
        const auto self = weak.lock();
        if (!self) return;
        auto hidden = hide->frame();
        hidden.origin.x = hide == self->colorPickerView_ ? w : -w;
        hide->setFrame(hidden);
        hide->setAlpha(0);
        auto frame = show->frame();
        auto header = self->topMenuView_->frame();
        if (show == self->colorPickerView_) {
            if (self->sliderView_) self->sliderView_->setHidden(true);
            // Protects the frame for the way back. When both tabs have their picker open, changing
            // tabs shows the picker again while the background already has the picker's frame;
            // saving that would lose the swatch frame.
            if (!(self->isBorderColorPickerMode_ && self->isImageBorderColorPickerMode_))
                self->prevMenuViewFrame_ = self->menuBackgroundImageView_->frame();
            // The strip is hidden now, so a header raised for it comes down from 71 to 106, where
            // modes 0 to 2 also put it, and its lower edge at 145 meets the picker's background.
            header.origin.y = (self->colorMenuMode_ == 3 || self->colorMenuMode_ == 4) ? kHeaderTop : kHeaderTop - s;
            self->menuBackgroundImageView_->setFrame({0, 144, w, 159});
            frame.origin = {(p - 320) / 2, 149};
        } else if (show == self->shadowColorView_) {
            self->menuBackgroundImageView_->setFrame(self->prevMenuViewFrame_);
            header.origin.y = self->prevMenuViewFrame_.origin.y - 39;
            frame.origin.x = (p - 320) / 2;
        } else {
            frame.origin.x = 15;
            // Sets position and height afresh for the current tab, since the tab may have changed
            // while the swatches were off screen.
            if (self->colorMenuMode_ == 1) frame.origin.y = 89, frame.size.height = 213;
            if (self->colorMenuMode_ == 0) frame.origin.y = 54, frame.size.height = 248;
            if (self->colorMenuMode_ <= 1)
                self->scrollShadowView_->setFrame({15, frame.origin.y, frame.size.width, 6});
            self->menuBackgroundImageView_->setFrame(self->prevMenuViewFrame_);
            // The header sits 39 above the saved background. If the panel had been pulled up to 69
            // before the picker opened, the header returns to 30, not to its resting place.
            header.origin.y = self->prevMenuViewFrame_.origin.y - 39;
            if (self->colorMenuMode_ == 1) header.size.height = 69;
            if (self->colorMenuMode_ == 0) header.size.height = 54;
        }
        self->topMenuView_->setFrame(header);
        show->setFrame(frame);
        show->setHidden(false);
        show->setAlpha(1);
    };
    const auto ending = [weak, show, hide](bool) {
        const auto self = weak.lock();
        if (!self) return;
        hide->setHidden(true);
        // The strip comes back once the slide is over. Mode 0 is left out because the strip in
        // that panel belongs to the outline tab.
        if (show != self->colorPickerView_ && self->colorMenuMode_ != 0 && self->sliderView_)
            self->sliderView_->setHidden(false);
    };
    if (!animated) {
        // The tab changes use this path: both steps finish before the call returns, so the caller
        // goes on with the final frames.
        changes();
        ending(true);
        return;
    }
    auto& application = platform::ui::Application::sharedApplication();
    // Touches are ignored during the slide, so a second tap cannot start another swap halfway.
    // This call needs exactly one matching end call.
    application.beginIgnoringInteractionEvents();
    platform::ui::View::animateWithDuration_delay_options_animations_completion(
        kSlideDuration, 0, 256, changes, [ending](bool finished) {
            ending(finished);
            // Kept outside ending, which returns early when the panel is gone, so that touches
            // come back on in that case too.
            platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
        });
}

// ---- Pulling the swatch area up ----

// Once the header has reached the top, the row no longer needs the room above it: it moves to
// the top of the scroll area, and the scroll area holds the row alone. The offset moves with it,
// so the row stays where the finger left it.
void SPXCollageDetailColorMenuView::scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) {
    if (scrollShadowView_) scrollShadowView_->setHidden(true);
    if (!isMenuMaxExpand_ || !colorSelView_ || &scrollView != colorSelScrollView_.get()) return;
    auto row = colorSelView_->frame();
    // 106 or 71, the room left above the row. With 106, an offset of 130 becomes 24 and the row
    // does not jump. A later call finds 0 and stops, so the move happens once.
    const float moved = row.origin.y;
    if (moved == 0) return;
    row.origin.y = 0;
    colorSelView_->setFrame(row);
    // isMenuMaxExpand_ is already set here, so if this size or the new offset causes a scroll
    // report, scrollViewDidScroll leaves the header alone.
    scrollView.setContentSize(row.size);
    auto offset = scrollView.contentOffset();
    offset.y = std::max(0.0f, offset.y - moved);
    scrollView.setContentOffset(offset);
}

void SPXCollageDetailColorMenuView::scrollViewDidEndDragging_willDecelerate(platform::ui::ScrollView&, bool) {
    if (scrollShadowView_) scrollShadowView_->setHidden(true);
}

void SPXCollageDetailColorMenuView::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
    const float top = kHeaderTop - sliderAreaHeight_;
    // Clamped so that a bounce past the top does not push the header below its resting place and a
    // long scroll does not lift it above 0. With top 106, an offset of 40 puts the header at 66.
    const float y = std::clamp(scrollView.contentOffset().y, 0.0f, top);
    const float reached = top - y;
    // Once fully pulled up the panel stays up: scrolling back down moves the swatches and no
    // longer the header.
    if (isMenuMaxExpand_) return;
    auto header = topMenuView_->frame();
    header.origin.y = reached;
    topMenuView_->setFrame(header);
    // Top and height change by opposite amounts, so the lower edge stays where it is: at 66 the
    // background starts at 105 and is kPanelHeight - 66 high.
    menuBackgroundImageView_->setFrame({0, reached + 39, screenSize_.width, kPanelHeight - reached});
    // On a pad the flag is not set, so the header goes on following the scroll in both directions
    // and the row keeps its room above.
    if (reached == 0 && platform::ui::Screen::userInterfaceIdiom() != platform::ui::UserInterfaceIdiom::Pad) {
        isMenuMaxExpand_ = true;
        if (scrollShadowView_) scrollShadowView_->setHidden(false);
    }
}
