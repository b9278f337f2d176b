/*
 * Answers queries over the list of asset sections and keeps that list free of an emptied section
 * when an asset is removed. Lookups go by position or by URL; removal goes by pointer identity and
 * rewrites the caller's section and row. The album total is stored apart from the sections, so
 * removal adjusts both.
 */
#include "gallery/legacy/KXAssetSections.h"

#include <algorithm>

#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXAssetSection.h"

std::size_t KXAssetSections::sectionCount() const {
    if (groupingByDate_ || totalAssetsCount_ < 1) return sections_.size();
    return 1;
}

std::shared_ptr<KXAssetSection> KXAssetSections::assetSection(std::int64_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= sections_.size()) return nullptr;
    return sections_[static_cast<std::size_t>(index)];
}

void KXAssetSections::findAssetSection_assetIndex_withAssetURL(std::int64_t& section, std::int64_t& index,
                                                               const platform::foundation::URL& url) const {
    section = kNotFound;
    index = kNotFound;
    // An undated list with a positive total reports one section even while none is held, so the
    // smaller of the two counts keeps the indexing in range.
    for (std::int64_t s = static_cast<std::int64_t>(std::min(sectionCount(), sections_.size())) - 1; s >= 0; --s) {
        const auto& assets = sections_[static_cast<std::size_t>(s)]->assets();
        for (std::int64_t i = static_cast<std::int64_t>(assets.size()) - 1; i >= 0; --i) {
            auto assetURL = assets[static_cast<std::size_t>(i)]->URL();
            if (assetURL && assetURL->absoluteString() == url.absoluteString()) {
                section = s;
                index = i;
                return;
            }
        }
    }
}

void KXAssetSections::removeAsset_section_row(const std::shared_ptr<KXAsset>& asset, std::int64_t& section,
                                              std::int64_t& row) {
    auto current = assetSection(section);
    if (!current) return;
    auto& assets = current->assets();
    auto it = std::find(assets.begin(), assets.end(), asset);
    if (it == assets.end()) return;
    assets.erase(it);
    --totalAssetsCount_;
    if (assets.empty()) {
        // Taken before the erase, which changes the size. When another section follows, it slides
        // into the same index, so only the row goes back to 0.
        const bool wasLast = static_cast<std::size_t>(section) == sections_.size() - 1;
        sections_.erase(sections_.begin() + section);
        if (wasLast) {
            section = static_cast<std::int64_t>(sections_.size()) - 1;
            row = sections_.empty() ? -1 : static_cast<std::int64_t>(sections_.back()->assets().size()) - 1;
        } else {
            row = 0;
        }
        return;
    }
    // The removed asset was at the end: row 2 of three leaves two, so row 2 no longer exists and
    // the position moves to the next section's start, or back to row 1 in the last section.
    if (row == static_cast<std::int64_t>(assets.size())) {
        if (static_cast<std::size_t>(section) == sections_.size() - 1) {
            row = static_cast<std::int64_t>(assets.size()) - 1;
        } else {
            ++section;
            row = 0;
        }
    }
}
