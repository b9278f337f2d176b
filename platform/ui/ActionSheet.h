// platform::ui::ActionSheet: stands in for the phone's action sheet (UIActionSheet), drawn by the
// platform itself across the bottom of its overlay window (AlertOverlayWindow).
// Reproduced:
// - made empty, then initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_
//   otherButtonTitles: the destructive button first, the others in order, the cancel button
//   last (cancelButtonIndex and destructiveButtonIndex -1 when not given); addButtonWithTitle
//   answers the new index; both indices can be set afterwards (the system adds its own
//   "Cancel" and points the cancel index at it);
// - showInView, showFromRect_inView_animated and showFromBarButtonItem_animated show the sheet
//   over a dimmed screen (the view or item only says which screen; one dialog at a time, others
//   wait); willPresent / didPresent as alerts;
// - a tap on a button: actionSheet_clickedButtonAtIndex, then the dismissal with that index;
//   dismissWithClickedButtonIndex_animated: willDismiss, then didDismiss when the sheet is gone;
//   a second dismissal does nothing;
// - the look (the phone's of the time): a rounded group holding the title (small, grey, centred)
//   and the buttons in index order (destructive in red), the cancel button in a group of its own
//   below, 8 points from the screen's edges; only the title is shown, as on the phone.
// Left out: showing from tab bars and toolbars (no such platform classes; callers show in a
//   view). Main thread only.
// Tests: tests/platform/ui/ActionSheetTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

class ActionSheetDelegate;
class BarButtonItem;
class Button;
class Label;

class ActionSheet : public View {
public:
    static constexpr CGFloat kButtonHeight = 44;
    static constexpr CGFloat kMargin = 8;

    ActionSheet();
    ~ActionSheet() override;
    std::string className() const override { return "UIActionSheet"; }

    // The phone's initialiser, as the step after construction.
    virtual void initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
        std::optional<std::string> title, std::weak_ptr<ActionSheetDelegate> delegate,
        std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
        const std::vector<std::string>& otherButtonTitles);

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title);
    std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ActionSheetDelegate> delegate) { delegate_ = std::move(delegate); }

    // ---- Buttons ----
    int addButtonWithTitle(const std::string& title);
    std::optional<std::string> buttonTitleAtIndex(int index) const;
    int numberOfButtons() const { return static_cast<int>(buttonTitles_.size()); }
    int cancelButtonIndex() const { return cancelButtonIndex_; }
    void setCancelButtonIndex(int index);
    int destructiveButtonIndex() const { return destructiveButtonIndex_; }
    void setDestructiveButtonIndex(int index);
    // The first button that is neither the cancel nor the destructive one; -1 when none.
    int firstOtherButtonIndex() const;
    // The button view of an index (made when the sheet is laid out); nullptr out of range.
    std::shared_ptr<Button> buttonAtIndex(int index);

    // ---- Showing ----
    virtual void showInView(const std::shared_ptr<View>& view);
    virtual void showFromRect_inView_animated(const Rect& rect, const std::shared_ptr<View>& view, bool animated);
    virtual void showFromBarButtonItem_animated(const std::shared_ptr<BarButtonItem>& item, bool animated);
    virtual void dismissWithClickedButtonIndex_animated(int buttonIndex, bool animated);
    bool isVisible() const;

    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;

private:
    // The buttons as last built: rebuilt only when titles or special indices change.
    struct Built {
        std::vector<std::string> titles;
        int cancel = -1;
        int destructive = -1;
        friend bool operator==(const Built&, const Built&) = default;
    };

    void buildParts();
    void rebuildButtons();
    void buttonTapped(int index);
    CGFloat titleHeight(CGFloat width) const;
    CGFloat sheetWidth() const;

    std::optional<std::string> title_;
    std::weak_ptr<ActionSheetDelegate> delegate_;
    std::vector<std::string> buttonTitles_;
    int cancelButtonIndex_ = -1;
    int destructiveButtonIndex_ = -1;
    bool dismissing_ = false;
    std::optional<Built> built_;

    std::shared_ptr<View> mainGroup_;
    std::shared_ptr<View> cancelGroup_;
    std::shared_ptr<Label> titleLabel_;
    std::vector<std::shared_ptr<Button>> buttons_;
    std::vector<std::shared_ptr<View>> separators_;
};

}  // namespace platform::ui
