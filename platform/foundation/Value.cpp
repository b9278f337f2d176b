/*
 * Holds one property-list value, or an object, in a variant whose index doubles as the value's
 * type. Arrays and dictionaries sit in heap boxes, and copying a value clones the whole tree below
 * it, while an object is shared between the copies. The typed reads convert between booleans,
 * numbers and strings and fall back to false, 0 or an empty string; the as... accessors do not
 * convert and answer a null pointer for another type. Lookups that miss answer one shared null
 * value, so reads can be chained without checks.
 */
#include "platform/foundation/Value.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/Object.h"

namespace platform::foundation {
namespace {

// Takes its argument by value: the constructors move their container in, while the copy
// constructor passes an existing one, which is cloned here. Cloning runs Value's copy constructor
// on the elements, which makes the copy deep.
template <class T>
auto box(T value) {
    using Boxed = std::unique_ptr<T>;
    return Boxed(new T(std::move(value)));
}

// Skips leading white space, as the platform's string-to-number reads do.
const char* skipSpace(const char* p) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    return p;
}

}  // namespace

Value::Value(Array a) : storage_(Box<Array>{box(std::move(a))}) {}
Value::Value(Dictionary d) : storage_(Box<Dictionary>{box(std::move(d))}) {}
// An empty pointer leaves the value null rather than an Object with nothing behind it;
// description() calls className() without a check.
Value::Value(std::shared_ptr<Object> o) {
    if (o) storage_ = std::move(o);
}

// Cases 7 and 8 are the variant positions of the boxed array and dictionary, and must be changed
// along with the variant's order.
Value::Value(const Value& other) {
    switch (other.storage_.index()) {
        case 7: storage_ = Box<Array>{box(*std::get<7>(other.storage_).ptr)}; break;
        case 8: storage_ = Box<Dictionary>{box(*std::get<8>(other.storage_).ptr)}; break;
        default:
            std::visit(
                [this](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    // std::visit instantiates this lambda for the boxed types too, so they are
                    // filtered out at compile time; the cases above have already handled them.
                    if constexpr (!std::is_same_v<T, Box<Array>> && !std::is_same_v<T, Box<Dictionary>>) storage_ = v;
                },
                other.storage_);
    }
}

// A moved-from variant keeps its old index, so without the reset the source would still claim to
// be an array while its box pointer is empty.
Value::Value(Value&& other) noexcept : storage_(std::move(other.storage_)) { other.storage_ = std::monostate{}; }

// The copy is finished before the old storage is released, so assigning a value from an element of
// its own array or dictionary works.
Value& Value::operator=(const Value& other) {
    if (this != &other) {
        Value copy(other);
        storage_ = std::move(copy.storage_);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        storage_ = std::move(other.storage_);
        other.storage_ = std::monostate{};
    }
    return *this;
}

Value::~Value() = default;

// Relies on the Type enumerators standing in the same order as the variant's alternatives.
Value::Type Value::type() const { return static_cast<Type>(storage_.index()); }

bool Value::boolValue() const {
    switch (type()) {
        case Type::Boolean: return std::get<bool>(storage_);
        case Type::Integer: return std::get<std::int64_t>(storage_) != 0;
        case Type::Real: return std::get<double>(storage_) != 0.0;
        case Type::String: {
            const char* p = skipSpace(std::get<std::string>(storage_).c_str());
            if (*p == 'Y' || *p == 'y' || *p == 'T' || *p == 't') return true;
            // Skips a sign and leading zeros, then looks for a digit from 1 to 9: "-007" is true,
            // while "0", "0.5" and "no" are false.
            if (*p == '+' || *p == '-') ++p;
            while (*p == '0') ++p;
            return *p >= '1' && *p <= '9';
        }
        default: return false;
    }
}

std::int64_t Value::integerValue() const {
    switch (type()) {
        case Type::Boolean: return std::get<bool>(storage_) ? 1 : 0;
        case Type::Integer: return std::get<std::int64_t>(storage_);
        case Type::Real: {
            double d = std::get<double>(storage_);
            if (std::isnan(d)) return 0;
            // The bound is 2^63, one more than INT64_MAX, which a double cannot hold exactly.
            // Casting a number outside the range is undefined, so such numbers are clamped first;
            // the rest lose their fraction, -2.9 giving -2.
            if (d >= 9.2233720368547758e18) return INT64_MAX;
            if (d <= -9.2233720368547758e18) return INT64_MIN;
            return static_cast<std::int64_t>(d);
        }
        case Type::String: {
            const char* p = skipSpace(std::get<std::string>(storage_).c_str());
            errno = 0;
            // Reads as many digits as it can: "12abc" gives 12, text without leading digits gives
            // 0, and a number too large for the type stops at its limit.
            long long v = std::strtoll(p, nullptr, 10);
            return v;
        }
        default: return 0;
    }
}

double Value::doubleValue() const {
    switch (type()) {
        case Type::Boolean: return std::get<bool>(storage_) ? 1.0 : 0.0;
        case Type::Integer: return static_cast<double>(std::get<std::int64_t>(storage_));
        case Type::Real: return std::get<double>(storage_);
        // Stops at the first character that does not fit a number, and answers 0.0 when nothing
        // could be read.
        case Type::String: return std::strtod(skipSpace(std::get<std::string>(storage_).c_str()), nullptr);
        default: return 0.0;
    }
}

std::string Value::stringValue() const {
    switch (type()) {
        case Type::String: return std::get<std::string>(storage_);
        case Type::Boolean: return std::get<bool>(storage_) ? "1" : "0";
        case Type::Integer: return std::to_string(std::get<std::int64_t>(storage_));
        case Type::Real: {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.17g", std::get<double>(storage_));
            // Prefer the shortest text that reads back to the same number.
            for (int precision = 1; precision <= 17; ++precision) {
                char shorter[32];
                std::snprintf(shorter, sizeof shorter, "%.*g", precision, std::get<double>(storage_));
                // NaN never equals itself, so it passes through the whole loop and is answered
                // from the buffer above; 0.1 already matches at precision 1.
                if (std::strtod(shorter, nullptr) == std::get<double>(storage_)) return shorter;
            }
            return buffer;
        }
        // Null, data, dates, containers and objects give an empty string, which a caller cannot
        // tell from a stored empty string.
        default: return {};
    }
}

const std::string* Value::asString() const { return std::get_if<std::string>(&storage_); }
const Data* Value::asData() const { return std::get_if<Data>(&storage_); }
const Date* Value::asDate() const { return std::get_if<Date>(&storage_); }
const Array* Value::asArray() const {
    auto* b = std::get_if<Box<Array>>(&storage_);
    return b ? b->ptr.get() : nullptr;
}
const Dictionary* Value::asDictionary() const {
    auto* b = std::get_if<Box<Dictionary>>(&storage_);
    return b ? b->ptr.get() : nullptr;
}
// The pointer refers to the container inside this value, so changes or moves through it alter the
// value itself. It must not be used once the value is reassigned or destroyed.
Array* Value::asArray() {
    auto* b = std::get_if<Box<Array>>(&storage_);
    return b ? b->ptr.get() : nullptr;
}
Dictionary* Value::asDictionary() {
    auto* b = std::get_if<Box<Dictionary>>(&storage_);
    return b ? b->ptr.get() : nullptr;
}
std::shared_ptr<Object> Value::asObject() const {
    auto* o = std::get_if<std::shared_ptr<Object>>(&storage_);
    return o ? *o : nullptr;
}

const Value& Value::null() {
    // Never destroyed: lookups made by exit hooks (the user defaults' save) still answer it.
    static const Value* instance = new Value;
    return *instance;
}

// A missing key, a key stored as null and a value that is not a dictionary all look alike here.
// The reference points into the dictionary and lasts only as long as that entry.
const Value& Value::operator[](std::string_view key) const {
    if (auto* dict = asDictionary()) {
        if (auto it = dict->find(key); it != dict->end()) return it->second;
    }
    return null();
}

const Value& Value::at(std::size_t index) const {
    if (auto* array = asArray(); array && index < array->size()) return (*array)[index];
    return null();
}

std::size_t Value::count() const {
    if (auto* array = asArray()) return array->size();
    if (auto* dict = asDictionary()) return dict->size();
    return 0;
}

bool operator==(const Value& a, const Value& b) {
    if (a.isNumber() && b.isNumber()) {
        // An Integer and a Real compare as doubles, so 1 equals 1.0; without a Real the comparison
        // stays in whole numbers, which keeps large integers exact.
        if (a.isReal() || b.isReal()) return a.doubleValue() == b.doubleValue();
        return a.integerValue() == b.integerValue();
    }
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case Value::Type::Null: return true;
        case Value::Type::String: return *a.asString() == *b.asString();
        case Value::Type::Data: return *a.asData() == *b.asData();
        case Value::Type::Date: return *a.asDate() == *b.asDate();
        case Value::Type::Array: return *a.asArray() == *b.asArray();
        case Value::Type::Dictionary: return *a.asDictionary() == *b.asDictionary();
        // Objects are equal only when both values point to the same one; their contents are not
        // compared.
        case Value::Type::Object: return a.asObject() == b.asObject();
        default: return false;
    }
}

// Text for log lines, not for reading back: strings are quoted without escaping and data shows
// only its size. Containers recurse, giving for example {"a": [1, "x"]}.
std::string Value::description() const {
    switch (type()) {
        case Type::Null: return "null";
        case Type::Boolean: return std::get<bool>(storage_) ? "true" : "false";
        case Type::Integer:
        case Type::Real: return stringValue();
        case Type::String: return "\"" + std::get<std::string>(storage_) + "\"";
        case Type::Data: return "<data " + std::to_string(asData()->size()) + " bytes>";
        case Type::Date: {
            char buffer[48];
            std::snprintf(buffer, sizeof buffer, "<date %.3f>", asDate()->timeIntervalSinceReferenceDate());
            return buffer;
        }
        case Type::Array: {
            std::string out = "[";
            bool first = true;
            for (const auto& v : *asArray()) {
                if (!first) out += ", ";
                first = false;
                out += v.description();
            }
            return out + "]";
        }
        case Type::Dictionary: {
            std::string out = "{";
            bool first = true;
            for (const auto& [k, v] : *asDictionary()) {
                if (!first) out += ", ";
                first = false;
                out += "\"" + k + "\": " + v.description();
            }
            return out + "}";
        }
        case Type::Object: {
            auto object = asObject();
            return "<" + object->className() + ">";
        }
    }
    return {};
}

// Unlike stringValue(), does not convert: the Integer 5 gives nullopt, while an empty string still
// counts as present.
std::optional<std::string> optionalString(const Value& value) {
    if (auto* s = value.asString()) return *s;
    return std::nullopt;
}

}  // namespace platform::foundation
