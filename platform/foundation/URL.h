#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::foundation {

// platform::foundation::URL: stands in for the phone's URL class.
// A URL is parsed once (RFC 3986 parts: scheme, authority with user, password, host and port,
// path, query, fragment) and keeps its text exactly as given.
//
// Reproduced: the phone refuses texts that hold characters a URL may not contain (a blank,
// '"', '<', '>', '\', '^', '`', '{', '|', '}', control and non-ASCII characters, a '%' that
// does not start an escape, a second '#', '[' or ']' outside an IPv6 host, a port that is not
// a number) and the empty text; relative references ("a/b?c") are accepted. The path is
// answered percent-decoded and without a trailing slash (the root stays "/"); the query and
// fragment are answered as written (still escaped). File URLs from paths.
// Left out: resolving against a base URL (no caller needs it).
// Tests: tests/platform/foundation/URLTest.cpp
class URL {
public:
    [[nodiscard]] static std::optional<URL> URLWithString(std::string_view text);
    // A file URL for a path; a relative path is taken from the working folder, and a path that
    // names an existing folder, or ends with '/', gets a trailing slash.
    static URL fileURLWithPath(std::string_view path);

    const std::string& absoluteString() const { return text_; }
    const std::optional<std::string>& scheme() const { return scheme_; }
    const std::optional<std::string>& user() const { return user_; }
    const std::optional<std::string>& password() const { return password_; }
    const std::optional<std::string>& host() const { return host_; }
    const std::optional<int>& port() const { return port_; }
    // Percent-decoded; "" when the URL has no path.
    std::string path() const;
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }

    // "b.png" for ".../a/b.png"; "/" for the root; "" without a path.
    std::string lastPathComponent() const;
    // "png" for ".../b.png"; "" when the last component has no extension.
    std::string pathExtension() const;
    bool isFileURL() const;
    // Appends one component to the path (escaped as a path needs), keeping query and fragment.
    URL URLByAppendingPathComponent(std::string_view component) const;

    friend bool operator==(const URL& a, const URL& b) { return a.text_ == b.text_; }

private:
    URL() = default;
    std::string text_;
    std::optional<std::string> scheme_;
    std::optional<std::string> user_;
    std::optional<std::string> password_;
    std::optional<std::string> host_;
    std::optional<int> port_;
    bool hasAuthority_ = false;
    std::string rawPath_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

// Percent escaping as the phone's URL-escaping function does it, on UTF-8 text: every character
// that may never stand in a URL (see above, '%', '[' and ']' included) is escaped, except those
// listed in `legalToLeave`; every character listed in `toEscape` is escaped too. An escaped
// character becomes "%XX" (upper-case hexadecimal) for each of its UTF-8 bytes.
std::string stringByAddingPercentEscapes(std::string_view text, std::string_view legalToLeave = {},
                                         std::string_view toEscape = {});

// Escapes every character except the ASCII characters listed in `allowed`.
std::string stringByAddingPercentEncodingWithAllowedCharacters(std::string_view text, std::string_view allowed);

// Decodes "%XX" escapes; nullopt when an escape is broken ("%4", "%zz") or the decoded bytes
// are not valid UTF-8.
std::optional<std::string> stringByRemovingPercentEncoding(std::string_view text);

}  // namespace platform::foundation
