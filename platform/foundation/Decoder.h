#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Codable.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform::foundation {

// platform::foundation::Decoder: the reading side of a keyed archive, handed to a class's
// factory (CodableRegistry) to read back the keys its encodeWithCoder wrote.
//
// A key that is absent reads as 0, NO, nullopt or nullptr and is no error. A key that holds
// the wrong kind (a string asked for as an integer, a number too large for 32 bits, an object
// of another class, an unknown class name) reads the same way AND fails the whole archive, so
// KeyedUnarchiver answers "no result" for a damaged or mistyped archive instead of a half-made
// object. Numbers read as any numeric kind (Boolean, integer or real).
// Made only by KeyedUnarchiver; lives for one factory call; one thread.
class Decoder {
public:
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    ~Decoder();

    // The class name under which this object was archived.
    const std::string& className() const { return className_; }
    bool containsValueForKey(std::string_view key) const;

    bool decodeBoolForKey(std::string_view key);
    int decodeIntForKey(std::string_view key);
    std::int32_t decodeInt32ForKey(std::string_view key);
    std::int64_t decodeInt64ForKey(std::string_view key);
    std::int64_t decodeIntegerForKey(std::string_view key);
    float decodeFloatForKey(std::string_view key);
    double decodeDoubleForKey(std::string_view key);

    std::optional<std::string> decodeStringForKey(std::string_view key);
    std::optional<Data> decodeDataForKey(std::string_view key);
    std::optional<Date> decodeDateForKey(std::string_view key);
    std::optional<Array> decodeArrayForKey(std::string_view key);
    std::optional<Dictionary> decodeDictionaryForKey(std::string_view key);
    // Any archived value; nested objects come back as object Values (they must be Objects).
    std::optional<Value> decodeObjectForKey(std::string_view key);

    // A nested object (nullptr when absent or when its factory made nothing).
    std::shared_ptr<Codable> decodeCodableForKey(std::string_view key);
    std::optional<std::vector<std::shared_ptr<Codable>>> decodeCodableArrayForKey(std::string_view key);
    std::optional<std::map<std::string, std::shared_ptr<Codable>>> decodeCodableDictionaryForKey(
        std::string_view key);

    // The same, requiring the class T: anything else fails the archive.
    template <class T>
    std::shared_ptr<T> decodeObjectOfClass_forKey(std::string_view key) {
        auto object = decodeCodableForKey(key);
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (object && !typed) failWithReason("object of another class under \"" + std::string(key) + "\"");
        return typed;
    }
    template <class T>
    std::optional<std::vector<std::shared_ptr<T>>> decodeArrayOfClass_forKey(std::string_view key) {
        auto objects = decodeCodableArrayForKey(key);
        if (!objects) return std::nullopt;
        std::vector<std::shared_ptr<T>> typed;
        typed.reserve(objects->size());
        for (auto& object : *objects) {
            auto item = std::dynamic_pointer_cast<T>(object);
            if (object && !item) return failWithReason("array element of another class"), std::nullopt;
            typed.push_back(std::move(item));
        }
        return typed;
    }
    template <class T>
    std::optional<std::map<std::string, std::shared_ptr<T>>> decodeDictionaryOfClass_forKey(std::string_view key) {
        auto objects = decodeCodableDictionaryForKey(key);
        if (!objects) return std::nullopt;
        std::map<std::string, std::shared_ptr<T>> typed;
        for (auto& [name, object] : *objects) {
            auto item = std::dynamic_pointer_cast<T>(object);
            if (object && !item) return failWithReason("dictionary value of another class"), std::nullopt;
            typed.emplace(name, std::move(item));
        }
        return typed;
    }

    // Fails the whole archive (a factory that finds the stored state unusable).
    void failWithError(const Error& error);
    void failWithReason(std::string reason);
    bool failed() const;

private:
    friend class KeyedUnarchiver;
    struct State;

    Decoder(std::shared_ptr<State> state, const Dictionary& entries, std::string className);
    const Value* find(std::string_view key) const;
    std::optional<double> number(std::string_view key);
    std::optional<std::int64_t> integer(std::string_view key, std::int64_t min, std::int64_t max);
    std::optional<Value> decodeValue(const Value& encoded);
    std::shared_ptr<Codable> decodeCodable(const Value& encoded);

    // Reads an archive's bytes into exactly one of `value` (any root) and `object` (a root
    // object). Answers NO, with `error` filled, when the archive is damaged or mistyped.
    static bool decodeArchive(std::span<const std::uint8_t> bytes, Value* value, std::shared_ptr<Codable>* object,
                              Error* error);

    std::shared_ptr<State> state_;
    const Dictionary& entries_;
    std::string className_;
};

}  // namespace platform::foundation
