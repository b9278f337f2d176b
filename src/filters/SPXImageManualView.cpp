/*
 * Builds a fixed-layout panel of four sliders and three buttons, sized from the portrait screen
 * width rather than from the frame it is given. init() runs the virtual setup hooks in a fixed
 * order, because later steps use views made by earlier ones, and then subscribes to two
 * notifications that flip a single flag. The layout and title helpers find labels again by tag, so
 * a language change can update texts without rebuilding anything. Slider values pass straight
 * through, and only the transparency slider asks the panel for its pin text.
 */
#include "filters/SPXImageManualView.h"

#include <cmath>

#include "filters/SPXSkinManager+ImageManual.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "ui/SPXPinSlider.h"

namespace {

using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Rect;

constexpr float kStripHeight = 34;
constexpr float kSliderAreaHeight = 106;
constexpr float kButtonFontKey = 11;

float textWidth(const std::string& text, const std::shared_ptr<const Font>& font) {
    return static_cast<float>(NSStringSPXAdditions::compatibleSizeWithFont(text, font).width);
}

std::shared_ptr<const Font> buttonFont() {
    return SPXSkinManager::getFontWithSkinModel(SPXSkinModel::skinModelWithFontKey(kButtonFontKey));
}

}  // namespace

// Builds nothing: virtual hooks called from a constructor would not reach a subclass's overrides,
// and setupSlider() needs shared_from_this(), which works only once a shared_ptr owns the object.
SPXImageManualView::SPXImageManualView(const Rect& frame) : platform::ui::View(frame) {}

// Delayed calls aimed at this object are cancelled and both observers dropped here, since their
// callbacks hold a raw pointer to it.
SPXImageManualView::~SPXImageManualView() {
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this);
    enabledToken_.reset();
    disabledToken_.reset();
}

// Makes exactly this class; a subclass has to construct its own type and then call init() in the
// same way.
std::shared_ptr<SPXImageManualView> SPXImageManualView::create(const Rect& frame) {
    auto view = std::make_shared<SPXImageManualView>(frame);
    view->init();
    return view;
}

void SPXImageManualView::init() {
    // The flag is set before any building, so a repeated call adds neither a second set of
    // controls nor a second pair of observers.
    if (built_) return;
    built_ = true;
    setMultipleTouchEnabled(false);
    // The slider area comes first because the titles and sliders are added to it. Reset comes
    // before flip because the flip button's x is read from the reset button's width.
    setupSliderView();
    setupSliderTitle();
    setupSlider();
    setupResetButton();
    setupFlipButton();
    setupCloseButton();

    // Raw this: the tokens are the panel's own and remove the observers when it goes.
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    // The null sender accepts the notification from any poster, so several panels alive at once
    // all change their flag together.
    enabledToken_ = center.addObserver(kResetButtonEnabledNotification, nullptr,
                                       [this](const platform::foundation::Notification&) { enableResetButton(); });
    disabledToken_ = center.addObserver(kResetButtonDisabledNotification, nullptr,
                                        [this](const platform::foundation::Notification&) { disableResetButton(); });
}

float SPXImageManualView::screenWidth() {
    return static_cast<float>(SPXUtility::screenBoundsFixedToPortraitOrientation().size.width);
}

// For a 320-point screen the column is 140: the left sliders span 9 to 149 and the right ones 164
// to 304, leaving 15 points between them.
float SPXImageManualView::columnWidth() { return (screenWidth() - 40) / 2; }

SPXImageManualView::Rect SPXImageManualView::sliderViewFrame() const {
    return Rect(0, kStripHeight, screenWidth(), kSliderAreaHeight);
}

// ---- Building ----

void SPXImageManualView::setupSliderView() {
    const float w = screenWidth();
    mSliderView_ = std::make_shared<platform::ui::View>(sliderViewFrame());
    addSubview(mSliderView_);

    // The background is a 2-point top edge and a 104-point body that together fill the 106-point
    // area. Both go in before the titles and sliders, so they lie behind them.
    sliderViewTop_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, w, 2));
    SPXSkinManager::setCommonBottomPopupBGTop(sliderViewTop_);
    mSliderView_->addSubview(sliderViewTop_);

    sliderViewBottom_ = std::make_shared<platform::ui::ImageView>(Rect(0, 2, w, kSliderAreaHeight - 2));
    SPXSkinManager::setCommonBottomPopupBGBody(sliderViewBottom_);
    mSliderView_->addSubview(sliderViewBottom_);
}

void SPXImageManualView::setupSliderLabelWithText_labelFrame_tag(const std::string& textKey, const Rect& frame,
                                                                 std::int64_t tag) {
    auto label = std::make_shared<platform::ui::Label>(frame);
    label->setBackgroundColor(Color::clear());
    label->setText(SPXLocalizedString(textKey));
    // The tag is how refreshTitle() finds this label later; no member keeps a pointer to it.
    label->setTag(tag);
    SPXSkinManager::setCommonBottomPopupSliderLabel(label);
    mSliderView_->addSubview(label);
}

void SPXImageManualView::setupSliderTitle() {
    const float c = columnWidth();
    const auto titleFont = Font::boldSystemFontOfSize(10);
    struct Title {
        const char* key;
        float x, bottom;
        std::int64_t tag;
    };
    const Title titles[] = {{"Hue", 12, 21, kHueTitleTag},
                            {"Saturation", c + 27, 21, kSaturationTitleTag},
                            {"Transparency", 12, 68, kTransparencyTitleTag},
                            {"Brightness", c + 27, 68, kBrightnessTitleTag}};
    for (const auto& title : titles) {
        const std::string text = SPXLocalizedString(title.key);
        // Titles are placed by their bottom edge, so the measured height decides the top: a height
        // of 12 with bottom 21 gives y 9.
        const float h = static_cast<float>(NSStringSPXAdditions::compatibleSizeWithFont(text, titleFont).height);
        // Passes the key, not the text measured above, because the helper does the localized
        // lookup itself.
        setupSliderLabelWithText_labelFrame_tag(title.key, Rect(title.x, title.bottom - h, c, h), title.tag);
    }
}

void SPXImageManualView::setupSlider() {
    const float c = columnWidth();
    const bool newer = SPXUtility::isOSVersionOverIOS7_0_1();
    const float top = newer ? 29 : 22;
    const float bottom = newer ? 76 : 69;
    auto make = [&](float x, float y, float minimum, float maximum) {
        auto slider = SPXPinSlider::create(Rect(x, y, c, 10));
        slider->setMinimumValue(minimum);
        slider->setMaximumValue(maximum);
        return slider;
    };
    // Hue, saturation and brightness run both ways around 0, their midpoint, while transparency
    // starts at 0 and only goes up.
    mHueSlider_ = make(9, top, -100, 100);
    mSaturationSlider_ = make(c + 24, top, -100, 100);
    mTransparencySlider_ = make(9, bottom, 0, 100);
    mBrightnessSlider_ = make(c + 24, bottom, -100, 100);

    SPXSkinManager::setEditFrameButtonDetailPopSliderHue_width(mHueSlider_, c);
    SPXSkinManager::setEditFrameButtonDetailPopSliderSaturation_width(mSaturationSlider_, c);
    SPXSkinManager::setEditFrameButtonDetailPopSliderTransparency_width(mTransparencySlider_, c);
    SPXSkinManager::setEditFrameButtonDetailPopSliderBrightness_width(mBrightnessSlider_, c);

    // The panel owns the slider, so the slider gets a weak reference back; a strong one would form
    // a cycle and keep both alive.
    mTransparencySlider_->setDataSource(std::weak_ptr<SPXPinSliderDataSource>(
        std::static_pointer_cast<SPXImageManualView>(shared_from_this())));
    for (const auto& slider : {mHueSlider_, mSaturationSlider_, mTransparencySlider_, mBrightnessSlider_})
        mSliderView_->addSubview(slider);
}

void SPXImageManualView::layoutResetButton() {
    const float t = textWidth(SPXLocalizedString("Reset"), buttonFont());
    // The width follows the localized text: a text 40 points wide gives a 67-point button.
    mManualResetButton_->setFrame(Rect(5, 0, t + 27, 30));
    mManualResetButton_->setTitle_forState(SPXLocalizedString("Reset"), platform::ui::kControlStateNormal);
}

void SPXImageManualView::layoutFlipButton() {
    const float f = textWidth(SPXLocalizedString("Flip"), buttonFont());
    const float w = static_cast<float>(mManualResetButton_->frame().size.width);
    // Reset starts at x 5, so w + 10 leaves a 5-point gap after it: with a reset width of 67 it
    // ends at 72 and flip starts at 77.
    mImageFlipButton_->setFrame(Rect(w + 10, 0, f + 38, 30));
    // The lookup is by tag because a subclass may have put in its own flip button; without a label
    // of this tag, only the frame is changed.
    if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(mImageFlipButton_->viewWithTag(kFlipLabelTag))) {
        label->setFrame(Rect(28, 0, f + 38, 30));
        label->setText(SPXLocalizedString("Flip"));
    }
}

void SPXImageManualView::setupResetButton() {
    // The empty frame is a placeholder: layoutResetButton() sets the real one, and the same code
    // serves later text changes.
    mManualResetButton_ = std::make_shared<platform::ui::Button>(Rect());
    layoutResetButton();
    mManualResetButton_->setShowsTouchWhenHighlighted(true);
    mManualResetButton_->setHidden(true);
    SPXSkinManager::setCommonBottomPopupOutsideButtonBackground(mManualResetButton_);
    addSubview(mManualResetButton_);
}

void SPXImageManualView::setupFlipButton() {
    mImageFlipButton_ = std::make_shared<platform::ui::Button>(Rect());
    auto label = std::make_shared<platform::ui::Label>(Rect());
    label->setBackgroundColor(Color::clear());
    // The tag and the addSubview below must come before layoutFlipButton(), which finds the label
    // through them to give it its frame and text.
    label->setTag(kFlipLabelTag);
    SPXSkinManager::setEditStampButtonFlipLabel(label);
    mImageFlipButton_->addSubview(label);
    // The icon covers x 8 to 23, which leaves 5 points before the label at 28.
    flipIcon_ = std::make_shared<platform::ui::ImageView>(Rect(8, 8, 15, 13));
    SPXSkinManager::setEditStampButtonFlipIcon(flipIcon_);
    mImageFlipButton_->addSubview(flipIcon_);
    layoutFlipButton();
    mImageFlipButton_->setShowsTouchWhenHighlighted(true);
    mImageFlipButton_->setHidden(true);
    SPXSkinManager::setCommonBottomPopupOutsideButtonBackground(mImageFlipButton_);
    addSubview(mImageFlipButton_);
}

void SPXImageManualView::setupCloseButton() {
    mManualCloseButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    // Anchored to the right edge of the screen: at a width of 320 it starts at x 257. It takes the
    // full strip height, 4 points more than reset and flip.
    mManualCloseButton_->setFrame(Rect(screenWidth() - 63, 0, 63, kStripHeight));
    mManualCloseButton_->setShowsTouchWhenHighlighted(true);
    mManualCloseButton_->setHidden(true);
    SPXSkinManager::setCommonBottomPopupBGClose(mManualCloseButton_);
    SPXSkinManager::setCommonBottomPopupBGCloseIcon(mManualCloseButton_);
    addSubview(mManualCloseButton_);
}

// ---- Values and state ----

void SPXImageManualView::updateSliderWithBrightness_hue_saturation_transparency(float brightness, float hue,
                                                                               float saturation, float transparency) {
    // The sliders must already exist, so init() has to come first. Brightness leads the parameter
    // list, unlike the on-screen order, which matters as all four are plain floats.
    mBrightnessSlider_->setValue(brightness);
    mHueSlider_->setValue(hue);
    mSaturationSlider_->setValue(saturation);
    mTransparencySlider_->setValue(transparency);
}

void SPXImageManualView::enableResetButton() { mIsResetButtonEnabled_ = true; }
void SPXImageManualView::disableResetButton() { mIsResetButtonEnabled_ = false; }

void SPXImageManualView::refreshTitle(std::int64_t tag, const char* textKey) {
    if (!mSliderView_) return;
    // A missing label is skipped, so a subclass that builds other titles can still use
    // updateMenuText(). Only the text changes; the frame measured at creation stays.
    if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(mSliderView_->viewWithTag(tag)))
        label->setText(SPXLocalizedString(textKey));
}

void SPXImageManualView::updateMenuText() {
    // A virtual call, so a subclass's own button texts are refreshed along with the titles.
    updateButtonText();
    refreshTitle(kHueTitleTag, "Hue");
    refreshTitle(kSaturationTitleTag, "Saturation");
    refreshTitle(kTransparencyTitleTag, "Transparency");
    refreshTitle(kBrightnessTitleTag, "Brightness");
}

void SPXImageManualView::updateButtonText() {
    // Both buttons are needed, since the flip layout reads the reset button's frame; before they
    // are built the call does nothing.
    if (!mManualResetButton_ || !mImageFlipButton_) return;
    // Font key 11 is the bold system font of 12 points, so creation and relayout measure alike.
    layoutResetButton();
    // Runs after the reset layout so that flip moves along with the new reset width.
    layoutFlipButton();
}

void SPXImageManualView::setHidden(bool hidden) {
    if (mSliderView_) {
        for (const auto& slider : {mHueSlider_, mSaturationSlider_, mTransparencySlider_, mBrightnessSlider_}) {
            // Removal does not destroy the sliders: the members still own them, so their values
            // and settings survive until the panel is shown again.
            if (hidden)
                slider->removeFromSuperview();
            else if (slider->superview().get() != mSliderView_.get())
                mSliderView_->addSubview(slider);
        }
    }
    platform::ui::View::setHidden(hidden);
}

std::optional<std::string> SPXImageManualView::pinTextWithValueTrackingSlider(SPXPinSlider& slider) {
    // Going through an integer keeps decimals out of the text, as std::to_string on a float would
    // print 37.000000. Truncation also makes 0.9 read as 0.
    return std::to_string(static_cast<std::int64_t>(std::trunc(slider.value())));
}
