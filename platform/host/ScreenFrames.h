// platform::host::ScreenFrames: the frames the window shows, made by laying out and composing the
// shown windows back to front (the application's order: by level, the newest of a level in front) over black,
// at scale = the window's zoom, with the layers' presentation values (what the phone's screen
// shows mid-animation). next() answers nullptr when the composed frame is the one answered last,
// so an unchanged screen presents nothing.
// Main thread only. Tests: tests/platform/host/WindowHostTest.cpp
#pragma once

#include <memory>

namespace platform::graphics {
class Bitmap;
}

namespace platform::host {

class ScreenFrames {
public:
    explicit ScreenFrames(double scale) : scale_(scale) {}

    // Every shown window composed now (never nullptr unless the size cannot be drawn).
    static std::shared_ptr<const graphics::Bitmap> compose(double scale);

    // A composed frame when it differs from the last one answered, else nullptr.
    std::shared_ptr<const graphics::Bitmap> next();

private:
    double scale_;
    std::shared_ptr<const graphics::Bitmap> last_;
};

}  // namespace platform::host
