#include "gallery/legacy/KXViewUtil.h"

#include "gallery/legacy/KXUtility.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace KXViewUtil {

float navigatinoBarHeightForOrientation() { return KXUtility::isStatusBarOrientationLandscape() ? 32 : 44; }
float navigatinoBarButtonHeightForOrientation() { return KXUtility::isStatusBarOrientationLandscape() ? 26 : 30; }
float navigatinoBarLabelFontSizeForOrientation() { return KXUtility::isStatusBarOrientationLandscape() ? 17 : 20; }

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
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const auto& window = *it;
        if (window->className() == "_UIAlertOverlayWindow" || window->isHidden()) continue;
        if (window->frame() == screen) return window;
    }
    return windows.front();
}

}  // namespace KXViewUtil
