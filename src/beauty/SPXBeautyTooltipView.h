// SPXBeautyTooltipView: one help bubble of the beauty screens: a text (at most 218 points wide,
// the bubble at most 273) with a close button that switches its mode off for good. It catches
// every touch in the view it was added to (and hides on it), except inside its except view,
// which stays inert while the bubble shows. It fades in after 0.2 s and hides 3 s after.
// Main thread. Tests: tests/beauty/SPXBeautyTooltipTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

class SPXBeautyTooltipView;
namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

// Which help a bubble gives: 0-5 the touch tools, 6 a failed face detection, 7 the photo can be
// moved, 8 how to see the original.
using SPXBeautyTooltipModeType = std::int64_t;
// 0 centred on the position, 1 hanging below it; any other leaves the bubble's frame unset.
using SPXBeautyTooltipAlign = std::int64_t;

class SPXBeautyTooltipViewDelegate {
public:
    virtual ~SPXBeautyTooltipViewDelegate() = default;
    virtual void beautyTooltipView_willDismiss(SPXBeautyTooltipView& view, bool dismiss) = 0;
};

class SPXBeautyTooltipView : public platform::ui::View {
public:
    static constexpr float kMaxWidth = 273;
    static constexpr float kWidthExcludeText = 55;

    SPXBeautyTooltipView();
    // Use create(): the subviews are added once the bubble is owned.
    static std::shared_ptr<SPXBeautyTooltipView> create();
    ~SPXBeautyTooltipView() override;
    std::string className() const override { return "SPXBeautyTooltipView"; }

    void setDelegate(std::weak_ptr<SPXBeautyTooltipViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void setTooltipText(const std::string& text);
    const std::string& tooltipText() const { return text_; }
    SPXBeautyTooltipModeType tooltipModeType() const { return mode_; }
    void setTooltipModeType(SPXBeautyTooltipModeType mode) { mode_ = mode; }
    void setTooltipAlign(SPXBeautyTooltipAlign align) { align_ = align; }
    void setPositionFromSender(platform::graphics::Point point) { position_ = point; }
    void setExceptView(std::weak_ptr<platform::ui::View> view) { exceptView_ = std::move(view); }
    std::shared_ptr<platform::ui::View> exceptView() const { return exceptView_.lock(); }
    platform::graphics::Size tooltipBoxSize() const { return boxSize_; }

    // Sizes the bubble to its text and places it by the position and the alignment.
    void viewRefresh();
    void show();
    // Fades out over 0.3 s, then tells the delegate and leaves its superview.
    void hide();
    // Goes at once, without telling the delegate.
    void immediateHide();
    void tapCloseButton();

    const std::shared_ptr<platform::ui::Button>& closeButton() const { return closeButton_; }
    const std::shared_ptr<platform::ui::Label>& textLabel() const { return textLabel_; }

    std::shared_ptr<platform::ui::View> hitTest_withEvent(platform::graphics::Point point, platform::ui::Event* event) override;
    void touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesCancelled_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;

private:
    void viewInit();
    void scheduleHide(double delay);
    void releaseExceptView();

    std::weak_ptr<SPXBeautyTooltipViewDelegate> delegate_;
    std::shared_ptr<platform::ui::ImageView> background_;
    std::shared_ptr<platform::ui::Button> closeButton_;
    std::shared_ptr<platform::ui::ImageView> closeButtonBar_;
    std::shared_ptr<platform::ui::Label> textLabel_;
    std::string text_;
    SPXBeautyTooltipModeType mode_ = -1;
    SPXBeautyTooltipAlign align_ = 0;
    platform::graphics::Point position_{};
    platform::graphics::Size boxSize_{};
    std::weak_ptr<platform::ui::View> exceptView_;
    // Bumped by every hide and show, so a scheduled hide of an earlier one does nothing.
    std::uint64_t hideGeneration_ = 0;
    bool hiding_ = false;
};
