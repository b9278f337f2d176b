// platform::capture::V4L2FrameSource: a camera that looks through a webcam of the desktop
// (a Video4Linux device such as /dev/video0), chosen by `snapora --webcam [DEVICE]` or
// SNAPORA_CAMERA_SOURCE=v4l2:DEVICE.
// prepare() opens the device through libv4l2 and asks for RGB24 frames (libv4l2 converts the
// webcam's YUYV or MJPEG), maps its buffers and streams them on a thread of its own, which keeps
// the latest frame; prepare() returns once the first frame came. renderScene draws the latest
// frame scaled to cover the scene size and cropped to its centre, as a camera's preset crops its
// sensor. The stream runs while the source lives (or until the device goes away).
// Bad input: prepare() answers an error that says why (no such device, no permission, busy, not
//   a camera, no RGB24 frames, no frame within 2 s). The source offers the synthetic test card as
//   its fallback, so a session shows the card instead, with one log line. A webcam that vanishes
//   mid-stream keeps its last frame, logs once and stops streaming; the next prepare() reopens
//   the device, fails and so falls back.
// Without libv4l2 at build time, prepare() always answers that the build has no webcam support.
// Thread safety: any thread; the latest frame is locked.
// Tests: tests/platform/capture/V4L2FrameSourceTest.cpp
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/capture/FrameSource.h"

namespace platform::capture {

class SyntheticFrameSource;

class V4L2FrameSource : public FrameSource {
public:
    static constexpr const char* kDefaultDevice = "/dev/video0";
    // How long prepare() waits for the first frame.
    static constexpr double kFirstFrameTimeout = 2.0;

    explicit V4L2FrameSource(std::string device = kDefaultDevice);
    ~V4L2FrameSource() override;

    // One source per device path, shared by both cameras (a webcam opens once).
    static std::shared_ptr<V4L2FrameSource> shared(const std::string& device);
    // Whether this build has libv4l2.
    static bool isAvailable();

    const std::string& device() const { return device_; }

    std::optional<foundation::Error> prepare() override;
    std::shared_ptr<const graphics::Bitmap> renderScene(double sceneTime, int width, int height) override;
    std::shared_ptr<FrameSource> fallbackSource() override;

    // Whether frames are streaming now; the number of frames received so far.
    bool isStreaming() const;
    std::uint64_t frameCount() const;

    // ---- Frame conversion (also used by tests, without a device) ----
    // A captured frame as an opaque ARGB32 bitmap. pixelFormat is a V4L2 four-character code:
    // RGB24 is copied, other formats (YUYV, MJPEG, ...) go through libv4l's converter.
    // nullptr when the bytes are short or cannot be converted.
    static std::shared_ptr<graphics::Bitmap> bitmapFromFrame(std::uint32_t pixelFormat, const std::uint8_t* bytes,
                                                             std::size_t size, int width, int height,
                                                             std::size_t bytesPerLine = 0);
    // The frame scaled to cover width x height and cropped to its centre.
    static std::shared_ptr<const graphics::Bitmap> cropToFill(const graphics::Bitmap& frame, int width, int height);

    static constexpr std::uint32_t fourcc(char a, char b, char c, char d) {
        return static_cast<std::uint32_t>(a) | (static_cast<std::uint32_t>(b) << 8) |
               (static_cast<std::uint32_t>(c) << 16) | (static_cast<std::uint32_t>(d) << 24);
    }

private:
    struct Buffer {
        void* start = nullptr;
        std::size_t length = 0;
    };
    std::optional<foundation::Error> open();
    void stream();
    void close();

    std::string device_;
    std::shared_ptr<SyntheticFrameSource> fallback_;

    mutable std::mutex mutex_;
    std::condition_variable frameArrived_;
    int fd_ = -1;
    int width_ = 0, height_ = 0;
    std::size_t bytesPerLine_ = 0;
    std::vector<Buffer> buffers_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    bool streaming_ = false;
    std::uint64_t frames_ = 0;
    std::shared_ptr<const graphics::Bitmap> latest_;
    // The last scene drawn, by frame number and size.
    std::uint64_t sceneFrame_ = 0;
    int sceneWidth_ = 0, sceneHeight_ = 0;
    std::shared_ptr<const graphics::Bitmap> scene_;
};

}  // namespace platform::capture
