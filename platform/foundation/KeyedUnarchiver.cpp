#include "platform/foundation/KeyedUnarchiver.h"

#include "platform/foundation/Decoder.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyListSerialization.h"

namespace platform::foundation {
namespace {

// The file's bytes through the one door for reads (a link, FIFO or folder at an app file's name
// set aside and read as missing), refusing files beyond the property-list reader's size limit unread.
std::optional<Data> readArchiveFile(const std::string& path, Error* error) {
    Error readFailure;
    auto data = FileManager::defaultManager().contentsOfRegularFileAtPath(path, PropertyListSerialization::kMaxInputSize,
                                                                          &readFailure);
    if (!data && error) {
        *error = readFailure.code == kFileReadTooLargeError
                     ? Error(kCocoaErrorDomain, KeyedUnarchiver::kReadCorruptError, {{"NSDebugDescription", Value("file too large")}})
                     : readFailure;
    }
    return data;
}

}  // namespace

std::shared_ptr<Codable> KeyedUnarchiver::unarchiveObjectWithData(std::span<const std::uint8_t> bytes, Error* error) {
    std::shared_ptr<Codable> object;
    return Decoder::decodeArchive(bytes, nullptr, &object, error) ? object : nullptr;
}

std::shared_ptr<Codable> KeyedUnarchiver::unarchiveObjectWithFile(const std::string& path, Error* error) {
    auto data = readArchiveFile(path, error);
    return data ? unarchiveObjectWithData(*data, error) : nullptr;
}

std::optional<Value> KeyedUnarchiver::unarchiveValueWithData(std::span<const std::uint8_t> bytes, Error* error) {
    Value value;
    if (!Decoder::decodeArchive(bytes, &value, nullptr, error)) return std::nullopt;
    return value;
}

std::optional<Value> KeyedUnarchiver::unarchiveValueWithFile(const std::string& path, Error* error) {
    auto data = readArchiveFile(path, error);
    if (!data) return std::nullopt;
    return unarchiveValueWithData(*data, error);
}

}  // namespace platform::foundation
