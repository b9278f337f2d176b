// SPXLiveFXController: the camera's live out-focus and vignette, as the live decoration hub makes
// and drives it, the delegate the camera screen implements, and the slot its maker fills.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/Object.h"

class SPXLiveFXControllerContract;
class SPXOutFocusView;
namespace platform::ui {
class GestureRecognizer;
}

// What the effects controller tells the camera screen. The controller itself sends only
// didOutfocusViewInit, didEndOutFocusGesture, didChangeOutFocusType and didChangeVignettingType;
// each comes after the camera state holds what it reports.
class SPXLiveFXControllerDelegate {
public:
    virtual ~SPXLiveFXControllerDelegate() = default;
    virtual void FXController_willMenuAppear(SPXLiveFXControllerContract* controller, bool appear) = 0;
    // The overlay was just made: the camera gives it its views and places it.
    virtual void FXController_didOutfocusViewInit(SPXLiveFXControllerContract* controller,
                                                  const std::shared_ptr<SPXOutFocusView>& outFocusView) = 0;
    virtual void FXController_didBeginOutFocusGesture(SPXLiveFXControllerContract* controller,
                                                      platform::ui::GestureRecognizer& recognizer) = 0;
    virtual void FXController_didChangeOutFocusGesture(SPXLiveFXControllerContract* controller,
                                                       platform::ui::GestureRecognizer& recognizer) = 0;
    virtual void FXController_didStayOutFocusGesture(SPXLiveFXControllerContract* controller,
                                                     platform::ui::GestureRecognizer& recognizer) = 0;
    virtual void FXController_didEndOutFocusGesture(SPXLiveFXControllerContract* controller,
                                                    platform::ui::GestureRecognizer& recognizer) = 0;
    // -1 none, 0 circle, 1 linear, 2 faces.
    virtual void FXController_didChangeOutFocusType(SPXLiveFXControllerContract* controller, std::int32_t type) = 0;
    // -1 after a reset.
    virtual void FXController_didChangeVignettingType(SPXLiveFXControllerContract* controller, std::int32_t type) = 0;
};

class SPXLiveFXControllerContract : public platform::foundation::Object {
public:
    virtual void setDelegate(std::weak_ptr<SPXLiveFXControllerDelegate> delegate) = 0;
    // An out-focus or vignette is applied.
    virtual bool isFXEdited() const = 0;
    virtual void resetVignetting() = 0;
    virtual void resetOutFocus() = 0;
    virtual void updateMenuText() = 0;
    // The camera's out-focus button, first capture and ratio changes.
    virtual void changeOutfocusType(std::int32_t type) { (void)type; }
    virtual void showAndHideOutfocusView() {}
    virtual void updateOutFocusViewForRatio() {}
    // The overlay, nil until first needed.
    virtual std::shared_ptr<SPXOutFocusView> outFocusView() const { return nullptr; }

    using Maker = std::function<std::shared_ptr<SPXLiveFXControllerContract>()>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
