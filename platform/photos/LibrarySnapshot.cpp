/*
 * Cuts a library's assets into moments, groups those into clusters and years, and answers lookups
 * by identifier, through hash maps except for moment lists. buildMoments reads assets, which must
 * already be sorted oldest first, and ends by calling buildIndex. The maps hold positions in the
 * vectors, so a later change to assets or moments calls for buildIndex again. Identifiers carry
 * over from a previous snapshot by vote: assets vote for their moment's identifier, then moments
 * vote for their cluster's.
 */
#include "platform/photos/LibrarySnapshot.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <set>

#include "platform/foundation/UUID.h"

namespace platform::photos {

namespace {

// Gives each group (a run of member identifiers) an identifier: the one most of its members
// had in the previous grouping, when no earlier group took it; else a new one.
std::vector<std::string> assignIdentifiers(const std::vector<std::vector<std::string>>& groups,
                                           const std::unordered_map<std::string, std::string>& previousGroupOf,
                                           const char* suffix) {
    std::vector<std::string> ids;
    // Groups are served in order, so an earlier group wins a contested identifier whatever its
    // share. When a moment of ten assets splits into runs of three and seven, the three keep the
    // identifier and the seven get a new one.
    std::set<std::string> taken;
    for (const auto& members : groups) {
        std::map<std::string, std::size_t> votes;
        // Candidates in the order of their first vote, since the map would sort them by text. Two
        // votes for A and three for B choose B; at two each, the strict comparison below keeps the
        // one seen first.
        std::vector<std::string> order;
        for (const auto& member : members) {
            auto found = previousGroupOf.find(member);
            if (found == previousGroupOf.end() || taken.count(found->second)) continue;
            if (votes[found->second]++ == 0) order.push_back(found->second);
        }
        std::string chosen;
        std::size_t best = 0;
        for (const auto& candidate : order) {
            if (votes[candidate] > best) {
                best = votes[candidate];
                chosen = candidate;
            }
        }
        // Reached when the members are all new, when earlier groups took their identifiers, or
        // when there is no previous grouping at all.
        if (chosen.empty()) chosen = foundation::UUID::create().UUIDString() + suffix;
        taken.insert(chosen);
        ids.push_back(chosen);
    }
    return ids;
}

// The year is taken in the process's local time zone, so an instant near New Year can fall in
// different years on different machines. tm_year counts from 1900: 124 gives 2024.
int yearOf(foundation::Date date) {
    std::time_t t = static_cast<std::time_t>(date.timeIntervalSince1970());
    std::tm parts{};
    localtime_r(&t, &parts);
    return parts.tm_year + 1900;
}

void addNames(std::vector<std::string>& names, const std::vector<std::string>& more) {
    for (const auto& n : more) {
        if (!n.empty() && std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    }
}

}  // namespace

// The result points into assets, so it holds only while that vector is left unchanged and the
// snapshot lives.
const AssetRecord* LibrarySnapshot::asset(std::string_view localIdentifier) const {
    auto found = assetIndex_.find(std::string(localIdentifier));
    return found == assetIndex_.end() ? nullptr : &assets[found->second];
}

const AssetRecord* LibrarySnapshot::assetWithShortIdentifier(std::string_view shortIdentifier) const {
    auto found = shortIndex_.find(std::string(shortIdentifier));
    return found == shortIndex_.end() ? nullptr : &assets[found->second];
}

// The result points into the index itself, so the next buildIndex makes it invalid.
const std::vector<std::size_t>* LibrarySnapshot::assetsOfAlbum(std::string_view albumIdentifier) const {
    auto found = albumIndex_.find(std::string(albumIdentifier));
    return found == albumIndex_.end() ? nullptr : &found->second;
}

const MomentRecord* LibrarySnapshot::moment(std::string_view localIdentifier) const {
    auto found = momentIndex_.find(std::string(localIdentifier));
    return found == momentIndex_.end() ? nullptr : &moments[found->second];
}

// Scans both lists, as moment lists have no index. The outer loop goes over pointers to the
// vectors, so the address returned is that of the snapshot's own record and not of a copy.
const MomentListRecord* LibrarySnapshot::momentList(std::string_view localIdentifier) const {
    for (const auto* lists : {&clusters, &years}) {
        for (const auto& list : *lists) {
            if (list.localIdentifier == localIdentifier) return &list;
        }
    }
    return nullptr;
}

// The maps are emptied first so that this can run again: otherwise albumIndex_ would collect each
// position twice, and shortIndex_ would keep its old positions, since emplace does not overwrite.
void LibrarySnapshot::buildIndex() {
    assetIndex_.clear();
    shortIndex_.clear();
    albumIndex_.clear();
    momentIndex_.clear();
    assetIndex_.reserve(assets.size());
    shortIndex_.reserve(assets.size());
    for (std::size_t i = 0; i < assets.size(); ++i) {
        assetIndex_[assets[i].localIdentifier] = i;
        shortIndex_.emplace(assets[i].shortIdentifier(), i);  // the first (oldest) one, as a walk finds it
        albumIndex_[assets[i].albumIdentifier].push_back(i);
    }
    for (std::size_t i = 0; i < moments.size(); ++i) momentIndex_[moments[i].localIdentifier] = i;
}

void LibrarySnapshot::buildMoments(const LibrarySnapshot* previous, PlaceNamer placeName) {
    // previous must be another snapshot than this one, because these lists are emptied before its
    // lists are read.
    moments.clear();
    clusters.clear();
    years.clear();

    // Runs of assets.
    std::vector<std::vector<std::string>> runs;
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // first and last asset of a run
    for (std::size_t i = 0; i < assets.size(); ++i) {
        // Each asset is compared with the one just before it, not with the start of the run.
        // Assets at 10:00, 10:50 and 11:45 form one run; one at 12:46, 61 minutes on, starts the
        // next. A gap of exactly an hour does not split.
        bool split = i == 0 ||
                     assets[i].creationDate.timeIntervalSinceDate(assets[i - 1].creationDate) > kMomentGap;
        if (split) {
            runs.emplace_back();
            spans.emplace_back(i, i);
        }
        runs.back().push_back(assets[i].localIdentifier);
        spans.back().second = i;
    }
    std::unordered_map<std::string, std::string> previousMomentOf;
    if (previous) {
        for (const auto& m : previous->moments) {
            for (const auto& a : m.assetIdentifiers) previousMomentOf[a] = m.localIdentifier;
        }
    }
    auto momentIds = assignIdentifiers(runs, previousMomentOf, "/L0/060");
    // Place names of a run come from its first located asset; the same place is named once, and
    // a place the previous state named keeps its names (the geocoder is asked once a place).
    std::map<std::pair<double, double>, std::vector<std::string>> named;
    // The key is the exact pair of coordinates, so places a metre apart are looked up separately.
    // An empty list of names counts as an answer too and is not asked for again.
    if (previous) {
        for (const auto& m : previous->moments) {
            if (m.approximateLocation)
                named.emplace(std::make_pair(m.approximateLocation->latitude, m.approximateLocation->longitude), m.locationNames);
        }
    }
    for (std::size_t r = 0; r < runs.size(); ++r) {
        MomentRecord moment;
        moment.localIdentifier = momentIds[r];
        moment.startDate = assets[spans[r].first].creationDate;
        moment.endDate = assets[spans[r].second].creationDate;
        moment.assetIdentifiers = runs[r];
        for (std::size_t i = spans[r].first; i <= spans[r].second; ++i) {
            if (assets[i].location) {
                moment.approximateLocation = assets[i].location;
                break;
            }
        }
        if (moment.approximateLocation && placeName) {
            auto key = std::make_pair(moment.approximateLocation->latitude, moment.approximateLocation->longitude);
            auto found = named.find(key);
            if (found == named.end()) found = named.emplace(key, placeName(*moment.approximateLocation)).first;
            moment.locationNames = found->second;
        }
        moments.push_back(std::move(moment));
    }

    // Clusters of moments, split where more than a day passes; years by calendar year.
    std::vector<std::vector<std::string>> clusterRuns;
    std::vector<std::pair<std::size_t, std::size_t>> clusterSpans;
    for (std::size_t m = 0; m < moments.size(); ++m) {
        // The gap runs from the end of one moment to the start of the next: 23 hours keep them in
        // one cluster, 25 hours split them.
        bool split = m == 0 || moments[m].startDate.timeIntervalSinceDate(moments[m - 1].endDate) > kClusterGap;
        if (split) {
            clusterRuns.emplace_back();
            clusterSpans.emplace_back(m, m);
        }
        clusterRuns.back().push_back(moments[m].localIdentifier);
        clusterSpans.back().second = m;
    }
    // This vote works only because the moments have already taken over their earlier identifiers
    // above; with fresh ones no earlier cluster would be found.
    std::unordered_map<std::string, std::string> previousClusterOf;
    if (previous) {
        for (const auto& c : previous->clusters) {
            for (const auto& m : c.momentIdentifiers) previousClusterOf[m] = c.localIdentifier;
        }
    }
    auto clusterIds = assignIdentifiers(clusterRuns, previousClusterOf, "/L0/070");
    for (std::size_t c = 0; c < clusterRuns.size(); ++c) {
        MomentListRecord list;
        list.localIdentifier = clusterIds[c];
        list.subtype = 1;
        list.startDate = moments[clusterSpans[c].first].startDate;
        list.endDate = moments[clusterSpans[c].second].endDate;
        list.momentIdentifiers = clusterRuns[c];
        for (std::size_t m = clusterSpans[c].first; m <= clusterSpans[c].second; ++m) {
            addNames(list.locationNames, moments[m].locationNames);
        }
        clusters.push_back(std::move(list));
    }
    for (const auto& moment : moments) {
        int year = yearOf(moment.startDate);
        // Made from the year alone, so it is the same in each snapshot and needs no vote.
        // Comparing with the last list is enough because the moments come oldest first.
        std::string id = "YEAR-" + std::to_string(year) + "-0000-0000-000000000000/L0/080";
        if (years.empty() || years.back().localIdentifier != id) {
            MomentListRecord list;
            list.localIdentifier = id;
            list.subtype = 2;
            list.startDate = moment.startDate;
            years.push_back(std::move(list));
        }
        // A moment belongs wholly to the year it starts in. One that runs from 23:50 on 31
        // December past midnight gives the old year an end date in the new one.
        years.back().endDate = moment.endDate;
        years.back().momentIdentifiers.push_back(moment.localIdentifier);
        addNames(years.back().locationNames, moment.locationNames);
    }
    buildIndex();
}

}  // namespace platform::photos
