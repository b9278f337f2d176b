// platform::capture::SyntheticFrameSource: the default scene of the stand-in's cameras, drawn
// from the time alone so that every run shows the same frames.
// The scene (portrait, as the user sees it):
// - four quadrants of distinct colours (top-left red, top-right green, bottom-left blue,
//   bottom-right yellow): an asymmetric card, so turns and mirror images can be told apart;
// - a white arrow at the top edge's centre pointing up, and the camera's mark near the bottom
//   edge's centre: one white square for the back camera, two for the front one;
// - moving parts: a white bar sweeping left to right through the middle band (rows 46-54 %)
//   every two seconds, and a face (a skin-coloured oval with two eyes, about a quarter of the
//   width) swaying around (0.5, 0.3), reported as face 1 while showsFace() is on.
// The centre of each quadrant (at 25 % and 75 % of each side) is never covered, whatever the
// time, so tests can read the quadrant colours there.
// Thread safety: any thread; the drawn card is cached per size under a lock. The moving parts
// are painted without anti-aliasing, straight into the frame.
// Tests: tests/platform/capture/FrameSourceTest.cpp
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "platform/capture/FrameSource.h"

namespace platform::capture {

class SyntheticFrameSource : public FrameSource {
public:
    enum class Camera { Back, Front };
    enum class Quadrant { TopLeft, TopRight, BottomLeft, BottomRight };

    explicit SyntheticFrameSource(Camera camera = Camera::Back);

    Camera camera() const { return camera_; }

    // The opaque colour of a quadrant as 0xAARRGGBB.
    static std::uint32_t quadrantColor(Quadrant quadrant);

    // Whether the scene shows (and reports) its face; on by default.
    bool showsFace() const;
    void setShowsFace(bool shows);

    std::shared_ptr<const graphics::Bitmap> renderScene(double sceneTime, int width, int height) override;
    // Draws the scene turned for the sensor at once (no per-frame turn).
    std::shared_ptr<const graphics::Bitmap> renderSensorFrame(double sceneTime, int sensorWidth, int sensorHeight) override;
    std::optional<std::vector<FaceRecord>> facesAt(double sceneTime) const override;

private:
    // The scene width x height, upright or turned for the sensor.
    std::shared_ptr<const graphics::Bitmap> draw(double sceneTime, int width, int height, bool turned);
    std::shared_ptr<const graphics::Bitmap> card(int width, int height, bool turned);
    static graphics::Rect faceRect(double sceneTime);

    Camera camera_;
    mutable std::mutex mutex_;
    bool showsFace_ = true;
    std::map<std::tuple<int, int, bool>, std::shared_ptr<const graphics::Bitmap>> cards_;
};

}  // namespace platform::capture
