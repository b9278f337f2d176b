/*
 * Turns the platform's photo library into what a picker shows and returns: sorted album lists, day
 * sections, a selection and edited copies. Listings gather groups inside platform callbacks and
 * post the sorted result to the main queue. An album load goes through the serial queue: look the
 * group up again, enumerate it, cut the assets into sections, post them to the delegate. Look-ups
 * turn the platform's callbacks into bounded waits with a semaphore. Selection and edit tables are
 * plain members without a lock, read together when the picks are handed over; both identify an
 * asset by its URL plus album id.
 */
#include "gallery/legacy/KXAssetsLibrary.h"

#include <algorithm>
#include <filesystem>

#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXAssetGroup.h"
#include "gallery/legacy/KXAssetSection.h"
#include "gallery/legacy/KXAssetSections.h"
#include "gallery/legacy/KXClassRegistry.h"
#include "gallery/legacy/KXConfig.h"
#include "gallery/legacy/KXImagePickerDelegate.h"
#include "gallery/legacy/KXLogger.h"
#include "gallery/legacy/KXMediaInfo.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/foundation/FileManager.h"
#include "platform/photos/AssetRepresentation.h"
#include "platform/photos/AssetsGroup.h"
#include "platform/photos/PhotoStore.h"

using platform::dispatch::DispatchQueue;
using platform::dispatch::DispatchSemaphore;
using platform::foundation::URL;
namespace photos = platform::photos;

namespace {

using Registry = KXClassRegistry<KXAssetsLibrary, std::shared_ptr<KXConfig>>;

// Falls back to the gallery's own bundle when there is no configuration or it names no bundle, so
// localized strings can be asked for either way.
std::string bundleOf(const std::shared_ptr<KXConfig>& config) {
    return config && config->bundleName() ? *config->bundleName() : std::string("VomoGallery.bundle");
}

// The album id is part of the identity: the same photo reached through two albums counts as two
// different picks.
bool sameAsset(const KXAsset& a, const KXAsset& b) {
    return a.URL() == b.URL() && a.groupPersistID() == b.groupPersistID();
}

// A property that is missing or isn't a string answers false, so such an asset matches neither
// photo nor video.
bool isType(const photos::AssetsLibraryAsset& asset, const char* type) {
    const auto value = asset.valueForProperty(photos::kAssetPropertyType);
    const auto* text = value.asString();
    return text && *text == type;
}

// Sort position of an album: saved photos 0, photo stream 1, library 2, everything else 3. The
// type is compared as a whole value, not as a bit mask.
int rank(std::uint32_t type) {
    if (type == photos::kAssetsGroupSavedPhotos) return 0;
    if (type == photos::kAssetsGroupPhotoStream) return 1;
    if (type == photos::kAssetsGroupLibrary) return 2;
    return 3;
}

}  // namespace

// Ties the registry name to a maker. The maker takes the configuration by value and moves it into
// the new library.
void KXAssetsLibrary::registerClass() {
    Registry::registerClass("KXAssetsLibrary",
                            [](std::shared_ptr<KXConfig> config) { return std::make_shared<KXAssetsLibrary>(std::move(config)); });
}

// Registering first guarantees that the maker exists before the registry is asked. The
// configuration may answer with another class name, which lets a host put its subclass in place;
// without a configuration the base name is used.
std::shared_ptr<KXAssetsLibrary> KXAssetsLibrary::makeWithConfig(const std::shared_ptr<KXConfig>& config) {
    registerClass();
    const std::string name = config ? config->lastClassWithOriginalClassName("KXAssetsLibrary") : "KXAssetsLibrary";
    auto library = Registry::make(name, "KXAssetsLibrary", config);
    // Runs after construction rather than in the constructor, where shared_from_this can't be used
    // yet.
    if (library) library->observeLibraryChanges();
    return library;
}

// The two stamps live in shared atomics, not plain members, because the listing callbacks copy the
// pointers and may run after the library is gone.
KXAssetsLibrary::KXAssetsLibrary(std::shared_ptr<KXConfig> config)
    : config_(std::move(config)),
      lastRefreshedDateForGroups_(std::make_shared<std::atomic<std::uint64_t>>(0)),
      lastRefreshedDateForLazyAssetGroups_(std::make_shared<std::atomic<std::uint64_t>>(0)),
      updatingQueue_(DispatchQueue::createSerial("VOMO gallery assetsUpdatingQueue")) {
    // The three tables are created together or not at all, and an absent table is how the edit
    // methods know that editing is off. Code that creates one must create the others, since
    // loadEditInfoToAsset tests one table and reads two.
    if (config_ && config_->usingEdit()) {
        editedImagePathDictionary_.emplace();
        filterInfoDictionary_.emplace();
        rotateInfoDictionary_.emplace();
    }
}

// The edited copies live no longer than the library. The deletion is posted to a background queue
// with its own copy of the paths, so it needs nothing from the object being destroyed.
KXAssetsLibrary::~KXAssetsLibrary() {
    KXLogger::log(KXLogger::kDebug, "KXAssetsLibrary dealloc");
    removeEditedFiles();
}

// Guards the look-ups that wait: blocking the queue that has to deliver the answer would hold that
// answer up until the timeout.
bool KXAssetsLibrary::onLibraryQueue() const { return DispatchQueue::current() == store()->queue(); }

// Picker type 0 takes photos and 1 takes videos; a missing configuration counts as 0. With another
// type nothing is taken, so counts come out as 0 and loads that use this test come out empty.
bool KXAssetsLibrary::takesAsset(const photos::AssetsLibraryAsset& asset) const {
    const int type = config_ ? config_->pickerType() : 0;
    if (type == 0) return isType(asset, photos::kAssetTypePhoto);
    if (type == 1) return isType(asset, photos::kAssetTypeVideo);
    return false;
}

// ---- Albums ----

KXAssetsLibrary::Groups KXAssetsLibrary::sortedAssetGroups(Groups groups) {
    // The sort must be stable because ordinary albums share rank 3 and should stay in the order
    // the platform listed them. For example, album A, library, saved photos, album B becomes saved
    // photos, library, album A, album B.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return rank(a->alAssetsGroupType()) < rank(b->alAssetsGroupType());
    });
    return groups;
}

// Each call takes a new stamp, which cancels an earlier listing still under way. If two calls get
// stamps 1 and 2, the first one's blocks read 2, see that it isn't 1, and stop without calling the
// delegate.
void KXAssetsLibrary::loadAllAssetGroups(std::weak_ptr<KXAssetsGroupsDelegate> delegate) {
    const std::uint64_t stamp = ++*lastRefreshedDateForGroups_;
    auto current = lastRefreshedDateForGroups_;
    auto config = config_;
    // Shared by the callbacks, which can still run after this method has returned.
    auto list = std::make_shared<Groups>();
    // Losing the configuration's picker delegate also makes a listing stale, so nothing more is
    // collected for a picker that no one listens to. Without a configuration the method returns
    // before it asks the platform.
    auto stale = [current, stamp, config] { return current->load() != stamp || !config || !config->imagePickerDelegate(); };
    if (stale()) return;
    enumerateGroupsWithTypes_usingBlock_failureBlock(
        photos::kAssetsGroupAlbum | photos::kAssetsGroupEvent | photos::kAssetsGroupFaces | photos::kAssetsGroupSavedPhotos,
        [list, stale, config, delegate](std::shared_ptr<photos::AssetsGroup> group, bool* stop) {
            if (stale()) {
                *stop = true;
                return;
            }
            // A group is one step of the listing and is kept if it holds at least one asset after
            // the filter. A null group marks the end, and only then is the list sorted and sent.
            if (group) {
                group->setAssetsFilter(photos::AssetsFilter::AllPhotos);
                if (group->numberOfAssets() >= 1) list->push_back(KXAssetGroup::kxGroupWithALAsset_pickerConfig(group, config));
                return;
            }
            auto sorted = sortedAssetGroups(*list);
            // The block holds its own copy of the list and a weak delegate, so a receiver that
            // went away in the meantime is skipped.
            DispatchQueue::main()->async([delegate, sorted] {
                if (auto receiver = delegate.lock()) receiver->kxAssetsLibraryDidLoadAssetGroups(sorted);
            });
        },
        [](const platform::foundation::Error& error) {
            KXLogger::log(KXLogger::kFatal, "loadAllAssetGroups Failure " + error.localizedDescription());
        });
}

// Works like loadAllAssetGroups but with a stamp of its own, so the two listings don't cancel each
// other. It needs the library itself for counting, hence the weak pointer; shared_from_this
// requires that a shared_ptr already owns the library.
void KXAssetsLibrary::loadLazyAssetGroupsWhenAssetExist(std::weak_ptr<KXAssetsGroupsDelegate> delegate) {
    const std::uint64_t stamp = ++*lastRefreshedDateForLazyAssetGroups_;
    auto current = lastRefreshedDateForLazyAssetGroups_;
    auto config = config_;
    auto list = std::make_shared<Groups>();
    auto stale = [current, stamp, config] { return current->load() != stamp || !config || !config->imagePickerDelegate(); };
    if (stale()) return;
    std::weak_ptr<KXAssetsLibrary> weakSelf = std::static_pointer_cast<KXAssetsLibrary>(shared_from_this());
    enumerateGroupsWithTypes_usingBlock_failureBlock(
        photos::kAssetsGroupLibrary | photos::kAssetsGroupPhotoStream,
        [list, stale, config, delegate, weakSelf](std::shared_ptr<photos::AssetsGroup> group, bool* stop) {
            auto self = weakSelf.lock();
            // If the library has gone, the listing ends here and the delegate gets no answer.
            if (stale() || !self) {
                *stop = true;
                return;
            }
            if (group) {
                auto record = KXAssetGroup::kxGroupWithALAsset_pickerConfig(group, config);
                // Counts by walking the album's assets, since the picker's kind is judged for each
                // asset. The count is stored in the record, so a later request for it is cheap.
                if (self->numberOfAssetsForGalleryGroup(*record) >= 1) list->push_back(record);
                return;
            }
            auto sorted = sortedAssetGroups(*list);
            DispatchQueue::main()->async([delegate, sorted] {
                if (auto receiver = delegate.lock()) receiver->kxAssetsLibraryDidLoadLazyAssetGroups(sorted);
            });
        },
        [](const platform::foundation::Error& error) {
            KXLogger::log(KXLogger::kFatal, "loadLazyAssetGroupsWhenAssetExist Failure " + error.localizedDescription());
        });
}

// A negative count means not counted yet; 0 is a valid result and is returned without counting
// again. A group that isn't valid is looked up first, but on the library's own queue that look-up
// returns at once and the count uses the group as it stands.
std::int32_t KXAssetsLibrary::numberOfAssetsForGalleryGroup(KXAssetGroup& group) {
    if (group.assetsCount() >= 0) return group.assetsCount();
    if (!group.isValid()) updateGalleryGroup(group);
    auto platformGroup = group.originalAssetsGroup();
    std::int32_t count = 0;
    // The group's assets are enumerated on the calling thread, so no wait is needed.
    if (platformGroup) {
        platformGroup->enumerateAssetsUsingBlock([&](std::shared_ptr<photos::AssetsLibraryAsset> asset, std::size_t, bool*) {
            if (asset && takesAsset(*asset)) ++count;
        });
    }
    // Stored even when no platform group was found, in which case the count is 0. A later album
    // load overwrites it.
    group.setAssetsCount(count);
    return count;
}

// Replaces the record's platform group with a freshly fetched one, by URL if it has one and by
// persistent id otherwise. On failure, timeout or no match the old group stays. Blocks the caller
// for up to kLookupTimeout seconds on each call.
void KXAssetsLibrary::updateGalleryGroup(KXAssetGroup& group) {
    if (onLibraryQueue()) return;
    // Result and semaphore are shared with the callbacks because a late answer may arrive after
    // the wait has timed out and this method has returned; locals captured by reference would be
    // gone by then.
    auto found = std::make_shared<std::shared_ptr<photos::AssetsGroup>>();
    auto done = std::make_shared<DispatchSemaphore>(0);
    if (!group.URL()) {
        // Without an address the album is found among all groups by its persistent id.
        if (group.persistentID().empty()) return;
        const std::string wanted = group.persistentID();
        enumerateGroupsWithTypes_usingBlock_failureBlock(
            photos::kAssetsGroupLibrary | photos::kAssetsGroupAlbum | photos::kAssetsGroupEvent | photos::kAssetsGroupFaces |
                photos::kAssetsGroupSavedPhotos | photos::kAssetsGroupPhotoStream,
            [found, done, wanted](std::shared_ptr<photos::AssetsGroup> candidate, bool* stop) {
                // A candidate with another id returns without signalling, so the listing goes on.
                // The signal comes from a match or from the null group at the end, where the
                // result stays empty and the waiter still wakes.
                if (candidate) {
                    const auto id = candidate->valueForProperty(photos::kAssetsGroupPropertyPersistentID);
                    const auto* text = id.asString();
                    if (!text || *text != wanted) return;
                    *found = std::move(candidate);
                    *stop = true;
                }
                done->signal();
            },
            [done](const platform::foundation::Error& error) {
                KXLogger::log(KXLogger::kFatal, "enumerateGroupsWithTypes Failure " + error.localizedDescription());
                done->signal();
            });
        // The result is read only if the wait succeeded; after a timeout a callback could still be
        // writing it.
        if (done->wait(kLookupTimeout) && *found) group.setOriginalAssetsGroup(*found);
        return;
    }
    groupForURL_resultBlock_failureBlock(
        *group.URL(),
        [found, done](std::shared_ptr<photos::AssetsGroup> result) {
            *found = std::move(result);
            done->signal();
        },
        [done](const platform::foundation::Error& error) {
            KXLogger::log(KXLogger::kFatal, "groupForURL Failure " + error.localizedDescription());
            done->signal();
        });
    if (done->wait(kLookupTimeout) && *found) group.setOriginalAssetsGroup(*found);
}

// ---- Assets ----

void KXAssetsLibrary::loadAllAssets_isPartiallyLoad_delegate(std::shared_ptr<KXAssetGroup> group, bool isPartiallyLoad,
                                                             std::weak_ptr<KXAssetSectionsDelegate> delegate) {
    // A null group is dropped without an answer to the delegate.
    if (!group) return;
    std::weak_ptr<KXAssetsLibrary> weakSelf = std::static_pointer_cast<KXAssetsLibrary>(shared_from_this());
    // The serial queue keeps two loads from changing the same group's filter and count at once,
    // and lets the look-up wait without blocking the caller. The weak pointer means a queued load
    // doesn't keep the library alive; if it is gone, the load ends without an answer.
    updatingQueue_->async([weakSelf, group, isPartiallyLoad, delegate] {
        auto self = weakSelf.lock();
        if (!self) return;
        // The platform's group is a snapshot of the album as it was listed, so every load looks
        // it up again (a stale or deleted album keeps the group it had).
        self->updateGalleryGroup(*group);
        auto platformGroup = group->originalAssetsGroup();
        const auto& config = self->config_;
        const bool filterFirst = config && config->usingAssetsFilterFirstOnly();
        Assets taken;
        if (platformGroup) {
            // Two ways to reach the same kind of asset: either the platform filters by type and
            // each listed asset is taken, or all assets are listed and takesAsset judges them one
            // by one.
            if (filterFirst) {
                if (config->pickerType() == 1) platformGroup->setAssetsFilter(photos::AssetsFilter::AllVideos);
                if (config->pickerType() == 0) platformGroup->setAssetsFilter(photos::AssetsFilter::AllPhotos);
            } else {
                // Set explicitly because a filter stays on the group, and one left from an earlier
                // step would hide assets from takesAsset.
                platformGroup->setAssetsFilter(photos::AssetsFilter::AllAssets);
            }
            platformGroup->enumerateAssetsUsingBlock([&](std::shared_ptr<photos::AssetsLibraryAsset> asset, std::size_t, bool*) {
                // The enumeration ends with a null asset, which must not become a record.
                if (!asset) return;
                if (!filterFirst && !self->takesAsset(*asset)) return;
                auto record = std::make_shared<KXAsset>();
                record->setALAsset_groupPersistID(asset, group->persistentID());
                taken.push_back(std::move(record));
            });
        }
        // Counted before the cut below, so the delegate learns the album's full size even on a
        // partial load.
        group->setAssetsCount(static_cast<std::int32_t>(taken.size()));
        // Keeps the tail of the list. With 2500 assets the first 1500 are dropped, the last 1000
        // go on, and the total still says 2500.
        if (isPartiallyLoad && taken.size() > kPartialLoadCount) taken.erase(taken.begin(), taken.end() - kPartialLoadCount);
        self->makeAssetSectionsWithAssets_totalAssetsCount_andNotifyToDelegate(taken, group->assetsCount(), delegate);
        // The platform-filtered way holds for one load; clearing the flag sends the following
        // loads through takesAsset.
        if (config) config->setUsingAssetsFilterFirstOnly(false);
    });
}

// Cuts the sections on the calling thread and posts only the finished object to the main queue, so
// the receiver doesn't see it half built.
void KXAssetsLibrary::makeAssetSectionsWithAssets_totalAssetsCount_andNotifyToDelegate(
    const Assets& assets, std::int32_t total, std::weak_ptr<KXAssetSectionsDelegate> delegate) {
    auto sections = std::make_shared<KXAssetSections>();
    sections->setGroupingByDate(config_ && config_->groupingByDate());
    sections->setTotalAssetsCount(total);
    sections->assetSectionArray() = makeAssetSections(assets);
    DispatchQueue::main()->async([delegate, sections] {
        if (auto receiver = delegate.lock()) receiver->kxAssetsLibraryDidGetAssetSections(sections);
    });
}

// Ungrouped, the result is a single unnamed section, even for an empty list. Grouped by date, an
// empty list gives no sections at all.
std::vector<std::shared_ptr<KXAssetSection>> KXAssetsLibrary::makeAssetSections(const Assets& assets) {
    if (config_ && config_->groupingByDate()) return makeAssetSectionsWithSortedAssets(assets);
    auto section = std::make_shared<KXAssetSection>();
    section->assets() = assets;
    return {section};
}

// Expects assets ordered by date from old to new, since makeAssetSection compares only the ends of
// a range. Labels are worked out once per asset up front and share the assets' indexes. An asset
// without a saved date is labelled as the distant past.
std::vector<std::shared_ptr<KXAssetSection>> KXAssetsLibrary::makeAssetSectionsWithSortedAssets(const Assets& assets) {
    std::vector<std::shared_ptr<KXAssetSection>> sections;
    // One label per asset, written with the formatter its date calls for.
    std::vector<std::string> labels;
    labels.reserve(assets.size());
    for (const auto& asset : assets) {
        auto date = asset->savedDate().value_or(platform::foundation::Date::distantPast());
        labels.push_back(KXUtility::sectionLabelForDate(date));
    }
    if (!assets.empty()) makeAssetSection(0, static_cast<std::int64_t>(assets.size()) - 1, assets, labels, sections);
    // Today and yesterday get words instead of dates.
    const auto now = KXUtility::now();
    // Renaming has to wait until the sections are complete, because makeAssetSection finds
    // existing sections by comparing names with date labels.
    const std::string today = KXUtility::sectionLabelForDate(now);
    const std::string yesterday =
        KXUtility::sectionLabelForDate(platform::foundation::Date::withTimeIntervalSinceReferenceDate(
            now.timeIntervalSinceReferenceDate() - 86400));
    const std::string bundle = bundleOf(config_);
    // In old-to-new order today can only be the last section, and yesterday the last or the one
    // before it, so two sections are enough to check.
    if (!sections.empty()) {
        auto& last = sections.back();
        if (last->sectionName() == today) {
            last->setSectionName(KXUtility::localizedStringForKey_bundleName("gallery_today", bundle));
        } else if (last->sectionName() == yesterday) {
            last->setSectionName(KXUtility::localizedStringForKey_bundleName("gallery_yesterday", bundle));
        }
        if (sections.size() >= 2 && sections[sections.size() - 2]->sectionName() == yesterday)
            sections[sections.size() - 2]->setSectionName(KXUtility::localizedStringForKey_bundleName("gallery_yesterday", bundle));
    }
    KXLogger::log(KXLogger::kDebug, "result count = " + std::to_string(sections.size()));
    return sections;
}

// Splits the range in half until both ends carry the same label, then adds it as one run, which
// saves comparing each neighbour. For labels A A B B B, range 0-4 splits into 0-2 and 3-4; 0-2
// splits into 0-1 (A) and 2-2 (B); 3-4 then joins the B section already at the back. Halving keeps
// the recursion shallow: 1000 assets need about 10 levels.
void KXAssetsLibrary::makeAssetSection(std::int64_t first, std::int64_t last, const Assets& assets,
                                       const std::vector<std::string>& labels,
                                       std::vector<std::shared_ptr<KXAssetSection>>& sections) {
    if (first >= static_cast<std::int64_t>(assets.size()) || last < first) return;
    if (labels[first] != labels[last]) {
        const std::int64_t middle = first + (last - first) / 2;
        makeAssetSection(first, middle, assets, labels, sections);
        makeAssetSection(middle + 1, last, assets, labels, sections);
        return;
    }
    const std::string& label = labels[first];
    std::shared_ptr<KXAssetSection> section;
    // The usual case when a day was split across two halves: the left half is handled first, so
    // its section is at the back.
    if (!sections.empty() && sections.back()->sectionName() == label) {
        section = sections.back();
    } else {
        auto fresh = std::make_shared<KXAssetSection>();
        fresh->setSectionName(label);
        fresh->setSectionDate(assets[first]->savedDate());
        const double date = fresh->sectionDate() ? fresh->sectionDate()->timeIntervalSinceReferenceDate() : 0;
        std::size_t at = 0;
        // Searches from the newest section backwards. A section with the same label is reused;
        // otherwise the new one goes right after the first older section met, or to the front if
        // none is older. With sections dated 10 and 30, a new one dated 20 is inserted at index 1.
        for (std::size_t i = sections.size(); i-- > 0;) {
            if (sections[i]->sectionName() == label) {
                section = sections[i];
                break;
            }
            const double other = sections[i]->sectionDate() ? sections[i]->sectionDate()->timeIntervalSinceReferenceDate() : 0;
            if (other < date) {
                at = i + 1;
                break;
            }
        }
        if (!section) {
            sections.insert(sections.begin() + static_cast<std::ptrdiff_t>(at), fresh);
            section = fresh;
        }
    }
    for (std::int64_t i = first; i <= last; ++i) section->assets().push_back(assets[i]);
}

// Fetches the platform asset again by URL. The failure block signals too, so a failed look-up also
// stores nullptr, unlike updateGalleryGroup, which keeps the old group. Callers must test
// originalAsset again afterwards.
void KXAssetsLibrary::updateGalleryAsset(KXAsset& asset) {
    auto url = asset.URL();
    if (!url || onLibraryQueue()) return;
    auto found = std::make_shared<std::shared_ptr<photos::AssetsLibraryAsset>>();
    auto done = std::make_shared<DispatchSemaphore>(0);
    assetForURL_resultBlock_failureBlock(
        *url,
        [found, done](std::shared_ptr<photos::AssetsLibraryAsset> result) {
            *found = std::move(result);
            done->signal();
        },
        [done](const platform::foundation::Error& error) {
            KXLogger::log(KXLogger::kFatal, "updateGalleryAsset failureBlock = " + error.localizedDescription());
            done->signal();
        });
    // A look-up that times out leaves the record as it was; one that answers stores the answer
    // (nullptr when the asset is gone).
    if (done->wait(kLookupTimeout)) asset.setOriginalAsset(*found);
}

// ---- Access ----

void KXAssetsLibrary::checkAssetsLibraryAccessable(std::function<void(bool)> answer) {
    // The listing may call its block more than once; the exchange lets the first reply through and
    // drops the others, so the caller gets one answer at most.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto reply = [answer, answered](bool granted) {
        if (answered->exchange(true)) return;
        DispatchQueue::main()->async([answer, granted] {
            if (answer) answer(granted);
        });
    };
    enumerateGroupsWithTypes_usingBlock_failureBlock(
        photos::kAssetsGroupSavedPhotos,
        [reply](std::shared_ptr<photos::AssetsGroup>, bool* stop) {
            *stop = true;
            reply(true);
        },
        [reply](const platform::foundation::Error& error) {
            KXLogger::log(KXLogger::kFatal, "err = " + error.localizedDescription());
            reply(false);
        });
}

// ---- Selection ----

bool KXAssetsLibrary::toggleAssetSelection(const std::shared_ptr<KXAsset>& asset) {
    if (!asset) return false;
    if (auto original = asset->originalAsset()) {
        auto representation = original->defaultRepresentation();
        const auto size = representation->dimensions();
        // All three must be zero. Such an asset is answered with true while selection and mark
        // stay as they were.
        if (representation->size() == 0 && size.width == 0 && size.height == 0) return true;
    }
    (void)asset->URL();
    if (config_ && config_->canMultiSelect()) {
        if (!asset->selected()) {
            // The limit is checked before anything changes. With a limit of 5 and five picks, a
            // sixth returns false and stays unmarked.
            if (selectedAssets_.size() >= config_->maxSelectCount()) return false;
            selectedAssets_.push_back(asset);
            asset->setSelected(true);
            KXLogger::log(KXLogger::kDebug, "add checked asset " + std::to_string(selectedAssets_.size()));
            return true;
        }
        // Searches by identity and not by pointer, because a reloaded album has new records for
        // assets that were picked through older ones.
        auto it = std::find_if(selectedAssets_.begin(), selectedAssets_.end(),
                               [&](const auto& chosen) { return isSamePick(*chosen, *asset); });
        if (it != selectedAssets_.end()) {
            selectedAssets_.erase(it);
            KXLogger::log(KXLogger::kDebug, "remove checked asset " + std::to_string(selectedAssets_.size()));
        } else {
            KXLogger::log(KXLogger::kDebug, "Errrrr....-----XxxXxXXX");
        }
        // Cleared even if no stored pick matched, so the record's mark can't stay set without an
        // entry behind it.
        asset->setSelected(false);
        return true;
    }
    // Single choice replaces the earlier pick and leaves the records' marks alone; tapping the
    // same asset again keeps it chosen.
    selectedAssets_.clear();
    selectedAssets_.push_back(asset);
    return true;
}

// The point where a subclass can redefine what counts as the same pick. It affects toggling and
// refreshSelectedState, but not the static variant, which calls sameAsset directly.
bool KXAssetsLibrary::isSamePick(const KXAsset& a, const KXAsset& b) const { return sameAsset(a, b); }

void KXAssetsLibrary::refreshSelectedState(KXAsset& asset) {
    asset.setSelected(false);
    for (const auto& chosen : selectedAssets_) {
        if (chosen && isSamePick(*chosen, asset)) {
            asset.setSelected(true);
            return;
        }
    }
}

void KXAssetsLibrary::refreshSelectedState_selectedAssets(KXAsset& asset, const Assets& selected) {
    asset.setSelected(false);
    for (const auto& chosen : selected) {
        if (chosen && sameAsset(*chosen, asset)) {
            asset.setSelected(true);
            return;
        }
    }
}

std::uint32_t KXAssetsLibrary::getSelectionCountOfGroup(const std::string& groupPersistentID) const {
    // Picks without an album id belong to no group and aren't counted.
    return static_cast<std::uint32_t>(std::count_if(selectedAssets_.begin(), selectedAssets_.end(), [&](const auto& asset) {
        return asset->groupPersistID() && *asset->groupPersistID() == groupPersistentID;
    }));
}

// ---- Results ----

bool KXAssetsLibrary::didFinishPicking(KXImagePickerController* picker) {
    if (getCountOfSelectedAssets() == 0) return false;
    KXImagePickerDelegate::Items items;
    for (const auto& asset : selectedAssets_) {
        auto info = std::make_shared<KXMediaInfo>();
        const auto url = asset->URL();
        // An info carries either the edited file or the filter and rotation values, not both. If
        // the file is gone from disk, the values are used instead. The error_code form of exists
        // keeps a file system error from throwing.
        if (url && asset->groupPersistID()) {
            auto path = editedFilePathForAssetURL_persistentID(url, asset->groupPersistID());
            std::error_code error;
            if (path && std::filesystem::exists(*path, error)) {
                info->editedImageFileURL = URL::fileURLWithPath(*path);
            } else {
                info->filterIndex = asset->filterIndex();
                info->rotateCount = asset->rotateCount();
            }
        }
        if (asset->originalAsset()) {
            // A size of 0 prompts a new look-up, which may leave the original asset null; that is
            // why the next line tests it again. If there is still no data, the info goes out
            // without asset, URL and album id, so receivers must allow for that.
            if (asset->originalAsset()->defaultRepresentation()->size() <= 0) updateGalleryAsset(*asset);
            if (asset->originalAsset() && asset->originalAsset()->defaultRepresentation()->size() > 0) {
                info->asset = asset->originalAsset();
                info->assetURL = asset->URL();
                info->groupPersistentID = asset->groupPersistID();
            }
        }
        items.push_back(info);
    }
    if (items.empty()) return false;
    if (auto delegate = config_ ? config_->imagePickerDelegate() : nullptr)
        delegate->kxImagePickerController_didFinishPickingMediaWithInfos(picker, items);
    return true;
}

void KXAssetsLibrary::didCancelPicking(KXImagePickerController* picker) {
    // Cleared before the delegate is told, so a delegate that reads the selection finds it empty.
    resetSelectedAssets();
    if (auto delegate = config_ ? config_->imagePickerDelegate() : nullptr) delegate->kxImagePickerControllerDidCancel(picker);
}

void KXAssetsLibrary::didSelectOverPlayTimeVideo(KXImagePickerController* picker) {
    if (auto delegate = config_ ? config_->imagePickerDelegate() : nullptr)
        delegate->kxImagePickerControllerDidSelectOverPlayTimeVideo(picker);
}

void KXAssetsLibrary::didReachMaxLimit(KXImagePickerController* picker) {
    if (auto delegate = config_ ? config_->imagePickerDelegate() : nullptr) delegate->kxImagePickerControllerDidReachMaxLimit(picker);
}

// ---- Edit store ----

std::optional<std::string> KXAssetsLibrary::keyForDictionaryWithAssetURL_persistentID(
    const std::optional<URL>& url, const std::optional<std::string>& persistentID) {
    if (!url) return std::nullopt;
    constexpr std::size_t kPrefix = 22;  // "assets-library://asset"
    const std::string& text = url->absoluteString();
    return persistentID.value_or("") + (text.size() > kPrefix ? text.substr(kPrefix) : std::string());
}

bool KXAssetsLibrary::setEditedImage_forAssetURL_persistentID(const std::shared_ptr<platform::graphics::Image>& image,
                                                              const std::optional<URL>& url,
                                                              const std::optional<std::string>& persistentID) {
    auto key = keyForDictionaryWithAssetURL_persistentID(url, persistentID);
    if (!key || !image || !editedImagePathDictionary_) return false;
    auto data = platform::graphics::imageJPEGRepresentation(*image, 1.0f);
    if (!data || data->empty()) return false;
    std::string path = KXUtility::tempFilePath();
    std::error_code error;
    // Each round extends the name just tried: if a.jpg exists it tries a-1.jpg, then a-1-2.jpg. An
    // earlier edit still on disk therefore keeps its own name, and removing it below doesn't touch
    // the new file.
    for (int n = 1; std::filesystem::exists(path, error); ++n)
        path = std::filesystem::path(path).replace_extension().string() + "-" + std::to_string(n) + ".jpg";
    // Written through a fresh temporary in the app's temporary folder: a link standing at the
    // chosen name is replaced, never written through.
    if (!platform::foundation::FileManager::defaultManager().writeDataAtomically(
            path, *data, nullptr, platform::foundation::FileManager::Durability::Deferred))
        return false;
    // The earlier edit goes only after the new file is written, so a failed write leaves the old
    // file and its entry in place.
    removeEditedFilePathForAssetURL_persistentID(url, persistentID);
    (*editedImagePathDictionary_)[*key] = path;
    return true;
}

// Answers from the table alone; whether the file still exists is for the caller to check, as
// didFinishPicking does.
std::optional<std::string> KXAssetsLibrary::editedFilePathForAssetURL_persistentID(
    const std::optional<URL>& url, const std::optional<std::string>& persistentID) const {
    auto key = keyForDictionaryWithAssetURL_persistentID(url, persistentID);
    if (!key || !editedImagePathDictionary_) return std::nullopt;
    auto it = editedImagePathDictionary_->find(*key);
    if (it == editedImagePathDictionary_->end()) return std::nullopt;
    return it->second;
}

void KXAssetsLibrary::removeEditedFilePathForAssetURL_persistentID(const std::optional<URL>& url,
                                                                   const std::optional<std::string>& persistentID) {
    auto key = keyForDictionaryWithAssetURL_persistentID(url, persistentID);
    if (!key || !editedImagePathDictionary_) return;
    auto it = editedImagePathDictionary_->find(*key);
    if (it == editedImagePathDictionary_->end() || it->second.empty()) return;
    // The file goes before the entry because the path is stored in the entry, and erasing it first
    // would invalidate the iterator.
    platform::foundation::FileManager::defaultManager().removeItemAtPath(it->second);
    editedImagePathDictionary_->erase(it);
}

void KXAssetsLibrary::removeEditedFiles() {
    if (!editedImagePathDictionary_ || editedImagePathDictionary_->empty()) return;
    KXLogger::log(KXLogger::kDebug, "reset sEditedPathDictionary");
    // The block works on a copy, since the table may be destroyed before the background queue gets
    // to it.
    auto paths = *editedImagePathDictionary_;
    DispatchQueue::global(platform::dispatch::Priority::Background)->async([paths] {
        for (const auto& [key, path] : paths) platform::foundation::FileManager::defaultManager().removeItemAtPath(path);
    });
}

void KXAssetsLibrary::saveEditInfoFromAsset(const KXAsset& asset) {
    auto key = keyForDictionaryWithAssetURL_persistentID(asset.URL(), asset.groupPersistID());
    if (!key || !filterInfoDictionary_ || !rotateInfoDictionary_) return;
    (*filterInfoDictionary_)[*key] = asset.filterIndex();
    (*rotateInfoDictionary_)[*key] = asset.rotateCount();
}

// Always writes both values, with 0 for whatever isn't stored, so a reused record doesn't keep an
// older filter or rotation.
void KXAssetsLibrary::loadEditInfoToAsset(KXAsset& asset) const {
    auto key = keyForDictionaryWithAssetURL_persistentID(asset.URL(), asset.groupPersistID());
    std::uint32_t filter = 0, rotate = 0;
    if (key && filterInfoDictionary_) {
        if (auto it = filterInfoDictionary_->find(*key); it != filterInfoDictionary_->end()) filter = it->second;
        if (auto it = rotateInfoDictionary_->find(*key); it != rotateInfoDictionary_->end()) rotate = it->second;
    }
    asset.setFilterIndex(filter);
    asset.setRotateCount(rotate);
}

// Not a pure query: if no edited file is on record, the asset's filter and rotation are
// overwritten from the store before isEdited judges them. If there is one, the record stays
// untouched.
bool KXAssetsLibrary::checkEditedForAsset(KXAsset& asset) const {
    if (editedFilePathForAssetURL_persistentID(asset.URL(), asset.groupPersistID())) return true;
    loadEditInfoToAsset(asset);
    return asset.isEdited();
}
