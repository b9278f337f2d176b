// SPXBeautyMenu: the beauty screen's row of tab buttons on a sideways-scrolling strip. A tap on a
// tab selects it and sends value-changed (a tap on the selected tab sends touch-up-inside only);
// a tab's warning mark is its subview tagged the tab's tag + 200. Unless its owner places the
// buttons (setSegmentedControlButtonFrameValid), it lays them out evenly across its width.
// Main thread. Tests: tests/beauty/SPXBeautyMenuTest.cpp
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Control.h"

class SPXOverlyScrollView;
namespace platform::ui {
class Button;
}

class SPXBeautyMenu : public platform::ui::Control {
public:
    explicit SPXBeautyMenu(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXBeautyMenu"; }

    // Builds the strip and n tab buttons (tags 0 to n - 1). Fewer segments than there are
    // buttons drop the buttons past n; a later call with no fewer segments changes nothing.
    void setNumberOfSegments(long count);
    long numberOfSegments() const { return static_cast<long>(buttons_.size()); }
    void setSegmentedControlButtonFrameValid(bool valid);
    std::shared_ptr<platform::ui::Button> buttonAtSegmentIndex(unsigned long index) const;
    const std::vector<std::shared_ptr<platform::ui::Button>>& buttons() const { return buttons_; }
    long selectedIndex() const { return selectedIndex_; }
    void setSelectedSegmentIndex(long index);
    // The same change without any control event; nothing when already selected.
    void setSelectedSegmentIndexWithNoEvent(long index);
    void didTapBeautyMenuButton(platform::ui::Button& button);
    void setWarningIcon_isShow(unsigned long index, bool show);
    const std::shared_ptr<SPXOverlyScrollView>& scrollMenuView() const { return scrollMenuView_; }

    void layoutSubviews() override;

private:
    bool select(long index);

    std::shared_ptr<SPXOverlyScrollView> scrollMenuView_;
    std::vector<std::shared_ptr<platform::ui::Button>> buttons_;
    long selectedIndex_ = -1;
    bool buttonsFrameValid_ = false;
};
