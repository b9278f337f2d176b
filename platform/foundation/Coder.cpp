/*
 * Turns Values and Codable objects into a tree of property-list values for a keyed archive.
 * encodeRoot starts the work; encodeValue and encodeCodable then call each other as containers and
 * objects nest. An object writes its fields through a fresh Coder, whose entries become a
 * dictionary marked with the class name. The Coders of one archive share a State holding the first
 * error, the objects being written and the current depth. A failure is recorded there and travels
 * up as nullopt, until encodeRoot hands the error to the caller.
 */
#include "platform/foundation/Coder.h"

#include <algorithm>
#include <exception>

#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/PropertyListSerialization.h"

namespace platform::foundation {

// What every Coder of one archive shares: the first failure, the objects being written (to
// catch cycles) and the property-list nesting reached so far.
struct Coder::State {
    std::optional<Error> error;
    std::vector<const Codable*> inProgress;
    int depth = 0;

    // Only the first failure is kept, so the error names the cause and not its after-effects.
    void fail(std::string reason) {
        if (error) return;
        error = Error(kCocoaErrorDomain, KeyedArchiver::kInvalidValueError,
                      {{kLocalizedDescriptionKey, Value("The data couldn't be written because it isn't in the correct format.")},
                       {"NSDebugDescription", Value(std::move(reason))}});
    }
};

namespace {

// The archive wrapper takes two levels of the property list's nesting; the rest is the root's.
constexpr int kMaxDepth = PropertyListSerialization::kMaxDepth - 2;

// Marks what a dictionary stands for. An object's own keys cannot clash with it, because store
// refuses keys that start with '$'.
const char* const kClassKey = "$class";

// Counts `levels` property-list containers for as long as it lives.
class DepthScope {
public:
    // The destructor gives the levels back on early returns and exceptions alike. An object
    // holding a dictionary of arrays counts 1 + 2 + 1 = 4 levels while the innermost array is
    // written.
    DepthScope(int& depth, int levels) : depth_(depth), levels_(levels) { depth_ += levels_; }
    ~DepthScope() { depth_ -= levels_; }
    bool tooDeep() const { return depth_ > kMaxDepth; }

private:
    int& depth_;
    int levels_;
};

// Puts the entries one level down, so a caller's dictionary may itself contain a "$class" key
// without being taken for a marker. The extra level is why dictionaries count 2 in DepthScope.
Value wrappedDictionary(Dictionary entries) {
    return Dictionary{{kClassKey, Value("NSDictionary")}, {"NS.dict", Value(std::move(entries))}};
}

}  // namespace

Coder::Coder(std::shared_ptr<State> state) : state_(std::move(state)) {}
Coder::~Coder() = default;

bool Coder::failed() const { return state_->error.has_value(); }

void Coder::failWithError(const Error& error) {
    if (!state_->error) state_->error = error;
}

void Coder::store(std::string_view key, std::optional<Value> encoded) {
    if (key.empty() || key.front() == '$') {
        state_->fail("reserved or empty key \"" + std::string(key) + "\"");
        return;
    }
    // An empty optional means that encoding the value failed and the error is already recorded.
    // Writing a key twice keeps the later value.
    if (encoded) entries_.insert_or_assign(std::string(key), std::move(*encoded));
}

void Coder::encodeBool_forKey(bool value, std::string_view key) { store(key, Value(value)); }
void Coder::encodeInt_forKey(int value, std::string_view key) { store(key, Value(value)); }
void Coder::encodeInt32_forKey(std::int32_t value, std::string_view key) { store(key, Value(value)); }
void Coder::encodeInt64_forKey(std::int64_t value, std::string_view key) { store(key, Value(value)); }
void Coder::encodeInteger_forKey(std::int64_t value, std::string_view key) { store(key, Value(value)); }
// Widening to double is exact, so the archive holds the float's real value: 0.1f is stored as
// about 0.100000001, not 0.1.
void Coder::encodeFloat_forKey(float value, std::string_view key) { store(key, Value(static_cast<double>(value))); }
void Coder::encodeDouble_forKey(double value, std::string_view key) { store(key, Value(value)); }

void Coder::encodeObject_forKey(const Value& value, std::string_view key) {
    // A null is left out, so its key is simply absent from the archive. A null inside an array or
    // dictionary is written as a marker instead, since dropping it would shift positions or lose a
    // key.
    if (value.isNull()) return;
    store(key, encodeValue(value));
}

void Coder::encodeObject_forKey(const std::shared_ptr<const Codable>& object, std::string_view key) {
    if (!object) return;
    store(key, encodeCodable(*object));
}

void Coder::encodeCodableArray_forKey(const std::vector<std::shared_ptr<const Codable>>& objects,
                                      std::string_view key) {
    // The level stays counted while the elements are encoded, so their own nesting adds to it.
    DepthScope scope(state_->depth, 1);
    if (scope.tooDeep()) return state_->fail("nesting too deep");
    Array encoded;
    encoded.reserve(objects.size());
    for (const auto& object : objects) {
        // Unlike a null inside a Value array, a nil pointer here fails the whole archive.
        if (!object) return state_->fail("nil element in an array of objects");
        auto item = encodeCodable(*object);
        if (!item) return;
        encoded.push_back(std::move(*item));
    }
    store(key, Value(std::move(encoded)));
}

void Coder::encodeCodableDictionary_forKey(const std::map<std::string, std::shared_ptr<const Codable>>& objects,
                                           std::string_view key) {
    DepthScope scope(state_->depth, 2);
    if (scope.tooDeep()) return state_->fail("nesting too deep");
    Dictionary encoded;
    for (const auto& [name, object] : objects) {
        if (!object) return state_->fail("nil value in a dictionary of objects");
        auto item = encodeCodable(*object);
        if (!item) return;
        encoded.emplace(name, std::move(*item));
    }
    store(key, wrappedDictionary(std::move(encoded)));
}

std::optional<Value> Coder::encodeValue(const Value& value) {
    switch (value.type()) {
        // Property lists have no null, so a dictionary holding only the class marker stands for
        // it.
        case Value::Type::Null: return Value(Dictionary{{kClassKey, Value("NSNull")}});
        case Value::Type::Boolean:
        case Value::Type::Integer:
        case Value::Type::Real:
        case Value::Type::String:
        case Value::Type::Data:
        case Value::Type::Date: return value;
        case Value::Type::Array: {
            DepthScope scope(state_->depth, 1);
            // The comma operator records the failure first and then makes nullopt the returned
            // value.
            if (scope.tooDeep()) return state_->fail("nesting too deep"), std::nullopt;
            Array encoded;
            encoded.reserve(value.count());
            for (const auto& element : *value.asArray()) {
                auto item = encodeValue(element);
                if (!item) return std::nullopt;
                encoded.push_back(std::move(*item));
            }
            return Value(std::move(encoded));
        }
        case Value::Type::Dictionary: {
            DepthScope scope(state_->depth, 2);
            if (scope.tooDeep()) return state_->fail("nesting too deep"), std::nullopt;
            Dictionary encoded;
            for (const auto& [key, element] : *value.asDictionary()) {
                auto item = encodeValue(element);
                if (!item) return std::nullopt;
                encoded.emplace(key, std::move(*item));
            }
            return wrappedDictionary(std::move(encoded));
        }
        case Value::Type::Object: {
            auto object = value.asObject();
            // Codable is not reached through the static type of the object, so only a run-time
            // cast can tell whether it can be archived.
            auto* codable = dynamic_cast<const Codable*>(object.get());
            if (!codable) {
                state_->fail("an object of class " + object->className() + " cannot be archived");
                return std::nullopt;
            }
            return encodeCodable(*codable);
        }
    }
    return std::nullopt;
}

std::optional<Value> Coder::encodeCodable(const Codable& object) {
    DepthScope scope(state_->depth, 1);
    if (scope.tooDeep()) return state_->fail("nesting too deep"), std::nullopt;
    auto& inProgress = state_->inProgress;
    // Compares addresses, and only with the objects still being written. If A holds B and B holds
    // A, the second visit to A finds it in the list and fails instead of recursing. An object held
    // twice by siblings is no cycle and is written out twice.
    if (std::find(inProgress.begin(), inProgress.end(), &object) != inProgress.end()) {
        state_->fail("reference cycle through an object of class " + object.archiveClassName());
        return std::nullopt;
    }
    const std::string className = object.archiveClassName();
    if (className.empty() || CodableRegistry::isReservedClassName(className)) {
        state_->fail("unusable archive class name \"" + className + "\"");
        return std::nullopt;
    }
    // Has its own entries, so field names of different objects cannot collide, but shares the
    // state, so errors and depth carry over.
    Coder nested(state_);
    inProgress.push_back(&object);
    object.encodeWithCoder(nested);
    inProgress.pop_back();
    // encodeWithCoder returns nothing, so the shared error is the only sign that a field failed,
    // at whatever depth.
    if (failed()) return std::nullopt;
    // Written directly into the entries, because store would reject the '$' key.
    nested.entries_.insert_or_assign(kClassKey, Value(className));
    return Value(std::move(nested.entries_));
}

// The object wins when both are given; the value is dereferenced only when there is no object, so
// one of the two must be non-null. Each call starts with a fresh state, so an earlier failure
// cannot leak in.
std::optional<Value> Coder::encodeRoot(const Value* value, const Codable* object, Error* error) {
    auto state = std::make_shared<State>();
    Coder root(state);
    std::optional<Value> encoded;
    // Exceptions thrown by an object's encodeWithCoder end here and become archive errors. An
    // error recorded before the throw is kept.
    try {
        encoded = object ? root.encodeCodable(*object) : root.encodeValue(*value);
    } catch (const std::exception& ex) {
        state->fail(std::string("exception while archiving: ") + ex.what());
    } catch (...) {
        state->fail("exception while archiving");
    }
    // The recorded error is tested as well as the result, so a value produced despite a failure is
    // discarded.
    if (state->error || !encoded) {
        if (!state->error) state->fail("nothing to archive");
        if (error) *error = *state->error;
        return std::nullopt;
    }
    return encoded;
}

}  // namespace platform::foundation
