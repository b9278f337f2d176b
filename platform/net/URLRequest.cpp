/*
 * Edits a request's header fields in place: each method looks the name up first, and as names
 * match without regard to case, an existing field keeps its first spelling.
 */
#include "platform/net/URLRequest.h"

namespace platform::net {

std::optional<std::string> URLRequest::valueForHTTPHeaderField(std::string_view field) const {
    const auto found = headers_.find(field);
    if (found == headers_.end()) return std::nullopt;
    return found->second;
}

void URLRequest::setValue_forHTTPHeaderField(std::string_view value, std::string_view field) {
    if (field.empty()) return;
    const auto found = headers_.find(field);
    if (value.empty()) {
        if (found != headers_.end()) headers_.erase(found);
        return;
    }
    if (found != headers_.end()) {
        found->second = std::string(value);
    } else {
        headers_.emplace(std::string(field), std::string(value));
    }
}

// Adding "b" to "a" gives "a,b" without a space. An empty value removes nothing here, unlike in
// the setter.
void URLRequest::addValue_forHTTPHeaderField(std::string_view value, std::string_view field) {
    if (field.empty()) return;
    const auto found = headers_.find(field);
    if (found == headers_.end()) {
        headers_.emplace(std::string(field), std::string(value));
    } else {
        found->second += ",";
        found->second += value;
    }
}

}  // namespace platform::net
