// SPXClockPickerWrapperView: the clock panel. A clear view over the frame its owner gives (the whole
// navigation view) holding a sliding part at (0, H - 260, W, 392): a skinned bar with Cancel and
// Done over a time wheel (Gregorian, "en-US"): hours, minutes and the
// morning/afternoon wheel when made with showAMPM, otherwise hours 0 to 23 and minutes.
// Created hidden; the owner shows and hides it, wires the buttons and reads the wheel's date.
// An animated hide tells the delegate when the slide has ended; touches are off while it slides.
// Main thread only. Tests: tests/decorations/SPXDateClockPanelTest.cpp
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class DatePicker;
}  // namespace platform::ui

class SPXClockPickerWrapperView;

// Told when an animated hide has ended (never for a hide without animation).
class SPXClockPickerWrapperViewDelegate {
public:
    virtual ~SPXClockPickerWrapperViewDelegate() = default;
    virtual void didFinishClockHide(SPXClockPickerWrapperView* panel) { (void)panel; }
};

class SPXClockPickerWrapperView : public platform::ui::View {
public:
    std::string className() const override { return "SPXClockPickerWrapperView"; }

    // initWithFrame:showAMPM:
    static std::shared_ptr<SPXClockPickerWrapperView> initWithFrame_showAMPM(const platform::graphics::Rect& frame,
                                                                             bool showAMPM);
    // Use the factory: the parts are built in the init step that follows construction.
    explicit SPXClockPickerWrapperView(const platform::graphics::Rect& frame);
    ~SPXClockPickerWrapperView() override;

    // show YES slides the bar and wheel up, NO down; not animated, it jumps.
    void showClockPicker_withAnimation(bool show, bool animated);
    std::shared_ptr<platform::ui::DatePicker> clockPicker() const { return clockPicker_; }
    std::shared_ptr<platform::ui::Button> cancelButton() const { return cancelButton_; }
    std::shared_ptr<platform::ui::Button> doneButton() const { return doneButton_; }
    std::shared_ptr<platform::ui::View> clockPickeBorderView() const { return border_; }
    const platform::graphics::Rect& originalFrame() const { return originalFrame_; }

    // The stamp being set (nil when the panel is made).
    const std::shared_ptr<platform::foundation::Object>& clockStamp() const { return clockStamp_; }
    void setClockStamp(std::shared_ptr<platform::foundation::Object> stamp) { clockStamp_ = std::move(stamp); }
    std::shared_ptr<SPXClockPickerWrapperViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXClockPickerWrapperViewDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    void initView(bool showAMPM);

    platform::graphics::Rect originalFrame_;
    std::shared_ptr<platform::ui::View> border_;
    std::shared_ptr<platform::ui::DatePicker> clockPicker_;
    std::shared_ptr<platform::ui::Button> cancelButton_;
    std::shared_ptr<platform::ui::Button> doneButton_;
    std::shared_ptr<platform::foundation::Object> clockStamp_;
    std::weak_ptr<SPXClockPickerWrapperViewDelegate> delegate_;
};
