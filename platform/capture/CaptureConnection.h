// platform::capture::CaptureConnection: stands in for the phone's capture connection
// (AVCaptureConnection): the link a session makes between input ports and an output.
// Reproduced: the input ports and the output, enabled (frames flow only while enabled), active
//   (enabled and the session running), and the minimum and maximum frame durations of video
//   connections (the older per-connection rate control): with a valid minimum duration the
//   output skips frames that come sooner after the last one it delivered.
// Left out: video orientation and mirroring of the buffers (frames stay in the sensor's
//   orientation; the pipeline turns them).
// Thread safety: any thread. Tests: tests/platform/capture/CaptureSessionTest.cpp
#pragma once

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/capture/CaptureInputPort.h"
#include "platform/foundation/Object.h"
#include "platform/gl/MediaTime.h"

namespace platform::capture {

class CaptureDevice;
class CaptureOutput;

class CaptureConnection : public foundation::Object {
public:
    CaptureConnection(std::vector<std::shared_ptr<CaptureInputPort>> inputPorts, std::weak_ptr<CaptureOutput> output);

    const std::vector<std::shared_ptr<CaptureInputPort>>& inputPorts() const { return inputPorts_; }
    std::shared_ptr<CaptureOutput> output() const { return output_.lock(); }
    // True when one of the ports carries the media type.
    bool hasMediaType(std::string_view mediaType) const;
    // The device behind the first port (nullptr when its input is gone).
    std::shared_ptr<CaptureDevice> device() const;

    bool isEnabled() const;
    void setEnabled(bool enabled);
    // Enabled and its output's session running.
    bool isActive() const;

    bool isVideoMinFrameDurationSupported() const { return hasMediaType("vide"); }
    bool isVideoMaxFrameDurationSupported() const { return hasMediaType("vide"); }
    // Invalid (the default): the device decides.
    gl::MediaTime videoMinFrameDuration() const;
    void setVideoMinFrameDuration(gl::MediaTime duration);
    gl::MediaTime videoMaxFrameDuration() const;
    void setVideoMaxFrameDuration(gl::MediaTime duration);

private:
    std::vector<std::shared_ptr<CaptureInputPort>> inputPorts_;
    std::weak_ptr<CaptureOutput> output_;
    mutable std::mutex mutex_;
    bool enabled_ = true;
    gl::MediaTime minFrameDuration_ = gl::MediaTime::invalid();
    gl::MediaTime maxFrameDuration_ = gl::MediaTime::invalid();
};

}  // namespace platform::capture
