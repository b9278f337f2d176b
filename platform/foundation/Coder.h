#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Codable.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform::foundation {

// platform::foundation::Coder: the writing side of a keyed archive, standing in for the
// phone's keyed archiver as a Codable's encodeWithCoder: sees it. Each call stores one value
// under a key of the object being written; a later call with the same key replaces it.
//
// What cannot be archived (an object that is not Codable, a reference cycle, a reserved key,
// nesting beyond KeyedArchiver::kMaxDepth) does not throw: the coder records the first such
// problem and the whole archive fails. Objects referenced twice are written twice (the archive
// is a tree), so they come back as two separate objects.
// Made only by KeyedArchiver; lives for one encodeWithCoder call; one thread.
class Coder {
public:
    Coder(const Coder&) = delete;
    Coder& operator=(const Coder&) = delete;
    ~Coder();

    void encodeBool_forKey(bool value, std::string_view key);
    void encodeInt_forKey(int value, std::string_view key);
    void encodeInt32_forKey(std::int32_t value, std::string_view key);
    void encodeInt64_forKey(std::int64_t value, std::string_view key);
    void encodeInteger_forKey(std::int64_t value, std::string_view key);
    void encodeFloat_forKey(float value, std::string_view key);
    void encodeDouble_forKey(double value, std::string_view key);

    // Strings, data, dates, numbers, and arrays and dictionaries of any of these (Codable
    // objects that are also Objects included). A null value stores nothing.
    void encodeObject_forKey(const Value& value, std::string_view key);
    // A nested object; nullptr stores nothing.
    void encodeObject_forKey(const std::shared_ptr<const Codable>& object, std::string_view key);
    // Arrays and string-keyed dictionaries of objects (nullptr elements are refused).
    void encodeCodableArray_forKey(const std::vector<std::shared_ptr<const Codable>>& objects, std::string_view key);
    void encodeCodableDictionary_forKey(const std::map<std::string, std::shared_ptr<const Codable>>& objects,
                                        std::string_view key);

    template <class T>
    void encodeObjects_forKey(const std::vector<std::shared_ptr<T>>& objects, std::string_view key) {
        encodeCodableArray_forKey(std::vector<std::shared_ptr<const Codable>>(objects.begin(), objects.end()), key);
    }

    // Marks the archive as failed (a Codable that finds its own state unarchivable).
    void failWithError(const Error& error);
    bool failed() const;

private:
    friend class KeyedArchiver;
    struct State;

    explicit Coder(std::shared_ptr<State> state);
    void store(std::string_view key, std::optional<Value> encoded);
    std::optional<Value> encodeValue(const Value& value);
    std::optional<Value> encodeCodable(const Codable& object);

    // The archived form of a root value or object; nullopt with `error` filled on failure.
    static std::optional<Value> encodeRoot(const Value* value, const Codable* object, Error* error);

    std::shared_ptr<State> state_;
    Dictionary entries_;
};

}  // namespace platform::foundation
