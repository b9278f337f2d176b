// SPXFrameSectionScrollMenuView: the category switcher at the left end of the frame strip: a
// drum of 42-point category buttons paging vertically, the middle one the selected (and only
// enabled) category. A drag that comes to rest on another category reports it; a tap on the
// selected button reports the tap. Drags that start on the dimmed neighbours or the background
// between y 15 and 90 go to the drum. The owner rebuilds it (resetMenu, the add calls in tab
// order, setDirectSelectButton) when the strip's categories change.
// Main thread. Tests: tests/frames/SPXFrameSectionScrollMenuViewTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class ImageView;
class ScrollView;
}  // namespace platform::ui

class SPXFrameSectionScrollMenuView;

// Every method is optional.
class SPXFrameSectionScrollMenuViewDelegate {
public:
    virtual ~SPXFrameSectionScrollMenuViewDelegate() = default;
    virtual void didTapFrameSectionScrollMenuHistoryButton(SPXFrameSectionScrollMenuView&) {}
    virtual void didTapFrameSectionScrollMenuShopButton(SPXFrameSectionScrollMenuView&) {}
    virtual void didTapFrameSectionScrollMenuSponsorButton(SPXFrameSectionScrollMenuView&) {}
    virtual void didTapFrameSectionScrollMenuSimpleButton(SPXFrameSectionScrollMenuView&) {}
    virtual void didTapFrameSectionScrollMenuPatternButton(SPXFrameSectionScrollMenuView&) {}
    virtual void didTapFrameSectionScrollMenuShapeButton(SPXFrameSectionScrollMenuView&) {}
    // A drag settled on a new category.
    virtual void didScrollSelectedFrameSectionScroll(SPXFrameSectionScrollMenuView&) {}
    virtual void didChangedSelectedIndexFrameSectionScroll_index(SPXFrameSectionScrollMenuView&, std::int32_t index) { (void)index; }
};

class SPXFrameTableView;

class SPXFrameSectionScrollMenuView : public platform::ui::View, public platform::ui::ScrollViewDelegate {
public:
    using Rect = platform::graphics::Rect;
    using Point = platform::graphics::Point;
    using CGFloat = platform::graphics::CGFloat;
    static constexpr CGFloat kButtonSide = 42;

    // initWithFrame:frameSectionType:
    static std::shared_ptr<SPXFrameSectionScrollMenuView> create(const Rect& frame, std::int32_t frameSectionType);
    SPXFrameSectionScrollMenuView(const Rect& frame, std::int32_t frameSectionType);
    std::string className() const override { return "SPXFrameSectionScrollMenuView"; }

    void setDelegate(std::weak_ptr<SPXFrameSectionScrollMenuViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::int32_t frameSectionType() const { return frameSectionType_; }
    std::int32_t selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(std::int32_t index) { selectedIndex_ = index; }
    const std::vector<std::int32_t>& frameScrollMenuArray() const { return frameScrollMenuArray_; }
    const std::shared_ptr<platform::ui::ScrollView>& backgroundScrollView() const { return backgroundScrollView_; }
    const std::shared_ptr<platform::ui::ImageView>& backgroundImageView() const { return backgroundImageView_; }
    // The button of a tab, nil until added.
    std::shared_ptr<platform::ui::Button> buttonForTab(std::int32_t tab) const;

    void resetMenu();
    void addHistoryMenu();
    void addShopMenu();
    void addSponsorMenu();
    void addSimpleMenu();
    void addPatternMenu();
    void addShapeMenu();
    void setSelectButtonUI_withScroll(std::int32_t position, bool scroll);
    void setSelectButton_withScroll(std::int32_t position, bool scroll);
    void setDirectSelectButton(std::int32_t position);
    // Rebuilt for the categories a strip shows, on the strip's showing category.
    void remakeMenuForFrameTableView(const SPXFrameTableView& strip);
    void scrollDirectIndex(std::int32_t position);
    std::int32_t calcSelectedIndex(CGFloat y) const;

    std::shared_ptr<platform::ui::View> hitTest_withEvent(Point point, platform::ui::Event* event) override;
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;

private:
    void setupBackground(const Rect& frame);
    void addMenu(std::int32_t tab, const char* imageName);
    void showSelected(std::int32_t position);
    void handleButton(std::int32_t tab);

    std::weak_ptr<SPXFrameSectionScrollMenuViewDelegate> delegate_;
    std::int32_t frameSectionType_;
    std::int32_t selectedIndex_ = 0;
    std::vector<std::int32_t> frameScrollMenuArray_;
    std::shared_ptr<platform::ui::ImageView> backgroundImageView_;
    std::shared_ptr<platform::ui::ScrollView> backgroundScrollView_;
    std::shared_ptr<platform::ui::Button> buttons_[7];
    CGFloat menuHeight_ = 0;
    CGFloat xOffset_ = 5.5f;
};
