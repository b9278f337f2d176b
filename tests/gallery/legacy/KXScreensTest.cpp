// The older picker driven by injected touches with the profile "7.1": the gallery door opens the
// album list with the camera roll's thumbnails in day sections; a thumbnail opens the viewer and
// its select button hands one media info (URL and album id) to the door's delegate; an album
// row opens that album; access refused opens the system picker; cancel keeps the last screen
// in the camera state and a camera launch reopens it; check boxes stop at the limit.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <tuple>

#include "LegacyFixtures.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXCameraStatusManager.h"
#include "gallery/SPXGalleryController.h"
#include "gallery/SPXGalleryHelper.h"
#include "gallery/SPXGalleryMediaInfo.h"
#include "gallery/SPXMenuBarThumbnailsView.h"
#include "gallery/SPXSkinManager+Gallery.h"
#include "gallery/legacy/KXAlbumsViewController.h"
#include "gallery/legacy/KXAlertHUD.h"
#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXAssetGroup.h"
#include "gallery/legacy/KXAssetGroupCell.h"
#include "gallery/legacy/KXAssetInfoView.h"
#include "gallery/legacy/KXAssetSection.h"
#include "gallery/legacy/KXAssetSections.h"
#include "gallery/legacy/KXAssetsCell.h"
#include "gallery/legacy/KXAssetsLibrary.h"
#include "gallery/legacy/KXAssetsViewController.h"
#include "gallery/legacy/KXConfig.h"
#include "gallery/legacy/KXErrorView.h"
#include "gallery/legacy/KXImagePickerController.h"
#include "gallery/legacy/KXInstantViewController.h"
#include "gallery/legacy/KXMenuBarView.h"
#include "gallery/legacy/KXMovieMenuBarView.h"
#include "gallery/legacy/KXMoviePlayerViewController.h"
#include "gallery/legacy/KXPhotoPagingScrollView.h"
#include "gallery/legacy/KXPhotoScrollView.h"
#include "gallery/legacy/KXPhotoViewController.h"
#include "gallery/legacy/KXSelectedSectionDataSource.h"
#include "gallery/legacy/KXSortOptionButton.h"
#include "gallery/legacy/KXUtility.h"
#include "gallery/legacy/KXViewUtil.h"
#include "gallery/legacy/SPXAssetsLibrary.h"
#include "gallery/legacy/SPXEndMenuBarView.h"
#include "gallery/legacy/SPXMenuBarView.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/photos/AssetRepresentation.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/AlertOverlayWindow.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MapView.h"
#include "platform/ui/MoviePlayerViewController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Transition.h"
#include "platform/ui/ViewTestSupport.h"
#include "stats/TapsyTracker.h"
#include "support/TestSupport.h"
#include "ui/SPXCustomAlertView.h"

namespace kx_screens_test {

using platform::graphics::Point;
using platform::ui::EventInjector;
using legacytest::writePhoto;

// Stands in for the application behind the door and keeps what it is handed, so a test can look at
// it after the picker has done its work. The fixture makes one instance per test and gives it both
// to the door and to the configurations, so calls from either side end up in the same lists and
// counter.
class RecordingDoorDelegate : public SPXGalleryControllerDelegate {
public:
    // Appends the whole list of a hand-over as one entry. The outer size therefore counts
    // hand-overs and the inner size counts photos: a single pick leaves finished.size() 1 and
    // finished[0].size() 1, while a refused pick leaves the outer list empty.
    void galleryController_didFinishPickingMediaWithInfos(
        SPXGalleryController*, const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& infos) override {
        finished.push_back(infos);
    }
    void galleryControllerDidCancel(SPXGalleryController*) override { ++cancels; }
    void galleryController_shareImage(SPXGalleryController*,
                                      const std::shared_ptr<platform::graphics::Image>& image) override {
        shared.push_back(image);
    }
    std::vector<std::shared_ptr<platform::graphics::Image>> shared;
    std::vector<std::vector<std::shared_ptr<SPXGalleryMediaInfo>>> finished;
    // Counts on for the life of the test, so a test that loops over rows and expects a count per
    // row has to set it back to 0 first, as the dragging test does.
    int cancels = 0;
};

// The fixture builds a library of six photos on six different days, with the clock standing at
// noon on 15 June 2026, and puts an empty root controller in the test window for the pickers to be
// presented from. The tests lean on these facts: section 0 is Trips/t0.jpg of 1 May, the last
// section is r2.jpg of the current day, and a complete camera roll counts 6.
class KXScreensTest : public viewtest::UITest {
protected:
    // Being a member, it is constructed before SetUp writes the photos and destroyed after
    // TearDown has let the door and the root go, so the library's folder outlasts the screens that
    // read from it.
    snapora::testing::photos::EmptyPhotoLibrary emptyLibrary_;

    // The base class goes first because it provides the window. The profile, the clock and the
    // shared statics are then set before a controller or a photo exists, and the door comes last,
    // once there is a library for it to open.
    void SetUp() override {
        UITest::SetUp();
        setProfile(3);
        KXUtility::resetForTesting();
        // Section headings depend on the distance from now. With noon on 15 June fixed, r1.jpg of
        // 14 June is headed "Yesterday" and r2.jpg of 15 June "Today"; with the real clock these
        // headings would change with the day the tests run.
        KXUtility::setNowForTesting(localDate(2026, 6, 15, 12));
        // lastGroupURL gives a reference to a value shared by all pickers. An album remembered by
        // an earlier test in the same process would open in place of the camera roll, and the
        // waits for six thumbnails would run out.
        KXImagePickerController::lastGroupURL().reset();
        KXConfig::resetScrollPositionsForTesting();
        SPXCameraStatusManager::resetForTesting();
        SPXGalleryController::registerClasses();
        root = std::make_shared<platform::ui::ViewController>();
        window->setRootViewController(root);
        writePhoto("r0.jpg", "2026:06:10 08:00:00", 400, 300);
        writePhoto("r1.jpg", "2026:06:14 09:00:00", 400, 300);
        writePhoto("r2.jpg", "2026:06:15 08:00:00", 400, 300);
        // Gives t0 to t2 the dates 1, 2 and 3 May, all before r0.jpg of 10 June, so the album's
        // photos take the first three day sections of the camera roll. No size is passed, so they
        // get the helper's own size, which the tests further down count on as 40 x 30 pixels.
        for (int i = 0; i < 3; ++i) writePhoto("Trips/t" + std::to_string(i) + ".jpg", "2026:05:0" + std::to_string(i + 1) + " 08:00:00");
        door = SPXGalleryController::initWithDelegate(delegate);
    }
    // The door and the root are released before the loop is run for a second, so work they had
    // queued can finish while the window still stands. The statics are reset after that, since a
    // late callback could otherwise write into them again, and the base class takes the window
    // down last.
    void TearDown() override {
        door.reset();
        root.reset();
        run(1);
        // The statistics are shared by the whole process, and the first test expects exactly two
        // clicks in them; clicks left behind by another test would break that count.
        TapsyTracker::resetForTesting();
        KXUtility::resetForTesting();
        KXImagePickerController::lastGroupURL().reset();
        SPXCameraStatusManager::resetForTesting();
        UITest::TearDown();
    }

    // Changes two fields of the profile in force and leaves the others as they were. The system
    // version goes back to 7.1 on each call, so a test that wants iOS 8 has to override the
    // version after calling this, not before. Status 3 is access granted, 1 and 2 are refusals,
    // and 0 means the user has not been asked yet.
    static void setProfile(int photoAccess) {
        auto profile = platform::foundation::DeviceProfile::current();
        profile.systemVersion = "7.1";
        profile.photoLibraryAuthorizationStatus = photoAccess;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
    }
    // Builds the moment from calendar parts, the way a capture time is written in a photo, so that
    // the fixed now and the photos' dates are counted in the same local days. Minute and second
    // are set to 0 explicitly, leaving no part of the time to a default.
    static platform::foundation::Date localDate(int year, int month, int day, int hour) {
        platform::foundation::Calendar calendar("gregorian");
        platform::foundation::DateComponents parts;
        parts.year = year;
        parts.month = month;
        parts.day = day;
        parts.hour = hour;
        parts.minute = 0;
        parts.second = 0;
        return *calendar.dateFromComponents(parts);
    }

    // Makes a new configuration on each call, with the same parent and delegate. A test that wants
    // to change settings must therefore keep the returned object, change it and launch that very
    // one; calling config() a second time gives one without the changes.
    std::shared_ptr<SPXGalleryConfig> config() {
        return SPXGalleryHelper::createConfigWithParentViewController_delegate_withHiddenStatusBar(root, delegate, true);
    }
    // Null when nothing is presented and also when the presented controller is of another class,
    // such as the system picker. The tests use that second case to tell which of the two pickers
    // came up.
    std::shared_ptr<KXImagePickerController> picker() const {
        return std::dynamic_pointer_cast<KXImagePickerController>(root->presentedViewController());
    }
    // Null as soon as another screen, for instance the viewer, lies on top of the thumbnails.
    // thumbnail() and scrollToTop() use the result without a check, so they may be called only
    // while the thumbnails are the top screen.
    std::shared_ptr<KXAssetsViewController> topThumbnails() const {
        auto p = picker();
        return p ? std::dynamic_pointer_cast<KXAssetsViewController>(p->topViewController()) : nullptr;
    }
    std::shared_ptr<KXPhotoViewController> topViewer() const {
        auto p = picker();
        return p ? std::dynamic_pointer_cast<KXPhotoViewController>(p->topViewController()) : nullptr;
    }
    // Waits until the top screen holds exactly the given number of photos and has laid out at
    // least one row. The exact number matters: a screen still showing an earlier load, say 6 where
    // 7 are expected, does not pass. The conditions run from left to right, so a missing picker or
    // missing sections count as not ready yet. False means the time ran out.
    bool waitForThumbnails(std::int32_t total) {
        return legacytest::runUntil([&] {
            run(0.2);
            auto screen = topThumbnails();
            return screen && screen->assetSections() && screen->assetSections()->totalAssetsCount() == total &&
                   !screen->tableView()->visibleCells().empty();
        });
    }
    // Returns once the picker is presented, which is before its photos are loaded, so callers go
    // on with waitForThumbnails. A failed ASSERT leaves this helper but not the test that called
    // it; the wait that follows copes with a missing picker and ends the test there.
    void launch(const std::shared_ptr<SPXGalleryConfig>& c) {
        door->launchGalleryWithConfig(c);
        ASSERT_TRUE(legacytest::runUntil([&] {
            run(0.2);
            return picker() != nullptr;
        }));
    }
    // Takes half the size of the bounds and ignores their origin. For a scroll view, whose bounds
    // move with its content, the result is the middle of what is seen only while the content
    // offset is zero.
    Point centerOf(const std::shared_ptr<platform::ui::View>& view) const {
        const auto bounds = view->bounds();
        return view->convertPoint_toView({bounds.size.width / 2, bounds.size.height / 2}, window.get());
    }
    // The thumbnail button of section s, index i, on screen.
    std::shared_ptr<platform::ui::Button> thumbnail(std::int64_t section, std::int64_t index) {
        // Looks through the rows now on screen, since a table keeps cells for those alone. A photo
        // further up or down is not found until the table has been scrolled to it, which is why
        // tests call scrollToTop() before asking for section 0.
        for (const auto& cell : topThumbnails()->tableView()->visibleCells()) {
            auto row = std::dynamic_pointer_cast<KXAssetsCell>(cell);
            if (!row) continue;
            // A button's tag packs its place into one number, section times kTagSection plus
            // index, so section 1 index 0 carries exactly kTagSection. Hidden buttons are passed
            // over because a row with fewer photos than columns keeps its spare buttons, and a
            // spare one must not be taken for a photo.
            for (const auto& button : row->imageButtons())
                if (!button->isHidden() && button->tag() == section * KXAssetsCell::kTagSection + index) return button;
        }
        // Not on screen gives null and no failure here; tap() turns that null into a test failure,
        // and the tests that use the button directly check it first.
        return nullptr;
    }
    // The thumbnails open at the newest photos, at the bottom. After the jump to the top the loop
    // runs shortly so the table lays out the upper rows; asked at once, visibleCells() could still
    // give the rows from before.
    void scrollToTop() {
        topThumbnails()->tableView()->setContentOffset_animated({0, 0}, false);
        run(0.3);
    }
    // Sends a real touch through the window at the view's centre, so whatever lies on top at that
    // point receives it; an alert still on screen would take the tap. The loop then runs for 0.6
    // seconds to let a push or a presentation settle before the caller looks at the result.
    void tap(const std::shared_ptr<platform::ui::View>& view) {
        ASSERT_NE(view, nullptr);
        EventInjector::tap(centerOf(view), window);
        run(0.6);
    }

    std::shared_ptr<RecordingDoorDelegate> delegate = std::make_shared<RecordingDoorDelegate>();
    std::shared_ptr<platform::ui::ViewController> root;
    std::shared_ptr<SPXGalleryController> door;
};

// Follows one photo the whole way: door, day sections, viewer, zoom, select button, delegate and
// click statistics. The order is fixed by the screens, as each step acts on the screen the step
// before it brought up.
TEST_F(KXScreensTest, DoorOpensCameraRollInDaySectionsAndTheViewerPicksOnePhoto) {
    launch(config());
    auto p = picker();
    // The thumbnails are pushed over the album list and do not replace it, so two controllers are
    // on the stack and the back button has an album list to return to.
    ASSERT_EQ(p->viewControllers().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<KXAlbumsViewController>(p->viewControllers()[0]));
    ASSERT_TRUE(waitForThumbnails(6));
    auto screen = topThumbnails();
    EXPECT_EQ(screen->title(), "Camera Roll");
    std::vector<std::string> headings;
    for (const auto& section : screen->assetSections()->assetSectionArray()) headings.push_back(section->sectionName());
    // Six days make six headings, but the next line reads the second from the end. The check comes
    // first because size() - 2 on a shorter list would wrap round to a huge unsigned index.
    ASSERT_GE(headings.size(), 3u);
    EXPECT_EQ(headings[headings.size() - 2], "Yesterday");
    EXPECT_EQ(headings.back(), "Today");
    EXPECT_EQ(screen->footerLabel()->text(), "6 Photos");

    // Today's photo: the viewer is pushed on it; its select button hands it over.
    const auto last = static_cast<std::int64_t>(headings.size()) - 1;
    tap(thumbnail(last, 0));
    auto viewer = topViewer();
    ASSERT_NE(viewer, nullptr);
    // The position counts from the oldest photo, starting at one. r2.jpg is the newest of six, so
    // it reads 6/6, where t0.jpg would read 1/6.
    EXPECT_EQ(viewer->titleText(), "6/6");
    auto shown = viewer->currentGalleryAsset();
    ASSERT_NE(shown, nullptr);
    // Once the screen-sized image is on the page, a double tap zooms to twice the fit and back.
    auto page = viewer->pageForIndex(viewer->currentIndex());
    ASSERT_NE(page, nullptr);
    // The page can show a smaller picture before the screen-sized one arrives, and the fitting
    // zoom belongs to the picture on the page. Waiting for load state 2 and for this very image
    // object keeps the zoom measured below from changing between the two double taps.
    ASSERT_TRUE(legacytest::runUntil([&] {
        run(0.1);
        return page->loadState() == 2 && page->image() == shown->fullScreenImage();
    }));
    const float fit = page->minimumZoomScale();
    // The point lies in the middle of the 320-point width and well clear of the bars at the top
    // and bottom. The first double tap goes from fit to 2 * fit and the second one back to fit;
    // the loop runs a second after each so the zoom has come to rest before it is read.
    EventInjector::doubleTap(Point{160, 240}, window);
    run(1);
    EXPECT_NEAR(page->zoomScale(), 2 * fit, 1e-3);
    EventInjector::doubleTap(Point{160, 240}, window);
    run(1);
    EXPECT_NEAR(page->zoomScale(), fit, 1e-3);
    tap(viewer->bottomMenuBarView()->selectButton());
    ASSERT_TRUE(legacytest::runUntil([&] {
        run(0.1);
        return !delegate->finished.empty();
    }));
    ASSERT_EQ(delegate->finished[0].size(), 1u);
    auto info = std::dynamic_pointer_cast<SPXGalleryMediaInfo>(delegate->finished[0][0]);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->kxAsset(), nullptr);
    EXPECT_TRUE(info->hasAsset());
    // The photo is compared by its address, not by object, because the delegate's media info may
    // carry its own record of the same photo. The album id is compared with the group of the
    // thumbnails the pick came from.
    EXPECT_EQ(info->kxAsset()->URL(), shown->URL());
    EXPECT_EQ(info->kxAsset()->groupPersistID(), screen->group()->persistentID());
    EXPECT_EQ(door->imagePickerController(), p);
    // The clicks reached the statistics through the door's single-pick table.
    auto tracker = TapsyTracker::sharedInstance();
    ASSERT_TRUE(tracker->waitUntilIdleForTesting(30));
    std::vector<std::string> lines;
    // A click line ends in a part that changes with the time, so it is cut before "&t=". Where
    // that text is missing, find() gives npos and substr keeps the whole line.
    for (const auto& line : tracker->clickArray()) lines.push_back(line.substr(0, line.find("&t=")));
    ASSERT_EQ(lines.size(), 2u);
    // rfind with start position 0 can match only at the very beginning, which makes it a prefix
    // test. The line itself is printed on failure. The order matters too: the tap in the list
    // comes before the choice in the viewer.
    EXPECT_EQ(lines[0].rfind("a=agy.photoselectinlist", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("a=agy.photoselectinend", 0), 0u) << lines[1];
}

TEST_F(KXScreensTest, AlbumRowOpensItsThumbnailsAndBackKeepsTheAlbumForNextTime) {
    launch(config());
    ASSERT_TRUE(waitForThumbnails(6));
    auto p = picker();
    // The left bar button goes back to the album list lying under the thumbnails. The picker is
    // kept in a variable before that, since topThumbnails() gives null once the list is on top.
    tap(topThumbnails()->navigationItem()->leftBarButtonItem()->customView());
    auto albums = std::dynamic_pointer_cast<KXAlbumsViewController>(p->topViewController());
    ASSERT_NE(albums, nullptr);
    ASSERT_TRUE(legacytest::runUntil([&] {
        run(0.2);
        // The library shows as two albums, the camera roll with all six photos and Trips with
        // three. The wait makes sure the second row exists before index 1 is read.
        return albums->tableView()->visibleCells().size() == 2;
    }));
    auto trips = std::dynamic_pointer_cast<KXAssetGroupCell>(albums->tableView()->visibleCells()[1]);
    ASSERT_NE(trips, nullptr);
    EXPECT_EQ(trips->textLabel()->text(), "Trips");
    tap(trips);
    ASSERT_TRUE(waitForThumbnails(3));
    EXPECT_EQ(topThumbnails()->title(), "Trips");
    // Leaving that album remembers it; the next picker opens on it.
    const auto tripsURL = topThumbnails()->group()->URL();
    ASSERT_TRUE(tripsURL);
    // The address is copied before this tap because the thumbnails, and with them their group, are
    // no longer the top screen afterwards. The remembered address is checked next, as it is
    // leaving the album that writes it.
    tap(topThumbnails()->navigationItem()->leftBarButtonItem()->customView());
    EXPECT_EQ(KXImagePickerController::lastGroupURL(), tripsURL);
    root->dismissViewControllerAnimated_completion(false);
    run(0.5);
    launch(config());
    // Three photos tell the remembered album apart from the camera roll: had the picker opened on
    // the camera roll, the count would be six and this wait would run out.
    ASSERT_TRUE(waitForThumbnails(3));
    EXPECT_EQ(topThumbnails()->title(), "Trips");
}

TEST_F(KXScreensTest, ARememberedAlbumThatIsGoneOpensTheThumbnailsWithoutAnAlbum) {
    KXImagePickerController::lastGroupURL() =
        platform::foundation::URL::URLWithString("assets-library://group/?id=GONE-ALBUM");
    launch(config());
    // A fixed second rather than a wait for a condition, because the test shows that something
    // does not happen. A wait for empty thumbnails would be over at once, before a wrong load of
    // the camera roll had time to arrive.
    run(1);
    auto screen = topThumbnails();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->group(), nullptr);
    // Having no sections object at all is as good as having one with no photos in it, so both
    // pass. A total above zero is the failing case, since it means photos of some other album were
    // put on this screen.
    EXPECT_FALSE(screen->assetSections() && screen->assetSections()->totalAssetsCount() > 0)
        << "the camera roll was loaded in the album's place";
    EXPECT_FALSE(KXImagePickerController::lastGroupURL()) << "the next opening shows the camera roll";
}

// The menu holds one button per way of sorting, known by tag: 2 groups by date and 1 does not
// group. The test chooses the one in force first and then the other, because choosing the one in
// force must leave the menu open for the second tap.
TEST_F(KXScreensTest, SortMenuSwitchesToOneRunAndRemembersIt) {
    launch(config());
    ASSERT_TRUE(waitForThumbnails(6));
    auto screen = topThumbnails();
    auto title = std::dynamic_pointer_cast<platform::ui::Button>(screen->navigationItem()->titleView());
    ASSERT_NE(title, nullptr);
    tap(title);
    auto menu = screen->sortOptionView();
    ASSERT_NE(menu, nullptr);
    auto byDate = std::dynamic_pointer_cast<platform::ui::Button>(menu->viewWithTag(2));
    auto none = std::dynamic_pointer_cast<platform::ui::Button>(menu->viewWithTag(1));
    ASSERT_TRUE(byDate && none);
    EXPECT_TRUE(byDate->isSelected());
    tap(byDate);  // the grouping in force: nothing changes, the menu stays
    EXPECT_NE(screen->sortOptionView(), nullptr);
    tap(none);
    ASSERT_TRUE(legacytest::runUntil([&] {
        run(0.1);
        return !screen->assetSections()->groupingByDate();
    }));
    // Without grouping the six photos lie in a single section. The menu closes with a change of
    // grouping and the title button loses its selected look, which stands for an open menu.
    EXPECT_EQ(screen->assetSections()->sectionCount(), 1u);
    EXPECT_EQ(screen->sortOptionView(), nullptr);
    EXPECT_FALSE(title->isSelected());
    // The choice is in the stored user defaults, as another program reads them.
    const auto path = platform::foundation::UserDefaults::standardUserDefaults().filePath();
    // The defaults file is read through the external plistutil program and not through
    // UserDefaults, so a value that lives only in memory does not pass. The program has to be on
    // the path of the machine running the test; a status other than 0 stops the test here.
    const auto converted = snapora::testing::runCommand("plistutil -i '" + path + "' -f xml");
    ASSERT_EQ(converted.status, 0);
    const auto at = converted.output.find("<key>kKXDefaultNameSortOption</key>");
    ASSERT_NE(at, std::string::npos) << converted.output;
    // The key element is 35 characters long: 5 for the opening tag, 24 for the name and 6 for the
    // closing tag. Searching for '<' from at + 35 therefore finds the start of the value that
    // belongs to this key, and the first "<false/>" after the key must begin at that same place. A
    // false that belongs to a later key gives a larger position and fails.
    EXPECT_EQ(converted.output.find("<false/>", at), converted.output.find_first_of('<', at + 35)) << converted.output;
}

TEST_F(KXScreensTest, RefusedAccessOpensTheSystemPicker) {
    // Statuses 1 and 2 both mean that the photos may not be read, and both must lead to the same
    // fallback.
    for (int status : {1, 2}) {
        SCOPED_TRACE(status);
        setProfile(status);
        // Calls the door directly instead of launch(), because that helper waits for the older
        // picker and would time out here, where the system picker is what should appear.
        door->launchGalleryWithConfig(config());
        ASSERT_TRUE(legacytest::runUntil([&] {
            run(0.2);
            return root->presentedViewController() != nullptr;
        }));
        auto system = std::dynamic_pointer_cast<platform::ui::ImagePickerController>(root->presentedViewController());
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->sourceType(), platform::ui::ImagePickerControllerSourceType::PhotoLibrary);
        // Each pass has to start with nothing presented, or the wait at the top of the next one
        // would be satisfied by the picker left over from this one.
        root->dismissViewControllerAnimated_completion(false);
        run(0.5);
    }
}

// Goes round the door and asks the picker itself to show, with an empty delegate. Status 2 must
// bring up something other than the older picker, while status 0 first has to pass the question to
// the user, whose answer in the profile allows access.
TEST_F(KXScreensTest, PickerShowFollowsTheAccessStatus) {
    struct Row {
        int status;
        bool galleryShown;
    } rows[] = {{3, true}, {2, false}, {0, true}};  // 0: asked, and the answer (3) allows
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        setProfile(row.status);
        auto kx = KXConfig::singleImageSelectConfigWithParentViewController_imagePickerDelegate(root, {});
        auto p = KXImagePickerController::initWithConfig(kx);
        p->show();
        ASSERT_TRUE(legacytest::runUntil([&] {
            run(0.2);
            return root->presentedViewController() != nullptr;
        }));
        // One comparison covers both outcomes: the cast succeeds only for the older picker, and
        // its result must match the row. That something was presented at all is already settled by
        // the wait above.
        EXPECT_EQ(std::dynamic_pointer_cast<KXImagePickerController>(root->presentedViewController()) != nullptr, row.galleryShown);
        root->dismissViewControllerAnimated_completion(false);
        run(0.5);
    }
}

TEST_F(KXScreensTest, CancelKeepsTheLastScreenAndTheCameraReopensIt) {
    // Saving the last state has to be asked for on the door, and here that is done before the
    // launch and the cancel that the saved state comes from.
    door->setShouldSaveLastState(true);
    launch(config());
    ASSERT_TRUE(waitForThumbnails(6));
    scrollToTop();
    tap(thumbnail(0, 0));
    auto viewer = topViewer();
    ASSERT_NE(viewer, nullptr);
    viewer->handleCloseAction();  // the close button of a single pick
    run(0.5);
    EXPECT_EQ(delegate->cancels, 1);
    auto state = SPXCameraStatusManager::sharedInstance();
    // State 2 stands for the viewer, as the rows below show: 2 reopens three screens, 1 reopens
    // two and 0 only the album list. The viewer was on top when the picker was cancelled, so 2 is
    // what must be stored.
    EXPECT_EQ(state->currentAlbumState(), 2);
    // The tapped photo is the oldest of six. Counted from the newest, which has index 0, it stands
    // at 6 - 1 = 5.
    EXPECT_EQ(state->currentAlbumIndex(), 5);  // counted from the newest end
    ASSERT_TRUE(state->currentAlbumAssetURL());
    EXPECT_FALSE(state->currentAlbumGroupURL());  // the camera roll
    root->dismissViewControllerAnimated_completion(false);
    run(0.5);

    struct Row {
        int state;
        // The stack is as deep as the state says: 2 gives albums, thumbnails and viewer, 1 gives
        // albums and thumbnails, 0 the albums alone.
        std::size_t screens;
    } rows[] = {{2, 3}, {1, 2}, {0, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        state->setCurrentAlbumState(row.state);
        // A new door is made for each state, so what is reopened comes from the shared camera
        // state and not from something the first door still holds.
        auto again = SPXGalleryController::initWithDelegate(delegate);
        // No asset and index -1 leave the choice of photo open, and the last argument asks for the
        // saved album state to decide.
        again->launchGalleryWithConfig_asset_atIndex_useAlbumState(config(), nullptr, -1, true);
        ASSERT_TRUE(legacytest::runUntil([&] {
            run(0.2);
            return picker() != nullptr;
        }));
        EXPECT_EQ(picker()->viewControllers().size(), row.screens);
        if (row.state == 2) {
            ASSERT_TRUE(legacytest::runUntil([&] {
                run(0.2);
                auto reopened = topViewer();
                // A reopened viewer starts in a preview state, before its photos have been loaded.
                // Its current photo is read after that state is over, when it can be compared with
                // the saved address.
                return reopened && !reopened->isPreviewStatus();
            }));
            EXPECT_EQ(topViewer()->currentGalleryAsset()->URL()->absoluteString(), *state->currentAlbumAssetURL());
            EXPECT_EQ(topViewer()->alAssetsGroupType(), platform::photos::kAssetsGroupSavedPhotos);
        }
        root->dismissViewControllerAnimated_completion(false);
        run(0.5);
    }

}

// Reopening on a photo: below iOS 8 the picker is presented at once; from iOS 8 the presentation
// (and the viewer's forced load) waits for the next turn of the main queue.
TEST_F(KXScreensTest, ReopeningOnAPhotoWaitsForTheNextTurnFromIOS8) {
    launch(config());
    ASSERT_TRUE(waitForThumbnails(6));
    // This shared pointer keeps the picker alive through the dismissal, so the same object can be
    // presented again below, once for each system version.
    auto shown = picker();
    auto asset = topThumbnails()->assetWithSection_row(0, 0)->originalAsset();
    ASSERT_TRUE(asset);
    root->dismissViewControllerAnimated_completion(false);
    run(0.5);
    for (const char* version : {"7.1", "8.4"}) {
        SCOPED_TRACE(version);
        const bool atOnce = std::string(version) == "7.1";
        auto profile = platform::foundation::DeviceProfile::current();
        profile.systemVersion = version;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        // No group address is passed, and index 0 belongs to the asset taken from section 0, row
        // 0, the oldest photo.
        shown->showGalleryEndWithALAsset_groupURL_atIndex(asset, std::nullopt, 0);
        // The viewer is taken from the picker's own stack. topViewer() starts from what the root
        // presents, and on 8.4 nothing is presented yet at this point.
        auto viewer = std::dynamic_pointer_cast<KXPhotoViewController>(shown->viewControllers().back());
        ASSERT_NE(viewer, nullptr);
        // Checked before the loop runs again, so work put on the main queue cannot have happened
        // yet. On 7.1 the picker is already there; on 8.4 it must not be, and it appears in the
        // run that follows.
        EXPECT_EQ(root->presentedViewController() != nullptr, atOnce);
        run(0.5);
        EXPECT_EQ(root->presentedViewController(), shown);
        EXPECT_TRUE(viewer->isViewLoaded());
        root->dismissViewControllerAnimated_completion(false);
        run(0.5);
    }
}

// Opening the viewer on a photo by its address: a photo that is gone opens the viewer on the
// error of a photo not found, with nothing to pick or inspect and no position; a photo that is
// there opens on it, its row scrolled to the top. Either way the viewer shows the camera roll.
TEST_F(KXScreensTest, ViewerOpenedOnAPhotoAddressShowsItOrSaysItIsGone) {
    launch(config());
    ASSERT_TRUE(waitForThumbnails(6));
    auto thumbnails = topThumbnails();
    ASSERT_NE(thumbnails, nullptr);
    thumbnails->showPhotoViewControllerForAssetURL(*platform::foundation::URL::URLWithString("assets-library://asset/asset.JPG?id=gone&ext=JPG"));
    // The lookup answers on the library's own time: wait for the viewer's page to show its answer
    // (the limit only bounds a hang).
    const auto errorShown = [&] {
        // Looks the viewer and its page up afresh on each call, because either may not exist yet
        // when the polling starts. A page can also own an error view that is hidden, which does
        // not count as showing an error.
        auto viewer = topViewer();
        auto page = viewer ? viewer->pageForIndex(viewer->currentIndex()) : nullptr;
        return page && page->errorView() && !page->errorView()->isHidden();
    };
    ASSERT_TRUE(legacytest::runUntil([&] {
        run(0.05);
        return errorShown();
    }, 60)) << "the viewer never said the photo is gone";
    auto gone = topViewer();
    ASSERT_NE(gone, nullptr);
    auto page = gone->pageForIndex(gone->currentIndex());
    ASSERT_TRUE(page && page->errorView());
    ASSERT_TRUE(page->errorView()->error());
    EXPECT_EQ(page->errorView()->error()->domain, "KXErrorDomain");
    // The domain and code -1 identify the error of a photo not found. The table test of
    // KXErrorView further down lists the text that belongs to it.
    EXPECT_EQ(page->errorView()->error()->code, -1);
    EXPECT_EQ(gone->topMenuBarView()->titleLabel()->text(), "");
    EXPECT_FALSE(gone->bottomMenuBarView()->selectButton()->isEnabled());
    EXPECT_FALSE(gone->bottomMenuBarView()->infoButton()->isEnabled());
    EXPECT_EQ(gone->alAssetsGroupType(), platform::photos::kAssetsGroupSavedPhotos);

    // Popped without animation so that the stack is settled before the second half. topViewer()
    // must be null here, or the wait below could be met by the viewer of the missing photo.
    picker()->popViewControllerAnimated(false);
    run(0.3);
    ASSERT_EQ(topViewer(), nullptr);
    const auto last = thumbnails->numberOfAssetSections() - 1;
    // The last row of the last section is the newest photo. It is the far end of the list, so a
    // viewer that ignored the address and opened on the first photo would not pass.
    const auto wanted = thumbnails->assetWithSection_row(last, thumbnails->numberOfAssetsAtSection(last) - 1);
    ASSERT_TRUE(wanted && wanted->URL());
    thumbnails->showPhotoViewControllerForAssetURL(*wanted->URL());
    ASSERT_TRUE(legacytest::runUntil([&] {
        run(0.05);
        auto viewer = topViewer();
        return viewer && viewer->currentGalleryAsset() != nullptr;
    }, 60)) << "the viewer never showed the photo";
    auto shown = topViewer();
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->currentGalleryAsset(), nullptr);
    // Compares the text of the addresses, since the viewer may hold a different object for the
    // same photo than the thumbnails do.
    EXPECT_EQ(shown->currentGalleryAsset()->URL()->absoluteString(), wanted->URL()->absoluteString());
    EXPECT_EQ(shown->alAssetsGroupType(), platform::photos::kAssetsGroupSavedPhotos);
    root->dismissViewControllerAnimated_completion(false);
    run(0.5);
}

// Turning reloads the thumbnails with a fade from the top over the turn's duration (none for an
// instant turn); a screen that comes back under a hidden navigation bar shows the bar again, its
// view below the bar.
TEST_F(KXScreensTest, ThumbnailsFadeOnATurnAndMakeRoomForTheBarShownAgain) {
    launch(config());
    ASSERT_TRUE(waitForThumbnails(6));
    auto thumbnails = topThumbnails();
    ASSERT_NE(thumbnails, nullptr);
    auto table = thumbnails->tableView();
    // Reads the animation under the reload key afresh each time, so the same call can show that
    // there is none and later fetch the one that was added.
    const auto fade = [&] { return table->layer()->animationForKey(KXUtility::kReloadTransitionKey); };
    // Loading the photos may have left a fade under the same key. It is removed first, or the
    // check after the instant turn could see that old animation.
    table->layer()->removeAnimationForKey(KXUtility::kReloadTransitionKey);
    // The turn's callback is called directly and with the orientation already in force. The layout
    // therefore stays as it is, and the only difference between the two calls is the duration: 0
    // must add no fade, and 0.3 must add one lasting 0.3 seconds.
    thumbnails->willAnimateRotationToInterfaceOrientation_duration(platform::ui::InterfaceOrientation::Portrait, 0);
    EXPECT_FALSE(fade()) << "an instant turn fades";
    thumbnails->willAnimateRotationToInterfaceOrientation_duration(platform::ui::InterfaceOrientation::Portrait, 0.3);
    auto transition = std::dynamic_pointer_cast<platform::ui::Transition>(fade());
    ASSERT_TRUE(transition) << "a turn reloads without the fade";
    EXPECT_EQ(transition->subtype(), platform::ui::kTransitionFromTop);
    EXPECT_DOUBLE_EQ(transition->duration(), 0.3);

    picker()->setNavigationBarHidden_animated(true, false);
    // Puts the view over the full 320 x 568 screen, as it would lie under a hidden bar. When
    // viewWillAppear shows the bar again, the view has to start at 20 + 44 = 64 and lose those 64
    // points of height, leaving 504.
    thumbnails->view()->setFrame(platform::graphics::Rect(0, 0, 320, 568));
    thumbnails->viewWillAppear(false);
    EXPECT_FALSE(picker()->isNavigationBarHidden());
    // The navigation controller lays the view out below the bar again (status bar 20, bar 44).
    EXPECT_EQ(thumbnails->view()->frame(), platform::graphics::Rect(0, 64, 320, 504));
    root->dismissViewControllerAnimated_completion(false);
    run(0.5);
}

TEST_F(KXScreensTest, CheckBoxesStopAtTheLimit) {
    // The helper takes an ordinary configuration and turns it into one for a collage, here with
    // room for two photos. The third tick below is then one too many.
    auto c = SPXGalleryHelper::setupCollageConfig_withMaxSelectCount(config(), 2);
    launch(c);
    ASSERT_TRUE(waitForThumbnails(6));
    auto library = picker()->assetsLibrary();
    EXPECT_EQ(library->className(), "SPXAssetsLibrary");
    scrollToTop();
    // Three different photos: the first of each of the first three day sections.
    std::vector<std::shared_ptr<platform::ui::Button>> checks;
    // The first three days hold one photo each and are all on screen at the top, so no scrolling
    // is needed between the ticks. The check boxes are kept in a list because the test returns to
    // the first and the third of them.
    for (int i = 0; i < 3; ++i) {
        auto button = thumbnail(i, 0);
        ASSERT_NE(button, nullptr);
        checks.push_back(std::dynamic_pointer_cast<platform::ui::Button>(button->viewWithTag(KXAssetsCell::kCheckButtonTag)));
        tap(checks.back());
    }
    // Three taps leave two picks: the third was refused, and its check box must not look ticked
    // either.
    EXPECT_EQ(library->getCountOfSelectedAssets(), 2u);
    EXPECT_TRUE(checks[0]->isSelected());
    EXPECT_TRUE(checks[1]->isSelected());
    EXPECT_FALSE(checks[2]->isSelected());  // refused: the limit is reported instead
    // Unticking makes room again (once the door's limit alert is gone).
    SPXCustomAlertView::hideAllCustomAlertView();
    // The alert about the limit covers the screen, and a tap sent while it is still going would
    // hit the alert and not the check box. Afterwards the count goes from 2 to 1 by unticking the
    // first and back to 2 by ticking the third.
    run(1);
    tap(checks[0]);
    EXPECT_FALSE(checks[0]->isSelected());
    tap(checks[2]);
    EXPECT_EQ(library->getCountOfSelectedAssets(), 2u);
    EXPECT_TRUE(checks[2]->isSelected());
}

// Keeps the library's load result for the test to hand to the screen when it chooses.
class RecordingSectionsReceiver : public KXAssetSectionsDelegate {
public:
    // Called by the library when a load ends. Until then the member is null, and that is what the
    // test waits on; it has to be reset before a second load, or the wait would be over at once
    // with the first result.
    void kxAssetsLibraryDidGetAssetSections(const std::shared_ptr<KXAssetSections>& result) override { sections = result; }
    std::shared_ptr<KXAssetSections> sections;
};

TEST_F(KXScreensTest, ALoadResultArrivingUnderTheFingerKeepsItsTick) {
    // A library change reloads the thumbnails whenever its result comes, here between the
    // finger's touch on a check box and its lift; the tick goes to the photo that was touched,
    // also when the result has an item before all others that moves every section down by one.
    struct Row {
        const char* note;
        bool itemBeforeAll;
    } rows[] = {{"the same photos", false}, {"an item came in before all", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        auto c = config();
        c->legacyConfig()->setCanMultiSelect(true);
        c->legacyConfig()->setMaxSelectCount(5);
        launch(c);
        ASSERT_TRUE(waitForThumbnails(6));
        scrollToTop();
        auto screen = topThumbnails();
        auto library = picker()->assetsLibrary();
        // The album read again (new records of the same photos), with an undated item in front
        // for the second row.
        auto receiver = std::make_shared<RecordingSectionsReceiver>();
        // Loads the album the screen is showing, but sends the answer to the receiver and not to
        // the screen. The test can then deliver it at a chosen moment, in the middle of a touch.
        library->loadAllAssets_isPartiallyLoad_delegate(screen->group(), false, receiver);
        ASSERT_TRUE(legacytest::runUntil([&] { return receiver->sections != nullptr; }));
        if (row.itemBeforeAll) {
            // Starts the list with an asset that has no photo behind it and adds the six photos in
            // their order, which makes seven. The undated one forms a section of its own at the
            // front, and each real section moves down by one.
            KXAssetsLibrary::Assets all{std::make_shared<KXAsset>()};
            for (const auto& section : receiver->sections->assetSectionArray())
                all.insert(all.end(), section->assets().begin(), section->assets().end());
            receiver->sections.reset();
            library->makeAssetSectionsWithAssets_totalAssetsCount_andNotifyToDelegate(all, static_cast<std::int32_t>(all.size()), receiver);
            ASSERT_TRUE(legacytest::runUntil([&] { return receiver->sections != nullptr; }));
        }
        // The sections now on screen are kept so the test can see when they are replaced. A new
        // load of the same photos has equal contents, so only the object tells the two apart.
        const auto before = screen->assetSections();
        auto target = thumbnail(1, 0);
        ASSERT_NE(target, nullptr);
        // The address is copied as text before the touch. Section and row numbers cannot be used
        // for this later on, because the delivery may shift them.
        const auto touched = screen->assetWithSection_row(1, 0)->URL().value().absoluteString();

        // The finger goes down on the check box and stays down, and the result is handed over
        // between this touch and its lift. Rows rebuilt in that time could lose the button under
        // the finger or put another photo there.
        auto finger = EventInjector::touchDown({centerOf(target->viewWithTag(KXAssetsCell::kCheckButtonTag))}, window);
        run(0.02);
        screen->kxAssetsLibraryDidGetAssetSections(receiver->sections);
        run(0.03);
        EventInjector::touchUp(finger);
        ASSERT_TRUE(legacytest::runUntil([&] {
            run(0.1);
            return screen->assetSections() != before;
        })) << "the result is shown once the finger is up";
        run(0.6);

        ASSERT_EQ(library->getCountOfSelectedAssets(), 1u);
        EXPECT_EQ(library->selectedAssets()[0]->URL().value().absoluteString(), touched);
        std::int64_t section = KXAssetSections::kNotFound, index = KXAssetSections::kNotFound;
        // Section and index are output arguments that start at kNotFound and receive the place of
        // the picked photo in the sections now shown. The check box is then looked up by that new
        // place, not by the old one.
        screen->assetSections()->findAssetSection_assetIndex_withAssetURL(section, index, *library->selectedAssets()[0]->URL());
        // The photo was touched in section 1, and the undated section in front moves it to 2. That
        // holds only while the screen shows the prepared result; a reload of the library's own
        // could have brought the plain six photos again, hence the condition.
        if (row.itemBeforeAll && screen->assetSections() == receiver->sections) { EXPECT_EQ(section, 2); }
        auto shown = thumbnail(section, index);
        ASSERT_NE(shown, nullptr);
        auto check = std::dynamic_pointer_cast<platform::ui::Button>(shown->viewWithTag(KXAssetsCell::kCheckButtonTag));
        EXPECT_TRUE(check && check->isSelected()) << "the new rows show the tick";

        root->dismissViewControllerAnimated_completion(false);
        run(0.5);
        // The next row expects exactly one pick, so the picks of this one are emptied before it
        // starts.
        library->resetSelectedAssets();
    }
}

TEST_F(KXScreensTest, DraggingDownInANarrowColumnCancelsFromTheViewer) {
    // The rule: more than 80 points down while the finger stays within 40 points across. The
    // drag is measured from where the scroll view starts dragging (after its touch slop), so the
    // rows keep clear of the edges.
    struct Row {
        const char* note;
        float across;
        int expectedCancels;
    } rows[] = {{"20 points across", 20, 1}, {"39 points across", 39, 1}, {"41 points across", 41, 0}, {"80 points across", 80, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        // The delegate lives through all four rows, so the count has to start again at 0 for each
        // of them.
        delegate->cancels = 0;
        launch(config());
        ASSERT_TRUE(waitForThumbnails(6));
        scrollToTop();
        tap(thumbnail(0, 0));
        ASSERT_NE(topViewer(), nullptr);
        // Slow enough to be no swipe, so only the drag rule decides: straight down until the
        // scroll view drags, then across by the row's width, then on down.
        auto finger = EventInjector::touchDown({Point{100, 200}}, window);
        Point at{100, 200};
        // Moves the finger in steps of at most 3 points along each axis with 0.03 seconds between
        // them, about 100 points a second. std::clamp shortens the last step to the distance left,
        // so the finger stops exactly on the target: 41 points are 13 steps of 3 and one of 2. The
        // limit of 100 steps ends the loop in case the target is not met.
        auto moveTo = [&](Point target) {
            for (int i = 0; i < 100 && (at.x != target.x || at.y != target.y); ++i) {
                at.x += std::clamp(target.x - at.x, -3.0f, 3.0f);
                at.y += std::clamp(target.y - at.y, -3.0f, 3.0f);
                EventInjector::touchMove(finger, {at});
                EventInjector::wait(0.03);
            }
        };
        // Three legs: 30 points straight down to get the scroll view dragging, then across by the
        // row's distance, then 100 more down. In all the finger goes from 200 to 340, which is 140
        // down and well over 80 even after the touch slop is taken off. Only the distance across
        // is left to decide, with 39 inside the limit of 40 and 41 outside it.
        moveTo({100, 230});
        moveTo({100 + row.across, 240});
        moveTo({100 + row.across, 340});
        EventInjector::touchUp(finger);
        run(1.5);
        EXPECT_EQ(delegate->cancels, row.expectedCancels);
        root->dismissViewControllerAnimated_completion(false);
        run(0.5);
    }
}

// A data source of 1500 photos of which the newest 1000 are held.
class PartlyLoaded : public KXPhotoViewDataSource {
public:
    // The held assets are bare objects with no photo behind them. The test reads only counts,
    // widths and position texts, so no picture is needed.
    PartlyLoaded() {
        for (int i = 0; i < 1000; ++i) assets.push_back(std::make_shared<KXAsset>());
    }
    std::int64_t numberOfAssetSections() override { return 1; }
    // The section holds 1000 while numberOfAssets() says 1500. The gap of 500 stands for older
    // photos that are not held, and the viewer has to add it to its positions.
    std::int64_t numberOfAssetsAtSection(std::int64_t) override { return 1000; }
    std::shared_ptr<KXAsset> assetWithSection_row(std::int64_t, std::int64_t row) override {
        return row >= 0 && row < 1000 ? assets[static_cast<std::size_t>(row)] : nullptr;
    }
    std::int64_t numberOfAssets() override { return 1500; }
    bool isAssetsFullyLoaded() override { return false; }
    std::vector<std::shared_ptr<KXAsset>> assets;
};

TEST_F(KXScreensTest, ViewerOfAPartlyLoadedAlbumPagesTheNewestThousand) {
    // The viewer is used without a picker and is made the window's root controller, which is
    // enough for it to load its view and lay out its pages.
    auto viewer = KXPhotoViewController::initWithSection_row_photoDataSource(0, 0, std::make_shared<PartlyLoaded>());
    window->setRootViewController(viewer);
    run(0.5);
    EXPECT_EQ(viewer->numberOfPages(), 1000);
    const float width = viewer->pagingScrollView()->bounds().size.width;
    EXPECT_FLOAT_EQ(viewer->pagingScrollView()->contentSize().width, 1000 * width);
    // Page 0 is the oldest photo held, with 1500 - 1000 = 500 older ones before it, so it reads
    // 501. The last page, index 999, is 500 + 999 + 1 = 1500. Thousands are set off by a comma.
    EXPECT_EQ(viewer->titleText(), "501/1,500");
    EXPECT_EQ(viewer->topMenuBarView()->titleLabel()->text(), "501/1,500");
    viewer->scrollToIndex(999);
    run(0.2);
    EXPECT_EQ(viewer->titleText(), "1,500/1,500");
}

TEST_F(KXScreensTest, APhotoAddedMeanwhileShowsUpInTheThumbnails) {
    launch(config());
    ASSERT_TRUE(waitForThumbnails(6));
    auto library = picker()->assetsLibrary();
    // Three values: 0 while the save is running, 1 when it gave an address and -1 when it did not.
    // A failed save therefore ends the wait as well and is reported by the check below it. It is
    // atomic because the completion may come on another thread than the one waiting.
    std::atomic<int> written{0};
    library->writeImageDataToSavedPhotosAlbum_metadata_completionBlock(
        snapora::testing::photos::makeJpeg(40, 30), std::nullopt,
        [&](const std::optional<platform::foundation::URL>& url, const std::optional<platform::foundation::Error>&) {
            written = url ? 1 : -1;
        });
    ASSERT_TRUE(legacytest::runUntil([&] { return written != 0; }));
    ASSERT_EQ(written, 1);
    // Nobody asks the screen to reload; the library's own change message has to do it. The count
    // must go from 6 to 7.
    EXPECT_TRUE(waitForThumbnails(7)) << "the library change did not reload the thumbnails";
}

TEST_F(KXScreensTest, ShareOfASkipCropPickSendsTheShownPhoto) {
    launch(SPXGalleryHelper::setupSkipCropConfig(config()));
    ASSERT_TRUE(waitForThumbnails(6));
    scrollToTop();
    tap(thumbnail(0, 0));
    auto viewer = topViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->selectButtonTitleKey(), "gallery_edit");
    auto share = viewer->bottomMenuBarView()->shareButton();
    ASSERT_NE(share, nullptr);
    tap(share);
    // One tap must send exactly one image. The sizes compared below are in points: 40 x 30 pixels
    // at a screen scale of 2 make 20 x 15.
    ASSERT_EQ(delegate->shared.size(), 1u);
    ASSERT_NE(delegate->shared[0], nullptr);
    // The oldest photo (40 x 30 pixels) at the screen's scale.
    EXPECT_EQ(delegate->shared[0]->size(), platform::graphics::Size(20, 15));
    // Without skip-crop there is no share button.
    root->dismissViewControllerAnimated_completion(false);
    run(0.5);
    // Launches again through the same door with a plain configuration. The share button and the
    // title key must come from the configuration in use and not linger from the skip-crop pick
    // before.
    launch(config());
    ASSERT_TRUE(waitForThumbnails(6));
    scrollToTop();
    tap(thumbnail(0, 0));
    ASSERT_NE(topViewer(), nullptr);
    EXPECT_EQ(topViewer()->bottomMenuBarView()->shareButton(), nullptr);
    EXPECT_EQ(topViewer()->selectButtonTitleKey(), "gallery_select");
}

TEST_F(KXScreensTest, LanguageSwitchRelabelsTheOpenScreens) {
    launch(config());
    ASSERT_TRUE(waitForThumbnails(6));
    auto p = picker();
    auto albums = std::dynamic_pointer_cast<KXAlbumsViewController>(p->viewControllers().front());
    auto thumbnails = topThumbnails();
    // Reads the title of a screen's right bar button. If the item, its custom view or the title is
    // missing, it gives an empty string, so the comparison fails with a readable message and no
    // null pointer is followed.
    auto cancelTitle = [](const std::shared_ptr<platform::ui::ViewController>& screen) {
        auto item = screen->navigationItem()->rightBarButtonItem();
        auto button = item ? std::dynamic_pointer_cast<platform::ui::Button>(item->customView()) : nullptr;
        return button ? button->titleForState(platform::ui::kControlStateNormal).value_or("") : std::string();
    };
    EXPECT_EQ(cancelTitle(thumbnails), "Cancel");
    // The picker is asked for Japanese while its screens stay open. The album list is checked too,
    // although it lies under the thumbnails, because it must have its new title by the time the
    // user goes back to it.
    p->updateGalleryForLanguageCode("ja");
    EXPECT_EQ(albums->title(), "アルバム");
    EXPECT_EQ(cancelTitle(thumbnails), "キャンセル");
    EXPECT_EQ(thumbnails->footerLabel()->text(), "6枚の写真");
    // A section headed with the word for today shows its date text instead, in the new language.
    EXPECT_EQ(thumbnails->assetSections()->assetSectionArray().back()->sectionName(), "06. 15/月");
    // A code without tables keeps the Japanese texts; an empty code changes nothing.
    p->updateGalleryForLanguageCode("xx");
    p->updateGalleryForLanguageCode("");
    EXPECT_EQ(cancelTitle(thumbnails), "キャンセル");
}

TEST_F(KXScreensTest, RecentPhotoButtonOpensTheViewerOnTheNewestPhoto) {
    // The camera's recent-photo button: no asset, index -1, the viewer asked for.
    door->launchGalleryWithConfig_asset_atIndex_useAlbumState_shouldShowImageEnd(config(), nullptr, -1, false, true);
    ASSERT_TRUE(legacytest::runUntil([&] {
        run(0.2);
        auto viewer = topViewer();
        // The viewer can be on top before it has its photos. The test waits until the preview
        // state is over and a current photo is known, since both the photo and the position are
        // read afterwards.
        return viewer && !viewer->isPreviewStatus() && viewer->currentGalleryAsset();
    }));
    // The viewer asked for does not come alone: the album list and the thumbnails lie under it, so
    // going back works as it does after a tap on a thumbnail.
    EXPECT_EQ(picker()->viewControllers().size(), 3u);
    auto newest = topViewer()->currentGalleryAsset();
    ASSERT_TRUE(newest->originalAsset());
    EXPECT_EQ(newest->originalAsset()->record().relativePath, "r2.jpg");  // taken 2026:06:15
    EXPECT_EQ(topViewer()->titleText(), "6/6");
}

TEST_F(KXScreensTest, APhotoRemovedWhileShownGivesThePageItsErrorView) {
    launch(config());
    ASSERT_TRUE(waitForThumbnails(6));
    scrollToTop();
    tap(thumbnail(0, 0));
    auto viewer = topViewer();
    ASSERT_NE(viewer, nullptr);
    auto asset = viewer->currentGalleryAsset();
    ASSERT_TRUE(asset && asset->originalAsset());
    // No error view may exist before the file is removed; otherwise the wait further down would be
    // met at once and prove nothing.
    EXPECT_EQ(viewer->errorViewOfPage(viewer->currentIndex()), nullptr);
    // The file goes, before the thumbnails take the change in (they ignore it here, as while the
    // viewer deletes a photo); the page loads again.
    picker()->pickerConfig()->setForceDisableUpdatingForAssetsChanged(true);
    std::filesystem::remove(platform::photos::PhotoStore::defaultRoot() / asset->originalAsset()->record().relativePath);
    // The file was removed behind the library's back, so the store is told to look at the disk
    // again. Without it the library would still list the photo.
    platform::photos::PhotoLibrary::sharedPhotoLibrary()->store()->refresh();
    // Both pictures held by the asset are dropped. With one of them still there the page could
    // show it again and would not have to ask the library for a photo that is gone.
    asset->setFullScreenImage(nullptr);
    asset->setThumbnailForEnd(nullptr);
    viewer->reloadCurrentImage();
    ASSERT_TRUE(legacytest::runUntil([&] {
        run(0.1);
        return viewer->errorViewOfPage(viewer->currentIndex()) != nullptr;
    }));
    auto error = viewer->errorViewOfPage(viewer->currentIndex());
    EXPECT_EQ(error->descriptionLabel()->text(), "A temporary problem occurred. Please try again later.");
    EXPECT_TRUE(error->button()->isHidden());
    // The asset lets go of its library photo once that can no longer be found. The next test
    // relies on the difference: there the photo is still listed, so originalAsset() stays set and
    // the page says something else.
    EXPECT_EQ(asset->originalAsset(), nullptr);
}

// A photo still in the library whose file gives no picture (cut short): its page says it cannot
// be opened, in the newer viewer's words, instead of turning its spinner for ever.
TEST_F(KXScreensTest, APhotoThatCannotBeDecodedSaysSoOnItsPage) {
    // The newest photo cut to half its bytes before the library is read: listed, never decoded.
    const auto file = platform::photos::PhotoStore::defaultRoot() / "r2.jpg";
    std::string bytes;
    {
        // Reading and writing each have a block of their own, so the input stream is closed before
        // the file is opened for writing and the shortened file is flushed and closed before the
        // library looks at it.
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Makes sure there is enough of the file for the first half to be a real remainder and not a
    // handful of bytes.
    ASSERT_GT(bytes.size(), 200u);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    }
    // The camera's recent-photo button: the viewer on the newest photo.
    door->launchGalleryWithConfig_asset_atIndex_useAlbumState_shouldShowImageEnd(config(), nullptr, -1, false, true);
    // Declared outside the wait and assigned inside it, so the checks below look at the very
    // viewer for which the wait ended.
    std::shared_ptr<KXPhotoViewController> viewer;
    ASSERT_TRUE(legacytest::runUntil([&] {
        run(0.1);
        viewer = topViewer();
        return viewer && viewer->currentGalleryAsset() && viewer->errorViewOfPage(viewer->currentIndex()) != nullptr;
    })) << "the page never said anything";
    auto asset = viewer->currentGalleryAsset();
    // The page has two reasons to show an error. A photo that is gone loses its library photo,
    // while this one keeps it and gets the text about not being openable.
    ASSERT_TRUE(asset->originalAsset()) << "a photo still in the library was taken for one gone";
    EXPECT_EQ(asset->originalAsset()->record().relativePath, "r2.jpg");
    EXPECT_EQ(viewer->errorViewOfPage(viewer->currentIndex())->descriptionLabel()->text(), "This photo cannot be opened.");
}

// The alerts on screen (the platform shows them in its overlay window).
std::vector<std::shared_ptr<platform::ui::AlertView>> alertsOnScreen() {
    // Collects the alerts by walking down the overlay window from the top, each view before its
    // children. Without an overlay window the list is empty, which is a valid answer: no alert was
    // shown.
    std::vector<std::shared_ptr<platform::ui::AlertView>> alerts;
    auto overlay = platform::ui::AlertOverlayWindow::current();
    if (!overlay) return alerts;
    // The walk is held in a std::function because it calls itself for each subview, and a lambda
    // has no name of its own to call.
    std::function<void(const std::shared_ptr<platform::ui::View>&)> walk = [&](const std::shared_ptr<platform::ui::View>& view) {
        // An alert can still be in the window while it is going away, so being in the tree is not
        // enough and isVisible() decides.
        if (auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(view); alert && alert->isVisible())
            alerts.push_back(alert);
        for (const auto& child : view->subviews()) walk(child);
    };
    walk(overlay);
    return alerts;
}

// Each row deletes or keeps the same oldest photo and then puts the library back to six photos, so
// the rows do not depend on one another. Three things are compared every time: the file on disk,
// the viewer's position and the thumbnails underneath.
TEST_F(KXScreensTest, TrashDeletesThePhotoFromDiskAndThumbnailsOrKeepsItWhenRefused) {
    // The deletion asks the user first (the platform's policy) and needs a folder it may write.
    struct Row {
        const char* note;
        platform::photos::DeletionConfirmation answer;
        bool readOnlyFolder;
        bool deleted;
        bool cannotDeleteAlert;
    } rows[] = {
        {"confirmed", platform::photos::DeletionConfirmation::Confirm, false, true, false},
        {"refused by the user", platform::photos::DeletionConfirmation::Refuse, false, false, false},
        {"read-only folder", platform::photos::DeletionConfirmation::Confirm, true, false, true},
    };
    const auto trips = platform::photos::PhotoStore::defaultRoot() / "Trips";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        // The row before has raised the system version to 8.4. This call brings back 7.1, and the
        // version is raised again only after the thumbnails are open.
        setProfile(3);
        launch(config());
        ASSERT_TRUE(waitForThumbnails(6));
        scrollToTop();
        // The trash needs the newer photo framework: the same picker on an iOS 8 system.
        auto profile = platform::foundation::DeviceProfile::current();
        profile.systemVersion = "8.4";
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        platform::photos::PhotoLibrary::setDeletionConfirmation(row.answer);
        // Removing a file changes its folder, so it is the folder's write permission that counts
        // and not the file's own. With that taken away the deletion fails although the user has
        // confirmed it.
        if (row.readOnlyFolder) std::filesystem::permissions(trips, std::filesystem::perms::owner_write,
                                                             std::filesystem::perm_options::remove);
        tap(thumbnail(0, 0));  // the oldest photo, Trips/t0.jpg
        auto viewer = topViewer();
        ASSERT_NE(viewer, nullptr);
        auto trash = viewer->bottomMenuBarView()->trashButton();
        ASSERT_NE(trash, nullptr);
        auto asset = viewer->currentGalleryAsset();
        ASSERT_TRUE(asset && asset->originalAsset());
        // The path is put together before the deletion, because an asset whose photo is gone may
        // no longer have a record to ask.
        const auto file = platform::photos::PhotoStore::defaultRoot() / asset->originalAsset()->record().relativePath;
        auto config = picker()->pickerConfig();

        tap(trash);
        // Ends when the file is gone or when the application takes touches again, which covers a
        // refused or failed deletion too. The result is not looked at here, since the checks below
        // tell which of the outcomes it was.
        legacytest::runUntil([&] {
            run(0.2);
            return !std::filesystem::exists(file) || !platform::ui::Application::sharedApplication().isIgnoringInteractionEvents();
        });
        run(1.5);  // the page's fade out and back
        EXPECT_EQ(std::filesystem::exists(file), !row.deleted);
        EXPECT_EQ(topViewer(), viewer);
        // The viewer stays open on the first position in all three rows; only the total differs, 5
        // after a deletion and 6 otherwise.
        EXPECT_EQ(viewer->titleText(), row.deleted ? "1/5" : "1/6");
        EXPECT_FALSE(platform::ui::Application::sharedApplication().isIgnoringInteractionEvents());
        EXPECT_EQ(alertsOnScreen().size(), row.cannotDeleteAlert ? 1u : 0u);
        if (row.cannotDeleteAlert) { EXPECT_EQ(alertsOnScreen()[0]->title(), "This photo cannot be deleted."); }
        // Library-change updates come back: at once after a failure, 3 seconds after a deletion.
        if (row.deleted) { EXPECT_TRUE(config->forceDisableUpdatingForAssetsChanged()); }
        // Longer than the 3 seconds for which updates are held back after a deletion, so by now
        // the thumbnails have been allowed to take in the change.
        run(3.5);
        EXPECT_FALSE(config->forceDisableUpdatingForAssetsChanged());
        // The thumbnails under the viewer list what is on disk.
        auto thumbnails = std::dynamic_pointer_cast<KXAssetsViewController>(picker()->viewControllers().at(1));
        ASSERT_NE(thumbnails, nullptr);
        EXPECT_EQ(thumbnails->assetSections()->totalAssetsCount(), row.deleted ? 5 : 6);
        // The first thumbnail is the deleted photo's address exactly when nothing was deleted.
        // After a deletion t1.jpg has moved up to the first place.
        EXPECT_EQ(thumbnails->assetWithSection_row(0, 0)->URL() == asset->URL(), !row.deleted);
        // The folder gets its permissions back before anything else is written or cleaned up in
        // it. This runs in every row and changes nothing where the permission was never taken
        // away.
        std::filesystem::permissions(trips, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
        for (const auto& alert : alertsOnScreen()) alert->dismissWithClickedButtonIndex_animated(0, false);
        root->dismissViewControllerAnimated_completion(false);
        run(0.5);
        // Writes the deleted photo again with its old name and date, and the refresh makes the
        // store see it. The next row then finds six photos with t0.jpg as the oldest.
        if (row.deleted) writePhoto("Trips/t0.jpg", "2026:05:01 08:00:00");
        platform::photos::PhotoLibrary::sharedPhotoLibrary()->store()->refresh();
    }
}

// The profile stays at 7.1 here, unlike in the test before, so the bar must be built without the
// trash while the information button is still there.
TEST_F(KXScreensTest, TrashIsOnlyOfferedOnIOS8ForASinglePick) {
    launch(config());
    ASSERT_TRUE(waitForThumbnails(6));
    scrollToTop();
    tap(thumbnail(0, 0));
    ASSERT_NE(topViewer(), nullptr);
    EXPECT_EQ(topViewer()->bottomMenuBarView()->trashButton(), nullptr) << "7.1 has no photo framework";
    EXPECT_NE(topViewer()->bottomMenuBarView()->infoButton(), nullptr);
}

TEST_F(KXScreensTest, InfoPanelListsThePhotosSizeResolutionDateAndAlbum) {
    launch(config());
    ASSERT_TRUE(waitForThumbnails(6));
    scrollToTop();
    tap(thumbnail(0, 0));  // Trips/t0.jpg, 40 x 30, taken 2026:05:01 08:00:00, no place
    auto viewer = topViewer();
    ASSERT_NE(viewer, nullptr);
    const auto bytes = std::filesystem::file_size(platform::photos::PhotoStore::defaultRoot() / "Trips/t0.jpg");
    tap(viewer->bottomMenuBarView()->infoButton());
    auto panel = viewer->infoView();
    ASSERT_NE(panel, nullptr);
    // Slid in over the whole viewer, raised under the hidden status bar.
    EXPECT_EQ(panel->frame(), platform::graphics::Rect(0, -20, 320, viewer->view()->bounds().size.height + 20));
    EXPECT_FALSE(viewer->pagingScrollView()->isScrollEnabled());
    EXPECT_EQ(panel->titleLabel()->text(), "t0");
    std::vector<std::pair<std::string, std::string>> rows;
    // The panel's rows are copied into pairs of title and value, so that one comparison checks the
    // texts, their number and their order.
    for (const auto& row : panel->rows()) rows.emplace_back(row.title->text(), row.value->text());
    // The size is formatted by the panel's own function from the size of the file on disk, so the
    // test does not depend on how many bytes the JPEG happens to have. The album is the one the
    // photo was opened from, the camera roll, although its file lies in Trips.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Size", KXAssetInfoView::fileSizeText(static_cast<long long>(bytes))},
        {"Resolution", "40 x 30"},
        {"Date Taken", "2026/05/01 08:00:00"},
        {"Album", "Camera Roll"}};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(panel->rows()[1].box->frame().origin.y, 45);
    EXPECT_EQ(panel->locationValueLabel()->text(), "Not available");
    // A photo without a place has no map at all, not merely a hidden one.
    EXPECT_EQ(panel->mapView(), nullptr);
    // A second tap on info while the panel is up changes nothing.
    viewer->didSelectedInfoButton(nullptr);
    EXPECT_EQ(viewer->infoView(), panel);

    tap(panel->closeButton());
    EXPECT_EQ(viewer->infoView(), nullptr);
    EXPECT_EQ(panel->superview(), nullptr);
    // Opening the panel stopped the paging, so a drag on the panel could not turn the pages
    // beneath it. Closing has to switch it on again, or the viewer would stay stuck on this photo.
    EXPECT_TRUE(viewer->pagingScrollView()->isScrollEnabled());
}

TEST_F(KXScreensTest, InfoPanelOfAPlacedPhotoShowsItsMapAndPlace) {
    // Adds a seventh photo before the launch, taken at 11:00 on the current day. r2.jpg is from
    // 08:00 of that day, so the new one comes second in the last section, at index 1. The two
    // coordinates are written into the photo's properties.
    snapora::testing::photos::writeBytes(
        platform::photos::PhotoStore::defaultRoot() / "g.jpg",
        snapora::testing::photos::makeJpeg(40, 30, snapora::testing::photos::shotProperties("2026:06:15 11:00:00", 48.8566, 2.3522)));
    launch(config());
    ASSERT_TRUE(waitForThumbnails(7));
    auto screen = topThumbnails();
    const auto today = static_cast<std::int64_t>(screen->assetSections()->sectionCount()) - 1;
    tap(thumbnail(today, 1));
    auto viewer = topViewer();
    ASSERT_NE(viewer, nullptr);
    // Makes sure the tap opened the placed photo. With r2.jpg in its place the wait for a map
    // would run out without saying why.
    ASSERT_EQ(viewer->currentGalleryAsset()->originalAsset()->defaultRepresentation()->filename(), "g.jpg");
    tap(viewer->bottomMenuBarView()->infoButton());
    auto panel = viewer->infoView();
    ASSERT_NE(panel, nullptr);
    // The place and the map come after the panel is shown, so the test polls for the map before it
    // reads the place's name.
    ASSERT_TRUE(legacytest::runUntil([&] {
        run(0.1);
        return panel->mapView() != nullptr;
    }));
    EXPECT_EQ(panel->locationValueLabel()->text(), "Paris, France");
    auto map = panel->mapView();
    ASSERT_EQ(map->annotations().size(), 1u);
    // The single pin is selected too, not just put on the map.
    EXPECT_EQ(map->selectedAnnotations().size(), 1u);
    EXPECT_NEAR(map->centerCoordinate().latitude, 48.8566, 1e-3);
    // The box ends just below the map.
    run(0.1);
    // The box has to grow when the map is added under the text. Its height is the map's lower edge
    // plus half a point.
    EXPECT_FLOAT_EQ(panel->locationBgImageView()->frame().size.height, map->frame().origin.y + map->frame().size.height + 0.5f);
}

TEST_F(KXScreensTest, CameraButtonOpensTheSystemPickerAskingFirstWhenPhotosArePicked) {
    auto c = config();
    ASSERT_NE(c->legacyConfig(), nullptr);
    // An ordinary configuration changed by hand: several picks, at most five, and a camera button
    // in the bar. It must be the kept object c that is launched, as the changes are made on it.
    c->legacyConfig()->setCanMultiSelect(true);
    c->legacyConfig()->setMaxSelectCount(5);
    c->legacyConfig()->setIsSupportedTakingPhoto(true);
    launch(c);
    ASSERT_TRUE(waitForThumbnails(6));
    scrollToTop();
    auto bar = topThumbnails()->bottomMenuBarView();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->cameraButton(), nullptr);
    // Nothing picked: the bar stays up for the camera, which opens at once.
    EXPECT_FALSE(bar->attachButton()->isEnabled());
    tap(bar->cameraButton());
    // The camera is presented by the picker and not by the root, so the older picker stays open
    // underneath and can be returned to.
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::ui::ImagePickerController>(picker()->presentedViewController()));
    picker()->dismissViewControllerAnimated_completion(false);
    run(0.5);

    auto library = picker()->assetsLibrary();
    for (int i = 0; i < 2; ++i) tap(thumbnail(i, 0)->viewWithTag(KXAssetsCell::kCheckButtonTag));
    ASSERT_EQ(library->getCountOfSelectedAssets(), 2u);
    // The order of the answers matters. "No" must leave both picks in place, and the second row
    // needs them for its question to appear again; "Yes" empties the picks and so has to come
    // last.
    struct Answer {
        const char* note;
        bool yes;
    } answers[] = {{"no keeps the picks", false}, {"yes opens the picker", true}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.note);
        tap(bar->cameraButton());
        auto alert = bar->cameraAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->message(), "2 photos selected will be canceled. Do you want to continue?");
        EXPECT_EQ(alert->title(), std::nullopt);
        // The alert knows which of its buttons is which, so the index is asked for and its title
        // checked before the tap. A tap on the wrong button cannot pass for the right answer.
        const int index = answer.yes ? alert->firstOtherButtonIndex() : alert->cancelButtonIndex();
        EXPECT_EQ(alert->buttonTitleAtIndex(index), answer.yes ? "Yes" : "No");
        tap(alert->buttonAtIndex(index));
        run(0.5);
        EXPECT_EQ(std::dynamic_pointer_cast<platform::ui::ImagePickerController>(picker()->presentedViewController()) != nullptr,
                  answer.yes);
        // Saying yes costs the picks: the count falls from 2 to 0 as the camera opens, and after a
        // no it is still 2.
        EXPECT_EQ(library->getCountOfSelectedAssets(), answer.yes ? 0u : 2u);
    }
}

TEST_F(KXScreensTest, CollageStripAddsRemovesAndOpensTheViewerOverThePicks) {
    launch(SPXGalleryHelper::setupCollageConfig_withMaxSelectCount(config(), 4));
    ASSERT_TRUE(waitForThumbnails(6));
    scrollToTop();
    auto screen = topThumbnails();
    // The bar and the library are made from classes the collage configuration names. The casts
    // show that the application's own kinds were built, and the strip of tiles belongs to that
    // kind of bar.
    auto bar = std::dynamic_pointer_cast<SPXMenuBarView>(screen->bottomMenuBarView());
    ASSERT_NE(bar, nullptr) << "the collage configuration names the application's bar";
    auto library = std::dynamic_pointer_cast<SPXAssetsLibrary>(picker()->assetsLibrary());
    ASSERT_NE(library, nullptr);
    auto strip = bar->thumbnailsView();
    ASSERT_NE(strip, nullptr);
    // Nothing picked: the bar stays up with apply disabled and an empty strip.
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->frame().size.height, SPXMenuBarView::kBarHeight);
    EXPECT_FALSE(bar->attachButton()->isEnabled());
    EXPECT_TRUE(strip->tiles().empty());

    std::vector<std::shared_ptr<platform::ui::Button>> checks;
    for (int i = 0; i < 2; ++i) {
        checks.push_back(std::dynamic_pointer_cast<platform::ui::Button>(thumbnail(i, 0)->viewWithTag(KXAssetsCell::kCheckButtonTag)));
        tap(checks.back());
    }
    ASSERT_EQ(library->selectedAssets().size(), 2u);
    EXPECT_EQ(strip->tiles().size(), 2u);
    EXPECT_EQ(strip->totalCount(), 2u);
    EXPECT_TRUE(bar->attachButton()->isEnabled());
    // The strip keeps the list it last showed beside the current picks, and the two must agree
    // after an update.
    EXPECT_EQ(library->prevSelectedAssets(), library->selectedAssets()) << "the strip remembers what it shows";

    // The first tile's remove button unticks that photo's check box; the strip closes up.
    const auto first = library->selectedAssets()[0];
    // Calls the bar's callback directly, as the strip does for a tile's remove button. The loop
    // then runs for a second so the closing up of the strip is over before its tiles are counted.
    bar->menuBarThumbnailsView_didSelectRemoveButtonAtIndex(*strip, 0);
    run(1);
    ASSERT_EQ(library->selectedAssets().size(), 1u);
    EXPECT_NE(library->selectedAssets()[0], first);
    EXPECT_FALSE(checks[0]->isSelected());
    ASSERT_EQ(strip->tiles().size(), 1u);
    // The remaining tile was the second one. After the strip has closed up it carries the tag of
    // the first place, so a tile's tag follows its position and not its photo.
    EXPECT_EQ(strip->tiles()[0]->tag(), SPXMenuBarThumbnailsView::kFirstTileTag);
    // Out-of-range indexes are ignored.
    bar->menuBarThumbnailsView_didSelectRemoveButtonAtIndex(*strip, -1);
    // One tile is left, at index 0, so index 1 is the first one past the end, and -1 on the line
    // above is the one before the beginning. Neither may take the last pick away.
    bar->menuBarThumbnailsView_didSelectRemoveButtonAtIndex(*strip, 1);
    EXPECT_EQ(library->selectedAssets().size(), 1u);

    // A tile opens the viewer over the picks, with "Add" and without a check box, once.
    bar->menuBarThumbnailsView_didSelectImageButtonAtIndex(*strip, 0);
    run(1);
    auto viewer = topViewer();
    ASSERT_NE(viewer, nullptr);
    // The viewer pages through the picks and not through the album: one photo is picked, so its
    // source holds one while the camera roll holds six.
    EXPECT_EQ(viewer->photoDataSource()->numberOfAssets(), 1);
    EXPECT_TRUE(viewer->topMenuBarView()->rightButton()->isHidden());
    auto viewerBar = std::dynamic_pointer_cast<SPXEndMenuBarView>(viewer->bottomMenuBarView());
    ASSERT_NE(viewerBar, nullptr);
    EXPECT_EQ(viewerBar->selectButton()->titleForState(platform::ui::kControlStateNormal), "Add");
    // Opening from the strip sets a flag that hides the check box, and the viewer uses it up.
    // Still set, it would hide the check box in the next viewer too, the one opened from the
    // thumbnails below.
    EXPECT_FALSE(library->isEndViewDisableSelect());
    viewer->didTapLeftButtonInMenuBar(nullptr);
    run(1);
    ASSERT_EQ(topThumbnails(), screen);
    // The next viewer the thumbnails open (a collage tap ticks; the screen opens it on request).
    ASSERT_TRUE(screen->showPhotoViewControllerWithSection_row_animated(0, 0, true));
    run(1);
    ASSERT_NE(topViewer(), nullptr);
    EXPECT_FALSE(topViewer()->topMenuBarView()->rightButton()->isHidden()) << "opened from the thumbnails";
}

// Counts how often the HUD reports that it has gone. It lets the test tell a HUD that was properly
// hidden from one that was merely forgotten.
class HostHUDDelegate : public platform::ui::ProgressHUDDelegate {
public:
    void hudWasHidden(platform::ui::ProgressHUD&) override { ++hidden; }
    int hidden = 0;
};

TEST_F(KXScreensTest, AlertHUDKeepsOneHUDOverTheTopWindowUntilItHides) {
    // KXAlertHUD keeps its one HUD in shared state, so the state is cleared at the start and again
    // at the end, for this test and for those after it.
    KXAlertHUD::resetForTesting();
    auto host = std::make_shared<HostHUDDelegate>();
    auto hud = KXAlertHUD::showLoadingHUD(host);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->superview(), window);
    EXPECT_EQ(hud->frame(), window->bounds());
    EXPECT_FALSE(hud->dimBackground());
    EXPECT_EQ(KXAlertHUD::showLoadingHUD(host), hud) << "one HUD at a time";
    // The HUD has to be the window's last subview, as later subviews are drawn over earlier ones.
    // The second show must not leave it behind another view.
    EXPECT_EQ(window->subviews().back(), hud);

    KXAlertHUD::hideHUDAfterDelay(1.0);
    // The delay is 1 second. After 0.5 the HUD must still be there, and after 1.5 in all it must
    // be gone from the class and from the window, with its host told once.
    run(0.5);
    EXPECT_EQ(KXAlertHUD::hud(), hud);
    run(1);
    EXPECT_EQ(KXAlertHUD::hud(), nullptr);
    EXPECT_EQ(hud->superview(), nullptr);
    EXPECT_EQ(host->hidden, 1);

    // Hidden with no delay: forgotten at once, so the next show makes a new HUD.
    auto second = KXAlertHUD::showLoadingHUD(host);
    KXAlertHUD::hideHUDAfterDelay(0);
    EXPECT_EQ(KXAlertHUD::hud(), nullptr);
    // No loop is run between the hide and this check, so with a delay of 0 the host is told during
    // the call itself.
    EXPECT_EQ(host->hidden, 2);
    // The old HUD is still held by the variable second, so its memory cannot be reused and
    // different pointers do mean different HUDs.
    EXPECT_NE(KXAlertHUD::showLoadingHUD(host), second);
    KXAlertHUD::resetForTesting();
}

TEST_F(KXScreensTest, InstantViewListsThePicksAsTheyStoodAndClosesByItsHandle) {
    auto c = config();
    c->legacyConfig()->setCanMultiSelect(true);
    c->legacyConfig()->setMaxSelectCount(5);
    // The instant view is an option of its own: the bar gets the button for it only because this
    // is set before the launch.
    c->legacyConfig()->setUsingInstantView(true);
    launch(c);
    ASSERT_TRUE(waitForThumbnails(6));
    scrollToTop();
    auto screen = topThumbnails();
    auto bar = screen->bottomMenuBarView();
    ASSERT_NE(bar->instantButton(), nullptr);
    auto library = picker()->assetsLibrary();
    for (int i = 0; i < 2; ++i) tap(thumbnail(i, 0)->viewWithTag(KXAssetsCell::kCheckButtonTag));
    ASSERT_EQ(library->getCountOfSelectedAssets(), 2u);

    tap(bar->instantButton());
    auto drawer = bar->instantViewController();
    ASSERT_NE(drawer, nullptr);
    // The drawer covers the screen from the top down to the bar, so the bar and its button stay in
    // reach while it is open.
    EXPECT_EQ(drawer->view()->frame(), platform::graphics::Rect(0, 0, 320, screen->view()->bounds().size.height - bar->frame().size.height));
    EXPECT_NE(screen->view()->viewWithTag(7007), nullptr) << "the screen is dimmed";
    EXPECT_EQ(drawer->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(drawer->selectedSectionDataSource()->selectedSection()->sectionName(), "Selected Photos");

    // Unticking in the drawer keeps the thumbnail listed; ticking it again picks it again.
    auto cell = std::dynamic_pointer_cast<KXAssetsCell>(drawer->tableView()->cellForRowAtIndexPath(platform::ui::IndexPath(0, 0)));
    ASSERT_NE(cell, nullptr);
    auto check = std::dynamic_pointer_cast<platform::ui::Button>(cell->imageButtons()[0]->viewWithTag(KXAssetsCell::kCheckButtonTag));
    ASSERT_TRUE(check && check->isSelected());
    tap(check);
    EXPECT_EQ(library->getCountOfSelectedAssets(), 1u);
    EXPECT_FALSE(check->isSelected());
    // The drawer works from the list of picks as it was on opening. Unticking takes the library's
    // count to 1, but the drawer still lists 2; otherwise the photo would vanish under the finger
    // and could not be ticked again.
    EXPECT_EQ(drawer->selectedSectionDataSource()->numberOfAssets(), 2);
    EXPECT_EQ(bar->checkedBadgeLabel()->text(), "1") << "the screen below follows";
    tap(check);
    EXPECT_EQ(library->getCountOfSelectedAssets(), 2u);
    EXPECT_TRUE(check->isSelected());

    tap(drawer->closeHandle());
    // Closing must leave nothing behind: the bar drops the controller, the drawer's view and the
    // dimming view with tag 7007 go, and the button can be used again.
    EXPECT_EQ(bar->instantViewController(), nullptr);
    EXPECT_EQ(drawer->view()->superview(), nullptr);
    EXPECT_EQ(screen->view()->viewWithTag(7007), nullptr);
    EXPECT_FALSE(bar->instantButton()->isSelected());
    EXPECT_TRUE(bar->instantButton()->isUserInteractionEnabled());
}

TEST_F(KXScreensTest, ASingleTapHidesAndShowsTheViewersBarsAndADoubleTapLeavesThem) {
    launch(config());
    ASSERT_TRUE(waitForThumbnails(6));
    scrollToTop();
    tap(thumbnail(0, 0));
    auto viewer = topViewer();
    ASSERT_NE(viewer, nullptr);
    // The viewer was opened on page 0, so the paging view is not scrolled and centerOf() gives a
    // point in the middle of the screen.
    const Point middle = centerOf(viewer->pagingScrollView());
    // Gives the alpha of both bars, top first. Comparing the pair at once also catches one bar
    // being hidden while the other stays.
    auto barsAlpha = [&] {
        return std::vector<float>{viewer->topMenuBarView()->alpha(), viewer->bottomMenuBarView()->alpha()};
    };
    ASSERT_EQ(barsAlpha(), (std::vector<float>{1, 1}));
    EventInjector::tap(middle, window);
    // A single tap can be told from a double tap only after a pause, and then the bars fade. A
    // full second covers both before the alphas are read.
    run(1);
    EXPECT_EQ(barsAlpha(), (std::vector<float>{0, 0})) << "a single tap hides the bars";
    EXPECT_TRUE(viewer->menuHidden());
    // The bars are hidden at this point. Had the double tap counted as two single taps, or as one,
    // the bars would show a change on the way or at the end.
    EventInjector::doubleTap(middle, window);
    run(1);
    EXPECT_EQ(barsAlpha(), (std::vector<float>{0, 0})) << "a double tap zooms and leaves the bars";
    EventInjector::tap(middle, window);
    run(1);
    EXPECT_EQ(barsAlpha(), (std::vector<float>{1, 1})) << "the next single tap shows them";
    // The top bar takes only its buttons' touches: a tap on its position text reaches the photo.
    EventInjector::tap(centerOf(viewer->topMenuBarView()->titleLabel()), window);
    run(1);
    EXPECT_EQ(barsAlpha(), (std::vector<float>{0, 0})) << "a tap on the top bar beside its buttons hides the bars";
    EventInjector::tap(middle, window);
    run(1);
    // The bars are showing again before the last step. menuHidden() starts from false there, so a
    // tap that still worked would turn it to true and be noticed.
    ASSERT_EQ(barsAlpha(), (std::vector<float>{1, 1}));
    // Once the viewer is going back, taps change nothing.
    viewer->didTapLeftButtonInMenuBar(nullptr);
    viewer->onSingleTapped();
    EXPECT_FALSE(viewer->menuHidden());
}

TEST_F(KXScreensTest, TheAlbumTitleFitsBetweenTheBarButtonsWithTheArrowAtItsRight) {
    launch(config());
    ASSERT_TRUE(waitForThumbnails(6));
    auto screen = topThumbnails();
    auto title = std::dynamic_pointer_cast<KXSortOptionButton>(screen->navigationItem()->titleView());
    ASSERT_NE(title, nullptr);
    auto left = screen->navigationItem()->leftBarButtonItem()->customView();
    auto right = screen->navigationItem()->rightBarButtonItem()->customView();
    ASSERT_TRUE(left && right);
    // The room for the title is the screen's width less each button and 30 points beside it. With
    // two buttons 50 points wide, for example, 320 - 80 - 80 leaves 160.
    const float room = 320 - (right->frame().size.width + 30) - (left->frame().size.width + 30);
    const auto font = title->titleLabel()->font();
    ASSERT_NE(font, nullptr);
    EXPECT_LE(font->pointSize(), 20);
    // Measures the whole title at the font size the button has chosen. A label's own frame would
    // not do, because a title that is cut still fits its frame.
    const float width = static_cast<float>(NSStringSPXAdditions::compatibleSizeWithFont(
        "Camera Roll", platform::graphics::Font::boldSystemFontOfSize(font->pointSize())).width);
    EXPECT_LE(width, room) << "the title font was not shrunk to the room between the buttons";
    ASSERT_NE(title->currentImage(), nullptr) << "the title button has no arrow";
    // The frames of label and arrow are right only after a layout, which is asked for here before
    // they are read.
    title->layoutIfNeeded();
    const auto text = title->titleLabel()->frame();
    const auto arrow = title->imageView()->frame();
    EXPECT_GE(text.size.width, width - 1) << "the title is cut";
    EXPECT_NEAR(arrow.origin.x, text.origin.x + text.size.width + 3, 1) << "the arrow stands 3 points right of the title";
}

// The top bar's left button is the close cross only for a viewer presented with a check box;
// the right button, widened by its 11/9 insets around its image, stands flush with the right edge,
// level with the left one.
TEST(KXEndTopMenuBarViewTest, LeftButtonFormAndRightButtonPlace) {
    const float W = 320;
    // Applies one of the skin's styling functions to a fresh button and gives back the image it
    // set. The bar's image is later compared with it by pointer, which works because the skin
    // hands out the same image object for the same style.
    auto probe = [](void (*style)(const std::shared_ptr<platform::ui::Button>&)) {
        auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        style(button);
        return button->imageForState(platform::ui::kControlStateNormal);
    };
    const auto cross = probe(SPXSkinManager::setGalleryEndTopClose);
    const auto back = probe(SPXSkinManager::setGalleryEndTopBack);
    ASSERT_TRUE(cross && back);
    struct Row {
        // Both conditions are needed for the cross. The four rows go through all combinations, so
        // a bar that looked at only one of the two would fail in one of them.
        bool multiple, presented, crossOnLeft;
    } rows[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.multiple) + " " + std::to_string(row.presented));
        auto bar = KXEndTopMenuBarView::initWithFrame_delegate_multipleSelection(platform::graphics::Rect(0, 0, W, 44), {},
                                                                                 row.multiple, row.presented);
        const auto left = bar->leftButton()->imageForState(platform::ui::kControlStateNormal);
        ASSERT_TRUE(left);
        EXPECT_EQ(left, row.crossOnLeft ? cross : back);
        const auto right = bar->rightButton();
        const auto image = right->imageForState(platform::ui::kControlStateNormal);
        ASSERT_TRUE(image);
        // The button is wider than its image by 9 points on either side, 18 together, and higher
        // by 11 above and below, 22 together. Its right edge must still end at the bar's width.
        EXPECT_FLOAT_EQ(right->frame().size.width, image->size().width + 18);
        EXPECT_FLOAT_EQ(right->frame().size.height, image->size().height + 22);
        EXPECT_FLOAT_EQ(right->frame().origin.x + right->frame().size.width, W);
        EXPECT_FLOAT_EQ(right->center().y, bar->leftButton()->center().y);
        // The middle of a bar 44 points high. Because the right button's centre is compared with
        // the left one's, this fixes both.
        EXPECT_FLOAT_EQ(bar->leftButton()->center().y, 22);
    }
}

TEST(KXEndMenuBarViewTest, TheCountBadgeWidensFromTenAndBouncesWithTheChange) {
    const float W = 320;
    // The bar is made from its class name, the way a configuration picks one; the true after the
    // frame asks for a bar with several picks, which is the kind that has a count.
    auto bar = KXEndMenuBarView::make("KXEndMenuBarView", platform::graphics::Rect(0, 0, W, 50), true, {});
    ASSERT_NE(bar, nullptr);
    auto badge = bar->checkedBadgeView();
    auto label = bar->badgeLabel();
    ASSERT_TRUE(badge && label);
    EXPECT_TRUE(badge->isHidden());
    // The badge's right edge stays 2 points from the bar's right: 27 - 25 for one digit and 36 -
    // 34 for two, so it widens to the left. The last row goes back from 10 to 9 because a badge
    // that only ever grew would pass the other three.
    struct Row {
        std::uint32_t count;
        platform::graphics::Rect badgeFrame, labelFrame;
    } rows[] = {{1, {W - 27, 0, 25, 26}, {W - 27, 0, 25, 25}},
                {9, {W - 27, 0, 25, 26}, {W - 27, 0, 25, 25}},
                {10, {W - 36, 0, 34, 26}, {W - 36, 0, 32, 25}},
                {9, {W - 27, 0, 25, 26}, {W - 27, 0, 25, 25}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        bar->setCheckedBadgeCount_animated(row.count, false);
        EXPECT_FALSE(badge->isHidden());
        EXPECT_EQ(label->text(), std::to_string(row.count));
        EXPECT_EQ(badge->frame(), row.badgeFrame);
        EXPECT_EQ(label->frame(), row.labelFrame);
    }
    // At zero the badge and its label are hidden, yet the text is brought up to date as well, so
    // no old number is left in the hidden label.
    bar->setCheckedBadgeCount_animated(0, false);
    EXPECT_TRUE(badge->isHidden());
    EXPECT_TRUE(label->isHidden());
    EXPECT_EQ(label->text(), "0");

    // Up bounces larger, down smaller, the same count not at all; each settles back.
    const struct {
        std::uint32_t from, to;
        float scale;
    } bounces[] = {{3, 4, 1.3f}, {4, 3, 0.7f}, {3, 3, 1.0f}};
    for (const auto& bounce : bounces) {
        SCOPED_TRACE(std::to_string(bounce.from) + " to " + std::to_string(bounce.to));
        // The first count is set without animation, which gives a known start; the animated second
        // call then compares with it. From 3 to 4 the badge starts at 1.3, from 4 to 3 at 0.7, and
        // with 3 again it stays at 1.
        bar->setCheckedBadgeCount_animated(bounce.from, false);
        bar->setCheckedBadgeCount_animated(bounce.to, true);
        // Read at once, before the loop has run, while the badge still has its starting scale.
        // Half a second later it must have settled at the identity transform.
        EXPECT_NEAR(badge->transform().a, bounce.scale, 1e-4);
        EXPECT_NEAR(label->transform().a, bounce.scale, 1e-4);
        platform::dispatch::RunLoop::main().runFor(0.5);
        EXPECT_EQ(badge->transform(), platform::graphics::AffineTransform::identity());
    }
    // A single pick has no count.
    auto single = KXEndMenuBarView::make("KXEndMenuBarView", platform::graphics::Rect(0, 0, W, 50), false, {});
    EXPECT_EQ(single->badgeLabel(), nullptr);
    // A bar without a badge must put up with a count being set, even an animated one. Nothing is
    // compared here; the call has to come back.
    single->setCheckedBadgeCount_animated(3, true);
}

// The reduced bar holds its background, the select button and the share button, sending to the
// viewer; no info button and no count.
TEST(KXEndMenuBarViewTest, TheReducedBarHasOnlySelectAndShare) {
    // A small delegate inside the test that counts the two callbacks this bar can send.
    struct Viewer : KXEndMenuBarViewDelegate {
        int selects = 0, shares = 0;
        void didSelectedSelectButton(platform::ui::Button*) override { ++selects; }
        void didTapShareButton(platform::ui::Button*) override { ++shares; }
    };
    auto viewer = std::make_shared<Viewer>();
    auto bar = std::make_shared<KXEndMenuBarView>(platform::graphics::Rect(0, 0, 320, 50));
    // The reduced form is set up by a second call on an object already constructed. The bar holds
    // its delegate while viewer keeps that delegate alive to the end of the test.
    bar->initWithFrame_delegate(viewer);
    ASSERT_TRUE(bar->selectButton() && bar->shareButton());
    EXPECT_EQ(bar->subviews().size(), 3u);
    EXPECT_EQ(bar->infoButton(), nullptr);
    EXPECT_EQ(bar->badgeLabel(), nullptr);
    EXPECT_EQ(bar->shareButton()->frame(), platform::graphics::Rect(3, 4, 42, 42));
    // The bar is in no window, so no touch can reach it; the buttons' actions are sent directly.
    // One count on either side shows that the two buttons are not mixed up.
    bar->selectButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    bar->shareButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(viewer->selects, 1);
    EXPECT_EQ(viewer->shares, 1);
}

// Picks two photos on the thumbnails, goes back to the album list and unticks one in the drawer
// there. Three places must agree on the new count while the drawer is still open: the library, the
// bar's badge and the badge on the camera roll's row.
TEST_F(KXScreensTest, UntickingInTheInstantViewOverTheAlbumListUpdatesTheBarAndTheAlbumBadge) {
    auto c = config();
    c->legacyConfig()->setCanMultiSelect(true);
    c->legacyConfig()->setMaxSelectCount(5);
    c->legacyConfig()->setUsingInstantView(true);
    launch(c);
    ASSERT_TRUE(waitForThumbnails(6));
    scrollToTop();
    auto library = picker()->assetsLibrary();
    for (int i = 0; i < 2; ++i) tap(thumbnail(i, 0)->viewWithTag(KXAssetsCell::kCheckButtonTag));
    ASSERT_EQ(library->getCountOfSelectedAssets(), 2u);
    auto thumbnails = topThumbnails();
    tap(thumbnails->navigationItem()->leftBarButtonItem()->customView());
    auto albums = std::dynamic_pointer_cast<KXAlbumsViewController>(picker()->topViewController());
    ASSERT_NE(albums, nullptr);
    auto bar = albums->bottomMenuBarView();
    ASSERT_TRUE(bar && bar->instantButton());
    ASSERT_TRUE(legacytest::runUntil([&] {
        run(0.2);
        return !albums->tableView()->visibleCells().empty();
    }));
    auto roll = std::dynamic_pointer_cast<KXAssetGroupCell>(albums->tableView()->visibleCells().front());
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->countLabel()->text(), "2");

    tap(bar->instantButton());
    auto drawer = bar->instantViewController();
    ASSERT_NE(drawer, nullptr);
    auto cell = std::dynamic_pointer_cast<KXAssetsCell>(drawer->tableView()->cellForRowAtIndexPath(platform::ui::IndexPath(0, 0)));
    ASSERT_NE(cell, nullptr);
    tap(cell->imageButtons()[0]->viewWithTag(KXAssetsCell::kCheckButtonTag));
    EXPECT_EQ(library->getCountOfSelectedAssets(), 1u);
    EXPECT_EQ(bar->checkedBadgeLabel()->text(), "1") << "the bar's badge follows while the drawer is open";
    // The row is fetched again because the reload may have put another cell object in its place,
    // and the old one could still show 2.
    roll = std::dynamic_pointer_cast<KXAssetGroupCell>(albums->tableView()->visibleCells().front());
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->countLabel()->text(), "1") << "the album's badge follows while the drawer is open";

    // The drawer asks the screens below for a reload without animation; their bars' badges
    // bounce all the same (down here: the count fell).
    for (const auto& [label, refresh, screenBar] :
         std::vector<std::tuple<const char*, std::function<void()>, std::shared_ptr<KXMenuBarView>>>{
             {"album list", [&] { albums->refreshDataAnimated(false); }, bar},
             {"thumbnails", [&] { thumbnails->refreshDataAnimated(false); }, thumbnails->bottomMenuBarView()}}) {
        SCOPED_TRACE(label);
        ASSERT_TRUE(screenBar);
        // Sets the badge to 5, a count higher than the true one of 1. The refresh then brings a
        // fall, so the bounce must start at 0.7; from 1 to 1 there would be no bounce to see.
        screenBar->setCheckedBadgeCount_tableView_animated(5, nullptr, false);
        refresh();
        EXPECT_NEAR(screenBar->checkedBadgeLabel()->transform().a, 0.7, 1e-4);
        run(0.5);
    }
}

// The fraction of a second is dropped and not rounded, so 59.9 stays 0:59. Hours appear only when
// there are some: 3725.4 seconds are 1 hour, 2 minutes and 5 seconds, written -1:02:05 with the
// sign. The sign is kept even at zero.
TEST(KXMoviePlayerTest, TimeTextsTruncateToSecondsAndCarryTheSign) {
    const struct {
        double seconds;
        bool minus;
        const char* text;
    } rows[] = {{0, true, "-0:00"}, {0.99, false, "0:00"}, {59.9, false, "0:59"}, {3600, false, "1:00:00"},
                {3725.4, true, "-1:02:05"}};
    for (const auto& row : rows)
        EXPECT_EQ(KXMoviePlayerViewController::stringFromDuration_needMinusSign(row.seconds, row.minus), row.text) << row.seconds;
}

TEST_F(KXScreensTest, MoviePlaysSeeksAndIsPickedOnlyWithinTheMaximum) {
    std::filesystem::create_directories(platform::photos::PhotoStore::defaultRoot());
    // The clip is added to the six photos of the fixture. A movie picker must leave those out,
    // which is why the wait below expects exactly one item.
    std::filesystem::copy_file(snapora::testing::fixturePath("gpu/clip-bt601.mov"),
                               platform::photos::PhotoStore::defaultRoot() / "clip.mov");
    struct Row {
        const char* note;
        double maximum;
        bool picked;
    } rows[] = {{"a 2-second movie under a 3-second maximum", 3, true}, {"over a 1-second maximum", 1, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        // The delegate is shared by both rows; the pick of the first one would otherwise be
        // counted in the second, where nothing may be handed over.
        delegate->finished.clear();
        auto c = config();
        c->legacyConfig()->setPickerType(1);
        c->legacyConfig()->setMaxVideoDuration(row.maximum);
        launch(c);
        ASSERT_TRUE(waitForThumbnails(1)) << "the movie is the only item of a movie picker";
        tap(thumbnail(0, 0));
        // The player is presented over the picker and not pushed on its stack, so it is looked up
        // through presentedViewController().
        auto player = std::dynamic_pointer_cast<KXMoviePlayerViewController>(picker()->presentedViewController());
        ASSERT_NE(player, nullptr);
        EXPECT_NEAR(player->totalVideoTime(), 2.0, 0.05);
        EXPECT_EQ(player->moviePlayer()->playbackState(), platform::ui::MoviePlaybackState::Stopped) << "no autoplay";
        // The select button: icon and title on the green plate, 7 from the bar's right edge.
        const auto select = player->movieMenuBarView()->selectButton();
        EXPECT_TRUE(select->imageForState(platform::ui::kControlStateNormal));
        EXPECT_TRUE(select->backgroundImageForState(platform::ui::kControlStateNormal));
        EXPECT_GE(select->frame().size.width, select->titleLabel()->sizeThatFits({1000, 42}).width + 47);
        select->layoutIfNeeded();
        // Compares the space the title has with the space it needs, as a plate of the right width
        // can still leave its label too narrow. Half a point is allowed for rounding.
        EXPECT_GE(select->titleLabel()->frame().size.width, select->titleLabel()->sizeThatFits({1000, 42}).width - 0.5f)
            << "the select title is cut";
        EXPECT_NEAR(select->frame().origin.x + select->frame().size.width, player->movieMenuBarView()->frame().size.width - 7, 0.5);

        tap(player->movieMenuBarView()->playButton());
        run(0.7);
        EXPECT_EQ(player->moviePlayer()->playbackState(), platform::ui::MoviePlaybackState::Playing);
        EXPECT_TRUE(player->movieMenuBarView()->playButton()->isSelected()) << "shows stop while playing";
        run(0.5);
        // By now the movie has played for about 0.7 + 0.5 = 1.2 seconds. That reads 0:01, and the
        // 0.8 seconds left of 2 read -0:00, since both texts drop the fraction.
        EXPECT_EQ(player->playedTimeLabel()->text(), "0:01");
        EXPECT_EQ(player->remainedTimeLabel()->text(), "-0:00");
        // Dragging the seek bar back to a quarter, then letting go, plays on from there.
        player->progressIndicator()->setValue(0.25f);
        // Goes through the two steps of a drag: the value changes, then the finger lets go. A
        // quarter of the 2 seconds is 0.5, where playing must resume.
        player->didSliderValueChanged();
        player->didStopSliderValueChanged();
        EXPECT_NEAR(player->moviePlayer()->currentPlaybackTime(), 0.5, 0.01);
        EXPECT_EQ(player->moviePlayer()->playbackState(), platform::ui::MoviePlaybackState::Playing);
        // From 0.5 seconds there are 1.5 left to play, so 2.5 seconds are enough to reach the end
        // with time to spare.
        run(2.5);
        EXPECT_EQ(player->moviePlayer()->playbackState(), platform::ui::MoviePlaybackState::Stopped);
        EXPECT_EQ(picker()->presentedViewController(), player) << "the end does not close the screen";
        // Stopped at the end, play starts over.
        tap(player->movieMenuBarView()->playButton());
        run(0.3);
        EXPECT_EQ(player->moviePlayer()->playbackState(), platform::ui::MoviePlaybackState::Playing);
        EXPECT_LT(player->moviePlayer()->currentPlaybackTime(), 1.0) << "play after the end did not start over";
        // A stop in the middle (which rewinds the platform's player) leaves it prepared at the end too.
        player->moviePlayer()->stop();
        EXPECT_TRUE(player->moviePlayer()->isPreparedToPlay());
        EXPECT_NEAR(player->moviePlayer()->currentPlaybackTime(), player->totalVideoTime(), 0.05);
        EXPECT_EQ(player->playedTimeLabel()->text(), "0:02");

        tap(player->movieMenuBarView()->selectButton());
        run(0.5);
        // The clip lasts 2 seconds. A maximum of 3 lets it through and one hand-over is recorded;
        // a maximum of 1 refuses it, and the list stays empty.
        EXPECT_EQ(delegate->finished.size(), row.picked ? 1u : 0u);
        // The refusal may have put up an alert. It is taken down here so that it does not cover
        // the next row's picker.
        SPXCustomAlertView::hideAllCustomAlertView();
        root->dismissViewControllerAnimated_completion(false);
        run(0.5);
    }
}

// A picker that allows landscape, turned on its side: the movie player (portrait only) comes up
// upright with the interface turned for it, and closing it turns the thumbnails back to the way
// the phone is held; the viewer presented over them (present style 0) comes up turned.
TEST_F(KXScreensTest, ScreensPresentedWhileTurnedTakeTheirOrientation) {
    using platform::ui::InterfaceOrientation;
    using platform::ui::ViewController;
    std::filesystem::create_directories(platform::photos::PhotoStore::defaultRoot());
    std::filesystem::copy_file(snapora::testing::fixturePath("gpu/clip-bt601.mov"),
                               platform::photos::PhotoStore::defaultRoot() / "clip.mov");
    auto& application = platform::ui::Application::sharedApplication();
    // Both are the sizes of the upright screen and do not change with the turn. The checks below
    // swap them by hand where a landscape layout is expected.
    const float W = KXUtility::screenWidth(), H = KXUtility::screenHeight();
    struct Row {
        const char* note;
        int pickerType;
        InterfaceOrientation presentedAs;
    } rows[] = {{"movie player: portrait only", 1, InterfaceOrientation::Portrait},
                {"viewer presented over the photos", 0, InterfaceOrientation::LandscapeLeft}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        auto c = config();
        c->legacyConfig()->setPickerType(row.pickerType);
        // With style 0 the viewer is presented over the picker and not pushed, so both rows can
        // look for the new screen in the same place.
        c->legacyConfig()->setImageEndPresentStyle(0);
        launch(c);
        ASSERT_TRUE(waitForThumbnails(row.pickerType == 1 ? 1 : 6));
        c->legacyConfig()->setSupportedInterfaceOrientationSet(std::set<int>{1, 4, 3});
        // The mask says the same as the set above it. A bit stands for each orientation's number:
        // 1 shifted by 1, 3 and 4 is 2 + 8 + 16 = 26, for portrait and the two landscapes. The
        // configuration is changed after the launch, on the object the open picker is using.
        c->legacyConfig()->setSupportedInterfaceOrientationMask(26);
        ASSERT_TRUE(ViewController::turnDeviceToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
        run(0.3);
        scrollToTop();
        tap(thumbnail(0, 0));
        run(0.5);
        auto shown = picker()->presentedViewController();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(application.statusBarOrientation(), row.presentedAs);
        EXPECT_EQ(shown->interfaceOrientation(), row.presentedAs);
        const bool landscape = row.presentedAs != InterfaceOrientation::Portrait;
        // The bounds are in the screen's own turned coordinates, so a landscape screen is H wide
        // and W high, while the player stays W by H.
        EXPECT_EQ(shown->view()->bounds().size, (platform::graphics::Size{landscape ? H : W, landscape ? W : H}));
        // Whatever way it came up, it covers the screen.
        const auto frame = shown->view()->frame();
        // The frame, unlike the bounds, is in the coordinates of the window, which stays upright.
        // It must therefore be 0, 0, W, H in both rows; a screen turned around the wrong point
        // would be shifted off the edge here.
        EXPECT_NEAR(frame.origin.x, 0, 0.01);
        EXPECT_NEAR(frame.origin.y, 0, 0.01);
        EXPECT_NEAR(frame.size.width, W, 0.01);
        EXPECT_NEAR(frame.size.height, H, 0.01);

        picker()->dismissViewControllerAnimated_completion(false);
        run(0.5);
        EXPECT_EQ(application.statusBarOrientation(), InterfaceOrientation::LandscapeLeft);
        EXPECT_EQ(topThumbnails()->tableViewOrientation(), InterfaceOrientation::LandscapeLeft);
        // The table's width is the long side of the screen, which shows that the thumbnails were
        // laid out again in landscape and not only told about it.
        EXPECT_FLOAT_EQ(topThumbnails()->tableView()->bounds().size.width, H);
        // Turned upright before the picker is dismissed, while a picker that allows the turn is
        // still there. The next row opens in portrait again.
        ASSERT_TRUE(ViewController::turnDeviceToInterfaceOrientation(InterfaceOrientation::Portrait));
        root->dismissViewControllerAnimated_completion(false);
        run(0.5);
    }
}

// The viewer's send-to-album button (usingSendToVomoAlbum): left of the select button, with the
// pick's count on its right edge; it hands the pick over as the select button does, the picker
// telling the host that it goes to the album.
TEST_F(KXScreensTest, SendToAlbumButtonHandsThePickOverForTheAlbum) {
    auto c = config();
    c->legacyConfig()->setUsingSendToVomoAlbum(true);
    c->legacyConfig()->setCanMultiSelect(true);
    c->legacyConfig()->setMaxSelectCount(20);
    launch(c);
    ASSERT_TRUE(waitForThumbnails(6));
    scrollToTop();
    auto first = thumbnail(0, 0);
    ASSERT_NE(first, nullptr);
    tap(first->viewWithTag(KXAssetsCell::kCheckButtonTag));
    ASSERT_EQ(picker()->assetsLibrary()->getCountOfSelectedAssets(), 1u);
    // In a multiple pick a thumbnail ticks; the screen opens the viewer on request.
    ASSERT_TRUE(topThumbnails()->showPhotoViewControllerWithSection_row_animated(0, 0, true));
    run(1);
    auto viewer = topViewer();
    ASSERT_NE(viewer, nullptr);
    auto bar = viewer->bottomMenuBarView();
    auto send = bar->sendToVomoAlbumButton();
    ASSERT_NE(send, nullptr);
    // The button is 48 wide and starts 59 to the left of the select button, which leaves 11 points
    // between them.
    EXPECT_EQ(send->frame(), (platform::graphics::Rect(bar->selectButton()->frame().origin.x - 59, 5, 48, 42)));
    EXPECT_NE(send->currentImage(), nullptr) << "the album icon";
    const float edge = send->frame().origin.x + send->frame().size.width;
    auto badge = bar->albumBadgeLabel();
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->text(), "1");
    // The badge hangs over the button's right edge: it starts 20 points before it and is 25 wide,
    // so 5 stick out. With two digits it starts 29 before the edge and is 32 wide, and 3 stick
    // out.
    EXPECT_EQ(badge->frame(), (platform::graphics::Rect(edge - 20, 0, 25, 25)));
    bar->setCheckedBadgeCount_animated(12, false);
    EXPECT_EQ(badge->frame(), (platform::graphics::Rect(edge - 29, 0, 32, 25)));
    EXPECT_EQ(badge->text(), "12");
    bar->setCheckedBadgeCount_animated(0, false);
    EXPECT_TRUE(badge->isHidden());
    // The counts 12 and 0 were set on the bar alone, and the library still has its one pick. The
    // badge is put back to that number before the pick is handed over.
    bar->setCheckedBadgeCount_animated(1, false);

    auto p = picker();
    EXPECT_FALSE(p->didSelectedSendToVomoAlbum());
    tap(send);
    ASSERT_EQ(delegate->finished.size(), 1u);
    EXPECT_EQ(delegate->finished.front().size(), 1u);
    // The flag was false before the tap. The delegate receives the same kind of list either way,
    // so this flag is what tells the host that the photos are meant for the album.
    EXPECT_TRUE(p->didSelectedSendToVomoAlbum());
}

TEST(KXErrorViewTest, KindsChooseMessageAndButton) {
    struct Row {
        const char* domain;
        std::int64_t code;
        const char* message;
        // Says whether the error view offers a button. Both network errors at the top have the
        // same domain, and only the code decides between them.
        bool button;
    } rows[] = {
        {"NSURLErrorDomain", -1009, "The photo could not be loaded. Check the network connection.", true},
        {"NSURLErrorDomain", -1002, "A temporary problem occurred. Please try again later.", false},
        {"KXErrorDomain", 1, "The photo could not be loaded. Check the network connection.", true},
        {"KXErrorDomain", 2, "This photo is no longer available.", false},
        {"KXErrorDomain", 3, "This photo may not be suitable for display.", true},
        {"KXErrorDomain", 4, "No Photos", false},
        {"KXErrorDomain", -1, "A temporary problem occurred. Please try again later.", false},
    };
    KXUtility::resetForTesting();
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.domain) + " " + std::to_string(row.code));
        auto view = KXErrorView::initWithBundleName("VomoGallery.bundle");
        view->setError_atIndex_delegate(platform::foundation::Error(row.domain, row.code), 3, {});
        EXPECT_EQ(view->descriptionLabel()->text(), row.message);
        // The button object exists for every kind and is merely hidden, so its visibility is
        // compared and not its presence.
        EXPECT_EQ(!view->button()->isHidden(), row.button);
    }
}

// The retry button wears its stretchable "error_bt" backgrounds and 30-point side insets; icon,
// message and button stand in a centred column 15 points apart, the message within W - 60.
TEST(KXErrorViewTest, TheColumnIsCentredFifteenApartWithAStyledButton) {
    KXUtility::resetForTesting();
    auto view = KXErrorView::initWithBundleName("VomoGallery_VOMOSkin.bundle");
    view->setFrame(platform::graphics::Rect(0, 0, 320, 480));
    view->setError_atIndex_delegate(platform::foundation::Error("NSURLErrorDomain", -1009), 0, {});
    // The view is in no window, so nothing would lay it out by itself; the layout is called for
    // directly before the frames are read.
    view->layoutSubviews();
    const auto button = view->button();
    ASSERT_TRUE(button->backgroundImageForState(platform::ui::kControlStateNormal));
    ASSERT_TRUE(button->backgroundImageForState(platform::ui::kControlStateHighlighted));
    EXPECT_EQ(button->titleLabel()->font()->pointSize(), 15);
    const auto title = button->titleLabel()->sizeThatFits({10000, 10000});
    // The insets of 30 points on both sides add 60 to the width of the title.
    EXPECT_NEAR(button->frame().size.width, title.width + 60, 1);

    const auto icon = view->errorIconImageView()->frame();
    const auto message = view->descriptionLabel()->frame();
    const auto place = button->frame();
    EXPECT_LE(message.size.width, 260);
    EXPECT_FLOAT_EQ(message.origin.y, icon.origin.y + icon.size.height + 15);
    EXPECT_FLOAT_EQ(place.origin.y, message.origin.y + message.size.height + 15);
    // For a centred frame the left margin equals the right one, so twice the x plus the width
    // gives the full 320. A message 260 wide, for example, has x = 30, and 60 + 260 = 320.
    for (const auto& frame : {icon, message, place}) EXPECT_NEAR(frame.origin.x * 2 + frame.size.width, 320, 1);
    // The same reckoning for the height: the space above the icon must equal the space below the
    // button, so the top of one and the bottom of the other add up to 480.
    EXPECT_NEAR(icon.origin.y + (place.origin.y + place.size.height), 480, 1) << "the column is not centred down";
}

}  // namespace kx_screens_test
using namespace kx_screens_test;

// Edit mode (the messenger skin's configurations): the viewer's bar carries the edit group in
// place of the information button, which floats above the bar; the edited copy the edit store
// keeps is what the page shows.
TEST_F(KXScreensTest, EditModeViewerShowsTheEditGroupAndTheStoredEditedCopy) {
    struct Row {
        const char* note;
        bool hiddenEditMode;
    } rows[] = {{"edit group shown", false}, {"edit group hidden", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        auto c = config();
        c->legacyConfig()->setUsingEdit(true);
        c->legacyConfig()->setHiddenEditMode(row.hiddenEditMode);
        c->legacyConfig()->setBundleName(std::string("VomoGallery_VOMOSkin.bundle"));
        launch(c);
        ASSERT_TRUE(waitForThumbnails(6));
        auto thumbnails = topThumbnails();
        auto library = picker()->assetsLibrary();
        auto asset = thumbnails->assetWithSection_row(0, 0);
        ASSERT_NE(asset, nullptr);
        // The edited copy is 64 x 48, a size no photo of the fixture has, so the width alone shows
        // later which picture is on the page.
        auto edited = platform::graphics::Image::imageWithData(snapora::testing::photos::makeJpeg(64, 48));
        // The copy is stored under the photo's address and album id before the viewer is made, so
        // it is already there when the first page looks for it.
        ASSERT_TRUE(library->setEditedImage_forAssetURL_persistentID(edited, asset->URL(), asset->groupPersistID()));

        // In edit mode a thumbnail opens no viewer by itself: the host opens it over the album.
        auto viewer = KXPhotoViewController::initWithSection_row_photoDataSource(0, 0, thumbnails);
        // The configuration has to be set before the push, because the viewer builds its bar from
        // it when its view is loaded.
        viewer->setPickerConfig(c->legacyConfig());
        picker()->pushViewController_animated(viewer, false);
        run(0.6);
        auto bar = viewer->bottomMenuBarView();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->infoButton(), nullptr);
        ASSERT_NE(viewer->floatingInfoButton(), nullptr);
        // The button is 31 high and starts 37 above the bar, which leaves a gap of 6 points.
        EXPECT_EQ(viewer->floatingInfoButton()->frame(),
                  platform::graphics::Rect(7, bar->frame().origin.y - 37, 31, 31));
        if (row.hiddenEditMode) {
            EXPECT_EQ(bar->editButton(), nullptr);
            EXPECT_EQ(bar->rotateButton(), nullptr);
        } else {
            ASSERT_NE(bar->editButton(), nullptr);
            ASSERT_NE(bar->rotateButton(), nullptr);
            EXPECT_EQ(bar->editButton()->frame(), platform::graphics::Rect(10, 2, 33, 50));
            EXPECT_EQ(bar->rotateButton()->frame(), platform::graphics::Rect(65, 14, 26, 26));
            EXPECT_NE(bar->rotateButton()->backgroundImageForState(platform::ui::kControlStateNormal), nullptr);
            // Edit and rotate are offered but the picker has no editor: a tap changes nothing.
            tap(bar->rotateButton());
            tap(bar->editButton());
            EXPECT_EQ(topViewer(), viewer);
            // The taps must neither open another screen nor count a rotation on the asset.
            EXPECT_EQ(asset->rotateCount(), 0u);
        }
        // The page shows the stored edited copy, not the 40 x 30 photo.
        auto page = viewer->pageForIndex(0);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->image(), nullptr);
        // Size times scale gives pixels, so the check does not depend on the scale at which the
        // copy is held.
        EXPECT_EQ(page->image()->size().width * page->image()->scale(), 64);
        // The floating button opens the information panel.
        tap(viewer->floatingInfoButton());
        EXPECT_NE(viewer->infoView(), nullptr);
        root->dismissViewControllerAnimated_completion(false);
        run(0.5);
    }
}

TEST(KXEndMenuBarViewTest, PressedEditButtonTakesTheBarsLeftEnd) {
    auto bar = KXEndMenuBarView::make("KXEndMenuBarView", platform::graphics::Rect(0, 518, 320, 50), false, {});
    // Without an edit group the bar's background always fills it.
    bar->setEditButtonPressed(true);
    EXPECT_EQ(bar->backgroundView()->frame(), platform::graphics::Rect(0, 0, 320, 50));
    // Only now does the bar get its edit group; the same call to setEditButtonPressed that changed
    // nothing before must take effect after it.
    bar->addEditButtons("VomoGallery_VOMOSkin.bundle");
    bar->setEditButtonPressed(true);
    // The pressed button takes 53 points at the left end and the bar's background keeps the other
    // 267, together the full 320. Releasing it gives the whole width back.
    EXPECT_EQ(bar->backgroundView()->frame(), platform::graphics::Rect(53, 0, 267, 50));
    EXPECT_EQ(bar->editButtonBGImageView()->frame(), platform::graphics::Rect(0, 0, 53, 52));
    bar->setEditButtonPressed(false);
    EXPECT_EQ(bar->backgroundView()->frame(), platform::graphics::Rect(0, 0, 320, 50));
    EXPECT_EQ(bar->editButtonBGImageView()->frame().size.width, 0);
    // The edited mark: mode 1 has its own selected image.
    const auto plain = bar->editButton()->imageForState(platform::ui::kControlStateSelected);
    // Mode 1 with the edited mark set must exchange the selected image as well as select the
    // button, so the image read before is compared with the one after.
    bar->setModeOfEditButton_edited(1, true);
    EXPECT_TRUE(bar->editButton()->isSelected());
    EXPECT_NE(bar->editButton()->imageForState(platform::ui::kControlStateSelected), plain);
    bar->setModeOfEditButton_edited(0, false);
    EXPECT_FALSE(bar->editButton()->isSelected());
}

// With several movie picks a movie thumbnail plays in the platform's plain movie screen, which
// picks nothing: the movie is ticked on the thumbnails.
TEST_F(KXScreensTest, MultipleMoviePickerPlaysInThePlainMovieScreen) {
    std::filesystem::create_directories(platform::photos::PhotoStore::defaultRoot());
    std::filesystem::copy_file(snapora::testing::fixturePath("gpu/clip-bt601.mov"),
                               platform::photos::PhotoStore::defaultRoot() / "clip.mov");
    auto c = config();
    c->legacyConfig()->setPickerType(1);
    c->legacyConfig()->setCanMultiSelect(true);
    c->legacyConfig()->setMaxSelectCount(3);
    launch(c);
    ASSERT_TRUE(waitForThumbnails(1));
    // Below the check button, which takes the thumbnail's upper right.
    auto movie = thumbnail(0, 0);
    ASSERT_NE(movie, nullptr);
    // The tap goes to a point 10 in from the left and 10 up from the bottom, because the middle or
    // the upper right could hit the check box and tick the movie rather than play it.
    EventInjector::tap(movie->convertPoint_toView({10, movie->bounds().size.height - 10}, window.get()), window);
    run(0.6);
    auto screen = std::dynamic_pointer_cast<platform::ui::MoviePlayerViewController>(picker()->presentedViewController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->moviePlayer()->playbackState(), platform::ui::MoviePlaybackState::Playing);
    // The clip lasts 2 seconds, and this screen starts playing by itself. After 2.5 more it must
    // have closed without handing anything over.
    run(2.5);
    EXPECT_EQ(picker()->presentedViewController(), nullptr) << "the screen goes at the movie's end";
    EXPECT_TRUE(delegate->finished.empty());
    EXPECT_EQ(topThumbnails(), picker()->topViewController());
}

// The device turned on its side while the older picker is open: the door's pickers stay portrait;
// one that allows landscape lays its rows out with the landscape columns, keeps the first visible
// thumbnail in view, and its viewer keeps the page shown.
TEST_F(KXScreensTest, TurningTheDeviceRelaysThePickerOutInLandscape) {
    using platform::ui::InterfaceOrientation;
    using platform::ui::ViewController;
    // Adds twelve photos of one day, minutes 00 to 11, with a zero put before the single digits.
    // With the fixture's six that makes 18. They are from April and so form the first section,
    // with enough photos for several rows in either orientation.
    for (int i = 0; i < 12; ++i) writePhoto("Day/d" + std::to_string(i) + ".jpg", std::string("2026:04:01 08:") + (i < 10 ? "0" : "") + std::to_string(i) + ":00");
    auto c = config();
    launch(c);
    ASSERT_TRUE(waitForThumbnails(18));
    auto& application = platform::ui::Application::sharedApplication();
    EXPECT_FALSE(ViewController::turnDeviceToInterfaceOrientation(InterfaceOrientation::LandscapeLeft))
        << "the door's pickers are portrait only";
    EXPECT_EQ(application.statusBarOrientation(), InterfaceOrientation::Portrait);

    // A picker allowing landscape (the library's common configuration).
    c->legacyConfig()->setSupportedInterfaceOrientationSet(std::set<int>{1, 4, 3});
    c->legacyConfig()->setSupportedInterfaceOrientationMask(26);
    auto thumbnails = topThumbnails();
    auto table = thumbnails->tableView();
    // Section of the twelve photos of one day, scrolled to its third row (items 8-11).
    std::int64_t day = -1;
    // Looks for the section by its count of twelve, not by a fixed number, so the test does not
    // depend on where that day is sorted.
    for (std::int64_t s = 0; s < static_cast<std::int64_t>(thumbnails->assetSections()->sectionCount()); ++s)
        if (thumbnails->numberOfThumbnailsInSection(s) == 12) day = s;
    ASSERT_GE(day, 0);
    const float rowHeight = KXAssetsCell::heightOfCell();
    const float rowY = table->rectForRowAtIndexPath(platform::ui::IndexPath(day, 2)).origin.y;
    // One point below the top edge of the third row, so that this row is certainly the first one
    // visible and not the last trace of the one above.
    table->setContentOffset_animated({0, rowY + 1}, false);
    run(0.2);
    auto title = std::dynamic_pointer_cast<platform::ui::Button>(thumbnails->navigationItem()->titleView());
    ASSERT_NE(title, nullptr);
    // The title may take the button's width less the arrow and the 3 points before it. It is
    // measured without a width limit, so a shortened title does not count as fitting.
    auto titleFits = [&] {
        const auto arrow = title->currentImage();
        const float room = title->frame().size.width - (arrow ? arrow->size().width + 3 : 0);
        return title->titleLabel()->sizeThatFits({10000, 44}).width <= room;
    };
    // Four portrait columns become seven: the eight items above the visible row take one row
    // instead of two (the other days hold one photo each and keep their single row).
    EXPECT_FLOAT_EQ(thumbnails->tableContentOffsetAfterRotation(InterfaceOrientation::LandscapeLeft), rowY + 1 - rowHeight);

    ASSERT_TRUE(ViewController::turnDeviceToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
    run(0.3);
    EXPECT_EQ(application.statusBarOrientation(), InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(thumbnails->tableViewOrientation(), InterfaceOrientation::LandscapeLeft);
    EXPECT_FLOAT_EQ(table->bounds().size.width, KXUtility::screenHeight());
    const int columns = KXAssetsCell::imageCountPerCell(InterfaceOrientation::LandscapeLeft);
    // 568 points divided by 79 for each thumbnail is 7.18, cut to 7 columns.
    EXPECT_EQ(columns, static_cast<int>(KXUtility::screenHeight() / 79));
    // Division rounded up: (12 + 7 - 1) / 7 is 2, so the twelve photos need two rows where four
    // columns needed three.
    EXPECT_EQ(thumbnails->tableView_numberOfRowsInSection(*table, day), (12 + columns - 1) / columns);
    auto shown = thumbnail(day, 8);
    ASSERT_NE(shown, nullptr) << "the first visible thumbnail stays in view";
    // The button's place in the table's content less the scroll offset is its place on screen.
    // From one row above the top edge to the bottom edge counts as in view.
    const float buttonY = shown->convertPoint_toView({0, 0}, table.get()).y - table->contentOffset().y;
    EXPECT_GE(buttonY, -rowHeight);
    EXPECT_LE(buttonY, table->bounds().size.height);
    // The bar's buttons shrink to the landscape bar.
    int barButtons = 0;
    for (const auto& item : {thumbnails->navigationItem()->leftBarButtonItem(), thumbnails->navigationItem()->rightBarButtonItem()})
        if (item && item->customView()) {
            ++barButtons;
            EXPECT_EQ(item->customView()->frame().size.height, 26);
        }
    // The loop skips items that are missing, so without this count a bar with no buttons would
    // pass it.
    EXPECT_EQ(barButtons, 2);
    EXPECT_EQ(KXViewUtil::navigatinoBarHeightForOrientation(), 32);
    // The sort title button fits its title at the landscape size.
    EXPECT_LE(title->titleLabel()->font()->pointSize(), 17);
    EXPECT_TRUE(titleFits());

    // The viewer on its second photo keeps that photo across turns.
    tap(thumbnail(day, 8));
    auto viewer = topViewer();
    ASSERT_NE(viewer, nullptr);
    // The page number is kept across the turn. In portrait the pages are narrower, so the offset
    // must be recomputed as the width times this number; the landscape offset would point at
    // another photo.
    const auto page = viewer->currentIndex();
    EXPECT_EQ(viewer->getAssetByIndex(page), thumbnails->assetWithSection_row(day, 8)) << "opened on the photo tapped";
    EXPECT_FLOAT_EQ(viewer->pagingScrollView()->bounds().size.width, KXUtility::screenHeight());
    ASSERT_TRUE(ViewController::turnDeviceToInterfaceOrientation(InterfaceOrientation::Portrait));
    run(0.3);
    EXPECT_EQ(viewer->currentIndex(), page);
    EXPECT_FLOAT_EQ(viewer->pagingScrollView()->contentOffset().x, KXUtility::screenWidth() * static_cast<float>(page));
    auto shownPage = viewer->pageForIndex(page);
    ASSERT_NE(shownPage, nullptr);
    EXPECT_EQ(shownPage->frame().size.width, KXUtility::screenWidth());
    EXPECT_EQ(viewer->bottomMenuBarView()->selectButton()->frame().origin.x, KXUtility::screenWidth() - 135);
    EXPECT_TRUE(titleFits()) << "refitted for portrait";
    EXPECT_EQ(KXViewUtil::navigatinoBarButtonHeightForOrientation(), 30);
    EXPECT_EQ(KXViewUtil::navigatinoBarLabelFontSizeForOrientation(), 20);
}

// A host steering the open picker: the viewer's page and its refusal of page 0, the selected
// item of a library asset, and the way back from the viewer to the thumbnails.
TEST_F(KXScreensTest, HostSteersTheViewerAndReturnsToTheThumbnails) {
    launch(config());
    ASSERT_TRUE(waitForThumbnails(6));
    auto thumbnails = topThumbnails();
    // The newest photo, at the bottom where the screen opens.
    tap(thumbnail(static_cast<std::int64_t>(thumbnails->assetSections()->sectionCount()) - 1, 0));
    auto viewer = topViewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(picker()->viewControllers().size(), 3u);
    // The newest photo is on the last page, so this is not 0. That matters below, where staying on
    // the page and moving to page 0 must be different outcomes.
    const auto opened = picker()->currentIndexOfPhotoScrollView();
    ASSERT_GT(opened, 0u);

    // Refusing page 0, the viewer stays; the host's own move goes through and the refusal stays.
    picker()->enableSetContentOffsetOfPagingScrollView(false);
    // This move comes from the viewer and is refused. The picker's own
    // scrollPhotoScrollViewToIndex does get through, and must switch the refusal on again
    // afterwards, which the paging view is asked about directly.
    viewer->scrollToIndex(0);
    EXPECT_EQ(picker()->currentIndexOfPhotoScrollView(), opened);
    picker()->scrollPhotoScrollViewToIndex(0);
    EXPECT_EQ(picker()->currentIndexOfPhotoScrollView(), 0u);
    auto paging = std::dynamic_pointer_cast<KXPhotoPagingScrollView>(viewer->pagingScrollView());
    ASSERT_NE(paging, nullptr);
    EXPECT_TRUE(paging->disableSetContentOffset());
    picker()->enableSetContentOffsetOfPagingScrollView(true);
    EXPECT_FALSE(paging->disableSetContentOffset());

    // Only a selected item answers for its library asset.
    auto item = viewer->getAssetByIndex(0);
    ASSERT_NE(item, nullptr);
    // Its full-resolution picture (40 x 30) a quarter turn on, within 20 pixels: 15 x 20.
    auto turned = KXUtility::fullResolutionEditedImage_forMaxSize_rotateCount(item->originalAsset()->defaultRepresentation(), 20, 1);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->size(), platform::graphics::Size(15, 20));
    EXPECT_EQ(KXUtility::fullResolutionEditedImage_forMaxSize_rotateCount(nullptr, 20, 1), nullptr);
    // The photo is not picked yet, so there is no answer for it. After toggleAssetSelection the
    // same question must return the very item the viewer holds.
    EXPECT_EQ(picker()->updateGalleryAssetForALAsset(item->originalAsset()), nullptr);
    picker()->assetsLibrary()->toggleAssetSelection(item);
    EXPECT_EQ(picker()->updateGalleryAssetForALAsset(item->originalAsset()), item);

    picker()->showGalleryAlbums();
    run(0.5);
    EXPECT_EQ(picker()->topViewController(), thumbnails);
    // The viewer is still held by the test, so it can be seen that leaving took its data source
    // away.
    EXPECT_EQ(viewer->photoDataSource(), nullptr);
    // The index is unsigned, so -1 for "no page" shows as 0xFFFFFFFF; a caller must test for it
    // before using the value as a page.
    EXPECT_EQ(picker()->currentIndexOfPhotoScrollView(), 0xFFFFFFFFu) << "no viewer on top";
    picker()->showGalleryAlbums();  // two screens: nothing happens
    EXPECT_EQ(picker()->topViewController(), thumbnails);
}

// A file without data (an empty file named as a photo) is no photo: it is not listed, and every
// photo the viewer pages through has its info button lit.
TEST_F(KXScreensTest, AnEmptyFileIsNotListedAndEveryPhotoHasItsInfo) {
    // The temporary stream creates the file and closes it at the end of the statement, writing no
    // bytes, and does so before the launch reads the folder.
    std::ofstream(platform::photos::PhotoStore::defaultRoot() / "empty.jpg").flush();
    launch(config());
    ASSERT_TRUE(waitForThumbnails(6));
    scrollToTop();
    tap(thumbnail(0, 0));
    auto viewer = topViewer();
    ASSERT_NE(viewer, nullptr);
    auto info = viewer->bottomMenuBarView()->infoButton();
    ASSERT_NE(info, nullptr);
    // Exactly six pages shows that the empty file got no page of its own, and it also keeps the
    // loop below from passing by having nothing to go through.
    ASSERT_EQ(viewer->numberOfPages(), 6);
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(viewer->numberOfPages()); ++i) {
        viewer->scrollToIndex(i);
        run(0.2);
        auto asset = viewer->currentGalleryAsset();
        ASSERT_NE(asset, nullptr);
        auto original = asset->originalAsset();
        ASSERT_NE(original, nullptr);
        const std::string name = original->defaultRepresentation()->filename();
        // The name is added to the messages of the checks below, so a failure says which photo it
        // was.
        SCOPED_TRACE(name);
        EXPECT_NE(name, "empty.jpg");
        EXPECT_TRUE(info->isEnabled());
        EXPECT_FLOAT_EQ(info->alpha(), 1.0f);
    }
}
