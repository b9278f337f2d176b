/*
 * Builds an action sheet that acts as its own delegate and turns the platform's dismissal call
 * into one of two stored callbacks. The free functions create the sheet, initialise it, show it
 * from the anchor and return it. Which callback runs depends on the cancel index set during
 * initialisation, so the order in which buttons are added and that index must change together.
 */
#include "foundation/UIActionSheetSPXAddtions.h"

#include "foundation/SPXLocalizedString.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

namespace UIActionSheetSPXAddtions {

void BlockActionSheet::initWithWithTitle_message_destructiveButtonTitle_buttons_onDismiss_onCancel(
    std::optional<std::string> title, std::optional<std::string> message,
    std::optional<std::string> destructiveButtonTitle, const std::vector<std::string>& buttons,
    DismissBlock onDismiss, CancelBlock onCancel) {
    (void)message;
    dismiss_ = std::move(onDismiss);
    cancel_ = std::move(onCancel);
    const bool destructive = destructiveButtonTitle.has_value();
    // shared_from_this needs a shared_ptr that already owns the sheet, so this work cannot move
    // into a constructor; the factory calls make_shared first. No cancel title is passed, because
    // a later step adds Cancel after the other titles.
    initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
        std::move(title), std::dynamic_pointer_cast<platform::ui::ActionSheetDelegate>(shared_from_this()),
        std::nullopt, std::move(destructiveButtonTitle), {});
    for (const auto& button : buttons) addButtonWithTitle(button);
    addButtonWithTitle(SPXLocalizedString("Cancel"));
    // Indexes count from 0 in button order. With a destructive button and two titles these are 0,
    // 1 and 2, so Cancel is 2 + 1 = 3; without the destructive button it is 2.
    setCancelButtonIndex(static_cast<int>(buttons.size()) + (destructive ? 1 : 0));
}

void BlockActionSheet::actionSheet_didDismissWithButtonIndex(platform::ui::ActionSheet& sheet, int buttonIndex) {
    if (buttonIndex == sheet.cancelButtonIndex()) {
        // Either callback may be empty, and calling an empty std::function would throw.
        if (cancel_) cancel_();
    } else if (dismiss_) {
        dismiss_(buttonIndex);
    }
}

std::shared_ptr<BlockActionSheet> actionSheetWithTitle_message_destructiveButtonTitle_buttons_showInView_onDismiss_onCancel(
    std::optional<std::string> title, std::optional<std::string> message,
    std::optional<std::string> destructiveButtonTitle, const std::vector<std::string>& buttons, const Anchor& anchor,
    DismissBlock onDismiss, CancelBlock onCancel) {
    auto sheet = std::make_shared<BlockActionSheet>();
    sheet->initWithWithTitle_message_destructiveButtonTitle_buttons_onDismiss_onCancel(
        std::move(title), std::move(message), std::move(destructiveButtonTitle), buttons, std::move(onDismiss),
        std::move(onCancel));
    // A null view or item counts as no anchor: the sheet is returned without being shown, and the
    // caller can still show it.
    if (auto view = std::get_if<std::shared_ptr<platform::ui::View>>(&anchor); view && *view) {
        sheet->showInView(*view);
    } else if (auto item = std::get_if<std::shared_ptr<platform::ui::BarButtonItem>>(&anchor); item && *item) {
        sheet->showFromBarButtonItem_animated(*item, true);
    }
    return sheet;
}

std::shared_ptr<BlockActionSheet> actionSheetWithTitle_message_buttons_showInView_onDismiss_onCancel(
    std::optional<std::string> title, std::optional<std::string> message, const std::vector<std::string>& buttons,
    const Anchor& anchor, DismissBlock onDismiss, CancelBlock onCancel) {
    // With no destructive button, the index given to onDismiss is the position in buttons.
    return actionSheetWithTitle_message_destructiveButtonTitle_buttons_showInView_onDismiss_onCancel(
        std::move(title), std::move(message), std::nullopt, buttons, anchor, std::move(onDismiss), std::move(onCancel));
}

}  // namespace UIActionSheetSPXAddtions
