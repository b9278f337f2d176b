// SPXClockPickerWrapperView: the clock panel. A clear view over the frame its owner gives (the whole
// navigation view) holding a sliding part at (0, H - 260, W, 392): a skinned bar with Cancel and
// Done over a time wheel (Gregorian, "en-US"): hours, minutes and the
// morning/afternoon wheel when made with showAMPM, otherwise hours 0 to 23 and minutes.
// Created hidden; the owner shows and hides it, wires the buttons and reads the wheel's date.
// An animated hide tells the delegate when the slide has ended; touches are off while it slides.
// Main thread only. Tests: tests/decorations/SPXDateClockPanelTest.cpp
#pragma once

#include <memory>

#include "decorations/SPXClockPickerWrapperViewContract.h"

class SPXClockPickerWrapperView : public SPXClockPickerWrapperViewContract {
public:
    // initWithFrame:showAMPM:
    static std::shared_ptr<SPXClockPickerWrapperView> initWithFrame_showAMPM(const platform::graphics::Rect& frame,
                                                                             bool showAMPM);
    // Fills the contract's slot.
    static void registerMaker();

    // Use the factory: the parts are built in the init step that follows construction.
    explicit SPXClockPickerWrapperView(const platform::graphics::Rect& frame);
    ~SPXClockPickerWrapperView() override;

    void showClockPicker_withAnimation(bool show, bool animated) override;
    std::shared_ptr<platform::ui::DatePicker> clockPicker() const override { return clockPicker_; }
    std::shared_ptr<platform::ui::Button> cancelButton() const override { return cancelButton_; }
    std::shared_ptr<platform::ui::Button> doneButton() const override { return doneButton_; }
    std::shared_ptr<platform::ui::View> clockPickeBorderView() const override { return border_; }
    const platform::graphics::Rect& originalFrame() const { return originalFrame_; }

private:
    void initView(bool showAMPM);

    platform::graphics::Rect originalFrame_;
    std::shared_ptr<platform::ui::View> border_;
    std::shared_ptr<platform::ui::DatePicker> clockPicker_;
    std::shared_ptr<platform::ui::Button> cancelButton_;
    std::shared_ptr<platform::ui::Button> doneButton_;
};
