// SPXPostDecoList: the process's one in-memory stamp catalogue, filled from the overview archives
// in Documents and from each overview the content client receives, with the queries on it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "decorations/SPXCamStampModels.h"
#include "decorations/SPXSectionDetailCache.h"
#include "platform/foundation/Codable.h"

// The catalogue sits behind a recursive lock (lockStampData / unlockStampData, or stampDataLock()
// with a guard): installs, loads and the walks marked "locked" below take it; callers walking a
// category or a pack over several calls take it around the whole walk. The catalogue counts as
// loaded when slot 0 ("SHOP") and slot 3 ("KIRAKIRA") both hold packs, which means both
// overviews ("shop" = category 0, "others" = category 1) were installed.
// Reading an archive that is missing or unreadable removes its ETag entry (and deletes the
// unreadable file), so the next overview request fetches the whole answer.
// Threads: any; the content client installs on the main queue.
// Not built yet: the frame catalogue, the history check and image clean-up on
// install, expiry and preloading.
// Tests: tests/decorations/SPXPostDecoListTest.cpp
class SPXPostDecoList {
public:
    using StampList = std::vector<std::shared_ptr<SPXCamStampV2>>;
    using SectionList = std::vector<std::shared_ptr<SPXCamStampSection>>;

    // The shared store; the first call loads the stamp catalogue from its archives.
    static std::shared_ptr<SPXPostDecoList> sharedObject();
    // Forgets the shared store (tests that change the archives between "launches").
    static void resetSharedObjectForTesting();

    // A store with an empty catalogue (all eight slots present, no packs), nothing loaded.
    SPXPostDecoList();

    void lockStampData() { stampLock_.lock(); }
    void unlockStampData() { stampLock_.unlock(); }
    std::recursive_mutex& stampDataLock() { return stampLock_; }

    // The live catalogue object (replaced slots show in it at once).
    std::shared_ptr<SPXCamStampListV2> mStampDataV2() const;

    // Installs one received overview: its categories with packs replace the held ones (locked);
    // clears the stamp "download complete" flags. nullptr is ignored.
    void setStampDataV2_preload(const std::shared_ptr<SPXCamStampListV2>& list, bool preload);

    // Reads both overview archives (in parallel) unless loaded; answers whether loaded afterwards.
    bool loadStampJSONV2();
    // Reads and installs one category's archive; YES when it changed the catalogue.
    bool loadStampShopFromFileWithCategory(int category);
    bool isStampDataLoaded() const;

    // The archived object at the path; nullptr (ETag entry removed, unreadable file deleted) when
    // the file is missing or unreadable.
    static std::shared_ptr<platform::foundation::Codable> unarchiveWithPath_eTagKey(const std::string& path,
                                                                                    const std::string& eTagKey);

    // ---- queries ----
    std::vector<std::shared_ptr<SPXCamStampCategory>> stampCategoryArray() const;  // a copy
    std::shared_ptr<SPXCamStampCategory> stampCategoryWithCategoryIndex(int slot) const;
    std::shared_ptr<SPXCamStampSection> stampSectionWithSectionId(std::int64_t sectionId);  // locked
    std::shared_ptr<SPXCamStampSection> stampSectionWithCategoryIndex_sectionIndex(int slot, int index) const;
    SectionList validStampSectionListOfCategory(int slot);  // locked; packs not expired
    StampList stampListWithCategoryIndex(int slot);         // locked
    // The first min(count, rowSize - 1) representative stamps.
    StampList representativeStampListV2WithSection(const SPXCamStampSection& section, int rowSize) const;
    // Every automatic pack's stamps and, with the flag, package packs' representative stamps
    // (then the shop ones), in slot and pack order (locked).
    StampList totalStampListV2_includeRepresentative(const SPXCamStampListV2& list, bool includeRepresentative);

    // A pack's stamps: a downloaded package pack's come from its detail (none when the detail
    // is nowhere), every other pack's from its summary.
    StampList stampListV2WithSection(const SPXCamStampSection& section);
    // The stamp pack details and series files.
    SPXSectionDetailCache& sectionDetailCache() { return detailCache_; }

    bool stampThumbnailDownloadCompleteCacheFlag() const { return stampThumbnailFlag_; }
    bool stampOriginalDownloadCompleteCacheFlag() const { return stampOriginalFlag_; }

private:
    bool installLocked(const std::shared_ptr<SPXCamStampListV2>& list, int category);
    bool isLoadedLocked() const;

    mutable std::recursive_mutex stampLock_;
    std::shared_ptr<SPXCamStampListV2> stampData_;
    SPXSectionDetailCache detailCache_;
    bool stampThumbnailFlag_ = false;
    bool stampOriginalFlag_ = false;
};
