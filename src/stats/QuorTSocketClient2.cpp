/*
 * Carries Thrift bytes over one blocking TCP socket. The constructor resolves the host, connects
 * in non-blocking mode to bound the wait, then restores blocking mode and sets the send and
 * receive time-outs. Reads go through receiveSome and writes loop over send; both check
 * requireOpen first and report trouble as TTransportException. The time-outs are shared by the
 * process behind a mutex and copied at construction, so set them before making a client.
 */
#include "stats/QuorTSocketClient2.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>

#include <thrift/transport/TTransportException.h>

using apache::thrift::transport::TTransportException;

namespace {

std::mutex gTimeoutsMutex;
QuorTSocketClient2::Timeouts gTimeouts;

constexpr const char* kClosedReason = "Error the socket is closed.";
constexpr const char* kRemoteClosedReason = "Cannot read. Remote side has closed.";
constexpr const char* kWriteFailedReason = "Error writing to socket is failed.";
constexpr const char* kEndOfOutputReason = "End of output stream.";

// Converts to poll's unit, where -1 means no limit. Rounding up keeps a tiny positive limit from
// becoming 0, which would make poll return at once: 0.0004 s gives 1 ms.
int milliseconds(double seconds) {
    if (seconds <= 0) return -1;
    return static_cast<int>(std::ceil(seconds * 1000.0));
}

void setSocketTimeout(int fd, int option, double seconds) {
    // Leaving the option unset keeps the socket's default, which is to block without a limit.
    if (seconds <= 0) return;
    timeval value{};
    value.tv_sec = static_cast<time_t>(seconds);
    // The fraction left after the whole seconds goes into microseconds: 2.5 s gives tv_sec 2 and
    // tv_usec 500000.
    value.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(value.tv_sec)) * 1e6);
    ::setsockopt(fd, SOL_SOCKET, option, &value, sizeof value);
}

// The first IPv4 address of the host, or nullopt.
std::optional<in_addr> resolveIPv4(const std::string& hostname) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    if (::getaddrinfo(hostname.c_str(), nullptr, &hints, &results) != 0 || !results) return std::nullopt;
    // The address is copied out here because freeaddrinfo releases the whole result list.
    const in_addr address = reinterpret_cast<const sockaddr_in*>(results->ai_addr)->sin_addr;
    ::freeaddrinfo(results);
    return address;
}

// Connects within the time-out; answers false on refusal, failure or time-out.
bool connectWithin(int fd, const sockaddr_in& address, double seconds) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    // Non-blocking mode makes connect return at once with EINPROGRESS, so that poll can bound the
    // wait. On failure the descriptor may stay in this mode; the caller closes it.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return false;
    int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (result < 0 && errno == EINPROGRESS) {
        pollfd entry{fd, POLLOUT, 0};
        do {
            result = ::poll(&entry, 1, milliseconds(seconds));
        } while (result < 0 && errno == EINTR);
        // Zero means that the time ran out, a negative result that poll itself failed.
        if (result <= 0) return false;
        int error = 0;
        socklen_t length = sizeof error;
        // A socket also becomes writable when its connection attempt fails, so SO_ERROR has to
        // tell success from refusal.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0 || error != 0) return false;
        result = 0;
    }
    if (result < 0) return false;
    // Blocking mode must come back: recv and send rely on it to wait up to the socket time-outs
    // instead of failing at once with EAGAIN.
    return ::fcntl(fd, F_SETFL, flags) == 0;
}

}  // namespace

QuorTSocketClient2::Timeouts QuorTSocketClient2::timeouts() {
    std::lock_guard lock(gTimeoutsMutex);
    return gTimeouts;
}

void QuorTSocketClient2::setTimeouts(Timeouts timeouts) {
    std::lock_guard lock(gTimeoutsMutex);
    gTimeouts = timeouts;
}

QuorTSocketClient2::QuorTSocketClient2(const std::optional<std::string>& hostname, std::int32_t port) {
    if (!hostname) return;
    const auto host = resolveIPv4(*hostname);
    if (!host) return;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr = *host;
    // Keeps the low 16 bits in network byte order: 65616 becomes port 80.
    address.sin_port = htons(static_cast<std::uint16_t>(static_cast<std::uint32_t>(port) & 0xffffu));
    const Timeouts limits = timeouts();
    if (!connectWithin(fd, address, limits.connect)) {
        ::close(fd);
        return;
    }
    setSocketTimeout(fd, SO_SNDTIMEO, limits.send);
    setSocketTimeout(fd, SO_RCVTIMEO, limits.receive);
    // Stored last, so the early returns above leave -1 and the destructor has nothing to close.
    fdSocket_ = fd;
}

QuorTSocketClient2::~QuorTSocketClient2() { close(); }

void QuorTSocketClient2::close() {
    if (fdSocket_ == -1) return;
    ::close(fdSocket_);
    fdSocket_ = -1;
}

void QuorTSocketClient2::requireOpen() const {
    if (fdSocket_ == -1) throw TTransportException(TTransportException::NOT_OPEN, kClosedReason);
}

std::uint32_t QuorTSocketClient2::receiveSome(std::uint8_t* buffer, std::uint32_t length) {
    ssize_t received;
    do {
        received = ::recv(fdSocket_, buffer, length, 0);
    } while (received < 0 && errno == EINTR);
    // Zero means an orderly close by the peer; a negative result covers errors and the receive
    // time-out.
    if (received <= 0) throw TTransportException(TTransportException::END_OF_FILE, kRemoteClosedReason);
    return static_cast<std::uint32_t>(received);
}

std::uint32_t QuorTSocketClient2::read(std::uint8_t* buffer, std::uint32_t length) {
    requireOpen();
    // Must be caught here, since recv answers 0 for an empty request and receiveSome would take
    // that for a closed peer.
    if (length == 0) return 0;
    return receiveSome(buffer, length);
}

// Gathers partial receives until length is reached. If one throws midway, the bytes already taken
// stay in the buffer but their count is lost.
std::uint32_t QuorTSocketClient2::readAll(std::uint8_t* buffer, std::uint32_t length) {
    requireOpen();
    std::uint32_t count = 0;
    while (count < length) count += receiveSome(buffer + count, length - count);
    return count;
}

void QuorTSocketClient2::write(const std::uint8_t* data, std::uint32_t length) {
    requireOpen();
    std::uint32_t count = 0;
    while (count < length) {
        ssize_t sent;
        do {
            // send may accept part of the data, so the loop goes on from count. MSG_NOSIGNAL turns
            // a broken connection into an error return instead of SIGPIPE.
            sent = ::send(fdSocket_, data + count, length - count, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        if (sent < 0) throw TTransportException(TTransportException::UNKNOWN, kWriteFailedReason);
        if (sent == 0) throw TTransportException(TTransportException::END_OF_FILE, kEndOfOutputReason);
        count += static_cast<std::uint32_t>(sent);
    }
}

std::int32_t QuorTSocketClient2::readAll_offset_length(std::uint8_t* buffer, std::int32_t offset, std::int32_t length) {
    requireOpen();
    if (length <= 0) return 0;
    return static_cast<std::int32_t>(readAll(buffer + offset, static_cast<std::uint32_t>(length)));
}

void QuorTSocketClient2::write_offset_length(const std::uint8_t* data, std::uint32_t offset, std::uint32_t length) {
    write(data + offset, length);
}
