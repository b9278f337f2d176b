// SPXStaticFXMenuView: the out-focus and vignette menu of the editor's filter tool (segment 5),
// and its delegate.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {
class Button;
}

class SPXStaticFXMenuViewContract;

// Taps reach the owner through these calls. The three pure methods must be implemented; the auto
// button's method has an empty body, so a delegate without that button can leave it out.
class SPXStaticFXMenuViewDelegate {
public:
    virtual ~SPXStaticFXMenuViewDelegate() = default;
    virtual void staticFXMenuViewDidTapOutFocusCircleButton(SPXStaticFXMenuViewContract* menu) = 0;
    virtual void staticFXMenuViewDidTapOutFocusLinearButton(SPXStaticFXMenuViewContract* menu) = 0;
    virtual void staticFXMenuView_didTapVignettingButton(SPXStaticFXMenuViewContract* menu,
                                                         const std::shared_ptr<platform::ui::Button>& button) = 0;
    virtual void liveFXMenuView_didTapOutFocusAutoButton(SPXStaticFXMenuViewContract* menu,
                                                         const std::shared_ptr<platform::ui::Button>& button) {
        (void)menu, (void)button;
    }
};

// A base with inert answers: no effect applied, both types -1, and setters and resets that do
// nothing. A subclass has to override getters and setters together, otherwise a value that was set
// is not the one read back.
class SPXStaticFXMenuViewContract : public platform::ui::View {
public:
    explicit SPXStaticFXMenuViewContract(const platform::graphics::Rect& frame) : View(frame) {}
    std::string className() const override { return "SPXStaticFXMenuView"; }

    void setDelegate(const std::shared_ptr<SPXStaticFXMenuViewDelegate>& delegate) { delegate_ = delegate; }
    // Held weakly, so the menu does not keep its owner alive. The result is null once the owner is
    // gone, and callers must test it.
    std::shared_ptr<SPXStaticFXMenuViewDelegate> delegate() const { return delegate_.lock(); }

    virtual bool isVignetteOutFocusApplied() const { return false; }
    virtual std::int32_t outFocusingType() const { return -1; }
    virtual void setOutFocusingType(std::int32_t type) { (void)type; }
    virtual std::int32_t vignettingType() const { return -1; }
    virtual void setVignettingType(std::int32_t type) { (void)type; }
    virtual void resetOutFocus() {}
    virtual void resetVignetting() {}
    virtual void updateMenuText() {}

    using Maker = std::function<std::shared_ptr<SPXStaticFXMenuViewContract>(const platform::graphics::Rect& frame)>;
    // One slot for the whole program, built empty on first use. Calling it before a maker is
    // assigned throws std::bad_function_call.
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    std::weak_ptr<SPXStaticFXMenuViewDelegate> delegate_;
};
