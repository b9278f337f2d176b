#include "platform/photos/Asset.h"

#include <algorithm>

#include "platform/photos/AssetCollection.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/photos/PhotoLibrary.h"

namespace platform::photos {

namespace {

std::shared_ptr<PhotoStore> sharedStore() { return PhotoLibrary::sharedPhotoLibrary()->store(); }

}  // namespace

std::shared_ptr<FetchResult<Asset>> Asset::fetchFromRecords(std::vector<AssetRecord> records,
                                                             const FetchOptions* options) {
    std::vector<std::shared_ptr<Asset>> assets;
    assets.reserve(records.size());
    for (auto& record : records) {
        auto asset = std::make_shared<Asset>(std::move(record));
        if (options && options->predicate && !options->predicate(*asset)) continue;
        assets.push_back(std::move(asset));
    }
    if (options && options->sortByCreationDateAscending) {
        bool ascending = *options->sortByCreationDateAscending;
        std::stable_sort(assets.begin(), assets.end(), [ascending](const auto& a, const auto& b) {
            return ascending ? a->creationDate() < b->creationDate() : b->creationDate() < a->creationDate();
        });
    }
    return std::make_shared<FetchResult<Asset>>(std::move(assets));
}

std::shared_ptr<FetchResult<Asset>> Asset::fetchAssetsWithOptions(const FetchOptions* options) {
    return fetchFromRecords(sharedStore()->assets(), options);
}

std::shared_ptr<FetchResult<Asset>> Asset::fetchAssetsInAssetCollection_options(const AssetCollection& collection,
                                                                                 const FetchOptions* options) {
    auto records = sharedStore()->assets();
    if (!collection.isCameraRoll()) {
        std::erase_if(records, [&](const AssetRecord& r) { return r.albumIdentifier != collection.localIdentifier(); });
    }
    return fetchFromRecords(std::move(records), options);
}

std::shared_ptr<FetchResult<Asset>> Asset::fetchAssetsWithLocalIdentifiers_options(
    const std::vector<std::string>& identifiers, const FetchOptions* options) {
    auto records = sharedStore()->assets();
    std::erase_if(records, [&](const AssetRecord& r) {
        return std::find(identifiers.begin(), identifiers.end(), r.localIdentifier) == identifiers.end();
    });
    return fetchFromRecords(std::move(records), options);
}

std::shared_ptr<FetchResult<Asset>> Asset::fetchAssetsWithALAssetURLs_options(const std::vector<foundation::URL>& urls,
                                                                               const FetchOptions* options) {
    std::vector<std::string> ids;
    for (const auto& url : urls) {
        if (auto id = AssetsLibrary::shortIdentifierFromAssetURL(url)) ids.push_back(*id);
    }
    auto records = sharedStore()->assets();
    std::erase_if(records, [&](const AssetRecord& r) {
        return std::find(ids.begin(), ids.end(), r.shortIdentifier()) == ids.end();
    });
    return fetchFromRecords(std::move(records), options);
}

}  // namespace platform::photos
