// SPXLiveFrameDetailMenuView: the camera's frame Detail panel, shown in a pop-up container of its
// own over the frame menu. Unlike the editor's panel, slider moves only preview: the values stay
// on the sliders until Done stores and saves them, and Close puts the sliders and the overlay back
// to the stored values. Its close, reset and done buttons are images in the container's button
// strip: done shows selected while the sliders differ from the stored values, reset is enabled
// while they differ from the frame's defaults.
// Main thread. Tests: tests/frames/SPXLiveFrameControllerTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "camera/SPXCameraToastMenuAppliable.h"
#include "frames/SPXFrameDetailMenuView.h"

class SPXLiveFrameDetailMenuView : public SPXFrameDetailMenuView, public SPXCameraToastMenuAppliable {
public:
    // initWithFrame:frameDelegate:frameEffectManager:liveFrame: with liveFrame YES.
    static std::shared_ptr<SPXLiveFrameDetailMenuView> create(const Rect& frame, std::weak_ptr<SPXFrameDetailMenuViewDelegate> delegate,
                                                              const std::shared_ptr<SPXFrameEffectManager>& effects);
    SPXLiveFrameDetailMenuView(const Rect& frame, std::weak_ptr<SPXFrameDetailMenuViewDelegate> delegate,
                               const std::shared_ptr<SPXFrameEffectManager>& effects);
    std::string className() const override { return "SPXLiveFrameDetailMenuView"; }

    const ButtonPtr& manualDoneButton() const { return manualDoneButton_; }
    // The slider values differ from the frame's stored ones.
    bool isFrameChangedAfterPopup(const std::optional<std::string>& name) const;
    void updateFrameManualResetButton(const std::optional<std::string>& name);
    void tapFrameManualDoneButton();
    ButtonPtr createButtonToParentView_imageName(const std::shared_ptr<platform::ui::View>& parent, const std::string& imageName);
    const std::shared_ptr<platform::ui::View>& bottomButtonAreaView();

    // ---- Differences from the editor's panel ----
    void changeBHST() override;
    void updateFrameManualCloseButton(const std::optional<std::string>& name) override;
    void tapFrameManualResetButton() override;
    void tapFrameManualCloseButton() override;
    void updateButtonText() override {}

    // ---- Pop-up container ----
    std::shared_ptr<platform::ui::View> menuView() override;
    std::shared_ptr<platform::ui::View> buttonAreaView() override { return bottomButtonAreaView(); }
    std::uint32_t toastMenuName() const override { return toastMenuName_; }
    void setToastMenuName(std::uint32_t name) override { toastMenuName_ = name; }

protected:
    void initPanel() override;
    Rect sliderViewFrame() const override;
    void setupCloseButton() override;
    void setupResetButton() override;

private:
    ButtonPtr manualDoneButton_;
    std::shared_ptr<platform::ui::View> bottomButtonAreaView_;
    std::uint32_t toastMenuName_ = 0;
};
