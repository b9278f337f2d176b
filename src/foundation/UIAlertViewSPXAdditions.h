#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AlertViewDelegate.h"

// UIAlertViewSPXAdditions: shortcuts for the platform's alert (no title on any of them; "OK" and
// "Cancel" are localised): a message that closes itself after one second, a message with OK, a
// confirmation, an error's alert text, and an alert holding a running spinner. The shows answer
// the alert they put up (nullptr when nothing is shown).
// Main thread only. Tests: tests/foundation/UIAlertViewSPXAdditionsTest.cpp
namespace UIAlertViewSPXAdditions {

using AlertPtr = std::shared_ptr<platform::ui::AlertView>;
using DelegatePtr = std::weak_ptr<platform::ui::AlertViewDelegate>;

// How long showMessage stays up.
inline constexpr double kMessageDuration = 1.0;

AlertPtr showMessage(const std::string& message);
AlertPtr showAlert(const std::string& message);
AlertPtr showAlert_delegate(const std::string& message, DelegatePtr delegate);
// "Cancel" as cancel button, "OK" as the other.
AlertPtr showConfirm_delegate(const std::string& message, DelegatePtr delegate);
// The error's alert text with OK, unless the error is an unexpected one (then nothing shows).
AlertPtr showError(const platform::foundation::Error& error);
AlertPtr showError_delegate(const platform::foundation::Error& error, DelegatePtr delegate);
// Not shown: the message, no buttons, a running white spinner centred at (140, 70).
AlertPtr activityAlertViewWithMessage(const std::string& message);
// Dismisses with the cancel button index, animated.
void dismiss(platform::ui::AlertView& alert);

}  // namespace UIAlertViewSPXAdditions
