// platform::photos::CollectionList: stands in for the newer photo framework's collection list
// (PHCollectionList) of moments: moment clusters (subtype 1, moments split where more than a
// day passes) and moment years (subtype 2).
// Reproduced: local identifier, type (moment list), subtype, start and end dates, place names,
//   localised title (the first place name, else none), and the fetch of the moment lists of a
//   subtype (oldest first, or by start date as the options ask), keeping its query for change
//   details.
// Tests: tests/platform/photos/PhotoChangeTest.cpp
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Object.h"
#include "platform/photos/FetchResult.h"
#include "platform/photos/LibrarySnapshot.h"

namespace platform::photos {

enum class CollectionListType { MomentList = 1, Folder = 2, SmartFolder = 3 };
inline constexpr long kCollectionListSubtypeMomentListCluster = 1;
inline constexpr long kCollectionListSubtypeMomentListYear = 2;

class CollectionList : public foundation::Object {
public:
    explicit CollectionList(MomentListRecord record) : record_(std::move(record)) {}

    const std::string& localIdentifier() const { return record_.localIdentifier; }
    CollectionListType collectionListType() const { return CollectionListType::MomentList; }
    long collectionListSubtype() const { return record_.subtype; }
    foundation::Date startDate() const { return record_.startDate; }
    foundation::Date endDate() const { return record_.endDate; }
    const std::vector<std::string>& localizedLocationNames() const { return record_.locationNames; }
    std::string localizedTitle() const { return record_.locationNames.empty() ? "" : record_.locationNames.front(); }
    const MomentListRecord& record() const { return record_; }
    bool hasSameContent(const CollectionList& other) const { return record_ == other.record_; }

    static std::shared_ptr<FetchResult<CollectionList>> fetchMomentListsWithSubtype_options(long subtype,
                                                                                           const FetchOptions* options);

private:
    MomentListRecord record_;
};

}  // namespace platform::photos
