// SPXSettingsEditingViewControllerDelegate: the optional receiver of the editing settings page's
// Back (the page is in the settings screens; a screen that pushed it over itself closes it in its
// own way). Main thread.
#pragma once

namespace platform::ui {
class ViewController;
}

class SPXSettingsEditingViewControllerDelegate {
public:
    virtual ~SPXSettingsEditingViewControllerDelegate() = default;
    // The page's Back: the delegate closes the page.
    virtual void dismissSettingsEditingViewController(platform::ui::ViewController* page) = 0;
};
