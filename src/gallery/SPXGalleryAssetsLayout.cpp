/*
 * Derives grid spacing and cell size from screen width and device kind, and keeps one shared
 * thumbnail pixel size behind a mutex.
 */
#include "gallery/SPXGalleryAssetsLayout.h"

#include <mutex>

#include "platform/ui/Screen.h"

namespace {

bool isPad() { return platform::ui::Screen::userInterfaceIdiom() == platform::ui::UserInterfaceIdiom::Pad; }
float screenWidth() { return platform::ui::Screen::mainScreen()->bounds().size.width; }

std::mutex sizeMutex;
platform::graphics::Size pixelSize{0, 0};

}  // namespace

float SPXGalleryAssetsLayout::spacingForWidth(float width, bool pad) {
    if (pad) return 20;
    return width == 414.0f ? 4 : 2;
}

// Below 414 points, four cells and five gaps fill the width: 375 gives (375 - 10) / 4 = 91.25. At
// 414, five cells of 78 and six gaps of 4 fit exactly.
float SPXGalleryAssetsLayout::itemSizeForWidth(float width, bool pad) {
    if (pad) return 100;
    if (width < 414.0f) return (width - 5 * spacingForWidth(width, pad)) / 4;
    return 78;
}

float SPXGalleryAssetsLayout::gridSpacing() {
    // Computed once, on the first call, then kept.
    static const float spacing = spacingForWidth(screenWidth(), isPad());
    return spacing;
}

float SPXGalleryAssetsLayout::itemSize() { return itemSizeForWidth(screenWidth(), isPad()); }

platform::graphics::Size SPXGalleryAssetsLayout::thumbnailPixelSize() {
    std::lock_guard lock(sizeMutex);
    return pixelSize;
}

void SPXGalleryAssetsLayout::setThumbnailPixelSize(platform::graphics::Size size) {
    std::lock_guard lock(sizeMutex);
    pixelSize = size;
}
