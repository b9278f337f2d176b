// Start-up: from the exec to the first frame on the screen. The process's trace line "first-frame"
// gives its steady clock's reading ("clock_ms"), which this benchmark reads just before it starts
// the process, so the time counts the dynamic loader and the libraries' initialisers before main;
// the trace's own "ms" (from the platform's static initialisation, after the loader) is shown
// beside it as "in_process_ms". `snapora --headless` runs the script
// "frame, quit" in a fresh home (a first install: defaults, migration) and in a used one (the
// home of an earlier run); the reference is the bare platform start (bench/bare-launch:
// ApplicationMain, one window with an empty view) timed the same way. Each snapora iteration
// also runs the reference once; "ratio_to_bare" is the mean of the one over the mean of the other.
// The goal, printed after the runs: a fresh home's first frame in under 300 ms from the exec on
// average.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "tools/child-process/ChildProcess.h"

namespace fs = std::filesystem;
using snapora::tools::ChildProcess;

namespace {

constexpr double kRunLimit = 60;  // seconds one start may take
constexpr double kFreshHomeGoalMs = 300;
std::map<std::string, double> gMeanMs;  // mean first-frame time from the exec of each kind of start
std::map<std::string, double> gMeanInProcessMs;  // the same on the process's own clock

// The homes, traces and script of this run, removed when the program ends.
const fs::path& workFolder() {
    static snapora::bench::BenchFolder folder("snapora-launch-bench");
    return folder.path;
}

struct StartTime {
    double sinceExecMs = 0;
    double inProcessMs = 0;
};

double steadyMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::optional<StartTime> firstFrame(const fs::path& trace, double startedAtMs) {
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        const auto entry = nlohmann::json::parse(line, nullptr, false);
        if (!entry.is_object() || entry.value("name", std::string()) != "first-frame" || !entry.contains("clock_ms"))
            continue;
        return StartTime{entry.value("clock_ms", 0.0) - startedAtMs, entry.value("ms", 0.0)};
    }
    return std::nullopt;
}

// Runs the executable to its end and answers its first-frame times in milliseconds.
std::optional<StartTime> timedStart(const std::string& executable, std::vector<std::string> arguments, const fs::path& home) {
    const fs::path trace = workFolder() / "trace.jsonl";
    fs::remove(trace);
    arguments.push_back("--trace");
    arguments.push_back(trace.string());
    ChildProcess child;
    ChildProcess::Options options;
    options.executable = executable;
    options.arguments = std::move(arguments);
    options.environment = {{"SNAPORA_HOME", home.string()}, {"SNAPORA_KEYCHAIN", (home.parent_path() / "keychain.plist").string()}};
    const double startedAtMs = steadyMs();
    if (!child.start(options)) return std::nullopt;
    auto exit = child.wait(kRunLimit);
    if (!exit || !exit->exited || exit->status != 0) return std::nullopt;
    return firstFrame(trace, startedAtMs);
}

std::optional<StartTime> bareStart() {
    const fs::path home = workFolder() / "bare-home";
    return timedStart(SNAPORA_BARE_LAUNCH, {}, home);
}

std::optional<StartTime> snaporaStart(const fs::path& home) {
    const fs::path script = workFolder() / "frame-quit.script";
    if (!fs::exists(script)) std::ofstream(script) << "frame\nquit\n";
    return timedStart(SNAPORA_EXECUTABLE, {"--headless", "--script", script.string()}, home);
}

void BM_BareLaunch(benchmark::State& state) {
    double inProcessTotal = 0;
    for (auto _ : state) {
        auto time = bareStart();
        if (!time) return state.SkipWithError("bare-launch did not show a frame");
        state.SetIterationTime(time->sinceExecMs / 1000.0);
        inProcessTotal += time->inProcessMs;
    }
    if (state.iterations() > 0) state.counters["in_process_ms"] = inProcessTotal / static_cast<double>(state.iterations());
}

// fresh: every start in an empty home; otherwise in a home an earlier start already used.
void snaporaLaunch(benchmark::State& state, bool fresh) {
    const fs::path used = workFolder() / "used-home";
    if (!fresh && !fs::exists(used) && !snaporaStart(used)) return state.SkipWithError("snapora did not start");
    double snaporaTotal = 0;
    double inProcessTotal = 0;
    double bareTotal = 0;
    for (auto _ : state) {
        fs::path home = used;
        if (fresh) {
            home = workFolder() / "fresh-home";
            fs::remove_all(home);
            fs::remove(workFolder() / "keychain.plist");
        }
        auto time = snaporaStart(home);
        if (!time) return state.SkipWithError("snapora did not show a frame");
        state.SetIterationTime(time->sinceExecMs / 1000.0);
        snaporaTotal += time->sinceExecMs;
        inProcessTotal += time->inProcessMs;
        auto bare = bareStart();  // not in the iteration's time: the time is set by hand above
        if (!bare) return state.SkipWithError("bare-launch did not show a frame");
        bareTotal += bare->sinceExecMs;
    }
    if (bareTotal > 0) state.counters["ratio_to_bare"] = snaporaTotal / bareTotal;
    if (state.iterations() > 0) {
        const double iterations = static_cast<double>(state.iterations());
        state.counters["in_process_ms"] = inProcessTotal / iterations;
        gMeanMs[fresh ? "fresh" : "used"] = snaporaTotal / iterations;
        gMeanInProcessMs[fresh ? "fresh" : "used"] = inProcessTotal / iterations;
    }
}

void BM_SnaporaLaunchFreshHome(benchmark::State& state) { snaporaLaunch(state, true); }
void BM_SnaporaLaunchUsedHome(benchmark::State& state) { snaporaLaunch(state, false); }

}  // namespace

BENCHMARK(BM_BareLaunch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SnaporaLaunchFreshHome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SnaporaLaunchUsedHome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (gMeanMs.count("fresh")) {
        std::printf("Launch to first frame, fresh home: %.0f ms from the exec, %.0f ms on the process's own clock (used home: %.0f "
                    "and %.0f ms); goal under %.0f ms from the exec: %s\n",
                    gMeanMs["fresh"], gMeanInProcessMs["fresh"], gMeanMs.count("used") ? gMeanMs["used"] : 0.0,
                    gMeanInProcessMs.count("used") ? gMeanInProcessMs["used"] : 0.0, kFreshHomeGoalMs,
                    gMeanMs["fresh"] < kFreshHomeGoalMs ? "met" : "not met");
    } else {
        std::printf("Launch to first frame: no figure (the fresh-home start did not run)\n");
    }
    benchmark::Shutdown();
    return 0;
}
