// SPXDatePickerWrapperView: the date panel. A clear view over the frame its owner gives (the whole
// navigation view) holding a sliding part at (0, H - 260, W, 392): a skinned bar with Cancel and
// Done over a date wheel (Gregorian, the application's language with the device's country).
// Created hidden; the owner shows and hides it, wires the buttons and reads the wheel's date.
// An animated hide tells the delegate when the slide has ended; touches are off while it slides.
// Main thread only. Tests: tests/decorations/SPXDateClockPanelTest.cpp
#pragma once

#include <memory>

#include "decorations/SPXDatePickerWrapperViewContract.h"

class SPXDatePickerWrapperView : public SPXDatePickerWrapperViewContract {
public:
    // initWithFrame:
    static std::shared_ptr<SPXDatePickerWrapperView> initWithFrame(const platform::graphics::Rect& frame);
    // Fills the contract's slot.
    static void registerMaker();

    // Use the factory: the parts are built in the init step that follows construction.
    explicit SPXDatePickerWrapperView(const platform::graphics::Rect& frame);
    ~SPXDatePickerWrapperView() override;

    void showDatePicker_withAnimation(bool show, bool animated) override;
    std::shared_ptr<platform::ui::DatePicker> datePicker() const override { return datePicker_; }
    std::shared_ptr<platform::ui::Button> cancelButton() const override { return cancelButton_; }
    std::shared_ptr<platform::ui::Button> doneButton() const override { return doneButton_; }
    std::shared_ptr<platform::ui::View> datePickeBorderView() const override { return border_; }
    const platform::graphics::Rect& originalFrame() const { return originalFrame_; }

private:
    void initView();

    platform::graphics::Rect originalFrame_;
    std::shared_ptr<platform::ui::View> border_;
    std::shared_ptr<platform::ui::DatePicker> datePicker_;
    std::shared_ptr<platform::ui::Button> cancelButton_;
    std::shared_ptr<platform::ui::Button> doneButton_;
};
