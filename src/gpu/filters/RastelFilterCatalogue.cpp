/*
 * Keeps one process-wide table of filter classes, filled with the built-in ones on first use and
 * extended by registerFilter(). Every access takes the same mutex, and the other two public
 * methods call entryNamed() first to make sure the table is filled.
 */
#include "gpu/filters/RastelFilterCatalogue.h"

#include <mutex>

namespace {

struct Catalogue {
    std::mutex mutex;
    std::map<std::string, RastelCatalogueEntry> entries;
    bool filled = false;
};

// A function-local static is built on first call, so the table is usable even from the
// initialisers of other static objects.
Catalogue& catalogue() {
    static Catalogue instance;
    return instance;
}

}  // namespace

// The returned pointer survives later registrations, because std::map does not move its nodes and
// nothing here erases one. Replacing a class assigns into the same node, so a held pointer then
// shows the new entry.
const RastelCatalogueEntry* RastelFilterCatalogue::entryNamed(const std::string& className) {
    auto& shared = catalogue();
    std::lock_guard lock(shared.mutex);
    // The flag is set after the fill, so a fill that throws is tried again on the next call.
    if (!shared.filled) {
        registerBuiltInFilters(shared.entries);
        shared.filled = true;
    }
    auto found = shared.entries.find(className);
    return found == shared.entries.end() ? nullptr : &found->second;
}

std::vector<std::string> RastelFilterCatalogue::classNames() {
    // Called for its filling, with the result dropped. It must come before the lock below, as
    // entryNamed() takes the same non-recursive mutex.
    entryNamed("");
    auto& shared = catalogue();
    std::lock_guard lock(shared.mutex);
    std::vector<std::string> names;
    // std::map iterates in key order, so names come out sorted by character code, capitals before
    // small letters: RastelFASTCornerDetectionFilter precedes RastelFalseColorFilter.
    for (const auto& [name, entry] : shared.entries) names.push_back(name);
    return names;
}

void RastelFilterCatalogue::registerFilter(const std::string& className, RastelCatalogueEntry entry) {
    // Filling first lets a caller replace a built-in class; otherwise the later fill would
    // overwrite the caller's entry.
    entryNamed("");
    auto& shared = catalogue();
    std::lock_guard lock(shared.mutex);
    shared.entries[className] = std::move(entry);
}
