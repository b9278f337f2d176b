/*
 * Checks how DeviceProfile describes the simulated phone. The profile starts from built-in
 * defaults, takes values from the JSON file named by SNAPORA_CONFIG, and then lets single
 * environment variables override them. The result is kept for the process, so a test changes the
 * file or a variable, calls resetForTesting and only then asks for current(). Values that can't be
 * used leave the earlier source standing and log a line. Locale reads the same file for its
 * languages, so the tests with unreadable files check it as well.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/foundation/ConfigurationFile.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Locale.h"
#include "support/TestSupport.h"

using platform::foundation::CameraDevice;
using platform::foundation::DeviceProfile;
using snapora::testing::LogCapture;
using snapora::testing::makeTempDir;
using snapora::testing::writeFile;

namespace device_profile_test {

constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

// Points SNAPORA_CONFIG at a file with the given text.
void useConfiguration(const std::string& text) {
    // The reset comes last because the profile is kept once it is built; without it, current()
    // could still answer from the previous file.
    const auto path = makeTempDir("config") / "config.json";
    writeFile(path, text);
    setenv("SNAPORA_CONFIG", path.c_str(), 1);
    DeviceProfile::resetForTesting();
}

// Each test starts without device variables in the environment.
class DeviceProfileTest : public ::testing::Test {
protected:
    // A test that sets a further device variable needs its name in this list, or the value carries
    // over into later tests of the same process.
    void SetUp() override {
        for (const char* name : {"SNAPORA_DEVICE_MODEL", "SNAPORA_OS_VERSION", "SNAPORA_SCREEN", "SNAPORA_CAMERAS",
                                 "SNAPORA_CARRIER_COUNTRY", "SNAPORA_MEMORY", "SNAPORA_DEVICE_IDENTIFIER",
                                 "SNAPORA_PUSH", "SNAPORA_LOCATION", "SNAPORA_FREE_DISK_BYTES"})
            unsetenv(name);
        DeviceProfile::resetForTesting();
    }
};

}  // namespace device_profile_test
using namespace device_profile_test;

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
    // The screen gives no scale and the camera no flash, so these fall back to 2 and to false. The
    // memory isn't given either and is derived from the model, 512 MiB for iPhone4,1.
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
    // Set but empty differs from unset: it takes away the country that the file gives.
    setenv("SNAPORA_CARRIER_COUNTRY", "", 1);
    setenv("SNAPORA_MEMORY", "3000000000", 1);
    DeviceProfile::resetForTesting();
    p = DeviceProfile::current();
    // No variable names a model here, so the file's value still stands beside the overridden ones.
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
        // The text ends after a comma with its brace open. The JSON can't be parsed, so even the
        // readable model is dropped, and the whole file costs one line.
        useConfiguration("{\"deviceModel\": \"iPhone5,1\",");
        EXPECT_EQ(DeviceProfile::current().hardwareModel, "iPhone7,2");
        EXPECT_EQ(log.lines().size(), 1u);
    }
    {
        LogCapture log;
        // Here the JSON is valid and each key is judged alone. A number as the model and 9 as the
        // authorization are both refused, with one line each, and the authorization stays at its
        // default of 3.
        useConfiguration(R"({"deviceModel": 5, "osVersion": "7.1", "cameraAuthorization": 9})");
        const DeviceProfile p = DeviceProfile::current();
        EXPECT_EQ(p.hardwareModel, "iPhone7,2");
        EXPECT_EQ(p.systemVersion, "7.1") << "the good keys still count";
        EXPECT_EQ(p.cameraAuthorizationStatus, 3);
        EXPECT_EQ(log.lines().size(), 2u);
    }
    {
        // An empty object replaces the damaged file of the block above, and capture starts only
        // afterwards. The two lines counted below therefore come from the two bad variables.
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
    // The update changes the kept profile in place and lasts until the reset further down, which
    // brings the default of 3 back.
    DeviceProfile::update([](DeviceProfile& p) { p.photoLibraryAuthorizationStatus = 2; });
    EXPECT_EQ(DeviceProfile::current().photoLibraryAuthorizationStatus, 2);

    DeviceProfile phone;
    phone.hardwareModel = "iPhone2,1";
    // The profile handed over names a model but no memory, so the override has to fill that in
    // from the model table: 256 MiB for iPhone2,1.
    DeviceProfile::overrideForTesting(phone);
    EXPECT_EQ(DeviceProfile::current().physicalMemory, 256ull * 1024 * 1024);

    DeviceProfile::resetForTesting();
    EXPECT_EQ(DeviceProfile::current().hardwareModel, "iPhone7,2");
    EXPECT_EQ(DeviceProfile::current().photoLibraryAuthorizationStatus, 3);
}

TEST_F(DeviceProfileTest, ModelsOutsideTheTableReportTheHostMemory) {
    const std::uint64_t host = DeviceProfile::defaultMemoryForModel("x86_64");
    EXPECT_GT(host, 0u);
    // This model isn't in the table, so it gets the same host value as x86_64, while iPad4,4 has
    // an entry of its own.
    EXPECT_EQ(DeviceProfile::defaultMemoryForModel("iPhone8,1"), host);
    EXPECT_EQ(DeviceProfile::defaultMemoryForModel("iPad4,4"), kGiB);
}

// Status 0 means undecided, and only then does a request apply the configured answer. The camera
// answer is a yes or no, where false becomes status 2; the photo library answer is already a
// status number and is taken as it is.
TEST_F(DeviceProfileTest, PromptsTurnAnUndecidedStatusIntoTheConfiguredAnswer) {
    DeviceProfile phone;
    phone.cameraAuthorizationStatus = 0;
    phone.cameraAccessAnswer = false;
    phone.photoLibraryAuthorizationStatus = 0;
    phone.photoLibraryAccessAnswer = 3;
    DeviceProfile::overrideForTesting(phone);
    EXPECT_EQ(DeviceProfile::requestCameraAccess(), 2);
    EXPECT_EQ(DeviceProfile::requestPhotoLibraryAccess(), 3);
    // The answer is stored in the profile, so later readers see the decision and not only the
    // caller who asked.
    EXPECT_EQ(DeviceProfile::current().cameraAuthorizationStatus, 2);

    phone.cameraAuthorizationStatus = 1;  // restricted: a prompt changes nothing
    phone.cameraAccessAnswer = true;
    DeviceProfile::overrideForTesting(phone);
    EXPECT_EQ(DeviceProfile::requestCameraAccess(), 1);
}

TEST_F(DeviceProfileTest, IdentifierPushLocationAndFreeSpaceComeFromFileAndEnvironment) {
    useConfiguration("{}");
    DeviceProfile p = DeviceProfile::current();
    EXPECT_FALSE(p.deviceIdentifier.empty()) << "the host's identifier stands in";
    EXPECT_TRUE(p.remoteNotificationsAvailable);
    EXPECT_FALSE(p.locationFix);
    EXPECT_FALSE(p.freeDiskBytes);

    // The file now gives all four values. The steps after it override them by variables, and then
    // check that bad variables fall back to these same values.
    useConfiguration(R"({"deviceIdentifier": "dev-1", "push": "unavailable", "location": "35.5,139.25,40",
        "freeDiskBytes": 20000000})");
    p = DeviceProfile::current();
    EXPECT_EQ(p.deviceIdentifier, "dev-1");
    EXPECT_FALSE(p.remoteNotificationsAvailable);
    EXPECT_EQ(p.locationFix, (DeviceProfile::LocationFix{35.5, 139.25, 40}));
    EXPECT_EQ(p.freeDiskBytes, 20000000u);

    setenv("SNAPORA_PUSH", "available", 1);
    setenv("SNAPORA_LOCATION", "", 1);
    setenv("SNAPORA_FREE_DISK_BYTES", "19500000", 1);
    setenv("SNAPORA_DEVICE_IDENTIFIER", "dev-2", 1);
    DeviceProfile::resetForTesting();
    p = DeviceProfile::current();
    EXPECT_TRUE(p.remoteNotificationsAvailable);
    EXPECT_FALSE(p.locationFix) << "an empty variable takes the file's fix away";
    EXPECT_EQ(p.freeDiskBytes, 19500000u);
    EXPECT_EQ(p.deviceIdentifier, "dev-2");

    // Capture starts after the earlier loads, so the three lines belong to the three bad
    // variables: a word that is no known state, a negative size and a latitude above 90.
    LogCapture log;
    setenv("SNAPORA_PUSH", "maybe", 1);
    setenv("SNAPORA_FREE_DISK_BYTES", "-5", 1);
    setenv("SNAPORA_LOCATION", "91,0,0", 1);
    DeviceProfile::resetForTesting();
    p = DeviceProfile::current();
    EXPECT_FALSE(p.remoteNotificationsAvailable) << "a bad value leaves the file's";
    EXPECT_EQ(p.freeDiskBytes, 20000000u);
    EXPECT_EQ(p.locationFix, (DeviceProfile::LocationFix{35.5, 139.25, 40}));
    EXPECT_EQ(log.lines().size(), 3u);
}

TEST_F(DeviceProfileTest, LocationFixesReadAsLatitudeLongitudeAndAltitude) {
    using Fix = DeviceProfile::LocationFix;
    // The limits themselves are allowed, so latitude 90 and longitude -180 pass while 90.5 and
    // 180.1 don't. A trailing comma leaves an empty altitude, which is an error and not the same
    // as leaving it out. NaN needs its own refusal, since it compares as neither below nor above a
    // limit.
    const struct {
        const char* text;
        std::optional<Fix> fix;
    } rows[] = {
        {"-33.8688,151.2093,58", Fix{-33.8688, 151.2093, 58}},
        {"10,20", Fix{10, 20, 0}},  // no altitude: sea level
        {"90,-180,-10", Fix{90, -180, -10}},
        {"90.5,0,0", std::nullopt},
        {"0,180.1", std::nullopt},
        {"1,2,3,4", std::nullopt},
        {"1,2,", std::nullopt},
        {"north,east", std::nullopt},
        {"nan,0", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(DeviceProfile::parseLocationFix(row.text), row.fix) << row.text;
}

// A configuration file nested far deeper than any real one (a "screen" 100,000 arrays deep) is
// refused whole with one line saying so: nothing reads, copies or prints the deep value, which
// would exhaust the stack. Ordinary nesting still reads key by key.
TEST_F(DeviceProfileTest, AFileNestedTooDeepIsRefusedWithoutCrashing) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    {
        LogCapture log;
        // The deep value stands under two keys because two readers use the file: the profile takes
        // "screen" and Locale takes "languages".
        useConfiguration(R"({"deviceModel": "iPhone4,1", "languages": )" + deep + R"(, "screen": )" + deep + "}");
        const DeviceProfile p = DeviceProfile::current();
        EXPECT_EQ(p.hardwareModel, "iPhone7,2");
        EXPECT_EQ(p.screenWidth, 320);
        // The locale reads the same file's "languages": it must come back, not crash.
        (void)platform::foundation::Locale::preferredLanguages();
        // Both readers have met the file by now, yet the refusal is logged once and not once for
        // each reader.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("nests deeper than 512 levels"), std::string::npos) << log.lines()[0];
    }
    {
        LogCapture log;
        // 100 levels stay under the limit of 512, so the file is read. The screen is an array
        // where an object belongs, so that key alone is ignored and the default width of 320
        // stays.
        useConfiguration(R"({"deviceModel": "iPhone4,1", "note": "[[[[ in a text", "screen": )" +
                         std::string(100, '[') + std::string(100, ']') + "}");
        const DeviceProfile p = DeviceProfile::current();
        EXPECT_EQ(p.hardwareModel, "iPhone4,1") << "the other keys still count";
        EXPECT_EQ(p.screenWidth, 320);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("ignoring \"screen\""), std::string::npos) << log.lines()[0];
    }
}

// What stands at the configuration path may be no file to read: a folder, a FIFO (no writer
// would ever come) or a file far larger than any configuration. Each is refused without a read,
// with one line saying why; the default device stands and the locale, which reads the same
// file, answers too.
TEST_F(DeviceProfileTest, AFolderAFifoOrAHugeFileAtTheConfigurationPathKeepTheDefaults) {
    const auto folder = makeTempDir("config");
    const auto fifo = folder / "fifo.json";
    // Nothing ever opens the writing end, so a plain blocking open for reading would hang the test
    // here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto huge = folder / "huge.json";
    // The text is well-formed JSON with a usable model, so only its size can be the reason for
    // refusing it. The note alone is as long as the limit, and the rest puts the file above it.
    writeFile(huge, R"({"deviceModel": "iPhone4,1", "note": ")" +
                        std::string(platform::foundation::kMaxConfigurationBytes, 'x') + "\"}");
    const struct {
        std::filesystem::path path;
        // A fragment of the expected log line, which ties each row to its own cause; the default
        // model alone would look the same for all of them.
        const char* why;
    } rows[] = {
        {folder, "Is a directory"},
        {fifo, "not a regular file"},
        {huge, "too large"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.string());
        setenv("SNAPORA_CONFIG", row.path.c_str(), 1);
        DeviceProfile::resetForTesting();
        // Capture starts anew for each path, so the single line has to come from this row,
        // although both the profile and Locale try the file.
        LogCapture log;
        EXPECT_EQ(DeviceProfile::current().hardwareModel, "iPhone7,2");
        EXPECT_FALSE(platform::foundation::Locale::preferredLanguages().empty());
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find(row.why), std::string::npos) << log.lines()[0];
    }
}
