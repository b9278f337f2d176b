/*
 * Runs the screen where a stamp's text is typed, sized and dated before a font is chosen for it.
 * An edit passes textView_shouldChangeTextInRange_replacementText first and textViewDidChange
 * afterwards, with pendingDeletion_ carrying the verdict between them. The keyboard and the date
 * panel share the place under the menu bar; isKeyboardShow_, isDateMenuMode_ and
 * currentKeyboardHeight_ settle which of them holds it and where the bar stands. The OK button
 * wraps the text into fixed lines, waits for the installed fonts if they are still being read, and
 * pushes the font picker, whose choice becomes a stamp maker for the delegate.
 */
#include "decorations/text/SPXTextInputViewController.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <vector>

#include "catalogue/SPXPostTextHistory.h"
#include "decorations/text/SPXSkinManager+Text.h"
#include "decorations/text/SPXTextStampMaker.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/Timer.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXBaseNavigationController.h"

using platform::foundation::TextRange;
using platform::graphics::Rect;
using platform::ui::Button;

namespace {

// Enters both the bar's position and the field's height, so the two keep meeting at the same edge
// when it changes.
constexpr float kBarHeight = 39;
constexpr float kNavigationHeight = 44;
// The keyboard's height assumed when the Date button is used before any keyboard appeared.
constexpr float kKeyboardHeight = 216;

// The height of a keyboard notification's end frame; 0 when it has none.
float keyboardHeightOf(const platform::foundation::Notification& notification) {
    const auto frame =
        platform::ui::Keyboard::rectFromUserInfo(notification.userInfo, platform::ui::kUIKeyboardFrameEndUserInfoKey);
    return frame ? static_cast<float>(frame->size.height) : 0.0f;
}

// Runs a change over 0.25 s with the application's touches suspended until it ends.
void animateSuspendingTouches(double duration, std::function<void()> change) {
    platform::ui::Application::sharedApplication().beginIgnoringInteractionEvents();
    // The completion ignores its flag, so touches come back even when the animation is cut short.
    platform::ui::View::animateWithDuration_animations_completion(duration, std::move(change), [](bool) {
        platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
    });
}

// The text with the UTF-16 range replaced.
std::string replacing(const std::string& text, TextRange range, const std::string& replacement) {
    std::u16string units = platform::foundation::utf16FromUTF8(text);
    // Start and length are clamped to the text: for 5 units and the range {4, 3}, from is 4 and
    // length is 1. Working in UTF-16 matches the unit of the field's selection ranges.
    const std::size_t from = std::min(range.location, units.size());
    const std::size_t length = std::min(range.length, units.size() - from);
    units.replace(from, length, platform::foundation::utf16FromUTF8(replacement));
    return platform::foundation::utf8FromUTF16(units);
}

float textWidth(const std::string& text) {
    platform::graphics::TextAttributes attributes;
    // The size must stay equal to the font of the Date and History labels, whose widths are taken
    // from this measurement. Rounding up keeps a fraction of a point from truncating the title.
    attributes.font = platform::graphics::Font::systemFontOfSize(13);
    return std::ceil(platform::graphics::StringDrawing::sizeWithAttributes(text, attributes).width);
}

std::string lowercased(std::string text) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 127 have where char is signed.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

enum class DateGroup { Korean, Kanji, Common };

// The format of a group's kind; years are calendar years ("yyyy"), never week-based.
std::string dateFormat(DateGroup group, int kind) {
    // In the Korean and Kanji groups kind 1 is month and day, and other kinds add the year. In the
    // Common group kind is a position in the table below.
    switch (group) {
    case DateGroup::Korean:
        return kind == 1 ? "MMMM dd일" : "yyyy년 MMMM dd일";
    case DateGroup::Kanji:
        return kind == 1 ? "MMMM dd日" : "yyyy年 MMMM dd日";
    case DateGroup::Common:
        break;
    }
    // The order of this table is the order of the buttons in the date menu, so moving an entry
    // changes what a button inserts. "M/d" stands in it twice, at 5 and 11.
    static const char* const kCommon[] = {"yyyy/M/d", "yyyy M d", "M/d/yyyy", "MMMM d, yyyy", "MMM. d, yyyy",
                                          "M/d",      "MMMM d",   "MMM. d",   "d/M/yyyy",     "d MMMM, yyyy",
                                          "d MMM. yyyy", "M/d",   "d MMMM",   "d MMM."};
    // The bound 14 is the length of the table and has to change with it; a kind outside it falls
    // back to the first format.
    return kind >= 0 && kind < 14 ? kCommon[kind] : "yyyy/M/d";
}

}  // namespace

std::shared_ptr<SPXTextInputViewController> SPXTextInputViewController::create() {
    return std::make_shared<SPXTextInputViewController>();
}

void SPXTextInputViewController::loadView() {
    // The view starts with the full portrait bounds, which is why viewDidLoad takes the navigation
    // bar's height off when it places the field and the bar.
    setView(std::make_shared<platform::ui::View>(SPXUtility::screenBoundsFixedToPortraitOrientation()));
}

void SPXTextInputViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    // The fonts Next lists are read while the text is typed.
    SPXPostTextTableViewController::prepareInstalledFonts();
    auto self = std::static_pointer_cast<SPXTextInputViewController>(shared_from_this());
    // The handlers stored in the buttons, recognizers and notification centre hold this weak
    // reference. A strong one would let the screen's own subviews keep it alive after it is
    // closed.
    std::weak_ptr<SPXTextInputViewController> weak = self;
    view()->setBackgroundColor(platform::graphics::Color::whiteColor());
    if (auto navigation = navigationController()) SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());

    auto& item = *navigationItem();
    auto title = std::make_shared<platform::ui::Label>(Rect(0, 0, 120, 32));
    title->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
    title->setText(SPXLocalizedString("Text"));
    SPXSkinManager::setCommonNavigationTitleLabel(title);
    item.setTitleView(title);
    UINavigationItemSPXAdditions::addLeftCloseXButtonWithTarget_action(
        item, weak, "tapCancelButton", [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto screen = weak.lock()) screen->tapCancelButton();
        });
    okButton_ = UINavigationItemSPXAdditions::addRightNextButtonWithTarget_action(
        item, weak, "tapOkButton", [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto screen = weak.lock()) screen->tapOkButton();
        });
    okButton_->setTag(kOkButtonTag);
    // Disabled because the field starts empty; updateOkButton enables it once the text holds more
    // than whitespace.
    okButton_->setEnabled(false);

    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    const float width = screen.width();
    textViewWidth_ = width;
    textViewPosition_ = platform::graphics::Point(0, 0);
    // Until a keyboard shows, the field reaches down to the bar at the bottom.
    const float fieldHeight = screen.height() - kNavigationHeight - kBarHeight;
    textView_ = std::make_shared<SPXTextInputView>(Rect(textViewPosition_.x, textViewPosition_.y, width, fieldHeight));
    textView_->setDelegate(std::weak_ptr<platform::ui::TextViewDelegate>(self));
    textView_->setTextColor(platform::graphics::Color::rgbHex(0x333333));
    view()->addSubview(textView_);

    // The bar under the field: Date, minus and plus for the size, and History.
    const float barY = view()->bounds().origin.y + view()->bounds().size.height - kNavigationHeight - kBarHeight;
    // On a screen 568 points high the field's height and the bar's top both come to 568 - 44 - 39
    // = 485, so the field ends where the bar begins.
    auto bar = std::make_shared<platform::ui::View>(Rect(0, barY, width, kBarHeight));
    bar->setBackgroundColor(SPXSkinManager::colorFromColorKey(31));
    menuBar_ = bar;
    view()->addSubview(bar);
    // Two hairlines 0.5 thick close the bar at its top and bottom; 38.5 is kBarHeight less the
    // thickness and must follow it.
    for (float y : {0.0f, 38.5f}) {
        auto line = std::make_shared<platform::ui::View>(Rect(0, y, width, 0.5f));
        line->setBackgroundColor(SPXSkinManager::colorFromColorKey(40));
        bar->addSubview(line);
    }
    const std::string dateTitle = SPXLocalizedString("Date");
    const float dateWidth = textWidth(dateTitle);
    dateButton_ = Button::buttonWithType(platform::ui::ButtonType::Custom);
    // The label starts at 24 inside the button, so a width of dateWidth + 31 leaves 7 points after
    // the title.
    dateButton_->setFrame(Rect(15, 5, dateWidth + 31, 29));
    dateButton_->setTag(kDateButtonTag);
    dateButton_->setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Left);
    SPXSkinManager::setEditTextInputMenuBarDateButton(dateButton_);
    dateButton_->addTarget_action_forControlEvents(
        weak, "tapDateMenuButton:",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto screen = weak.lock()) screen->tapDateMenuButton();
        },
        platform::ui::kControlEventTouchUpInside);
    auto dateLabel = std::make_shared<platform::ui::Label>(Rect(24, 1, dateWidth, 29));
    dateLabel->setTag(66);
    dateLabel->setText(dateTitle);
    dateLabel->setFont(platform::graphics::Font::systemFontOfSize(13));
    dateLabel->setTextColor(SPXSkinManager::colorFromColorKey(57));
    dateButton_->addSubview(dateLabel);
    bar->addSubview(dateButton_);
    const Rect dateFrame = dateButton_->frame();
    // The rest of the row is laid out from here. With a title 30 wide the button spans 15 to 76,
    // so the divider is centred on 83, and midY is 5 + 14.5 = 19.5.
    const float dividerX = dateFrame.origin.x + dateFrame.size.width + 7;
    const float midY = dateFrame.origin.y + dateFrame.size.height / 2;
    auto divider = std::make_shared<platform::ui::View>(Rect(dividerX - 0.25f, midY - 10, 0.5f, 20));
    divider->setBackgroundColor(SPXSkinManager::colorFromColorKey(41));
    bar->addSubview(divider);

    // Builds one size button with two ways to use it: a tap makes one step, and holding it repeats
    // the step. The tag tells tapFontSizeButton the direction, so both handlers capture it by
    // value; the lambda's other captures are references valid only during viewDidLoad.
    auto sizeButton = [&](std::int64_t tag, float x, void (*skin)(const std::shared_ptr<Button>&)) {
        auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
        button->setFrame(Rect(x, midY - 14.5f, 29, 29));
        button->setTag(tag);
        skin(button);
        button->addTarget_action_forControlEvents(
            weak, "tapFontSizeButton:",
            [weak, tag](platform::ui::Control&, platform::ui::Event*) {
                if (auto screen = weak.lock()) screen->tapFontSizeButton(tag);
            },
            platform::ui::kControlEventTouchUpInside);
        auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>();
        press->setMinimumPressDuration(0.5);
        press->addTarget_action(weak, "handleContinuousSizeAdjust:", [weak](platform::ui::GestureRecognizer& recognizer) {
            if (auto screen = weak.lock()) screen->handleContinuousSizeAdjust(recognizer);
        });
        button->addGestureRecognizer(press);
        bar->addSubview(button);
        return button;
    };
    // Minus starts 10 points after the divider, plus 14 points after the end of minus. With
    // dividerX at 83 that puts them at 93.25 and 136.25.
    minusButton_ = sizeButton(kMinusButtonTag, dividerX + 0.25f + 10, SPXSkinManager::setEditTextInputMenuBarMinusButton);
    plusButton_ = sizeButton(kPlusButtonTag, dividerX + 0.25f + 10 + 29 + 14, SPXSkinManager::setEditTextInputMenuBarPlusButton);

    const std::string historyTitle = SPXLocalizedString("History");
    const float historyWidth = textWidth(historyTitle);
    historyButton_ = Button::buttonWithType(platform::ui::ButtonType::Custom);
    // Laid out from the right edge, leaving a margin of 7. The label starts at 34, so a width of
    // historyWidth + 41 again leaves 7 points after the title.
    historyButton_->setFrame(Rect(width - (historyWidth + 41) - 7, 5, historyWidth + 41, 29));
    historyButton_->setTag(kHistoryButtonTag);
    // Stays hidden until viewWillAppear finds a stamp in the history.
    historyButton_->setHidden(true);
    historyButton_->setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Left);
    SPXSkinManager::setEditTextInputMenuBarHistoryButton(historyButton_);
    historyButton_->addTarget_action_forControlEvents(
        weak, "tapHistoryButton",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto screen = weak.lock()) screen->tapHistoryButton();
        },
        platform::ui::kControlEventTouchUpInside);
    auto historyLabel = std::make_shared<platform::ui::Label>(Rect(34, 0, historyWidth, 29));
    historyLabel->setTag(77);
    historyLabel->setText(historyTitle);
    historyLabel->setFont(platform::graphics::Font::systemFontOfSize(13));
    historyLabel->setTextColor(SPXSkinManager::colorFromColorKey(57));
    historyButton_->addSubview(historyLabel);
    bar->addSubview(historyButton_);
    setupDateMenuView();

    const auto stored = SPXSettings::getTextFontSize();
    // A stored size of 0 gives 24; other values are clamped, so a setting out of range cannot put
    // the size beyond what the buttons allow.
    fontSize_ = stored == 0 ? 24.0f : std::clamp(static_cast<float>(stored), kMinFontSize, kMaxFontSize);
    minusButton_->setEnabled(fontSize_ > kMinFontSize);
    plusButton_->setEnabled(fontSize_ < kMaxFontSize);
    // Has to follow the choice of fontSize_, since the field takes its font, and with it its line
    // counts, from that value.
    applyFont();

    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    using platform::foundation::Notification;
    // Registers a member function for a notification and keeps the returned observer in
    // observers_. The handler locks the weak reference first, so a notification that arrives after
    // the screen is gone does nothing.
    auto observe = [&](const char* name, void (SPXTextInputViewController::*handler)(const Notification&)) {
        observers_.push_back(center.addObserver(name, nullptr, [weak, handler](const Notification& note) {
            if (auto screen = weak.lock()) (screen.get()->*handler)(note);
        }));
    };
    observe(platform::ui::kUIKeyboardWillShowNotification, &SPXTextInputViewController::keyboardWillShow);
    observe(platform::ui::kUIKeyboardDidShowNotification, &SPXTextInputViewController::keyboardDidShow);
    observe(platform::ui::kUIKeyboardWillChangeFrameNotification, &SPXTextInputViewController::keyboardWillChangeFrame);
    observe(platform::ui::kUIKeyboardWillHideNotification, &SPXTextInputViewController::keyboardWillHide);
    observe(platform::ui::kUIKeyboardDidHideNotification, &SPXTextInputViewController::keyboardDidHide);
}

// ---- Keyboard and menu bar ----

void SPXTextInputViewController::keyboardWillShow(const platform::foundation::Notification& notification) {
    // The keyboard takes the place back from the date panel: the mode ends here and the Date
    // button, blocked while the panel was open, answers again. This is also what ends the mode
    // after the date picker is cancelled.
    isDateMenuMode_ = false;
    if (dateButton_) dateButton_->setUserInteractionEnabled(true);
    changeMenuPosition(keyboardHeightOf(notification));
}

void SPXTextInputViewController::keyboardDidShow(const platform::foundation::Notification&) {
    // The panel is closed without animation only now, when the keyboard already stands in its
    // place, so no gap shows while the keyboard slides in.
    showDateMenu_animated(false, false);
}

void SPXTextInputViewController::keyboardWillChangeFrame(const platform::foundation::Notification& notification) {
    // Height changes while the keyboard is up, such as a switch to a taller layout, move the bar
    // and resize the field through the same path as its first appearance.
    isKeyboardShow_ = true;
    changeMenuPosition(keyboardHeightOf(notification));
}

void SPXTextInputViewController::keyboardWillHide(const platform::foundation::Notification&) {
    // Cleared before the branch below. tapDateMenuButton sets isDateMenuMode_ before it gives up
    // the keyboard, which is how this handler tells a switch to the date panel from a plain close.
    isKeyboardShow_ = false;
    // The date panel takes the keyboard's place; otherwise the bar goes down to the bottom.
    if (isDateMenuMode_)
        showDateMenu_animated(true, false);
    else
        moveMenuPosition_animation(0, true);
}

void SPXTextInputViewController::keyboardDidHide(const platform::foundation::Notification&) {}

void SPXTextInputViewController::moveMenuPosition_animation(float keyboardHeight, bool animated) {
    if (!menuBar_ || !view()) return;
    Rect frame = menuBar_->frame();
    // In a view 504 points high with a keyboard of 216, the bar's top is 504 - 39 - 216 = 249, and
    // changeTextViewHeight gives the field the same 249. A height of 0 puts the bar at the view's
    // bottom.
    frame.origin.y = view()->bounds().size.height - kBarHeight - keyboardHeight;
    auto bar = menuBar_;
    if (animated)
        animateSuspendingTouches(0.25, [bar, frame] { bar->setFrame(frame); });
    else
        bar->setFrame(frame);
    changeTextViewHeight(keyboardHeight);
}

void SPXTextInputViewController::changeMenuPosition(float keyboardHeight) {
    // Remembered so that the date panel can open at the height of the last keyboard after that
    // keyboard is gone.
    currentKeyboardHeight_ = keyboardHeight;
    moveMenuPosition_animation(keyboardHeight, true);
    changeTextViewHeight(keyboardHeight);
}

void SPXTextInputViewController::changeTextViewHeight(float keyboardHeight) {
    if (!textView_ || !view()) return;
    // The field ends where the bar begins. Measured from the view rather than from the screen
    // less the navigation bar, so that a status bar above the navigation bar does not leave the
    // field's last lines (and the caret) under the bar.
    const Rect frame = textView_->frame();
    const float height = static_cast<float>(view()->bounds().size.height) - keyboardHeight - kBarHeight - textViewPosition_.y;
    // Never below 0, so a keyboard taller than the space left over cannot produce a negative
    // height.
    textView_->changeFrame(Rect(frame.origin.x, frame.origin.y, textViewWidth_, std::max(0.0f, height)));
}

// Scrolls the field down just far enough to show the caret's line, and never up. It works from the
// field member and does not use its argument.
void SPXTextInputViewController::checkTextViewScrollPosition(platform::ui::TextView&) {
    if (!textView_) return;
    const auto offset = textView_->contentOffset();
    const auto inset = textView_->contentInset();
    const float visibleBottom = static_cast<float>(offset.y + textView_->bounds().size.height - inset.bottom - inset.top);
    const float overflow = textView_->caretBottom() - visibleBottom;
    if (overflow <= 0) return;
    // The 7 points leave some space under the caret. With offset 0, a visible height of 249 and
    // the caret's bottom at 270, the overflow is 21 and the new offset 28.
    const float y = static_cast<float>(offset.y) + overflow + 7;
    // Rejects NaN and infinity, which bad geometry could otherwise pass on to the content offset;
    // zero is rejected as well.
    if (!std::isnormal(y)) return;
    auto field = textView_;
    platform::ui::View::animateWithDuration_animations(0.2, [field, offset, y] {
        field->setContentOffset(platform::graphics::Point(offset.x, y));
    });
}

void SPXTextInputViewController::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    // Checked at each appearance, because the history can be emptied or filled while another
    // screen is in front.
    if (historyButton_) historyButton_->setHidden(SPXPostTextHistory::sharedHistory()->stampList().empty());
}

void SPXTextInputViewController::viewDidAppear(bool animated) {
    // The field stays without the keyboard while the date panel is open, since taking it would
    // close the panel the user left open.
    SPXBaseViewController::viewDidAppear(animated);
    // Typing starts at once: the field takes the keyboard when the screen is shown.
    if (textView_ && !isDateMenuMode_) textView_->becomeFirstResponder();
}

// ---- Dates ----

std::string SPXTextInputViewController::getDateStringFromButtonIndex_languageCode_date(int index,
                                                                                     const std::string& languageCode,
                                                                                     platform::foundation::Date date) {
    // Lowercased so that a code written "zh-Hans" matches the comparisons below.
    const std::string code = lowercased(languageCode);
    DateGroup group = DateGroup::Common;
    int kind = index;
    // The user's own script comes first, then the 14 common formats, then the other script. With
    // "ko", index 1 is Korean kind 1, index 3 is common kind 1 ("yyyy M d") and index 17 is Kanji
    // kind 1 ("MMMM dd日").
    if (code == "ko") {
        if (index < 2) group = DateGroup::Korean;
        else if (index < 16) group = DateGroup::Common, kind = index - 2;
        else group = DateGroup::Kanji, kind = index - 16;
    } else if (code == "ja" || code == "zh-hans" || code == "zh-hant") {
        if (index < 2) group = DateGroup::Kanji;
        else if (index < 16) group = DateGroup::Common, kind = index - 2;
        else group = DateGroup::Korean, kind = index - 16;
    } else {
        // Other languages start with the common formats: index 13 is "d MMM.", 14 and 15 are the
        // Kanji forms, and from 16 on come the Korean ones.
        if (index < 14) group = DateGroup::Common;
        else if (index < 16) group = DateGroup::Kanji, kind = index - 14;
        else group = DateGroup::Korean, kind = index - 16;
    }
    // The language follows the format and not the user's setting, so month names in the common
    // formats are English even in a Korean interface.
    const char* language = group == DateGroup::Korean ? "ko" : group == DateGroup::Kanji ? "ja" : "en";
    const auto region = platform::foundation::Locale::currentLocale().countryCode();
    platform::foundation::DateFormatter formatter;
    // Fixed to the Gregorian calendar; a device set to another calendar, such as the Buddhist one,
    // would otherwise print a different year.
    formatter.setCalendarIdentifier("gregorian");
    // Only the region comes from the device: a common format on a device set to France uses
    // "en-FR". Without a region the language stands alone.
    formatter.setLocale(platform::foundation::Locale(region ? std::string(language) + "-" + *region : std::string(language)));
    formatter.setDateFormat(dateFormat(group, kind));
    return formatter.stringFromDate(date);
}

void SPXTextInputViewController::setupDateMenuView() {
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().width();
    // Created closed, at the view's bottom with height 0. showDateMenu_animated later gives the
    // panel and its scroll view their open frames.
    dateMenuView_ = std::make_shared<platform::ui::View>(Rect(0, view()->bounds().size.height, width, 0));
    dateMenuView_->setClipsToBounds(true);
    dateMenuView_->setHidden(true);
    auto arrow = std::make_shared<platform::ui::ImageView>(Rect(35, 0, 13, 8));
    SPXSkinManager::setEditTextInputDateMenuArrow(arrow);
    dateMenuView_->addSubview(arrow);
    auto scroll = std::make_shared<platform::ui::ScrollView>(Rect(0, 8, width, 0));
    // showDateMenu_animated finds the scroll view by this tag in order to resize it.
    scroll->setTag(11);
    scroll->setClipsToBounds(true);
    // Nine rows of 66 points. The height is a fixed number, so it has to change along with the
    // number of formats.
    scroll->setContentSize(platform::graphics::Size(width, 594));
    scroll->setBackgroundColor(SPXSkinManager::colorFromColorKey(31));
    dateMenuView_->addSubview(scroll);
    std::weak_ptr<SPXTextInputViewController> weak = std::static_pointer_cast<SPXTextInputViewController>(shared_from_this());
    for (int i = 0; i < kDateFormatCount; ++i) {
        auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
        // Two columns filled row by row: button 5 is odd and goes to the right half, at y = 66 x
        // (5 / 2) = 132 in whole-number division. Titles are missing here because they depend on
        // the day and are set by updateDateButtons.
        button->setFrame(Rect(i % 2 == 0 ? 0 : width / 2, 66.0f * (i / 2), width / 2, 66));
        const std::int64_t tag = kDateFormatTagBase + i;
        button->setTag(tag);
        button->setTitleColor_forState(SPXSkinManager::colorFromColorKey(57), platform::ui::kControlStateNormal);
        button->addTarget_action_forControlEvents(
            weak, "tapDateButton:",
            [weak, tag](platform::ui::Control&, platform::ui::Event*) {
                if (auto screen = weak.lock()) screen->tapDateButton(tag);
            },
            platform::ui::kControlEventTouchUpInside);
        auto hline = std::make_shared<platform::ui::View>(Rect(0, 65.5f, width / 2, 0.5f));
        hline->setTag(222);
        hline->setBackgroundColor(SPXSkinManager::colorFromColorKey(40));
        button->addSubview(hline);
        // Only the left column draws the vertical line, at its right edge, so the middle line is
        // not doubled.
        if (i % 2 == 0) {
            auto vline = std::make_shared<platform::ui::View>(Rect(width / 2 - 0.5f, 0, 0.5f, 66));
            vline->setTag(333);
            vline->setBackgroundColor(SPXSkinManager::colorFromColorKey(40));
            button->addSubview(vline);
        }
        scroll->addSubview(button);
    }
    view()->addSubview(dateMenuView_);
}

void SPXTextInputViewController::updateDateButtons() {
    if (!dateMenuView_) return;
    const std::string code = SPXSettings::getQBLanguageCode();
    // Read once for the whole loop, so all titles show the same moment even when midnight passes
    // meanwhile.
    const auto now = platform::foundation::Date::now();
    for (int i = 0; i < kDateFormatCount; ++i) {
        auto button = std::dynamic_pointer_cast<Button>(dateMenuView_->viewWithTag(kDateFormatTagBase + i));
        if (button)
            button->setTitle_forState(getDateStringFromButtonIndex_languageCode_date(i, code, now),
                                      platform::ui::kControlStateNormal);
    }
}

void SPXTextInputViewController::tapDateMenuButton() {
    // The panel takes its height from the last keyboard. When there was none, or its reported
    // height was 0, the assumed 216 is used.
    if (currentKeyboardHeight_ == 0) currentKeyboardHeight_ = kKeyboardHeight;
    // The panel is already open in the keyboard's place, so there is nothing to switch.
    if (!isKeyboardShow_ && isDateMenuMode_) return;
    // Set before the keyboard is given up: keyboardWillHide reads it and would otherwise send the
    // bar down to the bottom.
    isDateMenuMode_ = true;
    if (textView_) textView_->resignFirstResponder();
    // The bar stays where the keyboard's top was; the panel takes the keyboard's place.
    moveMenuPosition_animation(currentKeyboardHeight_, true);
    // Comes after the bar has been moved, because the panel is placed from the bar's frame.
    showDateMenu_animated(true, true);
    // Blocked while the panel is open; keyboardWillShow or a picked date enables it again.
    dateButton_->setUserInteractionEnabled(false);
}

void SPXTextInputViewController::showDateMenu_animated(bool show, bool animated) {
    if (!dateMenuView_ || !menuBar_) return;
    // Made visible before either direction, so that a closing panel can be seen sliding away; the
    // done step hides it at the end.
    dateMenuView_->setHidden(false);
    if (show) updateDateButtons();
    const Rect bar = menuBar_->frame();
    const float barBottom = bar.origin.y + bar.size.height;
    const float height = view()->bounds().size.height;
    // The panel overlaps the bar by the arrow's 8 points. With the bar's bottom at 288 in a view
    // of 504, it opens at 280 with a height of 224, and the scroll view inside, 8 points lower and
    // 216 high, begins exactly under the bar.
    const Rect open(0, barBottom - 8, bar.size.width, height - barBottom + 8);
    const Rect closed(0, height, bar.size.width, 0);
    auto panel = dateMenuView_;
    auto scroll = panel->viewWithTag(11);
    auto change = [panel, scroll, show, open, closed] {
        panel->setFrame(show ? open : closed);
        if (scroll) scroll->setFrame(Rect(0, 8, open.size.width, show ? open.size.height - 8 : 0));
    };
    auto done = [panel, show](bool) { panel->setHidden(!show); };
    // The unanimated path makes the same change and runs the same final step, but leaves touches
    // alone because nothing is in motion.
    if (!animated) {
        change();
        done(true);
        return;
    }
    platform::ui::Application::sharedApplication().beginIgnoringInteractionEvents();
    platform::ui::View::animateWithDuration_animations_completion(0.25, change, [done](bool finished) {
        done(finished);
        platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
    });
}

void SPXTextInputViewController::tapDateButton(std::int64_t tag) {
    // The tag is turned back into a format index later, so one outside the menu's range is turned
    // away here.
    if (tag < kDateFormatTagBase || tag >= kDateFormatTagBase + kDateFormatCount) return;
    // A picker still on screen is removed first, so two quick taps cannot stack two pickers and
    // two dimming views.
    removeDatePicker();
    auto navigation = navigationController();
    // The navigation controller's view is preferred as host, so that the dimming covers the
    // navigation bar too.
    auto host = navigation ? navigation->view() : view();
    datePicker_ = SPXDatePickerWrapperView::initWithFrame(host->frame());
    // Carries the chosen format to tapDatePickerOK, which subtracts the base again.
    datePicker_->setTag(tag);
    datePicker_->setDelegate(std::weak_ptr<SPXDatePickerWrapperViewDelegate>(
        std::static_pointer_cast<SPXTextInputViewController>(shared_from_this())));
    std::weak_ptr<SPXTextInputViewController> weak = std::static_pointer_cast<SPXTextInputViewController>(shared_from_this());
    datePicker_->cancelButton()->addTarget_action_forControlEvents(
        weak, "tapDatePickerCancel",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto screen = weak.lock()) screen->tapDatePickerCancel();
        },
        platform::ui::kControlEventTouchUpInside);
    datePicker_->doneButton()->addTarget_action_forControlEvents(
        weak, "tapDatePickerOK",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto screen = weak.lock()) screen->tapDatePickerOK();
        },
        platform::ui::kControlEventTouchUpInside);
    dimmedBackgroundView_ = std::make_shared<platform::ui::View>(host->frame());
    dimmedBackgroundView_->setBackgroundColor(platform::graphics::Color::black());
    dimmedBackgroundView_->setAlpha(0.7f);
    // The order sets the layers: the dimming covers the screen and the picker lies above it.
    host->addSubview(dimmedBackgroundView_);
    host->addSubview(datePicker_);
    datePicker_->showDatePicker_withAnimation(true, true);
}

void SPXTextInputViewController::tapDatePickerOK() {
    if (!datePicker_ || !textView_) return;
    const int index = static_cast<int>(datePicker_->tag() - kDateFormatTagBase);
    const auto date = datePicker_->datePicker() ? datePicker_->datePicker()->date() : platform::foundation::Date::now();
    const std::string dateText = getDateStringFromButtonIndex_languageCode_date(index, SPXSettings::getQBLanguageCode(), date);
    // Selection and text are read before the field is changed, as setting the text may move the
    // selection.
    const TextRange selection = textView_->selectedRange();
    const std::string before = textView_->text();
    // A date that does not fit is cut with the text to the lines the field holds (10 at least).
    textView_->setTextCuttingCurrentLine(replacing(before, selection, dateText));
    const std::string next = textView_->text();
    const std::size_t length = platform::foundation::utf16FromUTF8(next).size();
    // The caret goes right after the date: a selection at 4 and "2024/3/5" with 8 units give 12.
    // When the cut has shortened the text, the caret stops at its end.
    const std::size_t caret = std::min(length, selection.location + platform::foundation::utf16FromUTF8(dateText).size());
    textView_->setSelectedRange(TextRange{caret, 0});
    // Only now, as the format's tag and the date were read from the picker above. The panel then
    // closes at once and the field takes the keyboard back.
    removeDatePicker();
    isDateMenuMode_ = false;
    showDateMenu_animated(false, false);
    dateButton_->setUserInteractionEnabled(true);
    textView_->becomeFirstResponder();
    // The text was set from code, so the OK button is brought up to date here directly.
    updateOkButton(next);
}

void SPXTextInputViewController::tapDatePickerCancel() {
    if (datePicker_) datePicker_->setDateStamp(nullptr);
    removeDatePicker();
    // isDateMenuMode_ is still set at this point; the returning keyboard clears it in
    // keyboardWillShow.
    if (textView_) textView_->becomeFirstResponder();
}

void SPXTextInputViewController::didFinishHide(SPXDatePickerWrapperView*) { removeDatePicker(); }

void SPXTextInputViewController::removeDatePicker() {
    if (datePicker_) {
        // The delegate is detached before the view is removed, so the removal cannot call back
        // into didFinishHide and come here a second time.
        datePicker_->setDelegate({});
        datePicker_->removeFromSuperview();
    }
    if (dimmedBackgroundView_) dimmedBackgroundView_->removeFromSuperview();
    datePicker_.reset();
    dimmedBackgroundView_.reset();
}

// ---- History ----

void SPXTextInputViewController::tapHistoryButton() {
    TapsyTracker::didClickWithAreaId_action("cmr_tti", "history");
    auto history = SPXPostStampHistoryTableViewController::initWithHistoryType(SPXStampHistoryTypeText);
    history->setDelegate(std::weak_ptr<SPXPostStampHistoryTableViewControllerDelegate>(
        std::static_pointer_cast<SPXTextInputViewController>(shared_from_this())));
    // The list gets a navigation controller of its own and is presented over this screen's one, or
    // over the screen itself when it has none.
    auto wrapper = SPXBaseNavigationController::initWithRootViewController(history);
    auto navigation = navigationController();
    auto presenter = navigation ? std::static_pointer_cast<platform::ui::ViewController>(navigation)
                                : std::static_pointer_cast<platform::ui::ViewController>(shared_from_this());
    presenter->presentViewController_animated_completion(wrapper, true, nullptr);
}

void SPXTextInputViewController::postStampHistoryTableViewControllerDidDismissViewController() {
    // Cleared first, so that the keyboard comes back even when the history was opened from the
    // date panel.
    isDateMenuMode_ = false;
    if (textView_) textView_->becomeFirstResponder();
}

void SPXTextInputViewController::postTextStampHistoryTableViewController_didFinishWithTextStamp(
    SPXPostStampHistoryTableViewController*, std::int64_t stampId) {
    // A stamp from the history is passed on by its id alone; the text in the field and the font
    // picker play no part.
    if (auto delegate = delegate_.lock()) delegate->textInputViewControllerDidFinishWithHistory(stampId);
}

void SPXTextInputViewController::applyFont() {
    // lineCountOf in this class builds the same font from fontSize_. The two must stay alike, or
    // the wrapping of the stamp would differ from the field's.
    if (textView_) textView_->setFont(UIFontSPXAdditions::normalNumberFontOfSize(fontSize_));
}

void SPXTextInputViewController::tapFontSizeButton(std::int64_t tag) {
    if (tag == kPlusButtonTag) {
        // One step is 2 points and stops at the limits, so 24 becomes 26 or 22. A tag of neither
        // button changes nothing.
        fontSize_ = std::min(kMaxFontSize, fontSize_ + 2);
    } else if (tag == kMinusButtonTag) {
        fontSize_ = std::max(kMinFontSize, fontSize_ - 2);
    } else {
        return;
    }
    if (minusButton_) minusButton_->setEnabled(fontSize_ > kMinFontSize);
    if (plusButton_) plusButton_->setEnabled(fontSize_ < kMaxFontSize);
    // Before the recount below, which measures with the font the field has at that moment.
    applyFont();
    // A larger size may need more lines for the same text: the limit grows with it, nothing is cut.
    if (textView_) textView_->calcMaxTextInputLineCount_withDelete(false, false);
    SPXSettings::setTextFontSize_isSync(static_cast<std::int64_t>(fontSize_), true);
}

void SPXTextInputViewController::handleContinuousSizeAdjust(platform::ui::GestureRecognizer& recognizer) {
    using State = platform::ui::GestureRecognizerState;
    if (recognizer.state() == State::Began) {
        auto view = recognizer.view();
        // The button is remembered by its tag because the timer fires later, without the
        // recognizer at hand.
        heldButtonTag_ = view ? view->tag() : 0;
        isLongPressed_ = true;
        // The press is recognized after 0.5 s, so the first step comes about 0.6 s after the touch
        // and the next ones 0.3 s apart.
        scheduleFontResize(0.1);
    } else if (recognizer.state() == State::Ended || recognizer.state() == State::Cancelled ||
               recognizer.state() == State::Failed) {
        // The flag and the timer are both cleared, so a timer that fires around the release still
        // makes no step.
        isLongPressed_ = false;
        if (resizeTimer_) resizeTimer_->invalidate();
        resizeTimer_.reset();
    }
}

void SPXTextInputViewController::scheduleFontResize(double delay) {
    // At most one timer is pending. It is a one-shot timer whose handler makes a step and
    // schedules the next, which lets the first delay differ from the later ones.
    if (resizeTimer_) resizeTimer_->invalidate();
    std::weak_ptr<SPXTextInputViewController> weak = std::static_pointer_cast<SPXTextInputViewController>(shared_from_this());
    resizeTimer_ = platform::dispatch::Timer::scheduledTimer(delay, false, [weak] {
        auto screen = weak.lock();
        if (!screen || !screen->isLongPressed_) return;
        screen->tapFontSizeButton(screen->heldButtonTag_);
        screen->scheduleFontResize(0.3);
    });
}

int SPXTextInputViewController::lineCountOf(const std::string& text) const {
    if (text.empty()) return 0;
    platform::graphics::TextAttributes attributes;
    attributes.font = UIFontSPXAdditions::normalNumberFontOfSize(fontSize_);
    // The same width as in the field's own count; a different one would put the breaks of
    // wrappedText where the field does not show them.
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().width() - 10;
    return platform::graphics::StringDrawing::numberOfLines(text, width, attributes);
}

std::string SPXTextInputViewController::cuttingLineText(const std::string& text) const {
    return textView_ ? textView_->cuttingLineText(text) : text;
}

// Turns the field's soft wraps into real newlines, so that the stamp keeps the lines seen while
// typing. Paragraphs are split at the existing newlines, each grows character by character, and a
// break is written whenever lineCountOf reports a second line.
std::string SPXTextInputViewController::wrappedText(const std::string& text) const {
    auto isSpace = [](const std::string& character) {
        return character == " " || character == "\t" || character == "\u3000" || character == "\u00a0";
    };
    auto joined = [](const std::vector<std::string>& characters, std::size_t count) {
        std::string out;
        for (std::size_t k = 0; k < count; ++k) out += characters[k];
        return out;
    };
    std::string result;
    std::size_t from = 0;
    while (true) {
        const std::size_t end = text.find('\n', from);
        const std::string paragraph = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
        std::vector<std::string> line;
        for (const std::string& character : platform::foundation::composedCharacterSequences(paragraph)) {
            line.push_back(character);
            // A single character is accepted without measuring, so one wider than the line stands
            // alone instead of being broken off again and again.
            if (line.size() == 1 || lineCountOf(joined(line, line.size())) <= 1) continue;
            // The last character opened a new line. The break goes before the nearest space or
            // the nearest character that follows a multi-byte one, looking back from it: Latin
            // words move down whole, CJK text breaks right before the overflowing character.
            const std::size_t overflow = line.size() - 1;
            // Without a break point in the line, k keeps this value and a long word is split
            // before the character that overflows.
            std::size_t k = overflow;
            // For "hello wor" with the r overflowing, i runs from 8 down to the space at 5:
            // "hello" ends the line and "wor" starts the next. As i stops at 1, something always
            // leaves the line and the loop moves on.
            for (std::size_t i = overflow; i >= 1; --i) {
                if (isSpace(line[i]) || line[i - 1].size() >= 2) {
                    k = i;
                    break;
                }
            }
            std::size_t head = k;
            // A space at the break is dropped, as the field hides it.
            while (head > 0 && isSpace(line[head - 1])) --head;
            result += joined(line, head) + "\n";
            std::vector<std::string> tail(line.begin() + static_cast<std::ptrdiff_t>(k), line.end());
            if (!tail.empty() && isSpace(tail.front())) tail.erase(tail.begin());
            line = std::move(tail);
        }
        result += joined(line, line.size());
        // The last paragraph gets no newline; a text ending in one has an empty last paragraph, so
        // its newline survives.
        if (end == std::string::npos) break;
        result += "\n";
        from = end + 1;
    }
    return result;
}

void SPXTextInputViewController::updateOkButton(const std::string& text) {
    // Whitespace and newlines alone do not count as text; tapOkButton makes the same test again
    // before it goes on.
    if (okButton_) okButton_->setEnabled(!platform::foundation::stringByTrimmingWhitespaceAndNewlines(text).empty());
}

bool SPXTextInputViewController::textView_shouldChangeTextInRange_replacementText(platform::ui::TextView&,
                                                                                TextRange range,
                                                                                const std::string& text) {
    // Decides whether the field may apply an edit. Returning false leaves the field as it is, or
    // as this method has set it.
    if (!textView_) return true;
    const std::string current = textView_->text();
    const std::string next = replacing(current, range, text);
    updateOkButton(next);
    // Measured with a letter after every newline of the replacement, so an empty last line counts.
    std::string measuredReplacement;
    for (char c : text) measuredReplacement += c == '\n' ? std::string("\ni") : std::string(1, c);
    const std::string measured = replacing(current, range, measuredReplacement);
    // Sizes are compared in bytes, so replacing a three-byte character by one Latin letter also
    // counts as a deletion.
    if (measured.size() < current.size()) {
        // A deletion is always allowed; the limit follows the text down once it is applied.
        pendingDeletion_ = true;
        return true;
    }
    const auto newlines = std::count(next.begin(), next.end(), '\n');
    const int measuredLines = lineCountOf(measured);
    // Both conditions are needed: a text that takes 12 lines after a larger font was chosen can
    // still be edited as long as it does not grow to 13.
    if (measuredLines > kMaxLines && measuredLines > lineCountOf(current)) {
        // Past ten lines and longer than before: refused; an insertion other than a newline
        // leaves the field with the new text cut from its end to the limit.
        if (text != "\n") {
            // The field is set here and the edit refused below, since allowing it would insert the
            // same text a second time.
            textView_->setText(next);
            updateOkButton(textView_->text());
        }
        return false;
    }
    // Hard newlines have their own cap: n of them make n + 1 lines, so their number must stay
    // below kMaxLines.
    return newlines < kMaxLines;
}

void SPXTextInputViewController::textViewDidChange(platform::ui::TextView& field) {
    // The recount waits until here because the limit is taken from the field's text, which still
    // held the deleted part when the edit was asked about.
    if (pendingDeletion_ && textView_) textView_->calcMaxTextInputLineCount_withDelete(false, true);
    pendingDeletion_ = false;
    updateOkButton(field.text());
    if (!field.text().empty()) checkTextViewScrollPosition(field);
}

void SPXTextInputViewController::tapOkButton() {
    // While the fonts are awaited a second tap is ignored, so only one callback is registered and
    // one picker opens.
    if (!textView_ || waitingForFonts_) return;
    const std::string text = textView_->text();
    if (platform::foundation::stringByTrimmingWhitespaceAndNewlines(text).empty()) return;
    TapsyTracker::didClickWithAreaId_action("cmr_tti", "ok");
    if (!SPXPostTextTableViewController::installedFontsArePrepared()) {
        // The installed fonts are still being read: the busy sign, over a screen that takes no
        // touches, until the picker can open with them. It stands in the middle of the field,
        // above the bar: centred on the whole screen, its box covered the bar riding on the keyboard.
        waitingForFonts_ = true;
        // With the bar's top at 249 the sign is centred at 124.5, half the height above the bar.
        const float fieldMiddle = menuBar_ ? menuBar_->frame().minY() / 2 : -1;
        SPXActivityHUD::showInView_status_networkIndicator_posY_maskType(view(), std::nullopt, false, fieldMiddle, 1);
        std::weak_ptr<SPXTextInputViewController> weak =
            std::static_pointer_cast<SPXTextInputViewController>(shared_from_this());
        SPXPostTextTableViewController::whenInstalledFontsArePrepared([weak] {
            auto screen = weak.lock();
            // Cancelling clears waitingForFonts_, so a callback that comes after it opens nothing.
            if (!screen || !screen->waitingForFonts_) return;
            screen->waitingForFonts_ = false;
            SPXActivityHUD::dismiss();
            // Closed meanwhile, or covered by another screen: no picker.
            auto navigation = screen->navigationController();
            if (!navigation || navigation->topViewController() != screen) return;
            screen->openFontPicker();
        });
        return;
    }
    openFontPicker();
}

void SPXTextInputViewController::openFontPicker() {
    const std::string text = textView_->text();
    // Kept before the field is overwritten, so that returning from the picker can undo the
    // wrapping.
    unwrappedString_ = text;
    textView_->setText(wrappedText(text));
    picker_ = SPXPostTextTableViewController::create();
    // Every row shows the text as it will be stamped, in the row's font.
    picker_->setTextInput(textView_->text());
    picker_->setDelegate(std::weak_ptr<SPXPostTextTableViewControllerDelegate>(
        std::static_pointer_cast<SPXTextInputViewController>(shared_from_this())));
    if (auto navigation = navigationController()) navigation->pushViewController_animated(picker_, true);
}

void SPXTextInputViewController::postTextTableViewControllerDidCancel() {
    // Back from the picker: the field shows the text as typed again.
    if (textView_ && !unwrappedString_.empty()) textView_->setText(unwrappedString_);
}

void SPXTextInputViewController::postTextTableViewController_fontId_fontURL(const std::string& fontName,
                                                                           std::int64_t fontId,
                                                                           const std::optional<std::string>& fontURL) {
    if (!textView_) return;
    // The field still holds the wrapped text here, so the maker receives the line breaks as real
    // newlines.
    auto maker = SPXTextStampMaker::getSPXTextStampMakerWithText_fontName_fontSize(textView_->text(), fontName, fontSize_);
    auto delegate = delegate_.lock();
    if (!delegate) return;
    // An id of -1 without a URL takes the short form; as soon as either is present, both go to the
    // delegate.
    if (fontId == -1 && !fontURL)
        delegate->textInputViewControllerDidFinish(maker);
    else
        delegate->textInputViewControllerDidFinish_fontId_fontURL(maker, fontId, fontURL);
}

void SPXTextInputViewController::tapCancelButton() {
    TapsyTracker::didClickWithAreaId_action("cmr_tti", "cancel");
    if (waitingForFonts_) {
        // Cleared first, so the pending font callback finds nothing to do once the screen is
        // closing.
        waitingForFonts_ = false;
        SPXActivityHUD::dismiss();
    }
    if (textView_) {
        textView_->setText("");
        textView_->resignFirstResponder();
    }
    auto navigation = navigationController();
    // Inside a navigation controller it is that controller which was presented, so its presenter
    // has to dismiss it. Without a presenter the screen stays where it is.
    auto presenter = navigation ? navigation->presentingViewController() : presentingViewController();
    if (presenter) presenter->dismissViewControllerAnimated_completion(true);
}
