#include "gallery/SPXMomentList.h"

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

std::optional<platform::ui::IndexPath> SPXMomentList::indexPathOfAssetAtIndex(std::size_t index) const {
    std::size_t offset = 0;
    for (std::size_t section = 0; section < moments_.size(); ++section) {
        const std::size_t count = moments_[section] ? moments_[section]->assetsCount() : 0;
        if (index < offset + count)
            return platform::ui::IndexPath(static_cast<std::int64_t>(section), static_cast<std::int64_t>(index - offset));
        offset += count;
    }
    return std::nullopt;
}

std::size_t SPXMomentList::indexOfAssetAtIndexPath(const platform::ui::IndexPath& indexPath) const {
    if (indexPath.section() < 0 || static_cast<std::size_t>(indexPath.section()) >= moments_.size()) return kNotFound;
    std::size_t index = 0;
    for (std::int64_t section = 0; section < indexPath.section(); ++section)
        index += moments_[static_cast<std::size_t>(section)] ? moments_[static_cast<std::size_t>(section)]->assetsCount() : 0;
    return index + static_cast<std::size_t>(indexPath.row());
}
