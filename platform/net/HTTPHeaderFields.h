#pragma once

#include <map>
#include <string>
#include <string_view>

namespace platform::net {

// Orders header names without regard to ASCII case, so "content-length" and "Content-Length"
// are one field, as HTTP and the phone's request and response classes treat them.
struct CaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        const std::size_t n = a.size() < b.size() ? a.size() : b.size();
        for (std::size_t i = 0; i < n; ++i) {
            const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] + 32) : a[i];
            const char y = (b[i] >= 'A' && b[i] <= 'Z') ? static_cast<char>(b[i] + 32) : b[i];
            if (x != y) return x < y;
        }
        return a.size() < b.size();
    }
};

// HTTP header fields by name; the name keeps the spelling it was first set with.
using HTTPHeaderFields = std::map<std::string, std::string, CaseInsensitiveLess>;

}  // namespace platform::net
