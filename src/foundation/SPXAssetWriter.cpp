#include "foundation/SPXAssetWriter.h"

#include <atomic>

#include "foundation/SPXALAssetWriter.h"
#include "foundation/SPXPHAssetWriter.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/WorkMeter.h"

namespace {

std::atomic<std::size_t>& pendingPhotos() {
    static std::atomic<std::size_t> count{0};
    return count;
}

}  // namespace

SPXAssetWriter::PendingHold SPXAssetWriter::holdPendingPhoto() {
    ++pendingPhotos();
    // The hold's own deleter counts the photo out; the pointer itself is never read.
    return PendingHold(static_cast<void*>(&pendingPhotos()), [](void*) {
        --pendingPhotos();
        platform::dispatch::RunLoop::main().wake();
    });
}

std::size_t SPXAssetWriter::pendingPhotoCount() { return pendingPhotos().load(); }

bool SPXAssetWriter::waitForPendingPhotos(double stallLimit) {
    if (pendingPhotoCount() == 0) return true;
    return platform::dispatch::WorkMeter::waitWhileMoving(
        [](double seconds) {
            return platform::dispatch::RunLoop::main().runUntil([] { return pendingPhotoCount() == 0; }, seconds);
        },
        stallLimit);
}

SPXAssetWriter::Completion SPXAssetWriter::holdingPendingPhoto(Completion completion) {
    auto hold = std::make_shared<PendingHold>(holdPendingPhoto());
    return [hold, completion = std::move(completion)](const std::optional<std::string>& identifier,
                                                      const std::optional<Error>& error) {
        if (completion) completion(identifier, error);
        hold->reset();
    };
}

std::shared_ptr<SPXAssetWriter> SPXAssetWriter::assetWriterWitDelegate(
    const std::shared_ptr<SPXAssetWriterDelegate>& delegate) {
    std::shared_ptr<SPXAssetWriter> writer;
    if (SPXUtility::isOSVersionOverIOS8()) {
        writer = std::make_shared<SPXPHAssetWriter>();
    } else {
        writer = std::make_shared<SPXALAssetWriter>();
    }
    writer->setDelegate(delegate);
    return writer;
}

void SPXAssetWriter::savePhotoData_metaData_photoKey_completion(const Data&, const std::optional<Dictionary>&,
                                                                const std::optional<std::string>&, Completion) {}

void SPXAssetWriter::importKeptPhotos(std::function<void(std::size_t imported)> completion) {
    if (completion) completion(0);
}

bool SPXAssetWriter::withdrawKeptPhoto(const std::string&) { return true; }

std::shared_ptr<SPXAssetWriterDelegate> SPXAssetWriter::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void SPXAssetWriter::setDelegate(const std::shared_ptr<SPXAssetWriterDelegate>& delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
}

void SPXAssetWriter::tellDelegate(const std::weak_ptr<platform::foundation::Object>& weakWriter,
                                  const std::optional<std::string>& identifier) {
    auto writer = std::dynamic_pointer_cast<SPXAssetWriter>(weakWriter.lock());
    if (!writer) return;
    if (auto delegate = writer->delegate()) delegate->assetWriter_didAcquireAssetIdentifier(writer, identifier);
}
