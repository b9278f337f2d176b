// SPXPostStampHistory: the user's stamp history, one shared store. It remembers three kinds of
// stamps for the history tab, the history screen and the sticker canvas:
// - used stamps: catalogue stamps (date and clock stamps too) the user placed, most recent
//   first, at most 20, known by their name;
// - photo stamps: images cut out of photos, stored as files under numeric ids, at most 100;
// - external stamps: images other apps handed over, stored the same way and filed in sections,
//   one per handing app's title (-101, -102, ... counted down, -1000 skipped) or the untitled
//   section -1000 ("common", at most 20; titled sections hold at most 100).
// Photo and external stamps share one id counter (the first id is 500001).
//
// Files, in Application Support/snapora/stamp_history/<user hash>: "stamp_history.dat",
// "photo_stamp_history.dat" and "external_stamp_history.dat" (keyed archives, rewritten after
// every change), and per id "<id>" (PNG), "<id>_s" (PNG thumbnail: the visible part, longer
// side at most 65 points in pixels) and, for photo stamps, "<id>_scale" (the scale as "%f").
// An unreadable archive reads as an empty list (logged) and is replaced at the next change.
//
// Ids that leave a list (removed, or pushed out at a limit) are queued, and their files are
// deleted by removeOldImage (photo ids pushed out), removeStampsDeletedFromHistory (photo ids
// removed) and removeExternalStampsDeletedFromHistory (external ids); the queues live in memory
// only.
//
// Ids are 32-bit inside (files, archives and counters); the 64-bit ids of the public calls are
// converted at the boundary, and an id outside the 32-bit range names no stamp (reads answer
// empty, changes do nothing). The public calls stay virtual for the screens' test doubles.
//
// Before setUserHash nothing is recorded (new images still advance the id counter) and every
// read answers empty. Threads: changes on the main thread; the two "DeletedFromHistory" purges
// on the catalogue store's background clean-up. One lock guards the lists, queues and paths;
// no call may be made from inside removeStampsWhere's predicate.
// Tests: tests/decorations/SPXPostStampHistoryTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Image.h"

class SPXCamStampV2;
class SPXCamStampListV2;
class SPXPostDecoList;

class SPXPostStampHistory {
public:
    using StampPtr = std::shared_ptr<SPXCamStampV2>;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    static constexpr std::size_t kMaxStampHistory = 20;
    static constexpr std::size_t kMaxPhotoStampHistory = 100;
    static constexpr std::size_t kMaxCommonExternalStamps = 20;
    static constexpr std::size_t kMaxExternalStamps = 100;
    static constexpr std::int32_t kCommonSectionId = -1000;
    static constexpr const char* kLastPhotoStampIDKey = "kLastPhotoStampIDKey";
    static constexpr const char* kLastExternalStampIDKey = "kLastExternalStampIDKey";

    static std::shared_ptr<SPXPostStampHistory> sharedHistory();
    // Forgets the shared store.
    static void resetSharedHistoryForTesting();

    SPXPostStampHistory() = default;
    virtual ~SPXPostStampHistory() = default;

    // Sets the folder and loads the three archives; the deletion queues start empty.
    virtual void setUserHash(const std::string& userHash);

    // ---- Used stamps ----
    // Records the stamp as the most recent (an entry of the same name moves), then writes.
    virtual void addStamp(const StampPtr& stamp);
    // The same for a stamp handed over as an object; anything but a catalogue stamp is ignored.
    virtual void addStamp(const std::shared_ptr<platform::foundation::Object>& stamp);
    // The same without the write.
    void addStampV2(const StampPtr& stamp);
    // Removes that object (nullptr does nothing) and writes.
    virtual void removeStamp(const StampPtr& stamp);
    // Removes every stamp of the pack and writes.
    void removeStampWithSectionId(std::int64_t sectionId);
    // Empties the list and writes.
    virtual void removeStampHistory();
    // Removes the stamps the predicate picks (called under the lock), then writes when any went.
    void removeStampsWhere(const std::function<bool(const SPXCamStampV2&)>& predicate);
    virtual void removeStampsFromHistoryListWhere(const std::function<bool(const SPXCamStampV2&)>& predicate);
    // Drops the stamps that neither the new catalogue (automatic packs' stamps, packages'
    // representative stamps) nor a cached detail of a pack of `store`'s catalogue lists, then
    // writes. Takes store's stamp lock.
    void validationCheckWithNewList(const SPXCamStampListV2& list, SPXPostDecoList& store);

    // ---- Photo stamps ----
    // Stores the image, its thumbnail and scale under a new id; lists it (queuing an id pushed
    // out) only when all three files were written. Answers the id when listed.
    virtual std::optional<std::int64_t> addPhotoStampImage_withScale(const ImagePtr& image, float scale);
    // Moves the id to the front (an id pushed out at the limit is queued), then writes.
    virtual void addPhotoStampId(std::int64_t stampId);
    virtual void removePhotoStampWithStampId(std::int64_t stampId);
    virtual void removePhotoStampHistory();
    // Deletes the files of the ids pushed out of the photo list.
    virtual void removeOldImage();
    // Deletes the files of the photo ids removed by the user.
    void removeStampsDeletedFromHistory();
    virtual std::size_t photoStampHistoryListCount() const;

    // ---- External stamps ----
    // Stores the image and its thumbnail under a new id and files it under the title's section
    // (a new one for a new title) or, without a title, under -1000. Answers the section id,
    // also when a write failed (then nothing is listed).
    virtual std::int64_t addExternalStampImage_withSectionTitle_withBundleId(const ImagePtr& image,
                                                                     const std::optional<std::string>& title,
                                                                     const std::string& bundleId);
    // The section whose title (or bundle id) entry equals the text; -1 when none.
    std::int32_t sectionIdFromSectionTitle(const std::string& title) const;
    // Moves the id to the front of its section (an id pushed out at the limit is queued); an
    // absent section changes nothing. Writes either way.
    virtual void addExternalStampId_withSectionId(std::int64_t stampId, std::int32_t sectionId);
    // Removes the id (and the section once empty), writes, then queues the id.
    virtual void removeExternalStampWithStampId_withSectionId(std::int64_t stampId, std::int32_t sectionId);
    // Queues all ids of the section, removes it with its entries, and writes.
    virtual void removeExternalStamp(std::int32_t sectionId);
    void removeExternalStampsDeletedFromHistory();
    // The section ids, descending (-101 first, -1000 last).
    virtual std::vector<std::int32_t> getSortedSectionIdsFromExternalStampList() const;
    virtual std::optional<std::string> externalSectionTitle(std::int32_t sectionId) const;
    virtual std::optional<std::string> externalBundleId(std::int32_t sectionId) const;
    // The section's ids, most recent first; empty for an absent section.
    std::vector<std::int32_t> externalStampIdsOfSection(std::int32_t sectionId) const;
    virtual std::vector<std::int64_t> externalStampList(std::int32_t sectionId) const;

    // ---- Files ----
    virtual ImagePtr stampOriginal(std::int64_t stampId) const;
    virtual ImagePtr stampThumbnail(std::int64_t stampId) const;
    // The scale file's text; nullopt when absent (every external stamp).
    virtual std::optional<std::string> stampScale(std::int64_t stampId) const;

    // ---- Copies of the lists ----
    virtual std::vector<StampPtr> stampHistoryList() const;
    virtual std::vector<std::int64_t> photoStampHistoryList() const;
    std::vector<std::int32_t> oldPhotoStampHistoryList() const;
    std::vector<std::int32_t> historyDeletedStamps() const;
    std::vector<std::int32_t> externalDeletedStampList() const;
    std::string historyDirectory() const;

    // The history folder of a user hash.
    static std::string historyDirectoryForUserHash(const std::string& userHash);

private:
    // The external sections: ids per section number, and the title and bundle-id texts under
    // their keys ("<section>_title", "<section>_bundleId"), each in key order.
    struct ExternalInfo {
        std::map<std::int32_t, std::vector<std::int32_t>> sections;
        std::map<std::string, std::string> texts;
    };

    static std::int32_t nextPhotoStampId();
    static std::int32_t nextExternalSectionId();
    bool writeStampFiles(std::int32_t stampId, const ImagePtr& image, const std::optional<float>& scale) const;
    void addStampLocked(const StampPtr& stamp);
    void removeSectionLocked(std::int32_t sectionId);
    void saveStampHistory() const;
    void savePhotoStampHistory() const;
    void saveExternalStampHistory() const;
    void deleteFilesOfIds(const std::vector<std::int32_t>& ids, const std::string& folder, bool withScale) const;
    // The file of an id; empty before setUserHash or for an id outside the 32-bit range.
    std::string pathOf(std::int64_t stampId, const char* suffix) const;

    mutable std::mutex arrayLock_;
    std::mutex validationMonitor_;
    bool loaded_ = false;
    std::string historyDirectory_;
    std::vector<StampPtr> stampHistoryList_;
    std::vector<std::int32_t> photoStampHistoryList_;
    std::vector<std::int32_t> oldPhotoStampHistoryList_;
    std::vector<std::int32_t> historyDeletedStamps_;
    ExternalInfo externalStampInfo_;
    std::vector<std::int32_t> externalDeletedStampList_;
};
