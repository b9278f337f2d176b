// SPXFrameDetailMenuView: the editor's frame Detail panel: the colour panel's four sliders edit the
// chosen frame's hue, saturation, transparency and brightness. Every slider move stores the
// values under the frame's name (saved when the panel closes) and asks the owner's helper for the
// overlay filtered to them; the owner gets the result with the transparency to show it at.
// Reset puts the frame's defaults back. Slider tags: brightness 100, hue 200, saturation 300,
// transparency 400. Main thread. Tests: tests/frames/SPXStaticFrameControllerTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "filters/SPXImageManualView.h"

class SPXFrameEffectManager;
class SPXImageManualHelper;

// What the panel tells its owner (the frame tool).
class SPXFrameDetailMenuViewDelegate {
public:
    virtual ~SPXFrameDetailMenuViewDelegate() = default;
    // Whether the frame now differs from its defaults.
    virtual void handleFrameManualButton(bool changed) = 0;
    virtual void handleFrameFilteredImage_transparency(const std::shared_ptr<platform::graphics::Image>& image,
                                                       std::int32_t transparency) = 0;
    virtual void handleFrameManualResetButton(float transparency) = 0;
    virtual void showFrameManualMenu_animated(bool show, bool animated) = 0;
};

class SPXFrameDetailMenuView : public SPXImageManualView {
public:
    static constexpr std::int64_t kBrightnessTag = 100, kHueTag = 200, kSaturationTag = 300, kTransparencyTag = 400;

    // initWithFrame:frameDelegate:frameEffectManager:liveFrame:
    static std::shared_ptr<SPXFrameDetailMenuView> create(const Rect& frame, std::weak_ptr<SPXFrameDetailMenuViewDelegate> delegate,
                                                          const std::shared_ptr<SPXFrameEffectManager>& effects, bool liveFrame);
    SPXFrameDetailMenuView(const Rect& frame, std::weak_ptr<SPXFrameDetailMenuViewDelegate> delegate,
                           const std::shared_ptr<SPXFrameEffectManager>& effects, bool liveFrame);
    std::string className() const override { return "SPXFrameDetailMenuView"; }

    void setManualHelper(const std::shared_ptr<SPXImageManualHelper>& helper) { manualHelper_ = helper; }
    const std::optional<std::string>& selectedFrameNameForManual() const { return selectedFrameNameForManual_; }
    void setSelectedFrameNameForManual(std::optional<std::string> name) { selectedFrameNameForManual_ = std::move(name); }
    // Loads the frame's values into the sliders and tells the owner whether they are its defaults.
    void updateFrameManualUI(const std::optional<std::string>& name);
    bool isFrameManualChanged(const std::optional<std::string>& name) const;
    // Stores the sliders under the selected frame's name (not saved).
    void updateFrameManualHistory();
    // Shows whether the frame differs from its defaults on the close button (the camera panel:
    // its done and reset buttons).
    virtual void updateFrameManualCloseButton(const std::optional<std::string>& name);
    void applyBHST();
    ImagePtr getFilteredImage_Brightness_hue_saturation(const ImagePtr& image, std::int32_t brightness, std::int32_t hue,
                                                        std::int32_t saturation);
    void addManualHelper(const ImagePtr& image);
    void clearHelper();
    virtual void changeBHST();
    virtual void tapFrameManualResetButton();
    virtual void tapFrameManualCloseButton();

protected:
    virtual void initPanel();
    // The frame item's own transparency (0 for a nil or unknown name).
    static float defaultTransparency(const std::optional<std::string>& name);
    std::shared_ptr<SPXFrameDetailMenuViewDelegate> frameDelegate() const { return frameDelegate_.lock(); }
    const std::shared_ptr<SPXFrameEffectManager>& frameEffectManager() const { return frameEffectManager_; }

private:

    std::weak_ptr<SPXFrameDetailMenuViewDelegate> frameDelegate_;
    std::shared_ptr<SPXFrameEffectManager> frameEffectManager_;
    std::weak_ptr<SPXImageManualHelper> manualHelper_;
    std::optional<std::string> selectedFrameNameForManual_;
    bool isLiveFrameMode_ = false;
};
