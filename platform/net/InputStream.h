#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform::net {

// platform::net::InputStream: stands in for the phone's input stream as a request body.
// Reproduced: streams over a file (`inputStreamWithFileAtPath`) or over bytes
//   (`inputStreamWithData`); open, read in pieces, close; the stream's error after a failed read.
// A stream is read once, from one thread at a time: a connection that needs the body again (a
// redirect that keeps it) asks its delegate for a new stream. The file is opened on open(), so a
// stream for a file that disappears before the upload fails then, with a POSIX error.
// Left out: run-loop scheduling, output streams, sockets (no caller needs them).
// Tests: tests/platform/net/URLConnectionAsyncTest.cpp
class InputStream {
public:
    enum class Status { NotOpen, Open, AtEnd, Closed, Error };

    static std::shared_ptr<InputStream> inputStreamWithFileAtPath(const std::string& path);
    static std::shared_ptr<InputStream> inputStreamWithData(platform::foundation::Data data);

    ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    void open();
    void close();
    // Reads up to `maxLength` bytes into buffer: the count read, 0 at the end, -1 on failure
    // (then streamError() says why). Opens the stream first when it is not open.
    [[nodiscard]] ssize_t read(std::uint8_t* buffer, std::size_t maxLength);

    Status streamStatus() const { return status_; }
    const std::optional<platform::foundation::Error>& streamError() const { return error_; }
    // The whole length when it is known in advance (a file's size once opened, the bytes' size);
    // nullopt otherwise.
    std::optional<std::int64_t> length() const;

private:
    InputStream() = default;

    std::optional<std::string> path_;
    platform::foundation::Data data_;
    std::size_t offset_ = 0;
    int fd_ = -1;
    std::optional<std::int64_t> fileLength_;
    Status status_ = Status::NotOpen;
    std::optional<platform::foundation::Error> error_;
};

}  // namespace platform::net
