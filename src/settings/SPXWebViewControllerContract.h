// SPXWebViewControllerContract: the in-app browser as its openers make and present it, and its slot.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/SPXBaseViewController.h"
#include "app/SPXContractSlot.h"
#include "platform/foundation/URL.h"

// SPXWebViewController: the app's full-screen browser for one address. Openers make it through
// the slot with the address and present it modally; it dismisses itself (close button, or after
// handing a link in one of the app's own URL schemes to the application).
class SPXWebViewControllerContract : public SPXBaseViewController {
public:
    std::string className() const override { return "SPXWebViewController"; }

    // The address given at creation; loaded first and again by the error panel's refresh.
    virtual const platform::foundation::URL& url() const = 0;

    // Makes a browser for the address (the phone's initWithURL:).
    using Maker = std::function<std::shared_ptr<SPXWebViewControllerContract>(const platform::foundation::URL& url)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};

// A browser for the address, or nullptr with the "SPXWebViewController is not available yet"
// line when the slot is empty.
inline std::shared_ptr<SPXWebViewControllerContract> SPXMakeWebViewController(const platform::foundation::URL& url) {
    auto& maker = SPXWebViewControllerContract::maker();
    std::shared_ptr<SPXWebViewControllerContract> made = maker ? maker(url) : nullptr;
    if (!made) SPXLogNotAvailable("SPXWebViewController");
    return made;
}
