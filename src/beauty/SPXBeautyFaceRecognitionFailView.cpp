/*
 * Builds the no-face panel once and refreshes its texts on demand. create() makes the view and
 * then runs setup(), which adds the subviews and ends in updateMenuText(), the one place that sets
 * the strings, so it can be called again later to reload them. A tap on the button goes through a
 * weak reference to tappedSetButton(), which passes it on to the delegate, also held weakly.
 */
#include "beauty/SPXBeautyFaceRecognitionFailView.h"

#include "foundation/SPXLocalizedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "beauty/SPXSkinManager+Beauty.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Label;

SPXBeautyFaceRecognitionFailView::SPXBeautyFaceRecognitionFailView(const Rect& frame) : View(frame) {}

std::shared_ptr<SPXBeautyFaceRecognitionFailView> SPXBeautyFaceRecognitionFailView::create(const Rect& frame) {
    auto view = std::make_shared<SPXBeautyFaceRecognitionFailView>(frame);
    // setup() calls shared_from_this(), which needs an owning shared_ptr, so this call cannot move
    // into the constructor.
    view->setup();
    return view;
}

void SPXBeautyFaceRecognitionFailView::setup() {
    const float W = bounds().size.width;
    setTag(kTag);
    setUserInteractionEnabled(true);  // the sliders below take no touches while it shows
    SPXSkinManager::setBeautyEditSliderAreaBackground(std::static_pointer_cast<View>(shared_from_this()));
    auto separator = std::make_shared<platform::ui::ImageView>(Rect{0, 0, W, 0.5f});
    UIViewSkin::applySkin(separator, SPXSkinModel::skinModelWithColorKey(40));
    addSubview(separator);

    // The face-set button: its icon, and its caption under the icon.
    faceSetButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    faceSetButton_->setFrame(Rect{15, 26, 54, 55});
    faceSetButton_->setShowsTouchWhenHighlighted(true);
    // The view owns the button and the button keeps the handler, so a strong capture would form a
    // cycle and the panel would never be freed.
    std::weak_ptr<SPXBeautyFaceRecognitionFailView> weak =
        std::static_pointer_cast<SPXBeautyFaceRecognitionFailView>(shared_from_this());
    faceSetButton_->addTarget_action_forControlEvents(
        weak, "tappedSetButton:", [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->tappedSetButton();
        },
        platform::ui::kControlEventTouchUpInside);
    SPXSkinManager::setBeautyEditFaceSetupButton(faceSetButton_);
    // Child frames are in the button's own coordinates: (54 - 25) / 2 = 14.5 centres the icon
    // across it.
    faceSetupIcon_ = std::make_shared<platform::ui::ImageView>(Rect{14.5f, 8, 25, 25});
    faceSetupIcon_->setUserInteractionEnabled(false);
    SPXSkinManager::setBeautyEditFaceSetupIcon(faceSetupIcon_);
    faceSetButton_->addSubview(faceSetupIcon_);
    faceSelectLabel_ = std::make_shared<Label>(Rect{0, 38, 54, 11});
    faceSelectLabel_->setBackgroundColor(Color::clear());
    faceSelectLabel_->setTextAlignment(platform::ui::TextAlignment::Center);
    faceSelectLabel_->setNumberOfLines(1);
    faceSelectLabel_->setAdjustsFontSizeToFitWidth(true);
    faceSelectLabel_->setMinimumScaleFactor(0.5f);
    SPXSkinManager::setBeautyEditFaceSetupButtonLabel(faceSelectLabel_);
    faceSetButton_->addSubview(faceSelectLabel_);
    addSubview(faceSetButton_);

    // The title beside an exclamation mark, and the explanation under it.
    auto mark = std::make_shared<platform::ui::ImageView>(Rect{89, 30, 13, 14});
    SPXSkinManager::setBeautyEditExclamationMark(mark);
    addSubview(mark);
    failTitleLabel_ = std::make_shared<Label>(Rect{107, 29, W - 107, 18});
    failTitleLabel_->setBackgroundColor(Color::clear());
    failTitleLabel_->setNumberOfLines(1);
    failTitleLabel_->setAdjustsFontSizeToFitWidth(true);
    failTitleLabel_->setMinimumScaleFactor(0.5f);
    UIViewSkin::applySkin(failTitleLabel_, SPXSkinModel::skinModelWithFontKey(22)->color(57));
    addSubview(failTitleLabel_);
    // W - 104 leaves 89 points on the left and 15 on the right, so a 320-wide panel gives 216 for
    // the text. Zero lines means no limit, so long translations wrap.
    failDescLabel_ = std::make_shared<Label>(Rect{89, 51, W - 104, 60});
    failDescLabel_->setBackgroundColor(Color::clear());
    failDescLabel_->setNumberOfLines(0);
    UIViewSkin::applySkin(failDescLabel_, SPXSkinModel::skinModelWithFontKey(10)->color(57));
    addSubview(failDescLabel_);
    updateMenuText();
}

void SPXBeautyFaceRecognitionFailView::updateMenuText() {
    const float W = bounds().size.width;
    // sizeToFit() shrinks the frame to the current text, so the full frame is put back first.
    // Without this a longer text set later would wrap inside the width left by the earlier one.
    failDescLabel_->setFrame(Rect{89, 51, W - 104, 60});
    failDescLabel_->setText(SPXLocalizedString("beauty_face_detection_fail_description"));
    failDescLabel_->sizeToFit();
    failTitleLabel_->setText(SPXLocalizedString("beauty_face_detection_fail"));
    faceSelectLabel_->setText(SPXLocalizedString("beauty_set_face_area"));
}

void SPXBeautyFaceRecognitionFailView::tappedSetButton() {
    // With no living delegate the tap does nothing.
    if (auto delegate = delegate_.lock()) delegate->faceRecognitionFailView_didTappedFaceSetButton(*this, *faceSetButton_);
}
