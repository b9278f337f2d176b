/*
 * Delivers simulated accelerometer readings at a steady interval, by handler or for polling. Each
 * start begins a chain of delayed blocks on one shared serial queue: a tick stores the sensor's
 * reading, passes it to the handler's operation queue if there is one, and schedules the next
 * tick. A generation number, raised by each start that takes effect and by each stop, ends older
 * chains and voids readings still queued. A manager's own mutex guards its state, while a second
 * mutex guards the process-wide sensor and the count of active managers.
 */
#include "platform/system/MotionManager.h"

#include <algorithm>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/OperationQueue.h"

namespace platform::system {

namespace {

constexpr double kMinimumInterval = 0.01;
constexpr Acceleration kUpright{0, -1, 0};

// Its mutex may be taken while a manager's mutex_ is held, as countActive does, so code holding it
// must not lock a manager.
struct Sensor {
    std::mutex mutex;
    Acceleration acceleration = kUpright;
    bool available = true;
    std::size_t activeManagers = 0;
};

Sensor& sensor() {
    static Sensor instance;
    return instance;
}

// The queue that paces every manager's readings on the dispatch clock.
std::shared_ptr<dispatch::DispatchQueue> tickQueue() {
    static auto queue = dispatch::DispatchQueue::createSerial("com.snapora.motion");
    return queue;
}

void countActive(int delta) {
    std::lock_guard lock(sensor().mutex);
    // Keeps the unsigned count from wrapping below zero.
    if (delta < 0 && sensor().activeManagers == 0) return;
    sensor().activeManagers = static_cast<std::size_t>(static_cast<long>(sensor().activeManagers) + delta);
}

}  // namespace

MotionManager::MotionManager() = default;

MotionManager::~MotionManager() {
    std::lock_guard lock(mutex_);
    // A manager stopped earlier has already left the count, so it must not be subtracted again.
    if (active_) countActive(-1);
    active_ = false;
    ++generation_;
}

bool MotionManager::isAccelerometerAvailable() const {
    std::lock_guard lock(sensor().mutex);
    return sensor().available;
}

bool MotionManager::isAccelerometerActive() const {
    std::lock_guard lock(mutex_);
    return active_;
}

double MotionManager::accelerometerUpdateInterval() const {
    std::lock_guard lock(mutex_);
    return accelerometerInterval_;
}

void MotionManager::setAccelerometerUpdateInterval(double seconds) {
    std::lock_guard lock(mutex_);
    // Zero, negative and NaN values fail the comparison and become the minimum, and 0.005 is
    // raised to 0.01. A tick already scheduled keeps its old delay; the next one uses the new
    // value.
    accelerometerInterval_ = std::max(kMinimumInterval, seconds > 0 ? seconds : kMinimumInterval);
}

double MotionManager::deviceMotionUpdateInterval() const {
    std::lock_guard lock(mutex_);
    return deviceMotionInterval_;
}

void MotionManager::setDeviceMotionUpdateInterval(double seconds) {
    std::lock_guard lock(mutex_);
    deviceMotionInterval_ = std::max(kMinimumInterval, seconds > 0 ? seconds : kMinimumInterval);
}

void MotionManager::startAccelerometerUpdatesToQueue_withHandler(std::shared_ptr<dispatch::OperationQueue> queue,
                                                                 AccelerometerHandler handler) {
    if (!queue || !handler) {
        start(nullptr, nullptr);
        return;
    }
    start(std::move(queue), std::move(handler));
}

void MotionManager::startAccelerometerUpdates() { start(nullptr, nullptr); }

void MotionManager::start(std::shared_ptr<dispatch::OperationQueue> queue, AccelerometerHandler handler) {
    // Returns before any state changes, so updates already running go on with their old handler.
    if (!isAccelerometerAvailable()) return;
    std::uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        // A restart of a running manager is not counted twice.
        if (!active_) countActive(+1);
        active_ = true;
        // The previous chain carries the old number, so its next tick ends it and two chains never
        // deliver side by side.
        generation = ++generation_;
        queue_ = std::move(queue);
        handler_ = std::move(handler);
        latest_.reset();
    }
    // Called after the lock is released because scheduleTick takes mutex_ itself, and the mutex is
    // not recursive.
    scheduleTick(generation);
}

// latest_ is kept, so accelerometerData still returns the last reading until the next start clears
// it.
void MotionManager::stopAccelerometerUpdates() {
    std::lock_guard lock(mutex_);
    if (active_) countActive(-1);
    active_ = false;
    ++generation_;
    queue_.reset();
    handler_ = nullptr;
}

std::optional<AccelerometerData> MotionManager::accelerometerData() const {
    std::lock_guard lock(mutex_);
    return latest_;
}

void MotionManager::scheduleTick(std::uint64_t generation) {
    double interval;
    {
        std::lock_guard lock(mutex_);
        interval = accelerometerInterval_;
    }
    // Weak, so a pending tick does not keep the manager alive. A manager not held by a shared
    // pointer yields an empty pointer here and never ticks.
    std::weak_ptr<Object> weak = weak_from_this();
    tickQueue()->after(interval, [weak, generation] {
        if (auto self = std::static_pointer_cast<MotionManager>(weak.lock())) self->tick(generation);
    });
}

// One reading: kept, handed to the handler's queue, and the next one scheduled.
void MotionManager::tick(std::uint64_t generation) {
    const AccelerometerData data{deviceAcceleration(), dispatch::Clock::now()};
    std::shared_ptr<dispatch::OperationQueue> queue;
    {
        std::lock_guard lock(mutex_);
        // Returning without scheduling is how a chain ends after a stop or a restart.
        if (!active_ || generation != generation_) return;
        latest_ = data;
        queue = queue_;
    }
    if (queue) {
        std::weak_ptr<Object> weak = weak_from_this();
        queue->addOperationWithBlock([weak, generation, data] {
            auto self = std::static_pointer_cast<MotionManager>(weak.lock());
            if (!self) return;
            AccelerometerHandler handler;
            {
                std::lock_guard lock(self->mutex_);
                // Checked a second time because the manager can be stopped or restarted while this
                // block waits in the operation queue.
                if (!self->active_ || generation != self->generation_) return;
                // Copied so that the handler runs without the lock: it may then call
                // stopAccelerometerUpdates, which locks mutex_ and clears handler_ while the copy
                // is still running.
                handler = self->handler_;
            }
            if (handler) handler(data, std::nullopt);
        });
    }
    scheduleTick(generation);
}

void MotionManager::setDeviceAcceleration(Acceleration acceleration) {
    std::lock_guard lock(sensor().mutex);
    sensor().acceleration = acceleration;
}

Acceleration MotionManager::deviceAcceleration() {
    std::lock_guard lock(sensor().mutex);
    return sensor().acceleration;
}

void MotionManager::setAccelerometerAvailableForTesting(bool available) {
    std::lock_guard lock(sensor().mutex);
    sensor().available = available;
}

std::size_t MotionManager::activeManagerCount() {
    std::lock_guard lock(sensor().mutex);
    return sensor().activeManagers;
}

// The active count is left alone, since managers still running will subtract themselves when they
// stop or die.
void MotionManager::resetForTesting() {
    std::lock_guard lock(sensor().mutex);
    sensor().acceleration = kUpright;
    sensor().available = true;
}

}  // namespace platform::system
