// SPXBeautyBaseMenuView: the base of the beauty panels' menu views (skin, face, eyes). It owns
// the debounce every level slider goes through: while a finger moves a slider the panel hears of
// it only after 0.5 s without a change, and at once when the finger lifts (the touch-up events of
// the slider; no delayed call follows). Each slider debounces on its own. Subclasses override
// touchSlider_touchEnded to read their sliders and tell their delegate. A pending call never
// outlives the view. Main thread only. Tests: tests/beauty/SPXBeautyPanelsTest.cpp
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "platform/ui/View.h"
#include "ui/SPXPinSliderDelegate.h"

namespace platform::ui {
class Slider;
}

// The menus' sliders are pin sliders: the menu gives their pin texts and hears their tracking.
class SPXBeautyBaseMenuView : public platform::ui::View, public SPXPinSliderDataSource, public SPXPinSliderDelegate {
public:
    static constexpr double kSliderRestSeconds = 0.5;

    using platform::ui::View::View;
    std::string className() const override { return "SPXBeautyBaseMenuView"; }

    // The value-changed (touchEnded NO) and touch-up (YES) action of a level slider: cancels the
    // slider's pending call, then calls touchSlider_touchEnded now when the touch ended, else in
    // 0.5 s.
    virtual void handleTouchSlider_touchEnded(const std::shared_ptr<platform::ui::Slider>& slider, bool touchEnded);
    // The panel's reaction to a settled slider; nothing here.
    virtual void touchSlider_touchEnded(platform::ui::Slider& slider, bool touchEnded);
    // Drops every pending call: the sliders were moved to a restored model and must not send
    // what they showed before.
    void cancelDelayedSliderCalls();
    bool hasDelayedSliderCallForTesting() const { return !pending_.empty(); }
    // Re-reads the localised captions; nothing here.
    virtual void updateMenuText() {}
    // "id" and "es" need room for long words in the captions.
    static bool isLongTextLanguage();

protected:
    std::weak_ptr<SPXBeautyBaseMenuView> weakMenu() {
        return std::static_pointer_cast<SPXBeautyBaseMenuView>(shared_from_this());
    }
    // Wires a slider's value-changed and touch-up events to handleTouchSlider_touchEnded.
    void addSliderActions(const std::shared_ptr<platform::ui::Slider>& slider);

private:
    // The generation of each slider's latest pending call; an older timer finds it moved on.
    std::map<const platform::ui::Slider*, std::uint64_t> pending_;
    std::uint64_t generation_ = 0;
};
