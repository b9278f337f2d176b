// SPXDatePickerWrapperViewContract: the date panel (a bar of Cancel and Done over a date wheel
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

class SPXDatePickerWrapperViewContract;

class SPXDatePickerWrapperViewDelegate {
public:
    virtual ~SPXDatePickerWrapperViewDelegate() = default;
    // The hide animation ended.
    virtual void didFinishHide(SPXDatePickerWrapperViewContract& panel) { (void)panel; }
};

class SPXDatePickerWrapperViewContract : public platform::ui::View {
public:
    std::string className() const override { return "SPXDatePickerWrapperView"; }
    void setDelegate(std::weak_ptr<SPXDatePickerWrapperViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<SPXDatePickerWrapperViewDelegate> delegate() const { return delegate_.lock(); }
    // The stamp being set (nil when the panel is made).
    void setDateStamp(std::shared_ptr<platform::foundation::Object> stamp) { dateStamp_ = std::move(stamp); }
    const std::shared_ptr<platform::foundation::Object>& dateStamp() const { return dateStamp_; }

    virtual std::shared_ptr<platform::ui::Button> cancelButton() const = 0;
    virtual std::shared_ptr<platform::ui::Button> doneButton() const = 0;
    // The date on the wheel.
    virtual platform::foundation::Date selectedDate() const = 0;
    virtual void showDatePicker_withAnimation(bool show, bool animated) = 0;

    // initWithFrame:
    using Maker = std::function<std::shared_ptr<SPXDatePickerWrapperViewContract>(const platform::ui::Rect& frame)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    std::weak_ptr<SPXDatePickerWrapperViewDelegate> delegate_;
    std::shared_ptr<platform::foundation::Object> dateStamp_;
};
