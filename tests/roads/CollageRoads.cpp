// The collage road as a person takes it: home's Collage button, the plus button and its Album
// row, four library photos ticked in the gallery and Add, the grid filled, Next: the newest
// library photo is the collage, 1920 x 2560 pixels, with each photo's colour at a slot's centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/JpegCodec.h"
#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"
#include "support/TestSupport.h"

using snapora::roads::Picture;
using snapora::roads::Region;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;
namespace fs = std::filesystem;

namespace {

// Home's Collage tile: the third row's right tile.
constexpr steps::Place kHomeCollageButton{220, 397};
// The collage screen's plus button (37 x 36 at 42 points from the right, 7 from the top) and its
// menu hanging below it at the right edge: Camera, Album, New rows 37 points apart.
constexpr steps::Place kCollagePlusButton{296, 25};
constexpr steps::Place kPlusMenuAlbumRow{257, 111};
// The gallery grid's check boxes sit at the top right of each 80-point thumbnail.
constexpr int kGridPitch = 80;
constexpr int kGridTop = 82;
// The attach bar's Add button at the bottom right.
constexpr steps::Place kGalleryAddButton{280, 535};
constexpr double kSaveLimit = Road::kHangLimit;

const std::uint32_t kColours[] = {0xd02828, 0x28b040, 0x2840d0, 0xe0b020};

// A 1200 x 900 photo of one colour with a dark band along its left edge.
bool addColourPhoto(Road& road, int index) {
    const auto context = platform::graphics::BitmapContext::createImageContext({1200, 900}, true, 1);
    context->setFillColor(platform::graphics::Color::rgbHex(kColours[index]));
    context->fillRect({0, 0, 1200, 900});
    context->setFillColor(platform::graphics::Color::rgbHex(0x101010));
    context->fillRect({0, 0, 150, 900});
    const auto jpeg = platform::graphics::JpegCodec::encode(*context->makeImage(), 0.95f);
    if (!jpeg) return false;
    std::error_code error;
    fs::create_directories(road.photoLibrary(), error);
    snapora::testing::writeFile(road.photoLibrary() / ("IMG_010" + std::to_string(index) + ".JPG"),
                                std::string(jpeg->begin(), jpeg->end()));
    return true;
}

int channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xff); }

// The photos picked into the collage are read off the main thread and drawn as they come: waits
// until the stage (above the layout strip) shows the first `count` colours over a good part of it.
bool untilPhotosShow(Road& road, int count) {
    constexpr long kPhotoPixels = 10000;
    return road.waitForPicture({0, 0, 320, 420}, [&](const Picture& seen) {
        long shown = 0;
        for (std::uint32_t p : seen.pixels)
            for (int c = 0; c < count; ++c) {
                bool same = true;
                for (int shift : {16, 8, 0}) same = same && std::abs(channel(p, shift) - channel(kColours[c], shift)) < 14;
                shown += same;
            }
        return shown > kPhotoPixels;
    });
}

// Opens the collage from Home, its album from the plus menu, and ticks the library's first photos.
bool openAlbumAndTickPhotos(Road& road, int count) {
    const Picture home = road.screen();
    steps::tap(road, kHomeCollageButton);
    if (!road.waitForChange(steps::kWholeScreen, home, 5)) return false;
    road.waitForIdle();
    steps::tap(road, kCollagePlusButton);
    road.waitForIdle();
    const Picture menu = road.screen();
    steps::tap(road, kPlusMenuAlbumRow);
    if (!road.waitForChange(steps::kWholeScreen, menu, 5)) return false;
    road.waitForIdle();
    for (int i = 0; i < count; ++i) {
        road.tap(kGridPitch * (i + 1) - 14, kGridTop + 14);
        road.waitForIdle();
    }
    return true;
}

// Picks the photos from a fresh library into the collage and waits for the grid.
bool pickLibraryPhotos(Road& road, int count) {
    if (!openAlbumAndTickPhotos(road, count)) return false;
    const Picture picked = road.screen();
    steps::tap(road, kGalleryAddButton);
    if (!road.waitForChange(steps::kWholeScreen, picked, 5)) return false;
    road.waitForIdle();
    if (!untilPhotosShow(road, count)) return false;
    road.waitForStill(steps::kWholeScreen);
    return true;
}

}  // namespace

// In the collage's photo picker a quick tap that stops the gliding grid ticks nothing and opens
// nothing, whether it lands on a check box or on a photo; a tap on a check box of the grid at
// rest ticks its photo.
TEST(CollageRoads, ATapThatStopsTheGlidingPickerTicksNothing) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addGreyPhotos(road, 80));
    ASSERT_TRUE(steps::launchToHome(road));
    const Picture home = road.screen();
    steps::tap(road, kHomeCollageButton);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, home, 5)) << "Collage opened nothing";
    road.waitForIdle();
    steps::tap(road, kCollagePlusButton);
    road.waitForIdle();
    const Picture menu = road.screen();
    steps::tap(road, kPlusMenuAlbumRow);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, menu, 5)) << "Album opened nothing";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("picker");
    // The attach bar below the grid counts the ticks; the title above it gives way to a viewer.
    constexpr Region kAttachBar{0, 510, 320, 58};
    constexpr Region kTitle{80, 6, 160, 32};
    const Picture bar = road.picture(kAttachBar);
    const Picture title = road.picture(kTitle);

    // Flicks both ways, each stopped at once by a tap in the check boxes' column.
    for (const int toY : {330, -30}) {
        SCOPED_TRACE(toY > 150 ? "towards the top" : "towards the bottom");
        const Picture before = road.picture(steps::kWholeScreen);
        road.drag(160, 150, 160, toY, 6, 0);
        road.tap(kGridPitch - 14, 300);
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen, 30, 1);
        road.step("stopped");
        EXPECT_GT(road.picture(steps::kWholeScreen).difference(before), 1) << "the grid did not move";
        EXPECT_LT(road.picture(kAttachBar).difference(bar), 1) << "the tap that stopped the grid ticked a photo";
        EXPECT_LT(road.picture(kTitle).difference(title), 2) << "the tap that stopped the grid opened a photo";
    }

    // Flicked to the top and left to rest there, the first check box ticks its photo.
    for (int i = 0; i < 3; ++i) {
        road.drag(160, 120, 160, 450, 6, 0);
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen, 30, 1);
    }
    road.tap(kGridPitch - 14, kGridTop + 14);
    road.waitForIdle();
    EXPECT_TRUE(steps::untilDiffers(road, kAttachBar, bar, 1)) << "a tap on a check box of the still grid ticked nothing";
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("ticked");
    EXPECT_LT(road.picture(kTitle).difference(title), 2);
}

TEST(CollageRoads, FourLibraryPhotosOnAGridAreSwappedAndSavedAtFullSize) {
    Road::Options options;
    options.environment["SNAPORA_RANDOM_SEED"] = "7";  // the same random layout on every run
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(addColourPhoto(road, i));
    ASSERT_TRUE(steps::launchToHome(road));

    // Collage: an empty 3:4 grid.
    const Picture home = road.screen();
    steps::tap(road, kHomeCollageButton);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, home, 5)) << "Collage opened nothing";
    road.waitForIdle();
    road.step("collage-start");

    // Plus, Album: the gallery.
    steps::tap(road, kCollagePlusButton);
    road.waitForIdle();
    road.step("plus-menu");
    const Picture menu = road.screen();
    steps::tap(road, kPlusMenuAlbumRow);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, menu, 5)) << "Album opened nothing";
    road.waitForIdle();
    road.step("gallery");

    // Four photos ticked, Add.
    for (int i = 0; i < 4; ++i) {
        road.tap(kGridPitch * (i + 1) - 14, kGridTop + 14);
        road.waitForIdle();
    }
    road.step("picked");
    const Picture picked = road.screen();
    steps::tap(road, kGalleryAddButton);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, picked, 5)) << "Add left nothing";
    road.waitForIdle();
    ASSERT_TRUE(untilPhotosShow(road, 4)) << "the photos did not reach the stage";
    road.waitForStill(steps::kWholeScreen);
    road.step("grid");

    // A quick drag out of one photo lifts it; dropped on another slot the two trade places. The
    // two points lie in different slots of every four-photo layout.
    const Region first{96, 56, 8, 8}, second{246, 346, 8, 8};
    const auto colourOf = [&](const Region& region) { return road.picture(region).meanColour(); };
    const auto firstBefore = colourOf(first), secondBefore = colourOf(second);
    road.drag(100, 60, 250, 350, 5);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("swapped");
    const auto firstAfter = colourOf(first), secondAfter = colourOf(second);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(firstAfter[c], secondBefore[c], 12) << "the dragged photo's slot does not show the other photo";
        EXPECT_NEAR(secondAfter[c], firstBefore[c], 12) << "the drop slot does not show the dragged photo";
    }

    // Next: the collage in the library.
    const auto before = road.libraryPhotos();
    steps::tap(road, steps::kEditorNextButton);
    fs::path saved;
    const auto start = std::chrono::steady_clock::now();
    while (saved.empty() && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < kSaveLimit) {
        road.waitForIdle(1);
        for (const auto& file : road.libraryPhotos())
            if (std::find(before.begin(), before.end(), file) == before.end()) saved = file;
    }
    road.step("saved");
    ASSERT_FALSE(saved.empty()) << "Next saved no collage into the library";
    const auto pixels = Picture::loadImageFile(saved);
    ASSERT_TRUE(pixels) << saved << " cannot be read";
    EXPECT_EQ(pixels->width, 1920);
    EXPECT_EQ(pixels->height, 2560);
    const auto check = snapora::testing::runCommand("exiftool -validate -warning -a '" + saved.string() + "'");
    EXPECT_EQ(check.status, 0) << check.output;

    // Every photo's colour shows somewhere on the collage: on a 4 x 4 grid of sample points the
    // four colours are each found (slot centres lie away from the dark bands).
    int found = 0;
    for (std::uint32_t colour : kColours) {
        bool seen = false;
        for (int gy = 0; gy < 16 && !seen; ++gy)
            for (int gx = 0; gx < 12 && !seen; ++gx) {
                const std::uint32_t p = pixels->at(pixels->width * (2 * gx + 1) / 24, pixels->height * (2 * gy + 1) / 32);
                seen = std::abs(channel(p, 16) - channel(colour, 16)) < 12 &&
                       std::abs(channel(p, 8) - channel(colour, 8)) < 12 && std::abs(channel(p, 0) - channel(colour, 0)) < 12;
            }
        found += seen;
    }
    EXPECT_EQ(found, 4) << "not every photo shows on the saved collage";
    road.expectNoLogLine("SPXCollage.* is not available yet");
}

namespace {

// The layout strip under the stage: its first row is the free layout.
constexpr steps::Place kFreeLayoutRow{30, 455};

// Whether the pixel is within 14 levels of the colour on every channel.
bool near(std::uint32_t pixel, std::uint32_t colour) {
    for (int shift : {16, 8, 0})
        if (std::abs(channel(pixel, shift) - channel(colour, shift)) >= 14) return false;
    return true;
}

// The topmost of the cards (all of one size): the colour with the most visible pixels on the
// stage, and the centre of those pixels.
bool topmostCard(const Picture& picture, int colours, int& x, int& y, int& colour) {
    long best = 0;
    for (int c = 0; c < colours; ++c) {
        long count = 0, sx = 0, sy = 0;
        for (int py = 0; py < 408; py += 2)
            for (int px = 7; px < 313; px += 2)
                if (near(picture.at(px, py), kColours[c])) ++count, sx += px, sy += py;
        if (count > best) best = count, x = static_cast<int>(sx / count), y = static_cast<int>(sy / count), colour = c;
    }
    return best > 0;
}

}  // namespace

TEST(CollageRoads, ThreeLibraryPhotosLaidFreelyACardMovedAndSaved) {
    Road::Options options;
    options.environment["SNAPORA_RANDOM_SEED"] = "7";  // the same drop-in places on every run
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(addColourPhoto(road, i));
    ASSERT_TRUE(steps::launchToHome(road));

    ASSERT_TRUE(pickLibraryPhotos(road, 3)) << "the photos did not reach the collage";
    road.step("grid");

    // The strip scrolled back to its start, where the free layout lies; three cards drop near
    // the stage's centre on a white background.
    road.drag(40, 455, 300, 455, 12);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("strip-start");
    const Picture grid = road.screen();
    steps::tap(road, kFreeLayoutRow);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, grid, 5)) << "the free layout changed nothing";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("free");
    const Picture free = road.screen();
    EXPECT_TRUE(near(free.at(160, 380), 0xffffff)) << "the free collage's background is not white";
    // The topmost card.
    int cardX = -1, cardY = -1, cardColour = -1;
    ASSERT_TRUE(topmostCard(free, 3, cardX, cardY, cardColour)) << "no card on the stage";

    // Moved by a finger to the top left; the card follows.
    road.drag(cardX, cardY, 80, 80, 12);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("moved");
    const Picture moved = road.screen();
    EXPECT_TRUE(near(moved.at(90, 90), kColours[cardColour])) << "the card did not follow the finger";

    // Next: the free collage in the library, 1920 x 2560, the moved card at its place.
    const auto before = road.libraryPhotos();
    steps::tap(road, steps::kEditorNextButton);
    fs::path saved;
    const auto start = std::chrono::steady_clock::now();
    while (saved.empty() && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < kSaveLimit) {
        road.waitForIdle(1);
        for (const auto& file : road.libraryPhotos())
            if (std::find(before.begin(), before.end(), file) == before.end()) saved = file;
    }
    road.step("saved");
    ASSERT_FALSE(saved.empty()) << "Next saved no collage into the library";
    const auto pixels = Picture::loadImageFile(saved);
    ASSERT_TRUE(pixels) << saved << " cannot be read";
    EXPECT_EQ(pixels->width, 1920);
    EXPECT_EQ(pixels->height, 2560);
    // Stage points to saved pixels: the stage is 306 x 408 points at x 7.
    const auto savedAt = [&](int x, int y) { return pixels->at((x - 7) * 1920 / 306, y * 2560 / 408); };
    EXPECT_TRUE(near(savedAt(90, 90), kColours[cardColour])) << "the moved card is not where it was left";
    EXPECT_TRUE(near(savedAt(20, 395), 0xffffff)) << "the background is not white";
    int found = 0;
    for (std::uint32_t colour : {kColours[0], kColours[1], kColours[2]}) {
        bool seen = false;
        for (int y = 0; y < 408 && !seen; y += 4)
            for (int x = 7; x < 313 && !seen; x += 4) seen = near(savedAt(x, y), colour);
        found += seen;
    }
    EXPECT_EQ(found, 3) << "not every card shows on the saved collage";
    const auto check = snapora::testing::runCommand("exiftool -validate -warning -a '" + saved.string() + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    road.expectNoLogLine("SPXCollage.* is not available yet");
}

// The strip's first grid layout: section 1's first row, after the free row (62 points) and the
// section's 28-point header.
constexpr steps::Place kFirstGridLayoutRow{120, 455};

TEST(CollageRoads, AMovedFreeCardIsWhereItWasLeftAfterAGridLayoutAndBack) {
    Road::Options options;
    options.environment["SNAPORA_RANDOM_SEED"] = "7";
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(addColourPhoto(road, i));
    ASSERT_TRUE(steps::launchToHome(road));

    ASSERT_TRUE(pickLibraryPhotos(road, 3)) << "the photos did not reach the collage";
    road.drag(40, 455, 300, 455, 12);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    const Picture grid = road.screen();
    steps::tap(road, kFreeLayoutRow);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, grid, 5)) << "the free layout changed nothing";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    const Picture free = road.screen();
    int cardX = -1, cardY = -1, cardColour = -1;
    ASSERT_TRUE(topmostCard(free, 3, cardX, cardY, cardColour)) << "no card on the stage";
    road.drag(cardX, cardY, 80, 80, 12);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("moved");
    ASSERT_TRUE(near(road.screen().at(90, 90), kColours[cardColour])) << "the card did not follow the finger";

    // A two-photo grid layout: the cards leave for its slots.
    const Picture moved = road.screen();
    steps::tap(road, kFirstGridLayoutRow);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, moved, 5)) << "the grid layout changed nothing";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("grid-layout");
    const Picture gridShown = road.screen();
    for (int x : {80, 240})
        EXPECT_FALSE(near(gridShown.at(x, 200), 0xffffff)) << "no photo fills the slot at x " << x;

    // The free layout again: the moved card slides back to where it was left, still on top.
    const Picture gridAgain = road.screen();
    steps::tap(road, kFreeLayoutRow);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, gridAgain, 5)) << "the free layout changed nothing";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("free-again");
    const Picture back = road.screen();
    EXPECT_TRUE(near(back.at(90, 90), kColours[cardColour])) << "the moved card is not back at its place";
    EXPECT_TRUE(near(back.at(160, 380), 0xffffff)) << "the free collage's background is not white";
    road.expectNoLogLine("SPXCollage.* is not available yet");
}

namespace {

// The collage main menu's customise segment (the second 54-point segment).
constexpr steps::Place kCustomiseSegment{81, 541};
// The grid menu's colour button at the right of the sub-menu.
constexpr steps::Place kGridColourButton{287, 452};
// The colour panel, risen over the bottom 303 points: swatch 12 (0x7820B9) in the second row of
// seven, and the close button at the header's right end.
constexpr steps::Place kPurpleSwatch{243, 484};
constexpr steps::Place kPanelCloseButton{288, 388};
constexpr std::uint32_t kPurple = 0x7820B9;


// Next, then the new library photo's pixels (nullopt when none came within the limit).
std::optional<Picture> saveAndLoad(Road& road) {
    const auto before = road.libraryPhotos();
    steps::tap(road, steps::kEditorNextButton);
    fs::path saved;
    const auto start = std::chrono::steady_clock::now();
    while (saved.empty() && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < kSaveLimit) {
        road.waitForIdle(1);
        for (const auto& file : road.libraryPhotos())
            if (std::find(before.begin(), before.end(), file) == before.end()) saved = file;
    }
    road.step("saved");
    if (saved.empty()) return std::nullopt;
    return Picture::loadImageFile(saved);
}

// How many pixels of a 4-pixel sample grid are within 14 levels of the colour.
int countNear(const Picture& pixels, std::uint32_t colour) {
    int count = 0;
    for (int y = 0; y < pixels.height; y += 4)
        for (int x = 0; x < pixels.width; x += 4) count += near(pixels.at(x, y), colour);
    return count;
}

}  // namespace

TEST(CollageRoads, AGridColourChosenInTheColourPanelShowsBetweenThePhotosOfTheSavedCollage) {
    Road::Options options;
    options.environment["SNAPORA_RANDOM_SEED"] = "7";
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(addColourPhoto(road, i));
    ASSERT_TRUE(steps::launchToHome(road));
    ASSERT_TRUE(pickLibraryPhotos(road, 4)) << "the four photos did not reach the grid";
    road.step("grid");

    // Customise, the colour button: the panel rises with its swatches.
    steps::tap(road, kCustomiseSegment);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("customise");
    const Picture menu = road.screen();
    // The menu (107 points at y 408): each slider row has an icon at both ends (11 x 12 at x 10
    // and 230, 5 points below the row's top at 9, 42 and 75), a line stands at x 254.5 from 23.5
    // to 83.5, and the colour button (x 268.5, 37 wide) has its plate around the palette.
    {
        const std::uint32_t backdrop = menu.at(26, 408 + 50);
        const auto marked = [&](int x0, int y0, int w, int h) {
            int count = 0;
            for (int y = y0; y < y0 + h; ++y)
                for (int x = x0; x < x0 + w; ++x) count += !near(menu.at(x, y), backdrop);
            return count;
        };
        for (int row : {9, 42, 75}) {
            EXPECT_GE(marked(10, 408 + row + 5, 11, 12), 8) << "no left icon on the row at " << row;
            EXPECT_GE(marked(230, 408 + row + 5, 11, 12), 8) << "no right icon on the row at " << row;
            EXPECT_LT(marked(23, 408 + row + 5, 6, 12), 3) << "the gap before the slider is not the backdrop";
        }
        EXPECT_GE(marked(254, 408 + 30, 1, 50), 40) << "no boundary line before the colour button";
        EXPECT_LT(marked(248, 408 + 30, 1, 50), 5) << "the line is wider than its half point";
    }
    steps::tap(road, kGridColourButton);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, menu, 5)) << "the colour button opened nothing";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("colour-panel");

    // Purple, then the close button (now a tick): the panel goes down.
    steps::tap(road, kPurpleSwatch);
    road.waitForIdle();
    road.step("purple");
    // The idle line may come before the recoloured stage is drawn on a busy machine: looked for
    // until it shows.
    EXPECT_TRUE(road.waitForPicture(steps::kWholeScreen, [](const Picture& seen) { return countNear(seen, kPurple) > 0; }))
        << "the stage shows no purple after the swatch";
    steps::tap(road, kPanelCloseButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("panel-closed");

    const auto pixels = saveAndLoad(road);
    ASSERT_TRUE(pixels) << "Next saved no collage into the library";
    EXPECT_EQ(pixels->width, 1920);
    EXPECT_EQ(pixels->height, 2560);
    // The lines between the photos (about 26 pixels wide at the save size) are purple; white,
    // the colour before, is gone from them.
    const int purple = countNear(*pixels, kPurple);
    EXPECT_GT(purple, 2000) << "the chosen colour does not show between the photos";
    EXPECT_LT(countNear(*pixels, 0xffffff), purple / 10) << "the old white background still shows";
    road.expectNoLogLine("SPXCollage.* is not available yet");
}

TEST(CollageRoads, AFreeCardDraggedToTheTrashIsGoneFromTheSavedCollage) {
    Road::Options options;
    options.environment["SNAPORA_RANDOM_SEED"] = "7";
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(addColourPhoto(road, i));
    ASSERT_TRUE(steps::launchToHome(road));
    ASSERT_TRUE(pickLibraryPhotos(road, 3)) << "the three photos did not reach the grid";

    road.drag(40, 455, 300, 455, 12);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    const Picture grid = road.screen();
    steps::tap(road, kFreeLayoutRow);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, grid, 5)) << "the free layout changed nothing";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("free");
    const Picture free = road.screen();
    int cardX = -1, cardY = -1, cardColour = -1;
    ASSERT_TRUE(topmostCard(free, 3, cardX, cardY, cardColour)) << "no card on the stage";
    // All three photos reached the stage (a lost pick would leave the later search for a
    // second card without one).
    for (int c = 0; c < 3; ++c) {
        bool shown = false;
        for (int py = 0; py < 408 && !shown; py += 2)
            for (int px = 7; px < 313 && !shown; px += 2) shown = near(free.at(px, py), kColours[c]);
        ASSERT_TRUE(shown) << "the card of colour " << c << " is not on the stage";
    }

    // The top card dragged down just past the stage's bottom (408), held there while the can
    // opens, and let go. Its upper part still lies on the stage: only the trash takes it away.
    road.drag(cardX, cardY, 160, 430, 24, 1.0);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("trashed");
    const Picture after = road.screen();
    EXPECT_FALSE(near(after.at(160, 400), kColours[cardColour])) << "the card still lies at the stage's bottom";

    // Another card dragged against the stage's right edge (x 313) shows only within the stage,
    // as the saved collage will have it.
    int otherX = -1, otherY = -1, other = -1;
    for (int r = 0; r < 80 && otherX < 0; r += 4)
        for (int dy : {-r, r})
            for (int dx : {-r, r})
                for (int c = 0; c < 3 && otherX < 0; ++c)
                    if (c != cardColour && near(after.at(160 + dx, 204 + dy), kColours[c]))
                        otherX = 160 + dx, otherY = 204 + dy, other = c;
    ASSERT_GE(otherX, 0) << "no other card left on the stage";
    road.drag(otherX, otherY, otherX + 140, otherY, 16, 0.2);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("at-the-edge");
    const Picture edge = road.screen();
    EXPECT_TRUE(near(edge.at(310, otherY), kColours[other])) << "the card did not reach the stage's edge";
    EXPECT_FALSE(near(edge.at(317, otherY), kColours[other])) << "the card hangs past the stage";

    const auto pixels = saveAndLoad(road);
    ASSERT_TRUE(pixels) << "Next saved no collage into the library";
    EXPECT_EQ(pixels->width, 1920);
    EXPECT_EQ(pixels->height, 2560);
    for (int c = 0; c < 3; ++c) {
        const int count = countNear(*pixels, kColours[c]);
        if (c == cardColour)
            EXPECT_EQ(count, 0) << "the trashed card still shows on the saved collage";
        else
            EXPECT_GT(count, 1000) << "card " << c << " is missing from the saved collage";
    }
    road.expectNoLogLine("SPXCollage.* is not available yet");
}

namespace {

// The layout strip: 107 points high over the top of the 160-point menu area (y 408 to 515), its
// thumbnails (45 x 60 at 3:4) centred 53.5 above its bottom edge. Along the strip, from the
// left at rest: the free layout's row (62 long), the 2-photo section's header (28), then its
// rows (60 for the first, 54 for the others). A thumbnail's centre lies 31.5 into a section's
// first row and 27 into the others.
constexpr int kStripTop = 408;
constexpr float kThumbnailCentreY = 515 - 53.5f;
constexpr float kThumbnailCentresX[] = {31.5f, 90 + 31.5f, 150 + 27, 204 + 27, 258 + 27};

// Whether the pixels are within 10 levels of each other on every channel.
bool same(std::uint32_t a, std::uint32_t b) {
    for (int shift : {16, 8, 0})
        if (std::abs(channel(a, shift) - channel(b, shift)) > 10) return false;
    return true;
}

// How far the strip's picture agrees with the thumbnails' places: just inside each thumbnail's
// top edge its grey frame shows (not the strip's white), just above it (the first one, under its
// check mark, aside) and at the borders between the cells only the strip's own background shows.
// Answers the share of judged pixels that agree (1 when all do).
double stripAgreement(const Picture& screen, int& judged) {
    const std::uint32_t background = screen.at(3, kStripTop + 12);  // left of the free thumbnail, above it
    const int top = static_cast<int>(kThumbnailCentreY - 30);
    int agree = 0;
    judged = 0;
    for (std::size_t i = 0; i < std::size(kThumbnailCentresX); ++i) {
        const int centre = static_cast<int>(kThumbnailCentresX[i]);
        for (int x = centre - 19; x <= centre + 19 && x < 320; ++x) {
            ++judged, agree += !same(screen.at(x, top + 2), background);
            if (i > 0) ++judged, agree += same(screen.at(x, top - 5), background);
        }
    }
    for (int border : {150, 204, 258})
        for (int y = top + 5; y < top + 55; ++y) ++judged, agree += same(screen.at(border, y), background);
    return judged ? static_cast<double>(agree) / judged : 0;
}

}  // namespace

TEST(CollageRoads, TheLayoutStripDrawsEachThumbnailInItsCellAndTheFreeIconGivesFreeMode) {
    Road::Options options;
    options.environment["SNAPORA_RANDOM_SEED"] = "7";
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(addColourPhoto(road, i));
    ASSERT_TRUE(steps::launchToHome(road));

    // The strip at first open: each thumbnail sits at its place in its own cell.
    const Picture home = road.screen();
    steps::tap(road, kHomeCollageButton);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, home, 5)) << "Collage opened nothing";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("collage-start");
    int judged = 0;
    const double agreement = stripAgreement(road.screen(), judged);
    EXPECT_GT(judged, 300);
    EXPECT_GT(agreement, 0.97) << "the strip's thumbnails are not where their cells are";

    // Two photos on the grid, then a tap on the free layout's icon: the photos become cards on
    // a white stage, and the grid-modify button leaves with the grid.
    steps::tap(road, kCollagePlusButton);
    road.waitForIdle();
    const Picture menu = road.screen();
    steps::tap(road, kPlusMenuAlbumRow);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, menu, 5)) << "Album opened nothing";
    road.waitForIdle();
    for (int i = 0; i < 2; ++i) {
        road.tap(kGridPitch * (i + 1) - 14, kGridTop + 14);
        road.waitForIdle();
    }
    const Picture picked = road.screen();
    steps::tap(road, kGalleryAddButton);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, picked, 5)) << "Add left nothing";
    road.waitForIdle();
    ASSERT_TRUE(untilPhotosShow(road, 2)) << "the photos did not reach the stage";
    road.waitForStill(steps::kWholeScreen);
    road.step("grid");
    const Picture grid = road.screen();
    steps::tap(road, {static_cast<int>(kThumbnailCentresX[0]), static_cast<int>(kThumbnailCentreY)});
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, grid, 5)) << "the free layout's icon changed nothing";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("free");
    const Picture free = road.screen();
    EXPECT_TRUE(near(free.at(160, 380), 0xffffff)) << "the stage is not the free collage's white";
    int cardX = -1, cardY = -1, cardColour = -1;
    EXPECT_TRUE(topmostCard(free, 2, cardX, cardY, cardColour)) << "no card on the stage";
    road.expectNoLogLine("SPXCollage.* is not available yet");
}

namespace {

// The free canvas's front/back buttons at the stage's bottom left: the base button, and once it
// is open the UP button above it.
constexpr steps::Place kLayerOrderBaseButton{23, 385};
constexpr steps::Place kLayerOrderUpButton{23, 307};

// Visible pixels of each card colour on the stage (every second pixel).
std::vector<long> visibleCardPixels(const Picture& picture, int colours, std::vector<std::pair<int, int>>& centres) {
    std::vector<long> counts;
    centres.clear();
    for (int c = 0; c < colours; ++c) {
        long count = 0, sx = 0, sy = 0;
        for (int py = 0; py < 408; py += 2)
            for (int px = 7; px < 313; px += 2)
                if (near(picture.at(px, py), kColours[c])) ++count, sx += px, sy += py;
        counts.push_back(count);
        centres.emplace_back(count ? static_cast<int>(sx / count) : -1, count ? static_cast<int>(sy / count) : -1);
    }
    return counts;
}

}  // namespace

TEST(CollageRoads, APhotoCardMovedToTheFrontIsInFrontInTheSavedCollage) {
    Road::Options options;
    options.environment["SNAPORA_RANDOM_SEED"] = "7";
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(addColourPhoto(road, i));
    ASSERT_TRUE(steps::launchToHome(road));
    ASSERT_TRUE(pickLibraryPhotos(road, 3)) << "the three photos did not reach the grid";
    road.drag(40, 455, 300, 455, 12);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    const Picture grid = road.screen();
    steps::tap(road, kFreeLayoutRow);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, grid, 5)) << "the free layout changed nothing";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("free");

    // The card lying lowest shows the fewest pixels (the cards are of one size).
    std::vector<std::pair<int, int>> centres;
    const auto counts = visibleCardPixels(road.screen(), 3, centres);
    const int lowest = static_cast<int>(std::min_element(counts.begin(), counts.end()) - counts.begin());
    ASSERT_GT(counts[static_cast<std::size_t>(lowest)], 0) << "a card is hidden altogether";
    ASSERT_LT(counts[static_cast<std::size_t>(lowest)], *std::max_element(counts.begin(), counts.end()) * 9 / 10)
        << "the cards do not overlap";

    // Selected by a tap on a visible part of it, then UP twice.
    steps::tap(road, {centres[static_cast<std::size_t>(lowest)].first, centres[static_cast<std::size_t>(lowest)].second});
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("selected");
    steps::tap(road, kLayerOrderBaseButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("order-open");
    for (int i = 0; i < 2; ++i) {
        steps::tap(road, kLayerOrderUpButton);
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
    }
    road.step("in-front");

    const auto pixels = saveAndLoad(road);
    ASSERT_TRUE(pixels) << "Next saved no collage into the library";
    long most = -1;
    int front = -1;
    for (int c = 0; c < 3; ++c)
        if (const long count = countNear(*pixels, kColours[c]); count > most) most = count, front = c;
    EXPECT_EQ(front, lowest) << "the card moved to the front is not in front in the saved collage";
    road.expectNoLogLine("SPXCollage.* is not available yet");
}

namespace {

// The plus menu's third row, New, and the start-over question's right button (a two-button
// alert of one message line, centred on the screen).
constexpr steps::Place kPlusMenuNewRow{257, 148};
constexpr steps::Place kAlertRightButton{226, 311};
constexpr steps::Place kAlertLeftButton{94, 311};
// The collage stage with its buttons, above the layout strip.
constexpr Region kCollageStage{0, 0, 320, 420};

// How much of two pictures of the stage agree on where the light pixels are (the gaps between
// slots, the tooltip, the buttons' faces): the layout's shape, whatever colour each empty slot
// drew at random.
double lightAgreement(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.empty()) return 0;
    const auto light = [](std::uint32_t p) { return channel(p, 16) >= 235 && channel(p, 8) >= 235 && channel(p, 0) >= 235; };
    long same = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) same += light(a.pixels[i]) == light(b.pixels[i]);
    return static_cast<double>(same) / static_cast<double>(a.pixels.size());
}

long photoPixels(const Picture& picture, int colours) {
    long count = 0;
    for (std::uint32_t p : picture.pixels)
        for (int c = 0; c < colours; ++c) count += near(p, kColours[c]);
    return count;
}

}  // namespace

TEST(CollageRoads, NewAsksFirstAndStartsOverOnAnEmptyThreeByFourGrid) {
    Road::Options options;
    options.environment["SNAPORA_RANDOM_SEED"] = "7";
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(addColourPhoto(road, i));
    ASSERT_TRUE(steps::launchToHome(road));

    const Picture home = road.screen();
    steps::tap(road, kHomeCollageButton);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, home, 5)) << "Collage opened nothing";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("collage-start");
    const Picture empty = road.picture(kCollageStage);

    // Three photos and the 1:1 ratio.
    steps::tap(road, kCollagePlusButton);
    road.waitForIdle();
    const Picture menu = road.screen();
    steps::tap(road, kPlusMenuAlbumRow);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, menu, 5)) << "Album opened nothing";
    road.waitForIdle();
    for (int i = 0; i < 3; ++i) {
        road.tap(kGridPitch * (i + 1) - 14, kGridTop + 14);
        road.waitForIdle();
    }
    const Picture picked = road.screen();
    steps::tap(road, kGalleryAddButton);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, picked, 5)) << "Add left nothing";
    road.waitForIdle();
    // The photos are read off the main thread and drawn as they come.
    ASSERT_TRUE(road.waitForPicture(kCollageStage, [](const Picture& seen) { return photoPixels(seen, 3) > 10000; }))
        << "the photos did not reach the stage";
    road.waitForStill(steps::kWholeScreen);
    road.step("filled");
    const Picture filled = road.picture(kCollageStage);
    EXPECT_LT(lightAgreement(filled, empty), 0.99);  // the three-photo layout differs from the start's

    // New asks; Cancel changes nothing.
    const auto askNew = [&](const char* name) {
        steps::tap(road, kCollagePlusButton);
        road.waitForIdle();
        const Picture open = road.screen();
        steps::tap(road, kPlusMenuNewRow);
        road.waitForChange(steps::kWholeScreen, open, 1, 5);
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        road.step(name);
        return open;
    };
    const Picture beforeAsk = askNew("asked");
    EXPECT_GT(road.screen().difference(beforeAsk), 3) << "New showed no question";
    steps::tap(road, kAlertLeftButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("cancelled");
    EXPECT_LT(road.picture(kCollageStage).difference(filled), 2) << "cancelling the question changed the collage";

    // Confirmed: the empty grid of the first open again.
    askNew("asked-again");
    steps::tap(road, kAlertRightButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("started-over");
    const Picture again = road.picture(kCollageStage);
    EXPECT_EQ(photoPixels(again, 3), 0) << "a photo is still on the stage";
    EXPECT_GT(lightAgreement(again, empty), 0.99) << "the stage is not the empty collage of the start";
    road.expectNoLogLine("SPXCollage.* is not available yet");
}

namespace {

// The grid-modify button beside the ratio button at the stage's bottom right; in modify mode it
// moves to the ratio button's place and the Reset button stands left of it.
constexpr steps::Place kGridModifyButton{258, 385};
constexpr steps::Place kGridModifyResetButton{250, 385};
// The zoomed stage's lower part, below the modify mode's tooltip.
constexpr Region kZoomedStageBelowTooltip{0, 215, 320, 110};
// An empty place left of the modify buttons: a tap there sends the tooltip away.
constexpr steps::Place kBesideTheModifyButtons{60, 385};

// The box of the photo pixels of the first `colours` photos.
Region photoBox(const Picture& picture, int colours) {
    int left = picture.width, top = picture.height, right = -1, bottom = -1;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            bool photo = false;
            for (int c = 0; c < colours; ++c) photo = photo || near(picture.at(x, y), kColours[c]);
            if (!photo) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (right < 0) return {0, 0, 0, 0};
    return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

TEST(CollageRoads, ModifyModesResetPutsAnEditedGridBack) {
    Road::Options options;
    options.environment["SNAPORA_RANDOM_SEED"] = "7";
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(addColourPhoto(road, i));
    ASSERT_TRUE(steps::launchToHome(road));
    ASSERT_TRUE(pickLibraryPhotos(road, 2)) << "the two photos did not reach the grid";
    road.step("grid");

    const Picture grid = road.screen();
    steps::tap(road, kGridModifyButton);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, grid, 5)) << "the modify button changed nothing";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("modify");

    // The zoomed stage stands in the middle across, whole, a few points below the screen's top.
    const Region stage = photoBox(road.screen(), 2);
    ASSERT_GT(stage.width, 200) << "no zoomed stage";
    const int rightMargin = 320 - (stage.x + stage.width);
    EXPECT_LE(std::abs(stage.x - rightMargin), 3) << "the zoomed stage is off-centre: " << stage.x << " points on the left, "
                                                  << rightMargin << " on the right";
    EXPECT_GE(stage.y, 6) << "the zoomed stage is cut at the top";
    EXPECT_LT(stage.y + stage.height, 370) << "the zoomed stage reaches the modify buttons";

    // The tooltip over the stage's middle goes at a tap beside it.
    const Picture withTooltip = road.screen();
    steps::tap(road, kBesideTheModifyButtons);
    road.waitForChange(steps::kWholeScreen, withTooltip, 1, 5);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("tooltip-gone");
    const Picture unedited = road.picture(kZoomedStageBelowTooltip);

    // The divider between the two photos; its move handle sits at its middle.
    const Picture modify = road.screen();
    int divider = -1;
    for (int x = 20, last = -1; x < 300 && divider < 0; ++x) {
        int colour = -1;
        for (int c = 0; c < 2; ++c)
            if (near(modify.at(x, 250), kColours[c])) colour = c;
        if (colour < 0) continue;
        if (last >= 0 && colour != last) divider = x - 2;
        last = colour;
    }
    ASSERT_GT(divider, 0) << "no divider between the two photos on the stage";
    const int handle = stage.y + stage.height / 2;
    road.drag(divider, handle, divider - 40, handle, 8);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    ASSERT_TRUE(steps::untilDiffers(road, kZoomedStageBelowTooltip, unedited, 3)) << "the divider did not move";
    road.step("edited");

    // Reset: the layout as it was.
    steps::tap(road, kGridModifyResetButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("reset");
    EXPECT_LT(road.picture(kZoomedStageBelowTooltip).difference(unedited), 1) << "Reset did not put the layout back";
    road.expectNoLogLine("SPXCollage.* is not available yet");
}

namespace {

// The collage's text segment; the text menu's Text button, the input screen's Next, the font
// list's sixth row (which places the text) and the colour panel's close button.
constexpr steps::Place kCollageTextSegment{242, 541};
constexpr steps::Place kTextMenuTextButton{40, 460};
constexpr steps::Place kTextInputNextButton{287, 22};
constexpr steps::Place kFontListSixthRow{160, 440};
constexpr steps::Place kTextColourPanelClose{288, 318};
constexpr steps::Place kTextMenuDeleteButton{280, 460};
// The free collage's stage below its top buttons (the zoom buttons come and go with the text
// tool's panels).
constexpr Region kFreeStage{0, 45, 320, 363};

// Pixels that differ by more than 40 levels on a channel between two pictures of a size.
long changedPixels(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return static_cast<long>(a.pixels.size());
    long count = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift : {16, 8, 0})
            if (std::abs(channel(a.pixels[i], shift) - channel(b.pixels[i], shift)) > 40) {
                ++count;
                break;
            }
    return count;
}

// Taps and waits for what the tap does: every tap of the text road changes the screen (the first
// Delete only a little: the second text lay over the first), and the app's idle line alone is not
// enough on a busy machine (after the colour panel's close it came while the panel still stood,
// the next taps landed on the panel and the second text was never made).
void tapAndSettle(Road& road, steps::Place place) {
    const Picture before = road.screen();
    steps::tap(road, place);
    road.waitForIdle();
    EXPECT_TRUE(road.waitForChange(steps::kWholeScreen, before, 0))
        << "the tap at " << place.x << ", " << place.y << " changed nothing on the screen";
    road.waitForStill(steps::kWholeScreen);
}

}  // namespace

TEST(CollageRoads, TrashingATextSelectsTheOtherTextNotAPhotoCard) {
    Road::Options options;
    options.environment["SNAPORA_RANDOM_SEED"] = "7";
    options.typedCharacters = "XO";
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(addColourPhoto(road, i));
    ASSERT_TRUE(steps::launchToHome(road));
    ASSERT_TRUE(pickLibraryPhotos(road, 3)) << "the photos did not reach the grid";
    road.drag(40, 455, 300, 455, 12);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    const Picture grid = road.screen();
    steps::tap(road, kFreeLayoutRow);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, grid, 5)) << "the free layout changed nothing";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("free");

    // Two texts; each is selected when it is placed.
    tapAndSettle(road, kCollageTextSegment);
    const Picture withoutTexts = road.picture(kFreeStage);
    Picture firstSelected;
    for (const char* text : {"XO", "OX"}) {
        tapAndSettle(road, kTextMenuTextButton);
        ASSERT_TRUE(road.type(text));
        road.waitForIdle();
        tapAndSettle(road, kTextInputNextButton);
        tapAndSettle(road, kFontListSixthRow);
        tapAndSettle(road, kTextColourPanelClose);
        road.step("placed");
        if (firstSelected.empty()) firstSelected = road.picture(kFreeStage);
    }
    ASSERT_GT(changedPixels(road.picture(kFreeStage), firstSelected), 100) << "the second text changed nothing";

    // Delete: the second text goes and the first is selected again, as it was when placed.
    tapAndSettle(road, kTextMenuDeleteButton);
    road.step("trashed");
    EXPECT_LT(changedPixels(road.picture(kFreeStage), firstSelected), 100)
        << "after the trash the stage is not the first text selected alone";
    // Delete again: the last text goes and nothing is selected; no photo card takes the
    // selection (its frame and handles would show).
    tapAndSettle(road, kTextMenuDeleteButton);
    road.step("trashed-again");
    EXPECT_LT(changedPixels(road.picture(kFreeStage), withoutTexts), 100)
        << "after the last text's trash the stage is not the cards as they were, unselected";
    road.expectNoLogLine("SPXCollage.* is not available yet");
}

// A person double-clicks the album picker's Apply on a machine that is busy right then: both
// clicks wait in the window's queue, so the app reads the second just after the first has put
// the photos in and started the picker's dismissal, when the collage's check mark is under it.
// That click, made while the picker still stood, must not reach the check mark: nothing is saved,
// the grid with its photos shows, and the check mark clicked once afterwards saves the one
// collage.
TEST(CollageRoads, AddDoubleClickedPutsThePhotosInAndSavesNothing) {
    Road::Options options;
    options.environment["SNAPORA_RANDOM_SEED"] = "7";  // the same layout as the grid road's
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(addColourPhoto(road, i));
    ASSERT_TRUE(steps::launchToHome(road));

    ASSERT_TRUE(openAlbumAndTickPhotos(road, 4)) << "the album did not open from the collage";
    road.step("picked");
    const auto before = road.libraryPhotos();
    const Picture picked = road.screen();
    // On Apply's right part, over the spot where the collage's check mark comes up.
    road.whileAppHeld([&] { road.doubleTap(steps::kEditorNextButton.x, steps::kEditorNextButton.y); });
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, picked, 5)) << "Add left nothing";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("double-clicked");

    EXPECT_EQ(road.libraryPhotos(), before) << "the double click saved a collage";
    ASSERT_TRUE(untilPhotosShow(road, 4)) << "the photos did not reach the stage";
    // The collage's grid: two slots of every four-photo layout show two of the photos.
    const auto slotColour = [&](const Region& region) {
        const auto mean = road.picture(region).meanColour();
        for (int c = 0; c < 4; ++c)
            if (near(0xff000000u | (std::uint32_t(mean[0]) << 16) | (std::uint32_t(mean[1]) << 8) | std::uint32_t(mean[2]), kColours[c]))
                return c;
        return -1;
    };
    const int first = slotColour({96, 56, 8, 8}), second = slotColour({246, 346, 8, 8});
    EXPECT_GE(first, 0) << "the collage's grid does not show: no photo in its first slot";
    EXPECT_GE(second, 0) << "the collage's grid does not show: no photo in its last slot";
    EXPECT_NE(first, second) << "the collage's grid does not show two photos";

    // The check mark, clicked once, saves the one collage.
    steps::tap(road, steps::kEditorNextButton);
    std::vector<fs::path> added;
    ASSERT_TRUE(road.waitUntil([&] {
        added.clear();
        for (const auto& file : road.libraryPhotos())
            if (std::find(before.begin(), before.end(), file) == before.end()) added.push_back(file);
        return !added.empty();
    }, kSaveLimit)) << "the check mark saved no collage";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    EXPECT_EQ(road.libraryPhotos().size(), before.size() + 1) << "more than one collage was saved";
}

// A collage with a photo cut short in the library, as a person meets it with the mouse: the
// collage's picker marks the cut photo in its grid as one that cannot be opened, a click on its
// check box ticks nothing and an alert says it cannot be opened; OK takes the alert away, Add
// puts the readable photo in, and Next saves a collage that shows it.
// Named, with the road inside: the roads are compiled as one unit, where other roads keep
// helpers of these names.
namespace collagecutphoto {

namespace fs = std::filesystem;

constexpr steps::Place kHomeCollageButton{220, 397};
constexpr steps::Place kCollagePlusButton{296, 25};
constexpr steps::Place kPlusMenuAlbumRow{257, 111};
// The picker's grid: 80-point thumbnails from y 82, each check box at its top right.
constexpr steps::Place kFirstCheckBox{66, 96};
constexpr steps::Place kSecondCheckBox{146, 96};
constexpr Region kSecondCell{95, 100, 50, 44};
// The attach bar (its count and strip) and its Add button.
constexpr Region kAttachBar{0, 510, 320, 58};
constexpr steps::Place kGalleryAddButton{280, 535};
// A one-line alert's box stands in the screen's middle over a dimmed screen: the band below the
// box darkens while it shows. Its OK button is the box's lower part.
constexpr Region kAlertMiddle{0, 350, 320, 100};
constexpr steps::Place kAlertOKButton{160, 315};

constexpr std::uint32_t kReadableColour = 0xd02828;
constexpr std::uint32_t kCutColour = 0x2840d0;

int channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xff); }

bool near(std::uint32_t pixel, std::uint32_t colour) {
    for (int shift : {16, 8, 0})
        if (std::abs(channel(pixel, shift) - channel(colour, shift)) >= 14) return false;
    return true;
}

// A 1200 x 900 JPEG of one colour; `cut` keeps only its first half.
bool addPhoto(Road& road, const std::string& name, std::uint32_t colour, bool cut) {
    const auto context = platform::graphics::BitmapContext::createImageContext({1200, 900}, true, 1);
    context->setFillColor(platform::graphics::Color::rgbHex(colour));
    context->fillRect({0, 0, 1200, 900});
    const auto jpeg = platform::graphics::JpegCodec::encode(*context->makeImage(), 0.95f);
    if (!jpeg) return false;
    std::error_code error;
    fs::create_directories(road.photoLibrary(), error);
    const std::size_t kept = cut ? jpeg->size() / 2 : jpeg->size();
    snapora::testing::writeFile(road.photoLibrary() / name, std::string(jpeg->begin(), jpeg->begin() + static_cast<long>(kept)));
    return true;
}

int countDark(const Picture& picture) {
    return static_cast<int>(std::count_if(picture.pixels.begin(), picture.pixels.end(), [](std::uint32_t p) {
        return channel(p, 16) < 140 && channel(p, 8) < 140 && channel(p, 0) < 140;
    }));
}

TEST(CollageRoads, ACutPhotoIsNotTickedTheAlertSaysWhyAndTheCollageTakesTheReadableOne) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    // The readable photo first in the grid, the cut one second (names in that order, same time).
    ASSERT_TRUE(addPhoto(road, "IMG_0100.JPG", kReadableColour, false));
    ASSERT_TRUE(addPhoto(road, "IMG_0101.JPG", kCutColour, true));
    ASSERT_TRUE(steps::launchToHome(road));

    const Picture home = road.screen();
    steps::tap(road, kHomeCollageButton);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, home, 5)) << "Collage opened nothing";
    road.waitForIdle();
    steps::tap(road, kCollagePlusButton);
    road.waitForIdle();
    const Picture menu = road.screen();
    steps::tap(road, kPlusMenuAlbumRow);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, menu, 5)) << "Album opened nothing";
    road.waitForIdle();
    // The cut photo's cell says, in words on its grey, that it cannot be opened.
    EXPECT_TRUE(road.waitForPicture(kSecondCell, [](const Picture& seen) { return countDark(seen) > 20; }))
        << "the cut photo's cell says nothing";
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("picker");

    // The readable photo ticks: the attach bar counts it.
    const Picture emptyBar = road.picture(kAttachBar);
    road.tap(kFirstCheckBox.x, kFirstCheckBox.y);
    road.waitForIdle();
    ASSERT_TRUE(steps::untilDiffers(road, kAttachBar, emptyBar, 1)) << "the readable photo did not tick";
    road.waitForStill(steps::kWholeScreen, 30, 1);
    const Picture oneTicked = road.picture(kAttachBar);

    // The cut photo's check box: an alert, and no tick.
    const Picture beforeAlert = road.picture(kAlertMiddle);
    road.tap(kSecondCheckBox.x, kSecondCheckBox.y);
    road.waitForIdle();
    EXPECT_TRUE(road.waitForPicture(kAlertMiddle, [&](const Picture& seen) { return seen.difference(beforeAlert) > 20; }))
        << "ticking the cut photo showed no alert";
    road.waitForStill(kAlertMiddle);  // its entrance bounce over
    road.step("told");
    EXPECT_TRUE(road.waitUntil([&] { return road.logHas("a photo that cannot be opened was refused"); }))
        << "the log does not say why the photo was refused";

    steps::tap(road, kAlertOKButton);
    road.waitForIdle();
    EXPECT_TRUE(road.waitForPicture(kAlertMiddle, [&](const Picture& seen) { return seen.difference(beforeAlert) < 3; }))
        << "OK did not take the alert away";
    road.waitForStill(steps::kWholeScreen, 30, 1);
    EXPECT_LT(road.picture(kAttachBar).difference(oneTicked), 1) << "the cut photo was ticked";
    road.step("dismissed");

    // Add: the readable photo fills a space of the collage.
    const Picture picked = road.screen();
    steps::tap(road, kGalleryAddButton);
    ASSERT_TRUE(road.waitForChange(steps::kWholeScreen, picked, 5)) << "Add left nothing";
    road.waitForIdle();
    EXPECT_TRUE(road.waitForPicture({0, 0, 320, 420}, [](const Picture& seen) {
        return std::count_if(seen.pixels.begin(), seen.pixels.end(),
                             [](std::uint32_t p) { return near(p, kReadableColour); }) > 10000;
    })) << "the readable photo did not reach the collage";
    road.waitForStill(steps::kWholeScreen);
    road.step("collage");

    // Next: the collage in the library shows the readable photo and nothing of the cut one.
    const auto before = road.libraryPhotos();
    steps::tap(road, steps::kEditorNextButton);
    fs::path saved;
    const auto start = std::chrono::steady_clock::now();
    while (saved.empty() &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < Road::kHangLimit) {
        road.waitForIdle(1);
        for (const auto& file : road.libraryPhotos())
            if (std::find(before.begin(), before.end(), file) == before.end()) saved = file;
    }
    road.step("saved");
    ASSERT_FALSE(saved.empty()) << "Next saved no collage into the library";
    const auto pixels = Picture::loadImageFile(saved);
    ASSERT_TRUE(pixels) << saved << " cannot be read";
    const auto shown = std::count_if(pixels->pixels.begin(), pixels->pixels.end(),
                                     [](std::uint32_t p) { return near(p, kReadableColour); });
    EXPECT_GT(shown, static_cast<long>(pixels->pixels.size() / 5)) << "the saved collage does not show the readable photo";
    EXPECT_TRUE(road.isRunning());
    EXPECT_TRUE(road.quit()) << "the app did not end cleanly on SIGTERM";
}

}  // namespace collagecutphoto

// The collage's check mark on two library photos, then the window's close (SIGTERM) 0.05 to 0.5 s
// later, ten times, beside a load on the machine: the full-size collage is composed and written
// or kept before the app ends, and after the next start every collage is in the library, each
// once.
TEST(CollageRoads, TheCheckMarkJustBeforeTheWindowClosesKeepsEveryCollageOnce) {
    Road::Options options;
    options.environment["SNAPORA_RANDOM_SEED"] = "7";
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(addColourPhoto(road, i));
    ASSERT_TRUE(steps::launchToHome(road));
    const steps::SpinningLoad load;
    constexpr int kTries = 10;
    steps::checkMarkThenClose(road, kTries, [&] { return pickLibraryPhotos(road, 2); });
    if (HasFatalFailure()) return;
    steps::expectEveryPhotoOnceAfterTheNextStart(road, 2 + kTries);
}
