#include "beauty/SPXBeautyFaceMenuView.h"

#include <cmath>

#include "beauty/SPXBeautyPanelLayout.h"
#include "beauty/SPXSkinManager+Beauty.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "stats/TapsyTracker.h"

using platform::graphics::Rect;
namespace layout = SPXBeautyPanelLayout;

namespace {
// The face figure's pieces, stacked from the top of the figure button: head, cheekbone, cheek, chin.
constexpr platform::graphics::Size kPieceSizes[4] = {{30, 10}, {36, 13}, {33, 13}, {20, 10}};
constexpr float kFigureTop = 13, kFigureHeight = 80, kFirstPieceY = 8;
// The figure caption: 61 points wide under the figure; two rows start four points higher.
constexpr float kCaptionWidth = 61;
}  // namespace

std::shared_ptr<SPXBeautyFaceMenuView> SPXBeautyFaceMenuView::create(const Rect& frame) {
    auto view = std::make_shared<SPXBeautyFaceMenuView>(frame);
    view->initView();
    return view;
}

void SPXBeautyFaceMenuView::initView() {
    // The sliders make room for the face figure at the panel's right.
    const float sliderWidth = bounds().size.width - layout::kSliderX - layout::kSliderRightMargin - kFigureWidth;
    setupSlimmingSliderArea(sliderWidth);
    setupLRStrengthSliderArea(sliderWidth);
    setupFaceSlimSelectArea();
    updateMenuText();
}

void SPXBeautyFaceMenuView::setupSlimmingSliderArea(float sliderWidth) {
    slimmingLabel_ = layout::makeCaption(layout::kTopRowY);
    addSubview(slimmingLabel_);
    slimmingSlider_ = layout::makeSlider(layout::kTopRowY, sliderWidth, 0, kSlimmingTag);
    addSliderActions(slimmingSlider_);
    addSubview(slimmingSlider_);
}

void SPXBeautyFaceMenuView::setupLRStrengthSliderArea(float sliderWidth) {
    lrStrengthLabel_ = layout::makeCaption(layout::kBottomRowY);
    addSubview(lrStrengthLabel_);
    lRStrengthSlider_ = layout::makeSlider(layout::kBottomRowY, sliderWidth, 50, kBalanceTag);
    addSliderActions(lRStrengthSlider_);
    addSubview(lRStrengthSlider_);
}

void SPXBeautyFaceMenuView::setupFaceSlimSelectArea() {
    const float W = bounds().size.width;
    faceslimSelectBtn_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    faceslimSelectBtn_->setFrame(Rect{W - kFigureWidth - 8, kFigureTop, kFigureWidth, kFigureHeight});
    std::weak_ptr<platform::foundation::Object> weak = weak_from_this();
    faceslimSelectBtn_->addTarget_action_forControlEvents(
        weak, "tapFaceslimSelectBtn:",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = std::static_pointer_cast<SPXBeautyFaceMenuView>(weak.lock())) self->tapFaceslimSelectBtn();
        },
        platform::ui::kControlEventTouchUpInside);
    float y = kFirstPieceY;
    for (int i = 0; i < 4; ++i) {
        const auto size = kPieceSizes[i];
        auto piece = std::make_shared<platform::ui::ImageView>(Rect{(kFigureWidth - size.width) / 2, y, size.width, size.height});
        piece->setUserInteractionEnabled(false);
        faceslimSelectBtn_->addSubview(piece);
        pieces_[i] = piece;
        y += size.height + 1;
    }
    captionTop_ = y + 4;
    faceSelectLabel_ = std::make_shared<platform::ui::Label>(Rect{0, captionTop_, kFigureWidth, 12});
    faceSelectLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    faceSelectLabel_->setAdjustsFontSizeToFitWidth(true);
    faceSelectLabel_->setUserInteractionEnabled(false);
    faceslimSelectBtn_->addSubview(faceSelectLabel_);
    addSubview(faceslimSelectBtn_);
    setFaceSlimSelectStatus(selection_);
}

void SPXBeautyFaceMenuView::updateMenuText() {
    if (!slimmingLabel_) return;
    slimmingLabel_->setText(SPXLocalizedString("beauty_face_slimming"));
    lrStrengthLabel_->setText(SPXLocalizedString("beauty_face_slimming_balance"));
    faceSelectLabel_->setText(SPXLocalizedString("beauty_part_of_face"));
    layoutFaceSelectLabel();
    // Long words get the balance caption two rows.
    const bool longText = isLongTextLanguage();
    SPXSkinManager::setBeautyEditLabel_isLongText(lrStrengthLabel_, longText);
    lrStrengthLabel_->setNumberOfLines(longText ? 2 : 1);
}

void SPXBeautyFaceMenuView::layoutFaceSelectLabel() {
    const std::string code = SPXSettings::getQBLanguageCode();
    const float x = (kFigureWidth - kCaptionWidth) / 2;
    auto& label = *faceSelectLabel_;
    if (code == "th" || code == "id") {
        label.setFont(platform::graphics::Font::systemFontOfSize(8));
        label.setNumberOfLines(1);
        label.setFrame(Rect{x, captionTop_, kCaptionWidth, 11});
        return;
    }
    static const char* const kTwoRowLanguages[] = {"es", "fr", "it", "pt", "de", "ms", "vi", "pt-PT"};
    for (const char* twoRows : kTwoRowLanguages) {
        if (code != twoRows) continue;
        label.setFont(platform::graphics::Font::systemFontOfSize(code == "vi" ? 8 : 10));
        label.setNumberOfLines(2);
        label.setFrame(Rect{x, captionTop_ - 4, kCaptionWidth, 24});
        return;
    }
    SPXSkinManager::setBeautyEditLabel_isLongText(faceSelectLabel_, false);
    label.setNumberOfLines(1);
    label.setFrame(Rect{x, captionTop_, kCaptionWidth, 12});
}

void SPXBeautyFaceMenuView::setFaceSlimSelectStatus(const std::array<bool, 4>& selection) {
    selection_ = selection;
    for (int i = 0; i < 4; ++i)
        if (pieces_[i]) SPXSkinManager::setBeautyEditFaceFacialParts_isSelected(i + 1, pieces_[i], selection_[i]);
}

std::vector<int> SPXBeautyFaceMenuView::selectedOperationTypes() const {
    std::vector<int> types;
    for (int i = 0; i < 4; ++i)
        if (selection_[i]) types.push_back(kAreaTypes[i]);
    return types;
}

int SPXBeautyFaceMenuView::calculateLeftLevel(float strength, float balance) {
    return static_cast<int>(std::lround(balance <= 50 ? strength + (50 - balance) : strength));
}

int SPXBeautyFaceMenuView::calculateRightLevel(float strength, float balance) {
    return static_cast<int>(std::lround(balance > 50 ? strength + (balance - 50) : strength));
}

int SPXBeautyFaceMenuView::calculateLeftLevel() const {
    return calculateLeftLevel(slimmingSlider_->value(), lRStrengthSlider_->value());
}

int SPXBeautyFaceMenuView::calculateRightLevel() const {
    return calculateRightLevel(slimmingSlider_->value(), lRStrengthSlider_->value());
}

bool SPXBeautyFaceMenuView::isSliderChanged() const {
    return slimmingSlider_->value() != 0 || lRStrengthSlider_->value() != 50;
}

void SPXBeautyFaceMenuView::updateSlimmingSliderValue(int value) {
    slimmingSlider_->setValue(static_cast<float>(value));
    rememberSliderValues();
}

void SPXBeautyFaceMenuView::updateLRStrengthSlider(int value) {
    lRStrengthSlider_->setValue(static_cast<float>(value));
    rememberSliderValues();
}

void SPXBeautyFaceMenuView::rememberSliderValues() {
    restingSlimming_ = slimmingSlider_->value();
    restingBalance_ = lRStrengthSlider_->value();
}

void SPXBeautyFaceMenuView::tapFaceslimSelectBtn() {
    TapsyTracker::didClickWithAreaId_action("bty_fac", "facialpartsbutton");
    if (auto ui = uiDelegate_.lock()) ui->beautyFaceMenuView_didTapFaceslimSelectBtn(*this, *faceslimSelectBtn_);
}

void SPXBeautyFaceMenuView::handleTouchSlider_touchEnded(const std::shared_ptr<platform::ui::Slider>& slider,
                                                         bool touchEnded) {
    if (!slider) return;
    if (auto ui = uiDelegate_.lock(); ui && !ui->beautyFaceMenuView_willSliderMove(*this, *slider)) {
        slimmingSlider_->setValue(restingSlimming_);
        lRStrengthSlider_->setValue(restingBalance_);
        return;
    }
    SPXBeautyBaseMenuView::handleTouchSlider_touchEnded(slider, touchEnded);
}

void SPXBeautyFaceMenuView::touchSlider_touchEnded(platform::ui::Slider& slider, bool touchEnded) {
    const int tag = slider.tag();
    if (tag != kSlimmingTag && tag != kBalanceTag) return;
    if (tag == kBalanceTag && layout::snapsToCentre(slider.value())) slider.setValue_animated(50, true);
    if (touchEnded)
        TapsyTracker::didClickWithAreaId_action("bty_fac", tag == kSlimmingTag ? "slimslider" : "strengthslider");
    rememberSliderValues();
    if (auto delegate = delegate_.lock())
        delegate->slimmingFaceWithLeftLevel_rightLevel_operationTypes_isSliderTouchEnded(
            calculateLeftLevel(), calculateRightLevel(), selectedOperationTypes(), touchEnded);
}
