#include "beauty/SPXBeautyImageEditViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "beauty/SPXBeautyFaceCanvas.h"
#include "beauty/SPXBeautyFaceRecognitionFailView.h"
#include "beauty/SPXBeautyFaceSettingMenuView.h"
#include "beauty/SPXBeautyEditContext.h"
#include "beauty/SPXBeautyMenu.h"
#include "beauty/SPXBeautyStaticController.h"
#include "beauty/SPXBeautyTooltip.h"
#include "beauty/SPXSkinManager+Beauty.h"
#include "beauty/SPXBeautyToneController.h"
#include "beauty/SPXBeautyTouchApplyDetailViewController.h"
#include "beauty/SPXBeautyTouchCanvas.h"
#include "beauty/SPXImageBeautyHelper.h"
#include "beauty/SPXOperationModel.h"
#include "editor/SPXImageEditStatusManager.h"
#include "editor/SPXImageEditUtils.h"
#include "filters/SPXStaticFilterControllerContract.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXMath.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/SPXUtility+TempImage.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/foundation/Log.h"
#include "platform/system/AudioSession.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXTooltipManager.h"

using platform::dispatch::DispatchQueue;
using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Application;
using platform::ui::Button;
using platform::ui::ImageView;
using platform::ui::ScrollView;
using platform::ui::Slider;
using platform::ui::View;

namespace {
constexpr float kMenuHeight = SPXBeautyStaticController::kMenuHeight;
// The two slider rows of a slider panel.
constexpr float kSliderTopY = 18, kSliderBottomY = 58;
// The tabs in menu order: three slider panels, the two touch panels, tone.
constexpr int kTouchTab = 3, kSkinCareTab = 4, kToneTab = 5, kTabCount = 6;
constexpr int kUndosBeforeReset = 5;
constexpr double kSliderRestSeconds = 0.5;
constexpr int kAutoSmoothingLevel = 40;
// The operation types of the face areas, in area order: head, cheekbone, cheek, chin.
constexpr int kFaceAreaTypes[4] = {SPXBeautyOperationTypeHead, SPXBeautyOperationTypeCheekbone,
                                   SPXBeautyOperationTypeFace, SPXBeautyOperationTypeChin};

void (*const kToolLooks[6])(const SPXSkinManager::ButtonPtr&) = {
    SPXSkinManager::setBeautyEditTouchButtonSlimming,     SPXSkinManager::setBeautyEditTouchButtonEnlargeEyes,
    SPXSkinManager::setBeautyEditTouchButtonVolumize,     SPXSkinManager::setBeautyEditTouchButtonNoseReshaping,
    SPXSkinManager::setBeautyEditSkinCareButtonBlemishes, SPXSkinManager::setBeautyEditSkinCareButtonDarkCircle};

bool isUsable(const std::shared_ptr<platform::graphics::Image>& image) {
    return image && image->size().width > 0 && image->size().height > 0;
}
}  // namespace

SPXBeautyImageEditViewController::SPXBeautyImageEditViewController(ImagePtr cropImage, ObjectPtr filterController)
    : cropImage_(std::move(cropImage)),
      filterController_(std::dynamic_pointer_cast<SPXStaticFilterControllerContract>(filterController)),
      model_(std::make_shared<SPXOperationModel>()),
      editContext_(std::make_shared<SPXBeautyEditContext>()),
      history_(std::make_shared<SPXBeautyHistoryManager>()) {
    canvasSize_ = SPXImageEditUtils::canvasSize();
    if (auto edit = SPXImageEditStatusManager::sharedManager()) {
        auto status = std::dynamic_pointer_cast<SPXBeautyStatusManager>(edit->beautyStatusManager());
        status_ = status;
        if (status) status->setCanvasSize(canvasSize_);
    }
    // The show-original guide is offered on the first, third and fifth opening.
    SPXTooltipManager::increaseBeautyTooltipImageEditCount();
}

SPXBeautyImageEditViewController::~SPXBeautyImageEditViewController() {
    // The visit's base images go to the trash folder; the bridge and status stay with the editor.
    SPXUtility::moveTempBeautyImageToTrash();
    editContext_->clear();
    helper_.reset();
    if (scrollView_) scrollView_->setDelegate({});
}

std::shared_ptr<SPXBeautyImageEditViewController> SPXBeautyImageEditViewController::selfPtr() {
    return std::static_pointer_cast<SPXBeautyImageEditViewController>(shared_from_this());
}

void SPXBeautyImageEditViewController::setBeautyHelper(const ObjectPtr& helper) {
    helper_ = std::dynamic_pointer_cast<SPXImageBeautyHelper>(helper);
}

void SPXBeautyImageEditViewController::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    TapsyTracker::updateEditMode(1);
}

void SPXBeautyImageEditViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    if (auto status = status_.lock()) status->setDelegate(std::weak_ptr<SPXBeautyStatusManagerDelegate>(selfPtr()));
    history_->setDelegate(std::weak_ptr<SPXBeautyHistoryManagerDelegate>(selfPtr()));
    // Sounds of the screen mix with what other programs play; failures are of no consequence.
    auto& audio = platform::system::AudioSession::sharedInstance();
    (void)audio.setCategory(platform::system::kAudioSessionCategoryAmbient);
    (void)audio.setActive(true);
    view()->setBackgroundColor(Color::black());
    setupStage();
    setupSkinMenu();
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    DispatchQueue::main()->async([weak] {
        if (auto self = weak.lock()) self->startVisit();
    });
}

void SPXBeautyImageEditViewController::setupStage() {
    const Rect canvas{0, 0, canvasSize_.width, canvasSize_.height};
    canvasView_ = std::make_shared<View>(canvas);
    canvasView_->setBackgroundColor(Color::black());
    view()->addSubview(canvasView_);
    scrollView_ = std::make_shared<ScrollView>(canvas);
    scrollView_->setContentSize(canvasSize_);
    scrollView_->setMinimumZoomScale(1.0f);
    scrollView_->setMaximumZoomScale(4.0f);
    scrollView_->setDelegate(std::weak_ptr<platform::ui::ScrollViewDelegate>(selfPtr()));
    canvasView_->addSubview(scrollView_);
    stageView_ = std::make_shared<View>(canvas);
    stageView_->setUserInteractionEnabled(true);
    scrollView_->addSubview(stageView_);
    photoView_ = std::make_shared<ImageView>(canvas);
    photoView_->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    photoView_->setImage(cropImage_);
    stageView_->addSubview(photoView_);
    // The touch canvas lies over the photo; it takes touches only while a touch tool is armed.
    touchCanvas_ = SPXBeautyTouchCanvas::create(canvas);
    touchCanvas_->setHidden(true);
    touchCanvas_->setUserInteractionEnabled(false);
    touchCanvas_->setStageImageView(photoView_);
    stageView_->addSubview(touchCanvas_);
    // The face canvas lies over both; it takes touches only while the face setting menu shows.
    faceCanvas_ = SPXBeautyFaceCanvas::create(canvas);
    faceCanvas_->setHidden(true);
    faceCanvas_->setStagePhotoView(photoView_);
    faceCanvas_->setGestureView(faceCanvas_);
    faceCanvas_->setIsGesturesEnabled(false);
    faceCanvas_->setDelegate(std::weak_ptr<SPXBeautyFaceCanvasDelegate>(selfPtr()));
    stageView_->addSubview(faceCanvas_);
    editContext_->setStagePhotoView(photoView_);
    editContext_->setCanvasScrollView(scrollView_);
    editContext_->setBeautyFaceCanvas(faceCanvas_);
    editContext_->setBeautyTouchCanvas(touchCanvas_);
    editContext_->setViewController(std::weak_ptr<platform::ui::ViewController>(selfPtr()));
    touchController_ = std::make_shared<SPXBeautyTouchCorrectionController>();
    touchController_->setDelegate(std::weak_ptr<SPXBeautyTouchCorrectionControllerDelegate>(selfPtr()));
    touchCanvas_->setDelegate(std::weak_ptr<SPXBeautyTouchCanvasDelegate>(touchController_));
    if (isUsable(cropImage_)) {
        const auto size = cropImage_->size();
        const Size fit = SPXMath::maxSizeInSize_innerRatio(canvasSize_, size.width / size.height);
        if (auto status = status_.lock()) status->setFitImageSize(fit);
        // The bridge maps the face between engine pixels and canvas points through the photo's
        // fitted size; without it every face rectangle collapses to nothing and the face and
        // eye shaping have nowhere to work.
        if (helper_) helper_->setFitImageSize(fit);
    }
}

void SPXBeautyImageEditViewController::setupSkinMenu() {
    const Size screen = view()->bounds().size;
    // The tool hub builds the bottom menu: the panel area over the row of Close, tabs and Done.
    staticController_ = std::make_shared<SPXBeautyStaticController>(editContext_, status_);
    staticController_->setDelegate(std::weak_ptr<SPXBeautyStaticControllerDelegate>(selfPtr()));
    staticController_->setupMenuInView(view());
    menuView_ = staticController_->editMenuView();
    mainMenu_ = staticController_->mainMenu();
    closeButton_ = staticController_->closeButton();
    doneButton_ = staticController_->doneButton();
    tabButtons_ = mainMenu_->buttons();
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();

    // Each slider panel holds two sliders in the 107-point panel area.
    for (int i = 0; i < 3; ++i) {
        auto panel = std::make_shared<View>(Rect{0, 0, screen.width, SPXBeautyStaticController::kPanelHeight});
        panels_.push_back(panel);
    }
    // Every slider change re-reads all four pairs of the panels: the model follows the sliders.
    auto addSlider = [&](int panel, const char* key, float y, float initial) {
        auto label = std::make_shared<platform::ui::Label>(Rect{10, y, 105, 30});
        label->setText(SPXLocalizedString(key));
        // The panel caption's skin look: it reads on the skin's panel background.
        SPXSkinManager::setBeautyEditLabel(label);
        label->setAdjustsFontSizeToFitWidth(true);
        panels_[panel]->addSubview(label);
        auto slider = std::make_shared<Slider>(Rect{120, y, screen.width - 135, 30});
        slider->setMinimumValue(0);
        slider->setMaximumValue(100);
        slider->setValue(initial);
        const std::string sliderKey = key;
        auto changed = [weak, panel, sliderKey](bool ended) {
            auto self = weak.lock();
            if (!self) return;
            if (panel == 0) {
                const bool whitening = sliderKey == "beauty_skin_whitening";
                auto& s = whitening ? self->whiteningSlider_ : self->smoothingSlider_;
                const int level = static_cast<int>(std::lround(s->value()));
                if (whitening) self->brightenSkinWithLevel_isSliderTouchEnded(level, ended);
                else self->smoothenSkinWithLevel_isSliderTouchEnded(level, ended);
                return;
            }
            if (panel == 1 && self->faceSlimSelectView_) {
                // Touching a face slider confirms the open chooser; an empty choice holds it.
                auto chooser = self->faceSlimSelectView_;
                chooser->tapCloseButton(nullptr);
                if (chooser->isSlimmingAreaEmpmty()) {
                    self->updateSlidersFromModel();
                    return;
                }
            }
            auto& balance = panel == 1 ? self->faceBalanceSlider_ : self->eyesBalanceSlider_;
            // The balance snaps to its centre within three points of it.
            if (balance->value() > 47 && balance->value() < 53) balance->setValue_animated(50, true);
            if (panel == 1)
                self->slimmingFaceWithSlimming_balance_isSliderTouchEnded(self->slimmingSlider_->value(),
                                                                          balance->value(), ended);
            else
                self->enlargeEyesWithEnlarging_balance_isSliderTouchEnded(self->enlargeEyesSlider_->value(),
                                                                          balance->value(), ended);
        };
        slider->addTarget_action_forControlEvents(
            selfPtr(), "sliderValueChanged:", [changed](platform::ui::Control&, platform::ui::Event*) { changed(false); },
            platform::ui::kControlEventValueChanged);
        slider->addTarget_action_forControlEvents(
            selfPtr(), "sliderTouchEnded:", [changed](platform::ui::Control&, platform::ui::Event*) { changed(true); },
            platform::ui::kControlEventTouchUpInside | platform::ui::kControlEventTouchUpOutside);
        panels_[panel]->addSubview(slider);
        return slider;
    };
    whiteningSlider_ = addSlider(0, "beauty_skin_whitening", kSliderTopY, 0);
    smoothingSlider_ = addSlider(0, "beauty_skin_smoothing", kSliderBottomY, 0);
    slimmingSlider_ = addSlider(1, "beauty_face_slimming", kSliderTopY, 0);
    faceBalanceSlider_ = addSlider(1, "beauty_face_slimming_balance", kSliderBottomY, 50);
    setupFaceFigure(panels_[1]);
    enlargeEyesSlider_ = addSlider(2, "beauty_eyes_big", kSliderTopY, 0);
    eyesBalanceSlider_ = addSlider(2, "beauty_eyes_big_balance", kSliderBottomY, 50);

    auto makeButton = [&](const std::string& title, Rect frame, std::function<void(SPXBeautyImageEditViewController&)> action,
                          const std::string& selector) {
        auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
        button->setFrame(frame);
        button->setTitle_forState(title, platform::ui::kControlStateNormal);
        button->setTitleColor_forState(Color::whiteColor(), platform::ui::kControlStateNormal);
        button->setTitleColor_forState(Color::rgb(0.45f, 0.45f, 0.45f), platform::ui::kControlStateDisabled);
        button->setTitleColor_forState(Color::rgb(1.0f, 0.55f, 0.6f), platform::ui::kControlStateSelected);
        button->addTarget_action_forControlEvents(
            selfPtr(), selector, [weak, action](platform::ui::Control&, platform::ui::Event*) {
                if (auto self = weak.lock()) action(*self);
            },
            platform::ui::kControlEventTouchUpInside);
        return button;
    };
    // The tone panel: its own menu view, and a Reset button over the stage while it shows.
    toneController_ = std::make_shared<SPXBeautyToneController>();
    toneController_->setupView(menuView_, view());
    toneController_->setMenuDelegate(std::weak_ptr<SPXBeautyToneMenuViewDelegate>(selfPtr()));
    for (int i = kTouchTab; i <= kSkinCareTab; ++i)
        panels_.push_back(std::make_shared<View>(Rect{0, 0, screen.width, SPXBeautyStaticController::kPanelHeight}));
    panels_.push_back(toneController_->toneMenuView());
    for (int mode = 0; mode < kTabCount; ++mode) staticController_->setSubMenuView_forMode(panels_[mode], mode);
    const float historyY = std::min(canvasSize_.height, menuView_->frame().origin.y) - 50;
    undoButton_ = makeButton(SPXLocalizedString("Undo"), Rect{10, historyY, 80, 44},
                             [](SPXBeautyImageEditViewController& self) { self.handleUndoButton(); }, "undo");
    redoButton_ = makeButton(SPXLocalizedString("Redo"), Rect{95, historyY, 80, 44},
                             [](SPXBeautyImageEditViewController& self) { self.handleRedoButton(); }, "redo");
    for (const auto& button : {undoButton_, redoButton_}) {
        button->setEnabled(false);
        view()->addSubview(button);
    }
    // Holding undo offers the reset of all changes at once.
    {
        auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>(
            weak, "handleUndoButtonLongPress:", [weak](platform::ui::GestureRecognizer& recognizer) {
                if (auto self = weak.lock()) self->handleUndoButtonLongPress(recognizer);
            });
        press->setMinimumPressDuration(0.3);
        undoButton_->addGestureRecognizer(press);
    }
    // Reset of all changes: offered after five undos in a row, beside redo.
    resetButton_ = makeButton(SPXLocalizedString("Reset"), Rect{180, historyY, 48, 44},
                              [](SPXBeautyImageEditViewController& self) { self.handleBeautyInitializationButton(); },
                              "resetAll");
    resetButton_->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    resetButton_->titleLabel()->setMinimumScaleFactor(0.5f);
    resetButton_->setHidden(true);
    view()->addSubview(resetButton_);
    setupTouchPanels(panels_[kTouchTab], panels_[kSkinCareTab]);
    setupFloatingControls(historyY);
    // The skin panel slides in with the first tab.
    staticController_->selectFirstTab();
    view()->bringSubviewToFront(menuView_);
}

void SPXBeautyImageEditViewController::setupFloatingControls(float rowY) {
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    auto makeButton = [&](const std::string& title, Rect frame, const std::string& selector, unsigned events,
                          std::function<void(SPXBeautyImageEditViewController&)> action) {
        auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
        button->setFrame(frame);
        button->setTitle_forState(title, platform::ui::kControlStateNormal);
        button->setTitleColor_forState(Color::whiteColor(), platform::ui::kControlStateNormal);
        button->setTitleColor_forState(Color::rgb(0.45f, 0.45f, 0.45f), platform::ui::kControlStateDisabled);
        button->setBackgroundColor(Color::rgb(0, 0, 0, 0.45f));
        button->setExclusiveTouch(true);
        button->addTarget_action_forControlEvents(
            selfPtr(), selector, [weak, action](platform::ui::Control&, platform::ui::Event*) {
                if (auto self = weak.lock()) action(*self);
            },
            events);
        return button;
    };
    // Show original: at least 54 wide, 7 points from the right edge.
    const std::string original = SPXLocalizedString("beauty_original");
    const float textWidth =
        NSStringSPXAdditions::compatibleSizeWithFont(original, platform::graphics::Font::systemFontOfSize(15)).width;
    const float originalWidth = std::max(54.0f, textWidth + 20);
    showOriginalButton_ = makeButton(original, Rect{width - 7 - originalWidth, rowY + 6, originalWidth, 32}, "originalDown",
                                     platform::ui::kControlEventTouchDown,
                                     [](SPXBeautyImageEditViewController& self) { self.handleShowOriginalButtonDown(); });
    showOriginalButton_->addTarget_action_forControlEvents(
        selfPtr(), "originalUp",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->handleShowOriginalButtonUp();
        },
        platform::ui::kControlEventTouchUpInside | platform::ui::kControlEventTouchUpOutside);
    view()->addSubview(showOriginalButton_);

    // The face control at the left of the row: marks the face by hand.
    faceControlButton_ = makeButton("", Rect{7, rowY - 32, 32, 32}, "handleFaceControlButton:",
                                    platform::ui::kControlEventTouchUpInside,
                                    [](SPXBeautyImageEditViewController& self) { self.handleFaceControlButton(); });
    faceControlButton_->setBackgroundColor(Color::clear());
    SPXSkinManager::setBeautyEditButtonFaceSetting(faceControlButton_);
    setFaceControlImage(false);
    faceControlButton_->setHidden(true);
    view()->addSubview(faceControlButton_);

    // The move area (touch tools only): while selected, one finger moves the photo instead of
    // touching it up.
    moveAreaButton_ = makeButton("", Rect{7, rowY - 32, 32, 32}, "handleMoveAreaButton:",
                                 platform::ui::kControlEventTouchUpInside,
                                 [](SPXBeautyImageEditViewController& self) { self.handleMoveAreaButton(); });
    moveAreaButton_->setBackgroundColor(Color::clear());
    SPXSkinManager::setBeautyEditButtonMove(moveAreaButton_);
    moveAreaButton_->setHidden(true);
    view()->addSubview(moveAreaButton_);

    // The zoom pair at the top right and the large scale label over the canvas.
    zoomWrapper_ = std::make_shared<View>(Rect{width - 83, 7, 76.5f, 32});
    zoomWrapper_->setUserInteractionEnabled(true);
    view()->addSubview(zoomWrapper_);
    const unsigned upEvents = platform::ui::kControlEventTouchUpInside | platform::ui::kControlEventTouchUpOutside;
    zoomOutButton_ = makeButton("-", Rect{0, 0, 38, 32}, "zoomOut", upEvents,
                                [](SPXBeautyImageEditViewController& self) { self.handleZoomInOut(false); });
    zoomInButton_ = makeButton("+", Rect{38.5f, 0, 38, 32}, "zoomIn", upEvents,
                               [](SPXBeautyImageEditViewController& self) { self.handleZoomInOut(true); });
    zoomWrapper_->addSubview(zoomOutButton_);
    zoomWrapper_->addSubview(zoomInButton_);
    for (bool zoomIn : {false, true}) {
        auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>(
            weak, "handleContinuousZoomInOut:", [weak, zoomIn](platform::ui::GestureRecognizer& recognizer) {
                if (auto self = weak.lock()) self->handleContinuousZoomInOut(zoomIn, recognizer.state());
            });
        press->setMinimumPressDuration(0.2);
        (zoomIn ? zoomInButton_ : zoomOutButton_)->addGestureRecognizer(press);
    }
    zoomScaleLabel_ = std::make_shared<platform::ui::Label>(canvasView_->frame());
    zoomScaleLabel_->setFont(platform::graphics::Font::systemFontOfSize(26));
    zoomScaleLabel_->setTextColor(Color::whiteColor());
    zoomScaleLabel_->setBackgroundColor(Color::clear());
    zoomScaleLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    zoomScaleLabel_->setUserInteractionEnabled(false);
    zoomScaleLabel_->setHidden(true);
    view()->addSubview(zoomScaleLabel_);
    updateZoomInOutButton();
}

void SPXBeautyImageEditViewController::handleShowOriginalButtonDown() {
    static const char* areas[] = {"bty_skn", "bty_fac", "bty_eye", "bty_tch", "bty_skc", "bty_col"};
    if (selectedTab_ >= 0 && selectedTab_ < kTabCount && !touchMode_)
        TapsyTracker::didClickWithAreaId_action(areas[selectedTab_], "originalbutton");
    showOriginalStartTime_ = platform::dispatch::Clock::now();
    undoButton_->setHidden(true);
    redoButton_->setHidden(true);
    resetButton_->setHidden(true);
    toneController_->resetButton()->setHidden(true);
    if (!tempDisplayEditImage_) tempDisplayEditImage_ = photoView_->image();
    photoView_->setImage(cropImage_);
    touchCanvas_->setUserInteractionEnabled(false);
}

void SPXBeautyImageEditViewController::handleShowOriginalButtonUp() {
    if (!tempDisplayEditImage_) return;
    const double held = platform::dispatch::Clock::now() - showOriginalStartTime_;
    showOriginalTapCount_ = held < 0.3 ? showOriginalTapCount_ + 1 : 0;
    const bool toneTab = selectedTab_ == kToneTab;
    undoButton_->setHidden(toneTab);
    redoButton_->setHidden(toneTab);
    toneController_->resetButton()->setHidden(!toneTab);
    photoView_->setImage(tempDisplayEditImage_);
    tempDisplayEditImage_.reset();
    checkBeautyInitializedButtonEnabled();
    if (touchMode_) touchCanvas_->setUserInteractionEnabled(true);
    // Quick taps instead of holding: the guide to holding, three times a visit at most.
    if (SPXTooltipManager::isAvailableBeautyTooltipShowOriginal() && showOriginalTapCount_ >= 2 &&
        showOriginalTooltipCount_ <= 2) {
        const platform::graphics::Rect b = touchCanvas_->bounds();
        SPXBeautyTooltip::sharedObject()->presentModeType_sender_positionFromSender_align_exceptView(
            8, view(), Point{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2}, 0, showOriginalButton_);
        showOriginalTapCount_ = 0;
        ++showOriginalTooltipCount_;
    }
}

float SPXBeautyImageEditViewController::zoomStepTarget(float zoomScale, bool zoomIn) {
    const float r = std::round(zoomScale * 10) / 10;
    // Whole halves are compared in tenths so 1.5 stays 1.5.
    const int tenths = static_cast<int>(std::lround(r * 10));
    if (zoomIn) return static_cast<float>(((tenths + 5) / 5) * 5) / 10;
    const int lowered = tenths - 5;
    return static_cast<float>(((lowered + 4) / 5) * 5) / 10;
}

std::string SPXBeautyImageEditViewController::zoomScaleText(float zoomScale) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "x%0.1f", zoomScale);
    return buffer;
}

void SPXBeautyImageEditViewController::updateZoomInOutButton() {
    if (!zoomInButton_) return;
    const float z = scrollView_->zoomScale();
    zoomInButton_->setEnabled(true);
    zoomOutButton_->setEnabled(true);
    if (z >= scrollView_->maximumZoomScale()) zoomInButton_->setEnabled(false);
    else if (z <= scrollView_->minimumZoomScale()) zoomOutButton_->setEnabled(false);
}

void SPXBeautyImageEditViewController::showZoomScaleLabel(bool show) {
    const std::uint64_t generation = ++zoomLabelGeneration_;
    zoomScaleLabel_->setHidden(!show);
    if (!show) return;
    // Hidden again a second after the last change.
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    DispatchQueue::main()->after(1.0, [weak, generation] {
        auto self = weak.lock();
        if (self && self->zoomLabelGeneration_ == generation) self->zoomScaleLabel_->setHidden(true);
    });
}

void SPXBeautyImageEditViewController::handleZoomInOut(bool zoomIn) {
    const float min = scrollView_->minimumZoomScale(), max = scrollView_->maximumZoomScale();
    zoomInButton_->setEnabled(true);
    zoomOutButton_->setEnabled(true);
    float t = zoomStepTarget(scrollView_->zoomScale(), zoomIn);
    if (!zoomIn && t <= min) {
        t = min;
        zoomOutButton_->setEnabled(false);
    }
    if (zoomIn && t >= max) zoomInButton_->setEnabled(false);
    if (t < min || t > max) return;
    zoomScaleLabel_->setText(zoomScaleText(t));
    showZoomScaleLabel(true);
    scrollView_->setZoomScale_animated(t, true);
    touchCanvas_->setZoomScale(t);
    touchController_->setZoomScale(t);
}

platform::graphics::EdgeInsets SPXBeautyImageEditViewController::touchToolTitleInsets(int mode,
                                                                                   const std::string& language) {
    // Skin care's two titles always spread past their buttons.
    if (mode >= 4) return platform::graphics::EdgeInsets{39, -16, 0, -17};
    struct Spread {
        long languageKey;
        float left, right;
    };
    // Per tool, the languages whose long titles need room beyond the button; the first match wins.
    static const std::vector<Spread> kSpreads[4] = {
        {{15, -10, -11}, {11, -1, -2}},                            // slimming: ms, ru
        {{16, -2, -3}, {13, -3, -4}, {14, -1, -2}, {12, -1, -2}},  // enlarge eyes: vi, hi, it, de
        {{16, -3, -4}, {12, -3, -4}},                              // volumize: vi, de
        {{5, -16, -17}, {15, -6, -7}, {9, -1, -2}},                // nose: th, ms, pt
    };
    if (mode >= 0)
        for (const Spread& spread : kSpreads[mode])
            if (language == SPXUtility::languageCodeWithLanguageKey(spread.languageKey))
                return platform::graphics::EdgeInsets{39, spread.left, 0, spread.right};
    return platform::graphics::EdgeInsets{39, 1, 0, 0};
}

void SPXBeautyImageEditViewController::setupTouchPanels(const std::shared_ptr<View>& touchPanel,
                                                       const std::shared_ptr<View>& skinCarePanel) {
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    const float width = touchPanel->bounds().size.width;
    std::shared_ptr<View> panel = touchPanel;
    const char* titles[] = {"beauty_touch_slimming", "beauty_touch_magnify_eyes", "beauty_touch_magnify",
                            "beauty_touch_shrink",   "beauty_touch_smoothing",    "beauty_touch_dark_circle"};
    auto makeButton = [&](const std::string& title, Rect frame, const std::string& selector,
                          std::function<void(SPXBeautyImageEditViewController&)> action) {
        auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
        button->setFrame(frame);
        button->setTitle_forState(title, platform::ui::kControlStateNormal);
        button->setTitleColor_forState(Color::whiteColor(), platform::ui::kControlStateNormal);
        button->setTitleColor_forState(Color::rgb(0.45f, 0.45f, 0.45f), platform::ui::kControlStateDisabled);
        button->titleLabel()->setFont(platform::graphics::Font::systemFontOfSize(12));
        button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        button->titleLabel()->setMinimumScaleFactor(0.5f);
        button->setExclusiveTouch(true);
        button->addTarget_action_forControlEvents(
            selfPtr(), selector, [weak, action](platform::ui::Control&, platform::ui::Event*) {
                if (auto self = weak.lock()) action(*self);
            },
            platform::ui::kControlEventTouchUpInside);
        panel->addSubview(button);
        return button;
    };
    // The touch panel: four 47 x 59 tools in one row, spread by an integer gap (27, 100, 173 and
    // 246 at 320 points). The skin-care panel: its two tools centred in thirds of the width.
    const int gap = static_cast<int>((width - 188 - 2) / 5);
    const float third = (width - 94 - 1) / 3;
    for (int m = 0; m < SPXBeautyTouchCorrectionController::kModeCount; ++m) {
        Rect frame{0, 24, 47, 59};
        if (m < 4) {
            frame.origin.x = static_cast<float>(gap + 1 + m * (gap + 47));
        } else {
            frame.origin.x = m == 4 ? third + 4 : third + (third + 4 + 47) - 7;
            panel = skinCarePanel;
        }
        auto button = makeButton(SPXLocalizedString(titles[m]), frame, titles[m],
                                 [m](SPXBeautyImageEditViewController& self) { self.chooseTouchTool(m); });
        button->setTag(100 + m);
        // The tool's picture over its title, which sits below the 34-point icon.
        kToolLooks[m](button);
        button->setTitleEdgeInsets(touchToolTitleInsets(m, SPXSettings::getQBLanguageCode()));
        touchToolButtons_.push_back(button);
    }
}

void SPXBeautyImageEditViewController::showTouchApplyDetailView(int mode) {
    // The size and strength page covers the bottom menu while the tool is in use; its Close and
    // Done are the tool's Cancel and OK.
    auto page = std::make_shared<SPXBeautyTouchApplyDetailViewController>();
    page->setCurrentBeautyTouchMode(mode);
    page->setShowApplyStrength(touchController_->isShowApplyStrength());
    page->setApplyRangeValue(touchController_->rangeForMode(mode));
    page->setApplyStrengthValue(static_cast<unsigned>(std::lround(touchController_->strengthForMode(mode))));
    page->setDelegate(std::weak_ptr<SPXBeautyTouchApplyDetailViewControllerDelegate>(selfPtr()));
    page->setPopupHostView(view());
    page->loadViewIfNeeded();
    const Size screen = view()->bounds().size;
    page->view()->setFrame(Rect{0, screen.height - SPXBeautyTouchApplyDetailViewController::kHeight, screen.width,
                                SPXBeautyTouchApplyDetailViewController::kHeight});
    view()->addSubview(page->view());
    touchOkButton_ = page->okButton();
    touchCancelButton_ = page->closeButton();
    touchApplyDetailPage_ = page;
    // The tool's help shows by itself the first time the tool is used.
    if (SPXTooltipManager::isAvailableBeautyTooltipOnetimeModeType(mode)) {
        SPXTooltipManager::setDisableBeautyTooltipOnetimeModeType(mode);
        page->showHelpAnimationPopup(false);
    } else {
        // Later uses get the short help bubble under the tool's ring.
        const Point ring = touchCanvas_->convertPoint_toView(touchCanvas_->targetCircleView()->center(), view().get());
        SPXBeautyTooltip::sharedObject()->presentModeType_sender_positionFromSender_align(
            mode, view(), Point{view()->bounds().size.width / 2, ring.y + 7}, 1);
    }
}

void SPXBeautyImageEditViewController::hideTouchApplyDetailView() {
    if (!touchApplyDetailPage_) return;
    touchApplyDetailPage_->tapHelpOkButton();
    touchApplyDetailPage_->view()->removeFromSuperview();
    touchApplyDetailPage_.reset();
}

void SPXBeautyImageEditViewController::beautyTouchApplyDetailViewController_didValueChangedRange_strength(
    SPXBeautyTouchApplyDetailViewController&, unsigned range, float strength) {
    touchController_->didValueChangedRange_strength(range, strength);
    touchCanvas_->setTargetWidth(touchController_->getTargetPreview());
}

void SPXBeautyImageEditViewController::beautyTouchApplyDetailViewController_didOk(SPXBeautyTouchApplyDetailViewController&) {
    touchController_->didTapOK();
}

void SPXBeautyImageEditViewController::beautyTouchApplyDetailViewController_didCancel(
    SPXBeautyTouchApplyDetailViewController&) {
    touchController_->didTapCancel();
}

void SPXBeautyImageEditViewController::beautyTouchApplyDetailViewControllerWillShowAnimation(
    SPXBeautyTouchApplyDetailViewController&) {
    touchCanvas_->setUserInteractionEnabled(false);
}

void SPXBeautyImageEditViewController::beautyTouchApplyDetailViewControllerDidRemoveAnimation(
    SPXBeautyTouchApplyDetailViewController&) {
    if (touchMode_) touchCanvas_->setUserInteractionEnabled(!moveAreaButton_->isSelected());
}

void SPXBeautyImageEditViewController::handleMoveAreaButton() {
    if (!touchMode_) return;
    if (!moveAreaButton_->isSelected()) {
        const Rect b = touchCanvas_->bounds();
        SPXBeautyTooltip::sharedObject()->presentModeType_sender_positionFromSender(
            7, view(), Point{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2});
        moveAreaButton_->setSelected(true);
        for (const auto& b2 : {undoButton_, redoButton_, showOriginalButton_, resetButton_}) b2->setHidden(true);
        // One finger scrolls the photo; the touch canvas takes nothing.
        scrollView_->setScrollEnabled(true);
        touchCanvas_->setUserInteractionEnabled(false);
        if (scrollView_->zoomScale() == scrollView_->minimumZoomScale()) {
            const Size frame = scrollView_->frame().size;
            scrollView_->setContentSize(Size{frame.width, 2 * frame.height - scrollView_->contentSize().height});
        }
        return;
    }
    leaveMoveArea();
}

void SPXBeautyImageEditViewController::leaveMoveArea() {
    if (!moveAreaButton_->isSelected()) return;
    moveAreaButton_->setSelected(false);
    undoButton_->setHidden(false);
    redoButton_->setHidden(false);
    showOriginalButton_->setHidden(false);
    scrollView_->setScrollEnabled(false);
    if (touchMode_) touchCanvas_->setUserInteractionEnabled(true);
    checkBeautyInitializedButtonEnabled();
}

void SPXBeautyImageEditViewController::chooseTouchTool(int mode) {
    if (handingBack_ || touchMode_ || !helper_) return;
    touchController_->didTapMenuButton(mode);
}

bool SPXBeautyImageEditViewController::loadBaseImage(unsigned index) {
    if (index == baseIndex_) return true;
    auto image = sourceImageForIndex(index);
    if (!isUsable(image)) {
        platform::foundation::log("SPXBeautyImageEditViewController: base image " + std::to_string(index) +
                                  " is missing or unreadable; keeping the current photo");
        return false;
    }
    (void)helper_->waitUntilAllOperationsAreFinished();
    helper_->setImage(image);
    baseIndex_ = index;
    return true;
}

SPXBeautyImageEditViewController::ImagePtr SPXBeautyImageEditViewController::sourceImageForIndex(unsigned index) const {
    return index == 0 ? cropImage_ : SPXUtility::getBeautyTempImageWithIndex(index);
}

void SPXBeautyImageEditViewController::beautyTouchController_didTapMenuButton(SPXBeautyTouchCorrectionController&,
                                                                            int mode) {
    // The touch menu's first four tools are counted by name; blemishes and dark circle are not.
    switch (mode) {
        case 0: TapsyTracker::didClickWithAreaId_action("bty_tch", "slimmingbutton"); break;
        case 1: TapsyTracker::didClickWithAreaId_action("bty_tch", "enlargeeyesbutton"); break;
        case 2: TapsyTracker::didClickWithAreaId_action("bty_tch", "volumizebutton"); break;
        case 3: TapsyTracker::didClickWithAreaId_action("bty_tch", "nosebutton"); break;
        default: break;
    }
    touchMode_ = true;
    updateFaceControlButton();
    touchRequestCount_ = 0;
    touchAppliedCount_ = 0;
    continuousUndoCount_ = 0;
    // A pending reset waits while the tool is open: OK makes it final, Cancel brings it back.
    wasBeautyInitializedBackup_ = wasBeautyInitialized_;
    wasBeautyInitialized_ = false;
    checkBeautyInitializedButtonEnabled();
    ++restGeneration_;  // a waiting level render would land on the touch base
    history_->initTouchHistory();
    undoButton_->setEnabled(false);
    redoButton_->setEnabled(false);
    const auto image = helper_->beautyAppliedImage() ? helper_->beautyAppliedImage() : cropImage_;
    const Size imageSize = image ? image->size() : Size{};
    touchController_->setImageSize_imageScale_canvasSize(imageSize, image ? image->scale() : 1,
                                                         touchCanvas_->frame().size);
    touchController_->setZoomScale(scrollView_->zoomScale());
    touchCanvas_->setBeautyTouchMode(mode);
    touchCanvas_->setZoomScale(scrollView_->zoomScale());
    touchCanvas_->setTargetWidth(touchController_->getTargetPreview());
    touchCanvas_->setHidden(false);
    touchCanvas_->setUserInteractionEnabled(true);
    // The photo stays put under the finger while a tool is armed.
    scrollView_->setScrollEnabled(false);
    for (const auto& button : touchToolButtons_) button->setHidden(true);
    showTouchApplyDetailView(mode);
    zoomForTouchTool(mode, 0);
    for (const auto& button : tabButtons_) button->setEnabled(false);
    doneButton_->setHidden(true);
    closeButton_->setHidden(true);
}

void SPXBeautyImageEditViewController::beautyTouchController_didTouchWithList_mode_firstTouchChecked(
    SPXBeautyTouchCorrectionController&, const std::shared_ptr<SPXOperationModel::TouchList>& list, int mode,
    bool firstTouchChecked) {
    if (!firstTouchChecked) {
        // The first touch since the tool opened: the current result becomes the touch base.
        prevOperationModel_ = model_;
        model_ = std::make_shared<SPXOperationModel>();
        model_->setBeautyOriginalImageIndex(baseIndex_);
        (void)helper_->waitUntilAllOperationsAreFinished();
        helper_->setImage(helper_->beautyAppliedImage() ? helper_->beautyAppliedImage() : cropImage_);
        touchOkButton_->setEnabled(true);
    }
    model_->touchSlim_withType(list, SPXBeautyTouchCorrectionController::touchParamsTypeForMode(mode));
}

void SPXBeautyImageEditViewController::beautyTouchControllerDidFinishTouch(SPXBeautyTouchCorrectionController&) {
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
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    helper_->applyFilterForOpertion_touchCached_completionBlock(request, true, [weak](ImagePtr image, int count) {
        if (auto self = weak.lock()) {
            self->touchAppliedCount_ += count;
            ++self->renderCount_;
            self->showRetouchedImage(image);
        }
    });
}

void SPXBeautyImageEditViewController::leaveTouchMode() {
    touchMode_ = false;
    updateFaceControlButton();
    touchCanvas_->setHidden(true);
    touchCanvas_->setUserInteractionEnabled(false);
    scrollView_->setScrollEnabled(true);
    for (const auto& button : touchToolButtons_) button->setHidden(false);
    hideTouchApplyDetailView();
    for (const auto& button : tabButtons_) button->setEnabled(true);
    doneButton_->setHidden(false);
    closeButton_->setHidden(false);
    history_->initTouchHistory();
    history_->historyIndex(false) > 0 ? undoButton_->setEnabled(true) : undoButton_->setEnabled(false);
    redoButton_->setEnabled(history_->historyIndex(false) + 1 < history_->historyCount(false));
}

void SPXBeautyImageEditViewController::beautyTouchController_didTapOK(SPXBeautyTouchCorrectionController&) {
    if (!touchMode_) return;
    zoomForTouchTool(touchCanvas_->beautyTouchMode(), 2);
    const bool touched = touchController_->isFirstTouchChecked();
    if (!touched) {
        leaveTouchMode();
        return;
    }
    // The touched photo becomes base image n + 1; its strokes form one normal history entry.
    ++baseIndex_;
    auto commit = std::make_shared<SPXOperationModel>();
    commit->setTouches(std::make_shared<SPXOperationModel::TouchList>());
    history_->addRemovedOperation(commit);
    history_->mergeUnrequestOperation_requestCount(commit, history_->historyIndex(true));
    commit->setBeautyOriginalImageIndex(baseIndex_);
    leaveTouchMode();
    // A reset pending when the tool opened becomes final: the history restarts from the commit.
    wasBeautyInitialized_ = false;
    if (wasBeautyInitializedBackup_) history_->removeAllHistory(false);
    wasBeautyInitializedBackup_ = false;
    history_->addHistory_isBeautyTouchMode(commit, false);
    model_ = std::make_shared<SPXOperationModel>();
    model_->setBeautyOriginalImageIndex(baseIndex_);
    updateSlidersFromModel();
    SPXActivityHUD::showInCenter(view());
    Application::sharedApplication().beginIgnoringInteractionEvents();
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    const unsigned index = baseIndex_;
    helper_->saveBeautyAppliedImage_completionBlock(index, [weak](ImagePtr image) {
        SPXActivityHUD::dismiss();
        Application::sharedApplication().endIgnoringInteractionEvents();
        auto self = weak.lock();
        if (!self || !image) return;
        self->helper_->setImage(image);
        self->helper_->setBeautyAppliedImage(image);
        self->showRetouchedImage(image);
    });
}

void SPXBeautyImageEditViewController::beautyTouchController_didTapCancel_isChanged(SPXBeautyTouchCorrectionController&,
                                                                                  bool isChanged) {
    if (!touchMode_) return;
    zoomForTouchTool(touchCanvas_->beautyTouchMode(), 1);
    leaveTouchMode();
    wasBeautyInitialized_ = wasBeautyInitializedBackup_;
    wasBeautyInitializedBackup_ = false;
    // Strokes all undone leave no question to ask, but the bridge still holds the touch base
    // (levels baked in) and the model only the touches: the levels and base come back as after
    // a change, or the next level change would apply them twice and Done would see no retouch.
    if (!isChanged && !prevOperationModel_) return;
    // Back to the photo and levels from before the tool: the base image with the kept levels.
    model_ = prevOperationModel_ ? prevOperationModel_ : std::make_shared<SPXOperationModel>();
    prevOperationModel_.reset();
    if (auto base = sourceImageForIndex(baseIndex_)) helper_->setImage(base);
    updateSlidersFromModel();
    applyBeautyFilter(false);
}

void SPXBeautyImageEditViewController::selectTab(int tab) {
    // As a tap on the tab: the hub asks, switches the panel and reports the change.
    if (mainMenu_ && tab != mainMenu_->selectedIndex()) mainMenu_->setSelectedSegmentIndex(tab);
}

bool SPXBeautyImageEditViewController::beautyStaticController_canChangeMode(SPXBeautyStaticController&, int mode) {
    return mode >= 0 && mode < static_cast<int>(panels_.size()) && !touchMode_;
}

void SPXBeautyImageEditViewController::beautyStaticController_handleEditMenuPreprocessing(SPXBeautyStaticController&,
                                                                                         int mode) {
    toneController_->handleEditMenuPreprocessing();
    // Another tab closes the face area chooser at once, discarding what it shows.
    if (mode != 1) showFaceslimSelectMenuView_animated_isSlimmingAreaChanged(false, false, false);
}

void SPXBeautyImageEditViewController::beautyStaticController_handleEditMenuChanged(SPXBeautyStaticController&,
                                                                                   int tab) {
    static const char* actions[] = {"skinbutton",  "facebutton",     "eyesbutton",
                                    "touchbutton", "skincarebutton", "colorbutton"};
    if (tab == kToneTab) toneController_->handleEditMenuChanged();
    else TapsyTracker::didClickWithAreaId_action("bty_mnu", actions[tab]);
    // Tone is outside the history: undo and redo have nothing to do there.
    undoButton_->setHidden(tab == kToneTab);
    redoButton_->setHidden(tab == kToneTab);
    selectedTab_ = tab;
    checkBeautyInitializedButtonEnabled();
    updateFaceControlButton();
    if (tab == kTouchTab && openingFinished_) zoomToFaceAnimated(true);
    // The first visit of the face tab without a face goes straight to marking it by hand.
    auto status = status_.lock();
    if (tab == 1 && status && !status->isFaceRecognized() && status->isFirstFaceRecognitionFail())
        showFaceSettingMenu_animated(true, true);
}

bool SPXBeautyImageEditViewController::beautyStaticControllerIsBeautyEdited(SPXBeautyStaticController&) {
    // Done hands back a retouch: any level set (the opening's own included) or any tone.
    return (model_ && !model_->isEmptyModel()) || (toneController_ && toneController_->isBeautyEdited());
}

void SPXBeautyImageEditViewController::beautyStaticControllerDidTapDoneButton(SPXBeautyStaticController&) {
    beautyStaticControllerDidTapDoneButton();
}

void SPXBeautyImageEditViewController::beautyStaticControllerDidTapCloseButton(SPXBeautyStaticController&) {
    beautyStaticControllerDidTapCloseButton();
}

void SPXBeautyImageEditViewController::setFaceControlImage(bool faceSet) {
    if (faceSet) SPXSkinManager::setBeautyEditButtonFaceSettingSuccess(faceControlButton_);
    else SPXSkinManager::setBeautyEditButtonFaceSettingFail(faceControlButton_);
}

void SPXBeautyImageEditViewController::updateFaceControlButton() {
    if (moveAreaButton_) {
        if (!touchMode_) leaveMoveArea();
        moveAreaButton_->setHidden(!touchMode_);
    }
    if (!faceControlButton_) return;
    faceControlButton_->setHidden(faceSettingShown_ || touchMode_ || selectedTab_ > 2);
}

int SPXBeautyImageEditViewController::calculateLeftLevel(float strength, float balance) {
    return static_cast<int>(std::lround(balance <= 50 ? strength + (50 - balance) : strength));
}

int SPXBeautyImageEditViewController::calculateRightLevel(float strength, float balance) {
    return static_cast<int>(std::lround(balance > 50 ? strength + (balance - 50) : strength));
}

void SPXBeautyImageEditViewController::slimmingFaceWithSlimming_balance_isSliderTouchEnded(float slimming,
                                                                                         float balance,
                                                                                         bool touchEnded) {
    (void)slimming, (void)balance;
    writeSlimmingLevels();
    levelsChanged(touchEnded);
}

void SPXBeautyImageEditViewController::writeSlimmingLevels() {
    const float slimming = slimmingSlider_->value(), balance = faceBalanceSlider_->value();
    const int left = calculateLeftLevel(slimming, balance);
    const int right = calculateRightLevel(slimming, balance);
    for (int i = 0; i < 4; ++i)
        model_->setLeftLevel_rightLevel_forOperationType(faceSlimSelect_[i] ? left : 0, faceSlimSelect_[i] ? right : 0,
                                                         kFaceAreaTypes[i]);
}

void SPXBeautyImageEditViewController::setupFaceFigure(const std::shared_ptr<View>& panel) {
    // The sliders make room for the face figure at the panel's right.
    const float W = panel->bounds().size.width;
    for (const auto& slider : {slimmingSlider_, faceBalanceSlider_}) {
        Rect f = slider->frame();
        f.size.width -= 70;
        slider->setFrame(f);
    }
    const float x = W - 78;
    faceslimSelectBtn_ = Button::buttonWithType(platform::ui::ButtonType::Custom);
    faceslimSelectBtn_->setFrame(Rect{x, 13, 70, 80});
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    faceslimSelectBtn_->addTarget_action_forControlEvents(
        weak, "tapFaceslimSelectBtn:", [weak](platform::ui::Control&, platform::ui::Event*) {
            auto self = weak.lock();
            if (!self) return;
            TapsyTracker::didClickWithAreaId_action("bty_fac", "facialpartsbutton");
            self->showFaceslimSelectMenuView_animated_isSlimmingAreaChanged(!self->faceSlimSelectView_, true, false);
        },
        platform::ui::kControlEventTouchUpInside);
    // Four pieces stacked into a face: head, cheekbone, cheek, chin.
    const platform::graphics::Size sizes[4] = {{30, 10}, {36, 13}, {33, 13}, {20, 10}};
    float y = 8;
    for (int i = 0; i < 4; ++i) {
        auto piece = std::make_shared<ImageView>(Rect{(70 - sizes[i].width) / 2, y, sizes[i].width, sizes[i].height});
        piece->setUserInteractionEnabled(false);
        faceslimSelectBtn_->addSubview(piece);
        faceFigure_[i] = piece;
        y += sizes[i].height + 1;
    }
    auto caption = std::make_shared<platform::ui::Label>(Rect{0, y + 4, 70, 12});
    caption->setText(SPXLocalizedString("beauty_part_of_face"));
    caption->setTextColor(Color::whiteColor());
    caption->setFont(platform::graphics::Font::systemFontOfSize(10));
    caption->setTextAlignment(platform::graphics::TextAlignment::Center);
    caption->setAdjustsFontSizeToFitWidth(true);
    caption->setUserInteractionEnabled(false);
    faceslimSelectBtn_->addSubview(caption);
    panel->addSubview(faceslimSelectBtn_);
    updateFaceFigure();
}

void SPXBeautyImageEditViewController::updateFaceFigure() {
    for (int i = 0; i < 4; ++i)
        if (faceFigure_[i]) SPXSkinManager::setBeautyEditFaceFacialParts_isSelected(i + 1, faceFigure_[i], faceSlimSelect_[i]);
}

void SPXBeautyImageEditViewController::showFaceslimSelectMenuView_animated_isSlimmingAreaChanged(bool show, bool animated,
                                                                                               bool changed) {
    const Size screen = view()->bounds().size;
    const float W = screen.width, Y = screen.height - 354;
    const float h = SPXBeautyFaceMenuFaceSlimSelectView::kHeight;
    if (show) {
        if (faceSlimSelectView_ || handingBack_) return;
        faceSlimSelectView_ = SPXBeautyFaceMenuFaceSlimSelectView::create(Rect{0, Y + h, W, h});
        faceSlimSelectView_->setAlpha(0);
        faceSlimSelectView_->setDelegate(std::weak_ptr<SPXBeautyFaceMenuFaceSlimSelectViewDelegate>(selfPtr()));
        faceSlimSelectView_->setFaceSlimSelectStatus(faceSlimSelect_);
        // Behind the tool menu, so it slides up from under it.
        view()->insertSubview_belowSubview(faceSlimSelectView_, menuView_);
        for (const auto& b : {undoButton_, redoButton_, showOriginalButton_, faceControlButton_}) b->setHidden(true);
    } else if (!faceSlimSelectView_) {
        return;
    }
    auto chooser = faceSlimSelectView_;
    if (!show) faceSlimSelectView_ = nullptr;
    auto change = [chooser, show, W, Y, h] {
        chooser->setFrame(Rect{0, show ? Y : Y + h, W, h});
        chooser->setAlpha(show ? 1 : 0);
    };
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    auto completion = [weak, chooser, show, changed](bool) {
        if (show) return;
        chooser->removeFromSuperview();
        auto self = weak.lock();
        if (!self) return;
        if (changed) self->beautyFaceControllerDidChangeSlimmingFaceArea();
        for (const auto& b : {self->undoButton_, self->redoButton_}) b->setHidden(self->selectedTab_ == kToneTab);
        self->showOriginalButton_->setHidden(false);
        self->updateFaceControlButton();
    };
    if (!animated) {
        change();
        completion(true);
        return;
    }
    View::animateWithDuration_delay_options_animations_completion(0.4, 0, 256, change, completion);
}

void SPXBeautyImageEditViewController::beautyFaceMenuFaceSlimSelectView_didChageFaceSlimSelection(
    SPXBeautyFaceMenuFaceSlimSelectView&, const std::array<bool, 4>& selection) {
    faceSlimSelect_ = selection;
    updateFaceFigure();
}

void SPXBeautyImageEditViewController::beautyFaceMenuFaceSlimSelectView_didTapCloseBtn_isSlimmingAreaChanged(
    SPXBeautyFaceMenuFaceSlimSelectView&, platform::ui::Button*, bool changed) {
    showFaceslimSelectMenuView_animated_isSlimmingAreaChanged(false, true, changed);
}

void SPXBeautyImageEditViewController::beautyFaceControllerDidChangeSlimmingFaceArea() {
    // The current levels move to the chosen areas; with slimming set, the photo follows.
    writeSlimmingLevels();
    if (slimmingSlider_->value() != 0 || faceBalanceSlider_->value() != 50) levelsChanged(true);
}

void SPXBeautyImageEditViewController::enlargeEyesWithEnlarging_balance_isSliderTouchEnded(float enlarging,
                                                                                         float balance,
                                                                                         bool touchEnded) {
    model_->setLeftLevel_rightLevel_forOperationType(calculateLeftLevel(enlarging, balance),
                                                     calculateRightLevel(enlarging, balance),
                                                     SPXBeautyOperationTypeEyes);
    levelsChanged(touchEnded);
}

void SPXBeautyImageEditViewController::levelsChanged(bool touchEnded) {
    if (touchEnded) {
        initializeUndoCount();
        ++restGeneration_;
        applyBeautyFilter(true);
    } else {
        scheduleRestRender();
    }
}

void SPXBeautyImageEditViewController::scrollViewDidZoom(ScrollView& scrollView) {
    if (&scrollView != scrollView_.get()) return;
    const float z = scrollView.zoomScale();
    if (touchCanvas_) touchCanvas_->setZoomScale(z);
    if (faceCanvas_) faceCanvas_->setZoomScale(z);
    // A pinch shows the scale; the automatic zooms and a held button handle the label themselves.
    if (showZoomLabelOnZoom_ && !continuousZoomStep_ && z >= scrollView.minimumZoomScale() &&
        z <= scrollView.maximumZoomScale()) {
        zoomScaleLabel_->setText(zoomScaleText(z));
        showZoomScaleLabel(true);
    }
    if (touchController_) touchController_->setZoomScale(z);
    updateZoomInOutButton();
}

std::optional<std::shared_ptr<View>> SPXBeautyImageEditViewController::viewForZoomingInScrollView(ScrollView&) {
    return std::optional<std::shared_ptr<View>>(stageView_);
}

int SPXBeautyImageEditViewController::getWhiteningValue(const ImagePtr& image) {
    if (!image) return 20;
    const Color c = UIImageSPXAdditions::mostColor(image);
    const float luma = 0.299f * c.red() + 0.587f * c.green() + 0.114f * c.blue();
    if (luma >= 0.7f) return 10;
    if (luma >= 0.3f) return 20;
    return 30;
}

void SPXBeautyImageEditViewController::startVisit() {
    auto status = status_.lock();
    if (!isUsable(cropImage_) || !helper_ || !status) {
        platform::foundation::log("SPXBeautyImageEditViewController: no working image, bridge or status; closing");
        endOpening();
        handingBack_ = true;
        Application::sharedApplication().beginIgnoringInteractionEvents();
        handBack(nullptr);
        return;
    }
    helper_->setImage(cropImage_);
    helper_->setBeautyAppliedImage(cropImage_);
    bool detectedNow = false;
    if (!status->isFaceRecognized() && status->faceCenterPoint() == platform::graphics::Point{}) {
        status->setFaceRecognized(helper_->faceRecognize());
        detectedNow = status->isFaceRecognized();
    }
    if (!status->isFaceRecognized()) showFaceRecognitionFailViews();
    for (int tab : {1, 2}) setWarningIcon_isShow(tab, !status->isFaceRecognized());
    setFaceControlImage(status->isFaceRecognized());
    if (detectedNow) {
        _facePosition position = helper_->facePosition();
        position.mouth.size.height *= 0.7f;
        helper_->setFaceRecognize(position);
        status->setFacePosition(position);
    } else if (status->isFaceRecognized()) {
        // A later visit of the same edit keeps the layout the status holds (detected and
        // adjusted once, or marked by hand): the mouth is not shortened again.
        helper_->setFaceRecognize(status->facePosition());
    }
    if (status->isBeautified()) {
        // A photo retouched earlier in this edit starts from itself, without new levels.
        openingModel_ = model_->copy();
        setBeautyFilteredImage_completion(cropImage_, nullptr);
        return;
    }
    const int whitening = getWhiteningValue(cropImage_);
    whiteningSlider_->setValue(static_cast<float>(whitening));
    smoothingSlider_->setValue(static_cast<float>(kAutoSmoothingLevel));
    model_->setLeftLevel_rightLevel_forOperationType(0, whitening, SPXBeautyOperationTypeWhitening);
    model_->setLeftLevel_rightLevel_forOperationType(0, kAutoSmoothingLevel, SPXBeautyOperationTypeSmoothing);
    openingModel_ = model_->copy();
    applyBeautyFilter(true);
    // A photo's first visit opened the tab strip at its far end; it now slides back to the start.
    if (status->isFirstBeautifying()) {
        status->setFirstBeautifying(false);
        staticController_->beautyControllerAnimateMainMenu();
    }
}

void SPXBeautyImageEditViewController::setWarningIcon_isShow(unsigned index, bool show) {
    if (staticController_) staticController_->setWarningIcon_isShow(index, show);
}

void SPXBeautyImageEditViewController::showFaceRecognitionFailViews() {
    // Face and eye shaping need a face: their sliders are covered, once each.
    for (int tab : {1, 2}) {
        const auto& panel = panels_[tab];
        if (panel->viewWithTag(SPXBeautyFaceRecognitionFailView::kTag)) continue;
        auto fail = SPXBeautyFaceRecognitionFailView::create(Rect{0, 0, panel->bounds().size.width, panel->bounds().size.height});
        fail->setDelegate(std::weak_ptr<SPXBeautyFaceRecognitionFailViewDelegate>(selfPtr()));
        panel->addSubview(fail);
    }
}

void SPXBeautyImageEditViewController::applyBeautyFilter(bool addHistory, bool touchCached) {
    if (!helper_) return;
    if (addHistory) {
        model_->setBeautyOriginalImageIndex(baseIndex_);
        history_->addHistory_isBeautyTouchMode(model_, false);
    }
    if (staticController_) staticController_->beautyControllerDidStartApplyingFilter();
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    helper_->applyFilterForOpertion_touchCached_completionBlock(model_, touchCached, [weak](ImagePtr image, int count) {
        // Completions after the screen has gone do nothing.
        if (auto self = weak.lock()) {
            self->touchAppliedCount_ += count;
            ++self->renderCount_;
            self->showRetouchedImage(image);
        }
    });
}

void SPXBeautyImageEditViewController::showRetouchedImage(const ImagePtr& image) {
    if (!image || !toneController_->isBeautyEdited()) {
        setBeautyFilteredImage_completion(image, nullptr);
        return;
    }
    const auto info = toneController_->getBeautyToneInfo();
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    helper_->applyToneFilter_saturation_contrast_completionBlock(
        info.tone, info.saturation, info.contrast, [weak](const ImagePtr& toned) {
            if (auto self = weak.lock()) self->setBeautyFilteredImage_completion(toned, nullptr);
        });
}

void SPXBeautyImageEditViewController::beautyToneMenuView_didValueChangedTone_saturation_contrast(
    SPXBeautyToneMenuView&, float tone, float saturation, float contrast) {
    if (!helper_ || handingBack_) return;
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    // A newer change cancels the waiting one, whose completion brings nil: the shown image stays.
    helper_->applyToneFilter_saturation_contrast_completionBlock(tone, saturation, contrast,
                                                                 [weak](const ImagePtr& toned) {
                                                                     if (auto self = weak.lock())
                                                                         self->setBeautyFilteredImage_completion(toned, nullptr);
                                                                 });
}

void SPXBeautyImageEditViewController::setBeautyFilteredImage_completion(const ImagePtr& image, Completion completion) {
    if (image) {
        ImagePtr shown = image;
        if (filterController_ && filterController_->isFilterEdited()) {
            ImagePtr filtered;
            filterController_->applyFilterWithImage_completion(image, [&filtered](const ImagePtr& out) { filtered = out; });
            filterController_->waitUntilAllFilterOperationsAreFinished();
            if (filtered) shown = filtered;
        }
        photoView_->setImage(shown);
    }
    // The opening ends at the first preview, a nil one too: nothing else would end it.
    if (auto status = status_.lock(); status && status->isFirstBeautyStartAnimation()) {
        status->setFirstBeautyStartAnimation(false);
        startBeautyZoomAnimation();
    }
    endOpening();
    if (staticController_) staticController_->beautyControllerDidEndApplyingFilter();
    if (image && completion) completion();
}

void SPXBeautyImageEditViewController::handleContinuousZoomInOut(bool zoomIn,
                                                                 platform::ui::GestureRecognizerState state) {
    using platform::ui::GestureRecognizerState;
    if (state == GestureRecognizerState::Began) {
        const std::uint64_t generation = ++continuousZoomGeneration_;
        ++zoomLabelGeneration_;  // no pending hide while held
        zoomScaleLabel_->setText(zoomScaleText(scrollView_->zoomScale()));
        zoomScaleLabel_->setHidden(false);
        (zoomIn ? zoomInButton_ : zoomOutButton_)->setHighlighted(true);
        // A step of 0.1 after 0.1 s, then every 0.05 s until the press ends.
        std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
        auto step = std::make_shared<std::function<void()>>();
        std::weak_ptr<std::function<void()>> weakStep = step;
        *step = [weak, zoomIn, generation, weakStep] {
            auto self = weak.lock();
            if (!self || self->continuousZoomGeneration_ != generation) return;
            const float min = self->scrollView_->minimumZoomScale(), max = self->scrollView_->maximumZoomScale();
            self->zoomInButton_->setEnabled(true);
            self->zoomOutButton_->setEnabled(true);
            const float r = std::round(self->scrollView_->zoomScale() * 10) / 10;
            const float t = std::clamp(std::round((r + (zoomIn ? 0.1f : -0.1f)) * 10) / 10, min, max);
            if (t >= max) self->zoomInButton_->setEnabled(false);
            if (t <= min) self->zoomOutButton_->setEnabled(false);
            self->zoomScaleLabel_->setText(zoomScaleText(t));
            self->scrollView_->setZoomScale_animated(t, false);
            DispatchQueue::main()->after(0.05, [weakStep] {
                if (auto next = weakStep.lock()) (*next)();
            });
        };
        continuousZoomStep_ = step;
        DispatchQueue::main()->after(0.1, [weakStep] {
            if (auto first = weakStep.lock()) (*first)();
        });
        return;
    }
    if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled) {
        ++continuousZoomGeneration_;
        continuousZoomStep_.reset();
        (zoomIn ? zoomInButton_ : zoomOutButton_)->setHighlighted(false);
        updateZoomInOutButton();
        showZoomScaleLabel(true);  // hidden a second later
    }
}

void SPXBeautyImageEditViewController::startBeautyZoomAnimation() {
    auto status = status_.lock();
    if (status && status->isFaceRecognized()) {
        zoomToPoint_withScale_animated(status->faceCenterPoint(), 1.1f, true);
        return;
    }
    zoomWithoutFace(false);
}

void SPXBeautyImageEditViewController::zoomWithoutFace(bool afterReset) {
    // No face known: a fixed 1.1 about the canvas's centre, in 0.3 s.
    suspendZoomLabel(0.35);
    auto scroll = scrollView_;
    auto zoom = [scroll] { View::animateWithDuration_animations(0.3, [scroll] { scroll->setZoomScale_animated(1.1f, false); }); };
    if (afterReset) resetZoomScaleAnimated_completion(false, zoom);
    else zoom();
}

void SPXBeautyImageEditViewController::suspendZoomLabel(double seconds) {
    // The automatic zooms show no scale label.
    showZoomLabelOnZoom_ = false;
    const std::uint64_t generation = ++autoZoomGeneration_;
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    DispatchQueue::main()->after(seconds, [weak, generation] {
        auto self = weak.lock();
        if (self && self->autoZoomGeneration_ == generation) self->showZoomLabelOnZoom_ = true;
    });
}

void SPXBeautyImageEditViewController::zoomToPoint_withScale_animated(Point centre, float scale, bool animated) {
    // Held to the scroll view's range: crossed or tiny marks must not give a negative zoom.
    const float z = std::clamp(scale, scrollView_->minimumZoomScale(), scrollView_->maximumZoomScale());
    if (!std::isfinite(z) || !std::isfinite(centre.x) || !std::isfinite(centre.y)) return;
    suspendZoomLabel(0.5);
    staticController_->setDoneButtonEnabled(false);
    const Size size{canvasSize_.width / z, canvasSize_.height / z};
    scrollView_->zoomToRect_animated(Rect{centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height},
                                     animated);
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    DispatchQueue::main()->after(animated ? 0.4 : 0.0, [weak] {
        if (auto self = weak.lock()) self->staticController_->setDoneButtonEnabled(true);
    });
    updateZoomInOutButton();
}

void SPXBeautyImageEditViewController::zoomToFaceAnimated(bool animated) {
    auto status = status_.lock();
    if (!status || !status->isFaceRecognized()) {
        zoomWithoutFace(false);
        return;
    }
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    DispatchQueue::main()->async([weak, animated] {
        auto self = weak.lock();
        auto st = self ? self->status_.lock() : nullptr;
        if (st) self->zoomToPoint_withScale_animated(st->faceCenterPoint(), st->faceZoomScale(), animated);
    });
}

void SPXBeautyImageEditViewController::zoomToEyes() {
    auto status = status_.lock();
    if (!status || !status->isFaceRecognized()) {
        zoomWithoutFace(false);
        return;
    }
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    DispatchQueue::main()->async([weak] {
        auto self = weak.lock();
        auto st = self ? self->status_.lock() : nullptr;
        if (st) self->zoomToPoint_withScale_animated(st->faceCenterPoint(), st->eyesZoomScale(), true);
    });
}

void SPXBeautyImageEditViewController::resetZoomScaleAnimated(bool animated) {
    if (scrollView_->zoomScale() != scrollView_->minimumZoomScale()) suspendZoomLabel(0.5);
    scrollView_->setZoomScale_animated(1.0f, animated);
    scrollView_->setContentSize(canvasView_->bounds().size);
    scrollView_->setContentInset(platform::graphics::EdgeInsets{});
    updateZoomInOutButton();
}

void SPXBeautyImageEditViewController::resetZoomScaleAnimated_completion(bool animated, std::function<void()> completion) {
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    View::animateWithDuration_animations_completion(
        0.3,
        [weak, animated] {
            if (auto self = weak.lock()) self->resetZoomScaleAnimated(animated);
        },
        [completion](bool) {
            if (completion) completion();
        });
}

void SPXBeautyImageEditViewController::zoomForTouchTool(int mode, int event) {
    // event 0: the tool was chosen; 1: cancelled; 2: finished (OK).
    auto status = status_.lock();
    const bool face = status && status->isFaceRecognized();
    if (event == 0) {
        if (mode == 0 || mode == 1 || mode == 3 || mode == 4) zoomToFaceAnimated(true);
        else if (mode == 5) zoomToEyes();
    } else if (!face) {
        zoomWithoutFace(true);
    } else if (event == 1) {
        if (mode == 5) zoomToEyes();
        else if (mode >= 0 && mode <= 4) zoomToFaceAnimated(true);
    } else {
        if (mode == 2) resetZoomScaleAnimated(true);
        else if (mode >= 0 && mode <= 5) zoomToFaceAnimated(true);
    }
    updateZoomInOutButton();
}

void SPXBeautyImageEditViewController::endOpening() {
    if (openingFinished_) return;
    openingFinished_ = true;
    updateFaceControlButton();
    SPXActivityHUD::dismiss();
    Application::sharedApplication().endIgnoringInteractionEvents();
}

void SPXBeautyImageEditViewController::brightenSkinWithLevel_isSliderTouchEnded(int level, bool touchEnded) {
    model_->setLeftLevel_rightLevel_forOperationType(0, level, SPXBeautyOperationTypeWhitening);
    levelsChanged(touchEnded);
}

void SPXBeautyImageEditViewController::smoothenSkinWithLevel_isSliderTouchEnded(int level, bool touchEnded) {
    model_->setLeftLevel_rightLevel_forOperationType(0, level, SPXBeautyOperationTypeSmoothing);
    levelsChanged(touchEnded);
}

void SPXBeautyImageEditViewController::scheduleRestRender() {
    const std::uint64_t generation = ++restGeneration_;
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    DispatchQueue::main()->after(kSliderRestSeconds, [weak, generation] {
        auto self = weak.lock();
        if (self && self->restGeneration_ == generation) self->applyBeautyFilter(false);
    });
}

void SPXBeautyImageEditViewController::applyModel(const std::shared_ptr<SPXOperationModel>& model) {
    if (!model) return;
    ++restGeneration_;  // a waiting slider rest would render the old levels
    model_ = model;
    updateSlidersFromModel();
    applyBeautyFilter(false);
}

void SPXBeautyImageEditViewController::updateSlidersFromModel() {
    auto level = [this](bool left, int type) {
        return static_cast<float>(left ? model_->getLeftLevelForOperationType(type)
                                       : model_->getRightLevelForOperationType(type));
    };
    whiteningSlider_->setValue(level(false, SPXBeautyOperationTypeWhitening));
    smoothingSlider_->setValue(level(false, SPXBeautyOperationTypeSmoothing));
    // A pair (l, r) came from strength min(l, r) and a balance moved by their difference.
    auto setPair = [&](const std::shared_ptr<Slider>& strength, const std::shared_ptr<Slider>& balance, int type) {
        const float l = level(true, type), r = level(false, type);
        strength->setValue(std::min(l, r));
        balance->setValue(50 + (r - l));
    };
    // The slimmed areas are those with levels; with none slimmed, the choice stays as it is.
    std::array<bool, 4> slimmed{};
    int slimType = -1;
    for (int i = 0; i < 4; ++i) {
        slimmed[i] = level(true, kFaceAreaTypes[i]) != 0 || level(false, kFaceAreaTypes[i]) != 0;
        if (slimmed[i] && slimType < 0) slimType = kFaceAreaTypes[i];
    }
    if (slimType >= 0) {
        faceSlimSelect_ = slimmed;
        updateFaceFigure();
    } else {
        slimType = SPXBeautyOperationTypeFace;
    }
    setPair(slimmingSlider_, faceBalanceSlider_, slimType);
    setPair(enlargeEyesSlider_, eyesBalanceSlider_, SPXBeautyOperationTypeEyes);
}

void SPXBeautyImageEditViewController::handleUndoButton() {
    if (handingBack_) return;
    TapsyTracker::didClickWithAreaId_action("bty_und", "undobutton");
    if (touchMode_) {
        // The remaining strokes again from the touch base, those pushed out of the history first.
        auto remaining = history_->undo(true);
        auto request = std::make_shared<SPXOperationModel>();
        request->setTouches(std::make_shared<SPXOperationModel::TouchList>());
        history_->addRemovedOperation(request);
        if (remaining->touches())
            for (const auto& t : *remaining->touches()) request->touches()->push_back(t);
        request->setTouchParamsType(remaining->touchParamsType());
        request->setBeautyOriginalImageIndex(baseIndex_);
        touchRequestCount_ = history_->historyIndex(true);
        request->setTouchRequestCount(touchRequestCount_);
        model_ = request;
        if (!history_->isTouchApplied()) touchOkButton_->setEnabled(false);
        touchController_->setOkButtonEnabled(history_->isTouchApplied());
        ++continuousUndoCount_;
        checkBeautyInitializedButtonEnabled();
        applyBeautyFilter(false, false);
        return;
    }
    auto entry = history_->undo(false);
    if (!entry || !loadBaseImage(entry->beautyOriginalImageIndex())) return;
    ++continuousUndoCount_;
    checkBeautyInitializedButtonEnabled();
    // A touch commit's entry is its base image with no levels on it.
    if (entry->touches() && !entry->touches()->empty()) entry = std::make_shared<SPXOperationModel>();
    applyModel(entry);
}

void SPXBeautyImageEditViewController::handleRedoButton() {
    if (handingBack_) return;
    TapsyTracker::didClickWithAreaId_action("bty_und", "redobutton");
    // Right after a confirmed reset, redo takes the reset back.
    const bool afterReset = wasBeautyInitialized_;
    if (touchMode_) {
        auto stroke = history_->redoAfterBeautyInitialized_isBeautyTouchMode(afterReset, true);
        if (!stroke) return;
        model_ = stroke;
        touchRequestCount_ = history_->historyIndex(true);
        model_->setTouchRequestCount(1);
        touchOkButton_->setEnabled(true);
        touchController_->setOkButtonEnabled(true);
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

void SPXBeautyImageEditViewController::redoDone() {
    continuousUndoCount_ = 0;
    wasBeautyInitialized_ = false;
    checkBeautyInitializedButtonEnabled();
}

void SPXBeautyImageEditViewController::checkBeautyInitializedButtonEnabled() {
    if (!resetButton_) return;
    // Never over the tone tab, whose own Reset takes that row, nor while the original is shown.
    const bool offered = continuousUndoCount_ >= kUndosBeforeReset && selectedTab_ != kToneTab && !tempDisplayEditImage_ &&
                         !faceSettingShown_;
    resetButton_->setHidden(!offered);
}

void SPXBeautyImageEditViewController::initializeUndoCount() {
    if (resetButton_ && !resetButton_->isHidden()) {
        resetButton_->setHidden(true);
        continuousUndoCount_ = 0;
    }
    if (wasBeautyInitialized_) {
        // A confirmed reset becomes final with the next change: the history starts again.
        redoButton_->setEnabled(false);
        history_->removeAllHistory(touchMode_);
        wasBeautyInitialized_ = false;
    }
}

void SPXBeautyImageEditViewController::handleUndoButtonLongPress(platform::ui::GestureRecognizer& recognizer) {
    TapsyTracker::didClickWithAreaId_action(touchMode_ ? "bty_tsu" : "bty_und", "undolongpress");
    if (recognizer.state() != platform::ui::GestureRecognizerState::Began || handingBack_) return;
    continuousUndoCount_ = kUndosBeforeReset;
    checkBeautyInitializedButtonEnabled();
}

void SPXBeautyImageEditViewController::handleBeautyInitializationButton() {
    if (handingBack_) return;
    const char* area = touchMode_ ? "bty_tsu" : "bty_und";
    TapsyTracker::didClickWithAreaId_action(area, "resetbutton");
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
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

void SPXBeautyImageEditViewController::resetAllChanges() {
    if (handingBack_ || !helper_) return;
    wasBeautyInitialized_ = true;
    continuousUndoCount_ = 0;
    resetButton_->setHidden(true);
    baseIndex_ = 0;
    if (!touchMode_) {
        (void)helper_->waitUntilAllOperationsAreFinished();
        helper_->setImage(cropImage_);
        helper_->setBeautyAppliedImage(cropImage_);
    }
    ++restGeneration_;  // a waiting slider rest would render the old levels
    model_ = std::make_shared<SPXOperationModel>();
    updateSlidersFromModel();
    applyBeautyFilter(false);
    staticController_->beautyControllerDidResetAllChanges();
    // The history stays until the next change, so that redo can take the reset back.
    undoButton_->setEnabled(false);
    redoButton_->setEnabled(true);
    if (touchMode_) {
        touchOkButton_->setEnabled(false);
        touchController_->setOkButtonEnabled(false);
    }
}

void SPXBeautyImageEditViewController::beautyHistoryManager_enableUndoButton(SPXBeautyHistoryManager*, bool enabled) {
    if (undoButton_) undoButton_->setEnabled(enabled);
}

void SPXBeautyImageEditViewController::beautyHistoryManager_enableRedoButton(SPXBeautyHistoryManager*, bool enabled) {
    if (redoButton_) redoButton_->setEnabled(enabled);
}

bool SPXBeautyImageEditViewController::isBeautyEdited() const {
    if (toneController_ && toneController_->isBeautyEdited()) return true;
    return openingModel_ && !model_->isEqual(openingModel_.get());
}

void SPXBeautyImageEditViewController::leave(double delay, std::function<void()> afterReset) {
    handingBack_ = true;
    Application::sharedApplication().beginIgnoringInteractionEvents();
    auto scroll = scrollView_;
    // The hand-back follows the zoom reset whether or not its animation finished.
    View::animateWithDuration_delay_options_animations_completion(
        0.25, delay, platform::ui::kViewAnimationOptionCurveEaseOut,
        [scroll] {
            if (scroll) scroll->setZoomScale_animated(1.0f, false);
        },
        [afterReset](bool) { afterReset(); });
}

void SPXBeautyImageEditViewController::beautyStaticControllerDidTapDoneButton() {
    if (handingBack_) return;
    TapsyTracker::didClickWithAreaId_action("bty_mnu", "beautysave");
    if (auto status = status_.lock()) status->setBeautified(true);
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    leave(0.4, [weak] {
        auto self = weak.lock();
        if (!self) return;
        SPXActivityHUD::showInView(self->view());
        auto helper = self->helper_;
        const auto tone = self->toneController_->getBeautyToneInfo();
        DispatchQueue::global()->async([weak, helper, tone] {
            // Beauty and tone at the working size; the editor's filter is not applied here.
            ImagePtr result;
            if (helper)
                result = helper->applyToneFilter_tone_saturation_contrast(helper->beautyAppliedImage(), tone.tone,
                                                                          tone.saturation, tone.contrast);
            DispatchQueue::main()->async([weak, result] {
                SPXActivityHUD::dismiss();
                if (auto self = weak.lock()) self->handBack(result);
            });
        });
    });
}

void SPXBeautyImageEditViewController::beautyStaticControllerDidTapCloseButton() {
    if (handingBack_) return;
    TapsyTracker::didClickWithAreaId_action("bty_mnu", "closebutton");
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    auto exit = [weak] {
        auto self = weak.lock();
        if (!self || self->handingBack_) return;
        self->leave(0, [weak] {
            if (auto self = weak.lock()) self->handBack(nullptr);
        });
    };
    if (isBeautyEdited()) {
        auto alert = SPXCustomAlertView::initWithStyle(2);
        alert->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
            SPXLocalizedString("beauty_cancel"), SPXLocalizedString("alert_cancel"), nullptr,
            SPXLocalizedString("alert_exit"), exit, true);
        return;
    }
    exit();
}

void SPXBeautyImageEditViewController::handBack(const ImagePtr& image) {
    // No help bubble outlives the screen.
    SPXBeautyTooltip::sharedObject()->dismissTooltip();
    if (auto delegate = delegate_.lock()) {
        delegate->beautyImageEditViewController_didFinishBeautifyingImage(this, image);
    } else {
        // Nobody takes the screen down: end the block the hand-back started.
        Application::sharedApplication().endIgnoringInteractionEvents();
    }
}

void SPXBeautyImageEditViewController::faceRecognitionFailView_didTappedFaceSetButton(SPXBeautyFaceRecognitionFailView&,
                                                                                   platform::ui::Button&) {
    TapsyTracker::didClickWithAreaId_action("bty_fac", "facefailsetbutton");
    showFaceSettingMenu_animated(true, true);
}

void SPXBeautyImageEditViewController::handleFaceControlButton() {
    static const char* areas[] = {"bty_skn", "bty_fac", "bty_eye"};
    if (selectedTab_ >= 0 && selectedTab_ <= 2) TapsyTracker::didClickWithAreaId_action(areas[selectedTab_], "facesetbutton");
    if (!faceControlButton_->isSelected()) {
        resetButton_->setHidden(true);
        showFaceSettingMenu_animated(true, true);
    }
    faceCanvas_->showLayerHandler();
}

void SPXBeautyImageEditViewController::showFaceSettingMenu_animated(bool show, bool animated) {
    auto status = status_.lock();
    if (!status || !faceCanvas_ || handingBack_ || touchMode_ || show == faceSettingShown_) return;
    const Size screen = view()->bounds().size;
    resetButton_->setHidden(true);
    if (!faceSettingMenu_) {
        faceSettingMenu_ = SPXBeautyFaceSettingMenuView::create(
            Rect{screen.width, screen.height - kMenuHeight, screen.width, kMenuHeight}, view(), faceCanvas_->frame(),
            std::weak_ptr<SPXBeautyCommonControlDelegate>(selfPtr()));
        faceSettingMenu_->setHidden(true);
        view()->addSubview(faceSettingMenu_);
    }
    faceSettingShown_ = show;
    if (show) {
        faceCanvas_->setImageSize(status->fitImageSize());
        const _facePosition position = status->isFaceRecognized() ? status->facePosition() : helper_->facePosition();
        faceCanvas_->setupFaceWithPosition_isFaceRecognized(position, status->isFaceRecognized());
        faceCanvas_->setZoomScale(scrollView_->zoomScale());
        faceCanvas_->setHidden(false);
        faceCanvas_->setIsGesturesEnabled(true);
        // One finger belongs to the marks while they are placed.
        scrollView_->setScrollEnabled(false);
        for (const auto& b : {undoButton_, redoButton_, showOriginalButton_}) b->setHidden(true);
        faceControlButton_->setSelected(true);
        updateFaceControlButton();
        faceSettingMenu_->updateMenuText();
        faceSettingMenu_->enableOKButton(false);
        if (status->isFirstFaceRecognitionFail()) {
            faceSettingMenu_->showFaceRecognizeFailPopup();
            faceCanvas_->showLayerHandler();
            status->setFirstFaceRecognitionFail(false);
        } else {
            const Rect b = faceCanvas_->bounds();
            SPXBeautyTooltip::sharedObject()->presentModeType_sender_positionFromSender(
                6, view(), Point{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2});
        }
    }
    const float W = screen.width, top = screen.height - kMenuHeight;
    auto menu = faceSettingMenu_;
    if (show) {
        menu->setFrame(Rect{W, top, W, kMenuHeight});
        menu->setHidden(false);
    }
    auto animations = [menu, show, W, top] { menu->setFrame(Rect{show ? 0 : W, top, W, kMenuHeight}); };
    auto completion = [menu, show](bool) {
        if (!show) menu->setHidden(true);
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

void SPXBeautyImageEditViewController::endFaceSetting() {
    faceCanvas_->deselectLayer();
    faceCanvas_->setIsGesturesEnabled(false);
    faceCanvas_->setHidden(true);
    scrollView_->setScrollEnabled(true);
    faceControlButton_->setSelected(false);
    undoButton_->setHidden(selectedTab_ == kToneTab);
    redoButton_->setHidden(selectedTab_ == kToneTab);
    showOriginalButton_->setHidden(false);
    showFaceSettingMenu_animated(false, true);
    updateFaceControlButton();
    checkBeautyInitializedButtonEnabled();
}

void SPXBeautyImageEditViewController::beautyFaceSettingMenuView_didTapCancelFaceSetting(SPXBeautyFaceSettingMenuView&) {
    endFaceSetting();
}

void SPXBeautyImageEditViewController::beautyFaceSettingMenuView_didTapOkFaceSetting(SPXBeautyFaceSettingMenuView&) {
    auto status = status_.lock();
    if (status && helper_) {
        status->setFacePosition(faceCanvas_->facePosition());
        // The engine gets the face rectangle the status derives from the marks, so the face-wide
        // retouches (smoothing's face mask) centre on the marked face rather than the whole photo.
        helper_->setFaceRecognize(status->facePosition());
        status->setFaceRecognized(true);
        setFaceControlImage(true);
        for (int tab : {1, 2}) {
            setWarningIcon_isShow(tab, false);
            if (auto fail = panels_[tab]->viewWithTag(SPXBeautyFaceRecognitionFailView::kTag)) fail->removeFromSuperview();
        }
    }
    endFaceSetting();
}

void SPXBeautyImageEditViewController::beautyFaceCanvas_didChangeLayer(SPXBeautyFaceCanvas&, SPXBeautyFaceCanvasTargetLayer*) {
    if (faceSettingMenu_) faceSettingMenu_->enableOKButton(true);
}

void SPXBeautyImageEditViewController::beautyStatusManager_facePositionDidSetup(SPXBeautyStatusManager*,
                                                                                const _facePosition&) {}
