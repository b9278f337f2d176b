// platform::capture::CaptureOutput: stands in for the phone's capture output (AVCaptureOutput),
// the base of the video data, still image, metadata and audio data outputs.
// Reproduced: the connections the session made for the output, the connection for a media type,
//   the session the output belongs to.
// A session adds an output once (an output belongs to one session at a time) and connects it to
// each input port of the media type it takes; the session hands it every captured frame on the
// session's capture queue (sessionDidCaptureFrame), which the output delivers, drops or ignores.
// Thread safety: any thread. Tests: tests/platform/capture/CaptureSessionTest.cpp
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/capture/CaptureConnection.h"
#include "platform/capture/FrameSource.h"
#include "platform/foundation/Object.h"
#include "platform/gl/MediaTime.h"

namespace platform::graphics {
class Bitmap;
}
namespace platform::gl {
class PixelBuffer;
}

namespace platform::capture {

class CaptureDeviceInput;
class CaptureSession;

// Keys of pixel-buffer and output settings dictionaries, as the phone spells them.
inline constexpr const char* kCVPixelBufferPixelFormatTypeKey = "PixelFormatType";
inline constexpr const char* kCVPixelBufferWidthKey = "Width";
inline constexpr const char* kCVPixelBufferHeightKey = "Height";

// One frame on its way from the session to its outputs, in the sensor's orientation.
struct CapturedFrame {
    std::shared_ptr<const graphics::Bitmap> bitmap;  // converted by each output, or
    std::shared_ptr<gl::PixelBuffer> pixelBuffer;    // delivered as it is (step mode)
    gl::MediaTime presentationTime = gl::MediaTime::invalid();
    gl::MediaTime duration = gl::MediaTime::invalid();
    std::optional<std::vector<FaceRecord>> faces;    // sensor coordinates; nullopt: not known
};

class CaptureOutput : public foundation::Object {
public:
    ~CaptureOutput() override;

    std::vector<std::shared_ptr<CaptureConnection>> connections() const;
    // The first connection with an input port of the media type; nullptr when none.
    std::shared_ptr<CaptureConnection> connectionWithMediaType(std::string_view mediaType) const;
    // The session the output was added to (nullptr when none).
    std::shared_ptr<CaptureSession> session() const;

    // ---- Used by CaptureSession ----
    // The media type of the input ports this output takes.
    virtual std::string acceptedMediaType() const = 0;
    void attachToSession(const std::shared_ptr<CaptureSession>& session);
    void detachFromSession();
    void addConnection(std::shared_ptr<CaptureConnection> connection);
    void removeConnectionsForInput(const CaptureDeviceInput* input);
    // A frame on the session's capture queue; answers whether it went to a delegate's queue.
    virtual bool sessionDidCaptureFrame(const CapturedFrame& frame, const std::shared_ptr<CaptureConnection>& connection);

protected:
    mutable std::mutex outputMutex_;

private:
    std::weak_ptr<CaptureSession> session_;
    std::vector<std::shared_ptr<CaptureConnection>> connections_;
};

}  // namespace platform::capture
