// SPXCollageGridDetailMenuView: the customise menu of a grid collage: three pin sliders (0-100)
// for the width of the lines between the photos (sent as v x 40 / 100 points), the outer frame
// (v x 40 / 100) and the corner roundness (v x 60 / 100). It changes nothing itself: every value
// goes to its delegate, the collage mode controller. Reset positions 13, 0, 12 (5.2, 0 and 7.2
// points). The colour button and its panel are not part of this build. Main thread.
#pragma once

#include <memory>

#include "collage/SPXCollageBaseMenuView.h"
#include "ui/SPXPinSliderDelegate.h"

class SPXCollageGridDetailMenuView;
class SPXPinSlider;

class SPXCollageGridDetailMenuViewDelegate {
public:
    virtual ~SPXCollageGridDetailMenuViewDelegate() = default;
    virtual void gridDetailMenuView_didChangedGridBorderWidth(SPXCollageGridDetailMenuView& menu, float width) = 0;
    virtual void gridDetailMenuView_didChangedGridOutsideBorderWidth(SPXCollageGridDetailMenuView& menu, float width) = 0;
    virtual void gridDetailMenuView_didChangedGridRoundnessWidth(SPXCollageGridDetailMenuView& menu, float roundness) = 0;
};

class SPXCollageGridDetailMenuView : public SPXCollageBaseMenuView,
                                     public SPXPinSliderDataSource,
                                     public SPXPinSliderDelegate {
public:
    static constexpr std::int64_t kBorderWidthTag = 901;
    static constexpr std::int64_t kOutsideBorderWidthTag = 902;
    static constexpr std::int64_t kRoundnessTag = 903;

    using SPXCollageBaseMenuView::SPXCollageBaseMenuView;
    std::string className() const override { return "SPXCollageGridDetailMenuView"; }

    void setDelegate(const std::shared_ptr<SPXCollageGridDetailMenuViewDelegate>& delegate) { delegate_ = delegate; }
    // Builds the three slider rows (frame 0, 0, W, 107 set by the host first).
    void initView() override;
    // Sends the slider's value to the delegate; with check, the editor re-checks for changes.
    void handleTouchSlider_isCheckImageChanged(SPXPinSlider& slider, bool check);
    // The reset positions, sent in the order roundness, border width, outer frame.
    void resetSliders();
    bool isResetSlidersValue() const;

    // "<label> <value>%".
    std::optional<std::string> pinTextWithValueTrackingSlider(SPXPinSlider& slider) override;
    void valueTrackingSlider_didEndTracking(SPXPinSlider& slider, bool ended) override;

    const std::shared_ptr<SPXPinSlider>& borderWidthSlider() const { return borderWidthSlider_; }
    const std::shared_ptr<SPXPinSlider>& outsideBorderWidthSlider() const { return outsideBorderWidthSlider_; }
    const std::shared_ptr<SPXPinSlider>& roundnessSlider() const { return roundnessSlider_; }

private:
    std::shared_ptr<SPXPinSlider> borderWidthSlider_;
    std::shared_ptr<SPXPinSlider> outsideBorderWidthSlider_;
    std::shared_ptr<SPXPinSlider> roundnessSlider_;
    std::weak_ptr<SPXCollageGridDetailMenuViewDelegate> delegate_;
};
