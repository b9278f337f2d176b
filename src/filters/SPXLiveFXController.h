// SPXLiveFXController: the camera's out-focus overlay (an SPXOutFocusView over the live preview)
// and the camera state that mirrors it: the out-focus type and every piece of circle and band
// geometry the filter engine blurs by and the overlay is rebuilt from. It also answers whether an
// out-focus or vignetting is applied and reports resets. The vignetting id lives in the camera
// state only.
// Made by the camera's live decoration hub (its slot is filled by registerMaker) with the camera
// screen as delegate. The overlay is made on first need and kept; its own gestures stay off, the
// camera feeds it its recognizers. Main thread only.
// Tests: tests/filters/SPXLiveFXControllerTest.cpp, tests/camera/SPXCameraLiveFilterRoadTest.cpp
#pragma once

#include <cstdint>
#include <memory>

#include "filters/SPXLiveFXControllerContract.h"
#include "filters/SPXOutFocusView.h"
#include "filters/SPXStaticFXMenuView.h"

class SPXLiveFXController : public SPXLiveFXControllerContract,
                            public SPXStaticFXMenuViewDelegate,
                            public SPXOutFocusViewDelegate {
public:
    SPXLiveFXController() = default;
    std::string className() const override { return "SPXLiveFXController"; }
    // Fills the live decoration hub's slot with this class.
    static void registerMaker();

    void setDelegate(std::weak_ptr<SPXLiveFXControllerDelegate> delegate) override { delegate_ = std::move(delegate); }
    std::shared_ptr<SPXLiveFXControllerDelegate> delegate() const { return delegate_.lock(); }
    std::shared_ptr<SPXOutFocusView> outFocusView() const override { return outFocusView_; }
    // An FX menu whose buttons drive this controller; the camera attaches none.
    const std::shared_ptr<SPXStaticFXMenuView>& liveFXMenuView() const { return liveFXMenuView_; }
    void setLiveFXMenuView(std::shared_ptr<SPXStaticFXMenuView> menu) { liveFXMenuView_ = std::move(menu); }

    // Makes the overlay over the whole portrait screen, its picture area at the preview of the
    // state's ratio, with the state's circle or band (or the defaults, written back, for none
    // and faces). Does nothing when it exists.
    void lazySetupOutFocusView();
    // Every type change starts from the default geometry; the state and then the delegate hear it.
    void changeOutfocusType(std::int32_t type) override;
    // Refits an existing overlay to the state's preview ratio: the circle and band centres keep
    // their distance from the middle of the picture area, limited to the area's height.
    void updateOutFocusViewForRatio() override;
    void applyOutfocusToStatusManager();
    // For circle, band, or no overlay yet: shows the sharp area and hides it after 0.5 s.
    void showAndHideOutfocusView() override;
    // The overlay's own gestures go off whatever the flag: the camera feeds them.
    void gestureSetupWithForceDisable(bool forceDisable);
    void resetOutFocus() override;
    // Always reports -1, even when the vignetting was off.
    void resetVignetting() override;
    // YES with an out-focus type other than -1 or a vignetting id above 0.
    bool isFXEdited() const override;
    void updateMenuText() override;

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
