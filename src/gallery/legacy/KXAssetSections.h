// KXAssetSections: the sectioned content of one album as the thumbnail and photo screens read
// it: the sections oldest day first, whether they are day sections, and the album's total
// (larger than the number held when only the newest were loaded). An undated list reads as one
// section. Main thread.
// Tests: tests/gallery/legacy/KXRecordsTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"

class KXAsset;
class KXAssetSection;

class KXAssetSections : public platform::foundation::Object {
public:
    static constexpr std::int64_t kNotFound = 0x7fffffff;

    std::string className() const override { return "KXAssetSections"; }

    std::size_t sectionCount() const;
    std::shared_ptr<KXAssetSection> assetSection(std::int64_t index) const;
    // The last asset (searching from the end) whose URL equals url; both outputs kNotFound when
    // none.
    void findAssetSection_assetIndex_withAssetURL(std::int64_t& section, std::int64_t& index,
                                                  const platform::foundation::URL& url) const;
    // Removes the asset at (section, row) and leaves there the position of the asset to show
    // next; (-1, -1) when the album is now empty.
    void removeAsset_section_row(const std::shared_ptr<KXAsset>& asset, std::int64_t& section, std::int64_t& row);

    bool groupingByDate() const { return groupingByDate_; }
    void setGroupingByDate(bool flag) { groupingByDate_ = flag; }
    std::int32_t totalAssetsCount() const { return totalAssetsCount_; }
    void setTotalAssetsCount(std::int32_t count) { totalAssetsCount_ = count; }
    std::vector<std::shared_ptr<KXAssetSection>>& assetSectionArray() { return sections_; }
    const std::vector<std::shared_ptr<KXAssetSection>>& assetSectionArray() const { return sections_; }

private:
    bool groupingByDate_ = false;
    std::int32_t totalAssetsCount_ = 0;
    std::vector<std::shared_ptr<KXAssetSection>> sections_;
};
