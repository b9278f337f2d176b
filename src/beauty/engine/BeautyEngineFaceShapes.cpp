// The face-shape warps: eye enlarging, face, cheekbone, head and chin slimming and the
// mouth-corner lift. Level 1 acts on the image's left side, level 2 on its right.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "beauty/engine/BeautyEnginePixels.h"
#include "beauty/engine/BeautyEngineState.h"
#include "beauty/engine/BeautyEngineWarp.h"

namespace {

// Each effect takes face rectangles from the geometry slots, turns them into stroke points in
// pixels and runs one warp session: init, settings, strokes, release. The slimming effects pull
// points of the face outline a few pixels inward; eyeAxis picks between positions measured along
// the tilted face and positions read straight off the rectangles. The warp functions take no
// handle, so settings and strokes meet in shared state, and power and radius must be in place
// before the stroke they are meant for. A missing rectangle ends an effect with a nonzero code
// before the session opens, so those paths need no release.
constexpr double kDegrees = 0.017453292519943295;

// Converts computed positions to whole pixels inside the picture. The upper bounds W and H are
// themselves allowed, so a result is fit for a stroke centre but not, unchecked, for indexing a
// pixel.
struct Frame {
    int W;
    int H;
    int clampX(double v) const { return static_cast<int>(std::clamp(v, 0.0, double(W))); }
    int clampY(double v) const { return static_cast<int>(std::clamp(v, 0.0, double(H))); }
};

struct Pt {
    int x;
    int y;
};

// Unit vector for an angle in degrees. Image rows grow downward, so 90 points down the picture and
// 180 points to its left; the effects rely on this when they add offsets to theta.
double ux(double a) { return std::cos(a * kDegrees); }
double uy(double a) { return std::sin(a * kDegrees); }

struct EyeAxis {
    double theta;
    Pt mid;
    // True within 5 degrees of level. It selects the branch that reads points off the rectangles
    // instead of rotating offsets by theta.
    bool upright;
};

// Theta runs from the left-eye slot to the right-eye slot, so it is near 0 only when the right-eye
// slot has the larger x; swapped slots give about 180 and are not upright. Both the angle and the
// midpoint use the rectangles' x and y corners, not their centres. Two zeroed slots give theta 0
// and count as upright.
EyeAxis eyeAxis(const _tagCOEFFECTRect* g) {
    const _tagCOEFFECTRect& e1 = g[BeautyEngineSlotRightEye];
    const _tagCOEFFECTRect& e2 = g[BeautyEngineSlotLeftEye];
    const double theta = BeautyEngineVectorAngle(e2.x, e2.y, e1.x, e1.y);
    return {theta, {static_cast<int>((e1.x + e2.x) * 0.5), static_cast<int>((e1.y + e2.y) * 0.5)},
            theta >= -5 && theta <= 5};
}

// Bresenham's walk from p toward t, at most `steps` steps.
Pt boundedWalk(Pt p, Pt t, int steps) {
    const int adx = std::abs(t.x - p.x), ady = std::abs(t.y - p.y);
    const int sx = t.x > p.x ? 1 : -1, sy = t.y > p.y ? 1 : -1;
    int err = adx - ady;
    // A diagonal move counts as one step, so the limit bounds the longer axis, not the straight
    // distance. From (0,0) toward (4,2) two steps reach (1,0), then (2,1). The walk never passes
    // the target, and zero or negative steps return p unchanged.
    for (int k = 0; k < steps && (p.x != t.x || p.y != t.y); ++k) {
        // Both tests must use this one copy of the error; testing err after the first update would
        // spoil the choice between a straight and a diagonal move.
        const int e2 = 2 * err;
        if (e2 > -ady) {
            err -= ady;
            p.x += sx;
        }
        if (e2 < adx) {
            err += adx;
            p.y += sy;
        }
    }
    return p;
}

// Places stroke 0 at the start and stroke 1 at the walked end, with the power and radius set
// beforehand. Only the end is clamped here; the start is passed on as given.
void push(const Frame& f, Pt from, Pt toward, int steps) {
    Pt end = boundedWalk(from, toward, steps);
    end = {f.clampX(end.x), f.clampY(end.y)};
    BeautyEngineWarpStroke(0, from.x, from.y, BeautyEngineWarpShapeCircle);
    BeautyEngineWarpStroke(1, end.x, end.y, BeautyEngineWarpShapeCircle);
}

// Opens a session with the defaults of the push effects; callers override mode, radius or power
// afterwards. One row stride serves both images, and bpr / W gives the bytes per pixel, so W must
// be positive and row padding shorter than W bytes: 416 / 100 still gives 4. The state is sized
// with r, so callers pass the largest radius they will use.
void warpSetUp(const std::uint8_t* source, std::uint8_t* destination, int W, int H, int bpr, int r) {
    BeautyEngineWarpInit(source, destination, W, H, bpr, bpr, bpr / W, r, BeautyEngineWarpTableCosine);
    BeautyEngineWarpSetFalloff(0.5f);
    BeautyEngineWarpSetRadius(r);
    BeautyEngineWarpSetInterpolation(1);
    BeautyEngineWarpSetMode(BeautyEngineWarpModePush);
}

float powerOf(int level, double factor) { return static_cast<float>(level * factor); }

// One side's push of a face-shape effect: nothing at level 0, else the side's power (and its
// own dab radius where the effect gives one) and the push from `from` toward `toward`.
void pushAtLevel(const Frame& f, int level, double factor, Pt from, Pt toward, int steps, int radius = -1) {
    // Only an exact 0 skips the side. The power is set on each call because the previous push may
    // have left another side's value behind.
    if (level == 0) return;
    BeautyEngineWarpSetPower(powerOf(level, factor));
    // The default of -1 keeps the radius already in force, while 0 is passed on as a real radius.
    if (radius >= 0) BeautyEngineWarpSetRadius(radius);
    push(f, from, toward, steps);
}

// Copies whole rows, padding included, so both buffers need height * bytesPerRow bytes. An effect
// working in place skips the copy, as memcpy must not be given overlapping ranges.
void copyImage(std::uint8_t* destination, const std::uint8_t* source, int height, int bytesPerRow) {
    if (destination != source) std::memcpy(destination, source, std::size_t(height) * bytesPerRow);
}

}  // namespace

BEAUTY_ENGINE_EFFECT(BeautyEngineEnlargeEyes) {
    const _tagCOEFFECTRect* const g = BeautyEngineGeometryOrZero(geometry);
    (void)destinationBytesPerRow, (void)param3, (void)param4, (void)param5, (void)param6, (void)capacity;
    (void)touchCount, (void)touches;
    const int W = width, H = height, bpr = sourceBytesPerRow;
    // Position and size are clamped separately, so x + width may still pass the picture's edge; x1
    // and y1 below trim that. A negative size becomes 0 and is then reported as a missing eye.
    auto clampRect = [&](const _tagCOEFFECTRect& r) {
        return _tagCOEFFECTRect{std::clamp(r.x, 0, W), std::clamp(r.y, 0, H), std::clamp(r.width, 0, W),
                                std::clamp(r.height, 0, H)};
    };
    const _tagCOEFFECTRect e1 = clampRect(g[BeautyEngineSlotRightEye]);
    const _tagCOEFFECTRect e2 = clampRect(g[BeautyEngineSlotLeftEye]);
    if (e1.width == 0 || e1.height == 0) return 15;
    if (e2.width == 0 || e2.height == 0) return 16;
    const Frame f{W, H};
    // The session radius follows the wider eye but stays within half the picture: eyes 60 and 50
    // wide give 78, or 50 when W is 100. The floor of 1 covers a picture one pixel wide, where W /
    // 2 is 0.
    const int r = std::max(1, static_cast<int>(std::min(std::max(e1.width, e2.width) * 1.3, double(W / 2))));
    warpSetUp(source, destination, W, H, bpr, r);
    BeautyEngineWarpSetMode(BeautyEngineWarpModeExpand);
    if (level1 != 0) {
        BeautyEngineWarpSetPower(powerOf(level1, 0.02));
        // Each eye gets a radius of its own width, capped by r so that it never exceeds what the
        // session was opened with. A level of 50 gives power 1.0.
        BeautyEngineWarpSetRadius(std::min(r, e2.width));
        BeautyEngineWarpStroke(1, f.clampX(e2.x + e2.width / 2), f.clampY(e2.y + e2.height / 2),
                               BeautyEngineWarpShapeFlatEllipse);
    }
    if (level2 != 0) {
        BeautyEngineWarpSetPower(powerOf(level2, 0.02));
        BeautyEngineWarpSetRadius(std::min(r, e1.width));
        BeautyEngineWarpStroke(1, f.clampX(e1.x + e1.width / 2), f.clampY(e1.y + e1.height / 2),
                               BeautyEngineWarpShapeFlatEllipse);
    }
    if (level1 != 0 || level2 != 0) {
        // Sharpen both eyes from one blur of the enlarged picture.
        std::vector<std::uint8_t> work(std::size_t(bpr) * H);
        const BeautyEngineImageView image{bpr / W, W, H, bpr, destination};
        const BeautyEngineImageView workView{bpr / W, W, H, bpr, work.data()};
        // Exclusive right edge, trimmed to the picture: x 90 with width 30 in a 100-pixel row ends
        // at 100.
        auto x1 = [&](const _tagCOEFFECTRect& e) { return std::min(W, e.x + e.width); };
        auto y1 = [&](const _tagCOEFFECTRect& e) { return std::min(H, e.y + e.height); };
        // The first call blurs the whole picture into work and the second reuses that blur, so
        // their order matters. Threshold 0 lets each pixel through, and each channel moves a
        // quarter of its distance from the blur.
        BeautyEngineSharpenRect(image, workView, e1.x, e1.y, x1(e1), y1(e1), 5.0f, 0.25f, 0, 0);
        BeautyEngineSharpenRect(image, workView, e2.x, e2.y, x1(e2), y1(e2), 5.0f, 0.25f, 0, 1);
        // Only the eye rectangles come back; elsewhere work holds plain blur and is dropped.
        BeautyEngineCopyRect(workView, image, e1.x, e1.y, x1(e1), y1(e1));
        BeautyEngineCopyRect(workView, image, e2.x, e2.y, x1(e2), y1(e2));
    }
    BeautyEngineWarpRelease();
    return 0;
}

BEAUTY_ENGINE_EFFECT(BeautyEngineSlimFace) {
    const _tagCOEFFECTRect* const g = BeautyEngineGeometryOrZero(geometry);
    (void)destinationBytesPerRow, (void)param3, (void)param4, (void)param5, (void)param6, (void)capacity;
    (void)touchCount, (void)touches;
    const int W = width, H = height, bpr = sourceBytesPerRow;
    const _tagCOEFFECTRect face = g[BeautyEngineSlotFace];
    const double fx = face.x, fy = face.y, fw = face.width, fh = face.height;
    if (face.width == 0 || face.height == 0) return 12;
    const Frame f{W, H};
    const EyeAxis axis = eyeAxis(g);
    // A point on the face's midline, 0.4 of the face height below the eyes along the tilted axis.
    // With the eye midpoint at (100,80), a height of 200 and no tilt it would be (100,160).
    const Pt c{f.clampX(axis.mid.x + 0.4 * fh * ux(axis.theta + 90)), f.clampY(axis.mid.y + 0.4 * fh * uy(axis.theta + 90))};
    Pt p1, t1, p2, t2;
    if (!axis.upright) {
        const double a = axis.theta;
        // Start and target lie on the same line through c, at 0.26 and 0.25 of the face width. For
        // a width of 200 that is 52 and 50 pixels out, so the walk ends at the target after about
        // 2 pixels, before the step limit of 6.
        p1 = {f.clampX(c.x + 0.26 * fw * ux(a + 180)), f.clampY(c.y + 0.26 * fw * uy(a + 180))};
        t1 = {f.clampX(c.x + 0.25 * fw * ux(a + 180)), f.clampY(c.y + 0.25 * fw * uy(a + 180))};
        p2 = {f.clampX(c.x + 0.26 * fw * ux(a)), f.clampY(c.y + 0.26 * fw * uy(a))};
        t2 = {f.clampX(c.x + 0.25 * fw * ux(a)), f.clampY(c.y + 0.25 * fw * uy(a))};
    } else {
        const int y0 = f.clampY(0.8 * (fy + fh));
        p1 = {f.clampX(fx), y0};
        // Here the target is 5 percent of the width inward, 10 pixels for a width of 200, so the
        // step limit of 6 is what ends the walk.
        t1 = {f.clampX(p1.x + 0.05 * fw), y0};
        p2 = {f.clampX(fx + fw), y0};
        t2 = {f.clampX(p2.x - 0.05 * fw), y0};
    }
    const int r = std::max(1, static_cast<int>(0.8 * std::max(fw, fh)));
    warpSetUp(source, destination, W, H, bpr, r);
    copyImage(destination, source, H, bpr);
    // The fraction is cut off, so a face narrower than 34 pixels gives 0 steps and a stroke that
    // ends where it began.
    const int steps = static_cast<int>(0.03 * fw);
    pushAtLevel(f, level1, 0.014, p1, t1, steps);
    pushAtLevel(f, level2, 0.014, p2, t2, steps);
    BeautyEngineWarpRelease();
    return 0;
}

BEAUTY_ENGINE_EFFECT(BeautyEngineSlimCheekbones) {
    const _tagCOEFFECTRect* const g = BeautyEngineGeometryOrZero(geometry);
    (void)destinationBytesPerRow, (void)param3, (void)param4, (void)param5, (void)param6, (void)capacity;
    (void)touchCount, (void)touches;
    const int W = width, H = height, bpr = sourceBytesPerRow;
    const _tagCOEFFECTRect face = g[BeautyEngineSlotFace];
    const double fx = face.x, fy = face.y, fw = face.width, fh = face.height;
    if (face.width == 0 || face.height == 0) return 12;
    const Frame f{W, H};
    const EyeAxis axis = eyeAxis(g);
    // Both sides are pushed toward this one point on the midline, a little below the eyes.
    Pt target{f.clampX(axis.mid.x + 0.15 * fh * ux(axis.theta + 90)), f.clampY(axis.mid.y + 0.15 * fh * uy(axis.theta + 90))};
    Pt p1, p2;
    if (!axis.upright) {
        const double a = axis.theta;
        p1 = {f.clampX(target.x + 0.27 * fw * ux(a + 180)), f.clampY(target.y + 0.27 * fw * uy(a + 180))};
        p2 = {f.clampX(target.x + 0.27 * fw * ux(a)), f.clampY(target.y + 0.27 * fw * uy(a))};
    } else {
        const int y1 = f.clampY(0.5 * (fh + fy));
        p1 = {f.clampX(fx), y1};
        p2 = {f.clampX(fx + fw), y1};
        // Putting the target on the same row as both starts keeps the upright push purely
        // horizontal.
        target = {f.clampX(fx + 0.5 * fw), y1};
    }
    const int r = std::max(1, static_cast<int>(0.9 * fh));
    warpSetUp(source, destination, W, H, bpr, r);
    copyImage(destination, source, H, bpr);
    const int steps = static_cast<int>(0.01 * fw);
    // The dab radius is half the face height, below the 0.9 of the height the session was opened
    // with.
    pushAtLevel(f, level1, 0.02, p1, target, steps, face.height / 2);
    pushAtLevel(f, level2, 0.02, p2, target, steps, face.height / 2);
    BeautyEngineWarpRelease();
    return 0;
}

BEAUTY_ENGINE_EFFECT(BeautyEngineSlimHead) {
    const _tagCOEFFECTRect* const g = BeautyEngineGeometryOrZero(geometry);
    (void)destinationBytesPerRow, (void)param3, (void)param4, (void)param5, (void)param6, (void)capacity;
    (void)touchCount, (void)touches;
    const int W = width, H = height, bpr = sourceBytesPerRow;
    const _tagCOEFFECTRect face = g[BeautyEngineSlotFace];
    const double fx = face.x, fy = face.y, fw = face.width, fh = face.height;
    if (face.width == 0 || face.height == 0) return 12;
    const Frame f{W, H};
    const EyeAxis axis = eyeAxis(g);
    Pt t{f.clampX(axis.mid.x), f.clampY(axis.mid.y)};
    // Subtracting 90 degrees points up the face, so this start lies above the eyes and is pushed
    // down toward them.
    Pt s0{f.clampX(axis.mid.x + 0.55 * fh * ux(axis.theta - 90)), f.clampY(axis.mid.y + 0.55 * fh * uy(axis.theta - 90))};
    Pt s1, s2;
    if (!axis.upright) {
        // The two side starts lie 40 degrees either side of straight up, which puts them over the
        // left and right of the head.
        s1 = {f.clampX(t.x + 0.5 * fh * ux(axis.theta - 130)), f.clampY(t.y + 0.5 * fh * uy(axis.theta - 130))};
        s2 = {f.clampX(t.x + 0.5 * fh * ux(axis.theta - 50)), f.clampY(t.y + 0.5 * fh * uy(axis.theta - 50))};
    } else {
        s0 = {f.clampX(fx + 0.5 * fw), f.clampY(fy - 0.1 * fh)};
        t = {s0.x, f.clampY(s0.y + 0.2 * fh)};
        s1 = {f.clampX(fx), static_cast<int>(fy)};
        s2 = {f.clampX(fx + fw), static_cast<int>(fy)};
    }
    // The state is sized for the larger of the face width and the crown's dab radius.
    const int crownRadius = static_cast<int>(fh * 0.5555555555555556);
    // Each radius used below fits this size: for a face 200 high the crown takes 111 and the sides
    // 100.
    warpSetUp(source, destination, W, H, bpr, std::max({1, face.width, crownRadius}));
    BeautyEngineWarpSetRadius(face.width);
    const int steps = static_cast<int>(0.02 * fh);
    // The crown belongs to both sides and takes their mean level, cut to a whole number: 30 and 51
    // give 40, hence power 0.8. Unlike the sides, it is stroked even when this comes to 0.
    BeautyEngineWarpSetPower(powerOf(static_cast<int>((level1 + level2) * 0.5), 0.02));
    BeautyEngineWarpSetRadius(crownRadius);
    push(f, s0, t, steps);
    pushAtLevel(f, level1, 0.02, s1, t, steps, face.height / 2);
    pushAtLevel(f, level2, 0.02, s2, t, steps, face.height / 2);
    BeautyEngineWarpRelease();
    return 0;
}

BEAUTY_ENGINE_EFFECT(BeautyEngineSlimChin) {
    const _tagCOEFFECTRect* const g = BeautyEngineGeometryOrZero(geometry);
    (void)destinationBytesPerRow, (void)param3, (void)param4, (void)param5, (void)param6, (void)capacity;
    (void)touchCount, (void)touches;
    const int W = width, H = height, bpr = sourceBytesPerRow;
    const _tagCOEFFECTRect face = g[BeautyEngineSlotFace];
    const _tagCOEFFECTRect chin = g[BeautyEngineSlotChin];
    const _tagCOEFFECTRect mouth = g[BeautyEngineSlotMouth];
    if (chin.width == 0 || chin.height == 0) return 12;
    const double fh = face.height;
    const Frame f{W, H};
    const EyeAxis axis = eyeAxis(g);
    const double a = axis.theta;
    // A and B lie on one ray, 82 degrees from the eye line instead of 90; the middle push goes
    // from the lower B up toward A.
    const Pt A{f.clampX(axis.mid.x + 0.4 * fh * ux(a + 82)), f.clampY(axis.mid.y + 0.4 * fh * uy(a + 82))};
    const Pt B{f.clampX(axis.mid.x + 0.7 * fh * ux(a + 82)), f.clampY(axis.mid.y + 0.7 * fh * uy(a + 82))};
    const int r = std::max(1, static_cast<int>(0.4 * fh));
    warpSetUp(source, destination, W, H, bpr, r);
    copyImage(destination, source, H, bpr);
    const int middle = static_cast<int>((level1 + level2) * 0.5);
    // For a face 220 high this is 3 steps. An absent face rectangle gives 0 steps and a radius of
    // 1, since only the chin is checked above.
    const int steps = static_cast<int>(0.015 * fh);
    if (!axis.upright) {
        BeautyEngineWarpSetPower(powerOf(middle, 0.005));
        push(f, B, A, steps);
        pushAtLevel(f, level1, 0.005, {f.clampX(axis.mid.x + 0.6 * fh * ux(a + 100)), f.clampY(axis.mid.y + 0.6 * fh * uy(a + 100))}, A, steps);
        pushAtLevel(f, level2, 0.005, {f.clampX(axis.mid.x + 0.6 * fh * ux(a + 65)), f.clampY(axis.mid.y + 0.6 * fh * uy(a + 65))}, A, steps);
    } else {
        // Starts a tenth of the chin's height below its rectangle, so the dab is centred under the
        // chin's edge.
        const Pt lowest{f.clampX(chin.x + 0.5 * chin.width), f.clampY(chin.y + 1.1 * chin.height)};
        BeautyEngineWarpSetPower(powerOf(middle, 0.005));
        push(f, lowest, {lowest.x, f.clampY(lowest.y - 0.03 * fh)}, steps);
        const Pt mouthCentre{f.clampX(mouth.x + 0.5 * mouth.width), f.clampY(mouth.y + 0.5 * mouth.height)};
        pushAtLevel(f, level1, 0.005, {f.clampX(chin.x), f.clampY(chin.y + chin.height)}, mouthCentre, steps);
        pushAtLevel(f, level2, 0.005, {f.clampX(chin.x + chin.width), f.clampY(chin.y + chin.height)}, mouthCentre, steps);
    }
    BeautyEngineWarpRelease();
    return 0;
}

BEAUTY_ENGINE_EFFECT(BeautyEngineLiftMouthCorners) {
    const _tagCOEFFECTRect* const g = BeautyEngineGeometryOrZero(geometry);
    (void)destinationBytesPerRow, (void)param3, (void)param4, (void)param5, (void)param6, (void)capacity;
    (void)touchCount, (void)touches;
    const int W = width, H = height, bpr = sourceBytesPerRow;
    const _tagCOEFFECTRect m = g[BeautyEngineSlotMouth];
    if (m.width == 0) return 14;
    copyImage(destination, source, H, bpr);
    const Frame f{W, H};
    const int halfHeight = m.y + m.height / 2;
    // Three control points per corner: the corner, a point straight outward, and one above that.
    // The curve therefore leaves the mouth sideways and bends upward.
    const int rightXs[3] = {f.clampX(m.x + m.width), f.clampX(m.x + m.width + 10), f.clampX(m.x + m.width + 10)};
    const int rightYs[3] = {f.clampY(halfHeight), f.clampY(halfHeight), f.clampY(static_cast<int>(m.y - 0.1 * m.height))};
    const int leftXs[3] = {f.clampX(m.x), f.clampX(static_cast<int>(m.x - 0.1 * m.width)),
                           f.clampX(static_cast<int>(m.x - 0.1 * m.width))};
    const int leftYs[3] = {f.clampY(halfHeight), f.clampY(halfHeight), f.clampY(static_cast<int>(m.y - 0.1 * m.height))};
    BeautyEnginePoint right[10], left[10];
    BeautyEngineBezierPoints(right, sizeof(BeautyEnginePoint), rightXs, rightYs, 10, 3);
    BeautyEngineBezierPoints(left, sizeof(BeautyEnginePoint), leftXs, leftYs, 10, 3);
    // The level sets the dab radius here, not the power, which is fixed at 0.57. A mouth 50 high
    // at level 50 gives 17.
    int rl = static_cast<int>(0.7 * m.height * static_cast<float>(level1 * 0.01));
    int rr = static_cast<int>(0.7 * m.height * static_cast<float>(level2 * 0.01));
    // This test must come before the clamps, which turn 0 into 5. The picture has already been
    // copied and no session is open, so leaving here is complete.
    if (rl == 0 && rr == 0) return 0;
    // Once either side is active, the other also gets a radius of at least 5.
    rl = std::clamp(rl, 5, 255);
    rr = std::clamp(rr, 5, 255);
    BeautyEngineWarpSetInterpolation(1);
    BeautyEngineWarpSetMode(BeautyEngineWarpModePush);
    BeautyEngineWarpSetFalloff(0.5f);
    BeautyEngineWarpSetPower(0.57f);
    BeautyEngineWarpInit(source, destination, W, H, bpr, bpr, bpr / W, std::max(rl, rr), BeautyEngineWarpTableCosine);
    // The radius is set for each side because the session was opened with the larger of the two.
    // The first point starts the stroke and the other nine carry it along the curve.
    auto strokeAlong = [](const BeautyEnginePoint* points, int radius) {
        BeautyEngineWarpSetRadius(radius);
        BeautyEngineWarpStroke(0, points[0].x, points[0].y, BeautyEngineWarpShapeCircle);
        for (int k = 1; k < 10; ++k)
            BeautyEngineWarpStroke(1, points[k].x, points[k].y, BeautyEngineWarpShapeFlatEllipse);
    };
    strokeAlong(left, rl);
    strokeAlong(right, rr);
    BeautyEngineWarpRelease();
    return 0;
}
