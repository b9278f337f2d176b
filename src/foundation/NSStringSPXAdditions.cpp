/*
 * Cleans, tests, compares and converts short UTF-8 texts; the functions take a view and answer a
 * new value, leaving the input as it was. Escaping, splitting, UTF-16 conversion and number-aware
 * comparison are passed to the platform's string functions, while the emoji test and the emoji
 * removal share one range check on UTF-16 units. The two regular expressions are built on first
 * use and kept for later calls.
 */
#include "foundation/NSStringSPXAdditions.h"

#include <regex>

#include "platform/foundation/StringCompare.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/foundation/URL.h"

namespace NSStringSPXAdditions {

namespace {

// The characters escaped beyond those that may never stand in a URL.
constexpr std::string_view kAlsoEscaped = "!$&'()*+,-./:;=?@_~[]#";

// U+1F600 is the pair D83D DE00, so both halves test true; U+2600, a sun sign, is a single unit
// under 0xD800 and tests false.
bool isEmojiUnit(char16_t unit) { return unit >= 0xD800 && unit <= 0xEFFF; }

}  // namespace

std::string stringByAddingPercentEscapes(std::string_view text) {
    return platform::foundation::stringByAddingPercentEscapes(text, {}, kAlsoEscaped);
}

std::string stringByAddingPercentEscapesMirelo(std::string_view text) { return stringByAddingPercentEscapes(text); }

bool isContainEmojiCharacters(std::string_view text) {
    for (char16_t unit : platform::foundation::utf16FromUTF8(text)) {
        if (isEmojiUnit(unit)) return true;
    }
    return false;
}

int compareVersion(std::string_view version, std::string_view other) {
    return platform::foundation::compareNumeric(version, other);
}

std::string XMLString(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the "&" of an added "&lt;" is not escaped again: "a<b&c" gives
    // "a&lt;b&amp;c". Quotes stay as they are.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

std::optional<std::string> stringOrNilIfEmpty(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return std::string(text);
}

std::string stringByTrimmingWhitespaces(std::string_view text) {
    return platform::foundation::stringByTrimmingWhitespaceAndNewlines(text);
}

std::string stringByRemovingEmojiCharacters(std::string_view text) {
    std::u16string units = platform::foundation::utf16FromUTF8(text);
    std::erase_if(units, isEmojiUnit);
    return platform::foundation::utf8FromUTF16(units);
}

std::string stringByRemovingNewLineCharacters(std::string_view text) {
    std::string out(text);
    for (auto& c : out) {
        // Only the line feed is replaced, one byte for one: "a\r\nb" keeps its carriage return and
        // its length.
        if (c == '\n') c = ' ';
    }
    return out;
}

bool validateEmail(std::string_view text) {
    static const std::regex pattern("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}");
    return std::regex_match(text.begin(), text.end(), pattern);
}

std::map<std::string, std::string, std::less<>> explodeToDictionaryInnerGlue_outterGlue(std::string_view text,
                                                                                         std::string_view innerGlue,
                                                                                         std::string_view outerGlue) {
    std::map<std::string, std::string, std::less<>> result;
    for (const auto& piece : platform::foundation::componentsSeparatedByString(text, outerGlue)) {
        const auto parts = platform::foundation::componentsSeparatedByString(piece, innerGlue);
        // Here "a=1=2" yields three parts and is skipped, whereas NSURLSPXAdditions::paramDict
        // keeps its first value.
        if (parts.size() == 2) result[parts[0]] = parts[1];
    }
    return result;
}

std::string stringByStrippingHTML(std::string_view text) {
    // At least one character must stand between the brackets, so "<>" stays.
    static const std::regex tag("<[^>]+>");
    return std::regex_replace(std::string(text), tag, "");
}

}  // namespace NSStringSPXAdditions
