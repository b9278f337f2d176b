#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/dispatch/RunLoop.h"
#include "platform/net/Reachability.h"
#include "platform/system/CrashCapture.h"
#include "stats/QuorLog.h"
#include "tools/log-collector/LogCollector.h"
#include "support/Waits.h"

namespace quor_test {

inline constexpr const char* kProject = "snapora_ios_REAL";
inline constexpr const char* kUserId = "0123456789abcdef0123456789abcdef";

// A log client test: the project's collector on a free port, the network as the test says, and
// everything the client started forgotten afterwards.
class LogClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        setNetwork(platform::net::NetworkStatus::ReachableViaWiFi);
        ASSERT_TRUE(collector.start());
    }
    void TearDown() override {
        QuorLog::resetForTesting();
        platform::system::CrashCapture::resetForTesting();
        platform::net::Reachability::resetForTesting();
        collector.stop();
    }

    static void setNetwork(platform::net::NetworkStatus status) { platform::net::Reachability::setOverrideStatus(status); }

    // The app's start: protocol 0, the collector's port, the device identifier as user id.
    bool startClient(const char* project = kProject, std::int32_t protocol = 0) {
        return QuorLog::init_onPort_byProtocol_ofProjectName_withProjectVersion_forUserId(
            "127.0.0.1", protocol == 1 ? collector.httpsPort() : collector.port(), protocol, std::string(project), "1.0.0",
            std::optional<std::string>(kUserId));
    }

    // Serves the main run loop (reachability notifications) until the condition holds.
    static bool runMainUntil(const std::function<bool()>& condition, double seconds = snapora::testing::kHangLimit) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            platform::dispatch::RunLoop::main().runFor(0.01);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    snapora::tools::LogCollector collector;
};

// The keys of an event's field map, in wire order.
inline std::vector<std::string> fieldKeys(const snapora::tools::ReceivedEvent& event) {
    std::vector<std::string> keys;
    for (const auto& entry : event.event.fields) keys.push_back(entry.first);
    return keys;
}

}  // namespace quor_test
