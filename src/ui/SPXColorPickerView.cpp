// SPXColorPickerView: the free-colour panel with hue wheel, sliders and swatch history (see the header).
#include "ui/SPXColorPickerView.h"

#include <algorithm>
#include <cmath>

#include "foundation/UIColorColorSpaces.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXHueWheelView.h"
#include "ui/SPXPinSlider.h"

using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::UserDefaults;
using platform::foundation::Value;
using platform::graphics::Point;
using platform::graphics::Size;
using platform::ui::Button;
using platform::ui::Control;
using platform::ui::ImageView;
using platform::ui::View;

namespace {

// Fixed frames of the panel (points).
const platform::graphics::Rect kWheelFrame(28, 15, 120, 120);
// The button spans 138 points of height so it is easy to hit, while the insets shrink its image to
// a small area: 25 - 8 - 6 = 11 points wide and 138 - 60 - 60 = 18 points high. A change of the
// frame needs matching insets, or the arrow is stretched or squeezed.
const platform::graphics::Rect kBackButtonFrame(0, 6, 25, 138);
const platform::graphics::EdgeInsets kBackButtonImageInsets{60, 8, 60, 6};
// The gradient bars run from x 159 to 305 and the sliders from 157 to 308, so a slider overhangs
// its bar by 2 points on the left and 3 on the right. Move the two sets of constants together.
constexpr platform::graphics::CGFloat kGradientX = 159;
constexpr platform::graphics::CGFloat kGradientWidth = 146;
constexpr platform::graphics::CGFloat kGradientHeight = 20;
constexpr platform::graphics::CGFloat kSliderX = 157;
constexpr platform::graphics::CGFloat kSliderWidth = 151;
constexpr platform::graphics::CGFloat kSliderHeight = 26;
// With both rows shown, a 26-point brightness slider at y 10 ends at 36, which leaves 4 points
// before the transparency row at 40. That row ends at 66, above the swatches at 79.
constexpr platform::graphics::CGFloat kTransparencyY = 40;
constexpr platform::graphics::CGFloat kBrightnessYWithTransparency = 10;
constexpr platform::graphics::CGFloat kBrightnessYWithoutTransparency = 26;
constexpr platform::graphics::CGFloat kRowTopWithTransparency = 79;
constexpr platform::graphics::CGFloat kRowTopWithoutTransparency = 70;
// Four columns start at x 157, 196, 235 and 274. With cells 34 points wide the last one ends at
// 308, the same right edge as the sliders (157 + 151).
constexpr platform::graphics::CGFloat kSwatchX = 157;
constexpr platform::graphics::CGFloat kSwatchColumnStep = 39;
constexpr platform::graphics::CGFloat kSwatchRowStep = 30;
constexpr platform::graphics::CGFloat kSwatchCornerRadius = 2;
constexpr double kSliderAnimationDuration = 0.3;
// Touch-up inside and touch-up outside.
constexpr unsigned kTouchUpEvents = platform::ui::kControlEventTouchUpInside | platform::ui::kControlEventTouchUpOutside;
// The colour key of an empty slot and of the swatch tints.
constexpr std::uint32_t kSwatchColorKey = 30;

bool isWhiteSwatchColor(const platform::graphics::Color& color) {
    return color.red() > 0.9f && color.green() > 0.9f && color.blue() > 0.9f && color.alpha() > 0.9f;
}

// The y that puts a slider's middle where a 26-point slider at y would have it.
platform::graphics::CGFloat sliderY(platform::graphics::CGFloat y, platform::graphics::CGFloat height) {
    // For example, a slider 34 points high asked for y 10 goes to 10 - (34 - 26) / 2 = 6, so its
    // middle stays at 23. A height of 26 or less leaves y as it is.
    return height > kSliderHeight ? y - (height - kSliderHeight) / 2 : y;
}

// The slider's own height after styling (the platform keeps the height it was given).
void placeSliderAtY(const std::shared_ptr<SPXPinSlider>& slider, platform::graphics::CGFloat y) {
    // Call this after the skin has been applied, because the height it reads may come from the
    // styling. The y passed in is the nominal row position and not the slider's current y, so
    // repeated calls do not make the slider drift.
    auto frame = slider->frame();
    frame.origin.y = sliderY(y, frame.size.height);
    slider->setFrame(frame);
}

void setOriginY(const std::shared_ptr<View>& view, platform::graphics::CGFloat y) {
    // Views looked up by tag may not exist, for instance when the rows are laid out before the
    // swatches have been made; such a view is skipped.
    if (!view) return;
    auto frame = view->frame();
    frame.origin.y = y;
    view->setFrame(frame);
}

}  // namespace

// ---- History entries ----

SPXColorHistoryEntry SPXColorHistoryEntry::withColor(const platform::graphics::Color& color) {
    // The stored transparency is the alpha itself, so 1 means opaque. The transparency slider runs
    // the other way: there 0 is opaque and 100 is invisible.
    return {UIColorColorSpaces::hw_hueComponent(color), UIColorColorSpaces::hw_saturationComponent(color),
            UIColorColorSpaces::hw_brightnessComponent(color), UIColorColorSpaces::hw_alphaValue(color)};
}

SPXColorHistoryEntry SPXColorHistoryEntry::fromValue(const Value& value) {
    const Value& hue = value["hue"];
    const Value& saturation = value["saturation"];
    const Value& brightness = value["brightness"];
    const Value& transparency = value["transparency"];
    // One missing or non-numeric component discards the whole entry, since a partial colour could
    // not be rebuilt. An empty slot saved as four times -1 passes this check and still reads as
    // empty, because its hue is negative.
    if (!hue.isNumber() || !saturation.isNumber() || !brightness.isNumber() || !transparency.isNumber()) return empty();
    SPXColorHistoryEntry entry{hue.doubleValue(), saturation.doubleValue(), brightness.doubleValue(),
                               transparency.doubleValue()};
    // isEmpty() tests hue < 0, which is false for NaN. Without this check such an entry would be
    // taken for a real colour and drawn as a swatch.
    if (std::isnan(entry.hue)) return empty();
    return entry;
}

platform::graphics::Color SPXColorHistoryEntry::color() const {
    // Meant for filled entries: an empty slot would hand -1 to the colour conversion. The callers
    // here test isEmpty() first.
    return platform::graphics::Color::hsb(static_cast<float>(hue), static_cast<float>(saturation),
                                          static_cast<float>(brightness), static_cast<float>(transparency));
}

Value SPXColorHistoryEntry::toValue() const {
    // The four keys must stay the same as those fromValue() looks up. If they differ, stored
    // histories read back as empty slots.
    return Value(Dictionary{{"hue", Value(hue)},
                            {"saturation", Value(saturation)},
                            {"brightness", Value(brightness)},
                            {"transparency", Value(transparency)}});
}

// ---- Creation ----

SPXColorPickerView::SPXColorPickerView(const Rect& frame, std::int32_t colorMode) : View(frame), colorMode_(colorMode) {}

SPXColorPickerView::~SPXColorPickerView() {
    delegate_.reset();
    rgbColors_.clear();
}

// The panel registers itself as delegate and action target, which needs shared_from_this(). That
// works only once a shared_ptr owns the object, so this cannot move into the constructor. Order
// matters too: setupColorButton() makes one swatch per history entry, so setupRgbColors() has to
// run before it.
void SPXColorPickerView::init() {
    auto self = std::static_pointer_cast<SPXColorPickerView>(shared_from_this());
    // The action closures are kept by controls that this view owns. Capturing a strong pointer
    // there would form a reference cycle and keep the panel alive, so they lock a weak one when
    // they fire.
    std::weak_ptr<SPXColorPickerView> weak = self;

    // 1. The wheel.
    colorWheelView_ = std::make_shared<SPXHueWheelView>(kWheelFrame);
    colorWheelView_->init();
    colorWheelView_->setDelegate(std::weak_ptr<SPXHueWheelViewDelegate>(self));
    addSubview(colorWheelView_);

    // 2. The button back to the palette.
    backToColorSelectButton_ = Button::buttonWithType(platform::ui::ButtonType::Custom);
    backToColorSelectButton_->setFrame(kBackButtonFrame);
    backToColorSelectButton_->setImageEdgeInsets(kBackButtonImageInsets);
    backToColorSelectButton_->setShowsTouchWhenHighlighted(true);
    backToColorSelectButton_->addTarget_action_forControlEvents(
        weak, "handleBackToColorSelectButton:",
        [weak](Control& sender, platform::ui::Event*) {
            if (auto picker = weak.lock()) picker->handleBackToColorSelectButton(static_cast<Button&>(sender));
        },
        platform::ui::kControlEventTouchUpInside);
    SPXSkinManager::setCommonColorPickerButtonArrow(backToColorSelectButton_);
    addSubview(backToColorSelectButton_);

    // 3. The brightness row.
    const bool withTransparency = modeHasTransparencyAtCreation(colorMode_);
    // Mode 5, for example, starts with the transparency row and puts brightness at y 10. Mode 4
    // starts without it and uses y 26.
    const CGFloat brightnessY = withTransparency ? kBrightnessYWithTransparency : kBrightnessYWithoutTransparency;
    brightnessGradientView_ = std::make_shared<ImageView>(Rect(kGradientX, brightnessY, kGradientWidth, kGradientHeight));
    // Until a colour is shown the bar uses saturation 0, where the hue has no effect, so it runs
    // from black to white.
    brightnessGradientView_->setImage(getBrightnessGradientImage_saturation(1.0f, 0));
    addSubview(brightnessGradientView_);

    // The middle of the range, 0, stands for brightness 0.5; getBrightneesFromSliderValue() and
    // setBrightneesSliderValue() both depend on these limits. The slider is added after its
    // gradient so that it lies on top of it.
    brightnessSlider_ = makeColorSlider(Rect(kSliderX, brightnessY, kSliderWidth, kSliderHeight), -100, 100);
    brightnessSlider_->addTarget_action_forControlEvents(
        weak, "changeBrightness",
        [weak](Control&, platform::ui::Event*) {
            if (auto picker = weak.lock()) picker->changeBrightness();
        },
        platform::ui::kControlEventValueChanged);
    // Dragging reports through the value-changed action above, while this one marks the end of a
    // drag. Listening for touch-up outside as well catches a finger that has slid off the control
    // before lifting.
    brightnessSlider_->addTarget_action_forControlEvents(
        weak, "endUpdateBrightness",
        [weak](Control&, platform::ui::Event*) {
            if (auto picker = weak.lock()) picker->endUpdateBrightness();
        },
        kTouchUpEvents);
    SPXSkinManager::setCommonColorPickerSlider(brightnessSlider_);
    placeSliderAtY(brightnessSlider_, brightnessY);
    addSubview(brightnessSlider_);

    // 4. The transparency row, where the mode has one.
    if (withTransparency) setupTransparencySlider();

    // 5. and 6. The history and its swatches.
    setupRgbColors();
    setupColorButton();
}

std::shared_ptr<SPXPinSlider> SPXColorPickerView::makeColorSlider(const Rect& frame, float minimum, float maximum) {
    auto slider = SPXPinSlider::create(frame);
    slider->setMinimumValue(minimum);
    slider->setMaximumValue(maximum);
    // Exclusive touch keeps a second finger from working another control while this slider is
    // being dragged.
    slider->setExclusiveTouch(true);
    return slider;
}

void SPXColorPickerView::setupTransparencySlider() {
    // Both init() and changeColorMode() call this. The check makes later calls do nothing, so the
    // three transparency widgets are built once and afterwards merely hidden or shown.
    if (transparencySlider_) return;
    auto self = std::static_pointer_cast<SPXColorPickerView>(shared_from_this());
    std::weak_ptr<SPXColorPickerView> weak = self;

    transparencySlider_ = makeColorSlider(Rect(kSliderX, kTransparencyY, kSliderWidth, kSliderHeight), 0, 100);
    // The data source supplies the text of the slider's pin through
    // pinTextWithValueTrackingSlider(). The brightness slider is given none.
    transparencySlider_->setDataSource(std::weak_ptr<SPXPinSliderDataSource>(self));
    transparencySlider_->addTarget_action_forControlEvents(
        weak, "changeTransparency",
        [weak](Control&, platform::ui::Event*) {
            if (auto picker = weak.lock()) picker->changeTransparency();
        },
        platform::ui::kControlEventValueChanged);
    transparencySlider_->addTarget_action_forControlEvents(
        weak, "endUpdateTransparency",
        [weak](Control&, platform::ui::Event*) {
            if (auto picker = weak.lock()) picker->endUpdateTransparency();
        },
        kTouchUpEvents);
    SPXSkinManager::setCommonColorPickerSlider(transparencySlider_);
    // This must come before the patterned bar is made, because the bar copies the slider's final
    // y. A styled slider taller than 26 points sits above y 40, and the bar moves up with it.
    placeSliderAtY(transparencySlider_, kTransparencyY);

    // The patterned bar takes the slider's y; its gradient stays at y 40.
    transBackgroundView_ = std::make_shared<ImageView>(
        Rect(kGradientX, transparencySlider_->frame().origin.y, kGradientWidth, kSliderHeight));
    // A missing bar image leaves the bar clear rather than painting it black.
    if (auto bar = SPXSkinManager::imgWithName("text_color_bar_02"))
        transBackgroundView_->setBackgroundColor(Color::patternWithImage(bar));

    transparencyGradientView_ =
        std::make_shared<ImageView>(Rect(kGradientX, kTransparencyY, kGradientWidth, kGradientHeight));
    transparencyGradientView_->setImage(getTransparencyGradientImage_saturation_brightness(1.0f, 0, 1.0f));

    // The order of adding sets the stacking: pattern at the bottom, then the gradient, then the
    // slider. The gradient fades to clear, so the pattern shows through towards its right end.
    addSubview(transBackgroundView_);
    addSubview(transparencyGradientView_);
    addSubview(transparencySlider_);
}

// ---- Histories ----

std::string SPXColorPickerView::getColorHistoryKey(std::int32_t mode) {
    // These strings are the storage keys of users' saved swatches; changing one leaves the colours
    // saved under the old key unread. Modes that share a key share one list, so a colour recorded
    // in mode 2 also appears in mode 3.
    switch (mode) {
        case 0:
        case 1:
            return "HistoryColor";
        case 2:
        case 3:
            return "HistoryTextStrokeColor";
        case 4:
            return "ColFreeBGHistoryColor";
        case 5:
            return "ColFreeBorderHistoryColor";
        case 6:
            return "ColFreeShadowHistoryColor";
        case 7:
            return "ColGridBorderHistoryColor";
        case 8:
            return "ColGridImageBorderHistoryColor";
        case 9:
        case 10:
            return "ShareBGColorHistory";
        default:
            return "HistoryTextStrokeColor";
    }
}

// The result picks the family of button looks and decides whether the frame view is shown. Modes
// 2, 3, 5 and 8, and any unknown mode, come out as outlined.
bool SPXColorPickerView::isFillMode(std::int32_t mode) {
    switch (mode) {
        case 0:
        case 1:
        case 4:
        case 6:
        case 7:
        case 9:
        case 10:
            return true;
        default:
            return false;
    }
}

// Used by init() alone. changeColorMode() has its own, narrower rule, so a panel created in mode 5
// has the transparency row but hides it when it is later switched back to mode 5 from another
// mode.
bool SPXColorPickerView::modeHasTransparencyAtCreation(std::int32_t mode) {
    switch (mode) {
        case 0:
        case 2:
        case 4:
        case 6:
        case 7:
        case 10:
            return false;
        default:
            return true;
    }
}

// This can't be derived from modeHasTransparencyAtCreation(): modes 0 and 2 have no transparency
// slider and still place their swatches at 79.
SPXColorPickerView::CGFloat SPXColorPickerView::rowTopAtCreation(std::int32_t mode) {
    switch (mode) {
        case 4:
        case 6:
        case 7:
        case 10:
            return kRowTopWithoutTransparency;
        default:
            return kRowTopWithTransparency;
    }
}

std::vector<SPXColorHistoryEntry> SPXColorPickerView::emptyHistory() {
    return std::vector<SPXColorHistoryEntry>(kHistoryCount, SPXColorHistoryEntry::empty());
}

// An empty result means that no array is stored at all, which lets the caller decide whether to
// write one. An array that exists but is short or damaged still gives a list, with empty slots
// where entries are unusable.
std::optional<std::vector<SPXColorHistoryEntry>> SPXColorPickerView::loadHistory(std::int32_t mode) {
    auto stored = UserDefaults::standardUserDefaults().arrayForKey(getColorHistoryKey(mode));
    if (!stored) return std::nullopt;
    // Exactly eight swatches whatever the file holds: more entries would give tags that collide
    // with the buttons' (10 + i reaching 100), fewer would leave swatches without an entry.
    std::vector<SPXColorHistoryEntry> history;
    history.reserve(kHistoryCount);
    // With 3 stored entries the list holds those 3 followed by 5 empty slots. With 12, the first 8
    // are kept, which are the most recent because new colours go in at the front.
    for (std::size_t i = 0; i < kHistoryCount; ++i)
        history.push_back(i < stored->size() ? SPXColorHistoryEntry::fromValue((*stored)[i]) : SPXColorHistoryEntry::empty());
    return history;
}

// The key comes from colorMode_, so rgbColors_ must hold that mode's list at this moment. Changing
// the mode without reloading the list would write one mode's colours over another's. Empty slots
// are written too, which keeps the array at full length.
void SPXColorPickerView::saveHistory() const {
    Array array;
    array.reserve(rgbColors_.size());
    for (const auto& entry : rgbColors_) array.push_back(entry.toValue());
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(Value(std::move(array)), getColorHistoryKey());
    defaults.synchronize();
}

void SPXColorPickerView::loadCurrentHistory(bool writeWhenMissing) {
    if (auto stored = loadHistory(colorMode_)) {
        rgbColors_ = std::move(*stored);
        return;
    }
    // Creation and the grid's history switch pass true and store the empty list at once.
    // changeColorMode() passes false, so merely visiting a mode stores nothing until a visible
    // colour is recorded.
    rgbColors_ = emptyHistory();
    if (writeWhenMissing) saveHistory();
}

void SPXColorPickerView::setupRgbColors() { loadCurrentHistory(true); }

void SPXColorPickerView::updateRGBColors(const Color& color) { updateRGBColors_updateView(color, true); }

// The list works as a most-recently-used queue of fixed length. A fully transparent colour does
// not trigger a save, but it stays in rgbColors_, and saveHistory() writes the whole list; it is
// therefore stored along with the next visible colour unless the list is reloaded first.
void SPXColorPickerView::updateRGBColors_updateView(const Color& color, bool updateView) {
    // A pattern has no hue, saturation or brightness: kept, it would come back as black.
    if (!UIColorColorSpaces::hw_canProvideRGBColor(color)) return;

    // 1. An equal colour already kept moves to the front (empty slots never match).
    auto match = std::find_if(rgbColors_.begin(), rgbColors_.end(), [&](const SPXColorHistoryEntry& entry) {
        return !entry.isEmpty() && UIColorColorSpaces::isEqualToColor(entry.color(), color);
    });
    if (match != rgbColors_.end()) {
        // Rotating moves the match to the front and shifts the entries before it by one, leaving
        // the rest alone. With A, B, C, D and a match on C the result is C, A, B, D, so no
        // duplicate arises and the length is unchanged.
        std::rotate(rgbColors_.begin(), match, match + 1);
    } else {
        // 2. Otherwise the oldest entry drops out and the colour comes first.
        if (!rgbColors_.empty()) rgbColors_.pop_back();
        // Dropping the last entry before inserting keeps the list at eight: A to H plus a new X
        // becomes X, A to G. While the list ends in an empty slot, that slot is what drops out and
        // no colour is lost.
        rgbColors_.insert(rgbColors_.begin(), SPXColorHistoryEntry::withColor(color));
    }
    // 3. Swatches.
    if (updateView) updateColorButton();
    // 4. A fully transparent colour stays in memory only.
    if (UIColorColorSpaces::hw_alphaValue(color) != 0) saveHistory();
}

void SPXColorPickerView::updateRGBColorsWithBorderColor_imageBorderColor(const std::optional<Color>& borderColor,
                                                                          const std::optional<Color>& imageBorderColor) {
    // The mode is set before loading because loadCurrentHistory() takes its key from colorMode_.
    // Loading replaces rgbColors_, so the current mode's colour has to be recorded before this is
    // called.
    auto switchHistoryTo = [this](std::int32_t mode) {
        colorMode_ = mode;
        layoutIsStale_ = true;
        loadCurrentHistory(true);
    };
    // The colour belonging to the current mode is recorded first, then the other history is loaded
    // and receives its own. Starting in mode 7 with both colours, the panel ends in mode 8;
    // starting in mode 8 it ends in mode 7. A missing colour skips its half, and without the other
    // mode's colour the mode stays as it was.
    if (colorMode_ == 7) {
        if (borderColor) updateRGBColors_updateView(*borderColor, false);
        if (imageBorderColor) {
            switchHistoryTo(8);
            updateRGBColors_updateView(*imageBorderColor, false);
        }
    } else if (colorMode_ == 8) {
        if (imageBorderColor) updateRGBColors_updateView(*imageBorderColor, false);
        if (borderColor) {
            switchHistoryTo(7);
            updateRGBColors_updateView(*borderColor, false);
        }
    }
}

// ---- Modes ----

void SPXColorPickerView::changeColorMode(std::int32_t mode) {
    // Comparing modes alone is not enough. After the grid's two colours are recorded from mode 7,
    // colorMode_ is already 8 while the rows are still those of mode 7, so a request for mode 8
    // must go through.
    if (mode == colorMode_ && !layoutIsStale_) return;

    const bool showTransparency = mode == 3 || mode == 8;
    if (showTransparency) {
        // After this call the three widgets are used without null checks. A subclass that
        // overrides setupTransparencySlider() has to create them or call the base version.
        setupTransparencySlider();
        transBackgroundView_->setHidden(false);
        transparencyGradientView_->setHidden(false);
        transparencySlider_->setHidden(false);
    } else if (isTransparencyVisible()) {
        // isTransparencyVisible() is false when the slider was never made, so this branch is
        // reached only with the widgets in place.
        transBackgroundView_->setHidden(true);
        transparencyGradientView_->setHidden(true);
        transparencySlider_->setHidden(true);
    }
    layoutRows(showTransparency ? kBrightnessYWithTransparency : kBrightnessYWithoutTransparency,
               showTransparency ? kRowTopWithTransparency : kRowTopWithoutTransparency);

    // The mode must change before the next two calls: the history key and the filled or outlined
    // look of the swatches both depend on colorMode_.
    colorMode_ = mode;
    layoutIsStale_ = false;
    loadCurrentHistory(false);
    updateColorButton();
}

// Only y changes here, since the columns are the same in both layouts. The transparency row is
// left out because it has a single position.
void SPXColorPickerView::layoutRows(CGFloat brightnessY, CGFloat rowTop) {
    setOriginY(brightnessGradientView_, brightnessY);
    if (brightnessSlider_) placeSliderAtY(brightnessSlider_, brightnessY);
    for (std::size_t i = 0; i < kHistoryCount; ++i) {
        // Integer division gives the row: swatches 0 to 3 give 0, and 4 to 7 give 1. Swatch 5 with
        // row top 70 lands at y 100, its background at 101.5 and its colour view at 101. These
        // offsets must match those in setupColorButton().
        const CGFloat y = rowTop + kSwatchRowStep * static_cast<CGFloat>(i / 4);
        const auto index = static_cast<std::int64_t>(i);
        setOriginY(viewWithTag(kFrameTagBase + index), y);
        setOriginY(viewWithTag(kButtonTagBase + index), y);
        setOriginY(viewWithTag(kBackgroundTagBase + index), y + 1.5f);
        setOriginY(viewWithTag(kColorViewTagBase + index), y + 1);
    }
}

bool SPXColorPickerView::isTransparencyVisible() const {
    return transparencySlider_ && !transparencySlider_->isHidden();
}

// ---- Swatches ----

void SPXColorPickerView::setupColorButton() {
    auto self = std::static_pointer_cast<SPXColorPickerView>(shared_from_this());
    const CGFloat rowTop = rowTopAtCreation(colorMode_);
    // Swatch 5 sits in column 1 and row 1: x is 157 + 39 = 196, and with row top 79 y is 109. The
    // tags set below are the only link to these views later on, as no member holds them.
    for (std::size_t i = 0; i < rgbColors_.size(); ++i) {
        const auto index = static_cast<std::int64_t>(i);
        const CGFloat x = kSwatchX + kSwatchColumnStep * static_cast<CGFloat>(i % 4);
        const CGFloat y = rowTop + kSwatchRowStep * static_cast<CGFloat>(i / 4);

        auto background = std::make_shared<ImageView>(Rect(x + 1, y + 1.5f, 32, 23));
        background->setTag(kBackgroundTagBase + index);
        background->layer()->setCornerRadius(kSwatchCornerRadius);
        background->setClipsToBounds(true);
        background->setContentMode(platform::ui::ContentMode::Center);

        auto frameView = std::make_shared<ImageView>(Rect(x, y, 34, 26));
        frameView->setTag(kFrameTagBase + index);
        frameView->layer()->setCornerRadius(kSwatchCornerRadius);
        frameView->setClipsToBounds(true);
        frameView->setContentMode(platform::ui::ContentMode::Center);

        auto colorView = std::make_shared<View>(Rect(x + 1, y + 1, 32, 24));
        colorView->setTag(kColorViewTagBase + index);
        colorView->layer()->setCornerRadius(kSwatchCornerRadius);

        auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
        button->setFrame(Rect(x, y, 34, 26));
        button->setTag(kButtonTagBase + index);

        // The stacking matters: the button goes on top so that it receives the touches, and the
        // colour view lies above the background so that a translucent colour lets it show through.
        // The views must also be added before applySwatchFrameLooks(), which finds them by tag.
        addSubview(background);
        addSubview(frameView);
        addSubview(colorView);
        addSubview(button);
        applySwatchFrameLooks(i);
    }
    for (std::size_t i = 0; i < rgbColors_.size(); ++i)
        setImageForColorButton_effectView_index(colorButtonAtIndex(i), colorViewAtIndex(i), i);
}

void SPXColorPickerView::applySwatchFrameLooks(std::size_t index) {
    const auto tag = static_cast<std::int64_t>(index);
    if (auto background = viewWithTag(kBackgroundTagBase + tag))
        UIViewSkin::applySkin(background, SPXSkinModel::skinModelWithImageName("text_color_history_transbg"));
    if (auto frameView = viewWithTag(kFrameTagBase + tag)) {
        if (isFillMode()) {
            frameView->setHidden(true);
        } else {
            // The same views serve every mode, so a frame hidden in a filled mode has to be shown
            // again when the panel moves to an outlined one.
            frameView->setHidden(false);
            UIViewSkin::applySkin(frameView,
                                  SPXSkinModel::skinModelWithImageName("text_color_history_transbg2")->color(kSwatchColorKey));
        }
    }
}

// Run this after rgbColors_ or the mode has changed; the views keep their old look until then. It
// restyles existing views and creates none.
void SPXColorPickerView::updateColorButton() {
    for (std::size_t i = 0; i < rgbColors_.size(); ++i) {
        applySwatchFrameLooks(i);
        setImageForColorButton_effectView_index(colorButtonAtIndex(i), colorViewAtIndex(i), i);
    }
}

void SPXColorPickerView::setImageForColorButton_effectView_index(const ButtonPtr& button,
                                                                 const std::shared_ptr<View>& effectView,
                                                                 std::size_t index) {
    if (!button || !effectView || index >= rgbColors_.size()) return;
    const SPXColorHistoryEntry& entry = rgbColors_[index];
    const bool fill = isFillMode();

    // 1. An empty slot: the skin's colour and the "none" look; it takes no touches.
    if (entry.isEmpty()) {
        UIViewSkin::applySkin(effectView, SPXSkinModel::skinModelWithColorKey(kSwatchColorKey));
        if (fill)
            SPXSkinManager::setCommonColorPickerButtonFillHistoryNone(button);
        else
            SPXSkinManager::setCommonColorPickerButtonStrokeHistoryNone(button);
        // The interaction flag also tells the rest of the class whether the slot holds a colour:
        // selectColorHistory() and handleColorButton() both read it. It needs to stay in step with
        // the entry.
        button->setUserInteractionEnabled(false);
        return;
    }

    // 2. A colour: shown by the colour view; white colours get the outlined variant.
    const Color color = entry.color();
    // This background is more than decoration. A tap takes its colour from here and not from
    // rgbColors_, and selectColorHistory() compares against it.
    effectView->setBackgroundColor(color);
    const bool white = isWhiteSwatchColor(color);
    if (fill) {
        if (white)
            SPXSkinManager::setCommonColorPickerButtonFillHistoryColorWhite(button);
        else
            SPXSkinManager::setCommonColorPickerButtonFillHistoryColor(button);
    } else {
        if (white)
            SPXSkinManager::setCommonColorPickerButtonStrokeHistoryColorWhite(button);
        else
            SPXSkinManager::setCommonColorPickerButtonStrokeHistoryColor(button);
    }
    std::weak_ptr<SPXColorPickerView> weak = std::static_pointer_cast<SPXColorPickerView>(shared_from_this());
    button->addTarget_action_forControlEvents(
        weak, "handleColorButton:",
        [weak](Control& sender, platform::ui::Event*) {
            if (auto picker = weak.lock()) picker->handleColorButton(static_cast<Button&>(sender));
        },
        platform::ui::kControlEventTouchUpInside);
    // The slot may have been empty at the previous styling, which switched touches off, so they
    // are switched on again here.
    button->setUserInteractionEnabled(true);
}

SPXColorPickerView::ButtonPtr SPXColorPickerView::colorButtonAtIndex(std::size_t index) {
    if (index >= kHistoryCount) return nullptr;
    // The result is null when no view has the tag or when the tagged view is not a button, so
    // callers check it.
    return std::dynamic_pointer_cast<Button>(viewWithTag(kButtonTagBase + static_cast<std::int64_t>(index)));
}

std::shared_ptr<View> SPXColorPickerView::colorViewAtIndex(std::size_t index) {
    if (index >= kHistoryCount) return nullptr;
    return viewWithTag(kColorViewTagBase + static_cast<std::int64_t>(index));
}

void SPXColorPickerView::selectColorHistory(const Color& color) {
    // Unmatched swatches are explicitly deselected, so a colour that is not in the history leaves
    // none selected.
    for (std::size_t i = 0; i < kHistoryCount; ++i) {
        auto button = colorButtonAtIndex(i);
        if (!button) continue;
        auto colorView = colorViewAtIndex(i);
        // An empty slot shows the skin's colour, which is no colour the user picked.
        const bool shown = button->isUserInteractionEnabled() && colorView && colorView->backgroundColor() &&
                           UIColorColorSpaces::isEqualToColor(*colorView->backgroundColor(), color);
        button->setSelected(shown);
    }
}

// ---- Showing a colour ----

void SPXColorPickerView::selectPickerColor(const Color& color) {
    // This brings the controls in line with a colour but does not itself call
    // applySelectedColor_withIndex(). handleColorButton() makes that call separately after it.
    if (colorWheelView_) colorWheelView_->setColor(color);
    setBrightneesSliderValue(color);
    setTransparencySliderValue(color);
    selectColorHistory(color);
    if (auto delegate = lockedDelegate()) delegate->setTransparencyValue(color);
}

void SPXColorPickerView::setBrightneesSliderValue(const Color& color) {
    if (brightnessSlider_) {
        // Brightness 0.75 gives 200 x 0.75 - 100 = 50, and getBrightneesFromSliderValue() turns 50
        // back into 0.75. The two formulas have to remain inverses.
        const float value = 200 * UIColorColorSpaces::hw_brightnessComponent(color) - 100;
        // The closure holds the slider by shared pointer and does not capture the panel, so it
        // stays valid even if the panel goes away first.
        auto slider = brightnessSlider_;
        View::animateWithDuration_animations(kSliderAnimationDuration, [slider, value] { slider->setValue_animated(value, true); });
    }
    if (brightnessGradientView_)
        brightnessGradientView_->setImage(getBrightnessGradientImage_saturation(
            UIColorColorSpaces::hw_hueComponent(color), UIColorColorSpaces::hw_saturationComponent(color)));
}

void SPXColorPickerView::setTransparencySliderValue(const Color& color) {
    if (!transparencySlider_) return;
    // Alpha 0.25 gives 75, which getTransparencyFromSliderValue() reads back as 0.25. A hidden
    // slider is moved as well; just its gradient waits until it is visible.
    const float value = 100 - 100 * UIColorColorSpaces::hw_alphaValue(color);
    auto slider = transparencySlider_;
    View::animateWithDuration_animations(kSliderAnimationDuration, [slider, value] { slider->setValue_animated(value, true); });
    if (isTransparencyVisible())
        transparencyGradientView_->setImage(getTransparencyGradientImage_saturation_brightness(
            UIColorColorSpaces::hw_hueComponent(color), UIColorColorSpaces::hw_saturationComponent(color),
            UIColorColorSpaces::hw_brightnessComponent(color)));
}

SPXColorPickerView::CGFloat SPXColorPickerView::getBrightneesFromSliderValue() const {
    // Without a slider the result is the same as for a slider in its middle position.
    if (!brightnessSlider_) return 0.5f;
    return (brightnessSlider_->value() + 100) / 200;
}

SPXColorPickerView::CGFloat SPXColorPickerView::getTransparencyFromSliderValue() const {
    // A hidden slider cannot be moved back: its old value must not make the colours translucent.
    if (!isTransparencyVisible()) return 1;
    return 1 - transparencySlider_->value() / 100;
}

SPXColorPickerView::Color SPXColorPickerView::composedColor() const {
    // With no wheel, hue and saturation are 0 and the result is a grey set by the brightness
    // slider.
    const float hue = colorWheelView_ ? colorWheelView_->hue() : 0;
    const float saturation = colorWheelView_ ? colorWheelView_->saturation() : 0;
    return Color::hsb(hue, saturation, getBrightneesFromSliderValue(), getTransparencyFromSliderValue());
}

// ---- Gradients ----

SPXColorPickerView::ImagePtr SPXColorPickerView::getBrightnessGradientImage_saturation(CGFloat hue, CGFloat saturation) {
    // Only the brightness differs between the ends: black on the left, where the slider reads
    // -100, and the full colour on the right, where it reads 100.
    return getGraidentImage_endColor(Color::hsb(hue, saturation, 0, 1), Color::hsb(hue, saturation, 1, 1));
}

SPXColorPickerView::ImagePtr SPXColorPickerView::getTransparencyGradientImage_saturation_brightness(CGFloat hue,
                                                                                                  CGFloat saturation,
                                                                                                  CGFloat brightness) {
    // Opaque on the left and clear on the right, in the same direction as the slider's 0 to 100.
    // Both ends keep the same hue, saturation and brightness, so the colour fades without
    // shifting.
    return getGraidentImage_endColor(Color::hsb(hue, saturation, brightness, 1), Color::hsb(hue, saturation, brightness, 0));
}

SPXColorPickerView::ImagePtr SPXColorPickerView::getGraidentImage_endColor(const Color& startColor, const Color& endColor) {
    // Both points have y 0, which makes the gradient purely horizontal. The image is made
    // non-opaque because the transparency bar needs its alpha to let the pattern behind it show.
    return UIImageSPXAdditions::graidentImageWithStartColor_endColor_startPoint_endPoint_imageSize_opaque(
        startColor, endColor, Point{0, 0}, Point{kGradientWidth, 0}, Size{kGradientWidth, kGradientHeight}, false);
}

// ---- Actions ----

void SPXColorPickerView::notifySelectedColor() {
    // The reported colour is composed afresh from the wheel and sliders, so changes from any of
    // them arrive in the same form. If the owner is gone, nothing happens.
    if (auto delegate = lockedDelegate()) delegate->applySelectedColor_withIndex(composedColor(), 1);
}

void SPXColorPickerView::handleBackToColorSelectButton(Button&) {
    if (auto delegate = lockedDelegate()) delegate->showColorSelView(true);
}

void SPXColorPickerView::handleColorButton(Button& sender) {
    // Tag 105 gives index 5. The subtraction is signed, so a tag below 100 yields a negative
    // number and is rejected by the next line instead of wrapping to a huge index.
    const std::int64_t index = sender.tag() - kButtonTagBase;
    if (index < 0 || index >= static_cast<std::int64_t>(kHistoryCount)) return;
    // An empty slot takes no touches; a call for one does nothing either.
    if (!sender.isUserInteractionEnabled()) return;
    auto colorView = colorViewAtIndex(static_cast<std::size_t>(index));
    if (!colorView || !colorView->backgroundColor()) return;
    // The colour is copied, so it stays the same through the calls below, even if the owner
    // restyles the swatches in response.
    const Color color = *colorView->backgroundColor();

    TapsyTracker::didClickWithAreaId_action("cmr_tcm", "history");
    for (std::size_t i = 0; i < kHistoryCount; ++i)
        if (auto button = colorButtonAtIndex(i)) button->setSelected(false);
    sender.setSelected(true);
    selectPickerColor(color);
    // The swatch's own colour is reported instead of composedColor(), so the result does not
    // depend on slider positions or on rounding in the wheel.
    if (auto delegate = lockedDelegate()) delegate->applySelectedColor_withIndex(color, 1);
}

void SPXColorPickerView::changeBrightness() {
    // The transparency bar is drawn in the current brightness and must follow it. The brightness
    // bar depends on hue and saturation alone and needs no redraw.
    if (isTransparencyVisible() && colorWheelView_)
        transparencyGradientView_->setImage(getTransparencyGradientImage_saturation_brightness(
            colorWheelView_->hue(), colorWheelView_->saturation(), getBrightneesFromSliderValue()));
    notifySelectedColor();
}

void SPXColorPickerView::endUpdateBrightness() {
    // The final value is reported once more when the finger lifts. The click is counted here and
    // not in changeBrightness(), so a drag counts once however many values it passes through.
    changeBrightness();
    TapsyTracker::didClickWithAreaId_action("cmr_tcm", "brightness");
}

// Neither gradient depends on the transparency value, so there is nothing to redraw.
void SPXColorPickerView::changeTransparency() { notifySelectedColor(); }

void SPXColorPickerView::endUpdateTransparency() {
    changeTransparency();
    TapsyTracker::didClickWithAreaId_action("cmr_tcm", "transparency");
}

// ---- Wheel and pin ----

void SPXColorPickerView::colorWheelView_didChangeColor(SPXHueWheelView&, const Color& color) {
    // The corrections further down come before the report because notifySelectedColor() composes
    // its colour from the sliders and not from the colour passed in.
    const float hue = UIColorColorSpaces::hw_hueComponent(color);
    const float saturation = UIColorColorSpaces::hw_saturationComponent(color);
    // 1. Gradients of the new hue.
    if (brightnessGradientView_) brightnessGradientView_->setImage(getBrightnessGradientImage_saturation(hue, saturation));
    if (isTransparencyVisible())
        transparencyGradientView_->setImage(getTransparencyGradientImage_saturation_brightness(
            hue, saturation, UIColorColorSpaces::hw_brightnessComponent(color)));
    // 2. and 3. A black or invisible colour would hide the choice: bring it into view.
    if (getBrightneesFromSliderValue() == 0) setBrightneesSliderValue(color);
    // At slider value 100 the alpha is 0, and passing the colour with alpha 1 sends the slider
    // back to 0. Only exact zero triggers this: a slider at 99 keeps its alpha of 0.01.
    if (isTransparencyVisible() && getTransparencyFromSliderValue() == 0) setTransparencySliderValue(color.withAlpha(1));
    // 4. The owner's own transparency likewise.
    auto delegate = lockedDelegate();
    if (delegate) {
        // The owner may keep a transparency of its own that this panel's slider does not show, so
        // it is asked separately. An owner that reports no value is left alone.
        auto ownTransparency = delegate->transparencyValue();
        if (ownTransparency && *ownTransparency == 0) delegate->setTransparencyValue(color.withAlpha(1));
    }
    // 5. The colour now shown.
    notifySelectedColor();
}

std::optional<std::string> SPXColorPickerView::pinTextWithValueTrackingSlider(SPXPinSlider& slider) {
    // A value of 37.9 shows as "37", so the pin reads 100 only when the slider is at its very end.
    return std::to_string(static_cast<long long>(std::trunc(slider.value())));
}
