// platform::graphics::NamedImageCache: the budget of the named-image cache behind
// Image::imageNamed. The same name answers the same image while anyone holds it; of the images
// nobody holds, the most recently asked are kept while their bitmaps fit a byte budget (least
// recent dropped first), so the cache does not grow with every picture ever named. A picture
// larger than the whole budget is answered but never kept.
// Thread safety: any thread (the cache is locked).
// Tests: tests/platform/graphics/ImageTest.cpp
#pragma once

#include <cstddef>

namespace platform::graphics::NamedImageCache {

// Bytes of the bitmaps the cache keeps for images nobody else holds.
std::size_t keptBytes();
// The byte budget of those (a few screenfuls of skin art and icons).
std::size_t limit();
// Another budget for tests; 0 gives the default back. Drops what no longer fits at once.
void setLimitForTesting(std::size_t bytes);

}  // namespace platform::graphics::NamedImageCache
