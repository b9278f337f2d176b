/*
 * Ties each window to the shared application and to screen space, and forwards its touches and
 * screenshots. A window starts hidden and unknown to the application; showing it or making it key
 * registers it, and from then on a change of level or another show only reports that the order may
 * have changed. Registration needs a shared_ptr that owns the window, so it cannot happen in a
 * constructor. Coordinate conversions use the frame origins alone, with the screen as the common
 * ground between two windows.
 */
#include "platform/ui/Window.h"

#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Event.h"
#include "platform/ui/GestureEnvironment.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Screenshot.h"

namespace platform::ui {

namespace {
// A function-local static is built on first use, so a hook can be installed during static
// initialisation of another source file without depending on the order.
Window::RootViewControllerHook& rootHook() {
    static Window::RootViewControllerHook hook;
    return hook;
}
}  // namespace

Window::Window() : Window(Screen::mainScreen()->bounds()) {}

Window::Window(const Rect& frame) : View(frame) { layer()->setHidden(true); }

// Passes the raw pointer because weak_from_this() is already expired in a destructor. The call is
// made for a window that was never registered as well.
Window::~Window() { Application::sharedApplication().unregisterWindow(this); }

// A window without an owning shared_ptr returns early with registered_ still false, so a later
// show can register it. The flag keeps a window from being registered twice: showing it again
// takes the else branch.
void Window::registerWithApplication() {
    auto self = std::static_pointer_cast<Window>(weak_from_this().lock());
    if (!self) return;
    if (!registered_) {
        registered_ = true;
        Application::sharedApplication().registerWindow(self);
    } else {
        Application::sharedApplication().windowOrderChanged(this);
    }
}

void Window::makeKeyAndVisible() {
    setHidden(false);
    makeKeyWindow();
}

void Window::makeKeyWindow() {
    auto self = std::static_pointer_cast<Window>(weak_from_this().lock());
    if (!self) return;
    // makeKeyAndVisible has registered the window through setHidden by now. Called alone,
    // makeKeyWindow registers a window that may still be hidden, and does not show it.
    if (!registered_) registerWithApplication();
    Application::sharedApplication().windowDidBecomeKey(self);
}

bool Window::isKeyWindow() const { return Application::sharedApplication().keyWindow().get() == this; }

void Window::setHidden(bool hidden) {
    View::setHidden(hidden);
    if (!hidden) registerWithApplication();
}

void Window::setWindowLevel(WindowLevel level) {
    windowLevel_ = level;
    if (registered_) Application::sharedApplication().windowOrderChanged(this);
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (controller == rootViewController_) return;
    // The old controller is moved to a local so the hook gets both controllers and the old one
    // stays alive until the hook returns. Setting the same controller again never reaches the
    // hook.
    auto old = std::move(rootViewController_);
    rootViewController_ = std::move(controller);
    if (rootHook()) rootHook()(*this, old, rootViewController_);
}

void Window::setRootViewControllerHook(RootViewControllerHook hook) { rootHook() = std::move(hook); }

// Adds this window's origin, then subtracts the other's; nullptr stops at screen space. With this
// window at (0, 20) and the other at (0, 100), the point (10, 5) is (10, 25) on the screen and
// (10, -75) in the other window.
Point Window::convertPoint_toWindow(Point point, const Window* window) const {
    Rect mine = frame();
    Point screen{point.x + mine.origin.x, point.y + mine.origin.y};
    if (!window) return screen;
    Rect other = window->frame();
    return {screen.x - other.origin.x, screen.y - other.origin.y};
}

Point Window::convertPoint_fromWindow(Point point, const Window* window) const {
    // With no window the point is taken as being in screen space already.
    Point screen = window ? window->convertPoint_toWindow(point, nullptr) : point;
    Rect mine = frame();
    return {screen.x - mine.origin.x, screen.y - mine.origin.y};
}

Rect Window::convertRect_toWindow(const Rect& rect, const Window* window) const {
    // Standardising first makes the size positive, so moving the origin alone moves the whole
    // rectangle.
    Rect r = rect.standardized();
    Point origin = convertPoint_toWindow(r.origin, window);
    return {origin, r.size};
}

Rect Window::convertRect_fromWindow(const Rect& rect, const Window* window) const {
    Rect r = rect.standardized();
    Point origin = convertPoint_fromWindow(r.origin, window);
    return {origin, r.size};
}

void Window::sendEvent(Event* event) {
    if (!event) return;
    GestureEnvironment::shared().deliver(*this, *event);
}

std::shared_ptr<graphics::Image> Window::snapshotImage(CGFloat scale) {
    if (isHidden()) {
        foundation::log("Window: a hidden window has no picture");
        return nullptr;
    }
    // Pending layout is applied before the layer is drawn; otherwise the picture could show old
    // view frames.
    layoutIfNeeded();
    Screenshot::Options options;
    options.scale = scale;
    options.opaque = true;
    return Screenshot::imageOfLayer(*layer(), options);
}

std::optional<foundation::Error> Window::writeScreenshotPNG(const std::string& path, CGFloat scale) {
    if (isHidden())
        return foundation::Error("SnaporaUIErrorDomain", 1, {{"NSLocalizedDescription", "the window is hidden"}});
    layoutIfNeeded();
    Screenshot::Options options;
    options.scale = scale;
    options.opaque = true;
    return Screenshot::writePNG(*layer(), path, options);
}

std::shared_ptr<Responder> Window::nextResponder() const { return Application::shared(); }

}  // namespace platform::ui
