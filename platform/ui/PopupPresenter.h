// platform::ui::PopupPresenter: shows a controller's view over another controller's view (a
// popup that leaves the screen below visible around it) and takes it away again.
// The popup's view fills the parent's view and follows its size; the parent keeps the popup
// controller until it is dismissed and sends it the appearance calls (will/did appear, will/did
// disappear). Animation types: 0 fades in and out in kFadeDuration on the run loop's clock;
// any other type shows and removes at once. One popup per parent: a second presentation over
// the same parent replaces the first.
// Main thread only. Tests: tests/platform/ui/PopupPresenterTest.cpp
#pragma once

#include <memory>

namespace platform::ui {

class ViewController;

class PopupPresenter {
public:
    static constexpr double kFadeDuration = 0.25;

    static void presentPopupViewController_over_animationType(const std::shared_ptr<ViewController>& popup,
                                                              const std::shared_ptr<ViewController>& parent,
                                                              int animationType);
    static void dismissPopupViewControllerOf_animationType(const std::shared_ptr<ViewController>& parent,
                                                           int animationType);
    // The popup shown over parent, or nullptr.
    static std::shared_ptr<ViewController> popupViewControllerOf(const ViewController* parent);
    static void resetForTesting();
};

}  // namespace platform::ui
