// SPXClockPickerWrapperView: the clock panel that slides up from the bottom with a Cancel and Done
// bar over a time wheel, as the stamp picker drives it; its delegate and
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

class SPXClockPickerWrapperViewContract;

// Told when an animated hide has ended (never for a hide without animation).
class SPXClockPickerWrapperViewDelegate {
public:
    virtual ~SPXClockPickerWrapperViewDelegate() = default;
    virtual void didFinishClockHide(SPXClockPickerWrapperViewContract* panel) { (void)panel; }
};

// The panel covers the frame it was made with (clear); only its sliding part moves. The owner
// wires cancelButton and doneButton (touch up inside) and reads clockPicker()->date().
class SPXClockPickerWrapperViewContract : public platform::ui::View {
public:
    explicit SPXClockPickerWrapperViewContract(const platform::graphics::Rect& frame) : platform::ui::View(frame) {}
    std::string className() const override { return "SPXClockPickerWrapperView"; }

    // show YES slides the bar and wheel up, NO down; not animated, it jumps.
    virtual void showClockPicker_withAnimation(bool show, bool animated) = 0;
    virtual std::shared_ptr<platform::ui::DatePicker> clockPicker() const = 0;
    virtual std::shared_ptr<platform::ui::Button> cancelButton() const = 0;
    virtual std::shared_ptr<platform::ui::Button> doneButton() const = 0;
    virtual std::shared_ptr<platform::ui::View> clockPickeBorderView() const = 0;

    // The stamp being set (nil when the panel is made).
    const std::shared_ptr<platform::foundation::Object>& clockStamp() const { return clockStamp_; }
    void setClockStamp(std::shared_ptr<platform::foundation::Object> stamp) { clockStamp_ = std::move(stamp); }
    std::shared_ptr<SPXClockPickerWrapperViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXClockPickerWrapperViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // showAMPM: time mode with the morning/afternoon wheel ("en-US"); otherwise count-down mode with
    // hours 0 to 23.
    using Maker =
        std::function<std::shared_ptr<SPXClockPickerWrapperViewContract>(const platform::graphics::Rect&, bool showAMPM)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    std::shared_ptr<platform::foundation::Object> clockStamp_;
    std::weak_ptr<SPXClockPickerWrapperViewDelegate> delegate_;
};

// A panel from the slot, or nullptr with the "SPXClockPickerWrapperView is not available yet" line.
inline std::shared_ptr<SPXClockPickerWrapperViewContract> SPXMakeClockPickerWrapperView(
    const platform::graphics::Rect& frame, bool showAMPM) {
    auto& maker = SPXClockPickerWrapperViewContract::maker();
    auto made = maker ? maker(frame, showAMPM) : nullptr;
    if (!made) SPXLogNotAvailable("SPXClockPickerWrapperView");
    return made;
}
