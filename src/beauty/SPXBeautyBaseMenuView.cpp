/*
 * Turns slider events into calls of an overridable hook, directly on touch-up and through a
 * main-queue timer on value changes. Timers are not cancelled: each checks pending_ when it fires
 * and does nothing unless its own number is still there.
 */
#include "beauty/SPXBeautyBaseMenuView.h"

#include "foundation/SPXSettings.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/Slider.h"

using platform::ui::Slider;

void SPXBeautyBaseMenuView::handleTouchSlider_touchEnded(const std::shared_ptr<Slider>& slider, bool touchEnded) {
    if (!slider) return;
    pending_.erase(slider.get());
    if (touchEnded) {
        touchSlider_touchEnded(*slider, true);
        return;
    }
    // The counter only grows, even after an erase, so old timers cannot match a newer entry.
    // Changes at 0 s and 0.3 s take 1 and 2: the timer at 0.5 s finds 2 and returns, the one at
    // 0.8 s reports.
    const std::uint64_t generation = ++generation_;
    pending_[slider.get()] = generation;
    std::weak_ptr<platform::foundation::Object> weakSelf = weak_from_this();
    std::weak_ptr<Slider> weakSlider = slider;
    platform::dispatch::DispatchQueue::main()->after(kSliderRestSeconds, [weakSelf, weakSlider, generation] {
        auto self = std::static_pointer_cast<SPXBeautyBaseMenuView>(weakSelf.lock());
        auto s = weakSlider.lock();
        if (!self || !s) return;
        auto it = self->pending_.find(s.get());
        if (it == self->pending_.end() || it->second != generation) return;
        // Erased before the hook runs, since the hook may change the map.
        self->pending_.erase(it);
        self->touchSlider_touchEnded(*s, false);
    });
}

void SPXBeautyBaseMenuView::touchSlider_touchEnded(Slider&, bool) {}

void SPXBeautyBaseMenuView::cancelDelayedSliderCalls() { pending_.clear(); }

bool SPXBeautyBaseMenuView::isLongTextLanguage() {
    const std::string code = SPXSettings::getQBLanguageCode();
    return code == "id" || code == "es";
}

void SPXBeautyBaseMenuView::addSliderActions(const std::shared_ptr<Slider>& slider) {
    // Needs a view already owned by a shared_ptr; in a constructor this would be empty and the
    // events ignored.
    std::weak_ptr<platform::foundation::Object> weakSelf = weak_from_this();
    std::weak_ptr<Slider> weakSlider = slider;
    // The slider keeps this handler, so a strong capture of the slider would form a cycle.
    auto handler = [weakSelf, weakSlider](bool ended) {
        auto self = std::static_pointer_cast<SPXBeautyBaseMenuView>(weakSelf.lock());
        if (auto s = weakSlider.lock(); self && s) self->handleTouchSlider_touchEnded(s, ended);
    };
    slider->addTarget_action_forControlEvents(
        weakSelf, "handleTouchSlider:", [handler](platform::ui::Control&, platform::ui::Event*) { handler(false); },
        platform::ui::kControlEventValueChanged);
    slider->addTarget_action_forControlEvents(
        weakSelf, "handleTouchSliderEnded:", [handler](platform::ui::Control&, platform::ui::Event*) { handler(true); },
        platform::ui::kControlEventTouchUpInside | platform::ui::kControlEventTouchUpOutside);
}
