// SPXSectionDetailCache: the stamp pack details and series lists kept as property-list files in
// Documents/stamp_section_info, with the details also held in memory by section id.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "catalogue/SPXCamStampModels.h"
#include "platform/foundation/Value.h"

// Files (the server's "result" dictionaries, unchanged, written atomically):
//   section_detail_<id>.plist   a pack detail; "section_detail_<id>_<locale country>.plist" is
//                               an older name that is still read, never written
//   series_stamp_<id>.plist     the series list of a pack (never held in memory)
// Thread-safe: the memory cache is guarded by a lock.
// Tests: tests/decorations/SPXSectionDetailCacheTest.cpp
class SPXSectionDetailCache {
public:
    using DetailPtr = std::shared_ptr<SPXCamStampSectionDetail>;

    // The detail from memory, else from its file (then kept in memory); nullptr when neither.
    DetailPtr sectionDetailInfo(std::int64_t sectionId);
    void setSectionDetailInfo(const DetailPtr& detail);
    // Forgets the memory copies (the memory cache is evictable).
    void removeAllObjects();

    DetailPtr loadStampSectionDetail(std::int64_t sectionId);
    // Writes the dictionary; NO (logged) when the folder cannot be made or the write fails.
    static bool saveStampSectionDetail_withData(std::int64_t sectionId, const platform::foundation::Dictionary& data);

    static std::shared_ptr<SPXCamSeriesStampList> loadSeriesStampList(std::int64_t sectionId);
    static bool saveSeriesStampList_withData(std::int64_t sectionId, const platform::foundation::Dictionary& data);
    // Deletes the series file and, only when there was one, its ETag entry.
    static void removeSerieseStampList(std::int64_t sectionId);

    static std::string folderPath();

private:
    std::mutex lock_;
    std::map<std::int64_t, DetailPtr> details_;
};
