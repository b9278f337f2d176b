// The app's desktop window options: `snapora [--window | --headless] [--zoom Z] [--webcam [DEVICE]]`.
// - with the window built, the app opens it when DISPLAY or WAYLAND_DISPLAY is set; --window
//   insists (no display, or no window in this build: one line, exit 2); --headless never opens it;
// - --zoom Z (0.5 to 4, default 1) scales the phone's points to window pixels;
// - --webcam [DEVICE] (default /dev/video0) points the cameras at a webcam.
// The window shows the display's frames; closing it (or losing the display) ends the app as
// SIGTERM does.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace snapora::window {

struct WindowOptions {
    enum class Mode { Automatic, Window, Headless };
    Mode mode = Mode::Automatic;
    double zoom = 1;
    std::optional<std::string> webcam;  // the device
};

// Takes --window, --zoom and --webcam out of args (--headless is noted and left for the app).
// Answers why the options are not usable, if they are not.
std::optional<std::string> takeWindowOptions(std::vector<std::string>& args, WindowOptions& options);

// Points the cameras at the webcam when asked and opens the window the options call for (main
// thread, before the main loop runs). Answers the line to print before exiting with status 2
// when --window cannot be honoured; nullopt otherwise, with or without a window.
std::optional<std::string> startWindow(const WindowOptions& options);

// Handles the window's pending input now (main thread): what waits to be handled is about to
// change the screen. Nothing without a window.
void takeWindowInput();

// Takes the window off the screen as the app ends (main thread): the person sees it closed at
// once while the app finishes what it must. Nothing without a window.
void hideWindow();

// The left mouse button presses and releases the window has taken in (0 without a window), and
// a handler called after each.
std::uint64_t windowButtonCount();
void setWindowButtonHandler(std::function<void()> handler);

// Whether this build has the desktop window.
bool windowBuilt();

}  // namespace snapora::window
