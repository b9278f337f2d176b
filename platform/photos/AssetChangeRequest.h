// platform::photos::AssetChangeRequest: stands in for the newer photo framework's asset change
// request (PHAssetChangeRequest) and the placeholder of an object it creates.
// Reproduced: a creation request for an image file, made inside a change block of
//   PhotoLibrary; its placeholder's local identifier is the identifier the asset will have once
//   the change is committed. The file is read when the change is committed, not before.
//   A kept file's request (creationRequestForAssetFromKeptFile) names the file the caller
//   checked, by device and inode: at the commit the name is opened without following a link or
//   blocking and read through that descriptor only when it is that very file (a regular file
//   with one name); anything else there fails the change as a missing file would. It is added
//   once: when the library already holds a photo under the file's name with the same bytes (an
//   earlier process was ended after the library took it and before the caller removed its
//   file), that photo stands for it and nothing is added.
//   deleteAssets, inside a change block, asks for assets to be deleted when the change is
//   committed (after the user's confirmation, see PhotoLibrary.h).
// Outside a change block the phone raises an exception; here the call logs one line and
//   answers nullptr.
// Tests: tests/platform/photos/PhotoLibraryTest.cpp
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"

namespace platform::photos {

class Asset;

class ObjectPlaceholder {
public:
    explicit ObjectPlaceholder(std::string localIdentifier) : localIdentifier_(std::move(localIdentifier)) {}
    const std::string& localIdentifier() const { return localIdentifier_; }
    // A kept file the library held already stands for the created asset: the placeholder names
    // that photo, so what the caller asks for after the change is the photo in the library. Set
    // on the library's queue before the change's completion runs.
    void standFor(std::string localIdentifier) { localIdentifier_ = std::move(localIdentifier); }

private:
    std::string localIdentifier_;
};

class AssetChangeRequest {
public:
    static std::shared_ptr<AssetChangeRequest> creationRequestForAssetFromImageAtFileURL(const foundation::URL& fileURL);
    // The file the caller checked, as it was then.
    struct CheckedFile {
        dev_t device = 0;
        ino_t inode = 0;
    };
    static std::shared_ptr<AssetChangeRequest> creationRequestForAssetFromKeptFile(const foundation::URL& fileURL,
                                                                                  CheckedFile checked);
    // Outside a change block: logs one line and does nothing.
    static void deleteAssets(const std::vector<std::shared_ptr<Asset>>& assets);

    std::shared_ptr<ObjectPlaceholder> placeholderForCreatedAsset() const { return placeholder_; }
    const foundation::URL& fileURL() const { return fileURL_; }
    // Set for a kept file's request: the file the name must still hold when it is read.
    const std::optional<CheckedFile>& checkedFile() const { return checked_; }

    AssetChangeRequest(foundation::URL fileURL, std::shared_ptr<ObjectPlaceholder> placeholder)
        : fileURL_(std::move(fileURL)), placeholder_(std::move(placeholder)) {}

private:
    static std::shared_ptr<AssetChangeRequest> makeCreation(const foundation::URL& fileURL,
                                                            std::optional<CheckedFile> checked);

    foundation::URL fileURL_;
    std::shared_ptr<ObjectPlaceholder> placeholder_;
    std::optional<CheckedFile> checked_;
};

// The change block running on this thread collects its requests here (used by PhotoLibrary).
struct PendingChanges {
    std::vector<std::shared_ptr<AssetChangeRequest>> creations;
    std::vector<std::string> deletions;  // local identifiers
};
PendingChanges* currentPendingChanges();
void setCurrentPendingChanges(PendingChanges* changes);

}  // namespace platform::photos
