#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActionSheetDelegate.h"

namespace platform::ui {
class BarButtonItem;
class View;
}  // namespace platform::ui

// UIActionSheetSPXAddtions: action sheets built from a list of titles that report the choice to
// callbacks instead of a delegate. Buttons: the destructive one (when given) first, the titles in
// order, then the localised "Cancel", which is the cancel button. Tapping Cancel runs the cancel
// callback; any other button runs the dismiss callback with its index. The message is accepted
// and not shown (the sheet shows only its title).
// Main thread only. Tests: tests/foundation/UIActionSheetSPXAddtionsTest.cpp
namespace UIActionSheetSPXAddtions {

using DismissBlock = std::function<void(int buttonIndex)>;
using CancelBlock = std::function<void()>;

// The sheet that is its own delegate and keeps the two callbacks.
class BlockActionSheet : public platform::ui::ActionSheet, public platform::ui::ActionSheetDelegate {
public:
    // Builds the sheet (not shown); the view argument of the phone's initialiser is not used.
    void initWithWithTitle_message_destructiveButtonTitle_buttons_onDismiss_onCancel(
        std::optional<std::string> title, std::optional<std::string> message,
        std::optional<std::string> destructiveButtonTitle, const std::vector<std::string>& buttons,
        DismissBlock onDismiss, CancelBlock onCancel);
    void actionSheet_didDismissWithButtonIndex(platform::ui::ActionSheet& sheet, int buttonIndex) override;

private:
    DismissBlock dismiss_;
    CancelBlock cancel_;
};

// Where a sheet is shown from: a view (shown in it) or a bar button item (shown from it,
// animated); nothing shows it from std::monostate.
using Anchor = std::variant<std::monostate, std::shared_ptr<platform::ui::View>,
                            std::shared_ptr<platform::ui::BarButtonItem>>;

std::shared_ptr<BlockActionSheet> actionSheetWithTitle_message_destructiveButtonTitle_buttons_showInView_onDismiss_onCancel(
    std::optional<std::string> title, std::optional<std::string> message,
    std::optional<std::string> destructiveButtonTitle, const std::vector<std::string>& buttons, const Anchor& anchor,
    DismissBlock onDismiss, CancelBlock onCancel);
std::shared_ptr<BlockActionSheet> actionSheetWithTitle_message_buttons_showInView_onDismiss_onCancel(
    std::optional<std::string> title, std::optional<std::string> message, const std::vector<std::string>& buttons,
    const Anchor& anchor, DismissBlock onDismiss, CancelBlock onCancel);

}  // namespace UIActionSheetSPXAddtions
