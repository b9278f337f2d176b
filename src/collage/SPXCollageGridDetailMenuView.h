// SPXCollageGridDetailMenuView: the customise menu of a grid collage: three pin sliders (0-100)
// for the width of the lines between the photos (sent as v x 40 / 100 points), the outer frame
// (v x 40 / 100) and the corner roundness (v x 60 / 100). It changes nothing itself: every value
// goes to its delegate, the collage mode controller. Reset positions 13, 0, 12 (5.2, 0 and 7.2
// points). The colour button on the right shows the grid colour and opens the colour panel
// (mode 0, with its outline tab); the panel reopens on the tab and in the picker it was closed
// in. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "collage/SPXCollageBaseMenuView.h"
#include "collage/SPXCollageDetailColorMenuView.h"
#include "ui/SPXPinSliderDelegate.h"

class SPXCollageGridDetailMenuView;
class SPXPinSlider;
namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

class SPXCollageGridDetailMenuViewDelegate {
public:
    virtual ~SPXCollageGridDetailMenuViewDelegate() = default;
    virtual void gridDetailMenuView_didChangedGridBorderWidth(SPXCollageGridDetailMenuView& menu, float width) = 0;
    virtual void gridDetailMenuView_didChangedGridOutsideBorderWidth(SPXCollageGridDetailMenuView& menu, float width) = 0;
    virtual void gridDetailMenuView_didChangedGridRoundnessWidth(SPXCollageGridDetailMenuView& menu, float roundness) = 0;
    // The colour panel's reports, passed on (widths in points).
    using Color = platform::graphics::Color;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    virtual void gridDetailMenuView_willShowHideColorMenuView(SPXCollageGridDetailMenuView&, bool) {}
    virtual void gridDetailMenuView_didShowResetButton(SPXCollageGridDetailMenuView&, bool) {}
    virtual void gridDetailMenuView_didChangedGridBorderColor_withIndex(SPXCollageGridDetailMenuView&, const Color&, int) {}
    virtual void gridDetailMenuView_didChangedGridBorderImage_withIndex(SPXCollageGridDetailMenuView&, const ImagePtr&, int) {}
    virtual void gridDetailMenuView_didChangedGridImageBorderColor_withIndex(SPXCollageGridDetailMenuView&,
                                                                            const std::optional<Color>&, int) {}
    virtual void gridDetailMenuView_didChangedGridImageBorderWidth(SPXCollageGridDetailMenuView&, float) {}
    virtual void gridDetailMenuViewDidTapAlbumButton(SPXCollageGridDetailMenuView&) {}
};

class SPXCollageGridDetailMenuView : public SPXCollageBaseMenuView,
                                     public SPXPinSliderDataSource,
                                     public SPXPinSliderDelegate,
                                     public SPXCollageDetailColorMenuViewDelegate {
public:
    using Color = platform::graphics::Color;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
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

    // ---- The colour button and panel ----
    void showColorMenuView_animated(bool show, bool animated);
    void addColorMenuView();
    void updateBorderColorButton();
    void resetBorderColorViewImage();
    void updatePhotoThumb(const ImagePtr& image);
    const std::shared_ptr<SPXCollageDetailColorMenuView>& colorMenuView() const { return colorMenuView_; }
    const std::shared_ptr<platform::ui::Button>& borderColorButton() const { return borderColorButton_; }
    const std::shared_ptr<platform::ui::ImageView>& borderColorView() const { return borderColorView_; }

    void detailColorMenuView_didTapCloseButton(SPXCollageDetailColorMenuView& panel) override;
    void detailColorMenuView_didChangeGridBorderColor_withIndex(SPXCollageDetailColorMenuView& panel, const Color& color,
                                                               int index) override;
    void detailColorMenuView_didChangeGridBorderImage_withIndex(SPXCollageDetailColorMenuView& panel,
                                                               const ImagePtr& image, int index) override;
    void detailColorMenuView_didChangeGridImageBorderColor_withIndex(SPXCollageDetailColorMenuView& panel,
                                                                    const std::optional<Color>& color, int index) override;
    void detailColorMenuView_didChangeGridImageBorderWidth(SPXCollageDetailColorMenuView& panel, float value) override;
    void detailColorMenuViewDidTapAlbumButton(SPXCollageDetailColorMenuView& panel) override;

    const std::shared_ptr<SPXPinSlider>& borderWidthSlider() const { return borderWidthSlider_; }
    const std::shared_ptr<SPXPinSlider>& outsideBorderWidthSlider() const { return outsideBorderWidthSlider_; }
    const std::shared_ptr<SPXPinSlider>& roundnessSlider() const { return roundnessSlider_; }
    // The slider rows' end icons, left then right, in the order border, outer frame, roundness.
    const std::vector<std::shared_ptr<platform::ui::ImageView>>& sliderIconViews() const { return sliderIconViews_; }
    const std::shared_ptr<platform::ui::ImageView>& boundaryLine() const { return boundaryLine_; }

private:
    void setupColorButtonArea();

    std::shared_ptr<SPXPinSlider> borderWidthSlider_;
    std::shared_ptr<SPXPinSlider> outsideBorderWidthSlider_;
    std::shared_ptr<SPXPinSlider> roundnessSlider_;
    std::vector<std::shared_ptr<platform::ui::ImageView>> sliderIconViews_;
    std::shared_ptr<platform::ui::ImageView> boundaryLine_;
    std::weak_ptr<SPXCollageGridDetailMenuViewDelegate> delegate_;
    std::shared_ptr<platform::ui::Button> borderColorButton_;
    std::shared_ptr<platform::ui::ImageView> borderColorView_;
    std::shared_ptr<platform::ui::Label> borderColorLabel_;
    std::shared_ptr<SPXCollageDetailColorMenuView> colorMenuView_;
    ImagePtr photoThumbImage_;
    bool colorMenuImageBorder_ = false;
    bool isBorderColorPickerMode_ = false;
    bool isImageBorderColorPickerMode_ = false;
};
