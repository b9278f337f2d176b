#include "decorations/SPXStaticStampController.h"

#include <cmath>

#include "decorations/SPXCamStampListV2Contract.h"
#include "decorations/SPXPostShopViewControllerContract.h"
#include "decorations/SPXStickerLayer.h"
#include "decorations/SPXSkinManager+Decorations.h"
#include "decorations/SPXStickerLayerHistory.h"
#include "decorations/brush/SPXPostBrushList.h"
#include "filters/SPXImageManualHelper.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "editor/SPXCanvasScrollView.h"
#include "editor/SPXImageEditContext.h"
#include "editor/SPXImageEditViewDelegate.h"
#include "editor/SPXLayerZPositionHelper.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/NSTimerSPXAdditions.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Timer.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCommonTooltip.h"
#include "ui/SPXSmartTooltip.h"
#include "ui/SPXTooltipManager.h"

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

SPXStaticStampController::~SPXStaticStampController() {
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this);
    menu_.reset();
    if (longpressTimer_) longpressTimer_->invalidate();
    longpressTimer_.reset();
}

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
    menu_ = SPXStaticStampMenuView::create(Rect(0, 0, width, 107), editContext());
    menu_->setHidden(true);
    menu_->setDelegate(std::static_pointer_cast<SPXStaticStampMenuViewDelegate>(self));
    // The hub only shows and hides the menu; it lives in the hub's container from the start.
    if (parent) {
        parent->addSubview(menu_);
        parent->sendSubviewToBack(menu_);
    }
    if (zHelper_) zHelper_->setupButtons();
    if (auto c = canvas()) c->setAdjustmentDetailMarginHeight(140);
    setupDetail();
}

// ---- Detail button and colour panel ----

namespace {
constexpr std::int64_t kDetailLabelTag = 69;
constexpr std::int64_t kDetailIconTag = 79;
}  // namespace

void SPXStaticStampController::setupDetail() {
    auto context = editContext();
    auto screen = context ? context->viewController() : nullptr;
    auto c = canvas();
    if (!screen || !c) return;
    auto self = std::static_pointer_cast<SPXStaticStampController>(shared_from_this());
    const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const float H = platform::ui::Screen::mainScreen()->bounds().size.height;
    detailPanel_ = SPXStaticStickerDetailMenuView::create(Rect(0, H - 160 - 34 - 106, W, 140), c, manager());
    detailPanel_->setDelegate(std::static_pointer_cast<SPXStaticStickerDetailMenuViewDelegate>(self));
    detailPanel_->setHidden(true);
    screen->view()->addSubview(detailPanel_);

    const std::string text = SPXLocalizedString("Detail");
    auto font = platform::graphics::Font::boldSystemFontOfSize(12);
    const float t = static_cast<float>(NSStringSPXAdditions::compatibleSizeWithFont(text, font).width);
    manualButton_ = Button::buttonWithType(ButtonType::Custom);
    manualButton_->setFrame(Rect(W - 7 - 37 - t - 6, H - 160 - 7 - 32, t + 43, 32));
    manualButton_->setShowsTouchWhenHighlighted(true);
    manualButton_->setHidden(true);
    std::weak_ptr<SPXStaticStampController> weak = self;
    manualButton_->addTarget_action_forControlEvents(
        weak, "tapManualButton",
        [weak](Control&, Event*) {
            if (auto tool = weak.lock()) tool->tapManualButton();
        },
        kControlEventTouchUpInside);
    // A long press or a pan that starts on the button acts on the selected layer.
    c->addLongPressAndPanGestureToButton(manualButton_);
    SPXSkinManager::setEditStampButtonDetail(manualButton_);
    screen->view()->addSubview(manualButton_);
    auto label = std::make_shared<Label>(Rect(36, 0, t, 32));
    label->setTag(kDetailLabelTag);
    label->setText(text);
    label->setBackgroundColor(platform::graphics::Color::clear());
    label->setFont(font);
    SPXSkinManager::setEditStampButtonDetailLabel(label);
    manualButton_->addSubview(label);
    auto icon = std::make_shared<ImageView>(Rect(2, 0, 32, 32));
    icon->setTag(kDetailIconTag);
    SPXSkinManager::setEditStampButtonDetailIcon(icon);
    manualButton_->addSubview(icon);
}

void SPXStaticStampController::updateDetailButtonLook(const LayerPtr& layer) {
    if (!manualButton_ || !layer) return;
    const bool adjusted = A::boolValue(*layer, A::kFlip) || A::floatValue(*layer, A::kHue) != 0 ||
                          A::floatValue(*layer, A::kSaturation) != 0 || A::floatValue(*layer, A::kBrightness) != 0 ||
                          layer->opacity() != 1;
    auto label = manualButton_->viewWithTag(kDetailLabelTag);
    auto icon = std::dynamic_pointer_cast<ImageView>(manualButton_->viewWithTag(kDetailIconTag));
    if (adjusted) {
        SPXSkinManager::setEditStampButtonDetailLabelSelected(label);
        SPXSkinManager::setEditStampButtonDetailIconSelected(icon);
    } else {
        SPXSkinManager::setEditStampButtonDetailLabel(label);
        SPXSkinManager::setEditStampButtonDetailIcon(icon);
    }
    manualButton_->setSelected(adjusted);
}

void SPXStaticStampController::setEditMode(std::int32_t mode) {
    auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->setEditMode(mode);
}

void SPXStaticStampController::tapManualButton() {
    TapsyTracker::didClickWithAreaId_action("cmr_stp", "detailbutton");
    // Whoever found the button needs no hint about it any more.
    SPXTooltipManager::setDisableSmartTooltipStampDetail();
    if (!detailPanel_) return;
    const bool open = detailPanel_->isHidden();
    if (open && manualButton_) manualButton_->setHidden(true);
    showStickerManualView_animated(open, true);
}

void SPXStaticStampController::showStickerManualView_animated(bool show, bool animated) {
    auto c = canvas();
    if (!detailPanel_ || !c) return;
    auto panel = detailPanel_;
    panel->changeBounds = Rect();
    c->setAllClearCount(0);
    const float y = platform::ui::Screen::mainScreen()->bounds().size.height - 160;
    panel->setHidden(false);
    if (show) {
        showZButtons(false);
        panel->openStampDetailAdjustment();
        panel->updateStampManualCloseButton();
        const Rect f = panel->frame();
        panel->setFrame(Rect(f.origin.x, y, f.size.width, 0));
        panel->setClipsToBounds(true);
        setEditMode(8);
    } else {
        panel->setClipsToBounds(true);
        if (auto layer = c->selectingLayer()) {
            layer->setTransform(panel->changeAdjustmentTransform);
            layer->setOpacity(panel->changeTransparency);
            layer->setContents(panel->changeImage ? panel->changeImage->CGImage() : nullptr);
        }
        panel->stampManualHelper()->clearHelper();
    }
    const Rect f = panel->frame();
    const Rect target = show ? Rect(f.origin.x, y - 34 - 106, f.size.width, 140) : Rect(f.origin.x, y, f.size.width, 0);
    std::weak_ptr<SPXStaticStampController> weak = std::static_pointer_cast<SPXStaticStampController>(shared_from_this());
    auto step = [panel, target] { panel->setFrame(target); };
    auto done = [weak, panel, show, animated, target](bool) {
        auto tool = weak.lock();
        auto c = tool ? tool->canvas() : nullptr;
        if (!c) {
            if (animated) platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
            return;
        }
        if (show) {
            auto context = tool->editContext();
            if (auto editor = context ? context->editViewDelegate() : nullptr) editor->showCoverImageView(false);
            c->goToAdjustmentLayer_isRequireReleaseIgnoringEvent(true, animated);
            panel->setClipsToBounds(false);
        } else {
            panel->setFrame(target);
            panel->closeStampDetailAdjustment();
            c->comeBackAdjustmentLayer_selectAfterFinished_isRequireReleaseIgnoringEvent(animated, true, animated);
            panel->setHidden(true);
        }
    };
    if (animated) {
        platform::ui::Application::sharedApplication().beginIgnoringInteractionEvents();
        View::animateWithDuration_delay_options_animations_completion(show ? 0.4 : 0.3, 0,
                                                                     kViewAnimationOptionShowHideTransitionViews, step, done);
    } else {
        step();
        done(true);
    }
}

void SPXStaticStampController::stickerCanvas_didFinishGoToAdjustmentLayer(SPXStickerCanvasContract*, const LayerPtr&) {
    auto c = canvas();
    auto layer = c ? c->selectingLayer() : nullptr;
    if (!detailPanel_ || !layer) return;
    auto& panel = *detailPanel_;
    panel.changeBounds = c->comeBackAdjustmentBounds();
    panel.changeTransform = c->comeBackAdjustmentTransform();
    panel.changeAdjustmentTransform = layer->transform();
    panel.changePosition = c->comeBackAdjustmentPostion();
    panel.changeAnchorPoint = layer->anchorPoint();
    panel.changeZoomScale = A::floatValue(*layer, A::kZoomScale);
    panel.changeOriginalScale = A::floatValue(*layer, A::kOriginalScale);
    panel.changeHue = A::floatValue(*layer, A::kHue);
    panel.changeSaturation = A::floatValue(*layer, A::kSaturation);
    panel.changeBrightness = A::floatValue(*layer, A::kBrightness);
    panel.changeTransparency = layer->opacity();
    panel.changeFlip = panel.imageFlipButton()->isSelected();
}

void SPXStaticStampController::stickerCanvas_didFinishComeBackAdjustmentLayer(SPXStickerCanvasContract*,
                                                                              const LayerPtr&) {
    if (detailPanel_) detailPanel_->updateStampDetailValue();
    pushSnapshot();
    checkSaveImageChanged();
    auto c = canvas();
    if (c && c->selectingLayer()) {
        updateDetailButtonLook(c->selectingLayer());
        if (manualButton_) manualButton_->setHidden(A::boolValue(*c->selectingLayer(), A::kDetailControlDisabled));
    }
}

// While the panel is open only the panel acts on the layer: the menu's buttons and the trash rest.
void SPXStaticStampController::updateDetailMenuForOpening() {
    if (menu_) {
        for (const auto& button : {menu_->stickerButton(), menu_->photoButton(), menu_->drawButton(),
                                   std::static_pointer_cast<Button>(menu_->undoButton())})
            button->setEnabled(false);
    }
    if (auto hub = controlDelegate()) hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTrash, false);
}

void SPXStaticStampController::enableMenuAfterDetail() {
    if (menu_) {
        for (const auto& button : {menu_->stickerButton(), menu_->photoButton(), menu_->drawButton()})
            button->setEnabled(true);
        auto m = manager();
        // More than the first, empty snapshot: there is something to undo.
        menu_->undoButton()->setEnabled(m && m->layerHistoryCount() > 1);
    }
    if (auto hub = controlDelegate()) hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTrash, true);
}

void SPXStaticStampController::updateDetailMenuForClosing() {
    setEditMode(7);
    showZButtons(true);
    if (manualButton_) manualButton_->setHidden(false);
    enableMenuAfterDetail();
}

void SPXStaticStampController::updateDetailMenuForSaving() {
    auto c = canvas();
    if (c && c->selectingLayer() && manualButton_) {
        manualButton_->setHidden(false);
        updateDetailButtonLook(c->selectingLayer());
    }
    if (c && c->selectingLayer()) showZButtons(true);
    setEditMode(7);
    enableMenuAfterDetail();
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
    // Trashed layers fly towards the menu's trash button, a little above its centre.
    if (auto c = canvas(); c && menu_ && menu_->trashButton()) {
        const Rect trash = menu_->trashButton()->frame();
        const Point centre(trash.origin.x + trash.size.width / 2, trash.origin.y + trash.size.height / 2);
        Point point = c->convertPoint_fromView(centre, menu_.get());
        c->setTrashPoint(point);
        point.y -= 10;
        c->setTrashPoint(point);
    }
    if (auto hub = controlDelegate()) updateUIForNewMark(!hub->isNewMarkHidden(SPXEditMenuSegmentStamp));
    // The Detail button keeps to the right edge, the z-order buttons to the left.
    const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    if (manualButton_) {
        Rect f = manualButton_->frame();
        f.origin.x = W - 7 - f.size.width;
        manualButton_->setFrame(f);
    }
    if (auto zView = zHelper_ ? zHelper_->layerZPositionButtonView() : nullptr) {
        Rect f = zView->frame();
        f.origin.x = 2;
        zView->setFrame(f);
    }
}

void SPXStaticStampController::updateMenuText() {
    if (manualButton_) {
        const std::string text = SPXLocalizedString("Detail");
        const float t = static_cast<float>(
            NSStringSPXAdditions::compatibleSizeWithFont(text, platform::graphics::Font::boldSystemFontOfSize(12)).width);
        const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
        Rect f = manualButton_->frame();
        f.origin.x = W - 7 - 37 - t - 6;
        f.size.width = t + 43;
        manualButton_->setFrame(f);
        if (auto label = std::dynamic_pointer_cast<Label>(manualButton_->viewWithTag(kDetailLabelTag))) {
            Rect l = label->frame();
            l.size.width = t;
            label->setFrame(l);
            label->setText(text);
        }
    }
    if (menu_) menu_->updateMenuText();
    if (detailPanel_) detailPanel_->updateMenuText();
}

void SPXStaticStampController::handleEditMenuPreprocessing() {
    if (detailPanel_ && !detailPanel_->isHidden()) {
        detailPanel_->setHidden(true);
        auto context = editContext();
        auto scroll = context ? context->canvasScrollView : nullptr;
        if (scroll) scroll->setScrollEnabled(true);
        detailPanel_->closeStickerManualView(!scroll || scroll->zoomScale() == 1.0f);
    }
    showZButtons(false);
    if (manualButton_) manualButton_->setHidden(true);
}

void SPXStaticStampController::resetController() {
    if (!menu_) return;
    menu_->undoButton()->setEnabled(false);
    menu_->trashButton()->setEnabled(false);
}

void SPXStaticStampController::presentStampList(const SPXStampTableState& state) {
    // The picker opens over a closed detail panel, with the layer back in its place.
    if (detailPanel_ && !detailPanel_->isHidden()) showStickerManualView_animated(false, false);
    if (!menu_) return;
    menu_->setTableState(state);
    menu_->stickerMenuViewDidTapSticker(nullptr);
}

void SPXStaticStampController::handleStickerButton() {
    if (menu_) menu_->stickerMenuViewDidTapSticker(nullptr);
}

void SPXStaticStampController::handleDrawButton() {
    auto context = editContext();
    if (!context) return;
    auto screen = SPXPostBrushStampViewController::create(context);
    screen->setDelegate(std::static_pointer_cast<SPXPostBrushStampViewControllerDelegate>(
        std::static_pointer_cast<SPXStaticStampController>(shared_from_this())));
    if (auto c = canvas()) c->deselectLayer();
    auto editor = context->editViewDelegate();
    if (editor) screen->setBgThumbnailImage(editor->getDisplayImage(true));
    if (auto controller = context->viewController()) controller->presentViewController_animated_completion(screen, true);
    // The full photo for the photo background is made off the main queue.
    std::weak_ptr<SPXPostBrushStampViewController> weakScreen = screen;
    std::weak_ptr<SPXImageEditViewDelegate> weakEditor = editor;
    platform::dispatch::DispatchQueue::global()->async([weakScreen, weakEditor] {
        auto e = weakEditor.lock();
        auto s = weakScreen.lock();
        if (e && s) s->setBackgroundImage(e->getDisplayImage(false));
    });
}

void SPXStaticStampController::postBrushStampViewControllerDidFinish(SPXPostBrushStampViewController&) {
    std::weak_ptr<SPXStaticCommonControlDelegate> weakHub = controlDelegate();
    platform::dispatch::DispatchQueue::global()->async([weakHub] {
        const bool updated = SPXPostBrushList::hasUpdatedBrush();
        platform::dispatch::DispatchQueue::main()->async([weakHub, updated] {
            if (auto hub = weakHub.lock()) hub->setNewMark_isShow(SPXEditMenuSegmentBrush, updated);
        });
    });
}

void SPXStaticStampController::handleDidUpdateNewMark() { checkNewMark(); }

void SPXStaticStampController::checkNewMark() {
    std::weak_ptr<SPXStaticCommonControlDelegate> weakHub = controlDelegate();
    platform::dispatch::DispatchQueue::global()->async([weakHub] {
        auto& check = SPXCamStampListV2Contract::hasUpdatedStamp();
        const std::int32_t answer = check ? check() : 0;
        platform::dispatch::DispatchQueue::main()->async([weakHub, answer] {
            if (auto hub = weakHub.lock()) hub->setNewMark_isShow(SPXEditMenuSegmentStamp, answer != 0);
        });
    });
}

void SPXStaticStampController::updateUIForNewMark(bool show) {
    if (menu_) menu_->animateButtonForNewMark(show);
}

void SPXStaticStampController::staticStampMenuView_willSaveImageShapeCropFrameAtIndex_width(SPXStaticStampMenuView*,
                                                                                         std::int32_t index,
                                                                                         float width) {
    shapeCropFrameIndex_ = index;
    shapeCropFrameWidth_ = width;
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
    undoStep();
    countSmartTooltipLongpress(0.18);
}

void SPXStaticStampController::undoStep() {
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
    // The menu has already trashed the selected layer (and selected the next one): trashing here
    // again took a second stamp with every tap.
    countSmartTooltipLongpress(0.3);
}

// ---- Canvas delegate ----

void SPXStaticStampController::stickerCanvas_didDeselectLayer(SPXStickerCanvasContract*, const LayerPtr& layer) {
    auto hub = controlDelegate();
    if (!hub) return;
    hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTrash, false);
    if (layer && A::type(*layer) == A::kTypeText)
        hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTextColorAndFont, false);
    showZButtons(false);
    if (manualButton_) manualButton_->setHidden(true);
}

void SPXStaticStampController::stickerCanvas_didSelectLayer_type(SPXStickerCanvasContract*, const LayerPtr& layer,
                                                                 int kind) {
    auto hub = controlDelegate();
    if (!hub) return;
    hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTrash, true);
    if (layer && A::type(*layer) == A::kTypeText)
        hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTextColorAndFont, true);
    showZButtons(true);
    if (kind != 0 || !layer || !manualButton_) return;
    manualButton_->setHidden(A::boolValue(*layer, A::kDetailControlDisabled));
    updateDetailButtonLook(layer);
    if (auto parent = manualButton_->superview()) parent->bringSubviewToFront(manualButton_);
}

void SPXStaticStampController::stickerCanvas_didCreateNewLayer(SPXStickerCanvasContract*, const LayerPtr& layer) {
    longpressCondition_ = false;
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
    if (A::type(*layer) != A::kTypeStamp) return;
    // A stamp dropped into a crowd opens a short window in which undo or trashing counts towards
    // the long-press hint.
    if (SPXTooltipManager::isEnableSmartTooltipStampLongpress() && c->isSmartTooltipLongpressCondition()) {
        longpressCondition_ = true;
        if (longpressTimer_) longpressTimer_->invalidate();
        longpressTimer_.reset();
        std::weak_ptr<SPXStaticStampController> weak = std::static_pointer_cast<SPXStaticStampController>(shared_from_this());
        longpressTimer_ = NSTimerSPXAdditions::scheduledTimerWithTimeInterval_block_repeats(
            1.8,
            [weak] {
                if (auto self = weak.lock()) self->smartTooltipLongpressCheck();
            },
            false);
    }
    SPXTooltipManager::setSmartTooltipStampDetailCount();
    if (SPXTooltipManager::isAvailableSmartTooltipStampDetail()) {
        auto& loop = platform::dispatch::RunLoop::main();
        loop.cancelPreviousPerformRequests(this, "showSmartTooltipStampDetail");
        removeSmartTooltipStampDetail();
        std::weak_ptr<SPXStaticStampController> weak = std::static_pointer_cast<SPXStaticStampController>(shared_from_this());
        // Kept at 0.018 s: the hint appears almost with the stamp.
        loop.performAfterDelay(
            this, "showSmartTooltipStampDetail",
            [weak] {
                if (auto self = weak.lock()) self->showSmartTooltipStampDetail();
            },
            0.018);
    }
}

void SPXStaticStampController::stickerCanvas_didBeginHandlingLayer(SPXStickerCanvasContract*, const LayerPtr& layer) {
    auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) {
        editor->bringCanvasViewToFront();
        editor->showCoverImageView(false);
    }
    changeEditMenu(layer);
    if (zHelper_) zHelper_->bringLayerZPositionButtonViewToFront();
    bringDetailButtonToFront();
}

void SPXStaticStampController::stickerCanvas_didMoveHandlingLayer(SPXStickerCanvasContract*, const LayerPtr& layer) {
    auto c = canvas();
    auto view = editorView();
    if (c && view && layer && menu_) {
        // The trash opens for a layer dragged down over the menus, never while zoomed in.
        const Point at = c->convertPoint_toView(layer->position(), view.get());
        const float height = platform::ui::Screen::mainScreen()->bounds().size.height;
        menu_->setTrashOpen(at.y > height - 62 - 98 && isZoomScaleOfCanvasScrollViewMinimum());
    }
    bringDetailButtonToFront();
    showEditButtons(false);
}

void SPXStaticStampController::stickerCanvas_didEndHandlingLayer_stickerChanged(SPXStickerCanvasContract*,
                                                                                const LayerPtr& layer, bool changed) {
    if (zHelper_) zHelper_->bringLayerZPositionButtonViewToFront();
    if (menu_) menu_->setEnabled(true);
    auto c = canvas();
    if (menu_ && menu_->isTrashOpen() && c) {
        TapsyTracker::didClickWithAreaId_action("cmr_stp", "movetrash");
        // The canvas reports the trashing, which pushes the undo step and closes the trash.
        c->trashLayerWithNextSelection(false);
        countSmartTooltipLongpress(0.3);
    } else if (c) {
        if (changed) c->resetLayerName();
        auto context = editContext();
        if (auto editor = context ? context->editViewDelegate() : nullptr) {
            editor->bringEditMenuViewToFront();
            editor->showCoverImageView(false);
            if (isZoomScaleOfCanvasScrollViewMinimum()) editor->showCoverImageView(true);
        }
        if (auto scroll = context ? context->canvasScrollView : nullptr) scroll->setClipsToBounds(true);
        if (layer) {
            // A drop is one undo step even when nothing moved; collage photos keep their own.
            if (A::type(*layer) != A::kTypeCollage) pushSnapshot();
            checkSaveImageChanged();
            auto base = zHelper_ ? zHelper_->layerZPositionBaseButton() : nullptr;
            const bool baseSelected = base && base->isSelected();
            c->selectLayer(layer);
            if (base) base->setSelected(baseSelected);
            if (zHelper_) zHelper_->refreshLayerZPositionButton();
        }
    }
    bringDetailButtonToFront();
    showEditButtons(true);
}

void SPXStaticStampController::stickerCanvas_didEndLongpressHandlingLayer(SPXStickerCanvasContract*,
                                                                         const LayerPtr& layer) {
    if (layer && A::type(*layer) == A::kTypeStamp) SPXTooltipManager::setDisableSmartTooltipStampLongpress();
}

// ---- Smart tooltips ----

std::shared_ptr<View> SPXStaticStampController::editorView() const {
    auto context = editContext();
    auto screen = context ? context->viewController() : nullptr;
    return screen ? screen->view() : nullptr;
}

bool SPXStaticStampController::isZoomScaleOfCanvasScrollViewMinimum() const {
    auto context = editContext();
    auto scroll = context ? context->canvasScrollView : nullptr;
    return !scroll || scroll->zoomScale() == 1.0f;
}

void SPXStaticStampController::countSmartTooltipLongpress(double delay) {
    if (!longpressCondition_) return;
    SPXTooltipManager::setSmartTooltipStampLongpressCount();
    if (!SPXTooltipManager::isAvailableSmartTooltipStampLongpress()) return;
    auto& loop = platform::dispatch::RunLoop::main();
    loop.cancelPreviousPerformRequests(this, "showSmartTooltipStampLongpress");
    removeSmartTooltipStampLongpress();
    std::weak_ptr<SPXStaticStampController> weak = std::static_pointer_cast<SPXStaticStampController>(shared_from_this());
    loop.performAfterDelay(
        this, "showSmartTooltipStampLongpress",
        [weak] {
            if (auto self = weak.lock()) self->showSmartTooltipStampLongpress();
        },
        delay);
}

void SPXStaticStampController::smartTooltipLongpressCheck() {
    if (longpressTimer_) longpressTimer_->invalidate();
    longpressTimer_.reset();
    longpressCondition_ = false;
}

void SPXStaticStampController::showSmartTooltipStampDetail() {
    auto view = editorView();
    if (!view) return;
    auto tooltip = std::make_shared<SPXSmartTooltip>();
    tooltip->initWithTooltipType_withDeviceOrientation(SPXSmartTooltipTypeStampDetail, 1);
    if (manualButton_) {
        const Rect f = manualButton_->frame();
        tooltip->moveArrow(Point(f.origin.x + f.size.width / 2, 0));
    }
    tooltip->show(view);
}

void SPXStaticStampController::showSmartTooltipStampLongpress() {
    auto view = editorView();
    if (!view) return;
    auto tooltip = std::make_shared<SPXSmartTooltip>();
    tooltip->initWithTooltipType_withDeviceOrientation(SPXSmartTooltipTypeStampLongpress, 1);
    tooltip->show(view);
}

void SPXStaticStampController::removeSmartTooltipStampDetail() { removeFirstSmartTooltip(); }

void SPXStaticStampController::removeSmartTooltipStampLongpress() { removeFirstSmartTooltip(); }

void SPXStaticStampController::removeFirstSmartTooltip() {
    SPXCommonTooltip::sharedObject()->dismissTooltip();
    auto view = editorView();
    if (!view) return;
    for (const auto& sub : view->subviews()) {
        if (auto tooltip = std::dynamic_pointer_cast<SPXSmartTooltip>(sub)) {
            tooltip->removeSmartTooltip();
            return;
        }
    }
}

void SPXStaticStampController::bringDetailButtonToFront() {
    if (!manualButton_) return;
    if (auto parent = manualButton_->superview()) parent->bringSubviewToFront(manualButton_);
}

// The Detail and z-order buttons step aside while a layer is dragged. A stamp whose colours may not
// be adjusted keeps its Detail button hidden when the drag ends.
void SPXStaticStampController::showEditButtons(bool show) {
    auto c = canvas();
    if (auto layer = c ? c->selectingLayer() : nullptr) {
        if (manualButton_) {
            const bool detail = A::type(*layer) == A::kTypeStamp && !A::boolValue(*layer, A::kDetailControlDisabled);
            manualButton_->setHidden(!(show && detail));
        }
        if (zHelper_ && zHelper_->layerZPositionButtonView()) zHelper_->layerZPositionButtonView()->setHidden(!show);
    }
    auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->displayCommonIcon(show);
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
