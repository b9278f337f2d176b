/*
 * Rebuilds values and objects from the property list tree of a keyed archive. decodeArchive parses
 * the bytes, checks the archive's header and hands the root to decodeValue or decodeCodable. For
 * an object, decodeCodable looks up the factory of its class and calls it with a nested Decoder
 * over that object's entries; the factory's calls to the key methods lead back into the same two
 * functions, so the tree is walked depth first. The Decoders of one archive share one State, and
 * an error recorded at any depth ends the walk and fails the whole result.
 */
#include "platform/foundation/Decoder.h"

#include <cmath>
#include <exception>
#include <limits>

#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/PropertyListSerialization.h"

namespace platform::foundation {

// What every Decoder of one archive shares: the first failure.
struct Decoder::State {
    std::optional<Error> error;

    void fail(std::string reason) {
        // Later failures are often only consequences of the first, so the first reason is the one
        // kept.
        if (error) return;
        error = Error(kCocoaErrorDomain, KeyedUnarchiver::kReadCorruptError,
                      {{kLocalizedDescriptionKey, Value("The data couldn't be read because it isn't in the correct format.")},
                       {"NSDebugDescription", Value(std::move(reason))}});
    }
};

namespace {

// Has static lifetime because a Decoder keeps a reference to its entries, not a copy.
const Dictionary kEmpty;

std::string quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

}  // namespace

// `entries` must outlive the Decoder. decodeArchive ensures this by holding the parsed tree until
// the walk is over.
Decoder::Decoder(std::shared_ptr<State> state, const Dictionary& entries, std::string className)
    : state_(std::move(state)), entries_(entries), className_(std::move(className)) {}

Decoder::~Decoder() = default;

bool Decoder::failed() const { return state_->error.has_value(); }

void Decoder::failWithError(const Error& error) {
    if (!state_->error) state_->error = error;
}

void Decoder::failWithReason(std::string reason) { state_->fail(std::move(reason)); }

const Value* Decoder::find(std::string_view key) const {
    // Keys starting with '$' belong to the archive format, such as "$class", so a factory asking
    // for one sees it as absent.
    if (key.empty() || key.front() == '$') return nullptr;
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

bool Decoder::containsValueForKey(std::string_view key) const { return find(key) != nullptr; }

std::optional<double> Decoder::number(std::string_view key) {
    const Value* value = find(key);
    if (!value) return std::nullopt;
    if (!value->isNumber()) {
        state_->fail("not a number under " + quoted(key));
        return std::nullopt;
    }
    return value->doubleValue();
}

std::optional<std::int64_t> Decoder::integer(std::string_view key, std::int64_t min, std::int64_t max) {
    const Value* value = find(key);
    if (!value) return std::nullopt;
    std::int64_t result = 0;
    if (value->isInteger() || value->isBoolean()) {
        result = value->integerValue();
    } else if (value->isReal()) {
        // The range is checked before the cast because converting a double that doesn't fit is
        // undefined behaviour in C++. NaN and the infinities are caught by isfinite.
        const double d = value->doubleValue();
        // Doubles at or above 2^63 do not fit; -2^63 itself does.
        if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
            state_->fail("number out of range under " + quoted(key));
            return std::nullopt;
        }
        // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
        result = static_cast<std::int64_t>(d);
    } else {
        state_->fail("not a number under " + quoted(key));
        return std::nullopt;
    }
    // A stored 3000000000 read through decodeInt32ForKey is above 2147483647, so the archive fails
    // and the caller gets 0.
    if (result < min || result > max) {
        state_->fail("number out of range under " + quoted(key));
        return std::nullopt;
    }
    return result;
}

// Any nonzero number is true, so a stored 0.5 reads as true.
bool Decoder::decodeBoolForKey(std::string_view key) { return number(key).value_or(0) != 0; }

int Decoder::decodeIntForKey(std::string_view key) { return decodeInt32ForKey(key); }

std::int32_t Decoder::decodeInt32ForKey(std::string_view key) {
    // The cast loses nothing, as integer() has already held the result to the 32-bit range.
    return static_cast<std::int32_t>(
        integer(key, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()).value_or(0));
}

std::int64_t Decoder::decodeInt64ForKey(std::string_view key) {
    return integer(key, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()).value_or(0);
}

std::int64_t Decoder::decodeIntegerForKey(std::string_view key) { return decodeInt64ForKey(key); }

float Decoder::decodeFloatForKey(std::string_view key) { return static_cast<float>(number(key).value_or(0)); }

double Decoder::decodeDoubleForKey(std::string_view key) { return number(key).value_or(0); }

std::optional<std::string> Decoder::decodeStringForKey(std::string_view key) {
    const Value* value = find(key);
    if (!value) return std::nullopt;
    if (auto* text = value->asString()) return *text;
    state_->fail("not a string under " + quoted(key));
    return std::nullopt;
}

std::optional<Data> Decoder::decodeDataForKey(std::string_view key) {
    const Value* value = find(key);
    if (!value) return std::nullopt;
    if (auto* bytes = value->asData()) return *bytes;
    state_->fail("not data under " + quoted(key));
    return std::nullopt;
}

std::optional<Date> Decoder::decodeDateForKey(std::string_view key) {
    const Value* value = find(key);
    if (!value) return std::nullopt;
    if (auto* date = value->asDate()) return *date;
    state_->fail("not a date under " + quoted(key));
    return std::nullopt;
}

std::optional<Value> Decoder::decodeObjectForKey(std::string_view key) {
    const Value* value = find(key);
    if (!value) return std::nullopt;
    auto decoded = decodeValue(*value);
    // A stored null reads like an absent key, though containsValueForKey still answers true for
    // it.
    if (!decoded || decoded->isNull()) return std::nullopt;
    return decoded;
}

std::optional<Array> Decoder::decodeArrayForKey(std::string_view key) {
    auto value = decodeObjectForKey(key);
    if (!value) return std::nullopt;
    // Moving out is fine because `value` is this call's own decoded copy, not part of the tree.
    if (auto* array = value->asArray()) return std::move(*array);
    state_->fail("not an array under " + quoted(key));
    return std::nullopt;
}

std::optional<Dictionary> Decoder::decodeDictionaryForKey(std::string_view key) {
    auto value = decodeObjectForKey(key);
    if (!value) return std::nullopt;
    if (auto* dictionary = value->asDictionary()) return std::move(*dictionary);
    state_->fail("not a dictionary under " + quoted(key));
    return std::nullopt;
}

std::shared_ptr<Codable> Decoder::decodeCodableForKey(std::string_view key) {
    const Value* value = find(key);
    return value ? decodeCodable(*value) : nullptr;
}

std::optional<std::vector<std::shared_ptr<Codable>>> Decoder::decodeCodableArrayForKey(std::string_view key) {
    const Value* value = find(key);
    if (!value) return std::nullopt;
    const Array* array = value->asArray();
    if (!array) {
        state_->fail("not an array under " + quoted(key));
        return std::nullopt;
    }
    std::vector<std::shared_ptr<Codable>> objects;
    objects.reserve(array->size());
    for (const auto& element : *array) {
        objects.push_back(decodeCodable(element));
        // A nullptr element alone doesn't show a failure, since a factory may make nothing. Only
        // failed() tells the two apart, and without a failure the nullptr stays in the list,
        // keeping positions aligned with the archive.
        if (failed()) return std::nullopt;
    }
    return objects;
}

std::optional<std::map<std::string, std::shared_ptr<Codable>>> Decoder::decodeCodableDictionaryForKey(
    std::string_view key) {
    const Value* value = find(key);
    if (!value) return std::nullopt;
    // A dictionary is archived as a wrapper with class "NSDictionary" and its entries under
    // "NS.dict". That keeps the entries' own names apart from the format's keys, so they are read
    // without the '$' check in find.
    const Dictionary* entries = (*value)["$class"] == Value("NSDictionary") ? (*value)["NS.dict"].asDictionary() : nullptr;
    if (!entries) {
        state_->fail("not a dictionary under " + quoted(key));
        return std::nullopt;
    }
    std::map<std::string, std::shared_ptr<Codable>> objects;
    for (const auto& [name, element] : *entries) {
        objects.emplace(name, decodeCodable(element));
        // As with arrays, a nullptr made without a failure keeps its name in the result.
        if (failed()) return std::nullopt;
    }
    return objects;
}

std::optional<Value> Decoder::decodeValue(const Value& encoded) {
    // After a failure nothing more is decoded. Here nullopt means failure, while a null in the
    // archive comes back as an engaged optional holding a null Value.
    if (failed()) return std::nullopt;
    switch (encoded.type()) {
        case Value::Type::Boolean:
        case Value::Type::Integer:
        case Value::Type::Real:
        case Value::Type::String:
        case Value::Type::Data:
        case Value::Type::Date: return encoded;
        case Value::Type::Array: {
            Array decoded;
            decoded.reserve(encoded.count());
            for (const auto& element : *encoded.asArray()) {
                auto item = decodeValue(element);
                // One bad element gives up the whole array; the reason was recorded deeper down.
                if (!item) return std::nullopt;
                decoded.push_back(std::move(*item));
            }
            return Value(std::move(decoded));
        }
        case Value::Type::Dictionary: {
            const std::string* className = encoded["$class"].asString();
            // Each break in this switch leads to the "damaged value" failure at the end.
            if (!className) break;
            if (*className == "NSNull") return Value();
            if (*className == "NSDictionary") {
                const Dictionary* entries = encoded["NS.dict"].asDictionary();
                if (!entries) break;
                Dictionary decoded;
                for (const auto& [key, element] : *entries) {
                    auto item = decodeValue(element);
                    if (!item) return std::nullopt;
                    decoded.emplace(key, std::move(*item));
                }
                return Value(std::move(decoded));
            }
            // Any other class name is taken as an archived object and goes through the registry.
            auto object = decodeCodable(encoded);
            if (failed()) return std::nullopt;
            if (!object) return Value();
            // A Value can hold only Codables that are also Objects. Others must be read with the
            // decodeCodable methods, which need no such cast.
            auto asObject = std::dynamic_pointer_cast<Object>(object);
            if (!asObject) {
                state_->fail("an object of class " + *className + " cannot be held by a value");
                return std::nullopt;
            }
            return Value(std::move(asObject));
        }
        default: break;
    }
    state_->fail("damaged value in archive");
    return std::nullopt;
}

std::shared_ptr<Codable> Decoder::decodeCodable(const Value& encoded) {
    if (failed()) return nullptr;
    const Dictionary* entries = encoded.asDictionary();
    const std::string* className = encoded["$class"].asString();
    // Reserved names are turned away before the lookup, so a wrapper such as a dictionary can't
    // pass for an object.
    if (!entries || !className || CodableRegistry::isReservedClassName(*className)) {
        state_->fail("not an archived object");
        return nullptr;
    }
    CodableFactory factory = CodableRegistry::factoryForClassName(*className);
    if (!factory) {
        state_->fail("no class registered for \"" + *className + "\"");
        return nullptr;
    }
    // Sharing state_ lets a failure inside the factory reach the whole archive. The Decoder dies
    // when this call returns, so a factory must not keep a reference to it.
    Decoder nested(state_, *entries, *className);
    auto object = factory(nested);
    // An object is dropped if its factory recorded a failure, even when the factory returned one.
    return failed() ? nullptr : object;
}

bool Decoder::decodeArchive(std::span<const std::uint8_t> bytes, Value* value, std::shared_ptr<Codable>* object,
                            Error* error) {
    auto state = std::make_shared<State>();
    auto finish = [&]() {
        if (!state->error) return true;
        if (error) *error = *state->error;
        return false;
    };
    Error readError;
    auto tree = PropertyListSerialization::propertyListWithData(bytes, nullptr, &readError);
    if (!tree) {
        state->fail("not a property list: " + readError.userInfo["NSDebugDescription"].stringValue());
        return finish();
    }
    // This reference points into `tree` and is used only once the header checks below have passed.
    const Value& root = (*tree)["$top"]["root"];
    if ((*tree)["$archiver"] != Value(KeyedArchiver::kArchiverName) ||
        (*tree)["$version"] != Value(KeyedArchiver::kVersion) || !(*tree)["$top"].asDictionary() ||
        !(*tree)["$top"].asDictionary()->count("root")) {
        state->fail("not a keyed archive");
        return finish();
    }
    // Has no entries or class name of its own; it only gives the root walk a place to start.
    Decoder top(state, kEmpty, {});
    // Factories are code from outside this class and may throw. An exception becomes an archive
    // failure here instead of reaching the caller.
    try {
        if (object) {
            *object = top.decodeCodable(root);
            // Changes nothing if a reason is already recorded, so this text appears only when the
            // root's factory made nothing without failing.
            if (!*object) state->fail("the root object could not be made");
        } else if (auto decoded = top.decodeValue(root)) {
            *value = std::move(*decoded);
        }
    } catch (const std::exception& ex) {
        state->fail(std::string("exception while unarchiving: ") + ex.what());
    } catch (...) {
        state->fail("exception while unarchiving");
    }
    // When a factory throws, the assignment above never happens, so without this reset the
    // caller's pointer would keep its earlier object.
    if (state->error && object) object->reset();
    return finish();
}

}  // namespace platform::foundation
