#include "WindowMode.h"

#include "platform/system/URLHandlers.h"

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/capture/V4L2FrameSource.h"
#include "platform/foundation/Log.h"
#include "platform/photos/PhotoLibrary.h"

#if SNAPORA_HAS_WINDOW
#include "platform/host/WindowHost.h"
#endif

namespace snapora::window {

namespace {

std::optional<double> parseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

#if SNAPORA_HAS_WINDOW

using platform::host::WindowHost;

// The open window; it lives until the process ends.
std::unique_ptr<WindowHost>& appWindow() {
    static auto* window = new std::unique_ptr<WindowHost>();  // never destroyed: the process ends with it open
    return *window;
}

// Closing the window, or losing the display, is a SIGTERM: the app's own signal handling saves
// its states and ends the process. Which of them it was is said here: the signal's own line
// cannot tell them from a SIGTERM sent from outside.
void endAsTerminated(const char* why) {
    platform::foundation::log(std::string(why) + "; quitting as on SIGTERM");
    ::kill(::getpid(), SIGTERM);
}

// Set once the display is gone: its connection is not read again (a read would fail once more).
bool& displayLost() {
    static bool lost = false;
    return lost;
}

std::optional<std::string> openWindow(const WindowOptions& options) {
    std::string error;
    auto host = WindowHost::open(options.zoom, &error);
    if (!host) return "cannot open the window: " + error;
    host->setCloseHandler([] { endAsTerminated("the window was closed"); });
    host->setDisplayLostHandler([] {
        displayLost() = true;
        endAsTerminated("the connection to the display was lost");
    });
    host->showDisplay();
    host->start();
    appWindow() = std::move(host);
    return std::nullopt;
}

#endif

}  // namespace

bool windowBuilt() {
#if SNAPORA_HAS_WINDOW
    return true;
#else
    return false;
#endif
}

std::optional<std::string> takeWindowOptions(std::vector<std::string>& args, WindowOptions& options) {
    std::vector<std::string> rest;
    bool window = false, headless = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--window") {
            window = true;
        } else if (arg == "--headless") {
            headless = true;
            rest.push_back(arg);
        } else if (arg == "--zoom") {
            if (i + 1 >= args.size()) return "--zoom needs a number from 0.5 to 4";
            const auto zoom = parseNumber(args[++i]);
            if (!zoom || *zoom < 0.5 || *zoom > 4) return "--zoom needs a number from 0.5 to 4 (got \"" + args[i] + "\")";
            options.zoom = *zoom;
        } else if (arg == "--webcam") {
            // The device is optional: a following argument that is no option names it.
            if (i + 1 < args.size() && !args[i + 1].starts_with("--")) options.webcam = args[++i];
            else options.webcam = platform::capture::V4L2FrameSource::kDefaultDevice;
        } else {
            rest.push_back(arg);
        }
    }
    if (window && headless) return "--window and --headless exclude each other";
    options.mode = window ? WindowOptions::Mode::Window
                          : headless ? WindowOptions::Mode::Headless : WindowOptions::Mode::Automatic;
    args = std::move(rest);
    return std::nullopt;
}

std::optional<std::string> startWindow(const WindowOptions& options) {
    if (options.webcam) {
        if (!platform::capture::V4L2FrameSource::isAvailable()) {
            platform::foundation::log("--webcam: this build has no webcam support (libv4l2 was not found); the cameras show the test card");
        }
        ::setenv("SNAPORA_CAMERA_SOURCE", ("v4l2:" + *options.webcam).c_str(), 1);
    }
    if (options.mode == WindowOptions::Mode::Headless) return std::nullopt;
#if SNAPORA_HAS_WINDOW
    if (!WindowHost::displayAvailable()) {
        if (options.mode == WindowOptions::Mode::Window)
            return "cannot open the window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return std::nullopt;
    }
    auto error = openWindow(options);
    // At a desktop, other apps' URL schemes are the desktop's handlers, and the system's questions
    // show in the window.
    if (!error) {
        platform::system::URLHandlers::useDesktopSchemes();
        platform::photos::PhotoLibrary::askInDialog();
    }
    if (error && options.mode == WindowOptions::Mode::Automatic) {
        platform::foundation::log(*error + "; running without a window");
        return std::nullopt;
    }
    return error;
#else
    if (options.mode == WindowOptions::Mode::Window)
        return "cannot open the window: this build has no desktop window (SDL2 was not found when it was built)";
    return std::nullopt;
#endif
}

std::uint64_t windowButtonCount() {
#if SNAPORA_HAS_WINDOW
    if (auto& window = appWindow()) return window->buttonEventCount();
#endif
    return 0;
}

void setWindowButtonHandler(std::function<void()> handler) {
#if SNAPORA_HAS_WINDOW
    if (auto& window = appWindow()) window->setButtonHandler(std::move(handler));
#else
    (void)handler;
#endif
}

void takeWindowInput() {
#if SNAPORA_HAS_WINDOW
    if (auto& window = appWindow(); window && !displayLost()) window->pollEvents();
#endif
}

void hideWindow() {
#if SNAPORA_HAS_WINDOW
    if (auto& window = appWindow(); window && !displayLost()) window->hide();
#endif
}

}  // namespace snapora::window
