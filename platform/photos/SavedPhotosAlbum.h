// platform::photos::imageWriteToSavedPhotosAlbum: stands in for the phone's
// UIImageWriteToSavedPhotosAlbum, saving a picture to the saved-photos album with a completion.
// Reproduced: the picture is encoded as JPEG (quality 1.0, orientation kept) and added to the
//   photo store as a new asset of the saved-photos album through the assets library (so access
//   is checked the same way); the completion runs once on the main queue with the error, or with
//   nothing on success. A nil or undrawable picture fails with the assets library's
//   invalid-data error. The phone's target, selector and context are a block here.
// Any thread. Tests: tests/platform/photos/SavedPhotosAlbumTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/Error.h"

namespace platform::graphics {
class Image;
}

namespace platform::photos {

class PhotoStore;

using SavedPhotosCompletion = std::function<void(const std::optional<foundation::Error>& error)>;

// Into the shared photo store, or the given one.
void imageWriteToSavedPhotosAlbum(const std::shared_ptr<graphics::Image>& image, SavedPhotosCompletion completion,
                                  std::shared_ptr<PhotoStore> store = nullptr);

}  // namespace platform::photos
