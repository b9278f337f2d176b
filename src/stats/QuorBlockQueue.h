// QuorBlockQueue: the log client's send queue, a bounded first-in, first-out list of pending
// handles between the code that logs and the sending threads. Putting never blocks and drops
// the oldest handle when the queue is full; taking blocks until a handle is there.
//
// The data file, Documents/"Quor2SavedLogV0.21.02", is a keyed archive whose root dictionary
// holds the ordered handles under "logArray". Saving moves the queued handles into it (on
// entering the background); restoring moves the file's handles back behind the queued ones and
// deletes the file (at start and on returning to the foreground).
//
// Limits: at most 100 handles after a put; at most 99 right after a restore (handles queued
// before the restore are dropped first, then the oldest restored ones).
// Nothing is lost to a failing disk: the queue is emptied only after the archive was written
// atomically; a failed save keeps the handles queued (and answers NO). A data file that cannot
// be read as the archive is moved aside to "<data file>.damaged" (replacing an earlier one) and
// the queue carries on without it.
// Thread-safe: one lock (not recursive) guards the list; takers wait on its condition.
// Tests: tests/stats/QuorBlockQueueTest.cpp
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "stats/QuorHandle.h"

class QuorBlockQueue final : public platform::foundation::Object {
public:
    static constexpr std::size_t kCapacity = 100;
    static constexpr const char* kDataFileName = "Quor2SavedLogV0.21.02";
    static constexpr const char* kOldDataFileName = "Quor2SavedLog";
    static constexpr const char* kArchiveKey = "logArray";

    QuorBlockQueue();

    // Appends the handle (dropping the oldest while 100 or more are queued) and wakes one taker.
    // A null handle is ignored and wakes nobody.
    void enqueue(std::shared_ptr<QuorHandle> handle);
    // Removes and answers the oldest handle, waiting while the queue is empty.
    std::shared_ptr<QuorHandle> dequeue();
    // The same with a bound: nullptr when nothing came within `seconds`.
    std::shared_ptr<QuorHandle> dequeueWithin(double seconds);
    // Removes and answers the oldest handle only while `wanted` answers YES: waits for one,
    // asking `wanted` (under the queue's lock, so it must not take it) whenever a handle
    // arrives and at least every `pollSeconds`; nullptr, leaving the queue as it is, as soon as
    // it answers NO.
    std::shared_ptr<QuorHandle> dequeueWhile(const std::function<bool()>& wanted, double pollSeconds);
    // Wakes every taker waiting in dequeueWhile to ask its `wanted` again.
    void wakeTakers();

    // Moves every queued handle into the data file. An empty queue writes nothing and leaves an
    // existing file as it is (answers YES). Answers NO, keeping the handles, when the archive
    // cannot be made or written.
    bool saveToFile();
    // Moves the data file's handles behind the queued ones and deletes the file; wakes every
    // taker when handles are queued afterwards. No file: nothing happens (answers YES). A damaged
    // file is set aside (answers NO).
    bool loadFromFile();
    // Deletes the old-format data file "Quor2SavedLog" if it exists.
    void cleanOldFile();
    std::string dataFilePath() const;
    std::string damagedFilePath() const { return dataFilePath() + ".damaged"; }

    std::size_t count() const;
    std::vector<std::shared_ptr<QuorHandle>> handles() const;

    // The archive the data file would hold for these handles; empty when it cannot be made.
    static platform::foundation::Data archiveHandles(const std::vector<std::shared_ptr<QuorHandle>>& handles);
    // The handles of an archive; nullopt when it is damaged.
    static std::optional<std::vector<std::shared_ptr<QuorHandle>>> unarchiveHandles(const platform::foundation::Data& data);

    // Told of the queue's contents after every change, with the queue's lock held (the crash
    // path keeps an archive of them ready). nullptr removes it.
    using ContentsObserver = std::function<void(const std::vector<std::shared_ptr<QuorHandle>>& handles)>;
    void setContentsObserver(ContentsObserver observer);

private:
    void dropOldestWhileAtLeast(std::size_t count);
    void contentsChanged();
    std::shared_ptr<QuorHandle> takeFirst();

    mutable std::mutex mutex_;
    std::condition_variable condition_;
    std::vector<std::shared_ptr<QuorHandle>> logArray_;
    ContentsObserver observer_;
};
