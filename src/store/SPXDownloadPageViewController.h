// SPXDownloadPageViewController: the stamp and frame detail pagers: a horizontal page view (a
// child page view controller) under a bar with a close button, a tappable title and previous /
// next arrows. The owner is its page source and page delegate (see the contract).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/PageViewController.h"
#include "store/SPXDownloadPageViewControllerContract.h"

namespace platform::ui {
class Button;
class Label;
class View;
}  // namespace platform::ui

// Arrows for index i of a list of count n: one entry hides both and the hairline; otherwise
// previous is enabled from index 1 (rolling lists: from 0) and next below n - 1 (rolling: n).
// An arrow tap stops the pager taking touches until the owner's next updateButton call; an owner
// that does not answer leaves it untouched. The close button disables the arrows, tells the page
// on screen (tapCloseButton with no sender) and dismisses the pager.
// Main thread. Tests: tests/store/SPXDownloadPageViewControllerTest.cpp
class SPXDownloadPageViewController : public SPXDownloadPageViewControllerContract,
                                      public platform::ui::PageViewControllerDataSource,
                                      public platform::ui::PageViewControllerDelegate {
public:
    explicit SPXDownloadPageViewController(Kind kind);
    ~SPXDownloadPageViewController() override;
    std::string className() const override {
        return kind_ == Kind::Stamp ? "SPXStampDownloadPageViewController" : "SPXFrameDownloadPageViewController";
    }
    static void registerMaker();

    Kind kind() const { return kind_; }
    void viewDidLoad() override;

    void setViewControllers_direction_animated_completion(
        const std::vector<std::shared_ptr<platform::ui::ViewController>>& pages, Direction direction, bool animated,
        std::function<void(bool finished)> completion) override;
    std::vector<std::shared_ptr<platform::ui::ViewController>> viewControllers() const override;
    void updateButtonForIndex_listCount_isRolling(std::int64_t index, std::int64_t count, bool isRolling) override;

    void tapPrevButton();
    void tapNextButton();
    void tapCloseButton();
    void tapTitleButton();

    const std::shared_ptr<platform::ui::PageViewController>& pageViewController() const { return pager_; }
    const std::shared_ptr<platform::ui::Button>& prevButton() const { return prevButton_; }
    const std::shared_ptr<platform::ui::Button>& nextButton() const { return nextButton_; }
    const std::shared_ptr<platform::ui::View>& verticalBar() const { return verticalBar_; }
    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }

    // The child pager's source and delegate, handed to the owner.
    std::shared_ptr<platform::ui::ViewController> pageViewController_viewControllerBeforeViewController(
        platform::ui::PageViewController& pager, const std::shared_ptr<platform::ui::ViewController>& page) override;
    std::shared_ptr<platform::ui::ViewController> pageViewController_viewControllerAfterViewController(
        platform::ui::PageViewController& pager, const std::shared_ptr<platform::ui::ViewController>& page) override;
    void pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
        platform::ui::PageViewController& pager, bool finished,
        const std::vector<std::shared_ptr<platform::ui::ViewController>>& previous, bool completed) override;

private:
    std::shared_ptr<platform::ui::ViewController> currentPage() const;

    Kind kind_;
    std::shared_ptr<platform::ui::PageViewController> pager_;
    std::shared_ptr<platform::ui::Button> prevButton_, nextButton_;
    std::shared_ptr<platform::ui::View> verticalBar_;
    std::shared_ptr<platform::ui::Label> titleLabel_;
};
