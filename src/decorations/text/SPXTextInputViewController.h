// SPXTextInputViewController: the screen on which the user types the text of a new text stamp:
// a multi-line field over the whole width and a bar with minus and plus buttons for the size
// (18 to 30 points in steps of 2, remembered in the settings; 24 when never set). OK is enabled
// only for a text that is not blank; it turns the lines as the field wraps them into explicit
// lines and pushes the font picker; the chosen font comes back here, the screen builds the
// stamp renderer and hands it to its delegate, which closes the screen. Close discards the text.
// Limits: at most ten lines (by newlines and by wrapped height); a change past them is refused,
// and an over-long paste is cut to whole lines.
// Left out: the date panel, the history button and the keyboard-riding bar.
// Main thread only; delegate held weakly.
// Tests: tests/decorations/text/SPXStaticTextControllerTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/SPXBaseViewController.h"
#include "decorations/text/SPXPostTextTableViewController.h"
#include "platform/ui/TextViewDelegate.h"

namespace platform::ui {
class Button;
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
                                   public SPXPostTextTableViewControllerDelegate {
public:
    static constexpr float kMinFontSize = 18;
    static constexpr float kMaxFontSize = 30;
    static constexpr int kMaxLines = 10;
    static constexpr std::int64_t kOkButtonTag = 77, kMinusButtonTag = 50, kPlusButtonTag = 51;

    static std::shared_ptr<SPXTextInputViewController> create();
    std::string className() const override { return "SPXTextInputViewController"; }
    void setDelegate(std::weak_ptr<SPXTextInputViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    float fontSize() const { return fontSize_; }
    const std::shared_ptr<platform::ui::TextView>& textView() const { return textView_; }
    const std::shared_ptr<platform::ui::Button>& okButton() const { return okButton_; }
    const std::shared_ptr<platform::ui::Button>& minusButton() const { return minusButton_; }
    const std::shared_ptr<platform::ui::Button>& plusButton() const { return plusButton_; }
    const std::shared_ptr<SPXPostTextTableViewController>& fontPicker() const { return picker_; }

    // Size buttons (tag 50 minus, 51 plus).
    void tapFontSizeButton(std::int64_t tag);
    void tapOkButton();
    void tapCancelButton();
    // The text as the field wraps it at its width, with every wrapped line ended by "\n".
    std::string wrappedText(const std::string& text) const;
    // The text cut to its first kMaxLines wrapped lines, never inside a character.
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

    std::weak_ptr<SPXTextInputViewControllerDelegate> delegate_;
    float fontSize_ = 24;
    std::string unwrappedString_;
    std::shared_ptr<platform::ui::TextView> textView_;
    std::shared_ptr<platform::ui::Button> okButton_, minusButton_, plusButton_;
    std::shared_ptr<SPXPostTextTableViewController> picker_;
};
