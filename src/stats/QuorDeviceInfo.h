#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Object.h"

// QuorDeviceInfo: the readable platform name of the device's hardware model, the log field
// "DeviceModel". The model comes from the kernel's "hw.machine" (the device profile here). The
// codes and names are the log collector's vocabulary, so they stay as the collector knows them.
// Stateless; any thread.
// Tests: tests/stats/QuorDeviceInfoTest.cpp
class QuorDeviceInfo final : public platform::foundation::Object {
public:
    // Platform type codes.
    enum : int {
        kUnknownDevice = 0,
        kiPhoneSimulator = 1,
        kiPhoneSimulatoriPhone = 2,
        kiPhoneSimulatoriPad = 3,
        kSimulatorAppleTV = 4,
        kiPhone1G = 5,
        kiPhone3G = 6,
        kiPhone3GS = 7,
        kiPhone4 = 8,
        kiPhone4S = 9,
        kiPhone5 = 10,
        kiPhone5C = 11,
        kiPhone5S = 12,
        kiPod1G = 13,
        kiPod2G = 14,
        kiPod3G = 15,
        kiPod4G = 16,
        kiPad1G = 17,
        kiPad2G = 18,
        kiPad3G = 19,
        kiPad4G = 20,
        kAppleTV2G = 21,
        kAppleTV3G = 22,
        kAppleTV4G = 23,
        kUnknowniPhone = 24,
        kUnknowniPod = 25,
        kUnknowniPad = 26,
        kUnknownAppleTV = 27,
        kIFPGA = 28,
    };

    static std::shared_ptr<QuorDeviceInfo> getInstance();

    // The named kernel value as text ("hw.machine" is the hardware model); nullopt when unknown.
    std::optional<std::string> getSysInfoByName(const char* name) const;
    std::optional<std::string> platform() const;
    int platformType() const;
    std::string platformString() const;

    // The table itself: a model name (and, for the simulator, the main screen's width in points)
    // to its code, and a code to its name ("Unknown iOS device" outside 1-28).
    static int platformTypeForModel(std::string_view model, float screenWidth);
    static std::string platformStringForType(int type);
};
