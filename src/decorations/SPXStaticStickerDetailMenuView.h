// SPXStaticStickerDetailMenuView: the editor's colour panel for the selected stamp or text stamp:
// brightness, hue, saturation and transparency previewed live on the layer (lifted by the canvas
// to its adjustment place), a flip that turns the layer and is baked into its contents on close,
// reset, confirm and cancel, and the write-back of the layer's colour attributes.
//
// Made with create(). Main thread; previews are computed on the colour adjuster's queue.
#pragma once

#include <memory>
#include <string>

#include "filters/SPXImageManualView.h"
#include "platform/ui/AnimationDelegate.h"

class SPXImageManualHelper;
class SPXStickerCanvas;
class SPXStickerManager;
namespace platform::ui {
class Layer;
class Slider;
}  // namespace platform::ui

class SPXStaticStickerDetailMenuViewDelegate {
public:
    virtual ~SPXStaticStickerDetailMenuViewDelegate() = default;
    virtual void updateDetailMenuForOpening() = 0;
    virtual void updateDetailMenuForClosing() = 0;
    virtual void updateDetailMenuForSaving() = 0;
};

class SPXStaticStickerDetailMenuView : public SPXImageManualView, public platform::ui::AnimationDelegate {
public:
    using LayerPtr = std::shared_ptr<platform::ui::Layer>;
    // Slider tags.
    static constexpr std::int64_t kBrightnessTag = 100;
    static constexpr std::int64_t kHueTag = 200;
    static constexpr std::int64_t kSaturationTag = 300;
    static constexpr std::int64_t kTransparencyTag = 400;
    static constexpr const char* kFlipAnimationKey = "adjustmentFlip";

    SPXStaticStickerDetailMenuView(const Rect& frame, const std::shared_ptr<SPXStickerCanvas>& canvas,
                                   const std::shared_ptr<SPXStickerManager>& manager);
    ~SPXStaticStickerDetailMenuView() override;
    std::string className() const override { return "SPXStaticStickerDetailMenuView"; }
    // initWithFrame:canvas:manager:
    static std::shared_ptr<SPXStaticStickerDetailMenuView> create(const Rect& frame,
                                                                  const std::shared_ptr<SPXStickerCanvas>& canvas,
                                                                  const std::shared_ptr<SPXStickerManager>& manager);
    // Builds the base panel, then wires the sliders and buttons.
    virtual void initPanel();

    void setDelegate(const std::shared_ptr<SPXStaticStickerDetailMenuViewDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXStickerCanvas> stickerCanvas() const { return canvas_.lock(); }
    std::shared_ptr<SPXStickerManager> stickerManager() const { return manager_.lock(); }
    const std::shared_ptr<SPXImageManualHelper>& stampManualHelper() const { return helper_; }

    virtual void openStampDetailAdjustment();
    void applyStampBHST();
    void changeStampBHST();
    virtual void endUpdateStampBHST(platform::ui::Slider* slider);
    virtual void tapStampImageFlipButton();
    virtual void tapStampManualResetButton();
    virtual void tapStampManualCloseButton();
    void closeStickerManualView(bool animated);
    virtual void closeStampDetailAdjustment();
    virtual void saveStampDetailAdjustment();
    virtual void updateStampDetailValue();
    bool isStampManualChanged() const;
    virtual void updateStampManualCloseButton();

    void animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation, bool finished) override;

protected:
    LayerPtr selectedLayer() const;
    // The statistics area of a layer's kind: "cmr_std" stamps, "cmr_tsd" text, empty otherwise.
    static std::string areaOfLayer(const LayerPtr& layer);
    // Shared steps of the still and live panels.
    void loadLayer(const LayerPtr& layer);
    void beginFlipAnimation(const LayerPtr& layer);
    void bakeFlip();
    bool isUnchanged() const;
    virtual void bringButtonsToFront(bool front);
    // The transform the canvas's pending stamp takes from a commit.
    virtual Transform3D pendingTransformForLayer(const LayerPtr& layer) const;
    virtual void notifySaving();
    // Whether a finished preview is applied only while the panel still exists (the camera's
    // panel); the editor's applies it to the layer as long as the canvas exists.
    virtual bool previewNeedsPanel() const { return false; }

    std::weak_ptr<SPXStickerCanvas> canvas_;
    std::weak_ptr<SPXStickerManager> manager_;
    std::shared_ptr<SPXImageManualHelper> helper_;
    std::weak_ptr<SPXStaticStickerDetailMenuViewDelegate> delegate_;
    // The transform the running flip started from.
    Transform3D flipFromTransform_;
};
