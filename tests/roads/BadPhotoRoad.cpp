// Odd files in the photos folder: a text file named as a photo is not listed; a photo cut short
// is listed and says, in its grid cell, on its viewer page and at Design!, that it cannot be
// opened; the app keeps running and the readable photo beside them is left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"

using snapora::roads::Picture;
using snapora::roads::Region;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;

// Named, with the road inside: the roads are compiled as one unit, where other roads keep
// helpers of these names.
namespace badphoto {

std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// How many pixels of the picture have every channel below (dark) or above (light) a level.
int countPixels(const Picture& picture, bool dark, int level) {
    int n = 0;
    for (std::uint32_t p : picture.pixels) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        n += dark ? (r < level && g < level && b < level) : (r > level && g > level && b > level);
    }
    return n;
}

double brightness(const Picture& picture) {
    const auto mean = picture.meanColour();
    return (mean[0] + mean[1] + mean[2]) / 3;
}

// The grid's cells of the first row, around their centres (four 80-point columns).
constexpr Region kSecondCell{95, 100, 50, 44};
constexpr Region kThirdCell{175, 100, 50, 44};
constexpr Region kFourthCell{255, 100, 50, 44};
// The middle of the viewer's page, where its error text stands, and where an alert box comes.
constexpr Region kPageMiddle{20, 200, 280, 170};
constexpr Region kAlertMiddle{60, 260, 200, 50};


TEST(BadPhotoRoad, OddFilesAreNotListedOrSayTheyCannotBeOpened) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    const auto good = road.photoLibrary() / "IMG_0001.JPG";
    const std::string goodBytes = bytesOf(good);
    ASSERT_GT(goodBytes.size(), 4096u);
    // The same photo cut after its first 2 KB, and a text file named as a photo.
    const auto broken = road.photoLibrary() / "IMG_0002.JPG";
    {
        std::ofstream out(broken, std::ios::binary);
        out.write(goodBytes.data(), 2048);
    }
    {
        std::ofstream out(road.photoLibrary() / "IMG_0003.JPG", std::ios::binary);
        out << "not a photo at all\n";
    }

    ASSERT_TRUE(steps::launchToHome(road));
    steps::tap(road, steps::kHomeAlbumButton);
    road.waitForIdle();
    EXPECT_TRUE(road.waitForStill(steps::kWholeScreen, Road::kHangLimit, 1)) << "the gallery never settled";
    road.step("gallery");
    // The readable photo first, the cut one second; no third cell for the text file.
    EXPECT_LT(road.picture(kThirdCell).difference(road.picture(kFourthCell)), 2) << "the text file is listed";
    // The cut photo's cell has words on its grey.
    EXPECT_TRUE(road.waitForPicture(kSecondCell, [](const Picture& seen) { return countPixels(seen, true, 140) > 20; }))
        << "the cut photo's cell says nothing";

    steps::tap(road, steps::kGallerySecondThumbnail);
    road.waitForIdle();
    // Its page is not left black: light words stand on it.
    EXPECT_TRUE(road.waitForPicture(kPageMiddle, [](const Picture& seen) { return countPixels(seen, false, 200) > 40; }))
        << "the viewer page of the cut photo says nothing";
    road.step("viewer");
    ASSERT_TRUE(road.isRunning()) << "the app ended on the unreadable photo";

    // Design! on it: no editor, and an alert says the photo cannot be opened.
    const Picture beforeDesign = road.picture(kAlertMiddle);
    steps::tap(road, steps::kViewerDesignButton);
    road.waitForIdle();
    EXPECT_TRUE(road.waitForPicture(kAlertMiddle, [&](const Picture& seen) {
        return seen.difference(beforeDesign) > 20 && brightness(seen) > 150;
    })) << "Design! on the cut photo showed no alert";
    road.step("design");
    EXPECT_TRUE(road.isRunning());
    EXPECT_EQ(bytesOf(good), goodBytes) << "the readable photo changed";
    EXPECT_TRUE(std::filesystem::exists(broken));
    steps::expectNoUnavailableBuiltScreens(road);
    EXPECT_TRUE(road.quit()) << "the app did not end cleanly on SIGTERM";
}

}  // namespace badphoto
