/*
 * Parses URL text into its parts, builds file URLs, extends paths, and adds or removes percent
 * escapes. URLWithString() is the one parser: fileURLWithPath() and URLByAppendingPathComponent()
 * put together a text and pass it through there, so the stored parts come from the same rules. The
 * parts keep their escapes as written; path() decodes on request, and lastPathComponent() and
 * pathExtension() work on that decoded path. The helpers hold no state.
 */
#include "platform/foundation/URL.h"

#include <unicode/utf8.h>

#include <filesystem>

namespace platform::foundation {

namespace {

constexpr std::string_view kUnreserved = "-._~";
constexpr std::string_view kSubDelimiters = "!$&'()*+,;=";

bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isAlpha(c) || isDigit(c); }
bool isHex(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Valid only for characters isHex() accepts. Setting bit 0x20 lowers a letter, so 'B' becomes 'b'
// and gives 1 + 10 = 11.
int hexValue(char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

bool contains(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

// The characters that may stand in a URL as they are (the escape sign aside).
bool isURLLegal(char c) {
    return isAlnum(c) || contains(kUnreserved, c) || contains(kSubDelimiters, c) || contains(":/?#@", c);
}

// Every character is legal and every '%' starts an escape.
bool hasOnlyLegalCharacters(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%4" has size 2 and fails at 0 + 2 >= 2, while
            // "%41" passes.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
            i += 2;
            continue;
        }
        if (!isURLLegal(c)) return false;
    }
    return true;
}

// Takes an unsigned byte, since a negative char would index outside the digit table. 0x20 gives
// "%20".
std::string escapeByte(unsigned char byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {'%', kDigits[byte >> 4], kDigits[byte & 0xF]};
}

// Calls `visit(characterBytes, codePoint)` for each UTF-8 character; a byte that starts no
// valid sequence is passed alone with code point -1.
template <class Visit>
void forEachCharacter(std::string_view text, Visit visit) {
    int32_t i = 0;
    const auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        const int32_t start = i;
        // U8_NEXT moves `i` past what it read, so `start` to `i` holds the bytes of this
        // character.
        UChar32 code;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, length, code);
        visit(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)), code);
    }
}

bool containsCharacter(std::string_view set, std::string_view character) {
    // find() reports an empty string as present in any set, so that case is answered first.
    if (character.empty()) return false;
    return set.find(character) != std::string_view::npos;
}

// A lone "/" is kept, as it is the root and not a trailing slash.
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

// Cuts the text from its outer parts inward, and `rest` holds what is still unread. The fragment
// goes first because it may contain '?', ':' and '/', which would otherwise be taken for other
// parts; the query goes before the authority, so that a '/' inside it cannot end the host. What
// remains is the path. Nullopt is returned for an empty text, an illegal character or a malformed
// part.
std::optional<URL> URL::URLWithString(std::string_view text) {
    if (text.empty()) return std::nullopt;
    URL url;
    url.text_ = std::string(text);
    std::string_view rest = text;

    // The fragment: after the first '#'; a second '#' is illegal.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        const auto fragment = rest.substr(hash + 1);
        if (contains(fragment, '#') || !hasOnlyLegalCharacters(fragment)) return std::nullopt;
        url.fragment_ = std::string(fragment);
        rest = rest.substr(0, hash);
    }
    // The scheme: a letter, then letters, digits, '+', '-', '.', then ':'.
    if (auto colon = rest.find(':'); colon != std::string_view::npos && colon > 0 && isAlpha(rest[0])) {
        // A colon after something that is no scheme is not an error: "1a:b" keeps its colon and
        // becomes a path.
        bool valid = true;
        for (std::size_t i = 1; i < colon; ++i) {
            if (!isAlnum(rest[i]) && !contains("+-.", rest[i])) valid = false;
        }
        if (valid) {
            url.scheme_ = std::string(rest.substr(0, colon));
            rest = rest.substr(colon + 1);
        }
    }
    // The query.
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        url.query_ = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
        if (!hasOnlyLegalCharacters(*url.query_)) return std::nullopt;
    }
    // The authority: "//" up to the path.
    if (rest.starts_with("//")) {
        url.hasAuthority_ = true;
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);

        // The last '@' ends the user information, so earlier ones stay part of it. The first ':'
        // in it then parts user from password, and later colons belong to the password.
        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            const auto userInfo = authority.substr(0, at);
            if (!hasOnlyLegalCharacters(userInfo)) return std::nullopt;
            const auto colon = userInfo.find(':');
            url.user_ = std::string(userInfo.substr(0, colon));
            if (colon != std::string_view::npos) url.password_ = std::string(userInfo.substr(colon + 1));
            authority = authority.substr(at + 1);
        }
        std::string_view host = authority;
        std::string_view port;
        if (authority.starts_with('[')) {
            // An IPv6 literal: hexadecimal digits, ':' and '.' inside the brackets.
            const auto close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            // The host is stored without its brackets: "[::1]:80" gives host "::1" and port 80.
            host = authority.substr(1, close - 1);
            for (char c : host) {
                if (!isHex(c) && c != ':' && c != '.') return std::nullopt;
            }
            const auto after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':') return std::nullopt;
                port = after.substr(1);
            }
        } else if (auto colon = authority.find(':'); colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (!hasOnlyLegalCharacters(host)) return std::nullopt;
        } else if (!hasOnlyLegalCharacters(host)) {
            return std::nullopt;
        }
        // A colon with nothing after it is accepted and leaves the port unset.
        if (!port.empty()) {
            // Five digits at most keep `value` at 99999 or below, so it cannot overflow before the
            // range test.
            if (port.size() > 5) return std::nullopt;
            int value = 0;
            for (char c : port) {
                if (!isDigit(c)) return std::nullopt;
                value = value * 10 + (c - '0');
            }
            if (value > 65535) return std::nullopt;
            url.port_ = value;
        }
        if (!host.empty() || url.user_) url.host_ = std::string(host);
    }
    if (!hasOnlyLegalCharacters(rest)) return std::nullopt;
    url.rawPath_ = std::string(rest);
    return url;
}

URL URL::fileURLWithPath(std::string_view path) {
    std::filesystem::path full(path);
    if (full.is_relative()) {
        std::error_code error;
        // A relative path is taken from the working directory at the time of the call.
        full = std::filesystem::current_path(error) / full;
    }
    std::string text = full.lexically_normal().string();
    std::error_code error;
    // Looks at the disk, so the same path can give a URL with or without the final '/', depending
    // on whether a directory exists there now. A slash written by the caller settles it without
    // that.
    const bool directory = path.ends_with('/') || std::filesystem::is_directory(full, error);
    if (directory && !text.ends_with('/')) text += '/';
    // '?' and '#' are legal in a URL but would start a query or fragment, so they are escaped
    // here: "/a b?c" becomes "/a%20b%3Fc". A '%' in a file name becomes "%25", and path() turns it
    // back.
    const std::string escaped = stringByAddingPercentEscapes(text, {}, ";?#");
    return *URLWithString("file://" + escaped);
}

std::string URL::path() const {
    // Slashes are trimmed before decoding, so an escaped slash at the end survives. If the escapes
    // do not decode to valid UTF-8, the raw path is returned.
    const std::string trimmed = withoutTrailingSlash(rawPath_);
    return stringByRemovingPercentEncoding(trimmed).value_or(trimmed);
}

std::string URL::lastPathComponent() const {
    const std::string full = path();
    if (full.empty() || full == "/") return full;
    // Without a slash, rfind() gives npos, and npos + 1 wraps to 0, so the whole path is returned.
    return full.substr(full.rfind('/') + 1);
}

std::string URL::pathExtension() const {
    const std::string last = lastPathComponent();
    const auto dot = last.rfind('.');
    // A leading dot marks no extension, nor does a final one: ".profile" and "name." give "",
    // "a.tar.gz" gives "gz".
    if (dot == std::string::npos || dot == 0 || dot + 1 == last.size()) return {};
    return last.substr(dot + 1);
}

bool URL::isFileURL() const {
    if (!scheme_ || scheme_->size() != 4) return false;
    std::string lower = *scheme_;
    // The scheme holds only letters, digits, '+', '-' and '.'. Bit 0x20 lowers the letters and is
    // already set in the others, so nothing else can turn into "file".
    for (auto& c : lower) c = static_cast<char>(c | 0x20);
    return lower == "file";
}

URL URL::URLByAppendingPathComponent(std::string_view component) const {
    // Starts from the raw path, so escapes already in it are not escaped a second time.
    std::string path = rawPath_;
    if (path.empty() && hasAuthority_) path = "/";
    if (!path.empty() && !path.ends_with('/')) path += '/';
    // '%', '?' and '#' are not in the allowed set, so the component is taken as plain text: "50%"
    // becomes "50%25".
    std::string escaped = stringByAddingPercentEncodingWithAllowedCharacters(
        component, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,=:@/");
    // Slashes inside the component are kept, but never doubled at the join.
    while (path.ends_with('/') && escaped.starts_with('/')) escaped.erase(0, 1);
    path += escaped;

    std::string text;
    if (scheme_) text += *scheme_ + ":";
    if (hasAuthority_) {
        const std::string& original = text_;
        // The authority exactly as written: between "//" and the path.
        const auto start = original.find("//") + 2;
        auto end = original.find_first_of("/?#", start);
        if (end == std::string::npos) end = original.size();
        text += "//" + original.substr(start, end - start);
    }
    text += path;
    if (query_) text += "?" + *query_;
    if (fragment_) text += "#" + *fragment_;
    return *URLWithString(text);
}

std::string stringByAddingPercentEscapes(std::string_view text, std::string_view legalToLeave, std::string_view toEscape) {
    std::string out;
    out.reserve(text.size());
    forEachCharacter(text, [&](std::string_view character, int32_t code) {
        bool escape;
        // Characters legal in a URL are left unless `toEscape` names them; the others, '%' among
        // them, are escaped unless `legalToLeave` names them. Bytes that are not valid UTF-8 are
        // escaped whatever the sets say.
        if (character.size() == 1 && code >= 0 && isURLLegal(character[0])) {
            escape = containsCharacter(toEscape, character);
        } else {
            escape = code < 0 || !containsCharacter(legalToLeave, character);
        }
        if (!escape) {
            out += character;
            return;
        }
        for (unsigned char byte : character) out += escapeByte(byte);
    });
    return out;
}

std::string stringByAddingPercentEncodingWithAllowedCharacters(std::string_view text, std::string_view allowed) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char byte : text) {
        // Works byte by byte, so bytes from 0x80 up are escaped even if `allowed` contains them:
        // "é" gives "%C3%A9".
        if (byte < 0x80 && contains(allowed, static_cast<char>(byte))) {
            out += static_cast<char>(byte);
        } else {
            out += escapeByte(byte);
        }
    }
    return out;
}

// Decodes once only: "%2541" gives "%41", not "A". A '%' without two hexadecimal digits makes the
// whole call return nullopt.
std::optional<std::string> stringByRemovingPercentEncoding(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
        out += static_cast<char>(hexValue(text[i + 1]) << 4 | hexValue(text[i + 2]));
        i += 2;
    }
    // The decoded bytes must form valid UTF-8.
    bool valid = true;
    // Checked after all bytes are joined, since one character may be spread over several escapes:
    // "%C3%A9" is valid, "%C3" alone is not.
    forEachCharacter(out, [&valid](std::string_view, int32_t code) {
        if (code < 0) valid = false;
    });
    if (!valid) return std::nullopt;
    return out;
}

}  // namespace platform::foundation
