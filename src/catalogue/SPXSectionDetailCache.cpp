#include "catalogue/SPXSectionDetailCache.h"

#include "net/SPXClient.h"
#include "platform/foundation/AppFileRead.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Sandbox.h"

using platform::foundation::FileManager;
using platform::foundation::PropertyListSerialization;
using platform::foundation::Value;

namespace {

std::string fileIn(const std::string& name) {
    return platform::foundation::stringByAppendingPathComponent(SPXSectionDetailCache::folderPath(), name);
}

bool writeDictionary(const platform::foundation::Dictionary& data, const std::string& name, const char* what) {
    platform::foundation::Error error;
    if (!FileManager::defaultManager().createDirectoryAtPath(SPXSectionDetailCache::folderPath(), true, &error)) {
        platform::foundation::log(std::string(what) + " - create dir error = " + error.localizedDescription());
        return false;
    }
    return PropertyListSerialization::writeToFile_atomically(Value(data), fileIn(name), true);
}

}  // namespace

std::string SPXSectionDetailCache::folderPath() {
    return platform::foundation::stringByAppendingPathComponent(platform::foundation::Sandbox::current().documents(),
                                                                "stamp_section_info");
}

SPXSectionDetailCache::DetailPtr SPXSectionDetailCache::sectionDetailInfo(std::int64_t sectionId) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (auto found = details_.find(sectionId); found != details_.end()) return found->second;
    }
    return loadStampSectionDetail(sectionId);
}

void SPXSectionDetailCache::setSectionDetailInfo(const DetailPtr& detail) {
    if (!detail) return;
    std::lock_guard<std::mutex> guard(lock_);
    details_[detail->sectionId] = detail;
}

void SPXSectionDetailCache::removeAllObjects() {
    std::lock_guard<std::mutex> guard(lock_);
    details_.clear();
}

SPXSectionDetailCache::DetailPtr SPXSectionDetailCache::loadStampSectionDetail(std::int64_t sectionId) {
    const std::string id = std::to_string(sectionId);
    std::string path = fileIn("section_detail_" + id + ".plist");
    if (!FileManager::defaultManager().fileExistsAtPath(path)) {
        const auto country = platform::foundation::Locale::currentLocale().countryCode().value_or("");
        path = fileIn("section_detail_" + id + "_" + country + ".plist");
        if (!FileManager::defaultManager().fileExistsAtPath(path)) return nullptr;
    }
    auto data = PropertyListSerialization::dictionaryWithContentsOfFile(path);
    if (!data) {
        platform::foundation::log("SPXSectionDetailCache: unreadable pack detail " + path);
        return nullptr;
    }
    auto detail = std::make_shared<SPXCamStampSectionDetail>(Value(*data));
    setSectionDetailInfo(detail);
    return detail;
}

bool SPXSectionDetailCache::saveStampSectionDetail_withData(std::int64_t sectionId,
                                                            const platform::foundation::Dictionary& data) {
    return writeDictionary(data, "section_detail_" + std::to_string(sectionId) + ".plist", "saveStampSectionDetail");
}

std::shared_ptr<SPXCamSeriesStampList> SPXSectionDetailCache::loadSeriesStampList(std::int64_t sectionId) {
    auto data = PropertyListSerialization::dictionaryWithContentsOfFile(
        fileIn("series_stamp_" + std::to_string(sectionId) + ".plist"));
    if (!data) return nullptr;
    return std::make_shared<SPXCamSeriesStampList>(Value(*data));
}

bool SPXSectionDetailCache::saveSeriesStampList_withData(std::int64_t sectionId,
                                                         const platform::foundation::Dictionary& data) {
    return writeDictionary(data, "series_stamp_" + std::to_string(sectionId) + ".plist", "saveSeriesStampList");
}

void SPXSectionDetailCache::removeSerieseStampList(std::int64_t sectionId) {
    const std::string path = fileIn("series_stamp_" + std::to_string(sectionId) + ".plist");
    if (!FileManager::defaultManager().fileExistsAtPath(path)) return;
    platform::foundation::removeOwnFile(path);
    SPXClient::removeEtag("QBSeriesStampInfoKey_" + std::to_string(sectionId));
}
