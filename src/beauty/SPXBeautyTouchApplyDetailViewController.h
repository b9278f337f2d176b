// SPXBeautyTouchApplyDetailViewController: the 160-point size and strength page a touch tool
// opens over the bottom of the beauty screen. It shows the tool's name with a help button, a
// five-step size selector, the strength slider (0..100, left out for tools without strength)
// and Close and Done; it reports each size or strength change and both buttons to its delegate,
// and shows the tool's help popup on the help button (one popup at a time). Main thread only.
// Tests: tests/beauty/SPXBeautyTouchApplyDetailViewControllerTest.cpp
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ViewController.h"
#include "ui/SPXPinSliderDelegate.h"

namespace platform::ui {
class Button;
class GestureRecognizer;
class ImageView;
class Label;
class View;
}  // namespace platform::ui
class SPXBeautyTouchApplyDetailViewController;
class SPXBeautyTouchCanvas;

class SPXBeautyTouchApplyDetailViewControllerDelegate {
public:
    virtual ~SPXBeautyTouchApplyDetailViewControllerDelegate() = default;
    // A size step (1..5) or strength (0 without the slider) was chosen.
    virtual void beautyTouchApplyDetailViewController_didValueChangedRange_strength(
        SPXBeautyTouchApplyDetailViewController& page, unsigned range, float strength) = 0;
    virtual void beautyTouchApplyDetailViewController_didOk(SPXBeautyTouchApplyDetailViewController& page) = 0;
    virtual void beautyTouchApplyDetailViewController_didCancel(SPXBeautyTouchApplyDetailViewController& page) = 0;
    virtual void beautyTouchApplyDetailViewControllerWillShowAnimation(SPXBeautyTouchApplyDetailViewController&) {}
    virtual void beautyTouchApplyDetailViewControllerDidRemoveAnimation(SPXBeautyTouchApplyDetailViewController&) {}
};

class SPXBeautyTouchApplyDetailViewController : public platform::ui::ViewController, public SPXPinSliderDelegate {
public:
    static constexpr float kHeight = 160;

    std::string className() const override { return "SPXBeautyTouchApplyDetailViewController"; }
    void setDelegate(std::weak_ptr<SPXBeautyTouchApplyDetailViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // Set by the opener before the view loads.
    void setCurrentBeautyTouchMode(int mode) { mode_ = mode; }
    void setShowApplyStrength(bool show) { showStrength_ = show; }
    void setApplyRangeValue(unsigned range) { originalRange_ = range_ = range; }
    void setApplyStrengthValue(unsigned strength) { originalStrength_ = strength_ = static_cast<int>(strength); }
    // Where the help popup goes (the screen's view); the page's own superview when unset.
    void setPopupHostView(std::weak_ptr<platform::ui::View> host) { popupHost_ = std::move(host); }
    // The touch canvas, which takes no touches while the help popup is open.
    void setBeautyTouchCanvas(std::weak_ptr<SPXBeautyTouchCanvas> canvas) { touchCanvas_ = std::move(canvas); }

    void viewDidLoad() override;

    int currentBeautyTouchMode() const { return mode_; }
    unsigned currentRangeValue() const { return range_; }
    int currentStrengthValue() const { return strength_; }

    // Per tool: title and help text keys, click area, and the strength preset for a size step.
    static std::string titleKeyForMode(int mode);
    static std::string helpTextKeyForMode(int mode);
    static std::string clickAreaForMode(int mode);
    static int strengthPresetForMode_range(int mode, unsigned range);
    // The size step under x in the size track of a screen `width` wide; 0 when outside 1..5.
    static unsigned rangeForTrackX_screenWidth(float x, float width);

    // The size selector's pan and press: a step from the touch's x, the preset strength, a report.
    void handleApplyRangeGesture(platform::ui::GestureRecognizer& recognizer);
    // Picks the step at x in the size track as the selector's gestures do (ended: counted).
    void selectRangeAtTrackX(float x, bool ended);
    // The strength slider moved (no sender: the size changed).
    void changeApplyStrength(bool fromSlider);
    // The help popup grows in 0.5 s from the help button to the middle of the host view (a
    // snapshot of it, tag 9989, grows; the popup and its frame animation follow); OK shrinks it
    // back in 0.5 s, letting touches through at once, and then takes it away. One at a time.
    static constexpr double kHelpPopupAnimationSeconds = 0.5;
    static constexpr int kHelpPopupSnapshotTag = 9989;
    void showHelpAnimationPopup(bool fromHelpButton);
    void tapHelpOkButton();
    // From the opening until the shrink has ended.
    bool isHelpPopupShown() const { return helpPopupBgView_ != nullptr; }

    const std::shared_ptr<platform::ui::Button>& okButton() const { return okButton_; }
    const std::shared_ptr<platform::ui::Button>& closeButton() const { return closeButton_; }
    const std::shared_ptr<platform::ui::Button>& helpButton() const { return helpButton_; }
    const std::shared_ptr<SPXPinSlider>& applyStrengthSlider() const { return slider_; }
    // As the strength slider's delegate: the tool's "strengthslider" click when its touch ends.
    void valueTrackingSlider_didEndTracking(SPXPinSlider& slider, bool ended) override;
    // The five step circles; only the current step's shows.
    const std::shared_ptr<platform::ui::ImageView>& rangeCircle(unsigned step) const { return circles_[step - 1]; }
    const std::shared_ptr<platform::ui::View>& rangeGestureView() const { return rangeGestureView_; }
    const std::shared_ptr<platform::ui::View>& helpPopupBgView() const { return helpPopupBgView_; }

    // The help popup's frame animation while the popup shows, else nil.
    const std::shared_ptr<platform::ui::ImageView>& animationImageView() const { return animationImageView_; }

private:
    void showRangeCircle();
    // The help button's frame in the host view: where the popup grows from and shrinks to.
    platform::graphics::Rect helpButtonFrameInView(const platform::ui::View& host) const;
    std::shared_ptr<SPXBeautyTouchApplyDetailViewController> selfPtr();

    std::weak_ptr<SPXBeautyTouchApplyDetailViewControllerDelegate> delegate_;
    std::weak_ptr<platform::ui::View> popupHost_;
    int mode_ = 0;
    bool showStrength_ = true;
    unsigned range_ = 3, originalRange_ = 3;
    int strength_ = 0, originalStrength_ = 0;
    std::shared_ptr<platform::ui::Button> okButton_, closeButton_, helpButton_;
    std::shared_ptr<SPXPinSlider> slider_;
    std::shared_ptr<platform::ui::ImageView> circles_[5];
    std::shared_ptr<platform::ui::View> rangeGestureView_;
    std::shared_ptr<platform::ui::View> helpPopupBgView_;
    std::shared_ptr<platform::ui::ImageView> animationImageView_;
    std::weak_ptr<SPXBeautyTouchCanvas> touchCanvas_;
    bool helpPopupClosing_ = false;
};
