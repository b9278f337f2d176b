/*
 * Keeps what links an output to its session: a weak pointer to the session and the list of
 * connections, both guarded by outputMutex_. The session fills and empties them as inputs and
 * outputs come and go, while readers get copies and can loop without holding the lock.
 */
#include "platform/capture/CaptureOutput.h"

#include <algorithm>

#include "platform/capture/CaptureDeviceInput.h"
#include "platform/capture/CaptureSession.h"

namespace platform::capture {

CaptureOutput::~CaptureOutput() = default;

std::vector<std::shared_ptr<CaptureConnection>> CaptureOutput::connections() const {
    std::lock_guard lock(outputMutex_);
    return connections_;
}

std::shared_ptr<CaptureConnection> CaptureOutput::connectionWithMediaType(std::string_view mediaType) const {
    for (auto& connection : connections()) {
        if (connection->hasMediaType(mediaType)) return connection;
    }
    return nullptr;
}

std::shared_ptr<CaptureSession> CaptureOutput::session() const {
    std::lock_guard lock(outputMutex_);
    return session_.lock();
}

void CaptureOutput::attachToSession(const std::shared_ptr<CaptureSession>& session) {
    std::lock_guard lock(outputMutex_);
    // Held weakly because the session owns its outputs; a strong pointer here would keep both
    // alive.
    session_ = session;
}

void CaptureOutput::detachFromSession() {
    std::lock_guard lock(outputMutex_);
    session_.reset();
    connections_.clear();
}

void CaptureOutput::addConnection(std::shared_ptr<CaptureConnection> connection) {
    std::lock_guard lock(outputMutex_);
    connections_.push_back(std::move(connection));
}

void CaptureOutput::removeConnectionsForInput(const CaptureDeviceInput* input) {
    std::lock_guard lock(outputMutex_);
    std::erase_if(connections_, [input](const std::shared_ptr<CaptureConnection>& connection) {
        // One matching port is enough to drop a connection. A port whose input is already
        // destroyed matches too, so dead connections go in the same pass.
        return std::any_of(connection->inputPorts().begin(), connection->inputPorts().end(),
                           [input](const auto& port) { return port->input().get() == input || !port->input(); });
    });
}

bool CaptureOutput::sessionDidCaptureFrame(const CapturedFrame&, const std::shared_ptr<CaptureConnection>&) {
    return false;
}

}  // namespace platform::capture
