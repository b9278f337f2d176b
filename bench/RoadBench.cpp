// The whole app's figures as a person meets them, measured on the real snapora process in its
// window under Xvfb through the road driver: a look change on the live camera (a swipe over the
// viewfinder, from the finger's lift to the first window frame showing the new look), the frame
// times of the look menu's opening animation, launch to home's first frame (warm: the second
// launch with Launcher Mode on Home) and the CPU the idle app uses over 10 s on home and on the
// camera, read from /proc (the scheduler's own count of each thread's time). Each figure is
// printed beside its goal. Not a Google Benchmark: the arguments scripts/bench gives every
// benchmark are ignored.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <cstdlib>

#include <dirent.h>
#include <unistd.h>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"
#include "tools/child-process/ChildProcess.h"

using snapora::roads::Picture;
using snapora::roads::Region;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;
using Clock = std::chrono::steady_clock;

namespace {

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Time on a CPU of the process's threads, in seconds, as the scheduler counts it
// (/proc/PID/task/TID/schedstat, in nanoseconds): exact, where the user and system times of
// /proc/PID/stat are sampled at the kernel's tick and miss much of a process that wakes for a
// fraction of a millisecond at a time. Threads that end meanwhile are not counted; -1 when the
// kernel keeps no schedstat.
double scheduledSeconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (!folder) return -1;
    double total = 0;
    bool any = false;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream file(tasks + "/" + entry->d_name + "/schedstat");
        unsigned long long nanoseconds = 0;
        if (file >> nanoseconds) {
            total += double(nanoseconds) / 1e9;
            any = true;
        }
    }
    closedir(folder);
    return any ? total : -1;
}

// User and system CPU time of the process (all its threads), in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name may hold spaces: the fields are counted after its closing parenthesis.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) user = std::stoull(field);
        if (index == 15) {
            system = std::stoull(field);
            break;
        }
    }
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// Percent of one core the process used over `seconds` of wall time, by the scheduler's count
// (-1 where the kernel keeps none) and from the sampled user and system times, which also count
// threads that end meanwhile. The goals are judged on the first where there is one.
// The main thread's share is counted apart: it lays out, composes and shows the screen, where
// the other threads (the capture source, the processing queue, llvmpipe's) run the live chain.
struct IdleUse {
    double scheduled = -1;
    double sampled = -1;
    double mainThread = -1;  // by the scheduler's count
    double percent() const { return scheduled >= 0 ? scheduled : sampled; }
    double otherThreads() const { return scheduled >= 0 && mainThread >= 0 ? scheduled - mainThread : -1; }
};

// The scheduler's time of one thread, in seconds; -1 when unreadable.
double threadScheduledSeconds(pid_t pid, pid_t tid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/schedstat");
    unsigned long long nanoseconds = 0;
    return file >> nanoseconds ? double(nanoseconds) / 1e9 : -1;
}

IdleUse idleCoreUse(pid_t pid, double seconds) {
    const double scheduledBefore = scheduledSeconds(pid);
    const double mainBefore = threadScheduledSeconds(pid, pid);
    const double sampledBefore = cpuSeconds(pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall = millisecondsSince(start) / 1000;
    IdleUse use;
    const double scheduledAfter = scheduledSeconds(pid);
    const double mainAfter = threadScheduledSeconds(pid, pid);
    if (scheduledBefore >= 0 && scheduledAfter >= 0) use.scheduled = (scheduledAfter - scheduledBefore) / wall * 100;
    if (mainBefore >= 0 && mainAfter >= 0) use.mainThread = (mainAfter - mainBefore) / wall * 100;
    use.sampled = (cpuSeconds(pid) - sampledBefore) / wall * 100;
    return use;
}

double idleCorePercent(pid_t pid, double seconds) { return idleCoreUse(pid, seconds).percent(); }

// Milliseconds until the region first differs from `before` by more than `change`; -1 when it
// did not within `limit` seconds. The window is read as fast as XGetImage answers.
double millisecondsUntilChange(Road& road, const Region& region, const Picture& before, Clock::time_point start,
                               double change = 1, double limit = 5) {
    while (millisecondsSince(start) < limit * 1000) {
        if (road.picture(region).difference(before) > change) return millisecondsSince(start);
    }
    return -1;
}

// The times at which the region's picture changed, from `start` until it stayed put for `quiet`
// seconds (or `limit` seconds passed).
std::vector<double> changeTimes(Road& road, const Region& region, Clock::time_point start, double quiet = 0.4,
                                double limit = 3) {
    std::vector<double> times;
    Picture last = road.picture(region);
    double lastChange = 0;
    while (millisecondsSince(start) < limit * 1000) {
        Picture seen = road.picture(region);
        const double now = millisecondsSince(start);
        if (seen.difference(last) > 0) {
            times.push_back(now);
            lastChange = now;
            last = std::move(seen);
        } else if (!times.empty() && now - lastChange > quiet * 1000) {
            break;  // the animation has ended; before its first frame the wait goes on
        }
    }
    return times;
}

// The reference: a bare SDL window on the same display, idle for `seconds`; -1 when it could not
// be started.
double bareWindowCorePercent(const Road& road, double seconds) {
#ifdef SNAPORA_BARE_WINDOW
    snapora::tools::ChildProcess bare;
    snapora::tools::ChildProcess::Options options;
    options.executable = SNAPORA_BARE_WINDOW;
    options.environment["DISPLAY"] = road.display();
    options.environment["WAYLAND_DISPLAY"] = "";
    if (!bare.start(options)) return -1;
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the window has come up
    const double percent = bare.isRunning() ? idleCorePercent(bare.pid(), seconds) : -1;
    bare.sendSignal(SIGTERM);
    bare.wait(5);
    return percent;
#else
    (void)road;
    (void)seconds;
    return -1;
#endif
}

// Says on stderr which process is about to sit idle, so a profiler can attach to it for the
// measured 10 s (perf record -g -p PID).
void announceIdle(const char* screen, pid_t pid) {
    std::fprintf(stderr, "RoadBench: idle on %s now, pid %d\n", screen, static_cast<int>(pid));
    std::fflush(stderr);
}

// The steady clock's time, in milliseconds, of the first trace line with this name (-1 if none)
// and that line's outcome.
double traceClockMs(const Road& road, const std::string& name, std::string* outcome = nullptr) {
    std::ifstream trace(road.directory() / "trace.jsonl");
    const std::string wanted = "\"name\":\"" + name + "\"";
    const std::string clock = "\"clock_ms\":";
    const std::string said = "\"outcome\":\"";
    for (std::string line; std::getline(trace, line);) {
        if (line.find(wanted) == std::string::npos) continue;
        const auto at = line.find(clock);
        if (at == std::string::npos) continue;
        if (const auto from = line.find(said); outcome && from != std::string::npos)
            *outcome = line.substr(from + said.size(), line.find('"', from + said.size()) - from - said.size());
        return std::strtod(line.c_str() + at + clock.size(), nullptr);
    }
    return -1;
}

void figure(const char* name, double value, const char* unit, const std::string& goal) {
    if (value < 0) std::printf("%-32s not seen        goal %s\n", name, goal.c_str());
    else std::printf("%-32s %8.1f %-6s goal %s\n", name, value, unit, goal.c_str());
    std::fflush(stdout);
}

}  // namespace

int main() {
    Road road;
    if (!road.error().empty() || !steps::firstLaunchToCamera(road)) {
        std::fprintf(stderr, "RoadBench: the app did not reach the camera: %s\n", road.error().c_str());
        return 1;
    }

    figure("RoadBench/idleBareSDLWindowCore", bareWindowCorePercent(road, 10), "%", "(reference)");

    // Idle on the camera: the live preview runs at its frame rate, nothing else moves.
    road.waitForIdle();
    announceIdle("camera", road.pid());
    const IdleUse cameraUse = idleCoreUse(road.pid(), 10);
    figure("RoadBench/idleCameraCore", cameraUse.percent(), "%", "under 1.5x the live chain's own cost at its frame rate");
    figure("RoadBench/idleCameraCoreSampled", cameraUse.sampled, "%", "(the kernel's sampled times)");
    // The live chain's own cost at its frame rate, as the reference: the threads that run it.
    const double chain = cameraUse.otherThreads();
    figure("RoadBench/idleCameraChainCore", chain, "%", "(reference: every thread but the main one)");
    figure("RoadBench/idleCameraToChain", chain > 0 ? cameraUse.scheduled / chain : -1, "x", "under 1.5x");

    // A look change: a swipe over the viewfinder picks another look.
    {
        const Picture before = road.picture(steps::kCameraPreview);
        road.drag(260, 240, 60, 240, 4);
        const auto lifted = Clock::now();
        figure("RoadBench/lookChangeToFrame", millisecondsUntilChange(road, steps::kCameraPreview, before, lifted), "ms",
               "within 3 frames at 60 Hz (50 ms; one frame 16.7 ms)");
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
    }

    // The look menu's opening animation: the interval between the window frames that changed.
    {
        const auto tapped = Clock::now();
        steps::tap(road, steps::kCameraFilterButton);
        const auto times = changeTimes(road, steps::kWholeScreen, tapped);
        double longest = 0, total = 0;
        for (std::size_t i = 1; i < times.size(); ++i) {
            longest = std::max(longest, times[i] - times[i - 1]);
            total += times[i] - times[i - 1];
        }
        const bool seen = times.size() > 1;
        figure("RoadBench/menuFrameMean", seen ? total / double(times.size() - 1) : -1, "ms", "under 16.7 ms");
        figure("RoadBench/menuFrameLongest", seen ? longest : -1, "ms", "under 16.7 ms");
        std::printf("RoadBench/menuFramesSeen         %8zu, first after %.1f ms\n", times.size(), times.empty() ? -1.0 : times.front());
        road.waitForIdle();
        steps::tap(road, steps::kCameraFilterButton);
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
    }

    // Home, idle; then Launcher Mode on Home and a warm launch to home's first frame.
    if (!steps::cameraToHome(road)) {
        std::fprintf(stderr, "RoadBench: home did not show\n");
        return 1;
    }
    announceIdle("home", road.pid());
    const IdleUse homeUse = idleCoreUse(road.pid(), 10);
    figure("RoadBench/idleHomeCore", homeUse.percent(), "%", "under 2% of a core");
    figure("RoadBench/idleHomeCoreSampled", homeUse.sampled, "%", "(the kernel's sampled times)");
    steps::tap(road, steps::kHomeSettingsButton);
    road.waitForIdle();
    steps::tap(road, steps::kSettingsLauncherModeRow);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    steps::tap(road, steps::kLauncherModeHomeRow);
    road.waitForIdle();
    steps::tap(road, steps::kSettingsBackButton);
    road.waitForIdle();
    steps::tap(road, steps::kSettingsBackButton);
    road.waitForIdle();
    if (!steps::homeShows(road)) {
        std::fprintf(stderr, "RoadBench: home did not show after Settings\n");
        return 1;
    }
    const Region steady = steps::kHomeSteadyParts[0];
    const Picture home = road.picture(steady);
    if (!road.quit()) {
        std::fprintf(stderr, "RoadBench: the app did not end on SIGTERM\n");
        return 1;
    }
    // Timed from the start of the process to the first window picture that shows home's steady
    // region as before, as a person sees it: the window is read from the moment it exists, not
    // after the app has stood still (launch() also waits for the app's idle line, written only
    // after a quarter second without a frame).
    const auto started = Clock::now();
    double launch = -1;
    if (road.launchToWindow()) {
        while (millisecondsSince(started) < 20000) {
            if (road.picture(steady).difference(home) <= 4) {
                launch = millisecondsSince(started);
                break;
            }
        }
    }
    figure("RoadBench/launchToHomeWarm", launch, "ms", "under 300 ms");
    // Where the launch's time went, by the app's own trace on the same clock.
    const double firstFrame = traceClockMs(road, "first-frame");
    const double startedMs = std::chrono::duration<double, std::milli>(started.time_since_epoch()).count();
    std::printf("RoadBench/launchFirstFrameTraced  %8.1f ms   (the app's first frame, by its trace)\n",
                firstFrame < 0 ? -1.0 : firstFrame - startedMs);
    // What launch() waits for besides: the app standing still (its idle line).
    road.waitForIdle();
    std::string idleFrame;
    const double idle = traceClockMs(road, "idle", &idleFrame);
    std::printf("RoadBench/launchIdleTraced        %8.1f ms   (the app's idle line, by its trace, after %s)\n",
                idle < 0 ? -1.0 : idle - startedMs, idleFrame.c_str());
    road.quit();
    return 0;
}
