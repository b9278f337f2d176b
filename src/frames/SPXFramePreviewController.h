// SPXFramePreviewController: the panel that slides down over the frame list and shows a tapped
// frame composed over the edited photo, or over a box of the frame's two colours shaped by the
// camera's image mode. It composes one overlay at a time on its own queue from cached parts, or
// fetches them with the "Loading..." HUD; Apply, close (button or upward swipe) and a failed fetch
// go to its delegate, which decides. Main thread only, but for the composition.
// Tests: tests/frames/SPXFrameListTest.cpp
#pragma once

#include <cstdint>
#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/ui/ViewController.h"

class SPXCamFrameV4;
class SPXFramePreviewController;
class SPXImageFrameHelper;
namespace platform::dispatch {
class OperationQueue;
}
namespace platform::ui {
class Button;
class GradientLayer;
class ImageView;
class View;
}  // namespace platform::ui

class SPXFramePreviewControllerDelegate {
public:
    virtual ~SPXFramePreviewControllerDelegate() = default;
    virtual void framePreviewControllerDelegateDidHideFramePreview(SPXFramePreviewController& panel) = 0;
    virtual void framePreviewControllerDelegateDidHappenNetworkError(SPXFramePreviewController& panel) = 0;
    virtual void framePreviewControllerDelegateDidAnimateFramePreview(SPXFramePreviewController& panel) = 0;
    virtual void framePreviewControllerDelegate_didApplyFrame(SPXFramePreviewController& panel,
                                                              const std::shared_ptr<SPXCamFrameV4>& frame) = 0;
};

class SPXFramePreviewController : public platform::ui::ViewController {
public:
    static constexpr float kContentHeight = 180;
    static constexpr float kPanelHeight = 184;

    SPXFramePreviewController();
    ~SPXFramePreviewController() override;
    std::string className() const override { return "SPXFramePreviewController"; }

    // The overlay box in the camera: 180 high, 180, 135 or 240 wide for image modes 0, 1 and 2,
    // the screen's proportion for any other.
    static platform::graphics::Size overlaySizeForFrameRatio(std::int32_t ratio, platform::graphics::Size screen);
    // Over a photo: 180 x 180 for a square one, else 180 high at the photo's proportion, its sides
    // swapped when it is shown a quarter turn round.
    static platform::graphics::Size overlaySizeForPhoto(platform::graphics::Size photo, bool quarterTurned);
    // Whether a view's transform turns it a quarter (or three quarters) round.
    static bool isQuarterTurn(const platform::graphics::AffineTransform& transform);

    void setDelegate(std::weak_ptr<SPXFramePreviewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<SPXCamFrameV4>& selectedFrame() const { return selectedFrame_; }
    const std::shared_ptr<platform::ui::ImageView>& frameImageView() const { return frameImageView_; }
    const std::shared_ptr<platform::ui::ImageView>& editImageView() const { return editImageView_; }
    const std::shared_ptr<platform::ui::Button>& applyButton() const { return applyButton_; }
    const std::shared_ptr<platform::ui::ImageView>& shadowStripView() const { return shadowStripView_; }
    // The sliding panel (content and shadow strip) and the box behind the overlay.
    const std::shared_ptr<platform::ui::View>& framePreview() const { return framePreview_; }
    const std::shared_ptr<platform::ui::View>& frameShadowView() const { return frameShadowView_; }
    const std::shared_ptr<platform::dispatch::OperationQueue>& operationQueue() const { return operationQueue_; }
    std::int32_t framePositionTab = 0, framePositionSection = 0, framePositionColumn = 0;

    void viewDidLoad() override;
    // Shows the frame over the stage photo view (editor) or the mode's colour box (camera, nil).
    void setPreviewImageOfFrame_withFrameRatio_stagePhotoView(const std::shared_ptr<SPXCamFrameV4>& frame,
                                                              std::int32_t ratio,
                                                              const std::shared_ptr<platform::ui::ImageView>& stagePhotoView);
    void handleCloseButton();
    void handleApplyButton();
    // Only an upward swipe closes the panel.
    void handleSwipeGesture(unsigned direction);

private:
    std::weak_ptr<SPXFramePreviewControllerDelegate> delegate_;
    std::shared_ptr<SPXImageFrameHelper> imageFrameHelper_;
    std::shared_ptr<platform::dispatch::OperationQueue> operationQueue_;
    std::shared_ptr<SPXCamFrameV4> selectedFrame_;
    std::shared_ptr<platform::ui::View> framePreview_;
    std::shared_ptr<platform::ui::View> frameShadowView_;
    std::shared_ptr<platform::ui::ImageView> shadowStripView_;
    std::shared_ptr<platform::ui::GradientLayer> gradientBackgroundLayer_;
    std::shared_ptr<platform::ui::ImageView> editImageView_;
    std::shared_ptr<platform::ui::ImageView> frameImageView_;
    std::shared_ptr<platform::ui::Button> applyButton_;
};
