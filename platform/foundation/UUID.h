#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::foundation {

// platform::foundation::UUID: stands in for the phone's UUID class.
// A 128-bit universally unique identifier. create() makes a random (version 4, RFC 4122
// variant) one from the operating system's random source; its text is upper-case hexadecimal
// digits in groups of 8-4-4-4-12 joined by hyphens, as the phone writes it.
// Tests: tests/platform/foundation/UUIDTest.cpp
class UUID {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    static UUID create();
    // Reads the 36-character form in either case; nullopt for anything else.
    static std::optional<UUID> fromString(std::string_view text);
    explicit UUID(const Bytes& bytes) : bytes_(bytes) {}

    std::string UUIDString() const;
    const Bytes& bytes() const { return bytes_; }

    friend bool operator==(const UUID&, const UUID&) = default;

private:
    Bytes bytes_{};
};

}  // namespace platform::foundation
