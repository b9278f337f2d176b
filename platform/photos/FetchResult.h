// platform::photos::FetchResult and FetchOptions: stand in for the newer photo framework's fetch
// results and fetch options.
// A fetch result is an ordered, immutable list made when it is fetched; later changes of the
// library do not show in it. Objects compare by local identifier.
// Tests: tests/platform/photos/PhotoLibraryTest.cpp
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/photos/PhotoStore.h"

namespace platform::photos {

class Asset;

struct FetchOptions {
    // Keeps the assets it answers YES for (the phone's predicate, e.g. mediaType == 1).
    std::function<bool(const Asset&)> predicate;
    // Sorted by creation date when set (YES ascending); the library's own order otherwise,
    // which is oldest first.
    std::optional<bool> sortByCreationDateAscending;
    bool includeHiddenAssets = false;
    bool includeAllBurstAssets = false;
};

template <class T>
class FetchResult {
public:
    explicit FetchResult(std::vector<std::shared_ptr<T>> objects) : objects_(std::move(objects)) {}

    std::size_t count() const { return objects_.size(); }
    // nullptr out of range.
    std::shared_ptr<T> objectAtIndex(std::size_t index) const {
        return index < objects_.size() ? objects_[index] : nullptr;
    }
    std::shared_ptr<T> firstObject() const { return objects_.empty() ? nullptr : objects_.front(); }
    std::shared_ptr<T> lastObject() const { return objects_.empty() ? nullptr : objects_.back(); }
    // The index of the object with the same identifier; nullopt when it is not in the result.
    std::optional<std::size_t> indexOfObject(const T& object) const {
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            if (objects_[i]->localIdentifier() == object.localIdentifier()) return i;
        }
        return std::nullopt;
    }
    // For results of assets.
    std::size_t countOfAssetsWithMediaType(MediaType type) const {
        std::size_t n = 0;
        for (const auto& o : objects_) n += o->mediaType() == type ? 1 : 0;
        return n;
    }

    const std::vector<std::shared_ptr<T>>& objects() const { return objects_; }
    auto begin() const { return objects_.begin(); }
    auto end() const { return objects_.end(); }

private:
    std::vector<std::shared_ptr<T>> objects_;
};

}  // namespace platform::photos
