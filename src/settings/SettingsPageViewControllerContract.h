// SettingsPageViewControllerContract: the settings root as the router opens it, and its delegate.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/SPXBaseViewController.h"

class SettingsPageViewControllerContract;

class SPXSettingsPageViewControllerDelegate {
public:
    virtual ~SPXSettingsPageViewControllerDelegate() = default;
    // Sent on closing after the skin was changed.
    virtual void settingsPageViewController_willCloseWithSkinChange(SettingsPageViewControllerContract* page,
                                                                    bool changed) {
        (void)page, (void)changed;
    }
    // Sent on closing without a skin change, when answersDidTapBack is YES.
    virtual void didTapBack(SettingsPageViewControllerContract* page) { (void)page; }
    // NO for an opener that leaves the closing to the page (which then pops itself).
    virtual bool answersDidTapBack() const { return true; }
};

// SettingsPageViewController: the settings root.
class SettingsPageViewControllerContract : public SPXBaseViewController {
public:
    std::string className() const override { return "SettingsPageViewController"; }

    void setDelegate(const std::shared_ptr<SPXSettingsPageViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXSettingsPageViewControllerDelegate> delegate() const { return delegate_.lock(); }

    using Maker = std::function<std::shared_ptr<SettingsPageViewControllerContract>()>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    std::weak_ptr<SPXSettingsPageViewControllerDelegate> delegate_;
};
