#include "platform/net/HTTPHeaderParser.h"

namespace platform::net {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return !CaseInsensitiveLess{}(a, b) && !CaseInsensitiveLess{}(b, a);
}

}  // namespace

bool HTTPHeaderParser::addLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        // A status line starts a new answer (after an interim 1xx one).
        status_ = 0;
        headers_.clear();
        setCookieLines_.clear();
        complete_ = false;
        const auto space = line.find(' ');
        if (space != std::string_view::npos) {
            // Three digits at most: a longer number is no status code, and must not overflow.
            int digits = 0;
            for (std::size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9' && digits < 3; ++i, ++digits)
                status_ = status_ * 10 + (line[i] - '0');
        }
        return false;
    }
    if (line.empty()) {
        if (status_ < 200 || complete_) return false;
        complete_ = true;
        return true;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 || isBlank(line.front())) return false;
    std::string name(line.substr(0, colon));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
    while (!value.empty() && isBlank(value.back())) value.remove_suffix(1);
    if (equalsIgnoringCase(name, "set-cookie")) setCookieLines_.emplace_back(value);
    auto found = headers_.find(name);
    if (found == headers_.end()) {
        headers_.emplace(std::move(name), std::string(value));
    } else if (found->second.empty()) {
        found->second = value;
    } else if (!value.empty()) {
        // An empty repeat adds no element: joined, it would leave a dangling ", ".
        found->second += ", ";
        found->second += value;
    }
    return false;
}

}  // namespace platform::net
