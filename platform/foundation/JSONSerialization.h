// JSONSerialization: reads JSON text into Values and writes Values as JSON, strict by default,
// refusing input nested deeper than a fixed limit before any recursive parse sees it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform::foundation {

// Reading options. The default is the strict reader; the four lenient options loosen it one
// rule at a time and `Lenient` is all four at once (the value 15 that callers pass).
enum class JSONReadingOptions : unsigned {
    Strict = 0,
    // "//" line comments and "/* */" block comments wherever white space may stand.
    AllowComments = 1u << 0,
    // U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR between tokens act as line ends
    // (they also end a "//" comment).
    AllowUnicodeLineSeparators = 1u << 1,
    // Ill-formed UTF-8 bytes and unpaired surrogate escapes inside strings read as U+FFFD
    // instead of failing the parse.
    AllowMalformedUnicode = 1u << 2,
    // Anything after the first complete value is ignored.
    IgnoreTrailingText = 1u << 3,
    Lenient = 15,
    // A top-level value that is neither an object nor an array is accepted.
    FragmentsAllowed = 1u << 4,
};

constexpr JSONReadingOptions operator|(JSONReadingOptions a, JSONReadingOptions b) {
    return static_cast<JSONReadingOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasOption(JSONReadingOptions set, JSONReadingOptions option) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(option)) == static_cast<unsigned>(option);
}

// platform::foundation::JSONSerialization: stands in for the phone's JSON reader and writer.
// Reproduced: strict reading with objects or arrays at the top level; JSON null reads as the
//   null Value, integers that fit 64 bits as Integer, other numbers as Real, true/false as
//   Boolean; the lenient options above; writing of strings, numbers, Booleans, null, arrays
//   and dictionaries, compact or indented.
// Left out: UTF-16 and UTF-32 input (only UTF-8, with or without a byte-order mark).
// Limits: nesting deeper than kMaxDepth fails the read instead of exhausting the stack.
// Stateless; any thread. Tests: tests/platform/foundation/JSONSerializationTest.cpp
class JSONSerialization {
public:
    static constexpr int kMaxDepth = 512;
    // Error code of a failed read or write, in kCocoaErrorDomain (the phone's number).
    static constexpr std::int64_t kErrorCode = 3840;

    // Parses `text`. Answers nullopt on failure and, when `error` is given, fills it with the
    // reason and the byte offset ("NSDebugDescription").
    [[nodiscard]] static std::optional<Value> JSONObjectWithData(std::string_view text,
                                                                JSONReadingOptions options = {},
                                                                Error* error = nullptr);

    // JSON text of `value`, indented by two spaces per level when `pretty`. Answers nullopt
    // for anything JSON cannot hold anywhere in the tree: data, dates, objects, NaN and the
    // infinities. Scalars are accepted at the top level. Ill-formed UTF-8 in strings is
    // written as U+FFFD.
    [[nodiscard]] static std::optional<std::string> stringWithValue(const Value& value, bool pretty = false,
                                                                   Error* error = nullptr);

    // True when stringWithValue would succeed.
    static bool isValidJSONObject(const Value& value);

    // True when `text` opens more than kMaxDepth arrays or objects inside one another (brackets
    // inside strings do not count). Readers that parse JSON with nlohmann's own tree (the
    // configuration file, the cookie file) ask this first: that tree's copying and printing
    // recurse once per level, so a deep file would exhaust the stack.
    static bool nestsTooDeep(std::string_view text);
};

}  // namespace platform::foundation
