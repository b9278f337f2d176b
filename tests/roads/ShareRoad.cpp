// The share road as a person takes it: from the camera's recent-photo button a library photo
// opened in the editor, given a look and saved with Next, the share page (on by default) showing
// the saved photo beside its source, Others handing the JPEG to a desktop application (the fixture viewer, which receives it
// byte for byte and exiftool reads), and the return button leading back to the camera.
// The share page the photo viewer opens reaches Settings from its settings button and comes back.
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include "roads/driver/AppSteps.h"
#include "roads/driver/Road.h"
#include "tools/share-server/ShareServer.h"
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
// The send-to-friends button below the return button.
constexpr steps::Place kShareSendToFriendsButton{160, 326};
// The friends list (status bar 20 points): the photo area, the title bar's search button, the
// close button, and the first row below its section header (its send button at the right).
constexpr Region kFriendsPhotoBand{74, 36, 172, 84};
constexpr steps::Place kFriendsSearchButton{300, 185};
constexpr steps::Place kFriendsCloseButton{20, 42};
constexpr Region kFriendsFirstRow{0, 229, 320, 50};
constexpr Region kFriendsFirstRowButton{214, 229, 96, 50};
constexpr steps::Place kFriendsFirstRowSend{280, 254};
// A one-line message alert: its OK button below the message, in the screen's middle; a white
// stretch of the share page beside the thumbnails' row, dimmed while an alert is over it.
constexpr steps::Place kAlertOKButton{160, 313};
constexpr Region kShareUnderAlert{0, 230, 40, 20};
constexpr double kSaveLimit = Road::kHangLimit;
constexpr double kHandOverLimit = Road::kHangLimit;

// The share page scrolled up by kShareScroll: the frame sample block's pictures and the page
// above the blocks, and the frame pager's close button (status bar 20 points, bar 44).
constexpr int kShareScroll = 360;
constexpr steps::Place kFrameSamplePicture{80, 490};
// The frame block's band between its top and the carousel (the set's name): no picture reaches it.
constexpr Region kFrameSampleNameBand{12, 402, 296, 34};
// The carousel of the block's sample pictures under the name band.
constexpr Region kFrameSampleCarousel{12, 436, 296, 96};
constexpr Region kShareAboveSamples{0, 64, 320, 120};
constexpr steps::Place kPagerCloseButton{22, 42};

// The share of a picture's pixels whose green stands well above red and blue (the fixture frames).
double greenShare(const Picture& picture) {
    if (picture.empty()) return 0;
    std::size_t green = 0;
    for (const std::uint32_t pixel : picture.pixels) {
        const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        if (g > r + 40 && g > b + 40) ++green;
    }
    return static_cast<double>(green) / static_cast<double>(picture.pixels.size());
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

double brightness(const Picture& picture) {
    const auto mean = picture.meanColour();
    return (mean[0] + mean[1] + mean[2]) / 3;
}

// The middle band of a share page thumbnail, where the 3:2 photo fitted into the square lies.
Region photoBand(const Region& thumbnail) { return {thumbnail.x, thumbnail.y + 24, thumbnail.width, thumbnail.height - 48}; }

// From a fresh launch to the share page: a library photo opened from the camera's recent-photo
// button, given a look in the editor and saved with Next; the page shows it beside its source.
// beforeSave runs just before Next.
void reachSharePage(Road& road, const std::function<void()>& beforeSave = nullptr) {
    const Picture photo = steps::roadPhoto();
    EXPECT_FALSE(photo.empty());
    EXPECT_TRUE(steps::addLibraryPhoto(road, 1));
    EXPECT_TRUE(steps::launchToCamera(road));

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
    if (beforeSave) beforeSave();
    steps::tap(road, steps::kEditorNextButton);
    const auto start = std::chrono::steady_clock::now();
    while (road.libraryPhotos().size() == before.size() &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < kSaveLimit)
        road.waitForIdle(1);
    EXPECT_EQ(road.libraryPhotos().size(), before.size() + 1) << "Next saved no photo";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("share-page");
    for (const Region& thumbnail : {kShareBeforeThumbnail, kShareAfterThumbnail}) {
        // The thumbnail fits the 3:2 photo into its square: the middle band holds the picture,
        // drawn once it is decoded off the main thread.
        const Region band = photoBand(thumbnail);
        steps::Uprightness shown{255, 255};
        EXPECT_TRUE(road.waitForPicture(band, [&](const Picture& seen) {
            shown = steps::uprightness(seen, photo);
            return shown.isUpright(45);
        })) << "a thumbnail is not the photo: " << shown.upright << " upright, " << shown.bestOther << " another way";
    }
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
    reachSharePage(road);
    if (::testing::Test::HasFailure()) return;
    const Picture photo = steps::roadPhoto();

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

// The app's own alert box double-clicked (0.45 s apart, within the desktop's double-click time):
// Others with no desktop application to hand the photo to shows "No apps to send this photo to."
// over the share page; a double click on its Confirm closes it with the first click, and the
// second, which lands on the send-to-friends button the alert covered, must reach nothing: the
// share page stays as it was, and the window says it kept the click. Judged only when the X
// server stamped the two clicks within the double-click time; made again when it did not.
TEST(ShareRoad, TheNoAppsAlertsConfirmDoubleClickedLeavesTheSharePageAsItWas) {
    // The alert box in the middle of the screen: its one button (Confirm) across its bottom,
    // over the send-to-friends button.
    constexpr steps::Place kAlertConfirmButton{160, 326};
    constexpr Region kBelowStatusBar{0, 20, 320, 548};
    steps::whileTheDoubleClickFails([&](bool& doubleClicked) {
        Road::Options options;
        options.environment["XDG_DATA_DIRS"] = "/nonexistent/snapora-road-xdg-data-dirs";
        options.environment["XDG_DATA_HOME"] = "/nonexistent/snapora-road-xdg-data";
        options.environment["XDG_CONFIG_HOME"] = "/nonexistent/snapora-road-xdg-config";
        Road road(options);
        ASSERT_TRUE(road.error().empty()) << road.error();
        reachSharePage(road);
        if (::testing::Test::HasFailure()) return;
        const Picture page = road.picture(kBelowStatusBar);

        steps::tap(road, kShareOthersButton);
        ASSERT_TRUE(road.waitForChange(kBelowStatusBar, page, 5)) << "Others showed no alert";
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        road.step("no-apps-alert");

        doubleClicked = road.doubleTap(kAlertConfirmButton.x, kAlertConfirmButton.y, 0.45);
        if (!doubleClicked) return;
        road.waitForIdle();
        road.waitForStill(steps::kWholeScreen);
        road.step("double-clicked");
        road.expectPicture(kBelowStatusBar, page, 6);
        EXPECT_TRUE(road.logHas("a double click reaches nothing but the view the first one reached"))
            << "the window did not keep the second click from the share page";
    });
}

// Sending to messenger friends as a person does: from the share page the send-to-friends button
// logs in through the messenger app (a web endpoint of the project's messenger server standing
// for it answers through the return URL), the friends list opens, an accent-free search finds
// "Ángela Ruiz", her send button uploads the photo to the object store and sends it, the row
// shows the result, and the close button leads back to the share page.
TEST(ShareRoad, APhotoIsSentToAFriendFoundByAnAccentFreeSearch) {
    snapora::tools::ShareServer messenger;
    Road::Options options;
    options.environment["SNAPORA_SECURE_CONTENT_SERVER"] = messenger.address();
    options.environment["SNAPORA_VOMO_CHANNEL_SERVER"] = messenger.address();
    options.environment["SNAPORA_VOMO_OBJECT_STORE_SERVER"] = messenger.address();
    options.environment["SNAPORA_URL_HANDLERS"] =
        "vomo=" + messenger.address() + "/app/open,vomoauth=" + messenger.address() + "/app/authorize";
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    reachSharePage(road);
    if (::testing::Test::HasFailure()) return;
    const Picture photo = steps::roadPhoto();

    // Send to friends: the login goes through the messenger app and comes back; the list opens
    // under the "logged in" message.
    steps::tap(road, kShareSendToFriendsButton);
    const auto loginStart = std::chrono::steady_clock::now();
    const auto listLoaded = [&] {
        const auto paths = messenger.paths();
        return std::find(paths.begin(), paths.end(), "GET /vomo/friends") != paths.end();
    };
    while (!listLoaded() &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - loginStart).count() < kHandOverLimit)
        road.waitForIdle(1);
    ASSERT_TRUE(listLoaded()) << "the login did not lead to the friends list";
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("friends-list");
    // The photo sits at the top of the list.
    EXPECT_TRUE(road.waitForPicture(kFriendsPhotoBand, [&](const Picture& seen) { return steps::uprightness(seen, photo).isUpright(45); }))
        << "the list does not show the photo";

    // The search: "angela" finds "Ángela Ruiz" as the first row.
    const Picture rows = road.picture(kFriendsFirstRow);
    steps::tap(road, kFriendsSearchButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    ASSERT_TRUE(road.type("angela"));
    road.waitForIdle();
    EXPECT_TRUE(road.waitForChange(kFriendsFirstRow, rows, 0.5)) << "the search changed nothing";
    road.waitForStill(steps::kWholeScreen);
    road.step("search");

    // Her send button: the photo flies, is uploaded once and sent to her.
    const Picture idle = road.picture(kFriendsFirstRowButton);
    steps::tap(road, kFriendsFirstRowSend);
    const auto sendStart = std::chrono::steady_clock::now();
    while (messenger.sends().empty() &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - sendStart).count() < kHandOverLimit)
        road.waitForIdle(1);
    ASSERT_EQ(messenger.sends().size(), 1u) << "nothing was sent";
    EXPECT_EQ(messenger.sends()[0].targetMid, "f01");
    EXPECT_EQ(messenger.sends()[0].kind, "F");
    const auto uploads = messenger.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(messenger.sends()[0].oid, "obj-1");
    const fs::path uploaded = snapora::testing::makeTempDir("friends-upload") / "upload.jpg";
    std::ofstream(uploaded, std::ios::binary) << uploads[0].image;
    const auto exif = snapora::testing::runCommand("exiftool -s3 -FileType '" + uploaded.string() + "'");
    EXPECT_EQ(exif.output.substr(0, 4), "JPEG") << exif.output;
    const auto pixels = Picture::loadImageFile(uploaded);
    ASSERT_TRUE(pixels);
    EXPECT_TRUE(steps::uprightness(*pixels, photo).isUpright(40)) << "the uploaded JPEG is not the photo";
    // The row shows the result: the button changes; the recipient is remembered.
    EXPECT_TRUE(road.waitForChange(kFriendsFirstRowButton, idle, 0.5)) << "the row did not show the send";
    road.waitForIdle();
    road.step("sent");
    const auto recent = snapora::testing::runCommand(
        "plistutil -f xml -i '" + (road.home() / "Documents" / "vomo_info" / "vomo_sent_mid_list.plist").string() + "'");
    EXPECT_NE(recent.output.find("<string>f01</string>"), std::string::npos) << recent.output;

    // The close button: back to the share page, with the "logged in" message the list opened
    // over still to be answered (the share page dimmed under it); its OK takes it away.
    steps::tap(road, kFriendsCloseButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("closed");
    EXPECT_LT(brightness(road.picture(kShareUnderAlert)), 180) << "the logged-in message is not over the share page";
    steps::tap(road, kAlertOKButton);
    road.waitForIdle();
    EXPECT_TRUE(road.waitForPicture(kShareUnderAlert, [](const Picture& seen) { return brightness(seen) > 200; }))
        << "the message stayed";
    road.step("answered");
    EXPECT_TRUE(road.waitForPicture(photoBand(kShareAfterThumbnail),
                                    [&](const Picture& seen) { return steps::uprightness(seen, photo).isUpright(45); }))
        << "the close did not lead back to the share page";

    // Back to the camera: the volume key (F2) shoots, nothing left of the message holds it.
    steps::tap(road, kShareReturnButton);
    road.waitForIdle();
    road.waitForStill(steps::kCameraBottomBar);
    ASSERT_TRUE(steps::cameraShows(road)) << "the return button did not lead to the camera";
    const auto shots = road.libraryPhotos().size();
    road.key(XK_F2);
    EXPECT_TRUE(road.waitUntil([&] { return road.libraryPhotos().size() > shots; })) << "F2 took no photo";
    road.waitForIdle();
    road.step("shot");
    steps::expectNoUnavailableBuiltScreens(road);
}

// The store's frame sets advertised on the share page: with sample pictures in the frame shop's
// overview the frame block appears below the grid; a tap on its pictures opens the set's frame
// detail page in the frame pager, and the pager's close leads back to the share page.
TEST(ShareRoad, AFrameSampleOpensItsFrameSetPage) {
    Road::Options options;
    // The blocks live only while the network is reachable: the road's machine may have none.
    options.environment["SNAPORA_REACHABILITY"] = "wifi";
    Road road(options);
    ASSERT_TRUE(road.error().empty()) << road.error();
    // The frame shop with each set's first two frames as its sample pictures.
    const std::string shop = readFile(snapora::testing::binaryDir() / "deco-catalogue" / "frame" / "v4" / "store" / "shop.json");
    ASSERT_FALSE(shop.empty());
    const std::string withSamples = std::regex_replace(
        shop, std::regex(R"x("sectionId": ([0-9]+))x"),
        R"x("smallSampleImage1": "fr$1_1_original", "smallSampleImage2": "fr$1_2_original", "sectionId": $1)x");
    ASSERT_NE(withSamples, shop);
    road.setContent("/frame/v4/store/shop", withSamples);
    // Every set's detail, made from the one the catalogue has.
    const std::string detail = readFile(snapora::testing::binaryDir() / "deco-catalogue" / "frame" / "v4" / "section" / "3001.json");
    ASSERT_FALSE(detail.empty());
    for (const std::string id : {"3002", "3003"})
        for (const std::string folder : {"/frame/v4/section/", "/frame/v4/section/nofilter/"})
            road.setContent(folder + id, std::regex_replace(detail, std::regex("3001"), id));
    // The stamp shop changes after launch, so the share page's catalogue refresh brings an answer
    // and goes on to the frame shop (an unchanged stamp catalogue ends the refresh early).
    const std::string stampShop = readFile(snapora::testing::binaryDir() / "deco-catalogue" / "v2" / "stamp" / "store" / "shop.json");
    ASSERT_FALSE(stampShop.empty());
    reachSharePage(road, [&] { road.setContent("/v2/stamp/store/shop", stampShop + "\n"); });
    if (::testing::Test::HasFailure()) return;

    // Up to the sample blocks.
    road.drag(160, 520, 160, 520 - kShareScroll, 12, 0.3);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("samples");
    // The sample pictures come from the content server and are drawn when they arrive: the band
    // above them is judged once they are there.
    EXPECT_TRUE(road.waitForPicture(kFrameSampleCarousel, [](const Picture& seen) { return greenShare(seen) > 0.05; }))
        << "the frame block shows no sample picture";
    road.waitForStill(steps::kWholeScreen);
    EXPECT_LT(greenShare(road.picture(kFrameSampleNameBand)), 0.02) << "a sample picture spills out of its place";
    const Picture share = road.screen();
    const Picture above = road.picture(kShareAboveSamples);

    steps::tap(road, kFrameSamplePicture);
    road.waitForIdle();
    EXPECT_TRUE(road.waitForChange(steps::kWholeScreen, share, 8)) << "the frame sample opened nothing";
    road.waitForStill(steps::kWholeScreen);
    road.step("frame-set-page");
    // The page asked for its set's detail.
    const auto requests = road.contentRequests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                            [](const std::string& request) { return request.rfind("GET /frame/v4/section/", 0) == 0; }))
        << "the frame set page did not load its set";

    steps::tap(road, kPagerCloseButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen);
    road.step("closed");
    road.expectPicture(kShareAboveSamples, above, 6);
    steps::expectNoUnavailableBuiltScreens(road);
}

// The share page the photo viewer opens stands on the gallery's own stack, not the router's: its
// settings button (top right) opens Settings there as it does after an editor save, showing what
// home's settings button shows, and Settings' back returns to the share page as it was.
TEST(ShareRoad, TheViewersSharePageOpensSettingsAndItsBackReturns) {
    // The viewer's bottom bar: info, then share, 42 points each, 3 apart.
    constexpr steps::Place kViewerShareButton{73, 543};
    // The share page's settings button: 44 points square, 5 from the bar's right edge.
    constexpr steps::Place kShareSettingsButton{293, 42};
    // Without a source photo the after thumbnail is centred; the 3:2 photo fills its middle band.
    constexpr Region kShareCentredPhotoBand{90, 102, 139, 91};
    // Settings below the status bar: its title bar and first rows.
    constexpr Region kSettingsTop{0, 20, 320, 300};

    Road road;
    ASSERT_TRUE(road.error().empty()) << road.error();
    const Picture photo = steps::roadPhoto();
    ASSERT_FALSE(photo.empty());
    ASSERT_TRUE(steps::addLibraryPhoto(road, 1));
    ASSERT_TRUE(steps::launchToHome(road));

    // What Settings looks like, opened from home.
    steps::tap(road, steps::kHomeSettingsButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("settings-from-home");
    const Picture settings = road.picture(kSettingsTop);
    steps::tap(road, steps::kSettingsBackButton);
    road.waitForIdle();
    ASSERT_TRUE(steps::homeShows(road));

    // The album, the photo's viewer, its share button: the share page with the photo alone.
    steps::tap(road, steps::kHomeAlbumButton);
    road.waitForIdle();
    steps::tap(road, steps::kGalleryFirstThumbnail);
    road.waitForIdle();
    ASSERT_TRUE(steps::untilShowsPhoto(road, steps::kViewerLandscapePhoto, photo, 40)) << "the viewer did not open on the photo";
    steps::tap(road, kViewerShareButton);
    road.waitForIdle();
    ASSERT_TRUE(road.waitUntil([&] { return steps::uprightness(road.picture(kShareCentredPhotoBand), photo).isUpright(45); }))
        << "the viewer's share did not open the share page";
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("share-page");
    const Picture share = road.screen();

    // The settings button: Settings, as from home.
    steps::tap(road, kShareSettingsButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("settings-from-share");
    road.expectPicture(kSettingsTop, settings, 4);

    // Its back: the share page again.
    steps::tap(road, steps::kSettingsBackButton);
    road.waitForIdle();
    road.waitForStill(steps::kWholeScreen, 30, 1);
    road.step("share-page-again");
    road.expectPicture(steps::kWholeScreen, share, 4);
    steps::expectNoUnavailableBuiltScreens(road);
}
