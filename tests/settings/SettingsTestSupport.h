// Helpers of the settings tests: a window whose root is a navigation controller on a manual
// clock, the statistics clicks recorded meanwhile (the tracker kept offline), and lookups of the
// views the pages build.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/SPXSettings.h"
#include "notice/QBNoticeManager.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/AlertOverlayWindow.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCustomAlertView.h"
#include "support/Waits.h"

namespace settingstest {

// Every view under `root` (itself included) of the class T, depth first.
template <class T>
void collect(const std::shared_ptr<platform::ui::View>& root, std::vector<std::shared_ptr<T>>& found) {
    // A null root adds nothing, so callers may pass an empty pointer. Matches are appended to
    // `found`, which is not cleared, and this is what lets the recursion gather one list.
    if (!root) return;
    if (auto match = std::dynamic_pointer_cast<T>(root)) found.push_back(match);
    // The parent was added before this loop, so an outer match comes ahead of the ones nested in
    // it, and siblings keep their subview order.
    for (const auto& child : root->subviews()) collect(child, found);
}

// The result holds shared pointers, so the views found stay alive while the caller keeps the list,
// even if the page drops them.
template <class T>
std::vector<std::shared_ptr<T>> viewsOf(const std::shared_ptr<platform::ui::View>& root) {
    std::vector<std::shared_ptr<T>> found;
    collect(root, found);
    return found;
}

// The texts of the labels under the view.
inline std::vector<std::string> labelTexts(const std::shared_ptr<platform::ui::View>& root) {
    std::vector<std::string> texts;
    for (const auto& label : viewsOf<platform::ui::Label>(root)) texts.push_back(label->text());
    return texts;
}

// Fixture for tests that push settings pages and then look at what appeared. SetUp starts from
// reset singletons with a blank controller at the bottom of the stack. A test calls show, acts,
// lets time pass with run, and reads the outcome through topClassName, takeClicks and alertTexts.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        platform::ui::Application::sharedApplication().resetForTesting();
        TapsyTracker::resetForTesting();
        // Set after the reset and before a page exists, so no click is recorded while the tracker
        // still counts as reachable.
        TapsyTracker::sharedInstance()->setIsNotReachable(true);
        window = std::make_shared<platform::ui::Window>();
        navigation = std::make_shared<platform::ui::NavigationController>();
        // This plain controller is the root that pages are pushed onto, so a test that goes back
        // from its page still has a top controller.
        navigation->pushViewController_animated(std::make_shared<platform::ui::ViewController>(), false);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
    }

    void TearDown() override {
        // Notice workers must finish before the state below is reset under them. kHangLimit bounds
        // the wait, so a stuck worker cannot block the run for ever.
        platform::dispatch::RunLoop::main().runUntil([] { return QBNoticeManager::runningWorkerCountForTesting() == 0; }, snapora::testing::kHangLimit);
        SPXCustomAlertView::hideAllCustomAlertView();
        navigation.reset();
        window.reset();
        QBNoticeManager::resetForTesting();
        TapsyTracker::resetForTesting();
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        platform::ui::Transaction::resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
        platform::foundation::DeviceProfile::resetForTesting();
    }

    void run(double seconds = 0.5) { platform::dispatch::RunLoop::main().runFor(seconds); }

    // Pushes the page (not animated) and lets it appear.
    template <class Page>
    std::shared_ptr<Page> show(std::shared_ptr<Page> page) {
        navigation->pushViewController_animated(page, false);
        run();
        return page;
    }

    std::string topClassName() const {
        auto top = navigation->topViewController();
        return top ? top->className() : std::string();
    }

    // The clicks recorded since the last call, as "area.action".
    std::vector<std::string> takeClicks() {
        // Waiting for the tracker to go idle comes before reading, otherwise a click still being
        // recorded would be absent from the list.
        auto tracker = TapsyTracker::sharedInstance();
        tracker->waitUntilIdleForTesting(5);
        std::vector<std::string> clicks;
        for (const std::string& line : tracker->clickArray()) {
            // For "x=1&a=home.tap&b=2", start is 4 and end is 14, so 8 characters are taken from
            // position 6, giving "home.tap". With no '&' after it, the value runs to the end of
            // the line. Lines without "a=" are skipped and do not count towards `seen`.
            const auto start = line.find("a=");
            if (start == std::string::npos) continue;
            const auto end = line.find('&', start);
            clicks.push_back(line.substr(start + 2, end == std::string::npos ? std::string::npos : end - start - 2));
        }
        // The whole list is rebuilt on each call and `seen` marks where the last call stopped:
        // with 3 seen and 5 present, the last 2 are returned. The min keeps the start iterator
        // within the vector if the list has become shorter, and the result is then empty.
        std::vector<std::string> fresh(clicks.begin() + std::min(seen, clicks.size()), clicks.end());
        seen = clicks.size();
        return fresh;
    }

    // The custom alerts on screen, with their label texts.
    std::vector<std::vector<std::string>> alertTexts() const {
        std::vector<std::vector<std::string>> alerts;
        // Searches the windows of the application, not just the fixture's own, so an alert shown
        // in a separate window is found too. Each alert gives one inner list.
        for (const auto& candidate : platform::ui::Application::sharedApplication().windows()) {
            for (const auto& alert : viewsOf<SPXCustomAlertView>(candidate)) alerts.push_back(labelTexts(alert));
        }
        return alerts;
    }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::NavigationController> navigation;
    // Number of clicks already handed out by takeClicks. GoogleTest builds a new fixture object
    // for each test, so it starts at 0 along with the reset tracker.
    std::size_t seen = 0;
};

}  // namespace settingstest
