#include "ui/SPXPinPopupView.h"

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

using platform::graphics::Rect;
using platform::graphics::Size;

namespace {

// The balloon and its text as made; the stretching layout replaces both frames.
const Rect kSliderPinFrame(0, -4, 41, 35);
const Rect kTextLabelFrame(0, 3, 41, 23);
// The pointer of the stretching style: 41 x 35, centred on the balloon's middle.
constexpr float kCenterImageWidth = 41;
constexpr float kCenterImageHeight = 35;
constexpr float kCenterImageHalfWidth = 20.5f;
constexpr float kCenterImageY = -2.5f;
// The balloon is 8 points wider than its text on each side.
constexpr float kStretchPadding = 16;
// Text is measured within this box, word wrapping.
const Size kTextMeasureBox{200, 50};
constexpr float kPinTextFontSize = 12;

// Colour keys of the pin's two layers and of its text, font key of the text.
constexpr std::uint32_t kPinOuterLayerColor = 40;
constexpr std::uint32_t kPinInnerLayerColor = 30;
constexpr std::uint32_t kPinTextColor = 57;
constexpr std::uint32_t kPinTextFont = 11;

std::optional<std::vector<SPXSkinModelPtr>> pinLayers() {
    return std::vector<SPXSkinModelPtr>{SPXSkinModel::skinModel()->color(kPinOuterLayerColor),
                                        SPXSkinModel::skinModel()->color(kPinInnerLayerColor)};
}

SPXSkinModelPtr pinBalloonRequest() {
    return SPXSkinModel::skinModelWithImageName("filter_manual_slider_pin")->layerModels(pinLayers());
}

SPXSkinModelPtr pinStretchRequest() {
    return SPXSkinModel::skinModelWithImageName("filter_manual_slider_pin_01")
        ->layerModels(pinLayers())
        ->capInsets({17.5f, 20.5f, 17.5f, 20.5f});
}

SPXSkinModelPtr pinPointerRequest() {
    return SPXSkinModel::skinModelWithImageName("filter_manual_slider_pin_02")->layerModels(pinLayers());
}

}  // namespace

SPXPinPopupView::SPXPinPopupView(const Rect& frame) : View(frame) {}

SPXPinPopupView::~SPXPinPopupView() = default;

void SPXPinPopupView::init() {
    if (sliderPin_) return;
    sliderPin_ = std::make_shared<ImageView>(kSliderPinFrame);
    UIViewSkin::applySkin(sliderPin_, pinBalloonRequest());
    addSubview(sliderPin_);

    textLabel_ = std::make_shared<Label>(kTextLabelFrame);
    textLabel_->setBackgroundColor(Color::clear());
    textLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    UIViewSkin::applySkin(textLabel_, SPXSkinModel::skinModelWithFontKey(kPinTextFont)->color(kPinTextColor));
    sliderPin_->addSubview(textLabel_);
}

void SPXPinPopupView::setPinImage(std::shared_ptr<Image> image) {
    pinImage_ = std::move(image);
    if (sliderPin_) sliderPin_->setImage(pinImage_);
}

void SPXPinPopupView::setPinShadowColor(std::optional<Color> color) {
    pinShadowColor_ = color;
    if (textLabel_) textLabel_->setShadowColor(color);
}

void SPXPinPopupView::remakePopupView(const std::optional<std::string>& text) {
    if (!sliderPin_) return;
    textLabel_->setText(text.value_or(""));

    // Measure in the pin's own font; a missing text measures 0 x 0.
    Size measured;
    if (text) {
        measured = NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize_lineBreakMode(
            *text, platform::graphics::Font::boldSystemFontOfSize(kPinTextFontSize), kTextMeasureBox,
            platform::graphics::LineBreakMode::WordWrapping);
    }
    if (measured.width == frameSize_.size.width && measured.height == frameSize_.size.height) return;
    frameSize_ = Rect(0, 0, measured.width, measured.height);

    // The balloon takes its width from the text; its own image gives way to the stretching one.
    const float pinWidth = measured.width + kStretchPadding;
    sliderPin_->setImage(nullptr);
    sliderPin_->setFrame(Rect(0, kSliderPinFrame.origin.y, pinWidth, kSliderPinFrame.size.height));
    textLabel_->setFrame(Rect(0, kSliderPinFrame.origin.y, pinWidth, kSliderPinFrame.size.height));

    if (!stretchableImageView_) {
        stretchableImageView_ = std::make_shared<ImageView>();
        if (pinResizableImage_)
            stretchableImageView_->setImage(pinResizableImage_);
        else
            UIViewSkin::applySkin(stretchableImageView_, pinStretchRequest());
        sliderPin_->addSubview(stretchableImageView_);
    }
    stretchableImageView_->setFrame(sliderPin_->frame());

    if (!centerImageView_) {
        centerImageView_ = std::make_shared<ImageView>(
            Rect(pinWidth / 2 - kCenterImageHalfWidth, kCenterImageY, kCenterImageWidth, kCenterImageHeight));
        if (pinCenterImage_)
            centerImageView_->setImage(pinCenterImage_);
        else
            UIViewSkin::applySkin(centerImageView_, pinPointerRequest());
        sliderPin_->addSubview(centerImageView_);
    }

    sliderPin_->bringSubviewToFront(textLabel_);
}
