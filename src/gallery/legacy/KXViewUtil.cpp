/*
 * Sizes bar parts, builds and spaces buttons, shows alerts, finds the window on top and animates a
 * check box. The functions keep no state between calls: the sizes ask KXUtility for the status
 * bar's orientation each time, so a caller has to ask again after a rotation. The button and alert
 * builders hand back a shared object that is already set up. The check box animation is a chain in
 * which the end of one step starts the next, after the function itself has returned.
 */
#include "gallery/legacy/KXViewUtil.h"

#include "gallery/legacy/KXUtility.h"

#include "platform/graphics/Font.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace KXViewUtil {

float navigatinoBarHeightForOrientation() { return KXUtility::isStatusBarOrientationLandscape() ? 32 : 44; }
float navigatinoBarButtonHeightForOrientation() { return KXUtility::isStatusBarOrientationLandscape() ? 26 : 30; }
float navigatinoBarLabelFontSizeForOrientation() { return KXUtility::isStatusBarOrientationLandscape() ? 17 : 20; }

// The title insets move the title right by margin without narrowing it, and the extra 2 x margin
// in the right content inset keeps the moved title inside the button. With 10, 8 and 5 the title
// gets left 5 and right -5, the content left 10 and right 18. sizeToFit comes last because it
// measures with the new insets.
void resizeButton_imageLeftMargin_titleRightMargin_marginBetweenImageAndTitle(platform::ui::Button& button,
                                                                             int imageLeftMargin, int titleRightMargin,
                                                                             int margin) {
    auto title = button.titleEdgeInsets();
    title.left = static_cast<float>(margin);
    title.right = static_cast<float>(-margin);
    button.setTitleEdgeInsets(title);
    auto content = button.contentEdgeInsets();
    content.left = static_cast<float>(imageLeftMargin);
    content.right = static_cast<float>(titleRightMargin + 2 * margin);
    button.setContentEdgeInsets(content);
    button.sizeToFit();
}

std::shared_ptr<platform::ui::Button> sortOptionButton_backgroundRetinaImageName_contentEdgeInsets_bundleName(
    const std::string& title, const std::string& imageName, const platform::graphics::EdgeInsets& insets,
    const std::string& bundleName) {
    auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    button->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin | platform::ui::kViewAutoresizingFlexibleRightMargin);
    button->setTitle_forState(title, platform::ui::kControlStateNormal);
    // With a left cap of 9, a background 20 points wide keeps 9 points on its left and 20 - 10 =
    // 10 on its right, so a single column stretches. The top cap of 0 leaves the topmost row to
    // stretch in height.
    button->setBackgroundImage_forState(
        KXUtility::image_stretchableImageWithLeftCapWidth_topCapHeight(KXUtility::imageWithRetinaNamed_bundleName(imageName, bundleName), 9, 0),
        platform::ui::kControlStateNormal);
    button->setContentEdgeInsets(insets);
    button->setTitleColor_forState(platform::graphics::Color::whiteColor(), platform::ui::kControlStateNormal);
    button->setTitleColor_forState(KXUtility::colorWithHex(0x7AEE00), platform::ui::kControlStateSelected);
    button->setTitleShadowColor_forState(KXUtility::colorWithHex(0x171717), platform::ui::kControlStateNormal);
    button->titleLabel()->setShadowOffset({0, -1});
    button->titleLabel()->setFont(platform::graphics::Font::boldSystemFontOfSize(13));
    button->sizeToFit();
    return button;
}

std::shared_ptr<platform::ui::AlertView> alertWithMessage_delegate_cancelButtonTitle_otherButtonTitles(
    const std::string& message, std::weak_ptr<platform::ui::AlertViewDelegate> delegate,
    std::optional<std::string> cancelButtonTitle, const std::vector<std::string>& otherButtonTitles) {
    auto alert = std::make_shared<platform::ui::AlertView>();
    std::vector<std::string> others;
    if (!otherButtonTitles.empty()) others.push_back(otherButtonTitles.front());
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(std::nullopt, message, std::move(delegate),
                                                                              std::move(cancelButtonTitle), others);
    alert->show();
    return alert;
}

std::shared_ptr<platform::ui::Window> currentTopWindow() {
    const auto windows = platform::ui::Application::sharedApplication().windows();
    if (windows.empty()) return nullptr;
    const auto screen = platform::ui::Screen::mainScreen()->bounds();
    // Windows are listed from back to front, so the walk starts at the end. With a full-screen
    // window, a smaller one above it and an alert overlay on top, the last two are passed over and
    // the full-screen one is returned.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const auto& window = *it;
        if (window->className() == "_UIAlertOverlayWindow" || window->isHidden()) continue;
        if (window->frame() == screen) return window;
    }
    return windows.front();
}

}  // namespace KXViewUtil

void KXViewUtil::animateCheckBox(const std::shared_ptr<platform::ui::Button>& button, bool selected) {
    using platform::graphics::AffineTransform;
    using platform::ui::View;
    if (!button) return;
    const unsigned interactive = platform::ui::kViewAnimationOptionAllowUserInteraction;
    // Closing step of both directions. It captures the button by value because the blocks run
    // after this function has returned, and sets identity again on completion so that the button
    // ends unscaled.
    auto settle = [button](double duration, unsigned curve) {
        View::animateWithDuration_delay_options_animations_completion(
            duration, 0, platform::ui::kViewAnimationOptionAllowUserInteraction | curve,
            [button] { button->setTransform(AffineTransform::identity()); },
            [button](bool) { button->setTransform(AffineTransform::identity()); });
    };
    if (!button->isSelected()) {
        View::animateWithDuration_delay_options_animations_completion(
            0.15, 0, interactive | platform::ui::kViewAnimationOptionCurveEaseIn,
            [button] { button->setTransform(button->transform().scaledBy(0.8f, 0.8f)); },
            [button, selected, settle, interactive](bool) {
                View::animateWithDuration_delay_options_animations_completion(
                    0.1, 0, interactive | platform::ui::kViewAnimationOptionCurveLinear,
                    [button, selected] {
                        // The factor multiplies the transform left by the shrink, 0.8 x 1.5 = 1.2,
                        // so this step relies on the one before it.
                        button->setTransform(button->transform().scaledBy(1.5f, 1.5f));
                        button->setSelected(selected);
                    },
                    [settle](bool) { settle(0.15, platform::ui::kViewAnimationOptionCurveEaseOut); });
            });
        return;
    }
    View::animateWithDuration_delay_options_animations_completion(
        0.15, 0, interactive | platform::ui::kViewAnimationOptionCurveEaseInOut,
        [button, selected] {
            button->setSelected(selected);
            button->setTransform(button->transform().scaledBy(0.8f, 0.8f));
        },
        [settle](bool) { settle(0.25, platform::ui::kViewAnimationOptionCurveEaseInOut); });
}
