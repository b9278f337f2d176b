/*
 * Captures live frames from a Linux video device and serves the newest one cropped and scaled to
 * the size asked for. prepare() opens the device, starts a streaming thread and waits for its
 * first frame; the thread then replaces the latest bitmap as buffers fill, and renderScene() draws
 * from that bitmap, not from the device. The mutex guards the descriptor, buffer list, frame
 * counter and cached scene, while the stop flag is what ends the thread. close() must join the
 * thread before it releases what the thread uses. Without libv4l2 the same interface remains, but
 * opening always fails.
 */
#include "platform/capture/V4L2FrameSource.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/capture/CaptureError.h"
#include "platform/capture/SyntheticFrameSource.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageSource.h"

#if SNAPORA_HAVE_V4L2
#include <fcntl.h>
#include <libv4l-plugin.h>
#include <libv4l2.h>
#include <libv4lconvert.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace platform::capture {

namespace {

// Spelled out here rather than taken from the V4L2 header, which is not included when the build
// has no libv4l2.
constexpr std::uint32_t kRGB24 = V4L2FrameSource::fourcc('R', 'G', 'B', '3');
// Only a request: the driver may pick another size, and open() uses the size it reports back.
constexpr int kRequestedWidth = 640;
constexpr int kRequestedHeight = 480;
constexpr unsigned kBufferCount = 4;

// Expands packed R, G, B bytes to opaque pixels, so bytes 10 20 30 (hex) become 0xFF102030. Rows
// start bytesPerLine apart, which may include padding. The caller must have checked that the input
// holds every row, as no length is passed here.
std::shared_ptr<graphics::Bitmap> bitmapFromRGB24(const std::uint8_t* bytes, int width, int height,
                                                  std::size_t bytesPerLine) {
    if (width <= 0 || height <= 0 || !graphics::Bitmap::isAcceptableSize(width, height)) return nullptr;
    const std::size_t stride = graphics::Bitmap::strideForWidth(width, graphics::Bitmap::Format::ARGB32);
    std::vector<std::uint8_t> data(stride * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = bytes + bytesPerLine * static_cast<std::size_t>(y);
        auto* out = reinterpret_cast<std::uint32_t*>(data.data() + stride * static_cast<std::size_t>(y));
        for (int x = 0; x < width; ++x, in += 3) {
            out[x] = 0xFF000000u | (static_cast<std::uint32_t>(in[0]) << 16) | (static_cast<std::uint32_t>(in[1]) << 8) |
                     in[2];
        }
    }
    return graphics::Bitmap::create(width, height, graphics::Bitmap::Format::ARGB32, std::move(data));
}

}  // namespace

// Does not touch the device; that waits for prepare().
V4L2FrameSource::V4L2FrameSource(std::string device)
    : device_(std::move(device)), fallback_(std::make_shared<SyntheticFrameSource>()) {}

// The thread uses this object, and destroying a std::thread that is still joinable would end the
// program.
V4L2FrameSource::~V4L2FrameSource() { close(); }

// Gives all callers for one device path the same source while any of them holds it. The map keeps
// weak pointers, so the last owner's release closes the device and a later call makes a new
// source. Lookup and creation share one lock, so two threads cannot create two sources for one
// path.
std::shared_ptr<V4L2FrameSource> V4L2FrameSource::shared(const std::string& device) {
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<V4L2FrameSource>> sources;
    std::lock_guard lock(mutex);
    if (auto existing = sources[device].lock()) return existing;
    auto source = std::make_shared<V4L2FrameSource>(device);
    sources[device] = source;
    return source;
}

bool V4L2FrameSource::isAvailable() { return SNAPORA_HAVE_V4L2 != 0; }

std::shared_ptr<FrameSource> V4L2FrameSource::fallbackSource() { return fallback_; }

bool V4L2FrameSource::isStreaming() const {
    std::lock_guard lock(mutex_);
    return streaming_;
}

// Counts the frames converted since the stream last started; the number stays after the stream
// ends and returns to 0 when the next one starts.
std::uint64_t V4L2FrameSource::frameCount() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

// Returns nullopt once a frame is there, or at once if the stream is already running. On failure
// everything opened is released again, so a later call can start over.
std::optional<foundation::Error> V4L2FrameSource::prepare() {
    {
        std::lock_guard lock(mutex_);
        if (streaming_) return std::nullopt;
    }
    // This also joins a thread that ended by itself; open() could not assign a new thread over one
    // still joinable.
    close();  // a stream that ended (the device went away) is opened afresh
    // A failing open() may leave a descriptor and mapped buffers behind, which close() then
    // releases.
    if (auto error = open()) {
        close();
        return error;
    }
    std::unique_lock lock(mutex_);
    // The wait also ends when streaming stops, so a device that fails at once is reported without
    // sitting out the timeout.
    const bool arrived = frameArrived_.wait_for(lock, std::chrono::duration<double>(kFirstFrameTimeout),
                                                [this] { return frames_ > 0 || !streaming_; });
    // One frame is enough, even if the stream has ended since.
    if (arrived && frames_ > 0) return std::nullopt;
    // close() joins the streaming thread, which needs this mutex to finish; joining while holding
    // it would deadlock.
    lock.unlock();
    close();
    return captureError(kAVErrorDeviceNotConnected, device_ + " gave no frame within 2 s");
}

// The scene time is ignored, since the newest frame is the scene. Gives nullptr until a first
// frame exists; after the stream ends the last frame is still served.
std::shared_ptr<const graphics::Bitmap> V4L2FrameSource::renderScene(double, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    std::shared_ptr<const graphics::Bitmap> frame;
    std::uint64_t number;
    {
        std::lock_guard lock(mutex_);
        // Repeated calls for the same frame number and size share one bitmap instead of cropping
        // and scaling again.
        if (scene_ && sceneFrame_ == frames_ && sceneWidth_ == width && sceneHeight_ == height) return scene_;
        frame = latest_;
        // Read together with the frame, so that a scene made from a frame that is replaced during
        // the crop is stored under its own number and drawn afresh next time.
        number = frames_;
    }
    if (!frame) return nullptr;
    // Runs unlocked, so scaling does not hold up the streaming thread.
    auto scene = cropToFill(*frame, width, height);
    std::lock_guard lock(mutex_);
    sceneFrame_ = number;
    sceneWidth_ = width;
    sceneHeight_ = height;
    scene_ = scene;
    return scene;
}

std::shared_ptr<const graphics::Bitmap> V4L2FrameSource::cropToFill(const graphics::Bitmap& frame, int width,
                                                                    int height) {
    if (width <= 0 || height <= 0) return nullptr;
    // The largest centred part of the frame with the scene's shape, then scaled to the scene.
    const double frameAspect = static_cast<double>(frame.width()) / frame.height();
    const double sceneAspect = static_cast<double>(width) / height;
    int cropW = frame.width(), cropH = frame.height();
    // A frame wider than the scene loses its sides, otherwise its top and bottom. A 640 x 480
    // frame for a 480 x 640 scene keeps 480 * 0.75 = 360 columns starting at column 140, then
    // grows to 480 x 640. The clamp keeps at least one column or row for extreme shapes.
    if (frameAspect > sceneAspect) {
        cropW = std::clamp(static_cast<int>(std::lround(frame.height() * sceneAspect)), 1, frame.width());
    } else {
        cropH = std::clamp(static_cast<int>(std::lround(frame.width() / sceneAspect)), 1, frame.height());
    }
    auto cropped = frame.croppedToRect(
        graphics::Rect((frame.width() - cropW) / 2, (frame.height() - cropH) / 2, cropW, cropH));
    if (!cropped) return nullptr;
    // A 640 x 480 frame for a 640 x 360 scene ends here: 60 rows go at the top and bottom and no
    // scaling is needed.
    if (cropW == width && cropH == height) return cropped;
    return graphics::resizeBitmap(*cropped, width, height);
}

#if SNAPORA_HAVE_V4L2

namespace {

// The device libv4l's converter asks about when frames come from memory, not from a device: a
// capture device that answers nothing else (the converter only needs to know it captures).
int frameOnlyIoctl(void*, int, unsigned long request, void* arg) {
    if (request == VIDIOC_QUERYCAP) {
        auto* caps = static_cast<v4l2_capability*>(arg);
        *caps = v4l2_capability{};
        std::strcpy(reinterpret_cast<char*>(caps->driver), "frames");
        caps->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        caps->device_caps = caps->capabilities;
        return 0;
    }
    // ENOTTY is the usual answer for a request a device does not support.
    errno = ENOTTY;
    return -1;
}

// Entries are matched by position; only the third, the ioctl callback, is set.
const libv4l_dev_ops kFrameOnlyDevice = {nullptr, nullptr, frameOnlyIoctl, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// Repeats a call that a signal interrupted; any other failure comes back as -1 with errno left for
// the caller to read.
int xioctl(int fd, unsigned long request, void* arg) {
    int result;
    do {
        result = v4l2_ioctl(fd, request, arg);
    } while (result == -1 && errno == EINTR);
    return result;
}

}  // namespace

// Turns one raw frame in memory into a bitmap, without needing a device. RGB24 is copied directly;
// other formats go through libv4l's converter to tightly packed RGB24 first. Input that is
// missing, too short or cannot be converted gives nullptr.
std::shared_ptr<graphics::Bitmap> V4L2FrameSource::bitmapFromFrame(std::uint32_t pixelFormat,
                                                                   const std::uint8_t* bytes, std::size_t size,
                                                                   int width, int height, std::size_t bytesPerLine) {
    if (!bytes || width <= 0 || height <= 0 || !graphics::Bitmap::isAcceptableSize(width, height)) return nullptr;
    if (pixelFormat == kRGB24) {
        if (bytesPerLine == 0) bytesPerLine = static_cast<std::size_t>(width) * 3;
        // The last row may come without its padding: 640 x 480 with 2048 bytes a row needs 2048 *
        // 479 + 1920 = 982912 bytes.
        if (bytesPerLine < static_cast<std::size_t>(width) * 3 ||
            size < bytesPerLine * static_cast<std::size_t>(height - 1) + static_cast<std::size_t>(width) * 3) {
            return nullptr;
        }
        return bitmapFromRGB24(bytes, width, height, bytesPerLine);
    }
    // Packed 4:2:2 frames have two bytes a pixel; compressed ones no row length.
    if (bytesPerLine == 0 && (pixelFormat == V4L2_PIX_FMT_YUYV || pixelFormat == V4L2_PIX_FMT_YVYU ||
                              pixelFormat == V4L2_PIX_FMT_UYVY)) {
        bytesPerLine = static_cast<std::size_t>(width) * 2;
    }
    // The descriptor is -1 because there is no real device; the converter's questions go to the
    // callback table instead.
    v4lconvert_data* converter = v4lconvert_create_with_dev_ops(-1, nullptr, &kFrameOnlyDevice);
    if (!converter) return nullptr;
    v4l2_format source{};
    source.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    source.fmt.pix.width = static_cast<unsigned>(width);
    source.fmt.pix.height = static_cast<unsigned>(height);
    source.fmt.pix.pixelformat = pixelFormat;
    source.fmt.pix.field = V4L2_FIELD_NONE;
    source.fmt.pix.bytesperline = static_cast<unsigned>(bytesPerLine);
    source.fmt.pix.sizeimage = static_cast<unsigned>(size);
    // Copying the source keeps the size equal, so only the pixel format differs between the two.
    v4l2_format target = source;
    target.fmt.pix.pixelformat = kRGB24;
    target.fmt.pix.bytesperline = static_cast<unsigned>(width) * 3;
    target.fmt.pix.sizeimage = target.fmt.pix.bytesperline * static_cast<unsigned>(height);
    std::vector<std::uint8_t> rgb(target.fmt.pix.sizeimage);
    // The converter takes a non-const source (JPEG decoding may patch in missing tables).
    std::vector<std::uint8_t> input(bytes, bytes + size);
    const int converted = v4lconvert_convert(converter, &source, &target, input.data(), static_cast<int>(input.size()),
                                             rgb.data(), static_cast<int>(rgb.size()));
    v4lconvert_destroy(converter);
    // Catches both the converter's -1 and an image that came out incomplete; the converter is
    // already freed by then.
    if (converted < static_cast<int>(rgb.size())) return nullptr;
    return bitmapFromRGB24(rgb.data(), width, height, static_cast<std::size_t>(width) * 3);
}

// Opens the device, agrees on RGB24, maps and queues the buffers, starts the stream and then the
// thread, in that order. After an error the descriptor and buffers stay recorded in the members,
// so the caller must call close(). It also expects that no earlier thread is left to join.
std::optional<foundation::Error> V4L2FrameSource::open() {
    // Non-blocking, so that taking a buffer never hangs the streaming thread and it can keep
    // checking the stop flag.
    const int fd = v4l2_open(device_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, because building the messages may change errno.
        const int err = errno;
        if (err == ENOENT || err == ENODEV || err == ENXIO) {
            return captureError(kAVErrorDeviceNotConnected, "no video device at " + device_);
        }
        if (err == EBUSY) return captureError(kAVErrorDeviceLockedForConfigurationByAnotherProcess, device_ + " is busy");
        // libv4l2 asks the device what it is as it opens it; a file that is no device cannot say.
        if (err == ENOTTY || err == EINVAL) return captureError(kAVErrorDeviceNotConnected, device_ + " is not a camera");
        if (err == EACCES || err == EPERM) {
            return captureError(kAVErrorApplicationIsNotAuthorizedToUseDevice, "no permission to open " + device_);
        }
        return captureError(kAVErrorUnknown, "cannot open " + device_ + ": " + std::strerror(err));
    }
    {
        // Recorded before any further step can fail, so close() can find it.
        std::lock_guard lock(mutex_);
        fd_ = fd;
    }
    v4l2_capability caps{};
    if (xioctl(fd, VIDIOC_QUERYCAP, &caps) < 0) {
        return captureError(kAVErrorDeviceNotConnected, device_ + " is not a camera");
    }
    // Where the driver fills device_caps, that field describes this node, while capabilities
    // covers the whole physical device, whose other nodes may not capture video.
    const std::uint32_t capabilities = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    if (!(capabilities & V4L2_CAP_VIDEO_CAPTURE) || !(capabilities & V4L2_CAP_STREAMING)) {
        return captureError(kAVErrorDeviceNotConnected, device_ + " is not a camera");
    }
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = kRequestedWidth;
    format.fmt.pix.height = kRequestedHeight;
    format.fmt.pix.pixelformat = kRGB24;
    format.fmt.pix.field = V4L2_FIELD_ANY;
    if (xioctl(fd, VIDIOC_S_FMT, &format) < 0) {
        if (errno == EBUSY) return captureError(kAVErrorDeviceLockedForConfigurationByAnotherProcess, device_ + " is busy");
        return captureError(kAVErrorUnknown, device_ + " refuses RGB24 frames: " + std::strerror(errno));
    }
    // The driver may change the request and still report success, so the format it settled on is
    // checked here.
    if (format.fmt.pix.pixelformat != kRGB24 || format.fmt.pix.width == 0 || format.fmt.pix.height == 0) {
        return captureError(kAVErrorUnknown, device_ + " gives no RGB24 frames");
    }
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd, VIDIOC_REQBUFS, &request) < 0 || request.count == 0) {
        if (errno == EBUSY) return captureError(kAVErrorDeviceLockedForConfigurationByAnotherProcess, device_ + " is busy");
        return captureError(kAVErrorUnknown, device_ + " offers no streaming buffers");
    }
    std::vector<Buffer> buffers;
    // The driver may grant a different number of buffers than asked for, so the loop follows its
    // answer.
    for (unsigned i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (xioctl(fd, VIDIOC_QUERYBUF, &buffer) < 0) break;
        void* start = v4l2_mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, buffer.m.offset);
        if (start == MAP_FAILED) break;
        // Listed before it is queued, so the mapping is released later even if queueing fails.
        buffers.push_back({start, buffer.length});
        if (xioctl(fd, VIDIOC_QBUF, &buffer) < 0) break;
    }
    {
        std::lock_guard lock(mutex_);
        // Stored before the count is checked, so close() can unmap a partial set too.
        buffers_ = buffers;
        width_ = static_cast<int>(format.fmt.pix.width);
        height_ = static_cast<int>(format.fmt.pix.height);
        // A driver that reports no row length is taken to pack its rows: 640 pixels make 1920
        // bytes.
        bytesPerLine_ = format.fmt.pix.bytesperline ? format.fmt.pix.bytesperline : format.fmt.pix.width * 3u;
    }
    if (buffers.size() != request.count) return captureError(kAVErrorUnknown, device_ + " buffers cannot be mapped");
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd, VIDIOC_STREAMON, &type) < 0) {
        if (errno == EBUSY) return captureError(kAVErrorDeviceLockedForConfigurationByAnotherProcess, device_ + " is busy");
        return captureError(kAVErrorUnknown, device_ + " does not stream: " + std::strerror(errno));
    }
    {
        std::lock_guard lock(mutex_);
        // Set before the thread starts; set afterwards, it could overwrite the false of a thread
        // that had already failed.
        streaming_ = true;
        frames_ = 0;
    }
    // close() left this true, and the new thread would end at once without the reset.
    stop_ = false;
    thread_ = std::thread([this] { stream(); });
    return std::nullopt;
}

// The streaming thread: waits for filled buffers, keeps the newest as a bitmap, gives the buffer
// back. Ends when asked to or when the device fails (then the last frame stays).
void V4L2FrameSource::stream() {
    int fd;
    {
        std::lock_guard lock(mutex_);
        // The copy stays valid for the whole loop, as close() joins this thread before closing the
        // descriptor.
        fd = fd_;
    }
    while (!stop_) {
        pollfd pfd{fd, POLLIN, 0};
        // The 100 ms limit bounds how long a silent camera can delay noticing the stop flag.
        const int ready = ::poll(&pfd, 1, 100);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        bool failed = ready < 0 || (pfd.revents & (POLLERR | POLLHUP | POLLNVAL));
        if (!failed && xioctl(fd, VIDIOC_DQBUF, &buffer) < 0) {
            // No buffer was ready after all, which is normal on a non-blocking descriptor.
            if (errno == EAGAIN) continue;
            failed = true;
        }
        if (failed) {
            foundation::log("webcam " + device_ + " stopped delivering frames; keeping its last frame");
            break;
        }
        std::shared_ptr<graphics::Bitmap> frame;
        {
            std::unique_lock lock(mutex_);
            if (buffer.index < buffers_.size()) {
                const auto& mapped = buffers_[buffer.index];
                const int w = width_, h = height_;
                const std::size_t line = bytesPerLine_;
                // Unlocked so readers need not wait for the conversion. The reference into
                // buffers_ stays good because the list changes only in open(), before this thread
                // starts, and in close(), after it has ended.
                lock.unlock();
                frame = bitmapFromFrame(kRGB24, static_cast<const std::uint8_t*>(mapped.start),
                                        std::min<std::size_t>(buffer.bytesused ? buffer.bytesused : mapped.length,
                                                              mapped.length),
                                        w, h, line);
            }
        }
        // Returned only now that the pixels are copied, since the driver may refill it straight
        // away. Frames that failed to convert are returned too, or the driver would run out of
        // buffers.
        xioctl(fd, VIDIOC_QBUF, &buffer);
        // An unusable frame is not counted, and the previous one stays the latest.
        if (frame) {
            std::lock_guard lock(mutex_);
            latest_ = std::move(frame);
            ++frames_;
            frameArrived_.notify_all();
        }
    }
    std::lock_guard lock(mutex_);
    // Reached on a requested stop and on failure alike; the wake-up lets a waiting prepare() see
    // that no frame will come.
    streaming_ = false;
    frameArrived_.notify_all();
}

// Stops the thread and releases the device; calling it again, or with nothing open, does no harm.
// The latest frame and the counter are kept. Call it without holding the mutex and not from the
// streaming thread, which it joins.
void V4L2FrameSource::close() {
    stop_ = true;
    // Joined before taking the lock, as the thread locks the same mutex on its way out, and before
    // unmapping memory it may be reading.
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    streaming_ = false;
    if (fd_ < 0) return;
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The result is ignored so that unmapping and closing go ahead even when the device is gone.
    xioctl(fd_, VIDIOC_STREAMOFF, &type);
    for (const auto& buffer : buffers_) v4l2_munmap(buffer.start, buffer.length);
    buffers_.clear();
    v4l2_close(fd_);
    // Marks the device as closed, so the next call returns early.
    fd_ = -1;
}

#else  // no libv4l2 in this build

// Without the converter only RGB24 can be read; other formats give nullptr.
std::shared_ptr<graphics::Bitmap> V4L2FrameSource::bitmapFromFrame(std::uint32_t pixelFormat,
                                                                   const std::uint8_t* bytes, std::size_t size,
                                                                   int width, int height, std::size_t bytesPerLine) {
    if (pixelFormat != kRGB24 || !bytes || width <= 0 || height <= 0) return nullptr;
    if (bytesPerLine == 0) bytesPerLine = static_cast<std::size_t>(width) * 3;
    // A packed 4 x 2 frame needs 12 * 1 + 12 = 24 bytes.
    if (size < bytesPerLine * static_cast<std::size_t>(height - 1) + static_cast<std::size_t>(width) * 3) return nullptr;
    return bitmapFromRGB24(bytes, width, height, bytesPerLine);
}

// Makes prepare() fail before it waits for a frame. No thread or descriptor ever exists in this
// build, which is why the two methods below are empty.
std::optional<foundation::Error> V4L2FrameSource::open() {
    return captureError(kAVErrorDeviceNotConnected, "this build has no webcam support (libv4l2 was not found)");
}

void V4L2FrameSource::stream() {}

void V4L2FrameSource::close() {}

#endif

}  // namespace platform::capture
