#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/foundation/Codable.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform::foundation {

// platform::foundation::KeyedUnarchiver: stands in for the phone's keyed unarchiver; reads
// what KeyedArchiver writes (the format is described there).
// Damaged, truncated, hostile or mistyped input answers "no result" (nullptr or nullopt, with
// the reason in `error`), never a crash and never an exception: the property-list reader's
// size, depth and count limits apply, classes are made only through CodableRegistry, and a
// factory that throws fails the archive.
// Stateless; any thread. Tests: tests/platform/foundation/KeyedArchiveTest.cpp
class KeyedUnarchiver {
public:
    // Error code in kCocoaErrorDomain for an unreadable archive (the phone's number).
    static constexpr std::int64_t kReadCorruptError = 4864;

    // The root object; nullptr when the archive is unreadable or its root is not an object.
    [[nodiscard]] static std::shared_ptr<Codable> unarchiveObjectWithData(std::span<const std::uint8_t> bytes,
                                                                         Error* error = nullptr);
    [[nodiscard]] static std::shared_ptr<Codable> unarchiveObjectWithFile(const std::string& path,
                                                                         Error* error = nullptr);

    // The root as a Value (plain values; nested objects as object Values); nullopt when the
    // archive is unreadable.
    [[nodiscard]] static std::optional<Value> unarchiveValueWithData(std::span<const std::uint8_t> bytes,
                                                                    Error* error = nullptr);
    [[nodiscard]] static std::optional<Value> unarchiveValueWithFile(const std::string& path, Error* error = nullptr);
};

}  // namespace platform::foundation
