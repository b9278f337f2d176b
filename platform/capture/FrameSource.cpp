/*
 * Supplies the defaults of a camera source and the quarter turn from upright scene to landscape
 * sensor frame. A still goes through renderSensorFrame, which gets the picture from the subclass's
 * renderScene and passes it to sensorFrameFromScene. sensorFaceFromScene applies the same turn to
 * a face, so the two must change together or rectangles no longer match the pixels.
 */
#include "platform/capture/FrameSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/graphics/Bitmap.h"

namespace platform::capture {

FrameSource::~FrameSource() = default;

std::optional<std::vector<FaceRecord>> FrameSource::facesAt(double) const { return std::nullopt; }

std::shared_ptr<const graphics::Bitmap> FrameSource::renderSensorFrame(double sceneTime, int sensorWidth,
                                                                       int sensorHeight) {
    // The sides are swapped on purpose: a 1920 x 1080 sensor frame needs a 1080 x 1920 scene.
    auto scene = renderScene(sceneTime, sensorHeight, sensorWidth);
    if (!scene) return nullptr;
    return sensorFrameFromScene(*scene);
}

std::shared_ptr<const graphics::Bitmap> FrameSource::renderStill(double sceneTime, int sensorWidth, int sensorHeight) {
    return renderSensorFrame(sceneTime, sensorWidth, sensorHeight);
}

void FrameSource::attachSink(const std::shared_ptr<FrameSink>&) {}

void FrameSource::detachSink(const FrameSink*) {}

std::shared_ptr<graphics::Bitmap> FrameSource::sensorFrameFromScene(const graphics::Bitmap& source) {
    auto scene = source.asARGB32();
    if (!scene) return nullptr;
    // The frame is as wide as the scene is tall. Frame pixel (bx, by) shows scene pixel
    // (sceneWidth - 1 - by, bx): the scene's top edge runs down the frame's left edge.
    const int width = scene->height();
    const int height = scene->width();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    const auto* in = reinterpret_cast<const std::uint32_t*>(scene->data());
    // Scene rows may be padded, so reads step by bytesPerRow, counted in 4-byte pixels; the output
    // rows are packed.
    const std::size_t inStride = scene->bytesPerRow() / 4;
    auto* out = reinterpret_cast<std::uint32_t*>(pixels.data());
    // In tiles, so that the column-wise reads stay in the cache.
    constexpr int kTile = 32;
    for (int tileY = 0; tileY < height; tileY += kTile) {
        for (int tileX = 0; tileX < width; tileX += kTile) {
            for (int by = tileY; by < std::min(tileY + kTile, height); ++by) {
                const int sx = scene->width() - 1 - by;
                std::uint32_t* row = out + static_cast<std::size_t>(by) * width;
                for (int bx = tileX; bx < std::min(tileX + kTile, width); ++bx) {
                    row[bx] = in[static_cast<std::size_t>(bx) * inStride + sx];
                }
            }
        }
    }
    return graphics::Bitmap::create(width, height, graphics::Bitmap::Format::ARGB32, std::move(pixels));
}

FaceRecord FrameSource::sensorFaceFromScene(const FaceRecord& face) {
    FaceRecord turned = face;
    const auto& b = face.bounds;
    // The scene's right edge becomes the top: a face at (0.1, 0.2) sized 0.3 x 0.4 lands at (0.2,
    // 0.6) sized 0.4 x 0.3.
    turned.bounds = graphics::Rect(b.origin.y, 1.0f - (b.origin.x + b.size.width), b.size.height, b.size.width);
    // The extra 360 keeps fmod's operand positive for small negative rolls: -30 gives 600, then
    // 240. An absent roll stays absent.
    if (face.rollAngle) turned.rollAngle = static_cast<float>(std::fmod(*face.rollAngle + 270.0f + 360.0f, 360.0f));
    return turned;
}

}  // namespace platform::capture
