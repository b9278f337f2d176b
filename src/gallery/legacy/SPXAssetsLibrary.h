// SPXAssetsLibrary: the application's library of the older picker for collage picking: the
// photos the collage already holds are part of the selection (they take part of the maximum but
// are not counted as new picks), and the hand-over sends the selected KXAsset records
// themselves, the earlier photos first. Made through the class registry by the name
// "SPXAssetsLibrary" that the collage configurations put in place of "KXAssetsLibrary".
// The collage keeps its photos without the album they were picked from, so a record of one of
// them is the same pick as any record of that photo, whatever album shows it: the picker ticks
// it, a tick adds no second copy, and an untick takes it out of the collage's photos (and of
// their count).
// Main thread.
// Tests: tests/gallery/legacy/KXAssetsLibraryTest.cpp
#pragma once

#include <cstdint>
#include <memory>

#include "gallery/legacy/KXAssetsLibrary.h"

class SPXAssetsLibrary : public KXAssetsLibrary {
public:
    using KXAssetsLibrary::KXAssetsLibrary;
    std::string className() const override { return "SPXAssetsLibrary"; }
    static void registerClass();

    std::uint32_t getCountOfSelectedAssets() const override;
    bool toggleAssetSelection(const std::shared_ptr<KXAsset>& asset) override;
    bool didFinishPicking(KXImagePickerController* picker) override;

    bool isEndViewDisableSelect() const { return isEndViewDisableSelect_; }
    void setIsEndViewDisableSelect(bool flag) { isEndViewDisableSelect_ = flag; }
    std::int32_t layoutCount() const { return layoutCount_; }
    void setLayoutCount(std::int32_t count) { layoutCount_ = count; }
    std::int32_t prevSelectedAssetsCount() const { return prevSelectedAssetsCount_; }
    void setPrevSelectedAssetsCount(std::int32_t count) { prevSelectedAssetsCount_ = count; }
    Assets& prevSelectedAssets() { return prevSelectedAssets_; }
    void setPrevSelectedAssets(Assets assets) { prevSelectedAssets_ = std::move(assets); }

protected:
    bool isSamePick(const KXAsset& a, const KXAsset& b) const override;

private:
    bool isPrevious(const KXAsset& asset) const;

    bool isEndViewDisableSelect_ = false;
    std::int32_t layoutCount_ = 0;
    std::int32_t prevSelectedAssetsCount_ = 0;
    Assets prevSelectedAssets_;
};
