/*
 * Runs the panel that edits the fill and the outline of a text stamp: colour, width and
 * transparency on two tabs, each with a palette and a detailed picker. settingStampColor copies
 * the selected layer's attributes into the stamp maker as both current and original values. Colour
 * choices and slider moves then change the maker, restyle the close button and queue a render
 * whose bitmap goes to the layer. Closing writes the maker's values back to the layer if they
 * differ from the originals. colorMode_ decides which tab, palette or picker, and transparency
 * slider an action applies to.
 */
#include "decorations/text/SPXStaticTextColorMenuView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "catalogue/SPXFontManager.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/SPXStickerManager.h"
#include "decorations/text/SPXSkinManager+Text.h"
#include "decorations/text/SPXStaticTextColorSelView.h"
#include "decorations/text/SPXTextStampMaker.h"
#include "editkit/SPXStickerLayer.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorColorSpaces.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/dispatch/BlockOperation.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXColorPickerView.h"
#include "ui/SPXPinSlider.h"
#include "ui/SPXSkinManager+PinSlider.h"

namespace A = SPXStickerLayerAttributes;
using platform::graphics::CGFloat;
using platform::graphics::Point;
using platform::graphics::Size;
using platform::ui::kControlEventTouchUpInside;
using platform::ui::kControlEventValueChanged;

namespace {

constexpr const char* kAreaId = "cmr_tcm";
// How long a render may keep the closing panel waiting, in real seconds.
constexpr double kRenderWaitSeconds = 30;

// The portrait width keeps the layout arithmetic below independent of how the device is turned.
float screenWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }

// Builds one colour from four separate layer floats. The keys are parameters so that fill and
// outline share this code; they all have the same type, so a swapped pair compiles and silently
// gives a wrong colour.
platform::graphics::Color colorOfLayer(const platform::ui::Layer& layer, std::string_view hue,
                                       std::string_view saturation, std::string_view brightness,
                                       std::string_view opacity) {
    return platform::graphics::Color::hsb(A::floatValue(layer, hue), A::floatValue(layer, saturation),
                                          A::floatValue(layer, brightness), A::floatValue(layer, opacity));
}

// The inverse of colorOfLayer, with the colour's alpha stored under the opacity key. Both must be
// called with the same keys, or a colour saved on closing would load differently the next time.
void writeColor(platform::ui::Layer& layer, const platform::graphics::Color& color, std::string_view hue,
                std::string_view saturation, std::string_view brightness, std::string_view opacity) {
    const auto hsb = color.hsb();
    A::setFloat(layer, hue, hsb.hue);
    A::setFloat(layer, saturation, hsb.saturation);
    A::setFloat(layer, brightness, hsb.brightness);
    A::setFloat(layer, opacity, hsb.alpha);
}

// Two missing colours count as equal, and a missing one differs from any present one, so isChanged
// can also compare colours that were never set.
bool sameColor(const std::optional<platform::graphics::Color>& a, const std::optional<platform::graphics::Color>& b) {
    if (!a || !b) return a.has_value() == b.has_value();
    return UIColorColorSpaces::isEqualToColor(*a, *b);
}

// An absent and an empty attribute both give nullopt, which the callers take as a stamp whose font
// needs neither loading nor unregistering.
std::optional<platform::foundation::URL> fontURLOf(const platform::ui::Layer& layer) {
    auto text = A::stringValue(layer, A::kFontURL);
    if (!text || text->empty()) return std::nullopt;
    return platform::foundation::URL::URLWithString(*text);
}

}  // namespace

// Construction takes two steps because initView calls shared_from_this, which works only once a
// shared_ptr owns the object; from the constructor it would throw std::bad_weak_ptr. A panel made
// without this function has no buttons or sliders, and styleTab, for one, would dereference null.
std::shared_ptr<SPXStaticTextColorMenuView> SPXStaticTextColorMenuView::create(
    const Rect& frame, const std::shared_ptr<SPXStickerCanvas>& canvas, const std::shared_ptr<SPXStickerManager>& manager,
    const std::shared_ptr<SPXTextStampMaker>& maker, const std::shared_ptr<platform::dispatch::OperationQueue>& queue) {
    auto view = std::make_shared<SPXStaticTextColorMenuView>(frame, canvas, manager, maker, queue);
    view->initView();
    return view;
}

// The canvas, manager, maker and queue are held weakly: each use locks them and has to cope with
// one that is gone. Whoever creates the panel must keep them alive.
SPXStaticTextColorMenuView::SPXStaticTextColorMenuView(const Rect& frame,
                                                       const std::shared_ptr<SPXStickerCanvas>& canvas,
                                                       const std::shared_ptr<SPXStickerManager>& manager,
                                                       const std::shared_ptr<SPXTextStampMaker>& maker,
                                                       const std::shared_ptr<platform::dispatch::OperationQueue>& queue)
    : View(frame), canvas_(canvas), manager_(manager), maker_(maker), queue_(queue) {}

SPXStaticTextColorMenuView::~SPXStaticTextColorMenuView() = default;

// ---- Building ----

void SPXStaticTextColorMenuView::initView() {
    const float W = screenWidth();
    colorMode_ = kFillPalette;

    // Tabs: each as wide as its title plus 30, at least 79.
    const std::string fillTitle = SPXLocalizedString("Text color fill");
    const std::string strokeTitle = SPXLocalizedString("Text color outline");
    platform::graphics::TextAttributes fillFont, strokeFont;
    fillFont.font = SPXSkinManager::fontFromFontKey(14);
    if (!fillFont.font) fillFont.font = platform::graphics::Font::systemFontOfSize(12);
    strokeFont.font = platform::graphics::Font::boldSystemFontOfSize(12);
    // A title measuring 60.2 points gives 61 + 30 = 91; one measuring 40 gives 70 and is raised to
    // 79.
    const float fillWidth =
        std::max(79.0f, std::ceil(platform::graphics::StringDrawing::sizeWithAttributes(fillTitle, fillFont).width) + 30);
    const float strokeWidth = std::max(
        79.0f, std::ceil(platform::graphics::StringDrawing::sizeWithAttributes(strokeTitle, strokeFont).width) + 30);
    // The control handlers capture this weak pointer. The panel owns the buttons, so a strong
    // capture would form a cycle and the panel would never be freed.
    std::weak_ptr<SPXStaticTextColorMenuView> weak =
        std::static_pointer_cast<SPXStaticTextColorMenuView>(shared_from_this());
    // Builds one tab as a button with a separate label on it. The label goes back through the
    // reference argument because styleTab later restyles the labels apart from the buttons.
    auto makeTab = [&](const Rect& frame, const std::string& title, std::shared_ptr<platform::ui::Label>& label,
                       void (SPXStaticTextColorMenuView::*tap)()) {
        auto button = std::make_shared<platform::ui::Button>(frame);
        label = std::make_shared<platform::ui::Label>(Rect(0, 1, frame.size.width, frame.size.height));
        label->setText(title);
        label->setNumberOfLines(1);
        label->setTextAlignment(platform::graphics::TextAlignment::Center);
        label->setBackgroundColor(Color::clear());
        button->addSubview(label);
        button->addTarget_action_forControlEvents(
            weak, "tapTab",
            [weak, tap](platform::ui::Control&, platform::ui::Event*) {
                if (auto self = weak.lock()) ((*self).*tap)();
            },
            kControlEventTouchUpInside);
        addSubview(button);
        return button;
    };
    fillButton_ = makeTab(Rect(0, 9, fillWidth, 30), fillTitle, fillButtonTextLabel_, &SPXStaticTextColorMenuView::tapFillButton);
    // The outline tab starts 12 points before the fill tab ends: with a fill tab 91 wide it begins
    // at 79. styleTab decides which of the two covers the overlap.
    strokeButton_ = makeTab(Rect(fillWidth - 12, 9, strokeWidth, 30), strokeTitle, strokeButtonTextLabel_,
                            &SPXStaticTextColorMenuView::tapStrokeButton);
    SPXSkinManager::setEditTextColorPopupButtonFill(fillButton_);
    SPXSkinManager::setEditTextColorPopupButtonStroke(strokeButton_);

    closeButton_ = std::make_shared<platform::ui::Button>(Rect(W - 63, 0, 63, 34));
    closeButton_->addTarget_action_forControlEvents(
        weak, "textColorMenuViewDidTapClose:",
        [weak](platform::ui::Control& sender, platform::ui::Event*) {
            // A tap passes the button itself. textColorMenuViewDidTapClose tells this from a null
            // sender, for which alone it counts clicks.
            if (auto self = weak.lock()) self->textColorMenuViewDidTapClose(dynamic_cast<platform::ui::Button*>(&sender));
        },
        kControlEventTouchUpInside);
    addSubview(closeButton_);
    SPXSkinManager::setEditTextColorPopupButtonClose(closeButton_);

    auto top = std::make_shared<platform::ui::ImageView>(Rect(0, 34, W, 5));
    SPXSkinManager::setEditTextColorPopupTopBackground(top);
    addSubview(top);
    auto body = std::make_shared<platform::ui::ImageView>(Rect(0, 39, W, 228));
    SPXSkinManager::setEditTextColorPopupBodyBackground(body);
    addSubview(body);

    // The areas occupy the same rectangle as the body background, so they are added after it; the
    // other way round the background would cover them.
    setupFillArea();
    setupStrokeArea();
    if (textColorSelView_) textColorSelView_->selectColorButton(Color::black());
    if (textStrokeColorSelView_) textStrokeColorSelView_->selectColorButton(SPXTextStampMaker::defaultTextStrokeColor());
    styleTab(true);
}

// Makes a slider from 0 to 100 whose pin text comes from this panel. A null action marks a
// transparency slider: its changes go to transparencySliderValueChanged along with the slider
// itself, while the width sliders call their own method without arguments.
SPXStaticTextColorMenuView::SliderPtr SPXStaticTextColorMenuView::makeSlider(const Rect& frame, float value,
                                                                             void (SPXStaticTextColorMenuView::*action)()) {
    auto slider = SPXPinSlider::create(frame);
    slider->setMinimumValue(0);
    slider->setMaximumValue(100);
    slider->setValue(value);
    std::weak_ptr<SPXStaticTextColorMenuView> weak =
        std::static_pointer_cast<SPXStaticTextColorMenuView>(shared_from_this());
    slider->setDataSource(std::weak_ptr<SPXPinSliderDataSource>(
        std::static_pointer_cast<SPXPinSliderDataSource>(weak.lock())));
    slider->addTarget_action_forControlEvents(
        weak, "valueChanged",
        [weak, action](platform::ui::Control& sender, platform::ui::Event*) {
            auto self = weak.lock();
            if (!self) return;
            if (action)
                ((*self).*action)();
            else if (auto* pin = dynamic_cast<SPXPinSlider*>(&sender))
                self->transparencySliderValueChanged(*pin);
        },
        kControlEventValueChanged);
    return slider;
}

// Lays out one tab's area, the same for both sides except where fill is tested. The sliders, the
// palette and the picker are returned through references to the members, so they are set before
// setupFillArea or setupStrokeArea returns.
void SPXStaticTextColorMenuView::setupArea(Area& area, bool fill, SliderPtr& width, SliderPtr& transparency,
                                           std::shared_ptr<SPXStaticTextColorSelView>& palette,
                                           std::shared_ptr<SPXColorPickerView>& picker) {
    const float W = screenWidth();
    area.view = std::make_shared<platform::ui::View>(Rect(0, 39, W, 228));
    // The picker rests outside the area to the right and is 267 high from y 76, so it reaches 343
    // in an area 228 high. Clipping keeps such overhang from being drawn outside the area.
    area.view->setClipsToBounds(true);
    addSubview(area.view);

    area.lightIcon = std::make_shared<platform::ui::ImageView>(Rect(15, 10, 14, 15));
    area.boldIcon = std::make_shared<platform::ui::ImageView>(Rect(W - 29, 10, 14, 15));
    area.view->addSubview(area.lightIcon);
    area.view->addSubview(area.boldIcon);
    width = makeSlider(Rect(38, 8, W - 75, 23), fill ? 0.0f : 50.0f,
                       fill ? &SPXStaticTextColorMenuView::touchFillWidthSlider
                            : &SPXStaticTextColorMenuView::touchStrokeWidthSlider);
    SPXSkinManager::setBeautyEditSliderImage(width);
    if (fill)
        SPXSkinManager::setSliderThumbOnlyWithSlider(width);
    else
        SPXSkinManager::setEditTextColorPopupSliderThumb(width);
    area.view->addSubview(width);

    // Background, gradient and slider are added in this order so that the gradient lies over the
    // background and the slider's thumb over both.
    area.transparencyBackground = std::make_shared<platform::ui::View>(Rect(40.5f, 46, W - 80, 8.5f));
    SPXSkinManager::setEditTextColorPopupTransparencyBackground(area.transparencyBackground);
    area.view->addSubview(area.transparencyBackground);
    area.gradation = std::make_shared<platform::ui::ImageView>(Rect(40.5f, 46, W - 80, 8.5f));
    area.view->addSubview(area.gradation);
    auto opaqueIcon = std::make_shared<platform::ui::ImageView>(Rect(15, 42, 14, 15));
    auto clearIcon = std::make_shared<platform::ui::ImageView>(Rect(W - 29, 42, 14, 15));
    if (fill) {
        SPXSkinManager::setEditTextFillColorPopupOpacitySliderIcon(opaqueIcon, false);
        SPXSkinManager::setEditTextFillColorPopupOpacitySliderIcon(clearIcon, true);
    } else {
        SPXSkinManager::setEditTextStrokeColorPopupOpacitySliderIcon(opaqueIcon, false);
        SPXSkinManager::setEditTextStrokeColorPopupOpacitySliderIcon(clearIcon, true);
    }
    area.view->addSubview(opaqueIcon);
    area.view->addSubview(clearIcon);
    // Without a maker or a colour the slider starts at the opaque end. Its scale runs against
    // alpha: alpha 1 gives 0 and alpha 0.25 gives 75.
    float alpha = 1;
    if (auto maker = maker_.lock()) {
        const auto& color = fill ? maker->textFillColor() : maker->textStrokeColor();
        if (color) alpha = color->alpha();
    }
    transparency = makeSlider(Rect(38, 39, W - 75, 23), 100 - 100 * alpha, nullptr);
    SPXSkinManager::setEditTextColorPopupTransparencySlider(transparency);
    SPXSkinManager::setSliderThumbOnlyWithSlider(transparency);
    area.view->addSubview(transparency);
    SPXSkinManager::setEditTextColorPopupBarView(area.view);

    const Rect paletteFrame = fill ? Rect((W - 290) / 2, 93, 289, 148) : Rect((W - 290) / 2, 93, 320, 228);
    // The picker rests one screen width to the right and slides in over the palette.
    const Rect pickerFrame((W - 320) / 2 + W, 76, 320, 267);
    palette = SPXStaticTextColorSelView::create(paletteFrame, fill ? kFillPalette : kStrokePalette);
    picker = std::make_shared<SPXColorPickerView>(pickerFrame, fill ? kFillPalette : kStrokePalette);
    picker->init();
    auto self = std::static_pointer_cast<SPXColorMenuViewCommonDelegate>(
        std::static_pointer_cast<SPXStaticTextColorMenuView>(shared_from_this()));
    palette->setDelegate(self);
    picker->setDelegate(self);
    picker->setHidden(true);
    // Both resting frames are stored just after this. The slide computes its positions from them
    // and not from the views' current frames, which would drift further with each repeated call.
    area.view->addSubview(palette);
    area.view->addSubview(picker);
    (fill ? textColorSelFrame_ : textStrokeColorSelViewFrame_) = paletteFrame;
    (fill ? textColorPickerFrame_ : textStrokeColorPickerViewFrame_) = pickerFrame;
    drawGradient(fill);
}

void SPXStaticTextColorMenuView::setupFillArea() {
    setupArea(fill_, true, fillWidthSlider_, fillTransparencySlider_, textColorSelView_, textColorPickerView_);
    fillArea_ = fill_.view;
}

void SPXStaticTextColorMenuView::setupStrokeArea() {
    setupArea(stroke_, false, textStrokeWidthSlider_, strokeTransparencySlider_, textStrokeColorSelView_,
              textStrokeColorPickerView_);
    strokeArea_ = stroke_.view;
    // Hidden with alpha 0 is the state in which changeColorMode_animated leaves the tab that is
    // not shown, so the first switch to the outline can fade it in.
    strokeArea_->setHidden(true);
    strokeArea_->setAlpha(0);
}

// Paints the transparency track in the current colour, from opaque on the left to clear on the
// right, matching a slider where 0 means opaque. The colour's own alpha is replaced at both ends,
// so the track shows the full range even for a half-transparent colour. Without a colour it is
// drawn in black.
void SPXStaticTextColorMenuView::drawGradient(bool fill) {
    Color color = Color::black();
    if (auto maker = maker_.lock()) {
        const auto& current = fill ? maker->textFillColor() : maker->textStrokeColor();
        if (current) color = *current;
    }
    const float W = screenWidth();
    auto image = UIImageSPXAdditions::graidentImageWithStartColor_endColor_startPoint_endPoint_imageSize_opaque(
        color.withAlpha(1), color.withAlpha(0), Point(0, 0), Point(W - 75, 0), Size(W - 75, 20), false);
    auto& area = fill ? fill_ : stroke_;
    if (area.gradation) area.gradation->setImage(image);
}

void SPXStaticTextColorMenuView::updateTransparencySliderBackgroundImage() { drawGradient(isFillSide()); }

// The tabs overlap, so besides the selected state and the label styles the stacking order has to
// change: the selected tab comes to the front and the other goes to the back.
void SPXStaticTextColorMenuView::styleTab(bool fillSelected) {
    fillButton_->setSelected(fillSelected);
    strokeButton_->setSelected(!fillSelected);
    if (fillSelected) {
        SPXSkinManager::setEditTextColorPopupButtonLabelSelected(fillButtonTextLabel_);
        SPXSkinManager::setEditTextColorPopupButtonLabel(strokeButtonTextLabel_);
        bringSubviewToFront(fillButton_);
        sendSubviewToBack(strokeButton_);
    } else {
        SPXSkinManager::setEditTextColorPopupButtonLabelSelected(strokeButtonTextLabel_);
        SPXSkinManager::setEditTextColorPopupButtonLabel(fillButtonTextLabel_);
        bringSubviewToFront(strokeButton_);
        sendSubviewToBack(fillButton_);
    }
}

// ---- Loading the selected layer ----

void SPXStaticTextColorMenuView::settingStampColor() {
    auto canvas = canvas_.lock();
    auto maker = maker_.lock();
    auto layer = canvas ? canvas->selectingLayer() : nullptr;
    // Without a selected layer nothing is touched, so the maker and the controls keep their
    // earlier values.
    if (!canvas || !maker || !layer) return;

    fontText_ = A::stringValue(*layer, A::kFontText);
    fontName_ = A::stringValue(*layer, A::kFontName).value_or(std::string());
    fontSize_ = A::floatValue(*layer, A::kFontSize);
    // The font is loaded before the maker gets its name, because the render further down may
    // already draw with it. unregisterFont is the counterpart on closing.
    if (auto url = fontURLOf(*layer)) SPXFontManager::loadFontWithURL(url);

    const Color fill = colorOfLayer(*layer, A::kHue, A::kSaturation, A::kBrightness, A::kOpacity);
    maker->setText_fontName_fontSize(fontText_, fontName_, fontSize_);
    maker->setTextFillColor(fill);
    // isChanged compares against the original values. Setting current and original alike makes a
    // freshly loaded stamp count as unchanged.
    maker->setTextFillColorOriginal(fill);
    drawGradient(true);

    maker->setTextFillWidth(A::floatValue(*layer, A::kBorderWidth));
    // Read back from the maker and not from the layer, so that the exact comparison in isChanged
    // starts from two equal numbers.
    maker->setTextFillWidthOriginal(maker->textFillWidth());
    fillWidthSlider_->setValue(maker->textFillWidth());

    const Color stroke =
        colorOfLayer(*layer, A::kStrokeHue, A::kStrokeSaturation, A::kStrokeBrightness, A::kStrokeOpacity);
    maker->setTextStrokeColor(stroke);
    maker->setTextStrokeColorOriginal(stroke);
    // A stamp without outline offers a medium width for the first outline colour.
    const float strokeWidth = A::floatValue(*layer, A::kStrokeOpacity) == 0 ? 50.0f : A::floatValue(*layer, A::kStrokeWidth);
    maker->setTextStrokeWidth(strokeWidth);
    // The substituted width becomes the original as well. A layer with outline opacity 0 and width
    // 10 loads as 50 and 50, so merely opening the panel is not taken for a change.
    maker->setTextStrokeWidthOriginal(strokeWidth);
    textStrokeWidthSlider_->setValue(strokeWidth);

    maker->setTextRect(A::rectValue(*layer, A::kTextRect));
    // The crop is fixed by the first render, so later colour and width renders keep the stamp's
    // size; render it now when the layer has none yet (the queued renders work on copies).
    if (maker->textRect() == Rect()) maker->getStampedTextImage();

    canvas->setIsEditMode(true);
    colorMode_ = kFillPalette;
    SPXSkinManager::setEditTextColorPopupButtonClose(closeButton_);
    okLook_ = false;

    // Each picker answers with setTransparencyValue, which moves the current tab's slider: the
    // mode is switched before each call.
    colorMode_ = kFillPalette;
    textColorPickerView_->selectPickerColor(fill);
    textColorSelView_->selectColorButton(fill);
    drawGradient(true);
    colorMode_ = kStrokePalette;
    textStrokeColorPickerView_->selectPickerColor(stroke);
    textStrokeColorSelView_->selectColorButton(stroke);
    drawGradient(false);
    // The steps above leave the outline mode set. This returns to the fill palette at once and
    // brings the tabs, the areas and the enabled state of the sliders in line with the loaded
    // values.
    changeColorMode_animated(kFillPalette, false);
}

// The mode has to change first, because the second call picks the palette and the picker of
// whichever side is current.
void SPXStaticTextColorMenuView::initViewStatus() {
    changeColorMode_animated(kFillPalette, true);
    showStaticTextColorPickerView_animated(false, true);
    SPXSkinManager::setEditTextColorPopupButtonClose(closeButton_);
    okLook_ = false;
}

// ---- Tabs, palettes and pickers ----

void SPXStaticTextColorMenuView::tapFillButton() {
    // The target is read before prevTabColorMode_ is overwritten, since one variable serves both
    // tabs. Leaving the fill picker for the outline stores kFillPicker; tapping fill again takes
    // that as the target and then stores the outline mode being left, so each tab reopens on the
    // view it last showed.
    const int target = (prevTabColorMode_ == kFillPalette || prevTabColorMode_ == kFillPicker) ? prevTabColorMode_
                                                                                                 : kFillPalette;
    if (colorMode_ == kStrokePalette || colorMode_ == kStrokePicker) prevTabColorMode_ = colorMode_;
    changeColorMode_animated(target, true);
}

// Mirror of tapFillButton. If the remembered mode belongs to the fill side it says nothing about
// the outline, which then opens on its palette.
void SPXStaticTextColorMenuView::tapStrokeButton() {
    const int target = (prevTabColorMode_ == kStrokePalette || prevTabColorMode_ == kStrokePicker)
                           ? prevTabColorMode_
                           : kStrokePalette;
    if (colorMode_ == kFillPalette || colorMode_ == kFillPicker) prevTabColorMode_ = colorMode_;
    changeColorMode_animated(target, true);
}

void SPXStaticTextColorMenuView::changeColorMode_animated(int mode, bool animated) {
    colorMode_ = mode;
    // The mode is stored even when it is out of range, but the views stay as they are, and
    // currentTransparencySlider then returns null.
    if (mode < kFillPalette || mode > kStrokePicker) return;
    const bool fill = isFillSide();
    // Done without animation so that the right view is already in place inside the area before the
    // area itself fades in.
    showStaticTextColorPickerView_animated(fill ? mode != kFillPalette : mode != kStrokePalette, false);
    styleTab(fill);
    bringSubviewToFront(fill ? fillArea_ : strokeArea_);
    updateSliderStatus();
    const float scale = platform::ui::Screen::mainScreen()->scale();
    // Flattening each area to a bitmap makes it fade as one piece instead of letting overlapping
    // subviews show through each other. The scale must match the screen; at 1 the content would
    // look blurred on a 2x or 3x display.
    for (const auto& area : {fillArea_, strokeArea_}) {
        area->layer()->setShouldRasterize(true);
        area->layer()->setRasterizationScale(scale);
    }
    auto shown = fill ? fillArea_ : strokeArea_;
    auto other = fill ? strokeArea_ : fillArea_;
    // Both areas are visible during the fade. The shared pointers are captured instead of the
    // panel, so the views survive until the animation ends even if the panel goes away.
    auto animations = [shown, other] {
        shown->setAlpha(1);
        other->setAlpha(0);
        shown->setHidden(false);
        other->setHidden(false);
    };
    auto completion = [other](bool) { other->setHidden(true); };
    if (!animated) {
        animations();
        completion(true);
        return;
    }
    auto& application = platform::ui::Application::sharedApplication();
    // Touches are ignored during the fade so that another tap cannot start a second switch
    // halfway. Every begin needs its end in the completion block, or the application would stay
    // deaf to touches.
    application.beginIgnoringInteractionEvents();
    platform::ui::View::animateWithDuration_delay_options_animations_completion(
        0.05, 0, 0, animations, [completion](bool finished) {
            completion(finished);
            platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
        });
}

void SPXStaticTextColorMenuView::handleNextButton(bool animated) {
    // Works as a toggle: from a palette it opens the picker, from a picker it goes back. The
    // direction is taken from colorMode_ before the call below changes it.
    const bool showPicker = colorMode_ == kFillPalette || colorMode_ == kStrokePalette;
    countClick(showPicker ? "movetodetail" : "movetocolor");
    showStaticTextColorPickerView_animated(showPicker, animated);
}

// Swaps palette and picker on the current side. It first moves colorMode_ to the matching mode of
// that side and passes the maker's colour to the view about to appear, so the user sees the colour
// in use; only then do the views slide.
void SPXStaticTextColorMenuView::showStaticTextColorPickerView_animated(bool show, bool animated) {
    auto maker = maker_.lock();
    const bool fill = isFillSide();
    auto palette = fill ? textColorSelView_ : textStrokeColorSelView_;
    auto picker = fill ? textColorPickerView_ : textStrokeColorPickerView_;
    const Rect paletteFrame = fill ? textColorSelFrame_ : textStrokeColorSelViewFrame_;
    const Rect pickerFrame = fill ? textColorPickerFrame_ : textStrokeColorPickerViewFrame_;
    std::optional<Color> current;
    if (maker) current = fill ? maker->textFillColor() : maker->textStrokeColor();
    if (show) {
        if (colorMode_ == kFillPalette) colorMode_ = kFillPicker;
        if (colorMode_ == kStrokePalette) colorMode_ = kStrokePicker;
        if (current) picker->selectPickerColor(*current);
    } else {
        if (colorMode_ == kFillPicker) colorMode_ = kFillPalette;
        if (colorMode_ == kStrokePicker) colorMode_ = kStrokePalette;
        if (current) palette->selectColorButtonRGBOnly(*current);
    }
    const float W = screenWidth();
    // Both views move left by one screen width to show the picker. On a 320-point screen the
    // picker goes from x 320 to 0 and the fill palette from 15 to -305; going back restores the
    // stored frames.
    auto animations = [=] {
        if (show) {
            palette->setFrame(paletteFrame.offsetBy(-W, 0));
            palette->setAlpha(0);
            picker->setFrame(pickerFrame.offsetBy(-W, 0));
            picker->setAlpha(1);
        } else {
            palette->setFrame(paletteFrame);
            palette->setAlpha(1);
            picker->setFrame(pickerFrame);
            picker->setAlpha(0);
        }
        palette->setHidden(false);
        picker->setHidden(false);
    };
    // Both views are visible while sliding, so the one that has left is hidden only at the end.
    auto completion = [=](bool) { (show ? std::static_pointer_cast<platform::ui::View>(palette)
                                        : std::static_pointer_cast<platform::ui::View>(picker))
                                      ->setHidden(true); };
    if (!animated) {
        animations();
        completion(true);
        return;
    }
    // As with the tab fade, touches are blocked for the 0.3 seconds of the slide and released in
    // the completion block.
    platform::ui::Application::sharedApplication().beginIgnoringInteractionEvents();
    platform::ui::View::animateWithDuration_delay_options_animations_completion(0.3, 0, 0, animations,
                                                                                [completion](bool finished) {
                                                                                    completion(finished);
                                                                                    platform::ui::Application::sharedApplication()
                                                                                        .endIgnoringInteractionEvents();
                                                                                });
}

// This and the next method ignore their argument and toggle, so the mode at the time of the call
// decides which view appears, not the method's name.
void SPXStaticTextColorMenuView::showColorSelView(bool) { handleNextButton(true); }
void SPXStaticTextColorMenuView::showColorPickerView(bool) { handleNextButton(true); }

// ---- Colours and sliders ----

SPXStaticTextColorMenuView::SliderPtr SPXStaticTextColorMenuView::currentTransparencySlider() const {
    if (colorMode_ == kFillPalette || colorMode_ == kFillPicker) return fillTransparencySlider_;
    if (colorMode_ == kStrokePalette || colorMode_ == kStrokePicker) return strokeTransparencySlider_;
    return nullptr;
}

// The slider measures transparency, so 25 gives alpha 0.75 and 100 gives alpha 0. If the mode has
// no slider the result is 0, which makes the colour invisible.
float SPXStaticTextColorMenuView::alphaFromTransparencySlider() const {
    auto slider = currentTransparencySlider();
    return slider ? 1.0f - slider->value() / 100.0f : 0.0f;
}

void SPXStaticTextColorMenuView::animateSlider(const SliderPtr& slider, float value) {
    if (!slider) return;
    platform::ui::View::animateWithDuration_animations(0.3, [slider, value] { slider->setValue_animated(value, true); });
}

// Moves the slider of the current tab only and leaves the maker alone. A caller that means the
// other side must switch colorMode_ first, as settingStampColor does.
void SPXStaticTextColorMenuView::setTransparencyValue(const Color& color) {
    animateSlider(currentTransparencySlider(), 100 - 100 * color.alpha());
}

void SPXStaticTextColorMenuView::resetTransparencySlider() { animateSlider(currentTransparencySlider(), 0); }

void SPXStaticTextColorMenuView::applySelectedColor_withIndex(const Color& selected, int index) {
    auto maker = maker_.lock();
    if (!maker) return;
    Color color = selected;
    // Index 0 means no colour: alpha becomes 0 and the slider is sent to 100 to agree with it. Any
    // other index, including -1 from the transparency slider, keeps the chosen hue and takes its
    // alpha from the slider, whatever alpha the passed colour had.
    if (index != 0) {
        color = selected.withAlpha(alphaFromTransparencySlider());
    } else {
        color = selected.withAlpha(0);
        setTransparencyValue(color);
    }
    if (isFillSide()) {
        maker->setTextFillColor(color);
    } else {
        maker->setTextStrokeColor(color);
        // An outline of width 0 would leave a colour chosen in the picker without visible effect,
        // so it gets the middle width. The maker is set directly because the slider is still on
        // its way to 50.
        if (colorMode_ == kStrokePicker && textStrokeWidthSlider_->value() == 0) {
            animateSlider(textStrokeWidthSlider_, 50);
            maker->setTextStrokeWidth(50);
        }
    }
    // These calls read the maker, so they come after the new colour is stored: the enabled state
    // of the sliders, the close button, the render copy and the gradient all depend on it.
    updateSliderStatus();
    updateCloseButton();
    updateTextStamp();
    updateTransparencySliderBackgroundImage();
}

void SPXStaticTextColorMenuView::transparencySliderValueChanged(SPXPinSlider& sender) {
    auto maker = maker_.lock();
    if (!maker) return;
    // The sender's address tells which side's colour to start from, as both transparency sliders
    // share this handler.
    const bool fill = &sender == fillTransparencySlider_.get();
    auto color = fill ? maker->textFillColor() : maker->textStrokeColor();
    const auto hsb = color.value_or(Color::black()).hsb();
    // Hue, saturation and brightness stay and only alpha changes. The index -1 keeps the call out
    // of the no-colour branch, which would send the slider to 100 while the user is dragging it.
    applySelectedColor_withIndex(Color::hsb(hsb.hue, hsb.saturation, hsb.brightness, alphaFromTransparencySlider()), -1);
}

void SPXStaticTextColorMenuView::touchFillWidthSlider() {
    // The width goes into the maker first, since both the comparison for the close button and the
    // render copy are taken from there.
    if (auto maker = maker_.lock()) maker->setTextFillWidth(fillWidthSlider_->value());
    updateCloseButton();
    updateTextStamp();
}

void SPXStaticTextColorMenuView::touchStrokeWidthSlider() {
    if (auto maker = maker_.lock()) maker->setTextStrokeWidth(textStrokeWidthSlider_->value());
    updateCloseButton();
    updateTextStamp();
}

void SPXStaticTextColorMenuView::updateSliderStatus() {
    auto maker = maker_.lock();
    if (!maker) return;
    const float fillAlpha = maker->textFillColor().value_or(Color::black()).alpha();
    const float strokeAlpha = maker->textStrokeColor().value_or(Color::clear()).alpha();
    // The fill width is locked only when nothing of the text can be seen: a clear fill together
    // with an outline that is clear or has width 0. A clear fill with an opaque outline of width
    // 20 keeps the slider enabled.
    const bool fillEnabled = !(fillAlpha == 0 && (strokeAlpha == 0 || maker->textStrokeWidth() == 0));
    // The outline width depends on the outline's alpha alone. At width 0 the slider has to stay
    // enabled, or the width could not be raised again.
    const bool strokeEnabled = strokeAlpha != 0;
    fillWidthSlider_->setEnabled(fillEnabled);
    textStrokeWidthSlider_->setEnabled(strokeEnabled);
    SPXSkinManager::setEditTextColorPopupTextSliderLeftIcon(fill_.lightIcon, !fillEnabled);
    SPXSkinManager::setEditTextColorPopupTextSliderRightIcon(fill_.boldIcon, !fillEnabled);
    SPXSkinManager::setEditTextColorPopupBorderSliderLeftIcon(stroke_.lightIcon, !strokeEnabled);
    SPXSkinManager::setEditTextColorPopupBorderSliderRightIcon(stroke_.boldIcon, !strokeEnabled);
}

// Compares values and keeps no record of edits, so a slider dragged back to exactly its first
// position counts as unchanged. Without a maker the answer is false and closing saves nothing.
bool SPXStaticTextColorMenuView::isChanged() const {
    auto maker = maker_.lock();
    if (!maker) return false;
    return !(sameColor(maker->textFillColor(), maker->textFillColorOriginal()) &&
             maker->textFillWidth() == maker->textFillWidthOriginal() &&
             sameColor(maker->textStrokeColor(), maker->textStrokeColorOriginal()) &&
             maker->textStrokeWidth() == maker->textStrokeWidthOriginal());
}

void SPXStaticTextColorMenuView::updateCloseButton() {
    // Runs after each edit in both directions: the button takes the OK look when something differs
    // and gets the close look back once the original values are restored.
    okLook_ = isChanged();
    if (okLook_)
        SPXSkinManager::setEditTextColorPopupButtonOK(closeButton_);
    else
        SPXSkinManager::setEditTextColorPopupButtonClose(closeButton_);
}

void SPXStaticTextColorMenuView::updateTextStamp() {
    auto queue = queue_.lock();
    auto maker = maker_.lock();
    if (!queue || !maker) return;
    // Only the latest state matters. During a drag every step comes here, and renders still
    // waiting would produce bitmaps that are already out of date.
    queue->cancelAllOperations();
    // The render works on a copy taken now, so later edits to the maker cannot mix into a bitmap
    // that is being drawn on the queue.
    auto record = maker->copyRenderRecord();
    std::weak_ptr<SPXStickerCanvas> canvas = canvas_;
    queue->addOperation(platform::dispatch::BlockOperation::make([record, canvas] {
        auto image = record->getStampedTextImage();
        if (!image) return;
        auto bitmap = image->CGImage();
        // Layer contents are set on the main queue. The hand-over has to be asynchronous: closing
        // blocks while it waits for this operation, and a synchronous call to the blocked queue
        // would deadlock until the wait times out.
        platform::dispatch::DispatchQueue::main()->async([canvas, bitmap] {
            auto alive = canvas.lock();
            // The layer is looked up on delivery, so a canvas that is gone or has nothing selected
            // simply drops the bitmap.
            auto layer = alive ? alive->selectingLayer() : nullptr;
            if (layer) layer->setContents(bitmap);
        });
    }));
}

// ---- Closing ----

void SPXStaticTextColorMenuView::unregisterFont() {
    auto canvas = canvas_.lock();
    auto layer = canvas ? canvas->selectingLayer() : nullptr;
    if (!layer) return;
    auto url = fontURLOf(*layer);
    // The name is the one remembered by settingStampColor, while the URL is read from the layer
    // again. A font without a URL, or one that is not registered, is left alone.
    if (url && SPXFontManager::checkFontRegisted(fontName_)) SPXFontManager::unregistFontWithURL(url);
}

// Ends the editing session, saving only if something changed, and returns true only if values were
// written to the layer. Clicks are counted just for a null sender, and only in the two fill modes.
bool SPXStaticTextColorMenuView::textColorMenuViewDidTapClose(platform::ui::Button* sender) {
    unregisterFont();
    const bool changed = isChanged();
    auto canvas = canvas_.lock();
    auto maker = maker_.lock();
    auto layer = canvas ? canvas->selectingLayer() : nullptr;
    if (!changed) {
        if (!sender) {
            if (colorMode_ == kFillPalette) countClick("palletcancel");
            if (colorMode_ == kFillPicker) countClick("detailcancel");
        }
    } else if (canvas && maker && layer) {
        // Missing colours are saved as defaults, so the layer ends up with a full set of values.
        // All attributes are written before the layers are pushed to the manager, which therefore
        // receives them with the new look.
        writeColor(*layer, maker->textFillColor().value_or(Color::black()), A::kHue, A::kSaturation, A::kBrightness,
                   A::kOpacity);
        A::setFloat(*layer, A::kBorderWidth, maker->textFillWidth());
        writeColor(*layer, maker->textStrokeColor().value_or(SPXTextStampMaker::defaultTextStrokeColor()),
                   A::kStrokeHue, A::kStrokeSaturation, A::kStrokeBrightness, A::kStrokeOpacity);
        A::setFloat(*layer, A::kStrokeWidth, maker->textStrokeWidth());
        A::setRect(*layer, A::kTextRect, maker->textRect());
        canvas->resetLayerName();
        if (auto manager = manager_.lock()) manager->pushLayers(canvas->stickerLayersIncludeBrushDraw());
        if (!sender) {
            if (colorMode_ == kFillPalette) countClick("palletdone");
            if (colorMode_ == kFillPicker) countClick("detaildone");
        }
    }
    // Renders still running hand their bitmaps to the main queue, so they land after this call.
    if (auto queue = queue_.lock()) (void)queue->waitUntilAllOperationsAreFinished(kRenderWaitSeconds);
    // The delegate hears last, once the layer is saved and the renders have been waited for, so it
    // may take the panel down.
    if (auto delegate = delegate_.lock()) delegate->handleCloseButton();
    return changed && canvas && maker && layer;
}

void SPXStaticTextColorMenuView::updateColorHistory() {
    auto maker = maker_.lock();
    if (maker && textColorSelView_) {
        // Colours the palette already offers are not added to the picker's own colours, which
        // avoids duplicates.
        if (auto fill = maker->textFillColor(); fill && !textColorSelView_->isContainColor(*fill))
            textColorPickerView_->updateRGBColors(*fill);
        if (auto stroke = maker->textStrokeColor(); stroke && !textColorSelView_->isContainColor(*stroke))
            textStrokeColorPickerView_->updateRGBColors(*stroke);
    }
    // Leaves the edit mode that settingStampColor switched on, even when there is no maker.
    if (auto canvas = canvas_.lock()) canvas->setIsEditMode(false);
}

std::optional<std::string> SPXStaticTextColorMenuView::pinTextWithValueTrackingSlider(SPXPinSlider& slider) {
    char text[16];
    // Rounds up to a whole number for display only: 12.1 shows as 13 while the slider keeps 12.1.
    // Values from 0 to 100 fit the buffer easily.
    std::snprintf(text, sizeof text, "%.f", std::ceil(slider.value()));
    return std::string(text);
}

void SPXStaticTextColorMenuView::countClick(const char* action) const {
    TapsyTracker::didClickWithAreaId_action(kAreaId, action);
}
