#include "decorations/SPXStaticStampController.h"

#include <cmath>

#include "decorations/SPXCamStampModels.h"
#include "decorations/SPXPostShopViewControllerContract.h"
#include "decorations/SPXPostStampHistoryContract.h"
#include "net/TQDiskCache.h"
#include "decorations/SPXStickerLayer.h"
#include "decorations/SPXStickerLayerHistory.h"
#include "editor/SPXCanvasScrollView.h"
#include "editor/SPXImageEditContext.h"
#include "editor/SPXImageEditViewDelegate.h"
#include "editor/SPXLayerZPositionHelper.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "stats/TapsyTracker.h"

namespace A = SPXStickerLayerAttributes;
using namespace platform::ui;
using platform::graphics::Point;
using platform::graphics::Rect;

// The z-order buttons ask the canvas through this bridge (the canvas answers their questions).
class SPXStampZOrderBridge : public SPXLayerZPositionHelperProtocol {
public:
    std::weak_ptr<SPXStickerCanvasContract> canvas;
    bool isSelectedLayerTop() override {
        auto c = canvas.lock();
        return c && c->isSelectedLayerTop();
    }
    bool isSelectedLayerBottom() override {
        auto c = canvas.lock();
        return c && c->isSelectedLayerBottom();
    }
    void sendSelectingLayerOfZPositionTo(const std::string& direction) override {
        if (auto c = canvas.lock()) c->sendSelectingLayerOfZPositionTo(direction);
    }
};

// ---- Menu ----

SPXStaticStampMenuView::SPXStaticStampMenuView(const Rect& frame) : SPXStampMenuViewContract(frame) {}

void SPXStaticStampMenuView::build(const std::shared_ptr<SPXStaticStampController>& owner) {
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const float gap = std::trunc((width - 235 - 7) / 6);
    std::weak_ptr<SPXStaticStampController> weak = owner;
    auto make = [&](int index, const char* title, const char* selector, std::function<void(SPXStaticStampController&)> action) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame(Rect(gap + 3 + index * (gap + 47), 24, 47, 59));
        button->setTitle_forState(SPXLocalizedString(title), kControlStateNormal);
        if (action) {
            button->addTarget_action_forControlEvents(
                weak, selector,
                [weak, action](Control&, Event*) {
                    if (auto tool = weak.lock()) action(*tool);
                },
                kControlEventTouchUpInside);
        }
        addSubview(button);
        return button;
    };
    stickerButton_ = make(0, "Stamp", "handleStickerButton", [](SPXStaticStampController& t) { t.handleStickerButton(); });
    // Photo stamps and stamps of one's own drawing are reached through their own screens.
    make(1, "Photo", "handlePhotoButton", nullptr)->setEnabled(false);
    make(2, "Brush Draw", "handleDrawButton", nullptr)->setEnabled(false);
    undoButton_ = make(3, "Undo", "handleUndoButton", [](SPXStaticStampController& t) { t.handleUndoButton(); });
    trashButton_ = make(4, "Delete", "handleTrashButton", [](SPXStaticStampController& t) { t.handleTrashButton(); });
    undoButton_->setEnabled(false);
    trashButton_->setEnabled(false);
}

void SPXStaticStampMenuView::setEnabled(bool enabled) {
    enabled_ = enabled;
    for (const auto& view : subviews()) view->setUserInteractionEnabled(enabled);
}

// ---- Tool ----

SPXStaticStampController::SPXStaticStampController(const std::shared_ptr<SPXImageEditContext>& context,
                                                   const std::shared_ptr<SPXStaticCommonControlDelegate>& hub)
    : SPXStaticStampControllerContract(context, hub) {}

std::shared_ptr<SPXStaticStampController> SPXStaticStampController::create(
    const std::shared_ptr<SPXImageEditContext>& context, const std::shared_ptr<SPXStaticCommonControlDelegate>& hub) {
    auto tool = std::make_shared<SPXStaticStampController>(context, hub);
    tool->takeDelegates();
    tool->zBridge_ = std::make_shared<SPXStampZOrderBridge>();
    if (context) {
        tool->zBridge_->canvas = context->stickerCanvas;
        tool->zHelper_ = SPXLayerZPositionHelper::create(context);
        tool->zHelper_->setProtocol(tool->zBridge_);
    }
    return tool;
}

SPXStaticStampController::~SPXStaticStampController() = default;

void SPXStaticStampController::fillStartupSlot() {
    SPXStickerCanvas::fillStartupSlot();
    SPXStickerManager::fillStartupSlot();
    SPXStickerLayerHistory::fillStartupSlot();
    SPXStaticStampControllerContract::maker() = [](const std::shared_ptr<SPXImageEditContext>& context,
                                                   const std::shared_ptr<SPXStaticCommonControlDelegate>& hub) {
        return std::static_pointer_cast<SPXStaticStampControllerContract>(create(context, hub));
    };
}

std::shared_ptr<SPXStickerCanvas> SPXStaticStampController::canvas() const {
    auto context = editContext();
    return context ? std::dynamic_pointer_cast<SPXStickerCanvas>(context->stickerCanvas) : nullptr;
}

std::shared_ptr<SPXStickerManager> SPXStaticStampController::manager() const {
    auto context = editContext();
    return context ? std::dynamic_pointer_cast<SPXStickerManager>(context->stickerManager) : nullptr;
}

void SPXStaticStampController::takeDelegates() {
    auto self = std::static_pointer_cast<SPXStaticStampController>(shared_from_this());
    if (auto c = canvas()) c->setDelegate(std::static_pointer_cast<SPXStickerCanvasDelegate>(self));
    if (auto m = manager()) m->setDelegate(std::static_pointer_cast<SPXStickerManagerDelegate>(self));
}

void SPXStaticStampController::setupView(const std::shared_ptr<View>& parent) {
    auto self = std::static_pointer_cast<SPXStaticStampController>(shared_from_this());
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    menu_ = std::make_shared<SPXStaticStampMenuView>(Rect(0, 0, width, 98));
    menu_->build(self);
    if (zHelper_) zHelper_->setupButtons();
    if (auto c = canvas()) c->setAdjustmentDetailMarginHeight(140);
}

void SPXStaticStampController::handleEditMenuChanged() {
    takeDelegates();
    if (auto c = canvas()) c->setIsPinchAndRotateMode(false);
    auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) {
        editor->setEditMode(7);
        editor->handleEditMenuChanged();
    }
    TapsyTracker::didClickWithAreaId_action("cmr_mnu", "stampbutton");
}

void SPXStaticStampController::handleEditMenuPreprocessing() { showZButtons(false); }

void SPXStaticStampController::resetController() {
    if (!menu_) return;
    menu_->undoButton()->setEnabled(false);
    menu_->trashButton()->setEnabled(false);
}

void SPXStaticStampController::presentStampList(const SPXStampTableState& state) {
    auto& maker = SPXPostShopViewControllerContract::maker();
    if (!maker) {
        platform::foundation::log("SPXPostShopViewController is not available yet");
        return;
    }
    auto context = editContext();
    auto owner = context ? context->viewController() : nullptr;
    auto self = std::static_pointer_cast<SPXStaticStampController>(shared_from_this());
    auto picker = maker(std::weak_ptr<SPXPostStampTableViewControllerDelegate>(self), state, {}, std::nullopt);
    if (owner && picker) owner->presentViewController_animated_completion(picker, true, nullptr);
}

void SPXStaticStampController::handleStickerButton() { presentStampList(savedTableState_); }

// ---- Stamp picker results ----

void SPXStaticStampController::dismissPicker() {
    auto context = editContext();
    if (auto owner = context ? context->viewController() : nullptr)
        if (owner->presentedViewController()) owner->dismissViewControllerAnimated_completion(true);
}

void SPXStaticStampController::placeStamp(const PickerItem& item, PickerImage image) {
    auto stamp = std::dynamic_pointer_cast<SPXCamStampV2>(item);
    auto c = canvas();
    if (!stamp || !c) return;
    if (auto history = SPXPostStampHistoryContract::instance()) history->addStamp(stamp);
    if (!image) image = TQDiskCache::sharedDiskCache()->imageForRemoteURL_scope(stamp->originalURL(), "TQURLImage/Stamp");
    if (!image) return;
    checkCurrentMenu();
    c->setStickerImage(image);
    c->setStickerName(stamp->name);
    c->setOriginalStickerScale(stamp->scale);
    c->createNewStickerWithAnimation(true);
}

void SPXStaticStampController::postStampTableViewController_didFinishWithStamp(SPXPostStampTableViewControllerContract*,
                                                                             const PickerItem& stamp) {
    dismissPicker();
    if (stamp) placeStamp(stamp, nullptr);
}

void SPXStaticStampController::postStampTableViewController_didFinishWithDateStamp_image(
    SPXPostStampTableViewControllerContract*, const PickerItem& stamp, const PickerImage& image) {
    dismissPicker();
    if (stamp && image) placeStamp(stamp, image);
}

void SPXStaticStampController::postStampTableViewController_didFinishWithClockStamp_image(
    SPXPostStampTableViewControllerContract*, const PickerItem& stamp, const PickerImage& image) {
    dismissPicker();
    if (stamp && image) placeStamp(stamp, image);
}

// Photo, brush and external stamps are placed from their history's images, which their stores hand
// out once they are built; until then the picker only closes.
void SPXStaticStampController::postStampTableViewController_didFinishWithPhotoStamp(SPXPostStampTableViewControllerContract*,
                                                                                  const PickerItem&) {
    dismissPicker();
}

void SPXStaticStampController::postStampTableViewController_didFinishWithBrushStamp(SPXPostStampTableViewControllerContract*,
                                                                                  const PickerItem&) {
    dismissPicker();
}

void SPXStaticStampController::postStampTableViewController_didFinishWithExternalStamp_withSectionId(
    SPXPostStampTableViewControllerContract*, const PickerItem&, std::int32_t) {
    dismissPicker();
}

void SPXStaticStampController::postStampTableViewController_didFinishWithTableState(SPXPostStampTableViewControllerContract*,
                                                                                   const SPXStampTableState& state) {
    savedTableState_ = state;
}

void SPXStaticStampController::checkSaveImageChanged() {
    auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->checkSaveImageChanged();
}

void SPXStaticStampController::pushSnapshot() {
    auto c = canvas();
    auto m = manager();
    if (c && m) m->pushLayers(c->stickerLayersIncludeBrushDraw());
}

void SPXStaticStampController::showZButtons(bool show) {
    if (zHelper_) zHelper_->showLayerZPositionButton(show);
}

void SPXStaticStampController::checkCurrentMenu() {
    auto hub = controlDelegate();
    if (!hub || hub->getCurrentControlMode() == SPXEditMenuSegmentStamp) return;
    showZButtons(false);
    hub->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
}

void SPXStaticStampController::changeEditMenu(const LayerPtr& layer) {
    auto hub = controlDelegate();
    auto c = canvas();
    if (!hub || !layer || !c) return;
    const int segment = hub->getCurrentControlMode();
    const std::string type = A::type(*layer);
    if (type == A::kTypeStamp && segment != SPXEditMenuSegmentStamp) {
        showZButtons(false);
        hub->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
        c->selectLayer(layer);
    } else if (type == A::kTypeText && segment != SPXEditMenuSegmentText) {
        showZButtons(false);
        hub->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentText);
        c->selectLayer(layer);
    }
}

void SPXStaticStampController::handleUndoButton() {
    auto c = canvas();
    auto m = manager();
    if (!c || !m) return;
    c->setAllClearCount(0);
    if (c->isTouching()) return;
    c->deselectLayer();
    const auto before = c->stickerLayersIncludeBrushDraw();
    auto popped = m->popLayers();
    if (!popped) return;
    auto changed = SPXStickerManager::getChangedLayer_withNewLayer(before, *popped);
    c->setStickerLayers(*popped);
    if (changed)
        c->selectLayer(changed);
    else
        c->selectNextLayer();
    checkSaveImageChanged();
    changeEditMenu(c->selectingLayer());
}

void SPXStaticStampController::handleTrashButton() {
    auto c = canvas();
    if (!c || c->isTouching()) return;
    c->trashLayerWithNextSelection(false);
}

// ---- Canvas delegate ----

void SPXStaticStampController::stickerCanvas_didDeselectLayer(SPXStickerCanvasContract*, const LayerPtr& layer) {
    auto hub = controlDelegate();
    if (!hub) return;
    hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTrash, false);
    if (layer && A::type(*layer) == A::kTypeText)
        hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTextColorAndFont, false);
    showZButtons(false);
}

void SPXStaticStampController::stickerCanvas_didSelectLayer_type(SPXStickerCanvasContract*, const LayerPtr& layer,
                                                                 int) {
    auto hub = controlDelegate();
    if (!hub) return;
    hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTrash, true);
    if (layer && A::type(*layer) == A::kTypeText)
        hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTextColorAndFont, true);
    showZButtons(true);
}

void SPXStaticStampController::stickerCanvas_didCreateNewLayer(SPXStickerCanvasContract*, const LayerPtr& layer) {
    auto c = canvas();
    if (!c || !layer) return;
    auto hub = controlDelegate();
    const int segment = hub ? hub->getCurrentControlMode() : SPXEditMenuSegmentNone;
    const int kind = c->currentLayerType();
    if (kind == SPXStickerLayerKindText) {
        if (hub && segment != SPXEditMenuSegmentText) hub->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentText);
        TapsyTracker::didClickWithAreaId_action("cmr_txt", "pastesticker");
        A::setString(*layer, A::kType, std::string(A::kTypeText));
        c->setCurrentLayerType(SPXStickerLayerKindText);
    } else {
        if (hub && segment != SPXEditMenuSegmentStamp) hub->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
        std::string document = layer->name().value_or(std::string());
        if (auto slash = document.rfind('/'); slash != std::string::npos) document = document.substr(slash + 1);
        for (auto at = document.find("_o.png"); at != std::string::npos; at = document.find("_o.png"))
            document.erase(at, 6);
        TapsyTracker::didClickWithAreaId_action_documentId("cmr_stp", "pastesticker", document);
        A::setString(*layer, A::kType, std::string(A::kTypeStamp));
        c->setCurrentLayerType(SPXStickerLayerKindStamp);
    }
    c->selectLayer(layer);
    pushSnapshot();
    checkSaveImageChanged();
}

void SPXStaticStampController::stickerCanvas_didBeginHandlingLayer(SPXStickerCanvasContract*, const LayerPtr& layer) {
    auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) {
        editor->bringCanvasViewToFront();
        editor->showCoverImageView(false);
    }
    changeEditMenu(layer);
    if (zHelper_) zHelper_->bringLayerZPositionButtonViewToFront();
}

void SPXStaticStampController::stickerCanvas_didEndHandlingLayer_stickerChanged(SPXStickerCanvasContract*,
                                                                                const LayerPtr&, bool changed) {
    if (zHelper_) zHelper_->bringLayerZPositionButtonViewToFront();
    if (!changed) return;
    pushSnapshot();
    checkSaveImageChanged();
}

void SPXStaticStampController::stickerCanvas_willBeginCreateStampAnimation(SPXStickerCanvasContract*, const LayerPtr&) {
    if (menu_) menu_->setEnabled(false);
}

void SPXStaticStampController::stickerCanvas_didFinishCreateStampAnimation(SPXStickerCanvasContract*, const LayerPtr&) {
    if (menu_) menu_->setEnabled(true);
}

void SPXStaticStampController::stickerCanvasDidTrashLayer(SPXStickerCanvasContract*) {
    auto c = canvas();
    auto hub = controlDelegate();
    if (c && c->selectingLayer()) {
        changeEditMenu(c->selectingLayer());
        if (hub) hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTrash, true);
    } else if (hub) {
        hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTrash, false);
    }
    pushSnapshot();
    checkSaveImageChanged();
}

void SPXStaticStampController::stickerCanvasDidTrashAllLayers(SPXStickerCanvasContract*) {
    if (auto hub = controlDelegate()) hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTrash, false);
    pushSnapshot();
    checkSaveImageChanged();
}

std::optional<bool> SPXStaticStampController::stickerCanvas_shouldReceiveTouch(SPXStickerCanvasContract*,
                                                                               Touch& touch) {
    auto c = canvas();
    if (c && c->isTouching()) return true;
    auto context = editContext();
    auto owner = context ? context->viewController() : nullptr;
    if (owner) {
        // The bottom 160 points hold the menus.
        const float height = SPXUtility::screenBoundsFixedToPortraitOrientation().size.height;
        const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
        const Point at = touch.locationInView(owner->view().get());
        if (Rect(0, height - 62 - 98, width, 160).contains(at)) return false;
    }
    if (std::dynamic_pointer_cast<Button>(touch.view())) return false;
    return true;
}

void SPXStaticStampController::stickerCanvas_didFinishLayerZPositionChange_switchedLayer(SPXStickerCanvasContract*,
                                                                                         const LayerPtr&,
                                                                                         const LayerPtr&) {
    if (zHelper_) zHelper_->refreshLayerZPositionButton();
    pushSnapshot();
}

// ---- Manager delegate ----

void SPXStaticStampController::stickerManager_layerHistoryDidChangeWithCount(SPXStickerManager*, std::uint32_t count) {
    if (auto hub = controlDelegate()) hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeUndo, count >= 2);
}
