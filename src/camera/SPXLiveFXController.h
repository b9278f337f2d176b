// SPXLiveFXController: the camera's out-focus overlay (an SPXOutFocusView over the live preview)
// and the camera state that mirrors it: the out-focus type and every piece of circle and band
// geometry the filter engine blurs by and the overlay is rebuilt from. It also answers whether an
// out-focus or vignetting is applied and reports resets. The vignetting id lives in the camera
// state only.
// Made by the camera's live decoration hub with the camera
// screen as delegate. The overlay is made on first need and kept; its own gestures stay off, the
// camera feeds it its recognizers. Main thread only.
// Tests: tests/filters/SPXLiveFXControllerTest.cpp, tests/camera/SPXCameraLiveFilterRoadTest.cpp
#pragma once

#include <cstdint>
#include <memory>

#include "platform/foundation/Object.h"

#include "filters/SPXOutFocusView.h"
#include "filters/SPXStaticFXMenuView.h"

class SPXLiveFXController;
namespace platform::ui {
class GestureRecognizer;
}

// What the effects controller tells the camera screen. The controller itself sends only
// didOutfocusViewInit, didEndOutFocusGesture, didChangeOutFocusType and didChangeVignettingType;
// each comes after the camera state holds what it reports.
class SPXLiveFXControllerDelegate {
public:
    virtual ~SPXLiveFXControllerDelegate() = default;
    virtual void FXController_willMenuAppear(SPXLiveFXController* controller, bool appear) = 0;
    // The overlay was just made: the camera gives it its views and places it.
    virtual void FXController_didOutfocusViewInit(SPXLiveFXController* controller,
                                                  const std::shared_ptr<SPXOutFocusView>& outFocusView) = 0;
    virtual void FXController_didBeginOutFocusGesture(SPXLiveFXController* controller,
                                                      platform::ui::GestureRecognizer& recognizer) = 0;
    virtual void FXController_didChangeOutFocusGesture(SPXLiveFXController* controller,
                                                       platform::ui::GestureRecognizer& recognizer) = 0;
    virtual void FXController_didStayOutFocusGesture(SPXLiveFXController* controller,
                                                     platform::ui::GestureRecognizer& recognizer) = 0;
    virtual void FXController_didEndOutFocusGesture(SPXLiveFXController* controller,
                                                    platform::ui::GestureRecognizer& recognizer) = 0;
    // -1 none, 0 circle, 1 linear, 2 faces.
    virtual void FXController_didChangeOutFocusType(SPXLiveFXController* controller, std::int32_t type) = 0;
    // -1 after a reset.
    virtual void FXController_didChangeVignettingType(SPXLiveFXController* controller, std::int32_t type) = 0;
};

class SPXLiveFXController : public platform::foundation::Object,
                            public SPXStaticFXMenuViewDelegate,
                            public SPXOutFocusViewDelegate {
public:
    SPXLiveFXController() = default;
    std::string className() const override { return "SPXLiveFXController"; }

    virtual void setDelegate(std::weak_ptr<SPXLiveFXControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<SPXLiveFXControllerDelegate> delegate() const { return delegate_.lock(); }
    std::shared_ptr<SPXOutFocusView> outFocusView() const { return outFocusView_; }
    // An FX menu whose buttons drive this controller; the camera attaches none.
    const std::shared_ptr<SPXStaticFXMenuView>& liveFXMenuView() const { return liveFXMenuView_; }
    void setLiveFXMenuView(std::shared_ptr<SPXStaticFXMenuView> menu) { liveFXMenuView_ = std::move(menu); }

    // Makes the overlay over the whole portrait screen, its picture area at the preview of the
    // state's ratio, with the state's circle or band (or the defaults, written back, for none
    // and faces). Does nothing when it exists.
    void lazySetupOutFocusView();
    // Every type change starts from the default geometry; the state and then the delegate hear it.
    void changeOutfocusType(std::int32_t type);
    // Refits an existing overlay to the state's preview ratio: the circle and band centres keep
    // their distance from the middle of the picture area, limited to the area's height.
    void updateOutFocusViewForRatio();
    void applyOutfocusToStatusManager();
    // For circle, band, or no overlay yet: shows the sharp area and hides it after 0.5 s.
    void showAndHideOutfocusView();
    // The overlay's own gestures go off whatever the flag: the camera feeds them.
    void gestureSetupWithForceDisable(bool forceDisable);
    virtual void resetOutFocus();
    // Always reports -1, even when the vignetting was off.
    virtual void resetVignetting();
    // YES with an out-focus type other than -1 or a vignetting id above 0.
    virtual bool isFXEdited() const;
    virtual void updateMenuText();

    // ---- Overlay delegate ----
    bool outFocusGestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                                      platform::ui::Touch& touch) override;
    void outFocusView_didEndGesture(SPXOutFocusView& view, platform::ui::GestureRecognizer& recognizer) override;
    void outFocusViewDidTransformed(SPXOutFocusView& view) override { (void)view; }

    // ---- FX menu delegate ----
    void staticFXMenuViewDidTapOutFocusCircleButton(SPXStaticFXMenuView* menu) override;
    void staticFXMenuViewDidTapOutFocusLinearButton(SPXStaticFXMenuView* menu) override;
    void staticFXMenuView_didTapVignettingButton(SPXStaticFXMenuView* menu,
                                                 const std::shared_ptr<platform::ui::Button>& button) override;
    void liveFXMenuView_didTapOutFocusAutoButton(SPXStaticFXMenuView* menu,
                                                 const std::shared_ptr<platform::ui::Button>& button) override;

    // Where a centre lands after a ratio change: the same distance from the middle of the new
    // picture area, held within 0 and the new height.
    static platform::graphics::CGFloat refitCenterY(platform::graphics::CGFloat y, platform::graphics::CGFloat oldHeight,
                                                    platform::graphics::CGFloat newHeight);

private:
    std::weak_ptr<SPXLiveFXControllerDelegate> delegate_;
    std::shared_ptr<SPXOutFocusView> outFocusView_;
    std::shared_ptr<SPXStaticFXMenuView> liveFXMenuView_;
};
