// platform::ui::Window: stands in for the phone's window (UIWindow): the root of a view tree on
// the screen, the place touches enter it, and the keeper of its first responder.
// Reproduced: windows are hidden until shown; makeKeyAndVisible and makeKeyWindow (one key window
//   at a time, kept by the Application); windowLevel (normal 0, status bar 1000, alert 2000)
//   orders the application's windows; the root view controller's view fills the window; point
//   and rectangle conversion to and from the screen (the window's frame is in screen space);
//   sendEvent (touch delivery into this window, see Application); screenshots through the layer
//   renderer.
// A window enters Application::windows() when it is first shown or made key, and leaves it when
// it is destroyed. Its next responder is the application.
// Main thread only. Tests: tests/platform/ui/WindowTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/ui/View.h"

namespace platform::graphics {
class Image;
}

namespace platform::ui {

class ViewController;

using WindowLevel = CGFloat;
inline constexpr WindowLevel kWindowLevelNormal = 0;
inline constexpr WindowLevel kWindowLevelStatusBar = 1000;
inline constexpr WindowLevel kWindowLevelAlert = 2000;

class Window : public View {
public:
    // A window with the main screen's bounds.
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;

    // Shows the window and makes it the key window.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    void setHidden(bool hidden) override;
    WindowLevel windowLevel() const { return windowLevel_; }
    void setWindowLevel(WindowLevel level);

    // Hooks of the key-window change (the defaults do nothing).
    virtual void becomeKeyWindow() {}
    virtual void resignKeyWindow() {}

    // ---- Root view controller ----
    const std::shared_ptr<ViewController>& rootViewController() const { return rootViewController_; }
    // Keeps the controller and puts its view into the window, filling it (the old root's view is
    // removed). Putting the view in place is done by the view controller layer through the hook
    // below; without it only the controller is kept.
    void setRootViewController(std::shared_ptr<ViewController> controller);
    using RootViewControllerHook = std::function<void(Window& window, const std::shared_ptr<ViewController>& old,
                                                      const std::shared_ptr<ViewController>& current)>;
    static void setRootViewControllerHook(RootViewControllerHook hook);

    // ---- First responder ----
    std::shared_ptr<Responder> firstResponder() const { return firstResponder_.lock(); }
    void setFirstResponder(const std::shared_ptr<Responder>& responder) { firstResponder_ = responder; }

    // ---- Screen space ----
    Point convertPoint_toWindow(Point point, const Window* window) const;
    Point convertPoint_fromWindow(Point point, const Window* window) const;
    Rect convertRect_toWindow(const Rect& rect, const Window* window) const;
    Rect convertRect_fromWindow(const Rect& rect, const Window* window) const;

    // ---- Events ----
    // Delivers a touch event to this window's views and recognisers (Application::sendEvent
    // routes events here).
    virtual void sendEvent(Event* event);

    // ---- Screenshots ----
    // The window as the screen shows it (presentation values), at the screen's scale by default;
    // layout is brought up to date first. nullptr (an error) for a hidden window or one that cannot
    // be drawn.
    std::shared_ptr<graphics::Image> snapshotImage(CGFloat scale = 0);
    // The same written as a PNG file; nullopt on success, otherwise the error.
    std::optional<foundation::Error> writeScreenshotPNG(const std::string& path, CGFloat scale = 0);

    std::shared_ptr<Responder> nextResponder() const override;

private:
    void registerWithApplication();

    std::shared_ptr<ViewController> rootViewController_;
    std::weak_ptr<Responder> firstResponder_;
    WindowLevel windowLevel_ = kWindowLevelNormal;
    bool registered_ = false;
};

}  // namespace platform::ui
