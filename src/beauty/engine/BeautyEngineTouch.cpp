// The touch effects: slim, enlarge and nose warps on the live warp state, and the blemish and
// dark-circle brushes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "beauty/engine/BeautyEnginePixels.h"
#include "beauty/engine/BeautyEngineState.h"
#include "beauty/engine/BeautyEngineWarp.h"

namespace {

// Brush profiles along row 30 from column 30 outward (distance 0.5, 1.5, ... from the centre).
constexpr int kBlemishProfile[30] = {224, 222, 218, 210, 199, 185, 169, 152, 135, 117, 101, 85, 71, 63, 53,
                                     46,  40,  36,  31,  26,  23,  20,  17,  14,  11,  9,   7,  6,  4,  3};
constexpr int kDarkCircleProfile[30] = {217, 209, 193, 173, 153, 136, 123, 111, 102, 99, 90, 86, 80, 75, 69,
                                        65,  57,  53,  46,  39,  33,  26,  21,  16,  12, 9,  5,  4,  2,  1};

using Brush = std::array<std::uint8_t, 60 * 60>;

// A 60 x 60 brush: each cell takes the profile at its distance from (29.5, 29.5), interpolated
// between the listed distances; beyond the last one it falls to 0.
Brush brushFromProfile(const int (&profile)[30]) {
    // The centre lies between four cells, so the nearest ones are 0.707 away: position 0.207 in
    // the blemish profile gives 223.6, stored as 224. The corners lie beyond the profile and
    // become 0.
    Brush brush{};
    for (int row = 0; row < 60; ++row)
        for (int col = 0; col < 60; ++col) {
            const double d = std::hypot(col - 29.5, row - 29.5);
            const double position = d - 0.5;  // 0 at the first listed value
            double value;
            if (position <= 0) value = profile[0];
            else if (position >= 29) value = position >= 30 ? 0 : profile[29] * (30 - position);
            else {
                // The position is below 29 here, so i + 1 is at most 29 and stays inside the
                // profile.
                const int i = static_cast<int>(position);
                const double t = position - i;
                value = profile[i] + (profile[i + 1] - profile[i]) * t;
            }
            brush[row * 60 + col] = static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
        }
    return brush;
}

// Computed on first use and then shared by later calls; callers only read it and scale their own
// copy.
const Brush& blemishBrush() {
    static const Brush brush = brushFromProfile(kBlemishProfile);
    return brush;
}

const Brush& darkCircleBrush() {
    static const Brush brush = brushFromProfile(kDarkCircleProfile);
    return brush;
}

// Returns a tightly packed square, so a cell is found at row * side + column. Callers pass 2 *
// radius + 2, which is at least 2 even for radius 0.
std::vector<std::uint8_t> resizedBrush(const Brush& brush, int side) {
    std::vector<std::uint8_t> out(std::size_t(side) * side);
    BeautyEngineResizeGray(brush.data(), 60, 60, 60, out.data(), side, side, side);
    return out;
}

// Skipped for an in-place call, since memcpy must not be given overlapping buffers.
void copyImage(std::uint8_t* destination, const std::uint8_t* source, int height, int bytesPerRow) {
    if (destination != source) std::memcpy(destination, source, std::size_t(height) * bytesPerRow);
}

enum class WarpTool { Slim, Enlarge, Nose };

// Slim reads the touches in pairs, start and end of a push, and ignores an odd last one. The other
// tools treat each touch as a stroke of its own. Here f is the upper limit for the radius.
void applyWarpTouches(WarpTool tool, int f, int count, const _Touch* touches) {
    if (tool == WarpTool::Slim) {
        // A push moves at most 5 percent of f, but at least one pixel: f = 270 gives 13.
        const int steps = std::max(1, static_cast<int>(0.05 * f));
        for (int i = 0; i + 1 < count; i += 2) {
            const _Touch& a = touches[i];
            const _Touch& b = touches[i + 1];
            // The bounded walk of the shape effects, at most `steps` pixels.
            int x = a.x, y = a.y;
            // This is a Bresenham line, in which a diagonal move counts as one step. From (10, 10)
            // towards (20, 14) with 3 steps, it passes (11, 10) and (12, 11) and ends at (13, 11).
            const int adx = std::abs(b.x - a.x), ady = std::abs(b.y - a.y);
            const int sx = b.x > a.x ? 1 : -1, sy = b.y > a.y ? 1 : -1;
            int err = adx - ady;
            for (int k = 0; k < steps && (x != b.x || y != b.y); ++k) {
                const int e2 = 2 * err;
                if (e2 > -ady) err -= ady, x += sx;
                if (e2 < adx) err += adx, y += sy;
            }
            // A push stroke needs a radius of at least 1.
            BeautyEngineWarpSetRadius(std::clamp(a.radius, 1, f));
            // Power 0 gives 0.05 and power 100 gives 0.5; values beyond that are held at these
            // limits.
            BeautyEngineWarpSetPower(std::clamp(static_cast<float>(a.power * 0.0045 + 0.05), 0.05f, 0.5f));
            // The start point must be sent before the walked end point, as the two calls together
            // form one push.
            BeautyEngineWarpStroke(0, a.x, a.y, BeautyEngineWarpShapeCircle);
            BeautyEngineWarpStroke(1, x, y, BeautyEngineWarpShapeCircle);
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        const _Touch& t = touches[i];
        BeautyEngineWarpSetRadius(std::clamp(t.radius, 0, f));
        // The scale differs from the slim tool's and has no limits here: power 20 gives 1.
        BeautyEngineWarpSetPower(static_cast<float>(t.power * 0.05));
        BeautyEngineWarpStroke(1, t.x, t.y, BeautyEngineWarpShapeCircle);
    }
}

// The frame the three warp tools share. With touch-cached 0 and touches, the field starts over
// and every touch is applied again from the level result, so a step back removes whole strokes.
int runWarpTouch(WarpTool tool, std::uint8_t* destination, const std::uint8_t* source, int W, int H, int bpr,
                 int cached, int count, const _Touch* touches) {
    // A quarter of the longer side. The minimum of 1 also keeps the lower bound of the radius
    // clamp from exceeding its upper bound, which std::clamp does not allow.
    const int f = std::max(1, std::max(W, H) / 4);
    const bool usesFalloff = tool != WarpTool::Slim;
    if (!touches) count = 0;
    if (BeautyEngineWarpField()) {
        // A live field outlasts a single call while the image buffers belong to the caller, so
        // both pointers are set anew each time.
        BeautyEngineWarpSetImages(source, destination);
        if (usesFalloff) BeautyEngineWarpSetFalloff(0.5f);
        if (cached == 0) {
            // With no touches left there is nothing to replay, so one undo ends the call. With
            // level 1 other than 0 this whole block is skipped, and the new touches add to the
            // existing field and picture.
            if (count == 0) {
                BeautyEngineWarpUndo();
                return 0;
            }
            // Field and picture must be reset together; otherwise the replayed strokes would land
            // on top of their earlier result.
            BeautyEngineWarpClear();
            copyImage(destination, source, H, bpr);
        }
    } else {
        // Table, interpolation and mode are set only on this path, so a field that is already live
        // is taken to belong to the same tool.
        BeautyEngineWarpInit(source, destination, W, H, bpr, bpr, bpr / W, f,
                             tool == WarpTool::Slim ? BeautyEngineWarpTableProfile : BeautyEngineWarpTableCosine);
        copyImage(destination, source, H, bpr);
        // A starting value only, since applyWarpTouches sets the power again for every stroke. For
        // the two falloff tools it is f / 600, so f = 300 gives 0.5.
        BeautyEngineWarpSetPower(tool == WarpTool::Slim ? 0.3f : static_cast<float>(f * 0.0016666667));
        BeautyEngineWarpSetInterpolation(1);
        BeautyEngineWarpSetMode(tool == WarpTool::Slim    ? BeautyEngineWarpModePush
                                : tool == WarpTool::Nose ? BeautyEngineWarpModePinch
                                                         : BeautyEngineWarpModeExpand);
        BeautyEngineWarpSetUndoRecording(1);
        if (usesFalloff) BeautyEngineWarpSetFalloff(0.5f);
        if (cached == 0 && count == 0) return 0;
    }
    applyWarpTouches(tool, f, count, touches);
    return 0;
}

struct Offset {
    int x;
    int y;
};

}  // namespace

// Level 1 serves as the touch-cached flag, not as a strength: 0 replays all touches from the
// source. A missing touch count is read as 0.
BEAUTY_ENGINE_EFFECT(BeautyEngineTouchSlim) {
    (void)destinationBytesPerRow, (void)level2, (void)param3, (void)param4, (void)param5, (void)param6, (void)capacity;
    (void)geometry;
    return runWarpTouch(WarpTool::Slim, destination, source, width, height, sourceBytesPerRow, level1,
                        touchCount ? *touchCount : 0, touches);
}

// Takes its arguments like the slim effect, but every touch is a stroke on its own and the field
// expands.
BEAUTY_ENGINE_EFFECT(BeautyEngineTouchEnlarge) {
    (void)destinationBytesPerRow, (void)level2, (void)param3, (void)param4, (void)param5, (void)param6, (void)capacity;
    (void)geometry;
    return runWarpTouch(WarpTool::Enlarge, destination, source, width, height, sourceBytesPerRow, level1,
                        touchCount ? *touchCount : 0, touches);
}

// Differs from the enlarge effect only in the pinch mode chosen when the field is created.
BEAUTY_ENGINE_EFFECT(BeautyEngineTouchNose) {
    (void)destinationBytesPerRow, (void)level2, (void)param3, (void)param4, (void)param5, (void)param6, (void)capacity;
    (void)geometry;
    return runWarpTouch(WarpTool::Nose, destination, source, width, height, sourceBytesPerRow, level1,
                        touchCount ? *touchCount : 0, touches);
}

// Handles each touch in turn: stamps a soft brush into a mask, blurs the source rectangle under
// it, and blends the blurred pixels into the destination with the mask as opacity.
BEAUTY_ENGINE_EFFECT(BeautyEngineTouchBlemish) {
    (void)destinationBytesPerRow, (void)level2, (void)param3, (void)param4, (void)param5, (void)param6, (void)capacity;
    (void)geometry;
    const int W = width, H = height, bpr = sourceBytesPerRow, bpp = bpr / W;
    const int count = touches && touchCount ? *touchCount : 0;
    // Level 1 of 0 starts over from the source; otherwise the touches add to what the destination
    // already holds.
    if (level1 == 0) copyImage(destination, source, H, bpr);
    if (count <= 0) return 0;
    std::vector<std::uint8_t> mask(std::size_t(W) * H);
    for (int n = 0; n < count; ++n) {
        const _Touch& t = touches[n];
        const int r = std::clamp(t.radius, 0, std::max(W, H));
        // The mask is cleared for each touch, so earlier touches are not blended a second time.
        std::fill(mask.begin(), mask.end(), 0);
        // Offsets -r to r use cells 0 to 2r of the brush, one less than its side, so the lookup
        // stays in range.
        const int side = 2 * r + 2;
        const std::vector<std::uint8_t> brush = resizedBrush(blemishBrush(), side);
        const float gain = static_cast<float>(t.power * 0.013);
        // Stamp the brush at (x + dx, y + dy), skipping offsets outside the image.
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const int px = t.x + dx, py = t.y + dy;
                if (px < 0 || px >= W || py < 0 || py >= H) continue;
                // Power 100 gives a gain of 1.3, so a brush value of 200 would reach 260 and is
                // held at 255.
                const int v = std::clamp(static_cast<int>(brush[std::size_t(r + dy) * side + (r + dx)] * gain), 0, 255);
                std::uint8_t& m = mask[std::size_t(py) * W + px];
                m = static_cast<std::uint8_t>(std::min(255, m + v));
            }
        const int x0 = std::clamp(t.x - r, 0, W), x1 = std::clamp(t.x + r + 1, 0, W);
        const int y0 = std::clamp(t.y - r, 0, H), y1 = std::clamp(t.y + r + 1, 0, H);
        // A touch whose square misses the image leaves an empty rectangle, and there is nothing to
        // blur.
        if (x0 >= x1 || y0 >= y1) continue;
        const int pw = x1 - x0, ph = y1 - y0;
        // The patch is cut from the source, so with separate buffers overlapping touches do not
        // blur an already blurred result.
        std::vector<std::uint8_t> patch(std::size_t(pw) * ph * bpp);
        for (int y = y0; y < y1; ++y)
            std::memcpy(&patch[std::size_t(y - y0) * pw * bpp], source + std::size_t(y) * bpr + std::size_t(x0) * bpp,
                        std::size_t(pw) * bpp);
        // The blur radius grows with the brush but is at least 3 percent of the width. For a 640 x
        // 480 image, r = 100 gives 35, while r = 20 gives 7 and is raised to 19.
        int b = static_cast<int>(W * 0.10546875 * r / H * 2.5);
        if (b % 2 == 0) b -= 1;
        b = b > 254 ? 254 : static_cast<int>(std::max(double(b), W * 0.03));
        // The 3 percent minimum can itself exceed 254 on very wide images, and 254 is the largest
        // radius StackBlur takes.
        b = std::min(b, 254);
        BeautyEngineStackBlur(patch.data(), patch.data(), pw, ph, 0, pw * bpp, b);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const int opacity = mask[std::size_t(y) * W + x];
                if (opacity == 0) continue;
                std::uint8_t* d = destination + std::size_t(y) * bpr + std::size_t(x) * bpp;
                const std::uint8_t* p = &patch[(std::size_t(y - y0) * pw + (x - x0)) * bpp];
                int v0 = d[0], v1 = d[1], v2 = d[2];
                BeautyEngineBlendNormal(&v0, &v1, &v2, p[0], p[1], p[2], opacity);
                d[0] = static_cast<std::uint8_t>(v0), d[1] = static_cast<std::uint8_t>(v1), d[2] = static_cast<std::uint8_t>(v2);
            }
    }
    return 0;
}

// Groups the touches by their stroke index. Each stroke builds one mask from its stamps, softens
// it with a box filter and screens it onto the destination, so the picture gets lighter stroke by
// stroke.
BEAUTY_ENGINE_EFFECT(BeautyEngineTouchDarkCircle) {
    (void)destinationBytesPerRow, (void)level2, (void)param3, (void)param4, (void)param5, (void)param6, (void)capacity;
    (void)geometry;
    const int W = width, H = height, bpr = sourceBytesPerRow, bpp = bpr / W;
    const int count = touches && touchCount ? *touchCount : 0;
    if (level1 == 0) copyImage(destination, source, H, bpr);
    if (count <= 0) return 0;
    const std::size_t pixels = std::size_t(W) * H;
    std::vector<std::uint8_t> mask(pixels, 0), blurred(pixels);
    std::vector<std::int8_t> stamps(pixels, -1);
    // The last touch decides how many strokes are drawn, so it must carry the highest index;
    // touches with a higher one would be left out.
    const int lastStroke = touches[count - 1].index;
    for (int stroke = 0; stroke <= lastStroke; ++stroke) {
        bool stamped = false;
        for (int n = 0; n < count; ++n) {
            const _Touch& t = touches[n];
            // Unlike the blemish brush, a touch whose centre lies outside the image is dropped
            // entirely, even if its rim would reach inside.
            if (t.index != stroke || t.x < 0 || t.x >= W || t.y < 0 || t.y >= H) continue;
            stamped = true;
            const int g = std::clamp(t.radius, 0, 256);
            const int side = 2 * g + 2;
            const std::vector<std::uint8_t> brush = resizedBrush(darkCircleBrush(), side);
            const float gain = static_cast<float>(t.power * 0.01);
            for (int dy = -g; dy <= g; ++dy)
                for (int dx = -g; dx <= g; ++dx) {
                    const int px = t.x + dx, py = t.y + dy;
                    if (px < 0 || px >= W || py < 0 || py >= H) continue;
                    const std::size_t q = std::size_t(py) * W + px;
                    const int u = static_cast<int>(brush[std::size_t(g + dy) * side + (g + dx)] * gain) & 255;
                    int k = mask[q];
                    // Opacity 20 of 256 lets the mask build up slowly where the stamps of a stroke
                    // overlap.
                    BeautyEngineBlendScreen(&k, &k, &k, u, u, u, 20);
                    std::int8_t& z = stamps[q];
                    // The counter starts at -1 and rises by one per stamp until it equals the
                    // stroke index, stopping at 127 so the signed byte cannot overflow. It sets
                    // the mask's ceiling: stroke 0 stays at 33, while in stroke 4 repeated stamps
                    // raise it from 33 to 35 in steps of 0.5.
                    if (z != stroke) z = z == 127 ? 127 : static_cast<std::int8_t>(std::max(z + 1, 0));
                    const double cap = 0.5 * z + 33;
                    k = static_cast<int>(std::min(double(k), cap));
                    mask[q] = static_cast<std::uint8_t>(std::max(k, 0));
                }
        }
        if (!stamped) continue;  // nothing of this stroke lies in the image
        // Written to a second buffer, so the filter reads unchanged mask values; it softens the
        // edges of the capped area.
        BeautyEngineBoxFilter(blurred.data(), mask.data(), W, H, W, W, 8);
        for (std::size_t i = 0; i < pixels; ++i) {
            const int k = blurred[i];
            if (k == 0) continue;  // screening toward black changes nothing
            std::uint8_t* d = destination + (i / W) * bpr + (i % W) * bpp;
            int v0 = d[0], v1 = d[1], v2 = d[2];
            // The same grey value goes to all three bytes at opacity 117 of 256, a little under
            // half, and works on the result of the strokes before.
            BeautyEngineBlendScreen(&v0, &v1, &v2, k, k, k, 117);
            d[0] = static_cast<std::uint8_t>(v0), d[1] = static_cast<std::uint8_t>(v1), d[2] = static_cast<std::uint8_t>(v2);
        }
        // Mask and counters belong to one stroke. Left as they are, the next pass would screen
        // this stroke's area again and start from raised ceilings.
        std::fill(mask.begin(), mask.end(), 0);
        std::fill(stamps.begin(), stamps.end(), -1);
    }
    return 0;
}
