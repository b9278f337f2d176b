// KXAlertHUD: the loading HUD the older picker offers its hosts: one shared instance that keeps
// at most one HUD, put over the current top window (not dimmed, resizing with it); a second
// show while one is up brings the same HUD to the front. The HUD is forgotten once it reports
// having hidden (then the host's delegate hears hudWasHidden), or at once when hidden with no
// delay. The picker's own screens do not use it.
// Main thread; delegates are held weakly.
// Tests: tests/gallery/legacy/KXScreensTest.cpp
#pragma once

#include <memory>

#include "platform/foundation/Object.h"
#include "platform/ui/ProgressHUD.h"

class KXAlertHUD : public platform::foundation::Object, public platform::ui::ProgressHUDDelegate {
public:
    static std::shared_ptr<KXAlertHUD> sharedInstance();
    static void resetForTesting();
    std::string className() const override { return "KXAlertHUD"; }

    std::shared_ptr<platform::ui::ProgressHUD> showHUD(std::weak_ptr<platform::ui::ProgressHUDDelegate> delegate);
    // showHUD on the shared instance, as an empty indeterminate spinner removed when hidden.
    static std::shared_ptr<platform::ui::ProgressHUD> showLoadingHUD(std::weak_ptr<platform::ui::ProgressHUDDelegate> delegate);
    static void hideHUDAfterDelay(double seconds);
    static std::shared_ptr<platform::ui::ProgressHUD> hud();
    static void cleanUp();

    void hudWasHidden(platform::ui::ProgressHUD& hud) override;

private:
    std::weak_ptr<platform::ui::ProgressHUDDelegate> hudDelegate_;
    std::weak_ptr<platform::ui::ProgressHUD> hud_;  // the window holds it
};
