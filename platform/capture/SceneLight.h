// platform::capture::SceneLight: what the stand-in's torch and flash do to the pictures its
// cameras take: light that lifts every colour channel a quarter of the way to white,
// c + 0.25 (1 - c) (on premultiplied pixels: c + 0.25 (a - c), so transparency is kept), and
// the mean luma that decides whether an automatic flash fires (below 0.25).
// Pure functions on bitmaps; any thread. Tests: tests/platform/capture/SceneLightTest.cpp
#pragma once

#include <memory>

namespace platform::graphics {
class Bitmap;
}

namespace platform::capture {

// How far a torch or flash lifts a channel towards white.
inline constexpr double kLightLift = 0.25;
// An automatic flash fires on a scene darker than this mean luma (0..1).
inline constexpr double kAutoFlashLumaThreshold = 0.25;

// The picture under the light, as a new ARGB32 bitmap; nullptr for an empty picture.
std::shared_ptr<graphics::Bitmap> liftedByLight(const graphics::Bitmap& picture);
// The mean of 0.299 R + 0.587 G + 0.114 B over every pixel, 0..1 (unpremultiplied colours
// weighted by their alpha; 0 for an empty picture).
double meanLuma(const graphics::Bitmap& picture);

}  // namespace platform::capture
