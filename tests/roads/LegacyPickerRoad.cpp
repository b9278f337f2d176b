// The older photo picker below iOS 8 (profile "7.1") as a person uses it: home's album button
// opens the album list with the camera roll's thumbnails under their day heading; a thumbnail
// opens the viewer, its select button hands the photo over, and the router takes it on to the
// editor's crop step as it does from the iOS 8 gallery, showing it upright (the library photo is
// stored turned, EXIF orientation 6). On the way, the viewer's info button slides up the photo's
// information panel, whose date row shows the photo's EXIF shooting date; turning the phone on its
// side leaves the viewer upright (the pickers the app opens are portrait only). A photo cut short
// says on its viewer page that it cannot be opened.
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/graphics/ImageMetadata.h"

using snapora::roads::Picture;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;

namespace {

constexpr double kSamePhoto = 40;  // see EditorRoad: a resampled picture of the photo
constexpr steps::Place kLegacyFirstThumbnail{40, 140};  // below the day heading
constexpr steps::Place kLegacyViewerSelectButton{260, 543};
// The photo on the crop step: 288 points wide under the close button, inside the crop frame.
constexpr snapora::roads::Region kCropStepPhoto{16, 108, 288, 192};
constexpr steps::Place kLegacyViewerInfoButton{26, 543};
constexpr steps::Place kLegacyInfoCloseButton{30, 22};
// The information panel's value labels (right-aligned): the date row (third row) and the
// location box below the album row, which reads "Not available" for a photo without a place.
constexpr snapora::roads::Region kInfoDateValue{97, 143, 200, 44};
constexpr snapora::roads::Region kInfoLocationValue{96, 241, 200, 44};

// The leftmost column holding text: pixels far from the region's commonest colour; -1 when none.
int leftmostInk(const Picture& picture) {
    std::map<std::uint32_t, int> counts;
    for (auto pixel : picture.pixels) ++counts[pixel];
    const std::uint32_t background =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    auto channel = [](std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); };
    for (int x = 0; x < picture.width; ++x)
        for (int y = 0; y < picture.height; ++y) {
            const auto pixel = picture.at(x, y);
            int far = 0;
            for (int shift : {0, 8, 16}) far = std::max(far, std::abs(channel(pixel, shift) - channel(background, shift)));
            if (far > 40) return x;  // grey text on a light grey box
        }
    return -1;
}

}  // namespace

TEST(LegacyPickerRoad, AlbumPhotoPickedThroughTheOlderPickerReachesTheEditorsCropUpright) {
    Road::Options options;
    options.environment["SNAPORA_OS_VERSION"] = "7.1";
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    const Picture photo = steps::roadPhoto();
    ASSERT_FALSE(photo.empty());
    ASSERT_TRUE(steps::addLibraryPhoto(road, 6));
    // The photo's shooting date, as a camera writes it.
    ASSERT_FALSE(platform::graphics::ImageMetadata::writeFile(
        road.photoLibrary() / "IMG_0006.JPG",
        platform::foundation::Dictionary{
            {"{Exif}", platform::foundation::Dictionary{{"DateTimeOriginal", "2014:05:03 12:34:56"}}}}));
    ASSERT_TRUE(steps::launchToHome(road));

    const Picture home = road.screen();
    steps::tap(road, steps::kHomeAlbumButton);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, home, 5)) << "the album button opened nothing";
    road.waitForIdle();
    road.step("legacy-thumbnails");
    EXPECT_EQ(road.log().find("KXImagePickerController is not available yet"), std::string::npos);

    steps::tap(road, kLegacyFirstThumbnail);
    road.waitForIdle();
    // The full photo comes in after the push (decoded off the main thread, slowly on a loaded
    // machine): wait for the photo itself in the viewer's middle band.
    EXPECT_TRUE(steps::untilShowsPhoto(road, steps::kViewerLandscapePhoto, photo, kSamePhoto)) << "the viewer shows no photo";
    road.waitForStill(steps::kViewerLandscapePhoto);
    road.step("legacy-viewer");
    const auto viewer = steps::uprightness(road.picture(steps::kViewerLandscapePhoto), photo);
    EXPECT_TRUE(viewer.isUpright(kSamePhoto)) << "the viewer shows the photo turned or mirrored: " << viewer.upright
                                              << " upright, " << viewer.bestOther << " another way";

    // The phone turned on its side and back: the picker stays upright, nothing moves.
    const Picture upright = road.screen();
    road.key(XK_F5);
    road.waitForIdle();
    EXPECT_LT(road.picture(steps::kWholeScreen).difference(upright), 3) << "the portrait-only viewer turned";
    EXPECT_NE(road.log().find("Window: the screen on show stays as it is"), std::string::npos);

    // The information panel: its date row holds text longer than the "Not available" of the
    // location box below (the date "2014/05/03 12:34:56"; both labels are right-aligned).
    const Picture viewerScreen = road.screen();
    steps::tap(road, kLegacyViewerInfoButton);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, viewerScreen, 5)) << "the info button opened nothing";
    road.waitForIdle();
    road.step("legacy-info");
    const int dateInk = leftmostInk(road.picture(kInfoDateValue));
    const int notAvailableInk = leftmostInk(road.picture(kInfoLocationValue));
    EXPECT_GE(notAvailableInk, 0) << "the location box shows no text";
    EXPECT_GE(dateInk, 0) << "the date row shows no text";
    EXPECT_LT(dateInk, notAvailableInk - 20) << "the date row reads no longer than \"Not available\"";
    steps::tap(road, kLegacyInfoCloseButton);
    road.waitForIdle();
    // The panel slides down over the whole screen: wait until all of it stands still.
    road.waitForStill(steps::kWholeScreen);
    EXPECT_LT(road.picture(steps::kWholeScreen).difference(viewerScreen), 3) << "closing the panel did not bring the viewer back";

    steps::tap(road, kLegacyViewerSelectButton);
    road.waitForIdle();
    steps::untilShowsPhoto(road, kCropStepPhoto, photo, kSamePhoto);
    road.step("crop");
    const auto editor = steps::uprightness(road.picture(kCropStepPhoto), photo);
    EXPECT_TRUE(editor.isUpright(kSamePhoto)) << "the crop step shows the photo turned or mirrored: " << editor.upright
                                              << " upright, " << editor.bestOther << " another way";
    steps::expectNoUnavailableBuiltScreens(road);
}

namespace {

// The viewer's bars: the top bar (back, counter) and the bottom bar (info, select).
constexpr snapora::roads::Region kLegacyViewerTopBar{0, 0, 320, 44};
constexpr snapora::roads::Region kLegacyViewerBottomBar{0, 518, 320, 50};
constexpr steps::Place kLegacyViewerTopBarMiddle{160, 22};  // the position text

// Opens the older picker (profile 7.1) from home on the camera roll of the road's library.
bool openLegacyPicker(Road& road) {
    if (!steps::launchToHome(road)) return false;
    const Picture home = road.screen();
    steps::tap(road, steps::kHomeAlbumButton);
    if (!road.waitForChange(steps::kWholeScreen, home, 5)) return false;
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    return true;
}

}  // namespace

// In the viewer a single tap fades the bars out so that the photo stands alone, and the next
// single tap brings them back as they were.
TEST(LegacyPickerRoad, ASingleTapInTheViewerHidesAndShowsItsBars) {
    Road::Options options;
    options.environment["SNAPORA_OS_VERSION"] = "7.1";
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    const Picture photo = steps::roadPhoto();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(openLegacyPicker(road)) << "the album button opened nothing";
    steps::tap(road, kLegacyFirstThumbnail);
    road.waitForIdle();
    ASSERT_TRUE(steps::untilShowsPhoto(road, steps::kViewerLandscapePhoto, photo, kSamePhoto)) << "the viewer shows no photo";
    road.waitForStill(steps::kWholeScreen);
    road.step("viewer-bars");
    const Picture top = road.picture(kLegacyViewerTopBar);
    const Picture bottom = road.picture(kLegacyViewerBottomBar);

    steps::tap(road, steps::kScreenCentre);
    EXPECT_TRUE(road.waitForChange(kLegacyViewerBottomBar, bottom, 3)) << "a single tap left the bottom bar";
    EXPECT_TRUE(steps::untilDiffers(road, kLegacyViewerTopBar, top, 1)) << "a single tap left the top bar";
    road.waitForStill(steps::kWholeScreen);
    road.step("viewer-bars-hidden");
    EXPECT_TRUE(steps::untilShowsPhoto(road, steps::kViewerLandscapePhoto, photo, kSamePhoto)) << "the photo went with the bars";

    // The bars fade back in: judged once they stand as they were, however long a busy app takes.
    steps::tap(road, steps::kScreenCentre);
    EXPECT_TRUE(steps::untilWithin(road, kLegacyViewerBottomBar, bottom, 2)) << "the second tap did not bring the bars back";
    road.waitForStill(steps::kWholeScreen);
    road.step("viewer-bars-back");
    EXPECT_LT(road.picture(kLegacyViewerBottomBar).difference(bottom), 2) << "the bottom bar came back otherwise";
    EXPECT_LT(road.picture(kLegacyViewerTopBar).difference(top), 2) << "the top bar came back otherwise";

    // A tap on the top bar beside its buttons (on the position text) reaches the photo: the bars hide.
    steps::tap(road, kLegacyViewerTopBarMiddle);
    EXPECT_TRUE(road.waitForChange(kLegacyViewerBottomBar, bottom, 3)) << "a tap on the top bar left the bars";
    EXPECT_TRUE(steps::untilDiffers(road, kLegacyViewerTopBar, top, 1)) << "a tap on the top bar left the top bar";
    road.waitForStill(steps::kWholeScreen);
    road.step("viewer-bars-hidden-from-the-top-bar");
    steps::expectNoUnavailableBuiltScreens(road);
}

namespace {

// The bar's middle between "Albums" and "Cancel", where the album title and its sort arrow stand.
constexpr snapora::roads::Region kLegacyTitleRoom{72, 0, 182, 44};

// Columns [first, last] of the title room holding ink (dark text on the light bar), with the
// rows that ink takes; runs closer than `join` columns are one group.
struct InkGroup {
    int first = 0, last = 0, top = 0, bottom = 0;
};
std::vector<InkGroup> inkGroups(const Picture& picture, int join) {
    std::vector<InkGroup> groups;
    for (int x = 0; x < picture.width; ++x) {
        int top = -1, bottom = -1;
        for (int y = 0; y < picture.height; ++y) {
            const auto pixel = picture.at(x, y);
            const int light = std::min({pixel & 0xFF, (pixel >> 8) & 0xFF, (pixel >> 16) & 0xFF});
            if (light < 170) {
                if (top < 0) top = y;
                bottom = y;
            }
        }
        if (top < 0) continue;
        if (!groups.empty() && x - groups.back().last <= join) {
            auto& group = groups.back();
            group.last = x;
            group.top = std::min(group.top, top);
            group.bottom = std::max(group.bottom, bottom);
        } else {
            groups.push_back({x, x, top, bottom});
        }
    }
    return groups;
}

}  // namespace

// On a 320-point phone the camera roll's title fits whole between the bar's two buttons, with the
// sort arrow just right of it (not a cut "Cam…Roll" with the arrow on its left).
TEST(LegacyPickerRoad, TheAlbumTitleReadsWholeWithTheSortArrowRightOfIt) {
    Road::Options options;
    options.environment["SNAPORA_OS_VERSION"] = "7.1";
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(openLegacyPicker(road)) << "the album button opened nothing";
    road.step("legacy-title");

    // The arrow is the last group, 3 points clear of the title: a chevron, much shorter than the
    // title's letters. The groups before it span the whole title's width, whatever its size.
    const auto groups = inkGroups(road.picture(kLegacyTitleRoom), 2);
    ASSERT_GE(groups.size(), 2u) << "no title and arrow in the bar's middle";
    const auto& arrow = groups.back();
    const InkGroup title{groups.front().first, groups[groups.size() - 2].last, 0, 0};
    int letters = 0;
    for (std::size_t i = 0; i + 1 < groups.size(); ++i) letters = std::max(letters, groups[i].bottom - groups[i].top + 1);
    EXPECT_LT(arrow.bottom - arrow.top + 1, letters / 2) << "the last thing in the title is not the sort arrow";
    EXPECT_LE(arrow.last - arrow.first + 1, 16) << "the last thing in the title is not the sort arrow";

    // The whole title is about 7.9 times as wide as its tallest letters are high ("C", "R", "l"),
    // whatever size it is fitted to; cut to "Cam…Roll" it is about 6.5 times.
    const double width = title.last - title.first + 1;
    EXPECT_GT(width / letters, 7.2) << "the title is cut: " << width << " points wide, letters " << letters << " high";
    steps::expectNoUnavailableBuiltScreens(road);
}

// The older picker's viewer on a photo whose file is cut short says that it cannot be opened, in
// words across the page, as the newer viewer does, where it turned a spinner for ever.
TEST(LegacyPickerRoad, TheViewerSaysAPhotoThatCannotBeDecodedCannotBeOpened) {
    Road::Options options;
    options.environment["SNAPORA_OS_VERSION"] = "7.1";
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    const auto file = road.photoLibrary() / "IMG_0001.JPG";
    std::error_code error;
    std::filesystem::resize_file(file, 2048, error);
    ASSERT_FALSE(error) << error.message();
    ASSERT_TRUE(steps::launchToHome(road));
    steps::tap(road, steps::kHomeAlbumButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    steps::tap(road, kLegacyFirstThumbnail);
    road.waitForIdle();
    // Light words on the black error page, reaching well to the left and right of the middle
    // (where a spinner would turn, on the grey of a page still loading).
    const auto words = [](const Picture& seen) {
        int light = 0, dark = 0;
        for (std::uint32_t p : seen.pixels) {
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            light += r > 200 && g > 200 && b > 200;
            dark += r < 40 && g < 40 && b < 40;
        }
        return light > 20 && dark * 2 > static_cast<int>(seen.pixels.size());
    };
    const snapora::roads::Region leftOfMiddle{40, 150, 80, 270}, rightOfMiddle{200, 150, 80, 270};
    EXPECT_TRUE(road.waitForPicture(leftOfMiddle, words) && road.waitForPicture(rightOfMiddle, words))
        << "the viewer page of the cut photo says nothing";
    road.step("legacy-viewer-cut");
    EXPECT_TRUE(road.isRunning());
    EXPECT_TRUE(road.quit());
}

