// SPXMomentList: the camera roll as a list of moments, one section each, and the mapping between
// a flat photo index (over all moments in order) and a section/row index path. The moments'
// counts are summed once when the list is set (their lists are not changed afterwards), so a
// lookup either way is a binary search or one step, whatever the size of the library.
// Tests: tests/gallery/SPXGalleryModelTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "gallery/SPXAssetCollection.h"
#include "platform/foundation/Object.h"
#include "platform/ui/IndexPath.h"

class SPXMomentList : public platform::foundation::Object {
public:
    static constexpr std::size_t kNotFound = 0x7fffffff;
    using Moments = std::vector<std::shared_ptr<SPXAssetCollection>>;

    SPXMomentList() = default;
    explicit SPXMomentList(Moments moments) : moments_(std::move(moments)) { sumCounts(); }

    std::string className() const override { return "SPXMomentList"; }

    const Moments& moments() const { return moments_; }
    void setMoments(Moments moments) {
        moments_ = std::move(moments);
        sumCounts();
    }
    std::uint32_t totalAssetsCount() const { return totalAssetsCount_; }
    void setTotalAssetsCount(std::uint32_t count) { totalAssetsCount_ = count; }

    std::shared_ptr<SPXAssetCollection> momentAtIndex(std::size_t index) const;
    std::shared_ptr<SPXAsset> assetAtIndexPath(const std::optional<platform::ui::IndexPath>& indexPath) const;
    std::shared_ptr<SPXAsset> assetAtIndex(std::size_t index) const;
    // nullopt when the index is not below the total.
    std::optional<platform::ui::IndexPath> indexPathOfAssetAtIndex(std::size_t index) const;
    // kNotFound when the section is outside; the row is not checked against the moment's count.
    std::size_t indexOfAssetAtIndexPath(const platform::ui::IndexPath& indexPath) const;

private:
    void sumCounts();

    Moments moments_;
    // firsts_[s]: the flat index of section s's first photo; one more entry, the sum of all.
    std::vector<std::size_t> firsts_{0};
    std::uint32_t totalAssetsCount_ = 0;
};
