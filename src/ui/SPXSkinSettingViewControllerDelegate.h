// SPXSkinSettingViewControllerDelegate: what the home design screen tells the screen that opened
// it (the home screen, the camera or the settings pages) when it closes. Declared here, below
// every opener, so that an opener takes the screen's report without depending on the screen;
// the screen itself is opened by the router (SPXNavigationController).
#pragma once

class SPXSkinSettingViewController;

class SPXSkinSettingViewControllerDelegate {
public:
    virtual ~SPXSkinSettingViewControllerDelegate() = default;
    // Before anything is stored; changed: anything was changed during the visit.
    virtual void skinSettingViewController_willCloseMenuView(SPXSkinSettingViewController* controller, bool changed) {
        (void)controller, (void)changed;
    }
    // After everything is stored; the creator closes the screen here.
    virtual void skinSettingViewController_didCloseMenuView(SPXSkinSettingViewController* controller, bool changed) {
        (void)controller, (void)changed;
    }
};
