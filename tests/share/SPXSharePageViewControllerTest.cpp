// The share page as the router opens it after an editor save: the three send grids and where
// the content ends, the thumbnails and the viewer they open, the return button, the button lock,
// the ways back, and every hand-over (pasteboards and URLs, the open-in menu with the fixture
// desktop application, the failures' alerts).
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include <httplib.h>

#include <atomic>

#include "ShareTestSupport.h"
#include "share/SPXVomoFriendsListViewController.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/ImageContext.h"
#include "platform/system/Pasteboard.h"
#include "platform/system/SocialComposer.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "share/SPXShareBeforeAfterViewController.h"
#include "platform/ui/Layer.h"
#include "ui/SPXActivityHUD.h"
#include "share/SPXShareImageCropViewController.h"
#include "settings/SettingsPageViewController.h"
#include "skin/SPXSkinManager.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "support/DesktopApplications.h"
#include "support/Waits.h"

using platform::ui::Application;
using sharetest::tap;

namespace spx_share_page_view_controller_test {

// Set up during static initialisation, before a test can run. SetUp checks the result, so a failed
// preparation stops each test at its start instead of showing up later as a missing menu entry.
const bool kDesktop = snapora::testing::useFixtureDesktopApplications();

// The page recognises the optional applications by their URL schemes. Installing or uninstalling a
// scheme on the shared Application is how the tests make one present or absent.
constexpr const char* kInstagramScheme = "instagram";
constexpr const char* kTiramoScheme = "vomo3rdp.com.snapora.tiramo";

// Opened in binary mode so that the bytes can be compared exactly. A file that cannot be opened
// reads as an empty string, so the tests first assert that the sent file exists.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits in real time, because the file is written by the desktop application and not by the run
// loop: the loop's clock has no hold on it. Looks every 20 ms and returns false once the limit has
// passed, leaving the failure message to the caller.
bool waitForFile(const std::filesystem::path& path, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (std::filesystem::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class SharePageTest : public sharetest::ShareTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(kDesktop);
        ShareTest::SetUp();
        inbox = std::filesystem::path(platform::foundation::Sandbox::current().tmp()) / "inbox";
        snapora::testing::setViewerInbox(inbox);
    }
    // The folder where the test viewer leaves what it was given: the file under its own name and
    // received.log, whose appearance tells a test that something has arrived.
    std::filesystem::path inbox;
};

}  // namespace spx_share_page_view_controller_test
using namespace spx_share_page_view_controller_test;

// Three entries are always there, each installed application adds one, and "Others" closes the
// grid. "Others" is not part of installedSendToAppCount(), so the grid has one cell more than the
// count.
TEST_F(SharePageTest, GridsFollowTheInstalledApplications) {
    struct Case {
        bool instagram, tiramo;
        int count;
        std::vector<std::string> titles;       // in index order
        std::vector<std::string> backgrounds;  // in index order
    };
    // The background of "Others" depends on where it lands. With 4 or 6 cells it is the right half
    // of the last row; with 5 cells it stands alone there and takes the full-width picture.
    const std::vector<Case> cases = {
        {false, false, 3, {"VOMO", "Facebook", "Twitter", "Others"},
         {"post_btn_share_top_left", "post_btn_share_top_right", "post_btn_share_mid_left", "post_btn_share_bottom_right"}},
        {true, false, 4, {"VOMO", "Facebook", "Twitter", "Instagram", "Others"},
         {"post_btn_share_top_left", "post_btn_share_top_right", "post_btn_share_mid_left", "post_btn_share_mid_right",
          "post_btn_share_bottom"}},
        {false, true, 4, {"VOMO", "Facebook", "Twitter", "Tiramo", "Others"},
         {"post_btn_share_top_left", "post_btn_share_top_right", "post_btn_share_mid_left", "post_btn_share_mid_right",
          "post_btn_share_bottom"}},
        {true, true, 5, {"VOMO", "Facebook", "Twitter", "Instagram", "Tiramo", "Others"},
         {"post_btn_share_top_left", "post_btn_share_top_right", "post_btn_share_mid_left", "post_btn_share_mid_right",
          "post_btn_share_bottom_left", "post_btn_share_bottom_right"}},
    };
    auto& application = Application::sharedApplication();
    // Two columns share the width left by the 10-point margins: (320 - 20) / 2 = 150 each, so they
    // start at x = 10 and x = 160.
    const float l = (320 - 20) / 2.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + (c.instagram ? " with Instagram" : "") + (c.tiramo ? " with the game" : ""));
        // Both schemes are set one way or the other in each pass, because an installed scheme
        // would otherwise stay for the next case.
        c.instagram ? application.installURLScheme(kInstagramScheme) : application.uninstallURLScheme(kInstagramScheme);
        c.tiramo ? application.installURLScheme(kTiramoScheme) : application.uninstallURLScheme(kTiramoScheme);
        auto page = openAfterEditor(apptest::solidImage(300, 200));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->installedSendToAppCount(), c.count);
        ASSERT_EQ(page->gridButtons().size(), c.titles.size());
        const float top = page->sendToPositionY();
        for (std::size_t i = 0; i < c.titles.size(); ++i) {
            const auto& cell = page->gridButtons()[i];
            EXPECT_EQ(cell.index, static_cast<int>(i));
            // Buttons carry the negated index as their tag: the first has 0, the second -1, and so
            // on.
            EXPECT_EQ(cell.button->tag(), -static_cast<int>(i));
            EXPECT_EQ(sharetest::labelTexts(cell.button), std::vector<std::string>{c.titles[i]});
            EXPECT_EQ(cell.backgroundName, c.backgrounds[i]) << c.titles[i];
            const auto frame = cell.button->frame();
            // Integer division gives the row and the remainder the column: cell 3 is in row 3 / 2
            // = 1, 48 points down, and on the right at x = 160.
            EXPECT_FLOAT_EQ(frame.origin.y, top + 48 * static_cast<float>(i / 2)) << c.titles[i];
            EXPECT_FLOAT_EQ(frame.origin.x, i % 2 ? l + 10 : 10) << c.titles[i];
            // An even index at the end means the right half would stay empty, so "Others" spreads
            // over both columns, 300 points.
            const bool wholeRow = c.titles[i] == "Others" && i % 2 == 0;
            EXPECT_FLOAT_EQ(frame.size.width, wholeRow ? 2 * l : l) << c.titles[i];
        }
        // No sample blocks: the content ends 20 below the last row.
        const float rows = std::ceil((c.count + 1) / 2.0f);
        // The extra 1 is the "Others" cell. A count of 4 gives ceil(5 / 2) = 3 rows, so the
        // content ends at top + 144 + 20.
        EXPECT_FLOAT_EQ(page->scrollView()->contentSize().height, top + rows * 48 + 20);
        // Two pops take away what the case put on the stack, so that the next case opens its page
        // from the same starting point.
        router->popViewControllerAnimated(false);
        router->popViewControllerAnimated(false);
        run(0.5);
    }
}

// The applications are counted again when the app becomes active. The number of cells goes from 4
// to 5 and the rows from 2 to 3, so what stands below the grid has to move by one row of 48 and
// come back when the application goes.
TEST_F(SharePageTest, BecomingActiveRebuildsTheGridForNewlyInstalledApplications) {
    auto page = openAfterEditor(apptest::solidImage(300, 200));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->installedSendToAppCount(), 3);
    // Counts the buttons that are really in the scroll view, not just the page's own list. One
    // more after the rebuild shows that the old cells were removed and not merely covered by new
    // ones.
    const auto before = sharetest::viewsOf<platform::ui::Button>(page->scrollView()).size();
    ASSERT_TRUE(page->shopSampleView(true));
    ASSERT_TRUE(page->shopSampleView(false));
    // Taken before the grid grows; it is the reference for the move down and for the exact return
    // at the end.
    const float stampY = page->shopSampleView(true)->frame().origin.y;
    Application::sharedApplication().installURLScheme(kInstagramScheme);
    // Installing the scheme tells the page nothing by itself. The notification is posted by hand,
    // as if the user had come back from installing the application.
    platform::foundation::NotificationCenter::defaultCenter().post(platform::ui::kUIApplicationDidBecomeActiveNotification);
    run(0.2);
    EXPECT_EQ(page->installedSendToAppCount(), 4);
    EXPECT_TRUE(gridButton(*page, "Instagram"));
    EXPECT_EQ(sharetest::viewsOf<platform::ui::Button>(page->scrollView()).size(), before + 1) << "old grid buttons were left";
    EXPECT_FLOAT_EQ(page->scrollView()->contentSize().height, page->sendToPositionY() + 3 * 48 + 20);
    // The grid gained a row: the sample blocks (and their tap strips) moved down below it.
    const auto stampBlock = page->shopSampleView(true)->frame();
    const auto frameBlock = page->shopSampleView(false)->frame();
    EXPECT_FLOAT_EQ(stampBlock.origin.y, stampY + 48);
    EXPECT_FLOAT_EQ(stampBlock.origin.y, page->sendToPositionY() + 3 * 48 + 19);
    // The frame block is placed from the bottom of the stamp block, with 19 between them, so it
    // has to be laid out after that one.
    EXPECT_FLOAT_EQ(frameBlock.origin.y, stampBlock.maxY() + 19);
    // A block may have no tap strip, so a strip is checked only where there is one. It keeps its
    // place 39 below the top of its block, which means it has to move together with the block.
    for (bool stamp : {true, false})
        if (const auto& strip = page->shopSampleScrollEventView(stamp)) {
            EXPECT_FLOAT_EQ(strip->frame().origin.y, page->shopSampleView(stamp)->frame().origin.y + 39) << stamp;
        }
    // And back up when the row goes again.
    Application::sharedApplication().uninstallURLScheme(kInstagramScheme);
    platform::foundation::NotificationCenter::defaultCenter().post(platform::ui::kUIApplicationDidBecomeActiveNotification);
    run(0.2);
    // Compared with the very first position: growing and shrinking the grid must not leave an
    // offset that would add up over several returns to the app.
    EXPECT_FLOAT_EQ(page->shopSampleView(true)->frame().origin.y, stampY);
}

TEST_F(SharePageTest, ThumbnailsAndTheViewerTheyOpen) {
    // Two thumbnails and three gaps of 14 fill the width: (320 - 42) / 2 = 139. Together they
    // start at 14 and at 139 + 28 = 167; a single one is centred at (320 - 139) / 2 = 90.5.
    const float w = 320, side = (w - 42) / 2;
    {
        SCOPED_TRACE("without a before image");
        auto page = openAfterEditor(apptest::solidImage(300, 200));
        ASSERT_TRUE(page);
        EXPECT_FALSE(page->beforeThumbnailButton());
        EXPECT_FLOAT_EQ(page->afterThumbnailButton()->frame().origin.x, (w - side) / 2);
        // The handler gets the button itself and decides from it which picture the viewer opens
        // on.
        page->tapResultImageButton(page->afterThumbnailButton().get());
        run(0.1);
        auto viewer = std::dynamic_pointer_cast<SPXShareBeforeAfterViewController>(router->presentedViewController());
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->imageList().size(), 1u);
        // The viewer counts index 0 as the before picture, so a lone result reports true here
        // although the page treats it as the after image.
        EXPECT_TRUE(viewer->isBeforeImage()) << "one picture opens at index 0";
        router->dismissViewControllerAnimated_completion(false);
        run(0.1);
        router->popViewControllerAnimated(false);
        router->popViewControllerAnimated(false);
        // Longer than the four seconds for which a thumbnail tap can lock the page, so that
        // nothing of the first part is still pending when the second begins.
        run(4.5);
    }
    auto page = openAfterEditor(apptest::solidImage(300, 200), apptest::solidImage(600, 400));
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->beforeThumbnailButton());
    EXPECT_FLOAT_EQ(page->beforeThumbnailButton()->frame().origin.x, 14);
    EXPECT_FLOAT_EQ(page->afterThumbnailButton()->frame().origin.x, side + 28);
    for (bool after : {true, false}) {
        SCOPED_TRACE(after ? "after tapped" : "before tapped");
        auto button = after ? page->afterThumbnailButton() : page->beforeThumbnailButton();
        page->tapResultImageButton(button.get());
        run(0.1);
        auto viewer = std::dynamic_pointer_cast<SPXShareBeforeAfterViewController>(router->presentedViewController());
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->imageList().size(), 2u);
        // The list holds before at index 0 and after at index 1, so the tapped thumbnail decides
        // the starting index.
        EXPECT_EQ(viewer->isBeforeImage(), !after);
        // The rectangle of the tapped thumbnail on screen: below the bar and the status bar.
        const auto frame = viewer->originalFrameList()[after ? 1 : 0];
        // Navigation bar 44, status bar 20 and margin 14 make 78. The viewer flies to and from
        // this rectangle, so it must be in screen coordinates and not in those of the scroll view.
        EXPECT_FLOAT_EQ(frame.origin.y, 44 + 20 + 14);
        router->dismissViewControllerAnimated_completion(false);
        run(0.1);
    }
}

TEST_F(SharePageTest, ReturnButtonNamesWhereItLeads) {
    for (std::int64_t type : {10, 2}) {
        SCOPED_TRACE(type);
        // Written before the page opens, because it decides both the title of the button and where
        // the button leads: 10 means the camera and 2 the home screen.
        SPXSettings::setCameraStartType_isSync(type, true);
        auto page = openAfterEditor(apptest::solidImage(300, 200));
        ASSERT_TRUE(page);
        const std::string expected = type == 10 ? "Return to Camera" : "Return to Home";
        EXPECT_EQ(page->returnLabel()->text(), expected);
        // Guards against a label that has its text but was never given room for it.
        EXPECT_GT(page->returnLabel()->frame().size.width, 50);
        EXPECT_TRUE(page->returnIcon()->image());
        // takeClicks() returns the recorded clicks and empties the record. Called here, it makes
        // sure that the later call sees nothing but the tap on the return button.
        takeClicks();
        tap(page->returnButton());
        run(0.5);
        EXPECT_EQ(takeClicks(), std::vector<std::string>{"shr_mnu.camera"});
        EXPECT_FALSE(std::dynamic_pointer_cast<SPXSharePageViewController>(router->topViewController()))
            << "the return button left the share page on top";
        const auto names = stack();
        // stack() gives the class names from the bottom up, so the last one is the screen now on
        // top.
        EXPECT_EQ(names.back(), type == 10 ? "SPXCameraViewController" : "SPXHomeViewController");
    }
}

// The return button is a tinted button: its title, in the skin's colour for titles on tinted
// buttons, stands on the skin's tint with the grey line only round its edge; the send-to-friends
// button is white inside the same grey line. In the light skins a title on the grey would not
// read (white on light grey).
TEST_F(SharePageTest, TheButtonTitlesStandOnTheButtonsOwnFillInEverySkin) {
    // Relative luminance as the web accessibility guidelines define it: each channel is made
    // linear first, then weighted, with green counting most.
    const auto luminance = [](const platform::graphics::Color& c) {
        auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
    };
    // The ratio of the lighter to the darker colour, each raised by 0.05 so that black does not
    // divide by zero. Equal colours give 1, and white on black gives 1.05 / 0.05 = 21, whichever
    // order they are passed in.
    const auto contrast = [&](const platform::graphics::Color& a, const platform::graphics::Color& b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    // The background's pixel at (x, middle) of its bitmap, x from the left edge or (negative)
    // from the middle.
    const auto pixel = [](const std::shared_ptr<platform::ui::Button>& button, int x) {
        // Reads the button's background image and not the screen, so the title drawn over it
        // cannot fall on the sampled pixel.
        auto image = button->backgroundImageForState(platform::ui::kControlStateNormal);
        EXPECT_TRUE(image && image->CGImage());
        // A value-returning lambda cannot use ASSERT, so after the recorded failure it returns a
        // clear colour instead of reading a missing bitmap.
        if (!image || !image->CGImage()) return platform::graphics::Color::clear();
        const auto& bitmap = *image->CGImage();
        const std::uint32_t p = bitmap.pixelAt(x < 0 ? bitmap.width() / 2 : x, bitmap.height() / 2);
        return platform::graphics::Color::rgb(((p >> 16) & 0xFF) / 255.0f, ((p >> 8) & 0xFF) / 255.0f, (p & 0xFF) / 255.0f);
    };
    // Allows 0.02 per channel, about five steps of 255, for rounding on the way through the
    // bitmap. A colour key for which the skin has no colour counts as a mismatch.
    const auto near = [](const platform::graphics::Color& a, const std::optional<platform::graphics::Color>& b) {
        return b && std::abs(a.red() - b->red()) < 0.02f && std::abs(a.green() - b->green()) < 0.02f &&
               std::abs(a.blue() - b->blue()) < 0.02f;
    };
    // White-and-blue and light pink: light skins whose titles sat on the grey.
    for (std::uint32_t skin : {0u, 6u}) {
        SCOPED_TRACE(skin);
        // The skin is changed before the page is opened, because the buttons get their pictures
        // and title colours when the page is built.
        SPXSkinManager::changeSkin(skin);
        auto page = openAfterEditor(apptest::solidImage(300, 200));
        ASSERT_TRUE(page && page->returnButton());
        // The middle pixel gives the fill and the pixel at x = 1 the line round the edge. Checking
        // both catches a button filled with the line's grey as well as one that has lost its line.
        const auto fill = pixel(page->returnButton(), -1);
        EXPECT_TRUE(near(fill, SPXSkinManager::colorFromColorKey(20))) << platform::graphics::toString(fill);
        EXPECT_TRUE(near(pixel(page->returnButton(), 1), SPXSkinManager::colorFromColorKey(52))) << "the edge";
        const auto title = page->returnLabel()->textColor();
        ASSERT_TRUE(title);
        // A ratio of 2 is a low bar, but it rules out the unreadable pair: white on a grey of 0.8
        // has a luminance of about 0.60 behind it and reaches just 1.05 / 0.65 = 1.6.
        EXPECT_GE(contrast(*title, fill), 2.0) << platform::graphics::toString(*title) << " on " << platform::graphics::toString(fill);
        if (auto send = page->sendToVomoMessageButton()) {
            EXPECT_TRUE(near(pixel(send, -1), SPXSkinManager::colorFromColorKey(50))) << "the send-to-friends button";
        }
    }
    // The skin belongs to the shared manager and would otherwise stay in force for later tests.
    SPXSkinManager::changeSkin(0);
}

// Buttons that hand over to another application or open another screen make back do nothing for a
// while; the composers and send-to-friends must leave it working. Each case presses one button,
// tries back at once, and for a locking button tries again shortly before and looks again after
// the four seconds.
TEST_F(SharePageTest, BackIsLockedForFourSecondsAfterTheLockingButtons) {
    struct Case {
        const char* name;
        bool locks;
        std::function<void(SPXSharePageViewController&)> press;
    };
    // Instagram and the game are reached through their handlers: neither application is installed
    // here, so the grid has no button for them.
    const std::vector<Case> cases = {
        {"messenger app", true, [](SPXSharePageViewController& page) { tap(gridButton(page, "VOMO")); }},
        {"Instagram", true, [](SPXSharePageViewController& page) { page.handleSendToInstagram(); }},
        {"game app", true, [](SPXSharePageViewController& page) { page.handleSendToTiramo(); }},
        {"others", true, [](SPXSharePageViewController& page) { tap(gridButton(page, "Others")); }},
        {"settings", true, [](SPXSharePageViewController& page) { page.handleSettingButton(); }},
        {"thumbnail", true, [](SPXSharePageViewController& page) { tap(page.afterThumbnailButton()); }},
        {"Facebook", false, [](SPXSharePageViewController& page) { tap(gridButton(page, "Facebook")); }},
        {"Twitter", false, [](SPXSharePageViewController& page) { tap(gridButton(page, "Twitter")); }},
        {"send to friends", false, [](SPXSharePageViewController& page) { tap(page.sendToVomoMessageButton()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = openAfterEditor(apptest::solidImage(300, 200));
        ASSERT_TRUE(page);
        c.press(*page);
        run(0.2);
        EXPECT_EQ(page->isDisableButton(), c.locks);
        // Taken after the press and before back, since the pressed button may have changed the
        // stack itself. What counts is that back adds no further change.
        const auto before = stack();
        page->dismissCurrentPage();
        run(0.5);
        const auto names = stack();
        // Looks for this very page object. Comparing the class names would not show which page is
        // on the stack.
        const bool onStack = std::find(router->viewControllers().begin(), router->viewControllers().end(), page) !=
                             router->viewControllers().end();
        if (c.locks) {
            EXPECT_EQ(names, before) << "back worked while locked";
            // 3.2 s after the press: still locked; by 4.7 s free.
            run(2.5);
            EXPECT_TRUE(page->isDisableButton()) << "the lock ended before 4 seconds";
            page->dismissCurrentPage();
            // A run of no length lets work that is already due take place without moving the clock
            // on, so the check still falls at 3.2 s.
            run(0.0);
            EXPECT_EQ(stack(), before) << "back worked while locked";
            run(1.5);
            EXPECT_FALSE(page->isDisableButton()) << "still locked after 4 seconds";
        } else {
            EXPECT_FALSE(onStack) << "back was ignored";
        }
        // Whatever the button showed goes, then the page.
        SPXCustomAlertView::hideAllCustomAlertView();
        // What has to be cleared depends on the button: an alert, a presented screen or an open-in
        // menu. Each is removed only if it is there, so that the next case starts with an empty
        // screen.
        if (router->presentedViewController()) router->dismissViewControllerAnimated_completion(false);
        if (auto menu = page->docInteractionController() ? page->docInteractionController()->openInMenu() : nullptr)
            menu->removeFromSuperview();
        run(0.2);
        // Goes to the root instead of popping a fixed number of screens, because in the locked
        // cases the page is still on the stack and in the others it has gone.
        router->popToRootViewControllerAnimated(false);
        run(0.5);
    }
}

// The messenger gets the photo through a pasteboard of its own name and the game through the
// general one; in both cases a URL then brings the application forward. Without the messenger, the
// page offers its store page, and if that cannot be opened either it has to say so.
TEST_F(SharePageTest, MessengerAndGameHandOvers) {
    auto& application = Application::sharedApplication();
    const std::string pasteboardName = "com.snapora.app.pasteboard";
    {
        SCOPED_TRACE("messenger not installed");
        auto page = openAfterEditor(apptest::solidImage(300, 200));
        ASSERT_TRUE(page);
        takeClicks();
        tap(gridButton(*page, "VOMO"));
        run(0.5);
        // With false the call just looks the pasteboard up. It must not exist, since nothing may
        // be copied for an application that is not there.
        EXPECT_FALSE(platform::system::Pasteboard::pasteboardWithName_create(pasteboardName, false));
        const auto alerts = this->alerts();
        ASSERT_EQ(alerts.size(), 1u);
        const auto texts = sharetest::labelTexts(alerts[0]);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "VOMO is not installed"), texts.end());
        alerts[0]->tapRightButton();  // Install
        run(0.5);
        // About one second has passed, so the lock was ended by the answer to the alert and not by
        // its four-second limit.
        EXPECT_FALSE(page->isDisableButton());
        ASSERT_FALSE(application.openedURLs().empty());
        // rfind with position 0 can match only at the start, so this tests the prefix of the link.
        EXPECT_EQ(application.openedURLs().back().rfind("itms-apps://", 0), 0u) << application.openedURLs().back();
        EXPECT_NE(application.openedURLs().back().find("ct=velmo_share_screen"), std::string::npos);
        EXPECT_TRUE(this->alerts().empty()) << "an opened store link was reported as not opened";
        EXPECT_EQ(takeClicks(), std::vector<std::string>{"shr_stl.vomobutton"});
        router->popViewControllerAnimated(false);
        router->popViewControllerAnimated(false);
        // Waits out the four-second lock, so that no timer of this page runs on into the next
        // part.
        run(4.5);
    }
    {
        SCOPED_TRACE("no app opens the store link");
        // With both schemes gone, neither a store link nor a web address finds an application to
        // open it.
        for (const char* scheme : {"itms-apps", "https"}) application.uninstallURLScheme(scheme);
        auto page = openAfterEditor(apptest::solidImage(300, 200));
        ASSERT_TRUE(page);
        // The list of opened URLs keeps growing through the test, so the count before the tap is
        // what shows that nothing was opened.
        const std::size_t opened = application.openedURLs().size();
        tap(gridButton(*page, "VOMO"));
        run(0.5);
        auto alerts = this->alerts();
        ASSERT_EQ(alerts.size(), 1u);
        alerts[0]->tapRightButton();  // Install
        run(0.5);
        alerts = this->alerts();
        // Again exactly one alert, but a different one: the offer to install has closed and the
        // message about the link has taken its place.
        ASSERT_EQ(alerts.size(), 1u) << "Install said nothing";
        const auto texts = sharetest::labelTexts(alerts[0]);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "This link cannot be opened: no app on this device opens it."),
                  texts.end());
        EXPECT_EQ(application.openedURLs().size(), opened);
        EXPECT_FALSE(page->isDisableButton());
        SPXCustomAlertView::hideAllCustomAlertView();
        router->popViewControllerAnimated(false);
        router->popViewControllerAnimated(false);
        run(4.5);
        // Empties the click record, so that this part's clicks cannot turn up in a later check.
        takeClicks();
    }
    application.installURLScheme("vomo");
    application.installURLScheme(kTiramoScheme);
    auto image = apptest::solidImage(300, 200);
    auto page = openAfterEditor(image);
    ASSERT_TRUE(page);
    tap(gridButton(*page, "VOMO"));
    // No time has run since the tap: the pasteboard is filled before the handler returns. It has
    // to be, because the URL that is opened names this pasteboard and the messenger reads the
    // photo from there.
    auto pasteboard = platform::system::Pasteboard::pasteboardWithName_create(pasteboardName, false);
    ASSERT_TRUE(pasteboard) << "the messenger's pasteboard was not made";
    // The receiving application reads the pasteboard after this one has stepped aside, so its
    // contents have to persist.
    EXPECT_TRUE(pasteboard->isPersistent());
    auto jpeg = pasteboard->dataForPasteboardType(platform::system::kUTTypeJPEG);
    ASSERT_TRUE(jpeg);
    auto decoded = platform::graphics::Image::imageWithData(*jpeg);
    ASSERT_TRUE(decoded);
    // Decoded again to show that the data is a real JPEG of the full size and not of a thumbnail.
    EXPECT_EQ(decoded->size(), image->size());
    EXPECT_EQ(application.openedURLs().back(), "vomo://msg/image/com.snapora.app.pasteboard");

    page->handleSendToTiramo();
    auto general = platform::system::Pasteboard::generalPasteboard();
    // The game's URL names no pasteboard, so the photo has to be on the general one.
    ASSERT_TRUE(general->dataForPasteboardType(platform::system::kUTTypeJPEG));
    EXPECT_EQ(application.openedURLs().back(), "vomo3rdp.com.snapora.tiramo://msg/?appEntryMode=2");
}

// Follows one photo from the button through the cache file and the open-in menu to the
// application's inbox, and checks that the bytes arrive unchanged.
TEST_F(SharePageTest, OthersHandsTheJpegToTheChosenDesktopApplication) {
    auto image = apptest::solidImage(300, 200);
    auto page = openAfterEditor(image);
    ASSERT_TRUE(page);
    takeClicks();
    tap(gridButton(*page, "Others"));
    run(0.5);
    EXPECT_EQ(takeClicks(), std::vector<std::string>{"shr_sta.anotherappbutton"});
    const auto file = std::filesystem::path(platform::foundation::Sandbox::current().caches()) / "snapora_shareimage.jpg";
    ASSERT_TRUE(std::filesystem::exists(file));
    auto controller = page->docInteractionController();
    ASSERT_TRUE(controller);
    // No type is set for "Others", so the menu is not narrowed to one application; the Instagram
    // hand-over below sets one.
    EXPECT_FALSE(controller->UTI());
    auto menu = controller->openInMenu();
    ASSERT_TRUE(menu) << "no open-in menu";
    EXPECT_EQ(menu->buttonTitleAtIndex(0), "Snapora Test Viewer");
    EXPECT_TRUE(page->isDisableButton());
    tap(menu->buttonAtIndex(0));
    run(0.5);
    // Only about one second after the tap, so it is the closing of the menu that unlocks the page,
    // well before the four seconds are over.
    EXPECT_FALSE(page->isDisableButton()) << "the dismissed menu did not unlock the buttons";
    ASSERT_TRUE(waitForFile(inbox / "received.log", snapora::testing::kHangLimit)) << "the desktop application received nothing";
    // The log has appeared, so the copy can be read. Comparing bytes and not just pictures shows
    // that the JPEG was not encoded a second time on its way.
    EXPECT_EQ(readFile(inbox / "snapora_shareimage.jpg"), readFile(file)) << "not the JPEG byte for byte";
    auto received = platform::graphics::Image::imageWithContentsOfFile((inbox / "snapora_shareimage.jpg").string());
    ASSERT_TRUE(received);
    EXPECT_EQ(received->size(), image->size());
}

// Two ways in which "Others" can fail. In both, the page must say what happened and stay locked
// until the alert is answered, then unlock at once.
TEST_F(SharePageTest, OthersFailuresAreToldAndUnlock) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* message;
    };
    const std::string caches = platform::foundation::Sandbox::current().caches();
    const std::vector<Case> cases = {
        {"no application takes the file",
         [] {
             // Makes the search for applications find none, whatever is installed on the machine
             // running the test.
             platform::system::DocumentInteractionController::setApplicationFinderForTesting(
                 [](const std::string&) { return std::vector<platform::system::DocumentInteractionController::ApplicationInfo>{}; });
         },
         "No apps to send this photo to."},
        {"the hand-over file cannot be written",
         [caches] {
             // A folder of someone else's stands at the file's name: it is not replaced.
             std::filesystem::create_directories(caches + "/snapora_shareimage.jpg/kept");
         },
         "The photo file could not be created."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = openAfterEditor(apptest::solidImage(300, 200));
        ASSERT_TRUE(page);
        // Arranged after the page is open and before the tap, so the failure meets the hand-over
        // itself and not the opening of the page.
        c.arrange();
        tap(gridButton(*page, "Others"));
        run(0.5);
        const auto alerts = this->alerts();
        ASSERT_EQ(alerts.size(), 1u);
        const auto texts = sharetest::labelTexts(alerts[0]);
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.message), texts.end());
        EXPECT_TRUE(page->isDisableButton());
        alerts[0]->tapSingleButton(nullptr);
        run(0.5);
        // One second after the tap, far from the four-second limit: the confirmation is what ended
        // the lock.
        EXPECT_FALSE(page->isDisableButton()) << "Confirm did not unlock the buttons";
        router->popViewControllerAnimated(false);
        router->popViewControllerAnimated(false);
        run(0.5);
        // Removes the file or the folder, whichever the case left at that name, so that the next
        // hand-over can write there.
        std::filesystem::remove_all(caches + "/snapora_shareimage.jpg");
    }
}

// With no account set up, the tap shows a message instead of the composer. The click is counted
// all the same, because the tap took place, and back stays free.
TEST_F(SharePageTest, ComposersWithoutAnAccountSayItAndDoNotLock) {
    auto page = openAfterEditor(apptest::solidImage(300, 200));
    ASSERT_TRUE(page);
    takeClicks();
    tap(gridButton(*page, "Facebook"));
    run(0.5);
    auto alerts = alertTexts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(std::find(alerts[0].begin(), alerts[0].end(), SPXLocalizedString("no_facebook_system_account")), alerts[0].end());
    EXPECT_EQ(takeClicks(), std::vector<std::string>{"shr_stf.facebookbutton"});
    EXPECT_FALSE(page->isDisableButton());
}

// The photo goes through the crop screen first. Sending writes the square to a file of its own
// extension and offers it with a type and a caption; choosing the application leaves a note in the
// settings, which the page uses to close the crop screen when the app goes to the background.
TEST_F(SharePageTest, InstagramGetsTheSquareWithItsTypeAndCaption) {
    // Installed before the page opens, as the grid has an Instagram button only if the scheme is
    // known.
    Application::sharedApplication().installURLScheme(kInstagramScheme);
    auto page = openAfterEditor(apptest::solidImage(600, 400));
    ASSERT_TRUE(page);
    tap(gridButton(*page, "Instagram"));
    run(0.5);
    auto crop = page->cropViewController();
    ASSERT_TRUE(crop);
    EXPECT_EQ(router->presentedViewController(), crop);
    crop->handleSendButton();
    const auto file = std::filesystem::path(platform::foundation::Sandbox::current().caches()) / "snapora_shareimage.igo";
    // The menu does not have to be there when the send handler returns, so the loop runs until it
    // appears. The limit only keeps a failure from hanging the test.
    platform::dispatch::RunLoop::main().runUntil([&] { return page->docInteractionController() && page->docInteractionController()->openInMenu(); },
                                                 snapora::testing::kHangLimit);
    auto controller = page->docInteractionController();
    ASSERT_TRUE(controller);
    ASSERT_TRUE(std::filesystem::exists(file));
    auto square = platform::graphics::Image::imageWithContentsOfFile(file.string());
    ASSERT_TRUE(square);
    // The 600 x 400 photo becomes a square of its longer side, 600.
    EXPECT_EQ(square->size(), platform::graphics::Size(600, 600));
    EXPECT_EQ(controller->UTI(), std::optional<std::string>("com.instagram.exclusivegram"));
    ASSERT_TRUE(controller->annotation().asDictionary());
    EXPECT_EQ(controller->annotation().asDictionary()->at("InstagramCaption").stringValue(), "#velmo ");
    auto menu = controller->openInMenu();
    ASSERT_TRUE(menu);
    tap(menu->buttonAtIndex(0));
    run(0.5);
    // The note has to be set once the application is chosen: the notification below closes the
    // crop screen on the strength of it.
    EXPECT_TRUE(SPXSettings::shouldHideInstagramCropView()) << "the hand-over to the application was not noted";
    ASSERT_TRUE(waitForFile(inbox / "received.log", snapora::testing::kHangLimit));
    EXPECT_EQ(readFile(inbox / "snapora_shareimage.igo"), readFile(file));
    // Going to the background closes the crop screen and uses the note up.
    platform::foundation::NotificationCenter::defaultCenter().post(platform::ui::kUIApplicationDidEnterBackgroundNotification);
    run(0.5);
    EXPECT_FALSE(router->presentedViewController());
    // The note is good for one use. If it stayed, a later visit to the crop screen would be closed
    // by the next move to the background.
    EXPECT_FALSE(SPXSettings::shouldHideInstagramCropView());
}

// Here the page stands on the gallery picker's stack and not on the router's, so its two ways out
// differ: back removes only the page, and the return button closes the presented picker and goes
// on to the camera or home.
TEST_F(SharePageTest, TheGallerysShareOpensThePageOnThePickerAndItsWaysBackLeaveIt) {
    for (std::int64_t type : {10, 2}) {
        SCOPED_TRACE(type);
        SPXSettings::setCameraStartType_isSync(type, true);
        auto gallery = std::make_shared<apptest::TestGallery>(journal);
        gallery->picker = std::make_shared<platform::ui::NavigationController>();
        // A plain controller at the bottom gives the picker a screen to come back to when the page
        // is popped.
        gallery->picker->pushViewController_animated(std::make_shared<platform::ui::ViewController>(), false);
        router->presentViewController_animated_completion(gallery->picker, false);
        run(0.5);
        router->galleryController_shareImage(gallery.get(), apptest::solidImage(300, 200));
        run(0.5);
        auto page = std::dynamic_pointer_cast<SPXSharePageViewController>(gallery->picker->topViewController());
        ASSERT_TRUE(page) << "the share page is not on the picker";
        EXPECT_FALSE(page->beforeThumbnailButton());
        // The cast selects the router's delegate part, whose address can differ from that of the
        // router object itself.
        EXPECT_EQ(page->navigationControllerDelegate().get(), static_cast<SPXSharePageViewNavigationDelegate*>(router.get()));

        // Back: the page leaves the picker, whose bar goes (photo access is granted).
        page->dismissCurrentPage();
        run(0.5);
        EXPECT_NE(gallery->picker->topViewController(), page);
        EXPECT_TRUE(gallery->picker->isNavigationBarHidden());

        // Shared again, the return button leaves the picker altogether.
        router->galleryController_shareImage(gallery.get(), apptest::solidImage(300, 200));
        run(0.5);
        // Looked up again because the first page has left the picker and sharing puts a page on
        // top of it once more.
        page = std::dynamic_pointer_cast<SPXSharePageViewController>(gallery->picker->topViewController());
        ASSERT_TRUE(page);
        tap(page->returnButton());
        run(1.0);
        EXPECT_FALSE(router->presentedViewController()) << "the picker is still shown";
        EXPECT_EQ(stack().back(), type == 10 ? "SPXCameraViewController" : "SPXHomeViewController");
    }
}

// The settings button opens the settings root on whichever stack the page stands on: the
// router's after an editor save, the gallery picker's after the viewer's share. The root reports
// to the page and is marked as opened from it; its plain back returns to the page, its back after
// a skin change leaves for home (start type 2), closing the picker.
TEST_F(SharePageTest, TheSettingsButtonOpensSettingsOnThePagesOwnStack) {
    // The button sits inside the custom view of the bar item on the right, so it is found through
    // the navigation item and not among the page's own views. Gives nullptr if there is no such
    // item or no button in it.
    auto settingsButton = [](SPXSharePageViewController& page) -> std::shared_ptr<platform::ui::Button> {
        auto item = UINavigationItemSPXAdditions::compatibleRightItem(*page.navigationItem());
        if (!item) return nullptr;
        auto buttons = sharetest::viewsOf<platform::ui::Button>(item->customView());
        return buttons.empty() ? nullptr : buttons.front();
    };
    // Declared outside the opening functions because the router is handed a plain pointer to the
    // gallery: it has to live on after open() has returned.
    std::shared_ptr<apptest::TestGallery> gallery;
    // Each entry opens the page in its own way and returns the navigation controller it stands on.
    // The checks below use that holder, so they are the same for both places. A null result means
    // that the page did not open.
    const struct {
        const char* name;
        std::function<std::shared_ptr<platform::ui::NavigationController>()> open;
    } stands[] = {
        {"after the editor, on the router",
         [&]() -> std::shared_ptr<platform::ui::NavigationController> {
             return openAfterEditor(apptest::solidImage(300, 200)) ? router : nullptr;
         }},
        {"after the viewer's share, on the picker",
         [&]() -> std::shared_ptr<platform::ui::NavigationController> {
             gallery = std::make_shared<apptest::TestGallery>(journal);
             gallery->picker = std::make_shared<platform::ui::NavigationController>();
             gallery->picker->pushViewController_animated(std::make_shared<platform::ui::ViewController>(), false);
             router->presentViewController_animated_completion(gallery->picker, false);
             run(0.5);
             router->galleryController_shareImage(gallery.get(), apptest::solidImage(300, 200));
             run(0.5);
             return gallery->picker;
         }},
    };
    for (const auto& stand : stands) {
        SCOPED_TRACE(stand.name);
        auto holder = stand.open();
        ASSERT_TRUE(holder);
        auto page = std::dynamic_pointer_cast<SPXSharePageViewController>(holder->topViewController());
        ASSERT_TRUE(page) << "the share page is not on its stack";
        const std::size_t depth = holder->viewControllers().size();

        // The order matters: the plain back leaves the page in place for the second pass, while
        // the back after a skin change leaves the page behind for good.
        for (const bool skinChanged : {false, true}) {
            SCOPED_TRACE(skinChanged ? "back after a skin change" : "plain back");
            takeClicks();
            tap(settingsButton(*page));
            run(1.0);
            EXPECT_EQ(takeClicks(), std::vector<std::string>{"shr_sns.setting"});
            auto settings = std::dynamic_pointer_cast<SettingsPageViewController>(holder->topViewController());
            ASSERT_TRUE(settings) << "the settings button opened nothing on the page's stack";
            EXPECT_EQ(holder->viewControllers().size(), depth + 1);
            // The settings screen reports to the page, which is how the page learns on the way
            // back whether the skin has changed.
            EXPECT_EQ(settings->delegate().get(), static_cast<SPXSettingsPageViewControllerDelegate*>(page.get()));
            EXPECT_TRUE(settings->isFromeShare());

            // Tells the settings screen that the skin menu closed with a change, without opening
            // that menu. It has to come before the back, which acts on it.
            if (skinChanged) settings->skinSettingViewController_willCloseMenuView(nullptr, true);
            settings->dismissCurrentPage();
            run(1.0);
            if (!skinChanged) {
                EXPECT_EQ(holder->topViewController(), page) << "the settings' back did not return to the share page";
                EXPECT_EQ(holder->viewControllers().size(), depth);
            } else {
                EXPECT_FALSE(router->presentedViewController()) << "the picker is still shown";
                EXPECT_EQ(stack().back(), "SPXHomeViewController");
            }
        }
        // Puts the router back at its root, so that the second place starts from the same stack as
        // the first.
        router->popToRootViewControllerAnimated(false);
        run(0.5);
    }
}

// A small HTTP server in the test takes the post, so the upload is real up to the bytes of the
// photo. The environment names the server and supplies the token that counts as an account.
TEST_F(SharePageTest, WithAnAccountTheComposerPostsThePhotoAndCountsIt) {
    httplib::Server service;
    // Written on the server's thread and read on the test's, hence atomic.
    std::atomic<int> posts{0};
    std::atomic<std::size_t> photoBytes{0};
    service.Post("/me/photos", [&](const httplib::Request& req, httplib::Response& res) {
        // The photo is expected as a file field named "source". Without that field the size stays
        // 0, and the check at the end fails.
        photoBytes = req.has_file("source") ? req.get_file_value("source").content.size() : 0;
        ++posts;
        res.set_content("{}", "application/json");
    });
    // The port is bound before the listening thread starts, so its number is already known for the
    // address below. Letting the system choose it avoids a clash with a port in use.
    const int port = service.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { service.listen_after_bind(); });
    while (!service.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Both variables are set before the page opens and before the tap that looks for an account.
    setenv("SNAPORA_FACEBOOK_SERVER", ("http://127.0.0.1:" + std::to_string(port)).c_str(), 1);
    setenv("SNAPORA_FACEBOOK_TOKEN", "fbtoken", 1);
    auto page = openAfterEditor(apptest::solidImage(300, 200));
    ASSERT_TRUE(page);
    takeClicks();
    tap(gridButton(*page, "Facebook"));
    run(0.5);
    auto composer = std::dynamic_pointer_cast<platform::system::SocialComposer>(router->presentedViewController());
    ASSERT_TRUE(composer) << "no composer was presented";
    composer->post();
    // The reply comes from another thread in real time, so the test waits for the composer to
    // close and not for a fixed span.
    platform::dispatch::RunLoop::main().runUntil([&] { return !router->presentedViewController(); }, snapora::testing::kHangLimit);
    run(0.5);
    EXPECT_EQ(posts.load(), 1);
    EXPECT_GT(photoBytes.load(), 0u);
    EXPECT_FALSE(router->presentedViewController()) << "the composer stayed";
    // The first click counts the tap and the second the finished post. The test without an account
    // gets only the first.
    EXPECT_EQ(takeClicks(), (std::vector<std::string>{"shr_stf.facebookbutton", "shr_stf.sharedone"}));
    // Stopping the server lets the listening call return, which the join then waits for. A thread
    // still joinable when it is destroyed would end the whole program.
    service.stop();
    thread.join();
}

namespace spx_share_page_view_controller_test {

// The login session as the page sees it.
class SessionDouble : public SPXVomoClient {
public:
    bool authorized = false;
    int logins = 0;
    // Counts the call and never answers the delegate, so a login hangs until a test reports the
    // success to the page itself.
    void authorizeWithDelegate(std::weak_ptr<SPXVomoClientDelegate>) override { ++logins; }
    void unAuthorizeWithDelegate(std::weak_ptr<SPXVomoClientDelegate>) override { authorized = false; }
    bool isAuthorized() const override { return authorized; }
};

}  // namespace spx_share_page_view_controller_test

// A login that never answers (the messenger application or its store page never comes back) ends
// with a message within the wait limit; and a login still waited for when the page goes takes its
// spinner with it, so nothing spins over the next screen.
TEST_F(SharePageTest, ASendToFriendsLoginThatNeverAnswersEndsAndItsSpinnerLeavesWithThePage) {
    auto session = std::make_shared<SessionDouble>();
    auto page = openAfterEditor(apptest::solidImage(60, 40));
    ASSERT_TRUE(page);
    page->setVomoClient(session);
    // The indicator is a shared view that can stay in the window while invisible, so being in a
    // window is not enough: its layer must show as well.
    auto spinning = [] {
        auto hud = SPXActivityHUD::sharedView();
        return hud && hud->window() && hud->layer()->opacity() > 0;
    };
    page->handleSendToVomoMessage();
    run(0.5);
    ASSERT_EQ(session->logins, 1);
    ASSERT_TRUE(spinning());
    // Together with the 0.5 s already run, this is half a second before the limit, so the page
    // must still be waiting. The next 2 s take it to a second and a half past the limit.
    run(SPXSharePageViewController::kVomoLoginWaitSeconds - 1);
    EXPECT_TRUE(spinning()) << "the wait ended early";
    run(2);
    EXPECT_FALSE(spinning()) << "the spinner outlived the login's wait";
    EXPECT_FALSE(page->isWaitingForVomoLogin());
    std::string failed = SPXLocalizedString("share_auth_fail");
    // The localised text has a placeholder for the application's name; it is filled in here in the
    // same way, so the message can be compared as a whole.
    if (const auto at = failed.find("%@"); at != std::string::npos) failed.replace(at, 2, "VOMO");
    bool said = false;
    for (const auto& texts : alertTexts())
        for (const auto& text : texts) said = said || text == failed;
    EXPECT_TRUE(said) << "no message for the login that never answered";
    // Cleared so that the check for no alerts at the end sees only what the second login might
    // cause.
    SPXCustomAlertView::hideAllCustomAlertView();

    page->handleSendToVomoMessage();
    run(0.5);
    ASSERT_TRUE(spinning());
    // The page is popped while the login is pending. The test still holds it, so the object lives
    // on: leaving the screen, not being destroyed, has to end the wait and remove the spinner.
    router->popViewControllerAnimated(false);
    run(1.0);
    EXPECT_FALSE(spinning()) << "the spinner stayed over the next screen";
    // Runs the full length of the wait again, so a timer left over from the page that has gone
    // would have fired and shown its message.
    run(SPXSharePageViewController::kVomoLoginWaitSeconds);
    EXPECT_TRUE(alertTexts().empty()) << "a message came after the page had gone";
}

// Send-to-friends: logged out it starts the login, whose success says so and opens the list;
// logged in it opens the list at once with the photo and the object id of an earlier upload,
// which the list hands back when it closes.
TEST_F(SharePageTest, SendToFriendsOpensTheFriendsListAndKeepsItsObjectId) {
    auto session = std::make_shared<SessionDouble>();
    auto photo = apptest::solidImage(60, 40);
    auto page = openAfterEditor(photo);
    ASSERT_TRUE(page);
    page->setVomoClient(session);
    page->handleSendToVomoMessage();
    EXPECT_EQ(session->logins, 1);
    // Logged out, the press only starts the login; the list must wait for the answer.
    EXPECT_FALSE(page->vomoFriendsViewController());

    // Plays the login's answer by calling the page as its client's delegate. The message and the
    // list both follow from this call.
    page->vomoClientDidLogin();
    run(0.6);
    auto list = std::dynamic_pointer_cast<SPXVomoFriendsListViewController>(page->vomoFriendsViewController());
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->view()->window()) << "the list is not on screen";
    // The same image object that the page was opened with, not a copy or a smaller version.
    EXPECT_EQ(list->shareImage(), photo);
    // Touches may be held back while the list slides in. A count of 0 shows that each hold was
    // matched by a release; otherwise the app would stay deaf to touches.
    EXPECT_EQ(Application::sharedApplication().ignoringInteractionEventsCountForTesting(), 0);
    std::string loggedIn = SPXLocalizedString("alert_logedin");
    loggedIn.replace(loggedIn.find("%@"), 2, "VOMO");
    bool loggedInSaid = false;
    for (const auto& texts : alertTexts())
        for (const auto& text : texts) loggedInSaid = loggedInSaid || text == loggedIn;
    EXPECT_TRUE(loggedInSaid) << "no logged-in message";

    // Stands for an upload made from the list. The page has to take the id over when the list
    // closes, since it drops the list itself.
    list->setOid(std::string("obj-9"));
    list->tapCloseButton();
    run(0.6);
    EXPECT_FALSE(page->vomoFriendsViewController());
    EXPECT_FALSE(list->view()->window()) << "the list stayed on screen";
    EXPECT_EQ(page->vomoOid(), "obj-9");

    SPXCustomAlertView::hideAllCustomAlertView();
    // Now logged in, so the press leads straight to the list. It is a new list, and the id from
    // the first one can only have come through the page.
    session->authorized = true;
    page->handleSendToVomoMessage();
    run(0.6);
    list = std::dynamic_pointer_cast<SPXVomoFriendsListViewController>(page->vomoFriendsViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->oid(), "obj-9");
    list->tapCloseButton();
    run(0.6);
}
