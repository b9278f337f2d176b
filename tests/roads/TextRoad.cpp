// A text stamp as a person makes one: a photo opened in the editor, the text tool, "Hello
// こんにちは 😀" typed on the keyboard, a font picked for it and then another, the stamp placed and
// the photo saved with Next: the saved photo shows the text over the photo, the emoji in colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"
#include "support/TestSupport.h"

using snapora::roads::Picture;
using snapora::roads::Region;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;
namespace fs = std::filesystem;

namespace {

constexpr const char* kText = "Hello こんにちは 😀";
constexpr double kSaveLimit = Road::kHangLimit;  // seconds from Next to the file in the library

// The text tool's menu, its input screen and the font list, in points.
constexpr steps::Place kTextSegmentAfterScroll{243, 541};
constexpr steps::Place kMenuTextButton{40, 460};
constexpr steps::Place kMenuFontButton{160, 460};
constexpr steps::Place kInputNextButton{287, 22};
constexpr steps::Place kColourPanelClose{288, 318};
// Rows of the font list tab (below the tab menu, each as high as its font's sample): the sixth
// ("C059-Roman") and the second ("ArialMT"); the picker reopens on the tab it was left on.
constexpr steps::Place kFontListSixthRow{160, 440};
constexpr steps::Place kFontListSecondRow{160, 212};

// The font picker's download tab, its rows (the downloadable "Square" second; once downloaded it
// comes first), the font page's Download button and the OK of "Download Complete".
constexpr steps::Place kFontListDownloadTab{267, 66};
constexpr steps::Place kDownloadTabSecondRow{160, 209};
constexpr steps::Place kDownloadTabFirstRow{160, 144};
constexpr steps::Place kFontPageDownloadButton{160, 218};
constexpr steps::Place kDownloadCompleteOK{160, 334};

// The downloaded section's header on the download tab: its menu button, the menu's "edit" row;
// the deletion screen's first row and its Back button; the sample of a first row.
constexpr steps::Place kDownloadedSectionMenuButton{298, 105};
constexpr steps::Place kSectionMenuEditRow{250, 140};
constexpr steps::Place kNavigationBackButton{27, 22};
constexpr Region kDownloadTabFirstRowArea{0, 148, 240, 32};
constexpr Region kDeletionScreenFirstRowArea{0, 106, 240, 28};

// The picker's History tab, its rows (newest first) and the right button of a confirmation.
constexpr steps::Place kFontListHistoryTab{53, 66};
constexpr steps::Place kHistorySecondRow{160, 221};
constexpr Region kHistoryRows{0, 192, 320, 56};  // the second row
constexpr steps::Place kAlertRightButton{226, 311};

// The bar at the top of the screen: the editor's and the share page's differ.
constexpr Region kTopBar{0, 20, 320, 44};
// Where "Download Complete" shows, and the downloaded section's menu.
constexpr Region kAlertArea{40, 290, 240, 70};
constexpr Region kSectionMenuArea{180, 115, 140, 50};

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

// The colour panel that comes up under a placed stamp: its colour wheel, many strongly coloured
// pixels where the menu shows grey icons.
constexpr Region kColourPanel{0, 300, 320, 268};
constexpr Region kColourWheel{20, 420, 140, 140};
bool showsColourWheel(const Picture& picture) {
    const auto strong = std::count_if(picture.pixels.begin(), picture.pixels.end(), [](std::uint32_t rgb) {
        const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        return std::max({r, g, b}) - std::min({r, g, b}) > 120;
    });
    return strong > 2000;
}

// The font states as the app saved them, read by another program (plistutil), as XML.
std::string savedFontStates(const Road& road) {
    const auto file = road.home() / "Documents" / "font_info" / "font_state.plist";
    return snapora::testing::runCommand("plistutil -f xml -i '" + file.string() + "' -o - 2>/dev/null").output;
}

// Every tap of these roads follows a slide (a panel, a picker, a page): on a busy machine the
// slide's end may be drawn before its completion has run, and the app drops a touch while a
// screen change runs, as its log says. The road taps again then, as a person does when nothing
// answers; what the tap does is judged after it.
void tapTaken(Road& road, steps::Place place) {
    EXPECT_TRUE(steps::tapUntilTaken(road, place)) << "the app kept dropping the tap at " << place.x << "," << place.y;
}

void tapAndSettle(Road& road, steps::Place place) {
    tapTaken(road, place);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
}

// A tap that brings up or takes down what `region` shows: the road looks until the region changed
// and then until the screen stands still. On a busy machine what a tap shows may come after the
// app's idle line, and the next tap, made while a page or a menu still slides in, would reach
// nothing. False when nothing changed within the hang limit.
bool tapUntilChanged(Road& road, steps::Place place, const Region& region) {
    const Picture before = road.picture(region);
    tapTaken(road, place);
    road.waitForIdle();
    const bool changed = road.waitForChange(region, before);
    road.waitForStill(steps::kWholeScreen);
    return changed;
}

// The colour panel a placed stamp brings up, closed once it is up: it slides in after the picker
// has gone, which on a busy machine may be after the screen first stood still, and a close tapped
// before it is there reaches nothing (the panel then stays over Next). False when it did not come
// or did not go.
bool closeColourPanel(Road& road) {
    if (!road.waitForPicture(kColourWheel, showsColourWheel)) return false;
    road.waitForStill(steps::kWholeScreen);
    return tapUntilChanged(road, kColourPanelClose, kColourPanel);
}

// A library photo in the editor, the text tool, the text typed and Next: the font list.
void openFontListFor(Road& road, const std::string& text) {
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
    tapAndSettle(road, steps::kHomeAlbumButton);
    tapAndSettle(road, steps::kGalleryFirstThumbnail);
    tapAndSettle(road, steps::kViewerDesignButton);
    tapAndSettle(road, steps::kEditorLooksSegment);
    road.drag(250, steps::kEditorNextButton.y, 30, steps::kEditorNextButton.y);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    tapAndSettle(road, kTextSegmentAfterScroll);
    tapAndSettle(road, kMenuTextButton);
    ASSERT_TRUE(road.type(text));
    road.waitForIdle();
    tapAndSettle(road, kInputNextButton);
}

}  // namespace

TEST(TextRoad, TextInThreeScriptsTypedPlacedAndSaved) {
    Road::Options options;
    options.typedCharacters = kText;
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));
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
    // The road cannot tell when the app has taken the last typed key in (the idle line counts
    // mouse buttons only): on a busy machine the screen may stand still with part of the line
    // drawn. The emoji is looked for until it shows.
    const Region inputLine{0, 50, 320, 40};
    EXPECT_TRUE(road.waitForPicture(inputLine, [](const Picture& seen) { return yellowPixels(seen) > 20; }))
        << "the typed emoji does not show in colour";

    // Next: the font list; a font places the stamp over the photo.
    tapAndSettle(road, kInputNextButton);
    road.step("fonts");
    tapAndSettle(road, kFontListSixthRow);
    // The stamp is looked for until it shows: the picker slides away over the photo first.
    const std::size_t plainYellow = yellowPixels(plain);
    EXPECT_TRUE(road.waitForPicture(kStampBand, [&](const Picture& seen) {
        return seen.difference(plain) > 3 && yellowPixels(seen) > plainYellow + 20;
    })) << "no text with its emoji in colour over the photo";
    road.step("placed");

    // Another font from the menu: the stamp changes.
    EXPECT_TRUE(closeColourPanel(road)) << "the colour panel did not come and go";
    const Picture first = road.picture(kStampBand);
    EXPECT_TRUE(tapUntilChanged(road, kMenuFontButton, steps::kWholeScreen)) << "the Font button opened no picker";
    road.step("fonts-again");
    tapAndSettle(road, kFontListSecondRow);
    EXPECT_TRUE(steps::untilDiffers(road, kStampBand, first, 1)) << "the font change did not change the stamp";
    road.step("font-changed");

    // Next saves the photo; back from the share page the canvas shows the stamp unselected.
    const auto before = road.libraryPhotos();
    tapTaken(road, steps::kEditorNextButton);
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
    tapTaken(road, steps::kShareBackButton);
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

// A font from the store: the picker's download tab, a font's detail page, Download, "Download
// Complete", the downloaded font chosen for the typed text, and the photo saved: the saved photo
// shows the text, drawn in the downloaded font (it differs from the same text in the system font).
TEST(TextRoad, AFontDownloadedFromTheStoreWritesTheSavedText) {
    Road::Options options;
    options.typedCharacters = "Snapora";
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_NO_FATAL_FAILURE(openFontListFor(road, "Snapora"));
    road.step("font-list");
    tapAndSettle(road, kFontListDownloadTab);
    road.step("download-tab");
    const Picture list = road.picture(steps::kWholeScreen);
    tapAndSettle(road, kDownloadTabSecondRow);
    EXPECT_TRUE(steps::untilDiffers(road, steps::kWholeScreen, list, 10)) << "the font's page did not open";
    road.step("detail");
    tapTaken(road, kFontPageDownloadButton);
    road.waitUntil([&] { return savedFontStates(road).find("<true/>") != std::string::npos; });
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("complete");
    EXPECT_NE(savedFontStates(road).find("Comfortaa-Regular"), std::string::npos)
        << "no font saved as downloaded under the name read from its file";
    tapAndSettle(road, kDownloadCompleteOK);
    road.step("downloaded-list");

    // The downloaded font, now at the top of the list, places the stamp; the text history records
    // the font the stamp was drawn in (the system font would stand there had the font not been
    // registered).
    const Picture plain = road.picture(kStampBand);
    tapAndSettle(road, kDownloadTabFirstRow);
    road.step("placed");
    EXPECT_TRUE(closeColourPanel(road)) << "the colour panel did not come and go";
    EXPECT_TRUE(steps::untilDiffers(road, kStampBand, plain, 3)) << "no text over the photo";
    const auto used = snapora::testing::runCommand(
        "plistutil -f xml -i '" +
        (road.home() / "Library" / "Application Support" / "snapora" / "text_history" / "snapora" / "text_stamp_meta_history.dat").string() +
        "' -o - 2>/dev/null").output;
    EXPECT_NE(used.find("Comfortaa-Regular"), std::string::npos) << "the stamp was not drawn in the downloaded font";

    // Next saves the photo with the text where the canvas shows it.
    const auto before = road.libraryPhotos();
    tapTaken(road, steps::kEditorNextButton);
    fs::path saved;
    const auto start = std::chrono::steady_clock::now();
    while (saved.empty() && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < kSaveLimit) {
        road.waitForIdle(1);
        for (const auto& file : road.libraryPhotos())
            if (std::find(before.begin(), before.end(), file) == before.end()) saved = file;
    }
    ASSERT_FALSE(saved.empty()) << "Next saved no photo into the library";
    road.waitForIdle();
    road.step("share-page");
    const auto file = Picture::loadImageFile(saved);
    ASSERT_TRUE(file) << saved << " cannot be read";
    const auto original = Picture::loadImageFile(before.front());
    ASSERT_TRUE(original);
    const double top = (kStampBand.y - 97) / 213.0, bottom = (kStampBand.y + kStampBand.height - 97) / 213.0;
    const Picture savedBand = band(*file, top, bottom).scaled(kStampBand.width, kStampBand.height);
    const Picture originalBand = band(*original, top, bottom).scaled(kStampBand.width, kStampBand.height);
    EXPECT_GT(savedBand.difference(originalBand), 3) << "the saved photo has no text where the stamp stood";
    const auto log = road.log();
    EXPECT_EQ(log.find("font regist fail"), std::string::npos);
    EXPECT_EQ(log.find("unzipArchive failure"), std::string::npos);
    steps::expectNoUnavailableBuiltScreens(road);
}

// The font picker's history: two fonts used, the picker opened again on its History tab, the
// older font held down, "Delete this History?" confirmed: its row leaves the list and the saved
// history (read by plistutil) no longer names it.
TEST(TextRoad, AHistoryFontHeldDownIsDeletedFromThePicker) {
    Road::Options options;
    options.typedCharacters = "Snapora";
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_NO_FATAL_FAILURE(openFontListFor(road, "Snapora"));
    tapAndSettle(road, kFontListSecondRow);
    EXPECT_TRUE(closeColourPanel(road)) << "the colour panel did not come and go";
    tapAndSettle(road, kMenuFontButton);
    tapAndSettle(road, kFontListSixthRow);
    road.step("two-fonts-used");

    const auto historyFile =
        road.home() / "Library" / "Application Support" / "snapora" / "text_history" / "snapora" / "text_history.dat";
    auto savedHistory = [&] {
        return snapora::testing::runCommand("plistutil -f xml -i '" + historyFile.string() + "' -o - 2>/dev/null").output;
    };
    // The history's fonts, newest first. The list's sixth row depends on the fonts this machine
    // has installed: whichever it is, it is the newer of the two.
    auto historyFonts = [&] {
        std::vector<std::string> names;
        const std::string xml = savedHistory();
        const auto open = xml.find("<array>"), close = xml.find("</array>");
        if (open == std::string::npos || close == std::string::npos) return names;
        for (auto at = xml.find("<string>", open); at != std::string::npos && at < close; at = xml.find("<string>", at + 1)) {
            const auto start = at + 8;
            names.push_back(xml.substr(start, xml.find("</string>", start) - start));
        }
        return names;
    };
    const auto used = historyFonts();
    ASSERT_EQ(used.size(), 2u) << savedHistory();
    ASSERT_EQ(used[1], "ArialMT") << savedHistory();
    const std::string newer = used[0];
    ASSERT_NE(newer, "ArialMT") << savedHistory();

    tapAndSettle(road, kMenuFontButton);
    tapAndSettle(road, kFontListHistoryTab);
    road.step("history-tab");
    const Picture twoRows = road.picture(kHistoryRows);
    // Held down past the long press: the confirmation.
    road.drag(kHistorySecondRow.x, kHistorySecondRow.y, kHistorySecondRow.x, kHistorySecondRow.y, 2, 0.8);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("delete-asked");
    tapAndSettle(road, kAlertRightButton);
    road.step("deleted");
    // The row's sample text is gone (an unchanged row differs by nothing; the narrow sample text
    // of the system's sans serif covers little of the row).
    EXPECT_TRUE(road.waitForPicture(kHistoryRows, [&](const Picture& seen) { return seen.difference(twoRows) > 1.5; }))
        << "the history list did not change";
    // The saved history is written after the row goes.
    road.waitUntil([&] { return savedHistory().find("ArialMT") == std::string::npos; });
    const auto after = savedHistory();
    EXPECT_EQ(after.find("ArialMT"), std::string::npos) << "the held font is still in the saved history";
    EXPECT_NE(after.find(newer), std::string::npos) << "the other font left the history too";
    steps::expectNoUnavailableBuiltScreens(road);
}

namespace {

constexpr steps::Place kFontListTab{160, 66};
// The stamp at the centre of its band: back from the share page it is not selected, and the
// menu's Font button waits for a selected stamp.
constexpr steps::Place kPlacedStamp{160, 205};

// The placed stamp held down past the long press selects it. A tap would not: with nothing
// selected, a tap on the canvas stamps the staged text image there once more, and the font change
// would then replace that copy and leave the stamp itself, in its old font, under it. The
// selection's frame shows around the stamp: the road waits for it, so that the font is chosen
// for a selected stamp however late the canvas draws it.
void selectPlacedStamp(Road& road) {
    const Picture unselected = road.picture(kStampBand);
    road.drag(kPlacedStamp.x, kPlacedStamp.y, kPlacedStamp.x, kPlacedStamp.y, 2, 0.8);
    road.waitForIdle();
    EXPECT_TRUE(steps::untilDiffers(road, kStampBand, unselected, 1)) << "the held stamp shows no selection";
    road.waitForStill(steps::kWholeScreen);
}

// A font chosen for the selected stamp through the menu's Font button: the picker, the tab, the
// row. The saved photo is judged against the choice, so the road waits until the canvas shows the
// stamp drawn again (on a busy machine it may come after the picker's idle line) and answers
// whether it did.
bool chooseFontForSelectedStamp(Road& road, steps::Place tab, steps::Place row, const std::string& name) {
    const Picture chosenBefore = road.picture(kStampBand);
    EXPECT_TRUE(tapUntilChanged(road, kMenuFontButton, steps::kWholeScreen)) << "the Font button opened no picker";
    tapAndSettle(road, tab);
    road.step(name + "-tab");
    tapAndSettle(road, row);
    return steps::untilDiffers(road, kStampBand, chosenBefore, 1);
}

// Next saves the photo; back from the share page the editor shows again. The band of the saved
// photo where the stamp stands, at the canvas's size; nothing when no photo was saved.
std::optional<Picture> saveAndComeBack(Road& road) {
    const auto before = road.libraryPhotos();
    // The share page is pushed once the photo is saved: Back waits until its bar has come.
    const Picture editorBar = road.picture(kTopBar);
    tapTaken(road, steps::kEditorNextButton);
    fs::path saved;
    const auto start = std::chrono::steady_clock::now();
    while (saved.empty() && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < kSaveLimit) {
        road.waitForIdle(1);
        for (const auto& file : road.libraryPhotos())
            if (std::find(before.begin(), before.end(), file) == before.end()) saved = file;
    }
    road.waitForIdle();
    if (saved.empty()) return std::nullopt;
    EXPECT_TRUE(road.waitForChange(kTopBar, editorBar)) << "no share page came after Next";
    road.waitForStill(steps::kWholeScreen);
    const auto file = Picture::loadImageFile(saved);
    EXPECT_TRUE(tapUntilChanged(road, steps::kShareBackButton, kTopBar)) << "Back did not leave the share page";
    if (!file) return std::nullopt;
    const double top = (kStampBand.y - 97) / 213.0, bottom = (kStampBand.y + kStampBand.height - 97) / 213.0;
    return band(*file, top, bottom).scaled(kStampBand.width, kStampBand.height);
}

}  // namespace

// A downloaded font chosen again from the picker's History: the text is typed, drawn in the font
// downloaded from the store and saved; then drawn in "ArialMT", which this system does not have
// (its fallback font draws it), and saved; then the downloaded font is chosen from the History
// tab and the photo saved once more. That last photo shows the text as the first did, and not as
// the fallback font drew it.
TEST(TextRoad, AFontChosenFromHistoryWritesTheSavedTextInThatFont) {
    Road::Options options;
    options.typedCharacters = "Snapora";
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_NO_FATAL_FAILURE(openFontListFor(road, "Snapora"));
    tapAndSettle(road, kFontListDownloadTab);
    tapAndSettle(road, kDownloadTabSecondRow);
    const Picture noAlert = road.picture(kAlertArea);
    tapTaken(road, kFontPageDownloadButton);
    road.waitUntil([&] { return savedFontStates(road).find("<true/>") != std::string::npos; });
    road.waitForIdle();
    EXPECT_TRUE(road.waitForChange(kAlertArea, noAlert)) << "no \"Download Complete\" came";
    EXPECT_TRUE(tapUntilChanged(road, kDownloadCompleteOK, kAlertArea)) << "OK left \"Download Complete\" up";
    tapAndSettle(road, kDownloadTabFirstRow);
    EXPECT_TRUE(closeColourPanel(road)) << "the colour panel did not come and go";
    road.step("downloaded-font");
    const auto downloaded = saveAndComeBack(road);
    ASSERT_TRUE(downloaded) << "the first Next saved no photo";

    selectPlacedStamp(road);
    EXPECT_TRUE(chooseFontForSelectedStamp(road, kFontListTab, kFontListSecondRow, "font-list"))
        << "the font list's choice did not change the stamp";
    road.step("fallback-font");
    const auto fallback = saveAndComeBack(road);
    ASSERT_TRUE(fallback) << "the second Next saved no photo";

    selectPlacedStamp(road);
    // Newest first: "ArialMT", then the downloaded font.
    EXPECT_TRUE(chooseFontForSelectedStamp(road, kFontListHistoryTab, kHistorySecondRow, "history"))
        << "the History tab's choice did not change the stamp";
    road.step("history-font");
    const auto fromHistory = saveAndComeBack(road);
    ASSERT_TRUE(fromHistory) << "the third Next saved no photo";

    const double fontsApart = fallback->difference(*downloaded);
    ASSERT_GT(fontsApart, 0.5) << "the downloaded font and the fallback font draw the text alike";
    EXPECT_LT(fromHistory->difference(*downloaded), fontsApart / 4)
        << "the font chosen from History did not draw the saved text";
    EXPECT_GT(fromHistory->difference(*fallback), fontsApart / 2) << "the saved text is in the fallback font";
    EXPECT_EQ(road.log().find("font regist fail"), std::string::npos);
    steps::expectNoUnavailableBuiltScreens(road);
}

// The fonts of the download tab's rows draw their samples in themselves before, during and after
// the font deletion screen: a font downloaded from the font list, the downloaded section's menu,
// "edit", then Back. The sample on each screen keeps the ink width it has in its own font (the
// system font's "Snapora" is wider), and the download tab looks as it did before.
TEST(TextRoad, FontSamplesKeepTheirFontAroundTheDeletionScreen) {
    Road::Options options;
    options.typedCharacters = "Snapora";
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_NO_FATAL_FAILURE(openFontListFor(road, "Snapora"));
    tapAndSettle(road, kFontListDownloadTab);
    tapAndSettle(road, kDownloadTabSecondRow);
    const Picture noAlert = road.picture(kAlertArea);
    tapTaken(road, kFontPageDownloadButton);
    road.waitUntil([&] { return savedFontStates(road).find("<true/>") != std::string::npos; });
    road.waitForIdle();
    EXPECT_TRUE(road.waitForChange(kAlertArea, noAlert)) << "no \"Download Complete\" came";
    EXPECT_TRUE(tapUntilChanged(road, kDownloadCompleteOK, kAlertArea)) << "OK left \"Download Complete\" up";
    road.step("downloaded-list");
    const Picture before = road.picture(kDownloadTabFirstRowArea);

    // The ink of a row's sample: the horizontal extent of its grey text on the light row.
    const auto inkWidth = [](const Picture& row) {
        int left = row.width, right = -1;
        for (int y = 0; y < row.height; ++y)
            for (int x = 0; x < row.width; ++x) {
                const std::uint32_t rgb = row.pixels[static_cast<std::size_t>(y) * row.width + x];
                const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
                if (r + g + b < 480) left = std::min(left, x), right = std::max(right, x);
            }
        return right < left ? 0 : right - left + 1;
    };
    const int inFont = inkWidth(before);
    ASSERT_GT(inFont, 20) << "no sample in the download tab's first row";

    ASSERT_TRUE(tapUntilChanged(road, kDownloadedSectionMenuButton, kSectionMenuArea)) << "no section menu came";
    road.step("section-menu");
    ASSERT_TRUE(tapUntilChanged(road, kSectionMenuEditRow, steps::kWholeScreen)) << "no deletion screen came";
    road.step("deletion-screen");
    int inDeletion = 0;
    EXPECT_TRUE(road.waitForPicture(kDeletionScreenFirstRowArea, [&](const Picture& seen) {
        inDeletion = inkWidth(seen);
        return std::abs(inDeletion - inFont) <= 2;
    })) << "the deletion screen draws the sample in another font: " << inDeletion << " points of ink, not " << inFont;

    tapAndSettle(road, kNavigationBackButton);
    road.step("back");
    const Picture after = road.picture(kDownloadTabFirstRowArea);
    EXPECT_NEAR(inkWidth(after), inFont, 2) << "back on the download tab the sample is in another font";
    EXPECT_LT(after.difference(before), 1.0) << "the download tab's first row changed";
    EXPECT_EQ(road.log().find("font regist fail"), std::string::npos);
    steps::expectNoUnavailableBuiltScreens(road);
}
