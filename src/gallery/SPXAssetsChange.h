// SPXAssetsChange: what one library change did to a data controller's list, for its screen:
// removed items in the old numbering, inserted and changed items in the new; removed and
// inserted sections likewise; and the new flat index of the photo the viewer shows (kNotFound
// when there is none). hasChanges looks at the six collections only.
// Tests: tests/gallery/SPXGalleryModelTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/ui/IndexPath.h"

class SPXAssetsChange : public platform::foundation::Object {
public:
    static constexpr std::size_t kNotFound = 0x7fffffff;

    std::string className() const override { return "SPXAssetsChange"; }

    std::vector<platform::ui::IndexPath> removedIndexPaths;
    std::vector<platform::ui::IndexPath> insertedIndexPaths;
    std::vector<platform::ui::IndexPath> changedIndexPaths;
    std::set<std::int64_t> removedIndexSet;
    std::set<std::int64_t> insertedIndexSet;
    std::set<std::int64_t> changedIndexSet;
    std::size_t newIndexOfCurrentAsset = kNotFound;

    bool hasChanges() const {
        return !removedIndexPaths.empty() || !insertedIndexPaths.empty() || !changedIndexPaths.empty() ||
               !removedIndexSet.empty() || !insertedIndexSet.empty() || !changedIndexSet.empty();
    }
};
