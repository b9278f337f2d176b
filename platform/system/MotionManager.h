// platform::system::MotionManager: stands in for the phone's motion manager (CMMotionManager)
// and its accelerometer readings, fed by one process-wide stand-in for the device's sensor.
//
// Reproduced: accelerometer availability; accelerometerUpdateInterval (default 0.1 s, at least
//   0.01 s) and deviceMotionUpdateInterval (kept, nothing is derived from it); accelerometer
//   updates pushed to an operation queue with a handler, one reading per interval on the dispatch
//   clock (so a manual clock paces them), the first one interval after the start; pulled updates
//   (startAccelerometerUpdates, then accelerometerData); stopAccelerometerUpdates (no handler call
//   after it returns on the handler's queue's thread; readings already queued are dropped).
// The sensor: the device is held upright, (0, -1, 0) g, until tests or the tour set another
//   reading with setDeviceAcceleration; every manager reads the reading in force at each tick.
// Left out: gyroscope, magnetometer, device motion and attitude (no caller needs them).
// Thread safety: any thread; handlers run on their operation queue.
// Tests: tests/platform/system/MotionManagerTest.cpp
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

namespace platform::dispatch {
class OperationQueue;
}

namespace platform::system {

// CMAcceleration: in g, x to the right edge, y to the top edge, z out of the screen.
struct Acceleration {
    double x = 0;
    double y = 0;
    double z = 0;
    friend bool operator==(const Acceleration&, const Acceleration&) = default;
};

// CMAccelerometerData: one reading and when it was taken (seconds on the dispatch clock).
struct AccelerometerData {
    Acceleration acceleration;
    double timestamp = 0;
};

class MotionManager : public foundation::Object {
public:
    using AccelerometerHandler =
        std::function<void(const std::optional<AccelerometerData>& data, const std::optional<foundation::Error>& error)>;

    MotionManager();
    ~MotionManager() override;

    bool isAccelerometerAvailable() const;
    bool isAccelerometerActive() const;
    double accelerometerUpdateInterval() const;
    void setAccelerometerUpdateInterval(double seconds);
    double deviceMotionUpdateInterval() const;
    void setDeviceMotionUpdateInterval(double seconds);

    // Readings every interval, handed to handler on queue; a second start replaces the first.
    // Without an accelerometer nothing happens. A null queue or handler is a pulled start.
    void startAccelerometerUpdatesToQueue_withHandler(std::shared_ptr<dispatch::OperationQueue> queue,
                                                      AccelerometerHandler handler);
    // Readings every interval, kept for accelerometerData only.
    void startAccelerometerUpdates();
    void stopAccelerometerUpdates();
    // The latest reading since the updates started; nullopt before the first one.
    std::optional<AccelerometerData> accelerometerData() const;

    // ---- The device's sensor, played by tests and the tour ----
    static void setDeviceAcceleration(Acceleration acceleration);
    static Acceleration deviceAcceleration();
    // A device without an accelerometer (default: it has one).
    static void setAccelerometerAvailableForTesting(bool available);
    // The number of managers whose accelerometer updates run.
    static std::size_t activeManagerCount();
    // Upright again, accelerometer present.
    static void resetForTesting();

private:
    void start(std::shared_ptr<dispatch::OperationQueue> queue, AccelerometerHandler handler);
    void scheduleTick(std::uint64_t generation);
    void tick(std::uint64_t generation);

    mutable std::mutex mutex_;
    double accelerometerInterval_ = 0.1;
    double deviceMotionInterval_ = 0.1;
    bool active_ = false;
    std::uint64_t generation_ = 0;
    std::shared_ptr<dispatch::OperationQueue> queue_;
    AccelerometerHandler handler_;
    std::optional<AccelerometerData> latest_;
};

}  // namespace platform::system
