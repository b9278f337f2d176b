// SPXOutFocusView: the out-focus and vignette overlay over the editor's stage, as the editor
// creates and shows it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/ui/View.h"

class SPXOutFocusViewContract : public platform::ui::View {
public:
    explicit SPXOutFocusViewContract(const platform::graphics::Rect& frame) : View(frame) {}
    std::string className() const override { return "SPXOutFocusView"; }

    virtual void setGestureView(const std::shared_ptr<platform::ui::View>& view) { (void)view; }
    // Takes the view's recognisers off its gesture view.
    virtual void removeGestureView() {}
    // The editor's out-focus canvas mode: the types the overlay shows, and its gestures.
    virtual int vignettingType() const { return -1; }
    virtual void setVignettingType(int type) { (void)type; }
    virtual void changeOutFocusingType(int type) { (void)type; }
    virtual void setGesturesEnabled(bool enabled) { (void)enabled; }
    // Fits the overlay to a new image area, keeping the current areas or, with reset, restoring
    // the committed ones.
    virtual void updateOutFocusViewWithRect_isReset(const platform::graphics::Rect& rect, bool isReset) {
        (void)rect;
        (void)isReset;
    }

    // initWithFrame:imageSize:imageScale:
    using Maker = std::function<std::shared_ptr<SPXOutFocusViewContract>(
        const platform::graphics::Rect& frame, platform::graphics::Size imageSize, platform::graphics::CGFloat imageScale)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
