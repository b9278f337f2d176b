#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/DeviceProfile.h"
#include "support/TestSupport.h"

using platform::foundation::CameraDevice;
using platform::foundation::DeviceProfile;
using snapora::testing::LogCapture;
using snapora::testing::makeTempDir;
using snapora::testing::writeFile;

namespace {

constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

// Points SNAPORA_CONFIG at a file with the given text.
void useConfiguration(const std::string& text) {
    const auto path = makeTempDir("config") / "config.json";
    writeFile(path, text);
    setenv("SNAPORA_CONFIG", path.c_str(), 1);
    DeviceProfile::resetForTesting();
}

// Each test starts without device variables in the environment.
class DeviceProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"SNAPORA_DEVICE_MODEL", "SNAPORA_OS_VERSION", "SNAPORA_SCREEN", "SNAPORA_CAMERAS",
                                 "SNAPORA_CARRIER_COUNTRY", "SNAPORA_MEMORY"})
            unsetenv(name);
        DeviceProfile::resetForTesting();
    }
};

}  // namespace

TEST_F(DeviceProfileTest, WithoutConfigurationThePhoneOfTheTimeIsUsed) {
    DeviceProfile::resetForTesting();
    const DeviceProfile p = DeviceProfile::current();
    EXPECT_EQ(p.hardwareModel, "iPhone7,2");
    EXPECT_EQ(p.systemName, "iPhone OS");
    EXPECT_EQ(p.systemVersion, "8.4");
    EXPECT_EQ(p.physicalMemory, kGiB);
    EXPECT_EQ(p.screenWidth, 320);
    EXPECT_EQ(p.screenHeight, 568);
    EXPECT_EQ(p.screenScale, 2);
    EXPECT_EQ(p.cameras, (std::vector<CameraDevice>{{CameraDevice::Position::Back, true},
                                                    {CameraDevice::Position::Front, false}}));
    EXPECT_FALSE(p.carrierCountry);
}

TEST_F(DeviceProfileTest, TheFileIsReadAndTheEnvironmentWins) {
    useConfiguration(R"({"deviceModel": "iPhone4,1", "osVersion": "7.1", "screen": {"width": 320, "height": 480},
        "cameras": [{"position": "front"}], "carrierCountry": "jp", "cameraAuthorization": 0,
        "cameraAccessAnswer": false, "languages": ["ja"]})");
    DeviceProfile p = DeviceProfile::current();
    EXPECT_EQ(p.hardwareModel, "iPhone4,1");
    EXPECT_EQ(p.systemVersion, "7.1");
    EXPECT_EQ(p.physicalMemory, 512ull * 1024 * 1024) << "memory follows the model";
    EXPECT_EQ(p.screenHeight, 480);
    EXPECT_EQ(p.screenScale, 2);
    EXPECT_EQ(p.cameras, (std::vector<CameraDevice>{{CameraDevice::Position::Front, false}}));
    EXPECT_EQ(p.carrierCountry, "jp");
    EXPECT_EQ(p.cameraAuthorizationStatus, 0);
    EXPECT_FALSE(p.cameraAccessAnswer);

    setenv("SNAPORA_OS_VERSION", "8.0.2", 1);
    setenv("SNAPORA_SCREEN", "375x667@3", 1);
    setenv("SNAPORA_CAMERAS", "back+flash,front+flash", 1);
    setenv("SNAPORA_CARRIER_COUNTRY", "", 1);
    setenv("SNAPORA_MEMORY", "3000000000", 1);
    DeviceProfile::resetForTesting();
    p = DeviceProfile::current();
    EXPECT_EQ(p.hardwareModel, "iPhone4,1");
    EXPECT_EQ(p.systemVersion, "8.0.2");
    EXPECT_EQ(p.screenWidth, 375);
    EXPECT_EQ(p.screenHeight, 667);
    EXPECT_EQ(p.screenScale, 3);
    EXPECT_EQ(p.cameras, (std::vector<CameraDevice>{{CameraDevice::Position::Back, true},
                                                    {CameraDevice::Position::Front, true}}));
    EXPECT_FALSE(p.carrierCountry);
    EXPECT_EQ(p.physicalMemory, 3000000000ull);
}

TEST_F(DeviceProfileTest, DamagedSourcesKeepTheDefaultsAndSayWhy) {
    {
        LogCapture log;
        useConfiguration("{\"deviceModel\": \"iPhone5,1\",");
        EXPECT_EQ(DeviceProfile::current().hardwareModel, "iPhone7,2");
        EXPECT_EQ(log.lines().size(), 1u);
    }
    {
        LogCapture log;
        useConfiguration(R"({"deviceModel": 5, "osVersion": "7.1", "cameraAuthorization": 9})");
        const DeviceProfile p = DeviceProfile::current();
        EXPECT_EQ(p.hardwareModel, "iPhone7,2");
        EXPECT_EQ(p.systemVersion, "7.1") << "the good keys still count";
        EXPECT_EQ(p.cameraAuthorizationStatus, 3);
        EXPECT_EQ(log.lines().size(), 2u);
    }
    {
        useConfiguration("{}");
        LogCapture log;
        setenv("SNAPORA_SCREEN", "wide", 1);
        setenv("SNAPORA_CAMERAS", "side", 1);
        DeviceProfile::resetForTesting();
        const DeviceProfile p = DeviceProfile::current();
        EXPECT_EQ(p.screenWidth, 320);
        EXPECT_EQ(p.cameras.size(), 2u);
        EXPECT_EQ(log.lines().size(), 2u);
    }
}

TEST_F(DeviceProfileTest, UpdatesLastUntilResetAndOverridesFillInMemory) {
    DeviceProfile::resetForTesting();
    DeviceProfile::update([](DeviceProfile& p) { p.photoLibraryAuthorizationStatus = 2; });
    EXPECT_EQ(DeviceProfile::current().photoLibraryAuthorizationStatus, 2);

    DeviceProfile phone;
    phone.hardwareModel = "iPhone2,1";
    DeviceProfile::overrideForTesting(phone);
    EXPECT_EQ(DeviceProfile::current().physicalMemory, 256ull * 1024 * 1024);

    DeviceProfile::resetForTesting();
    EXPECT_EQ(DeviceProfile::current().hardwareModel, "iPhone7,2");
    EXPECT_EQ(DeviceProfile::current().photoLibraryAuthorizationStatus, 3);
}

TEST_F(DeviceProfileTest, ModelsOutsideTheTableReportTheHostMemory) {
    const std::uint64_t host = DeviceProfile::defaultMemoryForModel("x86_64");
    EXPECT_GT(host, 0u);
    EXPECT_EQ(DeviceProfile::defaultMemoryForModel("iPhone8,1"), host);
    EXPECT_EQ(DeviceProfile::defaultMemoryForModel("iPad4,4"), kGiB);
}

TEST_F(DeviceProfileTest, PromptsTurnAnUndecidedStatusIntoTheConfiguredAnswer) {
    DeviceProfile phone;
    phone.cameraAuthorizationStatus = 0;
    phone.cameraAccessAnswer = false;
    phone.photoLibraryAuthorizationStatus = 0;
    phone.photoLibraryAccessAnswer = 3;
    DeviceProfile::overrideForTesting(phone);
    EXPECT_EQ(DeviceProfile::requestCameraAccess(), 2);
    EXPECT_EQ(DeviceProfile::requestPhotoLibraryAccess(), 3);
    EXPECT_EQ(DeviceProfile::current().cameraAuthorizationStatus, 2);

    phone.cameraAuthorizationStatus = 1;  // restricted: a prompt changes nothing
    phone.cameraAccessAnswer = true;
    DeviceProfile::overrideForTesting(phone);
    EXPECT_EQ(DeviceProfile::requestCameraAccess(), 1);
}
