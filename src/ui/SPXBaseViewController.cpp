/*
 * Tracks, through the appearance callbacks, whether the screen has fully appeared, and limits it
 * to portrait.
 */
#include "ui/SPXBaseViewController.h"

#include "platform/ui/Application.h"

void SPXBaseViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    isViewDidAppear_ = false;
}

void SPXBaseViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    isViewDidAppear_ = false;
}

void SPXBaseViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // The only place that sets the flag; the other callbacks clear it.
    isViewDidAppear_ = true;
}

void SPXBaseViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // Cleared before the transition out, so code running during it already reads false.
    isViewDidAppear_ = false;
}

void SPXBaseViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    isViewDidAppear_ = false;
}

unsigned SPXBaseViewController::supportedInterfaceOrientations() {
    return platform::ui::kInterfaceOrientationMaskPortrait;
}
