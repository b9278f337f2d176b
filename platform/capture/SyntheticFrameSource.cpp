#include "platform/capture/SyntheticFrameSource.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>
#include <numbers>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Color.h"

namespace platform::capture {

namespace {

using graphics::CGFloat;
using graphics::Color;
using graphics::Rect;

constexpr double kBarPeriod = 2.0;   // seconds per sweep of the bar
constexpr double kFacePeriod = 4.0;  // seconds per sway of the face
constexpr std::size_t kMaxCachedCards = 4;

Color colorFromARGB(std::uint32_t argb) { return Color::rgbHex(argb & 0xFFFFFF); }

}  // namespace

SyntheticFrameSource::SyntheticFrameSource(Camera camera) : camera_(camera) {}

std::uint32_t SyntheticFrameSource::quadrantColor(Quadrant quadrant) {
    switch (quadrant) {
        case Quadrant::TopLeft: return 0xFFDC3232;
        case Quadrant::TopRight: return 0xFF32B446;
        case Quadrant::BottomLeft: return 0xFF3250D2;
        case Quadrant::BottomRight: return 0xFFEBD23C;
    }
    return 0xFF000000;
}

bool SyntheticFrameSource::showsFace() const {
    std::lock_guard lock(mutex_);
    return showsFace_;
}

void SyntheticFrameSource::setShowsFace(bool shows) {
    std::lock_guard lock(mutex_);
    showsFace_ = shows;
}

// The face's rectangle, normalised in the scene: an oval a quarter of each side (24 %), swaying
// 5 % either side of the centre line.
Rect SyntheticFrameSource::faceRect(double sceneTime) {
    const double centerX = 0.5 + 0.05 * std::sin(2.0 * std::numbers::pi * sceneTime / kFacePeriod);
    const CGFloat width = 0.24f;
    return Rect(static_cast<CGFloat>(centerX) - width / 2, 0.3f - 0.12f, width, 0.24f);
}

std::optional<std::vector<FaceRecord>> SyntheticFrameSource::facesAt(double sceneTime) const {
    if (!showsFace()) return std::vector<FaceRecord>{};
    FaceRecord face;
    face.faceID = 1;
    face.bounds = faceRect(sceneTime);
    face.rollAngle = 0.0f;
    face.yawAngle = 0.0f;
    return std::vector<FaceRecord>{face};
}

// The parts that never move, drawn once per size (and way up).
std::shared_ptr<const graphics::Bitmap> SyntheticFrameSource::card(int width, int height, bool turned) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = cards_.find({width, height, turned}); it != cards_.end()) return it->second;
    }
    if (turned) {
        auto upright = card(width, height, false);
        std::shared_ptr<const graphics::Bitmap> bitmap = upright ? sensorFrameFromScene(*upright) : nullptr;
        if (!bitmap) return nullptr;
        std::lock_guard lock(mutex_);
        if (cards_.size() >= kMaxCachedCards) cards_.clear();
        cards_[{width, height, turned}] = bitmap;
        return bitmap;
    }
    auto context = graphics::BitmapContext::createImageContext(
        graphics::Size{static_cast<CGFloat>(width), static_cast<CGFloat>(height)}, true, 1);
    if (!context) return nullptr;
    const CGFloat w = static_cast<CGFloat>(width), h = static_cast<CGFloat>(height);
    const CGFloat halfW = std::floor(w / 2), halfH = std::floor(h / 2);

    // Quadrants.
    context->setFillColor(colorFromARGB(quadrantColor(Quadrant::TopLeft)));
    context->fillRect(Rect(0, 0, halfW, halfH));
    context->setFillColor(colorFromARGB(quadrantColor(Quadrant::TopRight)));
    context->fillRect(Rect(halfW, 0, w - halfW, halfH));
    context->setFillColor(colorFromARGB(quadrantColor(Quadrant::BottomLeft)));
    context->fillRect(Rect(0, halfH, halfW, h - halfH));
    context->setFillColor(colorFromARGB(quadrantColor(Quadrant::BottomRight)));
    context->fillRect(Rect(halfW, halfH, w - halfW, h - halfH));

    // The arrow pointing up at the top edge.
    context->setFillColor(Color::whiteColor());
    context->beginPath();
    context->moveToPoint(w / 2, h * 0.01f);
    context->addLineToPoint(w / 2 + w * 0.06f, h * 0.07f);
    context->addLineToPoint(w / 2 - w * 0.06f, h * 0.07f);
    context->closePath();
    context->fillPath();

    // The camera's mark near the bottom edge: one white square for the back camera, two for
    // the front one.
    const CGFloat mark = std::max<CGFloat>(1, std::round(w / 24));
    const int marks = camera_ == Camera::Back ? 1 : 2;
    const CGFloat markLeft = std::round(w / 2 - (marks * mark + (marks - 1) * mark) / 2);
    for (int i = 0; i < marks; ++i) context->fillRect(Rect(markLeft + 2 * i * mark, std::round(h * 0.9f), mark, mark));

    std::shared_ptr<const graphics::Bitmap> bitmap = context->makeImage();
    std::lock_guard lock(mutex_);
    if (cards_.size() >= kMaxCachedCards) cards_.clear();
    cards_[{width, height, turned}] = bitmap;
    return bitmap;
}

namespace {

// Plain pixel painting for the moving parts: a Cairo context per frame costs more than the whole
// frame should (frames come thirty times a second). Shapes are given in scene pixels; a turned
// canvas holds the sensor frame and places them where the turn puts them (scene column x shows on
// sensor row sceneWidth - 1 - x, scene row y on sensor column y). Colours are 0xAARRGGBB words,
// the layout Bitmap keeps in memory.
struct Canvas {
    std::uint32_t* pixels;
    int width;   // of the pixels held
    int height;
    bool turned;
    int sceneWidth;

    void fillRect(int x0, int y0, int x1, int y1, std::uint32_t colour) {
        if (turned) {
            const int tx0 = y0, tx1 = y1, ty0 = sceneWidth - x1, ty1 = sceneWidth - x0;
            x0 = tx0, x1 = tx1, y0 = ty0, y1 = ty1;
        }
        x0 = std::clamp(x0, 0, width), x1 = std::clamp(x1, 0, width);
        y0 = std::clamp(y0, 0, height), y1 = std::clamp(y1, 0, height);
        for (int y = y0; y < y1; ++y) std::fill(pixels + y * width + x0, pixels + y * width + x1, colour);
    }
    // The pixels whose centres lie inside the ellipse inscribed in rect (scene pixels).
    void fillEllipse(Rect rect, std::uint32_t colour) {
        if (turned) {
            rect = Rect(rect.origin.y, sceneWidth - rect.origin.x - rect.size.width, rect.size.height, rect.size.width);
        }
        const double cx = rect.origin.x + rect.size.width / 2.0, cy = rect.origin.y + rect.size.height / 2.0;
        const double rx = rect.size.width / 2.0, ry = rect.size.height / 2.0;
        if (rx <= 0 || ry <= 0) return;
        for (int y = static_cast<int>(std::floor(cy - ry)); y <= static_cast<int>(std::ceil(cy + ry)); ++y) {
            const double t = (y + 0.5 - cy) / ry;
            if (t <= -1 || t >= 1 || y < 0 || y >= height) continue;
            const double half = rx * std::sqrt(1 - t * t);
            const int x0 = std::clamp(static_cast<int>(std::lround(cx - half)), 0, width);
            const int x1 = std::clamp(static_cast<int>(std::lround(cx + half)), 0, width);
            std::fill(pixels + y * width + x0, pixels + y * width + x1, colour);
        }
    }
};

}  // namespace

std::shared_ptr<const graphics::Bitmap> SyntheticFrameSource::renderScene(double sceneTime, int width, int height) {
    return draw(sceneTime, width, height, false);
}

std::shared_ptr<const graphics::Bitmap> SyntheticFrameSource::renderSensorFrame(double sceneTime, int sensorWidth,
                                                                                int sensorHeight) {
    return draw(sceneTime, sensorHeight, sensorWidth, true);
}

std::shared_ptr<const graphics::Bitmap> SyntheticFrameSource::draw(double sceneTime, int width, int height, bool turned) {
    auto base = card(width, height, turned);
    if (!base) return nullptr;
    std::vector<std::uint8_t> bytes = base->copyData();
    Canvas canvas{reinterpret_cast<std::uint32_t*>(bytes.data()), base->width(), base->height(), turned, width};
    const double w = width, h = height;

    // The bar sweeping through the middle band.
    const double phase = std::fmod(sceneTime, kBarPeriod) / kBarPeriod;
    const int barWidth = std::max(1, static_cast<int>(std::lround(w / 40)));
    const int barX = static_cast<int>(std::lround(phase * (w - barWidth)));
    canvas.fillRect(barX, static_cast<int>(std::lround(h * 0.46)), barX + barWidth, static_cast<int>(std::lround(h * 0.54)),
                    0xFFFFFFFF);

    if (showsFace()) {
        const Rect face = faceRect(sceneTime);
        const Rect pixels(face.origin.x * w, face.origin.y * h, face.size.width * w, face.size.height * h);
        canvas.fillEllipse(pixels, 0xFFEBC2A1);
        const CGFloat eye = pixels.size.width * 0.12f;
        const CGFloat eyeY = pixels.origin.y + pixels.size.height * 0.35f;
        canvas.fillEllipse(Rect(pixels.origin.x + pixels.size.width * 0.28f, eyeY, eye, eye), 0xFF33261A);
        canvas.fillEllipse(Rect(pixels.origin.x + pixels.size.width * 0.60f, eyeY, eye, eye), 0xFF33261A);
    }
    return graphics::Bitmap::create(base->width(), base->height(), graphics::Bitmap::Format::ARGB32, std::move(bytes));
}

}  // namespace platform::capture
