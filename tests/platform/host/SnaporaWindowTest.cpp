// The snapora executable with its desktop window, on a private Xvfb, driven with xdotool.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/driver/XvfbServer.h"
#include "support/AppEndLog.h"
#include "support/TestSupport.h"
#include "tools/child-process/ChildProcess.h"

namespace fs = std::filesystem;
using platform::host::XvfbServer;
using snapora::tools::ChildExit;
using snapora::tools::ChildProcess;

namespace snapora_window_test {

// Seconds that finish() gives the child to end before the test fails.
constexpr double kRunLimit = 60;

// Runs the real executable as a child process and judges it from outside: by its trace file, its
// standard error and its exit status. A test calls start(), polls with waitFor() until the trace
// or xdotool shows the state it needs, acts on the window, then calls finish() before it reads the
// final trace. All files lie in dir, which one test's runs share.
class SnaporaWindowTest : public ::testing::Test {
protected:
    void start(std::vector<std::string> arguments, std::map<std::string, std::string> environment = {}) {
        ChildProcess::Options options;
        options.executable = (snapora::testing::binaryDir() / "tools/snapora").string();
        options.arguments = std::move(arguments);
        options.environment = {{"SNAPORA_HOME", (dir / "home").string()},
                               {"SNAPORA_KEYCHAIN", (dir / "keychain.plist").string()}};
        // Applied after the defaults, so a caller's value replaces a default of the same name.
        for (auto& [key, value] : environment) options.environment[key] = value;
        options.standardError = (dir / "stderr.txt").string();
        // A new object for each run, as the looping tests start several children one after
        // another; each is waited for with finish() before the next start.
        child = std::make_unique<ChildProcess>();
        ASSERT_TRUE(child->start(options));
    }
    // A child that does not end in time fails the test without stopping it, and the caller gets a
    // default ChildExit to read.
    ChildExit finish() {
        auto exit = child->wait(kRunLimit);
        EXPECT_TRUE(exit) << "snapora did not end";
        return exit.value_or(ChildExit{});
    }
    // The quotes are part of the search, so a longer name that contains this one does not match.
    // It finds the name anywhere in the file, at whatever time it was written.
    bool traced(const std::string& name) const {
        return snapora::testing::readFile(dir / "trace.jsonl").find("\"" + name + "\"") != std::string::npos;
    }
    static bool waitFor(double seconds, const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // One last look after the deadline, so a condition met during the final sleep still
        // counts, and done runs at least once even for a wait of 0 seconds.
        return done();
    }
    // xdotool's standard output (DISPLAY is the test's server).
    static std::string xdotool(const std::string& arguments) {
        // Stays empty when the command cannot be started or prints nothing; callers take that as
        // "not yet" and ask again.
        std::string output;
        if (FILE* pipe = ::popen(("xdotool " + arguments + " 2>/dev/null").c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
            ::pclose(pipe);
        }
        return output;
    }

    fs::path dir = snapora::testing::makeTempDir("snapora-window");
    std::unique_ptr<ChildProcess> child;
};

}  // namespace snapora_window_test
using namespace snapora_window_test;

// `snapora --window --zoom 2`: a 640 x 1136 window named Snapora; F1 sends the app to the
// background; SIGTERM ends it with status 0.
TEST_F(SnaporaWindowTest, WindowShowsTheAppAndTakesTheHomeButton) {
    XvfbServer server;
    ASSERT_TRUE(server.error().empty()) << server.error();
    start({"--window", "--zoom", "2", "--trace", (dir / "trace.jsonl").string()}, {{"DISPLAY", server.display()}});
    std::string window;
    ASSERT_TRUE(waitFor(20, [&] {
        window = xdotool("search --name '^Snapora$'");
        return !window.empty();
    })) << snapora::testing::readFile(dir / "stderr.txt");
    // The search prints one window id per line; only the first is kept, since the id goes into the
    // commands below.
    window = window.substr(0, window.find('\n'));
    const std::string geometry = xdotool("getwindowgeometry " + window);
    // The 320 x 568 point screen at zoom 2.
    EXPECT_NE(geometry.find("Geometry: 640x1136"), std::string::npos) << geometry;
    ASSERT_TRUE(waitFor(20, [&] { return traced("first-frame"); }));

    // The key goes to the window only once the first frame is traced and the window has the focus.
    server.focus(std::stoul(window));
    xdotool("key --window " + window + " F1");
    EXPECT_TRUE(waitFor(10, [&] { return traced("applicationDidEnterBackground"); }));

    // Sent after the background entry is traced, so this also covers ending an app that is already
    // in the background.
    ASSERT_TRUE(child->sendSignal(SIGTERM));
    const ChildExit exit = finish();
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 0);
    EXPECT_TRUE(traced("applicationWillTerminate"));
}

// Closing the window, or the display going away, ends the app as SIGTERM does: states saved,
// status 0; its log says which of them it was.
TEST_F(SnaporaWindowTest, ClosingTheWindowOrLosingTheDisplayEndsTheAppAsTerminated) {
    for (bool closeWindow : {true, false}) {
        SCOPED_TRACE(closeWindow ? "window closed" : "display lost");
        // The last pass left a trace with first-frame in it, which would end the wait below before
        // the new child has drawn anything.
        fs::remove(dir / "trace.jsonl");
        // One server for each pass, because the second pass stops its own. In the first it lives
        // until after finish(), so a lost display cannot be what ended the app.
        XvfbServer server;
        ASSERT_TRUE(server.error().empty()) << server.error();
        start({"--window", "--trace", (dir / "trace.jsonl").string()}, {{"DISPLAY", server.display()}});
        ASSERT_TRUE(waitFor(20, [&] { return traced("first-frame"); })) << snapora::testing::readFile(dir / "stderr.txt");
        const unsigned long window = server.findWindow("Snapora");
        ASSERT_NE(window, 0u);
        if (closeWindow) server.requestClose(window);
        else server.stop();
        const ChildExit exit = finish();
        EXPECT_TRUE(exit.exited);
        EXPECT_EQ(exit.status, 0);
        EXPECT_TRUE(traced("applicationWillTerminate"));
        EXPECT_TRUE(snapora::testing::logSaysHowTheAppEnded(
            snapora::testing::readFile(dir / "stderr.txt"),
            closeWindow ? "the window was closed; quitting as on SIGTERM" : "the connection to the display was lost; quitting as on SIGTERM", 0));
    }
}

// Window options that cannot be honoured: one line, exit 2.
TEST_F(SnaporaWindowTest, BadWindowOptionsExitWithStatusTwo) {
    struct Case {
        std::vector<std::string> arguments;
        std::string says;
        // Empty stands for no display at all, while :99999 names one that nobody serves; the two
        // give different messages.
        std::string display = "";  // none
    } cases[] = {
        {{"--window"}, "no display"},
        {{"--window"}, "cannot open the window", ":99999"},  // no server there
        {{"--window", "--zoom", "5"}, "--zoom needs a number from 0.5 to 4"},
        {{"--zoom", "0.4"}, "--zoom needs a number from 0.5 to 4"},
        {{"--zoom", "two"}, "--zoom needs a number from 0.5 to 4"},
        {{"--zoom"}, "--zoom needs a number from 0.5 to 4"},
        {{"--window", "--headless"}, "exclude each other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front() + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
        // Both variables are set even when empty, so that the desktop the tests are run from does
        // not supply a display.
        start(c.arguments, {{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", ""}});
        const ChildExit exit = finish();
        EXPECT_TRUE(exit.exited);
        EXPECT_EQ(exit.status, 2);
        const std::string error = snapora::testing::readFile(dir / "stderr.txt");
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // Exactly one line end: the reason is given once, with nothing else around it.
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    }
}
