/*
 * Lends out one progress HUD through a lazily created shared instance. A show reuses the HUD that
 * is still alive or puts a new one in the top window, and records who is to be told when it hides.
 * Hiding looks up the same HUD, and its hidden callback clears both links before passing the event
 * on.
 */
#include "gallery/legacy/KXAlertHUD.h"

#include <mutex>

#include "gallery/legacy/KXViewUtil.h"
#include "platform/ui/Window.h"

namespace {

std::shared_ptr<KXAlertHUD>& sharedSlot() {
    static std::shared_ptr<KXAlertHUD> instance;
    return instance;
}

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

std::shared_ptr<KXAlertHUD> KXAlertHUD::sharedInstance() {
    // The lock covers both the check and the creation, so two first callers cannot each make an
    // instance.
    std::lock_guard<std::mutex> lock(sharedMutex());
    auto& slot = sharedSlot();
    if (!slot) slot = std::make_shared<KXAlertHUD>();
    return slot;
}

void KXAlertHUD::resetForTesting() {
    std::lock_guard<std::mutex> lock(sharedMutex());
    sharedSlot().reset();
}

std::shared_ptr<platform::ui::ProgressHUD> KXAlertHUD::showHUD(std::weak_ptr<platform::ui::ProgressHUDDelegate> delegate) {
    auto current = hud_.lock();
    auto window = KXViewUtil::currentTopWindow();
    if (!current) {
        // Without a window only a new HUD is impossible; one that is already up is still returned.
        if (!window) return nullptr;
        current = std::make_shared<platform::ui::ProgressHUD>(window->bounds());
        current->setDimBackground(false);
        current->setDelegate(std::static_pointer_cast<KXAlertHUD>(shared_from_this()));
        current->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth |
                                     platform::ui::kViewAutoresizingFlexibleHeight);
        window->addSubview(current);
        current->show(false);
        hud_ = current;
    }
    // Replaced on reuse too, so only the host of the latest show hears of the hiding.
    hudDelegate_ = std::move(delegate);
    if (auto parent = current->superview()) parent->bringSubviewToFront(current);
    return current;
}

std::shared_ptr<platform::ui::ProgressHUD> KXAlertHUD::showLoadingHUD(std::weak_ptr<platform::ui::ProgressHUDDelegate> delegate) {
    auto hud = sharedInstance()->showHUD(std::move(delegate));
    if (!hud) return nullptr;
    // A reused HUD may carry texts, tag and mode from its last use, so each is set again.
    hud->setLabelText(std::nullopt);
    hud->setDetailsLabelText(std::nullopt);
    hud->setTag(0);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->setMode(platform::ui::ProgressHUDMode::Indeterminate);
    return hud;
}

void KXAlertHUD::hideHUDAfterDelay(double seconds) {
    auto instance = sharedInstance();
    auto current = instance->hud_.lock();
    if (!current) return;
    // With no delay the link goes first, so a show that follows makes a new HUD instead of reusing
    // the one being hidden. With a delay of 2, hud() keeps returning it until it reports back.
    if (seconds == 0) instance->hud_.reset();
    current->hide_afterDelay(false, seconds);
}

std::shared_ptr<platform::ui::ProgressHUD> KXAlertHUD::hud() { return sharedInstance()->hud_.lock(); }

void KXAlertHUD::cleanUp() { sharedInstance()->hudDelegate_.reset(); }

void KXAlertHUD::hudWasHidden(platform::ui::ProgressHUD& hud) {
    hud.setDelegate({});
    // A HUD dropped by a zero delay can report after a newer one is up; the comparison keeps the
    // newer link.
    if (hud_.lock().get() == &hud) hud_.reset();
    auto delegate = hudDelegate_.lock();
    // Cleared before the call, so a delegate that shows a HUD again from inside it keeps its new
    // registration.
    hudDelegate_.reset();
    if (delegate) delegate->hudWasHidden(hud);
}
