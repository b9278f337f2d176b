// SPXBaseNavigationController: the navigation controller the app makes, without subclasses, for
// every flow it presents over a screen (pickers, histories, store, detail and download pages).
// Portrait only; setNavigationBarColor_endColor paints the bar with a vertical gradient 44
// points high and as wide as the portrait screen (whatever the device's orientation).
// Main thread only. Tests: tests/ui/SPXBaseControllersTest.cpp
#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/ui/NavigationController.h"

class SPXBaseNavigationController : public platform::ui::NavigationController {
public:
    static constexpr float kBarGradientHeight = 44.0f;

    static std::shared_ptr<SPXBaseNavigationController> initWithRootViewController(
        std::shared_ptr<platform::ui::ViewController> root);

    std::string className() const override { return "SPXBaseNavigationController"; }
    unsigned supportedInterfaceOrientations() override;

    void setNavigationBarColor_endColor(const platform::graphics::Color& startColor,
                                        const platform::graphics::Color& endColor);
};
