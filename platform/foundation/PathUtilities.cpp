/*
 * Edits paths as plain text; only tilde expansion looks outside the string, asking the sandbox or
 * the user database for a home folder. Text is tidied before the helpers search it, so they can
 * rely on single slashes and on no trailing slash except in the root. The root is handled
 * separately where cutting at its slash would leave an empty string.
 */
#include "platform/foundation/PathUtilities.h"

#include <pwd.h>

#include <vector>

#include "platform/foundation/Sandbox.h"

namespace platform::foundation {
namespace {

// Collapses runs of slashes and drops a trailing slash, keeping a lone "/".
std::string tidied(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(c);
    }
    // One check is enough because the loop has already reduced a run of slashes to one; the size
    // test keeps "/" itself.
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// Index of the first character of the last component of a tidied path.
std::size_t lastComponentStart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// Index of the dot that starts the extension of a tidied path, or npos. A dot that opens the
// last component (a hidden file, ".", "..") never starts an extension.
std::size_t extensionDot(const std::string& path) {
    if (path.size() <= 1) return std::string::npos;
    const std::size_t start = lastComponentStart(path);
    const std::size_t dot = path.rfind('.');
    // A dot before start belongs to a folder: in "/a.b/c" the last dot is at 2 and the component
    // starts at 5, so there is no extension.
    if (dot == std::string::npos || dot < start || dot == start) return std::string::npos;
    return dot;
}

}  // namespace

std::string lastPathComponent(std::string_view path) {
    const std::string p = tidied(path);
    if (p == "/") return p;
    return p.substr(lastComponentStart(p));
}

std::string stringByDeletingLastPathComponent(std::string_view path) {
    const std::string p = tidied(path);
    if (p == "/") return p;
    const auto slash = p.rfind('/');
    if (slash == std::string::npos) return "";
    // The only slash is the leading one, so "/tmp" gives the root; substr(0, 0) would give an
    // empty string.
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

std::string pathExtension(std::string_view path) {
    const std::string p = tidied(path);
    const std::size_t dot = extensionDot(p);
    return dot == std::string::npos ? std::string() : p.substr(dot + 1);
}

std::string stringByDeletingPathExtension(std::string_view path) {
    const std::string p = tidied(path);
    const std::size_t dot = extensionDot(p);
    return dot == std::string::npos ? p : p.substr(0, dot);
}

std::string stringByAppendingPathComponent(std::string_view path, std::string_view component) {
    if (path.empty()) return tidied(component);
    if (component.empty()) return tidied(path);
    // The slash is added without looking at either side, since tidied() collapses any doubles:
    // "/tmp/" and "/a" join as "/tmp///a" and become "/tmp/a".
    std::string joined(path);
    joined.push_back('/');
    joined.append(component);
    return tidied(joined);
}

std::optional<std::string> stringByAppendingPathExtension(std::string_view path, std::string_view extension) {
    if (extension.find('/') != std::string_view::npos) return std::nullopt;
    const std::string p = tidied(path);
    if (p.empty() || p == "/") return std::nullopt;
    if (extension.empty()) return p;
    return p + "." + std::string(extension);
}

std::string stringByExpandingTildeInPath(std::string_view path) {
    const std::string p = tidied(path);
    if (p.empty() || p[0] != '~') return p;
    const auto slash = p.find('/');
    // For "~bob/x" the slash is at 4, so the name is the 3 characters from index 1 and rest is
    // "/x".
    const std::string user = p.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::string rest = slash == std::string::npos ? std::string() : p.substr(slash);
    std::string home;
    if (user.empty()) {
        home = Sandbox::current().home();
    } else {
        passwd entry{};
        passwd* found = nullptr;
        // getpwnam_r stores the strings that entry points to in this buffer, so pw_dir must be
        // copied into home before the buffer goes away.
        std::vector<char> buffer(16384);
        if (getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return p;
        home = found->pw_dir;
    }
    // Tidied again because a home ending in a slash would meet the slash that starts rest.
    return tidied(home + rest);
}

}  // namespace platform::foundation
