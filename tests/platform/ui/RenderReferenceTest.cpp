// The layer renderer against an independent computation of the same scene: a photo, a rotated,
// mirrored, scaled and semi-transparent two-colour stamp over it, a dashed selection border and
// a gradient band, drawn at the screen's size (scale 2) and at 2560 pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "RenderTestSupport.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/RenderSnapshot.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Transaction.h"

using platform::graphics::Bitmap;
using platform::graphics::BitmapContext;
using platform::graphics::Color;
using platform::graphics::Path;
using platform::graphics::Rect;
using platform::ui::GradientLayer;
using platform::ui::Layer;
using platform::ui::ShapeLayer;
using platform::ui::Transform3D;
using uitest::RGBA;

namespace {

// ---- The scene, in points of a 320 x 568 screen ----
constexpr double kPi = 3.14159265358979;
const Rect kPhotoFrame(10, 60, 300, 400);
constexpr int kPhotoW = 150, kPhotoH = 200;  // pixels: the photo is shown at 2 points per pixel
const Rect kBand(0, 468, 320, 100);
constexpr double kStampX = 160, kStampY = 260, kStampSX = -1.5, kStampSY = 1.5, kStampAngle = kPi / 6;
constexpr double kStampOpacity = 0.6;
constexpr int kStampSide = 64, kStampMargin = 8;  // transparent margin of the stamp bitmap
const Rect kBorder(100, 190, 120, 140);
constexpr double kDashOn = 6, kDashOff = 4, kBorderWidth = 2;
const RGBA kOrange{255, 128, 0, 255}, kGreen{0, 160, 64, 255}, kRed{255, 0, 0, 255};

// Photo pixel i of n has the level round(255 i / (n - 1)): a ramp, so that sampling between
// pixels has one right answer (a linear ramp stays linear under bilinear sampling).
std::shared_ptr<Bitmap> makePhoto() {
    std::vector<std::uint8_t> p(kPhotoW * kPhotoH * 4);
    for (int y = 0; y < kPhotoH; ++y)
        for (int x = 0; x < kPhotoW; ++x) {
            std::uint8_t* px = &p[(y * kPhotoW + x) * 4];
            px[0] = 128;
            px[1] = static_cast<std::uint8_t>(std::lround(255.0 * y / (kPhotoH - 1)));
            px[2] = static_cast<std::uint8_t>(std::lround(255.0 * x / (kPhotoW - 1)));
            px[3] = 255;
        }
    return Bitmap::create(kPhotoW, kPhotoH, Bitmap::Format::ARGB32, p);
}

// Orange on the left half, green on the right, inside a transparent margin.
std::shared_ptr<Bitmap> makeStamp() {
    std::vector<std::uint8_t> p(kStampSide * kStampSide * 4, 0);
    for (int y = kStampMargin; y < kStampSide - kStampMargin; ++y)
        for (int x = kStampMargin; x < kStampSide - kStampMargin; ++x) {
            const RGBA& c = x < kStampSide / 2 ? kOrange : kGreen;
            std::uint8_t* px = &p[(y * kStampSide + x) * 4];
            px[0] = static_cast<std::uint8_t>(c.b);
            px[1] = static_cast<std::uint8_t>(c.g);
            px[2] = static_cast<std::uint8_t>(c.r);
            px[3] = 255;
        }
    return Bitmap::create(kStampSide, kStampSide, Bitmap::Format::ARGB32, p);
}

std::shared_ptr<Layer> makeScene() {
    auto root = Layer::layer();
    root->setFrame(Rect(0, 0, 320, 568));
    root->setBackgroundColor(Color::whiteColor());

    auto photo = Layer::layer();
    photo->setFrame(kPhotoFrame);
    photo->setContents(makePhoto());
    root->addSublayer(photo);

    auto band = GradientLayer::layer();
    band->setFrame(kBand);
    band->setColors({Color::whiteColor(), Color::black()});
    root->addSublayer(band);

    auto stamp = Layer::layer();
    stamp->setBounds(Rect(0, 0, kStampSide, kStampSide));
    stamp->setPosition({static_cast<float>(kStampX), static_cast<float>(kStampY)});
    stamp->setContents(makeStamp());
    stamp->setTransform(Transform3D::makeScale(static_cast<float>(kStampSX), static_cast<float>(kStampSY))
                            .concat(Transform3D::makeRotation(static_cast<float>(kStampAngle))));
    stamp->setOpacity(static_cast<float>(kStampOpacity));
    root->addSublayer(stamp);

    auto border = ShapeLayer::layer();
    border->setPath(Path::withRect(kBorder));
    border->setFillColor(std::nullopt);
    border->setStrokeColor(Color::rgb(1, 0, 0));
    border->setLineWidth(static_cast<float>(kBorderWidth));
    border->setLineDashPattern({static_cast<float>(kDashOn), static_cast<float>(kDashOff)});
    root->addSublayer(border);
    return root;
}

// ---- The reference: what a pixel centred at point (x, y) must show, or nothing when it lies
// within `edge` points of a boundary, where antialiasing and filtering make any blend right ----

RGBA mix(const RGBA& top, const RGBA& under, double alpha) {
    auto m = [&](int a, int b) { return static_cast<int>(std::lround(a * alpha + b * (1 - alpha))); };
    return {m(top.r, under.r), m(top.g, under.g), m(top.b, under.b), 255};
}

// Distance along the border's outline from its start corner, and the distance to the outline.
void borderPosition(double x, double y, double& along, double& distance) {
    const double x0 = kBorder.minX(), y0 = kBorder.minY(), x1 = kBorder.maxX(), y1 = kBorder.maxY();
    const double w = x1 - x0, h = y1 - y0;
    struct Side {
        double d, s;
        bool along;  // the foot of the perpendicular lies on this side
    } sides[4] = {
        {std::fabs(y - y0), x - x0, x >= x0 && x <= x1},              // top, left to right
        {std::fabs(x - x1), w + (y - y0), y >= y0 && y <= y1},        // right, downwards
        {std::fabs(y - y1), w + h + (x1 - x), x >= x0 && x <= x1},    // bottom, right to left
        {std::fabs(x - x0), 2 * w + h + (y1 - y), y >= y0 && y <= y1},  // left, upwards
    };
    distance = 1e9;
    along = -1;
    for (const Side& side : sides)
        if (side.along && side.d < distance) {
            distance = side.d;
            along = side.s;
        }
    // The corners (where the miter joins lie) are left out.
    const bool nearVertical = std::fabs(x - x0) < 3 || std::fabs(x - x1) < 3;
    const bool nearHorizontal = std::fabs(y - y0) < 3 || std::fabs(y - y1) < 3;
    if (nearVertical && nearHorizontal) {
        distance = 0;
        along = -1;
    }
}

struct Expected {
    RGBA color;
    bool stamp = false;  // the stamp shows here
    bool dash = false;   // a dash of the border covers it
};

std::optional<Expected> reference(double x, double y, double scale) {
    // Filtered edges (images, gradients) blur over about a pixel and a half; an antialiased
    // stroke only over the pixel its edge crosses.
    const double edge = 1.5 / scale + 0.05, pixel = 0.5 / scale + 0.01;

    RGBA color{255, 255, 255, 255};
    bool stamp = false, dash = false;

    // Photo: 2 points per pixel; pixel centres at 2i + 1 points from its origin. Its outer pixel
    // ring is left out (filtering there depends on how the edge is extended).
    const double u = (x - kPhotoFrame.minX()) / 2 - 0.5, v = (y - kPhotoFrame.minY()) / 2 - 0.5;
    const bool inPhoto = x > kPhotoFrame.minX() && x < kPhotoFrame.maxX() && y > kPhotoFrame.minY() && y < kPhotoFrame.maxY();
    if (inPhoto) {
        if (u < 0.5 || v < 0.5 || u > kPhotoW - 1.5 || v > kPhotoH - 1.5) return std::nullopt;
        color = {static_cast<int>(std::lround(255.0 * u / (kPhotoW - 1))),
                 static_cast<int>(std::lround(255.0 * v / (kPhotoH - 1))), 128, 255};
    } else if (std::fabs(x - kPhotoFrame.minX()) < edge || std::fabs(x - kPhotoFrame.maxX()) < edge ||
               std::fabs(y - kPhotoFrame.minY()) < edge || std::fabs(y - kPhotoFrame.maxY()) < edge) {
        if (x > kPhotoFrame.minX() - edge && x < kPhotoFrame.maxX() + edge && y > kPhotoFrame.minY() - edge &&
            y < kPhotoFrame.maxY() + edge)
            return std::nullopt;
    }

    // Gradient band: white at its top to black at its bottom.
    if (y >= kBand.minY() + edge) {
        int level = static_cast<int>(std::lround(255 * (1 - (y - kBand.minY()) / kBand.height())));
        color = {level, level, level, 255};
    } else if (y > kBand.minY() - edge) {
        return std::nullopt;
    }

    // Stamp: the point back through position, rotation and mirrored scale into bitmap pixels
    // (1 point per pixel), row vectors p = (q - 32) (S R) + position.
    const double c = std::cos(kStampAngle), s = std::sin(kStampAngle);
    const double m11 = kStampSX * c, m12 = kStampSX * s, m21 = -kStampSY * s, m22 = kStampSY * c;
    const double det = m11 * m22 - m12 * m21;
    const double dx = x - kStampX, dy = y - kStampY;
    const double qx = (dx * m22 - dy * m21) / det + kStampSide / 2.0;
    const double qy = (-dx * m12 + dy * m11) / det + kStampSide / 2.0;
    const double stampEdge = edge / std::fabs(kStampSY) + 1;  // device pixels plus one bitmap pixel
    const double lo = kStampMargin, hi = kStampSide - kStampMargin, mid = kStampSide / 2.0;
    const bool inside = qx > lo && qx < hi && qy > lo && qy < hi;
    const bool nearEdge = qx > lo - stampEdge && qx < hi + stampEdge && qy > lo - stampEdge && qy < hi + stampEdge &&
                          (std::fabs(qx - lo) < stampEdge || std::fabs(qx - hi) < stampEdge ||
                           std::fabs(qy - lo) < stampEdge || std::fabs(qy - hi) < stampEdge ||
                           std::fabs(qx - mid) < stampEdge);
    if (nearEdge) return std::nullopt;
    if (inside) {
        color = mix(qx < mid ? kOrange : kGreen, color, kStampOpacity);
        stamp = true;
    }

    // Dashed border on top: 2 points wide, 6 on and 4 off along the outline.
    double along = 0, distance = 0;
    borderPosition(x, y, along, distance);
    const double half = kBorderWidth / 2;
    if (distance < half + pixel) {
        if (distance > half - pixel || along < 0) return std::nullopt;
        double phase = std::fmod(along, kDashOn + kDashOff);
        if (phase < pixel || std::fabs(phase - kDashOn) < pixel || phase > kDashOn + kDashOff - pixel)
            return std::nullopt;
        if (phase < kDashOn) {
            color = kRed;
            dash = true;
        }
    }
    return Expected{color, stamp, dash};
}

struct Comparison {
    long checked = 0;
    long mismatched = 0;
    long stampPixels = 0, dashPixels = 0;
    std::string firstMismatch;
};

// Tolerance: 3 levels per channel, for the 8-bit rounding of the ramp, of the premultiplied
// blend and of the gradient steps.
Comparison compare(const Bitmap& image, double scale) {
    constexpr int kTolerance = 3;
    Comparison result;
    for (int py = 0; py < image.height(); ++py)
        for (int px = 0; px < image.width(); ++px) {
            const double x = (px + 0.5) / scale, y = (py + 0.5) / scale;
            if (x >= 320 || y >= 568) continue;
            std::optional<Expected> found = reference(x, y, scale);
            if (!found) continue;
            ++result.checked;
            result.stampPixels += found->stamp;
            result.dashPixels += found->dash;
            const RGBA* expected = &found->color;
            RGBA got = uitest::rgbaAt(image, px, py);
            if (std::abs(got.r - expected->r) > kTolerance || std::abs(got.g - expected->g) > kTolerance ||
                std::abs(got.b - expected->b) > kTolerance || got.a != 255) {
                if (result.mismatched++ == 0)
                    result.firstMismatch = "pixel (" + std::to_string(px) + ", " + std::to_string(py) + ") is (" +
                                           std::to_string(got.r) + ", " + std::to_string(got.g) + ", " +
                                           std::to_string(got.b) + ", " + std::to_string(got.a) + "), expected (" +
                                           std::to_string(expected->r) + ", " + std::to_string(expected->g) + ", " +
                                           std::to_string(expected->b) + ")";
            }
        }
    return result;
}

class RenderReferenceTest : public ::testing::Test {
protected:
    void TearDown() override {
        platform::ui::Transaction::resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
    }
};

}  // namespace

TEST_F(RenderReferenceTest, ScreenSizeAtScaleTwoMatchesTheReference) {
    auto scene = makeScene();
    auto image = uitest::render(*scene, {320, 568}, 2);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width(), 640);
    ASSERT_EQ(image->height(), 1136);
    Comparison result = compare(*image, 2);
    EXPECT_EQ(result.mismatched, 0) << result.firstMismatch << " (" << result.checked << " pixels checked)";
    // The comparison must have looked at every part of the scene.
    EXPECT_GT(result.checked, 500000);
    EXPECT_GT(result.stampPixels, 5000);
    EXPECT_GT(result.dashPixels, 500);
}

TEST_F(RenderReferenceTest, LongSideOf2560PixelsMatchesTheReference) {
    // As the photo save composes: a bitmap of the output size at scale 1, scaled to the screen.
    auto scene = makeScene();
    const double k = 2560.0 / 568.0;
    const int width = static_cast<int>(std::ceil(320 * k));
    auto context = BitmapContext::createImageContext({static_cast<float>(width), 2560}, false, 1);
    ASSERT_NE(context, nullptr);
    context->scaleCTM(static_cast<float>(k), static_cast<float>(k));
    scene->renderInContext(*context);
    auto image = context->makeImage();
    Comparison result = compare(*image, k);
    EXPECT_EQ(result.mismatched, 0) << result.firstMismatch << " (" << result.checked << " pixels checked)";
    EXPECT_GT(result.checked, 2500000);
    EXPECT_GT(result.stampPixels, 25000);
    EXPECT_GT(result.dashPixels, 2500);
}
