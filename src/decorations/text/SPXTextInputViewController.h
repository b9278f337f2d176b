// SPXTextInputViewController: the screen on which the user types the text of a new text stamp:
// a multi-line field over the whole width and a bar with minus and plus buttons for the size
// (18 to 30 points in steps of 2, remembered in the settings; 24 when never set). OK is enabled
// only for a text that is not blank; it turns the lines as the field wraps them into explicit
// lines and pushes the font picker; the chosen font comes back here, the screen builds the
// stamp renderer and hands it to its delegate, which closes the screen. Close discards the text.
// Limits: the field (SPXTextInputView) holds at most its line limit, 10 or more as the text
// needs after a size step; a keystroke past ten lines is refused, and an over-long insertion is
// cut from its end to the limit.
// The bar also holds Date, which swaps the keyboard for a panel of 18 date formats (today's date
// in each, by the application language); a format opens the date picker and the chosen date is
// inserted at the caret, cut to the line limit. History (shown while the text history has
// stamps) opens the text-stamp history; a stamp chosen there goes to the delegate at once.
// The bar rides on the keyboard: it moves with the keyboard's height as the keyboard comes and
// goes (to the bottom when it hides, unless the date panel takes its place) and the field ends
// above it; after every change of a non-empty text the field scrolls the caret into view.
// Main thread only; delegate held weakly.
// Tests: tests/decorations/text/SPXStaticTextControllerTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/SPXBaseViewController.h"
#include "decorations/SPXDatePickerWrapperView.h"
#include "decorations/SPXPostStampHistoryTableViewController.h"
#include "decorations/text/SPXPostTextTableViewController.h"
#include "decorations/text/SPXTextInputView.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TextViewDelegate.h"

namespace platform::dispatch {
class Timer;
}
namespace platform::ui {
class Button;
class GestureRecognizer;
class TextView;
}  // namespace platform::ui
class SPXTextStampMaker;

class SPXTextInputViewControllerDelegate {
public:
    virtual ~SPXTextInputViewControllerDelegate() = default;
    virtual void textInputViewControllerDidFinish_fontId_fontURL(const std::shared_ptr<SPXTextStampMaker>& maker,
                                                                 std::int64_t fontId,
                                                                 const std::optional<std::string>& fontURL) = 0;
    virtual void textInputViewControllerDidFinish(const std::shared_ptr<SPXTextStampMaker>& maker) {
        textInputViewControllerDidFinish_fontId_fontURL(maker, -1, std::nullopt);
    }
    virtual void textInputViewControllerDidFinishWithHistory(std::int64_t stampId) { (void)stampId; }
};

class SPXTextInputViewController : public SPXBaseViewController,
                                   public platform::ui::TextViewDelegate,
                                   public SPXPostTextTableViewControllerDelegate,
                                   public SPXDatePickerWrapperViewDelegate,
                                   public SPXPostStampHistoryTableViewControllerDelegate {
public:
    static constexpr float kMinFontSize = 18;
    static constexpr float kMaxFontSize = 30;
    // Typed newlines allowed in the text: fewer than this.
    static constexpr int kMaxLines = 10;
    static constexpr std::int64_t kOkButtonTag = 77, kMinusButtonTag = 50, kPlusButtonTag = 51;
    static constexpr std::int64_t kDateButtonTag = 12, kHistoryButtonTag = 1214, kDateFormatTagBase = 20;
    static constexpr int kDateFormatCount = 18;

    static std::shared_ptr<SPXTextInputViewController> create();
    std::string className() const override { return "SPXTextInputViewController"; }
    void setDelegate(std::weak_ptr<SPXTextInputViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    float fontSize() const { return fontSize_; }
    const std::shared_ptr<SPXTextInputView>& textView() const { return textView_; }
    const std::shared_ptr<platform::ui::Button>& okButton() const { return okButton_; }
    const std::shared_ptr<platform::ui::Button>& minusButton() const { return minusButton_; }
    const std::shared_ptr<platform::ui::Button>& plusButton() const { return plusButton_; }
    const std::shared_ptr<SPXPostTextTableViewController>& fontPicker() const { return picker_; }
    const std::shared_ptr<platform::ui::Button>& dateButton() const { return dateButton_; }
    const std::shared_ptr<platform::ui::Button>& historyButton() const { return historyButton_; }
    const std::shared_ptr<platform::ui::View>& dateMenuView() const { return dateMenuView_; }
    const std::shared_ptr<SPXDatePickerWrapperView>& datePickerWrapperView() const { return datePicker_; }
    bool isDateMenuMode() const { return isDateMenuMode_; }
    const std::shared_ptr<platform::ui::View>& menuBar() const { return menuBar_; }
    float currentKeyboardHeight() const { return currentKeyboardHeight_; }
    bool isKeyboardShow() const { return isKeyboardShow_; }

    // ---- Keyboard and menu bar ----
    // The bar's y becomes the view's height - 39 - k (animated over 0.25 s with touches
    // suspended), then the field is resized to end above it.
    void moveMenuPosition_animation(float keyboardHeight, bool animated);
    // Keeps k as the keyboard's height, moves the bar with animation and resizes the field.
    void changeMenuPosition(float keyboardHeight);
    // The field keeps its origin and ends above the bar riding on a keyboard of height k.
    void changeTextViewHeight(float keyboardHeight);
    // Scrolls the field so the caret's line lies inside its visible part.
    void checkTextViewScrollPosition(platform::ui::TextView& textView);

    // ---- Dates ----
    // The text of a date for the format button of that index (0-17) in the application
    // language's order: Korean, Kanji and common formats, each in its own locale.
    static std::string getDateStringFromButtonIndex_languageCode_date(int index, const std::string& languageCode,
                                                                      platform::foundation::Date date);
    // The Date button: the format panel replaces the keyboard.
    void tapDateMenuButton();
    void showDateMenu_animated(bool show, bool animated);
    // Refreshes the 18 format titles with today's date.
    void updateDateButtons();
    // A format button (tag 20 + index): opens the date picker for it.
    void tapDateButton(std::int64_t tag);
    // Done on the date picker: inserts its date over the selection.
    void tapDatePickerOK();
    void tapDatePickerCancel();
    void didFinishHide(SPXDatePickerWrapperView* panel) override;

    // ---- History ----
    void tapHistoryButton();
    void postStampHistoryTableViewControllerDidDismissViewController() override;
    void postTextStampHistoryTableViewController_didFinishWithTextStamp(
        SPXPostStampHistoryTableViewController* screen, std::int64_t stampId) override;

    // Size buttons (tag 50 minus, 51 plus).
    void tapFontSizeButton(std::int64_t tag);
    // A held size button steps 0.1 s after the press is recognised and then every 0.3 s until
    // the press ends.
    void handleContinuousSizeAdjust(platform::ui::GestureRecognizer& recognizer);
    bool isLongPressed() const { return isLongPressed_; }
    // Next: opens the font picker over this screen, under the busy sign until the installed
    // fonts the picker lists have been read (SPXPostTextTableViewController).
    void tapOkButton();
    bool isWaitingForFonts() const { return waitingForFonts_; }
    void tapCancelButton();
    // The text as the field wraps it at its width, with every wrapped line ended by "\n".
    std::string wrappedText(const std::string& text) const;
    // The text cut to the field's line limit, never inside a character.
    std::string cuttingLineText(const std::string& text) const;

    bool textView_shouldChangeTextInRange_replacementText(platform::ui::TextView& textView,
                                                          platform::foundation::TextRange range,
                                                          const std::string& text) override;
    void textViewDidChange(platform::ui::TextView& textView) override;

    void postTextTableViewController_fontId_fontURL(const std::string& fontName, std::int64_t fontId,
                                                    const std::optional<std::string>& fontURL) override;
    void postTextTableViewControllerDidCancel() override;

private:
    void applyFont();
    void updateOkButton(const std::string& text);
    int lineCountOf(const std::string& text) const;
    void setupDateMenuView();
    void removeDatePicker();
    void scheduleFontResize(double delay);
    void keyboardWillShow(const platform::foundation::Notification& notification);
    void keyboardDidShow(const platform::foundation::Notification& notification);
    void keyboardWillChangeFrame(const platform::foundation::Notification& notification);
    void keyboardWillHide(const platform::foundation::Notification& notification);
    void keyboardDidHide(const platform::foundation::Notification& notification);

    std::weak_ptr<SPXTextInputViewControllerDelegate> delegate_;
    float fontSize_ = 24;
    std::string unwrappedString_;
    std::shared_ptr<SPXTextInputView> textView_;
    bool pendingDeletion_ = false;
    bool waitingForFonts_ = false;
    void openFontPicker();
    std::shared_ptr<platform::ui::Button> okButton_, minusButton_, plusButton_;
    std::shared_ptr<SPXPostTextTableViewController> picker_;
    std::shared_ptr<platform::ui::Button> dateButton_, historyButton_;
    std::shared_ptr<platform::ui::View> menuBar_, dateMenuView_;
    std::shared_ptr<platform::ui::View> dimmedBackgroundView_;
    std::shared_ptr<SPXDatePickerWrapperView> datePicker_;
    bool isDateMenuMode_ = false;
    bool isLongPressed_ = false;
    std::int64_t heldButtonTag_ = 0;
    std::shared_ptr<platform::dispatch::Timer> resizeTimer_;
    float textViewWidth_ = 0;
    float currentKeyboardHeight_ = 0;
    platform::graphics::Point textViewPosition_;
    bool isKeyboardShow_ = false;
    std::vector<platform::foundation::ObserverToken> observers_;
};
