// The snapora executable: the application itself (no arguments, or the window options of
// WindowMode.h and the launch, script and trace options of AppProcess.h), or the scripted tour, which runs every
// stage the system can show and writes screenshots, saved files and a summary.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AppProcess.h"
#include "Tour.h"
#include "WindowMode.h"

namespace {
int tourUsage() {
    std::fprintf(stderr, "usage: snapora tour --out DIR [--stage NAME]...\n       snapora tour --list\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] != "tour") {
        // Before any thread starts, so that every thread inherits the mask.
        snapora::app::blockTerminationSignals();
        // The desktop window's options (WindowMode.h), taken out before the app reads the rest.
        snapora::window::WindowOptions window;
        auto windowError = snapora::window::takeWindowOptions(args, window);
        if (!windowError) windowError = snapora::window::startWindow(window);
        if (windowError) {
            std::fprintf(stderr, "snapora: %s\n", windowError->c_str());
            return 2;
        }
        return snapora::app::runApplication(argc, argv, args);
    }
    // The stages a plain tour runs, one name a line (the test suite makes a test of each).
    if (args.size() == 2 && args[1] == "--list") {
        for (const auto& stage : snapora::tour::allStages())
            if (!stage.optIn) std::printf("%s\n", stage.name.c_str());
        return 0;
    }
    std::string out;
    std::vector<std::string> only;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--out" && i + 1 < args.size()) out = args[++i];
        else if (args[i] == "--stage" && i + 1 < args.size()) only.push_back(args[++i]);
        else return tourUsage();
    }
    if (out.empty()) return tourUsage();
    const int status = snapora::tour::runTour(out, only);
    // Ends as the app does, without the static destructors: threads of the stages' libraries (the
    // web engine's among them) still live then. Returning from main once left the web stage's
    // process waiting on a lock for minutes after its summary was written.
    std::fflush(nullptr);
    std::_Exit(status);
}
