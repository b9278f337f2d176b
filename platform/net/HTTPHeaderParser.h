// platform::net::HTTPHeaderParser: reads an HTTP answer's head one line at a time, as the transfer
// hands its header lines over: the status line (a new one, after an interim 1xx answer, starts
// again), the header fields (repeated names joined with ", ", empty repeats adding nothing, names compared without case, values
// without surrounding blanks, Set-Cookie lines kept one by one as well), and the blank line that
// ends the head of a final (2xx and above) answer. Lines without a colon, with an empty name or
// starting with a blank (obsolete folding) are skipped. Any bytes: never fails.
// Users: URLLoader; tests/fuzz/fuzz_headers.cpp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/net/HTTPHeaderFields.h"

namespace platform::net {

class HTTPHeaderParser {
public:
    // One header line, with or without its line end. Answers true when this line ended the head
    // of a final answer (the first time only).
    bool addLine(std::string_view line);

    // The status code of the answer being read (0 until a status line gave one).
    int status() const { return status_; }
    const HTTPHeaderFields& headers() const { return headers_; }
    const std::vector<std::string>& setCookieLines() const { return setCookieLines_; }
    // The blank line after a final answer's fields has come.
    bool isComplete() const { return complete_; }

private:
    int status_ = 0;
    HTTPHeaderFields headers_;
    std::vector<std::string> setCookieLines_;
    bool complete_ = false;
};

}  // namespace platform::net
