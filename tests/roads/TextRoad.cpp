// A text stamp as a person makes one: a photo opened in the editor, the text tool, "Hello
// こんにちは 😀" typed on the keyboard, a font picked for it and then another, the stamp placed and
// the photo saved with Next: the saved photo shows the text over the photo, the emoji in colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"

using snapora::roads::Picture;
using snapora::roads::Region;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;
namespace fs = std::filesystem;

namespace {

constexpr const char* kText = "Hello こんにちは 😀";
constexpr double kSaveLimit = 30;  // seconds from Next to the file in the library

// The text tool's menu, its input screen and the font list, in points.
constexpr steps::Place kTextSegmentAfterScroll{243, 541};
constexpr steps::Place kMenuTextButton{40, 460};
constexpr steps::Place kMenuFontButton{160, 460};
constexpr steps::Place kInputNextButton{287, 22};
constexpr steps::Place kColourPanelClose{288, 318};
// Rows of the font list: without a history the eighth row, with one entry the third.
constexpr steps::Place kFontRowCourierBold{160, 440};
constexpr steps::Place kFontRowArialWithHistory{160, 212};

// The photo on the editor's canvas, where the stamp is placed, at its centre.
constexpr Region kStampBand{0, 180, 320, 50};

// Pixels of an emoji's face: a clear yellow.
bool isEmojiYellow(std::uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return r > 200 && g > 160 && b < 90;
}
std::size_t yellowPixels(const Picture& picture) {
    return std::count_if(picture.pixels.begin(), picture.pixels.end(), isEmojiYellow);
}

// The part of a picture between two fractions of its height.
Picture band(const Picture& picture, double top, double bottom) {
    Picture out{picture.width, 0, {}};
    const int y0 = static_cast<int>(picture.height * top), y1 = static_cast<int>(picture.height * bottom);
    out.height = y1 - y0;
    out.pixels.assign(picture.pixels.begin() + static_cast<long>(y0) * picture.width,
                      picture.pixels.begin() + static_cast<long>(y1) * picture.width);
    return out;
}

void tapAndSettle(Road& road, steps::Place place) {
    steps::tap(road, place);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
}

}  // namespace

TEST(TextRoad, TextInThreeScriptsTypedPlacedAndSaved) {
    Road::Options options;
    options.typedCharacters = kText;
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::firstLaunchToHome(road));
    tapAndSettle(road, steps::kHomeAlbumButton);
    tapAndSettle(road, steps::kGalleryFirstThumbnail);
    tapAndSettle(road, steps::kViewerDesignButton);
    tapAndSettle(road, steps::kEditorLooksSegment);
    road.drag(250, steps::kEditorNextButton.y, 30, steps::kEditorNextButton.y);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    tapAndSettle(road, kTextSegmentAfterScroll);
    road.step("text-tool");
    const Picture plain = road.picture(kStampBand);

    // Typed: the input screen shows the line with the emoji in colour.
    tapAndSettle(road, kMenuTextButton);
    ASSERT_TRUE(road.type(kText));
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("typed");
    const Region inputLine{0, 50, 320, 40};
    EXPECT_GT(yellowPixels(road.picture(inputLine)), 20u) << "the typed emoji does not show in colour";

    // Next: the font list; a font places the stamp over the photo.
    tapAndSettle(road, kInputNextButton);
    road.step("fonts");
    tapAndSettle(road, kFontRowCourierBold);
    road.step("placed");
    EXPECT_GT(road.picture(kStampBand).difference(plain), 3) << "no text over the photo";
    EXPECT_GT(yellowPixels(road.picture(kStampBand)), yellowPixels(plain) + 20) << "the stamp's emoji is not in colour";

    // Another font from the menu: the stamp changes.
    tapAndSettle(road, kColourPanelClose);
    const Picture courier = road.picture(kStampBand);
    tapAndSettle(road, kMenuFontButton);
    road.step("fonts-again");
    tapAndSettle(road, kFontRowArialWithHistory);
    road.step("font-changed");
    EXPECT_GT(road.picture(kStampBand).difference(courier), 1) << "the font change did not change the stamp";

    // Next saves the photo; back from the share page the canvas shows the stamp unselected.
    const auto before = road.libraryPhotos();
    steps::tap(road, steps::kEditorNextButton);
    fs::path saved;
    const auto start = std::chrono::steady_clock::now();
    while (saved.empty() && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < kSaveLimit) {
        road.waitForIdle(1);
        for (const auto& file : road.libraryPhotos())
            if (std::find(before.begin(), before.end(), file) == before.end()) saved = file;
    }
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("share-page");
    ASSERT_FALSE(saved.empty()) << "Next saved no photo into the library";
    // The share page follows the save; its back button returns to the editor.
    steps::tap(road, steps::kShareBackButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("saved");
    const Picture onCanvas = road.picture(kStampBand);
    const auto file = Picture::loadImageFile(saved);
    ASSERT_TRUE(file) << saved << " cannot be read";
    const auto original = Picture::loadImageFile(before.front());
    ASSERT_TRUE(original);

    // The canvas shows the photo at 320 points across, from y 97 to 310: the stamp band is the
    // same fraction of the saved photo's height. The saved photo differs from the original there
    // (the text) and looks like the canvas did (text and emoji where they were).
    const double top = (kStampBand.y - 97) / 213.0, bottom = (kStampBand.y + kStampBand.height - 97) / 213.0;
    const Picture savedBand = band(*file, top, bottom).scaled(kStampBand.width, kStampBand.height);
    const Picture originalBand = band(*original, top, bottom).scaled(kStampBand.width, kStampBand.height);
    EXPECT_GT(savedBand.difference(originalBand), 3) << "the saved photo has no text where the stamp stood";
    EXPECT_LT(savedBand.difference(onCanvas), 25) << "the saved photo's text is not where the canvas showed it";
    EXPECT_GT(yellowPixels(savedBand), yellowPixels(originalBand) + 20) << "the saved photo's emoji is not in colour";
    steps::expectNoUnavailableBuiltScreens(road);
}
