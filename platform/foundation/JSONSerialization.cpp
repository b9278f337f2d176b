// JSON reading and writing on nlohmann-json: a SAX handler builds Values directly, so the
// nesting limit is enforced while parsing and no intermediate document is kept.
#include "platform/foundation/JSONSerialization.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Object.h"

namespace platform::foundation {
namespace {

using Json = nlohmann::json;

Error makeError(std::string message, std::size_t offset = 0) {
    // The fixed sentence under the description key is the same for each failure; the actual reason
    // travels under "NSDebugDescription". Write failures are built here too.
    Dictionary info{
        {kLocalizedDescriptionKey, Value("The data couldn't be read because it isn't in the correct format.")},
        {"NSDebugDescription", Value(std::move(message))},
    };
    // Offset 0 stands for "no position known", as with depth, top-level and write failures, so the
    // index entry is then left out.
    if (offset > 0) info.emplace("NSJSONSerializationErrorIndex", Value(static_cast<std::int64_t>(offset)));
    return Error(kCocoaErrorDomain, JSONSerialization::kErrorCode, std::move(info));
}

// nlohmann's messages start with "[json.exception.parse_error.101] "; the rest is the reason.
std::string withoutExceptionTag(const std::string& what) {
    if (!what.empty() && what.front() == '[') {
        // "[json.exception.parse_error.101] parse error at ..." becomes "parse error at ...". Text
        // without the leading tag, such as the message of another standard exception, comes back
        // whole.
        if (auto end = what.find("] "); end != std::string::npos) return what.substr(end + 2);
    }
    return what;
}

// Builds a Value tree from the parser's events, one open container per nesting level.
class ValueBuilder {
public:
    explicit ValueBuilder(bool fragmentsAllowed) : fragmentsAllowed_(fragmentsAllowed) {}

    bool null() { return add(Value()); }
    bool boolean(bool v) { return add(Value(v)); }
    bool number_integer(Json::number_integer_t v) { return add(Value(static_cast<std::int64_t>(v))); }
    bool number_unsigned(Json::number_unsigned_t v) {
        // The parser reports non-negative integers as unsigned, so ordinary numbers like 5 arrive
        // here too. A value above INT64_MAX would turn negative in the cast: 9223372036854775808
        // becomes a Real instead, with the rounding a double brings.
        if (v > static_cast<std::uint64_t>(INT64_MAX)) return add(Value(static_cast<double>(v)));
        return add(Value(static_cast<std::int64_t>(v)));
    }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return add(Value(static_cast<double>(v))); }
    bool string(Json::string_t& v) { return add(Value(std::move(v))); }
    // The SAX interface demands this method, though JSON text has no binary form.
    bool binary(Json::binary_t&) { return fail("binary values are not JSON"); }
    bool start_object(std::size_t) { return open(Value(Dictionary{})); }
    bool key(Json::string_t& k) {
        // The name waits in the frame of its own object until the value is complete. In
        // {"a":{"b":1}} the outer frame keeps "a" while the inner one handles "b"; closing the
        // inner object then stores it under "a".
        stack_.back().key = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Value(Array{})); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
        // Handles syntax errors and numbers too large for a double. Returning false stops the
        // parser.
        if (message_.empty()) {
            message_ = withoutExceptionTag(ex.what());
            offset_ = position;
        }
        return false;
    }

    void noteFailure(std::string message) { fail(std::move(message)); }
    // Moves the value out, so call it once, after a parse that succeeded.
    std::optional<Value> takeResult() { return std::move(root_); }
    const std::string& message() const { return message_; }
    std::size_t offset() const { return offset_; }

private:
    struct Frame {
        Value container;
        // Name awaiting its value; stays empty while the container is an array.
        std::string key;
    };

    bool fail(std::string message) {
        // The first reason wins, so a later failure cannot hide the one that stopped the parse.
        if (message_.empty()) message_ = std::move(message);
        return false;
    }

    bool checkTopLevel(const Value& v) {
        if (fragmentsAllowed_ || v.isArray() || v.isDictionary()) return true;
        return fail("JSON text did not start with array or object and option to allow fragments not set.");
    }

    bool add(Value v) {
        // With no container open, the value is the whole document. Both top-level scalars and the
        // finished outermost container arrive here, the latter through close().
        if (stack_.empty()) {
            if (!checkTopLevel(v)) return false;
            root_ = std::move(v);
            return true;
        }
        Frame& frame = stack_.back();
        if (auto* array = frame.container.asArray()) {
            array->push_back(std::move(v));
        } else {
            // A repeated name replaces the earlier value: {"a":1,"a":2} yields 2 for "a".
            frame.container.asDictionary()->insert_or_assign(std::move(frame.key), std::move(v));
            frame.key.clear();
        }
        return true;
    }

    bool open(Value container) {
        // The size is taken before the push, so the 512th nested container is accepted and the
        // 513th refused. Scalars do not count towards the limit.
        if (stack_.size() >= static_cast<std::size_t>(JSONSerialization::kMaxDepth)) {
            return fail("JSON text nests deeper than " + std::to_string(JSONSerialization::kMaxDepth) + " levels.");
        }
        // Checked on opening as well as in add(), so the top-level rule is applied before any
        // content is read.
        if (stack_.empty() && !checkTopLevel(container)) return false;
        stack_.push_back(Frame{std::move(container), {}});
        return true;
    }

    bool close() {
        // The container must leave the stack before add() runs, because add() takes the top frame
        // as the parent. Left in place, the finished container would be added to itself.
        Value finished = std::move(stack_.back().container);
        stack_.pop_back();
        return add(std::move(finished));
    }

    bool fragmentsAllowed_;
    std::vector<Frame> stack_;
    // Empty until the top-level value is complete; it can be set even though the parse fails
    // afterwards on trailing text.
    std::optional<Value> root_;
    std::string message_;
    std::size_t offset_ = 0;
};

// ---- Lenient pre-pass -------------------------------------------------------------------

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at `p`, or 0 when the bytes there are ill-formed.
std::size_t wellFormedSequenceLength(std::string_view text, std::size_t p) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // comparisons below. The caller must pass a `p` inside the text; later bytes are
    // bounds-checked by `continuation`, so a sequence cut off by the end counts as ill-formed.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    auto continuation = [&](std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return i < text.size() && byte(i) >= lo && byte(i) <= hi;
    };
    unsigned char lead = byte(p);
    if (lead < 0x80) return 1;
    // Leads 0xC0 and 0xC1 could only encode ASCII in two bytes, so they fall through to 0, as does
    // a continuation byte without a lead.
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(p + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // The second byte is narrowed for two leads: after 0xE0 it must be at least 0xA0, which
        // rules out overlong forms, and after 0xED at most 0x9F, which rules out surrogates. ED A0
        // 80 would be U+D800 and gives 0.
        unsigned char lo = lead == 0xE0 ? 0xA0 : 0x80;
        unsigned char hi = lead == 0xED ? 0x9F : 0xBF;
        return continuation(p + 1, lo, hi) && continuation(p + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // Same idea for four bytes: 0xF0 needs 0x90 or more to avoid overlong forms, and 0xF4
        // needs 0x8F or less to stay within U+10FFFF.
        unsigned char lo = lead == 0xF0 ? 0x90 : 0x80;
        unsigned char hi = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(p + 1, lo, hi) && continuation(p + 2) && continuation(p + 3) ? 4 : 0;
    }
    return 0;
}

// The code unit of a "\uXXXX" escape starting at `p` (pointing at the backslash), or -1.
long escapedUnit(std::string_view text, std::size_t p) {
    // The length test comes first, so `p` may lie at or beyond the end, as happens when the caller
    // looks for the second half of a pair.
    if (p + 6 > text.size() || text[p] != '\\' || text[p + 1] != 'u') return -1;
    long unit = 0;
    for (std::size_t i = p + 2; i < p + 6; ++i) {
        char c = text[i];
        int digit = (c >= '0' && c <= '9') ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool isUnicodeLineSeparator(std::string_view text, std::size_t p) {
    // U+2028 is E2 80 A8 in UTF-8 and U+2029 is E2 80 A9.
    return p + 3 <= text.size() && text[p] == '\xE2' && text[p + 1] == '\x80' &&
           (text[p + 2] == '\xA8' || text[p + 2] == '\xA9');
}

// Rewrites the text so that nlohmann's reader accepts what the lenient options allow:
// U+2028/U+2029 outside strings become '\n', and inside strings ill-formed UTF-8 becomes
// U+FFFD and unpaired surrogate escapes become "\uFFFD". Comments are tracked so that a quote
// inside a comment does not start a string.
std::string lenientText(std::string_view text, JSONReadingOptions options) {
    const bool lineSeparators = hasOption(options, JSONReadingOptions::AllowUnicodeLineSeparators);
    const bool malformedUnicode = hasOption(options, JSONReadingOptions::AllowMalformedUnicode);
    enum class State { Normal, String, LineComment, BlockComment } state = State::Normal;
    std::string out;
    out.reserve(text.size());
    std::size_t p = 0;
    while (p < text.size()) {
        char c = text[p];
        switch (state) {
            case State::Normal:
            case State::LineComment:
            case State::BlockComment:
                // Tested before anything else outside strings, so a separator also ends a line
                // comment; in a block comment it becomes a newline and the comment goes on. Inside
                // strings both characters are legal JSON and stay.
                if (lineSeparators && isUnicodeLineSeparator(text, p)) {
                    out += '\n';
                    p += 3;
                    if (state == State::LineComment) state = State::Normal;
                    continue;
                }
                if (state == State::Normal) {
                    if (c == '"') state = State::String;
                    else if (c == '/' && p + 1 < text.size() && text[p + 1] == '/') state = State::LineComment;
                    else if (c == '/' && p + 1 < text.size() && text[p + 1] == '*') {
                        out += "/*";
                        p += 2;
                        state = State::BlockComment;
                        continue;
                    }
                } else if (state == State::LineComment && (c == '\n' || c == '\r')) {
                    state = State::Normal;
                } else if (state == State::BlockComment && c == '*' && p + 1 < text.size() && text[p + 1] == '/') {
                    out += "*/";
                    p += 2;
                    state = State::Normal;
                    continue;
                }
                out += c;
                ++p;
                continue;
            case State::String:
                break;
        }
        // Inside a string.
        if (c == '"') {
            state = State::Normal;
            out += c;
            ++p;
        } else if (c == '\\') {
            long unit = escapedUnit(text, p);
            if (malformedUnicode && unit >= 0xD800 && unit <= 0xDFFF) {
                long next = unit <= 0xDBFF ? escapedUnit(text, p + 6) : -1;
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    out.append(text.substr(p, 12));
                    p += 12;
                } else {
                    out += "\\uFFFD";
                    p += 6;
                }
            } else {
                // Any other escape: copy the backslash and the escaped character together.
                out.append(text.substr(p, 2));
                // Taking two characters keeps an escaped quote from ending the string. After a
                // lone backslash at the end, `p` passes the size by one and the loop still stops.
                p += 2;
            }
        } else {
            std::size_t length = wellFormedSequenceLength(text, p);
            if (length == 0 && malformedUnicode) {
                out += kReplacementCharacter;
                // Moves one byte at a time, so a truncated E2 80 before a quote yields two
                // replacement characters.
                ++p;
            } else {
                // Without AllowMalformedUnicode an ill-formed byte is passed on for the parser to
                // reject. The minimum of 1 keeps the loop advancing when the length is 0.
                length = std::max<std::size_t>(length, 1);
                out.append(text.substr(p, length));
                p += length;
            }
        }
    }
    return out;
}

// ---- Depth --------------------------------------------------------------------------------

}  // namespace

bool JSONSerialization::nestsTooDeep(std::string_view text) {
    // A flat scan without recursion that only counts; it neither validates the text nor checks
    // that bracket kinds match.
    int depth = 0;
    bool inString = false;
    for (std::size_t p = 0; p < text.size(); ++p) {
        const char c = text[p];
        if (inString) {
            // Skips the escaped character, so \" does not end the string.
            if (c == '\\') ++p;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Depth 512 passes and the 513th open bracket answers true, the same bound the reader
            // applies in open().
            if (++depth > kMaxDepth) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Surplus closing brackets are ignored; a negative depth would let later text nest
            // deeper than the limit unnoticed.
            --depth;
        }
    }
    return false;
}

namespace {

// ---- Writing ------------------------------------------------------------------------------

// Converts a Value to nlohmann's tree; nullopt names the first kind JSON cannot hold.
bool toJson(const Value& value, Json& out, std::string& problem, int depth) {
    // The root has depth 0, so a value 512 containers down is still converted and one below that
    // is refused. This also bounds the recursion.
    if (depth > JSONSerialization::kMaxDepth) {
        problem = "nesting too deep";
        return false;
    }
    switch (value.type()) {
        case Value::Type::Null: out = nullptr; return true;
        case Value::Type::Boolean: out = value.boolValue(); return true;
        case Value::Type::Integer: out = value.integerValue(); return true;
        case Value::Type::Real: {
            double d = value.doubleValue();
            // nlohmann would print NaN and the infinities as null, silently changing the data, so
            // they are refused here.
            if (!std::isfinite(d)) {
                problem = "Invalid number value (NaN or infinity) in JSON write";
                return false;
            }
            out = d;
            return true;
        }
        case Value::Type::String: out = *value.asString(); return true;
        case Value::Type::Array: {
            out = Json::array();
            for (const auto& element : *value.asArray()) {
                Json item;
                // The first refused value ends the whole conversion and leaves `out` partly
                // filled; callers must drop the tree on false.
                if (!toJson(element, item, problem, depth + 1)) return false;
                out.push_back(std::move(item));
            }
            return true;
        }
        case Value::Type::Dictionary: {
            out = Json::object();
            for (const auto& [key, element] : *value.asDictionary()) {
                Json item;
                if (!toJson(element, item, problem, depth + 1)) return false;
                // nlohmann's default object type is sorted by key, so the written order follows
                // the names.
                out[key] = std::move(item);
            }
            return true;
        }
        case Value::Type::Data: problem = "Invalid type in JSON write (data)"; return false;
        case Value::Type::Date: problem = "Invalid type in JSON write (date)"; return false;
        case Value::Type::Object:
            problem = "Invalid type in JSON write (" + value.asObject()->className() + ")";
            return false;
    }
    problem = "Invalid type in JSON write";
    return false;
}

}  // namespace

std::optional<Value> JSONSerialization::JSONObjectWithData(std::string_view text, JSONReadingOptions options,
                                                           Error* error) {
    const bool rewrite = hasOption(options, JSONReadingOptions::AllowUnicodeLineSeparators) ||
                         hasOption(options, JSONReadingOptions::AllowMalformedUnicode);
    // Must outlive the parse, because `text` becomes a view into it. Without either rewriting
    // option the caller's bytes are parsed directly, with no copy.
    std::string rewritten;
    if (rewrite) {
        rewritten = lenientText(text, options);
        text = rewritten;
    }

    // Lenient is 15 and FragmentsAllowed is 16, so a lenient read still refuses a bare 1 at the
    // top level unless both are passed.
    ValueBuilder builder(hasOption(options, JSONReadingOptions::FragmentsAllowed));
    const bool strict = !hasOption(options, JSONReadingOptions::IgnoreTrailingText);
    const bool comments = hasOption(options, JSONReadingOptions::AllowComments);
    bool ok = false;
    try {
        ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, strict,
                             comments);
    } catch (const std::exception& ex) {
        ok = false;
        // Keeps a reason the builder has already recorded; an exception's text is used only when
        // there is none.
        builder.noteFailure(withoutExceptionTag(ex.what()));
    }
    // `ok` decides, not the presence of a value: for "[1] x" in strict mode the builder already
    // holds the array when the trailing text fails the parse.
    std::optional<Value> result = ok ? builder.takeResult() : std::nullopt;
    if (!result) {
        if (error) {
            *error = makeError(builder.message().empty() ? "No value." : builder.message(), builder.offset());
        }
        return std::nullopt;
    }
    // On success `*error` is left untouched.
    return result;
}

std::optional<std::string> JSONSerialization::stringWithValue(const Value& value, bool pretty, Error* error) {
    Json tree;
    std::string problem;
    if (!toJson(value, tree, problem, 0)) {
        if (error) *error = makeError(problem);
        return std::nullopt;
    }
    try {
        // An indent of -1 gives compact text on one line. The `false` keeps non-ASCII characters
        // as UTF-8 rather than escapes, and `replace` avoids the exception that ill-formed UTF-8
        // would otherwise raise.
        return tree.dump(pretty ? 2 : -1, ' ', false, Json::error_handler_t::replace);
    } catch (const std::exception& ex) {
        if (error) *error = makeError(withoutExceptionTag(ex.what()));
        return std::nullopt;
    }
}

bool JSONSerialization::isValidJSONObject(const Value& value) {
    Json tree;
    std::string problem;
    // Runs the same conversion as stringWithValue and discards the tree, so it costs nearly as
    // much as building one for writing.
    return toJson(value, tree, problem, 0);
}

}  // namespace platform::foundation
