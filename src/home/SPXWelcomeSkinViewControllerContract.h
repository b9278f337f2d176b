// SPXWelcomeSkinViewControllerContract: the first-launch welcome screen as the router opens it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/SPXBaseViewController.h"

// Told once the user chose the first skin (the screen has stored and applied it).
class SPXWelcomeSkinViewControllerDelegate {
public:
    virtual ~SPXWelcomeSkinViewControllerDelegate() = default;
    virtual void welcomeSkinViewControllerDidTapSelectButton() {}
};

// SPXWelcomeSkinViewController: the first-launch skin chooser.
class SPXWelcomeSkinViewControllerContract : public SPXBaseViewController {
public:
    std::string className() const override { return "SPXWelcomeSkinViewController"; }

    void setDelegate(const std::shared_ptr<SPXWelcomeSkinViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXWelcomeSkinViewControllerDelegate> delegate() const { return delegate_.lock(); }

    using Maker = std::function<std::shared_ptr<SPXWelcomeSkinViewControllerContract>()>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    std::weak_ptr<SPXWelcomeSkinViewControllerDelegate> delegate_;
};
