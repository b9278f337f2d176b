// SPXCameraToastMenuAppliable: what a controller shown in the camera's pop-up menu container
// (SPXCameraToastMenuView) offers: its menu view and menu name, and optionally extra buttons above
// the menu, its own button strip, a say in hiding and the four appear/disappear calls.
// Optional questions answer nullopt (or nullptr) when the controller does not answer them.
// A pure interface: the controller (usually a view controller) is held through it weakly.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>


namespace platform::ui {
class Button;
class View;
}  // namespace platform::ui

class SPXCameraToastMenuAppliable {
public:
    virtual ~SPXCameraToastMenuAppliable() = default;

    // ---- Required ----
    virtual std::shared_ptr<platform::ui::View> menuView() = 0;
    virtual std::uint32_t toastMenuName() const = 0;
    virtual void setToastMenuName(std::uint32_t name) = 0;

    // ---- Optional ----
    virtual std::optional<std::vector<std::shared_ptr<platform::ui::Button>>> menuExraButtonArray() { return std::nullopt; }
    virtual void updateExtraButtons() {}
    // A strip that replaces the container's close button; nullptr: the close button.
    virtual std::shared_ptr<platform::ui::View> buttonAreaView() { return nullptr; }
    virtual std::optional<bool> shouldHideMenu() { return std::nullopt; }
    virtual void menuWillAppear() {}
    virtual void menuWillDisAppear() {}
    virtual void menuDidAppear() {}
    virtual void menuDidDisAppear() {}
};
