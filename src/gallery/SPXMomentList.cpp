/*
 * Turns a flat photo index into a section and row, and back, through running totals of the
 * moments' counts. sumCounts fills firsts_, indexPathOfAssetAtIndex searches it, and assetAtIndex
 * chains that search with assetAtIndexPath, so an index past the end comes out as null.
 */
#include "gallery/SPXMomentList.h"

#include <algorithm>

std::shared_ptr<SPXAssetCollection> SPXMomentList::momentAtIndex(std::size_t index) const {
    return index < moments_.size() ? moments_[index] : nullptr;
}

std::shared_ptr<SPXAsset> SPXMomentList::assetAtIndexPath(const std::optional<platform::ui::IndexPath>& indexPath) const {
    if (!indexPath || indexPath->section() < 0) return nullptr;
    auto moment = momentAtIndex(static_cast<std::size_t>(indexPath->section()));
    return moment ? moment->assetAtIndex(indexPath->row()) : nullptr;
}

std::shared_ptr<SPXAsset> SPXMomentList::assetAtIndex(std::size_t index) const {
    return assetAtIndexPath(indexPathOfAssetAtIndex(index));
}

// The leading 0 keeps firsts_.back() valid for an empty list. A null moment counts as 0 photos but
// keeps its section number. Counts 3, 0, 2 give 0, 3, 3, 5.
void SPXMomentList::sumCounts() {
    firsts_.assign(1, 0);
    firsts_.reserve(moments_.size() + 1);
    for (const auto& moment : moments_) firsts_.push_back(firsts_.back() + (moment ? moment->assetsCount() : 0));
}

std::optional<platform::ui::IndexPath> SPXMomentList::indexPathOfAssetAtIndex(std::size_t index) const {
    if (index >= firsts_.back()) return std::nullopt;
    // The last section starting at or before the index; empty sections start where the next one
    // does, and the search passes over them.
    const auto after = std::upper_bound(firsts_.begin(), firsts_.end(), index);
    // With firsts_ 0, 3, 3, 5, index 3 finds the entry 5 at position 3, so section 2, row 0.
    const auto section = static_cast<std::size_t>(after - firsts_.begin()) - 1;
    return platform::ui::IndexPath(static_cast<std::int64_t>(section), static_cast<std::int64_t>(index - firsts_[section]));
}

std::size_t SPXMomentList::indexOfAssetAtIndexPath(const platform::ui::IndexPath& indexPath) const {
    if (indexPath.section() < 0 || static_cast<std::size_t>(indexPath.section()) >= moments_.size()) return kNotFound;
    return firsts_[static_cast<std::size_t>(indexPath.section())] + static_cast<std::size_t>(indexPath.row());
}
