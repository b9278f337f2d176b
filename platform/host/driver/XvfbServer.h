// platform::host::XvfbServer: a private X server for the window tests and the tour: Xvfb on a
// free display number (-displayfd), 24-bit and larger than the largest window they open, stopped
// when the object goes. DISPLAY names it while it runs (WAYLAND_DISPLAY is cleared). It drives
// the server like a person would, through XTest (pointer, buttons, keys), gives a window the
// keyboard (there is no window manager) and reads a window's pixels back (XGetImage).
// Bad input: when Xvfb cannot start, error() says why and every call does nothing (reads answer
//   nothing); users fail rather than skip.
// Library snapora_xdriver (X11, XTest). Main thread. Tests: tests/platform/host/WindowHostTest.cpp
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace platform::host {

class XvfbServer {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 1400;

    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Empty when the server runs and the connection is open; otherwise why not.
    const std::string& error() const { return error_; }
    // ":N"
    const std::string& display() const { return display_; }
    void stop();

    // Gives the window (an X window id) the keyboard and raises it.
    void focus(unsigned long window) const;
    // Takes the keyboard away from every window (as when the user switches to another one).
    void unfocus() const;
    // The pointer to pixel (x, y) of the window.
    void movePointer(unsigned long window, int x, int y) const;
    // The left button down or up.
    void button(bool down) const;
    // Two clicks of the left button where the pointer is, the second pressed `interval` seconds
    // after the first by the server itself (XTest's delay), so the time between them does not
    // depend on when this process gets its turn; the pointer moves `moveRight` pixels to the
    // right just before the second. Returns once both are made, with the time between the two
    // presses as the server stamped them (what every client reads): a server held back stamps
    // the second one later than asked. nullopt when the stamps could not be heard.
    std::optional<double> doubleClick(double interval, int moveRight = 0) const;
    // A key (an X keysym, <X11/keysym.h>) down or up; tapKey does both.
    void key(unsigned long keysym, bool down) const;
    void tapKey(unsigned long keysym) const;
    // Puts the characters of UTF-8 text that no key types yet (other scripts, emoji, capitals)
    // on spare keys of the server's keyboard, one each, both levels. Call it before the window's
    // program starts: a program reads the keyboard's mapping once and is not told of changes.
    // False for text that is not UTF-8 or when the spare keys run out.
    bool addKeys(const std::string& text) const;
    // Types UTF-8 text, one key press and release per character; false (typing nothing) when a
    // character has no key of its own (see addKeys).
    bool typeText(const std::string& text) const;
    // The window's top-left width x height pixels, row by row, as 0xRRGGBB; nullopt when they
    // cannot be read (the window is not shown, or the server is gone).
    std::optional<std::vector<std::uint32_t>> windowPixels(unsigned long window, int width, int height) const;
    // Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
    void requestClose(unsigned long window) const;
    // The first window whose name is title (searching the whole tree), 0 when none.
    unsigned long findWindow(const std::string& title) const;
    // The window's size in pixels; nullopt when unknown.
    std::optional<std::pair<int, int>> windowSize(unsigned long window) const;
    // Whether the window is on the screen (mapped and viewable) or off it (unmapped); nullopt when
    // there is no such window (any more: a program's windows go with its connection).
    std::optional<bool> isShown(unsigned long window) const;

    // Publishes integer settings as a desktop does (XSETTINGS on screen 0: a window of this
    // connection owns the selection _XSETTINGS_S0 and holds them in its _XSETTINGS_SETTINGS
    // property), for windows opened afterwards, such as {"Net/DoubleClickTime", 800}. An empty
    // list withdraws them (no owner). False when the server does not run.
    bool publishDesktopSettings(const std::vector<std::pair<std::string, std::int32_t>>& integers);

private:
    void start();

    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
    void* connection_ = nullptr;  // Display*
    unsigned long settingsOwner_ = 0;  // the window that owns the desktop settings, 0: none
};

}  // namespace platform::host
