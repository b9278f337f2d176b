/*
 * Builds the manual colour panel in code and keeps its texts, slider values and visibility up to
 * date. create constructs the view and then runs init, which makes the slider area first because
 * the titles and sliders are added to it, while the two buttons sit on the panel itself. The title
 * table drives both the first layout and later text changes, with the tags linking the two. The
 * reset notifications change only a flag, not the button.
 */
#include "filters/SPXFilterManualView.h"

#include "filters/SPXSkinManager+Filter.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "ui/SPXPinSlider.h"

using platform::graphics::Rect;
using platform::graphics::Size;

namespace {

float screenWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().width(); }

Size textSize(const std::string& text, std::uint32_t fontKey) {
    auto font = SPXSkinManager::getFontWithSkinModel(SPXSkinModel::skinModelWithFontKey(fontKey));
    return NSStringSPXAdditions::compatibleSizeWithFont(text, font);
}

// One title row: the key is looked up again at each text change, y is relative to the slider area,
// and the tag is how updateMenuText finds the label.
struct Title {
    const char* key;
    float y;
    std::int64_t tag;
};
constexpr Title kTitles[] = {{"Brightness", 15, SPXFilterManualView::kBrightnessTitleTag},
                             {"Contrast", 54, SPXFilterManualView::kContrastTitleTag},
                             {"Saturation", 92, SPXFilterManualView::kSaturationTitleTag}};

}  // namespace

// Use this rather than the constructor, which sets only the frame: without init the sliders,
// buttons and slider area stay null. init runs once the shared_ptr owns the view.
std::shared_ptr<SPXFilterManualView> SPXFilterManualView::create(const Rect& frame) {
    auto view = std::make_shared<SPXFilterManualView>(frame);
    view->init();
    return view;
}

SPXFilterManualView::SPXFilterManualView(const Rect& frame) : View(frame) {}

SPXFilterManualView::~SPXFilterManualView() {
    // Delayed calls aimed at this panel must not fire after it is gone. The tokens go next, while
    // the members their callbacks touch still exist.
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this);
    enabledToken_.reset();
    disabledToken_.reset();
}

void SPXFilterManualView::init() {
    setupBcsMenuView();
    setupBcsTitle();
    setupBcsSlider();
    setupResetButton();
    setupCloseButton();
    // Raw this: the tokens are the panel's own and remove the observers when it goes.
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    enabledToken_ = center.addObserver(kResetButtonEnabledNotification, nullptr,
                                       [this](const platform::foundation::Notification&) { enableResetButton(); });
    disabledToken_ = center.addObserver(kResetButtonDisabledNotification, nullptr,
                                        [this](const platform::foundation::Notification&) { disableResetButton(); });
}

void SPXFilterManualView::setupBcsMenuView() {
    const float w = screenWidth();
    // Starts at y 34, right below the close button's height. The two background images fill the
    // 125 exactly: 2 for the top edge and 123 for the body.
    bcsMenuView_ = std::make_shared<View>(Rect(0, 34, w, 125));
    addSubview(bcsMenuView_);
    auto top = std::make_shared<platform::ui::ImageView>(Rect(0, 0, w, 2));
    SPXSkinManager::setCommonBottomPopupBGTop(top);
    bcsMenuView_->addSubview(top);
    auto body = std::make_shared<platform::ui::ImageView>(Rect(0, 2, w, 123));
    SPXSkinManager::setCommonBottomPopupBGBody(body);
    bcsMenuView_->addSubview(body);
}

void SPXFilterManualView::setupBcsTitle() {
    for (const auto& title : kTitles) {
        const std::string text = SPXLocalizedString(title.key);
        auto label = std::make_shared<platform::ui::Label>(Rect(10, title.y, 69, textSize(text, 8).height));
        label->setText(text);
        label->setTag(title.tag);
        label->setBackgroundColor(platform::graphics::Color::clear());
        // The label is fixed at 69 wide, so a long translation shrinks its font to fit.
        label->setAdjustsFontSizeToFitWidth(true);
        UILabelSPXAdditions::compatibleSetMinimumFontSize(*label, 7.0f / 11.0f);
        SPXSkinManager::setEditFXButtonDetailPopSliderLabel(label);
        bcsMenuView_->addSubview(label);
    }
}

void SPXFilterManualView::setupBcsSlider() {
    const float w = screenWidth();
    brightnessSlider_ = SPXPinSlider::create(Rect());
    contrastSlider_ = SPXPinSlider::create(Rect());
    saturationSlider_ = SPXPinSlider::create(Rect());
    // Read the height before the frames below are set, as those pass 10 instead. A slider taller
    // than 26 is moved up to stay centred on its row: a height of 30 gives 18 - 10 = 8. Other
    // heights use 16.5. The rows are 39 apart, so they start at 16.5, 55.5 and 94.5. With a screen
    // width of 320 each slider is 224 wide and ends 10 short of the right edge.
    const float h = brightnessSlider_->frame().height();
    const float y0 = h > 26 ? 18 - (h - 10) / 2 : 16.5f;
    brightnessSlider_->setFrame(Rect(86, y0, w - 96, 10));
    contrastSlider_->setFrame(Rect(86, y0 + 39, w - 96, 10));
    saturationSlider_->setFrame(Rect(86, y0 + 78, w - 96, 10));
    SPXSkinManager::setEditFXButtonDetailPopSliderBrightness(brightnessSlider_);
    SPXSkinManager::setEditFXButtonDetailPopSliderContrast(contrastSlider_);
    SPXSkinManager::setEditFXButtonDetailPopSliderSaturation(saturationSlider_);
    for (const auto& slider : {brightnessSlider_, contrastSlider_, saturationSlider_}) {
        slider->setMinimumValue(-100);
        slider->setMaximumValue(100);
        bcsMenuView_->addSubview(slider);
    }
}

// Shared by setup and updateMenuText, because the width follows the translated text: a text 33
// wide gives a button of 60. The button must already exist.
void SPXFilterManualView::layoutResetButton() {
    const std::string reset = SPXLocalizedString("Reset");
    manualResetButton_->setFrame(Rect(5, 0, textSize(reset, 11).width + 27, 30));
    manualResetButton_->setTitle_forState(reset, platform::ui::kControlStateNormal);
}

void SPXFilterManualView::setupResetButton() {
    manualResetButton_ = std::make_shared<platform::ui::Button>(Rect());
    manualResetButton_->setTag(kResetButtonTag);
    layoutResetButton();
    manualResetButton_->setShowsTouchWhenHighlighted(true);
    manualResetButton_->setHidden(true);
    SPXSkinManager::setEditFXButtonDetailPopButtonReset(manualResetButton_);
    addSubview(manualResetButton_);
}

void SPXFilterManualView::setupCloseButton() {
    manualCloseButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    // Flush with the right edge: at a width of 320 it runs from 257 to 320.
    manualCloseButton_->setFrame(Rect(screenWidth() - 63, 0, 63, 34));
    manualCloseButton_->setShowsTouchWhenHighlighted(true);
    manualCloseButton_->setHidden(true);
    SPXSkinManager::setEditFXButtonDetailPopButtonClose(manualCloseButton_);
    addSubview(manualCloseButton_);
}

// Needs init to have run. The titles keep their frames and only change text; a tag that finds no
// label is skipped.
void SPXFilterManualView::updateMenuText() {
    layoutResetButton();
    for (const auto& title : kTitles) {
        if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(bcsMenuView_->viewWithTag(title.tag)))
            label->setText(SPXLocalizedString(title.key));
    }
}

void SPXFilterManualView::setHidden(bool hidden) {
    // Before init there is no slider area and there are no sliders, so only the base class call
    // below applies.
    if (bcsMenuView_) {
        for (const auto& slider : {brightnessSlider_, contrastSlider_, saturationSlider_}) {
            // The members keep the removed sliders alive with their values. The parent check
            // avoids adding a slider again when the panel is already shown.
            if (hidden)
                slider->removeFromSuperview();
            else if (slider->superview().get() != bcsMenuView_.get())
                bcsMenuView_->addSubview(slider);
        }
    }
    View::setHidden(hidden);
}

// Needs the sliders that init creates; the values are expected within their range of -100 to 100.
void SPXFilterManualView::updateBcsSliderWithBirghtness_contrast_saturation(float brightness, float contrast,
                                                                          float saturation) {
    brightnessSlider_->setValue(brightness);
    contrastSlider_->setValue(contrast);
    saturationSlider_->setValue(saturation);
}
