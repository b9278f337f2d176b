// SPXLiveFrameMenuView: the camera frame mode's menu: it holds the camera's frame strip, adapts
// it to the camera's ratio (no-frame picture and thumbnail size: 1:1 65 x 65, 3:4 49 x 65, 9:16
// and any other 37 x 65) and copies the strip's chosen frame into and out of the camera state,
// so the choice survives leaving the camera. Until lazyInit makes the strip, every operation
// does nothing. Main thread. Tests: tests/frames/SPXLiveFrameControllerTest.cpp
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/View.h"

class SPXFrameTableView;
class SPXFrameTableViewDelegate;
class SPXFrameEffectManager;
class SPXCameraStatusManager;

class SPXLiveFrameMenuView : public platform::ui::View {
public:
    using Rect = platform::graphics::Rect;
    using Size = platform::graphics::Size;
    using CGFloat = platform::graphics::CGFloat;
    SPXLiveFrameMenuView(const Rect& frame, std::weak_ptr<SPXFrameTableViewDelegate> delegate,
                         std::weak_ptr<SPXFrameEffectManager> effects);
    std::string className() const override { return "SPXLiveFrameMenuView"; }

    void lazyInit();
    const std::shared_ptr<SPXFrameTableView>& frameTableView() const { return frameTableView_; }
    void setRatioMode(std::uint32_t ratio);
    // Selects the strip's recorded frame (nothing when none is recorded).
    void selectCurrentFrame();
    void saveFrameStatus(SPXCameraStatusManager& state) const;
    void restoreFrameStatus(const SPXCameraStatusManager& state);

private:
    std::weak_ptr<SPXFrameTableViewDelegate> frameDelegate_;
    std::weak_ptr<SPXFrameEffectManager> frameEffectManager_;
    std::shared_ptr<SPXFrameTableView> frameTableView_;
};
