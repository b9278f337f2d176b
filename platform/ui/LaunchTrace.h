// platform::ui::LaunchTrace: the process's start-up trace. When a trace file is set (the
// executable's --trace FILE), each call writes one JSON line: the event's name, the milliseconds
// since the process started (steady clock, real time, not the injectable clock) and its outcome:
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

// One line: {"name": name, "ms": <since start>, "outcome": outcome}.
void trace(std::string_view name, std::string_view outcome = "done");

// Milliseconds since the process started.
double millisecondsSinceStart();

}  // namespace platform::ui::LaunchTrace
