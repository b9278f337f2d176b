/*
 * Lays out the face panel and turns its two sliders and the chosen areas into left and right
 * slimming levels. A slider touch first passes the UI delegate's veto; an accepted one goes on to
 * the base class, and touchSlider_touchEnded then snaps the balance, stores the new resting values
 * and reports the levels. Those resting values are what a refused touch falls back to, so code
 * that sets a slider must refresh them as well. The area choice is only displayed and reported
 * here; changing it is left to the UI delegate.
 */
#include "beauty/SPXBeautyFaceMenuView.h"

#include <cmath>

#include "beauty/SPXBeautyPanelLayout.h"
#include "beauty/SPXSkinManager+Beauty.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "ui/SPXPinSlider.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "stats/TapsyTracker.h"

using platform::graphics::Rect;
namespace layout = SPXBeautyPanelLayout;

namespace {
// The face figure's pieces, stacked from y 23: head, cheekbone, cheek, chin; 41 wide.
constexpr float kPieceTops[4] = {23, 36, 53, 70};
// Each top is the previous top plus its height: 23 + 13 = 36, 36 + 17 = 53, 53 + 17 = 70. The last
// piece ends at 78, which is why the button over the figure is 55 high from y 23.
constexpr float kPieceHeights[4] = {13, 17, 17, 8};
constexpr float kFigureWidth = 41;
// The figure caption: 61 points wide under the figure.
constexpr float kFigureCaptionWidth = 61;
}  // namespace

// Set up after construction because the setup methods need shared_from_this() and weak references
// to the view.
std::shared_ptr<SPXBeautyFaceMenuView> SPXBeautyFaceMenuView::create(const Rect& frame) {
    auto view = std::make_shared<SPXBeautyFaceMenuView>(frame);
    view->initView();
    return view;
}

void SPXBeautyFaceMenuView::initView() {
    // The sliders make room for the face figure at the panel's right.
    sliderLength_ = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width - 164;
    // The slider length has to be known by now, since all three areas are placed from it; the
    // texts come last because they need every label. On a screen 375 wide the length is 211.
    setupSlimmingSliderArea();
    setupLRStrengthSliderArea();
    setupFaceSlimSelectArea();
    updateMenuText();
}

void SPXBeautyFaceMenuView::setupSlimmingSliderArea() {
    slimmingLabel_ = layout::makeCaption(Rect{layout::kCaptionX, layout::kTopCaptionY, layout::kCaptionWidth,
                                              layout::kCaptionHeight});
    addSubview(slimmingLabel_);
    auto self = weakMenu();
    // The 0 here and the 50 for the balance slider match the initial resting values and the
    // neutral state tested by isSliderChanged(); change them together.
    slimmingSlider_ = layout::makeSlider(
        Rect{layout::kSliderX, layout::kTopSliderY, sliderLength_ + 4, layout::kSliderHeight}, 0, kSlimmingTag, self,
        self, SPXSkinManager::setBeautyEditSliderImage, 1);
    addSliderActions(slimmingSlider_);
    addSubview(slimmingSlider_);
}

void SPXBeautyFaceMenuView::setupLRStrengthSliderArea() {
    lrStrengthLabel_ = layout::makeCaption(Rect{layout::kCaptionX, layout::kBottomCaptionY, 66, 25});
    lrStrengthLabel_->setNumberOfLines(2);
    addSubview(lrStrengthLabel_);
    auto self = weakMenu();
    lRStrengthSlider_ = layout::makeSlider(
        Rect{layout::kSliderX, layout::kBottomSliderY, sliderLength_ + 4, layout::kSliderHeight}, 50, kBalanceTag, self,
        self, SPXSkinManager::setBeautyEditFaceSliderImage, 1);
    addSliderActions(lRStrengthSlider_);
    addSubview(lRStrengthSlider_);
    // The marks are kept so that updateMenuText() can set their texts again.
    marks_ = layout::makeBalanceMarks(std::static_pointer_cast<platform::ui::View>(shared_from_this()), sliderLength_);
}

// Everything here is offset from the slider length. At 211 the figure spans x 321 to 362 and its
// caption 311 to 372, so both are centred on 341.5.
void SPXBeautyFaceMenuView::setupFaceSlimSelectArea() {
    const float L = sliderLength_;
    divider_ = std::make_shared<platform::ui::ImageView>(Rect{L + 98, 23.5f, 0.5f, 60});
    UIViewSkin::applySkin(divider_, SPXSkinModel::skinModelWithColorKey(40));
    addSubview(divider_);
    for (int i = 0; i < 4; ++i) {
        pieces_[i] = std::make_shared<platform::ui::ImageView>(Rect{L + 110, kPieceTops[i], kFigureWidth, kPieceHeights[i]});
        pieces_[i]->setUserInteractionEnabled(false);
        addSubview(pieces_[i]);
    }
    // The button lies over the figure's pieces and takes the taps on them.
    faceslimSelectBtn_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    faceslimSelectBtn_->setFrame(Rect{L + 110, 23, kFigureWidth, 55});
    faceslimSelectBtn_->setShowsTouchWhenHighlighted(true);
    // Held weakly so that the button's handler does not keep its own view alive. Once the view is
    // gone, lock() gives null, the cast keeps it null and the tap does nothing.
    std::weak_ptr<platform::foundation::Object> weak = weak_from_this();
    faceslimSelectBtn_->addTarget_action_forControlEvents(
        weak, "tapFaceslimSelectBtn:",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = std::static_pointer_cast<SPXBeautyFaceMenuView>(weak.lock())) self->tapFaceslimSelectBtn();
        },
        platform::ui::kControlEventTouchUpInside);
    addSubview(faceslimSelectBtn_);
    faceSelectLabel_ = std::make_shared<platform::ui::Label>(Rect{L + 100, 84, kFigureCaptionWidth, 12});
    faceSelectLabel_->setBackgroundColor(platform::graphics::Color::clear());
    faceSelectLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    faceSelectLabel_->setNumberOfLines(1);
    SPXSkinManager::setBeautyEditLabel(faceSelectLabel_);
    addSubview(faceSelectLabel_);
    // Paints the pieces from the stored choice, which may have been set before they existed.
    setFaceSlimSelectStatus(selection_);
}

void SPXBeautyFaceMenuView::updateMenuText() {
    // One label stands for all of them: initView() creates every label before it first calls this,
    // so an earlier call returns without touching a null one.
    if (!slimmingLabel_) return;
    faceSelectLabel_->setText(SPXLocalizedString("beauty_part_of_face"));
    slimmingLabel_->setText(SPXLocalizedString("beauty_face_slimming"));
    lrStrengthLabel_->setText(SPXLocalizedString("beauty_face_slimming_balance"));
    layout::updateBalanceMarkTexts(marks_);
    layoutFaceSelectLabel();
    // Long words get the balance caption two rows.
    layout::layoutBalanceCaption(lrStrengthLabel_, isLongTextLanguage());
}

// Both the row count and the frame are set in each branch, so a language change leaves nothing
// over from the previous one. For example "vi" gets size 8 on two rows, "fr" size 10 on two rows,
// and "th" size 8 on one.
void SPXBeautyFaceMenuView::layoutFaceSelectLabel() {
    const std::string code = SPXSettings::getQBLanguageCode();
    const float x = sliderLength_ + 100;
    auto& label = *faceSelectLabel_;
    if (code == "th" || code == "id") {
        label.setFont(platform::graphics::Font::systemFontOfSize(8));
        label.setNumberOfLines(1);
        label.setFrame(Rect{x, 84, kFigureCaptionWidth, 11});
        return;
    }
    static const char* const kTwoRowLanguages[] = {"es", "fr", "it", "pt", "de", "ms", "vi", "pt-PT"};
    for (const char* twoRows : kTwoRowLanguages) {
        // Codes must match in full, which is why "pt-PT" is listed beside "pt"; a code with
        // another region suffix falls through to the one-row default.
        if (code != twoRows) continue;
        label.setFont(platform::graphics::Font::systemFontOfSize(code == "vi" ? 8 : 10));
        label.setNumberOfLines(2);
        label.setFrame(Rect{x, 80, kFigureCaptionWidth, 24});
        return;
    }
    SPXSkinManager::setBeautyEditLabel_isLongText(faceSelectLabel_, false);
    label.setNumberOfLines(1);
    label.setFrame(Rect{x, 84, kFigureCaptionWidth, 12});
}

std::optional<std::string> SPXBeautyFaceMenuView::pinTextWithValueTrackingSlider(SPXPinSlider& slider) {
    if (slider.tag() == kSlimmingTag)
        return layout::levelPinText(SPXLocalizedString("beauty_face_slimming"), slider.value());
    if (slider.tag() == kBalanceTag) return layout::balancePinText(slider.value());
    return std::nullopt;
}

// Updates the stored choice and the picture only; no levels are sent, so a caller that wants the
// new areas applied must see to that. Missing pieces are skipped, and the skin numbers them from
// 1.
void SPXBeautyFaceMenuView::setFaceSlimSelectStatus(const std::array<bool, 4>& selection) {
    selection_ = selection;
    for (int i = 0; i < 4; ++i)
        if (pieces_[i]) SPXSkinManager::setBeautyEditFaceFacialParts_isSelected(i + 1, pieces_[i], selection_[i]);
}

// The order follows the areas, not the taps: the default cheek and chin give {3, 7}. With nothing
// chosen the list is empty.
std::vector<int> SPXBeautyFaceMenuView::selectedOperationTypes() const {
    std::vector<int> types;
    for (int i = 0; i < 4; ++i)
        if (selection_[i]) types.push_back(kAreaTypes[i]);
    return types;
}

// The balance adds to one side and never lowers the other. Strength 40 with balance 30 gives left
// 60 and right 40; balance 70 gives left 40 and right 60; at 50 both stay 40. The sum is not
// capped: strength 100 with balance 0 gives 150.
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

// Exact comparison, so a balance of 49.5 counts as changed until it is snapped to 50.
bool SPXBeautyFaceMenuView::isSliderChanged() const {
    return slimmingSlider_->value() != 0 || lRStrengthSlider_->value() != 50;
}

// Storing the resting values here makes a later refused touch return to this value instead of an
// older one.
void SPXBeautyFaceMenuView::updateSlimmingSliderValue(int value) {
    slimmingSlider_->setValue(static_cast<float>(value));
    rememberSliderValues();
}

void SPXBeautyFaceMenuView::updateLRStrengthSlider(int value) {
    lRStrengthSlider_->setValue(static_cast<float>(value));
    rememberSliderValues();
}

// Stores both sliders at once, because a refusal puts both back whichever one was touched.
void SPXBeautyFaceMenuView::rememberSliderValues() {
    restingSlimming_ = slimmingSlider_->value();
    restingBalance_ = lRStrengthSlider_->value();
}

void SPXBeautyFaceMenuView::tapFaceslimSelectBtn() {
    TapsyTracker::didClickWithAreaId_action("bty_fac", "facialpartsbutton");
    if (auto ui = uiDelegate_.lock()) ui->beautyFaceMenuView_didTapFaceslimSelectBtn(*this, *faceslimSelectBtn_);
}

// Asks before the base class handles the touch, so a refused move returns early and is not passed
// on. With resting values 30 and 50, a slimming slider dragged to 45 and refused goes back to 30.
// Without a UI delegate each move is accepted.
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

// Only writes the click record; the levels are sent from touchSlider_touchEnded.
void SPXBeautyFaceMenuView::valueTrackingSlider_didEndTracking(SPXPinSlider& slider, bool) {
    const int tag = slider.tag();
    if (tag == kSlimmingTag || tag == kBalanceTag)
        TapsyTracker::didClickWithAreaId_action("bty_fac", tag == kSlimmingTag ? "slimslider" : "strengthslider");
}

void SPXBeautyFaceMenuView::touchSlider_touchEnded(platform::ui::Slider& slider, bool touchEnded) {
    const int tag = slider.tag();
    if (tag != kSlimmingTag && tag != kBalanceTag) return;
    // The snap comes first because both the resting values and the levels are read from the
    // sliders. Strength 30 with balance 52 would give right 32; once the balance reads 50, both
    // sides are 30.
    if (tag == kBalanceTag && layout::snapsToCentre(slider.value())) slider.setValue_animated(50, true);
    // Done even without a delegate, so a later refusal still returns to the last accepted
    // position.
    rememberSliderValues();
    if (auto delegate = delegate_.lock())
        delegate->slimmingFaceWithLeftLevel_rightLevel_operationTypes_isSliderTouchEnded(
            calculateLeftLevel(), calculateRightLevel(), selectedOperationTypes(), touchEnded);
}
