// SPXFilterOpacityMenuView: the bar with one pin slider (0 to 100 percent) that sets the applied
// filter's opacity in the editor's filter step; touches off the slider pass through it.
#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/ui/View.h"

class SPXPinSlider;

class SPXFilterOpacityMenuViewDelegate {
public:
    virtual ~SPXFilterOpacityMenuViewDelegate() = default;
    // The slider moved: apply its value (percent).
    virtual void applyOpacity() = 0;
    // The finger lifted inside the slider: keep the value.
    virtual void saveOpacity() = 0;
};

// The slider sits at (40, h - 34, w - 80, 23) of a w x h bar, starting at 100. Main thread.
class SPXFilterOpacityMenuView : public platform::ui::View {
public:
    using Rect = platform::graphics::Rect;

    static std::shared_ptr<SPXFilterOpacityMenuView> create(
        const Rect& frame, std::weak_ptr<SPXFilterOpacityMenuViewDelegate> filterOpacityDelegate);
    explicit SPXFilterOpacityMenuView(const Rect& frame);
    std::string className() const override { return "SPXFilterOpacityMenuView"; }

    const std::shared_ptr<SPXPinSlider>& opacitySlider() const { return opacitySlider_; }
    const std::string& filterName() const { return filterName_; }
    std::shared_ptr<SPXFilterOpacityMenuViewDelegate> filterOpacityDelegate() const {
        return filterOpacityDelegate_.lock();
    }

    // The pin shows the filter's name and the value from now on.
    void updateTooltip_opacityValue(const std::string& filterName, float opacityValue);
    void showTooltip();
    void hideTooltip();

    void handleOpacitySliderChange();
    void handleOpacitySliderTouchUpInside();

    // The bar itself answers nil, so taps off the slider reach the views below.
    std::shared_ptr<platform::ui::View> hitTest_withEvent(platform::graphics::Point point,
                                                          platform::ui::Event* event) override;

private:
    void init();

    std::shared_ptr<SPXPinSlider> opacitySlider_;
    std::string filterName_;
    std::weak_ptr<SPXFilterOpacityMenuViewDelegate> filterOpacityDelegate_;
};
