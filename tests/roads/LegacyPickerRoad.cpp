// The older photo picker below iOS 8 (profile "7.1") as a person uses it: home's album button
// opens the album list with the camera roll's thumbnails under their day heading; a thumbnail
// opens the viewer, its select button hands the photo over, and the router takes it on to the
// editor's crop step as it does from the iOS 8 gallery, showing it upright (the library photo is
// stored turned, EXIF orientation 6).
#include <gtest/gtest.h>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"

using snapora::roads::Picture;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;

namespace {

constexpr double kSamePhoto = 40;  // see EditorRoad: a resampled picture of the photo
constexpr steps::Place kLegacyFirstThumbnail{40, 140};  // below the day heading
constexpr steps::Place kLegacyViewerSelectButton{260, 543};
// The photo on the crop step: 288 points wide under the close button, inside the crop frame.
constexpr snapora::roads::Region kCropStepPhoto{16, 108, 288, 192};

}  // namespace

TEST(LegacyPickerRoad, AlbumPhotoPickedThroughTheOlderPickerReachesTheEditorsCropUpright) {
    Road::Options options;
    options.environment["SNAPORA_OS_VERSION"] = "7.1";
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    const Picture photo = steps::roadPhoto();
    ASSERT_FALSE(photo.empty());
    ASSERT_TRUE(steps::addLibraryPhoto(road, 6));
    ASSERT_TRUE(steps::firstLaunchToHome(road));

    const Picture home = road.screen();
    steps::tap(road, steps::kHomeAlbumButton);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, home, 5)) << "the album button opened nothing";
    road.waitForIdle();
    road.step("legacy-thumbnails");
    EXPECT_EQ(road.log().find("KXImagePickerController is not available yet"), std::string::npos);

    steps::tap(road, kLegacyFirstThumbnail);
    road.waitForIdle();
    road.waitForStill(steps::kViewerLandscapePhoto);
    road.step("legacy-viewer");
    const auto viewer = steps::uprightness(road.picture(steps::kViewerLandscapePhoto), photo);
    EXPECT_TRUE(viewer.isUpright(kSamePhoto)) << "the viewer shows the photo turned or mirrored: " << viewer.upright
                                              << " upright, " << viewer.bestOther << " another way";

    steps::tap(road, kLegacyViewerSelectButton);
    road.waitForIdle();
    road.waitForStill(kCropStepPhoto);
    road.step("crop");
    const auto editor = steps::uprightness(road.picture(kCropStepPhoto), photo);
    EXPECT_TRUE(editor.isUpright(kSamePhoto)) << "the crop step shows the photo turned or mirrored: " << editor.upright
                                              << " upright, " << editor.bestOther << " another way";
    steps::expectNoUnavailableBuiltScreens(road);
}
