// SPXLiveStampDetailMenuView: the camera's colour panel for the stamp selected on the live
// canvas, shown in a pop-up container of its own. It previews, flips and resets as the editor's
// panel does; Done commits and Close gives everything up, restoring the layer's picture, turn and
// colour attributes exactly as they were when the panel opened. Its buttons are a row of four
// images (close, reset, flip, done) in the container's button strip.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "camera/SPXCameraToastMenuAppliable.h"
#include "decorations/SPXStaticStickerDetailMenuView.h"

class SPXLiveStampDetailMenuView;

class SPXLiveStampDetailMenuViewDelegate {
public:
    virtual ~SPXLiveStampDetailMenuViewDelegate() = default;
    virtual void stampDetailMenuViewWillAppear(SPXLiveStampDetailMenuView* panel) = 0;
    virtual void stampDetailMenuViewDidDisAppear(SPXLiveStampDetailMenuView* panel) = 0;
    virtual void stampDetailMenuViewDidFinishStampDetail(SPXLiveStampDetailMenuView* panel) = 0;
    virtual void stampDetailMenuViewDidTapCloseButton(SPXLiveStampDetailMenuView* panel) = 0;
};

class SPXLiveStampDetailMenuView : public SPXStaticStickerDetailMenuView, public SPXCameraToastMenuAppliable {
public:
    SPXLiveStampDetailMenuView(const Rect& frame, const std::shared_ptr<SPXStickerCanvas>& canvas,
                               const std::shared_ptr<SPXStickerManager>& manager);
    std::string className() const override { return "SPXLiveStampDetailMenuView"; }
    // initWithFrame:canvas:manager:
    static std::shared_ptr<SPXLiveStampDetailMenuView> create(const Rect& frame,
                                                              const std::shared_ptr<SPXStickerCanvas>& canvas,
                                                              const std::shared_ptr<SPXStickerManager>& manager);
    void initPanel() override;

    void setLiveDelegate(const std::shared_ptr<SPXLiveStampDetailMenuViewDelegate>& delegate) { liveDelegate_ = delegate; }
    const ButtonPtr& manualDoneButton() const { return doneButton_; }

    void handleOpenStampDetailAdjustment();
    void updateChangeValues();
    bool isStampManualChangedAfterPopup() const;
    void updateStampDetailDoneButton();
    void updateStampDetailResetButton();
    void tapStampManualDoneButton();

    // ---- Differences from the editor's panel ----
    void openStampDetailAdjustment() override { handleOpenStampDetailAdjustment(); }
    void endUpdateStampBHST(platform::ui::Slider* slider) override;
    void tapStampImageFlipButton() override;
    void tapStampManualCloseButton() override;
    void closeStampDetailAdjustment() override;
    void updateStampDetailValue() override;
    void updateStampManualCloseButton() override { updateStampDetailDoneButton(); }
    bool previewNeedsPanel() const override { return true; }
    void animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation, bool finished) override;

    // ---- Pop-up container ----
    std::shared_ptr<platform::ui::View> menuView() override;
    std::uint32_t toastMenuName() const override { return toastMenuName_; }
    void setToastMenuName(std::uint32_t name) override { toastMenuName_ = name; }
    void menuWillAppear() override;
    void menuDidDisAppear() override;
    std::shared_ptr<platform::ui::View> buttonAreaView() override { return bottomButtonAreaView(); }
    // The row has no texts.
    void updateButtonText() override {}
    // The row of close, reset, flip and done under the sliders, made on first use.
    const std::shared_ptr<platform::ui::View>& bottomButtonAreaView();
    ButtonPtr createButtonToParentView_imageName(const std::shared_ptr<platform::ui::View>& parent,
                                                 const std::string& imageName);

protected:
    // The sliders fill the panel from its top: its buttons lie in the container's strip.
    Rect sliderViewFrame() const override;
    void setupResetButton() override;
    void setupFlipButton() override;
    void setupCloseButton() override;
    void bringButtonsToFront(bool) override {}
    Transform3D pendingTransformForLayer(const LayerPtr& layer) const override;
    void notifySaving() override {}
    static void applySelectedLook(const ButtonPtr& button, const std::string& imageName);

private:
    std::weak_ptr<SPXLiveStampDetailMenuViewDelegate> liveDelegate_;
    ButtonPtr doneButton_;
    std::shared_ptr<platform::ui::View> bottomButtonAreaView_;
    std::uint32_t toastMenuName_ = 0;
};
