// Skin smoothing and skin whitening, and the whitening curves they are tuned with.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "beauty/engine/BeautyEnginePixels.h"
#include "beauty/engine/BeautyEngineState.h"

namespace {

// Offers two effects with the effect table's signature, both driven by level 1, where 0 only
// copies the picture. Smoothing cuts a soft face mask down to skin-coloured pixels, blends a
// bilaterally filtered copy in through it, then lays a high-pass layer over the result. Whitening
// turns the strength into two 256-entry lookup tables mixed from fixed curves, and uses a face
// mask to choose between them pixel by pixel. The curves are built once and only read afterwards;
// masks and work images belong to a single call.
struct CurvePoint {
    int entry;
    int value;
};

// Straight lines between the listed entries of a curve.
std::array<int, 256> curveThrough(std::initializer_list<CurvePoint> points) {
    // Entries outside the listed range stay 0. Neighbouring segments share an end point, which is
    // written twice with the same value. Between {8, 7} and {16, 14}, entry 12 gets 7 +
    // lround(3.5) = 11.
    std::array<int, 256> curve{};
    const CurvePoint* p = points.begin();
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        const CurvePoint a = p[k], b = p[k + 1];
        for (int i = a.entry; i <= b.entry; ++i) {
            const int span = b.entry - a.entry;
            curve[i] = span == 0 ? a.value
                                 : a.value + static_cast<int>(std::lround(double(b.value - a.value) * (i - a.entry) / span));
        }
    }
    return curve;
}

// Entries 16 to 248 in steps of 8, closed by 255 so that the last segment reaches the end of the
// table.
constexpr int kEveryEighth[31] = {16,  24,  32,  40,  48,  56,  64,  72,  80,  88,  96,  104, 112, 120, 128, 136,
                                  144, 152, 160, 168, 176, 184, 192, 200, 208, 216, 224, 232, 240, 248, 255};

// Entries 0 to 7 are forced to 0, entry 8 stays 8, and the listed values take over from entry 9.
// The entries must rise strictly, because the interpolation divides by their distance without a
// check for zero.
std::array<int, 256> brighteningCurve(int entry9, const int (&values)[31]) {
    std::vector<CurvePoint> points = {{0, 0}, {7, 0}, {8, 8}, {9, entry9}};
    for (int k = 0; k < 31; ++k) points.push_back({kEveryEighth[k], values[k]});
    std::array<int, 256> curve{};
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        const CurvePoint a = points[k], b = points[k + 1];
        for (int i = a.entry; i <= b.entry; ++i)
            curve[i] = a.value + static_cast<int>(std::lround(double(b.value - a.value) * (i - a.entry) / (b.entry - a.entry)));
    }
    return curve;
}

// Curve 0 is the identity, curves 1 to 3 brighten more and more from entry 9 upward, and curve 4
// slightly lowers the values between its two ends (128 becomes 122).
struct WhiteningCurves {
    std::array<int, 256> c[5];
    WhiteningCurves() {
        for (int i = 0; i < 256; ++i) c[0][i] = i;
        c[1] = brighteningCurve(9, {19,  31,  42,  54,  65,  76,  87,  97,  107, 117, 126, 136, 144, 153, 162, 170,
                                    177, 185, 192, 199, 206, 212, 219, 224, 230, 235, 240, 245, 249, 254, 255});
        c[2] = brighteningCurve(11, {26,  42,  57,  72,  87,  101, 114, 127, 139, 150, 161, 171, 181, 190, 199, 207,
                                     214, 221, 227, 232, 237, 242, 245, 248, 251, 253, 254, 255, 255, 255, 255});
        c[3] = brighteningCurve(15, {30,  48,  64,  80,  95,  109, 122, 135, 147, 158, 169, 179, 188, 197, 205, 213,
                                     219, 226, 231, 236, 240, 244, 247, 250, 252, 253, 254, 255, 255, 255, 255});
        c[4] = curveThrough({{0, 0},     {1, 0},     {2, 1},     {3, 2},     {4, 3},     {5, 4},     {6, 5},
                             {7, 6},     {8, 7},     {16, 14},   {24, 22},   {32, 29},   {40, 37},   {48, 44},
                             {56, 52},   {64, 60},   {72, 67},   {80, 75},   {88, 83},   {96, 91},   {104, 99},
                             {112, 107}, {120, 115}, {128, 122}, {136, 131}, {144, 139}, {152, 147}, {160, 155},
                             {168, 163}, {176, 171}, {184, 179}, {192, 188}, {200, 196}, {208, 204}, {216, 213},
                             {224, 221}, {232, 230}, {240, 238}, {248, 247}, {255, 255}});
    }
};

// Built on the first call and constant from then on, so pointers into it stay valid for the life
// of the process.
const WhiteningCurves& curves() {
    static const WhiteningCurves table;
    return table;
}

// Drops the fraction instead of rounding: 180.5 becomes 180.
int clampCurve(double v) { return v > 255 ? 255 : (v < 0 ? 0 : static_cast<int>(v)); }

// An in-place call has nothing to copy, and memcpy must not be given overlapping buffers. Both
// images are taken to have the same row length.
void copyImage(std::uint8_t* destination, const std::uint8_t* source, int height, int bytesPerRow) {
    if (destination != source) std::memcpy(destination, source, std::size_t(height) * bytesPerRow);
}

}  // namespace

// An index outside 0 to 4 gives the nearest curve.
const int* BeautyEngineWhiteningCurve(int index) { return curves().c[std::clamp(index, 0, 4)].data(); }

BEAUTY_ENGINE_EFFECT(BeautyEngineSmoothSkin) {
    const _tagCOEFFECTRect* const g = BeautyEngineGeometryOrZero(geometry);
    (void)destinationBytesPerRow, (void)param3, (void)param4, (void)param5, (void)param6, (void)capacity;
    (void)touchCount, (void)touches;
    const int W = width, H = height;
    const int bpr = sourceBytesPerRow;
    // Whole-number division ignores row padding as long as it is shorter than W bytes: 408 bytes
    // for 100 pixels still give 4. W must not be 0.
    const int bpp = bpr / W;
    const int strength = level1;
    if (strength == 0) {
        copyImage(destination, source, H, bpr);
        return 0;
    }
    const int k = level2 == 1 ? 13 : 5;
    const _tagCOEFFECTRect& face = g[0];
    const int x = std::clamp(face.x, 0, W), y = std::clamp(face.y, 0, H);
    int w = std::clamp(face.width, 0, W), h = std::clamp(face.height, 0, H);
    // An empty face rectangle, as read when no geometry is passed, is widened to the size of the
    // whole image.
    if (w == 0 || h == 0) {
        w = W;
        h = H;
    }
    copyImage(destination, source, H, bpr);

    const std::size_t pixels = std::size_t(W) * H;
    std::vector<std::uint8_t> faceMask(pixels, 0), skinMask(pixels, 0);
    // The mask counts in units where the image spans -1 to 1, so a half-height of h / 2 becomes h
    // / H. With H = 400, y = 100 and h = 200, the radius is 0.5 and the centre 0.
    BeautyEngineGaussianMask({1, W, H, W, faceMask.data()}, static_cast<float>(h) / static_cast<float>(H),
                             static_cast<float>(w) / static_cast<float>(W),
                             static_cast<float>(2 * (y + h / 2)) / static_cast<float>(H) - 1,
                             static_cast<float>(2 * (x + w / 2)) / static_cast<float>(W) - 1);
    // The skin colour is sampled from the middle half of the face rectangle, away from its
    // borders.
    BeautyEngineSkinMask(source, skinMask.data(), W, H, bpr, x + w / 4, y + h / 4, w / 2, h / 2);
    std::vector<std::uint8_t> skin(std::size_t(bpr) * H, 0);
    for (std::size_t i = 0; i < pixels; ++i) {
        // Only pixels marked 255 by the skin mask keep their face weight. The others get weight 0
        // and stay black in the skin picture that feeds the high-pass.
        if (skinMask[i] != 255) faceMask[i] = 0;
        if (faceMask[i] != 0) {
            const std::size_t row = i / W, col = i % W;
            std::memcpy(&skin[row * bpr + col * bpp], source + row * bpr + col * bpp, std::min(bpp, 3));
        }
    }
    // The filtered region is a little larger than the face: x = 100 and w = 200 give 90 to 320,
    // clamped to the image.
    const BeautyEnginePoint corners[2] = {
        {static_cast<int>(std::clamp(0.9 * x, 0.0, double(W))), static_cast<int>(std::clamp(0.9 * y, 0.0, double(H)))},
        {static_cast<int>(std::clamp(x + 1.1 * w, 0.0, double(W))), static_cast<int>(std::clamp(y + 1.1 * h, 0.0, double(H)))}};
    std::vector<std::uint8_t> smoothed(std::size_t(bpr) * H);
    BeautyEngineBilateralFilter(source, smoothed.data(), W, H, bpr, bpp, k, k, 20.0, 20.0, corners, 2);

    // The factor is 1/150, so strength 75 halves the mask: a weight of 200 becomes opacity 100.
    const double factor = static_cast<double>(static_cast<float>(strength)) * 0.006666666666666667;
    std::vector<std::uint8_t> detail(std::size_t(bpr) * H, 0);
    BeautyEngineHighPass({bpp, W, H, bpr, skin.data()}, {bpp, W, H, bpr, detail.data()}, W, H, bpr);
    // Each pixel uses only its own position in the finished buffers, so splitting the rows does
    // not change the result.
    BeautyEngineParallelRows(0, H, long(W) * H, [&](int rowA, int rowB) {
    for (std::size_t i = std::size_t(rowA) * W; i < std::size_t(rowB) * W; ++i) {
        const std::size_t offset = (i / W) * bpr + (i % W) * bpp;
        std::uint8_t* d = destination + offset;
        int v0 = d[0], v1 = d[1], v2 = d[2];
        const int opacity = static_cast<int>(factor * faceMask[i]) & 255;
        if (opacity != 0) {
            const std::uint8_t* g = &smoothed[offset];
            BeautyEngineBlendNormal(&v0, &v1, &v2, g[0], g[1], g[2], opacity);
        }
        const std::uint8_t* t = &detail[offset];
        // Soft light works on the already smoothed values, so it must follow the normal blend.
        // Opacity 10 of 256 brings back only a trace of the detail.
        if (t[0] != 0) BeautyEngineBlendSoftLight(&v0, &v1, &v2, t[0], t[1], t[2], 10);
        d[0] = static_cast<std::uint8_t>(v0);
        d[1] = static_cast<std::uint8_t>(v1);
        d[2] = static_cast<std::uint8_t>(v2);
    }
    });
    return 0;
}

BEAUTY_ENGINE_EFFECT(BeautyEngineWhitenSkin) {
    const _tagCOEFFECTRect* const g = BeautyEngineGeometryOrZero(geometry);
    (void)destinationBytesPerRow, (void)level2, (void)param3, (void)param4, (void)param5, (void)param6;
    (void)capacity, (void)touchCount, (void)touches;
    const int W = width, H = height;
    const int bpr = sourceBytesPerRow;
    const int bpp = bpr / W;
    const int strength = level1;
    if (strength == 0) {
        copyImage(destination, source, H, bpr);
        return 0;
    }
    const WhiteningCurves& c = curves();
    int main[256], fixed[256];
    const float f = static_cast<float>(strength);
    for (int v = 0; v < 256; ++v) {
        // Strength 0 to 30 moves from curve 0 to 1, 30 to 90 from curve 1 to 2, and 90 to 100 from
        // curve 2 to 3. For strength 60 and entry 128: 162 + 0.5 * (199 - 162) = 180.5, stored as
        // 180.
        double m;
        if (strength <= 30) m = c.c[0][v] + f * (1.0 / 30) * (c.c[1][v] - c.c[0][v]);
        else if (strength <= 90) m = c.c[1][v] + (f - 30) * (1.0 / 60) * (c.c[2][v] - c.c[1][v]);
        else m = c.c[2][v] + (f - 90) * 0.1 * (c.c[3][v] - c.c[2][v]);
        main[v] = clampCurve(m);
        // One third of the way from curve 1 to 2, which is where the main table stands at strength
        // 50; entry 128 gives 174.
        fixed[v] = clampCurve(c.c[1][v] + static_cast<double>(static_cast<float>(c.c[2][v] - c.c[1][v])) * 0.3333333);
    }
    const _tagCOEFFECTRect& face = g[0];
    std::vector<std::uint8_t> mask(std::size_t(W) * H, 0);
    // The radii are two thirds of the face size, so the full effect gathers towards the middle of
    // the face.
    BeautyEngineGaussianMask({1, W, H, W, mask.data()},
                             static_cast<float>((static_cast<float>(face.height) / H) * 0.6666666666666666),
                             static_cast<float>((static_cast<float>(face.width) / W) * 0.6666666666666666),
                             static_cast<float>(2 * (face.y + face.height / 2)) / H - 1,
                             static_cast<float>(2 * (face.x + face.width / 2)) / W - 1);
    const int* c4 = c.c[4].data();
    BeautyEngineParallelRows(0, H, long(W) * H, [&](int rowA, int rowB) {
    for (int row = rowA; row < rowB; ++row) {
        const std::uint8_t* in = source + std::size_t(row) * bpr;
        std::uint8_t* out = destination + std::size_t(row) * bpr;
        const std::uint8_t* m = &mask[std::size_t(row) * W];
        for (int col = 0; col < W; ++col) {
            const std::uint8_t* p = in + std::size_t(col) * bpp;
            const int a0 = main[p[0]], a1 = main[p[1]], a2 = main[p[2]];
            int b0 = a0, b1 = a1, b2 = a2;
            // From strength 51 on, pixels outside the face stay at the level of strength 50, and
            // the mask leads over to the stronger table inside it. Below that, both sides of the
            // blend are equal.
            if (strength >= 51) b0 = fixed[p[0]], b1 = fixed[p[1]], b2 = fixed[p[2]];
            BeautyEngineBlendNormal(&b0, &b1, &b2, a0, a1, a2, m[col]);
            std::uint8_t* d = out + std::size_t(col) * bpp;
            // Byte 0 alone also passes through curve 4, after the blend, which lowers it slightly
            // against the other two.
            d[0] = static_cast<std::uint8_t>(c4[std::clamp(b0, 0, 255)]);
            d[1] = static_cast<std::uint8_t>(std::clamp(b1, 0, 255));
            d[2] = static_cast<std::uint8_t>(std::clamp(b2, 0, 255));
        }
    }
    });
    return 0;
}
