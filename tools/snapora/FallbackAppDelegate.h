#pragma once

#include <memory>

#include "platform/ui/ApplicationDelegate.h"

namespace snapora::app {

// The application delegate the process runs while no "AppDelegate" class is registered: one
// key window across the screen with an empty root view controller, so the process, its
// script, trace and screen work on their own.
class FallbackAppDelegate : public platform::ui::ApplicationDelegate {
public:
    std::shared_ptr<platform::ui::Window> window() const override { return window_; }
    bool application_didFinishLaunchingWithOptions(platform::ui::Application& application,
                                                   const platform::foundation::Dictionary& options) override;

private:
    std::shared_ptr<platform::ui::Window> window_;
};

}  // namespace snapora::app
