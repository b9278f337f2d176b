#include "beauty/SPXBeautyController.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "beauty/SPXBeautyControllerDelegate.h"
#include "beauty/SPXBeautyEditContext.h"
#include "beauty/SPXBeautyEyesController.h"
#include "beauty/SPXBeautyFaceCanvas.h"
#include "beauty/SPXBeautyFaceSettingMenuView.h"
#include "beauty/SPXBeautyImageEditViewDelegate.h"
#include "beauty/SPXBeautySkinCareController.h"
#include "beauty/SPXBeautySkinController.h"
#include "beauty/SPXBeautyStaticControlDelegate.h"
#include "beauty/SPXBeautyStatusManager.h"
#include "beauty/SPXBeautyToneController.h"
#include "beauty/SPXBeautyTooltip.h"
#include "beauty/SPXBeautyTouchCanvas.h"
#include "beauty/SPXImageBeautyHelper.h"
#include "beauty/SPXImageEditStatusManager.h"
#include "beauty/SPXSkinManager+Beauty.h"
#include "editkit/SPXCanvasScrollView.h"
#include "editkit/SPXImageEditChangeManager.h"
#include "editkit/SPXOperationModel.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXTooltipManager.h"
#include "foundation/SPXUtility+TempImage.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyframeAnimation.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCustomAlertView.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Application;
using platform::ui::Button;
using platform::ui::View;

namespace {

// Holds interaction events off and the activity indicator up until a render reports. It ends
// exactly once: when the render reports, whatever it brings, or, should the request be dropped
// without a report, when the last copy of its completion goes (on the main queue, since that may
// happen on the render queue). Input is never blocked for good.
class InteractionHold {
public:
    explicit InteractionHold(const std::shared_ptr<View>& root) {
        SPXActivityHUD::showInCenter(root);
        Application::sharedApplication().beginIgnoringInteractionEvents();
    }
    ~InteractionHold() {
        if (!ended_.exchange(true)) platform::dispatch::DispatchQueue::main()->async([] { finish(); });
    }
    InteractionHold(const InteractionHold&) = delete;
    InteractionHold& operator=(const InteractionHold&) = delete;
    void end() {
        if (!ended_.exchange(true)) finish();
    }

private:
    static void finish() {
        Application::sharedApplication().endIgnoringInteractionEvents();
        SPXActivityHUD::dismiss();
    }
    std::atomic<bool> ended_{false};
};

constexpr int kTouchTab = 3, kSkinCareTab = 4, kToneTab = 5, kTabCount = 6;
constexpr float kMenuHeight = 160;
// The face areas in area order (head, cheekbone, cheek, chin) and their operation types.
constexpr int kFaceAreaTypes[4] = {SPXBeautyOperationTypeHead, SPXBeautyOperationTypeCheekbone,
                                   SPXBeautyOperationTypeFace, SPXBeautyOperationTypeChin};
const char* const kPanelAreas[kTabCount] = {"bty_skn", "bty_fac", "bty_eye", "bty_tch", "bty_skc", "bty_col"};

bool isUsable(const std::shared_ptr<platform::graphics::Image>& image) {
    return image && image->size().width > 0 && image->size().height > 0;
}

Point centreOf(const Rect& r) { return Point{r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}; }
}  // namespace

SPXBeautyController::SPXBeautyController(std::weak_ptr<SPXBeautyEditContext> editContext,
                                         std::weak_ptr<SPXBeautyStaticControlDelegate> controlDelegate)
    : editContext_(std::move(editContext)),
      controlDelegate_(std::move(controlDelegate)),
      model_(std::make_shared<SPXOperationModel>()) {
    if (auto edit = SPXImageEditStatusManager::sharedManager())
        status_ = std::dynamic_pointer_cast<SPXBeautyStatusManager>(edit->beautyStatusManager());
}

std::shared_ptr<SPXBeautyController> SPXBeautyController::create(std::weak_ptr<SPXBeautyEditContext> editContext,
                                                                 std::weak_ptr<SPXBeautyStaticControlDelegate> controlDelegate) {
    auto controller = std::make_shared<SPXBeautyController>(std::move(editContext), std::move(controlDelegate));
    controller->init();
    return controller;
}

SPXBeautyController::~SPXBeautyController() { helper_.reset(); }

void SPXBeautyController::init() {
    auto self = selfPtr();
    auto context = editContext_.lock();
    if (auto canvas = context ? context->beautyFaceCanvas() : nullptr)
        canvas->setDelegate(std::weak_ptr<SPXBeautyFaceCanvasDelegate>(self));
    std::weak_ptr<SPXBeautyCommonControlDelegate> common = self;
    skinController_ = std::make_shared<SPXBeautySkinController>(editContext_, controlDelegate_, common);
    faceController_ = std::make_shared<SPXBeautyFaceController>(editContext_, controlDelegate_, common);
    faceController_->setDelegate(std::weak_ptr<SPXBeautyFaceControllerDelegate>(self));
    eyesController_ = std::make_shared<SPXBeautyEyesController>(editContext_, controlDelegate_, common);
    touchController_ = std::make_shared<SPXBeautyTouchCorrectionController>(editContext_, controlDelegate_, common);
    touchController_->setDelegate(std::weak_ptr<SPXBeautyTouchCorrectionControllerDelegate>(self));
    skinCareController_ = std::make_shared<SPXBeautySkinCareController>(editContext_, controlDelegate_, common);
    skinCareController_->setDelegate(std::weak_ptr<SPXBeautyTouchCorrectionControllerDelegate>(self));
    activeTouchController_ = touchController_;
    toneController_ = std::make_shared<SPXBeautyToneController>(editContext_, controlDelegate_, common);
    history_ = std::make_shared<SPXBeautyHistoryManager>();
    history_->setDelegate(std::weak_ptr<SPXBeautyHistoryManagerDelegate>(self));
}

std::shared_ptr<SPXBeautyController> SPXBeautyController::selfPtr() {
    return std::static_pointer_cast<SPXBeautyController>(shared_from_this());
}

std::shared_ptr<SPXBeautyImageEditViewDelegate> SPXBeautyController::screen() const {
    auto context = editContext_.lock();
    return context && context->viewController() ? context->editViewDelegate() : nullptr;
}

SPXBeautyController::ViewPtr SPXBeautyController::rootView() const {
    auto context = editContext_.lock();
    auto controller = context ? context->viewController() : nullptr;
    return controller ? controller->view() : nullptr;
}

std::shared_ptr<SPXCanvasScrollView> SPXBeautyController::scrollView() const {
    auto context = editContext_.lock();
    return context ? context->canvasScrollView() : nullptr;
}

std::shared_ptr<platform::ui::ImageView> SPXBeautyController::photoView() const {
    auto context = editContext_.lock();
    return context ? context->stagePhotoView() : nullptr;
}

void SPXBeautyController::setBeautyHelper(std::shared_ptr<SPXImageBeautyHelper> helper) {
    helper_ = std::move(helper);
    if (!helper_) return;
    // The bridge maps the face between engine pixels and canvas points through the photo's
    // fitted size; without it every face rectangle collapses to nothing.
    if (auto status = status_.lock(); status && status->fitImageSize().width > 0)
        helper_->setFitImageSize(status->fitImageSize());
    // The engine's touch undo ring holds as many strokes as the touch history does.
    (void)helper_->waitUntilAllOperationsAreFinished();
    helper_->setUndoBufferLimit(history_->maxTouchHistoryCount());
}

// ---- Views ----

void SPXBeautyController::setupSubMenuViews(const ViewPtr& container, float rowY) {
    auto self = selfPtr();
    skinController_->setupView(container);
    faceController_->setupView(container);
    eyesController_->setupView(container);
    touchController_->setupView(container);
    skinCareController_->setupView(container);
    skinController_->skinMenuView()->setDelegate(std::weak_ptr<SPXBeautySkinMenuViewDelegate>(self));
    faceController_->faceMenuView()->setDelegate(std::weak_ptr<SPXBeautyFaceMenuViewDelegate>(self));
    eyesController_->eyesMenuView()->setDelegate(std::weak_ptr<SPXBeautyEyesMenuViewDelegate>(self));
    // The tone panel: its own menu view, and a Reset button over the stage while it shows.
    toneController_->setupView(container);
    toneController_->setMenuDelegate(std::weak_ptr<SPXBeautyToneMenuViewDelegate>(self));
    if (auto root = rootView()) setupFloatingControls(root, rowY);
}

void SPXBeautyController::setupFloatingControls(const ViewPtr& root, float rowY) {
    std::weak_ptr<SPXBeautyController> weak = selfPtr();
    auto makeButton = [&](Rect frame, const std::string& selector, unsigned events,
                          std::function<void(SPXBeautyController&)> action) {
        auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
        button->setFrame(frame);
        button->setExclusiveTouch(true);
        button->addTarget_action_forControlEvents(
            weak, selector, [weak, action](platform::ui::Control&, platform::ui::Event*) {
                if (auto self = weak.lock()) action(*self);
            },
            events);
        return button;
    };
    const unsigned upInside = platform::ui::kControlEventTouchUpInside;
    const float W = root->bounds().size.width;
    // One row of 32-point controls, 7 points above the menu area.
    // The face control at the left of the row: marks the face by hand.
    faceControlButton_ = makeButton(Rect{7, rowY, 32, 32}, "handleFaceControlButton:", upInside,
                                    [](SPXBeautyController& self) { self.handleFaceControlButton(); });
    SPXSkinManager::setBeautyEditButtonFaceSetting(faceControlButton_);
    setFaceControlImage(false);
    faceControlButton_->setHidden(true);
    root->addSubview(faceControlButton_);

    // The move area (touch tools only) in the same place: while selected, one finger moves the
    // photo instead of touching it up.
    moveAreaButton_ = makeButton(Rect{7, rowY, 32, 32}, "handleMoveAreaButton:", upInside,
                                 [](SPXBeautyController& self) { self.handleMoveAreaButton(); });
    SPXSkinManager::setBeautyEditButtonMove(moveAreaButton_);
    moveAreaButton_->setHidden(true);
    root->addSubview(moveAreaButton_);

    // Reset of all changes: offered after five undos in a row, left of the undo and redo group.
    resetButton_ = makeButton(Rect{(W - kUndoRedoWidth) / 2 - 3 - 32, rowY, 32, 32}, "handleBeautyInitializationButton:",
                              upInside, [](SPXBeautyController& self) { self.handleBeautyInitializationButton(); });
    SPXSkinManager::setBeautyEditButtonInitialize(resetButton_);
    resetButton_->setHidden(true);
    root->addSubview(resetButton_);

    // The undo and redo group: both buttons on one backing with a separator, and the progress
    // animation that takes their place while a retouch renders.
    const Rect reset = resetButton_->frame();
    undoRedoWrapperView_ = std::make_shared<platform::ui::ImageView>(
        Rect{reset.origin.x + reset.size.width + 3, rowY, kUndoRedoWidth, 32});
    undoRedoWrapperView_->setUserInteractionEnabled(true);
    SPXSkinManager::setBeautyEditWrapperView(undoRedoWrapperView_);
    auto container = std::make_shared<View>(Rect{0, 0, kUndoRedoWidth, 32});
    container->setTag(kUndoRedoContainerTag);
    undoRedoWrapperView_->addSubview(container);
    undoButton_ = makeButton(Rect{1, 1, 37, 30}, "handleUndoButton:", upInside,
                             [](SPXBeautyController& self) { self.handleUndoButton(); });
    undoButton_->setTag(kUndoButtonTag);
    SPXSkinManager::setBeautyEditButtonUndo(undoButton_);
    undoButton_->setEnabled(false);
    auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>(
        weak, "handleUndoButtonLongPress:", [weak](platform::ui::GestureRecognizer& recognizer) {
            if (auto self = weak.lock()) self->handleUndoButtonLongPress(recognizer);
        });
    press->setMinimumPressDuration(0.3);
    undoButton_->addGestureRecognizer(press);
    container->addSubview(undoButton_);
    auto separator = std::make_shared<platform::ui::ImageView>(Rect{39.5f, 0.5f, 0.5f, 31});
    separator->setUserInteractionEnabled(false);
    if (auto line = SPXSkinManager::getColorWithSkinModel(SPXSkinModel::skinModelWithColorKey(40)))
        separator->setBackgroundColor(*line);
    container->addSubview(separator);
    redoButton_ = makeButton(Rect{40, 1, 37, 30}, "handleRedoButton:", upInside,
                             [](SPXBeautyController& self) { self.handleRedoButton(); });
    redoButton_->setTag(kRedoButtonTag);
    SPXSkinManager::setBeautyEditButtonRedo(redoButton_);
    redoButton_->setEnabled(false);
    container->addSubview(redoButton_);
    progressView_ = std::make_shared<platform::ui::ImageView>(Rect{24, 1, 30, 30});
    progressView_->setTag(kProgressViewTag);
    progressView_->setUserInteractionEnabled(false);
    progressView_->setImage(SPXSkinManager::classicImageWithName(std::string_view("beauty/beauty_trobar_01.png")));
    std::vector<ImagePtr> frames;
    for (int i = 1; i <= 8; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "beauty/beauty_trobar_%02d.png", i);
        if (auto frame = SPXSkinManager::classicImageWithName(std::string_view(name))) frames.push_back(frame);
    }
    progressView_->setAnimationImages(frames);
    progressView_->setAnimationDuration(0.4);
    undoRedoWrapperView_->addSubview(progressView_);
    showProgressView(false);
    undoRedoWrapperView_->setHidden(true);
    root->addSubview(undoRedoWrapperView_);

    // Show original at the right of the row: held to compare with the untouched photo.
    showOriginalButton_ = makeButton(Rect{0, rowY, 54, 32}, "handleShowOriginalButtonDown:",
                                     platform::ui::kControlEventTouchDown,
                                     [](SPXBeautyController& self) { self.handleShowOriginalButtonDown(); });
    showOriginalButton_->addTarget_action_forControlEvents(
        weak, "handleShowOriginalButtonUp:",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->handleShowOriginalButtonUp();
        },
        platform::ui::kControlEventTouchUpInside | platform::ui::kControlEventTouchUpOutside);
    SPXSkinManager::setBeautyEditButtonOriginal(showOriginalButton_);
    layoutShowOriginalButton();
    showOriginalButton_->setHidden(true);
    root->addSubview(showOriginalButton_);
}

float SPXBeautyController::beautyOriginalButtonWidth() {
    auto font = SPXSkinManager::getFontWithSkinModel(SPXSkinModel::skinModelWithFontKey(11));
    const auto measured = NSStringSPXAdditions::compatibleSizeWithFont(
        SPXLocalizedString("beauty_original"), font ? font : platform::graphics::Font::systemFontOfSize(11));
    return std::max(54.0f, measured.width + 20);
}

void SPXBeautyController::layoutShowOriginalButton() {
    if (!showOriginalButton_) return;
    const float screenWidth = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const float width = beautyOriginalButtonWidth();
    Rect frame = showOriginalButton_->frame();
    frame.origin.x = screenWidth - 7 - width;
    frame.size.width = width;
    showOriginalButton_->setFrame(frame);
    showOriginalButton_->setTitle_forState(SPXLocalizedString("beauty_original"), platform::ui::kControlStateNormal);
    showOriginalButton_->titleLabel()->setFrame(Rect{0, 0, width, frame.size.height});
}

void SPXBeautyController::showProgressView(bool show) {
    if (!undoRedoWrapperView_ || !progressView_) return;
    if (auto container = undoRedoWrapperView_->viewWithTag(kUndoRedoContainerTag)) container->setHidden(show);
    progressView_->setHidden(!show);
    if (show) progressView_->startAnimating();
    else progressView_->stopAnimating();
}

void SPXBeautyController::setUndoRedoHidden(bool hidden) {
    if (undoRedoWrapperView_) undoRedoWrapperView_->setHidden(hidden);
}

int SPXBeautyController::currentBeautyControllerMode() const {
    auto h = hub();
    return h ? h->currentBeautyControllerMode() : -1;
}

int SPXBeautyController::imageEditModeForControllerMode(int mode) {
    static const int kModes[kTabCount] = {1, 2, 4, 5, 7, 8};
    return mode >= 0 && mode < kTabCount ? kModes[mode] : 1;
}

void SPXBeautyController::updateMenuText() {
    layoutShowOriginalButton();
    skinController_->updateMenuText();
    faceController_->updateMenuText();
    eyesController_->updateMenuText();
    touchController_->updateMenuText();
    skinCareController_->updateMenuText();
    toneController_->updateMenuText();
}

void SPXBeautyController::handleEditMenuPreprocessing(int mode) {
    // Everything over the photo hides while the panels change; the new panel shows its own.
    setUndoRedoHidden(true);
    for (const auto& b : {faceControlButton_, showOriginalButton_, resetButton_})
        if (b) b->setHidden(true);
    toneController_->handleEditMenuPreprocessing();
    // Another tab closes the face area chooser at once, discarding what it shows.
    if (mode != 1) faceController_->handleEditMenuPreprocessing();
}

void SPXBeautyController::handleEditMenuChanged(int mode) {
    // Tone is outside the history: undo and redo have nothing to do there.
    setUndoRedoHidden(mode == kToneTab);
    if (showOriginalButton_) showOriginalButton_->setHidden(false);
    checkBeautyInitialzedButtonEnabled();
    updateFaceControlButton();
    switch (mode) {
        case 0: skinController_->handleEditMenuChanged(); break;
        case 1: faceController_->handleEditMenuChanged(); break;
        case 2: eyesController_->handleEditMenuChanged(); break;
        case kTouchTab:
            touchController_->handleEditMenuChanged();
            if (auto s = screen()) s->beautyController_didSelectBeautyControllerMode(*this, mode);
            break;
        case kSkinCareTab: skinCareController_->handleEditMenuChanged(); break;
        case kToneTab: toneController_->handleEditMenuChanged(); break;
        default: break;
    }
}

// ---- The visit ----

void SPXBeautyController::setCropImage(const ImagePtr& image) {
    if (!isUsable(image) || !helper_ || !status_.lock()) return;
    cropImage_ = image;
    helper_->setImage(cropImage_);
    helper_->setBeautyAppliedImage(cropImage_);
    // The rest reads the status and works the panels: on the main queue.
    std::weak_ptr<SPXBeautyController> weak = selfPtr();
    platform::dispatch::DispatchQueue::main()->async([weak] {
        if (auto self = weak.lock()) self->startVisitWithCropImage();
    });
}

void SPXBeautyController::startVisitWithCropImage() {
    auto status = status_.lock();
    if (!isUsable(cropImage_) || !helper_ || !status) return;
    bool detectedNow = false;
    if (!status->isFaceRecognized() && status->faceCenterPoint() == Point{}) {
        status->setFaceRecognized(helper_->faceRecognize());
        detectedNow = status->isFaceRecognized();
    }
    const bool recognized = status->isFaceRecognized();
    faceController_->setFaceRecognition(recognized);
    eyesController_->setFaceRecognition(recognized);
    if (auto h = hub())
        for (int tab : {1, 2}) h->setWarningIcon_isShow(tab, !recognized);
    setFaceControlImage(recognized);
    if (detectedNow) {
        _facePosition position = helper_->facePosition();
        position.mouth.size.height *= 0.7f;
        helper_->setFaceRecognize(position);
        status->setFacePosition(position);
    } else if (recognized) {
        // A later visit of the same edit: the engine still holds the face it was given (the
        // detected one with its shortened mouth, or the hand marks with the face it derived from
        // them), and that layout is handed on as it stands. The status's face rectangle is only
        // the eyes-to-chin box it derives for zooming; given to the engine it would shrink every
        // face-wide retouch to that box. The mouth is not shortened again on each visit. Should
        // the engine have lost its face, the status's marks go back with no face rectangle, so
        // the engine derives the face from the eyes and the mouth as it does for hand marks.
        (void)helper_->waitUntilAllOperationsAreFinished();
        _facePosition position = helper_->facePosition();
        if (position.lEye.size.width <= 0 || position.rEye.size.width <= 0) {
            position = status->facePosition();
            position.face = Rect{};
        }
        helper_->setFaceRecognize(position);
        status->setFacePosition(position);
    }
    if (status->isBeautified()) {
        // A photo retouched earlier in this edit starts from itself, without new levels.
        openingModel_ = model_->copy();
        if (auto s = screen()) s->setBeautyFilteredImage_completion(cropImage_, nullptr);
        return;
    }
    const int whitening = getWhiteningValue(cropImage_);
    skinController_->skinMenuView()->updateBrightenSlider(whitening);
    skinController_->skinMenuView()->updateSmoothenSlider(kAutoSmoothingLevel);
    model_->setLeftLevel_rightLevel_forOperationType(0, whitening, SPXBeautyOperationTypeWhitening);
    model_->setLeftLevel_rightLevel_forOperationType(0, kAutoSmoothingLevel, SPXBeautyOperationTypeSmoothing);
    openingModel_ = model_->copy();
    // A photo's first visit opened the tab strip at its far end; once the first retouch is on
    // screen it slides back to the start.
    std::weak_ptr<SPXBeautyController> weak = selfPtr();
    applyBeautyFilter(true, false, [weak] {
        auto self = weak.lock();
        auto status = self ? self->status_.lock() : nullptr;
        if (!status || !status->isFirstBeautifying()) return;
        status->setFirstBeautifying(false);
        if (auto d = self->delegate()) d->beautyControllerAnimateMainMenu(*self);
    });
}

int SPXBeautyController::getWhiteningValue(const ImagePtr& image) {
    if (!image) return 20;
    const Color c = UIImageSPXAdditions::mostColor(image);
    const float luma = 0.299f * c.red() + 0.587f * c.green() + 0.114f * c.blue();
    if (luma >= 0.7f) return 10;
    if (luma >= 0.3f) return 20;
    return 30;
}

SPXBeautyController::ImagePtr SPXBeautyController::getSourceImage(unsigned index) const {
    return index == 0 ? cropImage_ : SPXUtility::getBeautyTempImageWithIndex(index);
}

bool SPXBeautyController::loadBaseImage(unsigned index) {
    if (index == baseIndex_) return true;
    auto image = getSourceImage(index);
    if (!isUsable(image)) {
        platform::foundation::log("SPXBeautyController: base image " + std::to_string(index) +
                                  " is missing or unreadable; keeping the current photo");
        return false;
    }
    (void)helper_->waitUntilAllOperationsAreFinished();
    helper_->setImage(image);
    baseIndex_ = index;
    return true;
}

// ---- Levels ----

void SPXBeautyController::brightenSkinWithLeftLevel_rightStrength_isSliderTouchEnded(int leftLevel, int rightStrength,
                                                                                    bool touchEnded) {
    model_->setLeftLevel_rightLevel_forOperationType(leftLevel, rightStrength, SPXBeautyOperationTypeWhitening);
    levelsChanged(touchEnded);
}

void SPXBeautyController::smoothenSkinWithLeftLevel_rightStrength_isSliderTouchEnded(int leftLevel, int rightStrength,
                                                                                    bool touchEnded) {
    model_->setLeftLevel_rightLevel_forOperationType(leftLevel, rightStrength, SPXBeautyOperationTypeSmoothing);
    levelsChanged(touchEnded);
}

void SPXBeautyController::slimmingFaceWithLeftLevel_rightLevel_operationTypes_isSliderTouchEnded(
    int leftLevel, int rightLevel, const std::vector<int>& operationTypes, bool touchEnded) {
    // Only the listed areas take the levels; the others keep theirs (the area chooser is what
    // clears an area that is no longer chosen).
    for (int type : operationTypes) model_->setLeftLevel_rightLevel_forOperationType(leftLevel, rightLevel, type);
    levelsChanged(touchEnded);
}

void SPXBeautyController::enlargeEyesWithLeftLevel_rightLevel_isSliderTouchEnded(int leftLevel, int rightLevel,
                                                                                bool touchEnded) {
    model_->setLeftLevel_rightLevel_forOperationType(leftLevel, rightLevel, SPXBeautyOperationTypeEyes);
    levelsChanged(touchEnded);
}

void SPXBeautyController::levelsChanged(bool touchEnded) {
    if (closing_) return;
    // A new change: the reset offer and a pending reset end here, with the finger still on the
    // slider as well as when it lifts.
    initializeUndoCount();
    applyBeautyFilter(touchEnded);
}

void SPXBeautyController::beautyFaceControllerDidChangeSlimmingFaceArea(SPXBeautyFaceController&) {
    // The current levels move to the chosen areas; with slimming set, the photo follows.
    auto menu = faceController_->faceMenuView();
    // Untouched sliders have nothing to move.
    if (!menu->isSliderChanged()) return;
    const int left = menu->calculateLeftLevel(), right = menu->calculateRightLevel();
    if (left != 0 || right != 0) {
        const auto types = menu->selectedOperationTypes();
        for (int type : kFaceAreaTypes) {
            const bool chosen = std::find(types.begin(), types.end(), type) != types.end();
            model_->setLeftLevel_rightLevel_forOperationType(chosen ? left : 0, chosen ? right : 0, type);
        }
    }
    levelsChanged(true);
}

void SPXBeautyController::beautyFaceControllerWillOpenMenu(SPXBeautyFaceController&) {
    setUndoRedoHidden(true);
    for (const auto& b : {showOriginalButton_, faceControlButton_})
        if (b) b->setHidden(true);
}

void SPXBeautyController::beautyFaceControllerDidCloseMenu(SPXBeautyFaceController&) {
    setUndoRedoHidden(currentBeautyControllerMode() == kToneTab);
    if (showOriginalButton_) showOriginalButton_->setHidden(false);
    updateFaceControlButton();
}

void SPXBeautyController::beautyToneMenuView_didValueChangedTone_saturation_contrast(SPXBeautyToneMenuView&, float tone,
                                                                                   float saturation, float contrast) {
    if (!helper_ || closing_) return;
    std::weak_ptr<SPXBeautyController> weak = selfPtr();
    // A newer change cancels the waiting one, whose completion brings nil: the shown image stays.
    helper_->applyToneFilter_saturation_contrast_completionBlock(tone, saturation, contrast, [weak](const ImagePtr& toned) {
        auto self = weak.lock();
        if (auto s = self ? self->screen() : nullptr) s->setBeautyFilteredImage_completion(toned, nullptr);
    });
}

// ---- Applying ----

void SPXBeautyController::applyBeautyFilter(bool addHistory, bool touchCached, std::function<void()> completion) {
    if (!helper_) return;
    if (addHistory) {
        model_->setBeautyOriginalImageIndex(baseIndex_);
        history_->addHistory_isBeautyTouchMode(model_, false);
        applyBlinkRule();
    }
    showProgressView(true);
    if (auto d = delegate()) d->beautyControllerDidStartApplyingFilter(*this);
    std::weak_ptr<SPXBeautyController> weak = selfPtr();
    helper_->applyFilterForOpertion_touchCached_completionBlock(
        model_, touchCached, [weak, completion = std::move(completion)](ImagePtr image, int count) {
            // Completions after the screen has gone do nothing.
            if (auto self = weak.lock()) {
                self->touchAppliedCount_ += count;
                ++self->renderCount_;
                self->showRetouchedImage(image, completion);
            }
        });
}

void SPXBeautyController::showRetouchedImage(const ImagePtr& image, const std::function<void()>& completion) {
    auto s = screen();
    if (!s || !image) {
        // A nil render still ends the opening; either way the render is over. The caller's
        // completion waits for an image on screen, so it is dropped here.
        if (s) s->setBeautyFilteredImage_completion(nullptr, nullptr);
        afterStepForBeautyFilter();
        return;
    }
    if (!toneController_->isBeautyEdited()) {
        s->setBeautyFilteredImage_completion(image, nullptr);
        afterStepForBeautyFilter();
        if (completion) completion();
        return;
    }
    const auto info = toneController_->getBeautyToneInfo();
    std::weak_ptr<SPXBeautyController> weak = selfPtr();
    helper_->applyToneFilter_saturation_contrast_completionBlock(
        info.tone, info.saturation, info.contrast, [weak, completion](const ImagePtr& toned) {
            auto self = weak.lock();
            if (!self) return;
            auto s = self->screen();
            if (s) s->setBeautyFilteredImage_completion(toned, nullptr);
            // A tone pass a newer tone change cancelled brings nil; the render is over all the
            // same, and Close must not stay disabled.
            self->afterStepForBeautyFilter();
            // The caller's completion follows the pass even when a newer one cancelled it (the
            // touch OK's indicator must end either way).
            if (s && completion) completion();
        });
}

void SPXBeautyController::afterStepForBeautyFilter() {
    showProgressView(false);
    if (auto d = delegate()) d->beautyControllerDidEndApplyingFilter(*this);
}

void SPXBeautyController::applyBlinkRule() {
    // After more than five changes without a look at the original, the button reminds of itself.
    if (!isShowOriginalButtonTapped_ && history_->totalAppendedHistoryCount() > 5) animateShowOriginalButton(true);
}

void SPXBeautyController::animateShowOriginalButton(bool animate) {
    if (!showOriginalButton_) return;
    const auto& layer = showOriginalButton_->layer();
    if (!animate) {
        if (layer->animationForKey(kBlinkAnimationKey)) layer->removeAnimationForKey(kBlinkAnimationKey);
        return;
    }
    if (layer->animationForKey(kBlinkAnimationKey)) return;
    auto blink = platform::ui::KeyframeAnimation::animationWithKeyPath("opacity");
    blink->setDuration(1.6);
    blink->setRepeatCount(5);
    blink->setValues({1.0, 1.0, 0.25, 1.0, 1.0});
    blink->setKeyTimes({0, 0.1, 0.5, 0.9, 1.0});
    blink->setRemovedOnCompletion(false);
    blink->setFillMode(platform::ui::FillMode::Forwards);
    layer->addAnimation_forKey(blink, kBlinkAnimationKey);
}

void SPXBeautyController::cancelDelayedSliderCalls() {
    skinController_->skinMenuView()->cancelDelayedSliderCalls();
    faceController_->faceMenuView()->cancelDelayedSliderCalls();
    eyesController_->eyesMenuView()->cancelDelayedSliderCalls();
}

void SPXBeautyController::applyModel(const std::shared_ptr<SPXOperationModel>& model) {
    if (!model) return;
    cancelDelayedSliderCalls();  // a waiting slider rest would render the old levels
    model_ = model;
    updateBeautyAutoFilterForOpeartionModel(model_);
    applyBeautyFilter(false);
}

void SPXBeautyController::updateBeautyAutoFilterForOpeartionModel(const std::shared_ptr<SPXOperationModel>& model) {
    auto level = [&model](bool left, int type) {
        if (!model) return 0;
        return left ? model->getLeftLevelForOperationType(type) : model->getRightLevelForOperationType(type);
    };
    auto skin = skinController_->skinMenuView();
    skin->brightenSlider()->setValue(static_cast<float>(level(false, SPXBeautyOperationTypeWhitening)));
    skin->smoothenSlider()->setValue(static_cast<float>(level(false, SPXBeautyOperationTypeSmoothing)));
    // A pair (l, r) came from strength min(l, r) and a balance moved by their difference.
    auto strength = [&](int type) { return std::min(level(true, type), level(false, type)); };
    auto balance = [&](int type) { return 50 + (level(false, type) - level(true, type)); };
    // The slimmed areas are those with levels; with none slimmed, the choice stays as it is.
    std::array<bool, 4> slimmed{};
    int slimType = -1;
    for (int i = 0; i < 4; ++i) {
        slimmed[i] = level(true, kFaceAreaTypes[i]) != 0 || level(false, kFaceAreaTypes[i]) != 0;
        if (slimmed[i] && slimType < 0) slimType = kFaceAreaTypes[i];
    }
    if (slimType >= 0) faceController_->updateSlimmingAreaForSelect(slimmed);
    else slimType = SPXBeautyOperationTypeFace;
    auto face = faceController_->faceMenuView();
    face->updateSlimmingSliderValue(strength(slimType));
    face->updateLRStrengthSlider(balance(slimType));
    auto eyes = eyesController_->eyesMenuView();
    eyes->updateEnlargeEyesSliderValue(strength(SPXBeautyOperationTypeEyes));
    eyes->updateEyesLrStrengthSliderValue(balance(SPXBeautyOperationTypeEyes));
}

// ---- History ----

void SPXBeautyController::handleUndoButton() {
    if (closing_ || !helper_) return;
    TapsyTracker::didClickWithAreaId_action(touchMode_ ? "bty_tsu" : "bty_und", "undobutton");
    if (touchMode_) {
        // The remaining strokes again from the touch base, those pushed out of the history first.
        auto remaining = history_->undo(true);
        auto request = std::make_shared<SPXOperationModel>();
        request->setTouches(std::make_shared<SPXOperationModel::TouchList>());
        history_->addRemovedOperation(request);
        if (remaining && remaining->touches())
            for (const auto& t : *remaining->touches()) request->touches()->push_back(t);
        if (remaining) request->setTouchParamsType(remaining->touchParamsType());
        request->setBeautyOriginalImageIndex(baseIndex_);
        touchRequestCount_ = history_->historyIndex(true);
        request->setTouchRequestCount(touchRequestCount_);
        model_ = request;
        touchSetOkButtonEnabled(history_->isTouchApplied());
        ++continuousUndoCount_;
        checkBeautyInitialzedButtonEnabled();
        applyBeautyFilter(false, false);
        return;
    }
    auto entry = history_->undo(false);
    if (!entry || !loadBaseImage(entry->beautyOriginalImageIndex())) return;
    ++continuousUndoCount_;
    checkBeautyInitialzedButtonEnabled();
    // A touch commit's entry is its base image with no levels on it.
    if (entry->touches() && !entry->touches()->empty()) entry = std::make_shared<SPXOperationModel>();
    applyModel(entry);
}

void SPXBeautyController::handleRedoButton() {
    if (closing_ || !helper_) return;
    TapsyTracker::didClickWithAreaId_action(touchMode_ ? "bty_tsu" : "bty_und", "redobutton");
    // Right after a confirmed reset, redo takes the reset back.
    const bool afterReset = wasBeautyInitialized_;
    if (touchMode_) {
        auto stroke = history_->redoAfterBeautyInitialized_isBeautyTouchMode(afterReset, true);
        if (!stroke) return;
        model_ = stroke;
        if (afterReset) touchRequestCount_ = history_->historyIndex(true);
        model_->setTouchRequestCount(touchRequestCount_);
        touchSetOkButtonEnabled(true);
        redoDone();
        applyBeautyFilter(false, true);
        return;
    }
    auto entry = history_->redoAfterBeautyInitialized_isBeautyTouchMode(afterReset, false);
    if (!entry) return;
    if (!loadBaseImage(entry->beautyOriginalImageIndex())) return;
    redoDone();
    if (entry->touches() && !entry->touches()->empty()) entry = std::make_shared<SPXOperationModel>();
    applyModel(entry);
}

void SPXBeautyController::redoDone() {
    continuousUndoCount_ = 0;
    wasBeautyInitialized_ = false;
    checkBeautyInitialzedButtonEnabled();
}

void SPXBeautyController::checkBeautyInitialzedButtonEnabled() {
    if (!resetButton_) return;
    // Never over the tone tab, whose own Reset takes that row, nor while the original is shown.
    const bool offered = continuousUndoCount_ >= kUndosBeforeReset && currentBeautyControllerMode() != kToneTab &&
                         !tempDisplayEditImage_ && !faceSettingShown_;
    resetButton_->setHidden(!offered);
}

void SPXBeautyController::initializeUndoCount() {
    if (resetButton_ && !resetButton_->isHidden()) {
        resetButton_->setHidden(true);
        continuousUndoCount_ = 0;
    }
    if (wasBeautyInitialized_) {
        // A confirmed reset becomes final with the next change: the history starts again.
        if (redoButton_) redoButton_->setEnabled(false);
        history_->removeAllHistory(touchMode_);
        wasBeautyInitialized_ = false;
    }
}

void SPXBeautyController::handleUndoButtonLongPress(platform::ui::GestureRecognizer& recognizer) {
    TapsyTracker::didClickWithAreaId_action(touchMode_ ? "bty_tsu" : "bty_und", "undolongpress");
    if (recognizer.state() != platform::ui::GestureRecognizerState::Began || closing_) return;
    continuousUndoCount_ = kUndosBeforeReset;
    checkBeautyInitialzedButtonEnabled();
}

void SPXBeautyController::handleBeautyInitializationButton() {
    if (closing_) return;
    TapsyTracker::didClickWithAreaId_action(touchMode_ ? "bty_tsu" : "bty_und", "resetbutton");
    std::weak_ptr<SPXBeautyController> weak = selfPtr();
    auto alert = SPXCustomAlertView::initWithStyle(2);
    alert->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("beauty_popup_message_undo_all"), SPXLocalizedString("alert_no_cancel"),
        [] { TapsyTracker::didClickWithAreaId_action("bty_rst", "resetnobutton"); },
        SPXLocalizedString("beauty_popup_button_undo_all"),
        [weak] {
            TapsyTracker::didClickWithAreaId_action("bty_rst", "resetokbutton");
            if (auto self = weak.lock()) self->resetAllChanges();
        },
        true);
}

void SPXBeautyController::resetAllChanges() {
    if (closing_ || !helper_) return;
    wasBeautyInitialized_ = true;
    continuousUndoCount_ = 0;
    if (resetButton_) resetButton_->setHidden(true);
    baseIndex_ = 0;
    if (!touchMode_) {
        (void)helper_->waitUntilAllOperationsAreFinished();
        helper_->setImage(cropImage_);
        helper_->setBeautyAppliedImage(cropImage_);
    }
    cancelDelayedSliderCalls();  // a waiting slider rest would render the old levels
    model_ = std::make_shared<SPXOperationModel>();
    updateBeautyAutoFilterForOpeartionModel(nullptr);
    applyBeautyFilter(false);
    if (auto d = delegate()) d->beautyControllerDidResetAllChanges(*this);
    // The history stays until the next change, so that redo can take the reset back.
    if (undoButton_) undoButton_->setEnabled(false);
    if (redoButton_) redoButton_->setEnabled(true);
    if (touchMode_) touchSetOkButtonEnabled(false);
}

void SPXBeautyController::beautyHistoryManager_enableUndoButton(SPXBeautyHistoryManager*, bool enabled) {
    if (undoButton_) undoButton_->setEnabled(enabled);
    // Undo ran out while older changes were pushed out of the history: reset still reaches them
    // (not over the tone tab, whose own Reset takes that place).
    if (!enabled && resetButton_ && history_ && history_->historyIndex(touchMode_) > 0 &&
        currentBeautyControllerMode() != kToneTab)
        resetButton_->setHidden(false);
}

void SPXBeautyController::beautyHistoryManager_enableRedoButton(SPXBeautyHistoryManager*, bool enabled) {
    if (redoButton_) redoButton_->setEnabled(enabled);
}

bool SPXBeautyController::isBeautyEdited() const {
    return (model_ && !model_->isEmptyModel()) || toneController_->isBeautyEdited();
}

void SPXBeautyController::saveChangeManagerStatus(SPXImageEditChangeManager& changeManager) const {
    auto entry = history_->history_isBeautyTouchMode(history_->historyIndex(false), false);
    changeManager.operationModel = entry ? entry->copy() : std::make_shared<SPXOperationModel>();
    toneController_->saveChangeManagerStatus(changeManager);
}

bool SPXBeautyController::isImageChanged(const SPXImageEditChangeManager& changeManager) const {
    auto reference = wasBeautyInitialized_ ? std::make_shared<SPXOperationModel>()
                                           : history_->history_isBeautyTouchMode(history_->historyIndex(false), false);
    if (!reference) reference = std::make_shared<SPXOperationModel>();
    const auto& saved = changeManager.operationModel;
    const bool same = reference->isEqual(saved.get());
    if (!same) return true;
    return toneController_->isImageChanged(changeManager);
}

bool SPXBeautyController::isChangedSinceOpening() const {
    if (toneController_->isBeautyEdited()) return true;
    return openingModel_ && !model_->isEqual(openingModel_.get());
}

// ---- Show original ----

void SPXBeautyController::handleShowOriginalButtonDown() {
    const int mode = currentBeautyControllerMode();
    // With a touch tool of the touch panel open the tool's own area counts the press; the skin
    // care panel counts it under its own area, tool open or not.
    if (mode == 3 && touchMode_ && activeTouchController_) activeTouchController_->handleOriginalButton();
    else if (mode >= 0 && mode < kTabCount) TapsyTracker::didClickWithAreaId_action(kPanelAreas[mode], "originalbutton");
    showOriginalStartTime_ = platform::dispatch::Clock::now();
    isShowOriginalButtonTapped_ = true;
    animateShowOriginalButton(false);
    setUndoRedoHidden(true);
    for (const auto& b : {resetButton_, faceControlButton_, moveAreaButton_})
        if (b) b->setHidden(true);
    toneController_->resetButton()->setHidden(true);
    auto photo = photoView();
    if (!photo) return;
    if (!tempDisplayEditImage_) tempDisplayEditImage_ = photo->image();
    photo->setImage(cropImage_);
    auto context = editContext_.lock();
    if (auto canvas = context ? context->beautyTouchCanvas() : nullptr) {
        canvas->setIsGesturesEnabled(false);
        if (touchMode_) {
            canvas->hideTargetViewLayer(false);
            canvas->showScaleLayer(false);
        }
    }
}

void SPXBeautyController::handleShowOriginalButtonUp() {
    if (!tempDisplayEditImage_) return;
    const double held = platform::dispatch::Clock::now() - showOriginalStartTime_;
    // Under 0.3 s is a quick press; exactly 0.3 s is a hold (clock readings are not exact sums).
    showOriginalTapCount_ = held < 0.3 - 1e-9 ? showOriginalTapCount_ + 1 : 0;
    const bool toneTab = currentBeautyControllerMode() == kToneTab;
    setUndoRedoHidden(toneTab);
    toneController_->resetButton()->setHidden(!toneTab);
    if (auto photo = photoView()) photo->setImage(tempDisplayEditImage_);
    tempDisplayEditImage_.reset();
    checkBeautyInitialzedButtonEnabled();
    // Face control back over the level panels, the move area with a touch tool.
    updateFaceControlButton();
    auto context = editContext_.lock();
    auto canvas = context ? context->beautyTouchCanvas() : nullptr;
    if (touchMode_ && canvas) canvas->setIsGesturesEnabled(!moveAreaButton_ || !moveAreaButton_->isSelected());
    // Quick taps instead of holding: the guide to holding, three times a visit at most.
    if (canvas && SPXTooltipManager::isAvailableBeautyTooltipShowOriginal() && showOriginalTapCount_ >= 2 &&
        showOriginalTooltipCount_ <= 2) {
        SPXBeautyTooltip::sharedObject()->presentModeType_sender_positionFromSender_align_exceptView(
            8, rootView(), centreOf(canvas->bounds()), 0, showOriginalButton_);
        showOriginalTapCount_ = 0;
        ++showOriginalTooltipCount_;
    }
}

// ---- Face control and move area ----

void SPXBeautyController::setFaceControlImage(bool faceSet) {
    if (!faceControlButton_) return;
    if (faceSet) SPXSkinManager::setBeautyEditButtonFaceSettingSuccess(faceControlButton_);
    else SPXSkinManager::setBeautyEditButtonFaceSettingFail(faceControlButton_);
}

void SPXBeautyController::updateFaceControlButton() {
    if (moveAreaButton_) {
        if (!touchMode_) leaveMoveArea();
        moveAreaButton_->setHidden(!touchMode_);
    }
    if (!faceControlButton_) return;
    faceControlButton_->setHidden(faceSettingShown_ || touchMode_ || currentBeautyControllerMode() > 2);
}

void SPXBeautyController::setEditContext(std::weak_ptr<SPXBeautyEditContext> context) {
    editContext_ = context;
    for (const std::shared_ptr<SPXBeautyBaseController>& panel :
         {std::static_pointer_cast<SPXBeautyBaseController>(skinController_),
          std::static_pointer_cast<SPXBeautyBaseController>(faceController_),
          std::static_pointer_cast<SPXBeautyBaseController>(eyesController_),
          std::static_pointer_cast<SPXBeautyBaseController>(touchController_),
          std::static_pointer_cast<SPXBeautyBaseController>(skinCareController_),
          std::static_pointer_cast<SPXBeautyBaseController>(toneController_)})
        if (panel) panel->setEditContext(context);
    // A record without a screen (the screen is going): the tone menu goes with it.
    const auto record = context.lock();
    if (toneController_ && (!record || !record->viewController())) toneController_->setToneMenuView(nullptr);
}

void SPXBeautyController::handlePinchGesture() {
    const int mode = currentBeautyControllerMode();
    if (faceSettingMenu_ && !faceSettingMenu_->isHidden())
        TapsyTracker::didClickWithAreaId_action("bty_fst", "pinch");
    else if (mode >= 0 && mode < kTabCount)
        TapsyTracker::didClickWithAreaId_action(kPanelAreas[mode], "pinch");
    if (mode == kTouchTab && touchMode_ && activeTouchController_) activeTouchController_->handlePinch();
}

void SPXBeautyController::handleZoomInOutButton(bool zoomOut) {
    if (currentBeautyControllerMode() == kTouchTab && touchMode_ && activeTouchController_)
        activeTouchController_->handleZoomInOutButton(zoomOut);
}

void SPXBeautyController::handleMoveAreaButton() {
    auto scroll = scrollView();
    auto context = editContext_.lock();
    auto canvas = context ? context->beautyTouchCanvas() : nullptr;
    if (!touchMode_ || !scroll || !canvas) return;
    if (activeTouchController_) activeTouchController_->handleMoveAreaButton();
    canvas->hideTargetViewLayer(false);
    if (!moveAreaButton_->isSelected()) {
        SPXBeautyTooltip::sharedObject()->presentModeType_sender_positionFromSender(7, rootView(),
                                                                                   centreOf(canvas->bounds()));
        moveAreaButton_->setSelected(true);
        setUndoRedoHidden(true);
        for (const auto& b : {showOriginalButton_, resetButton_}) b->setHidden(true);
        // One finger scrolls the photo; the touch canvas takes nothing.
        scroll->setScrollEnabled(true);
        scroll->setRequiredNumberOfTouchesForScroll(1);
        canvas->setIsGesturesEnabled(false);
        if (scroll->zoomScale() == scroll->minimumZoomScale()) {
            const Size frame = scroll->frame().size;
            scroll->setContentSize(Size{frame.width, 2 * frame.height - scroll->contentSize().height});
        }
        // The zoom pair: with one finger moving the photo, the buttons zoom it.
        if (auto root = rootView())
            if (auto zoom = root->viewWithTag(kZoomGroupTag)) zoom->setHidden(false);
        return;
    }
    leaveMoveArea();
}

void SPXBeautyController::leaveMoveArea() {
    if (!moveAreaButton_ || !moveAreaButton_->isSelected()) return;
    moveAreaButton_->setSelected(false);
    setUndoRedoHidden(false);
    showOriginalButton_->setHidden(false);
    if (auto root = rootView())
        if (auto zoom = root->viewWithTag(kZoomGroupTag)) zoom->setHidden(true);
    // Two fingers move the photo again; one belongs to the touch canvas.
    if (auto scroll = scrollView()) scroll->setRequiredNumberOfTouchesForScroll(2);
    auto context = editContext_.lock();
    if (auto canvas = context ? context->beautyTouchCanvas() : nullptr; canvas && touchMode_)
        canvas->setIsGesturesEnabled(true);
    checkBeautyInitialzedButtonEnabled();
}

// ---- Face setting ----

void SPXBeautyController::handleFaceControlButton() {
    const int mode = currentBeautyControllerMode();
    if (mode >= 0 && mode <= 2) TapsyTracker::didClickWithAreaId_action(kPanelAreas[mode], "facesetbutton");
    if (!faceControlButton_->isSelected()) {
        resetButton_->setHidden(true);
        showFaceSettingMenu_animated(true, true);
    }
    auto context = editContext_.lock();
    if (auto canvas = context ? context->beautyFaceCanvas() : nullptr) canvas->showLayerHandler();
}

void SPXBeautyController::showFaceSettingMenu_animated(bool show, bool animated) {
    auto status = status_.lock();
    auto context = editContext_.lock();
    auto faceCanvas = context ? context->beautyFaceCanvas() : nullptr;
    auto root = rootView();
    auto scroll = scrollView();
    if (!status || !faceCanvas || !root || !scroll || closing_ || touchMode_ || show == faceSettingShown_) return;
    const Size screenSize = root->bounds().size;
    if (resetButton_) resetButton_->setHidden(true);
    if (!faceSettingMenu_) {
        faceSettingMenu_ = SPXBeautyFaceSettingMenuView::create(
            Rect{screenSize.width, screenSize.height - kMenuHeight, screenSize.width, kMenuHeight}, root,
            faceCanvas->frame(), std::weak_ptr<SPXBeautyCommonControlDelegate>(selfPtr()));
        faceSettingMenu_->setHidden(true);
        root->addSubview(faceSettingMenu_);
    }
    faceSettingShown_ = show;
    if (show) {
        faceCanvas->setImageSize(status->fitImageSize());
        const _facePosition position =
            status->isFaceRecognized() || !helper_ ? status->facePosition() : helper_->facePosition();
        faceCanvas->setupFaceWithPosition_isFaceRecognized(position, status->isFaceRecognized());
        faceCanvas->setZoomScale(scroll->zoomScale());
        faceCanvas->setHidden(false);
        faceCanvas->setIsGesturesEnabled(true);
        setUndoRedoHidden(true);
        showOriginalButton_->setHidden(true);
        faceControlButton_->setSelected(true);
        updateFaceControlButton();
        if (auto s = screen()) s->setEditMode(3);
        faceSettingMenu_->updateMenuText();
        faceSettingMenu_->enableOKButton(false);
        if (status->isFirstFaceRecognitionFail()) {
            faceSettingMenu_->showFaceRecognizeFailPopup();
            faceCanvas->showLayerHandler();
            status->setFirstFaceRecognitionFail(false);
        } else {
            SPXBeautyTooltip::sharedObject()->presentModeType_sender_positionFromSender(6, root,
                                                                                       centreOf(faceCanvas->bounds()));
        }
    }
    // The setting menu slides in from the right as the open panel's menu and the bottom menu
    // slide out to the left, and back the other way.
    const float W = screenSize.width, top = screenSize.height - kMenuHeight;
    auto menu = faceSettingMenu_;
    const int mode = currentBeautyControllerMode();
    std::shared_ptr<View> panelMenu;
    if (mode == 0 && skinController_) panelMenu = skinController_->skinMenuView();
    if (mode == 1 && faceController_) panelMenu = faceController_->faceMenuView();
    if (mode == 2 && eyesController_) panelMenu = eyesController_->eyesMenuView();
    const auto control = hub();
    const Rect panelIn{0, 0, W, 107}, panelOut{-W, 0, W, 107};
    if (show) {
        menu->setFrame(Rect{W, top, W, kMenuHeight});
        menu->setHidden(false);
    } else {
        if (panelMenu) {
            panelMenu->setFrame(panelOut);
            panelMenu->setHidden(false);
        }
        if (control) control->transitMainMenuHorizontal_show(true, true);
    }
    auto animations = [menu, panelMenu, control, show, W, top, panelIn, panelOut] {
        menu->setFrame(Rect{show ? 0 : W, top, W, kMenuHeight});
        if (panelMenu) panelMenu->setFrame(show ? panelOut : panelIn);
        if (control) control->transitMainMenuHorizontal_show(show, true);
    };
    auto completion = [menu, panelMenu, control, show, top, W, panelIn](bool) {
        if (show) {
            if (panelMenu) {
                panelMenu->setFrame(panelIn);
                panelMenu->setHidden(true);
            }
            if (control) control->transitMainMenuHorizontal_show(true, false);
        } else {
            menu->setFrame(Rect{0, top, W, kMenuHeight});
            menu->setHidden(true);
        }
    };
    if (!animated) {
        animations();
        completion(true);
        return;
    }
    Application::sharedApplication().beginIgnoringInteractionEvents();
    View::animateWithDuration_delay_options_animations_completion(0.4, 0, 256, animations, [completion](bool finished) {
        completion(finished);
        Application::sharedApplication().endIgnoringInteractionEvents();
    });
}

void SPXBeautyController::endFaceSetting() {
    auto context = editContext_.lock();
    if (auto canvas = context ? context->beautyFaceCanvas() : nullptr) {
        canvas->deselectLayer();
        canvas->setIsGesturesEnabled(false);
        canvas->setHidden(true);
    }
    if (auto scroll = scrollView()) scroll->setScrollEnabled(true);
    faceControlButton_->setSelected(false);
    setUndoRedoHidden(currentBeautyControllerMode() == kToneTab);
    showOriginalButton_->setHidden(false);
    if (auto s = screen()) s->setEditMode(currentImageEditMode());
    showFaceSettingMenu_animated(false, true);
    updateFaceControlButton();
    checkBeautyInitialzedButtonEnabled();
}

void SPXBeautyController::beautyFaceSettingMenuView_didTapCancelFaceSetting(SPXBeautyFaceSettingMenuView&) {
    endFaceSetting();
}

void SPXBeautyController::beautyFaceSettingMenuView_didTapOkFaceSetting(SPXBeautyFaceSettingMenuView&) {
    auto status = status_.lock();
    auto context = editContext_.lock();
    auto canvas = context ? context->beautyFaceCanvas() : nullptr;
    if (status && helper_ && canvas) {
        // The marks come back without a face rectangle: the engine derives the face from the
        // eyes and the mouth (wider than the status's eyes-to-chin box, so slimming reaches the
        // cheeks). Any render still running finishes first: the engine takes one caller at a time.
        const _facePosition marks = canvas->facePosition();
        (void)helper_->waitUntilAllOperationsAreFinished();
        helper_->setFaceRecognize(marks);
        status->setFacePosition(marks);
        status->setFaceRecognized(true);
        setFaceControlImage(true);
        if (auto h = hub())
            for (int tab : {1, 2}) h->setWarningIcon_isShow(tab, false);
        faceController_->setFaceRecognition(true);
        eyesController_->setFaceRecognition(true);
    }
    endFaceSetting();
}

void SPXBeautyController::beautyFaceCanvas_didChangeLayer(SPXBeautyFaceCanvas&, SPXBeautyFaceCanvasTargetLayer*) {
    if (faceSettingMenu_) faceSettingMenu_->enableOKButton(true);
}

// ---- Touch tools ----

void SPXBeautyController::touchSetOkButtonEnabled(bool enabled) {
    activeTouchController_->setOkButtonEnabled(enabled);
    if (auto ok = touchOkButton_.lock()) ok->setEnabled(enabled);
}

bool SPXBeautyController::beautyTouchController_shouldReceiveTouch(SPXBeautyTouchCorrectionController&,
                                                                    platform::ui::Touch& touch) {
    auto scroll = scrollView();
    if (scroll && scroll->zoomScale() < scroll->minimumZoomScale()) return false;
    const auto root = rootView();
    if (root && undoRedoWrapperView_ && undoRedoWrapperView_->frame().contains(touch.locationInView(root.get())))
        return false;
    return true;
}

void SPXBeautyController::beautyTouchControllerWillShowAnimation() {
    if (undoRedoWrapperView_) undoRedoWrapperView_->setHidden(true);
    if (showOriginalButton_) showOriginalButton_->setHidden(true);
}

void SPXBeautyController::beautyTouchControllerDidRemoveAnimation() {
    if (moveAreaButton_ && moveAreaButton_->isSelected()) return;
    if (undoRedoWrapperView_) undoRedoWrapperView_->setHidden(false);
    if (showOriginalButton_) showOriginalButton_->setHidden(false);
}

void SPXBeautyController::beautyTouchController_didTapMenuButton(SPXBeautyTouchCorrectionController& controller,
                                                                int mode) {
    if (closing_ || touchMode_ || !helper_) return;
    // The panel whose tool was chosen handles the touches, the page and OK or Cancel.
    activeTouchController_ = std::static_pointer_cast<SPXBeautyTouchCorrectionController>(controller.shared_from_this());
    touchMode_ = true;
    updateFaceControlButton();
    touchRequestCount_ = 0;
    touchAppliedCount_ = 0;
    continuousUndoCount_ = 0;
    // A pending reset waits while the tool is open: OK makes it final, Cancel brings it back.
    wasBeautyInitializedBackup_ = wasBeautyInitialized_;
    wasBeautyInitialized_ = false;
    checkBeautyInitialzedButtonEnabled();
    cancelDelayedSliderCalls();  // a waiting level render would land on the touch base
    history_->initTouchHistory();
    undoButton_->setEnabled(false);
    redoButton_->setEnabled(false);
    const auto image = helper_->beautyAppliedImage() ? helper_->beautyAppliedImage() : cropImage_;
    auto context = editContext_.lock();
    auto canvas = context ? context->beautyTouchCanvas() : nullptr;
    controller.setImageSize_imageScale_canvasSize(image ? image->size() : Size{}, image ? image->scale() : 1,
                                                  canvas ? canvas->frame().size : Size{});
    if (canvas) canvas->setDelegate(std::weak_ptr<SPXBeautyTouchCanvasDelegate>(activeTouchController_));
    if (auto scroll = scrollView()) controller.setZoomScale(scroll->zoomScale());
    if (auto d = delegate()) d->beautyController_didSelectBeautyTouchMode(*this, mode);
    if (auto s = screen()) s->beautyTouchControllerDidChangeTouchMode(mode);
}

void SPXBeautyController::beautyTouchController_didTouchWithList_mode_firstTouchChecked(
    SPXBeautyTouchCorrectionController&, const std::shared_ptr<SPXOperationModel::TouchList>& list, int mode,
    bool firstTouchChecked) {
    if (!helper_) return;
    if (!firstTouchChecked) {
        // The first touch since the tool opened: the current result becomes the touch base.
        prevOperationModel_ = model_;
        model_ = std::make_shared<SPXOperationModel>();
        model_->setBeautyOriginalImageIndex(baseIndex_);
        (void)helper_->waitUntilAllOperationsAreFinished();
        helper_->setImage(helper_->beautyAppliedImage() ? helper_->beautyAppliedImage() : cropImage_);
        if (auto ok = touchOkButton_.lock()) ok->setEnabled(true);
    }
    model_->touchSlim_withType(list, SPXBeautyTouchCorrectionController::touchParamsTypeForMode(mode));
}

void SPXBeautyController::beautyTouchControllerDidFinishTouch(SPXBeautyTouchCorrectionController&) {
    if (!helper_) return;
    initializeUndoCount();
    model_->setBeautyOriginalImageIndex(baseIndex_);
    history_->addHistory_isBeautyTouchMode(model_, true);
    // A request still waiting is dropped for this one; its strokes ride along so none is lost.
    // A running one draws on the last render and keeps its own.
    const int dropped = std::max(0, helper_->cancelQueuedRetouch());
    auto request = std::make_shared<SPXOperationModel>();
    request->setTouches(std::make_shared<SPXOperationModel::TouchList>());
    history_->mergeUnrequestOperation_requestCount(request, dropped + 1);
    request->setTouchRequestCount(dropped + 1);
    ++touchRequestCount_;
    std::weak_ptr<SPXBeautyController> weak = selfPtr();
    helper_->applyFilterForOpertion_touchCached_completionBlock(request, true, [weak](ImagePtr image, int count) {
        if (auto self = weak.lock()) {
            self->touchAppliedCount_ += count;
            ++self->renderCount_;
            // The magnifier shows the touched photo once it is on screen.
            self->showRetouchedImage(image, [weak] {
                auto self = weak.lock();
                auto context = self ? self->editContext_.lock() : nullptr;
                if (auto canvas = context ? context->beautyTouchCanvas() : nullptr) canvas->updateScaleTargetImage();
            });
        }
    });
}

void SPXBeautyController::leaveTouchMode(bool finished) {
    touchMode_ = false;
    updateFaceControlButton();
    if (auto s = screen()) {
        const int mode = activeTouchController_->currentBeautyTouchMode();
        if (finished) s->beautyTouchControllerDidFinishTouchMode(mode);
        else s->beautyTouchControllerDidCancelTouchMode(mode);
    }
    history_->initTouchHistory();
    undoButton_->setEnabled(history_->historyIndex(false) > 0);
    redoButton_->setEnabled(history_->historyIndex(false) + 1 < history_->historyCount(false));
}

void SPXBeautyController::beautyTouchController_didTapOK(SPXBeautyTouchCorrectionController& controller) {
    if (!touchMode_ || !helper_) return;
    if (!controller.isFirstTouchChecked()) {
        leaveTouchMode(true);
        return;
    }
    // The touched photo becomes base image n + 1; its strokes form one normal history entry.
    ++baseIndex_;
    auto commit = std::make_shared<SPXOperationModel>();
    commit->setTouches(std::make_shared<SPXOperationModel::TouchList>());
    history_->addRemovedOperation(commit);
    history_->mergeUnrequestOperation_requestCount(commit, history_->historyIndex(true));
    commit->setBeautyOriginalImageIndex(baseIndex_);
    leaveTouchMode(true);
    // A reset pending when the tool opened becomes final: the history restarts from the commit.
    wasBeautyInitialized_ = false;
    if (wasBeautyInitializedBackup_) history_->removeAllHistory(false);
    wasBeautyInitializedBackup_ = false;
    history_->addHistory_isBeautyTouchMode(commit, false);
    applyBlinkRule();
    model_ = std::make_shared<SPXOperationModel>();
    model_->setBeautyOriginalImageIndex(baseIndex_);
    updateBeautyAutoFilterForOpeartionModel(model_);
    SPXActivityHUD::showInCenter(rootView());
    Application::sharedApplication().beginIgnoringInteractionEvents();
    std::weak_ptr<SPXBeautyController> weak = selfPtr();
    // The indicator stays until the touched photo is on screen, after the tone pass.
    const auto done = [] {
        SPXActivityHUD::dismiss();
        Application::sharedApplication().endIgnoringInteractionEvents();
    };
    helper_->saveBeautyAppliedImage_completionBlock(baseIndex_, [weak, done](ImagePtr image) {
        auto self = weak.lock();
        if (!self || !image || !self->helper_ || !self->screen()) {
            done();
            return;
        }
        self->helper_->setImage(image);
        self->helper_->setBeautyAppliedImage(image);
        self->showRetouchedImage(image, done);
    });
}

void SPXBeautyController::beautyTouchController_didTapCancel_isChanged(SPXBeautyTouchCorrectionController&,
                                                                       bool isChanged) {
    if (!touchMode_ || !helper_) return;
    leaveTouchMode(false);
    wasBeautyInitialized_ = wasBeautyInitializedBackup_;
    wasBeautyInitializedBackup_ = false;
    // Strokes all undone leave no question to ask, but the bridge still holds the touch base
    // (levels baked in) and the model only the touches: the levels and base come back as after
    // a change, or the next level change would apply them twice and Done would see no retouch.
    if (!isChanged && !prevOperationModel_) return;
    auto levels = prevOperationModel_ ? prevOperationModel_ : std::make_shared<SPXOperationModel>();
    prevOperationModel_.reset();
    if (!isChanged) {
        // Back to the photo and levels from before the tool: the base image with the kept levels.
        model_ = levels;
        if (auto base = getSourceImage(baseIndex_)) helper_->setImage(base);
        updateBeautyAutoFilterForOpeartionModel(model_);
        applyBeautyFilter(false);
        return;
    }
    // Strokes are discarded: the touch base (the photo as it was before the tool, levels in it)
    // rendered without touches comes back while input waits under the indicator.
    auto hold = std::make_shared<InteractionHold>(rootView());
    model_ = std::make_shared<SPXOperationModel>();
    model_->setBeautyOriginalImageIndex(baseIndex_);
    showProgressView(true);
    if (auto d = delegate()) d->beautyControllerDidStartApplyingFilter(*this);
    std::weak_ptr<SPXBeautyController> weak = selfPtr();
    helper_->applyFilterForOpertion_touchCached_completionBlock(model_, false, [weak, hold](ImagePtr image, int count) {
        auto self = weak.lock();
        if (self && self->helper_) {
            self->touchAppliedCount_ += count;
            ++self->renderCount_;
            // The bridge goes back to the base image, on which the kept levels apply.
            (void)self->helper_->waitUntilAllOperationsAreFinished();
            if (auto base = self->getSourceImage(self->baseIndex_)) self->helper_->setImage(base);
        }
        // Input comes back whatever the render brought; the tool's page leaves only now.
        hold->end();
        if (!self) return;
        if (self->screen()) self->activeTouchController_->hideTouchApplyDetailView_animated(true);
        if (image) {
            self->showRetouchedImage(image);
        } else {
            // Nothing came back: the screen still shows the strokes, so the kept levels render
            // again on the base image.
            self->afterStepForBeautyFilter();
            self->applyBeautyFilter(false);
        }
    });
    model_ = levels;
    updateBeautyAutoFilterForOpeartionModel(model_);
}
