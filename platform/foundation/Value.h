#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/Date.h"

namespace platform::foundation {

class Object;
class Value;

using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value, std::less<>>;
using Data = std::vector<std::uint8_t>;

// A dynamically typed value: what JSON, property lists, user defaults, notification user info
// and image metadata hold. Null is a value of its own (JSON null, the platform's null object)
// and reads as nil, 0 or NO through every accessor, so code that expects a number, flag or
// object from a mixed collection never has to test for it first.
//
// Booleans and numbers stay distinct kinds (a property list and JSON tell them apart), but the
// numeric accessors read either.
class Value {
public:
    enum class Type { Null, Boolean, Integer, Real, String, Data, Date, Array, Dictionary, Object };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : storage_(b) {}
    Value(int i) : storage_(static_cast<std::int64_t>(i)) {}
    Value(long i) : storage_(static_cast<std::int64_t>(i)) {}
    Value(long long i) : storage_(static_cast<std::int64_t>(i)) {}
    Value(unsigned i) : storage_(static_cast<std::int64_t>(i)) {}
    Value(unsigned long i) : storage_(static_cast<std::int64_t>(i)) {}
    Value(unsigned long long i) : storage_(static_cast<std::int64_t>(i)) {}
    Value(double d) : storage_(d) {}
    Value(float f) : storage_(static_cast<double>(f)) {}
    Value(const char* s) : storage_(std::string(s)) {}
    Value(std::string s) : storage_(std::move(s)) {}
    Value(std::string_view s) : storage_(std::string(s)) {}
    Value(Data d) : storage_(std::move(d)) {}
    Value(Date d) : storage_(d) {}
    Value(Array a);
    Value(Dictionary d);
    Value(std::shared_ptr<Object> o);

    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value();

    Type type() const;
    bool isNull() const { return type() == Type::Null; }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isBoolean() || isInteger() || isReal(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isObject() const { return type() == Type::Object; }

    // Coercing reads, as the platform's number and string classes answer them:
    // null gives 0 / NO / ""; a string is parsed from its start ("12abc" gives 12);
    // boolValue of a string is YES when it starts with Y, y, T, t or a digit 1-9 after
    // optional spaces, sign and zeros. Arrays, dictionaries, data and objects read 0 / NO.
    bool boolValue() const;
    std::int64_t integerValue() const;
    double doubleValue() const;
    float floatValue() const { return static_cast<float>(doubleValue()); }
    // The string itself; a number's decimal text; "" for anything else.
    std::string stringValue() const;

    // Typed access without coercion: nullptr when the value is of another kind.
    const std::string* asString() const;
    const Data* asData() const;
    const Date* asDate() const;
    const Array* asArray() const;
    const Dictionary* asDictionary() const;
    Array* asArray();
    Dictionary* asDictionary();
    std::shared_ptr<Object> asObject() const;

    // Dictionary lookup that never fails: a missing key, or a receiver that is not a
    // dictionary, answers the shared null value.
    const Value& operator[](std::string_view key) const;
    // Array element that never fails: out of range or not an array gives null.
    const Value& at(std::size_t index) const;
    // Element count of an array or dictionary; 0 otherwise.
    std::size_t count() const;

    static const Value& null();

    // Deep equality: numbers compare by value across integer, real and Boolean kinds
    // (as the platform's number equality does); objects compare by identity.
    friend bool operator==(const Value& a, const Value& b);

    // A readable rendering for logs and test failure messages (JSON-like).
    std::string description() const;

private:
    template <class T>
    struct Box {
        std::unique_ptr<T> ptr;
    };
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, Date,
                                 Box<Array>, Box<Dictionary>, std::shared_ptr<Object>>;
    Storage storage_;
};

// Convenience for optional absent values: nullopt when the value is null.
std::optional<std::string> optionalString(const Value& value);

}  // namespace platform::foundation
