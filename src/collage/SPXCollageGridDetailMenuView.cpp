/*
 * Turns three percentage sliders and a colour panel into changes of a grid collage's borders and
 * corner roundness. A slider's tag selects the delegate call and its scale; the panel's reports
 * are passed on to the same delegate, and the colour button is then repainted from the property
 * manager. The panel is built when it is shown and dropped once its closing ends, so the menu
 * keeps the panel's last mode flags for the next opening. initView must run before the panel is
 * shown or closed, because both use the sliders without a null test.
 */
#include "collage/SPXCollageGridDetailMenuView.h"

#include <cmath>

#include "collage/SPXCollageDetailColorSelView.h"
#include "collage/canvas/SPXCollageGridCanvas.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "editkit/SPXStageEditPhotoView.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "collage/SPXSkinManager+Collage.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXPinSlider.h"
#include "ui/SPXSkinManager+PinSlider.h"

// Uses shared_from_this, so the menu must already be owned by a shared pointer; this cannot run
// from a constructor. Each call adds a new set of subviews, so it belongs to setup alone.
void SPXCollageGridDetailMenuView::initView() {
    const float p = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // The icons at both ends of each slider row (rows at y 9, 42, 75) and the line left of the
    // colour button.
    using Binding = void (*)(const std::shared_ptr<platform::ui::ImageView>&);
    // An icon is 12 high and sits 5 below the row's top, which centres it on the 22-high slider (5
    // + 12 + 5). Across, for p = 375, the left icon ends at 21, the slider runs from 31 to 275 and
    // the right icon starts at 285, leaving 10 on both sides.
    const struct {
        float rowY;
        Binding left, right;
    } rows[] = {
        {9, SPXSkinManager::setCollageEditlayoutDetailMenuBorderLeft, SPXSkinManager::setCollageEditlayoutDetailMenuBorderRight},
        {42, SPXSkinManager::setCollageEditlayoutDetailMenuOutsideBorderLeft,
         SPXSkinManager::setCollageEditlayoutDetailMenuOutsideBorderRight},
        {75, SPXSkinManager::setCollageEditlayoutDetailMenuRoundnessLeft,
         SPXSkinManager::setCollageEditlayoutDetailMenuRoundnessRight},
    };
    sliderIconViews_.clear();
    for (const auto& row : rows) {
        // Both pairs must deduce to the same type to form one braced list, hence 10.0f and not 10;
        // p - 90 is already a float.
        for (const auto& [x, bind] : {std::pair{10.0f, row.left}, std::pair{p - 90, row.right}}) {
            auto icon = std::make_shared<platform::ui::ImageView>(platform::graphics::Rect{x, row.rowY + 5, 11, 12});
            bind(icon);
            addSubview(icon);
            sliderIconViews_.push_back(icon);
        }
    }
    boundaryLine_ = std::make_shared<platform::ui::ImageView>(platform::graphics::Rect{p - 65.5f, 23.5f, 0.5f, 60});
    SPXSkinManager::setCollageEditlayoutDetailMenuBoundaryLine(boundaryLine_);
    addSubview(boundaryLine_);
    setupColorButtonArea();
    // The sliders are held by this menu and store the closure below. A strong capture would make a
    // cycle that keeps the menu alive for good, so the closure gets a weak pointer.
    std::weak_ptr<SPXCollageGridDetailMenuView> weak =
        std::static_pointer_cast<SPXCollageGridDetailMenuView>(shared_from_this());
    const auto make = [&](std::int64_t tag, float y) {
        auto slider = SPXPinSlider::create({31, y, p - 131, 22});
        slider->setSliderStyle(1);
        // The tag is what the shared handlers use to tell the three sliders apart, so it must be
        // one of the constants they test.
        slider->setTag(tag);
        slider->setBackgroundColor(platform::graphics::Color::clear());
        slider->setMinimumValue(0);
        slider->setMaximumValue(100);
        slider->setValue(0);
        slider->setDataSource(std::static_pointer_cast<SPXPinSliderDataSource>(weak.lock()));
        slider->setDelegate(std::static_pointer_cast<SPXPinSliderDelegate>(weak.lock()));
        // The closure is stored in the slider itself, so a strong capture would make the slider
        // own itself.
        std::weak_ptr<SPXPinSlider> weakSlider = slider;
        slider->addTarget_action_forControlEvents(
            shared_from_this(), "handleTouchSlider:",
            [weak, weakSlider](platform::ui::Control&, platform::ui::Event*) {
                const auto self = weak.lock();
                const auto target = weakSlider.lock();
                if (self && target) self->handleTouchSlider_isCheckImageChanged(*target, true);
            },
            platform::ui::kControlEventValueChanged);
        SPXSkinManager::setBeautyEditSliderImage(slider);
        SPXSkinManager::setSliderThumbWithSlider(slider);
        addSubview(slider);
        return slider;
    };
    borderWidthSlider_ = make(kBorderWidthTag, 9);
    outsideBorderWidthSlider_ = make(kOutsideBorderWidthTag, 42);
    roundnessSlider_ = make(kRoundnessTag, 75);
}

// Converts the slider's 0 to 100 into the delegate's range: 50 becomes a border of 20 (50 * 40 /
// 100) or a roundness of 30 (50 * 60 / 100). The arithmetic is in float, so fractions survive.
// Without a delegate or with an unknown tag it returns before the save check.
void SPXCollageGridDetailMenuView::handleTouchSlider_isCheckImageChanged(SPXPinSlider& slider, bool check) {
    const auto target = delegate_.lock();
    if (!target) return;
    const float v = slider.value();
    switch (slider.tag()) {
        case kBorderWidthTag: target->gridDetailMenuView_didChangedGridBorderWidth(*this, v * 40 / 100); break;
        case kOutsideBorderWidthTag: target->gridDetailMenuView_didChangedGridOutsideBorderWidth(*this, v * 40 / 100); break;
        case kRoundnessTag: target->gridDetailMenuView_didChangedGridRoundnessWidth(*this, v * 60 / 100); break;
        default: return;
    }
    // A drag passes true, so the editor checks for changes at each new value. resetSliders passes
    // false and leaves that check to its caller.
    if (!check) return;
    const auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->checkSaveImageChanged();
}

// Sets all three values before the first report, so a delegate that reads the sliders during a
// call already sees the final state. The handler is called directly, so the reports do not depend
// on setValue sending an event. The delegate receives 7.2 (12 * 60 / 100), 5.2 (13 * 40 / 100) and
// 0.
void SPXCollageGridDetailMenuView::resetSliders() {
    if (!borderWidthSlider_) return;
    // 12.5 (a 5-point border) and 35/3 (a 7-point roundness), rounded half away from zero.
    roundnessSlider_->setValue(12);
    borderWidthSlider_->setValue(13);
    outsideBorderWidthSlider_->setValue(0);
    handleTouchSlider_isCheckImageChanged(*roundnessSlider_, false);
    handleTouchSlider_isCheckImageChanged(*borderWidthSlider_, false);
    handleTouchSlider_isCheckImageChanged(*outsideBorderWidthSlider_, false);
}

// Sliders that do not exist yet count as reset. Border and roundness are compared after rounding,
// so an unrounded 12.5 or 11.67 still matches 13 or 12. The outside border must be exactly 0; a
// value of 0.3 counts as changed.
bool SPXCollageGridDetailMenuView::isResetSlidersValue() const {
    if (!borderWidthSlider_) return true;
    return std::round(borderWidthSlider_->value()) == 13 && outsideBorderWidthSlider_->value() == 0 &&
           std::round(roundnessSlider_->value()) == 12;
}

std::optional<std::string> SPXCollageGridDetailMenuView::pinTextWithValueTrackingSlider(SPXPinSlider& slider) {
    const char* key = slider.tag() == kBorderWidthTag          ? "collage_border"
                      : slider.tag() == kOutsideBorderWidthTag ? "collage_outside_border"
                                                               : "collage_roundness";
    // Shows the slider's own percentage, not the scaled width: 49.6 gives "50%", although the
    // border is 19.84. The cast to long keeps std::to_string from printing decimals.
    return SPXLocalizedString(key) + " " + std::to_string(static_cast<long>(std::round(slider.value()))) + "%";
}

// Records usage only; the values themselves travel through the value-changed handler.
void SPXCollageGridDetailMenuView::valueTrackingSlider_didEndTracking(SPXPinSlider& slider, bool ended) {
    if (!ended) return;
    const char* action = slider.tag() == kBorderWidthTag          ? "gridslider"
                         : slider.tag() == kOutsideBorderWidthTag ? "outframeslider"
                                                                  : "angleslider";
    TapsyTracker::didClickWithAreaId_action("clg_fcd", action);
}

// ---- The colour button and panel ----

void SPXCollageGridDetailMenuView::setupColorButtonArea() {
    const float p = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const float w = platform::ui::Screen::mainScreen()->bounds().size.width;
    const auto font = SPXSkinManager::fontFromFontKey(12);
    const float labelHeight = NSStringSPXAdditions::compatibleSizeWithFont(SPXLocalizedString("Color"), font).height;
    // Centres the button and label as one block in a height of 107; the 42 is the button's 36 plus
    // a gap of 6. With a label 15 high the button starts at 25 and the label runs from 67 to 82,
    // leaving 25 below.
    const float buttonY = (107 - (labelHeight + 42)) / 2;
    // The swatch is a separate view under the button, so its colour or image can change without
    // touching the button's skin. It is added first so that the button lies on top and receives
    // the tap.
    borderColorView_ = std::make_shared<platform::ui::ImageView>(platform::graphics::Rect{p - 51.5f, buttonY + 1, 37, 33});
    borderColorView_->layer()->setCornerRadius(3);
    borderColorView_->setClipsToBounds(true);
    borderColorView_->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
    borderColorView_->setImage(SPXSkinManager::classicImageWithName(std::string("text_color_pickerbtn.png")));
    addSubview(borderColorView_);
    borderColorButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    borderColorButton_->setFrame({p - 51.5f, buttonY, 37, 36});
    borderColorButton_->setExclusiveTouch(true);
    borderColorButton_->setShowsTouchWhenHighlighted(true);
    // The plate behind the palette, in both states.
    for (const unsigned state : {platform::ui::kControlStateNormal, platform::ui::kControlStateHighlighted}) {
        UIViewSkin::applySkin(borderColorButton_, SPXSkinModel::skinModelWithImageName("text_color_effect_normal")
                                                      ->color(30)
                                                      ->destination(SPXSkinImageDestinationBackground)
                                                      ->state(state));
    }
    std::weak_ptr<SPXCollageGridDetailMenuView> weak =
        std::static_pointer_cast<SPXCollageGridDetailMenuView>(shared_from_this());
    borderColorButton_->addTarget_action_forControlEvents(
        shared_from_this(), "handleColorButton:",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->showColorMenuView_animated(true, true);
        },
        platform::ui::kControlEventTouchUpInside);
    addSubview(borderColorButton_);
    borderColorLabel_ = std::make_shared<platform::ui::Label>(platform::graphics::Rect{w - 65, buttonY + 42, 65, labelHeight});
    borderColorLabel_->setText(SPXLocalizedString("Color"));
    SPXSkinManager::setCollageEditlayoutDetailMenuColorLabel(borderColorLabel_);
    borderColorLabel_->setBackgroundColor(platform::graphics::Color::clear());
    borderColorLabel_->setTextAlignment(platform::ui::TextAlignment::Center);
    borderColorLabel_->setNumberOfLines(1);
    borderColorLabel_->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
    addSubview(borderColorLabel_);
}

// Builds the panel just below the screen's bottom edge and hidden, ready to slide up. It is added
// to the view controller's view, as its frame is computed from the screen and not from this menu.
// Without a view controller the panel exists but is not displayed.
void SPXCollageGridDetailMenuView::addColorMenuView() {
    const auto collage = collageDelegate();
    const auto manager = collage ? collage->collagePropertyManager() : nullptr;
    const auto screen = platform::ui::Screen::mainScreen()->bounds().size;
    colorMenuView_ = std::make_shared<SPXCollageDetailColorMenuView>(SPXCollageColorMenuModeGridColor, photoThumbImage_);
    colorMenuView_->setFrame({0, screen.height, screen.width, SPXCollageDetailColorMenuView::kPanelHeight});
    colorMenuView_->init();
    colorMenuView_->setDelegate(std::static_pointer_cast<SPXCollageDetailColorMenuViewDelegate>(
        std::static_pointer_cast<SPXCollageGridDetailMenuView>(shared_from_this())));
    colorMenuView_->setHidden(true);
    const auto context = editContext();
    const auto owner = context ? context->viewController() : nullptr;
    if (owner && owner->view()) owner->view()->addSubview(colorMenuView_);
    if (manager) {
        // The original is a copy, while the current property is the live manager. Passing the live
        // object for both would make the original follow each edit.
        colorMenuView_->setOriginalProperty(manager->copyCommonProperty());
        colorMenuView_->setCurrentProperty(manager);
        colorMenuView_->setCurrentColor_withIndex(manager->gridBorderColor(), manager->gridBorderColorIndex());
    }
}

// Opening tells the delegate before the slide starts; closing tells it after the slide ends.
// Canvas and stage gestures are switched off on opening and back on only in the closing branch, so
// a panel removed by another route would leave them off.
void SPXCollageGridDetailMenuView::showColorMenuView_animated(bool show, bool animated) {
    const auto target = delegate_.lock();
    const auto context = editContext();
    const auto screen = platform::ui::Screen::mainScreen()->bounds().size;
    const auto grid = context ? std::dynamic_pointer_cast<SPXCollageGridCanvas>(context->collageGridCanvas) : nullptr;
    if (show) {
        if (target) target->gridDetailMenuView_didShowResetButton(*this, false);
        if (target) target->gridDetailMenuView_willShowHideColorMenuView(*this, true);
        if (!colorMenuView_) addColorMenuView();
        // The panel is new after each close, so the flags saved at the last close are restored
        // here. They must be set before the calls below, which read or act on the picker state.
        colorMenuView_->setIsImageBorderColorPickerMode(isImageBorderColorPickerMode_);
        colorMenuView_->setIsBorderColorPickerMode(isBorderColorPickerMode_);
        if (colorMenuImageBorder_) {
            colorMenuView_->handleBorderButton();
            if (colorMenuView_->isImageBorderColorPickerMode()) colorMenuView_->showColorPickerView(false);
        } else if (isBorderColorPickerMode_) {
            colorMenuView_->showColorPickerView(false);
        }
        if (grid) grid->enableGestureRecognizer(false);
        if (context && context->stageEditPhotoView) context->stageEditPhotoView->setGesturesEnabled(false);
        TapsyTracker::didClickWithAreaId_action("clg_fcd", "colorselect");
    } else {
        if (target) target->gridDetailMenuView_didShowResetButton(*this, true);
        // The sliders reappear before the panel slides down, and on opening they are hidden only
        // after it has slid up, so the area behind the moving panel is not empty.
        for (const auto& slider : {borderWidthSlider_, outsideBorderWidthSlider_, roundnessSlider_}) slider->setHidden(false);
        if (grid) grid->enableGestureRecognizer(true);
        if (context && context->stageEditPhotoView) context->stageEditPhotoView->setGesturesEnabled(true);
    }
    // The local pointer keeps the panel alive until the animation has finished. Closing with no
    // panel stops here, after sliders and gestures are restored but without the final delegate
    // call.
    const auto panel = colorMenuView_;
    if (!panel) return;
    std::weak_ptr<SPXCollageGridDetailMenuView> weak =
        std::static_pointer_cast<SPXCollageGridDetailMenuView>(shared_from_this());
    const auto changes = [panel, show, screen]() {
        panel->setFrame({0, show ? screen.height - SPXCollageDetailColorMenuView::kPanelHeight : screen.height, screen.width,
                         SPXCollageDetailColorMenuView::kPanelHeight});
        panel->setAlpha(show ? 1 : 0);
        panel->setHidden(false);
    };
    const auto ending = [weak, panel, show](bool) {
        const auto self = weak.lock();
        if (!self) return;
        if (show) {
            for (const auto& slider : {self->borderWidthSlider_, self->outsideBorderWidthSlider_, self->roundnessSlider_})
                slider->setHidden(true);
            return;
        }
        if (auto target = self->delegate_.lock()) target->gridDetailMenuView_willShowHideColorMenuView(*self, false);
        panel->setHidden(true);
        panel->removeFromSuperview();
        // Clears the member only if it still holds the panel that was closing, so a panel created
        // in the meantime is kept.
        if (self->colorMenuView_ == panel) self->colorMenuView_ = nullptr;
    };
    if (!animated) {
        changes();
        ending(true);
        return;
    }
    // Must be balanced by the end call in the completion, or the app would stay deaf to touches.
    // That call stands outside ending, which returns early when the menu is gone, so it runs in
    // that case as well.
    platform::ui::Application::sharedApplication().beginIgnoringInteractionEvents();
    platform::ui::View::animateWithDuration_delay_options_animations_completion(0.3, 0, 256, changes, [ending](bool done) {
        ending(done);
        platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
    });
}

// Repaints the swatch from the manager's current index. The photo case comes first because it
// needs no colour row, whereas plain colours and thumbnails are looked up with the open panel's
// row. Each case sets both background colour and image, so nothing of the previous choice remains
// visible.
void SPXCollageGridDetailMenuView::updateBorderColorButton() {
    const auto collage = collageDelegate();
    const auto manager = collage ? collage->collagePropertyManager() : nullptr;
    if (!manager || !borderColorView_) return;
    const std::int32_t index = manager->gridBorderColorIndex();
    if (index >= SPXCollageDetailColorSelView::kPhotoIndex) {
        borderColorView_->setBackgroundColor(std::nullopt);
        borderColorView_->setImage(photoThumbImage_ ? photoThumbImage_ : manager->gridBorderImage());
        return;
    }
    const auto row = colorMenuView_ ? colorMenuView_->colorSelView() : nullptr;
    if (row && SPXCollageDetailColorSelView::isRGBColorIndex(index)) {
        borderColorView_->setBackgroundColor(manager->gridBorderColor());
        borderColorView_->setImage(nullptr);
    } else {
        borderColorView_->setBackgroundColor(std::nullopt);
        borderColorView_->setImage(row ? row->getThumbnailImageAtIndex(index) : nullptr);
    }
}

// Changes only the picture on the swatch. The manager keeps its colour and index, so the next
// updateBorderColorButton shows them again.
void SPXCollageGridDetailMenuView::resetBorderColorViewImage() {
    if (!borderColorView_) return;
    borderColorView_->setBackgroundColor(std::nullopt);
    borderColorView_->setImage(SPXSkinManager::classicImageWithName(std::string("text_color_pickerbtn.png")));
}

// The thumbnail is stored first because the repaint reads it, and a panel opened later receives it
// on creation. With a null image the swatch falls back to the manager's border image if a photo is
// selected.
void SPXCollageGridDetailMenuView::updatePhotoThumb(const ImagePtr& image) {
    photoThumbImage_ = image;
    if (colorMenuView_) colorMenuView_->updatePhotoThumb(image);
    updateBorderColorButton();
    if (colorMenuView_) colorMenuView_->updateCloseButton();
}

// The panel's state has to be copied before the close, since the panel is dropped when the
// animation ends. These three flags let the next panel open in the same section and picker.
void SPXCollageGridDetailMenuView::detailColorMenuView_didTapCloseButton(SPXCollageDetailColorMenuView& panel) {
    colorMenuImageBorder_ = panel.colorMenuMode() == SPXCollageColorMenuModeGridImageBorder;
    isImageBorderColorPickerMode_ = panel.isImageBorderColorPickerMode();
    isBorderColorPickerMode_ = panel.isBorderColorPickerMode();
    const auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->checkSaveImageChanged();
    showColorMenuView_animated(false, true);
}

void SPXCollageGridDetailMenuView::detailColorMenuView_didChangeGridBorderColor_withIndex(
    SPXCollageDetailColorMenuView& panel, const Color& color, int index) {
    (void)panel;
    // The delegate goes first because the repaint reads the colour and index from the manager, not
    // from these arguments; the other way round the swatch would show the previous choice.
    if (auto target = delegate_.lock()) target->gridDetailMenuView_didChangedGridBorderColor_withIndex(*this, color, index);
    updateBorderColorButton();
}

void SPXCollageGridDetailMenuView::detailColorMenuView_didChangeGridBorderImage_withIndex(
    SPXCollageDetailColorMenuView& panel, const ImagePtr& image, int index) {
    (void)panel;
    if (auto target = delegate_.lock()) target->gridDetailMenuView_didChangedGridBorderImage_withIndex(*this, image, index);
    updateBorderColorButton();
}

// The swatch shows the grid border's colour and not the image border's, so no repaint is needed.
// An empty colour is passed on unchanged.
void SPXCollageGridDetailMenuView::detailColorMenuView_didChangeGridImageBorderColor_withIndex(
    SPXCollageDetailColorMenuView& panel, const std::optional<Color>& color, int index) {
    (void)panel;
    if (auto target = delegate_.lock())
        target->gridDetailMenuView_didChangedGridImageBorderColor_withIndex(*this, color, index);
}

void SPXCollageGridDetailMenuView::detailColorMenuView_didChangeGridImageBorderWidth(SPXCollageDetailColorMenuView& panel,
                                                                                    float value) {
    (void)panel;
    // Uses the same scale as the two border sliders, so a panel value of 25 gives a width of 10.
    if (auto target = delegate_.lock()) target->gridDetailMenuView_didChangedGridImageBorderWidth(*this, value * 40 / 100);
}

// Only forwards the tap; the panel is not closed here and the saved mode flags stay as they are.
void SPXCollageGridDetailMenuView::detailColorMenuViewDidTapAlbumButton(SPXCollageDetailColorMenuView& panel) {
    (void)panel;
    if (auto target = delegate_.lock()) target->gridDetailMenuViewDidTapAlbumButton(*this);
}
