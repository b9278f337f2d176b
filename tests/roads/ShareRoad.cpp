// The share road as a person takes it: from the camera's recent-photo button a library photo
// opened in the editor, given a look and saved with Next, the share page (on by default) showing
// the saved photo beside its source, Others handing the JPEG to a desktop application (the fixture viewer, which receives it
// byte for byte and exiftool reads), and the return button leading back to the camera.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"
#include "support/TestSupport.h"

using snapora::roads::Picture;
using snapora::roads::Region;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;
namespace fs = std::filesystem;

namespace {

// The share page below its bar: the before and after thumbnails (139 points), the return button,
// and Others in the grid's second row, right column (three targets before it).
constexpr Region kShareBeforeThumbnail{14, 78, 139, 139};
constexpr Region kShareAfterThumbnail{167, 78, 139, 139};
constexpr steps::Place kShareReturnButton{160, 269};
constexpr steps::Place kShareOthersButton{235, 464};
// The open-in menu: the viewer's button in the group above Cancel.
constexpr steps::Place kOpenInFirstApplication{160, 486};
constexpr double kSaveLimit = 20;
constexpr double kHandOverLimit = 10;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(ShareRoad, ASavedPhotoGoesToADesktopApplicationAndTheReturnLeadsToTheCamera) {
    const fs::path inbox = snapora::testing::makeTempDir("share-inbox");
    Road::Options options;
    options.environment["XDG_DATA_DIRS"] = snapora::testing::fixturePath("share/xdg").string() + ":/usr/share";
    options.environment["XDG_DATA_HOME"] = "/nonexistent/snapora-road-xdg-data";
    options.environment["XDG_CONFIG_HOME"] = "/nonexistent/snapora-road-xdg-config";
    options.environment["SNAPORA_SHARE_RECORDER"] = snapora::testing::fixturePath("share/record-received.sh").string();
    options.environment["SNAPORA_SHARE_RECEIVED"] = inbox.string();
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    const Picture photo = steps::roadPhoto();
    ASSERT_FALSE(photo.empty());
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::firstLaunchToCamera(road));

    // The camera's recent-photo button opens the gallery on the newest photo's viewer; Design:
    // the editor.
    steps::tap(road, steps::kCameraRecentPhoto);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("viewer");
    steps::tap(road, steps::kViewerDesignButton);
    road.waitForIdle();
    road.step("editor");
    // A look, so the photo is edited.
    steps::tap(road, steps::kEditorLooksSegment);
    road.waitForIdle();
    const Picture plain = road.picture(steps::kEditorLandscapePhoto);
    steps::tap(road, steps::kEditorSecondLook);
    EXPECT_TRUE(road.waitForChange(steps::kEditorLandscapePhoto, plain, 0.5)) << "the look changed nothing";
    const auto before = road.libraryPhotos();
    steps::tap(road, steps::kEditorNextButton);
    const auto start = std::chrono::steady_clock::now();
    while (road.libraryPhotos().size() == before.size() &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < kSaveLimit)
        road.waitForIdle(1);
    ASSERT_EQ(road.libraryPhotos().size(), before.size() + 1) << "Next saved no photo";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("share-page");
    for (const Region& thumbnail : {kShareBeforeThumbnail, kShareAfterThumbnail}) {
        // The thumbnail fits the 3:2 photo into its square: the middle band holds the picture.
        const Region band{thumbnail.x, thumbnail.y + 24, thumbnail.width, thumbnail.height - 48};
        const auto shown = steps::uprightness(road.picture(band), photo);
        EXPECT_TRUE(shown.isUpright(45)) << "a thumbnail is not the photo: " << shown.upright << " upright, " << shown.bestOther
                                         << " another way";
    }

    // Others: the open-in menu lists the desktop application; choosing it hands the JPEG over.
    steps::tap(road, kShareOthersButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("open-in");
    steps::tap(road, kOpenInFirstApplication);
    road.waitForIdle();
    const fs::path handed = road.home() / "Library" / "Caches" / "snapora_shareimage.jpg";
    const fs::path received = inbox / "snapora_shareimage.jpg";
    const auto handStart = std::chrono::steady_clock::now();
    while (!fs::exists(inbox / "received.log") &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - handStart).count() < kHandOverLimit)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(received)) << "the desktop application received nothing";
    ASSERT_TRUE(fs::exists(handed));
    EXPECT_EQ(readFile(received), readFile(handed)) << "the application did not get the JPEG byte for byte";
    const auto exif = snapora::testing::runCommand("exiftool -s3 -FileType '" + received.string() + "'");
    EXPECT_EQ(exif.status, 0);
    EXPECT_EQ(exif.output.substr(0, 4), "JPEG") << exif.output;
    const auto pixels = Picture::loadImageFile(received);
    ASSERT_TRUE(pixels);
    EXPECT_TRUE(steps::uprightness(*pixels, photo).isUpright(40)) << "the handed-over file is not the photo";
    road.step("handed-over");

    // The return button: back to the camera.
    steps::tap(road, kShareReturnButton);
    road.waitForIdle();
    road.waitForStill(steps::kCameraBottomBar);
    road.step("returned");
    EXPECT_TRUE(steps::cameraShows(road)) << "the return button did not lead to the camera";
    steps::expectNoUnavailableBuiltScreens(road);
}
