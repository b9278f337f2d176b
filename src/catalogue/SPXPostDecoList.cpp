/*
 * Holds the stamp and frame catalogues in memory and keeps them in step with their archives, the
 * users' pack states, the histories and the image caches. A new overview is compared with the held
 * one, merged into it, checked for expired packs and then preloaded. Images of items that vanish
 * are deleted on a serial background queue; those of expired packs and removed fonts wait in
 * pending lists that can still be taken back. Each catalogue has its own recursive lock, since
 * expiry calls back into methods that lock again. Preloading runs as queued operations, one at a
 * time.
 */
#include "catalogue/SPXPostDecoList.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <set>
#include <string_view>

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXCamStoreList.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXFontManager.h"
#include "catalogue/SPXFontStateManager.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostBrushHistory.h"
#include "catalogue/SPXPostFrameHistory.h"
#include "catalogue/SPXPostStampHistory.h"
#include "catalogue/SPXPostTextHistory.h"
#include "catalogue/SPXSectionStateManager.h"
#include "foundation/NSDateSPXAdditions.h"
#include "foundation/NSDateStampDownload.h"
#include "foundation/SPXUtility.h"
#include "net/SPXCampaignList.h"
#include "net/SPXClient.h"
#include "net/SPXDiskData.h"
#include "net/SPXRemoteDecoPreLoader.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/DispatchGroup.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/foundation/AppFileRead.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Application.h"

using platform::foundation::FileManager;
using platform::foundation::UserDefaults;

namespace {

std::mutex& postDecoListLock() {
    static std::mutex mutex;
    return mutex;
}
// Read and written only under postDecoListLock(). The slot holds a strong reference, so the shared
// store lives until the slot is reset and the last outside holder lets go.
std::shared_ptr<SPXPostDecoList>& postDecoListSlot() {
    static std::shared_ptr<SPXPostDecoList> store;
    return store;
}

// ---- What the stamp and frame catalogues share ----
//
// Both catalogues keep their overviews alike: one archive per overview category under the
// client's path and ETag names, the two archives read side by side at start-up, each installed
// slot by slot into the held list under the catalogue's own lock (the caller takes it). A
// catalogue kind names what differs: the list type, the client's names and the log line.

struct StampCatalogue {
    using List = SPXCamStampListV2;
    static std::string uniqueKey(int category) { return SPXClient::stampOverviewUniqueKeyWithCategory(category); }
    static std::string archivePath(std::string_view key) { return SPXClient::stampOverviewSerializePathWithUniqueKey(key); }
    static std::string eTagKey(std::string_view key) { return SPXClient::stampOverviewEtagWithUniqueKey(key); }
    static constexpr const char* kStillReadingLog = "SPXPostDecoList: overview archives still being read";
    static const auto& items(const SPXCamStampSection& pack) { return pack.stampList; }
    static const auto& representatives(const SPXCamStampSection& pack) { return pack.representativeStampList; }
    static const auto& shopRepresentatives(const SPXCamStampSection& pack) { return pack.representativeStampListForShop; }
};

// Offers the same member names as StampCatalogue, because the templates below reach them through
// Kind. A name added to one has to be added to the other as soon as a shared template uses it.
struct FrameCatalogue {
    using List = SPXCamFrameListV4;
    static std::string uniqueKey(int category) { return SPXClient::frameOverviewUniqueKeyWithCategory(category); }
    static std::string archivePath(std::string_view key) { return SPXClient::frameOverviewSerializePathWithUniqueKey(key); }
    static std::string eTagKey(std::string_view key) { return SPXClient::frameOverviewEtagWithUniqueKey(key); }
    static constexpr const char* kStillReadingLog = "SPXPostDecoList: frame overview archives still being read";
    static const auto& items(const SPXCamFrameSection& pack) { return pack.frameList; }
    static const auto& representatives(const SPXCamFrameSection& pack) { return pack.representativeFrameList; }
    static const auto& shopRepresentatives(const SPXCamFrameSection& pack) { return pack.representativeFrameListForShop; }
};

// The archived overview of one category, or null when it is missing or unreadable (its ETag
// is then forgotten, so the next request fetches it whole).
template <class Kind>
std::shared_ptr<typename Kind::List> readOverview(int category) {
    // An archive that decodes to another type gives null here through the cast. Its ETag survives
    // this call and is forgotten by installOverview, which treats a null list as a failure.
    const std::string key = Kind::uniqueKey(category);
    auto object = SPXPostDecoList::unarchiveWithPath_eTagKey(Kind::archivePath(key), Kind::eTagKey(key));
    return std::dynamic_pointer_cast<typename Kind::List>(object);
}

// Both overview archives (categories 0 and 1), read side by side and waited for on this thread.
// The slots stay shared with the readers: one still running after the wait writes into them.
template <class Kind>
std::array<std::shared_ptr<typename Kind::List>, 2> readBothOverviews() {
    auto read = std::make_shared<std::array<std::shared_ptr<typename Kind::List>, 2>>();
    platform::dispatch::DispatchGroup group;
    // The two tasks write to different slots of the array, so they need no lock between them.
    // Neither may take a catalogue lock: the thread that waits below holds one, and the wait would
    // then run to its limit.
    for (int category = 0; category < 2; ++category)
        group.async(platform::dispatch::DispatchQueue::global(),
                    [read, category] { (*read)[static_cast<std::size_t>(category)] = readOverview<Kind>(category); });
    if (!group.wait(600)) platform::foundation::log(Kind::kStillReadingLog);
    return *read;
}

// Merges `list` into the held catalogue. A null list or one that fills no slot forgets the
// category's ETag, so the overview is fetched whole next time. Answers whether it was installed.
template <class Kind>
bool installOverview(typename Kind::List& held, const std::shared_ptr<typename Kind::List>& list, int category) {
    // The null check comes first because updateCategory needs a list to read. Forgetting the ETag
    // matters because a server that is sent a matching one may answer that nothing changed, and
    // there would be no usable copy to fall back on.
    const bool installed = list && held.updateCategory(*list);
    if (!installed) SPXClient::removeEtag(Kind::eTagKey(Kind::uniqueKey(category)));
    return installed;
}

// Reads both overview archives and installs them in order (category 0, then 1). Answers
// whether either was installed.
template <class Kind>
bool readAndInstallBothOverviews(typename Kind::List& held) {
    const auto read = readBothOverviews<Kind>();
    // Both results are put into locals before they are combined. Writing the two calls directly
    // around the || would skip category 1 whenever category 0 was installed.
    const bool shop = installOverview<Kind>(held, read[0], 0);
    const bool others = installOverview<Kind>(held, read[1], 1);
    return shop || others;
}

// A catalogue counts as loaded once the shop slot (0) and the fixed slot (3) both hold packs.
template <class List>
bool hasShopAndFixedSlot(const List& list) {
    // While this answers false, loadStampJSONV2 and loadFrameJSONV4 read the archives again on
    // each call; once it is true they return at once.
    const auto shop = list.categoryInSlot(0);
    const auto fixed = list.categoryInSlot(3);
    return shop && fixed && !shop->sectionList.empty() && !fixed->sectionList.empty();
}

// Marks a catalogue's preloads (thumbnails and originals) as not yet complete, in memory and in
// the defaults, so the next preload fetches what a new overview brought.
void markPreloadsIncomplete(std::atomic<bool>& thumbnailFlag, std::atomic<bool>& originalFlag,
                            const char* thumbnailKey, const char* originalKey) {
    // The flags have to be cleared before a preload is started, since decoPreloadThreadStamp and
    // decoPreloadThreadFrame return early when both of their flags are set.
    thumbnailFlag = false;
    originalFlag = false;
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(false, thumbnailKey);
    defaults.setBool(false, originalKey);
    defaults.synchronize();
}

// Appends what a pack shows of itself to `out`: an automatic pack's items, or (with the flag) a
// package's representative items followed by its shop ones.
template <class Kind, class Pack, class Items>
void appendPackItems(const Pack& pack, bool includeRepresentative, Items& out) {
    // The item lists are optional; one that is absent adds nothing. Items are not compared, so one
    // that stands in both representative lists is added twice.
    auto append = [&](const auto& items) {
        if (items) out.insert(out.end(), items->begin(), items->end());
    };
    // A package with three representative items and two shop ones adds five with the flag and none
    // without it. Its own item list is not used here, even when it has one.
    if (pack.downloadType == 0) {
        append(Kind::items(pack));
    } else if (includeRepresentative) {
        append(Kind::representatives(pack));
        append(Kind::shopRepresentatives(pack));
    }
}

// appendPackItems over every pack of `list`, in slot and pack order.
template <class Kind, class Items>
Items totalPackItems(const typename Kind::List& list, bool includeRepresentative) {
    Items items;
    for (int slot = 0; slot < Kind::List::kSlotCount; ++slot) {
        const auto category = list.categoryInSlot(slot);
        if (!category) continue;
        for (const auto& pack : category->sectionList)
            if (pack) appendPackItems<Kind>(*pack, includeRepresentative, items);
    }
    return items;
}

// The pack with `sectionId` in any slot of `list`, or null.
template <class List>
auto findSection(const List& list, std::int64_t sectionId)
    -> typename decltype(list.categoryInSlot(0)->sectionList)::value_type {
    // Slots are searched from 0 upwards and the first match wins, should an id stand in more than
    // one slot. The return type is taken from the list's own pack pointer type, so one template
    // serves stamps and frames.
    for (int slot = 0; slot < List::kSlotCount; ++slot) {
        const auto category = list.categoryInSlot(slot);
        if (!category) continue;
        for (const auto& pack : category->sectionList)
            if (pack && pack->sectionId == sectionId) return pack;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<SPXPostDecoList> SPXPostDecoList::sharedObject() {
    // The lock is held through the whole first build, including the load of the stamp archives. It
    // is not recursive, so code reached from that load must not call sharedObject().
    std::lock_guard<std::mutex> guard(postDecoListLock());
    auto& store = postDecoListSlot();
    if (!store) {
        store = std::make_shared<SPXPostDecoList>();
        // The completion flags are taken over from the defaults, so a preload finished in an
        // earlier run is not repeated. They are set before the store is handed to a caller.
        store->stampThumbnailFlag_ = UserDefaults::standardUserDefaults().boolForKey("StampThumbnailDownloadComplete");
        store->stampOriginalFlag_ = UserDefaults::standardUserDefaults().boolForKey("StampOriginalDownloadComplete");
        store->frameThumbnailFlag_ = UserDefaults::standardUserDefaults().boolForKey("FrameThumbnailDownloadComplete");
        store->frameOriginalFlag_ = UserDefaults::standardUserDefaults().boolForKey("FrameOriginalDownloadComplete");
        store->loadStampJSONV2();
        // The observer holds a weak reference. With a strong one the notification centre would
        // keep the store alive after resetSharedObjectForTesting().
        std::weak_ptr<SPXPostDecoList> weak = store;
        store->terminateObserver_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
            platform::ui::kUIApplicationWillTerminateNotification, nullptr, [weak](const auto&) {
                if (auto alive = weak.lock()) alive->willTerminateNotification();
            });
    }
    return store;
}

void SPXPostDecoList::resetSharedObjectForTesting() {
    std::lock_guard<std::mutex> guard(postDecoListLock());
    postDecoListSlot().reset();
}

SPXPostDecoList::SPXPostDecoList()
    : frameData_(std::make_shared<SPXCamFrameListV4>()),
      stampData_(std::make_shared<SPXCamStampListV2>()),
      mPreloadOperationQueue(std::make_shared<platform::dispatch::OperationQueue>()) {
    // The image scopes are the store's own: its preloads write into them before any picker that
    // shows their images exists, and the disk cache drops what is written to an unknown scope.
    if (auto cache = TQDiskCache::sharedDiskCache())
        for (const char* scope : {"TQURLImage/Stamp", "TQURLImage/Frame", "TQURLImage/Font"}) cache->addScope(std::string(scope));
    SPXCamStampModels::registerClasses();
    SPXCamFrameModels::registerClasses();
    // One operation at a time is a requirement and not just a way to save load: the preload steps
    // share mRequestPreloadCount and the preloader's completion count, and two operations side by
    // side would reset each other's numbers.
    mPreloadOperationQueue->setMaxConcurrentOperationCount(1);
    mPreloadOperationQueue->setName("SPXPostDecoList.preload");
}

std::shared_ptr<SPXCamStampListV2> SPXPostDecoList::mStampDataV2() const {
    // The lock covers the reading of the pointer. The caller gets the held list itself and not a
    // copy, so a later update or expiry shows through it.
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    return stampData_;
}

std::shared_ptr<platform::foundation::Codable> SPXPostDecoList::unarchiveWithPath_eTagKey(const std::string& path,
                                                                                        const std::string& eTagKey) {
    // The method is static and can run without a store, so it does not rely on the constructor
    // having registered the stamp classes.
    SPXCamStampModels::registerClasses();
    if (!FileManager::defaultManager().fileExistsAtPath(path)) {
        // Without a file there is nothing an unchanged answer from the server could refer to, so
        // the ETag goes and the next request brings the full overview.
        SPXClient::removeEtag(eTagKey);
        return nullptr;
    }
    platform::foundation::Error error;
    auto object = platform::foundation::KeyedUnarchiver::unarchiveObjectWithFile(path, &error);
    if (!object) {
        SPXClient::removeEtag(eTagKey);
        // What stood at the name was no file of the app's (a link, FIFO or folder): the read set
        // it aside whole. Only a damaged archive of the app's own goes.
        if (error.code == platform::foundation::kFileReadNoSuchFileError) return nullptr;
        platform::foundation::log("SPXPostDecoList: unreadable archive " + path + " deleted");
        // Deleting the damaged archive keeps the next start from failing on it again; that start
        // then takes the missing-file path above.
        platform::foundation::removeOwnFile(path);
        return nullptr;
    }
    return object;
}

// Expects stampLock_ to be held by the caller, as does installLocked.
bool SPXPostDecoList::isLoadedLocked() const { return hasShopAndFixedSlot(*stampData_); }

bool SPXPostDecoList::isStampDataLoaded() const {
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    return isLoadedLocked();
}

bool SPXPostDecoList::installLocked(const std::shared_ptr<SPXCamStampListV2>& list, int category) {
    return installOverview<StampCatalogue>(*stampData_, list, category);
}

bool SPXPostDecoList::loadStampJSONV2() {
    // The lock is held while the archives are read, so other callers wait for a finished catalogue
    // and do not start a second read. The reading tasks run on other threads and must therefore
    // stay away from stampLock_, recursive or not.
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    if (isLoadedLocked()) return true;
    // The two archives are read side by side; installing waits for both, on this thread.
    if (readAndInstallBothOverviews<StampCatalogue>(*stampData_)) removeExpiredStampSection();
    return isLoadedLocked();
}

bool SPXPostDecoList::loadStampShopFromFileWithCategory(int category) {
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    // Reads the one archive even when the catalogue already counts as loaded, which is how a
    // freshly stored category replaces the held one. The expiry check follows only when something
    // was installed.
    const bool installed = installLocked(readOverview<StampCatalogue>(category), category);
    if (installed) removeExpiredStampSection();
    return installed;
}

void SPXPostDecoList::setStampDataV2_preload(const std::shared_ptr<SPXCamStampListV2>& list, bool preload) {
    if (!list) return;
    // Has to run before the merge below. It finds vanished stamps by comparing the new overview
    // with the held one, and after the merge the old entries would be gone.
    removeUselessStampV2(*list);
    {
        std::lock_guard<std::recursive_mutex> guard(stampLock_);
        // The merge and the history check share one hold of the lock, so the history is checked
        // against the catalogue just merged. A catalogue that is not fully loaded skips the check,
        // since used stamps of packs not read yet would look as if they had vanished.
        stampData_->updateCategory(*list);
        // Used stamps of vanished packs leave the history once the catalogue is whole.
        if (isLoadedLocked()) SPXPostStampHistory::sharedHistory()->validationCheckWithNewList(*list, *this);
    }
    // Comes before the preload starts. With both flags still set, decoPreloadThreadStamp would
    // return without fetching the new images.
    markPreloadsIncomplete(stampThumbnailFlag_, stampOriginalFlag_, "StampThumbnailDownloadComplete",
                           "StampOriginalDownloadComplete");
    if (preload) decoPreloadThreadStamp();
    removeExpiredStampSection();
}

std::vector<std::shared_ptr<SPXCamStampCategory>> SPXPostDecoList::stampCategoryArray() const {
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    return stampData_->list();
}

std::shared_ptr<SPXCamStampCategory> SPXPostDecoList::stampCategoryWithCategoryIndex(int slot) const {
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    return stampData_->categoryInSlot(slot);
}

std::shared_ptr<SPXCamStampSection> SPXPostDecoList::stampSectionWithSectionId(std::int64_t sectionId) {
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    return findSection(*stampData_, sectionId);
}

std::shared_ptr<SPXCamStampSection> SPXPostDecoList::stampSectionWithCategoryIndex_sectionIndex(int slot,
                                                                                                  int index) const {
    // The category is fetched under the lock and then held by its shared pointer, so it stays
    // alive for the index lookup. An empty slot gives null.
    const auto category = stampCategoryWithCategoryIndex(slot);
    return category ? category->stampSectionWithSectionIndex(index) : nullptr;
}

SPXPostDecoList::SectionList SPXPostDecoList::validStampSectionListOfCategory(int slot) {
    // The result is a new list of shared pack pointers, so the caller can walk it after the lock
    // is released while expiry takes packs out of the catalogue. An empty slot gives an empty
    // list.
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    SectionList valid;
    if (const auto category = stampData_->categoryInSlot(slot))
        for (const auto& pack : category->sectionList)
            if (pack && !pack->isDownloadableDateExpired()) valid.push_back(pack);
    return valid;
}

SPXPostDecoList::StampList SPXPostDecoList::stampListWithCategoryIndex(int slot) {
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    // Packs that carry no stamp list are passed over. The stamps come from the overview, so this
    // does not look at the detail of a downloaded package as stampListV2WithSection does.
    StampList stamps;
    if (const auto category = stampData_->categoryInSlot(slot))
        for (const auto& pack : category->sectionList)
            if (pack && pack->stampList) stamps.insert(stamps.end(), pack->stampList->begin(), pack->stampList->end());
    return stamps;
}

SPXPostDecoList::StampList SPXPostDecoList::representativeStampListV2WithSection(const SPXCamStampSection& section,
                                                                                 int rowSize) const {
    if (!section.representativeStampList) return {};
    const auto& all = *section.representativeStampList;
    // One place of the row is left free. With rowSize 5 and ten representatives the answer has
    // four; with two representatives it has both. A rowSize of 0 or less would go negative, so it
    // is raised to 0 before the cast to an unsigned size.
    const std::size_t n = std::min(all.size(), static_cast<std::size_t>(std::max(0, rowSize - 1)));
    return StampList(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
}

SPXPostDecoList::StampList SPXPostDecoList::totalStampListV2_includeRepresentative(const SPXCamStampListV2& list,
                                                                                  bool includeRepresentative) {
    // The list passed in may be the held one, so the walk is done under the lock. An overview that
    // is not installed yet works just as well.
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    return totalPackItems<StampCatalogue, StampList>(list, includeRepresentative);
}

SPXPostDecoList::StampList SPXPostDecoList::stampListV2WithSection(const SPXCamStampSection& section) {
    // The type is tested first, so the pack's state is looked up only for type 1. Once such a pack
    // is downloaded, its detail decides: a missing detail gives an empty list and does not fall
    // back to the stamps in the overview.
    if (section.downloadType == 1 &&
        SPXSectionStateManager::sharedObject()->sectionStateInfo(section.sectionId)->downloadStatus ==
            SPXSectionDownloadStatusDownloaded) {
        auto detail = detailCache_.sectionDetailInfo(section.sectionId);
        return detail ? detail->stampList : StampList{};
    }
    return section.stampList.value_or(StampList{});
}

SPXPostDecoList::StampList SPXPostDecoList::stampListWithCategoryIndex_sectionIndex(int slot, int index) {
    const auto section = stampSectionWithCategoryIndex_sectionIndex(slot, index);
    return section ? stampListV2WithSection(*section) : StampList{};
}

// ---- Cached overviews and clean-up ----

namespace {

// The background clean-up: one serial queue, so deletions keep their order and tests can wait.
std::shared_ptr<platform::dispatch::DispatchQueue> cleanUpQueue() {
    // The queue is made on first use and shared by whatever needs deleting here, for stamps,
    // frames and fonts alike. Being static, it does not depend on the store's lifetime.
    static auto queue = platform::dispatch::DispatchQueue::createSerial("SPXPostDecoList.cleanUp");
    return queue;
}

template <class T>
std::shared_ptr<T> readCache(const std::string& path) {
    // Null stands for a missing file, an unreadable one and one holding another type. In contrast
    // to unarchiveWithPath_eTagKey, this leaves both the file and the ETag as they are.
    if (!FileManager::defaultManager().fileExistsAtPath(path)) return nullptr;
    return std::dynamic_pointer_cast<T>(platform::foundation::KeyedUnarchiver::unarchiveObjectWithFile(path));
}

void deleteFromDiskCache(std::vector<platform::foundation::URL> urls, const char* scope) {
    if (urls.empty()) return;
    // The URLs are moved into the block, but the scope is captured as a bare pointer. It has to
    // outlive the queue's work, which the string literals passed by the callers do.
    cleanUpQueue()->async([urls = std::move(urls), scope] {
        auto cache = TQDiskCache::sharedDiskCache();
        for (const auto& url : urls) cache->removeDataForRemoteURL_scope(url, std::string(scope));
    });
}

// Thumbnail, original and (date stamps only) glyph maps of a stamp.
void appendStampURLs(const SPXCamStampV2& stamp, std::vector<platform::foundation::URL>& urls) {
    if (auto url = stamp.thumbnailURL()) urls.push_back(*url);
    if (auto url = stamp.originalURL()) urls.push_back(*url);
    if (stamp.type != SPXCamStampV2::Date) return;
    if (auto glyphs = stamp.dateFontURLList()) urls.insert(urls.end(), glyphs->begin(), glyphs->end());
}

}  // namespace

std::shared_ptr<SPXCampaignList> SPXPostDecoList::loadCampaignListCache() { return SPXCampaignList::loadCampaignListCache(); }

std::shared_ptr<SPXCamStoreList> SPXPostDecoList::loadStoreListCache() {
    SPXCamStoreList::registerClasses();
    auto list = readCache<SPXCamStoreList>(SPXClient::storeOverviewSerializePath(SPXClient::localeAndMcc()));
    // The list is pruned after each read, since the archive itself is not rewritten here.
    if (list) list->removeStoresOfCompletedEvents();
    return list;
}

std::shared_ptr<SPXCamStampCategory> SPXPostDecoList::loadStoreDetailCache(std::int64_t storeId) {
    SPXCamStampModels::registerClasses();
    return readCache<SPXCamStampCategory>(SPXClient::storeDetailSerializePath(storeId, SPXClient::localeAndMcc()));
}

std::shared_ptr<SPXCamFontList> SPXPostDecoList::loadFontListCache() {
    SPXCamFontList::registerClasses();
    const std::string K = SPXClient::localeAndMcc();
    const std::string path = SPXClient::fontOverviewSerializePath(K);
    auto& files = FileManager::defaultManager();
    // When the current archive exists the older property list is not consulted, even if the
    // archive turns out to be unreadable and null is answered.
    if (files.fileExistsAtPath(path)) return readCache<SPXCamFontList>(path);
    const std::string legacy = SPXClient::dataFilePathWithFileName("font_overview_" + K + ".plist");
    auto dictionary = platform::foundation::PropertyListSerialization::dictionaryWithContentsOfFile(legacy);
    if (!dictionary) return nullptr;
    auto list = std::make_shared<SPXCamFontList>(platform::foundation::Value(*dictionary));
    // The old file is removed only after the new archive has been written. If that write fails,
    // the list is still answered and the next call converts the old file again.
    if (platform::foundation::KeyedArchiver::archiveRootObject_toFile(*list, path)) platform::foundation::removeOwnFile(legacy);
    return list;
}

void SPXPostDecoList::removeUselessCampaignData_newData(const std::shared_ptr<SPXCampaignList>& previous,
                                                        const std::shared_ptr<SPXCampaignList>& latest) {
    // With either list missing there is nothing to compare, and treating a missing new list as
    // empty would delete the images of campaigns that still run.
    if (!previous || !latest) return;
    // Ids of the new list are kept. With campaigns 1, 2 and 3 before and 2 and 3 now, only the
    // image of 1 is deleted. Campaigns that stay but change their image are not looked at.
    std::set<std::int64_t> kept;
    for (const auto& campaign : latest->list()) kept.insert(campaign.campaignId);
    std::vector<platform::foundation::URL> urls;
    for (const auto& campaign : previous->list())
        if (!kept.count(campaign.campaignId))
            if (auto url = campaign.imageURL()) urls.push_back(*url);
    deleteFromDiskCache(std::move(urls), "campaigns");
}

void SPXPostDecoList::removeUselessStoreListData_newData(const std::shared_ptr<SPXCamStoreList>& previous,
                                                         const std::shared_ptr<SPXCamStoreList>& latest) {
    if (!previous || !latest) return;
    std::set<std::int64_t> kept;
    for (const auto& store : latest->storeList) kept.insert(store->storeId());
    std::vector<platform::foundation::URL> urls;
    for (const auto& store : previous->storeList)
        if (!kept.count(store->storeId()))
            if (auto url = store->bannerURL()) urls.push_back(*url);
    // Store banners are cached in the same scope as the stamp images, so they have to be deleted
    // from that scope too.
    deleteFromDiskCache(std::move(urls), "TQURLImage/Stamp");
}

void SPXPostDecoList::removeUselessStoreDetailData_newData(const std::shared_ptr<SPXCamStampCategory>& previous,
                                                           const std::shared_ptr<SPXCamStampCategory>& latest) {
    if (!previous || !latest) return;
    // Stamps are compared by name over every pack's stamps and representative stamps.
    auto stampsOf = [](const SPXCamStampCategory& category) {
        // The result holds shared pointers to the stamps. A stamp found in more than one of a
        // pack's lists appears more than once; the set of names and the deletion cope with that.
        std::vector<std::shared_ptr<SPXCamStampV2>> stamps;
        for (const auto& section : category.sectionList)
            for (const auto* list : {&section->stampList, &section->representativeStampList, &section->representativeStampListForShop})
                if (*list) stamps.insert(stamps.end(), (*list)->begin(), (*list)->end());
        return stamps;
    };
    // The name decides what stays. A stamp that has moved to another pack under the same name
    // keeps its images, and a stamp without a name is neither a reason to keep nor a candidate for
    // deletion.
    std::set<std::string> kept;
    for (const auto& stamp : stampsOf(*latest))
        if (stamp->name) kept.insert(*stamp->name);
    std::vector<platform::foundation::URL> urls;
    for (const auto& stamp : stampsOf(*previous))
        if (stamp->name && !kept.count(*stamp->name)) appendStampURLs(*stamp, urls);
    deleteFromDiskCache(std::move(urls), "TQURLImage/Stamp");
}

void SPXPostDecoList::removeUselessFontData_newData(const std::shared_ptr<SPXCamFontList>& previous,
                                                   const std::shared_ptr<SPXCamFontList>& latest) {
    if (!previous || !latest) return;
    std::set<std::int64_t> kept;
    for (const auto& font : latest->list) kept.insert(font->fontId);
    std::vector<platform::foundation::URL> urls;
    std::vector<std::shared_ptr<SPXCamFont>> vanished;
    for (const auto& font : previous->list) {
        if (kept.count(font->fontId)) continue;
        if (auto url = font->fontURL()) urls.push_back(*url);
        // A font without a file URL is listed as well, because the text system and the text
        // history have to be tidied even when there is no file to delete.
        vanished.push_back(font);
    }
    // A withdrawn font is no longer drawn: it leaves the text system, and the text history loses
    // its entries and the stamps made in it (their font file is about to go). Its state stays.
    for (const auto& font : vanished) {
        auto state = SPXFontStateManager::sharedObject()->fontState(font->fontId);
        // The recorded PostScript name is tried first, then the one SPXFontManager finds for the
        // font. Without a name the font is skipped, since the registration check and both history
        // calls go by that name.
        std::optional<std::string> name = state->fontPostscriptName();
        if (!name) name = SPXFontManager::getFontPostscriptName(font);
        if (!name) continue;
        if (SPXFontManager::checkFontRegisted(name)) SPXFontManager::unregistFont_fontState(font, state);
        auto history = SPXPostTextHistory::sharedHistory();
        history->removeFontWithEnglishName(*name);
        history->removeFontStamp(*name);
    }
    if (urls.empty()) return;
    // The files are queued for deletion after the loop has unregistered the fonts. Font files are
    // kept by SPXDiskData and not by TQDiskCache, so deleteFromDiskCache cannot be used here.
    cleanUpQueue()->async([urls = std::move(urls)] {
        auto store = SPXDiskData::sharedDiskData();
        for (const auto& url : urls) store->removeDataForRemoteURL_scope(url, std::string("fonts"));
    });
}

void SPXPostDecoList::removeUselessStampV2(const SPXCamStampListV2& latest) {
    const auto latestStamps = totalStampListV2_includeRepresentative(latest, true);
    // A new overview that yields no stamps deletes nothing. removeUselessFrameV4 has no such exit
    // and then drops the images of the categories the overview names.
    if (latestStamps.empty()) return;
    std::set<std::string> kept;
    for (const auto& stamp : latestStamps)
        if (stamp && stamp->name) kept.insert(*stamp->name);
    // An overview can cover part of the catalogue. Only held categories whose id it names are
    // compared; otherwise an overview of the shop alone would make the stamps of the other
    // categories look withdrawn.
    std::set<std::string> named;
    for (const auto& category : latest.list())
        if (category->categroyId) named.insert(*category->categroyId);
    std::vector<platform::foundation::URL> urls;
    // Old items: every item of the held categories the new overview names, in slot order, as
    // the total list counts them (automatic packs' stamps, packages' representative stamps).
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    for (const auto& category : stampData_->list()) {
        if (!category->categroyId || !named.count(*category->categroyId)) continue;
        for (const auto& section : category->sectionList) {
            StampList stamps;
            // Uses the same selection as the list of kept names above, so both sides of the
            // comparison count the same kinds of stamps. Images of a package's other stamps are
            // left to the expiry path.
            appendPackItems<StampCatalogue>(*section, true, stamps);
            for (const auto& stamp : stamps)
                if (stamp && stamp->name && !kept.count(*stamp->name)) appendStampURLs(*stamp, urls);
        }
    }
    deleteFromDiskCache(std::move(urls), "TQURLImage/Stamp");
}

// The queue is serial, so an empty block run synchronously returns after the work queued before it
// has finished.
void SPXPostDecoList::waitForCleanUpForTesting() { cleanUpQueue()->sync([] {}); }

// ---- Expiry ----

namespace {

using platform::foundation::Date;

// Strictly after 23:59:59 of the date's day; a missing date is long past.
bool isPastEndOfDay(Date now, const std::optional<Date>& date) {
    return now > NSDateStampDownload::calculateTomorrowMidnight(date);
}

// The expiry walk both catalogues share, over the package packs outside slots 0 and 1 of `list`
// (the caller holds the catalogue's lock). A pack whose download is over but which is still
// downloadable loses its state and its data (`removeData`) at once; a pack that leaves loses
// them too and is then taken out of the catalogue (`removePack`), after the walk. Answers
// whether any state changed, so the caller saves the states.
template <class List, class States, class RemoveData, class RemovePack>
bool expirePackages(const List& list, States& states, Date now, RemoveData removeData, RemovePack removePack) {
    std::vector<std::int64_t> expired;
    bool changed = false;
    for (int slot = 2; slot < List::kSlotCount; ++slot) {
        const auto category = list.categoryInSlot(slot);
        if (!category) continue;
        // The pack list is copied, so the callbacks can change the category without disturbing
        // this walk. The shared pointers keep the packs alive until the copy goes.
        const auto packs = category->sectionList;
        for (const auto& pack : packs) {
            if (pack->downloadType == 0) continue;
            auto state = states.sectionStateInfo(pack->sectionId);
            const bool pastDownloadable = isPastEndOfDay(now, pack->downloadableDate);
            // A pack that was not downloaded has no data to lose and goes once its last download
            // day is over. One that is just being downloaded matches neither branch and is left
            // for a later check.
            if (state->downloadStatus == SPXSectionDownloadStatusNone && !state->isDownloading) {
                if (pastDownloadable) expired.push_back(pack->sectionId);
            } else if (state->downloadStatus == SPXSectionDownloadStatusDownloaded) {
                // There are two ways to lapse. After the user's confirmation the pack goes as soon
                // as its valid date has passed; without it there is a grace period of seven days
                // counted by addDaysMidnight. For a pack valid until 10 June, confirmation means
                // it can go right after that time, otherwise not before the limit computed for 17
                // June. A downloaded pack with no valid date counts as lapsed at once.
                const bool confirmedAndPast = state->isExpiredConfirmed && state->useValidDate && now > *state->useValidDate;
                const bool weekPast = !state->useValidDate ||
                                      now > NSDateSPXAdditions::addDaysMidnight(*state->useValidDate, 7);
                if (!confirmedAndPast && !weekPast) continue;
                // The download is over in both branches. A pack that can no longer be fetched
                // leaves the catalogue after the walk, while one that still can stays on offer and
                // merely loses its record and data, so it looks not downloaded again.
                if (pastDownloadable) {
                    expired.push_back(pack->sectionId);
                } else {
                    states.removeSectionStateInfo(pack->sectionId);
                    removeData(pack->sectionId);
                    changed = true;
                }
            }
        }
    }
    // The order inside this loop matters. removeData looks the pack up by its id and does nothing
    // when it is not found, so the pack has to stay in the catalogue until its data has been dealt
    // with.
    for (auto sectionId : expired) {
        states.removeSectionStateInfo(sectionId);
        removeData(sectionId);
        removePack(sectionId);
    }
    return changed || !expired.empty();
}

// Takes the pack with `sectionId` out of the first category holding it, when it is past its
// downloadable date (a pack without one always is).
template <class Categories>
void removePackPastDownloadable(const Categories& categories, std::int64_t sectionId, Date now) {
    for (const auto& category : categories) {
        // Taken by reference, because the erase below has to change the category's own list.
        auto& packs = category->sectionList;
        auto found = std::find_if(packs.begin(), packs.end(), [&](const auto& pack) { return pack->sectionId == sectionId; });
        if (found == packs.end()) continue;
        // The date is tested again for callers that come from elsewhere than the expiry walk. This
        // test is against the exact date, while the walk waits for the end of that day, so packs
        // sent by the walk pass it. The search ends at the first category holding the pack,
        // whether or not it was erased.
        if (now > (*found)->downloadableDate.value_or(Date::distantPast())) packs.erase(found);
        return;
    }
}

}  // namespace

void SPXPostDecoList::removeExpiredStampSection() {
    const Date now = SPXDecoClock::now();
    auto states = SPXSectionStateManager::sharedObject();
    // Both callbacks come back into methods that take stampLock_ again, which works only because
    // the lock is recursive.
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    const bool changed = expirePackages(
        *stampData_, *states, now, [this](std::int64_t sectionId) { removeStampSectionData(sectionId); },
        [this](std::int64_t sectionId) { removeSection(sectionId); });
    // The states are saved once after the walk and not per pack, and not at all when nothing
    // expired.
    if (changed) states->saveStampSectionState();
}

void SPXPostDecoList::removeSection(std::int64_t sectionId) {
    const Date now = SPXDecoClock::now();
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    removePackPastDownloadable(stampData_->list(), sectionId, now);
}

void SPXPostDecoList::removeStampSectionData(std::int64_t sectionId) {
    auto pack = stampSectionWithSectionId(sectionId);
    // The pack is needed for its type and its id, so this has to run while it is still in the
    // catalogue. The stamps of automatic packs are left alone.
    if (!pack || pack->downloadType == 0) return;
    // The stamps are taken from the pack's detail; without one no images are queued, but the
    // history below is still tidied. Their images go to the pending list and not straight to
    // deletion, so restoreStampFromDelete can save them if the pack is downloaded again before the
    // sweep.
    if (auto detail = detailCache_.sectionDetailInfo(sectionId))
        for (const auto& stamp : detail->stampList) {
            std::vector<platform::foundation::URL> urls;
            if (auto url = stamp->thumbnailURL()) urls.push_back(*url);
            if (auto url = stamp->originalURL()) urls.push_back(*url);
            deletedStampList_.append(urls);
        }
    auto history = SPXPostStampHistory::sharedHistory();
    const auto used = history->stampHistoryList();
    // The history is changed only when it holds a stamp of this pack.
    if (std::any_of(used.begin(), used.end(), [&](const auto& stamp) { return stamp && stamp->sectionId == pack->sectionId; }))
        history->removeStampWithSectionId(pack->sectionId);
}

// ---- Pending deletions ----

std::vector<platform::foundation::URL> SPXPostDecoList::PendingList::copy() const {
    std::lock_guard<std::mutex> guard(lock);
    return urls;
}

void SPXPostDecoList::PendingList::append(const std::vector<platform::foundation::URL>& more) {
    std::lock_guard<std::mutex> guard(lock);
    urls.insert(urls.end(), more.begin(), more.end());
}

void SPXPostDecoList::PendingList::takeBack(const std::vector<platform::foundation::URL>& given) {
    std::lock_guard<std::mutex> guard(lock);
    // Takes off all entries equal to a given URL, including repeated ones, so a URL queued twice
    // is fully saved by one take-back. URLs that are not listed are ignored.
    std::erase_if(urls, [&](const auto& url) { return std::find(given.begin(), given.end(), url) != given.end(); });
}

void SPXPostDecoList::PendingList::sweep(const std::vector<platform::foundation::URL>& snapshot,
                                         const std::function<void(const platform::foundation::URL&)>& remove) {
    // The lock is taken per URL and not around the loop, so a take-back waits for one deletion at
    // most. The remove function runs under that lock and must not call back into the same list,
    // since the mutex is not recursive.
    for (const auto& url : snapshot) {
        // Still listed: take this one entry off and delete under the lock, so a take-back
        // either comes first (the file stays) or after the deletion (the new file stays).
        std::lock_guard<std::mutex> guard(lock);
        auto found = std::find(urls.begin(), urls.end(), url);
        // Missing here means that it was taken back, or that another sweep has handled it, so the
        // file is left alone. A URL queued twice is in the snapshot twice and loses one entry on
        // each pass.
        if (found == urls.end()) continue;
        urls.erase(found);
        remove(url);
    }
}

void SPXPostDecoList::removeDeletedStampSection() {
    // The sweep works through a copy taken now. Other URLs that are queued while it runs wait for
    // the next sweep.
    const auto snapshot = deletedStampList_.copy();
    if (snapshot.empty()) return;
    // Runs between the copy and the sweep, so a test can take a URL back at just that moment.
    if (sweepHookForTesting_) sweepHookForTesting_();
    auto cache = TQDiskCache::sharedDiskCache();
    deletedStampList_.sweep(snapshot, [&](const auto& url) {
        cache->removeDataForRemoteURL_scope(url, std::string("TQURLImage/Stamp"));
    });
}

void SPXPostDecoList::restoreStampFromDelete(const std::vector<platform::foundation::URL>& urls) {
    deletedStampList_.takeBack(urls);
}

std::vector<platform::foundation::URL> SPXPostDecoList::deletedStampList() const { return deletedStampList_.copy(); }

void SPXPostDecoList::removeFont_needSave(const SPXCamFont& font, bool needSave) {
    // The file and the previews go to separate lists because they are deleted from different
    // stores and only the file can be taken back.
    if (auto url = font.fontURL()) deletedFontList_.append({*url});
    deletedFontImageList_.append(font.previewURLs());
    // A removed font is no longer drawn: its file leaves the text system and its name the text
    // history, with the stamps made in it.
    SPXFontManager::unregistFontWithURL(font.fontURL());
    // The name is read from the font's state, so this has to happen before removeFontState below.
    // The name in the catalogue entry is the fallback; with neither, the text history is left as
    // it is.
    std::optional<std::string> name = SPXFontStateManager::sharedObject()->fontState(font.fontId)->fontPostscriptName();
    if (!name) name = font.fontPostscriptName;
    if (name) {
        auto history = SPXPostTextHistory::sharedHistory();
        history->removeFontWithEnglishName(*name);
        history->removeFontStamp(*name);
    }
    auto states = fontStates();
    states->removeFontState(font.fontId);
    // A caller that removes several fonts can pass false and save once at the end.
    if (needSave) states->saveFontState();
}

std::shared_ptr<SPXFontStateManager> SPXPostDecoList::fontStates() const { return SPXFontStateManager::sharedObject(); }

void SPXPostDecoList::unregisterFont(const std::optional<platform::foundation::URL>& url) {
    const auto path = SPXFontManager::filePathForFontURL(url);
    // The path is tested first, since there may be no stored file for the URL. A failure is only
    // logged and the caller is not told.
    if (path && platform::graphics::Font::unregisterFontFile(*path)) return;
    const std::string what = path ? "the font file " + *path + " is not registered"
                                  : "no stored font file for " + (url ? url->absoluteString() : std::string("(null)"));
    platform::foundation::log("Failed to unregist font from postDeco: " + what);
}

void SPXPostDecoList::removeFonts(const std::vector<std::shared_ptr<SPXCamFont>>& fonts) {
    for (const auto& font : fonts)
        if (font) removeFont(*font);
    // One save after the loop covers the whole batch, and it is made even when the list was empty.
    fontStates()->saveFontState();
}

void SPXPostDecoList::restoreFontFromDelete(const std::vector<platform::foundation::URL>& urls) {
    // Only the font files are taken back: their previews are cached images that the next sweep
    // still deletes and the font's page fetches again.
    deletedFontList_.takeBack(urls);
}

void SPXPostDecoList::removeDeletedFont() {
    // Both lists are copied before either sweep starts, and one non-empty list is enough to go on.
    const auto files = deletedFontList_.copy();
    const auto previews = deletedFontImageList_.copy();
    if (files.empty() && previews.empty()) return;
    auto store = SPXDiskData::sharedDiskData();
    deletedFontList_.sweep(files, [&](const auto& url) { store->removeDataForRemoteURL_scope(url, std::string("fonts")); });
    auto cache = TQDiskCache::sharedDiskCache();
    deletedFontImageList_.sweep(previews, [&](const auto& url) {
        cache->removeDataForRemoteURL_scope(url, std::string("TQURLImage/Font"));
    });
}

std::vector<platform::foundation::URL> SPXPostDecoList::deletedFontList() const { return deletedFontList_.copy(); }
std::vector<platform::foundation::URL> SPXPostDecoList::deletedFontImageList() const {
    return deletedFontImageList_.copy();
}

void SPXPostDecoList::removeAllDeletedCacheImage() {
    // The work may start after the store has gone. The histories are shared objects of their own
    // and are swept either way; the store's pending lists are swept only if it is still alive, and
    // the strong reference taken then keeps it alive until the block ends.
    std::weak_ptr<SPXPostDecoList> weak = weak_from_this();
    cleanUpQueue()->async([weak] {
        SPXPostTextHistory::sharedHistory()->removeStampsDeletedFromHistory();
        SPXPostBrushHistory::sharedHistory()->removeStampsDeletedFromHistory();
        auto stamps = SPXPostStampHistory::sharedHistory();
        stamps->removeStampsDeletedFromHistory();
        stamps->removeExternalStampsDeletedFromHistory();
        auto self = weak.lock();
        if (!self) return;
        self->removeDeletedStampSection();
        self->removeDeletedFont();
    });
}

void SPXPostDecoList::willTerminateNotification() {
    removeDeletedFrameSection();
    removeDeletedStampSection();
    removeDeletedFont();
}

// ---- Preloading ----

namespace {

std::mutex& diskSpaceLock() {
    static std::mutex mutex;
    return mutex;
}
std::optional<std::uint64_t>& diskSpaceForTesting() {
    static std::optional<std::uint64_t> megabytes;
    return megabytes;
}
std::uint64_t availableDiskSpaceMByte() {
    {
        // The test value is read in its own block, so the lock is released before the real disk
        // query is made.
        std::lock_guard<std::mutex> guard(diskSpaceLock());
        if (diskSpaceForTesting()) return *diskSpaceForTesting();
    }
    return SPXUtility::getAvailableDiskSpaceMByte();
}

// These numbers name the preloader's queues. Frame thumbnails use the high one, frame originals
// and stamp thumbnails share the middle one, and stamp originals use the low one. The entry points
// below resume the pair their own images need.
constexpr int kPreloadHigh = 2;
constexpr int kPreloadMiddle = 1;
constexpr int kPreloadLow = 0;
constexpr const char* kStampScope = "TQURLImage/Stamp";

}  // namespace

void SPXPostDecoList::setAvailableDiskSpaceMByteForTesting(std::optional<std::uint64_t> megabytes) {
    std::lock_guard<std::mutex> guard(diskSpaceLock());
    diskSpaceForTesting() = megabytes;
}

void SPXPostDecoList::decoPreloadThreadStamp() {
    if (stampThumbnailFlag_ && stampOriginalFlag_) return;
    auto preloader = SPXRemoteDecoPreLoader::sharedPreLoader();
    preloader->suspendQueue_suspend(kPreloadMiddle, false);
    preloader->suspendQueue_suspend(kPreloadLow, false);
    // The two queues stamps use are resumed above. If the preloader is already working, that is
    // enough for it to carry on; a new operation is added only when it is idle.
    if (!preloader->isExecuting()) decoPreloadThreadFrame_isStampPreload(false, true);
}

void SPXPostDecoList::decoPreloadThreadFrame() {
    if (frameThumbnailFlag_ && frameOriginalFlag_) return;
    auto preloader = SPXRemoteDecoPreLoader::sharedPreLoader();
    preloader->suspendQueue_suspend(kPreloadHigh, false);
    preloader->suspendQueue_suspend(kPreloadMiddle, false);
    // As for stamps, resuming is enough while the preloader is busy, and a new operation is added
    // only when it is idle.
    if (!preloader->isExecuting()) decoPreloadThreadFrame_isStampPreload(true, false);
}

void SPXPostDecoList::suspendPreloadThreadFrame() { SPXRemoteDecoPreLoader::sharedPreLoader()->suspendAllQueues(true); }

void SPXPostDecoList::decoPreloadThread() {
    // Nothing is resumed or queued when the four steps are complete. In contrast to the separate
    // stamp and frame calls, this one adds an operation even while the preloader is working.
    if (frameThumbnailFlag_ && frameOriginalFlag_ && stampThumbnailFlag_ && stampOriginalFlag_) return;
    SPXRemoteDecoPreLoader::sharedPreLoader()->suspendAllQueues(false);
    decoPreloadThreadFrame_isStampPreload(true, true);
}

void SPXPostDecoList::suspendPreloadThreadStamp() { SPXRemoteDecoPreLoader::sharedPreLoader()->suspendAllQueues(true); }

void SPXPostDecoList::decoPreloadThreadFrame_isStampPreload(bool frames, bool stamps) {
    // Keeps repeated calls from piling up work: with two operations in the queue a third is still
    // accepted, with three the call does nothing.
    if (mPreloadOperationQueue->operationCount() > 2) return;
    // Stops at 99 and goes on at 100. The space is checked when the operation is queued and not
    // again while it runs.
    if (availableDiskSpaceMByte() < 100) return;
    // A waiting operation does not keep the store alive; once it runs, the strong reference inside
    // does so until its steps are over.
    std::weak_ptr<SPXPostDecoList> weak = weak_from_this();
    mPreloadOperationQueue->addOperationWithBlock([weak, frames, stamps] {
        auto self = weak.lock();
        if (!self) return;
        auto preloader = SPXRemoteDecoPreLoader::sharedPreLoader();
        // When the frame catalogue cannot be loaded, its steps are skipped and the stamps still
        // get their turn.
        if (frames && self->loadFrameJSONV4()) {
            self->preloadFrameThumbnailImagesWithQueueType(kPreloadHigh);
            // Each step waits for its queue to run empty before it is judged. The next step sets
            // both counts back to 0, so starting it early would mix the two sets of downloads.
            preloader->waitUntilExecutionEndForQueue(kPreloadHigh);
            self->completeStep(self->frameThumbnailFlag_, "FrameThumbnailDownloadComplete");
            self->preloadFrameOriginalImagesWithQueueType(kPreloadMiddle);
            preloader->waitUntilExecutionEndForQueue(kPreloadMiddle);
            self->completeStep(self->frameOriginalFlag_, "FrameOriginalDownloadComplete");
        }
        if (!stamps || !self->loadStampJSONV2()) return;
        self->preloadStampThumbnailImagesWithQueueType(kPreloadMiddle);
        preloader->waitUntilExecutionEndForQueue(kPreloadMiddle);
        self->completeStep(self->stampThumbnailFlag_, "StampThumbnailDownloadComplete");
        self->preloadStampOriginalImagesWithQueueType(kPreloadLow);
        preloader->waitUntilExecutionEndForQueue(kPreloadLow);
        self->completeStep(self->stampOriginalFlag_, "StampOriginalDownloadComplete");
    });
}

void SPXPostDecoList::completeStep(std::atomic<bool>& flag, const char* key) {
    // Compares finished downloads with the requests of the step just run. With 40 requested and 39
    // finished the flag stays false and a later preload asks for the rest; with none requested,
    // because the images were cached already, 0 is not less than 0 and the step counts as
    // complete.
    if (SPXRemoteDecoPreLoader::sharedPreLoader()->downloadCompeteCount() < mRequestPreloadCount || flag) return;
    flag = true;
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(true, key);
    defaults.synchronize();
}

void SPXPostDecoList::preloadStampThumbnailImagesWithQueueType(int queueType) {
    // Both counts start again before the early return below, since completeStep reads them after
    // this method whether or not it requested anything.
    mRequestPreloadCount = 0;
    auto preloader = SPXRemoteDecoPreLoader::sharedPreLoader();
    preloader->setDownloadCompeteCount(0);
    if (stampThumbnailFlag_) return;
    auto cache = TQDiskCache::sharedDiskCache();
    for (const auto& stamp : totalStampListV2_includeRepresentative(*stampData_, true)) {
        const auto url = stamp->thumbnailURL();
        // Cached images are neither requested nor counted, so after an interrupted run only the
        // missing ones are fetched.
        if (!url || cache->isCachedForRemoteURL_scope(url, std::string(kStampScope))) continue;
        preloader->requestImage_withScope_queueType_doFileCheck(url, std::string(kStampScope), queueType, false);
        ++mRequestPreloadCount;
    }
}

void SPXPostDecoList::preloadStampOriginalImagesWithQueueType(int queueType) {
    mRequestPreloadCount = 0;
    auto preloader = SPXRemoteDecoPreLoader::sharedPreLoader();
    preloader->setDownloadCompeteCount(0);
    if (stampOriginalFlag_) return;
    auto cache = TQDiskCache::sharedDiskCache();
    // Passing false leaves out the representative stamps of packages, so full-size images are
    // fetched ahead for automatic packs only. The thumbnail step passes true and covers both.
    for (const auto& stamp : totalStampListV2_includeRepresentative(*stampData_, false)) {
        std::vector<platform::foundation::URL> urls;
        if (auto url = stamp->originalURL()) urls.push_back(*url);
        // A date stamp is drawn from glyph images as well, so these are fetched along with its
        // original and count as requests of their own.
        if (stamp->type == SPXCamStampV2::Date)
            if (auto glyphs = stamp->dateFontURLList()) urls.insert(urls.end(), glyphs->begin(), glyphs->end());
        for (const auto& url : urls) {
            if (cache->isCachedForRemoteURL_scope(url, std::string(kStampScope))) continue;
            preloader->requestImage_withScope_queueType_doFileCheck(url, std::string(kStampScope), queueType, false);
            ++mRequestPreloadCount;
        }
    }
}

std::size_t SPXPostDecoList::preloadOperationCountForTesting() const { return mPreloadOperationQueue->operationCount(); }

void SPXPostDecoList::setPreloadQueueSuspendedForTesting(bool suspended) { mPreloadOperationQueue->setSuspended(suspended); }

bool SPXPostDecoList::waitForPreloadForTesting(double timeout) {
    // Answers for the operations of this store's queue within the given time; the clean-up queue
    // has its own wait.
    return mPreloadOperationQueue->waitUntilAllOperationsAreFinished(timeout);
}

// ---- The frame catalogue ----

std::shared_ptr<SPXCamFrameListV4> SPXPostDecoList::frameDataV4() const {
    std::lock_guard<std::recursive_mutex> guard(frameLock_);
    return frameData_;
}

// Expects frameLock_ to be held by the caller, as does installFrameLocked.
bool SPXPostDecoList::isFrameLoadedLocked() const { return hasShopAndFixedSlot(*frameData_); }

bool SPXPostDecoList::isFrameDataLoaded() const {
    std::lock_guard<std::recursive_mutex> guard(frameLock_);
    return isFrameLoadedLocked();
}

bool SPXPostDecoList::installFrameLocked(const std::shared_ptr<SPXCamFrameListV4>& list, int category) {
    return installOverview<FrameCatalogue>(*frameData_, list, category);
}

bool SPXPostDecoList::loadFrameJSONV4() {
    // As with stamps, the lock is held while the reading tasks run on other threads, so those must
    // not take frameLock_. sharedObject() does not load frames, so the first caller that needs
    // them pays for the read here.
    std::lock_guard<std::recursive_mutex> guard(frameLock_);
    if (isFrameLoadedLocked()) return true;
    if (readAndInstallBothOverviews<FrameCatalogue>(*frameData_)) removeExpiredFrameSection();
    return isFrameLoadedLocked();
}

bool SPXPostDecoList::loadFrameShopFromFileWithCategory(int category) {
    std::lock_guard<std::recursive_mutex> guard(frameLock_);
    const bool installed = installFrameLocked(readOverview<FrameCatalogue>(category), category);
    if (installed) removeExpiredFrameSection();
    return installed;
}

void SPXPostDecoList::setFrameDataV4_preload(const std::shared_ptr<SPXCamFrameListV4>& list, bool preload) {
    if (!list) return;
    // Compares against the held frames and so has to come before the merge that replaces them.
    removeUselessFrameV4(*list);
    {
        std::lock_guard<std::recursive_mutex> guard(frameLock_);
        frameData_->updateCategory(*list);
        // Used frames of vanished packs leave the history once the catalogue is whole.
        if (isFrameLoadedLocked()) SPXPostFrameHistory::sharedHistory()->validationCheckWithNewList(*list, *this);
    }
    markPreloadsIncomplete(frameThumbnailFlag_, frameOriginalFlag_, "FrameThumbnailDownloadComplete",
                           "FrameOriginalDownloadComplete");
    // Follows the clearing of the flags, without which decoPreloadThreadFrame could return early.
    if (preload) decoPreloadThreadFrame();
    removeExpiredFrameSection();
}

std::vector<std::shared_ptr<SPXCamFrameCategory>> SPXPostDecoList::frameCategoryArray() const {
    std::lock_guard<std::recursive_mutex> guard(frameLock_);
    return frameData_->categoryList();
}

std::shared_ptr<SPXCamFrameCategory> SPXPostDecoList::frameCategoryWithCategoryIndex(int slot) const {
    std::lock_guard<std::recursive_mutex> guard(frameLock_);
    return frameData_->categoryInSlot(slot);
}

std::shared_ptr<SPXCamFrameSection> SPXPostDecoList::sectionFrameInfo(std::int64_t sectionId) {
    std::lock_guard<std::recursive_mutex> guard(frameLock_);
    return findSection(*frameData_, sectionId);
}

SPXPostDecoList::FrameList SPXPostDecoList::totalFrameListV4_isLoadRepresentative(const SPXCamFrameListV4& list,
                                                                                  bool loadRepresentative) {
    std::lock_guard<std::recursive_mutex> guard(frameLock_);
    return totalPackItems<FrameCatalogue, FrameList>(list, loadRepresentative);
}

void SPXPostDecoList::removeUselessFrameV4(const SPXCamFrameListV4& latest) {
    std::set<std::string> kept;
    for (const auto& frame : totalFrameListV4(latest))
        if (frame && frame->name) kept.insert(*frame->name);
    // Categories the new overview does not name keep their images, so an overview of one category
    // cannot empty the others.
    std::set<std::string> named;
    for (const auto& category : latest.categoryList())
        if (category->categroyId) named.insert(*category->categroyId);
    // The held categories the new overview names, compared whole (an overview without frames
    // makes every held frame of those categories useless).
    FrameList old;
    {
        // The old frames are gathered under the lock and held by shared pointers, so the URLs can
        // be worked out below without blocking the catalogue.
        std::lock_guard<std::recursive_mutex> guard(frameLock_);
        for (const auto& category : frameData_->categoryList())
            if (category->categroyId && named.count(*category->categroyId))
                for (const auto& pack : category->sectionList) appendPackItems<FrameCatalogue>(*pack, true, old);
    }
    std::vector<platform::foundation::URL> urls;
    for (const auto& frame : old)
        if (frame && frame->name && !kept.count(*frame->name)) {
            // A frame has several cached images, and all the URLs it reports go together. Frames
            // without a name are left alone, because the comparison goes by name.
            const auto images = frame->cachedImageURLs();
            urls.insert(urls.end(), images.begin(), images.end());
        }
    deleteFromDiskCache(std::move(urls), "TQURLImage/Frame");
}

std::string SPXPostDecoList::frameSectionDetailPath(std::int64_t sectionId) {
    return SPXClient::dataFilePathWithFileName("frame_section_info/frame_section_detail_" + std::to_string(sectionId) + ".ser");
}

std::shared_ptr<SPXCamFrameSectionDetail> SPXPostDecoList::frameSectionDetailInfo(std::int64_t sectionId) {
    {
        // The lock ends with this block. loadFrameSectionDetail goes on to
        // setFrameSectionDetailInfo, which takes the same non-recursive lock, so calling it from
        // inside would block for good.
        std::lock_guard<std::mutex> guard(frameDetailLock_);
        auto found = frameDetails_.find(sectionId);
        if (found != frameDetails_.end()) return found->second;
    }
    // A miss is not remembered: while the file is absent, each call looks on disk again, and a
    // detail saved later is found.
    return loadFrameSectionDetail(sectionId);
}

void SPXPostDecoList::setFrameSectionDetailInfo(const std::shared_ptr<SPXCamFrameSectionDetail>& detail) {
    if (!detail) return;
    std::lock_guard<std::mutex> guard(frameDetailLock_);
    frameDetails_[detail->sectionId] = detail;
}

std::shared_ptr<SPXCamFrameSectionDetail> SPXPostDecoList::loadFrameSectionDetail(std::int64_t sectionId) {
    const std::string path = frameSectionDetailPath(sectionId);
    if (!FileManager::defaultManager().fileExistsAtPath(path)) return nullptr;
    auto detail = std::dynamic_pointer_cast<SPXCamFrameSectionDetail>(
        platform::foundation::KeyedUnarchiver::unarchiveObjectWithFile(path));
    if (!detail) {
        // Forgetting the ETag makes the next request fetch the detail in full, as there is no
        // readable copy here. A file that is merely missing leaves the ETag alone.
        SPXClient::removeEtag("QBFrameDetailInfoKey_" + std::to_string(sectionId));
        return nullptr;
    }
    // Keeps the detail in memory, so the next frameSectionDetailInfo call is answered without
    // reading the file.
    setFrameSectionDetailInfo(detail);
    return detail;
}

bool SPXPostDecoList::saveFrameSectionDetail(const SPXCamFrameSectionDetail& detail) {
    const std::string path = frameSectionDetailPath(detail.sectionId);
    platform::foundation::Error error;
    // The folder is the part of the path before the last slash and is made on demand. Saving
    // touches the file only; a detail that should also be served from memory goes through
    // setFrameSectionDetailInfo.
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!FileManager::defaultManager().createDirectoryAtPath(folder, true, &error)) {
        platform::foundation::log("saveFrameSectionDetail - create dir error = " + error.localizedDescription());
        return false;
    }
    return platform::foundation::KeyedArchiver::archiveRootObject_toFile(detail, path);
}

// ---- Frame expiry and pending deletions ----

SPXPostDecoList::FrameList SPXPostDecoList::frameListV4WithSection(const SPXCamFrameSection& section) {
    // The state is looked up before the type is tested, so asking for the frames of a pack without
    // a record creates one, even for an automatic pack.
    auto state = SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(section.sectionId);
    if (section.downloadType == 1 && state->downloadStatus == SPXSectionDownloadStatusDownloaded) {
        auto detail = frameSectionDetailInfo(section.sectionId);
        // As with stamps, a downloaded package whose detail is missing gives an empty list and not
        // the frames of the overview.
        return detail ? detail->frameList : FrameList{};
    }
    return section.frameList.value_or(FrameList{});
}

std::vector<std::shared_ptr<SPXCamFrameSection>> SPXPostDecoList::validFrameSectionListOfCategory(int slot) {
    // The lookup below locks again, which the recursive lock allows. Holding it here as well
    // protects the walk over the live pack list from a removal by the expiry.
    std::lock_guard<std::recursive_mutex> guard(frameLock_);
    std::vector<std::shared_ptr<SPXCamFrameSection>> valid;
    if (const auto category = frameCategoryWithCategoryIndex(slot))
        for (const auto& pack : category->sectionList)
            if (pack && !pack->isDownloadableDateExpired()) valid.push_back(pack);
    return valid;
}

std::shared_ptr<SPXCamFrameSection> SPXPostDecoList::sectionV4WithFrameCategory_WithSection(int slot, int index) {
    std::lock_guard<std::recursive_mutex> guard(frameLock_);
    const auto category = frameCategoryWithCategoryIndex(slot);
    // An empty slot, a negative index and an index past the end all give null. With three packs
    // the last valid index is 2.
    if (!category || index < 0 || static_cast<std::size_t>(index) >= category->sectionList.size()) return nullptr;
    return category->sectionList[static_cast<std::size_t>(index)];
}

SPXPostDecoList::FrameList SPXPostDecoList::representativeFrameListV4WithSection(const SPXCamFrameSection& section) const {
    // One place of the row is kept free, as for stamps. A capacity of 5 asks for four frames; a
    // capacity of 1 or 0 gives no positive number, and 0 is passed so that the unsigned parameter
    // does not wrap round to a huge one.
    const int n = SPXFrameRow::capacity() - 1;
    return representativeFrameListV4WithSection_fetchSize(section, n > 0 ? static_cast<unsigned>(n) : 0u);
}

SPXPostDecoList::FrameList SPXPostDecoList::representativeFrameListV4WithSection_fetchSize(const SPXCamFrameSection& section,
                                                                                          unsigned n) {
    const auto& all = section.representativeFrameList;
    if (!all) return {};
    // Cuts at the shorter of the list and n, so asking for more than there is returns the whole
    // list.
    return FrameList(all->begin(), all->begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(all->size(), n)));
}

std::optional<SPXPostDecoList::FrameList> SPXPostDecoList::representativeFrameListV4WithCategory_WithSection_fetchSize(
    int slot, int index, unsigned n) {
    const auto pack = sectionV4WithFrameCategory_WithSection(slot, index);
    // No value means that there is no pack at this place, while an empty list means that the pack
    // is there but shows no representatives.
    if (!pack) return std::nullopt;
    return representativeFrameListV4WithSection_fetchSize(*pack, n);
}

void SPXPostDecoList::removeExpiredFrameSection() {
    const Date now = SPXDecoClock::now();
    auto states = SPXFrameSectionStateManager::sharedObject();
    // Taken recursively by the two callbacks below, which lock again to look up and remove packs.
    std::lock_guard<std::recursive_mutex> guard(frameLock_);
    const bool changed = expirePackages(
        *frameData_, *states, now, [this](std::int64_t sectionId) { removeFrameSectionData(sectionId); },
        [this](std::int64_t sectionId) { removeFrameSection(sectionId); });
    if (changed) states->saveFrameSectionState();
}

void SPXPostDecoList::removeFrameSection(std::int64_t sectionId) {
    const Date now = SPXDecoClock::now();
    std::lock_guard<std::recursive_mutex> guard(frameLock_);
    // Works on the held categories, so a pack removed here is gone for whoever holds the live
    // list.
    removePackPastDownloadable(frameData_->categoryList(), sectionId, now);
}

void SPXPostDecoList::removeFrameSectionData(std::int64_t sectionId) {
    // As for stamps, the pack must still be in the catalogue, or nothing is queued and the frame
    // history is not tidied.
    auto pack = sectionFrameInfo(sectionId);
    if (!pack || pack->downloadType == 0) return;
    // The detail comes from memory or, failing that, from its file, so a pack not opened in this
    // run is covered too. The images are queued and can be taken back until the sweep reaches
    // them.
    if (auto detail = frameSectionDetailInfo(sectionId))
        for (const auto& frame : detail->frameList) deletedFrameList_->append(frame->cachedImageURLs());
    auto history = SPXPostFrameHistory::sharedHistory();
    const auto used = history->frameHistoryList();
    if (std::any_of(used.begin(), used.end(), [&](const auto& frame) { return frame->sectionId == pack->sectionId; }))
        history->removeFrameWithSectionId(pack->sectionId);
}

void SPXPostDecoList::removeDeletedFrameSection() {
    // The copy is made on the calling thread and the deletion follows later on the clean-up queue.
    // A frame taken back in between is no longer listed, and the sweep then skips it.
    const auto snapshot = deletedFrameList_->copy();
    if (snapshot.empty()) return;
    // The list outlives this store while the background deletion runs.
    cleanUpQueue()->async([list = deletedFrameList_, snapshot] {
        auto cache = TQDiskCache::sharedDiskCache();
        list->sweep(snapshot, [&](const auto& url) { cache->removeDataForRemoteURL_scope(url, std::string("TQURLImage/Frame")); });
    });
}

void SPXPostDecoList::restoreFrameFromDelete(const std::vector<platform::foundation::URL>& urls) {
    deletedFrameList_->takeBack(urls);
}

std::vector<platform::foundation::URL> SPXPostDecoList::deletedFrameList() const { return deletedFrameList_->copy(); }

// ---- The packs as their detail pages open ----

std::optional<SPXPostDecoSectionInfo> SPXPostDecoList::stampSectionInfoWithSectionId(std::int64_t sectionId) {
    // Held from the lookup to the last copied field, so the answer comes from one state of the
    // catalogue and can be used without a lock afterwards.
    std::lock_guard<std::recursive_mutex> guard(stampDataLock());
    auto pack = stampSectionWithSectionId(sectionId);
    if (!pack) return std::nullopt;
    SPXPostDecoSectionInfo info;
    info.sectionId = pack->sectionId;
    info.saleType = pack->saleType;
    info.backgroundColor = pack->backgroundColor;
    info.downloadType = pack->downloadType;
    return info;
}

std::optional<SPXPostDecoSectionInfo> SPXPostDecoList::frameSectionInfo(std::int64_t sectionId) {
    // Frames are loaded on demand here because building the shared store loads only the stamps.
    // The load comes before the lock below, and when it fails the lookup simply finds no pack.
    loadFrameJSONV4();
    std::lock_guard<std::recursive_mutex> guard(frameDataLock());
    auto pack = sectionFrameInfo(sectionId);
    if (!pack) return std::nullopt;
    SPXPostDecoSectionInfo info;
    info.sectionId = pack->sectionId;
    info.saleType = pack->saleType;
    info.backgroundColor = pack->backgroundColor;
    info.endBackgroundColor = pack->endBackgroundColor;
    info.downloadType = pack->downloadType;
    return info;
}

std::vector<std::shared_ptr<SPXCamStore>> SPXPostDecoList::cachedStores() {
    std::vector<std::shared_ptr<SPXCamStore>> stores;
    if (auto list = loadStoreListCache())
        for (const auto& store : list->storeList) stores.push_back(store);
    return stores;
}

// ---- Frame preloading ----

void SPXPostDecoList::requestUncached(const std::optional<platform::foundation::URL>& url, const char* scope, int queueType) {
    // A missing URL and a cached image both end here without being counted. completeStep relies on
    // that: a request counted but not made would keep the step from completing.
    if (!url || TQDiskCache::sharedDiskCache()->isCachedForRemoteURL_scope(url, std::string(scope))) return;
    SPXRemoteDecoPreLoader::sharedPreLoader()->requestImage_withScope_queueType_doFileCheck(url, std::string(scope), queueType,
                                                                                          false);
    ++mRequestPreloadCount;
}

void SPXPostDecoList::preloadFrameSupportingImagesWithUrlList_queueType(const std::vector<platform::foundation::URL>& urls,
                                                                       int queueType) {
    for (const auto& url : urls) requestUncached(url, "TQURLImage/Frame", queueType);
}

void SPXPostDecoList::preloadFrameThumbnailImagesWithQueueType(int queueType) {
    // Reset ahead of the early return, because completeStep compares the two counts after this
    // method in either case.
    mRequestPreloadCount = 0;
    SPXRemoteDecoPreLoader::sharedPreLoader()->setDownloadCompeteCount(0);
    if (frameThumbnailFlag_ || !isFrameDataLoaded()) return;
    auto states = SPXFrameSectionStateManager::sharedObject();
    // T: each base thumbnail, each followed by the frame's part thumbnails.
    auto thumbnails = [&](const SPXCamFrameV4& frame) {
        // The parts are worked out once per frame but requested after each base thumbnail. With
        // two base thumbnails and three parts, up to eight requests are counted, fewer when some
        // of the images are cached by then.
        const auto parts = frame.frameSupportingThumbImageUrls();
        for (const auto& url : frame.thumbnailURLs()) {
            requestUncached(url, "TQURLImage/Frame", queueType);
            if (!parts.empty()) preloadFrameSupportingImagesWithUrlList_queueType(parts, queueType);
        }
    };
    auto combined = [&](const SPXCamFrameV4& frame) {
        for (const auto& url : frame.combineThumbnailURLs()) requestUncached(url, "TQURLImage/Frame", queueType);
    };
    for (const auto& category : frameCategoryArray()) {
        std::vector<std::shared_ptr<SPXCamFrameSection>> packs;
        {
            // Held just for the copy. Requests are made outside the lock, so a long preload does
            // not hold up readers of the catalogue.
            std::lock_guard<std::recursive_mutex> guard(frameLock_);
            packs = category->sectionList;  // a snapshot: the expiry may remove packs meanwhile
        }
        for (const auto& pack : packs) {
            const bool downloaded = states->sectionStateInfo(pack->sectionId)->downloadStatus == SPXSectionDownloadStatusDownloaded;
            // Frames the user can use already, from automatic or downloaded packs, get their
            // separate thumbnails and parts. Packages not downloaded get the combined thumbnails
            // that show them in the shop.
            if (pack->downloadType == 0 || downloaded) {
                if (pack->frameList)
                    for (const auto& frame : *pack->frameList) thumbnails(*frame);
                continue;
            }
            if (pack->frameList)
                for (const auto& frame : *pack->frameList) combined(*frame);
            // The shop's representatives are preferred whenever that list is present, even an
            // empty one; the ordinary list is used only when it is absent.
            const auto& representatives = pack->representativeFrameListForShop ? pack->representativeFrameListForShop
                                                                                : pack->representativeFrameList;
            if (representatives)
                for (const auto& frame : *representatives) combined(*frame);
            if (pack->representativeFrame) thumbnails(*pack->representativeFrame);
        }
    }
}

void SPXPostDecoList::preloadFrameOriginalImagesWithQueueType(int queueType) {
    mRequestPreloadCount = 0;
    SPXRemoteDecoPreLoader::sharedPreLoader()->setDownloadCompeteCount(0);
    if (frameOriginalFlag_ || !isFrameDataLoaded()) return;
    auto states = SPXFrameSectionStateManager::sharedObject();
    for (const auto& category : frameCategoryArray()) {
        std::vector<std::shared_ptr<SPXCamFrameSection>> packs;
        {
            std::lock_guard<std::recursive_mutex> guard(frameLock_);
            packs = category->sectionList;  // a snapshot: the expiry may remove packs meanwhile
        }
        for (const auto& pack : packs) {
            const bool downloaded = states->sectionStateInfo(pack->sectionId)->downloadStatus == SPXSectionDownloadStatusDownloaded;
            // Originals are fetched ahead only for frames the user can use already. A package that
            // is not downloaded is skipped, representatives included.
            if (pack->downloadType != 0 && !downloaded) continue;
            if (!pack->frameList) continue;
            for (const auto& frame : *pack->frameList) {
                // The part images are asked for again beside the originals. Those the thumbnail
                // step has stored are found in the cache and cost no request; those that failed
                // then get a second chance.
                const auto parts = frame->frameSupportingThumbImageUrls();
                for (const auto& url : frame->originalURLs()) {
                    requestUncached(url, "TQURLImage/Frame", queueType);
                    if (!parts.empty()) preloadFrameSupportingImagesWithUrlList_queueType(parts, queueType);
                }
            }
        }
    }
}
