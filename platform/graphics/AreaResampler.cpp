/*
 * Shrinks an image of four 8-bit channels by area averaging while its rows arrive one at a time.
 * The constructor works out which source columns and rows feed each target column and row, and
 * with what weights. addRow then shrinks a row's width into a ring of 16-bit rows and, once the
 * last source row of a target row is there, has mixRows blend the ring's rows into the target.
 * Rows must therefore come in order from the first. The AVX2, SSE2 and plain loops compute the
 * same fixed-point sums, each taking over where the faster one stopped.
 */
#include "platform/graphics/AreaResampler.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
// The AVX2 functions carry a target attribute, so the rest of the code can be built for plain
// x86-64; haveAvx2 decides at run time whether they are called.
#define SNAPORA_AREA_AVX2 1
#endif

namespace platform::graphics {

namespace {

// A lone weight of 1.0 is 16384, which fits a signed 16-bit value as the multiply-add instructions
// need; 15 bits would not fit.
constexpr int kWeightBits = 14;             // weights of each side sum to 1 << 14
// A channel of 255 becomes 255 * 128 = 32640, just inside int16_t; an eighth fraction bit would
// overflow it.
constexpr int kRowBits = 7;                 // the width-shrunk rows keep 7 fraction bits
constexpr int kShrinkShift = kWeightBits - kRowBits;
// Removes the weight bits and the row fraction together: 32640 * 16384 = 534773760, which fits 32
// bits and shifted right by 21 gives 255 again.
constexpr int kMixShift = kWeightBits + kRowBits;

// Puts a in the low half and b in the high half, the order in which the unpack steps interleave
// two rows. The casts to unsigned keep a negative a from spilling its sign bits into b.
inline std::uint32_t weightPair(std::int16_t a, std::int16_t b) {
    return static_cast<std::uint16_t>(a) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(b)) << 16);
}

#if defined(SNAPORA_AREA_AVX2)
bool haveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

__attribute__((target("avx2"))) inline __m256i loadTwo(const void* low, const void* high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(static_cast<const __m128i*>(high)), 1);
}

// The width pass for columns of one run each, two columns at a time (one per 128-bit lane, the
// same steps as the SSE2 pass). Answers the columns done.
__attribute__((target("avx2"))) int shrinkColumnPairs(const std::uint8_t* row, const int* start,
                                                      const std::int16_t* weights, int columns, std::int16_t* out) {
    // Needs exactly one run per column, because the column number d also serves as the run number,
    // and a source row of at least four pixels, because 16 bytes are loaded from each start.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i round = _mm256_set1_epi32(1 << (kShrinkShift - 1));
    int d = 0;
    for (; d + 2 <= columns; d += 2) {
        const __m256i pixels = loadTwo(row + 4 * start[d], row + 4 * start[d + 1]);
        const __m256i ab = _mm256_unpacklo_epi8(pixels, zero), cd = _mm256_unpackhi_epi8(pixels, zero);
        // A run owns 16 weights: the pair for pixels 0 and 1 repeated four times, once per
        // channel, then the pair for pixels 2 and 3 likewise.
        const __m256i w01 = loadTwo(weights + 16 * d, weights + 16 * (d + 1));
        const __m256i w23 = loadTwo(weights + 16 * d + 8, weights + 16 * (d + 1) + 8);
        __m256i sum = _mm256_add_epi32(round, _mm256_madd_epi16(_mm256_unpacklo_epi16(ab, _mm256_srli_si256(ab, 8)), w01));
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_unpacklo_epi16(cd, _mm256_srli_si256(cd, 8)), w23));
        sum = _mm256_srai_epi32(sum, kShrinkShift);
        // The pack works within each 128-bit lane, leaving the two columns in quarters 0 and 2;
        // 0x08 moves them side by side into the low half.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(sum, sum), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * d), _mm256_castsi256_si128(packed));
    }
    return d;
}

// The rows' mix, sixteen values at a time. Answers the values done.
__attribute__((target("avx2"))) std::size_t mixSixteens(const std::int16_t* const* sources, const std::int16_t* weights,
                                                        int count, std::size_t length, std::uint8_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    std::size_t j = 0;
    for (; j + 16 <= length; j += 16) {
        __m256i low = _mm256_set1_epi32(1 << (kMixShift - 1)), high = low;
        // Rows go in pairs because the multiply-add sums two products at once; an odd last row is
        // paired with zeros of weight 0.
        for (int k = 0; k < count; k += 2) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sources[k] + j));
            const __m256i b = k + 1 < count ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sources[k + 1] + j)) : zero;
            const __m256i w = _mm256_set1_epi32(static_cast<int>(weightPair(weights[k], k + 1 < count ? weights[k + 1] : 0)));
            low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w));
            high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w));
        }
        // The unpacks split the values within each lane and this pack joins them within each lane
        // again, so they come out in their original order.
        const __m256i words = _mm256_packs_epi32(_mm256_srai_epi32(low, kMixShift), _mm256_srai_epi32(high, kMixShift));
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm256_castsi256_si128(bytes));
    }
    return j;
}
#endif

}  // namespace

// Equal sizes pass, enlarging does not: makeTaps relies on a cell being at least one source pixel
// wide.
bool AreaResampler::canResample(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
    return targetWidth > 0 && targetHeight > 0 && targetWidth <= sourceWidth && targetHeight <= sourceHeight &&
           sourceWidth <= 65535 && sourceHeight <= 65535;
}

// The cells of OpenCV's area table: target index d covers [d * scale, (d + 1) * scale) of the
// source; fully covered pixels weigh 1 / cell, the partly covered ones at either end their share
// (slivers under a thousandth of a pixel are left out, as there), in fixed point.
AreaResampler::Taps AreaResampler::makeTaps(int sourceSize, int targetSize) {
    // Example, 5 pixels to 2: scale is 2.5, so cell 0 takes pixels 0 and 1 at 0.4 and pixel 2 at
    // 0.2, and cell 1 takes pixel 2 at 0.2 and pixels 3 and 4 at 0.4.
    Taps taps;
    const double scale = static_cast<double>(sourceSize) / targetSize;
    taps.first.resize(targetSize);
    taps.count.resize(targetSize);
    std::vector<std::pair<int, double>> cell;
    for (int d = 0; d < targetSize; ++d) {
        cell.clear();
        const double from = d * scale, to = from + scale;
        const double cellWidth = std::min(scale, sourceSize - from);
        int s1 = static_cast<int>(std::ceil(from)), s2 = static_cast<int>(std::floor(to));
        // The last cell ends at sourceSize, one past the last pixel. The clamp keeps the index
        // inside, and the last pixel then enters through the tail branch with its full share.
        s2 = std::min(s2, sourceSize - 1);
        s1 = std::min(s1, s2);
        if (s1 - from > 1e-3) cell.emplace_back(s1 - 1, (s1 - from) / cellWidth);
        for (int s = s1; s < s2; ++s) cell.emplace_back(s, 1.0 / cellWidth);
        if (to - s2 > 1e-3) cell.emplace_back(s2, std::min(std::min(to - s2, 1.0), cellWidth) / cellWidth);

        // Rounded along the running sum, so no weight is off by more than one step and the
        // cell's weights add up to its rounded total.
        taps.first[d] = static_cast<int>(taps.index.size());
        // For 0.4, 0.4, 0.2 the running sums 6553.6, 13107.2 and 16384 round to 6554, 13107 and
        // 16384, giving weights 6554, 6553 and 3277 that add up to exactly 16384.
        double running = 0;
        long previous = 0;
        for (const auto& [source, alpha] : cell) {
            running += alpha * (1 << kWeightBits);
            const long upTo = std::lround(running);
            taps.index.push_back(source);
            taps.weight.push_back(static_cast<std::int16_t>(upTo - previous));
            previous = upTo;
        }
        taps.widest = std::max(taps.widest, static_cast<int>(cell.size()));
        taps.count[d] = static_cast<int>(taps.index.size()) - taps.first[d];
    }
    return taps;
}

AreaResampler::AreaResampler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight,
                             std::uint8_t* target, std::size_t targetStride)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      targetWidth_(targetWidth),
      targetHeight_(targetHeight),
      target_(target),
      targetStride_(targetStride) {
    if (!canResample(sourceWidth, sourceHeight, targetWidth, targetHeight)) {
        // With both heights 0 addRow returns at its first check, so refused sizes write nothing
        // and the empty tables are not touched.
        sourceHeight_ = targetHeight_ = 0;
        return;
    }
    // Runs of four pixels need a source row of four; a narrower one is read pixel by pixel.
    const Taps columns = makeTaps(sourceWidth, targetWidth);
    const int span = std::min(4, sourceWidth);
    for (int d = 0; d < targetWidth; ++d) {
        columns_.first.push_back(static_cast<int>(columns_.start.size()));
        const int from = columns.first[d], to = from + columns.count[d];
        // Cuts the column's taps into runs of up to span neighbouring pixels; a cell of five taps
        // takes two runs when span is 4.
        for (int k = from; k < to; k += span) {
            // Near the right edge the start is pulled back so that a whole run can be read within
            // the row, and the weights move along. With 5 source pixels, a cell on pixels 2 to 4
            // starts at 1 and gets the weights 0, 3277, 6553, 6554.
            const int start = std::min(columns.index[k], sourceWidth - span);
            columns_.start.push_back(start);
            std::int16_t w[4] = {0, 0, 0, 0};
            for (int t = k; t < std::min(to, k + span); ++t) w[columns.index[t] - start] = columns.weight[t];
            for (int half = 0; half < 2; ++half) {
                for (int i = 0; i < 4; ++i) {
                    columns_.weights.push_back(w[2 * half]);
                    columns_.weights.push_back(w[2 * half + 1]);
                }
            }
        }
        columns_.count.push_back(static_cast<int>(columns_.start.size()) - columns_.first.back());
    }
    // Each column has at least one run, so equal counts mean exactly one each, which is what
    // shrinkColumnPairs depends on.
    oneRunEach_ = columns_.start.size() == columns_.first.size();
    rows_ = makeTaps(sourceHeight, targetHeight);
    // A target row needs at most `widest` source rows, all arrived by the time it is written.
    ringRows_ = rows_.widest;
    ring_.resize(static_cast<std::size_t>(ringRows_) * targetWidth * 4);
    // Scratch space for mixRows, sized once here so that writing a target row allocates nothing.
    mixSources_.resize(rows_.widest);
    mixWeights_.resize(rows_.widest);
}

// row must hold sourceWidth_ pixels of 4 bytes. Rows beyond the source height are ignored.
void AreaResampler::addRow(const std::uint8_t* row) {
    if (rowsTaken_ >= sourceHeight_) return;
    // Overwrites the oldest row in the ring. Shrinking 5 rows to 2 needs 3 slots: rows 3 and 4
    // replace rows 0 and 1, while row 2, which both target rows use, stays in slot 2.
    shrinkRow(row, ring_.data() + static_cast<std::size_t>(rowsTaken_ % ringRows_) * targetWidth_ * 4);
    ++rowsTaken_;
    while (rowsWritten_ < targetHeight_) {
        // Taps are stored in rising source order, so the last one names the latest row needed. In
        // the 5 to 2 case the target rows are written after the third and the fifth call.
        const int last = rows_.index[rows_.first[rowsWritten_] + rows_.count[rowsWritten_] - 1];
        if (last >= rowsTaken_) break;
        mixRows(rowsWritten_++);
    }
}

void AreaResampler::shrinkRow(const std::uint8_t* row, std::int16_t* out) const {
    const int columns = targetWidth_;
    const std::int16_t* weights = columns_.weights.data();
    const bool wide = sourceWidth_ >= 4;
    int d = 0;
#if defined(SNAPORA_AREA_AVX2)
    // Columns left over, such as the last of an odd number, fall through to the loop below.
    if (oneRunEach_ && wide && haveAvx2()) d = shrinkColumnPairs(row, columns_.start.data(), weights, columns, out);
#endif
    for (; d < columns; ++d) {
        const int first = columns_.first[d], end = first + columns_.count[d];
#if defined(__SSE2__)
        if (wide) {
            // Four neighbouring pixels at a time: each pair's channels interleaved as 16-bit
            // values (a0 b0 a1 b1 ...), multiplied by the pair's weights and summed in one step.
            const __m128i zero = _mm_setzero_si128();
            // Starts at half of the divisor, 64 for a shift of 7, so that the shift rounds to
            // nearest instead of down.
            __m128i sum = _mm_set1_epi32(1 << (kShrinkShift - 1));
            for (int k = first; k < end; ++k) {
                const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * columns_.start[k]));
                const __m128i ab = _mm_unpacklo_epi8(pixels, zero), cd = _mm_unpackhi_epi8(pixels, zero);
                const __m128i* w = reinterpret_cast<const __m128i*>(weights + 16 * k);
                sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi16(ab, _mm_srli_si128(ab, 8)), _mm_loadu_si128(w)));
                sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi16(cd, _mm_srli_si128(cd, 8)), _mm_loadu_si128(w + 1)));
            }
            sum = _mm_srai_epi32(sum, kShrinkShift);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * d), _mm_packs_epi32(sum, sum));
            continue;
        }
#endif
        for (int c = 0; c < 4; ++c) {
            int sum = 1 << (kShrinkShift - 1);
            for (int k = first; k < end; ++k) {
                const std::uint8_t* p = row + 4 * columns_.start[k] + c;
                const std::int16_t* w = weights + 16 * k;
                // Reads one copy of the repeated weights: i of 0, 1, 2, 3 picks entries 0, 1, 8,
                // 9. The bound keeps sources narrower than four pixels from being read past their
                // end.
                for (int i = 0; i < std::min(4, sourceWidth_); ++i) sum += w[(i / 2) * 8 + i % 2] * p[4 * i];
            }
            out[4 * d + c] = static_cast<std::int16_t>(sum >> kShrinkShift);
        }
    }
}

void AreaResampler::mixRows(int targetRow) {
    const int first = rows_.first[targetRow], count = rows_.count[targetRow];
    const std::size_t length = static_cast<std::size_t>(targetWidth_) * 4;
    const std::int16_t** sources = mixSources_.data();
    std::int16_t* weights = mixWeights_.data();
    const int used = count;
    for (int k = 0; k < used; ++k) {
        // Must use the same slot rule as addRow, or the weights would meet the wrong rows.
        sources[k] = ring_.data() + static_cast<std::size_t>(rows_.index[first + k] % ringRows_) * length;
        weights[k] = rows_.weight[first + k];
    }
    std::uint8_t* out = target_ + targetStride_ * static_cast<std::size_t>(targetRow);
    constexpr int round = 1 << (kMixShift - 1);
    std::size_t j = 0;
#if defined(SNAPORA_AREA_AVX2)
    // j carries on through the three loops. A target 7 pixels wide has 28 values: 16 are done
    // here, 8 in the SSE2 loop and 4 in the plain one; without AVX2 the SSE2 loop does 24.
    if (haveAvx2()) j = mixSixteens(sources, weights, used, length, out);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; j + 8 <= length; j += 8) {
        __m128i low = _mm_set1_epi32(round), high = low;
        int k = 0;
        for (; k + 1 < used; k += 2) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources[k] + j));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources[k + 1] + j));
            const __m128i w = _mm_set1_epi32(static_cast<int>(weightPair(weights[k], weights[k + 1])));
            low = _mm_add_epi32(low, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), w));
            high = _mm_add_epi32(high, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), w));
        }
        if (k < used) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources[k] + j));
            const __m128i w = _mm_set1_epi32(static_cast<int>(weightPair(weights[k], 0)));
            low = _mm_add_epi32(low, _mm_madd_epi16(_mm_unpacklo_epi16(a, zero), w));
            high = _mm_add_epi32(high, _mm_madd_epi16(_mm_unpackhi_epi16(a, zero), w));
        }
        // Both packs saturate, which limits the result to 0 to 255 just as the clamp in the plain
        // loop does.
        const __m128i words = _mm_packs_epi32(_mm_srai_epi32(low, kMixShift), _mm_srai_epi32(high, kMixShift));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(words, words));
    }
#endif
    for (; j < length; ++j) {
        int sum = round;
        for (int k = 0; k < used; ++k) sum += weights[k] * sources[k][j];
        out[j] = static_cast<std::uint8_t>(std::clamp(sum >> kMixShift, 0, 255));
    }
}

}  // namespace platform::graphics
