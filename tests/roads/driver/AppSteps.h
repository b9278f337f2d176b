// snapora::roads::AppSteps: the steps many roads share, each done as a person does it, with the
// places of the buttons taken from the screens' layout numbers at 320 x 568 points:
// - the welcome page: a tap anywhere but on the Terms and Privacy links closes it;
// - the skin chooser: its select button (205 x 36 points, 28 points above the bottom);
// - the camera intro: three pages, left by swiping past the last one;
// - the camera: the home button (top left), the shutter and the recent-photo button (the
//   bottom bar's centre and its first button), the filter button;
// - home: its panel of 100-point buttons (album and camera in the middle row) and the settings
//   button (bottom right).
// Each step answers whether the screen it leads to showed (checked by pixels a person sees).
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "roads/driver/Road.h"

namespace snapora::roads::AppSteps {

// The places, in points.
struct Place {
    int x;
    int y;
};
inline constexpr Place kChooserSelectButton{160, 522};
inline constexpr Place kWelcomeTerms{108, 533};
inline constexpr Place kWelcomePrivacy{208, 533};
inline constexpr Place kCameraHomeButton{27, 28};
inline constexpr Place kCameraShutter{160, 497};
inline constexpr Place kCameraRecentPhoto{31, 497};
inline constexpr Place kCameraFilterButton{228, 497};
inline constexpr Place kHomeCameraButton{220, 272};
inline constexpr Place kHomeAlbumButton{100, 272};
inline constexpr Place kHomeSettingsButton{290, 540};
inline constexpr Place kHomeDirectCameraButton{30, 47};
inline constexpr Place kSettingsBackButton{27, 42};
inline constexpr Place kSettingsLauncherModeRow{160, 101};
inline constexpr Place kLauncherModeHomeRow{160, 143};

inline constexpr Place kGalleryFirstThumbnail{40, 122};
inline constexpr Place kGallerySecondThumbnail{120, 122};
inline constexpr Place kViewerDesignButton{250, 543};
inline constexpr Place kEditorLooksSegment{125, 541};
inline constexpr Place kEditorSecondLook{108, 460};
inline constexpr Place kEditorNextButton{295, 541};
inline constexpr Place kEditorCloseButton{22, 22};
// The segment bar scrolls: a drag from right to left brings the stamp segment (the heart) to here.
inline constexpr Place kEditorStampSegmentAfterScroll{143, 541};
inline constexpr Place kEditorStampButton{39, 458};
inline constexpr Place kPickerFirstPackTab{172, 66};
inline constexpr Place kPickerSecondStamp{125, 162};
inline constexpr Place kGalleryCloseButton{297, 22};
// The share page's back button (the navigation bar's left button).
inline constexpr Place kShareBackButton{27, 42};

// The camera's bottom bar, the preview above it, and home's whole screen.
inline constexpr Region kCameraBottomBar{0, 430, 320, 138};
// The camera's home button: it fades to 30% while a shot is processed and takes no taps then.
inline constexpr Region kCameraHomeButtonIcon{15, 16, 24, 24};
inline constexpr Region kCameraPreview{0, 50, 320, 370};
inline constexpr Region kWholeScreen{0, 0, 320, 568};
// Home's button panel (shop, campaign, album, camera, draw, collage) and its bottom buttons.
inline constexpr Region kHomePanel{50, 97, 220, 364};
// What home shows that stays put: the draw and collage row, the direct camera button and the
// two bottom buttons (the shop, campaign and album buttons cycle their pictures, and the camera
// button's new mark sparkles now and then).
inline constexpr Region kHomeSteadyParts[] = {{50, 347, 220, 114}, {0, 20, 80, 60}, {200, 510, 120, 58}};
// Adds a test failure when home's steady parts differ from a picture of them taken before.
std::vector<Picture> homeSteadyPictures(Road& road);
void expectHomeAsBefore(Road& road, const std::vector<Picture>& before);
// The photo viewer's picture of a 3:2 landscape photo, and the editor's on the looks segment.
inline constexpr Region kViewerLandscapePhoto{0, 178, 320, 213};
inline constexpr Region kEditorLandscapePhoto{0, 97, 320, 213};
// The screen's centre, about which the Ctrl finger is mirrored in a pinch.
inline constexpr Place kScreenCentre{160, 284};

// The error panel a store's or pack's page shows when its content cannot be had ("A temporary
// error occurred...", "This item is not available."): its red mark, under the page's cover, and
// the share of that region's pixels in the mark's red (near 0 where the page shows its content).
inline constexpr Region kErrorPanelMark{120, 235, 80, 80};
double errorPanelRedShare(Road& road);

// The classes whose screens are not built yet: their slots' "is not available yet" lines are
// expected. Any other class named so is a built screen's fault.
extern const char* const kNotYetBuilt[];
// Adds a test failure for every "is not available yet" line naming a built class.
void expectNoUnavailableBuiltScreens(Road& road);

// How much a picture of a photo looks like the photo the right way up rather than turned or
// mirrored: the mean difference to the upright photo and the smallest to any of the other seven
// orientations (both scaled to one small size).
struct Uprightness {
    double upright;
    double bestOther;
    bool isUpright(double tolerance) const { return upright <= tolerance && upright < bestOther; }
};
Uprightness uprightness(const Picture& seen, const Picture& photo);
// Waits, as a person does, until the region shows the photo in any orientation and stands still
// (a viewer's page fills in as the photo is decoded, which takes long on a loaded machine);
// answers whether it did within the show limit. Which way up it shows is the
// caller's to judge.
bool untilShowsPhoto(Road& road, const Region& region, const Picture& photo, double tolerance);
// The project's photo the roads' library photos are made of, upright.
Picture roadPhoto();
// Copies the library photo stored under EXIF orientation N into the road's photo library.
bool addLibraryPhoto(Road& road, int orientation);
// Adds `count` small photos (IMG_0001.JPG on) to the road's photo library, in seven greys one
// after the other, so that a grid of them shows where it stands.
bool addGreyPhotos(Road& road, int count);

void tap(Road& road, Place place);

// The app's log line for a touch it drops: one begun while it ignored interaction events or while
// a screen change ran (a slide's end already drawn, its completion not yet run, on a busy
// machine), or while an exclusive touch was down.
inline constexpr const char* kDroppedTouchLine = "a new touch is dropped";
// How many touches the app has dropped since the road began, by its log.
std::size_t droppedTouches(const Road& road);
// A tap on a screen that may still be settling (one that came without a tap of the road's just
// before it: a link, a catalogue loaded, a fade's end; or a slide whose end is drawn before its
// completion has run): taps, waits until the app has taken the press in, and taps again while
// its log says the press was dropped, as a person taps again when nothing answers. False when
// the app still dropped it at the hang limit. What the tap does is the caller's to judge.
bool tapUntilTaken(Road& road, Place place);

// From the welcome page of a first launch through the skin chooser and the camera intro to the
// live camera.
bool firstLaunchToCamera(Road& road);
// Whether the live camera shows: its bottom bar with the shutter, the camera's picture above.
bool cameraShows(Road& road);
// From the camera to home (its home button).
bool cameraToHome(Road& road);
// Whether home shows (its camera and album buttons on the panel).
bool homeShows(Road& road);
// Waits, as a person does before the next tap, until the region looks as `enabled` again (the
// camera's buttons come back from their faded look once a shot is processed); answers whether
// it did within the show limit.
bool untilLooksLike(Road& road, const Region& region, const Picture& enabled);
// What a tap changes may come after the app's idle line on a busy machine (a page pushed once its
// data is read, a fade, a list reloaded): these look again a few times a second until the region
// differs from `before` by more than `difference` (mean channel levels, 0-255), or until it looks
// like `reference` within `tolerance`; false only when it still does not after the hang limit.
bool untilDiffers(Road& road, const Region& region, const Picture& before, double difference);
bool untilWithin(Road& road, const Region& region, const Picture& reference, double tolerance);
// A first launch, then home.
bool firstLaunchToHome(Road& road);
// A later launch, then home: the road's home and keychain start as a first launch through the
// welcome page, chooser and intro left them (made once per build of the app and its resources,
// with no server, so nothing in it names another road's servers; the catalogue is fetched from
// the road's own), and the app goes from the camera to home. For roads that judge what comes after home rather than
// the first launch: it spares them about 17 s and 8 processor seconds of the app.
bool launchToHome(Road& road);
// The same later launch, left on the live camera it opens on: for roads that judge the camera
// rather than the first launch's way to it.
bool launchToCamera(Road& road);

// The alert of a save that failed (the camera's and the editor's): its box in the screen's
// middle, and its single OK button under its message (the failure, its cause and the kept
// photo's promise).
inline constexpr Region kSaveFailureAlertBox{27, 191, 266, 187};
inline constexpr Place kSaveFailureAlertOKButton{160, 350};

// The photo library's folder made read-only while the object lives: a read-only bind mount of the
// folder on itself (as root, whom permissions do not stop), else its write permissions taken.
// error() says why it could not be made (a road then skips).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::filesystem::path folder);
    ~ReadOnlyFolder() { makeWritable(); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    const std::string& error() const { return error_; }
    void makeWritable();

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string error_;
};

// For a road whose premise is a double click (two clicks within the desktop's double-click time,
// which a held-back X server may stamp too far apart): runs `attempt`, a whole road on a fresh
// Road, which sets `doubleClicked` to what its Road::doubleTap answered and judges only when it
// is true. When the server did not give the double click the road is made again, up to `tries`
// times; when it never did, the test is skipped (nothing was judged), not failed.
void whileTheDoubleClickFails(const std::function<void(bool& doubleClicked)>& attempt, int tries = 4);

// A load on the machine beside a road, while it lives: threads that spin at the lowest priority.
class SpinningLoad {
public:
    explicit SpinningLoad(int threads = 2);
    ~SpinningLoad();
    SpinningLoad(const SpinningLoad&) = delete;
    SpinningLoad& operator=(const SpinningLoad&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// `tries` times: `toTheCheckMark` (from home, a photo made ready; false when it could not be),
// the editor's check mark and the window's close (SIGTERM) a random 0.05 to 0.5 s later, the
// moment of the save's way the close meets being the case, not a wait for anything. Every try but
// the first launches the app again, back to home.
void checkMarkThenClose(Road& road, int tries, const std::function<bool()>& toTheCheckMark);

// After saves that a window's close may have cut short: launches the app again, opens the camera
// from home (it takes in the photos kept for the next start), waits until nothing is kept, and
// expects `photos` files in the library, no two alike.
void expectEveryPhotoOnceAfterTheNextStart(Road& road, std::size_t photos);

}  // namespace snapora::roads::AppSteps
