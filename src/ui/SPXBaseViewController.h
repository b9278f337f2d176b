// SPXBaseViewController: the base of the app's full-screen screens. It keeps every screen in
// portrait and remembers whether its view is fully on screen: isViewDidAppear is YES exactly
// between the end of the appearance and the start of the disappearance (each override calls the
// base first, then sets the flag).
// Main thread only. Tests: tests/ui/SPXBaseControllersTest.cpp
#pragma once

#include <string>

#include "platform/ui/ViewController.h"

class SPXBaseViewController : public platform::ui::ViewController {
public:
    std::string className() const override { return "SPXBaseViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    unsigned supportedInterfaceOrientations() override;

    bool isViewDidAppear() const { return isViewDidAppear_; }

private:
    bool isViewDidAppear_ = false;
};
