/*
 * Runs a private Xvfb process and plays the user to it over one Xlib connection. start() forks the
 * server, reads its display number from a pipe, points DISPLAY at it and opens the connection the
 * other methods share; while that is null they return at once with an empty answer. Input goes in
 * through XTest and is followed by XSync, so the server has handled it on return. doubleClick
 * times its presses through a second connection that listens with RECORD. Text is typed only from
 * keys already mapped, so addKeys has to come before typeText for characters the keyboard lacks.
 */
#include "platform/host/driver/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>

namespace platform::host {

namespace {

Display* dpy(void* connection) { return static_cast<Display*>(connection); }

// Reading a window that is not viewable must fail the read, not end the process.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// What a press recorder has heard: the server's start, and the times it stamped on presses.
struct Presses {
    // Also tells presses() whether recording works at all: while it is false there is nothing to
    // wait for.
    bool started = false;
    std::vector<unsigned long> times;  // server milliseconds
};

// Xlib calls this from inside XRecordProcessReplies, on the thread that runs waitUntil, so Presses
// needs no lock.
void recorded(XPointer closure, XRecordInterceptData* data) {
    auto* presses = reinterpret_cast<Presses*>(closure);
    if (data->category == XRecordStartOfData) {
        presses->started = true;
    } else if (data->category == XRecordFromServer && data->data_len * 4 >= sizeof(xEvent)) {
        // data_len counts units of 4 bytes, so a whole 32-byte event needs at least 8 of them;
        // shorter data is not read as an event.
        const auto* event = reinterpret_cast<const xEvent*>(data->data);
        // The top bit of the type marks an event made by SendEvent; the mask leaves the plain
        // type.
        if ((event->u.u.type & 0x7f) == ButtonPress) presses->times.push_back(event->u.keyButtonPointer.time);
    }
    // The callback owns the data it is given, whatever its category, and must free it or each
    // record leaks.
    XRecordFreeData(data);
}

// The button presses the server makes while it lives, as it stamps them for every client, heard
// through the RECORD extension on a connection of its own. Silent (nothing heard) when the
// server has no RECORD.
class PressRecorder {
public:
    // Two connections are needed: enabling a context ties up the one that enables it until
    // recording ends, so `control` creates and later disables the context while data_ carries the
    // records. Every early return leaves `started` false, and presses() then answers empty without
    // waiting.
    PressRecorder(Display* control, const std::string& display) : control_(control) {
        int major = 0, minor = 0;
        if (!XRecordQueryVersion(control, &major, &minor)) return;
        data_ = XOpenDisplay(display.c_str());
        if (!data_) return;
        XRecordRange* range = XRecordAllocRange();
        if (!range) return;
        range->device_events.first = ButtonPress;
        range->device_events.last = ButtonPress;
        XRecordClientSpec clients = XRecordAllClients;
        context_ = XRecordCreateContext(control, 0, &clients, 1, &range, 1);
        XFree(range);
        // Requests on different connections have no order between them: the server must have made
        // the context before data_ names it.
        XSync(control, False);
        if (!context_ || !XRecordEnableContextAsync(data_, context_, recorded, reinterpret_cast<XPointer>(&presses_))) {
            context_ = 0;
            return;
        }
        XFlush(data_);
        // Presses made before the server starts recording would be missed.
        if (!waitUntil([this] { return presses_.started; })) presses_.started = false;
    }
    // The order matters: the context is disabled on the control connection, what was still on its
    // way is drained from data_, and only then is the context freed and data_ closed.
    ~PressRecorder() {
        if (context_) {
            XRecordDisableContext(control_, context_);
            XSync(control_, False);
            XRecordProcessReplies(data_);
            XRecordFreeContext(control_, context_);
            XSync(control_, False);
        }
        if (data_) XCloseDisplay(data_);
    }
    PressRecorder(const PressRecorder&) = delete;
    PressRecorder& operator=(const PressRecorder&) = delete;

    // The server's stamps of the first `count` presses made since, once they are made (10 s
    // bound only a hang); fewer when they do not come or nothing is recorded.
    std::vector<unsigned long> presses(std::size_t count) {
        if (presses_.started) waitUntil([&] { return presses_.times.size() >= count; });
        auto times = presses_.times;
        // Presses beyond `count` are cut off, so the caller gets the earliest ones.
        if (times.size() > count) times.resize(count);
        return times;
    }

private:
    // Handles what has arrived, tests the condition, then sleeps until data or a timeout. The
    // condition is tested before the deadline, so one met during the last sleep still counts.
    // Sleeps last at most 50 ms because poll sees only the socket, not data Xlib has already read
    // into its own buffer.
    bool waitUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (true) {
            XRecordProcessReplies(data_);
            if (done()) return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd fd{ConnectionNumber(data_), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
        }
    }

    Display* control_;
    Display* data_ = nullptr;
    XRecordContext context_ = 0;
    Presses presses_;
};

}  // namespace

XvfbServer::XvfbServer() { start(); }

XvfbServer::~XvfbServer() { stop(); }

void XvfbServer::start() {
    int fds[2];
    if (::pipe(fds) != 0) {
        error_ = "no pipe to start Xvfb with";
        return;
    }
    pid_ = ::fork();
    // The child keeps the pipe's write end open across exec and hands its number to -displayfd. If
    // exec fails, _exit leaves without running the parent's exit handlers, and the closed pipe
    // ends the parent's wait.
    if (pid_ == 0) {
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        // With the header's sizes this gives "1280x1400x24".
        const std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // pid_ is -1 here, which stop() takes as no process to end.
    if (pid_ < 0) {
        ::close(fds[0]);
        error_ = "cannot start Xvfb";
        return;
    }
    // The server writes its display number once it accepts connections. The limit only bounds a
    // server that hangs: a busy machine may take many seconds to start one, and a server that
    // fails ends, which closes the pipe at once.
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    // Reads byte by byte up to the newline, so "99" and a newline give display ":99". The end of
    // the pipe stops the loop too, and the limit starts afresh for each byte.
    while (::poll(&pfd, 1, 60000) > 0) {
        char c;
        if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(fds[0]);
    // Either the server ended or it hung past the limit; stop() ends it in the second case and
    // reaps it in both.
    if (number.empty()) {
        error_ = "Xvfb did not start (scripts/install-deps installs the xvfb package)";
        stop();
        return;
    }
    // The environment is set for the whole process, so programs it starts afterwards inherit this
    // display.
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    connection_ = XOpenDisplay(display_.c_str());
    if (!connection_) {
        error_ = "cannot connect to Xvfb at " + display_;
        stop();
        return;
    }
    // The handler is process-wide, so it also covers the recorder's connection. Failed requests
    // then show only in return values, such as a null image or zero attributes.
    XSetErrorHandler(ignoreErrors);
}

// Closes the connection while the server still runs, since Xlib ends the process when it finds a
// connection broken. Both members are reset, so a second call, such as the destructor's after an
// explicit stop(), does nothing.
void XvfbServer::stop() {
    if (connection_) XCloseDisplay(dpy(connection_));
    connection_ = nullptr;
    settingsOwner_ = 0;
    // The test matters: kill with 0 or -1 would signal a whole process group or every process it
    // may reach. waitpid then waits for the server's end and leaves no zombie.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

// Each call replaces the whole set: the old owner window goes and a new one takes the selection.
// {"Net/DoubleClickTime", 800} alone makes 44 bytes: 12 of header, 4 of type and name length, the
// 19-byte name with 1 byte of padding, 4 of serial and 4 of value.
bool XvfbServer::publishDesktopSettings(const std::vector<std::pair<std::string, std::int32_t>>& integers) {
    if (!connection_) return false;
    Display* d = dpy(connection_);
    if (settingsOwner_) XDestroyWindow(d, settingsOwner_);  // gives the selection up
    settingsOwner_ = 0;
    if (integers.empty()) {
        XSync(d, False);
        return true;
    }
    // The property: least significant byte first, serial 0, then each integer setting.
    std::vector<unsigned char> data;
    // Shifting gives the same bytes on any machine: 800 in 4 bytes is 20 03 00 00 in hex.
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) data.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    // One byte for the byte order and three unused ones, all zero.
    put(0, 4);
    put(0, 4);
    put(static_cast<std::uint32_t>(integers.size()), 4);
    for (const auto& [name, value] : integers) {
        put(0, 1);  // an integer
        put(0, 1);
        put(static_cast<std::uint32_t>(name.size()), 2);
        data.insert(data.end(), name.begin(), name.end());
        // Names are padded to a multiple of 4: 19 bytes get 1 more. The outer % 4 keeps a name of
        // 20 from getting 4.
        data.resize(data.size() + (4 - name.size() % 4) % 4, 0);
        put(0, 4);  // its serial
        put(static_cast<std::uint32_t>(value), 4);
    }
    const Window owner = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom property = XInternAtom(d, "_XSETTINGS_SETTINGS", False);
    // The property is filled before the selection is taken, so a client that notices the new owner
    // finds the settings already there.
    XChangeProperty(d, owner, property, property, 8, PropModeReplace, data.data(), static_cast<int>(data.size()));
    XSetSelectionOwner(d, XInternAtom(d, "_XSETTINGS_S0", False), owner, CurrentTime);
    XSync(d, False);
    settingsOwner_ = owner;
    return true;
}

// The window has to be viewable to take the focus; otherwise the server refuses and the error is
// swallowed, so the caller is not told. If the window later goes, the focus passes to its nearest
// viewable ancestor.
void XvfbServer::focus(unsigned long window) const {
    if (!connection_) return;
    XRaiseWindow(dpy(connection_), window);
    XSetInputFocus(dpy(connection_), window, RevertToParent, CurrentTime);
    XSync(dpy(connection_), False);
}

// With the focus on None the server discards key events until focus() names a window again.
void XvfbServer::unfocus() const {
    if (!connection_) return;
    XSetInputFocus(dpy(connection_), None, RevertToNone, CurrentTime);
    XSync(dpy(connection_), False);
}

void XvfbServer::movePointer(unsigned long window, int x, int y) const {
    if (!connection_) return;
    Display* d = dpy(connection_);
    int ox = 0, oy = 0;
    Window child;
    // XTest moves in root coordinates, so the window's origin is added: with the origin at (100,
    // 50), pixel (5, 7) becomes (105, 57).
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &ox, &oy, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), ox + x, oy + y, CurrentTime);
    XSync(d, False);
}

// The button stays down until the call with false, so a drag is button(true), movePointer,
// button(false).
void XvfbServer::button(bool down) const {
    if (!connection_) return;
    XTestFakeButtonEvent(dpy(connection_), 1, down ? True : False, CurrentTime);
    XSync(dpy(connection_), False);
}

std::optional<double> XvfbServer::doubleClick(double interval, int moveRight) const {
    if (!connection_) return std::nullopt;
    Display* d = dpy(connection_);
    // Must be listening before the first press is sent, and is kept until the stamps are read.
    PressRecorder recorder(d, display_);
    // Whole milliseconds: 0.25 s becomes 250, and a negative interval counts as 0.
    const auto delay = static_cast<unsigned long>(std::lround(std::max(0.0, interval) * 1000));
    // Sent together: the server makes the first click at once, and the second (after the move)
    // `delay` milliseconds after it reads the request that waits.
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    // Only the first request of the second click carries the delay, the move if there is one and
    // the press otherwise, so it is not waited twice. CurrentTime is 0, which XTest reads as no
    // delay.
    if (moveRight != 0) {
        XTestFakeRelativeMotionEvent(d, moveRight, 0, delay);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
    } else {
        XTestFakeButtonEvent(d, 1, True, delay);
    }
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    const auto stamps = recorder.presses(2);
    // With stamps 4294967290 and 10 the clock has wrapped between the presses; the difference cut
    // to 32 bits is 16, so the answer is 0.016 s.
    if (stamps.size() < 2) return std::nullopt;
    // The server's clock counts milliseconds in 32 bits and wraps.
    return static_cast<std::uint32_t>(stamps[1] - stamps[0]) / 1000.0;
}

// The keysym only selects a key and no modifier is pressed with it: a symbol on a key's shifted
// level needs Shift held down by the caller.
void XvfbServer::key(unsigned long keysym, bool down) const {
    if (!connection_) return;
    Display* d = dpy(connection_);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, keysym), down ? True : False, CurrentTime);
    XSync(d, False);
}

void XvfbServer::tapKey(unsigned long keysym) const {
    key(keysym, true);
    key(keysym, false);
}

namespace {

// The code points of UTF-8 text; nullopt when it is not UTF-8.
std::optional<std::vector<char32_t>> codePoints(const std::string& text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence's length; a continuation byte or 0xF8 and
        // above in this place gives 0, which is refused.
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return std::nullopt;
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82
        // AC starts as 0x2, becomes 0x82 and then 0x20AC, the euro sign.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            point = (point << 6) | (next & 0x3F);
        }
        points.push_back(point);
        i += static_cast<std::size_t>(length);
    }
    return points;
}

}  // namespace

namespace {

// Latin-1 characters are their own keysyms, the rest carry the Unicode flag: U+00E9 gives 0xE9,
// U+20AC gives 0x10020AC.
KeySym keysymOf(char32_t point) { return point < 0x100 ? KeySym(point) : KeySym(0x1000000 | point); }

// The key whose first level gives the symbol; 0 when none does.
KeyCode keyTyping(Display* d, KeySym symbol) {
    // Asks the server for the mapping on each call, so keys that addKeys has just changed are
    // seen. The map holds perCode symbols for each key, starting at minCode. Comparing only the
    // first matches typeText, which presses no modifier: "A" is not found on a key that gives it
    // with Shift.
    int minCode = 0, maxCode = 0, perCode = 0;
    XDisplayKeycodes(d, &minCode, &maxCode);
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
    if (!map) return 0;
    KeyCode found = 0;
    for (int code = minCode; code <= maxCode && !found; ++code)
        if (map[(code - minCode) * perCode] == symbol) found = static_cast<KeyCode>(code);
    XFree(map);
    return found;
}

}  // namespace

bool XvfbServer::addKeys(const std::string& text) const {
    if (!connection_) return false;
    const auto points = codePoints(text);
    if (!points) return false;
    Display* d = dpy(connection_);
    int minCode = 0, maxCode = 0, perCode = 0;
    XDisplayKeycodes(d, &minCode, &maxCode);
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
    if (!map) return false;
    std::vector<KeyCode> spare;
    for (int code = minCode; code <= maxCode; ++code) {
        bool empty = true;
        // One symbol on any level makes the key taken, so a key used only with a modifier is not
        // overwritten.
        for (int k = 0; k < perCode; ++k) empty = empty && map[(code - minCode) * perCode + k] == NoSymbol;
        if (empty) spare.push_back(static_cast<KeyCode>(code));
    }
    XFree(map);
    std::size_t used = 0;
    for (char32_t point : *points) {
        const KeySym symbol = keysymOf(point);
        // Looked up again after each change, so a character that occurs twice takes one spare key.
        // When the keys run out, those already added stay.
        if (keyTyping(d, symbol)) continue;
        if (used == spare.size()) return false;
        // Both levels carry the character, so no modifier is needed.
        KeySym levels[2] = {symbol, symbol};
        XChangeKeyboardMapping(d, spare[used++], 2, levels, 1);
        XSync(d, False);
    }
    return true;
}

bool XvfbServer::typeText(const std::string& text) const {
    if (!connection_) return false;
    const auto points = codePoints(text);
    if (!points) return false;
    Display* d = dpy(connection_);
    // All keys are looked up before the first is pressed; that is how a missing character leaves
    // nothing typed.
    std::vector<KeyCode> keys;
    for (char32_t point : *points) {
        const KeyCode code = keyTyping(d, keysymOf(point));
        if (!code) return false;
        keys.push_back(code);
    }
    for (KeyCode code : keys) {
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XSync(d, False);
    }
    return true;
}

std::optional<std::vector<std::uint32_t>> XvfbServer::windowPixels(unsigned long window, int width,
                                                                  int height) const {
    if (!connection_ || width <= 0 || height <= 0) return std::nullopt;
    Display* d = dpy(connection_);
    XSync(d, False);
    // The server refuses when the window is not viewable or the rectangle reaches outside it; the
    // result is then null.
    XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                              ZPixmap);
    if (!image) return std::nullopt;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    // XGetPixel takes care of row padding and byte order; the mask drops what lies above the 24
    // colour bits.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
    XDestroyImage(image);
    return pixels;
}

// Only asks: the program may keep the window open, and it can still exist on return.
void XvfbServer::requestClose(unsigned long window) const {
    if (!connection_) return;
    Display* d = dpy(connection_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window.
    XSendEvent(d, window, False, NoEventMask, &event);
    XSync(d, False);
}

unsigned long XvfbServer::findWindow(const std::string& title) const {
    if (!connection_) return 0;
    Display* d = dpy(connection_);
    // Goes depth first, testing a window before its children and the children from the bottom of
    // the stack up, and stops at the first exact match. Each level frees its own list of children.
    std::function<Window(Window)> search = [&](Window window) -> Window {
        char* name = nullptr;
        if (XFetchName(d, window, &name) && name) {
            const bool match = title == name;
            XFree(name);
            if (match) return window;
        }
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(d, window, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) found = search(children[i]);
            if (children) XFree(children);
        }
        return found;
    };
    return search(DefaultRootWindow(d));
}

std::optional<std::pair<int, int>> XvfbServer::windowSize(unsigned long window) const {
    if (!connection_) return std::nullopt;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy(connection_), window, &attributes)) return std::nullopt;
    return std::make_pair(attributes.width, attributes.height);
}

std::optional<bool> XvfbServer::isShown(unsigned long window) const {
    // 0 is findWindow's answer for no window, so it gives nullopt rather than "off the screen".
    if (!connection_ || !window) return std::nullopt;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy(connection_), window, &attributes)) return std::nullopt;
    // A mapped window inside an unmapped parent is not viewable and counts as not shown.
    return attributes.map_state == IsViewable;
}

}  // namespace platform::host
