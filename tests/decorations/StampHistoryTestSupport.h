// The user's stamp and brush histories as the screens' tests use them: the shared stores, emptied
// and loaded for a user of the test's sandbox, and filled through their own calls (real files,
// real ids).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "catalogue/SPXPostBrushHistory.h"
#include "catalogue/SPXPostStampHistory.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"

namespace stamphistorytest {

// The shared store, forgotten and loaded again for the test user: every list empty.
inline std::shared_ptr<SPXPostStampHistory> freshSharedHistory() {
    SPXPostStampHistory::resetSharedHistoryForTesting();
    auto history = SPXPostStampHistory::sharedHistory();
    history->setUserHash("stamp_history_test");
    return history;
}

// An opaque image of that size and grey level.
inline std::shared_ptr<platform::graphics::Image> opaqueImage(int width, int height, std::uint8_t grey = 0x80) {
    using platform::graphics::Bitmap;
    const std::size_t stride = Bitmap::strideForWidth(width, Bitmap::Format::ARGB32);
    std::vector<std::uint8_t> bytes(stride * static_cast<std::size_t>(height), grey);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bytes[y * stride + x * 4 + 3] = 0xFF;
    return platform::graphics::Image::imageWithCGImage(Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(bytes)), 1);
}

// Stores a photo stamp and answers its id (-1 when the store refused it).
inline std::int64_t addPhotoStamp(SPXPostStampHistory& history, float scale = 0.5f, int side = 40) {
    return history.addPhotoStampImage_withScale(opaqueImage(side, side), scale).value_or(-1);
}

// The shared brush history, forgotten and loaded again for the test user: both lists empty.
inline std::shared_ptr<SPXPostBrushHistory> freshSharedBrushHistory() {
    SPXPostBrushHistory::resetSharedHistoryForTesting();
    auto history = SPXPostBrushHistory::sharedHistory();
    history->setUserHash("stamp_history_test");
    return history;
}

// Stores a drawn brush stamp and answers its id (-1 when the store refused it).
inline std::int64_t addBrushStamp(SPXPostBrushHistory& history, int side = 40) {
    return history.addStampImage(opaqueImage(side, side)).value_or(-1);
}

// Both shared stores forgotten.
inline void resetSharedHistories() {
    SPXPostStampHistory::resetSharedHistoryForTesting();
    SPXPostBrushHistory::resetSharedHistoryForTesting();
}

}  // namespace stamphistorytest
