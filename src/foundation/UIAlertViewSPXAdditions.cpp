/*
 * Puts up the platform's alerts with preset buttons. Each alert comes from one builder that only
 * initialises it; the show functions then display it and return it, while the activity alert is
 * left for the caller to show. Errors pass through a filter first and then take the same path as a
 * plain message with OK. The delegate is held weakly on the way, so the caller must keep it alive
 * for as long as it should receive calls.
 */
#include "foundation/UIAlertViewSPXAdditions.h"

#include "foundation/SPXLocalizedString.h"
#include "foundation/NSErrorSPXAdditions.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/ActivityIndicatorView.h"

namespace UIAlertViewSPXAdditions {

namespace {

AlertPtr make(const std::string& message, DelegatePtr delegate, std::optional<std::string> cancel,
              const std::vector<std::string>& others) {
    auto alert = std::make_shared<platform::ui::AlertView>();
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(std::nullopt, message,
                                                                              std::move(delegate), std::move(cancel),
                                                                              others);
    return alert;
}

}  // namespace

AlertPtr showMessage(const std::string& message) {
    auto alert = make(message, {}, std::nullopt, {});
    alert->show();
    // The timer holds only a weak pointer, so it does not keep the alert alive; if the alert is
    // gone when the delay ends, nothing happens.
    std::weak_ptr<platform::ui::AlertView> weak = alert;
    platform::dispatch::DispatchQueue::main()->after(kMessageDuration, [weak] {
        if (auto shown = weak.lock()) shown->dismissWithClickedButtonIndex_animated(shown->cancelButtonIndex(), true);
    });
    return alert;
}

AlertPtr showAlert(const std::string& message) { return showAlert_delegate(message, {}); }

AlertPtr showAlert_delegate(const std::string& message, DelegatePtr delegate) {
    // OK is passed as an other button and the cancel title stays empty, unlike in the
    // confirmation, where Cancel takes that place.
    auto alert = make(message, std::move(delegate), std::nullopt, {SPXLocalizedString("OK")});
    alert->show();
    return alert;
}

AlertPtr showConfirm_delegate(const std::string& message, DelegatePtr delegate) {
    auto alert = make(message, std::move(delegate), SPXLocalizedString("Cancel"), {SPXLocalizedString("OK")});
    alert->show();
    return alert;
}

AlertPtr showError(const platform::foundation::Error& error) { return showError_delegate(error, {}); }

AlertPtr showError_delegate(const platform::foundation::Error& error, DelegatePtr delegate) {
    // The null result means that nothing was put up, so callers must test it before using the
    // alert.
    if (NSErrorSPXAdditions::isUnexpectedError(error)) return nullptr;
    return showAlert_delegate(NSErrorSPXAdditions::localizedDescriptionMarlo(error), std::move(delegate));
}

AlertPtr activityAlertViewWithMessage(const std::string& message) {
    auto alert = make(message, {}, std::nullopt, {});
    auto spinner = std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorViewStyle::White);
    // The centre is a fixed point and does not move with the length of the message.
    spinner->setCenter(platform::graphics::Point{140, 70});
    spinner->startAnimating();
    alert->addSubview(spinner);
    // The alert has no button to close it, so the caller that shows it also has to end it, for
    // example through dismiss.
    return alert;
}

void dismiss(platform::ui::AlertView& alert) {
    alert.dismissWithClickedButtonIndex_animated(alert.cancelButtonIndex(), true);
}

}  // namespace UIAlertViewSPXAdditions
