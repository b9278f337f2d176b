// Helpers of the share tests: the router with its recording doubles, the real share page in its
// slot, the page opened after an editor save, statistics clicks and alerts read back, and the
// share page's grid buttons found by title.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "notice/QBNoticeManager.h"
#include "platform/system/DocumentInteractionController.h"
#include "platform/ui/AlertOverlayWindow.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "share/SPXSharePageViewController.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCustomAlertView.h"
#include "support/Waits.h"

namespace sharetest {

// Walks the view tree depth first and appends a match before its subviews are searched. The walk
// goes on below a match, so a T nested in another T is found too. A null root adds nothing, and
// what is already in found stays there.
template <class T>
void collect(const std::shared_ptr<platform::ui::View>& root, std::vector<std::shared_ptr<T>>& found) {
    if (!root) return;
    if (auto match = std::dynamic_pointer_cast<T>(root)) found.push_back(match);
    for (const auto& child : root->subviews()) collect(child, found);
}

template <class T>
std::vector<std::shared_ptr<T>> viewsOf(const std::shared_ptr<platform::ui::View>& root) {
    std::vector<std::shared_ptr<T>> found;
    collect(root, found);
    return found;
}

// Label texts in tree order, at whatever depth they sit. Visibility is not looked at, so a hidden
// label counts as well.
inline std::vector<std::string> labelTexts(const std::shared_ptr<platform::ui::View>& root) {
    std::vector<std::string> texts;
    for (const auto& label : viewsOf<platform::ui::Label>(root)) texts.push_back(label->text());
    return texts;
}

// The fatal assertion needs a void function and ends just this helper. On a null button the
// failure is recorded, but the calling test goes on.
inline void tap(const std::shared_ptr<platform::ui::Button>& button) {
    ASSERT_TRUE(button);
    button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
}

class ShareTest : public apptest::RouterTest {
public:
    // The real share page.
    std::shared_ptr<SPXSharePageViewController> newSharePage() override {
        return std::make_shared<SPXSharePageViewController>();
    }

protected:
    // The router starts last, so the tracker and both settings are already in place when it does.
    void SetUp() override {
        RouterTest::SetUp();
        TapsyTracker::resetForTesting();
        TapsyTracker::sharedInstance()->setIsNotReachable(true);
        SPXSettings::setWelcomeSkinSelectDisable();
        SPXSettings::setCameraStartType_isSync(2, true);
        startRouter();
    }

    void TearDown() override {
        // Turns the main run loop until no notice worker is running or the limit passes, before
        // the shared objects below are reset.
        platform::dispatch::RunLoop::main().runUntil([] { return QBNoticeManager::runningWorkerCountForTesting() == 0; }, snapora::testing::kHangLimit);
        SPXCustomAlertView::hideAllCustomAlertView();
        SPXActivityHUD::resetForTesting();
        platform::system::DocumentInteractionController::setApplicationFinderForTesting(nullptr);
        platform::ui::AlertOverlayWindow::resetForTesting();
        RouterTest::TearDown();
        QBNoticeManager::resetForTesting();
        TapsyTracker::resetForTesting();
    }

    // The share page as the router opens it after an editor save (the before image only when
    // given).
    std::shared_ptr<SPXSharePageViewController> openAfterEditor(const apptest::ImagePtr& after,
                                                                 const apptest::ImagePtr& before = nullptr) {
        // Kept in the member, because the router call below gets a raw pointer to this editor.
        editor = std::make_shared<apptest::TestEditor>(journal);
        editor->setSaveSourceImage(before);
        router->pushViewController_animated(editor, false);
        run(0.5);
        SPXSettings::setSharePageEnabled_isSync(1, true);
        // The same image goes in as the edited and as the resolution image. The edit counts as a
        // change exactly when a before image was given.
        router->imageEditViewController_didFinishEditingImage_resolutionImage_isEdited(editor.get(), after, after,
                                                                                        before != nullptr);
        run(0.5);
        auto page = std::dynamic_pointer_cast<SPXSharePageViewController>(router->topViewController());
        // A non-fatal check, since a fatal one cannot stand in a function that returns a value.
        // The caller gets nullptr if another controller is on top.
        EXPECT_TRUE(page) << "the router did not open the share page";
        return page;
    }

    // The grid button titled so; nullptr when the grid has none.
    static std::shared_ptr<platform::ui::Button> gridButton(const SPXSharePageViewController& page, const std::string& title) {
        // Compares whole label texts and takes the first cell in grid order that has a match, so a
        // partial title finds nothing.
        for (const auto& cell : page.gridButtons())
            for (const auto& text : labelTexts(cell.button))
                if (text == title) return cell.button;
        return nullptr;
    }

    // The clicks recorded since the last call, as "area.action".
    std::vector<std::string> takeClicks() {
        auto tracker = TapsyTracker::sharedInstance();
        tracker->waitUntilIdleForTesting(5);
        std::vector<std::string> clicks;
        for (const std::string& line : tracker->clickArray()) {
            // Cuts out the value of the first "a=". In "x=1&a=share.save&b=2" start is 4 and end
            // is 16, so 10 characters from position 6 give "share.save". Without a following '&'
            // the value runs to the end of the line.
            const auto start = line.find("a=");
            if (start == std::string::npos) continue;
            const auto end = line.find('&', start);
            clicks.push_back(line.substr(start + 2, end == std::string::npos ? std::string::npos : end - start - 2));
        }
        // The clamp keeps the start inside the vector if the tracker now holds fewer clicks than
        // before: with 5 seen and 2 present, the result is empty.
        std::vector<std::string> fresh(clicks.begin() + std::min(seen, clicks.size()), clicks.end());
        seen = clicks.size();
        return fresh;
    }

    // The custom alerts on screen.
    std::vector<std::shared_ptr<SPXCustomAlertView>> alerts() const {
        std::vector<std::shared_ptr<SPXCustomAlertView>> found;
        for (const auto& candidate : platform::ui::Application::sharedApplication().windows())
            for (const auto& alert : viewsOf<SPXCustomAlertView>(candidate)) found.push_back(alert);
        return found;
    }

    // The custom alerts on screen, with their label texts.
    std::vector<std::vector<std::string>> alertTexts() const {
        // One inner list for each alert, in the same order as alerts() returns them. The local
        // variable hides that method here.
        std::vector<std::vector<std::string>> alerts;
        for (const auto& candidate : platform::ui::Application::sharedApplication().windows())
            for (const auto& alert : viewsOf<SPXCustomAlertView>(candidate)) alerts.push_back(labelTexts(alert));
        return alerts;
    }

    std::shared_ptr<apptest::TestEditor> editor;
    // How many clicks takeClicks() has already handed out. Lines without "a=" are not counted, so
    // this is no index into clickArray().
    std::size_t seen = 0;
};

}  // namespace sharetest
