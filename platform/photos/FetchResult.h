// platform::photos::FetchResult, FetchOptions and FetchResultChangeDetails: stand in for the
// newer photo framework's fetch results, fetch options and fetch-result change details.
// A fetch result is an ordered, immutable list made when it is fetched; later changes of the
// library do not show in it. Objects compare by local identifier. A result made by a fetch of
// the library keeps its query, so a change of the library can tell what it did to the result:
// FetchResultChangeDetails lists the removed indexes (old numbering), the inserted and changed
// ones (new numbering) and the result after the change. When the objects that stay changed
// their order, the details are not incremental (hasIncrementalChanges() NO) and only the result
// after the change is of use.
// Tests: tests/platform/photos/PhotoLibraryTest.cpp, PhotoChangeTest.cpp
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/photos/PhotoStore.h"

namespace platform::photos {

class Asset;
struct LibrarySnapshot;

struct FetchOptions {
    // Keeps the assets it answers YES for (the phone's predicate, e.g. mediaType == 1).
    std::function<bool(const Asset&)> predicate;
    // Assets sorted by creation date when set (YES ascending); the library's own order
    // otherwise, which is oldest first.
    std::optional<bool> sortByCreationDateAscending;
    // Moments and moment lists sorted by start date when set; oldest first otherwise.
    std::optional<bool> sortByStartDateAscending;
    bool includeHiddenAssets = false;
    bool includeAllBurstAssets = false;
};

// Ascending indexes (the phone's index set).
using IndexSet = std::vector<std::size_t>;

template <class T>
class FetchResult {
public:
    // The fetch again, answered from another state of the library.
    using Query = std::function<std::vector<std::shared_ptr<T>>(const LibrarySnapshot&)>;

    explicit FetchResult(std::vector<std::shared_ptr<T>> objects, Query query = {})
        : objects_(std::move(objects)), query_(std::move(query)) {}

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
    bool containsObject(const T& object) const { return indexOfObject(object).has_value(); }
    // For results of assets.
    std::size_t countOfAssetsWithMediaType(MediaType type) const {
        std::size_t n = 0;
        for (const auto& o : objects_) n += o->mediaType() == type ? 1 : 0;
        return n;
    }

    const std::vector<std::shared_ptr<T>>& objects() const { return objects_; }
    auto begin() const { return objects_.begin(); }
    auto end() const { return objects_.end(); }
    // Empty for a result that was not fetched from the library (it never has change details).
    const Query& query() const { return query_; }

private:
    std::vector<std::shared_ptr<T>> objects_;
    Query query_;
};

template <class T>
class FetchResultChangeDetails {
public:
    // Compares a result with its query answered from the library after a change; nullptr when
    // nothing of the result changed (or the result has no query).
    static std::shared_ptr<FetchResultChangeDetails> make(const std::shared_ptr<FetchResult<T>>& before,
                                                          const LibrarySnapshot& after) {
        if (!before || !before->query()) return nullptr;
        auto now = std::make_shared<FetchResult<T>>(before->query()(after), before->query());
        auto details = std::make_shared<FetchResultChangeDetails>(before, now);
        return details->hasChanges() ? details : nullptr;
    }

    FetchResultChangeDetails(std::shared_ptr<FetchResult<T>> before, std::shared_ptr<FetchResult<T>> after)
        : before_(std::move(before)), after_(std::move(after)) {
        std::unordered_map<std::string, std::size_t> oldIndex, newIndex;
        for (std::size_t i = 0; i < before_->count(); ++i) oldIndex[before_->objects()[i]->localIdentifier()] = i;
        for (std::size_t i = 0; i < after_->count(); ++i) newIndex[after_->objects()[i]->localIdentifier()] = i;
        std::vector<std::string> keptOld, keptNew;
        for (std::size_t i = 0; i < before_->count(); ++i) {
            const std::string& id = before_->objects()[i]->localIdentifier();
            if (newIndex.count(id)) keptOld.push_back(id); else removed_.push_back(i);
        }
        for (std::size_t i = 0; i < after_->count(); ++i) {
            const auto& object = after_->objects()[i];
            auto old = oldIndex.find(object->localIdentifier());
            if (old == oldIndex.end()) {
                inserted_.push_back(i);
                continue;
            }
            keptNew.push_back(object->localIdentifier());
            if (!object->hasSameContent(*before_->objects()[old->second])) changed_.push_back(i);
        }
        incremental_ = keptOld == keptNew;
    }

    const std::shared_ptr<FetchResult<T>>& fetchResultBeforeChanges() const { return before_; }
    const std::shared_ptr<FetchResult<T>>& fetchResultAfterChanges() const { return after_; }
    // NO when objects moved: then the indexes below are empty and only the result after the
    // changes tells what the list is.
    bool hasIncrementalChanges() const { return incremental_; }
    bool hasMoves() const { return false; }
    IndexSet removedIndexes() const { return incremental_ ? removed_ : IndexSet{}; }
    IndexSet insertedIndexes() const { return incremental_ ? inserted_ : IndexSet{}; }
    IndexSet changedIndexes() const { return incremental_ ? changed_ : IndexSet{}; }
    std::vector<std::shared_ptr<T>> removedObjects() const { return pick(*before_, removedIndexes()); }
    std::vector<std::shared_ptr<T>> insertedObjects() const { return pick(*after_, insertedIndexes()); }
    std::vector<std::shared_ptr<T>> changedObjects() const { return pick(*after_, changedIndexes()); }
    bool hasChanges() const { return !incremental_ || !removed_.empty() || !inserted_.empty() || !changed_.empty(); }

private:
    static std::vector<std::shared_ptr<T>> pick(const FetchResult<T>& result, const IndexSet& indexes) {
        std::vector<std::shared_ptr<T>> objects;
        for (std::size_t i : indexes) objects.push_back(result.objectAtIndex(i));
        return objects;
    }

    std::shared_ptr<FetchResult<T>> before_;
    std::shared_ptr<FetchResult<T>> after_;
    IndexSet removed_, inserted_, changed_;
    bool incremental_ = true;
};

}  // namespace platform::photos
