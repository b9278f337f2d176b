// SPXDatePickerWrapperView: the date panel that slides up from the bottom with a Cancel and Done
// bar over a date wheel, as the stamp picker and the text input screen drive it; its delegate and
// its slot.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/SPXContractSlot.h"
#include "platform/foundation/Object.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class DatePicker;
}  // namespace platform::ui

class SPXDatePickerWrapperViewContract;

// Told when an animated hide has ended (never for a hide without animation).
class SPXDatePickerWrapperViewDelegate {
public:
    virtual ~SPXDatePickerWrapperViewDelegate() = default;
    virtual void didFinishHide(SPXDatePickerWrapperViewContract* panel) { (void)panel; }
};

// The panel covers the frame it was made with (clear); only its sliding part moves. The owner
// wires cancelButton and doneButton (touch up inside) and reads datePicker()->date().
class SPXDatePickerWrapperViewContract : public platform::ui::View {
public:
    explicit SPXDatePickerWrapperViewContract(const platform::graphics::Rect& frame) : platform::ui::View(frame) {}
    std::string className() const override { return "SPXDatePickerWrapperView"; }

    // show YES slides the bar and wheel up, NO down; not animated, it jumps.
    virtual void showDatePicker_withAnimation(bool show, bool animated) = 0;
    virtual std::shared_ptr<platform::ui::DatePicker> datePicker() const = 0;
    virtual std::shared_ptr<platform::ui::Button> cancelButton() const = 0;
    virtual std::shared_ptr<platform::ui::Button> doneButton() const = 0;
    virtual std::shared_ptr<platform::ui::View> datePickeBorderView() const = 0;

    // The stamp being set (nil when the panel is made).
    const std::shared_ptr<platform::foundation::Object>& dateStamp() const { return dateStamp_; }
    void setDateStamp(std::shared_ptr<platform::foundation::Object> stamp) { dateStamp_ = std::move(stamp); }
    std::shared_ptr<SPXDatePickerWrapperViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXDatePickerWrapperViewDelegate> delegate) { delegate_ = std::move(delegate); }

    using Maker = std::function<std::shared_ptr<SPXDatePickerWrapperViewContract>(const platform::graphics::Rect&)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    std::shared_ptr<platform::foundation::Object> dateStamp_;
    std::weak_ptr<SPXDatePickerWrapperViewDelegate> delegate_;
};

// A panel from the slot, or nullptr with the "SPXDatePickerWrapperView is not available yet" line.
inline std::shared_ptr<SPXDatePickerWrapperViewContract> SPXMakeDatePickerWrapperView(
    const platform::graphics::Rect& frame) {
    auto& maker = SPXDatePickerWrapperViewContract::maker();
    auto made = maker ? maker(frame) : nullptr;
    if (!made) SPXLogNotAvailable("SPXDatePickerWrapperView");
    return made;
}
