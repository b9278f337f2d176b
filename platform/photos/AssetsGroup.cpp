/*
 * Presents a fixed list of asset records as a group. The filter is applied anew for each count,
 * enumeration and poster image, so a changed filter takes effect with the next call.
 */
#include "platform/photos/AssetsGroup.h"

#include "platform/photos/AssetsLibraryAsset.h"

namespace platform::photos {

AssetsGroup::AssetsGroup(std::shared_ptr<PhotoStore> store, unsigned type, std::string persistentID, std::string name,
                         std::vector<AssetRecord> records)
    : store_(std::move(store)),
      type_(type),
      persistentID_(std::move(persistentID)),
      name_(std::move(name)),
      records_(std::move(records)) {}

foundation::Value AssetsGroup::valueForProperty(std::string_view property) const {
    if (property == kAssetsGroupPropertyName) return name_;
    if (property == kAssetsGroupPropertyType) return type_;
    if (property == kAssetsGroupPropertyPersistentID) return persistentID_;
    if (property == kAssetsGroupPropertyURL) {
        // Keeps the part before the first slash: ABC/L0/040 gives ABC. Without a slash the whole
        // identifier is used.
        return "assets-library://group/?id=" + persistentID_.substr(0, persistentID_.find('/'));
    }
    return {};
}

std::vector<AssetRecord> AssetsGroup::filtered() const {
    if (filter_ == AssetsFilter::AllAssets) return records_;
    MediaType wanted = filter_ == AssetsFilter::AllPhotos ? MediaType::Image : MediaType::Video;
    std::vector<AssetRecord> result;
    for (const auto& r : records_) {
        if (r.mediaType == wanted) result.push_back(r);
    }
    return result;
}

void AssetsGroup::enumerateAssetsWithOptions_usingBlock(unsigned options, const AssetBlock& block) const {
    if (!block) return;
    // Works on a filtered copy, so a block that changes the filter does not disturb the running
    // enumeration.
    auto records = filtered();
    bool stop = false;
    bool reverse = (options & kEnumerationReverse) != 0;
    for (std::size_t n = 0; n < records.size(); ++n) {
        // The index is the place in the forward order in both directions: three records in reverse
        // give 2, 1, 0.
        std::size_t index = reverse ? records.size() - 1 - n : n;
        block(std::make_shared<AssetsLibraryAsset>(store_, records[index]), index, &stop);
        if (stop) return;
    }
    block(nullptr, kNotFound, &stop);
}

std::shared_ptr<graphics::Bitmap> AssetsGroup::posterImage() const {
    auto records = filtered();
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        // An asset without a thumbnail is passed over for the one before it.
        if (auto image = AssetsLibraryAsset(store_, *it).thumbnail()) return image;
    }
    return nullptr;
}

}  // namespace platform::photos
