#include "foundation/SPXAssetWriter.h"

#include "foundation/SPXALAssetWriter.h"
#include "foundation/SPXPHAssetWriter.h"
#include "foundation/SPXUtility.h"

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
