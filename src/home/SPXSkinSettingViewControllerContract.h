// SPXSkinSettingViewControllerContract: the skin setting screen as the router and camera open it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/SPXBaseViewController.h"

class SPXSkinSettingViewControllerContract;

// The home design screen's delegate (the camera or the home screen) handles its closing.
class SPXSkinSettingViewControllerDelegate {
public:
    virtual ~SPXSkinSettingViewControllerDelegate() = default;
    // Before anything is stored; changed: anything was changed during the visit.
    virtual void skinSettingViewController_willCloseMenuView(SPXSkinSettingViewControllerContract* controller,
                                                             bool changed) {
        (void)controller, (void)changed;
    }
    // After everything is stored; the creator closes the screen here.
    virtual void skinSettingViewController_didCloseMenuView(SPXSkinSettingViewControllerContract* controller,
                                                            bool changed) {
        (void)controller, (void)changed;
    }
};

// SPXSkinSettingViewController: the home design screen.
class SPXSkinSettingViewControllerContract : public SPXBaseViewController {
public:
    std::string className() const override { return "SPXSkinSettingViewController"; }

    void setDelegate(const std::shared_ptr<SPXSkinSettingViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXSkinSettingViewControllerDelegate> delegate() const { return delegate_.lock(); }

    using Maker = std::function<std::shared_ptr<SPXSkinSettingViewControllerContract>()>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    std::weak_ptr<SPXSkinSettingViewControllerDelegate> delegate_;
};
