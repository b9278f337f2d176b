// KXViewUtil: small view operations the older picker's screens and bars share: the bar, bar
// button and title sizes of the status bar's orientation, the alert without title that the bars
// ask questions with, and the top window a host puts a HUD on.
// Main thread.
// Tests: tests/gallery/legacy/KXScreensTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::graphics {
struct EdgeInsets;
}
namespace platform::ui {
class AlertView;
class AlertViewDelegate;
class Button;
class Window;
}  // namespace platform::ui

namespace KXViewUtil {

// By the status bar's orientation, landscape / portrait: the navigation bar's height (32 / 44),
// its buttons' height (26 / 30) and its title's font size (17 / 20).
float navigatinoBarHeightForOrientation();
float navigatinoBarButtonHeightForOrientation();
float navigatinoBarLabelFontSizeForOrientation();

// Shows and returns an alert without title: the message, the delegate, the cancel title and
// only the first of the other titles.
std::shared_ptr<platform::ui::AlertView> alertWithMessage_delegate_cancelButtonTitle_otherButtonTitles(
    const std::string& message, std::weak_ptr<platform::ui::AlertViewDelegate> delegate,
    std::optional<std::string> cancelButtonTitle, const std::vector<std::string>& otherButtonTitles);

// Spaces a button's image and title: title insets left = margin, right = -margin; content insets
// left = imageLeftMargin, right = titleRightMargin + 2 x margin (tops and bottoms kept); then the
// button is sized to fit.
void resizeButton_imageLeftMargin_titleRightMargin_marginBetweenImageAndTitle(platform::ui::Button& button,
                                                                             int imageLeftMargin, int titleRightMargin,
                                                                             int margin);

// A sort-option button: the title in bold 13 points, white (RGB 7A EE 00 selected) with a dark
// shadow one point up, over the bundle image stretched from 9 points in, the content insets,
// flexible side margins, sized to fit.
std::shared_ptr<platform::ui::Button> sortOptionButton_backgroundRetinaImageName_contentEdgeInsets_bundleName(
    const std::string& title, const std::string& imageName, const platform::graphics::EdgeInsets& insets,
    const std::string& bundleName);

// The check box's tick into `selected`: ticking shrinks it (0.15 s, to 0.8), swells it while it
// takes the new state (0.1 s, to 1.2 overall) and settles (0.15 s); unticking takes the state while
// shrinking (0.15 s) and settles (0.25 s). The tapped state decides which one runs.
void animateCheckBox(const std::shared_ptr<platform::ui::Button>& button, bool selected);

// From the last window to the first: the first that is not an alert overlay, is not hidden and
// covers the main screen; the first window when none does; nullptr without windows.
std::shared_ptr<platform::ui::Window> currentTopWindow();

}  // namespace KXViewUtil
