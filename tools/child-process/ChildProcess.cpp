/*
 * Starts a program with posix_spawn, its input from /dev/null and its output going to files, and
 * follows it until it is reaped. start() builds the environment, the arguments and the file
 * actions and records the pid. wait() polls for the end and keeps the result in exit_; from then
 * on isRunning() is false, so neither sendSignal() nor the destructor touches a pid the system may
 * have given to another process.
 */
#include "tools/child-process/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace snapora::tools {

namespace {

ChildExit exitOf(int raw) {
    ChildExit result;
    if (WIFEXITED(raw)) {
        result.exited = true;
        result.status = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        result.signal = WTERMSIG(raw);
    }
    return result;
}

}  // namespace

ChildProcess::~ChildProcess() {
    if (!isRunning()) return;
    ::kill(pid_, SIGKILL);
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
}

bool ChildProcess::start(const Options& options) {
    // pid_ keeps its value after the child has ended, so one object starts at most one child. A
    // failed start leaves it unset and may be tried again.
    if (pid_ > 0) return false;
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        const std::string name = equals ? std::string(*entry, static_cast<std::size_t>(equals - *entry)) : *entry;
        // A name given in the options drops the inherited entry, so the child sees one value for
        // it.
        if (!options.environment.count(name)) environment.emplace_back(*entry);
    }
    for (const auto& [name, value] : options.environment) environment.push_back(name + "=" + value);

    std::vector<char*> argv;
    // These pointers look into options and environment, which must stay unchanged until
    // posix_spawn has returned.
    argv.push_back(const_cast<char*>(options.executable.c_str()));
    for (const auto& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.standardOutput.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.standardError.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!options.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, options.executable.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return false;
    pid_ = pid;
    exit_.reset();
    return true;
}

bool ChildProcess::sendSignal(int signal) const { return isRunning() && ::kill(pid_, signal) == 0; }

std::optional<ChildExit> ChildProcess::wait(double seconds) {
    if (exit_) return exit_;
    if (pid_ <= 0) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int raw = 0;
        // WNOHANG answers 0 while the child still runs. Asking before the deadline is tested means
        // that wait(0) still polls once.
        const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
        if (done == pid_) {
            exit_ = exitOf(raw);
            return exit_;
        }
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace snapora::tools
