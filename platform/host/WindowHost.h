// platform::host::WindowHost: the phone's screen, touch and buttons in a window of a Linux desktop
// (SDL2 on X11 or Wayland; no GPU renderer).
// The window, titled "Snapora" and not resizable, is the screen's point size times the zoom
// (0.5 to 4; zoom 2 gives 640 x 1136 for 320 x 568 points). One window pixel shows one frame
// pixel: frames are composed at scale = zoom and copied byte for byte into the window surface
// (Cairo's ARGB32, opaque); frames of another size are refused.
// Events are read on the main loop (all UI work stays on the main thread). On X11 the loop sleeps
// until the display connection has something to read (a FileDescriptorSource watches its socket)
// and lets SDL look for itself four times a second; elsewhere a main-loop timer at 60 Hz polls
// SDL's events and then asks the frame provider for a frame; the provider answers nullptr when
// nothing changed, and then nothing is presented. showDisplay() makes the screen refresh
// (Display) the provider, and each of its frames is presented as soon as it is made: no layer
// changed, no frame, and nothing wakes the loop.
// Frames of the screen refresh update only the pixels the refresh says changed.
// Input, turned into the platform's own calls only:
// - touch: the left button down, motion and up are one finger through EventInjector's
//   touchDown/touchMove/touchUp at pixel / zoom; the mouse is captured while down (a release
//   outside ends the touch at the clamped point); losing focus cancels the touches. Ctrl held
//   when the button goes down adds a second finger mirrored through the window's centre (pinch
//   and rotate about the centre), Shift one 60 points to the right moving in parallel (a
//   two-finger pan); both fingers land and lift in one event. Other buttons while one is down,
//   and the wheel, do nothing.
//   Each touch event carries the time the X server stamped on the mouse event (mapped onto the
//   dispatch clock), not the time the main loop read it: a loop that is late reading a drag (a
//   long frame, a busy machine) gives the recognisers the drag as the hand made it. Without the
//   server's times (another window system) an event's time is when it is read.
// - double clicks: a press that follows the last one within the desktop's double-click time and
//   distance (SDL_MOUSE_DOUBLE_CLICK_TIME and _RADIUS when set, else the desktop's XSETTINGS
//   Net/DoubleClickTime and Net/DoubleClickDistance, else 500 ms and 32 window pixels; odd values
//   refused: DesktopDoubleClick.h), as SDL counts a button's clicks, is a later click of a double (or triple) click, and its
//   touch lands only in the view the first click of the row reached, or a view that was inside it
//   then (platform/ui/ClickRow): whatever the first click brought up under the pointer or took
//   away, the clicks meant for its view reach nothing, however late they are read, while a double
//   tap on a view that stays reaches it. The same time and distance are the app's tap
//   recognisers' limits for a next tap while the window is open
//   (TapGestureRecognizer::setDoubleClickLimits), so a double click is a double tap however
//   slowly the desktop lets a person make it; a press that reached nothing (dropped while a
//   screen slid) makes the next click a first one. The clicks are timed by the server's stamps
//   like the touches (SDL's own count goes by when it reads them, so two taps read together after
//   a busy moment would pass for a double click); a tap after the double-click time or away from
//   the last one lands as always.
// - keys: while a text input is first responder SDL's text input is on and its text (input
//   method compositions included) is typed through Keyboard; Return and Backspace press those
//   keys (repeating as on a desktop). F1 is the home button: the app resigns active and enters
//   the background (the window shows the last frame darkened and takes no touches); F1 again
//   brings it to the foreground and active. F2 or the volume-up key presses volume up, F3 or
//   volume-down volume down. F4 moves the phone: the cameras watching their subject area report
//   a change. F1 to F4 act once per press (repeats are dropped). Other keys: nothing.
// - closing the window calls the close handler once; losing the display the display-lost handler.
// Bad input: no display, SDL failing, or a zoom outside 0.5 to 4: open() answers nullptr and the
//   reason in one line.
// Main thread only. Tests: tests/platform/host/WindowHostTest.cpp (under Xvfb).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/host/DesktopDoubleClick.h"
#include "platform/ui/ClickRow.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace platform::graphics {
class Bitmap;
}
namespace platform::dispatch {
class FileDescriptorSource;
class Timer;
}
namespace platform::ui {
class Touch;
}

namespace platform::host {

class WindowHost {
    struct Token {};

public:
    static constexpr double kMinZoom = 0.5;
    static constexpr double kMaxZoom = 4.0;
    static constexpr double kTickInterval = 1.0 / 60.0;
    // How often SDL looks for events itself when the display connection is watched.
    static constexpr double kEventLookInterval = 0.25;
    // How far right of the pointer the Shift finger lands, in points.
    static constexpr double kPanFingerOffset = 60.0;
    static constexpr const char* kTitle = "Snapora";

    // Answers a new frame to present, or nullptr when nothing changed since the last one.
    using FrameProvider = std::function<std::shared_ptr<const graphics::Bitmap>()>;

    // Opens the window over the main screen at the zoom; nullptr and the reason (one line)
    // when it cannot.
    static std::unique_ptr<WindowHost> open(double zoom, std::string* error = nullptr);
    // Whether a display is named in the environment (DISPLAY or WAYLAND_DISPLAY).
    static bool displayAvailable();
    // Whether zoom is one the window accepts.
    static bool isValidZoom(double zoom);

    WindowHost(Token, SDL_Window* window, double zoom, int pixelWidth, int pixelHeight);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    double zoom() const { return zoom_; }
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    // The window's id on the X server (0 elsewhere), for tests and the tour.
    unsigned long x11Window() const;

    // Copies a composed frame (pixelWidth x pixelHeight, ARGB32) to the window; false when its
    // size or format does not fit. In the background the frame is kept and shown darkened.
    bool present(const std::shared_ptr<const graphics::Bitmap>& frame);
    // The number of frames presented so far (re-showing the last frame does not count).
    std::uint64_t presentedFrameCount() const { return presented_; }
    std::shared_ptr<const graphics::Bitmap> lastFrame() const { return lastFrame_; }

    void setFrameProvider(FrameProvider provider) { provider_ = std::move(provider); }
    // Shows the screen refresh's frames: the shared Display is set to compose at the zoom, started
    // and observed, and each of its frames is presented as it comes (the screen composed again at
    // the zoom only when a frame of another size came; a display already running shows its last
    // frame at the next tick). Replaces the provider.
    void showDisplay();
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }
    // Called when the connection to the display breaks (the X server went away). The handler
    // asks the app to end; the main loop then goes on serving its work (without the window)
    // until the process ends, and after 5 seconds ends it with status 1.
    void setDisplayLostHandler(std::function<void()> handler);

    // Starts and stops reading the window's events on the main loop (see above).
    void start();
    void stop();
    // Takes the window off the screen for good (the app is ending but still finishing work): the
    // server unmaps it before this returns, its touches are cancelled, no event is read and no
    // frame presented any more. The close handler is not called.
    void hide();
    bool isHidden() const { return hidden_; }
    // One tick: handles every pending window event, then presents the provider's frame, if any.
    void tick();
    // Handles the pending window events only.
    void pollEvents();
    // Whether the display connection's socket is watched, so the loop needs no 60 Hz timer.
    bool watchesConnection() const { return source_ != nullptr; }

    // How many mouse button presses and releases the window has taken in, and a handler called
    // after each (a driver outside the process counts what it sent against this).
    std::uint64_t buttonEventCount() const { return buttonEvents_; }
    void setButtonHandler(std::function<void()> handler) { buttonHandler_ = std::move(handler); }

    // True after F1 sent the app to the background (until F1 again).
    bool isInBackground() const { return background_; }
    // The number of fingers down now.
    std::size_t activeTouchCount() const { return touches_.size(); }
    // The double click the window and the tap recognisers follow (read when the window opened).
    const DoubleClickRule& doubleClickRule() const { return doubleClick_; }

private:
    enum class SecondFinger { Off, Mirrored, Parallel };

    void handle(const SDL_Event& event);
    // The server's time stamp of the input event SDL is about to hand over.
    void noteServerTime(std::uint32_t milliseconds);
    // The time of the input event being handled, on the dispatch clock.
    double inputTime();
    // Whether the press made touches (held to the views `reach` allows).
    bool mouseDown(int x, int y, bool ctrl, bool shift, const ui::Touch::Reach& reach);
    void tookButton();
    void mouseMove(int x, int y);
    void mouseUp(int x, int y);
    void cancelTouches();
    std::vector<graphics::Point> fingerPoints(int x, int y) const;
    void keyDown(int key, bool repeat);
    void pressHome();
    void syncTextInput();
    // True when no window event can be waiting (see WindowHost.cpp); false when unsure.
    bool surelyNothingPending();
    // Every event SDL has or can read now, handled.
    void readEvents();
    // The provider's frame, if any, presented.
    void presentProvided();
    // The X display connection, nullptr on another window system.
    void* connection();
    void takeEventsQueuedMeanwhile();
    // Copies the frame to the window: all of it, or only the pixels of part (whole pixels) when
    // the window shows the last frame presented and the rest of the new one is the same.
    void show(const graphics::Bitmap& frame, bool darkened, const graphics::Rect& part = graphics::Rect::infinite());
    bool present(const std::shared_ptr<const graphics::Bitmap>& frame, const graphics::Rect& part);
    void showPart(SDL_Surface& surface, const graphics::Bitmap& frame, int x, int y, int width, int height);
    void closed();

    SDL_Window* window_;
    double zoom_;
    int pixelWidth_, pixelHeight_;
    FrameProvider provider_;
    std::function<void()> closeHandler_;
    std::shared_ptr<dispatch::Timer> timer_;
    std::unique_ptr<dispatch::FileDescriptorSource> source_;
    // Tasks posted to the main loop hold this weakly: gone with the window.
    std::shared_ptr<WindowHost*> alive_;
    bool readPosted_ = false;
    std::shared_ptr<const graphics::Bitmap> lastFrame_;
    std::uint64_t presented_ = 0;
    std::vector<std::shared_ptr<ui::Touch>> touches_;
    SecondFinger secondFinger_ = SecondFinger::Off;
    graphics::Point lastPoint_;
    // The modifier keys as of the last key event handled (SDL's own state runs ahead of the
    // events still queued).
    unsigned modifiers_ = 0;
    // Input times: the last server time seen (unwrapped, seconds), the dispatch clock's offset
    // from the server's, and the time given to the last touch event.
    std::optional<double> serverSeconds_;
    std::uint32_t lastServerMillis_ = 0;
    std::int64_t serverMillis_ = 0;
    std::optional<double> serverOffset_;
    double lastInputTime_ = 0;
    // The desktop's double-click rule, on the server's clock (or SDL's without it) and window pixels.
    ui::ClickRow clicks_;
    DoubleClickRule doubleClick_;
    std::uint64_t buttonEvents_ = 0;
    std::function<void()> buttonHandler_;
    bool background_ = false;
    bool textInputOn_ = false;
    bool closed_ = false;
    bool hidden_ = false;
    // showDisplay(): the observer's token, whether a frame came since the last tick, and that
    // frame's picture when it has the window's size.
    int displayObserver_ = 0;
    bool presentsDisplayAtOnce_ = false;
    bool displayChanged_ = false;
    std::shared_ptr<const graphics::Bitmap> displayFrame_;
    // The pixels the display's frames changed since the last tick (infinite: unknown, all), and
    // what of the provider's answer differs from the last frame presented.
    graphics::Rect displayDamage_ = graphics::Rect::null();
    graphics::Rect providedDamage_ = graphics::Rect::infinite();
    // The X display connection (nullptr until asked, or on another window system) and the ticks
    // since SDL last looked for events itself.
    static constexpr int kPollsSkippedAtMost = 6;
    void* xDisplay_ = nullptr;
    int skippedPolls_ = 0;
};

}  // namespace platform::host
