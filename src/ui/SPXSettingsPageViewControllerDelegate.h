// SPXSettingsPageViewControllerDelegate: what the settings root tells its opener (the router or
// the share page) when it closes. Declared here, below both openers, so that the share page takes
// the page's report without depending on the settings area; the router opens the page.
#pragma once

class SettingsPageViewController;

class SPXSettingsPageViewControllerDelegate {
public:
    virtual ~SPXSettingsPageViewControllerDelegate() = default;
    // Sent on closing after the skin was changed.
    virtual void settingsPageViewController_willCloseWithSkinChange(SettingsPageViewController* page, bool changed) {
        (void)page, (void)changed;
    }
    // Sent on closing without a skin change, when answersDidTapBack is YES.
    virtual void didTapBack(SettingsPageViewController* page) { (void)page; }
    // NO for an opener that leaves the closing to the page (which then pops itself).
    virtual bool answersDidTapBack() const { return true; }
};
