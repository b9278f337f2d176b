#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace snapora::tools {

// How a child process ended.
struct ChildExit {
    bool exited = false;  // exited with a status (otherwise a signal ended it)
    int status = 0;       // the exit status, when exited
    int signal = 0;       // the signal that ended it, when not exited
};

// A program started as a child of this process (tests, the tour and benchmarks run the
// snapora executable this way): its arguments, environment additions and where its standard
// output and error go; signals to it; a bounded wait for its end. A child still running when
// the object goes is killed (SIGKILL) and reaped, so none outlives its owner.
// The child's signal mask is emptied, whatever the parent blocks.
class ChildProcess {
public:
    struct Options {
        std::string executable;
        std::vector<std::string> arguments;               // after the program name
        std::map<std::string, std::string> environment;  // added to (or replacing in) this one's
        std::string standardOutput = "/dev/null";         // files, truncated
        std::string standardError = "/dev/null";
        // The child's working folder; empty keeps this one's. The output files above are opened
        // before the change, a relative executable is found after it.
        std::string workingDirectory;
    };

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False (and nothing runs) when the program cannot be started.
    [[nodiscard]] bool start(const Options& options);
    pid_t pid() const { return pid_; }
    bool isRunning() const { return pid_ > 0 && !exit_; }
    bool sendSignal(int signal) const;
    // Waits up to `seconds` for the end; nothing when it is still running.
    std::optional<ChildExit> wait(double seconds);

private:
    pid_t pid_ = -1;
    std::optional<ChildExit> exit_;
};

}  // namespace snapora::tools
