// The desktop window under a private Xvfb: what it shows, and the mouse and keys sent with XTest.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/capture/CaptureDevice.h"
#include "platform/capture/FormatDescription.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/host/WindowHost.h"

#include "platform/capture/CaptureDevice.h"
#include "platform/system/VolumeButtonWatcher.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Display.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/ScreenChange.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"
#include "platform/host/driver/XvfbServer.h"
#include "platform/ui/ViewTestSupport.h"
#include "support/TestSupport.h"

#include <X11/keysym.h>

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::host::WindowHost;
namespace ui = platform::ui;

namespace window_host_test {

class WindowHostTest : public viewtest::UITest {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.error().empty()) << server.error();
        UITest::SetUp();
        ui::Keyboard::shared().resetForTesting();
    }
    void TearDown() override {
        host.reset();
        ui::Display::shared().resetForTesting();
        ui::Keyboard::shared().resetForTesting();
        UITest::TearDown();
    }

    void open(double zoom) {
        std::string error;
        host = WindowHost::open(zoom, &error);
        ASSERT_TRUE(host) << error;
        xwindow = host->x11Window();
        ASSERT_NE(xwindow, 0u);
        server.focus(xwindow);
        pump(0.1);
    }

    // What the platform renders offscreen for the key window at the zoom.
    std::shared_ptr<const platform::graphics::Bitmap> offscreenFrame() const {
        ui::Screenshot::Options options;
        options.scale = host->zoom();
        options.opaque = true;
        auto image = ui::Screenshot::imageOfLayer(*window->layer(), options);
        return image ? image->CGImage() : nullptr;
    }

    // Serves the window's events and the main loop for a while (real time), or until done says so.
    bool pump(double seconds, const std::function<bool()>& done = nullptr) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            host->pollEvents();
            run(WindowHost::kTickInterval);
            if (done && done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done ? done() : true;
    }

    // Pixels of the window that differ from the frame (0xRRGGBB compared), with the first one.
    int differingPixels(const platform::graphics::Bitmap& frame, std::string& first) {
        auto pixels = server.windowPixels(xwindow, host->pixelWidth(), host->pixelHeight());
        if (!pixels) {
            first = "the window cannot be read";
            return -1;
        }
        int count = 0;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                const auto shown = (*pixels)[static_cast<std::size_t>(y) * host->pixelWidth() + x];
                const auto expected = frame.pixelAt(x, y) & 0xFFFFFFu;
                if (shown != expected && count++ == 0) {
                    char text[96];
                    std::snprintf(text, sizeof text, "(%d, %d): window %06x, offscreen %06x", x, y, shown, expected);
                    first = text;
                }
            }
        }
        return count;
    }

    // A key pressed and released, then a moment for the window to take it, as a person types.
    void tapKey(unsigned long keysym) {
        server.tapKey(keysym);
        pump(0.03);
    }

    // Two clicks at window pixel (160, 300) that the server stamps `interval` apart, read as they
    // come; `between` runs once the window has taken the first click in. Answers the time between
    // the presses' stamps (nullopt: the server's stamps were not heard).
    std::optional<double> doubleClickReadAsItComes(double interval, const std::function<void()>& between = {}) {
        server.movePointer(xwindow, 160, 300);
        const auto before = host->buttonEventCount();
        std::optional<double> apart;
        std::thread clicker([&] { apart = server.doubleClick(interval); });
        const bool firstIn = pump(10.0, [&] { return host->buttonEventCount() >= before + 2; });
        if (firstIn && between) between();
        pump(10.0, [&] { return host->buttonEventCount() >= before + 4; });
        clicker.join();
        return apart;
    }

    // Moves the pointer in steps from one window pixel to another, serving events in between.
    void glide(int x0, int y0, int x1, int y1, int steps = 12) {
        for (int i = 1; i <= steps; ++i) {
            server.movePointer(xwindow, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
            pump(0.02);
        }
    }

    platform::host::XvfbServer server;
    std::unique_ptr<WindowHost> host;
    unsigned long xwindow = 0;
};

std::shared_ptr<ui::View> coloredView(const Rect& frame, const Color& color) {
    auto view = std::make_shared<ui::View>(frame);
    view->setBackgroundColor(color);
    return view;
}

}  // namespace window_host_test
using namespace window_host_test;

// The window's pixels are the offscreen render's, at zoom 1 and 2, before and after a change;
// the window has the screen's size times the zoom.
TEST_F(WindowHostTest, WindowShowsTheOffscreenRenderPixelForPixel) {
    for (double zoom : {1.0, 2.0}) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        window->setBackgroundColor(Color::whiteColor());
        auto red = coloredView(Rect(10, 30, 120, 80), Color::rgb(0.9, 0.1, 0.1));
        window->addSubview(red);
        auto label = std::make_shared<ui::Label>(Rect(20, 130, 280, 40));
        label->setText("Snapora 123");
        label->setTextColor(Color::rgb(0.1, 0.2, 0.6));
        window->addSubview(label);
        auto picture = platform::graphics::Bitmap::createFilled(30, 20, 0xFF3080C0);
        auto image = std::make_shared<ui::ImageView>(platform::graphics::Image::imageWithCGImage(picture, 1));
        image->setFrame(Rect(200, 30, 90, 60));
        window->addSubview(image);
        auto translucent = coloredView(Rect(60, 200, 200, 100), Color::rgb(0.1, 0.7, 0.2));
        translucent->setAlpha(0.45);
        window->addSubview(translucent);
        auto turned = coloredView(Rect(100, 350, 120, 120), Color::rgb(0.8, 0.6, 0.1));
        turned->setTransform(platform::graphics::AffineTransform::makeRotation(0.4));
        window->addSubview(turned);

        open(zoom);
        EXPECT_EQ(host->pixelWidth(), static_cast<int>(320 * zoom));
        EXPECT_EQ(host->pixelHeight(), static_cast<int>(568 * zoom));
        host->showDisplay();
        ASSERT_TRUE(ui::Display::shared().runUntilShown(1));
        host->tick();
        EXPECT_EQ(host->presentedFrameCount(), 1u);
        // The display composes at the zoom and the window shows that very picture: a frame is
        // composed once, not again for the window.
        const auto& shown = ui::Display::shared().lastFrame();
        ASSERT_TRUE(shown.image);
        EXPECT_EQ(shown.image->scale(), zoom);
        EXPECT_EQ(host->lastFrame(), shown.image->CGImage());
        auto frame = offscreenFrame();
        ASSERT_TRUE(frame);
        pump(0.05);
        std::string first;
        EXPECT_EQ(differingPixels(*frame, first), 0) << first;
        // Nothing changed: the display makes no frame, the window presents none.
        run(0.5);
        host->tick();
        EXPECT_EQ(host->presentedFrameCount(), 1u);

        red->setBackgroundColor(Color::rgb(0.2, 0.3, 0.9));
        ASSERT_TRUE(ui::Display::shared().runUntilShown(1));
        host->tick();
        EXPECT_EQ(host->presentedFrameCount(), 2u);
        auto changed = offscreenFrame();
        pump(0.05);
        EXPECT_EQ(differingPixels(*changed, first), 0) << first;

        // A frame of another size is refused.
        EXPECT_FALSE(host->present(platform::graphics::Bitmap::createFilled(10, 10, 0xFF000000)));
        host.reset();
        for (auto& view : {red, std::static_pointer_cast<ui::View>(label), std::static_pointer_cast<ui::View>(image),
                           translucent, turned}) {
            view->removeFromSuperview();
        }
    }
}

// A started window needs no timer of its own: each frame of the screen refresh is shown as it is
// made, and a click is read as soon as it reaches the display connection, while the clock stands
// still (the window's look on a timer is a quarter of a second away).
TEST_F(WindowHostTest, StartedWindowShowsFramesAsMadeAndReadsInputAsItComes) {
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    button->setFrame(Rect(110, 250, 100, 44));
    button->setBackgroundColor(Color::rgb(0.2, 0.2, 0.2));
    double tappedAt = 0;
    button->addTarget_action_forControlEvents({}, "tapped", [&](ui::Control&, ui::Event*) { tappedAt = clock->seconds(); },
                                              ui::kControlEventTouchUpInside);
    window->addSubview(button);
    open(1);
    host->showDisplay();
    ASSERT_TRUE(ui::Display::shared().runUntilShown(1));
    EXPECT_EQ(host->presentedFrameCount(), 1u) << "no tick: the frame is shown as it is made";
    button->setBackgroundColor(Color::rgb(0.1, 0.5, 0.9));
    ASSERT_TRUE(ui::Display::shared().runUntilShown(1));
    EXPECT_EQ(host->presentedFrameCount(), 2u);
    EXPECT_EQ(host->lastFrame(), ui::Display::shared().lastFrame().image->CGImage());

    host->start();
    ASSERT_TRUE(host->watchesConnection());
    const double started = clock->seconds();
    server.movePointer(xwindow, 160, 272);
    server.button(true);
    server.button(false);
    EXPECT_TRUE(platform::dispatch::RunLoop::main().runUntil([&] { return tappedAt > 0; }, 0.2));
    EXPECT_EQ(tappedAt, started) << "read by the connection's watch, not on a timer";
    host->stop();
    EXPECT_FALSE(host->watchesConnection());
}

// Zooms outside 0.5 to 4 open no window, with the reason.
TEST_F(WindowHostTest, ZoomOutsideTheRangeIsRefused) {
    for (double zoom : {0.49, 4.01, 0.0, -1.0, std::nan("")}) {
        std::string error;
        EXPECT_FALSE(WindowHost::open(zoom, &error));
        EXPECT_NE(error.find("zoom must be between 0.5 and 4"), std::string::npos) << error;
    }
    for (double zoom : {0.5, 4.0}) EXPECT_TRUE(WindowHost::isValidZoom(zoom));
}

// A click over a button's centre runs its action once; one beside it, never. The release
// outside the window of a press inside ends the touch (no finger stays down).
TEST_F(WindowHostTest, ClickOverAButtonRunsItsActionOnce) {
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    button->setFrame(Rect(110, 250, 100, 44));
    button->setBackgroundColor(Color::rgb(0.2, 0.2, 0.2));
    int taps = 0;
    button->addTarget_action_forControlEvents({}, "tapped", [&](ui::Control&, ui::Event*) { ++taps; },
                                              ui::kControlEventTouchUpInside);
    window->addSubview(button);
    open(2);

    server.movePointer(xwindow, 2 * 160, 2 * 272);
    server.button(true);
    server.button(false);
    EXPECT_TRUE(pump(1.0, [&] { return taps > 0; }));
    pump(0.2);
    EXPECT_EQ(taps, 1);

    server.movePointer(xwindow, 2 * 160, 2 * 330);  // below the button
    server.button(true);
    server.button(false);
    pump(0.3);
    EXPECT_EQ(taps, 1);

    // Pressed inside, released far outside the window: captured, the touch ends there.
    server.movePointer(xwindow, 2 * 30, 2 * 30);
    server.button(true);
    EXPECT_TRUE(pump(1.0, [&] { return host->activeTouchCount() == 1; }));
    server.movePointer(xwindow, 2 * 400, 2 * 700);
    server.button(false);
    EXPECT_TRUE(pump(1.0, [&] { return host->activeTouchCount() == 0; }));
    EXPECT_EQ(taps, 1);

    // Pressed on the button, then the window loses the keyboard: the touch is cancelled, and
    // the release that follows runs nothing.
    server.movePointer(xwindow, 2 * 160, 2 * 272);
    server.button(true);
    EXPECT_TRUE(pump(1.0, [&] { return host->activeTouchCount() == 1; }));
    server.unfocus();
    EXPECT_TRUE(pump(1.0, [&] { return host->activeTouchCount() == 0; }));
    server.button(false);
    pump(0.2);
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(button->isTracking());
}

// Drags with Ctrl or Shift held add a second finger: mirrored through the centre (pinch, turn)
// or 60 points to the right (two-finger pan).
TEST_F(WindowHostTest, ModifierDragsMakeTwoFingerGestures) {
    double scale = 0, rotation = 0;
    platform::graphics::Point pan;
    std::size_t panTouches = 0;
    auto pinch = [&] {
        return std::make_shared<ui::PinchGestureRecognizer>(std::weak_ptr<platform::foundation::Object>{}, "pinch",
                                                            [&](ui::GestureRecognizer& g) {
                                                                scale = static_cast<ui::PinchGestureRecognizer&>(g).scale();
                                                            });
    };
    auto rotate = [&] {
        return std::make_shared<ui::RotationGestureRecognizer>(
            std::weak_ptr<platform::foundation::Object>{}, "rotate", [&](ui::GestureRecognizer& g) {
                rotation = static_cast<ui::RotationGestureRecognizer&>(g).rotation();
            });
    };
    std::shared_ptr<ui::View> surface;
    auto twoFingerPan = [&] {
        auto recognizer = std::make_shared<ui::PanGestureRecognizer>(
            std::weak_ptr<platform::foundation::Object>{}, "pan", [&](ui::GestureRecognizer& g) {
                pan = static_cast<ui::PanGestureRecognizer&>(g).translationInView(surface.get());
                panTouches = std::max(panTouches, g.numberOfTouches());
            });
        recognizer->setMinimumNumberOfTouches(2);
        return recognizer;
    };
    open(1);

    // Window pixels at zoom 1 (points); the centre is (160, 284).
    struct Case {
        const char* name;
        unsigned long modifier;
        std::function<std::shared_ptr<ui::GestureRecognizer>()> recognizer;
        int x0, y0, x1, y1;
        std::function<void()> check;
    } cases[] = {
        {"ctrl outward", XK_Control_L, pinch, 180, 284, 240, 284, [&] { EXPECT_GT(scale, 1.5); }},
        {"ctrl inward", XK_Control_L, pinch, 240, 284, 180, 284, [&] { EXPECT_LT(scale, 0.7); }},
        {"ctrl turned clockwise", XK_Control_L, rotate, 220, 284, 160, 344, [&] { EXPECT_GT(rotation, 0.5); }},
        {"ctrl turned back", XK_Control_L, rotate, 160, 344, 220, 284, [&] { EXPECT_LT(rotation, -0.5); }},
        {"shift pan", XK_Shift_L, twoFingerPan, 60, 400, 60, 300, [&] {
             EXPECT_EQ(panTouches, 2u);
             EXPECT_NEAR(pan.x, 0, 2);
             EXPECT_NEAR(pan.y, -100, 12);
         }},
    };
    // One surface for all: a case's press may come within the double-click time and distance of
    // the last case's, and such a press lands only in the view that one reached.
    surface = std::make_shared<ui::View>(Rect(0, 0, 320, 568));
    window->addSubview(surface);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        scale = 0, rotation = 0, pan = {}, panTouches = 0;
        const auto previous = surface->gestureRecognizers();  // a copy: removing changes the list
        for (const auto& recognizer : previous) surface->removeGestureRecognizer(recognizer);
        surface->addGestureRecognizer(c.recognizer());
        server.movePointer(xwindow, c.x0, c.y0);
        server.key(c.modifier, true);
        pump(0.05);
        server.button(true);
        ASSERT_TRUE(pump(1.0, [&] { return host->activeTouchCount() == 2; }));
        glide(c.x0, c.y0, c.x1, c.y1);
        server.button(false);
        server.key(c.modifier, false);
        ASSERT_TRUE(pump(1.0, [&] { return host->activeTouchCount() == 0; }));
        pump(0.05);
        c.check();
    }
}

// The window's touches carry the times the X server stamped on the mouse events: a main loop
// that reads them late (a long frame on a busy machine) gets the gesture the hand made.
TEST_F(WindowHostTest, ALateMainLoopGetsTheGestureTheHandMade) {
    std::string outcome;
    auto record = [&](ui::GestureRecognizer& g) { outcome += std::to_string(static_cast<int>(g.state())) + " "; };
    open(1);
    auto pause = [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); };
    struct Case {
        const char* name;
        std::function<std::shared_ptr<ui::GestureRecognizer>()> recognizer;
        bool readLanding;  // the landing is read on time, then the loop is busy for a while
        std::vector<std::pair<int, double>> moves;  // x after the landing at x 60, and the pause before
        double hold;       // seconds from the last move (or the landing) to the lift
        std::string expected;
    } cases[] = {
        {"a finger held 0.8 s is a long press",
         [&] { return std::make_shared<ui::LongPressGestureRecognizer>(std::weak_ptr<platform::foundation::Object>{}, "press", record); },
         false, {}, 0.8, "1 3 "},
        {"a quick swipe after a busy moment is a swipe",
         [&] { return std::make_shared<ui::SwipeGestureRecognizer>(std::weak_ptr<platform::foundation::Object>{}, "swipe", record); },
         true, {{80, 0.01}, {100, 0.01}, {120, 0.01}, {140, 0.01}, {160, 0.01}, {180, 0.01}}, 0.01, "3 "},
        {"a slow drag read all at once is no swipe",
         [&] { return std::make_shared<ui::SwipeGestureRecognizer>(std::weak_ptr<platform::foundation::Object>{}, "swipe", record); },
         false, {{70, 0.2}, {80, 0.2}, {90, 0.2}, {100, 0.2}, {110, 0.2}, {120, 0.2}}, 0.01, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        outcome.clear();
        auto surface = std::make_shared<ui::View>(Rect(0, 0, 320, 568));
        surface->addGestureRecognizer(c.recognizer());
        window->addSubview(surface);
        server.movePointer(xwindow, 60, 300);
        pump(0.05);
        server.button(true);
        if (c.readLanding) {
            ASSERT_TRUE(pump(1.0, [&] { return host->activeTouchCount() == 1; }));
            clock->advance(0.8);  // a long frame: time passes and nothing is read
        }
        for (const auto& [x, before] : c.moves) {
            pause(before);
            server.movePointer(xwindow, x, 300);
        }
        pause(c.hold);
        server.button(false);
        // Only now does the loop read what came.
        ASSERT_TRUE(pump(2.0, [&] { return host->activeTouchCount() == 0; }));
        pump(0.1);
        EXPECT_EQ(outcome, c.expected);
        surface->removeFromSuperview();
    }
}

namespace window_host_test {

class RecordingDelegate : public ui::TextFieldDelegate {
public:
    bool textField_shouldChangeCharactersInRange_replacementString(ui::TextField&, platform::foundation::TextRange,
                                                                   const std::string& string) override {
        changes.push_back(string);
        return true;
    }
    bool textFieldShouldReturn(ui::TextField&) override {
        ++returns;
        return true;
    }
    std::vector<std::string> changes;
    int returns = 0;
};

}  // namespace window_host_test

// Keys: text reaches a focused field's delegate one character at a time, Return and Backspace
// press those keys; F2 runs the volume watcher's block once per press; F4 (the phone moved)
// reports a subject-area change from the camera that watches for one; F1 twice sends the app
// to the background (the window darkens and takes no touches) and back, in the phone's order.
TEST_F(WindowHostTest, KeysTypeTextAndPressTheButtons) {
    window->setBackgroundColor(Color::rgb(0.8, 0.4, 0.2));
    auto field = std::make_shared<ui::TextField>(Rect(20, 100, 280, 40));
    auto delegate = std::make_shared<RecordingDelegate>();
    field->setDelegate(delegate);
    window->addSubview(field);
    open(1);
    auto frame = offscreenFrame();
    ASSERT_TRUE(host->present(frame));

    // No text input has the keyboard: typed keys go nowhere.
    tapKey(XK_q);
    pump(0.2);
    EXPECT_TRUE(delegate->changes.empty());

    ASSERT_TRUE(field->becomeFirstResponder());
    pump(0.05);
    for (unsigned long key : {XK_a, XK_b, XK_c}) tapKey(key);
    EXPECT_TRUE(pump(1.0, [&] { return delegate->changes.size() >= 3; }));
    tapKey(XK_BackSpace);
    tapKey(XK_Return);
    EXPECT_TRUE(pump(1.0, [&] { return delegate->returns == 1; }));
    EXPECT_EQ(delegate->changes, (std::vector<std::string>{"a", "b", "c", ""}));
    EXPECT_EQ(field->text(), "ab");

    int presses = 0;
    auto watcher = platform::system::VolumeButtonWatcher::create([&] { ++presses; });
    tapKey(XK_F2);
    tapKey(XK_F3);
    tapKey(XK_F2);
    EXPECT_TRUE(pump(1.0, [&] { return presses >= 3; }));
    pump(0.1);
    EXPECT_EQ(presses, 3);

    auto camera = platform::capture::CaptureDevice::defaultDeviceWithMediaType(platform::capture::kAVMediaTypeVideo);
    ASSERT_TRUE(camera);
    std::vector<const platform::foundation::Object*> moved;
    auto subjectToken = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        platform::capture::kAVCaptureDeviceSubjectAreaDidChangeNotification, nullptr,
        [&moved](const platform::foundation::Notification& note) { moved.push_back(note.object.get()); });
    tapKey(XK_F4);  // nobody watches yet: nothing is reported
    pump(0.2);
    EXPECT_TRUE(moved.empty());
    ASSERT_FALSE(camera->lockForConfiguration());
    camera->setSubjectAreaChangeMonitoringEnabled(true);
    camera->unlockForConfiguration();
    tapKey(XK_F4);
    EXPECT_TRUE(pump(1.0, [&] { return !moved.empty(); }));
    EXPECT_EQ(moved, (std::vector<const platform::foundation::Object*>{camera.get()}));
    platform::capture::CaptureDevice::resetForTesting();

    auto& application = ui::Application::sharedApplication();
    application.simulateDidBecomeActive();
    std::vector<std::string> order;
    std::vector<platform::foundation::ObserverToken> tokens;
    for (const char* name : {ui::kUIApplicationWillResignActiveNotification, ui::kUIApplicationDidEnterBackgroundNotification,
                             ui::kUIApplicationWillEnterForegroundNotification, ui::kUIApplicationDidBecomeActiveNotification}) {
        tokens.push_back(platform::foundation::NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [&order](const platform::foundation::Notification& note) { order.push_back(note.name); }));
    }
    tapKey(XK_F1);
    EXPECT_TRUE(pump(1.0, [&] { return host->isInBackground(); }));
    EXPECT_EQ(application.applicationState(), ui::ApplicationState::Background);
    auto shown = server.windowPixels(xwindow, host->pixelWidth(), host->pixelHeight());
    ASSERT_TRUE(shown);
    const auto expected = frame->pixelAt(5, 5) & 0xFFFFFF;
    EXPECT_EQ((*shown)[5 * host->pixelWidth() + 5], (expected >> 1) & 0x7F7F7F);
    // No touches while in the background.
    server.movePointer(xwindow, 100, 300);
    server.button(true);
    pump(0.1);
    EXPECT_EQ(host->activeTouchCount(), 0u);
    server.button(false);

    tapKey(XK_F1);
    EXPECT_TRUE(pump(1.0, [&] { return !host->isInBackground(); }));
    EXPECT_EQ(application.applicationState(), ui::ApplicationState::Active);
    EXPECT_EQ(order, (std::vector<std::string>{ui::kUIApplicationWillResignActiveNotification,
                                               ui::kUIApplicationDidEnterBackgroundNotification,
                                               ui::kUIApplicationWillEnterForegroundNotification,
                                               ui::kUIApplicationDidBecomeActiveNotification}));
    std::string first;
    EXPECT_EQ(differingPixels(*frame, first), 0) << first;
}

namespace {

// A screen made of one view: a button over all of it (its action counted and run), or a view
// that writes the touches it gets into a log.
class OneViewScreen : public ui::ViewController {
public:
    explicit OneViewScreen(std::shared_ptr<ui::View> view) : view_(std::move(view)) {}
    void loadView() override { setView(view_); }

private:
    std::shared_ptr<ui::View> view_;
};

}  // namespace

// A double click as the desktop counts it (two presses within SDL's double-click time and
// distance, timed by the server's stamps) whose first click changes what is under the pointer:
// the second click reaches nothing, however the change came (a screen presented, pushed or
// popped, with or without animation, a dialog, a plain view put up in front or faded away) and
// whenever the loop reads the clicks, and the first click's button ran once. A second click at
// the double-click time or later, or farther away than its distance, is a tap of its own and
// reaches what is there now, even when read together with the first (SDL's own count, by when it
// reads them, would call those two a double click); a double click on a view that stays under
// the pointer gives it both clicks, even when the first brought something up elsewhere.
// The clicks are made by the X server, which stamps a second click later than asked when it is
// held back: a case whose premise is a double click is judged only when the server's stamps say
// the two presses came within the double-click time, and made again (a fresh window) when not.
TEST_F(WindowHostTest, TheSecondClickOfADoubleClickReachesNoScreenTheFirstBroughtUp) {
    using Lines = std::vector<std::string>;
    enum class Change { Present, AnimatedPush, Push, Pop, Dialog, Cover, Uncover, Aside, None };
    struct Case {
        const char* name;
        Change change;
        double interval;  // seconds from the first press to the second, as asked of the server
        int away;         // window pixels from the first click to the second, to the right
        bool readLate;    // both clicks are made before the loop reads either
        int taps;         // the first click's button runs
        Lines reached;    // what lies under the second click after the change hears
    } cases[] = {
        {"0.45 s, a screen presented without animation", Change::Present, 0.45, 0, false, 1, {}},
        {"0.45 s, a screen pushed with animation", Change::AnimatedPush, 0.45, 0, false, 1, {}},
        {"0.45 s, a screen pushed without animation", Change::Push, 0.45, 0, false, 1, {}},
        {"0.45 s, a screen popped without animation", Change::Pop, 0.45, 0, false, 1, {}},
        {"0.45 s, a dialog shown", Change::Dialog, 0.45, 0, false, 1, {}},
        {"0.45 s, a view put up in front", Change::Cover, 0.45, 0, false, 1, {}},
        {"0.45 s, a view in front faded away", Change::Uncover, 0.45, 0, false, 1, {}},
        {"0.45 s, a view put up away from the pointer", Change::Aside, 0.45, 0, false, 2, {}},
        {"0.45 s, read late", Change::Present, 0.45, 0, true, 1, {}},
        {"0.45 s, 32 pixels away", Change::Present, 0.45, 32, false, 1, {}},
        {"0.5 s", Change::Present, 0.5, 0, false, 1, {"new began 1", "new ended 1"}},
        {"0.6 s, read late", Change::Present, 0.6, 0, true, 1, {"new began 1", "new ended 1"}},
        {"0.15 s, 33 pixels away", Change::Present, 0.15, 33, false, 1, {"new began 1", "new ended 1"}},
        {"0.15 s, on a screen that stays", Change::None, 0.15, 0, false, 2, {}},
    };
    constexpr double kDoubleClickTime = 0.5;  // SDL's own, which the host takes
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool meantAsDouble = c.interval < kDoubleClickTime;
        // A held-back server can only stamp the second press later than asked.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool judged = false;
        while (!judged) {
            TearDown();
            SetUp();
            snapora::testing::LogCapture logged;
            auto log = std::make_shared<Lines>();
            auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
            button->setFrame(Rect(0, 0, 320, 568));
            auto logView = [&] { return std::make_shared<viewtest::TouchLogView>("new", Rect(0, 0, 320, 568), log); };
            std::shared_ptr<ui::View> cover;
            auto first = std::make_shared<OneViewScreen>(button);
            auto navigation = ui::NavigationController::initWithRootViewController(
                c.change == Change::Pop || c.change == Change::Uncover ? std::make_shared<OneViewScreen>(logView()) : first);
            navigation->setNavigationBarHidden(true);
            window->setRootViewController(navigation);
            if (c.change == Change::Pop) navigation->pushViewController_animated(first, false);
            if (c.change == Change::Uncover) {
                cover = button;
                window->addSubview(cover);
            }
            std::shared_ptr<ui::AlertView> dialog;
            int taps = 0;
            button->addTarget_action_forControlEvents({}, "tapped", [&](ui::Control&, ui::Event*) {
                if (++taps > 1) return;
                auto next = std::make_shared<OneViewScreen>(logView());
                switch (c.change) {
                case Change::Present: navigation->presentViewController_animated_completion(next, false); break;
                case Change::AnimatedPush: navigation->pushViewController_animated(next, true); break;
                case Change::Push: navigation->pushViewController_animated(next, false); break;
                case Change::Pop: navigation->popViewControllerAnimated(false); break;
                case Change::Dialog:
                    dialog = std::make_shared<ui::AlertView>();
                    dialog->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("Title", "A dialog", {}, "OK", {});
                    dialog->show();
                    break;
                case Change::Cover:
                    cover = logView();
                    window->addSubview(cover);
                    break;
                case Change::Uncover:
                    // As the app's alert boxes go: a fade, then removal.
                    ui::View::animateWithDuration_animations_completion(
                        0.2, [view = cover] { view->setAlpha(0); }, [view = cover](bool) { view->removeFromSuperview(); });
                    break;
                case Change::Aside:
                    cover = logView();
                    cover->setFrame(Rect(0, 0, 320, 100));
                    window->addSubview(cover);
                    break;
                case Change::None: break;
                }
            }, ui::kControlEventTouchUpInside);
            open(1);
            run(0);

            server.movePointer(xwindow, 160, 300);
            std::optional<double> apart;
            if (c.readLate) {
                apart = server.doubleClick(c.interval, c.away);
            } else {
                // Made while the loop reads each event as it comes.
                std::thread clicker([&] { apart = server.doubleClick(c.interval, c.away); });
                pump(10.0, [&] { return host->buttonEventCount() == 4; });
                clicker.join();
            }
            ASSERT_TRUE(apart) << "the server's stamps on the presses were not heard";
            ASSERT_TRUE(pump(10.0, [&] { return host->buttonEventCount() == 4; }));
            if (meantAsDouble && *apart >= kDoubleClickTime) {
                // The server stamped them too far apart: the premise failed, not the rule.
                ASSERT_TRUE(std::chrono::steady_clock::now() < deadline)
                    << "the server never stamped the presses within " << kDoubleClickTime << " s of each other";
                if (dialog) dialog->dismissWithClickedButtonIndex_animated(0, false);
                continue;
            }
            judged = true;
            pump(0.1);
            EXPECT_EQ(taps, c.taps);
            EXPECT_EQ(*log, c.reached);
            EXPECT_EQ(host->activeTouchCount(), 0u);
            // The window says so when it keeps a click from what came since.
            const bool kept = c.taps == 1 && c.reached.empty();
            EXPECT_EQ(logged.contains("a double click reaches nothing but the view the first one reached"), kept);
            if (dialog) dialog->dismissWithClickedButtonIndex_animated(0, false);
        }
    }
}

// The desktop's double-click time is the app's: two clicks the window takes for a double click
// (stamped 0.45 s apart: within SDL's 0.5 s, past the phone's 0.35 s) are a double tap for a
// recogniser of two taps, and the single tap that waits for it to fail does nothing; clicks
// farther apart are two single taps. On the real clock, as the app runs: the recognisers time the
// taps by the server's stamps.
TEST_F(WindowHostTest, ADoubleClickIsADoubleTapForTheRecognisers) {
    platform::dispatch::Clock::resetForTesting();
    open(1);
    int singles = 0, doubles = 0;
    auto counter = [](int& count) {
        return [&count](ui::GestureRecognizer& g) {
            if (g.state() == ui::GestureRecognizerState::Recognized) ++count;
        };
    };
    auto surface = std::make_shared<ui::View>(Rect(0, 0, 320, 568));
    auto single = std::make_shared<ui::TapGestureRecognizer>(std::weak_ptr<platform::foundation::Object>{}, "single",
                                                             counter(singles));
    auto twice = std::make_shared<ui::TapGestureRecognizer>(std::weak_ptr<platform::foundation::Object>{}, "double",
                                                            counter(doubles));
    twice->setNumberOfTapsRequired(2);
    single->requireGestureRecognizerToFail(twice);
    surface->addGestureRecognizer(single);
    surface->addGestureRecognizer(twice);
    window->addSubview(surface);
    constexpr double kDoubleClickTime = 0.5;  // SDL's own, which the host takes
    struct Case {
        double interval;
        int singles, doubles;
    } cases[] = {{0.45, 0, 1}, {0.6, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (bool judged = false; !judged;) {
            singles = doubles = 0;
            const auto apart = doubleClickReadAsItComes(c.interval);
            ASSERT_TRUE(apart) << "the server's stamps on the presses were not heard";
            // Until the taps are told: the single taps wait for the double tap to fail.
            pump(5.0, [&] { return singles + doubles >= c.singles + c.doubles && !ui::TapGestureRecognizer::isAnyWaitingForNextTap(); });
            if (c.interval < kDoubleClickTime && *apart >= kDoubleClickTime) {
                // The server stamped them too far apart: the premise failed, not the rule.
                ASSERT_TRUE(std::chrono::steady_clock::now() < deadline)
                    << "the server never stamped the presses within " << kDoubleClickTime << " s of each other";
                pump(kDoubleClickTime);
                continue;
            }
            judged = true;
            pump(0.1);
            EXPECT_EQ(singles, c.singles);
            EXPECT_EQ(doubles, c.doubles);
            pump(kDoubleClickTime);  // the next case's first click is one of its own
        }
    }
}

// The desktop publishes an 800 ms double click (XSETTINGS, as its settings daemon does): the
// window and the recognisers both take it. Clicks 0.7 s apart are a double tap, and the second
// of them is held to the view the first reached (a view the first put up takes nothing).
TEST_F(WindowHostTest, TheDesktopsDoubleClickTimeIsTheWindowsAndTheRecognisers) {
    platform::dispatch::Clock::resetForTesting();
    ASSERT_TRUE(server.publishDesktopSettings({{"Net/DoubleClickTime", 800}, {"Net/DoubleClickDistance", 20}}));
    open(1);
    EXPECT_DOUBLE_EQ(host->doubleClickRule().seconds, 0.8);
    EXPECT_EQ(host->doubleClickRule().distance, 20);
    EXPECT_DOUBLE_EQ(ui::TapGestureRecognizer::maximumTapInterval(), 0.8);
    int singles = 0, doubles = 0;
    auto counter = [](int& count) {
        return [&count](ui::GestureRecognizer& g) {
            if (g.state() == ui::GestureRecognizerState::Recognized) ++count;
        };
    };
    auto surface = std::make_shared<ui::View>(Rect(0, 0, 320, 568));
    auto single = std::make_shared<ui::TapGestureRecognizer>(std::weak_ptr<platform::foundation::Object>{}, "single",
                                                             counter(singles));
    auto twice = std::make_shared<ui::TapGestureRecognizer>(std::weak_ptr<platform::foundation::Object>{}, "double",
                                                            counter(doubles));
    twice->setNumberOfTapsRequired(2);
    single->requireGestureRecognizerToFail(twice);
    surface->addGestureRecognizer(single);
    surface->addGestureRecognizer(twice);
    window->addSubview(surface);
    constexpr double kDoubleClickTime = 0.8;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (bool judged = false; !judged;) {
        singles = doubles = 0;
        const auto apart = doubleClickReadAsItComes(0.7);
        ASSERT_TRUE(apart) << "the server's stamps on the presses were not heard";
        pump(5.0, [&] { return singles + doubles >= 1 && !ui::TapGestureRecognizer::isAnyWaitingForNextTap(); });
        if (*apart >= kDoubleClickTime) {
            ASSERT_TRUE(std::chrono::steady_clock::now() < deadline)
                << "the server never stamped the presses within " << kDoubleClickTime << " s of each other";
            pump(kDoubleClickTime);
            continue;
        }
        judged = true;
        EXPECT_EQ(doubles, 1);
        EXPECT_EQ(singles, 0);
    }
    pump(kDoubleClickTime);

    // The window's rule: the first click puts a view up under the pointer; the second, 0.7 s
    // later, is still part of the double click and does not reach it.
    auto log = std::make_shared<std::vector<std::string>>();
    auto cover = std::make_shared<viewtest::TouchLogView>("cover", Rect(0, 0, 320, 568), log);
    for (bool judged = false; !judged;) {
        cover->removeFromSuperview();
        log->clear();
        const auto apart = doubleClickReadAsItComes(0.7, [&] { window->addSubview(cover); });
        ASSERT_TRUE(apart) << "the server's stamps on the presses were not heard";
        pump(0.1);
        if (*apart >= kDoubleClickTime) {
            ASSERT_TRUE(std::chrono::steady_clock::now() < deadline)
                << "the server never stamped the presses within " << kDoubleClickTime << " s of each other";
            pump(kDoubleClickTime);
            continue;
        }
        judged = true;
        EXPECT_EQ(*log, std::vector<std::string>{}) << "the second click reached the view the first put up";
    }
    server.publishDesktopSettings({});
}

// A click the app dropped (a screen was sliding in) begins no double click: the person's next
// click 0.3 s later lands, on the real clock as the app runs.
TEST_F(WindowHostTest, AClickSoonAfterADroppedClickLands) {
    platform::dispatch::Clock::resetForTesting();
    open(1);
    auto log = std::make_shared<std::vector<std::string>>();
    window->addSubview(std::make_shared<viewtest::TouchLogView>("A", Rect(0, 0, 320, 568), log));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (bool judged = false; !judged;) {
        log->clear();
        snapora::testing::LogCapture logged;
        // The slide ends once the window has taken the first click in, before the second.
        const auto slide = ui::ScreenChange::began(0.01);
        const auto apart = doubleClickReadAsItComes(0.3, [&] { ui::ScreenChange::ended(slide); });
        ASSERT_TRUE(apart) << "the server's stamps on the presses were not heard";
        pump(0.1);
        std::size_t dropped = 0;
        for (const auto& line : logged.lines()) dropped += line.find("a new touch is dropped: a screen change runs") != std::string::npos;
        ASSERT_GE(dropped, 1u) << "the first click was not dropped";
        if (*apart >= 0.5 || dropped > 1) {
            // Stamped too far apart, or the slide's end read after the second press: the premise
            // (a second click of a double click, made once the screen took touches) failed.
            ASSERT_TRUE(std::chrono::steady_clock::now() < deadline) << "the machine never gave the premise";
            pump(0.5);
            continue;
        }
        judged = true;
        EXPECT_EQ(*log, (std::vector<std::string>{"A began 1", "A ended 1"}));
    }
}
