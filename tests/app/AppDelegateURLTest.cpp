// Entry from other apps: the appEntryMode x callback x pasteboard table, the 200-pixel rule,
// external stamps, URLs that arrive before the first skin choice, and the way back (also from
// the crop page).
#include <algorithm>

#include "AppDelegateTestSupport.h"
#include "app/SPXRemoteNotificationManager.h"
#include "crop/SPXImageCropViewController.h"
#include "foundation/SPXLocalizedString.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Application.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

namespace {

using apptest::AppDelegateTest;
using platform::foundation::URL;
using platform::system::Pasteboard;

constexpr const char* kNamed = "com.caller.board";

class URLEntryTest : public AppDelegateTest {
protected:
    void SetUp() override {
        AppDelegateTest::SetUp();
        SPXSettings::setWelcomeSkinSelectDisable();
        SPXSettings::setCameraStartType_isSync(2, true);
        launch();
    }
    void TearDown() override {
        Pasteboard::resetForTesting();
        SPXRemoteNotificationManager::resetForTesting();
        AppDelegateTest::TearDown();
    }
    std::shared_ptr<SPXNavigationController> nav() const { return delegate->viewController(); }
    std::string top() const { return nav()->topViewController()->className(); }
    bool open(const std::string& text, const std::string& source = "com.vomo.messenger") {
        return platform::ui::Application::sharedApplication().receiveURL(*URL::URLWithString(text), source);
    }
    // Serves the loop until the top screen is the named one, or for a short real time.
    bool waitForTop(const std::string& name, double seconds = snapora::testing::kHangLimit) {
        return apptest::waitReally([&] { return top() == name; }, seconds);
    }
    void settle() { apptest::waitReally([] { return false; }, 0.3); }
};

// Every entry mode's way: with no caller, a caller's callback, or a callback and a named
// pasteboard; which screen opens, the entry kind, the callback kept, whether the photo took the
// crop road (the picked-photo editor, canvas by the image's ratio) or the direct one (whole
// canvas), and the direct edit mode.
TEST_F(URLEntryTest, EntryModeCallbackAndPasteboardTable) {
    struct Case {
        std::string url;
        bool general;  // an image on the general pasteboard
        bool named;    // an image on the caller's named pasteboard
        const char* top;
        std::int32_t kind;
        std::optional<std::string> callback;
        bool cropped;  // the editor's working image went through the crop road (not square)
        bool direct = false;
        float width = 800;  // of the image handed over (600 high)
    };
    const std::string back = "callbackURL=caller%3A%2F%2Fback";
    const std::string named = "pasteboardname=com.caller.board&" + back;
    const std::string keptNamed = "snapora://x/p?" + back;
    const auto document = snapora::testing::makeTempDir("document") / "handed.jpg";
    {
        const auto jpeg = platform::graphics::JpegCodec::encode(*apptest::solidImage(800, 600)->CGImage(), 0.9f);
        ASSERT_TRUE(jpeg);
        snapora::testing::writeFile(document, std::string(jpeg->begin(), jpeg->end()));
    }
    const std::vector<Case> cases = {
        // Mode 0: the general pasteboard with crop for a caller, its named one with crop; editprofile
        // edits directly.
        {"snapora://x?appEntryMode=0&" + back, true, false, "SPXImageEditViewController", 2, "caller://back", true},
        {"snapora://x?appEntryMode=0&editprofile=1&" + back, true, false, "SPXImageEditViewController", 2,
         "caller://back", false, true},
        {"snapora://x/p?appEntryMode=0&" + named, false, true, "SPXImageEditViewController", 2, keptNamed, true},
        {"snapora://x?appEntryMode=0", true, false, "SPXHomeViewController", 0, std::nullopt, false},
        // Mode 1: only the callback; with a named pasteboard a direct edit.
        {"snapora://x?appEntryMode=1&" + back, true, false, "SPXHomeViewController", 0, "caller://back", false},
        {"snapora://x/p?appEntryMode=1&" + named, false, true, "SPXImageEditViewController", 2, keptNamed, false, true},
        // Modes 2 and 3: the camera and the beauty camera; with a named pasteboard an edit without crop.
        {"snapora://x?appEntryMode=2&" + back, false, false, "SPXCameraViewController", 1, "caller://back", false},
        {"snapora://x/p?appEntryMode=2&" + named, false, true, "SPXImageEditViewController", 2, keptNamed, false},
        {"snapora://x?appEntryMode=3&" + back, false, false, "SPXCameraViewController", 1, "caller://back", false},
        {"snapora://x/p?appEntryMode=3&" + named, false, true, "SPXImageEditViewController", 2, keptNamed, false},
        // Mode 4: the general pasteboard, cropped only at an extreme ratio, the callback not kept;
        // a named pasteboard with crop.
        {"snapora://x?appEntryMode=4", true, false, "SPXImageEditViewController", 4, std::nullopt, false},
        {"snapora://x?appEntryMode=4", true, false, "SPXImageEditViewController", 4, std::nullopt, true, false, 1600},
        {"snapora://x?appEntryMode=4&" + back, true, false, "SPXImageEditViewController", 4, std::nullopt, false},
        {"snapora://x/p?appEntryMode=4&" + named, false, true, "SPXImageEditViewController", 2, keptNamed, true},
        // Mode 5: the general pasteboard's image becomes an external stamp; no editor opens.
        {"snapora://x?appEntryMode=5", true, false, "SPXHomeViewController", 3, std::nullopt, false},
        // No mode: the camera for a caller; a named pasteboard with crop unless editprofile.
        {"snapora://x?" + back, false, false, "SPXCameraViewController", 1, "snapora://x?" + back, false},
        {"snapora://x/p?" + named, false, true, "SPXImageEditViewController", 2, keptNamed, true},
        {"snapora://x/p?editprofile=1&" + named, false, true, "SPXImageEditViewController", 2, keptNamed, false, true},
        // An image document: the crop road.
        {"file://" + document.string(), false, false, "SPXImageEditViewController", 4, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + (c.width != 800 ? " (wide)" : ""));
        nav()->popToRootViewControllerAnimated(false);
        nav()->setCameraViewController(nullptr);
        run(0.5);
        delegate->setCallbackURL(std::nullopt);
        delegate->setPasteboardURL(std::nullopt);
        SPXSettings::setDirectEditMode(false);
        delegate->applicationDidBecomeActive(platform::ui::Application::sharedApplication());  // entry kind 0
        Pasteboard::resetForTesting();
        if (c.general) Pasteboard::generalPasteboard()->setImage(apptest::solidImage(c.width, 600));
        if (c.named) {
            auto board = Pasteboard::pasteboardWithName_create(kNamed, true);
            board->setImage(apptest::solidImage(c.width, 600));
        }
        open(c.url);
        if (std::string(c.top) == "SPXHomeViewController") settle();
        else EXPECT_TRUE(waitForTop(c.top));
        run(0.5);
        EXPECT_EQ(top(), c.top);
        EXPECT_EQ(delegate->initializeType(), c.kind);
        EXPECT_EQ(delegate->callbackURL() ? std::optional<std::string>(delegate->callbackURL()->absoluteString())
                                          : std::nullopt,
                  c.callback);
        EXPECT_EQ(SPXSettings::isDirectEditMode(), c.direct);
        if (auto editor = std::dynamic_pointer_cast<SPXImageEditViewController>(nav()->topViewController())) {
            // The crop road opens the picked-photo editor (canvas by the image's ratio); the
            // direct road starts on the whole canvas.
            EXPECT_EQ(editor->initialCanvasRect().origin.y > 0, c.cropped);
        }
    }
}

TEST_F(URLEntryTest, NamedPasteboardImagesUnder200PixelsAreRefused) {
    struct Case {
        float width, height;
        bool taken;
    };
    for (const auto& c : std::vector<Case>{{199, 400, false}, {200, 200, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        nav()->popToRootViewControllerAnimated(false);
        run(0.5);
        Pasteboard::pasteboardWithName_create(kNamed, true)->setImage(apptest::solidImage(c.width, c.height));
        open("snapora://x?appEntryMode=1&pasteboardname=com.caller.board&vomocallback=back");
        if (c.taken) EXPECT_TRUE(waitForTop("SPXImageEditViewController"));
        else settle();
        run(0.5);
        EXPECT_EQ(top(), c.taken ? "SPXImageEditViewController" : "SPXHomeViewController");
        EXPECT_EQ(SPXSettings::isDirectEditMode(), c.taken) << "mode 1 edits directly";
    }
}

// An image file handed over that cannot be read: the screen stays and the user is told so.
TEST_F(URLEntryTest, AnUnreadableImageHandedOverIsToldNotOnlyLogged) {
    const auto file = snapora::testing::makeTempDir("handed") / "broken.jpg";
    snapora::testing::writeFile(file, "\xFF\xD8\xFF not a picture after all");
    const std::string before = top();
    ASSERT_TRUE(open("file://" + file.string()));
    const std::string told = SPXLocalizedString("image_loading_failed");
    EXPECT_TRUE(apptest::waitReally([&] {
        const auto texts = apptest::customAlertTexts();
        return std::find(texts.begin(), texts.end(), told) != texts.end();
    }, snapora::testing::kHangLimit));
    EXPECT_EQ(top(), before);
    SPXCustomAlertView::hideAllCustomAlertView();
}

TEST(AppDelegateCallerTest, LongCallerIdentifiersKeepTheirFirstSecondAndLastParts) {
    const std::pair<const char*, bool> cases[] = {
        {"com.vomo.messenger", true},
        {"com.vomo.game", true},
        {"com.vomo.beta.messenger", true},    // four parts: the third is dropped
        {"com.vomo.a.b.c.game", true},
        {"com.vomo.messenger.beta", false},   // four parts ending in another name
        {"com.other.beta.messenger", false},
        {"vomo.messenger", false},
        {"com.vomo.messengers", false},
        {"", false},
    };
    for (const auto& [caller, valid] : cases) EXPECT_EQ(AppDelegate::checkValidApplication(caller), valid) << caller;
}

TEST_F(URLEntryTest, ExternalStampsAreScaledAndOnlyAllowedCallersMayTitleThem) {
    Pasteboard::generalPasteboard()->setImage(apptest::solidImage(1200, 900));
    EXPECT_FALSE(open("snapora://x?appEntryMode=5&appTitle=My%20Set", "com.stranger.app"));
    EXPECT_NE(Pasteboard::generalPasteboard()->image(), nullptr) << "a refused caller leaves the pasteboard alone";

    EXPECT_TRUE(open("snapora://x?appEntryMode=5&appTitle=My%20Set", "com.vomo.extra.parts.messenger"));
    ASSERT_NE(stampHistory->lastImage, nullptr);
    EXPECT_EQ(stampHistory->lastImage->size().width, 600.0f);
    EXPECT_EQ(stampHistory->lastImage->size().height, 450.0f);
    EXPECT_TRUE(journalHas("stamp addExternalStamp My Set com.vomo.extra.parts.messenger"));
    EXPECT_EQ(delegate->initializeType(), 3);
    EXPECT_EQ(Pasteboard::generalPasteboard()->image(), nullptr) << "the image was taken off the pasteboard";

    Pasteboard::generalPasteboard()->setImage(apptest::solidImage(300, 300));
    EXPECT_TRUE(open("snapora://x?appEntryMode=5", "com.stranger.app")) << "without a title any caller may";
}

// A messenger caller's photo on the crop page: no Share button, and Cancel goes back to the
// messenger, leaves the page and forgets the caller.
TEST_F(URLEntryTest, CancelOnTheCropPageGoesBackToTheMessenger) {
    const std::string before = top();
    delegate->setCallbackURL(URL::URLWithString("caller://msg?vomocallback=abc"));
    delegate->setPasteboardURL(URL::URLWithString("pasteboard://msg?pasteboardname=x"));
    nav()->imagePickerController_didFinishSelectImage(nullptr, apptest::solidImage(1200, 900));
    ASSERT_TRUE(waitForTop("SPXImageCropViewController"));
    auto page = std::dynamic_pointer_cast<SPXImageCropViewController>(nav()->topViewController());
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->shareButton());
    journal->clear();
    page->tapCancelButton();
    EXPECT_TRUE(waitForTop(before));
    EXPECT_TRUE(journalHas("open vomo://"));
    EXPECT_EQ(delegate->pasteboardURL(), std::nullopt);
}

TEST_F(URLEntryTest, AMessengerCallersCancelOpensTheMessenger) {
    delegate->setCallbackURL(URL::URLWithString("caller://msg?vomocallback=abc"));
    delegate->setPasteboardURL(URL::URLWithString("pasteboard://msg?pasteboardname=x"));
    delegate->cancelAndBackToFamilyApp();
    EXPECT_TRUE(journalHas("open vomo://"));
    EXPECT_EQ(delegate->callbackURL(), std::nullopt);
    EXPECT_EQ(delegate->pasteboardURL(), std::nullopt);
    journal->clear();
    delegate->setCallbackURL(URL::URLWithString("caller://back"));
    delegate->cancelAndBackToFamilyApp();
    EXPECT_TRUE(journalHas("open caller://back"));
}

TEST_F(URLEntryTest, UnhandledURLsReachTheMessengerKit) {
    delegate->messengerAnswer = true;
    EXPECT_TRUE(open("snapora://login?result=ok"));
    EXPECT_TRUE(journalHas("vomo handleOpenURL snapora://login?result=ok"));
    EXPECT_TRUE(open("snapora://x?utm_campaign=spring"));
    EXPECT_EQ(SPXSettings::getCampaignName(), "spring");
}

class EarlyURLTest : public AppDelegateTest {
protected:
    void TearDown() override {
        SPXRemoteNotificationManager::resetForTesting();
        AppDelegateTest::TearDown();
    }
};

TEST_F(EarlyURLTest, URLsBeforeTheFirstSkinChoiceWaitForIt) {
    SPXSettings::setCameraStartType_isSync(2, true);
    launch();
    auto nav = delegate->viewController();
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    auto& application = platform::ui::Application::sharedApplication();
    EXPECT_FALSE(application.receiveURL(*URL::URLWithString("snapora://stamp/store/1"), "a"));
    EXPECT_FALSE(application.receiveURL(*URL::URLWithString("snapora://stamp/store/2"), "a"));
    run(0.5);
    EXPECT_EQ(nav->viewControllers().size(), 2u) << "one welcome screen for two URLs";
    int welcomes = 0;
    for (const auto& line : *journal)
        if (line == "make SPXWelcomeSkinViewController") ++welcomes;
    EXPECT_EQ(welcomes, 1);
    EXPECT_EQ(nav->presentedViewController(), nullptr) << "nothing handled before the choice";

    SPXSettings::setWelcomeSkinSelectDisable();
    nav->welcomeSkinViewController()->delegate()->welcomeSkinViewControllerDidTapSelectButton();
    run(0.5);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_TRUE(journalHas("make SPXStampStoreTableViewController")) << "the waiting URL is handled";
}

}  // namespace
