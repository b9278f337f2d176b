// How a test judges what the app's log (its standard error) says of the app's end: every way it
// ends says why, and the status it ends with, each in a line with its time stamp.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

namespace snapora::testing {

// Whether `log` holds a stamped line saying `why` and, after it, one saying the end's `status`.
inline ::testing::AssertionResult logSaysHowTheAppEnded(const std::string& log, const std::string& why, int status) {
    const std::string stamp = R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d snapora: )";
    const std::regex reason(stamp + why + "$"), end(stamp + "ends with status " + std::to_string(status) + "$");
    bool saidWhy = false;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, reason)) saidWhy = true;
        else if (saidWhy && std::regex_search(line, end)) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << (saidWhy ? "no stamped line of the status " + std::to_string(status) + " after \"" + why + "\""
                                                     : "no stamped line \"" + why + "\"")
                                         << " in the log:\n"
                                         << log;
}

}  // namespace snapora::testing
