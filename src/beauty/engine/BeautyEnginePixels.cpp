// The engine's shared pixel routines. Integer and float steps follow the rules the effects were
// tuned with: results depend on single versus double precision where noted.
#include "beauty/engine/BeautyEnginePixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Shared pixel arithmetic on buffers the caller owns: blends, blurs, masks, gray resizing,
// sharpening and two small geometry helpers. The colour filters change at most the first three
// bytes of a pixel, and several routines derive the pixel size from bytesPerRow / width.
// BeautyEngineParallelRows splits the heavier loops into bands of rows, so the work given to it
// must write only to its own rows. No state is kept between calls; the one link is the work image,
// in which BeautyEngineSharpenRect can reuse an earlier blur before BeautyEngineCopyRect brings
// the result back.
int clampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Opacity runs from 0 to 256, and only 256 reaches the target exactly. From 100 toward 200 at 128
// gives 150; from 0 toward 255 at 255 gives 254.
int mix(int v, int target, int opacity) { return clampByte(((target - v) * opacity + 256 * v) >> 8); }

// Inverts both values, multiplies and inverts back. Multiplying by 257 and shifting by 16 stands
// in for dividing by 255 and comes out slightly low, so 0 over 0 gives 1, not 0; 100 over 100
// gives 161.
int screenOf(int v, int t) {
    const unsigned product = static_cast<unsigned>(255 - t) * static_cast<unsigned>(255 - v) * 257u;
    return (255 - static_cast<int>(product >> 16)) & 255;
}

int softLightOf(int v, int t) {
    const float b = static_cast<float>(v) * (1.0f / 255.0f);
    const float s = static_cast<float>(t) * (1.0f / 255.0f);
    double r;
    // Below one half the target darkens toward the square of the base; from there on it lightens
    // toward its square root. A base of 64 becomes 16 with target 0 and 127 with target 255. This
    // branch is computed in float and the other partly in double, so changing a type can shift
    // results by one.
    if (s < 0.5f) {
        r = 2.0f * b * s + b * b * (1.0f - 2.0f * s);
    } else {
        r = std::sqrt(static_cast<double>(b)) * static_cast<double>(2.0f * s - 1.0f) +
            static_cast<double>(2.0f * b * (1.0f - s));
    }
    return static_cast<int>(r * 255) & 255;
}

// The StackBlur divisor for a radius: mul / 2^shr approximates 1 / (radius + 1)^2 with mul in
// (256, 512], as the published tables do.
struct StackBlurScale {
    std::uint32_t mul;
    int shr;
};

// Takes the smallest shift that lifts the multiplier above 256. Radius 1 has divisor 4 and gives
// 512 with shift 11, exactly a quarter; radius 254 gives 259 with shift 24.
StackBlurScale stackBlurScale(int radius) {
    const double divisor = static_cast<double>(radius + 1) * (radius + 1);
    int shr = 0;
    while (std::ldexp(1.0, shr) / divisor <= 256.0) ++shr;
    shr = std::min(shr, 31);
    // Rounding up keeps a flat area at its own value. Rounding down would lose one level wherever
    // the division is not exact, while the excess here is too small to add one to a byte.
    return {static_cast<std::uint32_t>(std::ceil(std::ldexp(1.0, shr) / divisor)), shr};
}

// One line of StackBlur on one channel: `in` and `out` may overlap only through `line`.
void stackBlurLine(const std::uint8_t* in, std::ptrdiff_t inStep, std::uint8_t* out, std::ptrdiff_t outStep, int n,
                   int radius, StackBlurScale scale, std::vector<int>& line) {
    line.resize(n);
    // The copy lets in and out be the same memory, as the vertical pass needs: later positions
    // still read values that have already been overwritten in the image.
    for (int i = 0; i < n; ++i) line[i] = in[i * inStep];
    // Positions outside the line repeat its end pixels, so the weights add up to the same total
    // near the edges.
    auto at = [&](int i) { return line[std::clamp(i, 0, n - 1)]; };
    std::uint64_t sum = 0, sumIn = 0, sumOut = 0;
    // Builds the window around position 0, with weights falling from radius + 1 at the centre to 1
    // at both ends. sumOut holds the centre and the left side, sumIn the right side.
    for (int i = -radius; i <= radius; ++i) {
        const int v = at(i);
        sum += static_cast<std::uint64_t>(v) * (radius + 1 - std::abs(i));
        if (i <= 0) sumOut += v;
        else sumIn += v;
    }
    for (int x = 0; x < n; ++x) {
        out[x * outStep] = static_cast<std::uint8_t>((sum * scale.mul) >> scale.shr);
        sum -= sumOut;
        sumOut -= at(x - radius);
        sumIn += at(x + radius + 1);
        sum += sumIn;
        // The pixel that becomes the centre must change sides only after both sums have been used,
        // or it would be weighted wrongly in the next step.
        const int next = at(x + 1);
        sumOut += next;
        sumIn -= next;
    }
}

}  // namespace

// Calls fn on disjoint bands covering begin to end and returns when all are done, so captured
// references stay valid. Bands may run at the same time: fn must write only to its own rows and
// must not read what another band writes.
void BeautyEngineParallelRows(int begin, int end, long cells, const std::function<void(int, int)>& fn) {
    const int rows = end - begin;
    if (rows <= 0) return;
    // hardware_concurrency may return 0 when the count is unknown.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // At most four bands, and one per 8192 cells, so anything below 16384 cells runs on the
    // calling thread without the cost of starting others.
    const int parts = static_cast<int>(std::min<long>({4L, static_cast<long>(cores), rows, std::max(1L, cells / 8192)}));
    if (parts <= 1) {
        fn(begin, end);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);
    const int step = (rows + parts - 1) / parts;
    for (int k = 1; k < parts; ++k) {
        // The step is rounded up, so the last bands can be short or empty. Five rows in four bands
        // give a step of 2: rows 0-1, 2-3 and 4, and the fourth band is skipped. The caller's
        // thread takes the first band itself.
        const int a = begin + k * step, b = std::min(end, a + step);
        if (a < b) threads.emplace_back(fn, a, b);
    }
    fn(begin, std::min(end, begin + step));
    for (auto& t : threads) t.join();
}

void BeautyEngineBlendNormal(int* v0, int* v1, int* v2, int t0, int t1, int t2, int opacity) {
    *v0 = mix(*v0, t0, opacity);
    *v1 = mix(*v1, t1, opacity);
    *v2 = mix(*v2, t2, opacity);
}

void BeautyEngineBlendScreen(int* v0, int* v1, int* v2, int t0, int t1, int t2, int opacity) {
    // Targets from the values on entry; each slot is read again just before it is mixed.
    const int s0 = screenOf(*v0, t0), s1 = screenOf(*v1, t1), s2 = screenOf(*v2, t2);
    *v0 = mix(*v0, s0, opacity);
    *v1 = mix(*v1, s1, opacity);
    *v2 = mix(*v2, s2, opacity);
}

void BeautyEngineBlendSoftLight(int* v0, int* v1, int* v2, int t0, int t1, int t2, int opacity) {
    // The three targets are computed before anything is written, so a pointer passed twice still
    // yields targets from the entry values, though its second mix starts from the first result.
    const int s0 = softLightOf(*v0, t0), s1 = softLightOf(*v1, t1), s2 = softLightOf(*v2, t2);
    *v0 = mix(*v0, s0, opacity);
    *v1 = mix(*v1, s1, opacity);
    *v2 = mix(*v2, s2, opacity);
}

// Edge-preserving smoothing, split into a horizontal and a vertical pass over a padded copy. The
// source is read completely before the destination is written, so the two may be the same image.
// Both halves must stay below 256, the size of the weight tables, and neither sigma may be 0.
int BeautyEngineBilateralFilter(const std::uint8_t* source, std::uint8_t* destination, int width, int height,
                                int bytesPerRow, int bytesPerPixel, int verticalHalf, int horizontalHalf,
                                double spatialSigma, double rangeSigma, const BeautyEnginePoint corners[2], int) {
    const int k = std::max(verticalHalf, horizontalHalf);
    const int bpp = bytesPerPixel;
    const int pw = width + 2 * k, ph = height + 2 * k;
    const std::size_t prow = static_cast<std::size_t>(pw) * bpp;
    // Padded copy with a white border (alpha included).
    std::vector<std::uint8_t> padded(prow * ph, 255);
    for (int y = 0; y < height; ++y)
        std::memcpy(&padded[(y + k) * prow + static_cast<std::size_t>(k) * bpp], source + std::size_t(y) * bytesPerRow,
                    static_cast<std::size_t>(width) * bpp);
    std::vector<std::uint8_t> out(padded);
    // Rows the horizontal pass leaves alone hold the padded source.
    std::vector<std::uint8_t> work(padded);

    double spatial[256], range[256];
    for (int i = 0; i < 256; ++i) {
        spatial[i] = std::exp(-0.5 * (i / spatialSigma) * (i / spatialSigma));
        // A neighbour counts less the more its value differs from the centre, which is what
        // preserves edges: with a sigma of 20, a difference of 40 weighs about 0.14.
        range[i] = std::exp(-0.5 * (i / rangeSigma) * (i / rangeSigma));
    }
    // The corners are in padded coordinates, where the picture starts at k. With width 100 and
    // halves of 5, corners at x 0 and 110 give columns 5 to 104, exactly the picture. Anything
    // outside the range keeps its source value.
    const int colStart = std::clamp(corners[0].x + horizontalHalf, 0, pw);
    const int colEnd = std::clamp(corners[1].x - horizontalHalf, 0, pw);
    const int rowStart = std::clamp(corners[0].y + verticalHalf, 0, ph);
    const int rowEnd = std::clamp(corners[1].y - verticalHalf, 0, ph);
    const int channels = std::min(bpp, 3);

    if (colStart < colEnd && rowStart < rowEnd) {
        const int h = horizontalHalf, v = verticalHalf;
        // Estimates the number of samples read, not pixels, so that a wide window on a small area
        // still earns several threads.
        const long cells = long(rowEnd - rowStart) * (colEnd - colStart) * 2 * std::max(h, v);
        BeautyEngineParallelRows(rowStart, rowEnd, cells, [&](int rowA, int rowB) {
        for (int y = rowA; y < rowB; ++y) {
            const std::uint8_t* row = &padded[y * prow];
            for (int x = colStart; x < colEnd; ++x) {
                for (int c = 0; c < channels; ++c) {
                    const int centre = row[x * bpp + c];
                    double sum = 0, weights = 0;
                    // The window takes h pixels to the left but only h - 1 to the right. From a
                    // half of 1 upward the centre itself has weight 1, so weights is positive; a
                    // half of 0 has no samples and writes 0.
                    for (int t = -h; t < h; ++t) {
                        const int xx = x + t;
                        if (xx < 0 || xx >= pw) continue;
                        const int value = row[xx * bpp + c];
                        const double w = spatial[std::abs(t)] * range[std::abs(value - centre)];
                        sum += w * value;
                        weights += w;
                    }
                    work[y * prow + x * bpp + c] = static_cast<std::uint8_t>(weights > 0 ? int(sum / weights) : 0);
                }
            }
        }
        });
        // The vertical pass reads rows of the horizontal one above and below its own.
        BeautyEngineParallelRows(rowStart, rowEnd, cells, [&](int rowA, int rowB) {
        for (int y = rowA; y < rowB; ++y) {
            for (int x = colStart; x < colEnd; ++x) {
                for (int c = 0; c < channels; ++c) {
                    // The centre value comes from the horizontal result, so that pass has to be
                    // finished for all rows; the join inside the first BeautyEngineParallelRows
                    // call ensures it.
                    const int centre = work[y * prow + x * bpp + c];
                    double sum = 0, weights = 0;
                    for (int t = -v; t < v; ++t) {
                        const int yy = y + t;
                        if (yy < 0 || yy >= ph) continue;
                        const int value = work[yy * prow + x * bpp + c];
                        const double w = spatial[std::abs(t)] * range[std::abs(value - centre)];
                        sum += w * value;
                        weights += w;
                    }
                    // The result goes to out because neighbouring rows, possibly in another band,
                    // still need the values in work.
                    out[y * prow + x * bpp + c] = static_cast<std::uint8_t>(weights > 0 ? int(sum / weights) : 0);
                }
            }
        }
        });
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(destination + std::size_t(y) * bytesPerRow, &out[(y + k) * prow + std::size_t(k) * bpp],
                    static_cast<std::size_t>(width) * bpp);
    return 1;
}

// The horizontal pass goes from source to destination and the vertical one then runs in place on
// the destination, so their order is fixed. A fourth channel is not written; a caller that needs
// alpha must supply it. With a radius of 0 or less the destination is left untouched.
void BeautyEngineStackBlur(std::uint8_t* destination, const std::uint8_t* source, int width, int height, int,
                           int bytesPerRow, int radius) {
    if (radius <= 0 || width <= 0 || height <= 0) return;
    // Keeps the multiplier and shift within the range in which the result still fits a byte.
    radius = std::min(radius, 254);
    const int bpp = bytesPerRow / width;
    const int channels = std::min(bpp, 3);
    const StackBlurScale scale = stackBlurScale(radius);
    std::vector<int> line;
    for (int y = 0; y < height; ++y)
        for (int c = 0; c < channels; ++c)
            stackBlurLine(source + std::size_t(y) * bytesPerRow + c, bpp, destination + std::size_t(y) * bytesPerRow + c,
                          bpp, width, radius, scale, line);
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < channels; ++c) {
            std::uint8_t* column = destination + std::size_t(x) * bpp + c;
            stackBlurLine(column, bytesPerRow, column, bytesPerRow, height, radius, scale, line);
        }
}

void BeautyEngineBoxFilter(std::uint8_t* destination, const std::uint8_t* source, int width, int height,
                           int destinationBytesPerRow, int sourceBytesPerRow, int size) {
    if (width <= 0 || height <= 0) return;
    // The window spans size + 1 pixels, with the extra one after the centre for odd sizes: size 3
    // takes one before and two after, size 4 takes two on each side.
    const int before = size / 2, after = (size + 1) / 2;
    // Holds the complete horizontal result before the destination is written, so filtering a plane
    // onto itself works.
    std::vector<std::uint8_t> temp(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = source + std::size_t(y) * sourceBytesPerRow;
        for (int x = 0; x < width; ++x) {
            const int a = std::max(0, x - before), b = std::min(width - 1, x + after);
            int sum = 0;
            for (int i = a; i <= b; ++i) sum += row[i];
            const int count = b - a + 1;
            // Divides by the number of pixels really summed, so edges do not darken from a cut-off
            // window. The reciprocal is rounded down: three pixels of 255 give 254, while counts
            // that are powers of two are exact.
            temp[std::size_t(y) * width + x] = static_cast<std::uint8_t>((sum * (65536 / count)) >> 16);
        }
    }
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            const int a = std::max(0, y - before), b = std::min(height - 1, y + after);
            int sum = 0;
            for (int i = a; i <= b; ++i) sum += temp[std::size_t(i) * width + x];
            const int count = b - a + 1;
            destination[std::size_t(y) * destinationBytesPerRow + x] =
                static_cast<std::uint8_t>((sum * (65536 / count)) >> 16);
        }
    }
}

// Evaluates the bell on a 16 by 16 grid and stretches that over the mask, which avoids an
// exponential per pixel. Centre and radii are in grid units, where the mask runs from -1 to 1.
// Only the first byte of each mask pixel is written.
void BeautyEngineGaussianMask(const BeautyEngineImageView& mask, float radiusY, float radiusX, float centreY,
                              float centreX) {
    static const float kPositions[16] = {-1,  -0.875f, -0.75f, -0.625f, -0.5f, -0.375f, -0.25f, -0.125f,
                                         0,   0.125f,  0.25f,  0.375f,  0.5f,  0.625f,  0.75f,  1.0f};
    const int W = mask.width, H = mask.height;
    if (W <= 0 || H <= 0) return;
    int grid[16][16] = {};
    // With a radius of 0 or less the grid stays zero and the whole mask is written as 0.
    if (radiusX > 0 && radiusY > 0) {
        float g[16][16];
        float largest = 0;
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i) {
                const double dy = kPositions[j] - centreY, dx = kPositions[i] - centreX;
                g[j][i] = static_cast<float>(
                    std::exp(-(dy * dy / (2.0 * radiusY * radiusY) + dx * dx / (2.0 * radiusX * radiusX))));
                largest = std::max(largest, g[j][i]);
            }
        // Scales the highest grid value to 255 wherever the centre lies. The test avoids dividing
        // by 0 when every exponential has underflowed.
        if (largest > 0)
            for (int j = 0; j < 16; ++j)
                for (int i = 0; i < 16; ++i) grid[j][i] = static_cast<int>(255 * g[j][i] / largest);
    }
    // 61440 is 15 * 4096, the 15 gaps between grid points with 12 fraction bits. For W = 100 the
    // step is 614, so column 99 lands at 60786: cell 14, fraction 3442.
    const int sx = 61440 / W, sy = 61440 / H;
    for (int row = 0; row < H; ++row) {
        const int fy = row * sy;
        const int gy = std::min(fy >> 12, 15), gy1 = std::min(gy + 1, 15);
        const std::int64_t w = fy & 4095;
        std::uint8_t* out = mask.pixels + std::size_t(row) * mask.bytesPerRow;
        for (int col = 0; col < W; ++col) {
            const int fx = col * sx;
            const int gx = std::min(fx >> 12, 15), gx1 = std::min(gx + 1, 15);
            const std::int64_t u = fx & 4095;
            // The four weights add up to 4096 * 4096, hence the shift by 24. With values up to 255
            // the sum exceeds 32 bits, so the 64-bit types are needed.
            const std::int64_t value = ((4096 - w) * ((4096 - u) * grid[gy][gx] + u * grid[gy][gx1]) +
                                        w * ((4096 - u) * grid[gy1][gx] + u * grid[gy1][gx1])) >>
                                       24;
            out[std::size_t(col) * mask.bytesPerPixel] = static_cast<std::uint8_t>(value);
        }
    }
}

namespace {

struct Yuv {
    int y, u, v;
};

// Expects red, green, blue byte order, as the luma weights 0.299, 0.587 and 0.114 show. Gray gives
// u and v of 128; pure red gives y 76, u 85 and v 255.
Yuv skinYuv(const std::uint8_t* p) {
    int y = (19595 * p[0] + 38470 * p[1] + 7471 * p[2]) >> 16;
    if (y > 255) y = 255;
    const int u = clampByte(128 + (((p[2] - y) * 36962) >> 16));
    const int v = clampByte(128 + (((p[0] - y) * 46727) >> 16));
    return {y, u, v};
}

}  // namespace

// Learns a colour range from the sample rectangle and marks matching pixels across the picture.
// Only matches are written, as 255, so the caller must clear the mask first; its rows are width
// bytes long with no padding.
void BeautyEngineSkinMask(const std::uint8_t* source, std::uint8_t* mask, int width, int height, int bytesPerRow,
                          int sampleX, int sampleY, int sampleWidth, int sampleHeight) {
    if (width <= 0 || height <= 0) return;
    const int bpp = bytesPerRow / width;
    // Clips the sample to the picture. A rectangle lying wholly outside leaves the loops nothing
    // to read and count at 0.
    const int rowEnd = std::min(std::max(sampleY + sampleHeight, 0), height);
    const int colEnd = std::min(std::max(sampleX + sampleWidth, 0), width);
    const int rowStart = std::max(sampleY, 0), colStart = std::max(sampleX, 0);
    double sum[3] = {}, sumSq[3] = {};
    std::size_t count = 0;
    for (int y = rowStart; y < rowEnd; ++y)
        for (int x = colStart; x < colEnd; ++x) {
            const Yuv c = skinYuv(source + std::size_t(y) * bytesPerRow + std::size_t(x) * bpp);
            const int values[3] = {c.y, c.u, c.v};
            for (int i = 0; i < 3; ++i) {
                sum[i] += values[i];
                sumSq[i] += double(values[i]) * values[i];
            }
            ++count;
        }
    if (count == 0) return;  // an empty sample makes every band empty
    double low[3], high[3];
    for (int i = 0; i < 3; ++i) {
        const double mean = sum[i] / count;
        // Rounding can push the variance of a flat sample just below 0, which would make the
        // square root NaN.
        const double sd = std::sqrt(std::max(0.0, sumSq[i] / count - mean * mean));
        // The band is two standard deviations each way: mean 150 with deviation 10 accepts values
        // from 131 to 169. Both ends are excluded, so a deviation of exactly 0 accepts nothing.
        low[i] = mean - 2 * sd;
        high[i] = mean + 2 * sd;
    }
    BeautyEngineParallelRows(0, height, long(width) * height, [&](int rowA, int rowB) {
        for (int y = rowA; y < rowB; ++y)
            for (int x = 0; x < width; ++x) {
                const Yuv c = skinYuv(source + std::size_t(y) * bytesPerRow + std::size_t(x) * bpp);
                if (low[0] < c.y && c.y < high[0] && low[1] < c.u && c.u < high[1] && low[2] < c.v && c.v < high[2])
                    mask[std::size_t(y) * width + x] = 255;
            }
    });
}

// Stores each pixel's difference from its 3 by 3 weighted average, centred on 128. The outermost
// rows and columns are not written because they lack neighbours. Source and destination must be
// separate buffers, since rows already written would be read again by their neighbours.
void BeautyEngineHighPass(const BeautyEngineImageView& source, const BeautyEngineImageView& destination, int width,
                          int height, int bytesPerRow) {
    const int bpp = source.bytesPerPixel;
    const int channels = std::min(bpp, 3);
    BeautyEngineParallelRows(1, height - 1, long(width) * height, [&](int rowA, int rowB) {
    for (int y = rowA; y < rowB; ++y)
        for (int x = 1; x < width - 1; ++x)
            for (int c = 0; c < channels; ++c) {
                auto at = [&](int dx, int dy) {
                    return int(source.pixels[std::size_t(y + dy) * bytesPerRow + std::size_t(x + dx) * bpp + c]);
                };
                // The weights add up to 0, so a flat area gives exactly 128. A pixel 20 brighter
                // than flat surroundings gives 240 / 16 = 15 more, that is 143.
                const int s = 12 * at(0, 0) - 2 * (at(-1, 0) + at(1, 0) + at(0, -1) + at(0, 1)) -
                              (at(-1, -1) + at(1, -1) + at(-1, 1) + at(1, 1));
                const float out = 128.0f + static_cast<float>(s) * 0.0625f;
                destination.pixels[std::size_t(y) * bytesPerRow + std::size_t(x) * bpp + c] =
                    static_cast<std::uint8_t>(out > 255 ? 255 : (out < 0 ? 0 : static_cast<int>(out)));
            }
    });
}

void BeautyEngineResizeGray(const std::uint8_t* source, int sourceWidth, int sourceHeight, int sourceBytesPerRow,
                            std::uint8_t* destination, int destinationWidth, int destinationHeight,
                            int destinationBytesPerRow) {
    if (destinationWidth <= 0 || destinationHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return;
    // Source step per output pixel with 12 fraction bits, spreading sourceWidth - 1 over the
    // output width: 3 pixels onto 4 gives 2048, so positions 0, 0.5, 1 and 1.5. The product must
    // fit an int, which limits the source to 524287 pixels a side.
    const int ex = (sourceWidth * 4096 - 4096) / destinationWidth;
    const int ey = (sourceHeight * 4096 - 4096) / destinationHeight;
    for (int row = 0; row < destinationHeight; ++row) {
        const int fy = row * ey;
        const int gy = std::min(fy >> 12, sourceHeight - 1), gy1 = std::min(gy + 1, sourceHeight - 1);
        const std::int64_t w = fy & 4095;
        for (int col = 0; col < destinationWidth; ++col) {
            const int fx = col * ex;
            const int gx = std::min(fx >> 12, sourceWidth - 1), gx1 = std::min(gx + 1, sourceWidth - 1);
            const std::int64_t u = fx & 4095;
            auto g = [&](int yy, int xx) { return std::int64_t(source[std::size_t(yy) * sourceBytesPerRow + xx]); };
            const std::int64_t value =
                ((4096 - w) * ((4096 - u) * g(gy, gx) + u * g(gy, gx1)) + w * ((4096 - u) * g(gy1, gx) + u * g(gy1, gx1))) >>
                24;
            destination[std::size_t(row) * destinationBytesPerRow + col] = static_cast<std::uint8_t>(value);
        }
    }
}

// Unsharp masking: work supplies the blur and receives the result, while image stays unchanged
// until the caller copies back. An empty rectangle returns before the blur is made, so a later
// call can reuse one only after a call with a non-empty rectangle.
void BeautyEngineSharpenRect(const BeautyEngineImageView& image, const BeautyEngineImageView& work, int x0, int y0,
                             int x1, int y1, float blurRadius, float amount, int threshold, int reuseBlur) {
    if (x0 >= x1 || y0 >= y1) return;
    // The blur covers the whole image, not just the rectangle, so other rectangles can share it.
    // Where an earlier call has sharpened, work no longer holds blur, so rectangles sharing one
    // should not overlap.
    if (!reuseBlur)
        BeautyEngineStackBlur(work.pixels, image.pixels, image.width, image.height, 0, image.bytesPerRow,
                              static_cast<int>(blurRadius));
    const int bpp = image.bytesPerPixel;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* in = image.pixels + std::size_t(y) * image.bytesPerRow + std::size_t(x) * bpp;
            std::uint8_t* out = work.pixels + std::size_t(y) * work.bytesPerRow + std::size_t(x) * work.bytesPerPixel;
            for (int c = 0; c < std::min(bpp, 3); ++c) {
                // Both values must be read before out[c] is replaced, because the blur sits in the
                // very byte that takes the result. Value 120 over blur 100 with amount 0.25
                // becomes 125.
                const int value = in[c], blurred = out[c];
                out[c] = std::abs(value - blurred) >= threshold
                             ? static_cast<std::uint8_t>(std::clamp(
                                   static_cast<int>(value + static_cast<float>(value - blurred) * amount), 0, 255))
                             : static_cast<std::uint8_t>(value);
            }
            // The blur leaves the fourth byte of work alone, so alpha has to come from the image
            // or the copy back would bring a wrong one.
            if (bpp >= 4) out[3] = in[3];
        }
}

// The end coordinates are exclusive and nothing is clipped, so the rectangle must lie inside both
// images. They must share a pixel size and not overlap in memory.
void BeautyEngineCopyRect(const BeautyEngineImageView& from, const BeautyEngineImageView& to, int x0, int y0, int x1,
                          int y1) {
    if (x0 >= x1 || y0 >= y1) return;
    const int bpp = from.bytesPerPixel;
    for (int y = y0; y < y1; ++y)
        std::memcpy(to.pixels + std::size_t(y) * to.bytesPerRow + std::size_t(x0) * bpp,
                    from.pixels + std::size_t(y) * from.bytesPerRow + std::size_t(x0) * bpp,
                    std::size_t(x1 - x0) * bpp);
}

void BeautyEngineBezierPoints(void* points, int stride, const int xs[3], const int ys[3], int count, int) {
    auto casteljau = [](const int values[3], float t) {
        int level[3] = {values[0], values[1], values[2]};
        for (int n = 2; n >= 1; --n)
            for (int j = 0; j < n; ++j)
                level[j] = static_cast<int>(t * static_cast<float>(level[j + 1]) + (1 - t) * static_cast<float>(level[j]));
        return level[0];
    };
    auto* out = static_cast<std::uint8_t*>(points);
    for (int i = 0; i < count; ++i) {
        // The first and last points fall exactly on the outer control points; a single point takes
        // the first, avoiding a division by 0.
        const float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
        const int xy[2] = {casteljau(xs, t), casteljau(ys, t)};
        // Each record must begin with two ints, x then y; stride allows further fields, which stay
        // untouched.
        std::memcpy(out + std::size_t(i) * stride, xy, sizeof xy);
    }
}

// Degrees from the first point to the second. With rows growing downward a positive angle means
// the second point is lower: (0,0) to (10,10) gives 45. Identical points give 0.
double BeautyEngineVectorAngle(int x1, int y1, int x2, int y2) {
    return std::atan2(static_cast<double>(y2 - y1), static_cast<double>(x2 - x1)) * 180.0 / 3.141592653589793;
}
