/*
 * Writes a photo through the album manager's shared assets library and reports the outcome from
 * the library's callback. The completion is first wrapped by holdingPendingPhoto and then moved
 * into that callback, where the delegate is told before the completion runs.
 */
#include "foundation/SPXALAssetWriter.h"

#include "foundation/SPXAlbumManager.h"
#include "platform/photos/AssetsLibrary.h"

void SPXALAssetWriter::savePhotoData_metaData_photoKey_completion(const Data& photoData,
                                                                  const std::optional<Dictionary>& metaData,
                                                                  const std::optional<std::string>&,
                                                                  Completion completion) {
    completion = holdingPendingPhoto(std::move(completion));
    auto library = SPXAlbumManager::getSharedInstance()->assetsLibrary();
    // The callback's own reference to the writer is weak, and the completion is called whether or
    // not the writer still exists.
    std::weak_ptr<platform::foundation::Object> weakSelf = weak_from_this();
    library->writeImageDataToSavedPhotosAlbum_metadata_completionBlock(
        photoData, metaData,
        [weakSelf, completion = std::move(completion)](const std::optional<platform::foundation::URL>& assetURL,
                                                       const std::optional<Error>& error) {
            std::optional<std::string> identifier;
            if (assetURL) identifier = assetURL->absoluteString();
            tellDelegate(weakSelf, identifier);
            if (completion) completion(identifier, error);
        });
}
