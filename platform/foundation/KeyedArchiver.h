#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Codable.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform::foundation {

// platform::foundation::KeyedArchiver: stands in for the phone's keyed archiver.
// An archive is a binary property list:
//   {"$archiver": "SnaporaKeyedArchiver", "$version": 1, "$top": {"root": <root>}}
// where a Codable object is a dictionary of its keys plus "$class" (its archive class name),
// a Value dictionary is {"$class": "NSDictionary", "NS.dict": {...}}, a null inside a container
// is {"$class": "NSNull"}, an array is a property-list array, and strings, numbers, Booleans,
// data and dates are themselves. Shared references are written once per reference (a tree).
// The root may be a Codable object or a plain Value (an array of numbers, a dictionary...).
// Failure (see Coder) answers empty data; no exception leaves these calls.
// Stateless; any thread. Reading: KeyedUnarchiver. Tests: tests/platform/foundation/KeyedArchiveTest.cpp
class KeyedArchiver {
public:
    static constexpr const char* kArchiverName = "SnaporaKeyedArchiver";
    static constexpr std::int64_t kVersion = 1;
    // Error code in kCocoaErrorDomain for a value that cannot be archived (the phone's number).
    static constexpr std::int64_t kInvalidValueError = 4866;

    // The archive's bytes; empty (never a valid archive) when the object cannot be archived.
    [[nodiscard]] static Data archivedDataWithRootObject(const Codable& root, Error* error = nullptr);
    [[nodiscard]] static Data archivedDataWithRootObject(const Value& root, Error* error = nullptr);

    // Writes the archive to `path` atomically (temporary file, flushed, renamed). Answers NO,
    // leaving any existing file as it was, when archiving or writing fails.
    static bool archiveRootObject_toFile(const Codable& root, const std::string& path, Error* error = nullptr);
    static bool archiveRootObject_toFile(const Value& root, const std::string& path, Error* error = nullptr);

private:
    // Exactly one of `value` and `object` is given.
    static std::optional<Data> archive(const Value* value, const Codable* object, Error* error);
};

}  // namespace platform::foundation
