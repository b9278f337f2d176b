// platform::gl::MediaTime: stands in for the phone's media time record (CMTime) and its functions.
// Reproduced: the record (64-bit value, 32-bit timescale, 32-bit flags, 64-bit epoch); the valid,
//   rounded, infinity and indefinite flags; the invalid, indefinite, zero and infinity constants;
//   making a time from a value and timescale or from seconds (rounded to the timescale, 600 the
//   usual choice); seconds; add, subtract and compare; the description text.
// Ordering (compare): negative infinity < numeric times < positive infinity < indefinite <
//   invalid; two invalid (or two indefinite, or two same-signed infinite) times are equal.
// Arithmetic: a sum or difference of numeric times uses the least common multiple of the two
//   timescales when it fits in 32 bits, otherwise the larger timescale (rounded, flagged so);
//   any invalid operand gives invalid, any indefinite one indefinite, and infinities follow the
//   usual rules (+inf + -inf is invalid).
// Value type; thread-safe as any value.
// Tests: tests/platform/gl/MediaTimeTest.cpp
#pragma once

#include <cstdint>
#include <string>

namespace platform::gl {

struct MediaTime {
    enum Flags : std::uint32_t {
        kValid = 1u << 0,
        kHasBeenRounded = 1u << 1,
        kPositiveInfinity = 1u << 2,
        kNegativeInfinity = 1u << 3,
        kIndefinite = 1u << 4,
    };

    std::int64_t value = 0;
    std::int32_t timescale = 0;
    std::uint32_t flags = 0;
    std::int64_t epoch = 0;

    static constexpr MediaTime invalid() { return {}; }
    static constexpr MediaTime indefinite() { return {0, 0, kValid | kIndefinite, 0}; }
    static constexpr MediaTime zero() { return {0, 1, kValid, 0}; }
    static constexpr MediaTime positiveInfinity() { return {0, 0, kValid | kPositiveInfinity, 0}; }
    static constexpr MediaTime negativeInfinity() { return {0, 0, kValid | kNegativeInfinity, 0}; }

    // value / timescale seconds; a timescale that is not positive gives the invalid time.
    static MediaTime make(std::int64_t value, std::int32_t timescale);
    // seconds rounded to the timescale; NaN gives invalid, infinities the infinite times.
    static MediaTime makeWithSeconds(double seconds, std::int32_t preferredTimescale);

    bool isValid() const { return (flags & kValid) != 0; }
    bool isIndefinite() const { return isValid() && (flags & kIndefinite) != 0; }
    bool isPositiveInfinity() const { return isValid() && (flags & kPositiveInfinity) != 0; }
    bool isNegativeInfinity() const { return isValid() && (flags & kNegativeInfinity) != 0; }
    // Valid and neither indefinite nor infinite.
    bool isNumeric() const {
        return isValid() && (flags & (kIndefinite | kPositiveInfinity | kNegativeInfinity)) == 0;
    }

    // Seconds as a double: NaN for invalid or indefinite, +-infinity for the infinite times.
    double seconds() const;

    // "{INVALID}", "{INDEFINITE}", "{+INFINITY}", "{-INFINITY}" or "{value/timescale = seconds}"
    // with three decimals.
    std::string description() const;

    // -1, 0 or 1 by the ordering above.
    static int compare(const MediaTime& a, const MediaTime& b);
    static MediaTime add(const MediaTime& a, const MediaTime& b);
    static MediaTime subtract(const MediaTime& a, const MediaTime& b);

    // Same ordering as compare: equal times with different timescales (1/2 and 2/4) are equal.
    friend bool operator==(const MediaTime& a, const MediaTime& b) { return compare(a, b) == 0; }
    friend bool operator<(const MediaTime& a, const MediaTime& b) { return compare(a, b) < 0; }
};

}  // namespace platform::gl
