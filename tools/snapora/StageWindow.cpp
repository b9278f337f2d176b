// Tour stage "window": the desktop window on a private Xvfb. The first screen of stage "views" is
// shown in the window at zoom 2 (640 x 1136), its "About" button is clicked with XTest, and the
// window's pixels, read back from the X server, are saved beside the offscreen render of the same
// screen; the figure max_channel_difference is 0 when the window shows the render exactly. The
// window shows the screen refresh's frames, as in the app.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Tour.h"
#include "TourSupport.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Display.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#if SNAPORA_HAS_WINDOW && SNAPORA_HAS_XDRIVER
#include "platform/host/WindowHost.h"
#include "platform/host/driver/XvfbServer.h"
#endif

namespace snapora::tour {

namespace fs = std::filesystem;

#if SNAPORA_HAS_WINDOW && SNAPORA_HAS_XDRIVER

namespace {

using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using platform::host::WindowHost;
using platform::host::XvfbServer;

constexpr double kZoom = 2;

// Serves the window and the main loop until done answers true or seconds of real time pass.
bool pump(WindowHost& host, double seconds, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        host.tick();
        RunLoop::main().runFor(WindowHost::kTickInterval);
        if (done && done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done && done();
}

std::shared_ptr<platform::graphics::Image> imageFromPixels(const std::vector<std::uint32_t>& pixels, int width,
                                                           int height) {
    const auto stride = platform::graphics::Bitmap::strideForWidth(width, platform::graphics::Bitmap::Format::ARGB32);
    std::vector<std::uint8_t> data(stride * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data.data() + stride * static_cast<std::size_t>(y));
        for (int x = 0; x < width; ++x) row[x] = 0xFF000000u | pixels[static_cast<std::size_t>(y) * width + x];
    }
    auto bitmap = platform::graphics::Bitmap::create(width, height, platform::graphics::Bitmap::Format::ARGB32,
                                                     std::move(data));
    return bitmap ? platform::graphics::Image::imageWithCGImage(bitmap, kZoom) : nullptr;
}

int maxChannelDifference(const std::vector<std::uint32_t>& pixels, const platform::graphics::Bitmap& render) {
    int worst = 0;
    for (int y = 0; y < render.height(); ++y) {
        for (int x = 0; x < render.width(); ++x) {
            const std::uint32_t a = pixels[static_cast<std::size_t>(y) * render.width() + x], b = render.pixelAt(x, y);
            for (int shift : {0, 8, 16}) {
                worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
            }
        }
    }
    return worst;
}

}  // namespace

bool stageWindow(const fs::path& outDir, StageReport& report) {
    // The stage's server becomes this process's display for the stage only.
    const char* previousDisplay = std::getenv("DISPLAY");
    const std::string savedDisplay = previousDisplay ? previousDisplay : "";
    struct RestoreDisplay {
        const std::string& saved;
        bool had;
        ~RestoreDisplay() {
            if (had) ::setenv("DISPLAY", saved.c_str(), 1);
            else ::unsetenv("DISPLAY");
        }
    } restore{savedDisplay, previousDisplay != nullptr};

    XvfbServer server;
    if (!server.error().empty()) {
        report.message = server.error();
        return false;
    }
    ClockScope clockScope(std::make_shared<ManualClock>(3000.0));
    auto screen = showViewsScreen();
    RunLoop::main().runFor(0.1);

    std::string error;
    auto host = WindowHost::open(kZoom, &error);
    if (!host) {
        report.message = error;
        screen.window->setHidden(true);
        return false;
    }
    host->showDisplay();
    const unsigned long xwindow = host->x11Window();
    server.focus(xwindow);
    pump(*host, 0.2, nullptr);

    // A click on "About", through the X server.
    auto about = screen.aboutButton();
    bool tapped = false;
    if (about) {
        const auto centre = centreInWindow(about);
        server.movePointer(xwindow, static_cast<int>(centre.x * kZoom), static_cast<int>(centre.y * kZoom));
        server.button(true);
        server.button(false);
        tapped = pump(*host, kHangLimit, [&] { return *screen.aboutTaps > 0; });
        RunLoop::main().runFor(0.5);  // the button's highlight fades
    }

    // The window shows the screen as drawn once the host has presented its newest frame, which on
    // a busy machine may come after a few ticks more.
    std::optional<std::vector<std::uint32_t>> pixels;
    std::shared_ptr<platform::graphics::Image> render;
    bool read = false;
    int difference = 255;
    pump(*host, kHangLimit, [&] {
        pixels = server.windowPixels(xwindow, host->pixelWidth(), host->pixelHeight());
        render = screenImage(kZoom);
        read = pixels && render && render->CGImage() && render->CGImage()->width() == host->pixelWidth() &&
               render->CGImage()->height() == host->pixelHeight();
        difference = read ? maxChannelDifference(*pixels, *render->CGImage()) : 255;
        return read && difference == 0;
    });
    const int width = host->pixelWidth(), height = host->pixelHeight();
    const auto presented = host->presentedFrameCount();
    host.reset();
    platform::ui::Display::shared().stop();
    screen.window->setHidden(true);
    server.stop();

    if (!read) {
        report.message = "the window could not be read back";
        return false;
    }
    if (!writeScreenshot(imageFromPixels(*pixels, width, height), outDir, "window-x11.png", report)) return false;
    if (!writeScreenshot(render, outDir, "window-offscreen.png", report)) return false;
    report.figures = {{"max_channel_difference", difference},
                      {"windowWidth", width},
                      {"windowHeight", height},
                      {"aboutTaps", *screen.aboutTaps},
                      {"framesPresented", static_cast<std::int64_t>(presented)}};
    const bool ok = tapped && *screen.aboutTaps == 1 && difference == 0 && width == 640 && height == 1136;
    if (!ok) report.message = tapped ? "the window differs from the offscreen render" : "the click did not reach the button";
    return ok;
}

#else

bool stageWindow(const fs::path&, StageReport& report) {
    report.message = "this build has no desktop window (SDL2 or XTest was not found; scripts/install-deps installs them)";
    return false;
}

#endif

}  // namespace snapora::tour
