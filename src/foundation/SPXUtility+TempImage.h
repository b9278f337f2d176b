#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Image.h"

// SPXUtility (temporary images): the image files the editor and the beauty screens hand each
// other through the Caches folder, and the home screen's background images in Documents.
// Every image is written as JPEG at quality 1.0 (its orientation kept as the EXIF
// orientation), atomically: a reader sees the old file or the new one, never a part. The
// paths are SPXUtility's (sourceImageFullPath, editSourceImageFullPath,
// beautySourceImageFullPath, homeBackground...FullPath).
// A write that fails (nil image, full disk) is logged once and leaves no file behind, not even
// an older image under the same name, so a stale image is never read back in its place.
// The operations keep no state and may be called from any thread.
// Tests: tests/foundation/SPXUtilityTempImageTest.cpp
namespace SPXUtility {

using ImagePtr = std::shared_ptr<platform::graphics::Image>;

// Writes Caches/saveSourceImage/saveSourceImage.dat, replacing the last one; answers its path.
std::string createSourceImage(const ImagePtr& image);
// Writes a new time-stamped Caches/editSourceImage/editSourceImage<n>.dat; answers its path.
std::string createEditSourceImage(const ImagePtr& image);
// Writes Caches/beautyTemp/beautyTempImage<index>.dat, replacing an earlier one.
void createBeautySourceImage_index(const ImagePtr& image, long index);
// The beauty image of the index, or nil when there is none.
ImagePtr getBeautyTempImageWithIndex(long index);
// Moves Caches/beautyTemp into Caches/tempTrash under a name no other move has taken
// ("beautyTrash<seconds>", then "beautyTrash<seconds>-1", ...), for start-up to delete. When
// the move cannot be made the folder is deleted instead. Nothing to do without the folder.
void moveTempBeautyImageToTrash();

// Each first removes the file's folder with everything in it, then, for an image, writes it
// again into a new folder; without an image the file is simply gone.
void createHomeBackgroundImage(const ImagePtr& image);
void createHomeBackgroundFilteredImage(const ImagePtr& image);
void createHomeBackgroundThumbnailImage(const ImagePtr& image);

}  // namespace SPXUtility
