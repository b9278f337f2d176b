/*
 * Encodes the picture, then hands the bytes to an assets library made for this one call. A failed
 * encoding and the library's answer both leave through the same finish block.
 */
#include "platform/photos/SavedPhotosAlbum.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/graphics/Image.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/photos/PhotoStore.h"

namespace platform::photos {

void imageWriteToSavedPhotosAlbum(const std::shared_ptr<graphics::Image>& image, SavedPhotosCompletion completion,
                                  std::shared_ptr<PhotoStore> store) {
    // The completion is queued even when encoding fails at once. An empty one is dropped before
    // anything is queued.
    auto finish = [completion](std::optional<foundation::Error> error) {
        if (!completion) return;
        dispatch::DispatchQueue::main()->async([completion, error] { completion(error); });
    };
    auto jpeg = image ? graphics::imageJPEGRepresentation(*image, 1.0f) : std::nullopt;
    if (!jpeg) {
        foundation::Dictionary info{{"NSLocalizedDescription", "The picture cannot be saved."}};
        finish(foundation::Error(kAssetsLibraryErrorDomain, kAssetsLibraryWriteInvalidDataError, std::move(info)));
        return;
    }
    auto library = store ? std::make_shared<AssetsLibrary>(std::move(store)) : std::make_shared<AssetsLibrary>();
    // The block holds the library because this function's own reference ends on return, and the
    // answer may come later.
    library->writeImageDataToSavedPhotosAlbum_metadata_completionBlock(
        std::move(*jpeg), std::nullopt,
        [library, finish](const std::optional<foundation::URL>&, const std::optional<foundation::Error>& error) {
            finish(error);
        });
}

}  // namespace platform::photos
