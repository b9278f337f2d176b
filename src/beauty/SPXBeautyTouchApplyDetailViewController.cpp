/*
 * Builds a touch tool's settings page in code and turns touches on it into delegate reports. The
 * tool, size step and strength are to be set before viewDidLoad, which reads them to choose texts,
 * lay out the rows and decide whether a strength slider exists. A touch on the size track becomes
 * a step, the step sets a preset strength on the slider, and the slider is read back into the
 * stored strength before the delegate hears of both. The help popup lives in a host view outside
 * the page's own state: its background pointer and closing flag tie the growing and shrinking
 * animations together, so their completions can tell whether they still apply.
 */
#include "beauty/SPXBeautyTouchApplyDetailViewController.h"

#include <algorithm>
#include <cmath>

#include "beauty/SPXBeautyTouchCanvas.h"
#include "beauty/SPXSkinManager+Beauty.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXTooltipManager.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions+View.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/View.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIImageViewSPXAdditions.h"
#include "skin/UIView+Skin.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXPinSlider.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::View;

namespace {

// Shared by the track, the circles and the gesture view, so that they start at the same x. With
// the track's width of W - 95 this leaves 16 points free at the right edge.
constexpr float kTrackX = 79;
// 160 - 53 = 107: the bottom bar takes the last 53 points of the page.
constexpr float kMenuTop = SPXBeautyTouchApplyDetailViewController::kHeight - 53;

// Guards the per-tool tables, which have six entries indexed directly by mode. A new tool needs an
// entry in each of them as well as a wider range here.
bool validMode(int mode) { return mode >= 0 && mode <= 5; }

// Makes a single-line label; callers that need wrapping, such as the popup's help text, change the
// line count afterwards.
std::shared_ptr<Label> makeLabel(const Rect& frame, const std::string& text, float fontSize) {
    auto label = std::make_shared<Label>(frame);
    label->setText(text);
    label->setFont(platform::graphics::Font::systemFontOfSize(fontSize));
    label->setBackgroundColor(Color::clear());
    label->setNumberOfLines(1);
    return label;
}

}  // namespace

// Needs the controller to be owned by a shared_ptr already, so neither viewDidLoad nor the popup
// methods can run on a plain stack object or from the constructor.
std::shared_ptr<SPXBeautyTouchApplyDetailViewController> SPXBeautyTouchApplyDetailViewController::selfPtr() {
    return std::static_pointer_cast<SPXBeautyTouchApplyDetailViewController>(shared_from_this());
}

// The array order is the mode number. An unknown mode gives an empty key instead of reading past
// the table.
std::string SPXBeautyTouchApplyDetailViewController::titleKeyForMode(int mode) {
    static const char* keys[] = {"beauty_touch_slimming", "beauty_touch_magnify_eyes", "beauty_touch_magnify",
                                 "beauty_touch_shrink",   "beauty_touch_smoothing",    "beauty_touch_dark_circle"};
    return validMode(mode) ? keys[mode] : "";
}

std::string SPXBeautyTouchApplyDetailViewController::helpTextKeyForMode(int mode) {
    static const char* keys[] = {"beauty_touch_tooltip_slimming",   "beauty_touch_tooltip_big_eyes",
                                 "beauty_touch_tooltip_volume_up",  "beauty_touch_tooltip_small_nose",
                                 "beauty_touch_tooltip_blemish",    "beauty_touch_tooltip_dark_circle"};
    return validMode(mode) ? keys[mode] : "";
}

std::string SPXBeautyTouchApplyDetailViewController::clickAreaForMode(int mode) {
    static const char* areas[] = {"bty_tsl", "bty_tey", "bty_tvl", "bty_tns", "bty_skc", "bty_sdk"};
    return validMode(mode) ? areas[mode] : "";
}

// The range is checked first, so a bad step gives -1 even for tools whose preset ignores it. Mode
// 0 alone varies with the step: step 3 gives slim[2], which is 30, while steps 4 and 5 both give
// 40.
int SPXBeautyTouchApplyDetailViewController::strengthPresetForMode_range(int mode, unsigned range) {
    if (range < 1 || range > 5) return -1;
    switch (mode) {
        case 0: {
            static const int slim[] = {20, 20, 30, 40, 40};
            return slim[range - 1];
        }
        case 1: return 15;
        case 2:
        case 3: return 50;
        case 4: return 90;
        case 5: return 80;
        default: return -1;
    }
}

// x counts from the track's left edge. The track, width - 95 long, is stretched by 15 points at
// both ends and cut into five equal slots; ceil gives the slot number. For a width of 320 a slot
// is (225 + 30) / 5 = 51 points, so x = 100 gives 115 / 51 = 2.25 and step 3. There x = -15 gives
// 0 and x = 241 gives 6, both outside and returned as 0, while x = 240 is still step 5.
unsigned SPXBeautyTouchApplyDetailViewController::rangeForTrackX_screenWidth(float x, float width) {
    const double step = std::ceil((x + 15.0) / ((width - 95.0 + 30.0) / 5.0));
    return step >= 1 && step <= 5 ? static_cast<unsigned>(step) : 0;
}

// Creates the subviews from top-level settings that later setter calls do not redraw: a changed
// mode, range or strength setting after this point leaves the title, circles and slider as they
// were built.
void SPXBeautyTouchApplyDetailViewController::viewDidLoad() {
    platform::ui::ViewController::viewDidLoad();
    const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    view()->setFrame(Rect{0, 0, W, kHeight});
    SPXSkinManager::setBeautyEditSliderAreaBackground(view());
    // Control and gesture handlers are stored in views this controller owns, so they hold it
    // weakly; a strong pointer would form a cycle and keep the page alive.
    std::weak_ptr<SPXBeautyTouchApplyDetailViewController> weak = selfPtr();

    // The two hairlines sit at y = 0 and y = 106.5, the second ending exactly where the bottom bar
    // starts. The comparison with 0 is exact because the value comes straight from the literal.
    for (float y : {0.0f, kMenuTop - 0.5f}) {
        auto divider = std::make_shared<View>(Rect{0, y, W, 0.5f});
        if (y == 0) SPXSkinManager::setBeautyEditSliderAreaShadowTop(divider);
        else SPXSkinManager::setBeautyEditSliderAreaShadowBottom(divider);
        view()->addSubview(divider);
    }

    // The bottom bar: Close and Done (Done waits for the first touch on the photo).
    auto bottom = std::make_shared<ImageView>(Rect{0, kMenuTop, W, 53});
    // The bar is an image view with buttons inside, so it has to take part in touch handling for
    // them to be reached.
    bottom->setUserInteractionEnabled(true);
    SPXSkinManager::setBeautyEditBottomMenuBackground(bottom);
    view()->addSubview(bottom);
    // Common set-up for Close, Done and help. The frames are in the bottom bar's coordinates, and
    // an empty title is skipped for the help button, which gets its look from the skin.
    auto makeButton = [&](const std::string& title, const Rect& frame, const std::string& selector,
                          std::function<void(SPXBeautyTouchApplyDetailViewController&)> action) {
        auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
        button->setFrame(frame);
        if (!title.empty()) button->setTitle_forState(title, platform::ui::kControlStateNormal);
        button->setExclusiveTouch(true);
        button->addTarget_action_forControlEvents(
            weak, selector, [weak, action](platform::ui::Control&, platform::ui::Event*) {
                // The locked pointer keeps the controller alive until the action returns, even if
                // the delegate lets go of the page while handling it.
                if (auto self = weak.lock()) action(*self);
            },
            platform::ui::kControlEventTouchUpInside);
        return button;
    };
    // Close and Done merely inform the delegate. Neither hides the page nor puts back the original
    // range and strength, so that is left to whoever listens.
    closeButton_ = makeButton(SPXLocalizedString("Close"), Rect{7, 7, 83, 40}, "tapCloseButton:", [](auto& self) {
        if (auto delegate = self.delegate_.lock()) delegate->beautyTouchApplyDetailViewController_didCancel(self);
    });
    okButton_ = makeButton(SPXLocalizedString("Done"), Rect{W - 90, 7, 83, 40}, "tapOkButton:", [](auto& self) {
        if (auto delegate = self.delegate_.lock()) delegate->beautyTouchApplyDetailViewController_didOk(self);
    });
    SPXSkinManager::setBeautyEditButtonClose(closeButton_);
    SPXSkinManager::setBeautyEditButtonDone(okButton_);
    // Nothing in this class enables Done again; the button is handed out through okButton() for
    // that.
    okButton_->setEnabled(false);
    bottom->addSubview(closeButton_);
    bottom->addSubview(okButton_);

    // The title, centred with its help button, never wider than W - 214.
    const std::string title = SPXLocalizedString(titleKeyForMode(mode_));
    // The text is measured with the skin's font when there is one, and with a bold 15-point system
    // font otherwise, so that the width below can follow the skin.
    const auto skinFont = SPXSkinManager::getFontWithSkinModel(SPXSkinModel::skinModelWithFontKey(24));
    const auto titleFont = skinFont ? skinFont : platform::graphics::Font::boldSystemFontOfSize(15);
    const float textWidth = NSStringSPXAdditions::compatibleSizeWithFont(title, titleFont).width;
    // The title and help button form one centred group; its extra 21 points are a 3-point gap and
    // the 18-point button. On a 320-point screen the cap is 106, the group is 127 wide and starts
    // at 96.5, clear of Close, which ends at 90. It ends at 223.5, before Done at 230. Longer
    // titles shrink to fit, down to half size.
    const float titleWidth = std::min(std::ceil(textWidth), W - 214);
    auto titleLabel = makeLabel(Rect{(W - (titleWidth + 21)) / 2, kMenuTop, titleWidth, 53}, title, 15);
    UIViewSkin::applySkin(titleLabel, SPXSkinModel::skinModelWithFontKey(24)->color(57));
    titleLabel->setTextAlignment(platform::ui::TextAlignment::Center);
    titleLabel->setAdjustsFontSizeToFitWidth(true);
    titleLabel->setMinimumScaleFactor(0.5f);
    bottom->addSubview(titleLabel);
    // The label was made with the page's y, but its parent is the bar, so its y there has to be 0.
    titleLabel->setFrame(Rect{(W - (titleWidth + 21)) / 2, 0, titleWidth, 53});
    // Placed from the title's final frame, so this has to follow the setFrame above.
    helpButton_ = makeButton("", Rect{titleLabel->frame().maxX() + 3, 16, 18, 20}, "showHelpAnimationPopup:",
                             [](auto& self) { self.showHelpAnimationPopup(true); });
    helpButton_->setTag(9984);
    SPXSkinManager::setBeautyEditButtonQuestion(helpButton_);
    bottom->addSubview(helpButton_);

    // Captions; without the strength slider the size row moves down by 23 points.
    auto sizeCaption = makeLabel(Rect{16, showStrength_ ? 25.0f : 48.0f, 70, 12}, SPXLocalizedString("beauty_touch_size"), 11);
    SPXSkinManager::setBeautyEditLabel(sizeCaption);
    view()->addSubview(sizeCaption);
    if (showStrength_) {
        auto strengthCaption = makeLabel(Rect{16, 68, 70, 12}, SPXLocalizedString("beauty_touch_strength"), 11);
        SPXSkinManager::setBeautyEditLabel(strengthCaption);
        view()->addSubview(strengthCaption);
    }

    // The same 23-point shift as the caption's: 42 instead of 19 when there is no strength row.
    const float T = showStrength_ ? 19 : 42;
    // The same 95 is subtracted in rangeForTrackX_screenWidth; changing one without the other
    // would make touches pick steps that don't match the circles.
    const float L = W - 95;
    auto track = std::make_shared<ImageView>(Rect{kTrackX, T, L, 22});
    SPXSkinManager::setBeautyEditSliderImageArea(track);
    view()->addSubview(track);
    for (int k = 0; k < 5; ++k) {
        // Five circles of 21 points take 105, and the rest of the track is split into four gaps.
        // For W = 320, L is 225, a gap is 30 and the circles start at 79, 130, 181, 232 and 283;
        // the last ends at 304, the track's right end.
        auto circle = std::make_shared<ImageView>(Rect{kTrackX + k * ((L - 105) * 0.25f + 21), T + 0.67f, 21, 22});
        SPXSkinManager::setBeautyEditSliderThumbArea_withThumbType(circle, k);
        circle->setUserInteractionEnabled(false);
        view()->addSubview(circle);
        circles_[k] = circle;
    }
    // The size selector answers from the first touch on: a pan and an immediate press.
    rangeGestureView_ = std::make_shared<View>(Rect{kTrackX, T, L, 22});
    // This view has the track's frame, so an x inside it is also an x in the track, as the step
    // calculation expects. It is added after the circles and so lies above them.
    rangeGestureView_->setBackgroundColor(std::nullopt);
    auto onGesture = [weak](platform::ui::GestureRecognizer& recognizer) {
        if (auto self = weak.lock()) self->handleApplyRangeGesture(recognizer);
    };
    auto pan = std::make_shared<platform::ui::PanGestureRecognizer>(weak, "handleApplyRangeGesture:", onGesture);
    pan->setMaximumNumberOfTouches(1);
    auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>(weak, "handleApplyRangeGesture:", onGesture);
    press->setMinimumPressDuration(0);
    rangeGestureView_->addGestureRecognizer(pan);
    rangeGestureView_->addGestureRecognizer(press);
    view()->addSubview(rangeGestureView_);
    // Shows the step set by the opener, or step 3 by default, before any touch.
    showRangeCircle();

    if (showStrength_) {
        slider_ = SPXPinSlider::create(Rect{81, 60, W - 92, 27});
        slider_->setSliderStyle(1);
        slider_->setMinimumValue(0);
        slider_->setMaximumValue(100);
        slider_->setExclusiveTouch(true);
        slider_->setValue(static_cast<float>(strength_));
        const std::string titleText = title;
        // Captures a copy of the title and not the controller, so the slider's block needs no
        // lifetime check. Rounding matches changeApplyStrength: 29.6 reads as 30% and is reported
        // as 30.
        slider_->setDataSourceBlock([titleText](float value) {
            return titleText + " " + std::to_string(std::lround(value)) + "%";
        });
        slider_->addTarget_action_forControlEvents(
            weak, "changeApplyStrength:", [weak](platform::ui::Control&, platform::ui::Event*) {
                if (auto self = weak.lock()) self->changeApplyStrength(true);
            },
            platform::ui::kControlEventValueChanged);
        slider_->setDelegate(std::weak_ptr<SPXPinSliderDelegate>(selfPtr()));
        SPXSkinManager::setBeautyEditSliderImageStrength(slider_);
        SPXSkinManager::setBeautyEditSliderThumbStrength(slider_);
        view()->addSubview(slider_);
    }
}

// The address check ignores end-of-tracking calls from a slider other than this page's own.
void SPXBeautyTouchApplyDetailViewController::valueTrackingSlider_didEndTracking(SPXPinSlider& slider, bool ended) {
    if (ended && &slider == slider_.get())
        TapsyTracker::didClickWithAreaId_action(clickAreaForMode(mode_), "strengthslider");
}

// Steps count from 1 and the array from 0. Circles not created yet are skipped, so this may run
// before the view loads; a range outside 1..5 hides all five.
void SPXBeautyTouchApplyDetailViewController::showRangeCircle() {
    for (unsigned k = 1; k <= 5; ++k)
        if (circles_[k - 1]) circles_[k - 1]->setHidden(k != range_);
}

void SPXBeautyTouchApplyDetailViewController::handleApplyRangeGesture(platform::ui::GestureRecognizer& recognizer) {
    using State = platform::ui::GestureRecognizerState;
    const State state = recognizer.state();
    // Cancelled and failed gestures are dropped: the last chosen step stays, and no click is
    // counted for them.
    if (state != State::Began && state != State::Changed && state != State::Ended) return;
    selectRangeAtTrackX(recognizer.locationInView(rangeGestureView_.get()).x, state == State::Ended);
}

// The order matters: the step first, since the preset depends on it, then the slider, since
// changeApplyStrength reads the strength back from there. In mode 0, step 4 moves the slider to 40
// and reports range 4 with strength 40. A strength the user had set by hand is replaced by the
// preset.
void SPXBeautyTouchApplyDetailViewController::selectRangeAtTrackX(float x, bool ended) {
    const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // Outside the slots the previous step is kept, so a finger dragged past the end of the track
    // does not clear the selection. The preset and the report below still happen.
    if (const unsigned step = rangeForTrackX_screenWidth(x, W); step != 0) range_ = step;
    showRangeCircle();
    // The mode check keeps the -1 of an unknown tool from reaching the slider.
    if (slider_ && validMode(mode_)) slider_->setValue_animated(static_cast<float>(strengthPresetForMode_range(mode_, range_)), true);
    // Passing false skips the touch-phase test, which concerns the slider's own thumb; a size
    // change has to be reported at once.
    changeApplyStrength(false);
    // Counted at the end of the gesture, so a drag over several steps is one click, not one for
    // each move.
    if (ended) TapsyTracker::didClickWithAreaId_action(clickAreaForMode(mode_), "areaslider");
}

void SPXBeautyTouchApplyDetailViewController::changeApplyStrength(bool fromSlider) {
    // While the finger rests on the thumb (touch phase 0) nothing is reported yet.
    if (fromSlider && slider_ && slider_->touchPhase() == 0) return;
    // Rounded to a whole number before it is stored and reported. Without a slider the strength
    // becomes 0, whatever the opener had set.
    strength_ = slider_ ? static_cast<int>(std::lround(slider_->value())) : 0;
    if (auto delegate = delegate_.lock())
        delegate->beautyTouchApplyDetailViewController_didValueChangedRange_strength(*this, range_,
                                                                                    static_cast<float>(strength_));
}

// Opens the popup in a fixed order: the delegate is told, the canvas stops taking gestures, then
// the views are built and the growth starts. The background pointer stays set until the shrink has
// finished, so a call during either animation returns at the first line.
void SPXBeautyTouchApplyDetailViewController::showHelpAnimationPopup(bool fromHelpButton) {
    if (helpPopupBgView_) return;
    if (fromHelpButton) TapsyTracker::didClickWithAreaId_action(clickAreaForMode(mode_), "helpbutton");
    if (auto delegate = delegate_.lock()) delegate->beautyTouchApplyDetailViewControllerWillShowAnimation(*this);
    // Undone in tapHelpOkButton; another way of closing the popup would have to switch the
    // gestures back on too.
    if (auto canvas = touchCanvas_.lock()) canvas->setIsGesturesEnabled(false);
    helpPopupClosing_ = false;
    auto host = popupHost_.lock();
    // Falls back from the given host to the page's superview, then to the page itself, which is
    // just 160 points high.
    if (!host) host = view()->superview() ? view()->superview() : view();
    const auto bounds = host->bounds();
    // Covers the whole host and takes its touches, so what lies below the popup can't be used
    // while it is open.
    helpPopupBgView_ = std::make_shared<View>(bounds);
    helpPopupBgView_->setUserInteractionEnabled(true);
    helpPopupBgView_->setBackgroundColor(Color::rgb(0, 0, 0, 0.5f));
    host->addSubview(helpPopupBgView_);

    // The popup: the tool's picture area, its name, its help text and OK.
    const std::string text = SPXLocalizedString(helpTextKeyForMode(mode_));
    const auto skinTextFont = SPXSkinManager::getFontWithSkinModel(SPXSkinModel::skinModelWithFontKey(11));
    const auto textFont = skinTextFont ? skinTextFont : platform::graphics::Font::systemFontOfSize(12);
    // Measured at 191 points, the width of the help label below, so the wrapped lines match.
    // Rounding up keeps a fraction of a point from cutting off the last line.
    const float textHeight = std::ceil(
        NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(text, textFont, {191, 1000}).height);
    // From the top: 247 points above the text, the text, an 11-point gap, the 44-point OK button
    // and a 22-point margin. A 40-point text gives 364, with OK from 298 to 342. The button's y of
    // textHeight + 258 is 247 + 11, so these numbers change together.
    const float H = textHeight + 247 + 11 + 44 + 22;
    auto popup = std::make_shared<ImageView>(
        Rect{bounds.size.width / 2 - 109, bounds.size.height / 2 - H / 2, 219, H});
    popup->setTag(9988);
    popup->setUserInteractionEnabled(true);
    SPXSkinManager::setBeautyEditPopupBackground(popup);
    // The tool's frame animation: each frame repeated for its count of tenths of a second.
    {
        // In each entry, repeats holds one count per frame, and the counts add up to ten times the
        // duration. The eye sequence has 12 counts with a sum of 23 for 2.3 seconds. Adding or
        // holding a frame means changing all the affected numbers.
        struct Sequence {
            const char* format;
            std::uint64_t frames;
            float duration;
            std::vector<std::uint64_t> repeats;
        };
        static const Sequence sequences[6] = {
            {"beauty/beauty_info_animation_silm_%lu.png", 14, 2.8f, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 15}},
            {"beauty/beauty_info_animation_eye_%lu.png", 12, 2.3f, {2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 5}},
            {"beauty/beauty_info_animation_volume_%lu.png", 12, 2.5f, {5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 10}},
            {"beauty/beauty_info_animation_nose_%lu.png", 11, 3.0f, {5, 2, 2, 2, 2, 2, 2, 1, 1, 1, 10}},
            {"beauty/beauty_info_animation_cover_%lu.png", 12, 2.5f, {5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 10}},
            {"beauty/beauty_info_animation_dark_%lu.png", 12, 3.2f, {2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 20}},
        };
        animationImageView_ = std::make_shared<ImageView>(Rect{17, 7, 185, 212});
        // An unknown mode gets an empty picture area instead of a read past the six sequences.
        if (validMode(mode_)) {
            const Sequence& seq = sequences[mode_];
            UIImageViewSPXAdditions::setAnimationImagesWithNameFormat_indexStart_indexEnd_duration_timeline_timelineLength(
                *animationImageView_, seq.format, 1, seq.frames, seq.duration, seq.repeats, seq.repeats.size());
        }
        popup->addSubview(animationImageView_);
    }
    auto title = makeLabel(Rect{5, 222, 209, 16}, SPXLocalizedString(titleKeyForMode(mode_)), 14);
    title->setTextAlignment(platform::ui::TextAlignment::Center);
    title->setAdjustsFontSizeToFitWidth(true);
    title->setMinimumScaleFactor(0.625f);
    UIViewSkin::applySkin(title, SPXSkinModel::skinModelWithFontKey(23)->color(57));
    popup->addSubview(title);
    auto help = makeLabel(Rect{14, 247, 191, textHeight}, text, 12);
    // Zero lifts makeLabel's one-line limit, which the measured multi-line height depends on.
    help->setNumberOfLines(0);
    help->setTextAlignment(platform::ui::TextAlignment::Center);
    help->setAlpha(0.7f);
    UIViewSkin::applySkin(help, SPXSkinModel::skinModelWithFontKey(11)->color(57));
    popup->addSubview(help);
    std::weak_ptr<SPXBeautyTouchApplyDetailViewController> weak = selfPtr();
    auto ok = Button::buttonWithType(platform::ui::ButtonType::Custom);
    ok->setFrame(Rect{57, textHeight + 258, 104, 44});
    ok->setTitle_forState(SPXLocalizedString("OK"), platform::ui::kControlStateNormal);
    ok->setExclusiveTouch(true);
    // Both states use the same image and differ in its alpha, so the button dims to half while
    // pressed.
    for (auto [alpha, state] : {std::pair{1.0f, platform::ui::kControlStateNormal},
                                std::pair{0.5f, platform::ui::kControlStateHighlighted}}) {
        UIViewSkin::applySkin(ok, SPXSkinModel::skinModelWithImageName(std::string("camera_album_btn"))
                                      ->color(10)
                                      ->alpha(alpha)
                                      ->capInsets(platform::graphics::EdgeInsets{15, 5, 15, 5})
                                      ->destination(SPXSkinImageDestinationBackground)
                                      ->state(state));
        UIViewSkin::applySkin(ok, SPXSkinModel::skinModelWithFontKey(17)->color(30)->state(state));
    }
    ok->addTarget_action_forControlEvents(
        weak, "tapHelpOkButton:", [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->tapHelpOkButton();
        },
        platform::ui::kControlEventTouchUpInside);
    popup->addSubview(ok);
    helpPopupBgView_->addSubview(popup);

    // The growth: a snapshot of the popup from the help button's frame to the popup's; then the
    // popup itself shows and its pictures start moving.
    auto snapshot = std::make_shared<ImageView>(helpButtonFrameInView(*host));
    snapshot->setTag(kHelpPopupSnapshotTag);
    // Taken before the popup is hidden on the next line; tapHelpOkButton likewise shows the popup
    // again before it takes its own picture.
    snapshot->setImage(UIImageSPXAdditions::imageFromView(popup));
    popup->setHidden(true);
    helpPopupBgView_->addSubview(snapshot);
    const Rect target = popup->frame();
    // Lets the completion recognise its own popup by comparing this pointer with the member.
    auto background = helpPopupBgView_;
    View::animateWithDuration_delay_options_animations_completion(
        kHelpPopupAnimationSeconds, 0, platform::ui::kViewAnimationOptionLayoutSubviews,
        [snapshot, target] { snapshot->setFrame(target); },
        [weak, background, popup, snapshot](bool) {
            auto self = weak.lock();
            // Closed (or replaced) while growing: the shrink owns the snapshot now.
            if (!self || self->helpPopupBgView_ != background || self->helpPopupClosing_) return;
            popup->setHidden(false);
            snapshot->setHidden(true);
            // The pictures start after the growth, so the sequence begins when the real popup is
            // visible and not behind its snapshot.
            if (self->animationImageView_) self->animationImageView_->startAnimating();
        });
}

// Without a placed help button, for example before the view has loaded, it gives an empty
// rectangle in the middle: (160, 240, 0, 0) for a 320 by 480 host. The popup then grows from that
// point.
Rect SPXBeautyTouchApplyDetailViewController::helpButtonFrameInView(const View& host) const {
    if (!helpButton_ || !helpButton_->superview()) {
        const Rect b = host.bounds();
        return Rect{b.size.width / 2, b.size.height / 2, 0, 0};
    }
    return helpButton_->convertRect_toView(helpButton_->bounds(), &host);
}

// Starts the shrink; the state is cleared in its completion, not here. A second tap during the
// shrink, or a call with no popup open, does nothing.
void SPXBeautyTouchApplyDetailViewController::tapHelpOkButton() {
    if (!helpPopupBgView_ || helpPopupClosing_) return;
    // Set before the views are touched, so a growth completion that arrives later leaves the popup
    // hidden and its pictures stopped.
    helpPopupClosing_ = true;
    // The photo takes touches again at once; the closing popup lets them through.
    if (auto canvas = touchCanvas_.lock()) canvas->setIsGesturesEnabled(true);
    auto background = helpPopupBgView_;
    background->setUserInteractionEnabled(false);
    if (animationImageView_) {
        // The frame shown when stopped stays as the still picture.
        const auto shown = animationImageView_->displayedImage();
        animationImageView_->stopAnimating();
        // The image was read before stopping, so the snapshot taken below shows the frame the user
        // last saw.
        if (shown) animationImageView_->setImage(shown);
        // Drops just the member, so animationImageView() is null during the shrink; the view
        // itself stays in the popup as its subview.
        animationImageView_.reset();
    }
    auto popup = background->viewWithTag(9988);
    auto snapshot = background->viewWithTag(kHelpPopupSnapshotTag);
    auto image = std::dynamic_pointer_cast<ImageView>(snapshot);
    // If either view is missing, the new picture is skipped, but the background still goes through
    // the timed removal below.
    if (popup && image) {
        // The snapshot again from the popup as it stands, shrinking back to the help button.
        popup->setHidden(false);
        image->setImage(UIImageSPXAdditions::imageFromView(popup));
        popup->setHidden(true);
        image->setHidden(false);
    }
    auto host = background->superview();
    // The button's frame is worked out afresh, so the shrink ends where the button is now even if
    // the layout changed while the popup was open.
    const Rect back = host ? helpButtonFrameInView(*host) : Rect{};
    std::weak_ptr<SPXBeautyTouchApplyDetailViewController> weak = selfPtr();
    View::animateWithDuration_delay_options_animations_completion(
        kHelpPopupAnimationSeconds, 0, platform::ui::kViewAnimationOptionLayoutSubviews,
        [snapshot, back] {
            if (snapshot) snapshot->setFrame(back);
        },
        [weak, background](bool) {
            // The popup goes even when the page went first.
            background->setHidden(true);
            background->removeFromSuperview();
            auto self = weak.lock();
            // The background is already gone at this point; what follows is the page's own state,
            // which is left alone if the page has died or holds another popup.
            if (!self || self->helpPopupBgView_ != background) return;
            // Cleared before the delegate is told, so that isHelpPopupShown() is false during its
            // callback and a new popup can be opened from there.
            self->helpPopupBgView_.reset();
            self->helpPopupClosing_ = false;
            if (auto delegate = self->delegate_.lock())
                delegate->beautyTouchApplyDetailViewControllerDidRemoveAnimation(*self);
        });
}
