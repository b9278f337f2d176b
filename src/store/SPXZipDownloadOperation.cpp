/*
 * Decides whether a finished transfer is usable and passes the outcome to the delegate. The
 * response status sets invalid_, the chunks report progress, and both the failed and the finished
 * ending run transferData(), which adds the length check and then hands over a file, bytes or
 * neither.
 */
#include "store/SPXZipDownloadOperation.h"

#include <filesystem>
#include <system_error>

#include "platform/foundation/AppFileRead.h"
#include "platform/foundation/FileManager.h"

void SPXZipDownloadOperation::didReceiveResponse() {
    const auto answer = response();
    // Only a success answer carries the package: an error page may be any file, even a zip.
    invalid_ = answer && (answer->statusCode() < 200 || answer->statusCode() > 299);
}

void SPXZipDownloadOperation::didReceiveBodyData_totalBytesRead_totalBytesExpectedToRead(int, int totalBytesRead,
                                                                                         int totalBytesExpectedToRead) {
    if (totalBytesExpectedToRead <= 0) return;
    if (auto target = delegate())
        target->operation_didReceivedDataPercentage(
            *this, static_cast<float>(totalBytesRead) / static_cast<float>(totalBytesExpectedToRead));
}

void SPXZipDownloadOperation::transferData() {
    if (isCancelled()) return;
    const auto path = filePath();
    const auto body = data();
    std::uint64_t received = 0;
    if (path) {
        std::error_code ignored;
        const auto size = std::filesystem::file_size(*path, ignored);
        // A file that cannot be measured counts as 0 bytes, so it fails the check below whenever a
        // positive length was announced.
        received = ignored ? 0 : size;
    } else if (body) {
        received = body->size();
    }
    const int expected = totalBytesExpectedToRead();
    // -1 stands for an unknown length and skips the comparison. With 5000 bytes announced and 4200
    // received, the transfer becomes invalid.
    if (expected != -1 && static_cast<std::uint64_t>(expected) != received) invalid_ = true;
    auto target = delegate();
    if (invalid_) {
        // Neither check fills error(), so the receiver must not take a missing error for success.
        if (target) target->operation_didFinishLoadingData_filePath_error(*this, std::nullopt, std::nullopt, error());
        if (path) platform::foundation::removeOwnFile(*path);
        return;
    }
    if (!target) return;
    if (path) {
        target->operation_didFinishLoadingData_filePath_error(*this, std::nullopt, path, error());
        // The manager moved the file away: the release must not delete a later file of that name.
        std::error_code ignored;
        if (!std::filesystem::exists(*path, ignored)) forgetTempFile();
    } else
        target->operation_didFinishLoadingData_filePath_error(*this, body, std::nullopt, error());
}
