/*
 * Runs the beauty retouching screen: a photo and two marker canvases zoom together inside a scroll
 * view, over a bottom menu made by a tool hub. Loading builds the stage first and the menu second,
 * since the hub works on the views through the shared edit context. Previews then arrive from the
 * beauty side, and the first one ends the opening. The edit mode decides which canvas lies in
 * front and whether one or two fingers move the photo. Done and Close both reset the zoom before
 * the delegate gets a picture or null. Generation counters let newer delayed work cancel older
 * work.
 */
#include "beauty/SPXBeautyImageEditViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "beauty/SPXBeautyEditContext.h"
#include "beauty/SPXBeautyEyesController.h"
#include "beauty/SPXBeautyFaceCanvas.h"
#include "beauty/SPXBeautyFaceSettingMenuView.h"
#include "beauty/SPXBeautyMenu.h"
#include "beauty/SPXBeautySkinCareController.h"
#include "beauty/SPXBeautySkinController.h"
#include "beauty/SPXBeautyStaticController.h"
#include "beauty/SPXBeautyToneController.h"
#include "beauty/SPXBeautyTooltip.h"
#include "beauty/SPXBeautyTouchApplyDetailViewController.h"
#include "beauty/SPXBeautyTouchCanvas.h"
#include "beauty/SPXImageBeautyHelper.h"
#include "beauty/SPXImageEditStatusManager.h"
#include "beauty/SPXSkinManager+Beauty.h"
#include "editkit/SPXCanvasScrollView.h"
#include "editkit/SPXImageEditUtils.h"
#include "editkit/SPXSkinManager+EditorTools.h"
#include "filters/SPXStaticFilterController.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXMath.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXTooltipManager.h"
#include "foundation/SPXUtility+TempImage.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/system/AudioSession.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXStrokeLabel.h"

using platform::dispatch::DispatchQueue;
using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Application;
using platform::ui::Button;
using platform::ui::ImageView;
using platform::ui::ScrollView;
using platform::ui::View;

namespace {
// The tabs in menu order: three slider panels, the two touch panels, tone.
constexpr int kTouchTab = 3, kTabCount = 6;

// Callers divide the width by the height, so a picture with a zero side is refused here just like
// a null one.
bool isUsable(const std::shared_ptr<platform::graphics::Image>& image) {
    return image && image->size().width > 0 && image->size().height > 0;
}
}  // namespace

// A filter controller of another type casts to null, and previews are then shown without the
// editor's look. The status manager is held weakly, so each use must lock it and cope with it
// being gone.
SPXBeautyImageEditViewController::SPXBeautyImageEditViewController(ImagePtr cropImage, ObjectPtr filterController)
    : cropImage_(std::move(cropImage)),
      filterController_(std::dynamic_pointer_cast<SPXStaticFilterController>(filterController)),
      editContext_(std::make_shared<SPXBeautyEditContext>()) {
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
    // An animation block, such as the one in leave, can keep the scroll view alive longer than
    // this screen, so its link back here is cut explicitly.
    if (scrollView_) scrollView_->setDelegate({});
}

// Needs a shared_ptr that already owns the object, so it cannot be called from the constructor or
// the destructor. That is why the delegates and callbacks are wired from viewDidLoad onwards.
std::shared_ptr<SPXBeautyImageEditViewController> SPXBeautyImageEditViewController::selfPtr() {
    return std::static_pointer_cast<SPXBeautyImageEditViewController>(shared_from_this());
}

// Must run before viewDidLoad: setupStage gives the helper the fitted size, setupSkinMenu passes
// it to the hub, and startVisit closes the screen when it is null. An object of another type casts
// to null and ends the visit in the same way.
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
    // Sounds of the screen mix with what other programs play; failures are of no consequence.
    auto& audio = platform::system::AudioSession::sharedInstance();
    (void)audio.setCategory(platform::system::kAudioSessionCategoryAmbient);
    (void)audio.setActive(true);
    // The edit background of the skin behind the photo (colour 32).
    const auto editBackground = SPXSkinManager::getColorWithSkinModel(SPXSkinModel::skinModelWithColorKey(32));
    view()->setBackgroundColor(editBackground ? *editBackground : Color::black());
    setupStage();
    setupSkinMenu();
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    // Put off to the next turn of the main queue, because startVisit may hand back at once and the
    // delegate should not be called while the view is still loading.
    DispatchQueue::main()->async([weak] {
        if (auto self = weak.lock()) self->startVisit();
    });
}

// Nests the views as canvas, scroll view, stage, then photo and marker canvases. The stage is what
// the scroll view zooms, so whatever must follow the photo belongs inside it, while the labels and
// buttons that keep their size go on the root view.
void SPXBeautyImageEditViewController::setupStage() {
    const Rect canvas{0, 0, canvasSize_.width, canvasSize_.height};
    canvasView_ = std::make_shared<View>(canvas);
    canvasView_->setBackgroundColor(view()->backgroundColor());
    view()->addSubview(canvasView_);
    scrollView_ = std::make_shared<SPXCanvasScrollView>(canvas);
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
    photoView_->setBackgroundColor(view()->backgroundColor());
    photoView_->setImage(cropImage_);
    stageView_->addSubview(photoView_);
    // The touch canvas lies over the photo; it takes touches only while a touch tool is armed.
    touchCanvas_ = SPXBeautyTouchCanvas::create(canvas);
    touchCanvas_->setHidden(true);
    touchCanvas_->setStageImageView(photoView_);
    stageView_->addSubview(touchCanvas_);
    // Its recognisers sit on the screen's root view, off until a touch tool arms the canvas.
    touchCanvas_->setGestureView(view());
    touchCanvas_->setIsGesturesEnabled(false);
    // The face canvas lies over both; it takes touches only while the face setting menu shows.
    faceCanvas_ = SPXBeautyFaceCanvas::create(canvas);
    faceCanvas_->setHidden(true);
    faceCanvas_->setStagePhotoView(photoView_);
    faceCanvas_->setGestureView(faceCanvas_);
    faceCanvas_->setIsGesturesEnabled(false);
    stageView_->addSubview(faceCanvas_);
    // A two-finger pinch or turn of a mark belongs to the mark: the stage scrolls and zooms only
    // once the face canvas's pinch and rotation have failed (they fail at once off the marks).
    const std::shared_ptr<platform::ui::GestureRecognizer> stageGestures[] = {scrollView_->panGestureRecognizer(),
                                                                              scrollView_->pinchGestureRecognizer()};
    const std::shared_ptr<platform::ui::GestureRecognizer> markGestures[] = {faceCanvas_->rotationGesture(),
                                                                             faceCanvas_->pinchGesture()};
    for (const auto& stage : stageGestures)
        for (const auto& mark : markGestures) stage->requireGestureRecognizerToFail(mark);
    // The context must be filled before setupSkinMenu creates the hub with it. It gets the screen
    // itself as weak pointers: this screen owns the context, and a strong pointer back would keep
    // both alive for good.
    editContext_->setStagePhotoView(photoView_);
    editContext_->setCanvasScrollView(scrollView_);
    editContext_->setBeautyFaceCanvas(faceCanvas_);
    editContext_->setBeautyTouchCanvas(touchCanvas_);
    editContext_->setViewController(std::weak_ptr<platform::ui::ViewController>(selfPtr()));
    editContext_->setEditViewDelegate(std::weak_ptr<SPXBeautyImageEditViewDelegate>(selfPtr()));
    if (isUsable(cropImage_)) {
        const auto size = cropImage_->size();
        // The ratio is width over height, so a 1200 by 900 photo passes 1.333. Status and helper
        // receive the same size and must agree, since face positions from one are used with
        // pictures from the other.
        const Size fit = SPXMath::maxSizeInSize_innerRatio(canvasSize_, size.width / size.height);
        if (auto status = status_.lock()) status->setFitImageSize(fit);
        // The bridge maps the face between engine pixels and canvas points through the photo's
        // fitted size; without it every face rectangle collapses to nothing and the face and
        // eye shaping have nowhere to work.
        if (helper_) helper_->setFitImageSize(fit);
    }
}

// The order matters: delegate, crop image and helper go to the hub before setupBeautyController,
// which opens the first tab and calls back into this screen. Until that call returns,
// beautyController_ is still null here, so anything reached from those callbacks has to allow for
// it.
void SPXBeautyImageEditViewController::setupSkinMenu() {
    // The tool hub builds the bottom menu: the panel area over the row of Close, tabs and Done.
    staticController_ = std::make_shared<SPXBeautyStaticController>(editContext_, status_);
    staticController_->setDelegate(std::weak_ptr<SPXBeautyStaticControllerDelegate>(selfPtr()));
    staticController_->setupMenuInView(view());
    menuView_ = staticController_->editMenuView();
    mainMenu_ = staticController_->mainMenu();
    closeButton_ = staticController_->closeButton();
    doneButton_ = staticController_->doneButton();
    tabButtons_ = mainMenu_->buttons();
    // The hub makes the beauty controller: its panels, and its floating controls on one 32-point
    // row 7 points above the 160-point menu area; the first tab opens and the working image goes
    // to the controller off the main thread.
    staticController_->setCropImage(cropImage_);
    staticController_->setBeautyHelper(helper_);
    // This is the top of the floating row. On a 667-point screen it is 667 - 160 - 7 - 32 = 468,
    // so the row ends at 500 and the menu area starts at 507.
    staticController_->setupBeautyController(view()->bounds().size.height - 160 - 7 - 32);
    beautyController_ = staticController_->beautyController();
    for (int mode = 0; mode < kTabCount; ++mode) panels_.push_back(staticController_->subMenuViewForMode(mode));
    const auto& touchMenu = beautyController_->touchPanelController()->touchCorrectionMenuView();
    const auto& skinCareMenu = beautyController_->skinCareController()->skinCareMenuView();
    // Buttons of both touch panels go in one list, so that choosing a tool can hide them together
    // and leaving it can show them again, whichever panel the tool came from.
    touchToolButtons_.assign(touchMenu->buttons().begin(), touchMenu->buttons().end());
    touchToolButtons_.insert(touchToolButtons_.end(), skinCareMenu->buttons().begin(), skinCareMenu->buttons().end());
    setupZoomControls();
    // The zoom controls were added after the menu and would otherwise lie over it.
    view()->bringSubviewToFront(menuView_);
}

// Builds the zoom pair, its long presses and the scale label. Handlers hold the screen weakly,
// because the buttons that store them are owned by the screen and a strong capture would form a
// cycle.
void SPXBeautyImageEditViewController::setupZoomControls() {
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    auto makeButton = [&](Rect frame, const std::string& selector, bool zoomIn) {
        auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
        button->setFrame(frame);
        if (zoomIn)
            SPXSkinManager::setEditButtonZoomIn(button);
        else
            SPXSkinManager::setEditButtonZoomOut(button);
        button->setBackgroundColor(Color::clear());
        button->setExclusiveTouch(true);
        button->addTarget_action_forControlEvents(
            weak, selector,
            [weak, zoomIn](platform::ui::Control&, platform::ui::Event*) {
                if (auto self = weak.lock()) self->handleZoomInOut(zoomIn);
            },
            platform::ui::kControlEventTouchUpInside | platform::ui::kControlEventTouchUpOutside);
        return button;
    };
    // The zoom pair at the top right, on one skinned backing with a separator; it shows only while
    // the move area is on (one finger moves the photo, so the buttons zoom it). The large scale
    // label lies over the canvas.
    auto wrapper = std::make_shared<ImageView>(Rect{width - 83, 7, 76.5f, 32});
    wrapper->setTag(kZoomWrapperTag);
    wrapper->setUserInteractionEnabled(true);
    UIViewSkin::applySkin(wrapper, SPXSkinModel::skinModelWithImageName(std::string("edit_icon_btn"))
                                       ->layerModels(std::vector<SPXSkinModelPtr>{
                                           SPXSkinModel::skinModelWithColorKey(30)->alpha(0.85f),
                                           SPXSkinModel::skinModelWithColorKey(40)})
                                       ->capInsets(platform::graphics::EdgeInsets{12, 12, 12, 12}));
    wrapper->setHidden(true);
    zoomWrapper_ = wrapper;
    view()->addSubview(zoomWrapper_);
    // The frames fill the 76.5-point wrapper exactly: 38 for zooming out, 0.5 for the separator at
    // x 38, and 38 for zooming in from x 38.5. Changing one width means changing the others and
    // the wrapper.
    zoomOutButton_ = makeButton(Rect{0, 0, 38, 32}, "zoomOut", false);
    zoomOutButton_->setEnabled(false);
    zoomInButton_ = makeButton(Rect{38.5f, 0, 38, 32}, "zoomIn", true);
    auto separator = std::make_shared<ImageView>(Rect{38, 0.5f, 0.5f, 31});
    separator->setUserInteractionEnabled(false);
    if (auto line = SPXSkinManager::getColorWithSkinModel(SPXSkinModel::skinModelWithColorKey(40)))
        separator->setBackgroundColor(*line);
    zoomWrapper_->addSubview(zoomOutButton_);
    zoomWrapper_->addSubview(separator);
    zoomWrapper_->addSubview(zoomInButton_);
    // Each button also gets a long press. Its recogniser state is passed on whole, because the
    // handler needs the end or cancellation of the press to stop the repeated steps it started.
    for (bool zoomIn : {false, true}) {
        auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>(
            weak, "handleContinuousZoomInOut:", [weak, zoomIn](platform::ui::GestureRecognizer& recognizer) {
                if (auto self = weak.lock()) self->handleContinuousZoomInOut(zoomIn, recognizer.state());
            });
        press->setMinimumPressDuration(0.2);
        (zoomIn ? zoomInButton_ : zoomOutButton_)->addGestureRecognizer(press);
    }
    // Outlined so the scale reads over any photo.
    auto zoomLabel = std::make_shared<SPXStrokeLabel>(canvasView_->frame());
    zoomLabel->setStrokeColor(Color::white(0, 0.45f));
    zoomScaleLabel_ = zoomLabel;
    zoomScaleLabel_->setFont(platform::graphics::Font::systemFontOfSize(26));
    const auto zoomInk = SPXSkinManager::getColorWithSkinModel(SPXSkinModel::skinModelWithColorKey(32));
    zoomScaleLabel_->setTextColor(zoomInk ? *zoomInk : Color::whiteColor());
    zoomScaleLabel_->setBackgroundColor(Color::clear());
    zoomScaleLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    zoomScaleLabel_->setUserInteractionEnabled(false);
    zoomScaleLabel_->setHidden(true);
    view()->addSubview(zoomScaleLabel_);
    // Sets both buttons from the scroll view's actual scale, so the starting state does not rest
    // on the value assigned above.
    updateZoomInOutButton();
}

// This accessor and the ones below reach through beautyController_ without a check, so they may be
// called only after setupSkinMenu. They return references to pointers held by the menus; copy the
// pointer if it has to outlive the menu.
const SPXBeautyImageEditViewController::SliderPtr& SPXBeautyImageEditViewController::whiteningSlider() const {
    return beautyController_->skinController()->skinMenuView()->brightenSlider();
}

const SPXBeautyImageEditViewController::SliderPtr& SPXBeautyImageEditViewController::smoothingSlider() const {
    return beautyController_->skinController()->skinMenuView()->smoothenSlider();
}

const SPXBeautyImageEditViewController::SliderPtr& SPXBeautyImageEditViewController::slimmingSlider() const {
    return beautyController_->faceController()->faceMenuView()->slimmingSlider();
}

const SPXBeautyImageEditViewController::SliderPtr& SPXBeautyImageEditViewController::faceBalanceSlider() const {
    return beautyController_->faceController()->faceMenuView()->lRStrengthSlider();
}

const SPXBeautyImageEditViewController::SliderPtr& SPXBeautyImageEditViewController::enlargeEyesSlider() const {
    return beautyController_->eyesController()->eyesMenuView()->enlargeEyesSlider();
}

const SPXBeautyImageEditViewController::SliderPtr& SPXBeautyImageEditViewController::eyesBalanceSlider() const {
    return beautyController_->eyesController()->eyesMenuView()->eyesLrStrengthSlider();
}

const std::array<bool, 4>& SPXBeautyImageEditViewController::faceSlimSelection() const {
    return beautyController_->faceController()->faceSlimSelection();
}

const std::shared_ptr<SPXBeautyFaceMenuFaceSlimSelectView>& SPXBeautyImageEditViewController::faceSlimSelectView() const {
    return beautyController_->faceController()->faceSlimSelectView();
}

const SPXBeautyImageEditViewController::ButtonPtr& SPXBeautyImageEditViewController::faceslimSelectButton() const {
    return beautyController_->faceController()->faceMenuView()->faceslimSelectBtn();
}

// The mode is recorded even when the views are not built yet, and the rest is then skipped.
// Otherwise the photo is raised first and processEditMode runs last, so that a mode needing a
// marker canvas can put it over the photo again.
void SPXBeautyImageEditViewController::setEditMode(SPXBeautyEditMode mode) {
    editMode_ = mode;
    if (!staticController_ || !beautyController_ || !canvasView_ || !stageView_) return;
    staticController_->updateBeforeEditProcess();
    canvasView_->setHidden(false);
    view()->sendSubviewToBack(canvasView_);
    stageView_->bringSubviewToFront(photoView_);
    bringEditMenuViewToFront();
    processEditMode(mode);
}

void SPXBeautyImageEditViewController::processEditMode(SPXBeautyEditMode mode) {
    staticController_->updateForEditProcess();
    // Both marker canvases go behind the photo; a mode that needs one brings it forward.
    stageView_->sendSubviewToBack(faceCanvas_);
    stageView_->sendSubviewToBack(touchCanvas_);
    // A mode outside 1 to 8 stops here, with both canvases behind the photo and the scroll
    // settings as they were.
    if (mode < 1 || mode > 8) return;
    // Modes 3 and 6 work with a marker canvas and need one finger for it; the others are plain
    // panels.
    if (mode != 3 && mode != 6) {
        // The panels: one finger moves a zoomed photo.
        showOriginalButton()->setHidden(false);
        scrollView_->setGesturesEnabled(true);
        scrollView_->setScrollEnabled(true);
        scrollView_->setRequiredNumberOfTouchesForScroll(1);
        // A touch tool may have lowered the minimum to 0.9. Putting 1.0 back also switches off the
        // snapping and the compensation that depend on that lower value.
        scrollView_->setMinimumZoomScale(1.0f);
        // Modes 1 and 8 get a fixed 1.1, and 2, 4 and 7 go to the face. Mode 5 leaves the scale
        // alone, because leaveTouchStage enters it and then picks the zoom that suits the tool
        // just left.
        if (mode == 1 || mode == 8) {
            scrollView_->setZoomScale_animated(1.1f, true);
            updateZoomInOutButton();
        } else if (mode != 5) {
            zoomToFaceAnimated(true);
        }
        hideZoomLabelAfterAutomaticZoom();
        return;
    }
    // The marks and the touch tools: one finger belongs to the canvas, two move the photo.
    scrollView_->setGesturesEnabled(true);
    scrollView_->setScrollEnabled(true);
    scrollView_->setRequiredNumberOfTouchesForScroll(2);
    // Mode 3 shows the face marks. The zoom to a known face is queued for a later turn of the main
    // queue, so the canvas is already in front when it starts.
    if (mode == 3) {
        zoomToFaceAnimated(true);
        faceCanvas_->setIsGesturesEnabled(true);
        faceCanvas_->setHidden(false);
        stageView_->bringSubviewToFront(faceCanvas_);
        return;
    }
    showOriginalButton()->setHidden(false);
    moveAreaButton()->setHidden(false);
    // Has to come before the zoom change below: scrollViewDidZoom would otherwise take that change
    // for a pinch and show the scale label.
    suspendZoomLabel(0.5);
    setZoomForTouchToolPage();
    touchCanvas_->setIsGesturesEnabled(true);
    touchCanvas_->setHidden(false);
    stageView_->bringSubviewToFront(touchCanvas_);
}

// Clears a label that the zoom just started may already have brought up, and keeps it away while
// the zoom goes on. At the minimum scale there was no zoom in to cover, so a label that is showing
// is left to fade by itself.
void SPXBeautyImageEditViewController::hideZoomLabelAfterAutomaticZoom() {
    if (scrollView_->zoomScale() == scrollView_->minimumZoomScale()) return;
    zoomScaleLabel_->setHidden(true);
    suspendZoomLabel(0.5);
}

void SPXBeautyImageEditViewController::bringEditMenuViewToFront() {
    if (menuView_) view()->bringSubviewToFront(menuView_);
    // The menus that slide over the bottom menu stay over it: the face setting menu and a touch
    // tool's page. The zoom label stays above everything.
    if (beautyController_) {
        if (auto faceSetting = beautyController_->faceSettingMenuView()) view()->bringSubviewToFront(faceSetting);
    }
    if (beautyController_) {
        const auto& page = touchApplyDetailPage();
        // Asking whether the view is loaded first keeps this call from touching a page whose view
        // has not been made.
        if (page && page->isViewLoaded()) view()->bringSubviewToFront(page->view());
    }
    if (zoomScaleLabel_) view()->bringSubviewToFront(zoomScaleLabel_);
}

float SPXBeautyImageEditViewController::zoomStepTarget(float zoomScale, bool zoomIn) {
    // Rounding to tenths first makes the step agree with the label: 1.46 reads as x1.5, so zooming
    // in goes to 2.0 and not to 1.5.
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

// Enables both buttons and then turns off the one at its limit, so no earlier state lingers. With
// the minimum at 0.9, zooming out stays possible at 1.0. The null check is for zoom reports that
// arrive before the controls exist.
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
    fadeZoomScaleLabel(show, generation);
    if (!show) return;
    // Fading out a second after the last change.
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    DispatchQueue::main()->after(1.0, [weak, generation] {
        auto self = weak.lock();
        // The fade out keeps the number of the show it belongs to. A new show in the meantime
        // raises the counter, and the completion then no longer hides the label.
        if (self && self->zoomLabelGeneration_ == generation) self->fadeZoomScaleLabel(false, generation);
    });
}

void SPXBeautyImageEditViewController::fadeZoomScaleLabel(bool show, std::uint64_t generation) {
    // The label fades in or out over 0.3 s; a fade out ends hidden unless the label was shown
    // again meanwhile.
    auto label = zoomScaleLabel_;
    // Needed for both directions: a hidden label would show nothing of a fade in. A fade out also
    // passes here, and its completion sets the hidden flag again.
    label->setHidden(false);
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    View::animateWithDuration_animations_completion(
        0.3, [label, show] { label->setAlpha(show ? 1.0f : 0.0f); },
        [weak, label, show, generation](bool) {
            auto self = weak.lock();
            if (!show && self && self->zoomLabelGeneration_ == generation) label->setHidden(true);
        });
}

// A tap moves the scale to the next half step. Going out is held at the minimum; going in past the
// maximum only disables the button and leaves the scale as it is.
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
    // The touch canvas and its controller get the final scale at once, without waiting for the
    // animated zoom to report it.
    touchCanvas_->setZoomScale(t);
    touchController()->setZoomScale(t);
}

namespace {
// The tool's ring shows this long after the page has slid in.
constexpr double kPreviewDelaySeconds = 0.2;

void setOriginX(const std::shared_ptr<platform::ui::View>& view, float x) {
    if (!view) return;
    Rect frame = view->frame();
    frame.origin.x = x;
    view->setFrame(frame);
}
}  // namespace

// Range, strength and the other settings go into the page before its view is loaded, and its
// buttons are read after that. The page starts at x equal to the screen width, just off the right
// edge. On a 375-point screen it travels from 375 to 0 while the panel's menu travels from 0 to
// -375.
void SPXBeautyImageEditViewController::showTouchApplyDetailView(int mode) {
    // The size and strength page slides in from the right over the bottom menu, which leaves to
    // the left with the panel's menu, while the tool is in use; its Close and Done are the
    // tool's Cancel and OK.
    auto page = std::make_shared<SPXBeautyTouchApplyDetailViewController>();
    page->setCurrentBeautyTouchMode(mode);
    page->setShowApplyStrength(touchController()->isShowApplyStrength());
    page->setApplyRangeValue(touchController()->rangeForMode(mode));
    page->setApplyStrengthValue(static_cast<unsigned>(std::lround(touchController()->strengthForMode(mode))));
    page->setDelegate(std::weak_ptr<SPXBeautyTouchApplyDetailViewControllerDelegate>(selfPtr()));
    page->setPopupHostView(view());
    page->setBeautyTouchCanvas(touchCanvas_);
    page->loadViewIfNeeded();
    const Size screen = view()->bounds().size;
    const float pageY = screen.height - SPXBeautyTouchApplyDetailViewController::kHeight;
    page->view()->setFrame(Rect{screen.width, pageY, screen.width, SPXBeautyTouchApplyDetailViewController::kHeight});
    page->view()->setHidden(false);
    view()->addSubview(page->view());
    touchOkButton_ = page->okButton();
    touchCancelButton_ = page->closeButton();
    beautyController_->setTouchOkButton(touchOkButton_);
    // The tool's controller closes the page when the tool is left.
    touchController()->setApplyDetailViewController(page);

    auto menu = touchController()->subMenuView();
    auto hub = staticController_;
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    auto pageView = page->view();
    // Touches stay blocked during the slide, so no second tool or tab can be chosen halfway. The
    // completion ends the block whether or not the animation finished; without that matching call
    // the whole app would stop taking touches.
    Application::sharedApplication().beginIgnoringInteractionEvents();
    View::animateWithDuration_animations_completion(
        SPXBeautyTouchCorrectionController::kPageSlideSeconds,
        [pageView, menu, hub, screen] {
            setOriginX(pageView, 0);
            if (menu) menu->setHidden(false);
            setOriginX(menu, -screen.width);
            hub->transitMainMenuHorizontal_show(true, true);
        },
        [weak, menu, hub, mode, page](bool) {
            Application::sharedApplication().endIgnoringInteractionEvents();
            // The menu is put back at x 0 while it is being hidden, so it is in its place when it
            // is shown again.
            setOriginX(menu, 0);
            if (menu) menu->setHidden(true);
            hub->transitMainMenuHorizontal_show(true, false);
            auto self = weak.lock();
            // The tool may have been left during the slide. The help and the ring follow only if
            // this page is still the current one.
            if (self && self->touchApplyDetailPage() == page) self->touchApplyDetailPageDidSlideIn(mode);
        });
}

void SPXBeautyImageEditViewController::touchApplyDetailPageDidSlideIn(int mode) {
    const auto& page = touchApplyDetailPage();
    // The tool's help shows by itself the first time the tool is used.
    if (SPXTooltipManager::isAvailableBeautyTooltipOnetimeModeType(mode)) {
        // Marked as used before the help opens, so the next use of this tool takes the other
        // branch however the help is closed.
        SPXTooltipManager::setDisableBeautyTooltipOnetimeModeType(mode);
        page->showHelpAnimationPopup(false);
    } else {
        // Later uses get the short help bubble under the previewed ring.
        const Point under = touchCanvas_->convertPoint_toView(
            touchCanvas_->targetCircleUnderPoint(touchController()->getTargetPreview()), view().get());
        SPXBeautyTooltip::sharedObject()->presentModeType_sender_positionFromSender_align(
            mode, view(), Point{view()->bounds().size.width / 2, under.y + 7}, 1);
    }
    // The tool's ring shows a moment later in the middle of the visible photo, at its size and
    // strength, and fades.
    const std::uint64_t generation = ++previewGeneration_;
    std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
    platform::dispatch::DispatchQueue::main()->after(kPreviewDelaySeconds, [weak, generation] {
        auto self = weak.lock();
        // Two things can call the delayed ring off: a slider change, which raises the counter and
        // shows the ring itself, and leaving the tool within the 0.2 s.
        if (self && self->previewGeneration_ == generation && self->isBeautyTouchMode())
            self->touchController()->showTargetPreviewLayer();
    });
}

void SPXBeautyImageEditViewController::beautyTouchApplyDetailViewController_didValueChangedRange_strength(
    SPXBeautyTouchApplyDetailViewController&, unsigned range, float strength) {
    // The controller takes the new values first, because the target width on the next line is read
    // back from it. In the opposite order the canvas would lag one slider step behind.
    touchController()->didValueChangedRange_strength(range, strength);
    touchCanvas_->setTargetWidth(touchController()->getTargetPreview());
    ++previewGeneration_;
    touchController()->showTargetPreviewLayer();
}

void SPXBeautyImageEditViewController::beautyTouchApplyDetailViewController_didOk(SPXBeautyTouchApplyDetailViewController&) {
    touchController()->didTapOK();
}

void SPXBeautyImageEditViewController::beautyTouchApplyDetailViewController_didCancel(
    SPXBeautyTouchApplyDetailViewController&) {
    touchController()->didTapCancel();
}

void SPXBeautyImageEditViewController::beautyTouchApplyDetailViewControllerWillShowAnimation(
    SPXBeautyTouchApplyDetailViewController&) {
    touchCanvas_->setIsGesturesEnabled(false);
    beautyController_->beautyTouchControllerWillShowAnimation();
}

void SPXBeautyImageEditViewController::beautyTouchApplyDetailViewControllerDidRemoveAnimation(
    SPXBeautyTouchApplyDetailViewController&) {
    // When the help closes, the canvas gets its touches back only if a tool is still armed and the
    // move area is off. With the move area on, one finger belongs to the scroll view.
    if (isBeautyTouchMode()) touchCanvas_->setIsGesturesEnabled(!moveAreaButton()->isSelected());
    beautyController_->beautyTouchControllerDidRemoveAnimation();
}

// Arms a touch tool. The canvas gets mode, scale and ring width before setEditMode shows it. The
// tool's own zoom comes last, because setEditMode(6) may first change the minimum scale, and a
// zoom made earlier could be undone by that.
void SPXBeautyImageEditViewController::beautyTouchControllerDidChangeTouchMode(int mode) {
    auto controller = touchController();
    touchCanvas_->setBeautyTouchMode(mode);
    touchCanvas_->setZoomScale(scrollView_->zoomScale());
    touchCanvas_->setTargetWidth(controller->getTargetPreview());
    for (const auto& button : touchToolButtons_) button->setHidden(true);
    // The touch canvas in front, taking one finger; two fingers move the photo. The page comes
    // after: its first-use help holds the canvas's touches until closed.
    setEditMode(6);
    showTouchApplyDetailView(mode);
    zoomForTouchTool(mode, 0);
}

void SPXBeautyImageEditViewController::beautyTouchControllerDidCancelTouchMode(int mode) { leaveTouchStage(mode, 1); }

void SPXBeautyImageEditViewController::beautyTouchControllerDidFinishTouchMode(int mode) { leaveTouchStage(mode, 2); }

// Undoes what arming a tool changed, for Cancel (event 1) as well as OK (event 2). Scale and
// transforms are put right before setEditMode(5), which keeps the scale, and the zoom fitting the
// tool and the event follows afterwards.
void SPXBeautyImageEditViewController::leaveTouchStage(int mode, int zoomEvent) {
    // The panels' minimum zoom of 1.0 comes back, and the stage its own size.
    scrollView_->setMinimumZoomScale(1.0f);
    scrollView_->setContentInset(platform::graphics::EdgeInsets{});
    // Raising the minimum need not move the current scale, so one such as 0.95 is lifted to 1.0
    // here.
    if (scrollView_->zoomScale() < 1.0f) scrollView_->setZoomScale_animated(1.0f, false);
    adjustTransform(true);
    zoomWrapper_->setHidden(true);
    // Back to the tool's panel (the same mode for both touch panels): the canvas hides.
    setEditMode(5);
    zoomForTouchTool(mode, zoomEvent);
    for (const auto& button : touchToolButtons_) button->setHidden(false);
}

// Modes 0 to 3 belong to the touch panel and 4 and 5 to skin care; their buttons carry the tags
// 100 to 105. The request is dropped while the screen is closing, while another tool is armed, or
// without a helper.
void SPXBeautyImageEditViewController::chooseTouchTool(int mode) {
    if (handingBack_ || isBeautyTouchMode() || !helper_ || mode < 0 || mode >= 6) return;
    // As a tap on the tool's button in its panel's menu.
    if (mode < 4) beautyController_->touchPanelController()->touchCorrectionMenuView()->tapButton(100 + mode);
    else beautyController_->skinCareController()->skinCareMenuView()->tapButton(100 + mode);
}

void SPXBeautyImageEditViewController::selectTab(int tab) {
    // As a tap on the tab: the hub asks, switches the panel and reports the change.
    if (mainMenu_ && tab != mainMenu_->selectedIndex()) mainMenu_->setSelectedSegmentIndex(tab);
}

// The hub asks these while it sets the beauty controller up (its first tab opens there), before
// the screen has taken the controller: both are read from the hub.
bool SPXBeautyImageEditViewController::beautyStaticController_canChangeMode(SPXBeautyStaticController& hub, int mode) {
    // The tab cannot change while a touch tool is armed: the tool has to end first, so that
    // leaveTouchStage can restore the stage.
    return hub.subMenuViewForMode(mode) != nullptr && !isBeautyTouchMode();
}

void SPXBeautyImageEditViewController::beautyStaticController_handleEditMenuPreprocessing(SPXBeautyStaticController& hub,
                                                                                         int mode) {
    if (const auto& controller = hub.beautyController()) controller->handleEditMenuPreprocessing(mode);
}

void SPXBeautyImageEditViewController::beautyStaticController_handleEditMenuChanged(SPXBeautyStaticController& hub,
                                                                                   int tab) {
    if (const auto& controller = hub.beautyController()) controller->handleEditMenuChanged(tab);
}

void SPXBeautyImageEditViewController::beautyController_didSelectBeautyControllerMode(SPXBeautyController&, int mode) {
    // During the opening the first preview starts its own zoom, so the touch tab moves to the face
    // only once that phase is over.
    if (mode == kTouchTab && openingFinished_) zoomToFaceAnimated(true);
}

bool SPXBeautyImageEditViewController::beautyStaticControllerIsBeautyEdited(SPXBeautyStaticController&) {
    // Done hands back a retouch: any level set (the opening's own included) or any tone.
    return beautyController_ && beautyController_->isBeautyEdited();
}

void SPXBeautyImageEditViewController::beautyStaticControllerDidTapDoneButton(SPXBeautyStaticController&) {
    beautyStaticControllerDidTapDoneButton();
}

void SPXBeautyImageEditViewController::beautyStaticControllerDidTapCloseButton(SPXBeautyStaticController&) {
    beautyStaticControllerDidTapCloseButton();
}

// Passes every change of scale on to the canvases, the label, the touch controller and the
// buttons, whether it came from a pinch, a button or an automatic zoom.
void SPXBeautyImageEditViewController::scrollViewDidZoom(ScrollView& scrollView) {
    if (&scrollView != scrollView_.get()) return;
    const float z = scrollView.zoomScale();
    if (hasReducedMinimumZoom()) {
        const bool grown = z > prevZoomScale_;
        const double d = z;
        // With the lowered minimum, the scale catches at 1.0 from both sides: growing from 0.94 to
        // 0.96 snaps up, and shrinking from 1.25 to 1.15 snaps down. Neither range contains 1.0
        // itself, so the zoom report caused by the snap does not snap again.
        if ((grown && d > 0.95 && d < 1.0) || (!grown && d > 1.0 && d < 1.2)) {
            scrollView.setZoomScale_animated(1.0f, false);
            adjustCenterPosition();
        }
        prevZoomScale_ = z;
        // Going on would send the scale from before the snap, say 0.96, to the canvases after they
        // had been given 1.0.
        if (scrollView.zoomScale() != z) return;  // the snap reported its own zoom
    }
    if (touchCanvas_) touchCanvas_->setZoomScale(z);
    if (faceCanvas_) faceCanvas_->setZoomScale(z);
    // A pinch shows the scale; the automatic zooms and a held button handle the label themselves.
    if (showZoomLabelOnZoom_ && !continuousZoomStep_ && z >= scrollView.minimumZoomScale() &&
        z <= scrollView.maximumZoomScale()) {
        zoomScaleLabel_->setText(zoomScaleText(z));
        showZoomScaleLabel(true);
    }
    if (beautyController_) touchController()->setZoomScale(z);
    updateZoomInOutButton();
}

// The minimum scale itself serves as the flag for the lowered mode, compared with a small
// tolerance because it is a float. Changing the minimum anywhere therefore also switches the
// snapping in scrollViewDidZoom and the compensation in scrollViewDidScroll.
bool SPXBeautyImageEditViewController::hasReducedMinimumZoom() const {
    return scrollView_ && std::fabs(scrollView_->minimumZoomScale() - 0.9f) < 1e-4f;
}

// With the lowered minimum and a scale between 0.95 and 1.2, the photo is made to look as if it
// stood still at 1.0. Each layer on the stage is scaled by 1 / z, which cancels the scroll view's
// zoom, and is moved to the middle of the visible area.
void SPXBeautyImageEditViewController::scrollViewDidScroll(ScrollView& scrollView) {
    if (&scrollView != scrollView_.get() || !stageView_) return;
    const float z = scrollView.zoomScale();
    const double d = z;
    if (!hasReducedMinimumZoom() || d <= 0.95 || d >= 1.2 || z <= 0) {
        // Outside that band the compensation is undone once, and stageCompensated_ spares later
        // scroll events the work. Below the minimum, as in a bounce, scales are reset without
        // recentring.
        if (stageCompensated_) adjustTransform(true);
        if (z < scrollView.minimumZoomScale()) adjustTransform(false);
        return;
    }
    const Size frame = scrollView.frame().size;
    const Point offset = scrollView.contentOffset();
    // Turns the middle of the visible area into stage coordinates. With a 375-point frame, an x
    // offset of 20 and a scale of 1.1, that is (20 + 187.5) / 1.1, about 188.6.
    const Point centre{(offset.x + frame.width / 2) / z, (offset.y + frame.height / 2) / z};
    for (const auto& subview : stageView_->subviews()) {
        auto layer = subview->layer();
        layer->removeAllAnimations();
        const auto& t = layer->transform();
        const float sx = t.scaleX(), sy = t.scaleY();
        // Dividing by the present scale sets the layer to 1 / z instead of multiplying on top of
        // the last event's factor. At z 1.1 a layer already at 0.95 gets the factor 0.957 and ends
        // at 0.909. A zero scale is skipped, since it cannot be divided by.
        if (sx != 0 && sy != 0) layer->setTransform(t.scaled((1 / z) / sx, (1 / z) / sy));
        layer->setPosition(centre);
    }
    stageCompensated_ = true;
    if (zoomScaleLabel_) zoomScaleLabel_->setText("x1.0");
}

void SPXBeautyImageEditViewController::scrollViewDidEndZooming_withView_atScale(ScrollView& scrollView, View*,
                                                                                platform::graphics::CGFloat) {
    if (&scrollView != scrollView_.get()) return;
    const float z = scrollView.zoomScale();
    if (faceCanvas_) faceCanvas_->setZoomScale(z);
    if (touchCanvas_) touchCanvas_->setZoomScale(z);
    if (stageView_) {
        // Raised in this order, the touch canvas ends above the face canvas and both above the
        // photo. Whichever is hidden does not matter for the other.
        stageView_->bringSubviewToFront(faceCanvas_);
        stageView_->bringSubviewToFront(touchCanvas_);
    }
    auto move = beautyController_ ? beautyController_->moveAreaButton() : nullptr;
    if (move && move->isSelected() && z == scrollView.minimumZoomScale()) {
        const Size frame = scrollView.frame().size;
        // Mirrors the content height about the frame's height, so a photo smaller than the frame
        // can still be dragged up and down. Content 450 points high in a 500-point frame becomes
        // 1000 - 450 = 550, which leaves 50 points to move.
        scrollView.setContentSize(Size{frame.width, 2 * frame.height - scrollView.contentSize().height});
    }
    adjustTransform(true);
}

void SPXBeautyImageEditViewController::scrollViewDidEndDecelerating(ScrollView& scrollView) {
    if (&scrollView != scrollView_.get()) return;
    auto move = beautyController_ ? beautyController_->moveAreaButton() : nullptr;
    // With the move area on and the photo at its smallest, the stage glides back into place. At a
    // minimum of 0.9 a 375-point canvas is 337.5 wide and leaves 37.5 free; half of that is 18.75,
    // which is the 5 percent used as a negative offset to centre it.
    if (move && move->isSelected() && scrollView.zoomScale() == scrollView.minimumZoomScale())
        scrollView.setContentOffset_animated(Point{-0.05f * scrollView.frame().size.width, 0}, true);
}

// Brings the layers on the stage back to scale 1 and the photo to the canvas size, ending the
// compensation made while scrolling. Passing false leaves the positions alone. It can be called
// repeatedly, since a layer already at scale 1 gets no new transform.
void SPXBeautyImageEditViewController::adjustTransform(bool center) {
    if (!stageView_ || !scrollView_) return;
    const Size frame = scrollView_->frame().size;
    for (const auto& subview : stageView_->subviews()) {
        auto layer = subview->layer();
        layer->removeAllAnimations();
        const auto& t = layer->transform();
        const float sx = t.scaleX(), sy = t.scaleY();
        // The scale is reset before the frame is set below, because a view's frame is not
        // dependable while its transform is not the identity.
        if (sx != 0 && sy != 0 && (sx != 1 || sy != 1)) layer->setTransform(t.scaled(1 / sx, 1 / sy));
        if (subview == photoView_) {
            const Rect canvas{0, 0, canvasSize_.width, canvasSize_.height};
            subview->setFrame(canvas);
            subview->setBounds(canvas);
        }
        if (center) layer->setPosition(Point{frame.width / 2, frame.height / 2});
    }
    stageCompensated_ = false;
}

// Moves the layers to the middle and leaves their scales and stageCompensated_ as they are, which
// is what the snap to 1.0 needs; adjustTransform would reset both.
void SPXBeautyImageEditViewController::adjustCenterPosition() {
    if (!stageView_ || !scrollView_) return;
    const Size frame = scrollView_->frame().size;
    for (const auto& subview : stageView_->subviews()) subview->layer()->setPosition(Point{frame.width / 2, frame.height / 2});
}

void SPXBeautyImageEditViewController::setZoomForTouchToolPage() {
    if (!isUsable(cropImage_) || canvasSize_.height <= 0) return;
    const Size image = cropImage_->size();
    // Photos at least as wide in shape as the canvas get the 0.9 minimum. On a 375 by 500 canvas
    // (0.75), a 1200 by 900 photo (1.33) does and a 900 by 1600 one (0.56) does not. The current
    // scale is stored first, so that the next zoom report can tell growing from shrinking.
    if (image.width / image.height >= canvasSize_.width / canvasSize_.height) {
        prevZoomScale_ = scrollView_->zoomScale();
        staticController_->downZoomScaleTo(0.9f);
    } else if (scrollView_->minimumZoomScale() != 1.0f) {
        resetZoomScaleAnimated(true);
    }
}

std::optional<std::shared_ptr<View>> SPXBeautyImageEditViewController::viewForZoomingInScrollView(ScrollView&) {
    return std::optional<std::shared_ptr<View>>(stageView_);
}

// The hub has handed the working image over; a screen without one closes at once.
void SPXBeautyImageEditViewController::startVisit() {
    // The visit needs the picture, the helper and the status; lacking one, no preview could end
    // the opening. endOpening therefore runs first to lift the opening's touch block, and a new
    // block is started for the hand-back. When all three are there, nothing happens here and the
    // first preview carries on.
    if (!isUsable(cropImage_) || !helper_ || !status_.lock()) {
        platform::foundation::log("SPXBeautyImageEditViewController: no working image, bridge or status; closing");
        endOpening();
        handingBack_ = true;
        beautyController_->setIsClosing(true);
        Application::sharedApplication().beginIgnoringInteractionEvents();
        handBack(nullptr);
    }
}

void SPXBeautyImageEditViewController::setWarningIcon_isShow(unsigned index, bool show) {
    if (staticController_) staticController_->setWarningIcon_isShow(index, show);
}

// Shows a preview and, the first time, ends the opening. A null picture keeps the photo as it is
// and skips the completion, but still ends the opening. With an edited filter, the completion does
// not wait for the filtered picture.
void SPXBeautyImageEditViewController::setBeautyFilteredImage_completion(const ImagePtr& image, Completion completion) {
    if (image) {
        // Done comes back with every preview while there are changes to hand back.
        if (staticController_) staticController_->setDoneButtonEnabled(true);
        if (filterController_ && filterController_->isFilterEdited()) {
            // The editor's look is applied on the filter tool's queue and comes back on the main
            // queue: the preview takes it then (a newer preview's job cancels this one).
            std::weak_ptr<platform::ui::ImageView> weakPhoto = photoView_;
            filterController_->applyFilterWithImage_completion(image, [weakPhoto](const ImagePtr& filtered) {
                if (auto photo = weakPhoto.lock(); photo && filtered) photo->setImage(filtered);
            });
        } else {
            photoView_->setImage(image);
        }
    }
    // The opening ends at the first preview, a nil one too: nothing else would end it.
    if (auto status = status_.lock(); status && status->isFirstBeautyStartAnimation()) {
        // Cleared before the zoom starts, so that later previews do not move the photo again.
        status->setFirstBeautyStartAnimation(false);
        startBeautyZoomAnimation();
    }
    endOpening();
    if (image && completion) completion();
}

// Repeats small zoom steps while a zoom button is held. The press has a generation of its own, and
// raising it at the end stops a step that is already queued.
void SPXBeautyImageEditViewController::handleContinuousZoomInOut(bool zoomIn,
                                                                 platform::ui::GestureRecognizerState state) {
    using platform::ui::GestureRecognizerState;
    if (state == GestureRecognizerState::Began) {
        const std::uint64_t generation = ++continuousZoomGeneration_;
        ++zoomLabelGeneration_;  // no pending hide while held
        zoomScaleLabel_->setText(zoomScaleText(scrollView_->zoomScale()));
        fadeZoomScaleLabel(true, zoomLabelGeneration_);
        (zoomIn ? zoomInButton_ : zoomOutButton_)->setHighlighted(true);
        if (zoomIn)
            SPXSkinManager::setEditButtonZoomInPress(zoomInButton_);
        else
            SPXSkinManager::setEditButtonZoomOutPress(zoomOutButton_);
        // A step of 0.1 after 0.1 s, then every 0.05 s until the press ends.
        std::weak_ptr<SPXBeautyImageEditViewController> weak = selfPtr();
        auto step = std::make_shared<std::function<void()>>();
        // The step queues itself again through a weak pointer. If it captured its own shared_ptr,
        // it would own itself and never be freed.
        std::weak_ptr<std::function<void()>> weakStep = step;
        *step = [weak, zoomIn, generation, weakStep] {
            auto self = weak.lock();
            if (!self || self->continuousZoomGeneration_ != generation) return;
            const float min = self->scrollView_->minimumZoomScale(), max = self->scrollView_->maximumZoomScale();
            self->zoomInButton_->setEnabled(true);
            self->zoomOutButton_->setEnabled(true);
            const float r = std::round(self->scrollView_->zoomScale() * 10) / 10;
            // Goes to the next tenth and holds it within the limits: 1.17 is rounded to 1.2 and
            // becomes 1.3 going in, while 1.0 going out stays at a minimum of 1.0. At a limit the
            // steps continue with the same value until the press ends.
            const float t = std::clamp(std::round((r + (zoomIn ? 0.1f : -0.1f)) * 10) / 10, min, max);
            if (t >= max) self->zoomInButton_->setEnabled(false);
            if (t <= min) self->zoomOutButton_->setEnabled(false);
            self->zoomScaleLabel_->setText(zoomScaleText(t));
            self->scrollView_->setZoomScale_animated(t, false);
            DispatchQueue::main()->after(0.05, [weakStep] {
                if (auto next = weakStep.lock()) (*next)();
            });
        };
        // This member keeps the step alive after the method returns. While it is set,
        // scrollViewDidZoom also leaves the label alone, since each step writes the text itself.
        continuousZoomStep_ = step;
        DispatchQueue::main()->after(0.1, [weakStep] {
            if (auto first = weakStep.lock()) (*first)();
        });
        return;
    }
    // A cancelled press has to clean up like a finished one, or the zoom would run on and the
    // button would keep its pressed look.
    if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled) {
        ++continuousZoomGeneration_;
        continuousZoomStep_.reset();
        (zoomIn ? zoomInButton_ : zoomOutButton_)->setHighlighted(false);
        if (zoomIn)
            SPXSkinManager::setEditButtonZoomIn(zoomInButton_);
        else
            SPXSkinManager::setEditButtonZoomOut(zoomOutButton_);
        updateZoomInOutButton();
        showZoomScaleLabel(true);  // hidden a second later
    }
}

// The opening zoom uses a fixed 1.1 even with a known face, centred on that face. The closer scale
// from faceZoomScale is left to the panels.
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
    // The scroll view's own animation is off, so the change takes its 0.3 s from the surrounding
    // animation block. After a reset this runs as the completion, so the two movements follow each
    // other.
    auto zoom = [scroll] { View::animateWithDuration_animations(0.3, [scroll] { scroll->setZoomScale_animated(1.1f, false); }); };
    if (afterReset) resetZoomScaleAnimated_completion(false, zoom);
    else zoom();
}

// The last call decides when the label returns: 0.5 s followed at once by 0.35 s brings it back
// after 0.35 s, because the first timer finds a newer generation.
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

// Zooms by asking for the part of the stage that should fill the canvas. On a 375 by 500 canvas,
// scale 1.25 asks for 300 by 400; around the point (200, 150) that part starts at (50, -50). Done
// is off during the move and comes back 0.4 s later.
void SPXBeautyImageEditViewController::zoomToPoint_withScale_animated(Point centre, float scale, bool animated) {
    // Held to the scroll view's range: crossed or tiny marks must not give a negative zoom.
    const float z = std::clamp(scale, scrollView_->minimumZoomScale(), scrollView_->maximumZoomScale());
    // Clamping does not remove a NaN, since its comparisons are false, so the scale is checked
    // after the clamp along with the point.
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

// Without a known face this falls back to the fixed zoom. Otherwise the zoom waits for the next
// turn of the main queue, after the caller has finished its own changes to the stage. Screen and
// status are looked up again then, as either may be gone.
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

// Works like zoomToFaceAnimated and keeps the centre of the face as its target; only the scale
// differs, coming from eyesZoomScale.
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
    // Size and insets are restored as well, because the end of a zoom with the move area on may
    // have changed the content height.
    scrollView_->setContentSize(canvasView_->bounds().size);
    scrollView_->setContentInset(platform::graphics::EdgeInsets{});
    updateZoomInOutButton();
}

// The flag is for the scroll view's own animation; with false, the surrounding 0.3 s block sets
// the pace. The completion runs even when the animation was cut short, and may be empty.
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
        // Choosing mode 2 keeps the current view, and choosing mode 5 goes to the eyes. A face
        // that is not known needs no branch here, since both zoom methods deal with that
        // themselves.
        if (mode == 0 || mode == 1 || mode == 3 || mode == 4) zoomToFaceAnimated(true);
        else if (mode == 5) zoomToEyes();
    } else if (!face) {
        zoomWithoutFace(true);
    } else if (event == 1) {
        if (mode == 5) zoomToEyes();
        else if (mode >= 0 && mode <= 4) zoomToFaceAnimated(true);
    } else {
        // After OK, mode 2 returns to the whole photo and the other tools, mode 5 included, return
        // to the face. On Cancel, mode 5 goes back to the eyes instead.
        if (mode == 2) resetZoomScaleAnimated(true);
        else if (mode >= 0 && mode <= 5) zoomToFaceAnimated(true);
    }
    updateZoomInOutButton();
}

// Runs its body once per visit. The flag matters because each end of the touch block must match
// one begin: a second call, made with a later preview, could lift a block that belongs to a page
// slide or to the closing.
void SPXBeautyImageEditViewController::endOpening() {
    if (openingFinished_) return;
    openingFinished_ = true;
    if (beautyController_) beautyController_->updateFaceControlButton();
    SPXActivityHUD::dismiss();
    Application::sharedApplication().endIgnoringInteractionEvents();
}

// Common way out for Done and Close. It sets handingBack_, which makes further taps on either
// button do nothing, and starts a touch block that it does not end itself. afterReset is called
// unchecked, so it must not be empty.
void SPXBeautyImageEditViewController::leave(double delay, std::function<void()> afterReset) {
    handingBack_ = true;
    beautyController_->setIsClosing(true);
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
        // The tone is read here on the main queue, since it comes from the interface. The job
        // below gets a copy and its own hold on the helper, so it can finish even if the screen
        // goes away.
        const auto tone = self->toneController()->getBeautyToneInfo();
        DispatchQueue::global()->async([weak, helper, tone] {
            // Beauty and tone at the working size; the editor's filter is not applied here.
            ImagePtr result;
            if (helper)
                result = helper->applyToneFilter_tone_saturation_contrast(helper->beautyAppliedImage(), tone.tone,
                                                                          tone.saturation, tone.contrast);
            DispatchQueue::main()->async([weak, result] {
                // Dismissed before the screen is looked up, so the indicator goes away even when
                // the screen no longer exists.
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
        // Checked again because the question may stay open for a while, and the screen could have
        // started closing by other means.
        if (!self || self->handingBack_) return;
        self->leave(0, [weak] {
            if (auto self = weak.lock()) self->handBack(nullptr);
        });
    };
    // Only an edited photo brings up the question; otherwise Close leaves straight away. The
    // button that keeps the user here has no action.
    if (isBeautyEdited()) {
        auto alert = SPXCustomAlertView::initWithStyle(2);
        alert->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
            SPXLocalizedString("beauty_cancel"), SPXLocalizedString("alert_cancel"), nullptr,
            SPXLocalizedString("alert_exit"), exit, true);
        return;
    }
    exit();
}

// Last step of each way out. A null picture means there is no retouched result, as after Close or
// a visit that could not start. With a delegate, this method leaves the touch block for it to end.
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

// Nothing has to happen at this moment: the zoom methods read the face from the status each time
// they run.
void SPXBeautyImageEditViewController::beautyStatusManager_facePositionDidSetup(SPXBeautyStatusManager*,
                                                                                const _facePosition&) {}
