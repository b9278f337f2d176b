#pragma once

#include <functional>
#include <string_view>

namespace platform::foundation {

// The system log: one diagnostic line per call, written to standard error with a time stamp.
void log(std::string_view line);

// Tests capture the lines written while the returned hook is installed; nullptr restores stderr.
using LogSink = std::function<void(std::string_view)>;
void setLogSinkForTesting(LogSink sink);

}  // namespace platform::foundation
