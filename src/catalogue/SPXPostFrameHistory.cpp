/*
 * Keeps one user's recently applied frames in memory and mirrors them to a keyed archive.
 * setUserHash has to run first: it reads the archive, stores its path and sets loaded_, and until
 * then addFrame and save do nothing. A change edits the list under arrayLock_, lets go of the
 * lock, then calls save, which takes the lock again for a snapshot and writes the file without it.
 * Since arrayLock_ is not recursive, no method may call save or another locking method while it
 * holds the lock.
 */
#include "catalogue/SPXPostFrameHistory.h"

#include <algorithm>
#include <set>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXPostDecoList.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/Sandbox.h"

using platform::foundation::Array;
using platform::foundation::Value;

namespace {

std::mutex& postFrameHistoryLock() {
    static std::mutex mutex;
    return mutex;
}
// A function-local static is built on first use, so the slot does not depend on the order in which
// globals are initialised. Use it only while holding postFrameHistoryLock.
std::shared_ptr<SPXPostFrameHistory>& postFrameHistorySlot() {
    static std::shared_ptr<SPXPostFrameHistory> history;
    return history;
}

}  // namespace

std::shared_ptr<SPXPostFrameHistory> SPXPostFrameHistory::sharedHistory() {
    std::lock_guard<std::mutex> guard(postFrameHistoryLock());
    // The lock makes the test and the creation one step, so two first callers get the same
    // instance. That instance is not loaded yet.
    if (!postFrameHistorySlot()) postFrameHistorySlot() = std::make_shared<SPXPostFrameHistory>();
    return postFrameHistorySlot();
}

void SPXPostFrameHistory::resetSharedHistoryForTesting() {
    std::lock_guard<std::mutex> guard(postFrameHistoryLock());
    // Callers that still hold the old pointer keep the old instance alive. The next sharedHistory
    // call makes a fresh one that needs setUserHash again.
    postFrameHistorySlot().reset();
}

void SPXPostFrameHistory::setUserHash(const std::string& userHash) {
    const std::string folder = platform::foundation::stringByAppendingPathComponent(
        platform::foundation::Sandbox::current().applicationSupport(), "snapora/frame_history/" + userHash);
    platform::foundation::FileManager::defaultManager().createDirectoryAtPath(folder, true);
    // Has to come before the unarchiving below, which rebuilds model objects from the file.
    SPXCamFrameModels::registerClasses();
    const std::string file = platform::foundation::stringByAppendingPathComponent(folder, "frame_history.dat");
    std::vector<FramePtr> frames;
    if (platform::foundation::FileManager::defaultManager().fileExistsAtPath(file)) {
        auto archived = platform::foundation::KeyedUnarchiver::unarchiveValueWithFile(file);
        if (!archived) platform::foundation::log("SPXPostFrameHistory: unreadable " + file + " read as empty");
        if (archived)
            if (const auto* array = archived->asArray())
                for (const auto& entry : *array)
                    if (auto frame = std::dynamic_pointer_cast<SPXCamFrameV4>(entry.asObject())) frames.push_back(frame);
    }
    // The file was read without the lock. Path, list and flag now change together, so a save on
    // another thread cannot write one user's frames to another user's file.
    std::lock_guard<std::mutex> guard(arrayLock_);
    loaded_ = true;
    frameArchiveFile_ = file;
    frameHistoryList_ = std::move(frames);
}

bool SPXPostFrameHistory::hasHistory() const {
    std::lock_guard<std::mutex> guard(arrayLock_);
    return !frameHistoryList_.empty();
}

void SPXPostFrameHistory::save() const {
    // The snapshot holds shared pointers, so it stays valid after the lock is released and the
    // file write does not block readers.
    Array frames;
    std::string file;
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        if (!loaded_) return;
        file = frameArchiveFile_;
        for (const auto& frame : frameHistoryList_) frames.emplace_back(std::static_pointer_cast<platform::foundation::Object>(frame));
    }
    platform::foundation::KeyedArchiver::archiveRootObject_toFile(Value(std::move(frames)), file);
}

void SPXPostFrameHistory::addFrame(const FramePtr& frame) {
    if (!frame) return;
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        if (!loaded_) return;
        // Names are optional and compare as such, so two frames without a name count as the same
        // entry.
        auto same = std::find_if(frameHistoryList_.begin(), frameHistoryList_.end(),
                                 [&](const FramePtr& held) { return held->name == frame->name; });
        if (same != frameHistoryList_.end()) frameHistoryList_.erase(same);
        // The same-named entry has already left, so applying a held frame again costs no other
        // entry: 20 become 19, then 20. A new name on a full list drops the last.
        if (frameHistoryList_.size() >= kMaxFrameHistory) frameHistoryList_.pop_back();
        frameHistoryList_.insert(frameHistoryList_.begin(), frame);
    }
    save();
}

void SPXPostFrameHistory::removeFrame(const FramePtr& frame) {
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        // Compares pointers, so another object with the same name stays.
        std::erase(frameHistoryList_, frame);
    }
    save();
}

void SPXPostFrameHistory::removeFrameWithSectionId(std::int64_t sectionId) {
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        std::erase_if(frameHistoryList_, [&](const FramePtr& frame) { return frame->sectionId == sectionId; });
    }
    save();
}

std::size_t SPXPostFrameHistory::removeFramesWhere(const std::function<bool(const SPXCamFrameV4&)>& shouldRemove) {
    std::size_t removed = 0;
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        // The predicate runs with arrayLock_ held and must not call back into this history, or it
        // would deadlock.
        removed = std::erase_if(frameHistoryList_, [&](const FramePtr& frame) { return frame && shouldRemove(*frame); });
    }
    if (removed > 0) save();
    return removed;
}

void SPXPostFrameHistory::removeFrameHistory() {
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        frameHistoryList_.clear();
    }
    save();
}

void SPXPostFrameHistory::validationCheckWithNewList(const SPXCamFrameListV4& list, SPXPostDecoList& store) {
    std::lock_guard<std::mutex> monitor(validationMonitor_);
    if (!hasHistory()) return;
    std::set<std::string> known;
    {
        // This lock is released before arrayLock_ is taken below, so this method does not hold
        // both at once.
        std::lock_guard<std::recursive_mutex> frames(store.frameDataLock());
        for (const auto& frame : store.totalFrameListV4_isLoadRepresentative(list, true))
            if (frame && frame->name) known.insert(*frame->name);
        for (const auto& category : store.frameCategoryArray())
            for (const auto& pack : category->sectionList)
                if (auto detail = store.frameSectionDetailInfo(pack->sectionId))
                    for (const auto& frame : detail->frameList)
                        if (frame->name) known.insert(*frame->name);
    }
    {
        std::lock_guard<std::mutex> guard(arrayLock_);
        // A frame without a name cannot be matched against the catalogue, so it leaves too.
        std::erase_if(frameHistoryList_, [&](const FramePtr& frame) { return !frame->name || !known.count(*frame->name); });
    }
    save();
}

std::vector<SPXPostFrameHistory::FramePtr> SPXPostFrameHistory::frameHistoryList() const {
    std::lock_guard<std::mutex> guard(arrayLock_);
    // Copies the pointers only; the frames are shared with the history.
    return frameHistoryList_;
}

std::string SPXPostFrameHistory::frameArchiveFile() const {
    std::lock_guard<std::mutex> guard(arrayLock_);
    return frameArchiveFile_;
}
