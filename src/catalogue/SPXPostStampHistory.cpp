/*
 * Keeps three per-user histories: catalogue stamps used, photo stamps, and external stamps grouped
 * in sections. Photo and external stamps are known by number, and their images lie in the user's
 * folder under that number. setUserHash must come first, as it loads the archives and sets the
 * folder that paths and saves rely on. Changes are made under arrayLock_, and the save methods
 * take that lock again for a snapshot, so they must be called without it. Removing an id only
 * queues its files; separate methods delete them later.
 */
#include "catalogue/SPXPostStampHistory.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <set>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXPostDecoList.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/StringFormat.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Screen.h"

using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::FileManager;
using platform::foundation::KeyedArchiver;
using platform::foundation::KeyedUnarchiver;
using platform::foundation::UserDefaults;
using platform::foundation::Value;

namespace {

// The archives share the folder with image files, whose names are bare numbers such as 500001,
// 500001_s and 500001_scale, so the names cannot clash.
constexpr const char* kStampArchiveName = "stamp_history.dat";
constexpr const char* kPhotoStampArchiveName = "photo_stamp_history.dat";
constexpr const char* kExternalStampArchiveName = "external_stamp_history.dat";
// The thumbnail's longer side in points.
constexpr float kThumbnailMaxLength = 65;

std::mutex& postStampHistoryLock() {
    static std::mutex mutex;
    return mutex;
}
// Use only while holding postStampHistoryLock, which guards the pointer and not the history's
// contents.
std::shared_ptr<SPXPostStampHistory>& postStampHistorySlot() {
    static std::shared_ptr<SPXPostStampHistory> store;
    return store;
}

std::string join(const std::string& folder, const std::string& name) {
    return platform::foundation::stringByAppendingPathComponent(folder, name);
}

// Reads the number in front of a suffix, the reverse of titleKey and bundleIdKey. "-101_title"
// with "_title" gives -101. A bare "_title", "12a_title" or a number beyond 32 bits gives nullopt.
std::optional<std::int32_t> integerPrefix(std::string_view text, std::string_view suffix) {
    if (text.size() <= suffix.size() || text.substr(text.size() - suffix.size()) != suffix) return std::nullopt;
    std::int32_t value = 0;
    const auto digits = text.substr(0, text.size() - suffix.size());
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character that is not a digit, so the end has to be checked to
    // reject "12a".
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// A contract id as a history id; nullopt outside the 32-bit range.
std::optional<std::int32_t> historyId(std::int64_t stampId) {
    // Tested before the cast, which would otherwise turn a large id into a different valid one:
    // 4294967297 would become 1.
    if (stampId < std::numeric_limits<std::int32_t>::min() || stampId > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(stampId);
}

// The suffix keeps section texts apart from id lists, which are stored under the plain number in
// the same archived dictionary.
std::string titleKey(std::int32_t sectionId) { return std::to_string(sectionId) + "_title"; }
std::string bundleIdKey(std::int32_t sectionId) { return std::to_string(sectionId) + "_bundleId"; }

// A missing file is normal for a new user and is not logged; one that exists but cannot be decoded
// is. Callers treat both as an empty history.
std::optional<Value> readArchive(const std::string& path) {
    if (!FileManager::defaultManager().fileExistsAtPath(path)) return std::nullopt;
    platform::foundation::Error error;
    auto value = KeyedUnarchiver::unarchiveValueWithFile(path, &error);
    if (!value) platform::foundation::log("SPXPostStampHistory: unreadable " + path + " read as empty");
    return value;
}

// Entries that are not numbers are skipped, and a value that is not an array gives an empty list.
// The order, newest first, is kept.
std::vector<std::int32_t> idsOf(const Value& value) {
    std::vector<std::int32_t> ids;
    if (const auto* array = value.asArray())
        for (const auto& entry : *array)
            if (entry.isNumber()) ids.push_back(static_cast<std::int32_t>(entry.integerValue()));
    return ids;
}

Value valueOfIds(const std::vector<std::int32_t>& ids) {
    Array array;
    for (auto id : ids) array.emplace_back(id);
    return Value(std::move(array));
}

// Moves id to the front; an entry pushed out at the limit goes to `dropped` when one is given
// (a new stamp queues the files of the entry it pushes out; re-using a stamp queues nothing).
void moveToFront(std::vector<std::int32_t>& list, std::int32_t id, std::size_t limit, std::vector<std::int32_t>* dropped) {
    // Erasing the id first keeps entries unique and frees its place. With limit 3, moving 4 in [5,
    // 4, 3] gives [4, 5, 3] and drops nothing, while adding 6 to [5, 4, 3] drops 3 and gives [6,
    // 5, 4]. The limit must be at least 1, since an empty list has no last entry to drop.
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
    if (list.size() >= limit) {
        if (dropped) dropped->push_back(list.back());
        list.pop_back();
    }
    list.insert(list.begin(), id);
}

}  // namespace

std::shared_ptr<SPXPostStampHistory> SPXPostStampHistory::sharedHistory() {
    std::lock_guard<std::mutex> guard(postStampHistoryLock());
    // Test and creation happen under one lock, so concurrent first callers share one instance. It
    // ignores additions until setUserHash has loaded it.
    if (!postStampHistorySlot()) postStampHistorySlot() = std::make_shared<SPXPostStampHistory>();
    return postStampHistorySlot();
}

void SPXPostStampHistory::resetSharedHistoryForTesting() {
    std::lock_guard<std::mutex> guard(postStampHistoryLock());
    // Only the slot lets go of the instance; anyone still holding a pointer goes on using the old
    // one.
    postStampHistorySlot().reset();
}

std::string SPXPostStampHistory::historyDirectoryForUserHash(const std::string& userHash) {
    // Only builds the path and creates nothing on disk, so it can be asked for a user who is not
    // loaded.
    return join(platform::foundation::Sandbox::current().applicationSupport(), "snapora/stamp_history/" + userHash);
}

// ---- Loading ----

void SPXPostStampHistory::setUserHash(const std::string& userHash) {
    const std::string folder = historyDirectoryForUserHash(userHash);
    FileManager::defaultManager().createDirectoryAtPath(folder, true);
    // Must precede readArchive for the stamps, whose entries are decoded into model objects.
    SPXCamStampModels::registerClasses();

    // All three archives are read into locals first, so the lock is not held during file access
    // and readers see the old state until the swap at the end.
    std::vector<StampPtr> stamps;
    if (auto archived = readArchive(join(folder, kStampArchiveName)))
        if (const auto* array = archived->asArray())
            for (const auto& entry : *array)
                if (auto stamp = std::dynamic_pointer_cast<SPXCamStampV2>(entry.asObject())) stamps.push_back(stamp);

    std::vector<std::int32_t> photos;
    if (auto archived = readArchive(join(folder, kPhotoStampArchiveName))) photos = idsOf(*archived);

    ExternalInfo external;
    if (auto archived = readArchive(join(folder, kExternalStampArchiveName)))
        if (const auto* dictionary = archived->asDictionary())
            for (const auto& [key, value] : *dictionary) {
                // One dictionary holds two kinds of entry, told apart by the value's type. An
                // array is a section's id list, with the section number as key, such as "-101". A
                // string is a title or bundle id under a suffixed key, such as "-101_title".
                if (value.isArray()) {
                    std::int32_t section = 0;
                    auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), section);
                    // A list whose key is not wholly a 32-bit number is left out, since no section
                    // could be assigned to it.
                    if (error == std::errc() && end == key.data() + key.size()) external.sections[section] = idsOf(value);
                } else if (const auto* text = value.asString()) {
                    external.texts[key] = *text;
                }
            }

    // Folder and lists change in one step, so no save can pair one user's list with another user's
    // folder.
    std::lock_guard<std::mutex> guard(arrayLock_);
    loaded_ = true;
    historyDirectory_ = folder;
    stampHistoryList_ = std::move(stamps);
    photoStampHistoryList_ = std::move(photos);
    // The deletion queues hold bare ids that are resolved against the current folder, so ids from
    // the former user must not carry over. Pending files have to be deleted before setUserHash is
    // called, because it forgets the queues.
    oldPhotoStampHistoryList_.clear();
    historyDeletedStamps_.clear();
    externalStampInfo_ = std::move(external);
    externalDeletedStampList_.clear();
}

// ---- Saving ----

void SPXPostStampHistory::saveStampHistory() const {
    // The list and folder are copied under the lock and written after it is released, so disk work
    // does not hold up other callers.
    Array stamps;
    std::string folder;
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        if (!loaded_) return;
        folder = historyDirectory_;
        for (const auto& stamp : stampHistoryList_) stamps.emplace_back(std::static_pointer_cast<platform::foundation::Object>(stamp));
    }
    KeyedArchiver::archiveRootObject_toFile(Value(std::move(stamps)), join(folder, kStampArchiveName));
}

void SPXPostStampHistory::savePhotoStampHistory() const {
    Value ids;
    std::string folder;
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        // Before loading there is no folder to write to, and the empty list would not stand for
        // any user's history.
        if (!loaded_) return;
        folder = historyDirectory_;
        ids = valueOfIds(photoStampHistoryList_);
    }
    KeyedArchiver::archiveRootObject_toFile(ids, join(folder, kPhotoStampArchiveName));
}

void SPXPostStampHistory::saveExternalStampHistory() const {
    Dictionary root;
    std::string folder;
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        if (!loaded_) return;
        folder = historyDirectory_;
        // Mirrors the layout setUserHash reads: lists under the plain section number, texts under
        // their suffixed keys.
        for (const auto& [section, ids] : externalStampInfo_.sections) root[std::to_string(section)] = valueOfIds(ids);
        for (const auto& [key, text] : externalStampInfo_.texts) root[key] = Value(text);
    }
    KeyedArchiver::archiveRootObject_toFile(Value(std::move(root)), join(folder, kExternalStampArchiveName));
}

// ---- Used stamps ----

void SPXPostStampHistory::addStampLocked(const StampPtr& stamp) {
    // The caller must already hold arrayLock_; taking it here would deadlock. Until a history is
    // loaded the stamp is ignored.
    if (!loaded_ || !stamp) return;
    // Matches by name, not by object, so a stamp rebuilt from a newer catalogue replaces its older
    // copy. Two stamps without a name count as the same.
    auto same = std::find_if(stampHistoryList_.begin(), stampHistoryList_.end(),
                             [&](const StampPtr& held) { return held && held->name == stamp->name; });
    if (same != stampHistoryList_.end()) stampHistoryList_.erase(same);
    // Runs after the same-named entry has gone, so re-using a stamp in a full history pushes no
    // other stamp out.
    if (stampHistoryList_.size() >= kMaxStampHistory) stampHistoryList_.pop_back();
    stampHistoryList_.insert(stampHistoryList_.begin(), stamp);
}

// Changes memory only. The stamp reaches the archive with the next saveStampHistory, which lets a
// caller add several stamps and write once.
void SPXPostStampHistory::addStampV2(const StampPtr& stamp) {
    std::lock_guard<std::mutex> guard(arrayLock_);
    addStampLocked(stamp);
}

void SPXPostStampHistory::addStamp(const StampPtr& stamp) {
    // addStampV2 has released the lock when it returns, which saveStampHistory needs in order to
    // take it.
    addStampV2(stamp);
    saveStampHistory();
}

void SPXPostStampHistory::addStamp(const std::shared_ptr<platform::foundation::Object>& stamp) {
    // Objects of another class, and null, fail the cast and are ignored without a save.
    if (auto catalogueStamp = std::dynamic_pointer_cast<SPXCamStampV2>(stamp)) addStamp(catalogueStamp);
}

void SPXPostStampHistory::removeStamp(const StampPtr& stamp) {
    if (!stamp) return;
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        // Removes this very object; a different object with the same name stays in the history.
        stampHistoryList_.erase(std::remove(stampHistoryList_.begin(), stampHistoryList_.end(), stamp), stampHistoryList_.end());
    }
    saveStampHistory();
}

void SPXPostStampHistory::removeStampWithSectionId(std::int64_t sectionId) {
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        std::erase_if(stampHistoryList_, [&](const StampPtr& stamp) { return stamp && stamp->sectionId == sectionId; });
    }
    saveStampHistory();
}

void SPXPostStampHistory::removeStampHistory() {
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        // The save that follows writes an empty archive over the old one, so the stamps do not
        // return at the next load.
        stampHistoryList_.clear();
    }
    saveStampHistory();
}

void SPXPostStampHistory::removeStampsWhere(const std::function<bool(const SPXCamStampV2&)>& predicate) {
    bool removed = false;
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        // The predicate runs under arrayLock_ and must not call this history. The archive is
        // rewritten only if something was removed.
        removed = std::erase_if(stampHistoryList_, [&](const StampPtr& stamp) { return stamp && predicate(*stamp); }) > 0;
    }
    if (removed) saveStampHistory();
}

void SPXPostStampHistory::removeStampsFromHistoryListWhere(const std::function<bool(const SPXCamStampV2&)>& predicate) {
    removeStampsWhere(predicate);
}

void SPXPostStampHistory::validationCheckWithNewList(const SPXCamStampListV2& list, SPXPostDecoList& store) {
    // Lets one validation run at a time. It is separate from arrayLock_, so the history stays
    // usable while the catalogue is walked.
    std::lock_guard<std::mutex> monitor(validationMonitor_);
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        // With nothing to check, the walk through the catalogue is skipped.
        if (stampHistoryList_.empty()) return;
    }
    // Collects each name the catalogue still offers: first those from the new list, then those
    // from cached details of the store's sections. A stamp found in either source stays.
    std::set<std::string> known;
    for (const auto& stamp : store.totalStampListV2_includeRepresentative(list, true))
        if (stamp && stamp->name) known.insert(*stamp->name);
    {
        std::lock_guard<std::recursive_mutex> catalogue(store.stampDataLock());
        // Only sections whose detail is already cached add names here; for the others the new list
        // alone decides.
        for (const auto& category : store.stampCategoryArray())
            for (const auto& section : category->sectionList)
                if (auto detail = store.sectionDetailCache().sectionDetailInfo(section->sectionId))
                    for (const auto& stamp : detail->stampList)
                        if (stamp && stamp->name) known.insert(*stamp->name);
    }
    {
        // The catalogue lock was released above, so the two locks are not nested here. A stamp
        // without a name cannot be matched and leaves.
        std::lock_guard<std::mutex> guard(arrayLock_);
        std::erase_if(stampHistoryList_, [&](const StampPtr& stamp) { return stamp && (!stamp->name || !known.count(*stamp->name)); });
    }
    saveStampHistory();
}

// ---- Id counters ----

std::int32_t SPXPostStampHistory::nextPhotoStampId() {
    // The counter lives in user defaults, not in the user's folder, so it runs on across users.
    // Photo and external stamps both draw from it, which keeps their file names apart in the
    // shared folder.
    auto& defaults = UserDefaults::standardUserDefaults();
    // Asks for the object because an integer read could not tell a missing counter from a stored
    // zero. The first call stores 500000 and returns 500001, the next returns 500002.
    if (!defaults.objectForKey(kLastPhotoStampIDKey)) {
        defaults.setInteger(500000, kLastPhotoStampIDKey);
        defaults.synchronize();
    }
    const auto next = static_cast<std::int32_t>(defaults.integerForKey(kLastPhotoStampIDKey) + 1);
    // Stored before it is returned, so a number counts as used even if writing the stamp's files
    // fails.
    defaults.setInteger(next, kLastPhotoStampIDKey);
    defaults.synchronize();
    return next;
}

std::int32_t SPXPostStampHistory::nextExternalSectionId() {
    auto& defaults = UserDefaults::standardUserDefaults();
    if (!defaults.objectForKey(kLastExternalStampIDKey)) {
        defaults.setInteger(-100, kLastExternalStampIDKey);
        defaults.synchronize();
    }
    // Section numbers count down from -100, so the first is -101 and the next -102. That also
    // keeps them clear of -1, which sectionIdFromSectionTitle returns for "not found".
    auto next = static_cast<std::int32_t>(defaults.integerForKey(kLastExternalStampIDKey) - 1);
    // The common section's number is never handed to a titled section.
    if (next == kCommonSectionId) --next;
    defaults.setInteger(next, kLastExternalStampIDKey);
    defaults.synchronize();
    return next;
}

// ---- Files ----

std::string SPXPostStampHistory::pathOf(std::int64_t stampId, const char* suffix) const {
    // Gives an empty string when no history is loaded or the id does not fit 32 bits, and callers
    // test for that. It takes arrayLock_, so code holding the lock must build paths itself, as
    // deleteFilesOfIds does.
    const auto id = historyId(stampId);
    std::lock_guard<std::mutex> guard(arrayLock_);
    if (!loaded_ || !id) return {};
    return join(historyDirectory_, std::to_string(*id) + suffix);
}

// Writes the original under the bare id, the thumbnail under "_s" and, when a scale is given, its
// text under "_scale". It stops at the first step that fails, and callers list the id only after a
// true result.
bool SPXPostStampHistory::writeStampFiles(std::int32_t stampId, const ImagePtr& image, const std::optional<float>& scale) const {
    const std::string imagePath = pathOf(stampId, "");
    if (imagePath.empty() || !image) return false;
    auto& files = FileManager::defaultManager();
    auto png = platform::graphics::imagePNGRepresentation(*image);
    if (!png || !files.writeDataAtomically(imagePath, *png)) return false;

    const auto screen = platform::ui::Screen::mainScreen();
    // Without a main screen a scale of 2 is assumed. The thumbnail's limit is then 65 * 2 = 130
    // pixels; at scale 3 it is 195.
    const float screenScale = screen ? screen->scale() : 2;
    // Cropping comes before resizing, so the length limit applies to the rectangle found by
    // fastOpaqueRect and not to the whole image.
    auto visible = UIImageSPXAdditions::cropWithRect(image, UIImageSPXAdditions::fastOpaqueRect(image));
    auto thumbnail = UIImageSPXAdditions::resizeWithMaxLength(visible, kThumbnailMaxLength * screenScale);
    auto thumbnailPNG = thumbnail ? platform::graphics::imagePNGRepresentation(*thumbnail) : std::nullopt;
    if (!thumbnailPNG || !files.writeDataAtomically(pathOf(stampId, "_s"), *thumbnailPNG)) return false;

    // External stamps pass no scale and are complete with two files.
    if (!scale) return true;
    // "%f" gives six decimals, so 1.5 is stored as "1.500000", and stampScale hands back exactly
    // this text.
    const std::string text = platform::foundation::stringWithFormat("%f", static_cast<double>(*scale));
    return files.writeDataAtomically(pathOf(stampId, "_scale"), platform::foundation::Data(text.begin(), text.end()));
}

// Takes the folder as an argument and no lock, so it can run while the caller holds arrayLock_.
// withScale is false for external stamps, which have no scale file.
void SPXPostStampHistory::deleteFilesOfIds(const std::vector<std::int32_t>& ids, const std::string& folder,
                                           bool withScale) const {
    auto& files = FileManager::defaultManager();
    for (auto id : ids) {
        const std::string base = join(folder, std::to_string(id));
        files.removeItemAtPath(base);
        files.removeItemAtPath(base + "_s");
        if (withScale) files.removeItemAtPath(base + "_scale");
    }
}

SPXPostStampHistory::ImagePtr SPXPostStampHistory::stampOriginal(std::int64_t stampId) const {
    // Photo and external stamps share folder and numbering, so this serves both kinds. An empty
    // path gives null.
    const auto path = pathOf(stampId, "");
    return path.empty() ? nullptr : platform::graphics::Image::imageWithContentsOfFile(path);
}

SPXPostStampHistory::ImagePtr SPXPostStampHistory::stampThumbnail(std::int64_t stampId) const {
    const auto path = pathOf(stampId, "_s");
    return path.empty() ? nullptr : platform::graphics::Image::imageWithContentsOfFile(path);
}

// Returns the stored text unparsed. nullopt covers an unusable id, a history that is not loaded
// and a stamp without a scale file.
std::optional<std::string> SPXPostStampHistory::stampScale(std::int64_t stampId) const {
    const auto path = pathOf(stampId, "_scale");
    if (path.empty()) return std::nullopt;
    auto data = FileManager::defaultManager().contentsAtPath(path);
    if (!data) return std::nullopt;
    return std::string(data->begin(), data->end());
}

// ---- Photo stamps ----

std::optional<std::int64_t> SPXPostStampHistory::addPhotoStampImage_withScale(const ImagePtr& image, float scale) {
    // The order is number, files, list, archive, so an id is listed only once its image and
    // thumbnail exist.
    const std::int32_t stampId = nextPhotoStampId();
    if (!writeStampFiles(stampId, image, scale)) return std::nullopt;
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        if (!loaded_) return std::nullopt;
        // An id pushed out by the limit is queued, and its files stay until removeOldImage runs.
        moveToFront(photoStampHistoryList_, stampId, kMaxPhotoStampHistory, &oldPhotoStampHistoryList_);
    }
    savePhotoStampHistory();
    return stampId;
}

void SPXPostStampHistory::addPhotoStampId(std::int64_t contractId) {
    const auto stampId = historyId(contractId);
    if (!stampId) return;
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        if (!loaded_) return;
        // An id not yet in the list is put in front as well; the files are not checked.
        moveToFront(photoStampHistoryList_, *stampId, kMaxPhotoStampHistory, nullptr);
    }
    savePhotoStampHistory();
}

void SPXPostStampHistory::removePhotoStampWithStampId(std::int64_t contractId) {
    const auto id = historyId(contractId);
    if (!id) return;
    const std::int32_t stampId = *id;
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        std::erase(photoStampHistoryList_, stampId);
    }
    savePhotoStampHistory();
    // A new lock scope, because the save above takes the lock itself. Queuing after the save means
    // the archive has stopped naming the id before its files can be deleted.
    std::lock_guard<std::mutex> guard(arrayLock_);
    if (loaded_) historyDeletedStamps_.push_back(stampId);
}

void SPXPostStampHistory::removePhotoStampHistory() {
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        // The ids must be copied to the queue before the clear, or nothing would know which files
        // to delete.
        historyDeletedStamps_.insert(historyDeletedStamps_.end(), photoStampHistoryList_.begin(), photoStampHistoryList_.end());
        photoStampHistoryList_.clear();
    }
    savePhotoStampHistory();
}

void SPXPostStampHistory::removeOldImage() {
    std::vector<std::int32_t> queued;
    std::string folder;
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        // Works on a copy, so the lock is free during the file deletions and new stamps can be
        // added meanwhile.
        queued = oldPhotoStampHistoryList_;
        folder = historyDirectory_;
    }
    if (queued.empty()) return;
    deleteFilesOfIds(queued, folder, true);
    std::lock_guard<std::mutex> guard(arrayLock_);
    // Only the ids walked leave the queue; ids queued meanwhile wait for the next call.
    std::erase_if(oldPhotoStampHistoryList_,
                  [&](std::int32_t id) { return std::find(queued.begin(), queued.end(), id) != queued.end(); });
}

void SPXPostStampHistory::removeStampsDeletedFromHistory() {
    std::lock_guard<std::mutex> guard(arrayLock_);
    if (historyDeletedStamps_.empty()) return;
    // Unlike removeOldImage, this holds the lock while deleting, so the queue cannot grow between
    // the walk and the clear, and other callers wait.
    deleteFilesOfIds(historyDeletedStamps_, historyDirectory_, true);
    historyDeletedStamps_.clear();
}

std::size_t SPXPostStampHistory::photoStampHistoryListCount() const {
    std::lock_guard<std::mutex> guard(arrayLock_);
    return photoStampHistoryList_.size();
}

// ---- External stamps ----

std::int64_t SPXPostStampHistory::addExternalStampImage_withSectionTitle_withBundleId(const ImagePtr& image,
                                                                                      const std::optional<std::string>& title,
                                                                                      const std::string& bundleId) {
    // Uses the same counter as photo stamps, since both kinds write into one folder.
    const std::int32_t stampId = nextPhotoStampId();
    const bool written = writeStampFiles(stampId, image, std::nullopt);

    std::int32_t sectionId = kCommonSectionId;
    std::size_t limit = kMaxCommonExternalStamps;
    if (title) {
        limit = kMaxExternalStamps;
        // Called without the lock because the lookup takes it. A known title keeps its section and
        // stored bundle id, and the bundleId argument is used only when a section is created.
        sectionId = sectionIdFromSectionTitle(*title);
        if (sectionId == -1) {
            sectionId = nextExternalSectionId();
            std::lock_guard<std::mutex> guard(arrayLock_);
            externalStampInfo_.texts[titleKey(sectionId)] = *title;
            externalStampInfo_.texts[bundleIdKey(sectionId)] = bundleId;
        }
    } else {
        std::lock_guard<std::mutex> guard(arrayLock_);
        // Set again on each call without a title, so the common section's title follows the
        // current localized string.
        externalStampInfo_.texts[titleKey(sectionId)] = SPXLocalizedString("section_common");
        externalStampInfo_.texts[bundleIdKey(sectionId)] = "common";
    }
    // If the files could not be written, the section id is still returned, but no stamp is listed
    // and nothing is saved.
    if (!written) return sectionId;
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        if (!loaded_) return sectionId;
        // operator[] creates the section's list with its first stamp. An id pushed out by the
        // limit is queued for removeExternalStampsDeletedFromHistory.
        moveToFront(externalStampInfo_.sections[sectionId], stampId, limit, &externalDeletedStampList_);
    }
    saveExternalStampHistory();
    return sectionId;
}

std::int32_t SPXPostStampHistory::sectionIdFromSectionTitle(const std::string& title) const {
    std::lock_guard<std::mutex> guard(arrayLock_);
    // Compares titles and bundle ids alike, so a bundle id passed as the title finds its section
    // too. If "-101_title" holds the text, the result is -101.
    for (const auto& [key, text] : externalStampInfo_.texts) {
        if (text != title) continue;
        if (auto section = integerPrefix(key, "_title")) return *section;
        if (auto section = integerPrefix(key, "_bundleId")) return *section;
    }
    return -1;
}

void SPXPostStampHistory::addExternalStampId_withSectionId(std::int64_t contractId, std::int32_t sectionId) {
    const auto id = historyId(contractId);
    if (!id) return;
    const std::int32_t stampId = *id;
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        // Uses find and not operator[], so an unknown section is not created by re-using a stamp.
        auto section = externalStampInfo_.sections.find(sectionId);
        if (section != externalStampInfo_.sections.end())
            moveToFront(section->second, stampId,
                        sectionId == kCommonSectionId ? kMaxCommonExternalStamps : kMaxExternalStamps, nullptr);
    }
    saveExternalStampHistory();
}

// The caller must hold arrayLock_ and must already have queued the section's ids, since their list
// is lost here.
void SPXPostStampHistory::removeSectionLocked(std::int32_t sectionId) {
    externalStampInfo_.sections.erase(sectionId);
    externalStampInfo_.texts.erase(titleKey(sectionId));
    externalStampInfo_.texts.erase(bundleIdKey(sectionId));
}

void SPXPostStampHistory::removeExternalStampWithStampId_withSectionId(std::int64_t contractId, std::int32_t sectionId) {
    const auto id = historyId(contractId);
    if (!id) return;
    const std::int32_t stampId = *id;
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        auto section = externalStampInfo_.sections.find(sectionId);
        if (section != externalStampInfo_.sections.end()) {
            std::erase(section->second, stampId);
            // A section that loses its last stamp goes with its title and bundle id. The next
            // image with that title then gets a new section number.
            if (section->second.empty()) removeSectionLocked(sectionId);
        }
    }
    saveExternalStampHistory();
    std::lock_guard<std::mutex> guard(arrayLock_);
    // Queued after the save, so the archive has dropped the id before its files can go.
    if (loaded_) externalDeletedStampList_.push_back(stampId);
}

void SPXPostStampHistory::removeExternalStamp(std::int32_t sectionId) {
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        auto section = externalStampInfo_.sections.find(sectionId);
        if (section != externalStampInfo_.sections.end())
            externalDeletedStampList_.insert(externalDeletedStampList_.end(), section->second.begin(), section->second.end());
        removeSectionLocked(sectionId);
    }
    saveExternalStampHistory();
}

void SPXPostStampHistory::removeExternalStampsDeletedFromHistory() {
    std::lock_guard<std::mutex> guard(arrayLock_);
    if (externalDeletedStampList_.empty()) return;
    // The lock is held throughout, so an id queued by another thread cannot be cleared without its
    // files having been walked.
    deleteFilesOfIds(externalDeletedStampList_, historyDirectory_, false);
    externalDeletedStampList_.clear();
}

std::vector<std::int32_t> SPXPostStampHistory::getSortedSectionIdsFromExternalStampList() const {
    std::lock_guard<std::mutex> guard(arrayLock_);
    std::vector<std::int32_t> ids;
    for (const auto& entry : externalStampInfo_.sections) ids.push_back(entry.first);
    // New section numbers count down, so descending order puts earlier titled sections first:
    // -101, -102, -103.
    std::sort(ids.begin(), ids.end(), std::greater<>());
    return ids;
}

std::optional<std::string> SPXPostStampHistory::externalSectionTitle(std::int32_t sectionId) const {
    std::lock_guard<std::mutex> guard(arrayLock_);
    // A section without a stored title gives nullopt, which differs from a stored empty title.
    auto text = externalStampInfo_.texts.find(titleKey(sectionId));
    return text == externalStampInfo_.texts.end() ? std::nullopt : std::optional<std::string>(text->second);
}

std::optional<std::string> SPXPostStampHistory::externalBundleId(std::int32_t sectionId) const {
    std::lock_guard<std::mutex> guard(arrayLock_);
    auto text = externalStampInfo_.texts.find(bundleIdKey(sectionId));
    return text == externalStampInfo_.texts.end() ? std::nullopt : std::optional<std::string>(text->second);
}

std::vector<std::int32_t> SPXPostStampHistory::externalStampIdsOfSection(std::int32_t sectionId) const {
    std::lock_guard<std::mutex> guard(arrayLock_);
    auto section = externalStampInfo_.sections.find(sectionId);
    // An unknown section gives an empty list, the same as one without stamps.
    return section == externalStampInfo_.sections.end() ? std::vector<std::int32_t>{} : section->second;
}

std::vector<std::int64_t> SPXPostStampHistory::externalStampList(std::int32_t sectionId) const {
    // The call takes the lock and returns a copy, so the ids can be widened to 64 bits here
    // without locking.
    const auto ids = externalStampIdsOfSection(sectionId);
    return {ids.begin(), ids.end()};
}

// ---- Copies ----

std::vector<SPXPostStampHistory::StampPtr> SPXPostStampHistory::stampHistoryList() const {
    std::lock_guard<std::mutex> guard(arrayLock_);
    // The pointers are copied, but the stamps they point to are shared with the history.
    return stampHistoryList_;
}
std::vector<std::int64_t> SPXPostStampHistory::photoStampHistoryList() const {
    std::lock_guard<std::mutex> guard(arrayLock_);
    // Widened to 64 bits to match the ids that callers pass in; the order stays newest first.
    return {photoStampHistoryList_.begin(), photoStampHistoryList_.end()};
}
std::vector<std::int32_t> SPXPostStampHistory::oldPhotoStampHistoryList() const {
    std::lock_guard<std::mutex> guard(arrayLock_);
    return oldPhotoStampHistoryList_;
}
std::vector<std::int32_t> SPXPostStampHistory::historyDeletedStamps() const {
    std::lock_guard<std::mutex> guard(arrayLock_);
    return historyDeletedStamps_;
}
std::vector<std::int32_t> SPXPostStampHistory::externalDeletedStampList() const {
    std::lock_guard<std::mutex> guard(arrayLock_);
    return externalDeletedStampList_;
}
std::string SPXPostStampHistory::historyDirectory() const {
    std::lock_guard<std::mutex> guard(arrayLock_);
    // Empty until setUserHash has run.
    return historyDirectory_;
}
