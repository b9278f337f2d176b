// platform::photos::AssetRepresentation: stands in for the older assets library's asset
// representation (ALAssetRepresentation): the file of an asset.
// Reproduced: the type identifier, file name, byte size and bytes read at an offset (from the
//   file on each call; a file gone or shortened since gives fewer bytes and an error); the
//   dimensions and orientation of the bitmap as stored; scale 1; the metadata (the file's
//   properties, see graphics::ImageMetadata, plus "AdjustmentXMP": the text of a sidecar file
//   "<file name>.xmp" beside it, where saved adjustments of other editors live); the full
//   resolution bitmap (as stored, orientation not applied) and the full-screen bitmap (upright,
//   fitted into the device's screen in pixels).
// Tests: tests/platform/photos/AssetsLibraryTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoStore.h"

namespace platform::photos {

inline constexpr const char* kAdjustmentXMPKey = "AdjustmentXMP";

class AssetRepresentation : public foundation::Object {
public:
    AssetRepresentation(std::filesystem::path file, AssetRecord record, foundation::URL url);

    const std::string& UTI() const { return record_.uti; }
    std::string filename() const { return file_.filename().string(); }
    long long size() const { return static_cast<long long>(record_.fileSize); }
    // Copies up to length bytes from offset into buffer; answers how many. Reading past the end
    // answers 0 without an error; a file that cannot be read answers 0 with one.
    std::size_t getBytes_fromOffset_length_error(std::uint8_t* buffer, long long offset, std::size_t length,
                                                 foundation::Error* error) const;
    graphics::Size dimensions() const;
    float scale() const { return 1; }
    graphics::ImageOrientation orientation() const;
    foundation::Dictionary metadata() const;
    std::shared_ptr<graphics::Bitmap> fullResolutionImage() const;
    std::shared_ptr<graphics::Bitmap> fullScreenImage() const;
    const foundation::URL& url() const { return url_; }

private:
    std::filesystem::path file_;
    AssetRecord record_;
    foundation::URL url_;
};

}  // namespace platform::photos
