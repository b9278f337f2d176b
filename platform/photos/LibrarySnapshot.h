// platform::photos::LibrarySnapshot: the folder library's whole state at one moment (assets,
// albums, moments and moment lists), immutable once made; fetch results are answered from one
// and the change details of a fetch result compare it with the snapshot after a change.
// Tests: tests/platform/photos/PhotoChangeTest.cpp
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/photos/PhotoStore.h"

namespace platform::photos {

// A run of assets taken close together: a new moment starts where more than kMomentGap seconds
// pass between one asset and the next (in creation order).
struct MomentRecord {
    std::string localIdentifier;
    foundation::Date startDate;
    foundation::Date endDate;
    std::vector<std::string> assetIdentifiers;  // oldest first, videos and unreadable files too
    // The first located asset's place, and the place names the geocoder gives for it.
    std::optional<Location> approximateLocation;
    std::vector<std::string> locationNames;
    friend bool operator==(const MomentRecord&, const MomentRecord&) = default;
};

// Moments grouped: clusters (moments split where more than a day passes) and years.
struct MomentListRecord {
    std::string localIdentifier;
    long subtype = 1;  // 1 cluster, 2 year
    foundation::Date startDate;
    foundation::Date endDate;
    std::vector<std::string> momentIdentifiers;
    std::vector<std::string> locationNames;
    friend bool operator==(const MomentListRecord&, const MomentListRecord&) = default;
};

struct LibrarySnapshot {
    static constexpr double kMomentGap = 3600;        // an hour
    static constexpr double kClusterGap = 24 * 3600;  // a day
    // The recently added album holds what came into the library in the last 30 days.
    static constexpr double kRecentlyAddedSpan = 30 * 24 * 3600;

    std::uint64_t version = 0;
    std::vector<AssetRecord> assets;  // oldest first (creation date, then path)
    std::vector<AlbumRecord> albums;  // by folder name
    std::vector<MomentRecord> moments;  // oldest first
    std::vector<MomentListRecord> clusters;
    std::vector<MomentListRecord> years;
    foundation::Date madeAt;  // "recently added" is measured from here

    const AssetRecord* asset(std::string_view localIdentifier) const;
    // The asset whose identifier begins with this short identifier (the assets-library id).
    const AssetRecord* assetWithShortIdentifier(std::string_view shortIdentifier) const;
    // The places in `assets` of an album's assets, oldest first ("" for the library's top);
    // nullptr for an album without assets.
    const std::vector<std::size_t>* assetsOfAlbum(std::string_view albumIdentifier) const;
    const MomentRecord* moment(std::string_view localIdentifier) const;
    const MomentListRecord* momentList(std::string_view localIdentifier) const;

    // Builds the moments and moment lists from assets (sorted oldest first). Identifiers of
    // earlier moments are kept for the runs that hold their assets (previous may be nullptr);
    // placeName turns a place into names (empty when there is no place near).
    using PlaceNamer = std::vector<std::string> (*)(const Location& place);
    void buildMoments(const LibrarySnapshot* previous, PlaceNamer placeName);
    // Makes the lookups above fast; called once the lists are final.
    void buildIndex();

private:
    std::unordered_map<std::string, std::size_t> assetIndex_;
    std::unordered_map<std::string, std::size_t> shortIndex_;
    std::unordered_map<std::string, std::vector<std::size_t>> albumIndex_;
    std::unordered_map<std::string, std::size_t> momentIndex_;
};

}  // namespace platform::photos
