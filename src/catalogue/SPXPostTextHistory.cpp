/*
 * Keeps two per-user histories on disk: fonts by name, and ids of made text stamps with the
 * details of their text. setUserHash loads four archives into memory and sets loaded_, which the
 * changing calls require; after that a change edits the lists in memory and rewrites the archives
 * concerned. stampList_ and stampMetaList_ are parallel, so a change to one needs the same change
 * at the same index in the other. Ids that leave the stamp list wait in two queues, and their
 * thumbnails stay on disk until the matching purge call runs. One recursive lock guards this
 * state.
 */
#include "catalogue/SPXPostTextHistory.h"

#include <algorithm>

#include "catalogue/SPXHistoryFiles.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"

using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::FileManager;
using platform::foundation::KeyedArchiver;
using platform::foundation::Value;
using namespace SPXHistoryFiles;

namespace {

constexpr const char* kFontArchive = "text_history.dat";
constexpr const char* kFontMapArchive = "text_map_history.dat";
constexpr const char* kStampArchive = "text_stamp_new_history.dat";
constexpr const char* kStampMetaArchive = "text_stamp_meta_history.dat";
constexpr const char* kOwner = "SPXPostTextHistory";

// The font map mixes three kinds of entry: a listed name leads to its English name, and the
// English name plus a suffix leads to the font's id or URL. For "Arial" the last two keys are
// "Arial_fontId" and "Arial_fontURL".
std::string fontIdKey(const std::string& englishName) { return englishName + "_fontId"; }
std::string fontURLKey(const std::string& englishName) { return englishName + "_fontURL"; }

}  // namespace

std::shared_ptr<SPXPostTextHistory> SPXPostTextHistory::sharedHistory() { return SharedHistory<SPXPostTextHistory>::get(); }

void SPXPostTextHistory::resetSharedHistoryForTesting() { SharedHistory<SPXPostTextHistory>::reset(); }

void SPXPostTextHistory::setUserHash(const std::string& userHash) {
    const std::string folder = userFolder("text_history", userHash);
    std::lock_guard<std::recursive_mutex> guard(lock_);
    historyDirectory_ = folder;
    fontList_.clear();
    fontMapList_.clear();
    stampList_.clear();
    stampMetaList_.clear();
    // The archives' values are kept while their contents are read.
    const Value fonts = readArchive(join(folder, kFontArchive), kOwner);
    // Entries that are not strings are skipped, and an archive that is not an array leaves the
    // list empty.
    if (const auto* names = fonts.asArray())
        for (const auto& name : *names)
            if (name.isString()) fontList_.push_back(name.stringValue());
    const Value fontMap = readArchive(join(folder, kFontMapArchive), kOwner);
    if (const auto* map = fontMap.asDictionary()) fontMapList_ = *map;
    const Value ids = readArchive(join(folder, kStampArchive), kOwner);
    const Value metas = readArchive(join(folder, kStampMetaArchive), kOwner);
    // The two stamp lists describe each other entry by entry; a pair that does not match up
    // (one file lost or damaged) keeps only the entries both hold.
    if (ids.asArray() && metas.asArray()) {
        // With 5 ids and 3 details, count is 3 and the last two ids are left out. If either
        // archive is not an array, both lists stay empty.
        const std::size_t count = std::min(ids.count(), metas.count());
        for (std::size_t i = 0; i < count; ++i) {
            stampList_.push_back(ids.at(i).integerValue());
            stampMetaList_.push_back(metas.at(i));
        }
    }
    // The queues are emptied because thumbnail paths are built from the current folder, so ids
    // queued under an earlier one would point at the wrong files.
    oldStampList_.clear();
    historyDeletedStamps_.clear();
    loaded_ = true;
}

std::string SPXPostTextHistory::historyDirectory() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return historyDirectory_;
}

// ---- Used fonts ----

void SPXPostTextHistory::writeFontArchives() const {
    // Before setUserHash there is no folder to write to. saveFontMapHistory relies on this check,
    // having none of its own.
    if (!loaded_) return;
    Array names;
    for (const auto& name : fontList_) names.emplace_back(name);
    KeyedArchiver::archiveRootObject_toFile(Value(std::move(names)), join(historyDirectory_, kFontArchive));
    KeyedArchiver::archiveRootObject_toFile(Value(fontMapList_), join(historyDirectory_, kFontMapArchive));
}

void SPXPostTextHistory::addFont_englishFont_fontId_fontURL(const std::string& name, const std::string& englishName,
                                                           std::int64_t fontId,
                                                           const std::optional<std::string>& fontURL) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!loaded_) return;
    // A full list loses its last entry before the new one goes in front, so its length stays the
    // same.
    if (fontList_.size() >= kMaxFontHistory) fontList_.pop_back();
    fontList_.insert(fontList_.begin(), name);
    fontMapList_[name] = Value(englishName);
    // An fontId of -1 means no id: nothing is stored, and an id already held for this English name
    // stays. A missing URL is treated the same way.
    if (fontId != -1) fontMapList_[fontIdKey(englishName)] = Value(static_cast<long long>(fontId));
    if (fontURL) fontMapList_[fontURLKey(englishName)] = Value(*fontURL);
    writeFontArchives();
}

// Callers hold lock_ and write the archives afterwards, so several removals can share one write.
void SPXPostTextHistory::removeFontLocked(const std::string& name) {
    fontList_.erase(std::remove(fontList_.begin(), fontList_.end(), name), fontList_.end());
    auto found = fontMapList_.find(name);
    // The English name has to be read before the name's entry is erased, because the id and URL
    // keys are built from it. Without a string entry the name itself stands in, so "Foo" then
    // clears "Foo_fontId" and "Foo_fontURL".
    const std::string englishName = found != fontMapList_.end() && found->second.isString() ? found->second.stringValue() : name;
    fontMapList_.erase(name);
    fontMapList_.erase(fontIdKey(englishName));
    fontMapList_.erase(fontURLKey(englishName));
}

void SPXPostTextHistory::removeFont(const std::string& name) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!loaded_) return;
    removeFontLocked(name);
    writeFontArchives();
}

void SPXPostTextHistory::removeFontWithEnglishName(const std::string& englishName) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!loaded_) return;
    // Matches are gathered first, since removeFontLocked erases from fontList_ and would upset a
    // loop still running over it. Several listed names can share one English name.
    std::vector<std::string> shown;
    for (const auto& name : fontList_) {
        auto found = fontMapList_.find(name);
        if (found != fontMapList_.end() && found->second.stringValue() == englishName) shown.push_back(name);
    }
    for (const auto& name : shown) removeFontLocked(name);
    writeFontArchives();
}

void SPXPostTextHistory::removeFontHistory() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!loaded_) return;
    fontList_.clear();
    fontMapList_.clear();
    writeFontArchives();
}

// Writes the name list as well as the map.
void SPXPostTextHistory::saveFontMapHistory() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    writeFontArchives();
}

// Answers a copy made under the lock, so the caller can walk it while the store changes.
std::vector<std::string> SPXPostTextHistory::fontList() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return fontList_;
}

Dictionary SPXPostTextHistory::fontMapList() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return fontMapList_;
}

// The callback edits the live map while the lock is held, so other threads wait until it returns
// and the archives are written. The lock is recursive, so the callback may read through the public
// calls on the same thread.
void SPXPostTextHistory::updateFontMapList(const std::function<void(Dictionary&)>& change) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!loaded_) return;
    change(fontMapList_);
    writeFontArchives();
}

// ---- Made text stamps ----

void SPXPostTextHistory::writeStampArchives() const {
    if (!loaded_) return;
    writeIdArchive(stampList_, join(historyDirectory_, kStampArchive));
    KeyedArchiver::archiveRootObject_toFile(Value(stampMetaList_), join(historyDirectory_, kStampMetaArchive));
}

// Only a thumbnail is stored for a text stamp: id 600123 has the file "600123_s" in the user's
// folder.
std::string SPXPostTextHistory::thumbnailPath(std::int64_t stampId) const {
    return join(historyDirectory_, std::to_string(stampId) + "_s");
}

std::optional<std::int64_t> SPXPostTextHistory::addStampImage_fontText_fontName_fontId_fontURL_fontSize(
    const ImagePtr& image, const std::string& text, const std::string& fontName, std::int64_t fontId,
    const std::optional<std::string>& fontURL, float fontSize) {
    // The id is taken (and stored) first, so a failed write never hands it out twice.
    const std::int64_t stampId = takeNextStampId<std::int64_t>(kLastTextStampIDKey, 600000);

    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The id is used up even when this check turns the call away, so gaps in the numbering are
    // normal.
    if (!loaded_ || !image) return std::nullopt;
    auto png = thumbnailPNG(image);
    // The file is written before either list changes, so a failure leaves lists and archives as
    // they were.
    if (!png || !FileManager::defaultManager().writeDataAtomically(thumbnailPath(stampId), *png)) {
        platform::foundation::log("SPXPostTextHistory: the thumbnail of text stamp " + std::to_string(stampId) +
                                  " could not be written");
        return std::nullopt;
    }
    // An id pushed out at the limit goes to oldStampList_, and removeOldImage deletes its
    // thumbnail later. The next line drops the last details to keep the two lists in step.
    pushFront(stampList_, stampId, kMaxStampHistory, oldStampList_);
    if (stampMetaList_.size() >= kMaxStampHistory) stampMetaList_.pop_back();
    Dictionary meta{{"FontText", Value(text)}, {"FontName", Value(fontName)}, {"FontSize", Value(fontSize)}};
    // "FontId" and "FontURL" are present only when known, so readers of the details must allow for
    // their absence.
    if (fontId != -1) meta["FontId"] = Value(static_cast<long long>(fontId));
    if (fontURL) meta["FontURL"] = Value(*fontURL);
    stampMetaList_.insert(stampMetaList_.begin(), Value(std::move(meta)));
    writeStampArchives();
    return stampId;
}

// Moves a stamp and its details to the front together. For [7, 8, 9] and id 9 the result is [9, 7,
// 8]. An unknown id changes no order, but the archives are still written.
void SPXPostTextHistory::updateStampHistory(std::int64_t stampId) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!loaded_) return;
    auto found = std::find(stampList_.begin(), stampList_.end(), stampId);
    if (found != stampList_.end()) {
        // The index is taken before the erase, which invalidates the iterator.
        const auto index = static_cast<std::size_t>(found - stampList_.begin());
        Value meta = stampMetaList_[index];
        stampList_.erase(found);
        stampMetaList_.erase(stampMetaList_.begin() + static_cast<std::ptrdiff_t>(index));
        stampList_.insert(stampList_.begin(), stampId);
        stampMetaList_.insert(stampMetaList_.begin(), std::move(meta));
    }
    writeStampArchives();
}

// Callers hold lock_ and write afterwards. The id is only queued here; its thumbnail goes when
// removeStampsDeletedFromHistory runs.
void SPXPostTextHistory::removeStampLocked(std::int64_t stampId) {
    auto found = std::find(stampList_.begin(), stampList_.end(), stampId);
    if (found == stampList_.end()) return;
    const auto index = found - stampList_.begin();
    stampList_.erase(found);
    stampMetaList_.erase(stampMetaList_.begin() + index);
    historyDeletedStamps_.push_back(stampId);
}

void SPXPostTextHistory::removeStamp(std::int64_t stampId) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!loaded_) return;
    // An unknown id returns early and spares a rewrite of the archives.
    if (std::find(stampList_.begin(), stampList_.end(), stampId) == stampList_.end()) return;
    removeStampLocked(stampId);
    writeStampArchives();
}

void SPXPostTextHistory::removeFontStamp(const std::string& fontName) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!loaded_) return;
    // Ids are collected before removal because each erase shifts the later indexes. One write then
    // covers them all, and none happens without a match.
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < stampList_.size(); ++i)
        if (stampMetaList_[i]["FontName"].stringValue() == fontName) ids.push_back(stampList_[i]);
    for (auto id : ids) removeStampLocked(id);
    if (!ids.empty()) writeStampArchives();
}

void SPXPostTextHistory::removeStampHistory() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!loaded_) return;
    // The ids must be queued before the list is cleared, or their thumbnails could no longer be
    // found for deletion.
    historyDeletedStamps_.insert(historyDeletedStamps_.end(), stampList_.begin(), stampList_.end());
    stampList_.clear();
    stampMetaList_.clear();
    writeStampArchives();
}

void SPXPostTextHistory::saveStampMetaHistory() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    writeStampArchives();
}

std::vector<std::int64_t> SPXPostTextHistory::stampList() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return stampList_;
}

// Answers a copy of the details at the id's index, or nullopt for an id not in the list.
std::optional<Value> SPXPostTextHistory::stampMetaInfo(std::int64_t stampId) const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto found = std::find(stampList_.begin(), stampList_.end(), stampId);
    if (found == stampList_.end()) return std::nullopt;
    return stampMetaList_[static_cast<std::size_t>(found - stampList_.begin())];
}

// The callback must keep the number and order of the entries, since each one belongs to the id at
// the same index in stampList_.
void SPXPostTextHistory::updateStampMetaList(const std::function<void(Array&)>& change) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!loaded_) return;
    change(stampMetaList_);
    writeStampArchives();
}

SPXPostTextHistory::ImagePtr SPXPostTextHistory::stampThumbnail(std::int64_t stampId) const {
    std::string path;
    {
        // The lock covers only the path; the image is read after its release, so a slow read does
        // not hold up other callers. A file that is absent answers nullptr.
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (!loaded_) return nullptr;
        path = thumbnailPath(stampId);
    }
    if (!FileManager::defaultManager().fileExistsAtPath(path)) return nullptr;
    return platform::graphics::Image::imageWithContentsOfFile(path);
}

void SPXPostTextHistory::removeOldImage() {
    std::vector<std::int64_t> ids;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // Swapping empties the queue under the lock, so each queued id is taken by one purge only,
        // and the deletions run without holding up other calls.
        ids.swap(oldStampList_);
    }
    for (auto id : ids) FileManager::defaultManager().removeItemAtPath(thumbnailPath(id));
}

// Works like removeOldImage, but for ids taken out by the remove calls and not those pushed out at
// the limit.
void SPXPostTextHistory::removeStampsDeletedFromHistory() {
    std::vector<std::int64_t> ids;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        ids.swap(historyDeletedStamps_);
    }
    for (auto id : ids) FileManager::defaultManager().removeItemAtPath(thumbnailPath(id));
}

std::vector<std::int64_t> SPXPostTextHistory::oldStampListForTesting() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return oldStampList_;
}
