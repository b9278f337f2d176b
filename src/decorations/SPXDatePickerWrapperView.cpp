/*
 * Builds the date panel from the parts SPXPickerWrapperSlide makes and slides them within the
 * frame given at creation. The factory runs initView only after construction, because
 * weak_from_this needs a shared_ptr that already owns the view. The buttons and the wheel are only
 * stored here; no action is attached to them.
 */
#include "decorations/SPXDatePickerWrapperView.h"

#include "decorations/SPXPickerWrapperSlide.h"
#include "foundation/SPXSettings.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/DatePicker.h"

using platform::graphics::Color;
using platform::graphics::Rect;

std::shared_ptr<SPXDatePickerWrapperView> SPXDatePickerWrapperView::initWithFrame(const Rect& frame) {
    auto panel = std::make_shared<SPXDatePickerWrapperView>(frame);
    panel->initView();
    return panel;
}

SPXDatePickerWrapperView::SPXDatePickerWrapperView(const Rect& frame)
    : platform::ui::View(frame), originalFrame_(frame) {}

void SPXDatePickerWrapperView::initView() {
    setBackgroundColor(Color::clear());
    auto parts = SPXPickerWrapperSlide::build(originalFrame_);
    border_ = parts.border;
    cancelButton_ = parts.cancelButton;
    doneButton_ = parts.doneButton;
    datePicker_ = parts.picker;
    datePicker_->setDatePickerMode(platform::ui::DatePickerMode::Date);
    // The application's language with the country of the device's region.
    const auto country = platform::foundation::Locale::currentLocale().countryCode().value_or("");
    // Application language "ja" on a device set to the region US gives "ja-US".
    datePicker_->setLocale(platform::foundation::Locale(SPXSettings::getQBLanguageCode() + "-" + country));
    addSubview(border_);
    // Puts the part in its hidden place without animation, once it is in the view.
    showDatePicker_withAnimation(false, false);
}

SPXDatePickerWrapperView::~SPXDatePickerWrapperView() { setDelegate({}); }

void SPXDatePickerWrapperView::showDatePicker_withAnimation(bool show, bool animated) {
    std::weak_ptr<platform::foundation::Object> weak = weak_from_this();
    SPXPickerWrapperSlide::slide(border_, originalFrame_, show, animated, [weak] {
        // The panel may be gone when the slide ends; the cast of an empty pointer stays empty, so
        // one test covers it.
        auto panel = std::static_pointer_cast<SPXDatePickerWrapperView>(weak.lock());
        if (!panel) return;
        if (auto delegate = panel->delegate()) delegate->didFinishHide(panel.get());
    });
}
