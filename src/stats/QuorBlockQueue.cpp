/*
 * Hands pending handles from logging code to sending threads through one vector, oldest first, and
 * carries them over to a file and back. Putting, taking, saving and restoring hold the same mutex
 * while they touch the vector, and report changed contents to the observer before letting go. The
 * private helpers take no lock themselves and count on the caller for it. A save empties the queue
 * only once its archive is written; a restore appends the file's handles and trims the front.
 */
#include "stats/QuorBlockQueue.h"

#include <chrono>
#include <limits>

#include "platform/foundation/AppFileRead.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"

using platform::foundation::Array;
using platform::foundation::Data;
using platform::foundation::Dictionary;
using platform::foundation::FileManager;
using platform::foundation::Value;

QuorBlockQueue::QuorBlockQueue() {
    logArray_.reserve(kCapacity);
    QuorHandle::registerCodableClass();
}

// Keeps at most count - 1 entries, which leaves room for one more. With count 100 and 130 queued
// handles, 130 - 100 + 1 = 31 go from the front and 99 stay; with 99 queued nothing happens.
// Reporting the change is left to the caller.
void QuorBlockQueue::dropOldestWhileAtLeast(std::size_t count) {
    if (logArray_.size() >= count) logArray_.erase(logArray_.begin(), logArray_.begin() + (logArray_.size() - count + 1));
}

// Runs the observer with mutex_ held, so an observer that calls count(), handles() or another
// locking method of this queue would deadlock.
void QuorBlockQueue::contentsChanged() {
    if (observer_) observer_(logArray_);
}

void QuorBlockQueue::enqueue(std::shared_ptr<QuorHandle> handle) {
    if (!handle) return;
    {
        std::lock_guard lock(mutex_);
        dropOldestWhileAtLeast(kCapacity);
        logArray_.push_back(std::move(handle));
        contentsChanged();
    }
    condition_.notify_one();
}

// The caller must have checked that the queue is not empty, as front() on an empty vector is
// undefined. The moved-from null slot is erased before the observer sees the list.
std::shared_ptr<QuorHandle> QuorBlockQueue::takeFirst() {
    auto handle = std::move(logArray_.front());
    logArray_.erase(logArray_.begin());
    contentsChanged();
    return handle;
}

std::shared_ptr<QuorHandle> QuorBlockQueue::dequeue() {
    std::unique_lock lock(mutex_);
    // The predicate sends a taker back to sleep after a spurious wake, a wakeTakers() call or a
    // handle that another taker got first.
    condition_.wait(lock, [&] { return !logArray_.empty(); });
    return takeFirst();
}

std::shared_ptr<QuorHandle> QuorBlockQueue::dequeueWithin(double seconds) {
    std::unique_lock lock(mutex_);
    if (!condition_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return !logArray_.empty(); })) {
        return nullptr;
    }
    return takeFirst();
}

std::shared_ptr<QuorHandle> QuorBlockQueue::dequeueWhile(const std::function<bool()>& wanted, double pollSeconds) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Asked before looking at the queue, so a NO leaves even a waiting handle in place.
        if (!wanted()) return nullptr;
        if (!logArray_.empty()) return takeFirst();
        // No predicate here: whatever ends the wait, timeout included, leads back to asking
        // `wanted`.
        condition_.wait_for(lock, std::chrono::duration<double>(pollSeconds));
    }
}

void QuorBlockQueue::wakeTakers() {
    // Under the lock: a taker between asking `wanted` and waiting cannot miss the wake.
    std::lock_guard lock(mutex_);
    condition_.notify_all();
}

std::string QuorBlockQueue::dataFilePath() const {
    return platform::foundation::Sandbox::current().documents() + "/" + kDataFileName;
}

Data QuorBlockQueue::archiveHandles(const std::vector<std::shared_ptr<QuorHandle>>& handles) {
    Array list;
    list.reserve(handles.size());
    for (const auto& handle : handles) list.emplace_back(std::static_pointer_cast<platform::foundation::Object>(handle));
    Dictionary root;
    root.emplace(kArchiveKey, Value(std::move(list)));
    return platform::foundation::KeyedArchiver::archivedDataWithRootObject(Value(std::move(root)));
}

std::optional<std::vector<std::shared_ptr<QuorHandle>>> QuorBlockQueue::unarchiveHandles(const Data& data) {
    // Registered here too, since this static method can run before a queue has been constructed.
    QuorHandle::registerCodableClass();
    const auto root = platform::foundation::KeyedUnarchiver::unarchiveValueWithData(data);
    if (!root) return std::nullopt;
    const Array* list = (*root)[kArchiveKey].asArray();
    if (!list) return std::nullopt;
    std::vector<std::shared_ptr<QuorHandle>> handles;
    handles.reserve(list->size());
    for (const Value& item : *list) {
        auto handle = std::dynamic_pointer_cast<QuorHandle>(item.asObject());
        // One null or foreign element rejects the whole archive, so a partly readable list is not
        // taken for a complete one.
        if (!handle) return std::nullopt;
        handles.push_back(std::move(handle));
    }
    return handles;
}

bool QuorBlockQueue::saveToFile() {
    // Held through the disk write, so no handle can slip in between archiving and clear() and
    // vanish unsaved; puts and takes wait meanwhile.
    std::lock_guard lock(mutex_);
    if (logArray_.empty()) return true;
    const Data archive = archiveHandles(logArray_);
    if (archive.empty()) {
        platform::foundation::log("[WARN][QUOR2-init] the send queue cannot be archived; it stays in memory.");
        return false;
    }
    platform::foundation::Error error;
    if (!FileManager::defaultManager().writeDataAtomically(dataFilePath(), archive, &error)) {
        platform::foundation::log("[WARN][QUOR2-init] the send queue cannot be saved; it stays in memory: " +
                                  error.localizedDescription());
        return false;
    }
    logArray_.clear();
    contentsChanged();
    return true;
}

bool QuorBlockQueue::loadFromFile() {
    const std::string path = dataFilePath();
    FileManager& files = FileManager::defaultManager();
    if (!files.fileExistsAtPath(path)) return true;
    bool restored = false;
    bool woken = false;
    {
        std::lock_guard lock(mutex_);
        platform::foundation::Error readFailure;
        const auto data = files.contentsOfRegularFileAtPath(path, std::numeric_limits<std::size_t>::max(), &readFailure);
        // What stood at the name was no file of the app's (a link, FIFO or folder): the read set
        // it aside whole, and there is no queue to restore.
        if (!data && readFailure.code == platform::foundation::kFileReadNoSuchFileError) return true;
        const auto handles = data ? unarchiveHandles(*data) : std::nullopt;
        if (handles) {
            // With 30 handles queued and 100 in the file, the trim after this drops all 30 and the
            // first restored one, leaving 99.
            logArray_.insert(logArray_.end(), handles->begin(), handles->end());
            dropOldestWhileAtLeast(kCapacity);
            woken = !logArray_.empty();
            contentsChanged();
            restored = true;
        }
    }
    if (woken) condition_.notify_all();
    if (restored) {
        platform::foundation::removeOwnFile(path);
        return true;
    }
    // Set the unreadable file aside so that it neither blocks later restores nor is lost. Only an
    // earlier damaged copy of the app's own goes; anything else at that name is set aside whole.
    platform::foundation::removeOwnFile(damagedFilePath());
    files.moveItemAtPath_toPath(path, damagedFilePath());
    platform::foundation::log("[WARN][QUOR2-init] the saved send queue cannot be read; it was moved to " +
                              damagedFilePath());
    return false;
}

void QuorBlockQueue::cleanOldFile() {
    const std::string path = platform::foundation::Sandbox::current().documents() + "/" + kOldDataFileName;
    FileManager& files = FileManager::defaultManager();
    if (files.fileExistsAtPath(path)) platform::foundation::removeOwnFile(path);
}

std::size_t QuorBlockQueue::count() const {
    std::lock_guard lock(mutex_);
    return logArray_.size();
}

// Copies the list but shares the handles: later puts and takes do not show in the copy, changes to
// a handle do.
std::vector<std::shared_ptr<QuorHandle>> QuorBlockQueue::handles() const {
    std::lock_guard lock(mutex_);
    return logArray_;
}

void QuorBlockQueue::setContentsObserver(ContentsObserver observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
    if (observer_) observer_(logArray_);
}
