/*
 * Holds one user's recent brushes and drawn stamps in memory and archives a list again after each
 * change to it. setUserHash has to run first: it picks the folder, fills both lists and sets
 * loaded_, which the changing calls check. Stamp ids that leave the list move to one of two
 * waiting lists, one for ids pushed out by the limit and one for ids taken out on request, and a
 * separate sweep for each deletes the image files. One non-recursive lock covers the lists and the
 * folder.
 */
#include "catalogue/SPXPostBrushHistory.h"

#include <algorithm>

#include "catalogue/SPXCamBrush.h"
#include "catalogue/SPXHistoryFiles.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"

using platform::foundation::Array;
using platform::foundation::FileManager;
using platform::foundation::KeyedArchiver;
using platform::foundation::Value;
using namespace SPXHistoryFiles;

namespace {

constexpr const char* kStyleArchive = "brush_history.dat";
constexpr const char* kStampArchive = "brush_stamp_history.dat";
constexpr const char* kLastBrushStampIDKey = "kLastBrushStampIDKey";
constexpr std::size_t kMaxStyles = 20;
constexpr std::size_t kMaxStamps = 100;

constexpr const char* kOwner = "SPXPostBrushHistory";

}  // namespace

std::shared_ptr<SPXPostBrushHistory> SPXPostBrushHistory::sharedHistory() { return SharedHistory<SPXPostBrushHistory>::get(); }

void SPXPostBrushHistory::resetSharedHistoryForTesting() { SharedHistory<SPXPostBrushHistory>::reset(); }

void SPXPostBrushHistory::setUserHash(const std::string& userHash) {
    // The class has to be registered before the style archive is read, since its entries are
    // decoded into SPXCamBrush objects.
    SPXCamBrush::registerClass();
    const std::string folder = userFolder("brush_history", userHash);
    std::lock_guard<std::mutex> guard(lock_);
    historyDirectory_ = folder;
    styleList_.clear();
    stampList_.clear();
    // The archives are kept in locals: the lists point into them.
    const Value styles = readArchive(join(folder, kStyleArchive), kOwner);
    const Value stamps = readArchive(join(folder, kStampArchive), kOwner);
    if (const auto* brushes = styles.asArray()) {
        for (const auto& entry : *brushes) {
            // Entries that are not brushes are skipped, so one odd entry does not cost the rest of
            // the list.
            if (auto brush = std::dynamic_pointer_cast<SPXCamBrush>(entry.asObject())) styleList_.push_back(brush);
        }
    }
    if (const auto* ids = stamps.asArray()) {
        for (const auto& id : *ids) {
            if (id.isNumber()) stampList_.push_back(id.integerValue());
        }
    }
    // The waiting lists hold bare ids, and deleteFiles joins them to the current folder. Ids left
    // over from another user would be looked up in the new user's folder, so they are dropped
    // here.
    oldStampList_.clear();
    deletedStampList_.clear();
    loaded_ = true;
}

std::string SPXPostBrushHistory::historyDirectory() const {
    std::lock_guard<std::mutex> guard(lock_);
    return historyDirectory_;
}

// ---- Style history ----

void SPXPostBrushHistory::writeStyleArchive() const {
    // Expects the caller to hold lock_. Without a loaded history there is no folder to write to,
    // and an empty list must not replace an archive that was never read.
    if (!loaded_) return;
    Array brushes;
    for (const auto& brush : styleList_) brushes.emplace_back(std::static_pointer_cast<platform::foundation::Object>(brush));
    KeyedArchiver::archiveRootObject_toFile(Value(std::move(brushes)), join(historyDirectory_, kStyleArchive));
}

void SPXPostBrushHistory::addBrush(const BrushPtr& brush) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!loaded_ || !brush) return;
    auto same = std::find_if(styleList_.begin(), styleList_.end(),
                             [&](const BrushPtr& listed) { return listed->brushID() == brush->brushID(); });
    // The old entry goes before the limit is checked. With 20 brushes listed, picking one of them
    // again leaves 19 and drops nothing, while picking a new one drops the last.
    if (same != styleList_.end()) styleList_.erase(same);
    if (styleList_.size() >= kMaxStyles) styleList_.pop_back();
    styleList_.insert(styleList_.begin(), brush);
    writeStyleArchive();
}

void SPXPostBrushHistory::removeBrush(const BrushPtr& brush) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!loaded_) return;
    // Compares pointers, so a different object with the same brush id stays listed. A null or
    // unlisted brush changes nothing, though the archive is still written.
    styleList_.erase(std::remove(styleList_.begin(), styleList_.end(), brush), styleList_.end());
    writeStyleArchive();
}

void SPXPostBrushHistory::removeStyleHistory() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!loaded_) return;
    styleList_.clear();
    writeStyleArchive();
}

std::vector<SPXPostBrushHistory::BrushPtr> SPXPostBrushHistory::styleList() const {
    std::lock_guard<std::mutex> guard(lock_);
    return styleList_;
}

// ---- Brush stamps ----

void SPXPostBrushHistory::writeStampArchive() const {
    if (!loaded_) return;
    // Expects the caller to hold lock_, like writeStyleArchive.
    writeIdArchive(stampList_, join(historyDirectory_, kStampArchive));
}

std::optional<std::int64_t> SPXPostBrushHistory::addStampImage(const std::shared_ptr<platform::graphics::Image>& image) {
    // The id is taken and stored first: it is used up whatever follows.
    const std::int64_t stampId = takeNextStampId<std::int32_t>(kLastBrushStampIDKey, 400000);

    std::lock_guard<std::mutex> guard(lock_);
    if (!loaded_ || !image) return std::nullopt;
    auto& files = FileManager::defaultManager();
    const auto png = platform::graphics::imagePNGRepresentation(*image);
    const auto thumbnailPng = thumbnailPNG(image);
    const std::string name = std::to_string(stampId);
    // The id is listed only after both files are on disk. The checks run left to right: without a
    // PNG nothing is written, and the thumbnail is written last.
    if (!png || !files.writeDataAtomically(join(historyDirectory_, name), *png) || !thumbnailPng ||
        !files.writeDataAtomically(join(historyDirectory_, name + "_s"), *thumbnailPng)) {
        platform::foundation::log("SPXPostBrushHistory: brush stamp " + name + " could not be written");
        return std::nullopt;
    }
    pushFront(stampList_, stampId, kMaxStamps, oldStampList_);
    writeStampArchive();
    return stampId;
}

std::size_t SPXPostBrushHistory::stampListCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return stampList_.size();
}

std::vector<std::int64_t> SPXPostBrushHistory::stampList() const {
    std::lock_guard<std::mutex> guard(lock_);
    return stampList_;
}

void SPXPostBrushHistory::addStampNumber(std::int64_t stampId) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!loaded_) return;
    // An id that is not listed is simply put in front, so this also adds. With 100 ids listed,
    // moving one of them leaves 99 before pushFront and pushes nothing out; a new id sends the
    // last one to oldStampList_.
    auto same = std::find(stampList_.begin(), stampList_.end(), stampId);
    if (same != stampList_.end()) stampList_.erase(same);
    // The dropped id's files wait for deletion like any other pushed out.
    pushFront(stampList_, stampId, kMaxStamps, oldStampList_);
    writeStampArchive();
}

void SPXPostBrushHistory::removeStamp(std::int64_t stampId) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!loaded_) return;
    stampList_.erase(std::remove(stampList_.begin(), stampList_.end(), stampId), stampList_.end());
    writeStampArchive();
    // The id is queued even when it was not in the list, so its files go with the next sweep of
    // deleted stamps.
    deletedStampList_.push_back(stampId);
}

void SPXPostBrushHistory::removeStampHistory() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!loaded_) return;
    // The ids are copied to the waiting list before the list is cleared; afterwards nothing would
    // remember which files to delete.
    deletedStampList_.insert(deletedStampList_.end(), stampList_.begin(), stampList_.end());
    stampList_.clear();
    writeStampArchive();
}

// Expects the caller to hold lock_, because the folder is read here. The ids come by value so that
// the sweeps can move their waiting list in.
void SPXPostBrushHistory::deleteFiles(std::vector<std::int64_t> ids) const {
    auto& files = FileManager::defaultManager();
    for (auto id : ids) {
        files.removeItemAtPath(join(historyDirectory_, std::to_string(id)));
        files.removeItemAtPath(join(historyDirectory_, std::to_string(id) + "_s"));
    }
}

void SPXPostBrushHistory::removeOldImage() {
    std::lock_guard<std::mutex> guard(lock_);
    deleteFiles(std::move(oldStampList_));
    // A moved-from vector has no promised content, so it is emptied explicitly before it is used
    // again.
    oldStampList_.clear();
}

void SPXPostBrushHistory::removeStampsDeletedFromHistory() {
    std::lock_guard<std::mutex> guard(lock_);
    if (deletedStampList_.empty()) return;
    deleteFiles(std::move(deletedStampList_));
    deletedStampList_.clear();
}

std::shared_ptr<platform::graphics::Image> SPXPostBrushHistory::stampThumbnail(std::int64_t stampId) const {
    // historyDirectory() takes lock_ itself, so this must be called without it. The image is then
    // read outside the lock. An empty folder means no user has been set yet.
    const std::string folder = historyDirectory();
    if (folder.empty()) return nullptr;
    return platform::graphics::Image::imageWithContentsOfFile(join(folder, std::to_string(stampId) + "_s"));
}

std::shared_ptr<platform::graphics::Image> SPXPostBrushHistory::stampOriginal(std::int64_t stampId) const {
    const std::string folder = historyDirectory();
    if (folder.empty()) return nullptr;
    return platform::graphics::Image::imageWithContentsOfFile(join(folder, std::to_string(stampId)));
}
