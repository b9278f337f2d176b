// SPXPostDecoList: the process's one in-memory stamp catalogue, filled from the overview archives
// in Documents and from each overview the content client receives, with the queries on it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXSectionDetailCache.h"
#include "platform/foundation/Codable.h"
#include "platform/foundation/NotificationCenter.h"

namespace platform::dispatch {
class OperationQueue;
}
class SPXCampaignList;
class SPXCamStore;
class SPXCamStoreList;
class SPXCamFrameListV4;
class SPXCamFrameCategory;
class SPXCamFrameSection;
class SPXCamFrameSectionDetail;
class SPXCamFrameV4;
class SPXCamFontList;
class SPXCamFont;
class SPXFontStateManager;

// A stamp or frame pack as the detail pages are opened with it.
struct SPXPostDecoSectionInfo {
    std::int64_t sectionId = 0;
    std::optional<std::string> saleType;
    std::optional<std::uint32_t> backgroundColor;     // 0xRRGGBB
    std::optional<std::uint32_t> endBackgroundColor;  // frames only
    std::int64_t downloadType = 0;
};

// The catalogue sits behind a recursive lock (lockStampData / unlockStampData, or stampDataLock()
// with a guard): installs, loads and the walks marked "locked" below take it; callers walking a
// category or a pack over several calls take it around the whole walk. The catalogue counts as
// loaded when slot 0 ("SHOP") and slot 3 ("KIRAKIRA") both hold packs, which means both
// overviews ("shop" = category 0, "others" = category 1) were installed.
// Reading an archive that is missing or unreadable removes its ETag entry (and deletes the
// unreadable file), so the next overview request fetches the whole answer.
// The frame catalogue has its own recursive lock and the same rules ("SHOP" and "SIMPLE" make it
// loaded); no operation holds both locks. The store also reads the cached overviews, deletes
// the cached images of what a new overview dropped (on a background queue), expires packs,
// keeps the pending-deletion lists and preloads images (one operation at a time).
// Threads: any; the content client installs on the main queue.
// Tests: tests/decorations/SPXPostDecoList*Test.cpp, GeneratedCatalogueTest.cpp,
// tests/net/SPXClientCatalogueRequestTest.cpp
class SPXPostDecoList : public std::enable_shared_from_this<SPXPostDecoList> {
public:
    using StampList = std::vector<std::shared_ptr<SPXCamStampV2>>;
    using SectionList = std::vector<std::shared_ptr<SPXCamStampSection>>;

    // The shared store; the first call loads the stamp catalogue from its archives.
    static std::shared_ptr<SPXPostDecoList> sharedObject();
    // Forgets the shared store (tests that change the archives between "launches").
    static void resetSharedObjectForTesting();
    // What a pack's detail page opens with: a stamp pack (under the stamp catalogue's lock) or a
    // frame pack (the frame catalogue loaded first, under its lock); nullopt for an unknown pack.
    std::optional<SPXPostDecoSectionInfo> stampSectionInfoWithSectionId(std::int64_t sectionId);
    std::optional<SPXPostDecoSectionInfo> frameSectionInfo(std::int64_t sectionId);
    // The cached stores, empty when there is no cache.
    static std::vector<std::shared_ptr<SPXCamStore>> cachedStores();

    // A store with an empty catalogue (all eight slots present, no packs), nothing loaded.
    SPXPostDecoList();
    virtual ~SPXPostDecoList() = default;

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
    // The same for the pack at `index` of the category in `slot`; empty when there is none.
    StampList stampListWithCategoryIndex_sectionIndex(int slot, int index);
    // The stamp pack details and series files.
    SPXSectionDetailCache& sectionDetailCache() { return detailCache_; }

    // ---- The frame catalogue (its own recursive lock; loaded by the first loadFrameJSONV4) ----
    using FrameList = std::vector<std::shared_ptr<SPXCamFrameV4>>;
    void lockFrameData() { frameLock_.lock(); }
    void unlockFrameData() { frameLock_.unlock(); }
    std::recursive_mutex& frameDataLock() { return frameLock_; }
    std::shared_ptr<SPXCamFrameListV4> frameDataV4() const;
    // Installs a received frame overview as setStampDataV2_preload does for stamps: vanished
    // frames' images go, non-empty categories replace the held ones, the frame flags clear.
    void setFrameDataV4_preload(const std::shared_ptr<SPXCamFrameListV4>& list, bool preload);
    // Reads both frame overview archives unless loaded (a missing, unreadable or empty archive
    // loses its ETag); answers whether "SHOP" and "SIMPLE" both hold packs afterwards.
    bool loadFrameJSONV4();
    bool loadFrameShopFromFileWithCategory(int category);
    bool isFrameDataLoaded() const;
    std::vector<std::shared_ptr<SPXCamFrameCategory>> frameCategoryArray() const;  // a copy
    std::shared_ptr<SPXCamFrameCategory> frameCategoryWithCategoryIndex(int slot) const;
    // The first pack with the id, slots in order (locked).
    std::shared_ptr<SPXCamFrameSection> sectionFrameInfo(std::int64_t sectionId);
    // Every automatic pack's frames and, with the flag, packages' representative frames (then
    // the shop ones), in slot and pack order (locked).
    FrameList totalFrameListV4_isLoadRepresentative(const SPXCamFrameListV4& list, bool loadRepresentative);
    // The same with the packages' representative frames.
    FrameList totalFrameListV4(const SPXCamFrameListV4& list) { return totalFrameListV4_isLoadRepresentative(list, true); }
    // Images of the frames of the categories the new overview names that it no longer lists,
    // by each frame's type (7, 9 or 11 files), from "TQURLImage/Frame".
    void removeUselessFrameV4(const SPXCamFrameListV4& latest);

    // A pack's frames: a downloaded package pack's from its detail (none without one), every
    // other pack's from its summary.
    FrameList frameListV4WithSection(const SPXCamFrameSection& section);
    // The category's packs whose downloadable date has not passed, in list order (empty for a
    // slot out of range); the pack at an index of a category, nil out of range.
    std::vector<std::shared_ptr<SPXCamFrameSection>> validFrameSectionListOfCategory(int slot);
    std::shared_ptr<SPXCamFrameSection> sectionV4WithFrameCategory_WithSection(int slot, int index);
    // A pack row's representative frames: the first N - 1 (N the frame list's row capacity), or
    // the first min(count, n).
    FrameList representativeFrameListV4WithSection(const SPXCamFrameSection& section) const;
    static FrameList representativeFrameListV4WithSection_fetchSize(const SPXCamFrameSection& section, unsigned n);
    // The same for the pack at `index` of the category in `slot`; nullopt when there is none.
    std::optional<FrameList> representativeFrameListV4WithCategory_WithSection_fetchSize(int slot, int index, unsigned n);
    // The frame twins of the stamp expiry (slots 0 and 1 skipped, frame pack states, frame
    // history), and the frame pending list. Frame images are deleted at termination only, on a
    // background queue, with the same take-back-safe sweep.
    void removeExpiredFrameSection();
    void removeFrameSection(std::int64_t sectionId);
    void removeFrameSectionData(std::int64_t sectionId);
    void removeDeletedFrameSection();
    void restoreFrameFromDelete(const std::vector<platform::foundation::URL>& urls);
    std::vector<platform::foundation::URL> deletedFrameList() const;

    // Frame pack details: "frame_section_info/frame_section_detail_<id>.ser" in Documents and a
    // memory copy. An unreadable archive loses its ETag (the file stays for the next save).
    std::shared_ptr<SPXCamFrameSectionDetail> frameSectionDetailInfo(std::int64_t sectionId);
    void setFrameSectionDetailInfo(const std::shared_ptr<SPXCamFrameSectionDetail>& detail);
    std::shared_ptr<SPXCamFrameSectionDetail> loadFrameSectionDetail(std::int64_t sectionId);
    static bool saveFrameSectionDetail(const SPXCamFrameSectionDetail& detail);
    static std::string frameSectionDetailPath(std::int64_t sectionId);

    // ---- Cached overviews (Documents, named by the locale key K; see SPXClient) ----
    // The archived list or detail; nullptr when missing or unreadable (nothing is deleted).
    // The store list leaves out the stores of completed sponsor events. A missing font archive
    // is made once from an older "font_overview_<K>.plist" copy, which then goes.
    static std::shared_ptr<SPXCampaignList> loadCampaignListCache();
    static std::shared_ptr<SPXCamStoreList> loadStoreListCache();
    static std::shared_ptr<SPXCamStampCategory> loadStoreDetailCache(std::int64_t storeId);
    static std::shared_ptr<SPXCamFontList> loadFontListCache();

    // ---- Clean-up after a new overview (deletions on a background queue) ----
    // Images of campaigns that vanished, from "campaigns".
    static void removeUselessCampaignData_newData(const std::shared_ptr<SPXCampaignList>& previous,
                                                  const std::shared_ptr<SPXCampaignList>& latest);
    // Banners of stores that vanished, from "TQURLImage/Stamp" (where the shop caches them).
    static void removeUselessStoreListData_newData(const std::shared_ptr<SPXCamStoreList>& previous,
                                                   const std::shared_ptr<SPXCamStoreList>& latest);
    // Thumbnails, originals and glyph maps of the stamps that left a store's packs.
    static void removeUselessStoreDetailData_newData(const std::shared_ptr<SPXCamStampCategory>& previous,
                                                     const std::shared_ptr<SPXCamStampCategory>& latest);
    // Files of the fonts that vanished, from the persistent store's "fonts" scope; each vanished
    // font is unregistered first and leaves the text history with its text stamps.
    static void removeUselessFontData_newData(const std::shared_ptr<SPXCamFontList>& previous,
                                              const std::shared_ptr<SPXCamFontList>& latest);
    // Images of the stamps of the categories the new overview names that it no longer lists
    // (nothing when the new overview lists no stamp at all).
    void removeUselessStampV2(const SPXCamStampListV2& latest);
    // Runs the queued deletions of the background clean-up; tests wait for them with this.
    static void waitForCleanUpForTesting();

    // ---- Expiry and pending deletions ----
    // Walks the package packs outside slots 0 and 1 (locked): a pack not downloaded (and not
    // downloading) leaves the catalogue once past 23:59:59 of its downloadable day; a
    // downloaded pack whose valid period is over (past useValidDate once confirmed, or past
    // 23:59:59 seven days after it) goes back to not downloaded while still downloadable, and
    // leaves otherwise. Leaving means state, images and history entries go. States are saved
    // when anything changed. The moment is SPXDecoClock's.
    void removeExpiredStampSection();
    // Removes the pack from its category when past its downloadable date (locked).
    void removeSection(std::int64_t sectionId);
    // Queues the thumbnails and originals of a package pack's detail stamps for deletion and
    // drops its stamps from the history; automatic and unknown packs are left alone.
    void removeStampSectionData(std::int64_t sectionId);
    // Deletes the queued stamp images. Each URL is taken off the list, under its lock, only if
    // still listed and then deleted, so a URL taken back meanwhile keeps its file and URLs
    // queued meanwhile stay queued.
    void removeDeletedStampSection();
    // Takes back the given URLs (a pack stored again) from the stamp list.
    void restoreStampFromDelete(const std::vector<platform::foundation::URL>& urls);
    std::vector<platform::foundation::URL> deletedStampList() const;
    // Runs once a stamp sweep has taken its snapshot (to act during a sweep in tests).
    void setSweepHookForTesting(std::function<void()> hook) { sweepHookForTesting_ = std::move(hook); }

    // Queues a font's file and its three previews for deletion (the font states, when a store
    // fills the slot, are saved when needSave).
    void removeFont_needSave(const SPXCamFont& font, bool needSave);
    void removeFont(const SPXCamFont& font) { removeFont_needSave(font, false); }
    void removeFonts(const std::vector<std::shared_ptr<SPXCamFont>>& fonts);
    // Takes the stored font file of the URL out of the text system; a file not registered (or
    // none stored) is logged.
    static void unregisterFont(const std::optional<platform::foundation::URL>& url);
    // Takes back a font downloaded again: its file and its previews.
    void restoreFontFromDelete(const std::vector<platform::foundation::URL>& urls);
    // Deletes the queued font files ("fonts" of the persistent store) and previews
    // ("TQURLImage/Font"), each as removeDeletedStampSection does.
    void removeDeletedFont();
    std::vector<platform::foundation::URL> deletedFontList() const;
    std::vector<platform::foundation::URL> deletedFontImageList() const;

    // The background sweep: the histories' queued files, then the stamp images and fonts.
    void removeAllDeletedCacheImage();
    // At termination: the stamp images and fonts, on the calling thread.
    void willTerminateNotification();

    // ---- Preloading ----
    // Frames: nothing when both frame flags are set; otherwise the high and middle priorities are
    // resumed and, when the preloader is idle, a frames operation is queued.
    void decoPreloadThreadFrame();
    void suspendPreloadThreadFrame();
    // Frame thumbnails (every pack: automatic and downloaded packs' frames, with their part
    // thumbnails; packages not downloaded: their combined samples and representative frame) and
    // frame originals (downloaded and automatic packs only), each only when uncached.
    void preloadFrameThumbnailImagesWithQueueType(int queueType);
    void preloadFrameOriginalImagesWithQueueType(int queueType);
    void preloadFrameSupportingImagesWithUrlList_queueType(const std::vector<platform::foundation::URL>& urls, int queueType);
    bool frameThumbnailDownloadCompleteCacheFlag() const { return frameThumbnailFlag_; }
    bool frameOriginalDownloadCompleteCacheFlag() const { return frameOriginalFlag_; }
    // Starts: nothing when both stamp flags are set; otherwise the middle and low preloader
    // priorities are resumed and, when the preloader is idle, a stamps operation is queued.
    void decoPreloadThreadStamp();
    // Frames and stamps: resumes every priority and queues whether or not the preloader is busy;
    // nothing when every flag is set.
    void decoPreloadThread();
    void suspendPreloadThreadStamp();
    // Queues one operation unless three are queued already or less than 100 MB are free. It
    // loads the catalogue and runs the thumbnail step (middle priority), then the original step
    // (low; automatic packs' stamps with their glyph maps), each requesting only uncached images,
    // waiting for its priority and setting its flag when every request completed.
    void decoPreloadThreadFrame_isStampPreload(bool frames, bool stamps);
    void preloadStampThumbnailImagesWithQueueType(int queueType);
    void preloadStampOriginalImagesWithQueueType(int queueType);
    // Free space in whole megabytes (the platform's unless a test sets it).
    static void setAvailableDiskSpaceMByteForTesting(std::optional<std::uint64_t> megabytes);
    std::size_t preloadOperationCountForTesting() const;
    // Blocks the preload queue until released (to fill it in tests).
    void setPreloadQueueSuspendedForTesting(bool suspended);
    bool waitForPreloadForTesting(double timeout);

    bool stampThumbnailDownloadCompleteCacheFlag() const { return stampThumbnailFlag_; }
    bool stampOriginalDownloadCompleteCacheFlag() const { return stampOriginalFlag_; }

protected:
    // The font states the font clean-up updates (the shared ones; tests hand in their own).
    virtual std::shared_ptr<SPXFontStateManager> fontStates() const;

private:
    bool installLocked(const std::shared_ptr<SPXCamStampListV2>& list, int category);
    bool isLoadedLocked() const;

    // A pending-deletion list with its own lock.
    struct PendingList {
        mutable std::mutex lock;
        std::vector<platform::foundation::URL> urls;
        std::vector<platform::foundation::URL> copy() const;
        void append(const std::vector<platform::foundation::URL>& more);
        void takeBack(const std::vector<platform::foundation::URL>& given);
        // Takes each URL of `snapshot` off the list if still there, then runs `remove` on it.
        void sweep(const std::vector<platform::foundation::URL>& snapshot,
                   const std::function<void(const platform::foundation::URL&)>& remove);
    };

    bool isFrameLoadedLocked() const;
    bool installFrameLocked(const std::shared_ptr<SPXCamFrameListV4>& list, int category);

    mutable std::recursive_mutex frameLock_;
    std::shared_ptr<SPXCamFrameListV4> frameData_;
    mutable std::mutex frameDetailLock_;
    std::map<std::int64_t, std::shared_ptr<SPXCamFrameSectionDetail>> frameDetails_;
    mutable std::recursive_mutex stampLock_;
    std::shared_ptr<SPXCamStampListV2> stampData_;
    SPXSectionDetailCache detailCache_;
    PendingList deletedStampList_;
    std::shared_ptr<PendingList> deletedFrameList_ = std::make_shared<PendingList>();
    PendingList deletedFontList_;
    PendingList deletedFontImageList_;
    std::function<void()> sweepHookForTesting_;
    platform::foundation::ObserverToken terminateObserver_;
    void completeStep(std::atomic<bool>& flag, const char* key);
    void requestUncached(const std::optional<platform::foundation::URL>& url, const char* scope, int queueType);
    std::atomic<bool> frameThumbnailFlag_ = false;
    std::atomic<bool> frameOriginalFlag_ = false;
    std::atomic<bool> stampThumbnailFlag_ = false;
    std::atomic<bool> stampOriginalFlag_ = false;
    std::atomic<unsigned> mRequestPreloadCount = 0;
    std::shared_ptr<platform::dispatch::OperationQueue> mPreloadOperationQueue;
};
