#include "platform/foundation/StringCompare.h"

#include <cstdint>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace platform::foundation {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The code point starting at text[i] (UTF-8); advances i. A byte that starts no valid sequence
// stands for itself, so broken input still orders consistently.
std::uint32_t nextCodePoint(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (i + length > text.size()) length = 1;
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            length = 1;
            code = lead;
            break;
        }
        code = (code << 6) | (next & 0x3F);
    }
    i += length;
    return code;
}

// Compares two digit runs by value without converting them (they may be longer than any
// integer type): leading zeros are skipped, then the longer run is larger, then digit by digit.
int compareDigitRuns(std::string_view a, std::string_view b) {
    auto skipZeros = [](std::string_view run) {
        const auto first = run.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view{} : run.substr(first);
    };
    a = skipZeros(a);
    b = skipZeros(b);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

int compareNumeric(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const std::size_t startA = i;
            const std::size_t startB = j;
            while (i < a.size() && isDigit(a[i])) ++i;
            while (j < b.size() && isDigit(b[j])) ++j;
            if (int c = compareDigitRuns(a.substr(startA, i - startA), b.substr(startB, j - startB)); c != 0) return c;
            continue;
        }
        const std::uint32_t ca = nextCodePoint(a, i);
        const std::uint32_t cb = nextCodePoint(b, j);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    const bool aLeft = i < a.size();
    const bool bLeft = j < b.size();
    if (aLeft == bLeft) return 0;
    return aLeft ? 1 : -1;
}

namespace {

// The text less its non-spacing (combining) marks.
icu::UnicodeString withoutMarks(const icu::UnicodeString& text) {
    icu::UnicodeString bare;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
        i += U16_LENGTH(c);
    }
    return bare;
}

}  // namespace

std::string foldCaseAndDiacritics(std::string_view text) {
    // Plain ASCII has no marks and folds to its lower case: the common case of a search, kept
    // off ICU.
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        std::string lower(text);
        for (auto& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        return lower;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString bare = withoutMarks(nfd->normalize(source, status));
    bare.foldCase();
    // Folding can bring back decomposable forms; strip their marks too. With every mark gone
    // the text needs no composing: both sides of a search are folded alike.
    if (!nfd->isNormalized(bare, status)) bare = withoutMarks(nfd->normalize(bare, status));
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    bare.toUTF8String(out);
    return out;
}

bool containsIgnoringCaseAndDiacritics(std::string_view text, std::string_view search) {
    if (search.empty()) return false;
    const std::string folded = foldCaseAndDiacritics(search);
    if (folded.empty()) return false;
    return foldCaseAndDiacritics(text).find(folded) != std::string::npos;
}

}  // namespace platform::foundation
