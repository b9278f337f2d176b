#include "platform/host/WindowHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>

#include <poll.h>
#include <utility>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/FileDescriptorSource.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Timer.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/host/DesktopDoubleClick.h"
#include "platform/system/MotionManager.h"
#include "platform/system/VolumeButtonWatcher.h"
#include "platform/ui/Application.h"
#include "platform/ui/ClickRow.h"
#include "platform/ui/Display.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"
// SDL last: its window-system header brings Xlib's macros.
#include <SDL.h>
#include <SDL_syswm.h>

namespace platform::host {

namespace {

// SDL is one per process: the video subsystem stays up while a window is open.
int openWindows = 0;

bool isUnset(const char* value) { return !value || !*value; }

std::function<void()>& displayLostHandler() {
    static std::function<void()> handler;
    return handler;
}

#if defined(SDL_VIDEO_DRIVER_X11)
// The integer settings the desktop publishes on the display's default screen (XSETTINGS: the
// owner of the selection _XSETTINGS_S<screen> holds them in its _XSETTINGS_SETTINGS property);
// nullopt when no desktop publishes any or they cannot be read.
std::optional<std::map<std::string, std::int32_t>> desktopXSettings(::Display* display) {
    const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
    const Atom selectionAtom = XInternAtom(display, selection.c_str(), False);
    const Atom property = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    const ::Window owner = XGetSelectionOwner(display, selectionAtom);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    int status = BadWindow;
    if (owner != None) {
        // An owner gone in between is an error of the request, not of the app: Xlib's own
        // handler would end the process.
        XSync(display, False);
        auto* previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        status = XGetWindowProperty(display, owner, property, 0, 0x10000, False, property, &type, &format, &count,
                                    &left, &data);
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    std::optional<std::map<std::string, std::int32_t>> settings;
    if (status == Success && data && type == property && format == 8) {
        settings = parseXSettingsIntegers(data, count);
        if (!settings) foundation::log("WindowHost: the desktop's XSETTINGS cannot be read; its double click is not taken");
    }
    if (data) XFree(data);
    return settings;
}

// Xlib ends the process when this returns: the app is asked to end, and its main-loop work
// (saving its states) runs here until it does.
int displayConnectionLost(::Display*) {
    if (auto& handler = displayLostHandler()) {
        handler();
        const double deadline = dispatch::Clock::now() + 5;
        while (dispatch::Clock::now() < deadline) dispatch::RunLoop::main().runFor(0.05);
    }
    foundation::log("window: the connection to the display is lost; the process ends with status 1");
    std::fflush(nullptr);
    std::_Exit(1);
}
#endif

std::string formatZoom(double zoom) {
    std::ostringstream out;
    out << zoom;
    return out.str();
}

}  // namespace

bool WindowHost::displayAvailable() {
    return !isUnset(std::getenv("DISPLAY")) || !isUnset(std::getenv("WAYLAND_DISPLAY"));
}

bool WindowHost::isValidZoom(double zoom) { return std::isfinite(zoom) && zoom >= kMinZoom && zoom <= kMaxZoom; }

std::unique_ptr<WindowHost> WindowHost::open(double zoom, std::string* error) {
    auto fail = [&](const std::string& reason) -> std::unique_ptr<WindowHost> {
        if (error) *error = reason;
        return nullptr;
    };
    if (!isValidZoom(zoom)) {
        return fail("the zoom must be between 0.5 and 4 (got " + formatZoom(zoom) + ")");
    }
    if (!displayAvailable()) return fail("no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");

    // The app handles SIGINT and SIGTERM itself; SDL must not turn them into quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A click that focuses the window is a touch too, as on the phone.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The window surface is plain memory copied to the window: no GPU renderer behind it (SDL
    // would otherwise recreate the window for OpenGL on the first surface request).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Keep the desktop's compositor; this is an ordinary window, not a game.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Only the desktop's own window systems: SDL would otherwise fall back to an offscreen
    // driver, and a window nobody sees would pass for one on the display (SDL_VIDEODRIVER, when
    // set, still wins).
    std::string drivers;
    if (!isUnset(std::getenv("DISPLAY"))) drivers = "x11";
    if (!isUnset(std::getenv("WAYLAND_DISPLAY"))) drivers += drivers.empty() ? "wayland" : ",wayland";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    if (openWindows == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return fail(std::string("the display does not open (") + SDL_GetError() + ")");
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
        if (openWindows == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(std::string("the display does not open (SDL's video driver is \"") + (driver ? driver : "none") +
                    "\")");
    }
    const auto bounds = ui::Screen::mainScreen()->bounds();
    const int width = static_cast<int>(std::lround(bounds.size.width * zoom));
    const int height = static_cast<int>(std::lround(bounds.size.height * zoom));
    SDL_Window* window =
        SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
    if (!window) {
        std::string reason = std::string("the window does not open (") + SDL_GetError() + ")";
        if (openWindows == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(reason);
    }
    ++openWindows;
    // SDL starts with text input on; it is on only while a text input has the keyboard.
    SDL_StopTextInput();
    // The window system's own events come too, for the times the server stamped on the input
    // (SDL's events carry only when SDL read them).
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return std::make_unique<WindowHost>(Token{}, window, zoom, width, height);
}

WindowHost::WindowHost(Token, SDL_Window* window, double zoom, int pixelWidth, int pixelHeight)
    : window_(window), zoom_(zoom), pixelWidth_(pixelWidth), pixelHeight_(pixelHeight),
      alive_(std::make_shared<WindowHost*>(this)) {
    // The desktop's double click: SDL's hints (set in the environment too), else what the desktop
    // publishes, else SDL's own numbers; odd values refused (DesktopDoubleClick.h).
    DoubleClickSources sources;
    sources.hintMilliseconds = SDL_GetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME);
    sources.hintDistance = SDL_GetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS);
#if defined(SDL_VIDEO_DRIVER_X11)
    if (auto* display = static_cast<::Display*>(connection()))
        if (const auto settings = desktopXSettings(display)) {
            if (auto it = settings->find("Net/DoubleClickTime"); it != settings->end()) sources.desktopMilliseconds = it->second;
            if (auto it = settings->find("Net/DoubleClickDistance"); it != settings->end()) sources.desktopDistance = it->second;
        }
#endif
    doubleClick_ = resolveDoubleClickRule(sources);
    const double time = doubleClick_.seconds, distance = doubleClick_.distance;
    clicks_.setLimits(time, distance);
    // One double click for the whole app: what the window takes for one (within `distance` window
    // pixels on either axis) is a double tap for every tap recogniser.
    ui::TapGestureRecognizer::setDoubleClickLimits(time, static_cast<graphics::CGFloat>(distance * std::sqrt(2.0) / zoom));
}

WindowHost::~WindowHost() {
    alive_.reset();
    stop();
    if (displayObserver_) {
        ui::Display::shared().removeFrameObserver(displayObserver_);
        ui::Display::shared().setScale(0);
    }
    if (!touches_.empty()) ui::EventInjector::touchCancel(touches_);
    touches_.clear();
    SDL_CaptureMouse(SDL_FALSE);
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
    if (--openWindows == 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ui::TapGestureRecognizer::setDoubleClickLimits(0, 0);  // the phone's again
    }
}

void WindowHost::setDisplayLostHandler(std::function<void()> handler) {
    displayLostHandler() = std::move(handler);
#if defined(SDL_VIDEO_DRIVER_X11)
    if (x11Window() != 0) XSetIOErrorHandler(displayConnectionLost);
#endif
}

unsigned long WindowHost::x11Window() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) return info.info.x11.window;
#endif
    return 0;
}

void WindowHost::showDisplay() {
    auto& display = ui::Display::shared();
    auto take = [this](const ui::DisplayFrame& frame) {
        auto bitmap = frame.image ? frame.image->CGImage() : nullptr;
        const bool fits = bitmap && bitmap->width() == pixelWidth_ && bitmap->height() == pixelHeight_;
        displayChanged_ = true;
        displayFrame_ = fits ? std::move(bitmap) : nullptr;
        if (!fits || frame.damage.isInfinite()) displayDamage_ = graphics::Rect::infinite();
        else if (!frame.damage.isNull() && !displayDamage_.isInfinite())
            displayDamage_ = displayDamage_.isNull() ? frame.damage : displayDamage_.unionWith(frame.damage);
        // Shown as soon as it is made: waiting for a tick of the window's own would add up to a
        // period of delay, and two beats side by side now and then drop a frame.
        if (presentsDisplayAtOnce_) presentProvided();
    };
    // The display composes at the zoom: one composition per frame, the window's own picture.
    display.setScale(static_cast<graphics::CGFloat>(zoom_));
    if (!displayObserver_) displayObserver_ = display.addFrameObserver(take);
    // A display that already runs shows its last frame at once; a new one makes its first.
    if (display.frameCount() > 0) {
        presentsDisplayAtOnce_ = false;
        take(display.lastFrame());
        displayDamage_ = graphics::Rect::infinite();  // the window has not shown it yet
    }
    presentsDisplayAtOnce_ = true;
    provider_ = [this]() -> std::shared_ptr<const graphics::Bitmap> {
        if (!displayChanged_) return nullptr;
        displayChanged_ = false;
        providedDamage_ = std::exchange(displayDamage_, graphics::Rect::null());
        if (auto frame = std::move(displayFrame_)) return frame;
        providedDamage_ = graphics::Rect::infinite();
        auto image = ui::Display::composeScreen(static_cast<graphics::CGFloat>(zoom_));
        return image ? image->CGImage() : nullptr;
    };
    display.start();
}

void WindowHost::start() {
    if (timer_ || closed_ || hidden_) return;
#if defined(SDL_VIDEO_DRIVER_X11)
    // On X11 the loop sleeps until the display connection has something to read: a thread of its
    // own watches the connection's socket and asks the main loop to read it. SDL still looks for
    // itself now and then (what it keeps apart from the connection, such as a focus change it
    // holds back for a moment).
    if (auto* display = static_cast<::Display*>(connection())) {
        std::string error;
        source_ = dispatch::FileDescriptorSource::create(ConnectionNumber(display), dispatch::RunLoop::main(),
                                                        [this] { readEvents(); }, &error);
        if (!source_) foundation::log("window: the display connection is looked at on a timer: " + error);
    }
#endif
    const double interval = source_ ? kEventLookInterval : kTickInterval;
    timer_ = dispatch::Timer::scheduledTimer(interval, true, [this] {
        if (source_) readEvents();
        else tick();
    });
}

void WindowHost::stop() {
    if (source_) source_->cancel();
    source_.reset();
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void WindowHost::hide() {
    if (hidden_) return;
    hidden_ = true;
    cancelTouches();
    stop();
    SDL_HideWindow(window_);
}

void WindowHost::tick() {
    pollEvents();
    presentProvided();
}

void WindowHost::presentProvided() {
    if (closed_ || hidden_ || !provider_) return;
    providedDamage_ = graphics::Rect::infinite();
    if (auto frame = provider_()) present(frame, std::exchange(providedDamage_, graphics::Rect::infinite()));
    syncTextInput();
}

void WindowHost::pollEvents() {
    if (hidden_) return;
    if (!surelyNothingPending()) readEvents();
    syncTextInput();
}

void WindowHost::readEvents() {
    // Text input on first, so that a key waiting for a field that just took the keyboard types.
    syncTextInput();
    SDL_Event event;
    while (!closed_ && SDL_PollEvent(&event)) handle(event);
    syncTextInput();
}

void* WindowHost::connection() {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!xDisplay_) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
        xDisplay_ = info.info.x11.display;
    }
#endif
    return xDisplay_;
}

// Events Xlib took in while the window drew (its wait for the server's answer reads the
// connection), which the socket no longer shows: read on the loop's next turn.
void WindowHost::takeEventsQueuedMeanwhile() {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!source_ || readPosted_) return;
    auto* display = static_cast<::Display*>(connection());
    if (!display || XEventsQueued(display, QueuedAlready) == 0) return;
    readPosted_ = true;
    dispatch::RunLoop::main().post([alive = std::weak_ptr<WindowHost*>(alive_)] {
        if (auto host = alive.lock()) {
            (*host)->readPosted_ = false;
            (*host)->readEvents();
        }
    });
#endif
}

// SDL's own look for events reads the display connection (a system call and more) at every tick;
// an idle app at 60 ticks a second spent more on that than on its animations. Asked first without
// a read: SDL's queue, Xlib's queue, the connection's socket (Xlib's output sent first, as SDL
// does). Every kPollsSkippedAtMost-th tick SDL looks all the same, for whatever else it watches.
bool WindowHost::surelyNothingPending() {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (++skippedPolls_ >= kPollsSkippedAtMost) {
        skippedPolls_ = 0;
        return false;
    }
    auto* display = static_cast<::Display*>(connection());
    if (!display) return false;
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 0) return false;
    XFlush(display);
    if (XEventsQueued(display, QueuedAlready) != 0) return false;
    pollfd socket{ConnectionNumber(display), POLLIN, 0};
    return ::poll(&socket, 1, 0) == 0;
#else
    return false;
#endif
}

// ---- Presenting ----

bool WindowHost::present(const std::shared_ptr<const graphics::Bitmap>& frame) {
    return present(frame, graphics::Rect::infinite());
}

bool WindowHost::present(const std::shared_ptr<const graphics::Bitmap>& frame, const graphics::Rect& part) {
    if (!frame || frame->width() != pixelWidth_ || frame->height() != pixelHeight_ || !frame->hasAlpha()) {
        return false;
    }
    // Only a part when the window shows the last frame as it is (not darkened).
    const bool partial = lastFrame_ && !background_ && !part.isInfinite();
    if (partial && (part.isNull() || part.isEmpty())) {
        // Nothing differs: a new picture of the same pixels is kept; the window stays as it is.
        if (frame == lastFrame_) return true;
        lastFrame_ = frame;
        ++presented_;
        return true;
    }
    lastFrame_ = frame;
    ++presented_;
    show(*frame, background_, partial ? part : graphics::Rect::infinite());
    return true;
}

// The frame into the window surface: a row copy when the surface keeps pixels as Cairo does
// (32-bit xRGB or ARGB in native order), SDL's conversion otherwise. Darkened: every channel
// halved (the phone's home screen covers the app).
void WindowHost::show(const graphics::Bitmap& frame, bool darkened, const graphics::Rect& part) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) {
        foundation::log(std::string("window: no surface to draw into: ") + SDL_GetError());
        return;
    }
    const int width = std::min(surface->w, frame.width());
    const int height = std::min(surface->h, frame.height());
    if (!part.isInfinite() && !darkened) {
        const graphics::Rect whole = part.integral().intersection(
            graphics::Rect(0, 0, static_cast<graphics::CGFloat>(width), static_cast<graphics::CGFloat>(height)));
        if (whole.isNull() || whole.isEmpty()) return;
        showPart(*surface, frame, static_cast<int>(whole.minX()), static_cast<int>(whole.minY()),
                 static_cast<int>(whole.width()), static_cast<int>(whole.height()));
        return;
    }
    const std::uint8_t* pixels = frame.data();
    std::size_t pitch = frame.bytesPerRow();
    std::vector<std::uint8_t> dark;
    if (darkened) {
        dark.assign(frame.data(), frame.data() + frame.dataSize());
        for (std::size_t i = 0; i + 3 < dark.size(); i += 4) {
            auto* p = reinterpret_cast<std::uint32_t*>(&dark[i]);
            *p = 0xFF000000u | ((*p >> 1) & 0x007F7F7Fu);
        }
        pixels = dark.data();
    }
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    const auto format = surface->format->format;
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
        for (int y = 0; y < height; ++y) {
            std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch,
                        pixels + static_cast<std::size_t>(y) * pitch, static_cast<std::size_t>(width) * 4);
        }
    } else {
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ARGB8888, pixels, static_cast<int>(pitch), format,
                          surface->pixels, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window_);
    takeEventsQueuedMeanwhile();
}

void WindowHost::showPart(SDL_Surface& surface, const graphics::Bitmap& frame, int x, int y, int width, int height) {
    if (SDL_MUSTLOCK(&surface)) SDL_LockSurface(&surface);
    const auto format = surface.format->format;
    const std::uint8_t* from = frame.data() + static_cast<std::size_t>(y) * frame.bytesPerRow() + static_cast<std::size_t>(x) * 4;
    auto* to = static_cast<std::uint8_t*>(surface.pixels) + static_cast<std::size_t>(y) * surface.pitch +
               static_cast<std::size_t>(x) * surface.format->BytesPerPixel;
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
        for (int row = 0; row < height; ++row)
            std::memcpy(to + static_cast<std::size_t>(row) * surface.pitch, from + static_cast<std::size_t>(row) * frame.bytesPerRow(),
                        static_cast<std::size_t>(width) * 4);
    } else {
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ARGB8888, from, static_cast<int>(frame.bytesPerRow()), format, to,
                          surface.pitch);
    }
    if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);
    const SDL_Rect rect{x, y, width, height};
    SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
    takeEventsQueuedMeanwhile();
}

// ---- Events ----

// ---- Input times ----

void WindowHost::noteServerTime(std::uint32_t milliseconds) {
    // The server's clock counts milliseconds in 32 bits: unwrapped against the last one seen.
    if (!serverSeconds_) serverMillis_ = milliseconds;
    else serverMillis_ += static_cast<std::int32_t>(milliseconds - lastServerMillis_);
    lastServerMillis_ = milliseconds;
    serverSeconds_ = static_cast<double>(serverMillis_) / 1000.0;
    // The dispatch clock minus the server's: the smallest difference seen is the event read
    // soonest after it happened, so the truest. It is only learnt while no finger is down: within
    // one touch sequence every event keeps the same offset, so its durations are the server's.
    // A clock that a test moves by hand keeps no fixed relation to the server's: it is taken
    // afresh until a finger lands.
    if (!touches_.empty()) return;
    const double offset = dispatch::Clock::now() - *serverSeconds_;
    const bool manual = dispatch::Clock::shared()->isManual();
    if (!serverOffset_ || offset < *serverOffset_ || manual) serverOffset_ = offset;
}

double WindowHost::inputTime() {
    double time = dispatch::Clock::now();
    if (serverSeconds_ && serverOffset_) time = *serverSeconds_ + *serverOffset_;
    // Within one touch sequence time never goes back.
    if (!touches_.empty()) time = std::max(time, lastInputTime_);
    lastInputTime_ = time;
    return time;
}

void WindowHost::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_SYSWMEVENT:
#if defined(SDL_VIDEO_DRIVER_X11)
        if (event.syswm.msg && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
            const XEvent& x = event.syswm.msg->msg.x11.event;
            switch (x.type) {
            case ButtonPress:
            case ButtonRelease:
                noteServerTime(static_cast<std::uint32_t>(x.xbutton.time));
                break;
            case MotionNotify:
                noteServerTime(static_cast<std::uint32_t>(x.xmotion.time));
                break;
            case EnterNotify:
            case LeaveNotify:
                noteServerTime(static_cast<std::uint32_t>(x.xcrossing.time));
                break;
            default:
                break;
            }
        }
#endif
        break;
    case SDL_QUIT:
        closed();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            closed();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            modifiers_ = SDL_GetModState();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            cancelTouches();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            if (lastFrame_) show(*lastFrame_, background_);
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
            // The press's own time: the server's stamp (see noteServerTime), else when SDL read it.
            const double seconds = serverSeconds_ ? *serverSeconds_ : event.button.timestamp / 1000.0;
            const graphics::Point position{static_cast<graphics::CGFloat>(event.button.x),
                                           static_cast<graphics::CGFloat>(event.button.y)};
            const auto reach = clicks_.press(position, seconds);
            const bool touched = mouseDown(event.button.x, event.button.y, modifiers_ & KMOD_CTRL, modifiers_ & KMOD_SHIFT, reach);
            clicks_.made(touched ? touches_ : std::vector<std::shared_ptr<ui::Touch>>{});
            tookButton();
        }
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID) mouseMove(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
            mouseUp(event.button.x, event.button.y);
            tookButton();
        }
        break;
    case SDL_KEYDOWN:
        modifiers_ = event.key.keysym.mod;
        keyDown(event.key.keysym.sym, event.key.repeat != 0);
        break;
    case SDL_KEYUP:
        modifiers_ = event.key.keysym.mod;
        break;
    case SDL_TEXTINPUT:
        if (ui::Keyboard::shared().currentInput()) ui::Keyboard::shared().typeText(event.text.text);
        break;
    default:
        break;
    }
}

void WindowHost::tookButton() {
    ++buttonEvents_;
    if (buttonHandler_) buttonHandler_();
}

// The fingers for the pointer at window pixel (x, y), clamped to the window, in points.
std::vector<graphics::Point> WindowHost::fingerPoints(int x, int y) const {
    const double widthPoints = pixelWidth_ / zoom_, heightPoints = pixelHeight_ / zoom_;
    const double px = std::clamp(x / zoom_, 0.0, widthPoints), py = std::clamp(y / zoom_, 0.0, heightPoints);
    std::vector<graphics::Point> points{{static_cast<graphics::CGFloat>(px), static_cast<graphics::CGFloat>(py)}};
    if (secondFinger_ == SecondFinger::Mirrored) {
        points.push_back({static_cast<graphics::CGFloat>(widthPoints - px), static_cast<graphics::CGFloat>(heightPoints - py)});
    } else if (secondFinger_ == SecondFinger::Parallel) {
        points.push_back({static_cast<graphics::CGFloat>(px + kPanFingerOffset), static_cast<graphics::CGFloat>(py)});
    }
    return points;
}

bool WindowHost::mouseDown(int x, int y, bool ctrl, bool shift, const ui::Touch::Reach& reach) {
    if (background_ || !touches_.empty()) return false;
    secondFinger_ = ctrl ? SecondFinger::Mirrored : shift ? SecondFinger::Parallel : SecondFinger::Off;
    auto points = fingerPoints(x, y);
    const double time = inputTime();
    touches_ = ui::EventInjector::touchDown(points, nullptr, time, reach);
    if (touches_.empty()) return false;
    lastInputTime_ = time;
    lastPoint_ = points[0];
    SDL_CaptureMouse(SDL_TRUE);
    return true;
}

void WindowHost::mouseMove(int x, int y) {
    if (touches_.empty()) return;
    auto points = fingerPoints(x, y);
    if (points[0].x == lastPoint_.x && points[0].y == lastPoint_.y) return;
    lastPoint_ = points[0];
    ui::EventInjector::touchMove(touches_, points, inputTime());
}

void WindowHost::mouseUp(int x, int y) {
    if (touches_.empty()) return;
    mouseMove(x, y);
    const double time = inputTime();
    auto touches = std::move(touches_);
    touches_.clear();
    SDL_CaptureMouse(SDL_FALSE);
    ui::EventInjector::touchUp(touches, time);
}

void WindowHost::cancelTouches() {
    if (touches_.empty()) return;
    auto touches = std::move(touches_);
    touches_.clear();
    SDL_CaptureMouse(SDL_FALSE);
    ui::EventInjector::touchCancel(touches);
}

void WindowHost::keyDown(int key, bool repeat) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        ui::Keyboard::shared().pressReturn();
        return;
    case SDLK_BACKSPACE:
        ui::Keyboard::shared().pressBackspace();
        return;
    default:
        break;
    }
    if (repeat) return;  // the phone's buttons act once per press
    switch (key) {
    case SDLK_F1:
        pressHome();
        break;
    case SDLK_F2:
    case SDLK_VOLUMEUP:
        system::VolumeButtonWatcher::press(system::VolumeButton::Up);
        break;
    case SDLK_F3:
    case SDLK_VOLUMEDOWN:
        system::VolumeButtonWatcher::press(system::VolumeButton::Down);
        break;
    case SDLK_F4:
        capture::CaptureDevice::reportDeviceMoved();
        break;
    case SDLK_F5:
    case SDLK_F6: {
        // The device turned on its side (home button left for F5, right for F6), or back upright.
        // The device turns even where the screen on show stays portrait (the camera): its
        // accelerometer then reads the edge that points down, as the phone's would.
        const auto side = key == SDLK_F5 ? ui::InterfaceOrientation::LandscapeLeft : ui::InterfaceOrientation::LandscapeRight;
        const bool upright = ui::Application::sharedApplication().deviceOrientation() == side;
        const auto to = upright ? ui::InterfaceOrientation::Portrait : side;
        system::MotionManager::setDeviceAcceleration(upright                ? system::Acceleration{0, -1, 0}
                                                     : key == SDLK_F5 ? system::Acceleration{1, 0, 0}
                                                                      : system::Acceleration{-1, 0, 0});
        if (!ui::ViewController::turnDeviceToInterfaceOrientation(to)) foundation::log("Window: the screen on show stays as it is");
        break;
    }
    default:
        break;
    }
}

void WindowHost::pressHome() {
    auto& application = ui::Application::sharedApplication();
    if (!background_) {
        cancelTouches();
        background_ = true;
        application.simulateEnterBackground();  // resigns active first
    } else {
        background_ = false;
        application.simulateEnterForeground();  // then becomes active
    }
    if (lastFrame_) show(*lastFrame_, background_);
}

void WindowHost::syncTextInput() {
    const bool wanted = !background_ && ui::Keyboard::shared().currentInput() != nullptr;
    if (wanted == textInputOn_) return;
    textInputOn_ = wanted;
    if (wanted) SDL_StartTextInput();
    else SDL_StopTextInput();
}

void WindowHost::closed() {
    if (closed_) return;
    closed_ = true;
    cancelTouches();
    stop();
    if (closeHandler_) closeHandler_();
}

}  // namespace platform::host
