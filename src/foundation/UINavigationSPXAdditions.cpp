/*
 * Replaces screens on a navigation stack and passes a bar's background image through for one set
 * of metrics. Both stack functions choose between two routes by system version: one edits a list
 * of controllers and hands it over whole, the other pops and then pushes. A null controller ends
 * either function before the stack is touched.
 */
#include "foundation/UINavigationSPXAdditions.h"

#include "foundation/SPXUtility.h"

namespace UINavigationControllerSPXAdditions {

void popAndPushViewController_animated(platform::ui::NavigationController& navigation,
                                       const std::shared_ptr<platform::ui::ViewController>& controller, bool animated) {
    if (!controller) return;
    if (SPXUtility::isOSVersionOverIOS8()) {
        auto stack = navigation.viewControllers();
        // A stack of A, B, C with D coming in becomes A, B, D. The check matters because pop_back
        // on an empty vector is undefined.
        if (!stack.empty()) stack.pop_back();
        stack.push_back(controller);
        navigation.setViewControllers_animated(std::move(stack), animated);
        return;
    }
    // Popping without animation settles the stack before the push begins, so two transitions do
    // not overlap.
    navigation.popViewControllerAnimated(false);
    navigation.pushViewController_animated(controller, animated);
}

void popToRootAndPushViewController_animated(platform::ui::NavigationController& navigation,
                                             const std::shared_ptr<platform::ui::ViewController>& controller,
                                             bool animated) {
    if (!controller) return;
    if (SPXUtility::isOSVersionOverIOS8()) {
        platform::ui::NavigationController::Stack stack;
        // A stack of A, B, C with D coming in becomes A, D; when there is no root to keep, D
        // becomes the root.
        if (!navigation.viewControllers().empty()) stack.push_back(navigation.viewControllers().front());
        stack.push_back(controller);
        navigation.setViewControllers_animated(std::move(stack), animated);
        return;
    }
    navigation.popToRootViewControllerAnimated(false);
    navigation.pushViewController_animated(controller, animated);
}

}  // namespace UINavigationControllerSPXAdditions

namespace UINavigationBarSPXAdditions {

void setImage(platform::ui::NavigationBar& bar, std::shared_ptr<platform::graphics::Image> image) {
    bar.setBackgroundImage_forBarMetrics(std::move(image), platform::ui::BarMetrics::Default);
}

std::shared_ptr<platform::graphics::Image> image(const platform::ui::NavigationBar& bar) {
    return bar.backgroundImageForBarMetrics(platform::ui::BarMetrics::Default);
}

}  // namespace UINavigationBarSPXAdditions
