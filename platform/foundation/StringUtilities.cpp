/*
 * Converts text between UTF-8 and UTF-16 and measures, cuts, trims, splits, joins and case-maps
 * it. Functions that index or map characters follow one path: the UTF-8 input is decoded into an
 * ICU string, worked on there in UTF-16 units, and the result is encoded back to UTF-8. Splitting,
 * joining and replacing stay on the bytes. The functions share no state, so an ICU string or break
 * iterator lives only for the call that made it.
 */
#include "platform/foundation/StringUtilities.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <memory>

namespace platform::foundation {

namespace {

// ICU lengths are signed 32-bit numbers, so the text has to be shorter than 2^31 bytes.
icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::Locale caseLocale(std::string_view identifier) {
    // ICU reads the identifier up to a zero byte, which a string_view need not have; the temporary
    // std::string supplies it.
    return identifier.empty() ? icu::Locale::getRoot() : icu::Locale(std::string(identifier).c_str());
}

bool isWhitespace(UChar32 c) { return u_isblank(c) || u_charType(c) == U_SPACE_SEPARATOR; }
bool isWhitespaceOrNewline(UChar32 c) { return isWhitespace(c) || u_isspace(c) || c == 0x85; }

// Moves both ends inward by whole code points, so a surrogate pair is tested as one character and
// never cut in half.
template <class Predicate>
std::string trim(std::string_view text, Predicate drop) {
    const icu::UnicodeString u = unicode(text);
    int32_t start = 0;
    int32_t end = u.length();
    while (start < end && drop(u.char32At(start))) start = u.moveIndex32(start, 1);
    while (end > start) {
        // `end` is exclusive, so the character tested is the one before it. Because the loop stops
        // at `start`, a text made only of dropped characters gives an empty string.
        const int32_t previous = u.moveIndex32(end, -1);
        if (!drop(u.char32At(previous))) break;
        end = previous;
    }
    return utf8(u.tempSubStringBetween(start, end));
}

// Null when ICU cannot supply its break rules; callers must test for it before use.
std::unique_ptr<icu::BreakIterator> characterIterator() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(iterator) : nullptr;
}

}  // namespace

std::u16string utf16FromUTF8(std::string_view text) {
    const icu::UnicodeString u = unicode(text);
    // The length is passed because ICU does not promise a zero after its buffer, and the text may
    // itself contain zeros.
    return std::u16string(u.getBuffer(), static_cast<std::size_t>(u.length()));
}

std::string utf8FromUTF16(std::u16string_view text) {
    return utf8(icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())));
}

bool isValidUTF8(std::string_view text) {
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        UChar32 c;
        // U8_NEXT moves `i` past the sequence it reads and sets `c` negative when that sequence is
        // malformed, so the loop always advances. An empty text counts as valid.
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::size_t utf16Length(std::string_view text) { return static_cast<std::size_t>(unicode(text).length()); }

std::string substringWithRange(std::string_view text, TextRange range) {
    const icu::UnicodeString u = unicode(text);
    const auto length = static_cast<std::size_t>(u.length());
    // The start is clipped first, so `length - start` cannot wrap below zero. For "abc" and {2, 5}
    // the start is 2 and the count min(5, 1) = 1, giving "c"; a location of 9 becomes 3 and gives
    // "".
    const std::size_t start = std::min(range.location, length);
    const std::size_t count = std::min(range.length, length - start);
    return utf8(u.tempSubString(static_cast<int32_t>(start), static_cast<int32_t>(count)));
}

std::string uppercaseString(std::string_view text, std::string_view localeIdentifier) {
    icu::UnicodeString u = unicode(text);
    // toUpper changes `u` in place and may lengthen it, so lengths measured on the input do not
    // hold for the result.
    return utf8(u.toUpper(caseLocale(localeIdentifier)));
}

std::string lowercaseString(std::string_view text, std::string_view localeIdentifier) {
    icu::UnicodeString u = unicode(text);
    return utf8(u.toLower(caseLocale(localeIdentifier)));
}

std::string capitalizedString(std::string_view text) {
    // The phone starts a word after any white space, not at every word boundary ("o'neil"
    // becomes "O'neil"), so words are found by white space here too.
    const icu::UnicodeString u = unicode(text);
    icu::UnicodeString out;
    bool startOfWord = true;
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        const UChar32 c = u.char32At(i);
        if (isWhitespaceOrNewline(c)) {
            out.append(c);
            startOfWord = true;
            continue;
        }
        // Each code point is mapped as a string of its own, since a mapping may yield several
        // characters: a leading "ß" becomes "Ss".
        icu::UnicodeString one(c);
        if (startOfWord) {
            one.toTitle(nullptr, icu::Locale::getRoot(), U_TITLECASE_NO_LOWERCASE | U_TITLECASE_NO_BREAK_ADJUSTMENT);
        } else {
            one.toLower(icu::Locale::getRoot());
        }
        out.append(one);
        startOfWord = false;
    }
    return utf8(out);
}

std::string stringByTrimmingWhitespace(std::string_view text) { return trim(text, isWhitespace); }

std::string stringByTrimmingWhitespaceAndNewlines(std::string_view text) { return trim(text, isWhitespaceOrNewline); }

std::vector<std::string> componentsSeparatedByString(std::string_view text, std::string_view separator) {
    // An empty separator would be found at `start` each time and the loop below would never
    // advance.
    if (separator.empty()) return {std::string(text)};
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto found = text.find(separator, start);
        if (found == std::string_view::npos) {
            // The rest after the last separator is added even when empty, so "a," gives "a" and
            // "".
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

std::string componentsJoinedByString(const std::vector<std::string>& components, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0) out += separator;
        out += components[i];
    }
    return out;
}

std::string stringByReplacingOccurrencesOfString(std::string_view text, std::string_view target, std::string_view replacement) {
    if (target.empty()) return std::string(text);
    // The replacement is put in only when joining, so it is never searched for the target itself.
    // Replacing "aa" by "b" in "aaa" splits it into "" and "a" and gives "ba".
    return componentsJoinedByString(componentsSeparatedByString(text, target), replacement);
}

TextRange rangeOfComposedCharacterSequenceAtIndex(std::string_view text, std::size_t utf16Index) {
    const icu::UnicodeString u = unicode(text);
    if (utf16Index >= static_cast<std::size_t>(u.length())) return {utf16Index, 0};
    auto iterator = characterIterator();
    // Without break rules the answer falls back to the single unit at the index.
    if (!iterator) return {utf16Index, 1};
    iterator->setText(u);
    const auto index = static_cast<int32_t>(utf16Index);
    // The cluster ends at the first boundary after the index and starts at the boundary
    // before that end (asking for the boundary before the index itself would step back a
    // whole cluster when the index splits a surrogate pair).
    const int32_t end = iterator->following(index);
    // For "e" + U+0301 + "x" and index 1, the end is 2 and the boundary before it 0, giving {0,
    // 2}.
    const int32_t start = iterator->preceding(end);
    return {static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
}

std::vector<std::string> composedCharacterSequences(std::string_view text) {
    const icu::UnicodeString u = unicode(text);
    std::vector<std::string> characters;
    auto iterator = characterIterator();
    if (!iterator) return {std::string(text)};
    // The iterator refers to `u` without copying it, so `u` must stay alive and unchanged while
    // the iterator is used.
    iterator->setText(u);
    int32_t start = iterator->first();
    // `start` trails one boundary behind `end`. For an empty text the first next() is already DONE
    // and the list stays empty.
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next()) {
        characters.push_back(utf8(u.tempSubStringBetween(start, end)));
    }
    return characters;
}

}  // namespace platform::foundation
