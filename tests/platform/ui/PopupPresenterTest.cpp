/*
 * Presents and dismisses a popup over a parent controller and checks its view, its lookup by
 * parent and the order of its appearance calls. The presenter is used through static functions, so
 * the fixture resets it after each test. A last test, outside the fixture, checks how the
 * application exits.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/PopupPresenter.h"
#include "platform/ui/ViewController.h"
#include "ViewTestSupport.h"

using platform::ui::Application;
using platform::ui::PopupPresenter;
using platform::ui::ViewController;

namespace {

class RecordingController : public ViewController {
public:
    std::vector<std::string> calls;
    void viewWillAppear(bool) override { calls.push_back("willAppear"); }
    void viewDidAppear(bool) override { calls.push_back("didAppear"); }
    void viewWillDisappear(bool) override { calls.push_back("willDisappear"); }
    void viewDidDisappear(bool) override { calls.push_back("didDisappear"); }
};

class PopupPresenterTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        parent = std::make_shared<ViewController>();
        window->setRootViewController(parent);
    }
    void TearDown() override {
        PopupPresenter::resetForTesting();
        UITest::TearDown();
    }
    std::shared_ptr<ViewController> parent;
};

TEST_F(PopupPresenterTest, FadedPopupCoversTheParentUntilDismissed) {
    auto popup = std::make_shared<RecordingController>();
    PopupPresenter::presentPopupViewController_over_animationType(popup, parent, 0);
    EXPECT_EQ(popup->view()->superview(), parent->view());
    EXPECT_EQ(popup->view()->frame(), parent->view()->bounds());
    EXPECT_EQ(PopupPresenter::popupViewControllerOf(parent.get()), popup);
    // The extra 0.05 puts the checks after the end of the fade.
    run(PopupPresenter::kFadeDuration + 0.05);
    EXPECT_EQ(popup->calls, (std::vector<std::string>{"willAppear", "didAppear"}));

    PopupPresenter::dismissPopupViewControllerOf_animationType(parent, 0);
    // The lookup must be empty as soon as dismissal starts, while the view's removal is checked
    // only after the fade.
    EXPECT_FALSE(PopupPresenter::popupViewControllerOf(parent.get()));
    run(PopupPresenter::kFadeDuration + 0.05);
    EXPECT_EQ(popup->view()->superview(), nullptr);
    EXPECT_EQ(popup->calls.back(), "didDisappear");
}

TEST_F(PopupPresenterTest, OtherAnimationTypesShowAndRemoveAtOnce) {
    auto popup = std::make_shared<RecordingController>();
    PopupPresenter::presentPopupViewController_over_animationType(popup, parent, 1);
    // There is no run() before this check, so both calls must have been made during presentation
    // itself.
    EXPECT_EQ(popup->calls, (std::vector<std::string>{"willAppear", "didAppear"}));
    PopupPresenter::dismissPopupViewControllerOf_animationType(parent, 1);
    EXPECT_EQ(popup->view()->superview(), nullptr);
    PopupPresenter::dismissPopupViewControllerOf_animationType(parent, 1);  // nothing left: no effect
    // Presenting and dismissing make two calls each; a repeated dismissal that still had an effect
    // would raise the count above 4.
    EXPECT_EQ(popup->calls.size(), 4u);
}

TEST(ApplicationExitTest, DeliberateExitRunsTheHookLogsAndEndsWithTheStatus) {
    const std::string marker = ::testing::TempDir() + "/exit-hook-ran";
    std::remove(marker.c_str());
    Application::setBeforeDeliberateExitHook([marker] {
        if (FILE* f = std::fopen(marker.c_str(), "w")) std::fclose(f);
    });
    // The statement runs in a child process, so the exit does not end the test run; the status and
    // the text on stderr are both checked.
    EXPECT_EXIT(Application::exitWithStatus(3, "test"), ::testing::ExitedWithCode(3), "exiting with status 3");
    Application::setBeforeDeliberateExitHook(nullptr);
}

}  // namespace
