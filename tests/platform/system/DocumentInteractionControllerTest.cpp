// The open-in menu: the desktop's applications for a file's type in an action sheet, a choice
// launching the application with the file (the fixture viewer receives it byte for byte), a
// cancel, and NO when nothing takes the file.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/foundation/Sandbox.h"
#include "platform/system/DocumentInteractionController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertOverlayWindow.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewTestSupport.h"
#include "support/DesktopApplications.h"
#include "support/Waits.h"

using platform::foundation::URL;
using platform::system::DocumentInteractionController;
using platform::system::DocumentInteractionControllerDelegate;

namespace {

// Set up during static initialisation, so the fixture applications are in place before the first
// test runs; SetUp stops a test if this failed.
const bool kDesktop = snapora::testing::useFixtureDesktopApplications();

// Both callbacks write to one list, so a test can check their order as well as their number.
class Recorder : public DocumentInteractionControllerDelegate {
public:
    std::vector<std::string> calls;
    void documentInteractionController_didEndSendingToApplication(DocumentInteractionController&,
                                                                 const std::string& application) override {
        calls.push_back("sent " + application);
    }
    void documentInteractionControllerDidDismissOpenInMenu(DocumentInteractionController&) override {
        calls.push_back("dismissed");
    }
};

// Binary mode and stream-buffer iterators keep zero bytes, line ends and spaces as they are. A
// file that cannot be opened reads as an empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The viewer runs as a process of its own, so its file is polled for every 20 ms. The steady clock
// keeps a change of the system time from stretching or cutting the limit.
bool waitForFile(const std::filesystem::path& path, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        // Existence says nothing about the file being complete.
        if (std::filesystem::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class DocumentInteractionControllerTest : public viewtest::UITest {
protected:
    void SetUp() override {
        ASSERT_TRUE(kDesktop);
        UITest::SetUp();
        folder = platform::foundation::Sandbox::current().caches();
        // Only the path is made here, not the folder: the cancel test takes a missing inbox as
        // proof that no viewer ran.
        inbox = std::filesystem::path(platform::foundation::Sandbox::current().tmp()) / "inbox";
        snapora::testing::setViewerInbox(inbox);
    }
    void TearDown() override {
        DocumentInteractionController::setApplicationFinderForTesting(nullptr);
        platform::ui::AlertOverlayWindow::resetForTesting();
        UITest::TearDown();
    }
    // The temporary stream closes at the end of its statement, so the bytes are written out before
    // the path is handed back.
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        const auto path = std::filesystem::path(folder) / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string folder;
    std::filesystem::path inbox;
    // The fixture holds its own reference, so the recorder lives through the test whatever the
    // controller keeps of its delegate.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

}  // namespace

TEST_F(DocumentInteractionControllerTest, ContentTypeFollowsTheDocumentTypeThenTheName) {
    auto controller = DocumentInteractionController::interactionControllerWithURL(URL::fileURLWithPath(write("a.jpg", "x").string()));
    EXPECT_EQ(controller->contentType(), "image/jpeg");
    // A document type that is set wins over the .jpg in the name; the check above had only the
    // name to go by.
    controller->setUTI(std::string("com.instagram.exclusivegram"));
    EXPECT_EQ(controller->contentType(), "application/x-instagram-exclusivegram");
    controller->setUTI(std::string("public.jpeg"));
    EXPECT_EQ(controller->contentType(), "image/jpeg");
    controller->setURL(URL::fileURLWithPath(write("a.igo", "x").string()));
    controller->setUTI(std::string("com.instagram.exclusivegram"));
    ASSERT_EQ(controller->applications().size(), 1u);
    EXPECT_EQ(controller->applications()[0].identifier, snapora::testing::kFixtureViewerId);
    EXPECT_EQ(controller->applications()[0].name, "Snapora Test Viewer");
}

TEST_F(DocumentInteractionControllerTest, AChoiceLaunchesTheApplicationWithTheFile) {
    std::string bytes(5000, '\0');
    // The cast keeps the low eight bits, so index 37 gives 259 and is stored as 3. As 7 is odd,
    // 256 steps pass through every byte value, zero and line ends included, and any text
    // conversion on the way would show.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    // The space in the name checks that the path reaches the viewer as one argument.
    const auto file = write("snapora shared.jpg", bytes);
    auto controller = DocumentInteractionController::interactionControllerWithURL(URL::fileURLWithPath(file.string()));
    controller->setDelegate(recorder);
    ASSERT_TRUE(controller->presentOpenInMenuFromRect_inView_animated(window->bounds(), window, true));
    run(0.5);
    auto menu = controller->openInMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->numberOfButtons(), 2);  // the viewer, then Cancel
    EXPECT_EQ(menu->buttonTitleAtIndex(0), "Snapora Test Viewer");
    EXPECT_EQ(menu->cancelButtonIndex(), 1);
    // Sends the event a finger lifted inside the button would send, so the choice runs through the
    // button's own action.
    menu->buttonAtIndex(0)->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    run(0.5);
    // The delegate hears of the sending before the dismissal.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{std::string("sent ") + snapora::testing::kFixtureViewerId, "dismissed"}));
    // The local variable still holds the sheet, so an empty answer means that the controller
    // itself has let go of it.
    EXPECT_FALSE(controller->openInMenu());
    // Sending only starts the viewer; its log appears some time later, so the copy is compared
    // after the wait.
    ASSERT_TRUE(waitForFile(inbox / "received.log", snapora::testing::kHangLimit)) << "the viewer received nothing";
    EXPECT_EQ(readFile(inbox / "snapora shared.jpg"), bytes);
}

TEST_F(DocumentInteractionControllerTest, CancelOnlyDismisses) {
    auto controller = DocumentInteractionController::interactionControllerWithURL(URL::fileURLWithPath(write("b.jpg", "x").string()));
    controller->setDelegate(recorder);
    ASSERT_TRUE(controller->presentOpenInMenuFromRect_inView_animated(window->bounds(), window, false));
    run(0.5);
    auto menu = controller->openInMenu();
    ASSERT_TRUE(menu);
    menu->buttonAtIndex(menu->cancelButtonIndex())->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    run(0.5);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"dismissed"});
    // Nothing in this test creates the inbox, so its absence shows that the file was not
    // delivered.
    EXPECT_FALSE(std::filesystem::exists(inbox));
}

TEST_F(DocumentInteractionControllerTest, NothingTakesTheFile) {
    // A type no application is registered for, and an unknown application's launch.
    auto controller = DocumentInteractionController::interactionControllerWithURL(URL::fileURLWithPath(write("c.snapzz", "x").string()));
    controller->setDelegate(recorder);
    EXPECT_FALSE(controller->presentOpenInMenuFromRect_inView_animated(window->bounds(), window, true));
    EXPECT_FALSE(controller->openInMenu());
    // Without a view the answer is a plain false as well, not a crash.
    EXPECT_FALSE(controller->presentOpenInMenuFromRect_inView_animated(window->bounds(), nullptr, true));
    EXPECT_FALSE(controller->sendToApplication("no-such-application.desktop"));
    // No sheet was opened, so not even a dismissal may be reported.
    EXPECT_TRUE(recorder->calls.empty());
}
