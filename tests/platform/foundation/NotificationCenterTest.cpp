/*
 * Checks who receives a notification, in what order and on which thread, while observers come and
 * go. Observers are registered with a name, an optional sender and a callback, and the token they
 * get back owns the registration: once it is gone, so is the observer. Without a queue the
 * callback runs inside post; with one it waits for that queue, here the main run loop, which the
 * test has to run itself. The tests share the default center, so the fixture resets it after each
 * one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"
#include "support/Waits.h"

using namespace platform::foundation;
using platform::dispatch::DispatchQueue;
using platform::dispatch::RunLoop;

namespace notification_center_test {

class NotificationCenterTest : public ::testing::Test {
protected:
    // Runs after the test body has returned, so the tokens held there are already destroyed. The
    // center and the main run loop outlive the test and would carry observers or queued work into
    // the next one.
    void TearDown() override {
        NotificationCenter::defaultCenter().resetForTesting();
        RunLoop::resetForTesting();
    }
    NotificationCenter& center = NotificationCenter::defaultCenter();
};

class Sender : public Object {};

}  // namespace notification_center_test
using namespace notification_center_test;

TEST_F(NotificationCenterTest, DeliversByNameAndSenderFilterInOrderAdded) {
    // Only the addresses of these integers matter: the center compares the sender by identity, and
    // any pointer will do.
    int senderA = 0, senderB = 0;
    std::vector<std::string> calls;
    // The returned token has to be kept in a variable, as dropping it would remove the observer at
    // once. This callback reads the key "k", which the later "pong" post does not carry, but the
    // name filter keeps that post away from it.
    auto t1 = center.addObserver("ping", nullptr, [&](const Notification& n) {
        calls.push_back("any sender: " + n.userInfo.at("k").stringValue());
    });
    auto t2 = center.addObserver("ping", &senderA, [&](const Notification&) { calls.push_back("from A"); });
    auto t3 = center.addObserver("", nullptr, [&](const Notification& n) { calls.push_back("every name: " + n.name); });
    auto t4 = center.addObserver("other", nullptr, [&](const Notification&) { calls.push_back("other"); });

    center.post("ping", &senderA, Dictionary{{"k", Value("1")}});
    center.post("ping", &senderB, Dictionary{{"k", Value("2")}});
    center.post("pong");

    // The first post reaches the observers for any sender, for A and for every name; the second,
    // from B, skips the one for A; "pong" reaches only the one with the empty name.
    const std::vector<std::string> expected = {"any sender: 1", "from A", "every name: ping", "any sender: 2",
                                               "every name: ping", "every name: pong"};
    EXPECT_EQ(calls, expected);
}

TEST_F(NotificationCenterTest, ObjectNotificationsCarryTheObjectAndItsIdentity) {
    auto sender = std::make_shared<Sender>();
    std::shared_ptr<Object> received;
    // The filter is a bare pointer, and a notification made with an object is matched by that
    // object's address. Another Sender of the same type must therefore not get through.
    auto token = center.addObserver("saved", sender.get(), [&](const Notification& n) { received = n.object; });
    center.post(Notification::withObject("saved", std::make_shared<Sender>()));  // another sender
    EXPECT_EQ(received, nullptr);
    center.post(Notification::withObject("saved", sender));
    EXPECT_EQ(received, sender);
}

TEST_F(NotificationCenterTest, TokenRemovesItsObserverWhenDestroyedResetOrMovedOver) {
    int calls = 0;
    const auto count = [&](const Notification&) { ++calls; };
    {
        auto scoped = center.addObserver("n", nullptr, count);
        center.post("n");
    }
    center.post("n");
    EXPECT_EQ(calls, 1);

    ObserverToken kept = center.addObserver("n", nullptr, count);
    ObserverToken moved = std::move(kept);
    EXPECT_FALSE(kept.isActive());
    EXPECT_TRUE(moved.isActive());
    center.post("n");
    EXPECT_EQ(calls, 2);
    // The right side runs first, so for a moment two observers are registered. The move then drops
    // the old one, which leaves a count of 1 and a single call for the next post.
    moved = center.addObserver("n", nullptr, count);  // the first registration is removed
    EXPECT_EQ(center.observerCount(), 1u);
    center.post("n");
    EXPECT_EQ(calls, 3);  // once, by the new registration only
    moved.reset();
    center.post("n");
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(center.observerCount(), 0u);

    auto owner = std::make_shared<int>(1);
    std::weak_ptr<int> watch = owner;
    // The callback keeps its own reference to the integer. After the test's reference is dropped
    // the callback is the last owner, so the weak pointer expires only if removing the observer
    // also destroys its callback.
    auto holding = center.addObserver("n", nullptr, [owner](const Notification&) {});
    owner.reset();
    holding.reset();
    EXPECT_TRUE(watch.expired());  // the centre let go of the callback
}

TEST_F(NotificationCenterTest, ObserversMayAddRemoveAndPostDuringAPost) {
    std::vector<std::string> calls;
    // Declared before the first observer because its callback refers to both of them.
    ObserverToken second, added;
    auto first = center.addObserver("n", nullptr, [&](const Notification&) {
        calls.push_back("first");
        second.reset();  // removed during the post: not called afterwards
        added = center.addObserver("n", nullptr, [&](const Notification&) { calls.push_back("added"); });
        // The inner post delivers at once, so "nested" is recorded before the outer post moves on
        // to its remaining observers.
        center.post("nested");
    });
    second = center.addObserver("n", nullptr, [&](const Notification&) { calls.push_back("second"); });
    auto nested = center.addObserver("nested", nullptr, [&](const Notification&) { calls.push_back("nested"); });

    center.post("n");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "nested"}));  // "added" waits for the next post

    calls.clear();
    // Without the first observer the next post adds nothing more, so only "added" is left to be
    // called.
    first.reset();
    center.post("n");
    EXPECT_EQ(calls, std::vector<std::string>{"added"});
}

TEST_F(NotificationCenterTest, QueuedDeliveryRunsOnTheQueueAndSkipsRemovedObservers) {
    std::atomic<int> onMain{0};
    bool mainThreadOnly = true;
    auto token = center.addObserver(
        "bg", nullptr,
        [&](const Notification&) {
            mainThreadOnly = mainThreadOnly && platform::dispatch::isMainThread();
            ++onMain;
        },
        DispatchQueue::main());

    // The main thread waits in join without running its loop, so the post must return without
    // waiting for the delivery, or this line would hang.
    std::thread([&] { center.post("bg"); }).join();
    EXPECT_EQ(onMain, 0);  // delivery waits for the main loop
    // Runs the main loop until the delivery arrives, with a limit so that a lost delivery fails
    // the test instead of blocking it.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return onMain == 1; }, snapora::testing::kHangLimit));
    EXPECT_TRUE(mainThreadOnly);

    center.post("bg");
    token.reset();  // removed before the queued delivery ran
    // Gives the queued delivery its chance to run. The count staying at 1 shows that removal is
    // checked again at delivery and not only when the notification is posted.
    RunLoop::main().runFor(0);
    EXPECT_EQ(onMain, 1);
}

TEST_F(NotificationCenterTest, ConcurrentPostsAndRegistrationsAreSafe) {
    // Atomic because no queue was given, so the callback runs on whichever of the four threads
    // posted.
    std::atomic<int> delivered{0};
    auto token = center.addObserver("n", nullptr, [&](const Notification&) { ++delivered; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                // Registered and removed again in every round, so the list of observers changes
                // while the other threads post.
                auto churn = center.addObserver("n", nullptr, [](const Notification&) {});
                center.post("n");
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Four threads with 200 posts each make 800. The first observer stays registered throughout,
    // so it may miss none and get none twice, and it is the only one left at the end.
    EXPECT_EQ(delivered, 800);
    EXPECT_EQ(center.observerCount(), 1u);
}
