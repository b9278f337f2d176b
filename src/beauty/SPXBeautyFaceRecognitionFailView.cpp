#include "beauty/SPXBeautyFaceRecognitionFailView.h"

#include "foundation/SPXLocalizedString.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Rect;
using platform::ui::Label;

SPXBeautyFaceRecognitionFailView::SPXBeautyFaceRecognitionFailView(const Rect& frame) : View(frame) {}

std::shared_ptr<SPXBeautyFaceRecognitionFailView> SPXBeautyFaceRecognitionFailView::create(const Rect& frame) {
    auto view = std::make_shared<SPXBeautyFaceRecognitionFailView>(frame);
    view->setup();
    return view;
}

void SPXBeautyFaceRecognitionFailView::setup() {
    const float W = bounds().size.width;
    setTag(kTag);
    setUserInteractionEnabled(true);  // the sliders below take no touches while it shows
    setBackgroundColor(Color::rgb(0.1f, 0.1f, 0.1f));
    auto separator = std::make_shared<View>(Rect{0, 0, W, 0.5f});
    separator->setBackgroundColor(Color::rgb(0.3f, 0.3f, 0.3f));
    addSubview(separator);

    // The face-set button with its caption under the icon place.
    faceSetButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    faceSetButton_->setFrame(Rect{15, 12, 54, 55});
    faceSetButton_->setShowsTouchWhenHighlighted(true);
    std::weak_ptr<SPXBeautyFaceRecognitionFailView> weak =
        std::static_pointer_cast<SPXBeautyFaceRecognitionFailView>(shared_from_this());
    faceSetButton_->addTarget_action_forControlEvents(
        weak, "tappedSetButton:", [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->tappedSetButton();
        },
        platform::ui::kControlEventTouchUpInside);
    faceSelectLabel_ = std::make_shared<Label>(Rect{0, 38, 54, 11});
    faceSelectLabel_->setTextAlignment(platform::ui::TextAlignment::Center);
    faceSelectLabel_->setFont(Font::systemFontOfSize(9));
    faceSelectLabel_->setTextColor(Color::whiteColor());
    faceSelectLabel_->setAdjustsFontSizeToFitWidth(true);
    faceSelectLabel_->setMinimumScaleFactor(0.5f);
    faceSetButton_->addSubview(faceSelectLabel_);
    addSubview(faceSetButton_);

    // The title beside an exclamation mark, and the explanation under it.
    auto mark = std::make_shared<Label>(Rect{89, 8, 13, 14});
    mark->setText("!");
    mark->setTextColor(Color::rgb(1.0f, 0.55f, 0.6f));
    mark->setFont(Font::boldSystemFontOfSize(13));
    addSubview(mark);
    failTitleLabel_ = std::make_shared<Label>(Rect{107, 7, W - 107, 18});
    failTitleLabel_->setFont(Font::boldSystemFontOfSize(14));
    failTitleLabel_->setTextColor(Color::whiteColor());
    failTitleLabel_->setAdjustsFontSizeToFitWidth(true);
    failTitleLabel_->setMinimumScaleFactor(0.5f);
    addSubview(failTitleLabel_);
    failDescLabel_ = std::make_shared<Label>(Rect{89, 29, W - 104, 48});
    failDescLabel_->setFont(Font::systemFontOfSize(11));
    failDescLabel_->setTextColor(Color::rgb(0.8f, 0.8f, 0.8f));
    failDescLabel_->setNumberOfLines(0);
    addSubview(failDescLabel_);
    updateMenuText();
}

void SPXBeautyFaceRecognitionFailView::updateMenuText() {
    failTitleLabel_->setText(SPXLocalizedString("beauty_face_detection_fail"));
    failDescLabel_->setText(SPXLocalizedString("beauty_face_detection_fail_description"));
    faceSelectLabel_->setText(SPXLocalizedString("beauty_set_face_area"));
}

void SPXBeautyFaceRecognitionFailView::tappedSetButton() {
    if (auto delegate = delegate_.lock()) delegate->faceRecognitionFailView_didTappedFaceSetButton(*this, *faceSetButton_);
}
