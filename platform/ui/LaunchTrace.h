// platform::ui::LaunchTrace: the process's start-up trace. When a trace file is set (the
// executable's --trace FILE), each call writes one JSON line: the event's name, the milliseconds
// since the platform library's static initialisation, which follows the dynamic loader (steady
// clock, real time, not the injectable clock), the clock's own reading and the outcome:
// "done", "skipped" or "waiting: <class>" for launch steps, "done" for life-cycle events and the
// first frame. Without a trace file every call does nothing. Thread-safe; lines are flushed as
// they are written, so a killed process leaves every line it wrote.
#pragma once

#include <string>
#include <string_view>

namespace platform::ui::LaunchTrace {

// Starts writing to path (truncating it); an empty path stops tracing. Answers false, with one
// log line, when the file cannot be opened.
bool setTraceFile(const std::string& path);
bool isTracing();

// One line: {"name": name, "ms": <since start>, "clock_ms": <the steady clock's reading>,
// "outcome": outcome}. The steady clock is the machine's monotonic clock, which every process
// reads alike: a parent that reads it before starting the process measures from the exec, so
// the dynamic loader's work and the libraries' initialisers before main count too.
void trace(std::string_view name, std::string_view outcome = "done");

// Milliseconds since the platform library's static initialisation (see above).
double millisecondsSinceStart();

}  // namespace platform::ui::LaunchTrace
