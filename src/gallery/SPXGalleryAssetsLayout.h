// SPXGalleryAssetsLayout: the thumbnail grid's class-level sizes, which the grid, its cells and the
// photo objects' synchronous thumbnails share.
// - gridSpacing: 20 on an iPad; else 4 on a screen exactly 414 points wide; else 2 (read once).
// - itemSize: the square side in points, from the main screen's width at each call: phones
//   narrower than 414 points fit 4 columns ((width - 5 x spacing) / 4), wider phones 78, iPads 100.
// - thumbnailPixelSize: the item size times the screen scale, set when a grid builds its view.
// Tests: tests/gallery/SPXGalleryModelTest.cpp
#pragma once

#include "platform/graphics/Geometry.h"

class SPXGalleryAssetsLayout {
public:
    SPXGalleryAssetsLayout() = delete;

    static float gridSpacing();
    static float itemSize();
    static float spacingForWidth(float screenWidth, bool isPad);
    static float itemSizeForWidth(float screenWidth, bool isPad);

    static platform::graphics::Size thumbnailPixelSize();
    static void setThumbnailPixelSize(platform::graphics::Size size);
};
