/*
 * Exercises the general helpers: screen geometry, rotation and size arithmetic, language codes,
 * permissions, storage paths and free disk space. Helpers that depend on the device get a fresh
 * profile and a reset before they are asked, while pure arithmetic is checked against literal
 * values. Permission answers arrive later, so those tests wait for a notification or watch a
 * second thread. Path and disk tests work under the current sandbox, which the last test moves to
 * a place that cannot exist.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

#include "foundation/SPXUtility.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Sandbox.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using platform::foundation::DeviceProfile;
using platform::foundation::Sandbox;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
namespace fs = std::filesystem;
using snapora::testing::readFile;
using snapora::testing::writeFile;

namespace {

// Starts from a default profile on each call, so whatever the change does not touch returns to its
// default instead of keeping the previous row's value. The reset then makes SPXUtility read the
// new profile.
void useProfile(const std::function<void(DeviceProfile&)>& change) {
    DeviceProfile profile;
    change(profile);
    DeviceProfile::overrideForTesting(profile);
    SPXUtility::resetForTesting();
}

fs::path caches() { return Sandbox::current().caches(); }

}  // namespace

TEST(SPXUtilityToolboxTest, ScreenGeometryComesFromTheProfile) {
    useProfile([](DeviceProfile& p) {
        p.screenWidth = 375;
        p.screenHeight = 667;
        p.screenScale = 2;
    });
    EXPECT_EQ(SPXUtility::screenBoundsFixedToPortraitOrientation(), Rect(0, 0, 375, 667));
    EXPECT_EQ(SPXUtility::screenWidth(), 375);
    EXPECT_EQ(SPXUtility::screenHeight(), 667);
    // Points times scale: 375 x 2 = 750 and 667 x 2 = 1334.
    EXPECT_EQ(SPXUtility::screenSizeInPixel(), (Size{750, 1334}));
    EXPECT_TRUE(SPXUtility::isHighResolutionScreen());
    useProfile([](DeviceProfile& p) { p.screenScale = 1; });
    EXPECT_FALSE(SPXUtility::isHighResolutionScreen());
}

TEST(SPXUtilityToolboxTest, StatusBarHeightDependsOnTheBarAndTheSystem) {
    struct Row {
        const char* version;
        float bar;
        // The rows fit 40 minus the bar from iOS 7 on and 20 minus the bar before it. A bar of 40
        // thus gives 0 on 8.4 and -20 on 6.1, so callers must be ready for a negative height.
        float expected;
    } rows[] = {
        {"8.4", 20, 20}, {"8.4", 40, 0}, {"8.4", 0, 40}, {"7.1", 20, 20}, {"6.1", 20, 0}, {"6.1", 40, -20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.version) + " bar " + std::to_string(row.bar));
        useProfile([&](DeviceProfile& p) {
            p.systemVersion = row.version;
            p.statusBarHeight = row.bar;
        });
        EXPECT_EQ(SPXUtility::statusBarHeight(), row.expected);
    }
}

TEST(SPXUtilityToolboxTest, RotationsMapToMasksAnglesAndPoints) {
    // The arrays below run in parallel with this one. 0 and 5 lie outside the valid range 1 to 4
    // and are treated like 1.
    const long rotations[] = {0, 1, 2, 3, 4, 5};
    // Each mask is 1 shifted left by the rotation: 3 gives 8 and 4 gives 16.
    const unsigned long masks[] = {2, 2, 4, 8, 16, 2};
    // EXPECT_EQ allows no tolerance, so the constants are rounded to float before the comparison.
    const float angles[] = {0, 0, float(M_PI), float(M_PI_2), float(-M_PI_2), 0};
    const long orientations[] = {1, 1, 2, 3, 4, 1};
    // Rotation 2 turns (x, y) into (x, -y), 3 into (y, -x) and 4 into (-y, x). The unequal,
    // non-zero 3 and 5 make a swapped side or a wrong sign visible.
    const Point turned[] = {{3, 5}, {3, 5}, {3, -5}, {5, -3}, {-5, 3}, {3, 5}};
    for (std::size_t i = 0; i < std::size(rotations); ++i) {
        SCOPED_TRACE(rotations[i]);
        EXPECT_EQ(SPXUtility::traslateOrientationMaskFromDeviceRotation(rotations[i]), masks[i]);
        EXPECT_EQ(SPXUtility::invertAngleFromDeviceRotation(rotations[i]), angles[i]);
        EXPECT_EQ(SPXUtility::traslateOrientationFromDeviceRotation(rotations[i]), orientations[i]);
        EXPECT_EQ(SPXUtility::transformPoint_forInterfaceOrientation({3, 5}, rotations[i]), turned[i]);
    }
}

TEST(SPXUtilityToolboxTest, SizeRulesAndAlmostSameRects) {
    // The longer side is brought to the limit and the other follows: 2560 / 4000 = 0.64, and 3000
    // x 0.64 = 1920. A size already within the limit is not enlarged. In the last case 1001 / 3 =
    // 333.67 becomes 333.
    EXPECT_EQ(SPXUtility::getSize_withMaxLength({4000, 3000}, 2560), (Size{2560, 1920}));
    EXPECT_EQ(SPXUtility::getSize_withMaxLength({3000, 4000}, 2560), (Size{1920, 2560}));
    EXPECT_EQ(SPXUtility::getSize_withMaxLength({1000, 500}, 2560), (Size{1000, 500}));
    EXPECT_EQ(SPXUtility::getSize_withMaxLength({3000, 1001}, 1000), (Size{1000, 333})) << "sides are truncated";

    EXPECT_TRUE(SPXUtility::isImageSizeRatioOverLimit({2000, 1000}));
    EXPECT_FALSE(SPXUtility::isImageSizeRatioOverLimit({1000, 1000}));
    // Tall images have a limit too: 500 / 1000 = 0.5 is below 9 / 16 = 0.5625.
    EXPECT_TRUE(SPXUtility::isImageSizeRatioOverLimit({500, 1000}));
    EXPECT_FALSE(SPXUtility::isImageSizeRatioOverLimit({1920, 1080})) << "exactly 16:9 is within";
    EXPECT_FALSE(SPXUtility::isImageSizeRatioOverLimit({1080, 1920})) << "exactly 9:16 is within";

    const Rect base(10, 20, 100, 50);
    // All four values are off by exactly 0.5, in both directions, and still count as the same. A
    // difference of 0.75 in just one of them is too much.
    EXPECT_TRUE(SPXUtility::isAlmostSameRect_withRect(base, Rect(10.5f, 19.5f, 100.5f, 49.5f)));
    EXPECT_FALSE(SPXUtility::isAlmostSameRect_withRect(base, Rect(10, 20, 100, 50.75f)));
    EXPECT_FALSE(SPXUtility::isAlmostSameRect_withRect(base, Rect(9.25f, 20, 100, 50)));
}

TEST(SPXUtilityToolboxTest, LanguageKeysHaveTheirCodes) {
    // The position in this list is the language key, so inserting or moving a code would give the
    // later keys another language.
    const char* codes[] = {"ja", "ko", "en", "zh-Hans", "zh-Hant", "th", "fr", "es", "pt-PT",
                           "pt", "id", "ru", "de", "hi", "it", "ms", "vi"};
    for (long key = 0; key < 17; ++key) EXPECT_EQ(SPXUtility::languageCodeWithLanguageKey(key), codes[key]);
    // Keys on either side of 0 to 16 fall back to English instead of giving an empty code.
    EXPECT_EQ(SPXUtility::languageCodeWithLanguageKey(17), "en");
    EXPECT_EQ(SPXUtility::languageCodeWithLanguageKey(-1), "en");
}

TEST(SPXUtilityToolboxTest, CameraStatusDependsOnSystemCameraAndPermission) {
    struct Row {
        const char* version;
        bool camera;
        int permission;
        // A missing camera gives 2 whatever the permission says. With a camera, iOS 8 passes the
        // permission on, while 7.1 gives 3 even for permission 0.
        long expected;
    } rows[] = {
        {"8.4", true, 1, 1}, {"8.4", true, 3, 3}, {"8.4", false, 3, 2}, {"7.1", true, 0, 3}, {"7.1", false, 3, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.version) + (row.camera ? " camera " : " none ") + std::to_string(row.permission));
        useProfile([&](DeviceProfile& p) {
            p.systemVersion = row.version;
            // The default profile comes with a camera, so rows without one have to clear the list.
            if (!row.camera) p.cameras.clear();
            p.cameraAuthorizationStatus = row.permission;
        });
        EXPECT_EQ(SPXUtility::cameraAuthStatus(), row.expected);
        EXPECT_EQ(SPXUtility::isAvaiableCamera(), row.expected == 3);
    }
}

TEST(SPXUtilityToolboxTest, AskingForTheCameraPostsTheAnswer) {
    useProfile([](DeviceProfile& p) {
        // 0 means not decided yet, which is the state in which a request is really made.
        p.cameraAuthorizationStatus = 0;
        p.cameraAccessAnswer = true;
    });
    // Atomic because the notification may be posted from a thread other than the one waiting here.
    std::atomic<int> posts{0};
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    // The observer has to be in place before the request, or the answer could be posted unseen.
    auto token = center.addObserver("kAVAuthorizationDeterminedVideoCheckNotification", nullptr,
                                    [&](const platform::foundation::Notification&) { ++posts; });

    EXPECT_EQ(SPXUtility::cameraAuthStatusWithRequest(), 0) << "the answer comes later";
    snapora::testing::sleepUntil([&] { return posts > 0; });
    EXPECT_EQ(posts.load(), 1);
    EXPECT_EQ(SPXUtility::cameraAuthStatus(), 3);

    EXPECT_EQ(SPXUtility::cameraAuthStatusWithRequest(), 3);
    // A post that should not happen cannot be waited for, so a short pause gives a wrong one time
    // to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(posts.load(), 1) << "a decided status asks nothing";
    // Lets go of the observer while the counter it refers to still exists.
    token.reset();
}

TEST(SPXUtilityToolboxTest, PhotoAccessWaitsOffTheMainThreadOnly) {
    useProfile([](DeviceProfile& p) { p.photoLibraryAuthorizationStatus = 2; });
    EXPECT_FALSE(SPXUtility::isAvailableAccessPhotoAlbum());
    useProfile([](DeviceProfile& p) { p.photoLibraryAuthorizationStatus = 3; });
    EXPECT_TRUE(SPXUtility::isAvailableAccessPhotoAlbum());

    // Status 0 is the only one of the three tried here that needs an answer from the user; 2 and 3
    // are decided and answer at once.
    useProfile([](DeviceProfile& p) { p.photoLibraryAuthorizationStatus = 0; });
    ASSERT_TRUE(platform::dispatch::isMainThread());
    EXPECT_FALSE(SPXUtility::isAvailableAccessPhotoAlbum()) << "the main thread does not wait";

    // The async policy forces a separate thread; a deferred call would run on the main thread
    // inside get() and would not wait for the permission.
    auto answer = std::async(std::launch::async, [] { return SPXUtility::isAvailableAccessPhotoAlbum(); });
    // Still running after 200 ms shows that the call is blocked and did not simply return false.
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << "still undecided";
    // Gives the decision from the main thread, which releases the waiting call.
    EXPECT_EQ(DeviceProfile::requestPhotoLibraryAccess(), 3);
    ASSERT_EQ(answer.wait_for(snapora::testing::kHangTime), std::future_status::ready);
    EXPECT_TRUE(answer.get());
}

TEST(SPXUtilityToolboxTest, TemporaryFilesLiveInTheCachesFolder) {
    EXPECT_EQ(SPXUtility::sourceImageFullPath(), (caches() / "saveSourceImage/saveSourceImage.dat").string());
    // The index is part of the file name, so the images of one session share a folder without
    // overwriting each other.
    EXPECT_EQ(SPXUtility::beautySourceImageFullPath(3), (caches() / "beautyTemp/beautyTempImage3.dat").string());
    const fs::path documents = Sandbox::current().documents();
    EXPECT_EQ(SPXUtility::homeBackgroundImageFullPath(), (documents / "HomeBackground/Tumbo.dat").string());
    EXPECT_EQ(SPXUtility::homeBackgroundFilteredImageFullPath(), (documents / "HomeBackgroundFiltered/Tumbo.dat").string());
    EXPECT_EQ(SPXUtility::homeBackgroundThumbnailImageFullPath(), (documents / "HomeBackgroundThumbnail/Tumbo.dat").string());

    // Edit source images never share a name, even within one second.
    std::set<std::string> names;
    for (int i = 0; i < 5; ++i) {
        const std::string path = SPXUtility::editSourceImageFullPath();
        EXPECT_EQ(fs::path(path).parent_path(), caches() / "editSourceImage");
        EXPECT_TRUE(fs::path(path).filename().string().starts_with("editSourceImage"));
        EXPECT_EQ(fs::path(path).extension(), ".dat");
        names.insert(path);
    }
    EXPECT_EQ(names.size(), 5u);
}

TEST(SPXUtilityToolboxTest, HomeBackgroundRemovalTakesTheFolder) {
    writeFile(SPXUtility::homeBackgroundImageFullPath(), "jpeg");
    writeFile(SPXUtility::homeBackgroundThumbnailImageFullPath(), "jpeg");
    SPXUtility::removeHomeBackgroundImage();
    SPXUtility::removeHomeBackgroundFilteredImage();  // nothing there: no harm
    // Checks the parent and not the file, because removal must take the folder as well.
    EXPECT_FALSE(fs::exists(fs::path(SPXUtility::homeBackgroundImageFullPath()).parent_path()));
    EXPECT_TRUE(fs::exists(SPXUtility::homeBackgroundThumbnailImageFullPath()));
    SPXUtility::removeHomeBackgroundThumbnailImage();
    EXPECT_FALSE(fs::exists(fs::path(SPXUtility::homeBackgroundThumbnailImageFullPath()).parent_path()));
}

TEST(SPXUtilityToolboxTest, FreeDiskSpaceIsZeroWhenItCannotBeAsked) {
    const std::uint64_t bytes = SPXUtility::getAvailableDiskSpaceByte();
    EXPECT_GT(bytes, 0u);
    EXPECT_GT(SPXUtility::getAvailableDiskSpaceKByte(), 0u);
    // The two figures are asked one after the other and the disk may change in between, so one
    // megabyte of slack is allowed.
    EXPECT_LE(SPXUtility::getAvailableDiskSpaceMByte(), SPXUtility::getAvailableDiskSpaceKByte() / 1024 + 1);

    // A home under a plain file: its documents folder cannot exist.
    const fs::path blocker = snapora::testing::makeTempDir("disk") / "file";
    writeFile(blocker, "x");
    setenv("SNAPORA_HOME", (blocker / "home").c_str(), 1);
    // Comes after setenv so that the sandbox is set up again from the new home.
    Sandbox::resetForTesting();
    // Space cannot be queried for a folder that cannot exist, and that failure is reported as 0,
    // the same as a full disk.
    EXPECT_EQ(SPXUtility::getAvailableDiskSpaceByte(), 0u);
}
