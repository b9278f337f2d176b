// SPXBeautyImageEditViewController: the beauty screen over the editor's working image. It builds
// the stage (zoom canvas, photo, touch and face canvases), the tool hub with its bottom menu and
// the beauty controller, which owns the panels, the history and the floating controls and starts
// the visit (face detection, the first automatic retouch). The screen shows each preview, ends the
// activity indicator and the touch block the router started at the first one, zooms (buttons,
// automatic zooms to the face and eyes), sets the stage up for the touch tools with their size
// and strength page, and hands back: Done the retouched image (beauty and tone, without the
// editor's filter), Close nil (asking first when something was changed).
// Previews are shown through the editor's filter when one is set. The bridge and the status
// belong to the editor and outlive the screen.
// Tests: tests/beauty/SPXBeautyImageEditViewControllerTest.cpp
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/SPXBaseViewController.h"
#include "beauty/SPXBeautyController.h"
#include "beauty/SPXBeautyImageEditViewDelegate.h"
#include "beauty/SPXBeautyStaticController.h"
#include "beauty/SPXBeautyStatusManager.h"
#include "beauty/SPXBeautyTouchApplyDetailViewController.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ScrollViewDelegate.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
class ScrollView;
class Slider;
class View;
}  // namespace platform::ui

class SPXBeautyEditContext;
class SPXCanvasScrollView;
class SPXBeautyFaceCanvas;
class SPXBeautyMenu;
class SPXBeautyFaceSettingMenuView;
class SPXBeautyToneController;
class SPXBeautyTouchCanvas;
class SPXImageBeautyHelper;
class SPXOperationModel;
class SPXStaticFilterController;

class SPXBeautyImageEditViewControllerDelegate {
public:
    virtual ~SPXBeautyImageEditViewControllerDelegate() = default;
    // image is nil when the user closed the screen (or it could not open).
    virtual void beautyImageEditViewController_didFinishBeautifyingImage(
        platform::ui::ViewController* beauty, const std::shared_ptr<platform::graphics::Image>& image) = 0;
};

class SPXBeautyImageEditViewControllerDataSource {
public:
    virtual ~SPXBeautyImageEditViewControllerDataSource() = default;
    virtual std::shared_ptr<platform::graphics::Image> croppedSaveSourceImageForBeautyController(
        platform::ui::ViewController* beauty) = 0;
    virtual std::shared_ptr<platform::graphics::Image> cropSourceImageForBeautyController(
        platform::ui::ViewController* beauty) = 0;
};

#include "platform/ui/GestureRecognizer.h"

class SPXBeautyImageEditViewController : public SPXBaseViewController,
                                         public SPXBeautyImageEditViewDelegate,
                                         public SPXBeautyStatusManagerDelegate,
                                         public platform::ui::ScrollViewDelegate,
                                         public SPXBeautyTouchApplyDetailViewControllerDelegate,
                                         public SPXBeautyStaticControllerDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using ObjectPtr = std::shared_ptr<platform::foundation::Object>;
    using Completion = std::function<void()>;
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;
    using SliderPtr = std::shared_ptr<platform::ui::Slider>;

    // initWithCropImage:filterController:
    SPXBeautyImageEditViewController(ImagePtr cropImage, ObjectPtr filterController);
    ~SPXBeautyImageEditViewController() override;
    std::string className() const override { return "SPXBeautyImageEditViewController"; }

    void setDelegate(const std::weak_ptr<SPXBeautyImageEditViewControllerDelegate>& delegate) { delegate_ = delegate; }
    void setDataSource(const std::weak_ptr<SPXBeautyImageEditViewControllerDataSource>& dataSource) {
        dataSource_ = dataSource;
    }
    // Must be set before the view loads; an Object that is not an SPXImageBeautyHelper is ignored.
    void setBeautyHelper(const ObjectPtr& helper);
    const std::shared_ptr<SPXImageBeautyHelper>& beautyHelper() const { return helper_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // ---- What the beauty controller and the panels ask of the screen ----
    // Presents an edit mode (0 opening ... 8 tone): the canvas's gestures, fingers to scroll and
    // minimum zoom, the zoom (1.1 for skin and tone, the face for face, face setting, eyes and
    // skin care, the touch page's room for 6), which marker canvas is armed in front of the photo
    // (the face canvas in 3, the touch canvas in 6), and the show-original and move area buttons.
    void setEditMode(SPXBeautyEditMode mode) override;
    SPXBeautyEditMode editMode() const { return editMode_; }
    void bringEditMenuViewToFront() override;
    // A new preview: shown through the editor's filter when one is set. The first one ends the
    // opening (indicator and touch block), a nil one too, keeping the previous image.
    void setBeautyFilteredImage_completion(const ImagePtr& image, Completion completion) override;
    // A touch tool opened: the touch canvas is armed, the tool's page covers the bottom menu, the
    // stage zooms as the tool needs and the tabs, Done and Close wait. Cancel and OK undo that.
    void beautyTouchControllerDidChangeTouchMode(int touchMode) override;
    void beautyTouchControllerDidCancelTouchMode(int touchMode) override;
    void beautyTouchControllerDidFinishTouchMode(int touchMode) override;
    // The touch correction tab zooms to the face once the opening has ended.
    void beautyController_didSelectBeautyControllerMode(SPXBeautyController& controller, int mode) override;

    // The tool core: panels, history, model and floating controls (nil before the view loads).
    const std::shared_ptr<SPXBeautyController>& beautyController() const { return beautyController_; }
    const std::shared_ptr<SPXBeautyHistoryManager>& historyManager() const { return beautyController_->historyManager(); }
    const std::shared_ptr<SPXBeautyToneController>& toneController() const { return beautyController_->toneController(); }
    // The model a change would render from; its levels as the panels set them.
    const std::shared_ptr<SPXOperationModel>& operationModel() const { return beautyController_->operationModel(); }
    // The user changed a level since the opening's automatic retouch, or the tone.
    bool isBeautyEdited() const { return beautyController_->isChangedSinceOpening(); }
    int renderCount() const { return beautyController_ ? beautyController_->renderCount() : 0; }
    bool isOpeningFinished() const { return openingFinished_; }
    static int getWhiteningValue(const ImagePtr& image) { return SPXBeautyController::getWhiteningValue(image); }
    static int calculateLeftLevel(float strength, float balance) {
        return SPXBeautyFaceMenuView::calculateLeftLevel(strength, balance);
    }
    static int calculateRightLevel(float strength, float balance) {
        return SPXBeautyFaceMenuView::calculateRightLevel(strength, balance);
    }

    // The panels' sliders.
    const SliderPtr& whiteningSlider() const;
    const SliderPtr& smoothingSlider() const;
    const SliderPtr& slimmingSlider() const;
    const SliderPtr& faceBalanceSlider() const;
    const SliderPtr& enlargeEyesSlider() const;
    const SliderPtr& eyesBalanceSlider() const;
    // The face areas the slimming works on (head, cheekbone, cheek, chin) and their chooser.
    const std::array<bool, 4>& faceSlimSelection() const;
    const std::shared_ptr<SPXBeautyFaceMenuFaceSlimSelectView>& faceSlimSelectView() const;
    const ButtonPtr& faceslimSelectButton() const;

    // The floating controls over the photo.
    const ButtonPtr& undoButton() const { return beautyController_->undoButton(); }
    // The undo and redo group over the photo (hidden as one).
    const std::shared_ptr<platform::ui::ImageView>& undoRedoWrapperView() const {
        return beautyController_->undoRedoWrapperView();
    }
    const ButtonPtr& redoButton() const { return beautyController_->redoButton(); }
    const ButtonPtr& resetButton() const { return beautyController_->beautyInitializationButton(); }
    const ButtonPtr& showOriginalButton() const { return beautyController_->showOriginalButton(); }
    const ButtonPtr& faceControlButton() const { return beautyController_->faceControlButton(); }
    const ButtonPtr& moveAreaButton() const { return beautyController_->moveAreaButton(); }
    int showOriginalButtonTapCount() const { return beautyController_->showOriginalButtonTapCount(); }
    int showOriginalTooltipCount() const { return beautyController_->showOriginalTooltipCount(); }
    void handleBeautyInitializationButton() { beautyController_->handleBeautyInitializationButton(); }
    const std::shared_ptr<SPXBeautyFaceSettingMenuView>& faceSettingMenuView() const {
        return beautyController_->faceSettingMenuView();
    }
    bool isFaceSettingMenuShown() const { return beautyController_->isFaceSettingMenuShown(); }

    // The touch tools (tabs 3 and 4). Choosing a tool arms the touch canvas; OK makes the touched
    // photo the new base, Cancel goes back to the photo and levels from before the tool.
    void chooseTouchTool(int mode);
    bool isBeautyTouchMode() const { return beautyController_ && beautyController_->isBeautyTouchMode(); }
    const std::shared_ptr<SPXBeautyTouchCorrectionController>& touchController() const {
        return beautyController_->touchCorrectionController();
    }
    const std::shared_ptr<SPXBeautyTouchCanvas>& touchCanvas() const { return touchCanvas_; }
    // The six touch tools, modes 0 to 5 (tags 100 to 105).
    const std::vector<ButtonPtr>& touchToolButtons() const { return touchToolButtons_; }
    // The open tool's size and strength page (nil without a tool); its Done and Close are the
    // tool's OK and Cancel.
    const std::shared_ptr<SPXBeautyTouchApplyDetailViewController>& touchApplyDetailPage() const {
        return touchController()->applyDetailViewController();
    }
    void beautyTouchApplyDetailViewController_didValueChangedRange_strength(SPXBeautyTouchApplyDetailViewController& page,
                                                                           unsigned range, float strength) override;
    void beautyTouchApplyDetailViewController_didOk(SPXBeautyTouchApplyDetailViewController& page) override;
    void beautyTouchApplyDetailViewController_didCancel(SPXBeautyTouchApplyDetailViewController& page) override;
    void beautyTouchApplyDetailViewControllerWillShowAnimation(SPXBeautyTouchApplyDetailViewController& page) override;
    void beautyTouchApplyDetailViewControllerDidRemoveAnimation(SPXBeautyTouchApplyDetailViewController& page) override;
    const ButtonPtr& touchOkButton() const { return touchOkButton_; }
    const ButtonPtr& touchCancelButton() const { return touchCancelButton_; }

    // The zoom buttons step to the next half (out: 2.3 to 2.0, 2.0 to 1.5; in: 1.2 to 1.5),
    // from the scale taken to the nearest tenth; a target beyond the range is ignored.
    static float zoomStepTarget(float zoomScale, bool zoomIn);
    static std::string zoomScaleText(float zoomScale);
    void handleZoomInOut(bool zoomIn);
    // The automatic zooms: to the face or the eyes at the status's scales (1.1 without a face),
    // and back to 1.0. Choosing, cancelling and finishing a touch tool zoom as the tool needs.
    void zoomToFaceAnimated(bool animated);
    void zoomToEyes();
    void resetZoomScaleAnimated(bool animated);
    void resetZoomScaleAnimated_completion(bool animated, std::function<void()> completion);
    // Holding a zoom button (0.2 s) steps the zoom by 0.1 twenty times a second until released.
    void handleContinuousZoomInOut(bool zoomIn, platform::ui::GestureRecognizerState state);
    void updateZoomInOutButton();
    // The zoom pair's backing, tag 99: shown only while the move area is on.
    static constexpr int kZoomWrapperTag = 99;
    const std::shared_ptr<platform::ui::View>& zoomWrapperView() const { return zoomWrapper_; }
    const ButtonPtr& zoomInButton() const { return zoomInButton_; }
    const ButtonPtr& zoomOutButton() const { return zoomOutButton_; }
    const std::shared_ptr<platform::ui::Label>& zoomScaleLabel() const { return zoomScaleLabel_; }

    // Opens a tab as a tap on it would: 0 skin, 1 face, 2 eyes, 3 touch correction, 4 skin care,
    // 5 tone (undo and redo hide there). Refused while a touch tool is open.
    void selectTab(int tab);
    int selectedTab() const { return staticController_ ? staticController_->currentBeautyControllerMode() : -1; }

    void beautyStaticControllerDidTapDoneButton();
    void beautyStaticControllerDidTapCloseButton();
    // The tool hub under the photo and the record the screen shares with it.
    const std::shared_ptr<SPXBeautyStaticController>& staticController() const { return staticController_; }
    const std::shared_ptr<SPXBeautyEditContext>& editContext() const { return editContext_; }
    void beautyStaticControllerDidTapDoneButton(SPXBeautyStaticController& hub) override;
    void beautyStaticControllerDidTapCloseButton(SPXBeautyStaticController& hub) override;
    bool beautyStaticController_canChangeMode(SPXBeautyStaticController& hub, int mode) override;
    void beautyStaticController_handleEditMenuPreprocessing(SPXBeautyStaticController& hub, int mode) override;
    void beautyStaticController_handleEditMenuChanged(SPXBeautyStaticController& hub, int mode) override;
    bool beautyStaticControllerIsBeautyEdited(SPXBeautyStaticController& hub) override;

    const std::shared_ptr<platform::ui::ImageView>& photoView() const { return photoView_; }
    const ButtonPtr& doneButton() const { return doneButton_; }
    const ButtonPtr& closeButton() const { return closeButton_; }
    // Shows or hides the warning mark of a tab (a subview tagged the tab's tag + 200).
    void setWarningIcon_isShow(unsigned index, bool show);
    const std::vector<ButtonPtr>& tabButtons() const { return tabButtons_; }
    const std::shared_ptr<SPXBeautyMenu>& mainMenu() const { return mainMenu_; }
    const std::shared_ptr<SPXCanvasScrollView>& canvasScrollView() const { return scrollView_; }
    const std::shared_ptr<SPXBeautyFaceCanvas>& faceCanvas() const { return faceCanvas_; }

    void beautyStatusManager_facePositionDidSetup(SPXBeautyStatusManager* manager,
                                                  const _facePosition& position) override;

    // Any zoom (pinch, buttons, automatic) keeps the touch radius and ring, and the buttons, in step.
    // While a touch tool's page lowers the minimum zoom to 0.9 (photos at least as wide as the
    // canvas, making room for the page), a pinch passing near 1.0 snaps to 1.0: growing between
    // 0.95 and 1.0, shrinking between 1.0 and 1.2.
    void scrollViewDidZoom(platform::ui::ScrollView& scrollView) override;
    // With that 0.9 minimum and a zoom between 0.95 and 1.2, the stage's views are shown at their
    // own size, centred in the visible area (the photo does not creep at near-unit zooms); outside
    // that band they are put back. The touch canvas goes with the photo so touches stay on it.
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidEndZooming_withView_atScale(platform::ui::ScrollView& scrollView, platform::ui::View* view,
                                                  platform::graphics::CGFloat scale) override;
    // With the move area on at the 0.9 minimum, the narrower photo settles centred.
    void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;
    bool isStageCompensatedForTesting() const { return stageCompensated_; }
    std::optional<std::shared_ptr<platform::ui::View>> viewForZoomingInScrollView(
        platform::ui::ScrollView& scrollView) override;

private:
    std::shared_ptr<SPXBeautyImageEditViewController> selfPtr();
    // The pending target preview after a tool opened (a newer one replaces it).
    std::uint64_t previewGeneration_ = 0;
    void setupStage();
    void processEditMode(SPXBeautyEditMode mode);
    // After an automatic zoom request: the label hides and waits while the zoom runs.
    void hideZoomLabelAfterAutomaticZoom();
    void setupSkinMenu();
    void startVisit();
    void endOpening();
    // Once per visit with the first preview: 1.1 about the face's centre, or about the canvas's
    // centre when no face is known.
    void startBeautyZoomAnimation();
    void zoomWithoutFace(bool afterReset);
    void suspendZoomLabel(double seconds);
    void zoomToPoint_withScale_animated(platform::graphics::Point centre, float scale, bool animated);
    void zoomForTouchTool(int mode, int event);
    void showTouchApplyDetailView(int mode);
    // The page is in place: the tool's first-use help or its bubble, then the ring's preview.
    void touchApplyDetailPageDidSlideIn(int mode);
    void setupZoomControls();
    void showZoomScaleLabel(bool show);
    void fadeZoomScaleLabel(bool show, std::uint64_t generation);
    bool hasReducedMinimumZoom() const;
    // Every stage view back to its own scale 1; centred on the visible area when asked.
    void adjustTransform(bool center);
    void adjustCenterPosition();
    // The touch tool page's room: the 0.9 minimum for photos at least as wide as the canvas.
    void setZoomForTouchToolPage();
    // The stage after a touch tool closed (Cancel or OK): zoom, canvas, page, tabs, Done, Close.
    void leaveTouchStage(int touchMode, int zoomEvent);
    void handBack(const ImagePtr& image);
    void leave(double delay, std::function<void()> afterReset);

    ImagePtr cropImage_;
    std::shared_ptr<SPXStaticFilterController> filterController_;
    std::shared_ptr<SPXImageBeautyHelper> helper_;
    std::weak_ptr<SPXBeautyStatusManager> status_;
    std::weak_ptr<SPXBeautyImageEditViewControllerDelegate> delegate_;
    std::weak_ptr<SPXBeautyImageEditViewControllerDataSource> dataSource_;
    platform::graphics::Size canvasSize_{};
    std::shared_ptr<SPXBeautyEditContext> editContext_;
    std::shared_ptr<SPXBeautyStaticController> staticController_;
    std::shared_ptr<SPXBeautyController> beautyController_;
    SPXBeautyEditMode editMode_ = 0;

    std::shared_ptr<platform::ui::View> canvasView_;
    std::shared_ptr<SPXCanvasScrollView> scrollView_;
    std::shared_ptr<platform::ui::View> stageView_;
    std::shared_ptr<platform::ui::ImageView> photoView_;
    std::shared_ptr<platform::ui::View> menuView_;
    std::vector<std::shared_ptr<platform::ui::View>> panels_;
    std::shared_ptr<SPXBeautyMenu> mainMenu_;
    std::vector<ButtonPtr> tabButtons_;
    ButtonPtr doneButton_;
    ButtonPtr closeButton_;
    std::shared_ptr<SPXBeautyTouchCanvas> touchCanvas_;
    std::shared_ptr<SPXBeautyFaceCanvas> faceCanvas_;
    std::vector<ButtonPtr> touchToolButtons_;
    ButtonPtr touchOkButton_;
    ButtonPtr touchCancelButton_;
    std::shared_ptr<platform::ui::View> zoomWrapper_;
    ButtonPtr zoomInButton_;
    ButtonPtr zoomOutButton_;
    std::shared_ptr<platform::ui::Label> zoomScaleLabel_;
    std::uint64_t zoomLabelGeneration_ = 0;
    std::uint64_t autoZoomGeneration_ = 0;
    std::uint64_t continuousZoomGeneration_ = 0;
    bool showZoomLabelOnZoom_ = true;
    // The last zoom seen while the minimum is 0.9, and whether the stage is compensated.
    float prevZoomScale_ = 1;
    bool stageCompensated_ = false;
    // The repeating step of a held zoom button while it is held.
    std::shared_ptr<std::function<void()>> continuousZoomStep_;

    bool openingFinished_ = false;
    bool handingBack_ = false;
};
