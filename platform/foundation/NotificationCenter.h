// platform::foundation::NotificationCenter: stands in for the phone's notification centre.
// Reproduced: the default centre; observers for one name or for every name (empty name), for one
//   sender or for any (null filter); posting with a sender, an object and a user-info dictionary;
//   synchronous delivery on the posting thread, in the order observers were added, or delivery on
//   a dispatch queue chosen by the observer.
// Posting copies the observer list under the centre's lock and calls the observers outside it, so
// an observer may add or remove observers, or post, from its callback. Observers added during a
// post are not called for it; an observer removed during a post (or before its queued delivery
// runs) is not called afterwards. Removal does not wait for a callback already running on another
// thread.
//
// Observers are registered through an ObserverToken that removes them when destroyed (RAII,
// movable): keep it as the observing object's member, declared last. The callback must not keep
// the observer alive: capture a weak_ptr (or `this` when the token is a member, since the token
// dies with the object).
// Sender identity is compared as a plain pointer: post and filter with the same pointer value
// (for platform objects, the Object* of the sender).
// Tests: tests/platform/foundation/NotificationCenterTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"

namespace platform::dispatch {
class DispatchQueue;
}

namespace platform::foundation {

class Object;

struct Notification {
    std::string name;
    // Identity of the posting object (may be null); observers filter on it.
    const void* sender = nullptr;
    // The posted object, when it is a platform object the observers may use (may be null).
    std::shared_ptr<Object> object;
    Dictionary userInfo;

    // A notification whose object is a platform object: sender is the object's identity.
    static Notification withObject(std::string name, std::shared_ptr<Object> object, Dictionary userInfo = {});
};

class NotificationCenter;

// Keeps one observer registered; destroying, resetting or assigning over it removes the observer.
class ObserverToken {
public:
    ObserverToken() = default;
    ~ObserverToken();
    ObserverToken(ObserverToken&& other) noexcept;
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;

    // Removes the observer now (no effect when already removed or empty).
    void reset();
    // True while the observer is registered.
    bool isActive() const;

    struct Record;

private:
    friend class NotificationCenter;
    explicit ObserverToken(std::shared_ptr<Record> record) : record_(std::move(record)) {}
    std::shared_ptr<Record> record_;
};

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // Registers callback for notifications named name (empty: every name) from sender (null: any
    // sender). With a queue, each delivery is made asynchronously on that queue.
    [[nodiscard]] ObserverToken addObserver(std::string name, const void* sender, Callback callback,
                                            std::shared_ptr<dispatch::DispatchQueue> queue = nullptr);

    void post(const Notification& notification);
    void post(std::string name, const void* sender = nullptr, Dictionary userInfo = {});

    // Number of registered observers.
    std::size_t observerCount() const;
    // Removes every observer (their tokens become inactive).
    void resetForTesting();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace platform::foundation
