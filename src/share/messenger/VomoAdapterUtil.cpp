/*
 * Writes and reads the percent-encoded text used in requests and return URLs. The query builder
 * escapes its strings through the encoder, while the reader cuts a query into pairs first and then
 * decodes each half with percentDecode. No state is kept between calls, so they can be made in any
 * order.
 */
#include "share/messenger/VomoAdapterUtil.h"

#include <cstdio>
#include <cstring>

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
           c == '~';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns "%41" into "A". A "%" without two hex digits behind it is copied as it stands, so "100%"
// and "%zz" come back unchanged, and "+" is not read as a space.
std::string percentDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

std::string VomoAdapterUtil::VAPercentEncode(const std::string& text) {
    // Everything but the unreserved characters is escaped: that covers the URL standard's
    // disallowed characters and the listed reserved ones alike.
    std::string out;
    // The unsigned type matters: byte 0xE3 prints as "%E3", while a negative char would widen to
    // eight hex digits and be cut off by the four-byte buffer.
    for (unsigned char c : text) {
        if (isUnreserved(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

std::string VomoAdapterUtil::VAQueryStringFromDictionary(const platform::foundation::Dictionary& dictionary) {
    std::string out;
    for (const auto& [key, value] : dictionary) {
        // Numbers as their decimal text, other values as their description.
        const std::string text = value.asString() ? VAPercentEncode(*value.asString()) : value.stringValue();
        if (!out.empty()) out += "&";
        out += VAPercentEncode(key) + "=" + text;
    }
    return out;
}

std::map<std::string, std::string> VomoAdapterUtil::VADictionaryFromQueryString(const std::string& query) {
    std::map<std::string, std::string> result;
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        // For the last part this sets start to size + 1 below, which ends the loop.
        if (end == std::string::npos) end = query.size();
        const std::string part = query.substr(start, end - start);
        if (!part.empty()) {
            const auto equals = part.find('=');
            const std::string name = part.substr(0, equals);
            const std::string value = equals == std::string::npos ? std::string() : part.substr(equals + 1);
            // Decoding after both splits keeps an escaped "&" or "=" inside its value: "a=1%262"
            // gives a the value "1&2". A repeated name keeps its last value.
            result[percentDecode(name)] = percentDecode(value);
        }
        start = end + 1;
    }
    return result;
}
