// SPXBeautyController: the tool core of the beauty screen, one per visit, owned by the screen
// beside the tool hub. It owns the six panels' controllers (skin, face, eyes, tone, and the touch
// tools' controller for touch correction and skin care), the visit's history and the operation
// model being applied, and the floating controls over the photo: undo and redo, reset of all
// changes (offered after five undos in a row), show original (held to compare), face control
// (places the face marks by hand) and move area (touch tools only).
//
// Every level, touch and tone change from the panels ends here: the levels go into the model and
// the bridge renders it (a level becomes a history entry only when the finger lifted); the
// render is toned when the tone panel is off neutral and handed to the screen. The levels always
// apply to one base image: 0 the visit's working photo, n the photo as it stood at the n-th touch
// tool OK (saved in Caches). Undo, redo and reset restore models and base images; a reset stays
// undoable by redo until the next change.
//
// The screen, the canvases and the zoom canvas are reached through the edit context, so a
// completion after the screen has gone does no interface work. Main thread, except the bridge's
// part of setCropImage.
// Tests: tests/beauty/SPXBeautyControllerTest.cpp, tests/beauty/SPXBeautyImageEditViewControllerTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "beauty/SPXBeautyCommonControlDelegate.h"
#include "beauty/SPXBeautyEyesMenuView.h"
#include "beauty/SPXBeautyFaceCanvasDelegate.h"
#include "beauty/SPXBeautyFaceController.h"
#include "beauty/SPXBeautyFaceMenuView.h"
#include "beauty/SPXBeautyHistoryManager.h"
#include "beauty/SPXBeautySkinMenuView.h"
#include "beauty/SPXBeautyToneMenuView.h"
#include "beauty/SPXBeautyTouchCorrectionController.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Image.h"

namespace platform::ui {
class Button;
class GestureRecognizer;
class ImageView;
class ScrollView;
class View;
}  // namespace platform::ui

class SPXBeautyEditContext;
class SPXBeautyEyesController;
class SPXBeautyFaceSettingMenuView;
class SPXBeautyImageEditViewDelegate;
class SPXBeautySkinController;
class SPXBeautySkinCareController;
class SPXBeautyControllerDelegate;
class SPXBeautyStaticControlDelegate;
class SPXCanvasScrollView;
class SPXBeautyStatusManager;
class SPXBeautyToneController;
class SPXImageBeautyHelper;
class SPXImageEditChangeManager;
class SPXOperationModel;

class SPXBeautyController : public platform::foundation::Object,
                            public SPXBeautyCommonControlDelegate,
                            public SPXBeautyFaceCanvasDelegate,
                            public SPXBeautySkinMenuViewDelegate,
                            public SPXBeautyFaceMenuViewDelegate,
                            public SPXBeautyEyesMenuViewDelegate,
                            public SPXBeautyFaceControllerDelegate,
                            public SPXBeautyHistoryManagerDelegate,
                            public SPXBeautyTouchCorrectionControllerDelegate,
                            public SPXBeautyToneMenuViewDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;
    using ViewPtr = std::shared_ptr<platform::ui::View>;
    static constexpr int kUndosBeforeReset = 5;
    static constexpr int kAutoSmoothingLevel = 40;

    // initWithImageEditContext:controlDelegate:. create() also makes the panels (they need the
    // controller as their delegate) and the history.
    SPXBeautyController(std::weak_ptr<SPXBeautyEditContext> editContext,
                        std::weak_ptr<SPXBeautyStaticControlDelegate> controlDelegate);
    static std::shared_ptr<SPXBeautyController> create(std::weak_ptr<SPXBeautyEditContext> editContext,
                                                       std::weak_ptr<SPXBeautyStaticControlDelegate> controlDelegate);
    ~SPXBeautyController() override;
    // The tool hub, told of renders, resets, a chosen touch tool and the first retouch.
    void setDelegate(std::weak_ptr<SPXBeautyControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::string className() const override { return "SPXBeautyController"; }

    // The bridge; it gets the status's fitted size and the touch history's limit.
    void setBeautyHelper(std::shared_ptr<SPXImageBeautyHelper> helper);
    const std::shared_ptr<SPXImageBeautyHelper>& beautyHelper() const { return helper_; }
    // The panels' menu views go into container (the hub's panel area); the floating controls
    // into the screen's root view, on the row at rowY.
    void setupSubMenuViews(const ViewPtr& container, float rowY);
    // Starts the visit on the working photo, called by the hub on a global queue: the bridge
    // takes the photo there; then, on the main queue, the face is detected unless the status
    // knows it, and a photo not yet beautified gets the automatic levels (whitening by its
    // dominant luma, smoothing 40) as the history's second entry.
    void setCropImage(const ImagePtr& image);
    const ImagePtr& cropImage() const { return cropImage_; }

    // Before and after the main menu switches panels (0 skin ... 5 tone).
    void handleEditMenuPreprocessing(int mode);
    void handleEditMenuChanged(int mode);
    // The open panel, as the hub answers it (-1 before the first).
    int currentBeautyControllerMode() const;
    // The screen's edit mode of the open panel: 0->1, 1->2, 2->4, 3->5, 4->7, 5->8, else 1.
    static int imageEditModeForControllerMode(int mode);
    int currentImageEditMode() const { return imageEditModeForControllerMode(currentBeautyControllerMode()); }
    void updateMenuText();
    // From now on nothing new starts: the screen is handing its result back.
    void setIsClosing(bool closing) { closing_ = closing; }

    // Applying: with addHistory the model becomes a history entry first; touchCached draws the
    // request on the last render. The render is toned and shown.
    // completion runs once the screen shows the result (not when the engine gave none).
    void applyBeautyFilter(bool addHistory, bool touchCached = false, std::function<void()> completion = nullptr);
    // Puts the panel sliders where a model's levels came from (nil: zero, balances 50).
    void updateBeautyAutoFilterForOpeartionModel(const std::shared_ptr<SPXOperationModel>& model);
    // The whitening level for an image: 10, 20 or 30 by the luma of its dominant colour.
    static int getWhiteningValue(const ImagePtr& image);
    // The base image of an index: the working photo for 0, else the one saved in Caches.
    ImagePtr getSourceImage(unsigned index) const;

    void handleUndoButton();
    void handleRedoButton();
    // Holding undo for 0.3 s offers the reset at once.
    void handleUndoButtonLongPress(platform::ui::GestureRecognizer& recognizer);
    // Asks whether to reset every change of this visit; on OK the untouched photo returns.
    void handleBeautyInitializationButton();
    void initializeUndoCount();
    void checkBeautyInitialzedButtonEnabled();

    // Show original: while held the photo view shows the working photo.
    void handleShowOriginalButtonDown();
    void handleShowOriginalButtonUp();
    // Face marks by hand.
    void handleFaceControlButton();
    void setFaceControlImage(bool faceSet);
    // Face control shows over the skin, face and eyes panels, not while the marks are placed or a
    // touch tool is open; the move area shows only with a touch tool.
    void updateFaceControlButton();
    // The move area (touch tools only): one finger moves the photo, the touch canvas takes nothing.
    void handleMoveAreaButton();
    // Click records of a pinch and of the zoom buttons; with a tool of the touch panel open the
    // tool's own area counts them too.
    void handlePinchGesture();
    // The screen's shared views for the controller and its six panels.
    void setEditContext(std::weak_ptr<SPXBeautyEditContext> context);
    void handleZoomInOutButton(bool zoomOut);

    // Any level set (the opening's automatic ones included) or any tone: Done has a retouch.
    bool isBeautyEdited() const;
    // The edit's change record: the normal history's current entry becomes its operation model
    // and the tone its tone values; a record differs from this visit when its model is not the
    // current entry (an empty model after a confirmed reset) or its tone is not the current one.
    void saveChangeManagerStatus(SPXImageEditChangeManager& changeManager) const;
    bool isImageChanged(const SPXImageEditChangeManager& changeManager) const;
    // A change since the opening's automatic retouch, or any tone.
    bool isChangedSinceOpening() const;
    bool isBeautyTouchMode() const { return touchMode_; }
    bool isFaceSettingMenuShown() const { return faceSettingShown_; }

    // Level callbacks of the skin, face and eyes menus; the tone menu's values.
    void brightenSkinWithLeftLevel_rightStrength_isSliderTouchEnded(int leftLevel, int rightStrength,
                                                                    bool touchEnded) override;
    void smoothenSkinWithLeftLevel_rightStrength_isSliderTouchEnded(int leftLevel, int rightStrength,
                                                                    bool touchEnded) override;
    void slimmingFaceWithLeftLevel_rightLevel_operationTypes_isSliderTouchEnded(int leftLevel, int rightLevel,
                                                                               const std::vector<int>& operationTypes,
                                                                               bool touchEnded) override;
    void enlargeEyesWithLeftLevel_rightLevel_isSliderTouchEnded(int leftLevel, int rightLevel, bool touchEnded) override;
    void beautyToneMenuView_didValueChangedTone_saturation_contrast(SPXBeautyToneMenuView& view, float tone,
                                                                     float saturation, float contrast) override;
    // The face areas changed: the current levels move to the chosen areas, 0 to the others.
    void beautyFaceControllerDidChangeSlimmingFaceArea(SPXBeautyFaceController& controller) override;
    void beautyFaceControllerWillOpenMenu(SPXBeautyFaceController& controller) override;
    void beautyFaceControllerDidCloseMenu(SPXBeautyFaceController& controller) override;
    void beautyHistoryManager_enableUndoButton(SPXBeautyHistoryManager* manager, bool enabled) override;
    void beautyHistoryManager_enableRedoButton(SPXBeautyHistoryManager* manager, bool enabled) override;

    // The face setting menu: open or close, its Cancel and OK; a mark moved enables OK.
    void showFaceSettingMenu_animated(bool show, bool animated) override;
    void beautyFaceSettingMenuView_didTapCancelFaceSetting(SPXBeautyFaceSettingMenuView& menu) override;
    void beautyFaceSettingMenuView_didTapOkFaceSetting(SPXBeautyFaceSettingMenuView& menu) override;
    void beautyFaceCanvas_didChangeLayer(SPXBeautyFaceCanvas& canvas, SPXBeautyFaceCanvasTargetLayer* layer) override;

    // The touch tools: chosen, a touch under way, a touch finished, OK and Cancel.
    // NO below the minimum zoom, and on the undo-redo group.
    bool beautyTouchController_shouldReceiveTouch(SPXBeautyTouchCorrectionController& controller,
                                                  platform::ui::Touch& touch) override;
    // Around the touch tool's help popup: the undo-redo group and "Original" step away, and come
    // back when it closes (unless the move area is on, which keeps the canvas still instead).
    void beautyTouchControllerWillShowAnimation();
    void beautyTouchControllerDidRemoveAnimation();
    void beautyTouchController_didTapMenuButton(SPXBeautyTouchCorrectionController& controller, int mode) override;
    void beautyTouchController_didTouchWithList_mode_firstTouchChecked(
        SPXBeautyTouchCorrectionController& controller, const std::shared_ptr<SPXOperationModel::TouchList>& list,
        int mode, bool firstTouchChecked) override;
    void beautyTouchControllerDidFinishTouch(SPXBeautyTouchCorrectionController& controller) override;
    void beautyTouchController_didTapOK(SPXBeautyTouchCorrectionController& controller) override;
    void beautyTouchController_didTapCancel_isChanged(SPXBeautyTouchCorrectionController& controller,
                                                      bool isChanged) override;
    // The touch tool page's OK, which follows the tool's OK state.
    void setTouchOkButton(std::weak_ptr<platform::ui::Button> button) { touchOkButton_ = std::move(button); }
    void touchSetOkButtonEnabled(bool enabled);

    const std::shared_ptr<SPXBeautySkinController>& skinController() const { return skinController_; }
    const std::shared_ptr<SPXBeautyFaceController>& faceController() const { return faceController_; }
    const std::shared_ptr<SPXBeautyEyesController>& eyesController() const { return eyesController_; }
    const std::shared_ptr<SPXBeautyToneController>& toneController() const { return toneController_; }
    // The touch controller of the tool in use (or last used): the touch panel's or skin care's.
    const std::shared_ptr<SPXBeautyTouchCorrectionController>& touchCorrectionController() const {
        return activeTouchController_;
    }
    // The two panels' own controllers.
    const std::shared_ptr<SPXBeautyTouchCorrectionController>& touchPanelController() const { return touchController_; }
    const std::shared_ptr<SPXBeautySkinCareController>& skinCareController() const { return skinCareController_; }
    const std::shared_ptr<SPXBeautyHistoryManager>& historyManager() const { return history_; }
    const std::shared_ptr<SPXOperationModel>& operationModel() const { return model_; }
    const std::shared_ptr<SPXBeautyFaceSettingMenuView>& faceSettingMenuView() const { return faceSettingMenu_; }
    // The undo and redo group: container 81 with undo 83 and redo 84, and the progress
    // animation 82 shown instead of them while a retouch renders.
    static constexpr int kUndoRedoContainerTag = 81, kProgressViewTag = 82, kUndoButtonTag = 83, kRedoButtonTag = 84;
    static constexpr float kUndoRedoWidth = 78;
    // The screen's zoom button group, shown while the move area is on.
    static constexpr int kZoomGroupTag = 99;
    const std::shared_ptr<platform::ui::ImageView>& undoRedoWrapperView() const { return undoRedoWrapperView_; }
    void showProgressView(bool show);
    // The show-original button's reminder: its opacity dips five times over 8 s.
    static constexpr const char* kBlinkAnimationKey = "blinkAnimation";
    void animateShowOriginalButton(bool animate);
    bool isShowOriginalButtonTapped() const { return isShowOriginalButtonTapped_; }
    // The show-original button's width: its text in the skin's font 11 plus 20, at least 54.
    static float beautyOriginalButtonWidth();
    const ButtonPtr& undoButton() const { return undoButton_; }
    const ButtonPtr& redoButton() const { return redoButton_; }
    const ButtonPtr& beautyInitializationButton() const { return resetButton_; }
    const ButtonPtr& showOriginalButton() const { return showOriginalButton_; }
    const ButtonPtr& faceControlButton() const { return faceControlButton_; }
    const ButtonPtr& moveAreaButton() const { return moveAreaButton_; }
    int continuousUndoCount() const { return continuousUndoCount_; }
    int showOriginalButtonTapCount() const { return showOriginalTapCount_; }
    int showOriginalTooltipCount() const { return showOriginalTooltipCount_; }
    unsigned beautyOrignalImageIndex() const { return baseIndex_; }
    bool wasBeautyInitialized() const { return wasBeautyInitialized_; }
    // Retouch renders shown so far (tone passes alone do not count).
    int renderCount() const { return renderCount_; }

private:
    void init();
    std::shared_ptr<SPXBeautyController> selfPtr();
    // The main-queue part of setCropImage.
    void startVisitWithCropImage();
    std::shared_ptr<SPXBeautyImageEditViewDelegate> screen() const;
    ViewPtr rootView() const;
    std::shared_ptr<SPXCanvasScrollView> scrollView() const;
    std::shared_ptr<platform::ui::ImageView> photoView() const;
    std::shared_ptr<SPXBeautyStaticControlDelegate> hub() const { return controlDelegate_.lock(); }
    std::shared_ptr<SPXBeautyControllerDelegate> delegate() const { return delegate_.lock(); }
    void setupFloatingControls(const ViewPtr& root, float rowY);
    void levelsChanged(bool touchEnded);
    void cancelDelayedSliderCalls();
    // Shows a retouch render, toned first when the tone panel is off neutral.
    void showRetouchedImage(const ImagePtr& image, const std::function<void()>& completion = nullptr);
    // A render is over (shown, dropped or empty): the hub enables Close and, with changes, Done.
    void afterStepForBeautyFilter();
    // Gives the bridge the base image of an index; NO (logged, nothing changed) when it is missing.
    bool loadBaseImage(unsigned index);
    void applyModel(const std::shared_ptr<SPXOperationModel>& model);
    void redoDone();
    void resetAllChanges();
    void leaveTouchMode(bool finished);
    void endFaceSetting();
    void leaveMoveArea();
    void setUndoRedoHidden(bool hidden);
    void layoutShowOriginalButton();
    void applyBlinkRule();

    std::weak_ptr<SPXBeautyEditContext> editContext_;
    std::weak_ptr<SPXBeautyStaticControlDelegate> controlDelegate_;
    std::weak_ptr<SPXBeautyControllerDelegate> delegate_;
    std::weak_ptr<SPXBeautyStatusManager> status_;
    std::shared_ptr<SPXImageBeautyHelper> helper_;
    ImagePtr cropImage_;
    std::shared_ptr<SPXBeautySkinController> skinController_;
    std::shared_ptr<SPXBeautyFaceController> faceController_;
    std::shared_ptr<SPXBeautyEyesController> eyesController_;
    std::shared_ptr<SPXBeautyToneController> toneController_;
    std::shared_ptr<SPXBeautyTouchCorrectionController> touchController_;
    std::shared_ptr<SPXBeautySkinCareController> skinCareController_;
    std::shared_ptr<SPXBeautyTouchCorrectionController> activeTouchController_;
    std::shared_ptr<SPXBeautyHistoryManager> history_;
    std::shared_ptr<SPXOperationModel> model_;
    // The model of the opening's automatic retouch, against which a change is measured.
    std::shared_ptr<SPXOperationModel> openingModel_;
    // The level model kept while a touch tool works on the last render.
    std::shared_ptr<SPXOperationModel> prevOperationModel_;
    std::shared_ptr<SPXBeautyFaceSettingMenuView> faceSettingMenu_;
    ButtonPtr undoButton_, redoButton_, resetButton_, showOriginalButton_, faceControlButton_, moveAreaButton_;
    std::shared_ptr<platform::ui::ImageView> undoRedoWrapperView_, progressView_;
    bool isShowOriginalButtonTapped_ = false;
    std::weak_ptr<platform::ui::Button> touchOkButton_;
    ImagePtr tempDisplayEditImage_;
    double showOriginalStartTime_ = 0;
    int showOriginalTapCount_ = 0;
    int showOriginalTooltipCount_ = 0;
    // Undos since the last change or redo; five or more offer the reset of all changes.
    int continuousUndoCount_ = 0;
    // A confirmed reset not yet made final by a change, and its value while a touch tool is open.
    bool wasBeautyInitialized_ = false;
    bool wasBeautyInitializedBackup_ = false;
    bool touchMode_ = false;
    bool faceSettingShown_ = false;
    bool closing_ = false;
    int touchRequestCount_ = 0;
    int touchAppliedCount_ = 0;
    // The base image the levels apply to: 0 the working image, n the n-th touch commit.
    unsigned baseIndex_ = 0;
    int renderCount_ = 0;
};
