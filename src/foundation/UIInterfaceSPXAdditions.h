#pragma once

#include <memory>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Application.h"

namespace platform::ui {
class Button;
class GestureRecognizer;
class Label;
class Layer;
class ViewController;
class WebView;
}  // namespace platform::ui

// Small interface helpers that fix the app's choices in one place: the status-bar style for a
// background colour, the text and number fonts, the tool menus' text button, the line-break and
// alignment numbers, child controller containment, a dismissal that returns once done, moving
// a layer's anchor to its centre without moving it, and a web page's window size.
// Main thread only. Tests: tests/foundation/UIInterfaceSPXAdditionsTest.cpp

namespace UIApplicationSPXAdditions {

// Light content when red, green and blue are each below 0.5, else the default style; a colour
// whose components cannot be read (a pattern) gives the default style.
void setStatusBarColorWithBaseBackgroundColor(const platform::graphics::Color& color);
// Sets the style for the colour, then hides or shows the status bar with the animation.
void setStatusBarHidden_baseBackgroundColor_animation(bool hidden, const platform::graphics::Color& color,
                                                      platform::ui::StatusBarAnimation animation);
void setStatusBarHidden_baseBackgroundColor(bool hidden, const platform::graphics::Color& color);
// With the base colour black.
void setStatusBarHidden(bool hidden);

}  // namespace UIApplicationSPXAdditions

namespace UIFontSPXAdditions {

std::shared_ptr<platform::graphics::Font> normalTextFontOfSize(platform::graphics::CGFloat size);
std::shared_ptr<platform::graphics::Font> boldTextFontOfSize(platform::graphics::CGFloat size);
std::shared_ptr<platform::graphics::Font> normalNumberFontOfSize(platform::graphics::CGFloat size);  // "HelveticaNeue"
std::shared_ptr<platform::graphics::Font> boldNumberFontOfSize(platform::graphics::CGFloat size);  // "HelveticaNeue-Bold"

}  // namespace UIFontSPXAdditions

namespace UIButtonSPXAdditions {

// A custom button, content centred horizontally and at the top, a title of at most two lines
// wrapped by words and centred, title insets 39 at the top and 1 at the left.
std::shared_ptr<platform::ui::Button> createTextButton();

}  // namespace UIButtonSPXAdditions

namespace UILabelSPXAdditions {

constexpr int compatibleLineBreakModeWordWrap() { return 0; }
constexpr int compatibleLineBreakModeCharacterWrap() { return 1; }
constexpr int compatibleLineBreakModeTailTruncation() { return 4; }
constexpr int compatibleTextAlignmentLeft() { return 0; }
constexpr int compatibleTextAlignmentCenter() { return 1; }
constexpr int compatibleTextAlignmentRight() { return 2; }
// Sets the minimum scale factor to the number as given (callers pass factors such as 0.625).
void compatibleSetMinimumFontSize(platform::ui::Label& label, platform::graphics::CGFloat factor);

}  // namespace UILabelSPXAdditions

namespace UIViewControllerSPXAdditions {

// Adds the child, puts its view in the parent's view, then tells it it moved to the parent.
void containerAddChildViewController(platform::ui::ViewController& parent,
                                     const std::shared_ptr<platform::ui::ViewController>& child);
// Tells the child it will move to no parent, takes its view out, then removes it.
void containerRemoveChildViewController(platform::ui::ViewController& parent,
                                        const std::shared_ptr<platform::ui::ViewController>& child);
// Dismisses what the controller presents without animation and returns once the dismissal's
// completion ran (8.0 and later; earlier it returns at once), serving the main run loop in
// 0.05-second turns meanwhile.
void dismissViewControllerWaitUntilDone(platform::ui::ViewController& controller);

}  // namespace UIViewControllerSPXAdditions

namespace UIGestureRecognizerSPXAdditions {

// Disables the recogniser and sets its enabled state back, which cancels a gesture underway.
void cancel(platform::ui::GestureRecognizer& recognizer);

}  // namespace UIGestureRecognizerSPXAdditions

namespace CALayerSPXAdditions {

// Anchor to (0.5, 0.5) with the layer staying where it is; the position is only set when both
// of its new coordinates are normal numbers (not zero, NaN, infinite or denormal).
void changeAnchorPointToCenter(platform::ui::Layer& layer);

}  // namespace CALayerSPXAdditions

namespace UIWebViewAdditions {

// ("window.innerWidth", "window.innerHeight") and ("window.pageXOffset", "window.pageYOffset")
// read as integers (0 when a script answers no number).
platform::graphics::Size windowSize(platform::ui::WebView& webView);
platform::graphics::Point scrollOffset(platform::ui::WebView& webView);

}  // namespace UIWebViewAdditions
