// snapora::roads::Road: a robot user of the whole app. It starts a private Xvfb, a fresh
// SNAPORA_HOME and keychain, the project's own servers on 127.0.0.1 (the content server on the
// stamp catalogue fixture, the notice service over HTTPS with its board, help and terms pages,
// the log collector) and the real `snapora --window` process, then drives it only as a person
// can: XTest pointer and keys, in points of the phone's screen (the window is opened at zoom 1,
// so one point is one window pixel). It reads only what a person can see or get: the window's
// pixels, the files the app writes, and its log.
// Waits are event-driven: after an action, waitForIdle() waits for the app's next "idle" trace
// line (the screen stood still after the app took the action in, and the app takes touches
// again: no slide's completion still holds them) and waitForStill() for a region
// of the window to stop changing; neither sleeps a fixed time. Their limits, and those of the
// waits for a file or a picture, only bound a hang (kHangLimit): a busy machine makes the app
// slower, never the road's verdict different.
// When the test has failed by the time the road ends, the window's screenshot and the log's tail
// are saved beside the test's output (build/tests/roads-failures/<test>.png and .log.txt).
// With SNAPORA_ROAD_TIMES naming a file, each road appends its time log there when it ends: the
// start of Xvfb and the servers, the launch (to the first frame, then to idle), every wait and
// every action that takes time, each step(), with the app's processor seconds at each end.
// Main thread. Users: tests/roads/, tests/roads/Soak/, bench/RoadBench.cpp.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <stdexcept>
#include <vector>

namespace platform::host {
class XvfbServer;
}
namespace snapora::tools {
class ChildProcess;
class ContentServer;
class LogCollector;
}  // namespace snapora::tools

namespace snapora::roads {

// A rectangle of the phone's screen, in points.
struct Region {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Pixels of the window, row by row, as 0xRRGGBB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    bool empty() const { return pixels.empty(); }
    // Throws std::out_of_range outside the picture (an empty one from a failed grab included), so
    // a road fails with a message instead of reading past the pixels.
    std::uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height || pixels.size() < static_cast<std::size_t>(width) * height)
            throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") outside a " +
                                    std::to_string(width) + " x " + std::to_string(height) + " picture");
        return pixels[static_cast<std::size_t>(y) * width + x];
    }
    // The mean absolute difference of the channels, 0 to 255; 255 when the sizes differ.
    double difference(const Picture& other) const;
    // The mean colour of the picture, as {r, g, b}.
    std::vector<double> meanColour() const;
    bool savePNG(const std::filesystem::path& path) const;
    static std::optional<Picture> loadImageFile(const std::filesystem::path& path);
    // The picture scaled to width x height (nearest pixel), to compare shapes of any size.
    Picture scaled(int width, int height) const;
};

class Road {
public:
    static constexpr int kScreenWidth = 320;
    static constexpr int kScreenHeight = 568;
    // The longest a road waits for something it expects (a file, a picture, a log line, the app's
    // window): a bound on a hang only, never on how fast the app is. A 12-megapixel shot's GPU
    // passes on the software rasteriser take well over 10 s on a machine loaded 25 deep.
    static constexpr double kHangLimit = 120;

    struct Options {
        bool servers = true;                              // false: --offline, no server started
        std::map<std::string, std::string> environment{};  // more for the app
        // Characters the road types beyond the keyboard's own (other scripts, emoji, capitals):
        // given keys of their own before the app starts, since it reads the keyboard once.
        std::string typedCharacters{};
        std::vector<std::string> arguments{};               // more for the app's command line (--url URL)
    };

    Road();
    explicit Road(Options options);
    ~Road();
    Road(const Road&) = delete;
    Road& operator=(const Road&) = delete;

    // Empty when Xvfb and the servers run; otherwise why not.
    const std::string& error() const { return error_; }

    // Starts the app (again, with the same home, after quit()) and waits for its window and its
    // first frame. False, with the reason in error(), when it does not show.
    bool launch();
    // Starts the app as launch() does but returns as soon as its window exists, before any frame:
    // for a caller that times the first picture a person sees itself.
    bool launchToWindow();
    // The extra command line of the next launch (a link for a relaunch, say).
    void setArguments(std::vector<std::string> arguments) { options_.arguments = std::move(arguments); }
    // SIGTERM, as the desktop ends an app; answers whether it ended with status 0. The end is
    // waited for up to kHangLimit: an app finishing a photo on a busy machine takes its time.
    bool quit();
    // After quit(): whether the window was seen off the screen (unmapped, not yet destroyed with
    // the process) while the app was still ending, as a person sees it closed at once.
    bool windowLeftBeforeTheEnd() const { return windowLeftBeforeTheEnd_; }
    bool isRunning() const;
    pid_t pid() const;

    // The desktop's double click as the app's window counts it (the road sets it for the app):
    // a press less than kDoubleClickTime after the last one and no more than kDoubleClickDistance
    // points from it on either axis (the window is at zoom 1) is its second click.
    static constexpr double kDoubleClickTime = 0.5;
    static constexpr int kDoubleClickDistance = 32;

    // ---- What a person does (points) ----
    // Every press but doubleTap's second is a click of its own: one near the last press waits
    // until the double-click time has passed since it, as a person's separate clicks do.
    void tap(int x, int y);
    // Two clicks on one spot `interval` seconds apart (timed by the X server), as a person
    // double-clicks a mouse. Answers whether the window took them for a double click: the
    // server's stamps on the two presses (what the app reads) less than kDoubleClickTime apart. A
    // server held back stamps the second later than asked, and the app then rightly takes it for
    // a click of its own: a road whose premise is the double click makes it again.
    bool doubleTap(int x, int y, double interval = 0.14);
    // The same, judged against another double-click time (one the desktop publishes).
    bool doubleTap(int x, int y, double interval, double doubleClickTime);
    // Publishes integer desktop settings on the road's X server (XSETTINGS) for the next launch,
    // such as {"Net/DoubleClickTime", 800}; false when the server does not run.
    bool publishDesktopSettings(const std::vector<std::pair<std::string, std::int32_t>>& integers);
    // Runs `action` while the app's process is held still, as a machine too busy to give the app
    // its turn holds it: what the person does meanwhile waits in the window's queue, and the app
    // reads it all when it goes on, after the work the first of it starts.
    void whileAppHeld(const std::function<void()>& action);
    // A finger drawn from one point to another over `steps` moves, one display frame apart, and
    // lifted `hold` seconds after its last move (a finger that stops before lifting flings nothing).
    void drag(int fromX, int fromY, int toX, int toY, int steps = 12, double hold = 0);
    // A finger put down and kept still (a long press while the road looks at the screen), then
    // lifted where it lies.
    void press(int x, int y);
    // The finger that press() put down drawn to another point over `steps` moves, one display
    // frame apart, and kept down there.
    void moveTo(int fromX, int fromY, int toX, int toY, int steps = 12);
    void release();
    // Two fingers through the screen's centre (Ctrl held while the button goes down): the first
    // from `fromDistance` to `toDistance` points right of the centre, the other mirrored.
    void pinch(int fromDistance, int toDistance, int steps = 12);
    // A key by X keysym (XK_F1, XK_F2, ...).
    void key(unsigned long keysym);
    // Types UTF-8 text on the keyboard, one key press per character; false, typing nothing, when
    // a character has no key (not a plain key's first level nor in Options::typedCharacters).
    // The idle line counts mouse buttons, not keys: an idle line written while the characters
    // were still being sent ends the next waitForIdle(), and on a busy machine the screen may then
    // stand still with only part of the text drawn. A road that judges what the typing drew looks
    // until it shows (waitForPicture); a tap after typing is taken in after the keys.
    bool type(const std::string& text);

    // The screen is about to change by something other than the road's input (a link another
    // app opens, a file the app's script waits for): the next waitForIdle() waits for the app's
    // idle line after it, as after a tap, so that a tap on what it brings waits for the app to
    // take touches there.
    void beforeOutsideChange() { beforeAction(0); }

    // ---- Waits ----
    // The app wrote an "idle" line (no frame due, no screen change running, touches taken) for a
    // frame newer than any before the last action, or after it
    // had taken in every mouse button press and release the road sent (the line counts them), or
    // made no frame at all for a second after the action (it changed nothing on screen) - after
    // a tap, drag, press, release or pinch only once the app has taken those presses in.
    bool waitForIdle(double timeout = 20);
    // The region's pixels stayed the same for `quiet` seconds.
    bool waitForStill(const Region& region, double timeout = 20, double quiet = 0.6);
    // Until the region differs from `before` by more than `change` and then stands still.
    bool waitForChange(const Region& region, const Picture& before, double change = 1, double timeout = kHangLimit);
    // Until done() answers true, looked at again whenever the app goes idle (at least once a
    // second); false only when it still answers false after `limit` seconds.
    bool waitUntil(const std::function<bool()>& done, double limit = kHangLimit);
    // Until holds() answers true for a fresh picture of the region, looked at again a few times a
    // second: for what the app draws once it has it (a thumbnail or an image decoded on a
    // background queue, a web page, a fade), which may come long after the screen first stood
    // still on a busy machine. False only when it still answers false after `limit` seconds.
    bool waitForPicture(const Region& region, const std::function<bool(const Picture&)>& holds, double limit = kHangLimit);

    // ---- What a person sees and gets ----
    Picture picture(const Region& region) const;
    Picture screen() const { return picture({0, 0, kScreenWidth, kScreenHeight}); }
    // Adds a test failure when the region differs from reference by more than tolerance
    // (mean channel difference, 0-255).
    void expectPicture(const Region& region, const Picture& reference, double tolerance);
    // Adds a test failure for each log line (since the start of the road) matching the pattern
    // (ECMAScript regular expression).
    void expectNoLogLine(const std::string& pattern);
    bool logHas(const std::string& pattern) const;
    std::string log() const;
    // The trace's event names in order (launch steps, life-cycle events, "first-frame", "idle").
    std::vector<std::string> traceEvents() const;

    // With SNAPORA_ROAD_STEPS naming a folder, saves the window there as
    // <test>-<n>-<step>.png: what a developer looks at while writing a road.
    // With SNAPORA_ROAD_TIMES naming a file, the step is a mark in the road's time log too.
    void step(const std::string& name);
    // The notice service the app talks to (its request log shows which pages were asked for).
    const snapora::tools::ContentServer* noticeService() const { return notice_.get(); }

    const std::filesystem::path& directory() const { return directory_; }
    // Stops the content server and the notice service while the app runs (a server that goes
    // away mid-road); their addresses stay configured, so the app's requests now fail.
    void stopServers();
    // The X display the road's window lives on (":N"), for references run beside the app.
    std::string display() const;
    std::filesystem::path home() const { return directory_ / "home"; }
    std::filesystem::path photoLibrary() const { return home() / "Pictures"; }
    // The photos in the library, oldest first (by name: the library numbers its files).
    std::vector<std::filesystem::path> libraryPhotos() const;
    std::string contentServerURL() const;
    // The requests the content server received so far, as "METHOD /path".
    std::vector<std::string> contentRequests() const;
    // Answers the content server's path with this body from now on (a catalogue of the road's own).
    void setContent(const std::string& path, std::string body, const std::string& contentType = "application/json; charset=utf-8");

private:
    friend class TimedStep;
    struct Idle {
        std::size_t lines = 0;
        std::uint64_t frame = 0;
        std::uint64_t buttons = 0;  // the presses and releases the app had taken in
    };
    Idle lastIdle() const;
    // Notes the idle line before an action; `buttons` presses and releases follow.
    void beforeAction(int buttons = 0);
    // Before a press at (x, y): waits out the double-click time of the last press when it was
    // near; after one: notes it.
    void keepClearOfLastPress(int x, int y);
    void notePress(int x, int y);
    void saveFailureArtifacts();
    bool startServers();
    // Starts the app's process with the road's command line and environment.
    bool startApp();

    Options options_;
    std::string error_;
    std::filesystem::path directory_;
    std::unique_ptr<platform::host::XvfbServer> x_;
    std::unique_ptr<snapora::tools::ContentServer> content_;
    std::unique_ptr<snapora::tools::ContentServer> notice_;
    std::unique_ptr<snapora::tools::LogCollector> collector_;
    std::string certificate_;
    std::unique_ptr<snapora::tools::ChildProcess> app_;
    unsigned long window_ = 0;
    bool windowLeftBeforeTheEnd_ = false;
    int launches_ = 0;
    Idle idleBeforeAction_;
    std::uint64_t buttonsSent_ = 0;  // presses and releases sent since the launch
    bool lastActionButtons_ = false;
    // The last press: where, and a time no earlier than the server made it.
    struct Press {
        std::chrono::steady_clock::time_point made;
        int x, y;
    };
    std::optional<Press> lastPress_;
    int steps_ = 0;
    // The time log (SNAPORA_ROAD_TIMES): what took how long, appended to the file when the road
    // ends; only the outermost of nested waits is noted.
    struct TimeEntry {
        std::string what;
        double at = 0;       // seconds since the road began
        double seconds = 0;  // how long it took
        double appCPU = 0;   // the app's processor seconds (its children's included) by its end
    };
    std::vector<TimeEntry> times_;
    int timing_ = 0;
    double began_ = 0;
    void noteTime(std::string what, double start);
    void writeTimes();
};

}  // namespace snapora::roads
