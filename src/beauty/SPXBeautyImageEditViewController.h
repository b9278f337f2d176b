// SPXBeautyImageEditViewController: the beauty screen over the editor's working image. Opening
// finds the face (unless this photo's status already knows it), shows a first automatic retouch
// (whitening by the photo's dominant luma, smoothing 40) and then ends the activity indicator and
// the touch block the router started. The skin panel's sliders re-render through the bridge; Done
// hands the retouched image (beauty and tone, without the editor's filter) to the delegate, Close
// hands back nil (asking first when something was changed).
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

#include "app/SPXBaseViewController.h"
#include "beauty/SPXBeautyCommonControlDelegate.h"
#include "beauty/SPXBeautyFaceCanvasDelegate.h"
#include "beauty/SPXBeautyFaceMenuFaceSlimSelectView.h"
#include "beauty/SPXBeautyFaceRecognitionFailView.h"
#include "beauty/SPXBeautyHistoryManager.h"
#include "beauty/SPXBeautyStaticController.h"
#include "beauty/SPXBeautyStatusManager.h"
#include "beauty/SPXBeautyToneMenuView.h"
#include "beauty/SPXBeautyTouchApplyDetailViewController.h"
#include "beauty/SPXBeautyTouchCorrectionController.h"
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
class SPXBeautyFaceCanvas;
class SPXBeautyMenu;
class SPXBeautyFaceSettingMenuView;
class SPXBeautyToneController;
class SPXBeautyTouchCanvas;
class SPXImageBeautyHelper;
class SPXOperationModel;
class SPXStaticFilterControllerContract;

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
                                         public SPXBeautyStatusManagerDelegate,
                                         public platform::ui::ScrollViewDelegate,
                                         public SPXBeautyHistoryManagerDelegate,
                                         public SPXBeautyToneMenuViewDelegate,
                                         public SPXBeautyTouchCorrectionControllerDelegate,
                                         public SPXBeautyTouchApplyDetailViewControllerDelegate,
                                         public SPXBeautyCommonControlDelegate,
                                         public SPXBeautyFaceCanvasDelegate,
                                         public SPXBeautyFaceRecognitionFailViewDelegate,
                                         public SPXBeautyFaceMenuFaceSlimSelectViewDelegate,
                                         public SPXBeautyStaticControllerDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using ObjectPtr = std::shared_ptr<platform::foundation::Object>;
    using Completion = std::function<void()>;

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

    // A new preview: shown through the editor's filter when one is set. The first one ends the
    // opening (indicator and touch block), a nil one too, keeping the previous image.
    void setBeautyFilteredImage_completion(const ImagePtr& image, Completion completion);

    // The skin panel: whitening and smoothing levels (0..100). While the finger rests on a slider
    // the preview follows after 0.5 s of rest; lifting the finger renders at once.
    void brightenSkinWithLevel_isSliderTouchEnded(int level, bool touchEnded);
    void smoothenSkinWithLevel_isSliderTouchEnded(int level, bool touchEnded);

    // Undo and redo over the visit's history; the opening's automatic levels are its second
    // entry, so undo can take them back to the untouched photo.
    void handleUndoButton();
    void handleRedoButton();
    const std::shared_ptr<SPXBeautyHistoryManager>& historyManager() const { return history_; }
    void beautyHistoryManager_enableUndoButton(SPXBeautyHistoryManager* manager, bool enabled) override;
    void beautyHistoryManager_enableRedoButton(SPXBeautyHistoryManager* manager, bool enabled) override;

    // The face panel: slimming s and balance b (0..100, centre 50) for the chosen areas (cheek
    // and chin by default); the eyes panel: enlarging and balance.
    void slimmingFaceWithSlimming_balance_isSliderTouchEnded(float slimming, float balance, bool touchEnded);
    void enlargeEyesWithEnlarging_balance_isSliderTouchEnded(float enlarging, float balance, bool touchEnded);
    // The face areas the slimming works on: head, cheekbone, cheek, chin (cheek and chin at
    // first). The face figure on the face panel opens the chooser above the panel; a confirmed
    // change writes the current levels into the chosen areas and 0 into the others, and renders
    // when the slimming is set. Touching a face slider while the chooser is open confirms it.
    void showFaceslimSelectMenuView_animated_isSlimmingAreaChanged(bool show, bool animated, bool changed);
    const std::array<bool, 4>& faceSlimSelection() const { return faceSlimSelect_; }
    const std::shared_ptr<SPXBeautyFaceMenuFaceSlimSelectView>& faceSlimSelectView() const { return faceSlimSelectView_; }
    const std::shared_ptr<platform::ui::Button>& faceslimSelectButton() const { return faceslimSelectBtn_; }
    void beautyFaceMenuFaceSlimSelectView_didChageFaceSlimSelection(SPXBeautyFaceMenuFaceSlimSelectView& view,
                                                                    const std::array<bool, 4>& selection) override;
    void beautyFaceMenuFaceSlimSelectView_didTapCloseBtn_isSlimmingAreaChanged(SPXBeautyFaceMenuFaceSlimSelectView& view,
                                                                              platform::ui::Button* button,
                                                                              bool changed) override;
    // Left level s + (50 - b) when b <= 50, else s; right level s + (b - 50) when b > 50, else s;
    // each rounded half away from zero.
    static int calculateLeftLevel(float strength, float balance);
    static int calculateRightLevel(float strength, float balance);
    // The tone panel: every change re-tones the retouched image at once (no rest delay); later
    // retouch renders keep the tone. Tone is not part of the undo history.
    void beautyToneMenuView_didValueChangedTone_saturation_contrast(SPXBeautyToneMenuView& view, float tone,
                                                                     float saturation, float contrast) override;
    const std::shared_ptr<SPXBeautyToneController>& toneController() const { return toneController_; }
    // The touch tools (tab 4). Choosing a tool arms the touch canvas and opens a touch history;
    // each finished touch renders on the last result; OK makes the touched photo the new base
    // (base image saved in Caches, levels back to zero, one history entry); Cancel goes back to
    // the photo and levels from before the tool.
    void chooseTouchTool(int mode);
    bool isBeautyTouchMode() const { return touchMode_; }
    const std::shared_ptr<SPXBeautyTouchCorrectionController>& touchController() const { return touchController_; }
    const std::shared_ptr<SPXBeautyTouchCanvas>& touchCanvas() const { return touchCanvas_; }
    // A touch tool's title insets under its icon: top 39, spread sideways for the languages whose
    // titles are too long for the 47-point button (skin care's two always are).
    static platform::graphics::EdgeInsets touchToolTitleInsets(int mode, const std::string& language);
    // The six touch tools, modes 0 to 5 (tags 100 to 105).
    const std::vector<std::shared_ptr<platform::ui::Button>>& touchToolButtons() const { return touchToolButtons_; }
    // The open tool's size and strength page (nil without a tool); its Done and Close are the
    // tool's OK and Cancel.
    const std::shared_ptr<SPXBeautyTouchApplyDetailViewController>& touchApplyDetailPage() const {
        return touchApplyDetailPage_;
    }
    void beautyTouchApplyDetailViewController_didValueChangedRange_strength(SPXBeautyTouchApplyDetailViewController& page,
                                                                           unsigned range, float strength) override;
    void beautyTouchApplyDetailViewController_didOk(SPXBeautyTouchApplyDetailViewController& page) override;
    void beautyTouchApplyDetailViewController_didCancel(SPXBeautyTouchApplyDetailViewController& page) override;
    void beautyTouchApplyDetailViewControllerWillShowAnimation(SPXBeautyTouchApplyDetailViewController& page) override;
    void beautyTouchApplyDetailViewControllerDidRemoveAnimation(SPXBeautyTouchApplyDetailViewController& page) override;
    const std::shared_ptr<platform::ui::Button>& touchOkButton() const { return touchOkButton_; }
    const std::shared_ptr<platform::ui::Button>& touchCancelButton() const { return touchCancelButton_; }
    void beautyTouchController_didTapMenuButton(SPXBeautyTouchCorrectionController& controller, int mode) override;
    void beautyTouchController_didTouchWithList_mode_firstTouchChecked(
        SPXBeautyTouchCorrectionController& controller, const std::shared_ptr<SPXOperationModel::TouchList>& list,
        int mode, bool firstTouchChecked) override;
    void beautyTouchControllerDidFinishTouch(SPXBeautyTouchCorrectionController& controller) override;
    void beautyTouchController_didTapOK(SPXBeautyTouchCorrectionController& controller) override;
    void beautyTouchController_didTapCancel_isChanged(SPXBeautyTouchCorrectionController& controller,
                                                      bool isChanged) override;
    // Show original: while held the photo view shows the working photo; on release the
    // retouched preview comes back. A press under 0.3 s counts as a quick tap.
    void handleShowOriginalButtonDown();
    void handleShowOriginalButtonUp();
    const std::shared_ptr<platform::ui::Button>& showOriginalButton() const { return showOriginalButton_; }
    int showOriginalButtonTapCount() const { return showOriginalTapCount_; }
    int showOriginalTooltipCount() const { return showOriginalTooltipCount_; }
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
    const std::shared_ptr<platform::ui::Button>& zoomInButton() const { return zoomInButton_; }
    const std::shared_ptr<platform::ui::Button>& zoomOutButton() const { return zoomOutButton_; }
    const std::shared_ptr<platform::ui::Label>& zoomScaleLabel() const { return zoomScaleLabel_; }
    // Opens a tab as a tap on it would: 0 skin, 1 face, 2 eyes, 3 touch correction, 4 skin care,
    // 5 tone (undo and redo hide there). Refused while a touch tool is open.
    void selectTab(int tab);
    int selectedTab() const { return selectedTab_; }
    const std::shared_ptr<platform::ui::Slider>& slimmingSlider() const { return slimmingSlider_; }
    const std::shared_ptr<platform::ui::Slider>& faceBalanceSlider() const { return faceBalanceSlider_; }
    const std::shared_ptr<platform::ui::Slider>& enlargeEyesSlider() const { return enlargeEyesSlider_; }
    const std::shared_ptr<platform::ui::Slider>& eyesBalanceSlider() const { return eyesBalanceSlider_; }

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

    // The model a change would render from; its levels as the panels set them.
    const std::shared_ptr<SPXOperationModel>& operationModel() const { return model_; }
    // The user changed a level since the opening's automatic retouch, or the tone.
    bool isBeautyEdited() const;
    bool isOpeningFinished() const { return openingFinished_; }
    int renderCount() const { return renderCount_; }

    // The whitening level for an image: 10, 20 or 30 by the luma of its dominant colour.
    static int getWhiteningValue(const ImagePtr& image);

    const std::shared_ptr<platform::ui::ImageView>& photoView() const { return photoView_; }
    const std::shared_ptr<platform::ui::Slider>& whiteningSlider() const { return whiteningSlider_; }
    const std::shared_ptr<platform::ui::Slider>& smoothingSlider() const { return smoothingSlider_; }
    const std::shared_ptr<platform::ui::Button>& doneButton() const { return doneButton_; }
    const std::shared_ptr<platform::ui::Button>& closeButton() const { return closeButton_; }
    const std::shared_ptr<platform::ui::Button>& undoButton() const { return undoButton_; }
    const std::shared_ptr<platform::ui::Button>& resetButton() const { return resetButton_; }
    // Asks whether to reset every change of this visit; on OK the untouched photo returns, and
    // redo can take the reset back until the next change.
    void handleBeautyInitializationButton();
    // Shows or hides the warning mark of a tab (a subview tagged the tab's tag + 200).
    void setWarningIcon_isShow(unsigned index, bool show);
    const std::vector<std::shared_ptr<platform::ui::Button>>& tabButtons() const { return tabButtons_; }
    const std::shared_ptr<SPXBeautyMenu>& mainMenu() const { return mainMenu_; }
    // Holding undo for 0.3 s offers the reset at once.
    void handleUndoButtonLongPress(platform::ui::GestureRecognizer& recognizer);
    const std::shared_ptr<platform::ui::Button>& redoButton() const { return redoButton_; }
    const std::shared_ptr<platform::ui::ScrollView>& canvasScrollView() const { return scrollView_; }

    // Face marks by hand: the face control button (skin, face and eyes tabs) or the no-face
    // view's face-set button opens the face setting menu over the tool menu, with the marks on
    // the face canvas; OK hands the marks to the engine and the status (the face then counts as
    // known), Cancel leaves both as they were. Setting the face renders nothing by itself.
    void handleFaceControlButton();
    void showFaceSettingMenu_animated(bool show, bool animated) override;
    void beautyFaceSettingMenuView_didTapCancelFaceSetting(SPXBeautyFaceSettingMenuView& menu) override;
    void beautyFaceSettingMenuView_didTapOkFaceSetting(SPXBeautyFaceSettingMenuView& menu) override;
    void beautyFaceCanvas_didChangeLayer(SPXBeautyFaceCanvas& canvas, SPXBeautyFaceCanvasTargetLayer* layer) override;
    void faceRecognitionFailView_didTappedFaceSetButton(SPXBeautyFaceRecognitionFailView& view,
                                                        platform::ui::Button& button) override;
    const std::shared_ptr<SPXBeautyFaceCanvas>& faceCanvas() const { return faceCanvas_; }
    // Nil until the face setting menu first opens.
    const std::shared_ptr<SPXBeautyFaceSettingMenuView>& faceSettingMenuView() const { return faceSettingMenu_; }
    const std::shared_ptr<platform::ui::Button>& faceControlButton() const { return faceControlButton_; }
    // The move area (touch tools only): selected, one finger moves the photo and the touch
    // canvas takes nothing; the help bubble says so.
    void handleMoveAreaButton();
    const std::shared_ptr<platform::ui::Button>& moveAreaButton() const { return moveAreaButton_; }
    bool isFaceSettingMenuShown() const { return faceSettingShown_; }

    void beautyStatusManager_facePositionDidSetup(SPXBeautyStatusManager* manager,
                                                  const _facePosition& position) override;

    // Any zoom (pinch, buttons, automatic) keeps the touch radius and ring, and the buttons, in step.
    void scrollViewDidZoom(platform::ui::ScrollView& scrollView) override;
    std::optional<std::shared_ptr<platform::ui::View>> viewForZoomingInScrollView(
        platform::ui::ScrollView& scrollView) override;

private:
    std::shared_ptr<SPXBeautyImageEditViewController> selfPtr();
    void setupStage();
    void setupSkinMenu();
    void updateSlidersFromModel();
    void levelsChanged(bool touchEnded);
    void startVisit();
    void endOpening();
    // Once per visit with the first preview: 1.1 about the face's centre, or about the canvas's
    // centre when no face is known.
    void startBeautyZoomAnimation();
    void zoomWithoutFace(bool afterReset);
    void suspendZoomLabel(double seconds);
    void zoomToPoint_withScale_animated(platform::graphics::Point centre, float scale, bool animated);
    void zoomForTouchTool(int mode, int event);
    void applyBeautyFilter(bool addHistory, bool touchCached = false);
    void resetAllChanges();
    void showFaceRecognitionFailViews();
    void showTouchApplyDetailView(int mode);
    void hideTouchApplyDetailView();
    void redoDone();
    void checkBeautyInitializedButtonEnabled();
    void initializeUndoCount();
    void setupTouchPanels(const std::shared_ptr<platform::ui::View>& touchPanel,
                          const std::shared_ptr<platform::ui::View>& skinCarePanel);
    void setupFloatingControls(float rowY);
    void showZoomScaleLabel(bool show);
    void leaveTouchMode();
    // The base image of an index: the working image for 0, else the one saved in Caches.
    ImagePtr sourceImageForIndex(unsigned index) const;
    // Gives the bridge the base image of an index; NO (logged, nothing changed) when it is missing.
    bool loadBaseImage(unsigned index);
    void applyModel(const std::shared_ptr<SPXOperationModel>& model);
    // Shows a retouch render, toned first when the tone panel is off neutral.
    void showRetouchedImage(const ImagePtr& image);
    void scheduleRestRender();
    void handBack(const ImagePtr& image);
    void leave(double delay, std::function<void()> afterReset);
    void endFaceSetting();
    void setupFaceFigure(const std::shared_ptr<platform::ui::View>& panel);
    void updateFaceFigure();
    void writeSlimmingLevels();
    void beautyFaceControllerDidChangeSlimmingFaceArea();
    void updateFaceControlButton();
    void leaveMoveArea();
    // The face control's icon: the face known (set) or not.
    void setFaceControlImage(bool faceSet);

    ImagePtr cropImage_;
    std::shared_ptr<SPXStaticFilterControllerContract> filterController_;
    std::shared_ptr<SPXImageBeautyHelper> helper_;
    std::weak_ptr<SPXBeautyStatusManager> status_;
    std::weak_ptr<SPXBeautyImageEditViewControllerDelegate> delegate_;
    std::weak_ptr<SPXBeautyImageEditViewControllerDataSource> dataSource_;
    std::shared_ptr<SPXOperationModel> model_;
    std::shared_ptr<SPXOperationModel> openingModel_;
    platform::graphics::Size canvasSize_{};
    std::shared_ptr<SPXBeautyEditContext> editContext_;
    std::shared_ptr<SPXBeautyStaticController> staticController_;

    std::shared_ptr<platform::ui::View> canvasView_;
    std::shared_ptr<platform::ui::ScrollView> scrollView_;
    std::shared_ptr<platform::ui::View> stageView_;
    std::shared_ptr<platform::ui::ImageView> photoView_;
    std::shared_ptr<platform::ui::View> menuView_;
    std::shared_ptr<platform::ui::Slider> whiteningSlider_;
    std::shared_ptr<platform::ui::Slider> smoothingSlider_;
    std::shared_ptr<platform::ui::Slider> slimmingSlider_;
    std::shared_ptr<platform::ui::Slider> faceBalanceSlider_;
    std::shared_ptr<platform::ui::Slider> enlargeEyesSlider_;
    std::shared_ptr<platform::ui::Slider> eyesBalanceSlider_;
    std::vector<std::shared_ptr<platform::ui::View>> panels_;
    std::shared_ptr<SPXBeautyMenu> mainMenu_;
    std::vector<std::shared_ptr<platform::ui::Button>> tabButtons_;
    int selectedTab_ = 0;
    std::shared_ptr<platform::ui::Button> doneButton_;
    std::shared_ptr<platform::ui::Button> closeButton_;
    std::shared_ptr<platform::ui::Button> undoButton_;
    std::shared_ptr<platform::ui::Button> resetButton_;
    std::shared_ptr<SPXBeautyTouchApplyDetailViewController> touchApplyDetailPage_;
    std::shared_ptr<platform::ui::Button> redoButton_;
    std::shared_ptr<SPXBeautyHistoryManager> history_;
    std::shared_ptr<SPXBeautyToneController> toneController_;
    std::shared_ptr<SPXBeautyTouchCorrectionController> touchController_;
    std::shared_ptr<SPXBeautyTouchCanvas> touchCanvas_;
    std::vector<std::shared_ptr<platform::ui::Button>> touchToolButtons_;
    std::shared_ptr<platform::ui::Button> touchOkButton_;
    std::shared_ptr<platform::ui::Button> touchCancelButton_;
    std::shared_ptr<SPXOperationModel> prevOperationModel_;
    std::shared_ptr<platform::ui::Button> showOriginalButton_;
    std::shared_ptr<platform::ui::Button> faceControlButton_;
    std::shared_ptr<platform::ui::Button> moveAreaButton_;
    std::array<bool, 4> faceSlimSelect_{false, false, true, true};
    std::shared_ptr<SPXBeautyFaceMenuFaceSlimSelectView> faceSlimSelectView_;
    std::shared_ptr<platform::ui::Button> faceslimSelectBtn_;
    std::array<std::shared_ptr<platform::ui::ImageView>, 4> faceFigure_;
    std::shared_ptr<SPXBeautyFaceCanvas> faceCanvas_;
    std::shared_ptr<SPXBeautyFaceSettingMenuView> faceSettingMenu_;
    bool faceSettingShown_ = false;
    ImagePtr tempDisplayEditImage_;
    double showOriginalStartTime_ = 0;
    int showOriginalTapCount_ = 0;
    int showOriginalTooltipCount_ = 0;
    // Undos since the last change or redo; five or more offer the reset of all changes.
    int continuousUndoCount_ = 0;
    // A confirmed reset not yet made final by a change, and its value while a touch tool is open.
    bool wasBeautyInitialized_ = false;
    bool wasBeautyInitializedBackup_ = false;
    std::shared_ptr<platform::ui::View> zoomWrapper_;
    std::shared_ptr<platform::ui::Button> zoomInButton_;
    std::shared_ptr<platform::ui::Button> zoomOutButton_;
    std::shared_ptr<platform::ui::Label> zoomScaleLabel_;
    std::uint64_t zoomLabelGeneration_ = 0;
    std::uint64_t autoZoomGeneration_ = 0;
    std::uint64_t continuousZoomGeneration_ = 0;
    bool showZoomLabelOnZoom_ = true;
    // The repeating step of a held zoom button while it is held.
    std::shared_ptr<std::function<void()>> continuousZoomStep_;
    bool touchMode_ = false;
    int touchRequestCount_ = 0;
    int touchAppliedCount_ = 0;
    // The base image the levels apply to: 0 the working image, n the n-th touch commit.
    unsigned baseIndex_ = 0;

    bool openingFinished_ = false;
    bool handingBack_ = false;
    int renderCount_ = 0;
    // Bumped by every slider change; a rest timer renders only when nothing newer came.
    std::uint64_t restGeneration_ = 0;
};
