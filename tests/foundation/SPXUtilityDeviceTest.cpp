/*
 * Derives device types, feature gates, memory classes, version tests and camera codes from a
 * pretended device and compares them with tables. A row installs a device profile, clears
 * remembered facts where the answer depends on them, and then asks SPXUtility or
 * UIDeviceSPXAdditions. Long runs of yes/no answers are joined into a string of Y and N, so the
 * order of the calls has to match the columns. The profile is process-wide, so each test sets the
 * one it needs.
 */
#include <gtest/gtest.h>

#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIDeviceSPXAdditions.h"
#include "platform/foundation/DeviceProfile.h"

using platform::foundation::CameraDevice;
using platform::foundation::DeviceProfile;

namespace {

// Pretends to be another device; the facts read once are forgotten first.
void useDevice(const std::string& model, const std::string& version = "8.4", std::uint64_t memory = 0) {
    DeviceProfile profile;
    profile.hardwareModel = model;
    profile.systemVersion = version;
    profile.physicalMemory = memory;
    DeviceProfile::overrideForTesting(profile);
    // Needed after the override: otherwise SPXUtility would go on answering for the device of the
    // previous row.
    SPXUtility::resetForTesting();
}

}  // namespace

// Type and name do not always go together: iPhone3,2 shares type 5 with iPhone3,1 but is named
// "Unknown". Matching is case-sensitive, so "iphone7,2" gets type 0 although "iPhone7,2" is type
// 10.
TEST(SPXUtilityDeviceTest, ModelsMapToTypeNameAndPerformanceClass) {
    struct Row {
        const char* model;
        int type;
        const char* name;
        // Does not rise with the type number: iPad4,4 is type 20 with class 1, while iPhone6,2 is
        // type 9 with class 2. Models without a type, such as iPhone8,1, get class 2 and not the
        // lowest.
        int performance;
    } rows[] = {
        {"iPhone2,1", 4, "iPhone 3GS", 0},
        {"iPhone3,1", 5, "iPhone 4", 0},
        {"iPhone3,2", 5, "Unknown", 0},
        {"iPhone4,3", 6, "Unknown", 0},
        {"iPhone5,2", 7, "iPhone 5", 1},
        {"iPhone5,4", 8, "iPhone 5C", 1},
        {"iPhone6,2", 9, "iPhone 5S", 2},
        {"iPhone7,1", 11, "iPhone 6 Plus", 2},
        {"iPhone7,2", 10, "iPhone 6", 2},
        {"iPod4,1", 15, "iPod Touch 4G", 0},
        {"iPod5,2", 16, "Unknown", 0},
        {"iPad2,4", 18, "iPad 2G", 0},
        {"iPad2,5", 19, "iPad mini 1G", 1},
        {"iPad4,4", 20, "iPad mini 2G", 1},
        {"iPad3,6", 22, "iPad 4G", 1},
        {"iPad4,1", 23, "iPad Air", 2},
        {"x86_64", 1, "iPhone Simulator", 2},
        {"iPhone8,1", 0, "Unknown", 2},
        {"iphone7,2", 0, "Unknown", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model);
        useDevice(row.model);
        EXPECT_EQ(SPXUtility::machine(), row.model);
        EXPECT_EQ(SPXUtility::deviceType(), row.type);
        EXPECT_EQ(SPXUtility::deviceModel(), row.name);
        EXPECT_EQ(SPXUtility::getDevicePerformanceType(), row.performance);
    }

    useDevice("");  // the model could not be read
    // Only machine() reports the missing model as an empty optional; the type and the name fall
    // back to 0 and "Unknown", so their callers always have a value.
    EXPECT_EQ(SPXUtility::machine(), std::nullopt);
    EXPECT_EQ(SPXUtility::deviceType(), 0);
    EXPECT_EQ(SPXUtility::deviceModel(), "Unknown");
}

TEST(SPXUtilityDeviceTest, GatesAcceptTheirDeviceGenerations) {
    // Columns: live stamp, live deco, filter shortcut, progress bar, all live filters,
    // delayed camera loading, auto out-focus, out-focus button, face rectangle, 2560 crop.
    struct Row {
        const char* model;
        // One letter per column above; the number after a row is its device type. "NNNYYYNYNN" for
        // iPhone2,1 grants the progress bar, all live filters, delayed camera loading and the
        // out-focus button. Gates need not grow with the generation: that button is on for
        // iPhone2,1, off for iPhone3,1 and on again for iPhone4,1.
        const char* gates;
    } rows[] = {
        {"iPhone2,1", "NNNYYYNYNN"},  // 4
        {"iPhone3,1", "YNYYYYNNNN"},  // 5
        {"iPhone4,1", "YYYNYNYYNN"},  // 6
        {"iPhone5,1", "YYYNYNYYNY"},  // 7
        {"iPhone6,1", "YYYNNNYYNY"},  // 9
        {"iPhone7,2", "YYYNNNYYYY"},  // 10
        {"iPod4,1", "NNNYYYNYNN"},    // 15
        {"iPod5,1", "YYYNYNNYNN"},    // 16
        {"iPad2,1", "NNYYYYNYNN"},    // 18
        {"iPad2,5", "YYYNYYNYNY"},    // 19
        {"iPad3,1", "YYYNYNYYNY"},    // 21
        {"iPad4,4", "YYYNNNYYNY"},    // 20
        {"iPad4,1", "YYYNNNYYYY"},    // 23
        {"x86_64", "YYYNYNYYYY"},     // 1
        {"iPhone8,1", "YYYNNNYYYY"},  // 0
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model);
        useDevice(row.model);
        // Has to keep the column order, or an answer would be compared with another gate's letter.
        const bool answers[] = {
            SPXUtility::isLiveStampSupport(),     SPXUtility::isAvailableLiveDeco(),
            SPXUtility::isLiveFilterShortcutAvailableDevice(), SPXUtility::isProgressBarShowDevice(),
            SPXUtility::isAvailableAllLiveFilter(), SPXUtility::isUseCameraDelayLoading(),
            SPXUtility::isAvailableAutoOutfocus(), SPXUtility::isOutfocusButtonEnable(),
            SPXUtility::isAdjustFaceRect(),        SPXUtility::isAvailableCropImage2560Size(),
        };
        std::string got;
        for (bool answer : answers) got += answer ? 'Y' : 'N';
        // A mismatch prints both strings, and the position of the differing letter tells which
        // gate changed.
        EXPECT_EQ(got, row.gates);
        // Exposure has no column of its own because it must agree with live deco on every model.
        EXPECT_EQ(SPXUtility::isAvailableExposure(), SPXUtility::isAvailableLiveDeco());
    }
}

// 1 GiB is 1,073,741,824 bytes and so passes the decimal limit, while 10^9 itself does not, as the
// comparison is strict. The 16 GiB row needs the full width: 2^34 cut to 32 bits would be 0 and
// fail both limits.
TEST(SPXUtilityDeviceTest, MemoryThresholdsCountDecimalBytesIn64Bits) {
    struct Row {
        const char* model;
        std::uint64_t memory;  // 0: the model's own
        bool over1GB;
        bool over512MB;
    } rows[] = {
        {"iPhone7,2", 0, true, true},                    // 1 GiB is above 10^9 bytes
        {"iPhone4,1", 0, false, true},                   // 512 MiB
        {"iPhone2,1", 0, false, false},                  // 256 MiB
        {"iPhone7,2", 1000000000ull, false, true},       // exactly 10^9 is not above
        {"x86_64", 16ull * 1024 * 1024 * 1024, true, true},  // a large host
    };
    for (const Row& row : rows) {
        // The memory is part of the label because iPhone7,2 appears twice in the table.
        SCOPED_TRACE(row.model + std::string(" ") + std::to_string(row.memory));
        useDevice(row.model, "8.4", row.memory);
        // A row with 0 names no figure to compare with, so there only the agreement of the two
        // sources is checked.
        if (row.memory) {
            EXPECT_EQ(SPXUtility::getHardwareMemory(), row.memory);
        }
        EXPECT_EQ(SPXUtility::getHardwareMemory(), UIDeviceSPXAdditions::getHardwareMemory());
        EXPECT_EQ(SPXUtility::isHardwareMemoryOver1GB(), row.over1GB);
        EXPECT_EQ(SPXUtility::isHardwareMemoryOver512MB(), row.over512MB);
        EXPECT_EQ(SPXUtility::isMaintainLiveStampHistory(), row.over1GB);
    }
}

TEST(SPXUtilityDeviceTest, FactsAreReadOncePerProcess) {
    useDevice("iPhone5,1", "7.1");
    // These first calls make SPXUtility remember the facts; without them the later calls would
    // read the changed profile.
    EXPECT_EQ(SPXUtility::deviceType(), 7);
    EXPECT_EQ(SPXUtility::getCurrentDeviceSystemVersion(), "7.1");
    EXPECT_FALSE(SPXUtility::isAdjustFaceRect());
    // Changes the profile without a reset, so the old answers must stay. The face rectangle gate
    // would be true for iPhone7,2, which shows that gates work from the remembered device too.
    DeviceProfile::update([](DeviceProfile& p) {
        p.hardwareModel = "iPhone7,2";
        p.systemVersion = "8.4";
    });
    EXPECT_EQ(SPXUtility::deviceType(), 7);
    EXPECT_EQ(SPXUtility::getCurrentDeviceSystemVersion(), "7.1");
    EXPECT_FALSE(SPXUtility::isAdjustFaceRect());
}

TEST(SPXUtilityDeviceTest, VersionTestsCompareNumerically) {
    // Columns: over 7, over 7.0.1, over 7.1, 7.0 to below 7.0.3, 7.0 to 7.0.3, 7.x.x, over 8,
    // 8.0.x, 9.
    struct Row {
        const char* version;
        // Numbers are compared part by part: 7.0.10 is later than 7.0.3 and 10.0 later than 8,
        // although as text both would sort earlier. The fourth and fifth columns differ only at
        // 7.0.3, which the fifth includes. The 7.x.x column says Y to 7.0.10 but N to 7.1, and the
        // last column is a lower bound, since 10.0 answers Y.
        const char* answers;
    } rows[] = {
        {"6.1.6", "NNNNNNNNN"},
        {"7.0", "YNNYYYNNN"},
        {"7.0.2", "YYNYYYNNN"},
        {"7.0.3", "YYNNYYNNN"},
        {"7.0.10", "YYNNNYNNN"},
        {"7.1", "YYYNNNNNN"},
        {"7.1.2", "YYYNNNNNN"},
        {"8.0.2", "YYYNNNYYN"},
        {"8.4", "YYYNNNYNN"},
        {"10.0", "YYYNNNYNY"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        useDevice("iPhone7,2", row.version);
        const bool answers[] = {
            SPXUtility::isOSVersionOverIOS7(),          SPXUtility::isOSVersionOverIOS7_0_1(),
            SPXUtility::isOSVersionOverIOS7_1_0(),      SPXUtility::isOSVersionOver7_0Under7_0_3(),
            SPXUtility::isOSVersionAbove7_0Below7_0_3(), SPXUtility::isOSVersion7_x_x(),
            SPXUtility::isOSVersionOverIOS8(),          SPXUtility::isOSVersion8_0_x(),
            SPXUtility::isOSVersion9(),
        };
        std::string got;
        for (bool answer : answers) got += answer ? 'Y' : 'N';
        EXPECT_EQ(got, row.answers);
        // Device exposure hangs on the system version, unlike isAvailableExposure, which follows
        // the model.
        EXPECT_EQ(SPXUtility::isAvailableDeviceExposure(), SPXUtility::isOSVersionOverIOS8());
        EXPECT_EQ(SPXUtility::getCurrentDeviceSystemVersion(), row.version);
    }
    // Before 4 the device has no multitasking question to answer.
    useDevice("iPhone1,1", "3.1.3");
    EXPECT_TRUE(UIDeviceSPXAdditions::isPriorToiOS4());
    EXPECT_FALSE(UIDeviceSPXAdditions::isMultitaskingEnabled());
    useDevice("iPhone1,1", "4.0");
    // The limit is exclusive: 4.0 no longer counts as prior to 4, and multitasking is then
    // reported as enabled.
    EXPECT_FALSE(UIDeviceSPXAdditions::isPriorToiOS4());
    EXPECT_TRUE(UIDeviceSPXAdditions::isMultitaskingEnabled());
}

TEST(SPXUtilityDeviceTest, FullResolutionAssetsAreLimitedTo3264) {
    useDevice("iPhone7,2");
    // The limit holds for each side and includes 3264 itself; 3265 on either side is refused
    // however short the other side is.
    EXPECT_TRUE(SPXUtility::isAvailableALAssetFullResolutionImage({3264, 2448}));
    EXPECT_FALSE(SPXUtility::isAvailableALAssetFullResolutionImage({3265, 10}));
    EXPECT_FALSE(SPXUtility::isAvailableALAssetFullResolutionImage({10, 3265}));
    useDevice("iPod4,1");
    // Refused at a size far below the limit, so the device counts as well as the size.
    EXPECT_FALSE(SPXUtility::isAvailableALAssetFullResolutionImage({100, 100}));
}

TEST(SPXUtilityDeviceTest, CameraSupportCodeFollowsCamerasAndFlashes) {
    using P = CameraDevice::Position;
    struct Row {
        std::vector<CameraDevice> cameras;
        // 0 means no camera. A single front camera gives 1, or 2 with a flash; a single back
        // camera gives 3 or 4. With both, the code is 5, plus 1 for a back flash and 2 for a front
        // flash, so flashes on both give 5 + 1 + 2 = 8.
        int code;
    } rows[] = {
        {{}, 0},
        {{{P::Front, false}}, 1},
        {{{P::Front, true}}, 2},
        {{{P::Back, false}}, 3},
        {{{P::Back, true}}, 4},
        {{{P::Back, false}, {P::Front, false}}, 5},
        {{{P::Back, true}, {P::Front, false}}, 6},
        {{{P::Front, true}, {P::Back, false}}, 7},
        {{{P::Front, true}, {P::Back, true}}, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        DeviceProfile profile;
        profile.cameras = row.cameras;
        // SPXUtility is not reset here, so the code must be worked out from the current cameras on
        // each call and not remembered.
        DeviceProfile::overrideForTesting(profile);
        EXPECT_EQ(SPXUtility::cameraSupportType(), row.code);
        EXPECT_EQ(SPXUtility::isCameraSupport(), row.code != 0);
    }
}

TEST(SPXUtilityDeviceTest, MemoryReportHasItsFixedShape) {
    // The figures change from run to run, so only the labels, their line breaks and the unit at
    // the end are checked.
    const std::string report = UIDeviceSPXAdditions::get_memory_string();
    EXPECT_TRUE(report.starts_with("Mem: ")) << report;
    EXPECT_NE(report.find("\nAvailableMemory: "), std::string::npos);
    EXPECT_NE(report.find("\nMAX: "), std::string::npos);
    EXPECT_TRUE(report.ends_with("(MB)")) << report;
    EXPECT_GT(UIDeviceSPXAdditions::availableMemory(), 0.0);
    EXPECT_EQ(UIDeviceSPXAdditions::getSysInfo(5), DeviceProfile::current().physicalMemory);
    // A selector that is not known gives 0 instead of an error.
    EXPECT_EQ(UIDeviceSPXAdditions::getSysInfo(99), 0u);
}

TEST(SPXUtilityDeviceTest, HomeIsTheStartModeInJapanThailandAndTaiwan) {
    struct Row {
        // Case does not matter, as "TH" shows. Each row has to hold a value, because the trace
        // label below dereferences it.
        std::optional<std::string> carrier;
        bool home;
    } rows[] = {{"jp", true}, {"TH", true}, {"tw", true}, {"kr", false}, {"us", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(*row.carrier);
        DeviceProfile profile;
        profile.carrierCountry = row.carrier;
        DeviceProfile::overrideForTesting(profile);
        // The settings are reset along with the profile, so that no answer from the previous
        // country carries over.
        SPXSettings::resetForTesting();
        EXPECT_EQ(SPXUtility::isDefaultStartModeHome(), row.home);
    }
}
