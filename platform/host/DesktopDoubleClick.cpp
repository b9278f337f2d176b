/*
 * Turns raw settings into one double-click rule in two independent steps. The parser walks an
 * XSETTINGS property with a bounds-checked reader and collects its integers by name; the first
 * read that fails gives up the whole property. The resolver takes numbers its caller has picked
 * from such a map, weighs them against the hints and defaults, and logs its refusals once the
 * final values are known.
 */
#include "platform/host/DesktopDoubleClick.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/foundation/Log.h"

namespace platform::host {

namespace {

// A cursor over bytes it does not own, which must outlive it. at_ never passes size_, because each
// read checks what is left before it moves.
class Reader {
public:
    Reader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    void setMostSignificantFirst(bool msb) { msb_ = msb; }
    bool skip(std::size_t count) {
        // Compared with the bytes left: the subtraction cannot wrap, while at_ + count could for a
        // huge count.
        if (size_ - at_ < count) return false;
        at_ += count;
        return true;
    }
    std::optional<std::uint32_t> number(std::size_t bytes) {
        if (size_ - at_ < bytes) return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            // Takes the most significant byte first in either order: 2C 01, least significant
            // first, gives 01 and then 2C, so 0x012C, which is 300.
            const std::uint32_t byte = data_[at_ + (msb_ ? i : bytes - 1 - i)];
            value = (value << 8) | byte;
        }
        at_ += bytes;
        return value;
    }
    std::optional<std::string> text(std::size_t length) {
        if (size_ - at_ < length) return std::nullopt;
        std::string result(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
        // The padding must be there too. A length of 19 skips 1 byte; a length of 8 skips none,
        // thanks to the outer remainder.
        if (!skip((4 - length % 4) % 4)) return std::nullopt;
        return result;
    }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool msb_ = false;
};

// A whole number above 0 in text; nullopt otherwise.
std::optional<std::int64_t> positiveNumber(const char* text) {
    if (!text || !*text) return std::nullopt;
    // strtoll sets errno only on failure, so an older error would otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    // The end must be the terminator, so "400ms" is refused, as is a number out of range.
    if (errno != 0 || end == text || *end != '\0' || value <= 0) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::map<std::string, std::int32_t>> parseXSettingsIntegers(const unsigned char* data, std::size_t size) {
    if (!data || size < 12) return std::nullopt;
    Reader reader(data, size);
    if (data[0] > 1) return std::nullopt;
    reader.setMostSignificantFirst(data[0] == 1);
    // Cannot fail, since at least 12 bytes were checked above.
    reader.skip(4);
    if (!reader.number(4)) return std::nullopt;  // the serial
    const auto count = reader.number(4);
    if (!count) return std::nullopt;
    std::map<std::string, std::int32_t> integers;
    // A count larger than the data holds runs into a failing read, so nothing is sized from it
    // beforehand.
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto type = reader.number(1);
        if (!type || !reader.skip(1)) return std::nullopt;
        const auto nameLength = reader.number(2);
        if (!nameLength) return std::nullopt;
        const auto name = reader.text(*nameLength);
        if (!name || !reader.number(4)) return std::nullopt;
        switch (*type) {
            case 0: {
                const auto value = reader.number(4);
                if (!value) return std::nullopt;
                // A name that comes twice keeps its last value. The cast brings negatives back:
                // 0xFFFFFFFF becomes -1, which the resolver refuses.
                integers[*name] = static_cast<std::int32_t>(*value);
                break;
            }
            case 1: {
                const auto length = reader.number(4);
                // Read only to reach the next setting.
                if (!length || !reader.text(*length)) return std::nullopt;
                break;
            }
            case 2:
                if (!reader.skip(8)) return std::nullopt;
                break;
            // The length of an unknown type's value is unknown, so the next setting could not be
            // found.
            default: return std::nullopt;
        }
    }
    return integers;
}

DoubleClickRule resolveDoubleClickRule(const DoubleClickSources& sources) {
    DoubleClickRule rule;
    std::vector<std::string> refused;
    // The hint, then the desktop's value; each one that is set but not above 0 is refused.
    auto pick = [&](const char* hint, const char* hintName, std::optional<std::int64_t> desktop,
                    const char* desktopName, std::int64_t fallback) {
        // An empty hint counts as not set and is not reported. A hint of "0" with a desktop value
        // of 400 gives 400, and the hint is listed as refused.
        if (hint && *hint) {
            if (const auto value = positiveNumber(hint)) return *value;
            refused.push_back(std::string(hintName) + " \"" + hint + "\"");
        }
        if (desktop) {
            if (*desktop > 0) return *desktop;
            refused.push_back(std::string(desktopName) + " " + std::to_string(*desktop));
        }
        return fallback;
    };
    const auto milliseconds = pick(sources.hintMilliseconds, "SDL_MOUSE_DOUBLE_CLICK_TIME", sources.desktopMilliseconds,
                                   "Net/DoubleClickTime", DoubleClickRule::kDefaultMilliseconds);
    const auto distance = pick(sources.hintDistance, "SDL_MOUSE_DOUBLE_CLICK_RADIUS", sources.desktopDistance,
                               "Net/DoubleClickDistance", DoubleClickRule::kDefaultDistance);
    // Beyond a minute or a screen's width a "double click" would be no rule at all.
    rule.seconds = static_cast<double>(std::min<std::int64_t>(milliseconds, 60000)) / 1000.0;
    // Capped while still 64 bits wide, so the cast to int cannot cut a large value down to a wrong
    // one.
    rule.distance = static_cast<int>(std::min<std::int64_t>(distance, 10000));
    if (!refused.empty()) {
        std::string line = "WindowHost: the double-click setting";
        line += refused.size() > 1 ? "s " : " ";
        for (std::size_t i = 0; i < refused.size(); ++i) line += (i ? ", " : "") + refused[i];
        line += refused.size() > 1 ? " are refused (not a number above 0)" : " is refused (not a number above 0)";
        // The added half rounds: seconds times 1000 may land just below a whole number, and the
        // cast alone would print one less.
        line += "; the double click is " + std::to_string(static_cast<int>(rule.seconds * 1000 + 0.5)) + " ms and " +
                std::to_string(rule.distance) + " pixels";
        foundation::log(line);
    }
    return rule;
}

}  // namespace platform::host
