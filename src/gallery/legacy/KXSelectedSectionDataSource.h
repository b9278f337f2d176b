// KXSelectedSectionDataSource: the older picker's viewer data source of the items picked so far:
// one section holding the same asset objects in a list of its own, named "Selected Photos" or
// "Selected Videos" by what the picker picks.
// Main thread.
// Tests: tests/gallery/legacy/KXScreensTest.cpp
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gallery/legacy/KXAssetSection.h"
#include "gallery/legacy/KXPhotoViewDataSource.h"

class KXSelectedSectionDataSource : public KXPhotoViewDataSource {
public:
    KXSelectedSectionDataSource(bool isImageSelection, const std::vector<std::shared_ptr<KXAsset>>& selectedAssets,
                                const std::string& bundleName);

    std::int64_t numberOfAssetSections() override { return 1; }
    std::int64_t numberOfAssetsAtSection(std::int64_t) override { return numberOfAssets(); }
    std::shared_ptr<KXAsset> assetWithSection_row(std::int64_t section, std::int64_t row) override;
    std::int64_t numberOfAssets() override { return static_cast<std::int64_t>(selectedSection_->assets().size()); }

    const std::shared_ptr<KXAssetSection>& selectedSection() const { return selectedSection_; }
    void setSelectedSection(std::shared_ptr<KXAssetSection> section) { selectedSection_ = std::move(section); }

private:
    std::shared_ptr<KXAssetSection> selectedSection_;
};
