// SPXCameraIntroView: the camera's first-launch intro, three translucent pages in a paging scroll
// view (the more menu's options, the sub-menu's, the live filters) with popping icons, a
// spotlight hole over the real button each page talks about and page dots; the fourth, empty page
// ends it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Label;
class ScrollView;
}  // namespace platform::ui
class SPXCameraIntroView;

class SPXCameraIntroViewDelegate {
public:
    virtual ~SPXCameraIntroViewDelegate() = default;
    virtual void cameraIntroViewDidEndScroll(SPXCameraIntroView& view) = 0;
};

// The camera screen makes it with its view's frame, gives it the two button positions (in the
// intro's coordinates), the bottom menu's height and the top menu, adds it on top and calls
// startIntroView. The top menu is inert until the end, reported every time the scroll view
// settles on the fourth page. Main thread. Tests: tests/camera/SPXCameraIntroViewTest.cpp
class SPXCameraIntroView : public platform::ui::View, public platform::ui::ScrollViewDelegate {
public:
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;
    static constexpr std::int64_t kIconRowTag = 100;
    static constexpr std::int64_t kFirstPageMarkTag = 100;

    explicit SPXCameraIntroView(const Rect& frame);
    static std::shared_ptr<SPXCameraIntroView> make(const Rect& frame);

    void setDelegate(std::weak_ptr<SPXCameraIntroViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void setTopMenuView(std::weak_ptr<platform::ui::View> view) { topMenuView_ = std::move(view); }
    void setTopMenuMoreButtonPosition(Point p) { topMenuMoreButtonPosition_ = p; }
    void setBottomMenuMoreButtonPosition(Point p) { bottomMenuMoreButtonPosition_ = p; }
    void setBottomMenuHeight(float h) { bottomMenuHeight_ = h; }

    void startIntroView();
    // The spotlight of page 1 (top more button) or 2 (sub-menu button), opened or closed.
    void startFirstAnimation(bool show);
    void startSecondAnimation(bool show);
    void startAnimation_position_isShow(const std::shared_ptr<platform::ui::View>& page, Point position, bool show);
    // Icons of the page's row: each grows to 1.2 and shows, 0.075 s after the previous, then settles.
    void startScalingIconAnimation_completionBlock(const std::shared_ptr<platform::ui::View>& page, std::function<void()> completion);
    void hideIconViewsInIntroView(const std::shared_ptr<platform::ui::View>& page);
    void showPageMarkAtPageIndex(int page);
    // White for the page shown, translucent for the others.
    int currentPageMark() const { return currentPageMark_; }
    // The title font rule: Korean on a 320-point screen 19 points, elsewhere Korean shrinks to fit,
    // other languages 20 points.
    static void setupTitleLabel(platform::ui::Label& label);

    void scrollViewWillBeginDragging(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging_willDecelerate(platform::ui::ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(platform::ui::ScrollView& scrollView) override;

    const std::shared_ptr<platform::ui::ScrollView>& mainScrollView() const { return mainScrollView_; }
    const std::shared_ptr<platform::ui::View>& firstIntroView() const { return firstIntroView_; }
    const std::shared_ptr<platform::ui::View>& secondIntroView() const { return secondIntroView_; }
    const std::shared_ptr<platform::ui::View>& thirdIntroView() const { return thirdIntroView_; }
    const std::shared_ptr<platform::ui::View>& pageIndicatorView() const { return pageIndicatorView_; }

private:
    std::shared_ptr<platform::ui::View> makePage(int index, std::uint32_t rgb, const char* titleKey,
                                                 const std::vector<std::string>& icons, bool fullSheet);
    void showTopMenuView(bool show);

    std::weak_ptr<SPXCameraIntroViewDelegate> delegate_;
    std::weak_ptr<platform::ui::View> topMenuView_;
    std::shared_ptr<platform::ui::ScrollView> mainScrollView_;
    std::shared_ptr<platform::ui::View> firstIntroView_, secondIntroView_, thirdIntroView_, pageIndicatorView_;
    Point topMenuMoreButtonPosition_, bottomMenuMoreButtonPosition_, screenCenter_;
    float bottomMenuHeight_ = 0;
    float iconCenterY_ = 15;
    int currentPageMark_ = -1;
};
