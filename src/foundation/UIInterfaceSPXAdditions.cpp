/*
 * Gathers stateless free functions over the platform's interface classes, in one namespace for
 * each class they extend. The status-bar functions feed into each other: each shorter form fills
 * in one argument, and the fullest sets the style before the visibility. The controller and layer
 * helpers depend on call order, since containment callbacks, a dismissal's completion and an
 * anchor change only work out when the steps around them run in sequence. The web view readers get
 * their numbers by running script in the page.
 */
#include "foundation/UIInterfaceSPXAdditions.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "foundation/SPXUtility.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

namespace UIApplicationSPXAdditions {

using platform::ui::Application;
using platform::ui::StatusBarStyle;

void setStatusBarColorWithBaseBackgroundColor(const platform::graphics::Color& color) {
    platform::graphics::CGFloat r = 0, g = 0, b = 0, a = 0;
    const bool readable = color.getRed_green_blue_alpha(&r, &g, &b, &a);
    // The components start at zero, which would pass as dark, so the flag has to rule out an
    // unreadable colour first. Black (0, 0, 0) gives light content; pure blue (0, 0, 1) fails on
    // one component and gives the default style.
    const bool dark = readable && r < 0.5 && g < 0.5 && b < 0.5;
    Application::sharedApplication().setStatusBarStyle(dark ? StatusBarStyle::LightContent : StatusBarStyle::Default);
}

void setStatusBarHidden_baseBackgroundColor_animation(bool hidden, const platform::graphics::Color& color,
                                                      platform::ui::StatusBarAnimation animation) {
    setStatusBarColorWithBaseBackgroundColor(color);
    Application::sharedApplication().setStatusBarHidden_withAnimation(hidden, animation);
}

void setStatusBarHidden_baseBackgroundColor(bool hidden, const platform::graphics::Color& color) {
    setStatusBarHidden_baseBackgroundColor_animation(hidden, color, platform::ui::StatusBarAnimation::None);
}

void setStatusBarHidden(bool hidden) { setStatusBarHidden_baseBackgroundColor(hidden, platform::graphics::Color::black()); }

}  // namespace UIApplicationSPXAdditions

namespace UIFontSPXAdditions {

using platform::graphics::Font;

std::shared_ptr<Font> normalTextFontOfSize(platform::graphics::CGFloat size) { return Font::systemFontOfSize(size); }
std::shared_ptr<Font> boldTextFontOfSize(platform::graphics::CGFloat size) { return Font::boldSystemFontOfSize(size); }
// Asks for the face by name, so numbers stay in Helvetica Neue on systems whose own font is a
// different one.
std::shared_ptr<Font> normalNumberFontOfSize(platform::graphics::CGFloat size) {
    return Font::fontWithName("HelveticaNeue", size);
}
std::shared_ptr<Font> boldNumberFontOfSize(platform::graphics::CGFloat size) {
    return Font::fontWithName("HelveticaNeue-Bold", size);
}

}  // namespace UIFontSPXAdditions

namespace UIButtonSPXAdditions {

std::shared_ptr<platform::ui::Button> createTextButton() {
    auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    button->setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Center);
    button->setContentVerticalAlignment(platform::ui::ControlContentVerticalAlignment::Top);
    auto& label = button->titleLabel();
    label->setNumberOfLines(2);
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    label->setLineBreakMode(platform::graphics::LineBreakMode::WordWrapping);
    // A word too long for the narrow button in some language shrinks the title until it is
    // whole on its line, rather than being cut between two letters.
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.5f);
    // The content is pinned to the top edge, so this inset is what places the title, 39 points
    // down, and leaves the room above it free.
    button->setTitleEdgeInsets(platform::graphics::EdgeInsets{39, 1, 0, 0});
    return button;
}

}  // namespace UIButtonSPXAdditions

namespace UILabelSPXAdditions {

// The factor is a share of the label's font size, not a size in points: 0.625 on a 16-point font
// lets the text shrink to 10.
void compatibleSetMinimumFontSize(platform::ui::Label& label, platform::graphics::CGFloat factor) {
    label.setMinimumScaleFactor(factor);
}

}  // namespace UILabelSPXAdditions

namespace UIViewControllerSPXAdditions {

void containerAddChildViewController(platform::ui::ViewController& parent,
                                     const std::shared_ptr<platform::ui::ViewController>& child) {
    if (!child) return;
    parent.addChildViewController(child);
    parent.view()->addSubview(child->view());
    // UIKit sends the "will move" call itself when a child is added but leaves this one to the
    // container. shared_from_this needs the parent to be owned by a shared_ptr already, so a
    // parent still in its constructor cannot be passed.
    child->didMoveToParentViewController(std::static_pointer_cast<platform::ui::ViewController>(parent.shared_from_this()));
}

void containerRemoveChildViewController(platform::ui::ViewController& parent,
                                        const std::shared_ptr<platform::ui::ViewController>& child) {
    // A child that now belongs to another parent is left alone, so a late call cannot pull it out
    // of its present container.
    if (!child || child->parentViewController().get() != &parent) return;
    child->willMoveToParentViewController(nullptr);
    // Asking a UIKit controller for its view loads it, so the check avoids building a view only to
    // take it out.
    if (child->isViewLoaded()) child->view()->removeFromSuperview();
    child->removeFromParentViewController();
}

void dismissViewControllerWaitUntilDone(platform::ui::ViewController& controller) {
    if (!SPXUtility::isOSVersionOverIOS8()) {
        controller.dismissViewControllerAnimated_completion(false);
        return;
    }
    // The flag is shared with the completion, so it stays valid for whichever of the two lasts
    // longer.
    auto done = std::make_shared<bool>(false);
    controller.dismissViewControllerAnimated_completion(false, [done] { *done = true; });
    // The completion is delivered on the main thread, so the wait has to keep that thread's run
    // loop turning; simply blocking would hold the completion back. Other timers and events can
    // run during these turns, so callers must be ready for their own code to be entered again.
    auto& loop = platform::dispatch::RunLoop::main();
    while (!*done) loop.runFor(0.05);
}

}  // namespace UIViewControllerSPXAdditions

namespace UIGestureRecognizerSPXAdditions {

void cancel(platform::ui::GestureRecognizer& recognizer) {
    // Remembered first, so that a recogniser that was already disabled ends up disabled and not
    // switched on.
    const bool enabled = recognizer.isEnabled();
    recognizer.setEnabled(false);
    recognizer.setEnabled(enabled);
}

}  // namespace UIGestureRecognizerSPXAdditions

namespace CALayerSPXAdditions {

void changeAnchorPointToCenter(platform::ui::Layer& layer) {
    const auto size = layer.bounds().size;
    const platform::graphics::Point centre{size.width / 2, size.height / 2};
    auto superlayer = layer.superlayer();
    // Worked out before the anchor changes, because the conversion depends on the current anchor.
    // An untransformed 100 by 50 layer with its corner at (20, 30) has its centre (50, 25)
    // converted to (70, 55); using that as the position for the new anchor leaves the corner at
    // (20, 30).
    const platform::graphics::Point position = layer.convertPoint_toLayer(centre, superlayer.get());
    layer.setAnchorPoint(platform::graphics::Point{0.5, 0.5});
    if (std::isnormal(position.x) && std::isnormal(position.y)) layer.setPosition(position);
}

}  // namespace CALayerSPXAdditions

namespace UIWebViewAdditions {

namespace {
// atoi stops at the first character that does not belong to a whole number, so "320.5" gives 320
// and "undefined" gives 0.
int integerOf(const std::string& text) { return std::atoi(text.c_str()); }
}  // namespace

platform::graphics::Size windowSize(platform::ui::WebView& webView) {
    return {static_cast<platform::graphics::CGFloat>(integerOf(webView.stringByEvaluatingJavaScriptFromString("window.innerWidth"))),
            static_cast<platform::graphics::CGFloat>(integerOf(webView.stringByEvaluatingJavaScriptFromString("window.innerHeight")))};
}

platform::graphics::Point scrollOffset(platform::ui::WebView& webView) {
    return {static_cast<platform::graphics::CGFloat>(integerOf(webView.stringByEvaluatingJavaScriptFromString("window.pageXOffset"))),
            static_cast<platform::graphics::CGFloat>(integerOf(webView.stringByEvaluatingJavaScriptFromString("window.pageYOffset")))};
}

}  // namespace UIWebViewAdditions
