/*
 * Judges a finished download and hands the outcome to its URL image. The response sets the
 * validity flag and the announced length; success and failure then both end in deliver(), which
 * checks the body against that length and posts the result to the main run loop.
 */
#include "net/TQURLImageOperation.h"

#include "net/TQURLImage.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Log.h"

void TQURLImageOperation::didReceiveResponse() {
    const auto answer = response();
    // A status of 399 still passes and 400 does not. Without a response the download counts as
    // valid and its length as unknown (-1).
    mInvalid = answer && answer->statusCode() > 399;
    mExpectedLength = answer ? answer->expectedContentLength() : -1;
}

void TQURLImageOperation::didFail() { deliver(); }

void TQURLImageOperation::didFinishLoading() { deliver(); }

void TQURLImageOperation::deliver() {
    if (isCancelled()) return;
    auto body = data();
    const std::size_t length = body ? body->size() : 0;
    // With 100 bytes announced and 80 received the data is dropped; a missing body counts as 0
    // bytes.
    if (mExpectedLength >= 0 && static_cast<std::int64_t>(length) != mExpectedLength) {
        const auto answer = response();
        platform::foundation::log("TQURLImageOperation: invalid download (invalid " + std::string(mInvalid ? "YES" : "NO") +
                                  ") " + (request() ? request()->URL().absoluteString() : std::string()) + " status " +
                                  std::to_string(answer ? answer->statusCode() : 0));
        mInvalid = true;
    }
    std::optional<platform::foundation::Data> result;
    if (!mInvalid) result = std::move(body);
    auto weakSelf = std::weak_ptr<TQURLImageOperation>(std::static_pointer_cast<TQURLImageOperation>(shared_from_this()));
    platform::dispatch::RunLoop::main().post([weakSelf, image = mURLImage, result = std::move(result), error = error()] {
        auto self = weakSelf.lock();
        // Checked again because the operation may be cancelled between posting and running. If it
        // has been destroyed by then, the result is still delivered.
        if (self && self->isCancelled()) return;
        if (auto target = image.lock()) target->didFinishLoadingData_error(result, error);
    });
}
