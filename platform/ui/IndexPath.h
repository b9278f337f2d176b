// platform::ui::IndexPath: stands in for the phone's index path of a list (NSIndexPath with the
// table and collection additions): a section and a row (an item, in collection views).
// A value: compared, ordered (section first, then row, as compare: does) and hashed; the phone
// holds index paths as objects, and a caller that needs "no index path" uses std::optional.
// Tests: tests/platform/ui/TableViewTest.cpp
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform::ui {

class IndexPath {
public:
    constexpr IndexPath() = default;
    constexpr IndexPath(std::int64_t section, std::int64_t row) : section_(section), row_(row) {}

    static constexpr IndexPath indexPathForRow_inSection(std::int64_t row, std::int64_t section) {
        return {section, row};
    }
    static constexpr IndexPath indexPathForItem_inSection(std::int64_t item, std::int64_t section) {
        return {section, item};
    }

    constexpr std::int64_t section() const { return section_; }
    constexpr std::int64_t row() const { return row_; }
    constexpr std::int64_t item() const { return row_; }

    // Section first, then row.
    friend constexpr auto operator<=>(const IndexPath&, const IndexPath&) = default;
    friend constexpr bool operator==(const IndexPath&, const IndexPath&) = default;

private:
    std::int64_t section_ = 0;
    std::int64_t row_ = 0;
};

// The changes of one batch update of a list (table or collection view), by the phone's rules:
// deleted sections and items name positions before the update, inserted ones positions after
// it, a move names both; deletions are applied first, then insertions, both in ascending order.
// map() answers where an item of before the update is after it (nullopt: it was deleted).
struct IndexPathChanges {
    std::set<std::int64_t> deletedSections;
    std::set<std::int64_t> insertedSections;
    std::set<IndexPath> deletedItems;
    std::set<IndexPath> insertedItems;
    std::vector<std::pair<IndexPath, IndexPath>> movedItems;

    bool empty() const;
    std::optional<std::int64_t> mapSection(std::int64_t section) const;
    std::optional<IndexPath> map(const IndexPath& indexPath) const;
    // The number of items a section after the update must hold, given the count before;
    // nullopt for an inserted section (any count).
    std::optional<std::int64_t> expectedCount(std::int64_t newSection, std::int64_t oldSectionCount,
                                              const std::vector<std::int64_t>& oldCounts) const;
};

// "{section, row}", and the GoogleTest printer.
std::string toString(const IndexPath& indexPath);
void PrintTo(const IndexPath& indexPath, std::ostream* os);

}  // namespace platform::ui

template <>
struct std::hash<platform::ui::IndexPath> {
    std::size_t operator()(const platform::ui::IndexPath& path) const noexcept {
        return std::hash<std::int64_t>()(path.section()) * 1000003u ^ std::hash<std::int64_t>()(path.row());
    }
};
