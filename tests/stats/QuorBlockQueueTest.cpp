/*
 * Checks a bounded, blocking queue of log handles and the coding of the handles themselves. The
 * queue tests fill a queue with named handles, save or restore it, and compare the names left in
 * order. Queue objects share one data file, so what one saves another can load; saving empties the
 * queue and a successful load removes the file. The handle tests archive a handle, read it back
 * and compare the two, which needs the class registered first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "stats/QuorBlockQueue.h"
#include "support/TestSupport.h"

namespace {

// Writes the same name into the handle and into its event's body, so a test can tell whether the
// two stayed together through a save and a restore.
std::shared_ptr<QuorHandle> handleNamed(const std::string& name) {
    auto handle = std::make_shared<QuorHandle>();
    handle->setProjectName(name);
    auto event = std::make_shared<ThriftQuorEvent>();
    event->setBody(name);
    handle->setQuorEvent(event);
    return handle;
}

// The project name is optional; a handle without one shows up as a question mark in the
// comparison.
std::vector<std::string> namesOf(const std::vector<std::shared_ptr<QuorHandle>>& handles) {
    std::vector<std::string> names;
    for (const auto& handle : handles) names.push_back(handle->projectName().value_or("?"));
    return names;
}

// The upper end is left out: from 0 to 101 gives 101 names, the last ending in 100.
std::vector<std::string> numbered(const std::string& prefix, int from, int to) {
    std::vector<std::string> names;
    for (int i = from; i < to; ++i) names.push_back(prefix + std::to_string(i));
    return names;
}

void fill(QuorBlockQueue& queue, const std::vector<std::string>& names) {
    for (const auto& name : names) queue.enqueue(handleNamed(name));
}

}  // namespace

// 101 handles go in, so h0 is dropped and h1 to h100 remain. The null put must be ignored: if it
// were queued, it would push out h1 and stand at the back.
TEST(QuorBlockQueueTest, PutDropsTheOldestBeyondAHundred) {
    QuorBlockQueue queue;
    fill(queue, numbered("h", 0, 101));
    queue.enqueue(nullptr);
    const auto names = namesOf(queue.handles());
    ASSERT_EQ(names.size(), 100u);
    EXPECT_EQ(names.front(), "h1");
    EXPECT_EQ(names.back(), "h100");
}

// 80 queued and 30 restored make 110, and a restore keeps 99, so the 11 oldest go. These are
// queued0 to queued10, which leaves 69 queued handles followed by all 30 restored ones.
TEST(QuorBlockQueueTest, RestoreAppendsBehindQueuedHandlesAndKeepsNinetyNine) {
    QuorBlockQueue queue;
    fill(queue, numbered("saved", 0, 30));
    ASSERT_TRUE(queue.saveToFile());
    // A successful save moves the handles to the file; they are no longer in memory.
    EXPECT_EQ(queue.count(), 0u);
    fill(queue, numbered("queued", 0, 80));

    ASSERT_TRUE(queue.loadFromFile());
    auto expected = numbered("queued", 11, 80);
    const auto restored = numbered("saved", 0, 30);
    expected.insert(expected.end(), restored.begin(), restored.end());
    EXPECT_EQ(namesOf(queue.handles()), expected);
    EXPECT_FALSE(std::filesystem::exists(queue.dataFilePath()));
    // The events travel with their handles.
    EXPECT_EQ(queue.handles().back()->quorEvent()->body(), "saved29");
}

// Saving an empty queue succeeds without writing, so handles saved earlier are not lost. A save
// with content replaces the file and does not append, which is why only the second handle comes
// back.
TEST(QuorBlockQueueTest, SavingReplacesTheFileAndAnEmptyQueueLeavesItAlone) {
    QuorBlockQueue queue;
    fill(queue, {"first"});
    ASSERT_TRUE(queue.saveToFile());
    const std::string firstFile = snapora::testing::readFile(queue.dataFilePath());
    ASSERT_FALSE(firstFile.empty());
    ASSERT_TRUE(queue.saveToFile());  // nothing queued
    EXPECT_EQ(snapora::testing::readFile(queue.dataFilePath()), firstFile);

    fill(queue, {"second"});
    ASSERT_TRUE(queue.saveToFile());
    ASSERT_TRUE(queue.loadFromFile());
    EXPECT_EQ(namesOf(queue.handles()), std::vector<std::string>{"second"});
}

// Handles may leave the queue only once they are written. After the failure both are still there
// in order, and a second try succeeds with them.
TEST(QuorBlockQueueTest, AFailedSaveKeepsTheHandlesQueued) {
    QuorBlockQueue queue;
    // The data path becomes a folder with something in it, so a file can neither be written nor
    // moved there.
    std::filesystem::create_directories(queue.dataFilePath() + "/in-the-way");  // a folder where the file goes
    fill(queue, {"a", "b"});
    EXPECT_FALSE(queue.saveToFile());
    EXPECT_EQ(namesOf(queue.handles()), (std::vector<std::string>{"a", "b"}));
    std::filesystem::remove_all(queue.dataFilePath());
    EXPECT_TRUE(queue.saveToFile());
    EXPECT_EQ(queue.count(), 0u);
}

// A file that cannot be read is moved to the damaged path with its content unchanged, and the load
// answers false. Moving it clears the data path, so the next load finds no file, which counts as
// success.
TEST(QuorBlockQueueTest, ADamagedFileIsSetAsideAndTheQueueCarriesOn) {
    QuorBlockQueue queue;
    snapora::testing::writeFile(queue.dataFilePath(), "this is not an archive");
    fill(queue, {"kept"});
    EXPECT_FALSE(queue.loadFromFile());
    EXPECT_EQ(namesOf(queue.handles()), std::vector<std::string>{"kept"});
    EXPECT_FALSE(std::filesystem::exists(queue.dataFilePath()));
    EXPECT_EQ(snapora::testing::readFile(queue.damagedFilePath()), "this is not an archive");
    EXPECT_TRUE(queue.loadFromFile());  // nothing left in the way
}

// Three threads block in dequeue and three handles arrive, one by a put and two by a restore. If
// the restore woke only one thread, another would stay blocked and the joins below would not
// return.
TEST(QuorBlockQueueTest, TakersWaitForPutsAndAllWakeOnARestore) {
    QuorBlockQueue queue;
    std::atomic<int> taken{0};
    std::vector<std::thread> takers;
    for (int i = 0; i < 3; ++i) {
        takers.emplace_back([&] {
            if (queue.dequeue()) ++taken;
        });
    }
    // Gives the threads time to reach dequeue and block; none may come back while the queue is
    // empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(taken.load(), 0);
    queue.enqueue(handleNamed("one"));
    // Two more handles arrive through a restore, which wakes every taker.
    QuorBlockQueue other;
    // The second queue writes the data file that the first one loads next.
    fill(other, {"two", "three"});
    ASSERT_TRUE(other.saveToFile());
    ASSERT_TRUE(queue.loadFromFile());
    for (auto& taker : takers) taker.join();
    EXPECT_EQ(taken.load(), 3);
    EXPECT_EQ(queue.count(), 0u);
}

// The old file lies in the same folder as the current data file, under its own name.
TEST(QuorBlockQueueTest, OldFormatFileIsDeleted) {
    QuorBlockQueue queue;
    const auto old = std::filesystem::path(queue.dataFilePath()).parent_path() / QuorBlockQueue::kOldDataFileName;
    snapora::testing::writeFile(old, "old");
    queue.cleanOldFile();
    EXPECT_FALSE(std::filesystem::exists(old));
    queue.cleanOldFile();  // nothing there: no effect
}

// The description covers the text fields, port, log level filter and protocol, so comparing it
// checks them in one go. The event is not part of it and is checked on its own.
TEST(QuorHandleTest, KeyedCodingKeepsEverythingButCustomFields) {
    QuorHandle::registerCodableClass();
    QuorHandle handle;
    handle.setProjectName("snapora_ios_REAL");
    handle.setProjectVersion("1.0.0");
    handle.setCollectorUrl("collector.example");
    handle.setCollectorPort(7000);
    handle.setUserId("user");
    handle.setSendProtocol(1);
    handle.setLogLevelFilter(200);
    handle.setCustomFields(QuorFieldMap{{"QuorSDK", "0.21.2"}});
    auto event = std::make_shared<ThriftQuorEvent>();
    event->setSendTime(5);
    handle.setQuorEvent(event);

    // Has to exist before the unarchiving, because the expected line is logged while the handle is
    // being decoded.
    snapora::testing::LogCapture log;
    const auto archive = platform::foundation::KeyedArchiver::archivedDataWithRootObject(handle);
    const auto restored = std::dynamic_pointer_cast<QuorHandle>(platform::foundation::KeyedUnarchiver::unarchiveObjectWithData(archive));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->description(), handle.description());
    EXPECT_FALSE(restored->customFields());
    ASSERT_TRUE(restored->quorEvent());
    EXPECT_EQ(restored->quorEvent()->sendTime(), 5);
    EXPECT_TRUE(log.contains("[QuorHandle] initWithCoder : " + handle.description()));
}

// A new handle has defaults such as port 10006 and filter 50. Decoding an archive without keys
// does not keep them: numbers become 0 and strings stay unset.
TEST(QuorHandleTest, DescriptionAndMissingKeysReadAsEmpty) {
    const QuorHandle handle;
    EXPECT_EQ(handle.description(),
              "QuorHandle: ProjectName=(null) /  ProjectVersion=(null) / url=(null) / port=10006 / userId=(null) / "
              "logType=quor2-log / logSource=ios-log / logLevelFilter=50 / protocol=0 ");
    QuorHandle::registerCodableClass();
    platform::foundation::Dictionary root;  // an archive of a handle with no keys at all
    // Archives itself under the name QuorHandle but writes no keys, so the unarchiver builds a
    // real QuorHandle from an empty record.
    class Bare final : public platform::foundation::Codable {
    public:
        std::string archiveClassName() const override { return "QuorHandle"; }
        void encodeWithCoder(platform::foundation::Coder&) const override {}
    };
    const auto restored = std::dynamic_pointer_cast<QuorHandle>(
        platform::foundation::KeyedUnarchiver::unarchiveObjectWithData(platform::foundation::KeyedArchiver::archivedDataWithRootObject(Bare())));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->collectorPort(), 0);
    EXPECT_FALSE(restored->logType());
    EXPECT_EQ(restored->logLevelFilter(), 0);
}
