/*
 * Keeps one stamp catalogue in memory, fills it from archived overviews or from a received one,
 * and answers queries by walking its slots, packs and stamps. The first sharedObject call creates
 * the store, restores the two download flags and reads the archives through readOverview and
 * installLocked. The recursive lock guards the catalogue, so a locked method can call another; a
 * separate plain mutex guards the shared slot. In the code below `category` numbers an overview (0
 * or 1) when loading, while `slot` numbers a place in the catalogue.
 */
#include "decorations/SPXPostDecoList.h"

#include <algorithm>
#include <array>

#include "decorations/SPXSectionStateManager.h"
#include "net/SPXClient.h"
#include "platform/dispatch/DispatchGroup.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

using platform::foundation::FileManager;
using platform::foundation::UserDefaults;

namespace {

// The mutex and the slot are function-local statics, so they exist by their first use, even when
// that comes from another file's static initialisation.
std::mutex& sharedLock() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<SPXPostDecoList>& sharedSlot() {
    static std::shared_ptr<SPXPostDecoList> store;
    return store;
}

std::shared_ptr<SPXCamStampListV2> readOverview(int category) {
    const std::string key = SPXClient::stampOverviewUniqueKeyWithCategory(category);
    auto object = SPXPostDecoList::unarchiveWithPath_eTagKey(SPXClient::stampOverviewSerializePathWithUniqueKey(key),
                                                             SPXClient::stampOverviewEtagWithUniqueKey(key));
    // An archive holding some other type also gives nullptr here; its file stays, but
    // installLocked then drops the ETag.
    return std::dynamic_pointer_cast<SPXCamStampListV2>(object);
}

}  // namespace

std::shared_ptr<SPXPostDecoList> SPXPostDecoList::sharedObject() {
    std::lock_guard<std::mutex> guard(sharedLock());
    auto& store = sharedSlot();
    if (!store) {
        store = std::make_shared<SPXPostDecoList>();
        store->stampThumbnailFlag_ = UserDefaults::standardUserDefaults().boolForKey("StampThumbnailDownloadComplete");
        store->stampOriginalFlag_ = UserDefaults::standardUserDefaults().boolForKey("StampOriginalDownloadComplete");
        // The load runs with the plain mutex held, so other threads asking for the store wait
        // until it is filled. Nothing the load reaches may call sharedObject: this thread can't
        // take the mutex twice, and a reading worker would block while this thread waits for it.
        store->loadStampJSONV2();
    }
    return store;
}

void SPXPostDecoList::resetSharedObjectForTesting() {
    std::lock_guard<std::mutex> guard(sharedLock());
    // Only the slot is emptied; a caller still holding the old store keeps it alive, and the next
    // sharedObject call builds a new one.
    sharedSlot().reset();
}

SPXPostDecoList::SPXPostDecoList() : stampData_(std::make_shared<SPXCamStampListV2>()) {
    SPXCamStampModels::registerClasses();
}

std::shared_ptr<SPXCamStampListV2> SPXPostDecoList::mStampDataV2() const {
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    // The lock covers only the copying of the pointer. Later installs change this same object, so
    // a caller reading through it holds stampDataLock() for the whole read.
    return stampData_;
}

std::shared_ptr<platform::foundation::Codable> SPXPostDecoList::unarchiveWithPath_eTagKey(const std::string& path,
                                                                                        const std::string& eTagKey) {
    // Repeated from the constructor because this method is static and can run before a store
    // exists; the archived classes must be registered before decoding.
    SPXCamStampModels::registerClasses();
    if (!FileManager::defaultManager().fileExistsAtPath(path)) {
        // An ETag without its file would let the server answer that nothing changed, leaving no
        // overview to load.
        SPXClient::removeEtag(eTagKey);
        return nullptr;
    }
    platform::foundation::Error error;
    auto object = platform::foundation::KeyedUnarchiver::unarchiveObjectWithFile(path, &error);
    if (!object) {
        platform::foundation::log("SPXPostDecoList: unreadable archive " + path + " deleted");
        SPXClient::removeEtag(eTagKey);
        FileManager::defaultManager().removeItemAtPath(path);
        return nullptr;
    }
    return object;
}

// The caller holds stampLock_. An overview that fills only one of the two slots leaves this false,
// so the next loadStampJSONV2 reads both archives again.
bool SPXPostDecoList::isLoadedLocked() const {
    const auto shop = stampData_->categoryInSlot(0);
    const auto theme = stampData_->categoryInSlot(3);
    return shop && theme && !shop->sectionList.empty() && !theme->sectionList.empty();
}

bool SPXPostDecoList::isStampDataLoaded() const {
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    return isLoadedLocked();
}

bool SPXPostDecoList::installLocked(const std::shared_ptr<SPXCamStampListV2>& list, int category) {
    // The caller holds stampLock_. A null list and a list that updateCategory turns down end the
    // same way: the held packs stay, and the ETag goes so that the overview is fetched in full
    // next time.
    const bool installed = list && stampData_->updateCategory(*list);
    if (!installed)
        SPXClient::removeEtag(
            SPXClient::stampOverviewEtagWithUniqueKey(SPXClient::stampOverviewUniqueKeyWithCategory(category)));
    return installed;
}

bool SPXPostDecoList::loadStampJSONV2() {
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    // Once loaded, the archives are not read again here; loadStampShopFromFileWithCategory reads
    // its archive regardless.
    if (isLoadedLocked()) return true;
    // The two archives are read side by side; installing waits for both, on this thread.
    auto read = std::make_shared<std::array<std::shared_ptr<SPXCamStampListV2>, 2>>();
    platform::dispatch::DispatchGroup group;
    for (int category = 0; category < 2; ++category)
        group.async(platform::dispatch::DispatchQueue::global(),
                    [read, category] { (*read)[static_cast<std::size_t>(category)] = readOverview(category); });
    if (!group.wait(600)) platform::foundation::log("SPXPostDecoList: overview archives still being read");
    installLocked((*read)[0], 0);
    installLocked((*read)[1], 1);
    return isLoadedLocked();
}

bool SPXPostDecoList::loadStampShopFromFileWithCategory(int category) {
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    return installLocked(readOverview(category), category);
}

void SPXPostDecoList::setStampDataV2_preload(const std::shared_ptr<SPXCamStampListV2>& list, bool preload) {
    (void)preload;  // every caller passes NO; preloading is not built yet
    if (!list) return;
    {
        std::lock_guard<std::recursive_mutex> guard(stampLock_);
        // The result is not used: the flags below are cleared even if this list changed nothing.
        stampData_->updateCategory(*list);
    }
    // Cleared both here and in the user defaults, because sharedObject restores them from there at
    // the next launch.
    stampThumbnailFlag_ = false;
    stampOriginalFlag_ = false;
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(false, "StampThumbnailDownloadComplete");
    defaults.setBool(false, "StampOriginalDownloadComplete");
    defaults.synchronize();
}

std::vector<std::shared_ptr<SPXCamStampCategory>> SPXPostDecoList::stampCategoryArray() const {
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    // The vector is a copy, but its elements point to the live categories.
    return stampData_->list();
}

std::shared_ptr<SPXCamStampCategory> SPXPostDecoList::stampCategoryWithCategoryIndex(int slot) const {
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    return stampData_->categoryInSlot(slot);
}

std::shared_ptr<SPXCamStampSection> SPXPostDecoList::stampSectionWithSectionId(std::int64_t sectionId) {
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    for (int slot = 0; slot < SPXCamStampListV2::kSlotCount; ++slot) {
        const auto category = stampData_->categoryInSlot(slot);
        if (!category) continue;
        // The walk is linear, and the first match in slot order wins if an id occurs twice.
        for (const auto& pack : category->sectionList)
            if (pack && pack->sectionId == sectionId) return pack;
    }
    return nullptr;
}

std::shared_ptr<SPXCamStampSection> SPXPostDecoList::stampSectionWithCategoryIndex_sectionIndex(int slot,
                                                                                                  int index) const {
    // The lock is released again before the index is looked up; the shared pointer keeps the
    // category alive until then.
    const auto category = stampCategoryWithCategoryIndex(slot);
    return category ? category->stampSectionWithSectionIndex(index) : nullptr;
}

SPXPostDecoList::SectionList SPXPostDecoList::validStampSectionListOfCategory(int slot) {
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    SectionList valid;
    // Expiry is checked on each call, so a pack can drop out of the result without any install. An
    // absent category gives an empty list.
    if (const auto category = stampData_->categoryInSlot(slot))
        for (const auto& pack : category->sectionList)
            if (pack && !pack->isDownloadableDateExpired()) valid.push_back(pack);
    return valid;
}

SPXPostDecoList::StampList SPXPostDecoList::stampListWithCategoryIndex(int slot) {
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    StampList stamps;
    // Packs without a stamp list add nothing, and a stamp held by two packs appears twice.
    if (const auto category = stampData_->categoryInSlot(slot))
        for (const auto& pack : category->sectionList)
            if (pack && pack->stampList) stamps.insert(stamps.end(), pack->stampList->begin(), pack->stampList->end());
    return stamps;
}

SPXPostDecoList::StampList SPXPostDecoList::representativeStampListV2WithSection(const SPXCamStampSection& section,
                                                                                 int rowSize) const {
    if (!section.representativeStampList) return {};
    const auto& all = *section.representativeStampList;
    // With 8 stamps a rowSize of 5 gives 4, and a rowSize of 1 gives none. The max stops a rowSize
    // of 0 from turning -1 into a huge unsigned count, which would return the whole list.
    const std::size_t n = std::min(all.size(), static_cast<std::size_t>(std::max(0, rowSize - 1)));
    return StampList(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
}

SPXPostDecoList::StampList SPXPostDecoList::totalStampListV2_includeRepresentative(const SPXCamStampListV2& list,
                                                                                  bool includeRepresentative) {
    // The list is the caller's and may be the live catalogue, so the lock is held for the whole
    // walk.
    std::lock_guard<std::recursive_mutex> guard(stampLock_);
    StampList stamps;
    for (int slot = 0; slot < SPXCamStampListV2::kSlotCount; ++slot) {
        const auto category = list.categoryInSlot(slot);
        if (!category) continue;
        for (const auto& pack : category->sectionList) {
            if (!pack) continue;
            // Type 0 packs give their full list whatever the flag says. Another pack with 4
            // representative and 2 shop stamps adds 6 with the flag and none without; a stamp in
            // both lists is added twice.
            if (pack->downloadType == 0) {
                if (pack->stampList) stamps.insert(stamps.end(), pack->stampList->begin(), pack->stampList->end());
            } else if (includeRepresentative) {
                if (pack->representativeStampList)
                    stamps.insert(stamps.end(), pack->representativeStampList->begin(), pack->representativeStampList->end());
                if (pack->representativeStampListForShop)
                    stamps.insert(stamps.end(), pack->representativeStampListForShop->begin(),
                                  pack->representativeStampListForShop->end());
            }
        }
    }
    return stamps;
}

SPXPostDecoList::StampList SPXPostDecoList::stampListV2WithSection(const SPXCamStampSection& section) {
    // The download state is asked for only when the type is 1. Once such a pack counts as
    // downloaded, a missing detail gives an empty list and not the summary's stamps.
    if (section.downloadType == 1 &&
        SPXSectionStateManager::sharedObject()->sectionStateInfo(section.sectionId)->downloadStatus ==
            SPXSectionDownloadStatusDownloaded) {
        auto detail = detailCache_.sectionDetailInfo(section.sectionId);
        return detail ? detail->stampList : StampList{};
    }
    return section.stampList.value_or(StampList{});
}
