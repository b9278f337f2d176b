#pragma once

#include <signal.h>
#include <ucontext.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform::system {

// Called by the crash handler after the report was written, on the crashed thread, inside the
// signal handler: only async-signal-safe work is allowed there (no allocation, no locks, no
// network). `info` and `context` are the signal's; `userContext` the registered context.
using CrashCallback = void (*)(siginfo_t* info, ucontext_t* context, void* userContext);

// The callback record; version 0 is the only version.
struct CrashCallbacks {
    std::uint32_t version = 0;
    void* context = nullptr;
    CrashCallback handleSignal = nullptr;
};

// platform::system::CrashCapture: stands in for the phone's crash reporter.
// Once enabled, a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS) or an
// uncaught C++ exception (which ends in SIGABRT, with the exception's type as its name and
// what() as its reason) makes the handler write one pending report and call the registered
// callback; then the signal takes its previous course (the process ends by it, or the previous
// handler, such as a sanitizer's, runs). Nothing else happens in the crashing process: the
// report is read, formatted and sent at the next start.
//
// The handler is async-signal-safe: it fills preallocated records, packs them as a protobuf-c
// message (schema CrashReport.proto; decoded by CrashReport) into a preallocated buffer and
// writes it with plain system calls, first to a temporary file, then renamed into place, so a
// report is never seen half-written. What the report holds: system and machine (from the
// device profile and the kernel), process and parent, application identifier and version,
// signal name, code and fault address, the exception, every thread of the process with the
// crashed one's stack frames and registers, and the loaded images (from /proc/self/maps, with
// their GNU build ids as UUIDs).
//
// Pending reports live in "<Application Support>/CrashCapture/" as "<time>-<pid>.crash", one
// per crash, oldest first; a crash while earlier reports are pending adds one (at most 16 are
// kept, the oldest dropped at the next start). The "pending report" operations act on the
// oldest.
//
// Crash-time file: bytes that the handler writes, atomically, to a path of the caller's when
// the process crashes (the log client keeps its send queue's archive there, so a crash loses
// no queued event). Empty bytes write nothing.
// Thread-safe; the handler serialises concurrent crashes (the first one reports).
// Tests: tests/platform/system/CrashCaptureTest.cpp
class CrashCapture {
public:
    static constexpr std::size_t kMaxPendingReports = 16;

    static CrashCapture& sharedReporter();

    // Replaces the callback record (the callback may be null). Effective for the next crash.
    void setCrashCallbacks(const CrashCallbacks& callbacks);
    // Installs the handlers; answers YES when capture is on (also when it already was). Fails,
    // with the error, when the pending-report folder cannot be made or a handler installed.
    bool enableCrashReporterAndReturnError(foundation::Error* error = nullptr);
    bool isEnabled() const;

    // Whether reports from earlier runs wait to be read; the count.
    bool hasPendingCrashReport() const;
    std::size_t pendingCrashReportCount() const;
    // The oldest pending report's bytes (see CrashReport::reportWithData).
    std::optional<foundation::Data> loadPendingCrashReportDataAndReturnError(foundation::Error* error = nullptr) const;
    // Removes the oldest pending report; NO when there is none or it cannot be removed.
    bool purgePendingCrashReport();
    // YES when a report was pending when capture was enabled in this process (the last run
    // ended in a crash), whatever was purged since.
    bool crashedLastLaunch() const;
    const std::string& pendingReportsFolder() const;

    // The bytes the handler writes to `path` at a crash (copied; replaces earlier ones).
    void setCrashTimeFile(const std::string& path, const foundation::Data& bytes);
    void clearCrashTimeFile();

    // A report of the calling thread's present state, made by the handler's own code path with
    // the signal SIGTRAP (a "live" report); it is not stored.
    std::optional<foundation::Data> generateLiveReportAndReturnError(foundation::Error* error = nullptr);

    // Writes one line to standard error from inside a crash handler (async-signal-safe).
    static void writeCrashLogLine(const char* text);

    // Restores the previous handlers and forgets the state (folder, callbacks, crash-time file).
    static void resetForTesting();

private:
    CrashCapture() = default;
};

}  // namespace platform::system
