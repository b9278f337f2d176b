/*
 * Collects the photo library changes asked for on one thread: a thread-local pointer names the
 * PendingChanges list that creation and deletion requests are added to. setCurrentPendingChanges
 * must have set it before a request is made; otherwise the request is logged and dropped. Requests
 * are queued here in call order, and no image file is opened.
 */
#include "platform/photos/AssetChangeRequest.h"

#include "platform/foundation/Log.h"
#include "platform/photos/Asset.h"
#include "platform/photos/PhotoStore.h"

namespace platform::photos {

namespace {
// Not owned, so the PendingChanges must outlive its time here. A request made on another thread
// finds that thread's own pointer.
thread_local PendingChanges* tCurrentChanges = nullptr;
}

PendingChanges* currentPendingChanges() { return tCurrentChanges; }

void setCurrentPendingChanges(PendingChanges* changes) { tCurrentChanges = changes; }

std::shared_ptr<AssetChangeRequest> AssetChangeRequest::creationRequestForAssetFromImageAtFileURL(
    const foundation::URL& fileURL) {
    return makeCreation(fileURL, std::nullopt);
}

std::shared_ptr<AssetChangeRequest> AssetChangeRequest::creationRequestForAssetFromKeptFile(const foundation::URL& fileURL,
                                                                                           CheckedFile checked) {
    return makeCreation(fileURL, checked);
}

std::shared_ptr<AssetChangeRequest> AssetChangeRequest::makeCreation(const foundation::URL& fileURL,
                                                                     std::optional<CheckedFile> checked) {
    PendingChanges* changes = currentPendingChanges();
    if (!changes) {
        foundation::log("Photo library: an asset creation request was made outside a change block");
        return nullptr;
    }
    // The identifier is chosen now, so the caller can note it before the asset exists.
    auto placeholder = std::make_shared<ObjectPlaceholder>(PhotoStore::newLocalIdentifier());
    auto request = std::make_shared<AssetChangeRequest>(fileURL, std::move(placeholder));
    request->checked_ = checked;
    changes->creations.push_back(request);
    return request;
}

}  // namespace platform::photos

namespace platform::photos {

void AssetChangeRequest::deleteAssets(const std::vector<std::shared_ptr<Asset>>& assets) {
    PendingChanges* changes = currentPendingChanges();
    if (!changes) {
        foundation::log("Photo library: an asset deletion request was made outside a change block");
        return;
    }
    for (const auto& asset : assets) {
        // Null entries are skipped; repeated assets are queued repeatedly.
        if (asset) changes->deletions.push_back(asset->localIdentifier());
    }
}

}  // namespace platform::photos
