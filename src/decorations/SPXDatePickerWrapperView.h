// SPXDatePickerWrapperView: the date panel. A clear view over the frame its owner gives (the whole
// navigation view) holding a sliding part at (0, H - 260, W, 392): a skinned bar with Cancel and
// Done over a date wheel (Gregorian, the application's language with the device's country).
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

class SPXDatePickerWrapperView;

// Told when an animated hide has ended (never for a hide without animation).
class SPXDatePickerWrapperViewDelegate {
public:
    virtual ~SPXDatePickerWrapperViewDelegate() = default;
    virtual void didFinishHide(SPXDatePickerWrapperView* panel) { (void)panel; }
};

class SPXDatePickerWrapperView : public platform::ui::View {
public:
    std::string className() const override { return "SPXDatePickerWrapperView"; }

    // initWithFrame:
    static std::shared_ptr<SPXDatePickerWrapperView> initWithFrame(const platform::graphics::Rect& frame);
    // Use the factory: the parts are built in the init step that follows construction.
    explicit SPXDatePickerWrapperView(const platform::graphics::Rect& frame);
    ~SPXDatePickerWrapperView() override;

    // show YES slides the bar and wheel up, NO down; not animated, it jumps.
    void showDatePicker_withAnimation(bool show, bool animated);
    std::shared_ptr<platform::ui::DatePicker> datePicker() const { return datePicker_; }
    std::shared_ptr<platform::ui::Button> cancelButton() const { return cancelButton_; }
    std::shared_ptr<platform::ui::Button> doneButton() const { return doneButton_; }
    std::shared_ptr<platform::ui::View> datePickeBorderView() const { return border_; }
    const platform::graphics::Rect& originalFrame() const { return originalFrame_; }

    // The stamp being set (nil when the panel is made).
    const std::shared_ptr<platform::foundation::Object>& dateStamp() const { return dateStamp_; }
    void setDateStamp(std::shared_ptr<platform::foundation::Object> stamp) { dateStamp_ = std::move(stamp); }
    std::shared_ptr<SPXDatePickerWrapperViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXDatePickerWrapperViewDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    void initView();

    platform::graphics::Rect originalFrame_;
    std::shared_ptr<platform::ui::View> border_;
    std::shared_ptr<platform::ui::DatePicker> datePicker_;
    std::shared_ptr<platform::ui::Button> cancelButton_;
    std::shared_ptr<platform::ui::Button> doneButton_;
    std::shared_ptr<platform::foundation::Object> dateStamp_;
    std::weak_ptr<SPXDatePickerWrapperViewDelegate> delegate_;
};
