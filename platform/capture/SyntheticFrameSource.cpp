#include "platform/capture/SyntheticFrameSource.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/StringDrawing.h"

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

// The parts that never move, drawn once per size.
std::shared_ptr<const graphics::Bitmap> SyntheticFrameSource::card(int width, int height) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = cards_.find({width, height}); it != cards_.end()) return it->second;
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

    // The camera's name near the bottom edge.
    graphics::TextAttributes text;
    text.font = graphics::Font::boldSystemFontOfSize(std::max<CGFloat>(6, h / 24));
    text.foregroundColor = Color::whiteColor();
    text.alignment = graphics::TextAlignment::Center;
    graphics::StringDrawing::drawWithRect(*context, camera_ == Camera::Back ? "BACK CAMERA" : "FRONT CAMERA",
                                          Rect(w * 0.3f, h * 0.88f, w * 0.4f, h * 0.1f),
                                          graphics::kStringDrawingUsesLineFragmentOrigin, text);

    std::shared_ptr<const graphics::Bitmap> bitmap = context->makeImage();
    std::lock_guard lock(mutex_);
    if (cards_.size() >= kMaxCachedCards) cards_.clear();
    cards_[{width, height}] = bitmap;
    return bitmap;
}

std::shared_ptr<const graphics::Bitmap> SyntheticFrameSource::renderScene(double sceneTime, int width, int height) {
    auto base = card(width, height);
    if (!base) return nullptr;
    auto context = graphics::BitmapContext::createImageContext(
        graphics::Size{static_cast<CGFloat>(width), static_cast<CGFloat>(height)}, true, 1);
    if (!context) return nullptr;
    for (int y = 0; y < height; ++y) {
        std::memcpy(context->data() + y * context->bytesPerRow(), base->data() + y * base->bytesPerRow(),
                    static_cast<std::size_t>(width) * 4);
    }
    context->markDirty();
    const CGFloat w = static_cast<CGFloat>(width), h = static_cast<CGFloat>(height);

    // The bar sweeping through the middle band.
    const double phase = std::fmod(sceneTime, kBarPeriod) / kBarPeriod;
    const CGFloat barWidth = std::max<CGFloat>(1, std::round(w / 40));
    context->setFillColor(Color::whiteColor());
    context->fillRect(Rect(std::round(static_cast<CGFloat>(phase) * (w - barWidth)), std::round(h * 0.46f), barWidth,
                           std::round(h * 0.08f)));

    if (showsFace()) {
        const Rect face = faceRect(sceneTime);
        const Rect pixels(face.origin.x * w, face.origin.y * h, face.size.width * w, face.size.height * h);
        context->setFillColor(Color::rgb(0.92f, 0.76f, 0.63f));
        context->fillEllipseInRect(pixels);
        context->setFillColor(Color::rgb(0.2f, 0.15f, 0.1f));
        const CGFloat eye = pixels.size.width * 0.12f;
        const CGFloat eyeY = pixels.origin.y + pixels.size.height * 0.35f;
        context->fillEllipseInRect(Rect(pixels.origin.x + pixels.size.width * 0.28f, eyeY, eye, eye));
        context->fillEllipseInRect(Rect(pixels.origin.x + pixels.size.width * 0.60f, eyeY, eye, eye));
    }
    return context->makeImage();
}

}  // namespace platform::capture
