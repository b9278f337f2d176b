// platform::foundation::PropertyListSerialization: stands in for the phone's property-list
// reader and writer, and for the collection classes' dictionaryWithContentsOfFile: and
// writeToFile:atomically:. The binary format is read and written here; XML is written here
// and read through libplist.
// Reproduced: binary ("bplist00") and XML property lists holding dictionaries, arrays,
//   strings, integers (64-bit, signed), reals, Booleans, dates and data; the reader tells the
//   format from the first bytes; a value a property list cannot hold (null, an object, a
//   string with a zero byte, a date before year 0 or after year 9999 or not finite) makes the
//   write fail and no file is written; atomic file writes (a temporary file in the same folder,
//   flushed to disk, renamed over the target). Keyed-archive UIDs read as {"CF$UID": n}, and
//   such a one-entry dictionary (0 <= n < 2^32) is written back as a UID.
// Left out: the old text format.
// Limits: binary dates are 8-byte reals of seconds since 2001 and carry fractions; XML dates
//   carry whole seconds (as the format does; a fraction is dropped toward the earlier second).
//   Hostile input is refused before its tree is built: more than kMaxInputSize bytes, nesting
//   deeper than kMaxDepth, more than kMaxObjects values once shared references are expanded,
//   strings and data adding up to more than four times kMaxInputSize once expanded, cycles,
//   references out of range.
// Stateless; any thread. Tests: tests/platform/foundation/PropertyListSerializationTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform::foundation {

enum class PropertyListFormat { XML, Binary };

class PropertyListSerialization {
public:
    static constexpr std::size_t kMaxInputSize = 64u << 20;
    static constexpr int kMaxDepth = 256;
    static constexpr std::size_t kMaxObjects = 1u << 20;

    // Error codes in kCocoaErrorDomain (the phone's numbers).
    static constexpr std::int64_t kReadCorruptError = 3840;
    static constexpr std::int64_t kWriteInvalidError = 3851;

    // Reads a property list in either format; `format`, when given, receives the one found.
    [[nodiscard]] static std::optional<Value> propertyListWithData(std::span<const std::uint8_t> bytes,
                                                                  PropertyListFormat* format = nullptr,
                                                                  Error* error = nullptr);

    // The bytes of `value` in `format`; nullopt (kWriteInvalidError) when the tree holds
    // anything a property list cannot.
    [[nodiscard]] static std::optional<Data> dataWithPropertyList(const Value& value, PropertyListFormat format,
                                                                 Error* error = nullptr);

    // True when dataWithPropertyList would succeed.
    static bool propertyListIsValid(const Value& value);

    // Reads the property list in the file at `path` (either format).
    [[nodiscard]] static std::optional<Value> propertyListWithContentsOfFile(const std::string& path,
                                                                            Error* error = nullptr);
    // The file's dictionary, or nullopt when the file is missing, damaged or holds another kind.
    [[nodiscard]] static std::optional<Dictionary> dictionaryWithContentsOfFile(const std::string& path);
    // The file's array, or nullopt as above.
    [[nodiscard]] static std::optional<Array> arrayWithContentsOfFile(const std::string& path);

    // Writes `value` to `path` (XML unless told otherwise, as the phone's collections do).
    // With `atomically` a reader sees the old file or the new one and the data has reached the
    // disk when YES is answered; without it the file is overwritten in place. Answers NO,
    // writing nothing, when the value cannot be a property list.
    static bool writeToFile_atomically(const Value& value, const std::string& path, bool atomically,
                                       PropertyListFormat format = PropertyListFormat::XML,
                                       Error* error = nullptr);
};

}  // namespace platform::foundation
