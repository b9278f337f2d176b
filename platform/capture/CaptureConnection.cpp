/*
 * Links input ports to an output and holds the per-connection settings. The ports are fixed at
 * construction and are read without a lock, while the enabled flag and frame durations are guarded
 * by mutex_. The output is held weakly, so the connection doesn't keep it alive.
 */
#include "platform/capture/CaptureConnection.h"

#include "platform/capture/CaptureDeviceInput.h"
#include "platform/capture/CaptureOutput.h"
#include "platform/capture/CaptureSession.h"

namespace platform::capture {

CaptureConnection::CaptureConnection(std::vector<std::shared_ptr<CaptureInputPort>> inputPorts,
                                     std::weak_ptr<CaptureOutput> output)
    : inputPorts_(std::move(inputPorts)), output_(std::move(output)) {}

bool CaptureConnection::hasMediaType(std::string_view mediaType) const {
    for (const auto& port : inputPorts_) {
        if (port->mediaType() == mediaType) return true;
    }
    return false;
}

std::shared_ptr<CaptureDevice> CaptureConnection::device() const {
    if (inputPorts_.empty()) return nullptr;
    // The first port decides, whatever the others carry.
    auto input = inputPorts_.front()->input();
    return input ? input->device() : nullptr;
}

bool CaptureConnection::isEnabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

void CaptureConnection::setEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
}

bool CaptureConnection::isActive() const {
    // isEnabled has released mutex_ again on return, so the output and session are asked without
    // holding it.
    if (!isEnabled()) return false;
    auto out = output();
    auto session = out ? out->session() : nullptr;
    // A connection whose output or session is gone counts as inactive.
    return session && session->isRunning();
}

gl::MediaTime CaptureConnection::videoMinFrameDuration() const {
    std::lock_guard lock(mutex_);
    return minFrameDuration_;
}

void CaptureConnection::setVideoMinFrameDuration(gl::MediaTime duration) {
    std::lock_guard lock(mutex_);
    minFrameDuration_ = duration;
}

gl::MediaTime CaptureConnection::videoMaxFrameDuration() const {
    std::lock_guard lock(mutex_);
    return maxFrameDuration_;
}

void CaptureConnection::setVideoMaxFrameDuration(gl::MediaTime duration) {
    std::lock_guard lock(mutex_);
    maxFrameDuration_ = duration;
}

}  // namespace platform::capture
