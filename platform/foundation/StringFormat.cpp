/*
 * Expands printf-style formats against a list of Value arguments instead of C varargs.
 * stringWithFormatArguments walks the format once, parses each conversion into a Field, fetches
 * the argument by order or explicit position, and passes text to appendPadded and numbers to
 * appendNumber. Numbers go through snprintf with a format rebuilt from the parsed parts, so the
 * caller's format text never reaches the C library itself. objectDescription supplies the text of
 * object conversions. The one piece of shared state is the replaceable date describer, kept behind
 * a mutex.
 */
#include "platform/foundation/StringFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>

namespace platform::foundation {
namespace {

// Widths and precisions above this are clamped: a format from a resource must not be able to
// ask for gigabytes of padding.
constexpr int kMaxFieldWidth = 4096;

// The installed date describer with the lock that guards it; while it is empty, dates print in the
// built-in UTC form.
struct Describer {
    std::mutex mutex;
    DateDescriber describer;
};

Describer& describerState() {
    static Describer state;
    return state;
}

enum class Length { None, Char, Short, Long, LongLong, LongDouble };

// One parsed conversion of the format.
struct Field {
    std::string flags;
    std::optional<int> width;
    // Unset differs from 0: "%f" prints the C library's default six decimals, "%.0f" none.
    std::optional<int> precision;
    Length length = Length::None;
    char conversion = 0;
};

// Surrogates and codes past 0x10FFFF have no UTF-8 form and become U+FFFD. Otherwise the lead byte
// carries the top bits and each later byte six more: 0xE9 gives 0xC0|0x03 and 0x80|0x29, the bytes
// C3 A9.
void appendUTF8(std::string& out, std::uint32_t code) {
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Byte offset after the first `characters` code points of a UTF-8 text.
std::size_t prefixBytes(std::string_view text, std::size_t characters) {
    std::size_t i = 0;
    while (i < text.size() && characters > 0) {
        // This step takes the lead byte and the inner loop its continuation bytes, so a cut never
        // splits a character: "é!" cut to one character answers 2.
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
        --characters;
    }
    return i;
}

std::size_t countCharacters(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        // Continuation bytes (10xxxxxx) are skipped, which leaves one count per code point of
        // valid UTF-8.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

// Pads a text to the field's width by characters (not bytes), on the left unless '-' is set.
void appendPadded(std::string& out, std::string_view text, const Field& field) {
    // The precision cuts before the width is measured: "%5.2s" of "abc" gives three spaces and
    // "ab".
    if (field.precision) text = text.substr(0, prefixBytes(text, static_cast<std::size_t>(*field.precision)));
    const std::size_t length = countCharacters(text);
    const std::size_t width = field.width ? static_cast<std::size_t>(*field.width) : 0;
    const std::size_t padding = width > length ? width - length : 0;
    const bool left = field.flags.find('-') != std::string::npos;
    if (!left) out.append(padding, ' ');
    out.append(text);
    if (left) out.append(padding, ' ');
}

// Formats one number through the C library with a format made only of checked parts.
template <class T>
void appendNumber(std::string& out, const Field& field, const char* lengthModifier, char conversion, T value) {
    // T must match the modifier and conversion, because snprintf reads the value by them: the
    // callers pair "ll" with long long or unsigned long long, and an empty modifier with double.
    std::string format = "%" + field.flags;
    if (field.width) format += std::to_string(*field.width);
    if (field.precision) format += "." + std::to_string(*field.precision);
    format += lengthModifier;
    format += conversion;
    char small[64];
    const int needed = std::snprintf(small, sizeof small, format.c_str(), value);
    if (needed < 0) return;
    if (static_cast<std::size_t>(needed) < sizeof small) {
        out.append(small, static_cast<std::size_t>(needed));
        return;
    }
    // Reached by wide fields or long numbers. The extra byte holds the terminator snprintf writes,
    // and the resize drops it again.
    std::string large(static_cast<std::size_t>(needed) + 1, '\0');
    std::snprintf(large.data(), large.size(), format.c_str(), value);
    large.resize(static_cast<std::size_t>(needed));
    out += large;
}

// Narrows as C does for hh and h: 200 under "%hhd" becomes -56. Without a modifier all 64 bits are
// kept, so a large integer under plain "%d" is not cut.
std::int64_t signedArgument(const Value* argument, Length length) {
    const std::int64_t v = argument ? argument->integerValue() : 0;
    switch (length) {
        case Length::Char: return static_cast<signed char>(v);
        case Length::Short: return static_cast<short>(v);
        default: return v;
    }
}

std::uint64_t unsignedArgument(const Value* argument, Length length) {
    const std::int64_t v = argument ? argument->integerValue() : 0;
    switch (length) {
        case Length::Char: return static_cast<unsigned char>(v);
        case Length::Short: return static_cast<unsigned short>(v);
        case Length::None:
            // An int on the phone: a small negative number is read as its 32-bit pattern.
            if (v < 0 && v >= INT32_MIN) return static_cast<std::uint32_t>(v);
            // Values below INT32_MIN do not fit 32 bits and keep all 64. The modifier matters for
            // small negatives: -1 prints as ffffffff under "%x" but as sixteen f's under "%lx".
            return static_cast<std::uint64_t>(v);
        default: return static_cast<std::uint64_t>(v);
    }
}

// A text gives its first code point, while any other value is read as the code itself. A missing
// argument or an empty text gives 0.
std::uint32_t characterArgument(const Value* argument) {
    if (!argument) return 0;
    if (auto* text = argument->asString()) {
        if (text->empty()) return 0;
        const auto lead = static_cast<unsigned char>((*text)[0]);
        if (lead < 0x80) return lead;
        // The first code point of the text.
        std::uint32_t code = 0;
        int extra = (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : 3;
        // The mask drops the length bits of the lead byte. For C3 A9, extra is 1, 0xC3 & 0x1F is
        // 3, and (3 << 6) | 0x29 is 0xE9.
        code = lead & (0x3F >> extra);
        for (int k = 1; k <= extra && k < static_cast<int>(text->size()); ++k) {
            code = (code << 6) | (static_cast<unsigned char>((*text)[k]) & 0x3F);
        }
        return code;
    }
    const std::int64_t v = argument->integerValue();
    // Clamped before the cast, since a value above 32 bits would otherwise wrap round to some
    // unrelated character.
    return v < 0 ? 0xFFFD : static_cast<std::uint32_t>(std::min<std::int64_t>(v, 0x10FFFF));
}

std::string shortestReal(double value) {
    // A number that came from a single-precision float (CGFloat) prints as the float would.
    const bool fromFloat = std::isfinite(value) && static_cast<double>(static_cast<float>(value)) == value;
    const int maxDigits = fromFloat ? 9 : 17;
    char buffer[40];
    // Tries one more digit each time until the text reads back as the same value, so 0.1 stops at
    // "0.1" instead of showing 0.10000000000000001. Nine digits are enough for any float and 17
    // for any double.
    for (int digits = 1; digits <= maxDigits; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        if (fromFloat ? std::strtof(buffer, nullptr) == static_cast<float>(value) : std::strtod(buffer, nullptr) == value) {
            return buffer;
        }
    }
    // NaN gets here: it compares equal to nothing, so no round trip succeeds and the last text is
    // used.
    return buffer;
}

std::string dataDescription(const Data& data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "<";
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Groups the bytes by four: DE AD BE EF 01 prints as <deadbeef 01>.
        if (i > 0 && i % 4 == 0) out += ' ';
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 0xF];
    }
    return out + ">";
}

}  // namespace

std::string objectDescription(const Value& value) {
    switch (value.type()) {
        case Value::Type::Null: return "(null)";
        case Value::Type::String: return *value.asString();
        case Value::Type::Boolean:
        case Value::Type::Integer: return value.stringValue();
        case Value::Type::Real: return shortestReal(value.doubleValue());
        case Value::Type::Date: return dateDescription(*value.asDate());
        case Value::Type::Data: return dataDescription(*value.asData());
        default: return value.description();
    }
}

std::string dateDescription(Date date) {
    DateDescriber describer;
    {
        auto& state = describerState();
        std::lock_guard lock(state.mutex);
        // Copied out so that the lock is free before the call; a describer that itself formats a
        // date or sets another describer would otherwise block on this mutex.
        describer = state.describer;
    }
    if (describer) return describer(date);
    // floor rather than truncation keeps times before 1970 in their own second: -0.5 becomes -1,
    // which prints as 23:59:59 of the day before.
    const auto seconds = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char buffer[40];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &tm);
    return buffer;
}

// Passing an empty describer brings the UTC form back.
void setDateDescriber(DateDescriber describer) {
    auto& state = describerState();
    std::lock_guard lock(state.mutex);
    state.describer = std::move(describer);
}

std::string stringWithFormatArguments(std::string_view format, const std::vector<Value>& arguments) {
    std::string out;
    out.reserve(format.size() + 16);
    std::size_t nextArgument = 0;

    // An index past the end answers null, which the conversions turn into 0, 0.0 or "(null)", so a
    // format may ask for more arguments than it was given.
    auto argumentAt = [&arguments](std::size_t index) -> const Value* {
        return index < arguments.size() ? &arguments[index] : nullptr;
    };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Reads a decimal number at format[i], clamped; advances i.
    auto readNumber = [&](std::size_t& i) {
        long long n = 0;
        while (i < format.size() && isDigit(format[i])) {
            // The cap keeps n * 10 from overflowing however many digits follow, and i still moves
            // past all of them.
            n = std::min<long long>(n * 10 + (format[i] - '0'), 1'000'000'000);
            ++i;
        }
        return n;
    };

    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        const std::size_t start = i++;
        Field field;

        // An explicit argument position: "%2$@".
        std::optional<std::size_t> position;
        {
            // Looks ahead with j, because digits here may be a position or a width. In "%2$@" the
            // '$' follows, so i moves past it and the index is 1; in "%5d" i stays put and the 5
            // is read again as the width.
            std::size_t j = i;
            const long long n = readNumber(j);
            if (j > i && j < format.size() && format[j] == '$' && n > 0) {
                position = static_cast<std::size_t>(n - 1);
                i = j + 1;
            }
        }
        auto takeArgument = [&]() -> const Value* {
            // An explicit position leaves nextArgument alone, so "%2$@ %@" prints the second
            // argument and then the first.
            if (position) return argumentAt(*position);
            return argumentAt(nextArgument++);
        };
        // A '*' width or precision: the next argument, or "*n$".
        auto starArgument = [&]() -> std::int64_t {
            std::size_t j = i;
            const long long n = readNumber(j);
            if (j > i && j < format.size() && format[j] == '$' && n > 0) {
                i = j + 1;
                const Value* v = argumentAt(static_cast<std::size_t>(n - 1));
                return v ? v->integerValue() : 0;
            }
            const Value* v = argumentAt(nextArgument++);
            return v ? v->integerValue() : 0;
        };

        // A leading 0 is taken here as a flag, so "%05d" becomes flag '0' and width 5.
        while (i < format.size() && std::string_view("-+ #0'").find(format[i]) != std::string_view::npos) {
            // The grouping flag is accepted and ignored; the C library's would follow the
            // process locale, not the phone's.
            if (format[i] != '\'' && field.flags.find(format[i]) == std::string::npos) field.flags += format[i];
            ++i;
        }
        if (i < format.size() && format[i] == '*') {
            ++i;
            // Star values are fetched while parsing, before the value itself: "%*d" takes the
            // width first and the number second.
            std::int64_t w = starArgument();
            // As in C, a negative star width asks for left alignment: -8 becomes the '-' flag and
            // width 8.
            if (w < 0) {
                if (field.flags.find('-') == std::string::npos) field.flags += '-';
                w = -w;
            }
            field.width = static_cast<int>(std::min<std::int64_t>(w, kMaxFieldWidth));
        } else if (i < format.size() && isDigit(format[i])) {
            field.width = static_cast<int>(std::min<long long>(readNumber(i), kMaxFieldWidth));
        }
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (i < format.size() && format[i] == '*') {
                ++i;
                const std::int64_t p = starArgument();
                // A negative star precision counts as none given, as in C.
                if (p >= 0) field.precision = static_cast<int>(std::min<std::int64_t>(p, kMaxFieldWidth));
            } else {
                // A '.' without digits reads as 0, so "%.f" is "%.0f".
                field.precision = static_cast<int>(std::min<long long>(readNumber(i), kMaxFieldWidth));
            }
        }
        while (i < format.size()) {
            const char m = format[i];
            if (m == 'h') {
                field.length = field.length == Length::Short ? Length::Char : Length::Short;
            } else if (m == 'l') {
                field.length = field.length == Length::Long ? Length::LongLong : Length::Long;
            } else if (m == 'q' || m == 'j' || m == 'z' || m == 't') {
                field.length = Length::LongLong;
            } else if (m == 'L') {
                field.length = Length::LongDouble;
            } else {
                break;
            }
            ++i;
        }
        if (i >= format.size()) {
            // A conversion cut off by the end of the format is printed as written.
            out.append(format.substr(start));
            break;
        }
        field.conversion = format[i++];

        switch (field.conversion) {
            case '%': out += '%'; break;
            case '@': {
                const Value* v = takeArgument();
                appendPadded(out, v ? objectDescription(*v) : "(null)", field);
                break;
            }
            case 's':
            case 'S': {
                const Value* v = takeArgument();
                appendPadded(out, v && !v->isNull() ? objectDescription(*v) : "(null)", field);
                break;
            }
            case 'c':
            case 'C': {
                std::string character;
                appendUTF8(character, characterArgument(takeArgument()));
                Field padding = field;
                // A precision would make appendPadded cut the text, and "%.0c" would then lose its
                // character.
                padding.precision.reset();
                appendPadded(out, character, padding);
                break;
            }
            case 'd':
            case 'i': {
                // C leaves '#' undefined for decimal conversions, so it must not reach snprintf.
                field.flags.erase(std::remove(field.flags.begin(), field.flags.end(), '#'), field.flags.end());
                appendNumber(out, field, "ll", 'd', static_cast<long long>(signedArgument(takeArgument(), field.length)));
                break;
            }
            case 'u':
            case 'x':
            case 'X':
            case 'o': {
                // The sign flags apply only to signed conversions and are dropped here.
                field.flags.erase(std::remove_if(field.flags.begin(), field.flags.end(), [](char f) { return f == '+' || f == ' '; }),
                                 field.flags.end());
                appendNumber(out, field, "ll", field.conversion,
                             static_cast<unsigned long long>(unsignedArgument(takeArgument(), field.length)));
                break;
            }
            case 'D':
            case 'U':
            case 'O': {
                // The old long forms: %D is %ld, %U is %lu, %O is %lo.
                const char plain = static_cast<char>(field.conversion - 'A' + 'a');
                const Value* v = takeArgument();
                if (plain == 'd') {
                    appendNumber(out, field, "ll", 'd', static_cast<long long>(signedArgument(v, Length::Long)));
                } else {
                    appendNumber(out, field, "ll", plain, static_cast<unsigned long long>(unsignedArgument(v, Length::Long)));
                }
                break;
            }
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A': {
                const Value* v = takeArgument();
                // The value is passed as a plain double, so a parsed 'L' has to stay out of the
                // rebuilt format.
                appendNumber(out, field, "", field.conversion, v ? v->doubleValue() : 0.0);
                break;
            }
            case 'p': {
                const Value* v = takeArgument();
                Field hex = field;
                // The '#' flag makes the C library write the 0x prefix, which it leaves out for
                // zero.
                hex.flags += '#';
                appendNumber(out, hex, "ll", 'x', static_cast<unsigned long long>(v ? v->integerValue() : 0));
                break;
            }
            case 'n':
                // Writing through an argument has no meaning here and is a classic attack on
                // formats from outside: it is ignored.
                takeArgument();
                // The argument is still used up, so the conversions after it keep their own.
                break;
            default:
                // An unknown conversion is copied as written and takes no value, though a '*'
                // inside it has already used its argument.
                out.append(format.substr(start, i - start));
                break;
        }
    }
    return out;
}

}  // namespace platform::foundation
