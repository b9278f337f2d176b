#include "platform/foundation/KeyedUnarchiver.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/foundation/Decoder.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyListSerialization.h"

namespace platform::foundation {
namespace {

// The file's bytes, refusing files beyond the property-list reader's size limit unread.
std::optional<Data> readArchiveFile(const std::string& path, Error* error) {
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) {
        if (error) *error = FileManager::errorForErrno(errno, path, FileManager::Access::Read);
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(info.st_size) > PropertyListSerialization::kMaxInputSize) {
        if (error) *error = Error(kCocoaErrorDomain, KeyedUnarchiver::kReadCorruptError, {{"NSDebugDescription", Value("file too large")}});
        return std::nullopt;
    }
    auto data = FileManager::defaultManager().contentsAtPath(path);
    if (!data && error) *error = FileManager::errorForErrno(EIO, path, FileManager::Access::Read);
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
