// Tour stage "launch": the application as a process. `snapora --headless` runs three times as a
// child of the tour in one fresh home, with a trace file and a script, against the tour's
// content server (API, click collector and page views) and log collector:
// - run 1 launches for the first time, takes a screenshot of its first frame, goes to the
//   background and back, and quits;
// - run 2 is killed (SIGKILL) once its first frame is up, as the system kills an app;
// - run 3 launches again and quits.
// Checked: the exit statuses, the life cycle in each trace, the first frame's picture, and what
// the application itself does (its launch steps in order, the defaults and version in the
// preferences file, the run marker left only by the kill, the launch, install and camera
// reports, the launch log, and the report of run 2's end by kill).
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppTraceNames.h"
#include "Tour.h"
#include "TourSupport.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/PngCodec.h"
#include "tools/child-process/ChildProcess.h"
#include "tools/content-server/ContentServer.h"
#include "tools/log-collector/LogCollector.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::Value;
using snapora::tools::ChildExit;
using snapora::tools::ChildProcess;

namespace {

constexpr double kRunLimit = 90;      // seconds one run may take
constexpr double kDeliveryWait = 20;  // seconds the reports may take to reach the collector

// The launch steps the application traces, in the order it runs them.
const std::vector<std::string> kLaunchSteps = {
    "entryState",   "pushEntry",       "urlCache", "runMarker",  "logClient",       "histories",
    "migration",    "browserCookie",   "diskCaches", "reachability", "locationSettingObserver",
    "defaultSettings", "locationManager", "push",   "badge",      "statusBar",       "window",
    "notices",      "photoPermission", "shareDefaults", "messengerKit", "galleryLanguage",
};

// Options of the launch defaults a first launch writes, with their values (the push option and
// the start types are left out: the life cycle and the router may change them afterwards).
const std::vector<std::pair<std::string, std::int64_t>> kDefaults = {
    {"QBDecoLocationSaveKey", 2}, {"QBSelfCameraFlipKey", 1},      {"QBGridViewKey", 2},
    {"QBExposureViewKey", 1},     {"QBSharePageEnabledKey", 1},    {"QBStampHeightHandlerOnOffKey", 2},
};

struct TraceLine {
    std::string name;
    double ms = 0;
    std::string outcome;
};

std::vector<TraceLine> readTrace(const fs::path& path) {
    std::vector<TraceLine> lines;
    std::ifstream in(path);
    for (std::string text; std::getline(in, text);) {
        const auto entry = nlohmann::json::parse(text, nullptr, false);
        if (!entry.is_object()) continue;
        lines.push_back({entry.value("name", std::string()), entry.value("ms", 0.0), entry.value("outcome", std::string())});
    }
    return lines;
}

bool isProcessEvent(const std::string& name) {
    return name.starts_with("application") || name == snapora::app::kTraceFirstFrame;
}

std::vector<std::string> processEvents(const std::vector<TraceLine>& trace) {
    std::vector<std::string> names;
    for (const auto& line : trace)
        if (isProcessEvent(line.name)) names.push_back(line.name);
    return names;
}

std::optional<double> firstFrameMs(const std::vector<TraceLine>& trace) {
    for (const auto& line : trace)
        if (line.name == snapora::app::kTraceFirstFrame) return line.ms;
    return std::nullopt;
}

std::string join(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// One run of the application as a child of the tour.
struct Run {
    fs::path trace;
    std::optional<ChildExit> exit;
    std::vector<TraceLine> lines;
};

class LaunchStage {
public:
    LaunchStage(fs::path outDir, StageReport& report) : outDir_(std::move(outDir)), report_(report) {}

    bool run() {
        dir_ = outDir_ / "launch";
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
        fs::create_directories(dir_ / "home");
        if (!startServers()) return false;

        const fs::path shot = outDir_ / "launch-first-frame.png";
        Run first = launch(1, "frame\nscreenshot " + shot.string() + "\nbackground\nforeground\nquit\n");
        const bool markerAfterFirst = runMarker();
        Run second = launch(2, "frame\nwait 600\n", /*killAfterFirstFrame=*/true);
        const bool markerAfterSecond = runMarker();
        Run third = launch(3, "frame\nquit\n");
        const bool markerAfterThird = runMarker();

        checkRun(first, 1, {app::kTraceDidFinishLaunching, app::kTraceDidBecomeActive, app::kTraceFirstFrame,
                            app::kTraceWillResignActive, app::kTraceDidEnterBackground,
                            app::kTraceWillEnterForeground, app::kTraceDidBecomeActive, app::kTraceWillResignActive,
                            app::kTraceDidEnterBackground, app::kTraceWillTerminate});
        checkKilled(second);
        checkRun(third, 3, {app::kTraceDidFinishLaunching, app::kTraceDidBecomeActive, app::kTraceFirstFrame,
                            app::kTraceWillResignActive, app::kTraceDidEnterBackground, app::kTraceWillTerminate});
        checkScreenshot(shot);

        if (auto ms = firstFrameMs(first.lines)) report_.figures["launch_to_first_frame_ms"] = *ms;
        if (auto ms = firstFrameMs(third.lines)) report_.figures["relaunch_to_first_frame_ms"] = *ms;

        // The application's own work shows only when the real application delegate runs: it
        // traces its launch steps; a process without one runs a plain window.
        const bool application = std::any_of(first.lines.begin(), first.lines.end(),
                                             [](const TraceLine& line) { return !isProcessEvent(line.name); });
        report_.figures["application_delegate"] = application ? "AppDelegate" : "none registered (plain window)";
        if (application) {
            checkLaunchSteps(first);
            checkPreferences();
            checkReports();
            // The run marker stays only after the kill.
            if (markerAfterFirst || !markerAfterSecond || markerAfterThird)
                fail(std::string("run marker after the runs: ") + (markerAfterFirst ? "set" : "gone") + ", " +
                     (markerAfterSecond ? "set" : "gone") + ", " + (markerAfterThird ? "set" : "gone"));
        }
        report_.files = {"launch/run1.jsonl", "launch/run2.jsonl", "launch/run3.jsonl"};
        if (!failures_.empty()) report_.message = join(failures_);
        return failures_.empty();
    }

private:
    void fail(const std::string& why) { failures_.push_back(why); }

    bool startServers() {
        const std::string root = tourResourcePath("content");
        server_ = std::make_unique<snapora::tools::ContentServer>(root);
        if (!server_->start("127.0.0.1", 0)) {
            report_.message = "the content server could not listen on 127.0.0.1";
            return false;
        }
        server_->setContent("/cc", "ok", "text/plain");
        server_->setContent("/m", "<html></html>", "text/html");
        // The log client's collector on a free port, handed to the app's runs.
        collector_ = std::make_unique<snapora::tools::LogCollector>();
        logCollector_ = collector_->start("127.0.0.1", 0);
        report_.figures["content_server"] = server_->baseURL();
        report_.figures["log_collector"] =
            logCollector_ ? "127.0.0.1:" + std::to_string(collector_->port()) : std::string("could not listen: not started");
        return true;
    }

    Run launch(int number, const std::string& script, bool killAfterFirstFrame = false) {
        Run run;
        run.trace = dir_ / ("run" + std::to_string(number) + ".jsonl");
        const fs::path scriptPath = dir_ / ("run" + std::to_string(number) + ".script");
        std::ofstream(scriptPath) << script;
        const std::string base = server_->baseURL();
        ChildProcess::Options options;
        options.executable = fs::read_symlink("/proc/self/exe").string();
        options.arguments = {"--headless", "--trace", run.trace.string(), "--script", scriptPath.string()};
        options.environment = {
            {"SNAPORA_HOME", (dir_ / "home").string()},
            {"SNAPORA_KEYCHAIN", (dir_ / "keychain.plist").string()},
            {"SNAPORA_CONTENT_SERVER", base},
            {"SNAPORA_LOG_SERVER", base},
            {"SNAPORA_RESOURCE_BASE", base + "/res"},
            {"SNAPORA_CLICK_SERVER", base},
            {"SNAPORA_PAGE_VIEW_SERVER", base},
            {"SNAPORA_LOG_COLLECTOR_HOST", "127.0.0.1"},
            {"SNAPORA_REACHABILITY", "wifi"},
        };
        if (logCollector_) options.environment["SNAPORA_LOG_COLLECTOR_PORT"] = std::to_string(collector_->port());
        options.standardOutput = (dir_ / ("run" + std::to_string(number) + ".out")).string();
        options.standardError = (dir_ / ("run" + std::to_string(number) + ".err")).string();
        ChildProcess child;
        if (!child.start(options)) {
            fail("run " + std::to_string(number) + " could not be started");
            return run;
        }
        if (killAfterFirstFrame) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kRunLimit);
            while (child.isRunning() && !child.wait(0) && !firstFrameMs(readTrace(run.trace)) &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            child.sendSignal(SIGKILL);
        }
        run.exit = child.wait(kRunLimit);
        run.lines = readTrace(run.trace);
        return run;
    }

    void checkRun(const Run& run, int number, const std::vector<std::string>& expected) {
        const std::string name = "run " + std::to_string(number);
        if (!run.exit) return fail(name + " did not end");
        if (!run.exit->exited || run.exit->status != 0)
            return fail(name + " ended with " + (run.exit->exited ? "status " + std::to_string(run.exit->status)
                                                                  : "signal " + std::to_string(run.exit->signal)));
        const auto events = processEvents(run.lines);
        if (events != expected) fail(name + " traced " + join(events));
    }

    void checkKilled(const Run& run) {
        if (!run.exit || run.exit->exited || run.exit->signal != SIGKILL) return fail("run 2 was not killed");
        const auto events = processEvents(run.lines);
        if (events.empty() || events.back() != app::kTraceFirstFrame) fail("run 2 traced " + join(events));
    }

    void checkScreenshot(const fs::path& shot) {
        std::ifstream in(shot, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto bitmap = platform::graphics::PngCodec::decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        if (!bitmap) return fail("the first frame's screenshot is missing");
        report_.screenshots.push_back(shot.filename().string());
    }

    // The launch steps in order, each once, before the launch's end; those waiting for a later
    // area are figures.
    void checkLaunchSteps(const Run& run) {
        std::vector<std::string> steps;
        Array waiting;
        for (const auto& line : run.lines) {
            if (line.name == app::kTraceDidFinishLaunching) break;
            if (isProcessEvent(line.name)) continue;
            steps.push_back(line.name);
            if (line.outcome.starts_with("waiting")) waiting.emplace_back(line.name + " " + line.outcome);
        }
        report_.figures["waiting_steps"] = waiting;
        report_.figures["waiting_step_count"] = static_cast<std::int64_t>(waiting.size());
        if (steps != kLaunchSteps) fail("launch steps: " + join(steps));
    }

    // The application's preferences: the file that holds its version.
    std::optional<Dictionary> preferences() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(dir_ / "home/Library/Preferences", error)) {
            auto read = platform::foundation::PropertyListSerialization::dictionaryWithContentsOfFile(entry.path().string());
            if (read && read->count("appVersion")) return read;
        }
        return std::nullopt;
    }

    // The run marker the application sets while it runs in the foreground.
    bool runMarker() const {
        auto stored = preferences();
        return stored && Value(*stored)["SPXCrashed"].boolValue();
    }

    void checkPreferences() {
        auto preferences = this->preferences();
        if (!preferences) return fail("no preferences file holds appVersion");
        const Value stored(*preferences);
        report_.figures["appVersion"] = stored["appVersion"].stringValue();
        for (const auto& [key, value] : kDefaults)
            if (stored[key].integerValue() != value) fail("preference " + key + " is " + stored[key].description());
    }

    // The reports the collector got over the three runs: area.action -> document ids.
    void checkReports() {
        std::vector<std::pair<std::string, std::string>> clicks;
        const std::vector<std::string> wanted = {"bas.initialize", "bas.launch", "exe.camerainit:SNAPORA_unknown",
                                                 "exe.launchlog", "exe.camerainit:SNAPORACRASHED_OOM"};
        auto has = [&](const std::string& label) {
            const auto colon = label.find(':');
            const std::string action = label.substr(0, colon);
            for (const auto& [a, document] : clicks)
                if (a == action && (colon == std::string::npos || document == label.substr(colon + 1))) return true;
            return false;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kDeliveryWait);
        for (;;) {
            clicks.clear();
            for (const auto& request : server_->requestsForPath("/cc")) {
                auto decode = [](const std::optional<std::string>& raw) {
                    return raw ? platform::foundation::stringByRemovingPercentEncoding(*raw).value_or(*raw) : std::string();
                };
                clicks.emplace_back(decode(request.queryValue("a")), decode(request.queryValue("i")));
            }
            if (std::all_of(wanted.begin(), wanted.end(), has) || std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        Array received;
        for (const auto& [action, document] : clicks)
            received.emplace_back(document.empty() || action == "exe.launchlog" ? action : action + ":" + document);
        report_.figures["reports"] = received;
        for (const auto& label : wanted)
            if (!has(label)) fail("the collector got no " + label);
        for (const auto& [action, document] : clicks) {
            if (action != "exe.launchlog") continue;
            if (!nlohmann::json::parse(document, nullptr, false).is_object()) fail("the launch log does not parse");
            break;
        }
    }

    fs::path outDir_;
    StageReport& report_;
    fs::path dir_;
    std::unique_ptr<snapora::tools::ContentServer> server_;
    std::unique_ptr<snapora::tools::LogCollector> collector_;
    bool logCollector_ = false;
    std::vector<std::string> failures_;
};

}  // namespace

bool stageLaunch(const fs::path& outDir, StageReport& report) { return LaunchStage(outDir, report).run(); }

}  // namespace snapora::tour
