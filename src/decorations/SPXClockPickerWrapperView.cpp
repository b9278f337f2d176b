/*
 * Builds the clock panel from the parts SPXPickerWrapperSlide makes and slides them within the
 * frame given at creation. The factory first constructs the view and then runs initView, since
 * weak_from_this yields nothing until a shared_ptr owns the object. Showing and hiding share one
 * path, whose completion reports to the delegate.
 */
#include "decorations/SPXClockPickerWrapperView.h"

#include "decorations/SPXPickerWrapperSlide.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/DatePicker.h"

using platform::graphics::Color;
using platform::graphics::Rect;

std::shared_ptr<SPXClockPickerWrapperView> SPXClockPickerWrapperView::initWithFrame_showAMPM(const Rect& frame,
                                                                                           bool showAMPM) {
    auto panel = std::make_shared<SPXClockPickerWrapperView>(frame);
    panel->initView(showAMPM);
    return panel;
}

SPXClockPickerWrapperView::SPXClockPickerWrapperView(const Rect& frame)
    : platform::ui::View(frame), originalFrame_(frame) {}

void SPXClockPickerWrapperView::initView(bool showAMPM) {
    setBackgroundColor(Color::clear());
    auto parts = SPXPickerWrapperSlide::build(originalFrame_);
    border_ = parts.border;
    cancelButton_ = parts.cancelButton;
    doneButton_ = parts.doneButton;
    // The mode set below decides the wheels, and the locale matters to time mode only.
    clockPicker_ = parts.picker;
    // "en-US" reads a 12-hour clock, so time mode shows the marker wheel; count-down never does.
    clockPicker_->setLocale(platform::foundation::Locale("en-US"));
    clockPicker_->setDatePickerMode(showAMPM ? platform::ui::DatePickerMode::Time
                                             : platform::ui::DatePickerMode::CountDownTimer);
    addSubview(border_);
    showClockPicker_withAnimation(false, false);
}

SPXClockPickerWrapperView::~SPXClockPickerWrapperView() { setDelegate({}); }

// The completion keeps only a weak reference, so a slide in progress does not keep the panel
// alive. It does not look at show: SPXPickerWrapperSlide::slide decides when it runs.
void SPXClockPickerWrapperView::showClockPicker_withAnimation(bool show, bool animated) {
    std::weak_ptr<platform::foundation::Object> weak = weak_from_this();
    SPXPickerWrapperSlide::slide(border_, originalFrame_, show, animated, [weak] {
        auto panel = std::static_pointer_cast<SPXClockPickerWrapperView>(weak.lock());
        if (!panel) return;
        if (auto delegate = panel->delegate()) delegate->didFinishClockHide(panel.get());
    });
}
