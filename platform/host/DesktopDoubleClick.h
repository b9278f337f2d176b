// platform::host::DesktopDoubleClick: the desktop's double-click time and distance, which the
// window's click rows and the app's tap recognisers both follow.
// Where they come from, for each of the two values on its own: SDL's hint when set
// (SDL_MOUSE_DOUBLE_CLICK_TIME in milliseconds, SDL_MOUSE_DOUBLE_CLICK_RADIUS in pixels, from the
// environment too), else what the desktop publishes (on X, the XSETTINGS integers
// `Net/DoubleClickTime` in milliseconds and `Net/DoubleClickDistance` in pixels, the ones desktop
// toolkits follow), else SDL's own numbers (500 ms, 32 pixels).
// Bad input: a value that is not a whole number above 0 (0, negative, text) is refused and the
//   next source counts; the refusals of one reading are told in one log line.
// The XSETTINGS property's format: a byte-order byte (0 least significant byte first, 1 most),
// three unused, a serial, the number of settings; each setting a type byte (0 integer, 1 string,
// 2 colour), one unused, the name's length (16 bits), the name padded to 4 bytes, a serial, then
// its value: a 32-bit integer, a length and the text padded to 4, or four 16-bit channels.
// Tests: tests/platform/host/DesktopDoubleClickTest.cpp, tests/platform/host/WindowHostTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace platform::host {

struct DoubleClickRule {
    static constexpr int kDefaultMilliseconds = 500;
    static constexpr int kDefaultDistance = 32;
    double seconds = kDefaultMilliseconds / 1000.0;
    int distance = kDefaultDistance;  // window pixels, on either axis
};

// The values on offer, as text (SDL's hints; null or empty: not set) and as numbers (the desktop's).
struct DoubleClickSources {
    const char* hintMilliseconds = nullptr;
    const char* hintDistance = nullptr;
    std::optional<std::int64_t> desktopMilliseconds;
    std::optional<std::int64_t> desktopDistance;
};

// The integer settings of an XSETTINGS property, by name; nullopt when the data is cut short or
// not in that format.
std::optional<std::map<std::string, std::int32_t>> parseXSettingsIntegers(const unsigned char* data, std::size_t size);

// The rule the sources give (see above), with one log line for what was refused.
DoubleClickRule resolveDoubleClickRule(const DoubleClickSources& sources);

}  // namespace platform::host
