/*
 * Builds, converts, orders and adds rational media times. Infinite, indefinite and invalid times
 * are told apart by flags, so each operation settles those first and does arithmetic on value and
 * timescale when only numeric times are left. Addition and subtraction share one path that brings
 * both operands to a common timescale, and equality and ordering both go through compare. Lost
 * precision is recorded in a flag that later sums carry on.
 */
#include "platform/gl/MediaTime.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

namespace platform::gl {

namespace {

// Rank of the non-numeric kinds in the ordering; numeric times rank 1.
int rank(const MediaTime& t) {
    // Invalid must be caught here: the other predicates answer false without the valid flag, so
    // such a time would otherwise end up ranked as numeric.
    if (!t.isValid()) return 4;
    if (t.isIndefinite()) return 3;
    if (t.isPositiveInfinity()) return 2;
    if (t.isNegativeInfinity()) return 0;
    return 1;
}

// a * (to / from) with rounding to nearest; sets rounded when the result is inexact.
std::int64_t rescale(std::int64_t value, std::int32_t from, std::int32_t to, bool& rounded) {
    if (from == to) return value;
    // Multiplies before dividing to keep the fraction: 1 at timescale 3 becomes 1 * 600 / 3 = 200
    // at 600.
    const long double exact = static_cast<long double>(value) * to / from;
    const long double nearest = std::llround(exact);
    if (nearest != exact) rounded = true;
    return static_cast<std::int64_t>(nearest);
}

// The common timescale of two numeric times: their lcm when it fits, else the larger.
std::int32_t commonTimescale(std::int32_t a, std::int32_t b) {
    const long long lcm = std::lcm(static_cast<long long>(a), static_cast<long long>(b));
    // For 600 and 44100 the lcm is 88200, so both operands convert exactly. The product is formed
    // in 64 bits, where two 32-bit timescales cannot overflow.
    if (lcm <= std::numeric_limits<std::int32_t>::max()) return static_cast<std::int32_t>(lcm);
    return a > b ? a : b;
}

// Adds or, with a negative sign, subtracts. The order of the tests sets precedence: invalid beats
// indefinite, which beats the infinities.
MediaTime combine(const MediaTime& a, const MediaTime& b, int sign) {
    if (!a.isValid() || !b.isValid()) return MediaTime::invalid();
    if (a.isIndefinite() || b.isIndefinite()) return MediaTime::indefinite();
    const bool aPos = a.isPositiveInfinity(), aNeg = a.isNegativeInfinity();
    bool bPos = b.isPositiveInfinity(), bNeg = b.isNegativeInfinity();
    // Subtracting an infinity is adding the opposite one, so after the swap +inf - +inf meets the
    // same invalid case as +inf + -inf.
    if (sign < 0) std::swap(bPos, bNeg);
    if ((aPos && bNeg) || (aNeg && bPos)) return MediaTime::invalid();
    if (aPos || bPos) return MediaTime::positiveInfinity();
    if (aNeg || bNeg) return MediaTime::negativeInfinity();

    // Starts from the operands' own flags, so a result built on a rounded time stays marked even
    // when this step is exact.
    bool rounded = ((a.flags | b.flags) & MediaTime::kHasBeenRounded) != 0;
    const std::int32_t scale = commonTimescale(a.timescale, b.timescale);
    const std::int64_t av = rescale(a.value, a.timescale, scale, rounded);
    const std::int64_t bv = rescale(b.value, b.timescale, scale, rounded);
    MediaTime result = MediaTime::make(sign > 0 ? av + bv : av - bv, scale);
    // The epoch comes from the first operand; the second one's is ignored.
    result.epoch = a.epoch;
    if (rounded) result.flags |= MediaTime::kHasBeenRounded;
    return result;
}

}  // namespace

MediaTime MediaTime::make(std::int64_t value, std::int32_t timescale) {
    if (timescale <= 0) return invalid();
    return {value, timescale, kValid, 0};
}

MediaTime MediaTime::makeWithSeconds(double seconds, std::int32_t preferredTimescale) {
    if (std::isnan(seconds) || preferredTimescale <= 0) return invalid();
    if (std::isinf(seconds)) return seconds > 0 ? positiveInfinity() : negativeInfinity();
    // 0.5 s at 600 gives exactly 300; 0.0333 s gives 19.98, stored as 20 and flagged as rounded.
    // nearbyint follows the current rounding mode, by default halves to even, while rescale rounds
    // halves away from zero.
    const double exact = seconds * preferredTimescale;
    const double nearest = std::nearbyint(exact);
    MediaTime t = make(static_cast<std::int64_t>(nearest), preferredTimescale);
    if (nearest != exact) t.flags |= kHasBeenRounded;
    return t;
}

double MediaTime::seconds() const {
    if (!isValid() || isIndefinite()) return std::numeric_limits<double>::quiet_NaN();
    if (isPositiveInfinity()) return std::numeric_limits<double>::infinity();
    if (isNegativeInfinity()) return -std::numeric_limits<double>::infinity();
    // The kinds with timescale 0 have been answered above, so a time built by make divides by a
    // positive number.
    return static_cast<double>(value) / timescale;
}

std::string MediaTime::description() const {
    switch (rank(*this)) {
    case 4: return "{INVALID}";
    case 3: return "{INDEFINITE}";
    case 2: return "{+INFINITY}";
    case 0: return "{-INFINITY}";
    default: break;
    }
    char text[96];
    // 1/2 prints as {1/2 = 0.500}.
    std::snprintf(text, sizeof text, "{%lld/%d = %.3f}", static_cast<long long>(value), timescale, seconds());
    return text;
}

int MediaTime::compare(const MediaTime& a, const MediaTime& b) {
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    // Two times of the same non-numeric kind are equal, whatever their value fields hold.
    if (ra != 1) return 0;
    // Cross-multiplied in long double: exact for the values media times hold.
    const long double left = static_cast<long double>(a.value) * b.timescale;
    // For 1/2 and 2/4 both products are 4, so they compare equal. The epoch takes no part.
    const long double right = static_cast<long double>(b.value) * a.timescale;
    if (left == right) return 0;
    return left < right ? -1 : 1;
}

MediaTime MediaTime::add(const MediaTime& a, const MediaTime& b) { return combine(a, b, 1); }

MediaTime MediaTime::subtract(const MediaTime& a, const MediaTime& b) { return combine(a, b, -1); }

}  // namespace platform::gl
