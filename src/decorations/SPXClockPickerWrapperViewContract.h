// SPXClockPickerWrapperViewContract: the clock panel (a bar of Cancel and Done over a time wheel
// that slides up from the bottom) as the stamp list uses it, its delegate, and its slot.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/Object.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
}

class SPXClockPickerWrapperViewContract;

class SPXClockPickerWrapperViewDelegate {
public:
    virtual ~SPXClockPickerWrapperViewDelegate() = default;
    // The hide animation ended.
    virtual void didFinishClockHide(SPXClockPickerWrapperViewContract& panel) { (void)panel; }
};

class SPXClockPickerWrapperViewContract : public platform::ui::View {
public:
    std::string className() const override { return "SPXClockPickerWrapperView"; }
    void setDelegate(std::weak_ptr<SPXClockPickerWrapperViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<SPXClockPickerWrapperViewDelegate> delegate() const { return delegate_.lock(); }
    // The stamp being set (nil when the panel is made).
    void setClockStamp(std::shared_ptr<platform::foundation::Object> stamp) { clockStamp_ = std::move(stamp); }
    const std::shared_ptr<platform::foundation::Object>& clockStamp() const { return clockStamp_; }

    virtual std::shared_ptr<platform::ui::Button> cancelButton() const = 0;
    virtual std::shared_ptr<platform::ui::Button> doneButton() const = 0;
    // The time on the wheel (its hour and minute are read with the Gregorian calendar).
    virtual platform::foundation::Date selectedDate() const = 0;
    virtual void showClockPicker_withAnimation(bool show, bool animated) = 0;

    // initWithFrame:showAMPM:
    using Maker = std::function<std::shared_ptr<SPXClockPickerWrapperViewContract>(const platform::ui::Rect& frame, bool showAMPM)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    std::weak_ptr<SPXClockPickerWrapperViewDelegate> delegate_;
    std::shared_ptr<platform::foundation::Object> clockStamp_;
};
