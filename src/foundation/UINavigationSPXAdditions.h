#pragma once

#include <memory>

#include "platform/graphics/Image.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

// UINavigationControllerSPXAdditions: replacing the top screen of a navigation stack, as the
// screen router does. On 8.0 or later the stack is set in one step (the delegate hears one
// change); earlier the pops run without animation and the push with the animation asked for.
// Main thread only. Tests: tests/foundation/UIViewCategoriesTest.cpp
namespace UINavigationControllerSPXAdditions {

// The stack less its top screen, plus controller.
void popAndPushViewController_animated(platform::ui::NavigationController& navigation,
                                       const std::shared_ptr<platform::ui::ViewController>& controller, bool animated);
// The root screen plus controller.
void popToRootAndPushViewController_animated(platform::ui::NavigationController& navigation,
                                             const std::shared_ptr<platform::ui::ViewController>& controller,
                                             bool animated);

}  // namespace UINavigationControllerSPXAdditions

// SPXNavigationBar: the app's navigation bar: draws nothing itself, so only its background image
// (drawn by the layer's contents) and its background colour show.
class SPXNavigationBar : public platform::ui::NavigationBar {
public:
    using NavigationBar::NavigationBar;
    void drawRect(const platform::graphics::Rect& rect) override { (void)rect; }
};

// UINavigationBarSPXAdditions: the bar's background image for the default bar metrics.
namespace UINavigationBarSPXAdditions {

void setImage(platform::ui::NavigationBar& bar, std::shared_ptr<platform::graphics::Image> image);
// The background image for the default metrics (nullptr before 5.0 or when none is set).
std::shared_ptr<platform::graphics::Image> image(const platform::ui::NavigationBar& bar);

}  // namespace UINavigationBarSPXAdditions
