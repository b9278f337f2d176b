#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace skinart {

struct AssemblyResult {
    int linked = 0;                       // links made or replaced
    int removed = 0;                      // stale entries taken away
    std::vector<std::string> shadowed;    // generated files hidden by a source file of the same path
};

// Builds the resources root at out from the source resources folder and the generated art:
// - every top-level entry of source is linked as a whole, except the bundles that generated art
//   goes into ("skin.bundle", "classic.bundle", and any "*.bundle" folder at the top of a
//   generated folder), which become real folders whose files link one by one to the source's
//   files and to the generated files (an earlier generated folder wins over a later one);
// - a source file wins over a generated file of the same path (hand-made artwork replaces a
//   drawn one without editing the table);
// - links, files and folders under out that neither side provides any more are removed, so a
//   deleted table row or source file disappears from the root.
// Links are absolute. Nothing outside out is ever written or removed. Safe to run again; an
// up-to-date root is left untouched. Answers false with the reason when something cannot be made.
bool assembleResources(const std::filesystem::path& source, const std::vector<std::filesystem::path>& generated,
                       const std::filesystem::path& out, AssemblyResult* result, std::string* error);
bool assembleResources(const std::filesystem::path& source, const std::filesystem::path& generated,
                       const std::filesystem::path& out, AssemblyResult* result, std::string* error);

}  // namespace skinart
