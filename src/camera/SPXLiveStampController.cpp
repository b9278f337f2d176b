/*
 * Runs the sticker side of the camera: it ties a sticker canvas and the manager of its layer
 * history to a menu, a detail panel and a group of z-order buttons, and passes events on to an
 * owner. Canvas callbacks carry most of the control: they set the buttons' state, and those that
 * end a change push the current layers into the history. The canvas and manager come from the
 * shared camera state when it has them, and cleanResource puts them back, so stickers can outlive
 * this object. Instances must come from create, because the delegates need a shared pointer. The
 * menu, extra buttons and panel are built later, so callbacks often test for them first.
 */
#include "camera/SPXLiveStampController.h"

#include <algorithm>

#include "camera/SPXSkinManager+Camera.h"
#include "editkit/SPXStickerLayer.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXCameraViewLayout.h"
#include "foundation/SPXUtility.h"
#include "net/SPXClient.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "stats/TapsyTracker.h"

namespace A = SPXStickerLayerAttributes;
using namespace platform::ui;
using platform::graphics::Point;
using platform::graphics::Rect;

namespace {

std::shared_ptr<SPXCameraStatusManager> cameraState() { return SPXCameraStatusManager::sharedInstance(); }

// Both the stamp menu and the detail panel are built with this frame, so the two have the same
// size. The button strip's height is taken off the full menu height.
Rect menuFrame() {
    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    const float height = SPXCameraToastMenuView::menuHeight() - SPXCameraToastMenuView::kButtonStripHeight;
    return Rect(0, 0, screen.size.width, height);
}

// Carries the z-order holder into the container's row of extra buttons. Only its buttons take
// touches: the rest of its 35 x 128 points, hidden parts included, lets them through to the canvas.
class ZOrderHolderButton : public Button {
public:
    // Climbs from the hit view towards the holder and accepts the hit if it meets a Button on the
    // way. The holder is itself a Button, so the climb must stop before it, or its empty area
    // would count as a hit too. A touch on a plain view inside zUp_ climbs to zUp_ and is kept;
    // one on the bare zHolder_ reaches the holder and gives null.
    std::shared_ptr<View> hitTest_withEvent(Point point, Event* event) override {
        auto hit = Button::hitTest_withEvent(point, event);
        for (auto view = hit; view && view.get() != this; view = view->superview())
            if (std::dynamic_pointer_cast<Button>(view)) return hit;
        return nullptr;
    }
};

}  // namespace

// Leaves the canvas and manager unset, since a delegate pointer to this object cannot be made
// until a shared pointer owns it. create does the rest.
SPXLiveStampController::SPXLiveStampController(const std::shared_ptr<View>& parentView,
                                               const std::shared_ptr<ViewController>& viewController)
    : captureView_(parentView), viewController_(viewController) {}

// Takes up the canvas and the manager left in the camera state, or makes new ones. The two are
// looked up separately because cleanResource may store a canvas without storing its history.
std::shared_ptr<SPXLiveStampController> SPXLiveStampController::create(const std::shared_ptr<View>& parentView,
                                                                       const std::shared_ptr<ViewController>& viewController) {
    auto controller = std::make_shared<SPXLiveStampController>(parentView, viewController);
    auto state = cameraState();
    controller->manager_ = state->stickerManager() ? state->stickerManager() : std::make_shared<SPXStickerManager>();
    // Without a view controller, or with one that has no view, the portrait screen bounds stand
    // in.
    const Rect frame = viewController && viewController->view() ? viewController->view()->frame()
                                                                 : SPXUtility::screenBoundsFixedToPortraitOrientation();
    controller->gestureView_ = std::make_shared<View>(frame);
    // Stays off until menuWillAppear switches it on; before that the camera's own capture view
    // gets the touches.
    controller->gestureView_->setUserInteractionEnabled(false);
    // The frame counts only for a new canvas. One taken from the state keeps its layers and is not
    // resized here.
    controller->canvas_ = state->stickerCanvas() ? state->stickerCanvas() : SPXStickerCanvas::create(frame);
    // Must follow the assignment of both manager_ and canvas_, as it uses them without a test.
    controller->takeDelegates();
    controller->canvas_->setGestureView(controller->gestureView_);
    controller->canvas_->setUserInteractionEnabled(false);
    controller->canvas_->setAdjustmentDetailMarginHeight(247);
    controller->canvas_->setTalloStickerAreaId("cmr_stp");
    return controller;
}

// cleanResource must not run twice: after an explicit call, a newer controller may already have
// taken the canvas from the camera state, and a second run would strip that controller's delegates
// from it.
SPXLiveStampController::~SPXLiveStampController() {
    if (!cleaned_) cleanResource();
    // The z-order repeats are registered under this pointer, so they are cancelled before it goes
    // stale.
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this);
}

// Needs an owning shared pointer, so it cannot be called from the constructor. A canvas that comes
// from the state has had its delegate cleared by cleanResource and needs this one set anew.
void SPXLiveStampController::takeDelegates() {
    auto self = std::dynamic_pointer_cast<SPXLiveStampController>(shared_from_this());
    manager_->setDelegate(std::static_pointer_cast<SPXStickerManagerDelegate>(self));
    canvas_->setDelegate(std::static_pointer_cast<SPXStickerCanvasDelegate>(self));
}

// Records the whole current set of layers, brush drawing included, instead of the single change.
// Callers therefore call it after the change is done.
void SPXLiveStampController::pushSnapshot() {
    if (canvas_ && manager_) manager_->pushLayers(canvas_->stickerLayersIncludeBrushDraw());
}

// The shared flag is written before the owner is told, so an owner that reads it in the callback
// sees the new value.
void SPXLiveStampController::setStampApplied(bool applied, bool notify) {
    cameraState()->setIsStampApplied(applied);
    if (notify)
        if (auto o = owner()) o->liveStampControllerDidChangeStampCount(this);
}

// The controller is remembered as well as passed on, so menuView can hand it to a menu that is
// built later.
void SPXLiveStampController::setFrameDelegateOfStampMenu(const std::shared_ptr<SPXLiveFrameController>& frame) {
    liveFrame_ = frame;
    if (menu_) menu_->setLiveFrameController(frame);
}

// Builds the menu if there is none yet, unlike stampMenuTableState, which only reads an existing
// one.
std::shared_ptr<SPXPostStampTableViewControllerDelegate> SPXLiveStampController::stampMenuAsPickerDelegate() {
    menuView();
    return menu_;
}

// Gives a default state while there is no menu, so that asking does not build one.
SPXStampTableState SPXLiveStampController::stampMenuTableState() const { return menu_ ? menu_->tableState() : SPXStampTableState{}; }

// ---- Menu and extra buttons ----

std::shared_ptr<View> SPXLiveStampController::menuView() {
    // The menu is built once and then reused. What was recorded before it existed, namely the new
    // mark, the frame controller and an earlier selection, is handed over below.
    if (menu_) return menu_;
    isStampMode_ = false;
    menu_ = SPXLiveStampMenuView::create(menuFrame(), viewController_.lock(), canvas_, manager_);
    // The flag is true when a layer was selected while there was no menu, so the trash button
    // starts enabled for it.
    menu_->trashButton()->setEnabled(isStampExistsBeforeInit_);
    menu_->setDelegate(std::dynamic_pointer_cast<SPXLiveStickerMenuViewDelegate>(shared_from_this()));
    menu_->setClipsToBounds(true);
    menu_->setIsShowNewMark(isShowNewMark_);
    menu_->setLiveFrameController(liveFrame_.lock());
    const Rect trash = menu_->trashButton()->frame();
    const float height = SPXUtility::screenBoundsFixedToPortraitOrientation().size.height;
    // The x is the middle of the trash button, but the y is worked out from the bottom of the
    // screen, not from the button's frame. With a 568-point screen, a 50-point strip and a
    // 200-point menu it would be 568 - 50 - 100 = 418.
    canvas_->setTrashPoint(Point(trash.origin.x + trash.size.width / 2,
                                 height - SPXCameraToastMenuView::kButtonStripHeight - SPXCameraToastMenuView::menuHeight() / 2));
    return menu_;
}

// Makes a new set of buttons on each call and replaces the members with it. The result holds the
// z-order holder first and the detail button second; both start hidden until a layer is selected.
std::optional<std::vector<SPXLiveStampController::ButtonPtr>> SPXLiveStampController::menuExraButtonArray() {
    // The handlers capture this weak pointer. The controller owns the buttons, so a strong capture
    // would make a cycle and keep both alive.
    std::weak_ptr<SPXLiveStampController> weak = std::dynamic_pointer_cast<SPXLiveStampController>(shared_from_this());
    auto target = std::static_pointer_cast<platform::foundation::Object>(shared_from_this());
    auto make = [&](const Rect& frame, const char* selector, std::function<void(SPXLiveStampController&, Button*)> action) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame(frame);
        button->setShowsTouchWhenHighlighted(true);
        button->addTarget_action_forControlEvents(
            target, selector,
            [weak, action](Control& control, Event*) {
                if (auto self = weak.lock()) action(*self, dynamic_cast<Button*>(&control));
            },
            kControlEventTouchUpInside);
        return button;
    };
    detailButton_ = make(Rect(0, 0, 35, 35), "handleManualButton", [](SPXLiveStampController& c, Button*) { c.handleManualButton(); });
    detailButton_->setHidden(true);
    canvas_->addLongPressAndPanGestureToButton(detailButton_);

    // The group is laid out from the top down in 35 x 128 points: up arrow 0 to 42, down arrow 42
    // to 84, their background 0 to 90, and the base button 93 to 128, which leaves a 3-point gap
    // above it.
    zHolder_ = std::make_shared<View>(Rect(0, 0, 35, 128));
    zHolder_->setHidden(true);
    zBase_ = make(Rect(0, 93, 35, 35), "tapLayerZPositionBaseButton",
                  [](SPXLiveStampController& c, Button*) { c.tapLayerZPositionBaseButton(); });
    canvas_->addLongPressAndPanGestureToButton(zBase_);
    zBackground_ = std::make_shared<ImageView>(Rect(0, 0, 35, 90));
    zBackground_->setHidden(true);
    zUp_ = make(Rect(0, 0, 35, 42), "tapLayerZPositionButton:",
                [](SPXLiveStampController& c, Button* b) { c.tapLayerZPositionButton(b); });
    zDown_ = make(Rect(0, 42, 35, 42), "tapLayerZPositionButton:",
                  [](SPXLiveStampController& c, Button* b) { c.tapLayerZPositionButton(b); });
    // The arrows and their background appear only through refreshLayerZPositionButton, once the
    // base button is selected.
    zUp_->setHidden(true);
    zDown_->setHidden(true);
    zUp_->setImageEdgeInsets(platform::graphics::EdgeInsets{5, 6, 0, 4});
    zDown_->setImageEdgeInsets(platform::graphics::EdgeInsets{0, 6, 0, 4});
    for (const auto& button : {zUp_, zDown_}) {
        auto press = std::make_shared<LongPressGestureRecognizer>(
            target, "longPressLayerZPositionButton:", [weak](GestureRecognizer& recognizer) {
                if (auto self = weak.lock()) self->longPressLayerZPositionButton(recognizer);
            });
        // Equal to the repeat interval in handleLayerZPosition, so a held arrow moves the layer at
        // an even pace from the start: at about 0.3, 0.6 and 0.9 seconds.
        press->setMinimumPressDuration(0.3);
        button->addGestureRecognizer(press);
    }
    const unsigned normal = kControlStateNormal, highlighted = kControlStateHighlighted, disabled = kControlStateDisabled;
    UIViewSkin::applySkin(zBackground_, SPXSkinModel::skinModelWithImageName("take_sticker_layer_control_bg")
                                            ->color(30)
                                            ->alpha(0.9f)
                                            ->capInsets(platform::graphics::EdgeInsets{3, 0, 9, 0}));
    // One image serves three states and only its alpha differs: full, 0.5 while pressed and 0.3
    // when disabled. The dimmest one tells the user that the selected layer can go no further that
    // way.
    for (const auto& [button, image] : {std::pair{zUp_, "stamp_layer_up"}, std::pair{zDown_, "stamp_layer_down"}}) {
        UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName(image)->color(57)->state(normal));
        UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName(image)->color(57)->alpha(0.5f)->state(highlighted));
        UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName(image)->color(57)->alpha(0.3f)->state(disabled));
    }
    for (const auto& view : std::vector<std::shared_ptr<View>>{zBase_, zBackground_, zUp_, zDown_}) zHolder_->addSubview(view);
    updateExtraButtons();
    // The holder travels as a button-sized entry of the container's extra strip.
    auto holder = std::make_shared<ZOrderHolderButton>();
    holder->setFrame(zHolder_->frame());
    holder->addSubview(zHolder_);
    return std::vector<ButtonPtr>{holder, detailButton_};
}

// Also called from menuWillAppear, which may come before menuExraButtonArray, hence the test of
// each button.
void SPXLiveStampController::updateExtraButtons() {
    if (detailButton_) {
        SPXSkinManager::setNormalButton_imageName(detailButton_, "take_detail");
        SPXSkinManager::setSelectedButton_imageName(detailButton_, "take_detail");
        SPXSkinManager::updateButtonShadow(detailButton_);
    }
    if (zBase_) {
        SPXSkinManager::setNormalButton_imageName(zBase_, "take_sticker_layer_control");
        SPXSkinManager::setSelectedButton_imageName(zBase_, "take_sticker_layer_control");
        SPXSkinManager::updateButtonShadow(zBase_);
    }
}

// Acts only on a switch from off to on; false, or true while already in stamp mode, is ignored.
// isStampMode_ is not set here but in menuWillAppear, when the menu really opens.
void SPXLiveStampController::handleStampMode(bool on) {
    if (on && !isStampMode_)
        if (auto o = owner()) o->handleLiveStampButton(nullptr);
}

void SPXLiveStampController::willAppearModalView(std::int32_t code) {
    if (auto o = owner()) o->willAppearModalView(code);
}

void SPXLiveStampController::checkNewMark() {
    if (auto o = owner()) o->checkNewMark();
}

// Moves touches from the capture view to the gesture view, so that gestures reach the stickers.
// The reverse waits for menuDidDisAppear, which keeps the capture view off while the menu is still
// closing.
void SPXLiveStampController::menuWillAppear() {
    isStampMode_ = true;
    if (auto o = owner()) o->liveStampControllerWillAppearMenu(this);
    if (auto capture = captureView_.lock()) capture->setUserInteractionEnabled(false);
    gestureView_->setUserInteractionEnabled(true);
    if (menu_) menu_->handleShowMenu();
    updateExtraButtons();
    // With no selected layer this gets null and shows the detail button as not adjusted.
    updateDetailButtonWithLayer(canvas_->selectingLayer());
}

// Ends stamp mode but leaves the touch routing alone; menuDidDisAppear changes that once the menu
// is gone. The panel is hidden without animation because the menu under it is leaving as well.
void SPXLiveStampController::menuWillDisAppear() {
    isStampMode_ = false;
    if (auto o = owner()) o->liveStampControllerWillDisAppearMenu(this);
    hideStampDetailMenuViewWithAnimation(false);
    canvas_->deselectLayer();
}

void SPXLiveStampController::menuDidDisAppear() {
    if (auto capture = captureView_.lock()) capture->setUserInteractionEnabled(true);
    gestureView_->setUserInteractionEnabled(false);
}

// The table state must be set before the shop button is triggered, so that the list opens with it.
void SPXLiveStampController::presentStampList_tableState(bool animated, const SPXStampTableState& state) {
    menuView();
    menu_->setTableState(state);
    menu_->handleShopButton(animated);
}

// Keeps the value even without a menu; menuView passes it on when it builds one.
void SPXLiveStampController::showNewMarkOfStampMenu(bool show) {
    isShowNewMark_ = show;
    if (!menu_) return;
    menu_->setIsShowNewMark(show);
    menu_->animateButtonForNewMark(show);
}

// Makes two requests in a row: the stamp overview, then the store overview. A failure of the first
// skips only its new-mark check and the second is still sent. The callbacks hold a weak pointer,
// so a late answer does not keep a closed controller alive.
void SPXLiveStampController::requestStampData() {
    auto client = SPXClient::sharedClient();
    if (!client) return;
    std::weak_ptr<SPXLiveStampController> weak = std::dynamic_pointer_cast<SPXLiveStampController>(shared_from_this());
    client->requestStampOverviewWithSuccess_failure(
        [weak](const std::shared_ptr<SPXCamStampListV2>&) {
            auto self = weak.lock();
            if (!self) return;
            if (auto o = self->owner()) o->checkNewMark();
            self->requestStoreData();
        },
        [weak](const platform::foundation::Error&) {
            if (auto self = weak.lock()) self->requestStoreData();
        });
}

// The answer comes back through client_didGetStoreOverview_error.
void SPXLiveStampController::requestStoreData() {
    if (auto client = SPXClient::sharedClient()) client->getStoreOverviewWithDelegate(weak_from_this());
}

// The owner checks the new mark only for a list that came without an error; a failed request
// leaves the mark as it was.
void SPXLiveStampController::client_didGetStoreOverview_error(SPXClient&, const std::shared_ptr<SPXCamStoreList>& list,
                                                              const std::optional<platform::foundation::Error>& error) {
    if (!list || error) return;
    if (auto o = owner()) o->checkNewMark();
}

void SPXLiveStampController::updateMenuText() {
    if (menu_) menu_->updateMenuText();
    if (manualView_) manualView_->updateMenuText();
}

// ---- Detail panel ----

void SPXLiveStampController::updateDetailButtonWithLayer(const LayerPtr& layer) {
    // Selected means that the layer differs from its neutral look: not flipped, hue, saturation
    // and brightness 0, opacity 1. An opacity of 0.8 alone is enough to select the button. Only
    // the look changes here; whether the button is visible is decided elsewhere.
    if (!detailButton_) return;
    const bool adjusted = layer && (A::boolValue(*layer, A::kFlip) || A::floatValue(*layer, A::kHue) != 0 ||
                                    A::floatValue(*layer, A::kSaturation) != 0 ||
                                    A::floatValue(*layer, A::kBrightness) != 0 || layer->opacity() != 1);
    detailButton_->setSelected(adjusted);
}

void SPXLiveStampController::handleManualButton() {
    TapsyTracker::didClickWithAreaId_action("cmr_stp", "detailbutton");
    showStickerManualView_animated(true, true);
}

void SPXLiveStampController::showStickerManualView_animated(bool, bool animated) {
    // The panel and its container are created together on first use and kept, so one is never set
    // without the other.
    if (!manualView_) {
        manualView_ = SPXLiveStampDetailMenuView::create(menuFrame(), canvas_, manager_);
        auto self = std::dynamic_pointer_cast<SPXLiveStampController>(shared_from_this());
        manualView_->setLiveDelegate(std::static_pointer_cast<SPXLiveStampDetailMenuViewDelegate>(self));
        detailContainer_ = std::make_shared<SPXCameraToastMenuView>(SPXCameraToastMenuView::hiddenFrame());
        detailContainer_->setDelegate(std::static_pointer_cast<SPXCameraToastMenuViewDelegate>(self));
        detailContainer_->setMenuController_forToastMenuName(manualView_, toastMenuName_);
        detailContainer_->initView();
        // Two levels above the menu, beside the view that holds it. Added last, the panel's
        // container lies on top of that view.
        auto host = menu_ && menu_->superview() ? menu_->superview()->superview() : nullptr;
        if (host) host->addSubview(detailContainer_);
    }
    canvas_->setAllClearCount(0);
    std::weak_ptr<SPXLiveStampController> weak = std::dynamic_pointer_cast<SPXLiveStampController>(shared_from_this());
    // The canvas moves the layer to its adjustment place only once the panel is shown;
    // stickerCanvas_didFinishGoToAdjustmentLayer then hands the geometry to the panel.
    detailContainer_->showMenuWithAnimation_completion(animated, [weak, animated](bool) {
        // The move to the adjustment place does not block touches, so it has nothing to release.
        if (auto self = weak.lock()) self->canvas_->goToAdjustmentLayer_isRequireReleaseIgnoringEvent(animated, false);
    });
}

// Does nothing until the panel has been built. The layer's return starts only after the panel has
// gone, in the completion.
void SPXLiveStampController::hideStampDetailMenuViewWithAnimation(bool animated) {
    if (!detailContainer_) return;
    std::weak_ptr<SPXLiveStampController> weak = std::dynamic_pointer_cast<SPXLiveStampController>(shared_from_this());
    detailContainer_->hideMenuWithAnimation_completion(animated, [weak, animated](bool) {
        auto self = weak.lock();
        if (!self) return;
        // Touches are blocked while the layer travels back. The last argument of the return call
        // below asks the canvas to release this block; begin and end calls must balance, or the
        // whole app would stay deaf to touches.
        Application::sharedApplication().beginIgnoringInteractionEvents();
        self->manualView_->closeStampDetailAdjustment();
        self->updateDetailButtonWithLayer(self->canvas_->selectingLayer());
        self->canvas_->comeBackAdjustmentLayer_selectAfterFinished_isRequireReleaseIgnoringEvent(animated, true, true);
    });
}

void SPXLiveStampController::stampDetailMenuViewDidTapCloseButton(SPXLiveStampDetailMenuView*) {
    hideStampDetailMenuViewWithAnimation(true);
}

// Brings the layer back as hideStampDetailMenuViewWithAnimation does, but is always animated and
// does not call closeStampDetailAdjustment.
void SPXLiveStampController::stampDetailMenuViewDidFinishStampDetail(SPXLiveStampDetailMenuView*) {
    // The extra buttons act on the selected layer, so they need both an open menu and a selection.
    const bool selected = isStampMode_ && canvas_->selectingLayer();
    if (detailButton_) detailButton_->setHidden(!selected);
    showLayerZPositionButton(selected);
    std::weak_ptr<SPXLiveStampController> weak = std::dynamic_pointer_cast<SPXLiveStampController>(shared_from_this());
    detailContainer_->hideMenuWithAnimation_completion(true, [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        Application::sharedApplication().beginIgnoringInteractionEvents();
        self->updateDetailButtonWithLayer(self->canvas_->selectingLayer());
        self->canvas_->comeBackAdjustmentLayer_selectAfterFinished_isRequireReleaseIgnoringEvent(true, true, true);
    });
}

// Clears the way for the panel: the extra buttons go, and menu and canvas gestures stop so that
// the layer cannot be dragged while it is being adjusted. manualView_ needs no test, because the
// container that sends this callback is only made together with it.
void SPXLiveStampController::toastMenuView_willShowMenu(SPXCameraToastMenuView&, std::uint32_t) {
    if (detailButton_) detailButton_->setHidden(true);
    showLayerZPositionButton(false);
    if (menu_) menu_->setGesturesEnabled(false);
    gestureView_->setUserInteractionEnabled(false);
    if (auto o = owner()) o->liveStampController_willEnterStampDetail(this, true);
    // The adjustment is opened before the values and the done button are refreshed.
    manualView_->handleOpenStampDetailAdjustment();
    manualView_->updateChangeValues();
    manualView_->updateStampDetailDoneButton();
}

// The owner hears of the end when hiding starts, while the controls come back only in
// toastMenuView_didHideMenu.
void SPXLiveStampController::toastMenuView_willHideMenu(SPXCameraToastMenuView&, std::uint32_t) {
    if (auto o = owner()) o->liveStampController_willEnterStampDetail(this, false);
}

void SPXLiveStampController::toastMenuView_didHideMenu(SPXCameraToastMenuView&, std::uint32_t) {
    if (detailButton_) detailButton_->setHidden(false);
    showLayerZPositionButton(true);
    if (menu_) menu_->setGesturesEnabled(true);
    gestureView_->setUserInteractionEnabled(true);
}

// Gives the panel two sets of geometry: where the layer has to return to, asked of the canvas, and
// how it stands now at the adjustment place, read from the layer. The layer is the canvas's
// selected one, not the argument, and without one nothing is copied.
void SPXLiveStampController::stickerCanvas_didFinishGoToAdjustmentLayer(SPXStickerCanvas*, const LayerPtr&) {
    auto layer = canvas_->selectingLayer();
    if (manualView_ && layer) {
        manualView_->changeBounds = canvas_->comeBackAdjustmentBounds();
        manualView_->changeTransform = canvas_->comeBackAdjustmentTransform();
        manualView_->changeAdjustmentTransform = layer->transform();
        manualView_->changePosition = canvas_->comeBackAdjustmentPostion();
        manualView_->changeAnchorPoint = layer->anchorPoint();
        manualView_->changeZoomScale = A::floatValue(*layer, A::kZoomScale);
        manualView_->changeOriginalScale = A::floatValue(*layer, A::kOriginalScale);
    }
    if (auto o = owner()) o->sendSubviewToOriginal();
}

// The snapshot waits until the layer is back and the panel's values are updated, so the history
// does not record the temporary adjustment place.
void SPXLiveStampController::stickerCanvas_didFinishComeBackAdjustmentLayer(SPXStickerCanvas*, const LayerPtr&) {
    if (manualView_) manualView_->updateStampDetailValue();
    pushSnapshot();
    if (auto o = owner()) o->sendSubviewToOriginal();
}

// ---- Z-order group ----

void SPXLiveStampController::showLayerZPositionButton(bool show) {
    // Hiding also hides the arrows and their background, so the next show starts with the base
    // button alone. The base button needs no call of its own, since it sits inside the holder.
    if (!zHolder_) return;
    if (show) {
        zHolder_->setHidden(false);
        zBase_->setSelected(false);
        return;
    }
    for (const auto& view : std::vector<std::shared_ptr<View>>{zHolder_, zBackground_, zUp_, zDown_}) view->setHidden(true);
}

// The base button's selected state is the only record of whether the arrows are open;
// refreshLayerZPositionButton reads it.
void SPXLiveStampController::tapLayerZPositionBaseButton() {
    zBase_->setSelected(!zBase_->isSelected());
    refreshLayerZPositionButton();
}

void SPXLiveStampController::refreshLayerZPositionButton() {
    if (!zBase_) return;
    const bool open = zBase_->isSelected();
    zBackground_->setHidden(!open);
    zUp_->setHidden(!open);
    zDown_->setHidden(!open);
    if (!open) return;
    // An arrow that could do nothing is disabled: with the top layer selected, up is off, and a
    // layer that is both top and bottom turns off both. This also ends a running long-press
    // repeat, which stops at a disabled button.
    zUp_->setEnabled(!canvas_->isSelectedLayerTop());
    zDown_->setEnabled(!canvas_->isSelectedLayerBottom());
}

// Tells the arrows apart by address and ignores any other sender. Their enabled state is not
// touched here but refreshed when the canvas reports the finished change.
void SPXLiveStampController::tapLayerZPositionButton(Button* sender) {
    if (sender && sender == zUp_.get())
        canvas_->sendSelectingLayerOfZPositionTo("UP");
    else if (sender && sender == zDown_.get())
        canvas_->sendSelectingLayerOfZPositionTo("DOWN");
}

namespace {
// Each direction has its own key for delayed calls. Scheduling and cancelling must use the same
// string, or a repeat could not be stopped.
std::string repeatName(bool up) { return up ? "handleLayerZPosition:UP" : "handleLayerZPosition:DOWN"; }
}  // namespace

// Began starts a chain in which handleLayerZPosition schedules itself again; Ended or Cancelled
// breaks it. Other states change nothing.
void SPXLiveStampController::longPressLayerZPositionButton(GestureRecognizer& recognizer) {
    auto& loop = platform::dispatch::RunLoop::main();
    const auto state = recognizer.state();
    if (state == GestureRecognizerState::Began) {
        // Both directions are cleared, so a new press cannot run alongside repeats left from the
        // other arrow.
        loop.cancelPreviousPerformRequests(this, repeatName(true));
        loop.cancelPreviousPerformRequests(this, repeatName(false));
        auto view = recognizer.view();
        ButtonPtr button = view.get() == zUp_.get() ? zUp_ : view.get() == zDown_.get() ? zDown_ : nullptr;
        if (!button) return;
        std::weak_ptr<SPXLiveStampController> weak = std::dynamic_pointer_cast<SPXLiveStampController>(shared_from_this());
        // A delay of 0 runs the first step from the run loop, under the same key as the later
        // ones, so it can be cancelled like them.
        loop.performAfterDelay(
            this, repeatName(button == zUp_),
            [weak, button] {
                if (auto self = weak.lock()) self->handleLayerZPosition(button);
            },
            0);
    } else if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled) {
        loop.cancelPreviousPerformRequests(this, repeatName(true));
        loop.cancelPreviousPerformRequests(this, repeatName(false));
    }
}

// One step of the repeat. It stops without rescheduling once the button is disabled, as when the
// layer reaches the top, or is no longer one of the current arrows because menuExraButtonArray has
// made new ones.
void SPXLiveStampController::handleLayerZPosition(const ButtonPtr& button) {
    if (!button || (button != zUp_ && button != zDown_) || !button->isEnabled()) return;
    tapLayerZPositionButton(button.get());
    std::weak_ptr<SPXLiveStampController> weak = std::dynamic_pointer_cast<SPXLiveStampController>(shared_from_this());
    platform::dispatch::RunLoop::main().performAfterDelay(
        this, repeatName(button == zUp_),
        [weak, button] {
            if (auto self = weak.lock()) self->handleLayerZPosition(button);
        },
        0.3);
}

// ---- Canvas and stack ----

void SPXLiveStampController::stickerCanvas_didCreateNewLayer(SPXStickerCanvas*, const LayerPtr& layer) {
    if (!layer) return;
    // Cuts the tracking id out of the layer's name: the part after the last slash, without
    // "_o.png", whose length is the 6 erased. "stamps/12/cat_o.png" gives "cat_o.png" and then
    // "cat". A layer without a name gives an empty id.
    std::string document = layer->name().value_or(std::string());
    if (auto slash = document.rfind('/'); slash != std::string::npos) document = document.substr(slash + 1);
    for (auto at = document.find("_o.png"); at != std::string::npos; at = document.find("_o.png")) document.erase(at, 6);
    TapsyTracker::didClickWithAreaId_action_documentId("cmr_stp", "pastesticker", document);
    // The type is set before the layer is selected and recorded, so both steps see a finished
    // stamp.
    A::setString(*layer, A::kType, std::string(A::kTypeStamp));
    canvas_->selectLayer(layer);
    pushSnapshot();
    setStampApplied(true, true);
}

void SPXLiveStampController::stickerCanvas_didSelectLayer_type(SPXStickerCanvas*, const LayerPtr& layer, int kind) {
    // Without a menu there is no trash button to enable, so the selection is remembered for
    // menuView. Once a menu exists the note is no longer needed and is cleared.
    if (menu_) {
        menu_->trashButton()->setEnabled(true);
        isStampExistsBeforeInit_ = false;
    } else {
        isStampExistsBeforeInit_ = true;
    }
    if (!isStampMode_)
        if (auto o = owner()) o->stickerCanvasDidSelectLayer();
    // The trash button and the owner's notice above apply to every kind; the detail and z-order
    // buttons follow only kind 0 with a layer.
    if (kind != 0 || !layer) return;
    // A layer can forbid the detail panel through its attribute; it still gets the z-order group.
    if (detailButton_) detailButton_->setHidden(A::boolValue(*layer, A::kDetailControlDisabled));
    updateDetailButtonWithLayer(layer);
    showLayerZPositionButton(true);
}

void SPXLiveStampController::stickerCanvas_didDeselectLayer(SPXStickerCanvas*, const LayerPtr&) {
    if (menu_) menu_->trashButton()->setEnabled(false);
    if (detailButton_) detailButton_->setHidden(true);
    showLayerZPositionButton(false);
}

void SPXLiveStampController::stickerCanvas_didPinchGesture(SPXStickerCanvas*, GestureRecognizer& pinch) {
    if (auto o = owner()) o->processPinchGesture(pinch);
}

std::optional<bool> SPXLiveStampController::stickerCanvas_didHandlingGesture(SPXStickerCanvas*,
                                                                             GestureRecognizer& recognizer) {
    // Without an owner the answer is a definite false, not an empty optional.
    auto o = owner();
    return o ? o->liveStampController_didHandlingGesture(this, recognizer) : false;
}

void SPXLiveStampController::stickerCanvas_didBeginHandlingLayer(SPXStickerCanvas*, const LayerPtr& layer) {
    if (auto o = owner()) o->liveStampControllerDidBeginHandling();
    if (layer) A::setString(*layer, A::kType, std::string(A::kTypeStamp));
}

void SPXLiveStampController::stickerCanvas_didMoveHandlingLayer(SPXStickerCanvas*, const LayerPtr& layer) {
    if (!layer || !menu_) return;
    // The canvas may carry a zoom transform, so the layer's position is converted to the gesture
    // view before it is compared with the limit.
    const Point at = canvas_->convertPoint_toView(layer->position(), gestureView_.get());
    // The lower of two edges on screen counts: the top of the bottom menu or the end of the
    // preview. With 400 and 426 the limit is 426, so a layer at y 410 leaves the trash shut and
    // one at 430 opens it.
    const float limit = std::max<float>(
        SPXCameraViewLayout::bottomMenuOffsetY(),
        SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(cameraState()->getCameraPreviewRatio()).maxY());
    menu_->setTrashOpen(at.y >= limit);
}

void SPXLiveStampController::stickerCanvas_didEndHandlingLayer_stickerChanged(SPXStickerCanvas*,
                                                                              const LayerPtr& layer, bool changed) {
    if (auto o = owner()) o->liveStampControllerDidEndHandling();
    // Letting go over the open trash deletes the layer. The early return leaves the snapshot, the
    // applied flag and closing the trash to stickerCanvasDidTrashLayer.
    if (menu_ && menu_->isTrashOpen()) {
        TapsyTracker::didClickWithAreaId_action("cmr_stp", "movetrash");
        canvas_->trashLayerWithNextSelection(false);
        return;
    }
    if (changed) canvas_->resetLayerName();
    if (canvas_->layersCount() > 0) pushSnapshot();
    (void)layer;
    if (auto o = owner()) o->sendSubviewToOriginal();
}

void SPXLiveStampController::stickerCanvas_didFinishLayerZPositionChange_switchedLayer(SPXStickerCanvas*,
                                                                                       const LayerPtr&, const LayerPtr&) {
    // The new order decides which arrows can still act, so they are refreshed on every change,
    // repeats of a long press included.
    refreshLayerZPositionButton();
    pushSnapshot();
}

void SPXLiveStampController::stickerCanvasDidTrashLayer(SPXStickerCanvas*) {
    // The applied flag falls only with the last layer; while others remain, the camera still
    // counts as having stamps.
    if (canvas_->layersCount() == 0) setStampApplied(false, true);
    if (menu_) {
        menu_->setTrashOpen(false);
        menu_->trashButton()->setEnabled(canvas_->selectingLayer() != nullptr);
    }
    // Pushed even when the canvas is now empty, so the deletion is itself a step in the history.
    pushSnapshot();
    if (auto o = owner()) o->sendSubviewToOriginal();
}

void SPXLiveStampController::stickerCanvasDidTrashAllLayers(SPXStickerCanvas*) {
    setStampApplied(false, true);
    if (menu_) menu_->setTrashOpen(false);
    pushSnapshot();
    if (auto o = owner()) o->sendSubviewToOriginal();
}

// Only brings the applied flag back in line with the canvas and tells the owner when it flips.
// Undoing the sole sticker gives count 0 with the flag set, so it is cleared; undoing a trash-all
// gives layers with the flag clear, so it is set. No snapshot is pushed, as that would add the
// undone state as a new step.
void SPXLiveStampController::stickerCanvasDidUndoLayer(SPXStickerCanvas*) {
    const bool applied = cameraState()->isStampApplied();
    const std::uint32_t count = canvas_->layersCount();
    if (count == 0 && applied)
        setStampApplied(false, true);
    else if (count > 0 && !applied)
        setStampApplied(true, true);
}

std::optional<bool> SPXLiveStampController::stickerCanvas_shouldReceiveTouch(SPXStickerCanvas*, Touch& touch) {
    // A gesture in progress keeps all its touches, so the second finger of a pinch may land on a
    // button. Otherwise a touch on a button is left to that button.
    if (canvas_->isTouching()) return true;
    return !std::dynamic_pointer_cast<Button>(touch.view());
}

void SPXLiveStampController::stickerCanvas_willBeginCreateStampAnimation(SPXStickerCanvas*, const LayerPtr&) {
    // The menu stays off while a new stamp is animated in;
    // stickerCanvas_didFinishCreateStampAnimation switches it on again.
    if (menu_) menu_->setEnabled(false);
}

void SPXLiveStampController::stickerCanvas_didFinishCreateStampAnimation(SPXStickerCanvas*, const LayerPtr&) {
    if (menu_) menu_->setEnabled(true);
}

void SPXLiveStampController::stickerManager_layerHistoryDidChangeWithCount(SPXStickerManager*, std::uint32_t count) {
    // The newest entry is the present state, so undo needs a second one to go back to. With a
    // count of 1 the button is off.
    if (menu_) menu_->undoButton()->setEnabled(count >= 2);
}

// ---- Zoom, reset, parking ----

void SPXLiveStampController::zoomCanvas(const Transform3D& transform) {
    // The preview zooms about the capture view's centre, so the canvas does too: its own centre
    // when the two views share a frame, otherwise the transform is moved onto that point, or the
    // stamps would slide against the scene while the preview zooms.
    auto capture = captureView_.lock();
    auto parent = canvas_->superview();
    Point shift(0, 0);
    if (capture) {
        Point centre = capture->center();
        // A centre is given in the coordinates of the view's own parent, so it is converted only
        // when the two parents differ.
        if (auto holder = capture->superview(); holder && parent && holder != parent)
            centre = holder->convertPoint_toView(centre, parent.get());
        const Point mine = canvas_->center();
        shift = Point(centre.x - mine.x, centre.y - mine.y);
    }
    Transform3D zoom = transform;
    // Moves the capture centre to the origin, applies the zoom and moves it back. With a shift of
    // (0, -40) and scale 2, the point at y -40 goes to 0, stays 0 and returns to -40, so it is
    // fixed; the canvas centre at 0 goes to 40, 80 and then 40.
    if (shift.x != 0 || shift.y != 0)
        zoom = Transform3D::makeTranslation(-shift.x, -shift.y).concat(transform).concat(Transform3D::makeTranslation(shift.x, shift.y));
    // Must come before the frame is read below, since the offset is measured from the zoomed
    // frame.
    canvas_->layer()->setTransform(zoom);
    // The x scale stands for the whole zoom.
    canvas_->setZoomScale(transform.m11);
    // Where the capture view's top left falls in the zoomed canvas, as a scroll view's offset.
    const Rect mine = canvas_->frame();
    Point origin = capture ? capture->frame().origin : Point(0, 0);
    if (auto holder = capture ? capture->superview() : nullptr; holder && parent && holder != parent)
        origin = holder->convertPoint_toView(origin, parent.get());
    // With both views at the origin, 320 x 426 in size and zoomed by 2 about a shared centre, the
    // canvas frame starts at (-160, -213), which gives an offset of (160, 213).
    canvas_->setScrollContentOffset(Point(origin.x - mine.origin.x, origin.y - mine.origin.y));
    // Comes last, when the transform, scale and offset are all in place.
    canvas_->processZoomScaleHandlingLayer();
}

void SPXLiveStampController::resetZoom() {
    // The same four steps as zoomCanvas and in the same order, with neutral values.
    canvas_->layer()->setTransform(Transform3D::identity());
    canvas_->setZoomScale(1.0f);
    canvas_->setScrollContentOffset(Point(0, 0));
    canvas_->processZoomScaleHandlingLayer();
}

void SPXLiveStampController::stickerCanvasRenderInContext(platform::graphics::BitmapContext& context) const {
    // Only the stamp, text and drawing layers: the border and the handles stay out of the picture.
    const auto items = canvas_->stickerLayersIncludeBrushDraw();
    // Each layer's own hidden flag is kept beside it, so one that was already hidden is not made
    // visible by the restore below.
    std::vector<std::pair<LayerPtr, bool>> others;
    for (const auto& layer : canvas_->layer()->sublayers())
        if (std::find(items.begin(), items.end(), layer) == items.end()) others.emplace_back(layer, layer->isHidden());
    for (auto& [layer, hidden] : others) layer->setHidden(true);
    canvas_->layer()->renderInContext(context);
    for (auto& [layer, hidden] : others) layer->setHidden(hidden);
}

// Translating before scaling leaves the offset in the context's units, unscaled: with offset 10
// and scale 2, x 5 lands at 20. The saved state keeps both out of the caller's later drawing.
void SPXLiveStampController::applyResolutionStampImage_clear_offsetX_offsetY_scaleX_scaleY(
    platform::graphics::BitmapContext& context, bool clear, float offsetX, float offsetY, float scaleX, float scaleY) {
    context.saveGState();
    context.translateCTM(offsetX, offsetY);
    context.scaleCTM(scaleX, scaleY);
    stickerCanvasRenderInContext(context);
    context.restoreGState();
    if (!clear) return;
    // Drops the pictures but leaves the layers on the canvas, so clear belongs only to the last
    // render that needs them.
    for (const auto& layer : canvas_->stickerLayersIncludeBrushDraw()) layer->setContents(nullptr);
}

// Empties the canvas and history but keeps both objects, along with their delegates, ready for new
// stickers.
void SPXLiveStampController::resetCanvas() {
    setStampApplied(false, true);
    resetZoom();
    canvas_->deselectLayer();
    canvas_->clearCanvas();
    // Cleared after the canvas, so that steps recorded while it was being emptied go as well.
    manager_->clearHistories();
    if (menu_) {
        menu_->undoButton()->setEnabled(false);
        menu_->resetImageShapeCropFrame();
    }
}

// Hands the stickers to the camera state for the next controller and unhooks this one. The flag is
// set first, so the destructor does not repeat the work.
void SPXLiveStampController::cleanResource() {
    cleaned_ = true;
    auto state = cameraState();
    // With nothing on the canvas both entries in the state are emptied, and the next create starts
    // afresh.
    if (!canvas_ || canvas_->layersCount() < 1) {
        state->setStickerCanvas(nullptr);
        state->setStickerManager(nullptr);
    } else {
        // Deselected before the delegate is removed below, so the canvas is stored without a
        // selection and this controller can still react to the change.
        canvas_->deselectLayer();
        state->setStickerCanvas(canvas_);
        // The history is stored only when the setting asks for it; the stickers themselves are
        // kept either way.
        if (SPXUtility::isMaintainLiveStampHistory()) state->setStickerManager(manager_);
    }
    if (canvas_) {
        // The canvas may live on in the camera state, so it must not keep links to this controller
        // or its gesture view. The next create sets its own.
        canvas_->setDelegate(nullptr);
        canvas_->setGestureView(nullptr);
    }
    if (menu_) {
        menu_->setViewController(nullptr);
        menu_->setDelegate(nullptr);
    }
    if (manager_) manager_->setDelegate(nullptr);
    delegate_.reset();
}
