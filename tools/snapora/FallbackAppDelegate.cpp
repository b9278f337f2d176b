/*
 * Builds a minimal interface at launch: one white, screen-sized window around a plain view
 * controller.
 */
#include "FallbackAppDelegate.h"

#include "platform/graphics/Color.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace snapora::app {

bool FallbackAppDelegate::application_didFinishLaunchingWithOptions(platform::ui::Application&,
                                                                    const platform::foundation::Dictionary&) {
    // Kept in the member so that window() can answer it; until launch it answers null.
    window_ = std::make_shared<platform::ui::Window>(platform::ui::Screen::mainScreen()->bounds());
    window_->setBackgroundColor(platform::graphics::Color::whiteColor());
    // Set before the window is shown, so it appears with its content in place.
    window_->setRootViewController(std::make_shared<platform::ui::ViewController>());
    window_->makeKeyAndVisible();
    return true;
}

}  // namespace snapora::app
