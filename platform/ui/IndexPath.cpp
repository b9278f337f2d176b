/*
 * Formats index paths and works out where a batch update leaves the sections and items of a list.
 * mapSection carries a section number through deletions and then insertions; map builds on it for
 * single items, and expectedCount searches with it for the old section behind a new one.
 */
#include "platform/ui/IndexPath.h"

#include <ostream>

namespace platform::ui {

std::string toString(const IndexPath& indexPath) {
    return "{" + std::to_string(indexPath.section()) + ", " + std::to_string(indexPath.row()) + "}";
}

void PrintTo(const IndexPath& indexPath, std::ostream* os) { *os << toString(indexPath); }

}  // namespace platform::ui

namespace platform::ui {

bool IndexPathChanges::empty() const {
    return deletedSections.empty() && insertedSections.empty() && deletedItems.empty() && insertedItems.empty() &&
           movedItems.empty();
}

std::optional<std::int64_t> IndexPathChanges::mapSection(std::int64_t section) const {
    if (deletedSections.count(section)) return std::nullopt;
    // Deletions are compared with the original number, insertions with the running result. With
    // section 0 deleted and 0 and 1 inserted, old section 2 becomes 1, then 2, then 3.
    std::int64_t result = section;
    for (auto deleted : deletedSections)
        if (deleted < section) --result;
    for (auto inserted : insertedSections)  // ascending: each insertion at or before shifts it on
        if (inserted <= result) ++result;
    return result;
}

std::optional<IndexPath> IndexPathChanges::map(const IndexPath& indexPath) const {
    // An explicit move decides the answer before any deletion is looked at.
    for (const auto& [from, to] : movedItems)
        if (from == indexPath) return to;
    auto section = mapSection(indexPath.section());
    if (!section || deletedItems.count(indexPath)) return std::nullopt;
    // Rows leave their section before it: deletions and moves away.
    std::int64_t row = indexPath.row();
    for (const auto& deleted : deletedItems)
        if (deleted.section() == indexPath.section() && deleted.row() < indexPath.row()) --row;
    for (const auto& move : movedItems)
        if (move.first.section() == indexPath.section() && move.first.row() < indexPath.row()) --row;
    // Then rows arrive in the new section, in ascending order: insertions and moves here.
    std::set<IndexPath> arrivals = insertedItems;
    // The set sorts the moves in among the insertions, since order matters: for row 1, arrivals 0
    // and 2 give 2, then 3, but taking 2 first would end at 2.
    for (const auto& move : movedItems) arrivals.insert(move.second);
    for (const auto& arrival : arrivals)
        if (arrival.section() == *section && arrival.row() <= row) ++row;
    return IndexPath(*section, row);
}

std::optional<std::int64_t> IndexPathChanges::expectedCount(std::int64_t newSection, std::int64_t oldSectionCount,
                                                            const std::vector<std::int64_t>& oldCounts) const {
    if (insertedSections.count(newSection)) return std::nullopt;
    // The section before the update that lands here.
    std::optional<std::int64_t> oldSection;
    for (std::int64_t s = 0; s < oldSectionCount; ++s)
        if (mapSection(s) == newSection) oldSection = s;
    // Also nullopt when no old section lands here or oldCounts is too short to cover it.
    if (!oldSection || *oldSection >= static_cast<std::int64_t>(oldCounts.size())) return std::nullopt;
    std::int64_t count = oldCounts[static_cast<std::size_t>(*oldSection)];
    for (const auto& deleted : deletedItems)
        if (deleted.section() == *oldSection) --count;
    for (const auto& inserted : insertedItems)
        if (inserted.section() == newSection) ++count;
    // A move within one section subtracts and adds one, leaving its count unchanged.
    for (const auto& [from, to] : movedItems) {
        if (from.section() == *oldSection) --count;
        if (to.section() == newSection) ++count;
    }
    return count;
}

}  // namespace platform::ui
