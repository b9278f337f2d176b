// SPXImageMetadataHelper: builds the image-property dictionary written into every JPEG the
// application saves to the photo library: the top-level "Orientation" and the "{Exif}", "{TIFF}"
// and "{GPS}" dictionaries, in the keys of the platform's image-file framework
// (platform::graphics::ImageMetadata). The photo writer (SPXAssetWriter) merges it into the file.
//
// It keeps the metadata of the source photo being edited (the "original-image metadata"), set by
// whoever prepares the edit and dropped when a new edit starts. The EXIF dates it writes are the
// current time in the device's time zone, as "yyyy:MM:dd HH:mm:ss", with its milliseconds in the
// EXIF sub-second texts beside the original and digitised dates. The TIFF dictionary names the
// maker "Apple", the device's model and the software "velmo <short version>". The place comes
// from the settings store: the current location while shot-location saving is on, and for an
// edited photo the source photo's place while the edited-photo location setting is 1.
//
// Thread-safe: the kept metadata is guarded, since the router fills it from a library callback
// while the editor may already read it on its save queue.
// Left out: the location-manager delegate, which the phone's class declares but never answers.
// Tests: tests/foundation/SPXImageMetadataHelperTest.cpp
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

namespace platform::foundation {
class DateFormatter;
}
namespace platform::graphics {
class Image;
}
namespace platform::capture {
class SampleBuffer;
}

// The kind of photo a metadata dictionary is made for.
enum SPXImageMetadataType : long {
    SPXImageMetadataTypeCapture = 0,  // a photo the camera took
    SPXImageMetadataTypeEdited = 1,   // a photo the editor saves
};

class SPXImageMetadataHelper : public platform::foundation::Object {
public:
    using Dictionary = platform::foundation::Dictionary;

    SPXImageMetadataHelper();
    ~SPXImageMetadataHelper() override;

    // Forgets the kept metadata; nothing happens when none is kept.
    void initializeImageMetadata();
    // Keeps a copy of the dictionary as the original-image metadata; nullopt forgets it.
    void extractImageMetadataFromMetadata(const std::optional<Dictionary>& metadata);
    // The kept metadata (nullopt when none is kept).
    std::optional<Dictionary> originalImageMetadata() const;

    // The kept metadata restamped for saving (extractImageMetadataFromDictionary of it; of an
    // empty dictionary when none is kept).
    Dictionary imageMetaDataFromOriginalImageMetaData() const;
    // A capture's metadata restamped for saving: EXIF original and digitised dates now, the
    // current place when shot-location saving is on and a place is known, a new TIFF dictionary.
    Dictionary extractImageMetadataFromDictionary(const Dictionary& metadata) const;
    // The sample buffer's attachments marked to propagate, restamped the same way (a missing
    // buffer counts as one without attachments).
    Dictionary extractImageMetadataFromSampleBuffer(
        const std::shared_ptr<const platform::capture::SampleBuffer>& sampleBuffer) const;
    // The image orientation 0-7 as its EXIF number (1, 3, 8, 6, 2, 4, 5, 7); 1 for other values.
    unsigned long metaDataOrientationWithImageOrientation(long orientation) const;
    // The metadata for saving the image as a photo of the given type; nullopt for no image.
    std::optional<Dictionary> createNewImageMetadataWithImage_imageType(
        const std::shared_ptr<const platform::graphics::Image>& image, long imageType) const;

private:
    // The current time as an EXIF date text and the sub-second text of the same instant.
    struct Now {
        std::string text;
        std::string subsec;
    };
    Now now() const;
    Dictionary deviceTIFF(Dictionary tiff) const;

    mutable std::mutex mutex_;
    std::optional<Dictionary> mOriginalImageMetadata;
    std::unique_ptr<platform::foundation::DateFormatter> mDateFormatter;
};
