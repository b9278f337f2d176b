// The beauty screen as a person uses it: a portrait from the library opened in the editor, the
// beauty button, smoothing turned up, the eyes panel zooming to the face and eye enlargement
// turned up, the touch tools zooming to the face again after a zoom out, a slim stroke drawn on
// the cheek and undone, the touch tool left, Done back in the editor and Next saving: the saved photo's face
// differs from the original while what lies away from it does not. And a photo without a face:
// the face tab asks for the face to be marked by hand, the marks are moved and confirmed, and
// smoothing and slimming then change the marked area of the saved photo. The face found on the
// first visit is slimmed as much on a second visit, and as much once its marks are set by hand; a
// finger held still on the photo with a touch tool starts a press; the magnifier shows the
// dark-circle stroke being drawn as the photo shows it. A retouch closed without Done stays off
// the editor's photo when an effect is tapped afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"
#include "support/TestSupport.h"

using snapora::roads::Picture;
using snapora::roads::Region;
using snapora::roads::Road;
namespace steps = snapora::roads::AppSteps;
namespace fs = std::filesystem;

namespace {

constexpr double kSaveLimit = Road::kHangLimit;  // seconds from Next to the file in the library

// The beauty screen's controls at 320 x 568 points: the 107-point panel from y 408, then the row
// of Close (51 wide), the 49-point tabs and Done at y 541.
constexpr steps::Place kEditorBeautyButton{22, 541};
constexpr steps::Place kEyesTab{173, 541}, kTouchTab{222, 541}, kSlimTool{50, 461};
// Undo in the middle of the floating row, 7 points above the 160-point menu area (y 369 to 401).
constexpr steps::Place kUndoButton{140, 385};
constexpr steps::Place kTouchCancel{48, 542}, kBeautyDone{294, 541}, kBeautyClose{25, 541};
// OK of a tool's help popup, which its first use shows in the middle of the screen.
constexpr steps::Place kHelpOk{160, 420};
// The panels' sliders run from x 84 (22 high at y 19 and 62 of the panel): the thumb of a slider
// at 0 is centred at x 97, the smoothing thumb at its automatic 40 near x 175.
constexpr int kSmoothingY = 481, kEnlargeY = 438, kSlimmingY = 438;
constexpr int kSliderAtZeroX = 97, kSmoothingAt40X = 175;
constexpr steps::Place kSkinTab{75, 541}, kFaceTab{124, 541};
// OK of the face setting menu, and the default mouth mark on the stage of a 3:2 photo (the
// stage zoomed 1.1 about its centre).
constexpr steps::Place kFaceSettingOk{276, 541}, kStageMouth{160, 248};
// The face control at the left of the floating row, and the portrait's mouth mark on the stage
// zoomed to the face.
constexpr steps::Place kFaceControl{23, 385}, kFoundMouth{156, 198};
// The whole photo on the stage, and the marked face on it.
constexpr Region kStagePhoto{0, 80, 320, 250};
constexpr Region kStageMarkedFace{100, 160, 120, 150};
// The face on the beauty screen's stage, and the cheek a slim stroke pushes in.
constexpr Region kStageFace{85, 50, 110, 120};
// Both eyes on the stage zoomed to the face: enlarging them moves only a few pixels of the
// whole face.
constexpr Region kFaceZoomEyes{125, 146, 72, 28};
// The top left of the visible photo, where the magnifier of a press shows.
constexpr Region kMagnifier{0, 0, 100, 100};

// A part of a picture given in fractions of its size, scaled to w x h for comparisons.
Picture part(const Picture& picture, double x0, double y0, double x1, double y1, int w = 64, int h = 64) {
    Picture out{static_cast<int>(picture.width * (x1 - x0)), static_cast<int>(picture.height * (y1 - y0)), {}};
    const int left = static_cast<int>(picture.width * x0), top = static_cast<int>(picture.height * y0);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.pixels.push_back(picture.at(left + x, top + y));
    return out.scaled(w, h);
}

void tapAndSettle(Road& road, steps::Place place) {
    steps::tap(road, place);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
}

void dragAndSettle(Road& road, int fromX, int fromY, int toX, int toY) {
    road.drag(fromX, fromY, toX, toY);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
}

// Next in the editor, then the photo it saved into the library (empty when none came).
fs::path saveFromEditor(Road& road) {
    const auto before = road.libraryPhotos();
    steps::tap(road, steps::kEditorNextButton);
    fs::path saved;
    const auto start = std::chrono::steady_clock::now();
    while (saved.empty() && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < kSaveLimit) {
        road.waitForIdle(1);
        for (const auto& file : road.libraryPhotos())
            if (std::find(before.begin(), before.end(), file) == before.end()) saved = file;
    }
    return saved;
}

}  // namespace

TEST(BeautyRoad, APortraitRetouchedBySlidersAndTouchIsSavedWithItsFaceChanged) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    const fs::path portrait = snapora::testing::buildResourcesPath() / "tour" / "portrait-astronaut.png";
    fs::create_directories(road.photoLibrary());
    // A phone photo's size: the portrait scaled to 1024 pixels square.
    const auto source = Picture::loadImageFile(portrait);
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->scaled(1024, 1024).savePNG(road.photoLibrary() / "IMG_0100.PNG"));
    ASSERT_TRUE(steps::launchToHome(road));
    tapAndSettle(road, steps::kHomeAlbumButton);
    tapAndSettle(road, steps::kGalleryFirstThumbnail);
    tapAndSettle(road, steps::kViewerDesignButton);
    tapAndSettle(road, kEditorBeautyButton);
    road.step("beauty");
    const Picture opened = road.picture(kStageFace);

    // Smoothing to its end: the face on the stage changes. The eyes enlarged after it.
    dragAndSettle(road, kSmoothingAt40X, kSmoothingY, 300, kSmoothingY);
    EXPECT_TRUE(steps::untilDiffers(road, kStageFace, opened, 0.3)) << "smoothing changed nothing on the face";
    road.waitForStill(kStageFace);
    road.step("smoothing");
    const Picture smoothed = road.picture(kStageFace);
    // The eyes panel zooms the stage to the face; the enlargement is measured from there.
    tapAndSettle(road, kEyesTab);
    EXPECT_TRUE(steps::untilDiffers(road, kStageFace, smoothed, 1.0)) << "the eyes panel did not zoom to the face";
    road.waitForStill(steps::kWholeScreen);
    road.step("eyes-tab");
    const Picture eyesPanel = road.picture(kStageFace), faceEyes = road.picture(kFaceZoomEyes);
    dragAndSettle(road, kSliderAtZeroX, kEnlargeY, 230, kEnlargeY);
    EXPECT_TRUE(steps::untilDiffers(road, kStageFace, eyesPanel, 0.1)) << "enlarging the eyes changed nothing on the face";
    EXPECT_TRUE(steps::untilDiffers(road, kFaceZoomEyes, faceEyes, 0.3)) << "enlarging the eyes changed nothing on them";
    road.step("eyes");

    // Pinched back out, the touch tools zoom to the face again. A slim stroke across the cheek
    // changes the face; Undo takes it back.
    road.pinch(120, 20);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("zoomed-out");
    const Picture zoomedOut = road.picture(kStageFace);
    tapAndSettle(road, kTouchTab);
    road.step("touch-tools");
    tapAndSettle(road, kSlimTool);
    road.step("slim-help");
    tapAndSettle(road, kHelpOk);
    EXPECT_TRUE(steps::untilDiffers(road, kStageFace, zoomedOut, 1.0)) << "the touch tools did not zoom to the face";
    road.waitForStill(steps::kWholeScreen);
    road.step("slim-armed");
    const Picture armed = road.picture(kStageFace);
    dragAndSettle(road, 105, 135, 130, 135);
    EXPECT_TRUE(steps::untilDiffers(road, kStageFace, armed, 0.3)) << "the slim stroke changed nothing";
    road.step("slim-stroke");
    tapAndSettle(road, kUndoButton);
    EXPECT_TRUE(steps::untilWithin(road, kStageFace, armed, 0.3)) << "Undo did not take the slim stroke back";
    road.step("slim-undone");
    tapAndSettle(road, kTouchCancel);
    tapAndSettle(road, kBeautyDone);
    road.step("editor");

    const fs::path saved = saveFromEditor(road);
    road.step("saved");
    ASSERT_FALSE(saved.empty()) << "Next saved no photo into the library";
    const auto file = Picture::loadImageFile(saved);
    const auto original = Picture::loadImageFile(portrait);
    ASSERT_TRUE(file && original);
    // The face (in fractions of the square portrait) against a place away from it, the black and
    // white helmet (whitening lifts light tones by their luma everywhere, so coloured parts such
    // as the flag brighten too): the face changed, the helmet far less.
    const double face = part(*file, 0.33, 0.08, 0.55, 0.33).difference(part(*original, 0.33, 0.08, 0.55, 0.33));
    const double helmet = part(*file, 0.6, 0.7, 0.95, 0.95).difference(part(*original, 0.6, 0.7, 0.95, 0.95));
    EXPECT_GT(face, 4.0) << "the saved face is the original's";
    EXPECT_LT(helmet, face / 2) << "the retouch reached the helmet as much as the face";
    const auto scene = steps::uprightness(*file, *original);
    EXPECT_TRUE(scene.isUpright(40)) << "the saved photo is not the portrait upright: " << scene.upright;
    steps::expectNoUnavailableBuiltScreens(road);
}

TEST(BeautyRoad, APhotoWithoutAFaceIsMarkedByHandAndRetouchedWhereTheMarksAre) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    const fs::path coffee = snapora::testing::buildResourcesPath() / "tour" / "coffee.png";
    fs::create_directories(road.photoLibrary());
    const auto source = Picture::loadImageFile(coffee);
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->scaled(1200, 800).savePNG(road.photoLibrary() / "IMG_0101.PNG"));
    ASSERT_TRUE(steps::launchToHome(road));
    tapAndSettle(road, steps::kHomeAlbumButton);
    tapAndSettle(road, steps::kGalleryFirstThumbnail);
    tapAndSettle(road, steps::kViewerDesignButton);
    tapAndSettle(road, kEditorBeautyButton);
    road.step("beauty-no-face");

    // The face tab's first visit: the face setting menu with the failure popup, the marks in
    // their default places. The mouth mark is dragged down a little, which enables OK.
    tapAndSettle(road, kFaceTab);
    road.step("face-setting");
    const Picture marksBefore = road.picture(kStagePhoto);
    dragAndSettle(road, kStageMouth.x, kStageMouth.y, kStageMouth.x, kStageMouth.y + 12);
    EXPECT_TRUE(steps::untilDiffers(road, kStagePhoto, marksBefore, 0.05)) << "the mouth mark did not move";
    road.step("mouth-moved");
    tapAndSettle(road, kFaceSettingOk);
    road.step("face-set");
    const Picture marked = road.picture(kStageMarkedFace);

    // The face panel is usable now: slimming to its end. Then smoothing to its end.
    dragAndSettle(road, kSliderAtZeroX, kSlimmingY, 300, kSlimmingY);
    EXPECT_TRUE(steps::untilDiffers(road, kStageMarkedFace, marked, 0.3)) << "slimming changed nothing where the face is marked";
    road.waitForStill(kStageMarkedFace);
    road.step("slimmed");
    const Picture slimmed = road.picture(kStageMarkedFace);
    tapAndSettle(road, kSkinTab);
    dragAndSettle(road, kSmoothingAt40X, kSmoothingY, 300, kSmoothingY);
    EXPECT_TRUE(steps::untilDiffers(road, kStageMarkedFace, slimmed, 0.1)) << "smoothing changed nothing where the face is marked";
    road.step("smoothed");
    tapAndSettle(road, kBeautyDone);
    road.step("editor");

    const fs::path saved = saveFromEditor(road);
    road.step("saved");
    ASSERT_FALSE(saved.empty()) << "Next saved no photo into the library";
    const auto file = Picture::loadImageFile(saved);
    const auto original = Picture::loadImageFile(coffee);
    ASSERT_TRUE(file && original);
    // The marked face (in fractions of the photo) against the photo's top left, far from it:
    // both carry the whitening, only the face the slimming and the smoothing.
    const double face = part(*file, 0.3, 0.4, 0.7, 0.95).difference(part(*original, 0.3, 0.4, 0.7, 0.95));
    const double corner = part(*file, 0.0, 0.0, 0.2, 0.2).difference(part(*original, 0.0, 0.0, 0.2, 0.2));
    EXPECT_GT(face, corner + 2.0) << "the saved photo's marked area changed no more than its corner";
    steps::expectNoUnavailableBuiltScreens(road);
}

namespace {

// The portrait from the library in the editor.
bool openPortraitInEditor(Road& road) {
    const fs::path portrait = snapora::testing::buildResourcesPath() / "tour" / "portrait-astronaut.png";
    fs::create_directories(road.photoLibrary());
    const auto source = Picture::loadImageFile(portrait);
    if (!source || !source->scaled(1024, 1024).savePNG(road.photoLibrary() / "IMG_0102.PNG")) return false;
    if (!steps::launchToHome(road)) return false;
    tapAndSettle(road, steps::kHomeAlbumButton);
    tapAndSettle(road, steps::kGalleryFirstThumbnail);
    tapAndSettle(road, steps::kViewerDesignButton);
    return true;
}

// The portrait from the library in the editor, then the beauty screen.
bool openPortraitInBeauty(Road& road) {
    if (!openPortraitInEditor(road)) return false;
    tapAndSettle(road, kEditorBeautyButton);
    return true;
}

// On the face tab: slimming dragged to its end, and how much the face on the stage changed.
double slimmingChange(Road& road, const std::string& name) {
    const Picture before = road.picture(kStageFace);
    dragAndSettle(road, kSliderAtZeroX, kSlimmingY, 300, kSlimmingY);
    road.step(name);
    return road.picture(kStageFace).difference(before);
}

}  // namespace

// A look chosen in the editor, the effect segment, the beauty screen opened and closed without
// Done: the vignette switched on and off again leaves the editor's photo as it was before the
// visit, without the beauty screen's automatic whitening and smoothing.
TEST(BeautyRoad, ARetouchClosedWithoutDoneStaysOffThePhotoWhenAnEffectIsTapped) {
    // The effect segment of the editor's menu, and its vignette button in the panel above.
    constexpr steps::Place kEffectSegment{175, 541}, kVignetteButton{53, 461};
    // The square portrait on the editor's stage, inside its edges.
    constexpr Region kEditorPortrait{40, 64, 240, 280};
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(openPortraitInEditor(road));
    tapAndSettle(road, steps::kEditorLooksSegment);
    const Picture plain = road.picture(kEditorPortrait);
    tapAndSettle(road, steps::kEditorSecondLook);
    ASSERT_TRUE(road.waitForChange(kEditorPortrait, plain, 0.5)) << "the look changed nothing";
    road.waitForStill(steps::kWholeScreen);
    tapAndSettle(road, kEffectSegment);
    road.step("effects");
    const Picture looked = road.picture(kEditorPortrait);

    tapAndSettle(road, kEditorBeautyButton);
    road.step("beauty");
    tapAndSettle(road, kBeautyClose);
    EXPECT_TRUE(steps::untilWithin(road, kEditorPortrait, looked, 1.0)) << "closing changed the editor's photo";
    road.step("closed");
    tapAndSettle(road, kVignetteButton);
    EXPECT_TRUE(steps::untilDiffers(road, kEditorPortrait, looked, 0.3)) << "the vignette changed nothing";
    road.step("vignette-on");
    tapAndSettle(road, kVignetteButton);
    road.step("vignette-off");
    EXPECT_TRUE(steps::untilWithin(road, kEditorPortrait, looked, 1.0))
        << "the stage shows the retouch that was closed without Done";
    steps::expectNoUnavailableBuiltScreens(road);
}

TEST(BeautyRoad, FaceSlimmingChangesTheFaceAsMuchOnASecondVisit) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(openPortraitInBeauty(road));
    tapAndSettle(road, kFaceTab);
    road.step("first-visit-face");
    const double first = slimmingChange(road, "first-visit-slimmed");
    EXPECT_GT(first, 0.3) << "slimming changed nothing on the first visit";
    // Undo takes the slimming back, so Close hands back nothing and asks nothing.
    tapAndSettle(road, kUndoButton);
    tapAndSettle(road, kBeautyClose);
    road.step("editor");
    tapAndSettle(road, kEditorBeautyButton);
    tapAndSettle(road, kFaceTab);
    road.step("second-visit-face");
    const double second = slimmingChange(road, "second-visit-slimmed");
    EXPECT_GT(second, first * 0.6) << "slimming acted on a smaller face the second time: " << second << " against "
                                   << first;
    steps::expectNoUnavailableBuiltScreens(road);
}

TEST(BeautyRoad, FaceMarksSetByHandOnAFoundFaceAreSlimmedAsMuchAsTheFoundFace) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(openPortraitInBeauty(road));
    tapAndSettle(road, kFaceTab);
    road.step("found-face");
    const double found = slimmingChange(road, "found-face-slimmed");
    EXPECT_GT(found, 0.3) << "slimming changed nothing on the found face";
    tapAndSettle(road, kUndoButton);
    // The face control opens the marks where the face was found; the mouth mark moved a little
    // enables OK, which hands the marks over.
    tapAndSettle(road, kFaceControl);
    road.step("marks-by-hand");
    // Its help bubble over the face goes with a tap away from the marks.
    tapAndSettle(road, steps::Place{300, 30});
    const Picture marksBefore = road.picture(kStageFace);
    dragAndSettle(road, kFoundMouth.x, kFoundMouth.y, kFoundMouth.x, kFoundMouth.y + 20);
    EXPECT_TRUE(steps::untilDiffers(road, kStageFace, marksBefore, 0.05)) << "the mouth mark did not move";
    road.step("mouth-moved");
    tapAndSettle(road, kFaceSettingOk);
    road.step("marks-set");
    const double marked = slimmingChange(road, "marks-slimmed");
    EXPECT_GT(marked, found * 0.6) << "slimming acted on a smaller face after the marks were set by hand: " << marked
                                   << " against " << found;
    steps::expectNoUnavailableBuiltScreens(road);
}

TEST(BeautyRoad, AFingerHeldStillOnThePhotoStartsAPress) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(openPortraitInBeauty(road));
    tapAndSettle(road, kTouchTab);
    tapAndSettle(road, kSlimTool);
    tapAndSettle(road, kHelpOk);
    road.step("slim-armed");
    // Wait until the tool's size preview has faded from the middle of the photo.
    road.waitForStill(steps::kWholeScreen, 20, 2.5);
    const Picture before = road.picture(kMagnifier);
    // A finger on the cheek, held without moving: after 0.3 s the press begins, and the
    // magnifier at the top left shows what lies under the finger.
    road.press(120, 150);
    road.waitForChange(kMagnifier, before, 1);
    road.step("held-still");
    const Picture held = road.picture(kMagnifier);
    road.release();
    road.waitForIdle();
    EXPECT_GT(held.difference(before), 1.0) << "a finger held still started no press";
    steps::expectNoUnavailableBuiltScreens(road);
}

TEST(BeautyRoad, TheMagnifierShowsTheDarkCircleStrokeAsThePhotoDoes) {
    // The skin-care tab (left of Done, the menu strip at its start) and its dark-circle tool.
    constexpr steps::Place kSkinCareTab{258, 541}, kDarkCircleTool{217, 461};
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    ASSERT_TRUE(openPortraitInBeauty(road));
    tapAndSettle(road, kSkinCareTab);
    road.step("skin-care");
    tapAndSettle(road, kDarkCircleTool);
    tapAndSettle(road, kHelpOk);
    road.step("dark-circle-armed");
    road.waitForStill(steps::kWholeScreen, 20, 2.5);
    // A stroke drawn across the photo and held where it ends: the stroke lies on the photo from
    // the start to the finger, and the magnifier at the top left repeats the 100 points around
    // the finger (its centre), stroke included. A strip along the stroke, just behind the finger,
    // on the photo and in the magnifier (the same place 160 left and 170 up).
    const Region strokeOnPhoto{170, 214, 35, 12}, strokeInMagnifier{10, 44, 35, 12};
    road.press(150, 220);
    road.moveTo(150, 220, 210, 220);
    road.waitForIdle();
    road.waitForStill(kMagnifier, 10, 0.6);
    road.step("stroke-held");
    const Picture onPhoto = road.picture(strokeOnPhoto), inMagnifier = road.picture(strokeInMagnifier);
    road.release();
    road.waitForIdle();
    EXPECT_LT(inMagnifier.difference(onPhoto), 12.0) << "the magnifier does not show the stroke the photo shows";
    steps::expectNoUnavailableBuiltScreens(road);
}

// The slimming tool on the portrait: while a press drags on, the magnifier at the top left shows
// the photo round the finger with the target where the press began, as the stage shows it there
// (the copies lie on the magnifier's photo, not in its middle). Then the move area's zoom pair at
// the top right shows the skin's zoom icons.
TEST(BeautyRoad, SlimmingsMagnifierKeepsTheTargetWhereThePressBeganAndTheZoomPairIsSkinned) {
    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    const fs::path portrait = snapora::testing::buildResourcesPath() / "tour" / "portrait-astronaut.png";
    fs::create_directories(road.photoLibrary());
    const auto source = Picture::loadImageFile(portrait);
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->scaled(1024, 1024).savePNG(road.photoLibrary() / "IMG_0100.PNG"));
    ASSERT_TRUE(steps::launchToHome(road));
    tapAndSettle(road, steps::kHomeAlbumButton);
    tapAndSettle(road, steps::kGalleryFirstThumbnail);
    tapAndSettle(road, steps::kViewerDesignButton);
    tapAndSettle(road, kEditorBeautyButton);
    tapAndSettle(road, kTouchTab);
    tapAndSettle(road, kSlimTool);
    tapAndSettle(road, kHelpOk);
    road.step("slim-armed");

    // A press at (140, 200) held, then drawn 35 points to the right and held there.
    const int startX = 140, y = 200, endX = 175;
    road.press(startX, y);
    road.waitForIdle();
    road.moveTo(startX, y, endX, y, 12);
    road.waitForIdle();
    road.waitForStill(kMagnifier, 10, 0.4);
    road.step("slim-held");
    const Picture screen = road.screen();
    road.release();
    road.waitForIdle();
    // The magnifier's inside (inset from its border) against the stage round the finger: the
    // same photo with the same target at the start point.
    Picture inside{70, 70, {}}, stage{70, 70, {}};
    for (int dy = -35; dy < 35; ++dy)
        for (int dx = -35; dx < 35; ++dx) {
            inside.pixels.push_back(screen.at(50 + dx, 50 + dy));
            stage.pixels.push_back(screen.at(endX + dx, y + dy));
        }
    EXPECT_LT(inside.difference(stage), 6) << "the magnifier does not show the stage round the finger";

    // The move area on: the zoom pair shows at the top right, each half with its icon drawn (a
    // ring and its handle), not a character.
    tapAndSettle(road, kFaceControl);
    road.step("move-area");
    const Picture top = road.screen();
    const std::uint32_t plate = top.at(241, 23);  // the plate beside the zoom-out icon
    for (const int left : {237, 275}) {
        int ink = 0;
        for (int yy = 7; yy < 39; ++yy)
            for (int x = left + 2; x < left + 36; ++x) {
                const std::uint32_t p = top.at(x, yy), q = plate;
                int d = 0;
                for (int shift : {16, 8, 0}) d = std::max(d, std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)));
                ink += d > 60;
            }
        EXPECT_GT(ink, 90) << "the zoom button at " << left << " shows no icon";
    }
}
