#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::foundation {

// Path texts as the phone's string class handles them. Every function first tidies its input:
// runs of slashes become one slash and a trailing slash is dropped (the root "/" stays "/").
// A leading dot starts a hidden file's name, not an extension (".profile" has no extension).
// Tests: tests/platform/foundation/FileManagerTest.cpp

// "/tmp/scratch.tiff" -> "scratch.tiff"; "/tmp/" -> "tmp"; "/" -> "/"; "" -> "".
std::string lastPathComponent(std::string_view path);

// "/tmp/scratch.tiff" -> "/tmp"; "/tmp/lock/" -> "/tmp"; "/tmp" -> "/"; "/" -> "/";
// "scratch.tiff" -> "".
std::string stringByDeletingLastPathComponent(std::string_view path);

// "/tmp/scratch.tiff" -> "tiff"; "a.tar.gz" -> "gz"; "/tmp/" -> ""; ".profile" -> "".
std::string pathExtension(std::string_view path);

// "/tmp/scratch.tiff" -> "/tmp/scratch"; "/tmp/" -> "/tmp"; ".profile" -> ".profile".
std::string stringByDeletingPathExtension(std::string_view path);

// Joins with exactly one slash: "/tmp" + "a.png" and "/tmp/" + "a.png" -> "/tmp/a.png";
// "" + "a.png" -> "a.png"; an empty component leaves the path (tidied).
std::string stringByAppendingPathComponent(std::string_view path, std::string_view component);

// "/tmp/scratch.old" + "tiff" -> "/tmp/scratch.old.tiff"; "/tmp/" + "tiff" -> "/tmp.tiff".
// nullopt (the phone answers nil) for an empty path, the root, or an extension holding a slash.
std::optional<std::string> stringByAppendingPathExtension(std::string_view path, std::string_view extension);

// A leading "~" or "~/" becomes the application's home (on the phone the home folder IS the
// sandbox, so "~/Documents" is the documents folder); "~name/" becomes that user's home folder
// when the user exists. Any other path, or an unknown user, is answered tidied but unexpanded.
std::string stringByExpandingTildeInPath(std::string_view path);

}  // namespace platform::foundation
