#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/SPXURLConnectionOperation.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "support/Waits.h"

namespace snapora::testing {

// A delegate for request operations: records each result (what arrived, the error, whether it
// came on the main thread) and lets a test wait for them in real time.
class RequestRecorder : public platform::foundation::Object {
public:
    struct Result {
        std::optional<platform::foundation::Value> value;
        std::optional<platform::foundation::Error> error;
        bool onMainThread = false;
    };

    // The selector that records into this object.
    static SPXOperationSelector selector() {
        SPXOperationSelector selector;
        selector.name = "operation:data:error:";
        selector.method = [](platform::foundation::Object& delegate, SPXURLConnectionOperation&,
                             const std::optional<platform::foundation::Value>& value,
                             const std::optional<platform::foundation::Error>& error) {
            static_cast<RequestRecorder&>(delegate).record(value, error);
        };
        return selector;
    }

    void record(const std::optional<platform::foundation::Value>& value,
                const std::optional<platform::foundation::Error>& error) {
        {
            std::lock_guard lock(mutex_);
            results_.push_back({value, error, platform::dispatch::isMainThread()});
        }
        cv_.notify_all();
    }

    // Waits up to `seconds` (real time) for `count` results.
    bool waitForResults(std::size_t count, double seconds = kHangLimit) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return results_.size() >= count; });
    }

    std::vector<Result> results() const {
        std::lock_guard lock(mutex_);
        return results_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Result> results_;
};

// Polls `predicate` for up to `seconds` of real time.
template <class Predicate>
bool eventually(Predicate predicate, double seconds = snapora::testing::kHangLimit) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (predicate()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return predicate();
}

}  // namespace snapora::testing
