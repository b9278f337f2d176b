#include "foundation/SPXAssetWriter.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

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

// What a hold points to: its place in the order the photos were held.
struct HoldRecord {
    std::uint64_t id;
};

// The keepable inputs of the pending photos, by their hold's record; an entry lives as long as
// its hold. The id orders them, oldest photo first.
struct KeepableInput {
    std::uint64_t id = 0;
    std::function<bool()> keep;
    bool handedOver = false;  // another pending photo carries this one on
};
std::mutex& keepableMutex() {
    static std::mutex mutex;
    return mutex;
}
std::map<const void*, KeepableInput>& keepableInputs() {
    static auto* inputs = new std::map<const void*, KeepableInput>();
    return *inputs;
}

}  // namespace

SPXAssetWriter::PendingHold SPXAssetWriter::holdPendingPhoto() {
    static std::atomic<std::uint64_t> nextId{0};
    auto* record = new HoldRecord{++nextId};
    {
        std::lock_guard lock(keepableMutex());
        keepableInputs()[record] = KeepableInput{record->id, nullptr};
    }
    ++pendingPhotos();
    // The hold's own deleter forgets the photo's keepable input and counts the photo out.
    return PendingHold(static_cast<void*>(record), [](void* pointer) {
        {
            std::lock_guard lock(keepableMutex());
            keepableInputs().erase(pointer);
        }
        delete static_cast<HoldRecord*>(pointer);
        --pendingPhotos();
        platform::dispatch::RunLoop::main().wake();
    });
}

void SPXAssetWriter::setKeepableInput(const PendingHold& hold, std::function<bool()> keep) {
    std::lock_guard lock(keepableMutex());
    // Only a live hold of holdPendingPhoto has an entry; anything else is no pending photo.
    auto found = keepableInputs().find(hold.get());
    if (found != keepableInputs().end()) found->second.keep = std::move(keep);
}

void SPXAssetWriter::setHandedOver(const PendingHold& hold) {
    std::lock_guard lock(keepableMutex());
    auto found = keepableInputs().find(hold.get());
    if (found == keepableInputs().end()) return;
    found->second.keep = nullptr;
    found->second.handedOver = true;
}

SPXAssetWriter::StalledPhotos SPXAssetWriter::keepStalledPhotos() {
    StalledPhotos photos;
    std::vector<std::pair<std::uint64_t, std::function<bool()>>> keeps;
    {
        std::lock_guard lock(keepableMutex());
        for (const auto& [record, input] : keepableInputs()) {
            if (input.keep) keeps.emplace_back(input.id, input.keep);
            else if (!input.handedOver) ++photos.notKept;
        }
    }
    // Run outside the lock: a keep writes a file, and a hold may go meanwhile (its photo then
    // reached its end by itself; keeping it as well costs a second copy, never the photo).
    std::sort(keeps.begin(), keeps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : keeps) {
        if (entry.second()) ++photos.kept;
        else ++photos.notKept;
    }
    return photos;
}

bool SPXAssetWriter::keepPhotoForNextStart(const Data& photoData, const std::optional<Dictionary>& metaData) {
    // The older library has no place that a later start takes photos from.
    if (!SPXUtility::isOSVersionOverIOS8()) return false;
    return SPXPHAssetWriter::keepForNextStart(photoData, metaData);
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

SPXAssetWriter::Completion SPXAssetWriter::holdingPendingPhoto(Completion completion, PendingHold pending) {
    auto hold = std::make_shared<PendingHold>(pending ? std::move(pending) : holdPendingPhoto());
    return [hold, completion = std::move(completion)](const std::optional<std::string>& identifier,
                                                      const std::optional<Error>& error) {
        if (completion) completion(identifier, error);
        // The photo reached its end: in the library, kept, or failed; nothing is left to keep.
        setKeepableInput(*hold, nullptr);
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
