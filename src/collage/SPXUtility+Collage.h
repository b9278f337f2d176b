// SPXUtility (collage files): the collage background photos. The last grid and free background
// photos are kept in Documents/CollageBackground ("CollageGridBG.dat", "CollageFreeBG.dat") and
// outlive the collage; numbered copies of free backgrounds (Documents/collageTemp/
// "collageTempImage<n>.dat") back the free menu's undo and go to Caches/tempTrash when the
// collage screen closes. Images are JPEG at quality 1.0, written atomically: a failed write
// leaves the previous file as it was. Reading a missing or unreadable file answers nil.
// Tests: tests/collage/SPXCollageBackgroundFilesTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/Image.h"

namespace SPXUtility {

using ImagePtr = std::shared_ptr<platform::graphics::Image>;

// Writes the free or grid background file; nothing is written without an image.
void createCollageBackgroundImage_isFreeType(const ImagePtr& image, bool isFree);
ImagePtr getCollageBackgroundImageForFreeType(bool isFree);
// Documents/collageTemp/collageTempImage<number>.dat
std::string collageBackgroundImageFullPath(std::uint32_t number);
void createCollageBackgroundImage_index(const ImagePtr& image, std::uint32_t number);
ImagePtr getCollageBackgroundTempImageWithIndex(std::uint32_t number);
// Moves Documents/collageTemp to Caches/tempTrash/collageTrash<seconds> (a name no earlier move
// took gets "-1", "-2", ...); nothing to do without the folder.
void moveTempCollageBackgroundImageToTrash();

}  // namespace SPXUtility
