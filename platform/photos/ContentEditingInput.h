// platform::photos::ContentEditingInput: stands in for the newer photo framework's
// content-editing input (PHContentEditingInput): where an asset's full-size image is and what it
// is. The full-size file is the library's own file (read it, never write it).
// Tests: tests/platform/photos/ImageManagerTest.cpp
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/URL.h"
#include "platform/photos/PhotoStore.h"

namespace platform::photos {

class ContentEditingInput {
public:
    explicit ContentEditingInput(const AssetRecord& record, foundation::URL fullSizeImageURL)
        : mediaType_(record.mediaType),
          uniformTypeIdentifier_(record.uti),
          orientation_(record.exifOrientation),
          creationDate_(record.creationDate),
          location_(record.location),
          fullSizeImageURL_(std::move(fullSizeImageURL)) {}

    MediaType mediaType() const { return mediaType_; }
    const std::string& uniformTypeIdentifier() const { return uniformTypeIdentifier_; }
    // The file's EXIF orientation, 1 to 8.
    int fullSizeImageOrientation() const { return orientation_; }
    foundation::Date creationDate() const { return creationDate_; }
    std::optional<Location> location() const { return location_; }
    const foundation::URL& fullSizeImageURL() const { return fullSizeImageURL_; }

private:
    MediaType mediaType_;
    std::string uniformTypeIdentifier_;
    int orientation_;
    foundation::Date creationDate_;
    std::optional<Location> location_;
    foundation::URL fullSizeImageURL_;
};

}  // namespace platform::photos
