/*
 * Feeds a body out in pieces, either from a file descriptor or from bytes held in memory; whether
 * path_ is set decides which. status_ steers every call: open() leaves NotOpen, read() opens on
 * demand and moves to AtEnd or Error, and close() ends in Closed unless the stream has failed.
 */
#include "platform/net/InputStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/AppFileRead.h"

namespace platform::net {

using platform::foundation::Data;
using platform::foundation::Error;

std::shared_ptr<InputStream> InputStream::inputStreamWithFileAtPath(const std::string& path) {
    // Plain new, because make_shared cannot reach the private constructor.
    std::shared_ptr<InputStream> stream(new InputStream());
    stream->path_ = path;
    return stream;
}

std::shared_ptr<InputStream> InputStream::inputStreamWithData(Data data) {
    std::shared_ptr<InputStream> stream(new InputStream());
    stream->data_ = std::move(data);
    return stream;
}

InputStream::~InputStream() { close(); }

void InputStream::open() {
    // Nothing sets the status back to NotOpen, so a closed or failed stream cannot be opened
    // again.
    if (status_ != Status::NotOpen) return;
    if (!path_) {
        status_ = Status::Open;
        return;
    }
    // Through the one door for reads: a link, FIFO or folder at a body file's name is never sent.
    struct stat info {};
    fd_ = foundation::openFileForReading(*path_, &info);
    if (fd_ < 0) {
        error_ = Error::posix(errno, *path_);
        status_ = Status::Error;
        return;
    }
    fileLength_ = static_cast<std::int64_t>(info.st_size);
    status_ = Status::Open;
}

// May be called repeatedly, as fd_ is reset to -1. An Error status is kept so the failure still
// shows after closing.
void InputStream::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (status_ != Status::Error) status_ = Status::Closed;
}

ssize_t InputStream::read(std::uint8_t* buffer, std::size_t maxLength) {
    if (status_ == Status::NotOpen) open();
    if (status_ == Status::Error) return -1;
    if (status_ == Status::AtEnd || status_ == Status::Closed || maxLength == 0) return 0;
    if (!path_) {
        // Ten bytes read with maxLength 4 give 4, 4, 2 and then 0; only that last call sets AtEnd.
        const std::size_t count = std::min(maxLength, data_.size() - offset_);
        std::memcpy(buffer, data_.data() + offset_, count);
        offset_ += count;
        if (count == 0) status_ = Status::AtEnd;
        return static_cast<ssize_t>(count);
    }
    while (true) {
        const ssize_t count = ::read(fd_, buffer, maxLength);
        // A signal interrupted the call before any byte arrived, so it is tried again rather than
        // reported.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            error_ = Error::posix(errno, *path_);
            status_ = Status::Error;
            return -1;
        }
        if (count == 0) status_ = Status::AtEnd;
        return count;
    }
}

std::optional<std::int64_t> InputStream::length() const {
    if (!path_) return static_cast<std::int64_t>(data_.size());
    if (fileLength_) return fileLength_;
    // Past NotOpen with no recorded size, the open failed or the stream was closed unopened, so
    // the path is not looked up again.
    if (status_ != Status::NotOpen) return std::nullopt;
    struct stat info {};
    if (::stat(path_->c_str(), &info) == 0 && S_ISREG(info.st_mode)) return static_cast<std::int64_t>(info.st_size);
    return std::nullopt;
}

}  // namespace platform::net
