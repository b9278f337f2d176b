// KXMediaInfo: one item the older picker hands over when the user confirms the selection: the
// library asset with its URL and the album it was picked from, and the edit state (an edited
// file, or the filter index and quarter turns). An item whose asset stayed empty after a look-up
// carries no asset, URL or album id. A plain record.
// Tests: tests/gallery/legacy/KXAssetsLibraryTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/photos/AssetsLibraryAsset.h"

class KXMediaInfo : public platform::foundation::Object {
public:
    std::string className() const override { return "KXMediaInfo"; }

    std::optional<platform::foundation::URL> originalImageFileURL;
    std::optional<platform::foundation::URL> editedImageFileURL;
    std::shared_ptr<platform::photos::AssetsLibraryAsset> asset;
    std::optional<platform::foundation::URL> assetURL;
    std::optional<std::string> groupPersistentID;
    std::uint32_t filterIndex = 0;
    std::uint32_t rotateCount = 0;
};
