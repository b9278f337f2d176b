/*
 * Turns an object or a plain value into a binary property list, as bytes or as a file. The four
 * public calls all go through archive(), which has Coder encode the root, wraps the result with
 * its name and version and serialises it. The file calls then pass the bytes to the file manager.
 */
#include "platform/foundation/KeyedArchiver.h"

#include "platform/foundation/Coder.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyListSerialization.h"

namespace platform::foundation {
std::optional<Data> KeyedArchiver::archive(const Value* value, const Codable* object, Error* error) {
    auto root = Coder::encodeRoot(value, object, error);
    if (!root) return std::nullopt;
    Value tree = Dictionary{
        {"$archiver", Value(KeyedArchiver::kArchiverName)},
        {"$version", Value(KeyedArchiver::kVersion)},
        {"$top", Value(Dictionary{{"root", std::move(*root)}})},
    };
    return PropertyListSerialization::dataWithPropertyList(tree, PropertyListFormat::Binary, error);
}

// A failed archive comes back as empty data, so the caller must test for that before using the
// bytes.
Data KeyedArchiver::archivedDataWithRootObject(const Codable& root, Error* error) {
    return archive(nullptr, &root, error).value_or(Data{});
}

Data KeyedArchiver::archivedDataWithRootObject(const Value& root, Error* error) {
    return archive(&root, nullptr, error).value_or(Data{});
}

bool KeyedArchiver::archiveRootObject_toFile(const Codable& root, const std::string& path, Error* error) {
    auto data = archive(nullptr, &root, error);
    // The && stops before the file manager when encoding fails, so the file at path is not
    // touched.
    return data && FileManager::defaultManager().writeDataAtomically(path, *data, error);
}

bool KeyedArchiver::archiveRootObject_toFile(const Value& root, const std::string& path, Error* error) {
    auto data = archive(&root, nullptr, error);
    return data && FileManager::defaultManager().writeDataAtomically(path, *data, error);
}

}  // namespace platform::foundation
