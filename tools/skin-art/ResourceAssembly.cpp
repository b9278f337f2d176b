/*
 * Builds a folder of absolute symbolic links from a source tree and generated trees. It first
 * works out on paper a map from relative path to link target, in which the path that is entered
 * first wins, so source entries go in before generated ones. The root on disk is then brought to
 * match: entries that differ from the map are removed, and after that the missing links are made.
 * Paths are compared as text without resolving links, so both phases depend on the targets being
 * spelled the same way in each run.
 */
#include "ResourceAssembly.h"

#include <map>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace skinart {
namespace {

// Merged even when no generated folder holds them, so the source's copy still becomes a real
// folder of single links. The generate command clears the same five names before drawing.
const std::set<std::string> kMergedBundles = {"skin.bundle", "classic.bundle", "QBNotice.bundle",
                                              "VomoGallery_CameraSkin.bundle", "VomoGallery_VOMOSkin.bundle"};

// Every regular file under folder (following links), keyed by its path relative to root.
void collectFiles(const fs::path& folder, const fs::path& root, std::map<std::string, fs::path>& into, bool keepExisting,
                  std::vector<std::string>* shadowed) {
    std::error_code ec;
    // Callers try each merged name in each generated folder, so a missing bundle simply adds
    // nothing.
    if (!fs::is_directory(folder, ec)) return;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::follow_directory_symlink, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // Relative to root rather than folder, so the key keeps the bundle's name, as in
        // "skin.bundle/a/b.png".
        const std::string relative = it->path().lexically_relative(root).generic_string();
        if (keepExisting && into.count(relative)) {
            if (shadowed) shadowed->push_back(relative);
            continue;
        }
        into[relative] = fs::absolute(it->path());
    }
}

// Removes any link among the folders between out and path, so that a folder made below never
// lands inside the tree that a link points to.
bool makeRealFolders(const fs::path& out, const fs::path& relativeFolder, std::string* error) {
    fs::path current = out;
    std::error_code ec;
    for (const auto& part : relativeFolder) {
        current /= part;
        // symlink_status looks at the entry itself; a plain status would report a link to a folder
        // as a folder and leave it in place.
        const fs::file_status status = fs::symlink_status(current, ec);
        if (fs::is_symlink(status) || (fs::exists(status) && !fs::is_directory(status))) fs::remove(current, ec);
        if (!fs::is_directory(fs::symlink_status(current, ec))) {
            fs::create_directory(current, ec);
            if (ec) {
                if (error) *error = "cannot make " + current.string() + ": " + ec.message();
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool assembleResources(const fs::path& sourceFolder, const fs::path& generatedFolder, const fs::path& outFolder,
                       AssemblyResult* result, std::string* error) {
    return assembleResources(sourceFolder, std::vector<fs::path>{generatedFolder}, outFolder, result, error);
}

bool assembleResources(const fs::path& sourceFolder, const std::vector<fs::path>& generatedFolders, const fs::path& outFolder,
                       AssemblyResult* result, std::string* error) {
    // Link targets are compared as written, so every path is made absolute and plain first.
    const fs::path source = fs::absolute(sourceFolder).lexically_normal();
    std::vector<fs::path> generatedRoots;
    for (const auto& folder : generatedFolders) generatedRoots.push_back(fs::absolute(folder).lexically_normal());
    fs::path out = fs::absolute(outFolder).lexically_normal();
    // A trailing slash leaves an empty last component; it is dropped because filename() must name
    // the root folder below.
    if (!out.has_filename()) out = out.parent_path();
    AssemblyResult local;
    // Counts and shadowed paths are added to what the caller's result already holds.
    AssemblyResult& report = result ? *result : local;
    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
        if (error) *error = "no resources folder at " + source.string();
        return false;
    }

    // The bundles generated files go into: the drawn ones, and every bundle folder at the top of a
    // generated folder.
    std::set<std::string> merged = kMergedBundles;
    for (const auto& generated : generatedRoots) {
        for (const auto& entry : fs::directory_iterator(generated, ec)) {
            // ".bundle" is 7 characters, so a folder with nothing before the suffix does not
            // count.
            const std::string name = entry.path().filename().string();
            if (entry.is_directory(ec) && name.size() > 7 && name.ends_with(".bundle")) merged.insert(name);
        }
        ec.clear();
    }

    // What the root should hold: relative path -> link target.
    std::map<std::string, fs::path> wanted;
    for (const auto& entry : fs::directory_iterator(source, ec)) {
        const std::string name = entry.path().filename().string();
        if (merged.count(name) && entry.is_directory(ec)) collectFiles(entry.path(), source, wanted, false, nullptr);
        else wanted[name] = fs::absolute(entry.path());
    }
    // Also reports a file hidden by an earlier generated folder, not just by the source.
    for (const auto& generated : generatedRoots)
        for (const auto& bundle : merged) collectFiles(generated / bundle, generated, wanted, true, &report.shadowed);
    // Images generated for the main bundle's root (the GPU pipeline's lookup images); the source
    // folder's own files come first.
    for (const auto& generated : generatedRoots) {
        for (const auto& entry : fs::directory_iterator(generated, ec)) {
            const std::string name = entry.path().filename().string();
            // Other top-level files, such as manifest.tsv, stay out of the root.
            if (!entry.is_regular_file(ec) || !name.ends_with(".png")) continue;
            if (wanted.count(name)) {
                report.shadowed.push_back(name);
                continue;
            }
            wanted[name] = fs::absolute(entry.path());
        }
        ec.clear();
    }

    fs::create_directories(out.parent_path(), ec);
    // If out is itself a link, it is replaced by a real folder before the clean-up walks it.
    if (!makeRealFolders(out.parent_path(), out.filename(), error)) return false;

    // Remove what is no longer wanted: stray files, links to other targets, folders nothing needs.
    std::set<std::string> wantedFolders;
    for (const auto& [relative, target] : wanted) {
        // "skin.bundle/a/b.png" adds "skin.bundle/a" and then "skin.bundle".
        for (fs::path folder = fs::path(relative).parent_path(); !folder.empty(); folder = folder.parent_path())
            wantedFolders.insert(folder.generic_string());
    }
    // Collected first, since deleting during the walk would disturb the iterator.
    std::vector<fs::path> stale;
    // Without the follow option the walk does not enter linked folders, so it stays out of the
    // source tree.
    for (auto it = fs::recursive_directory_iterator(out, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string relative = it->path().lexically_relative(out).generic_string();
        const bool isLink = it->is_symlink(ec);
        if (!isLink && it->is_directory(ec)) {
            if (!wantedFolders.count(relative)) {
                stale.push_back(it->path());
                // The folder goes as a whole, so its contents need no entries of their own.
                it.disable_recursion_pending();
            }
            continue;
        }
        auto found = wanted.find(relative);
        if (found == wanted.end() || !isLink || fs::read_symlink(it->path(), ec) != found->second) stale.push_back(it->path());
    }
    for (const auto& path : stale) {
        // Removing a link leaves its target alone, and a whole folder counts as one entry.
        report.removed += fs::remove_all(path, ec) > 0 ? 1 : 0;
    }

    for (const auto& [relative, target] : wanted) {
        const fs::path link = out / relative;
        // Correct links are skipped, so a repeated run with unchanged input reports none linked.
        if (fs::is_symlink(fs::symlink_status(link, ec)) && fs::read_symlink(link, ec) == target) continue;
        if (!makeRealFolders(out, fs::path(relative).parent_path(), error)) return false;
        // create_symlink fails if anything already stands at the path.
        fs::remove_all(link, ec);
        fs::create_symlink(target, link, ec);
        if (ec) {
            if (error) *error = "cannot link " + link.string() + ": " + ec.message();
            return false;
        }
        ++report.linked;
    }
    return true;
}

}  // namespace skinart
