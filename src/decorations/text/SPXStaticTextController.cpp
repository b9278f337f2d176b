#include "decorations/text/SPXStaticTextController.h"

#include "decorations/SPXCamFontList.h"
#include "decorations/SPXPostDecoList.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/SPXStickerLayer.h"
#include "decorations/text/SPXFontManager.h"
#include "decorations/text/SPXFontStateManager.h"
#include "decorations/text/SPXPostTextHistory.h"
#include "decorations/text/SPXPostTextTableViewController.h"
#include "decorations/text/SPXTextSectionStateManager.h"
#include "decorations/text/SPXTextStampMaker.h"
#include "editor/SPXCanvasScrollView.h"
#include "editor/SPXImageEditContext.h"
#include "editor/SPXImageEditViewDelegate.h"
#include "foundation/SPXUtility.h"
#include "net/SPXClient.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "stats/TapsyTracker.h"

namespace A = SPXStickerLayerAttributes;
using platform::foundation::Date;
using platform::graphics::Point;
using platform::graphics::Rect;

SPXStaticTextController::SPXStaticTextController(const std::shared_ptr<SPXImageEditContext>& context,
                                                 const std::shared_ptr<SPXStaticCommonControlDelegate>& hub)
    : SPXStaticTextControllerContract(context, hub), maker_(SPXTextStampMaker::getSPXTextStampMaker()) {}

std::shared_ptr<SPXStaticTextController> SPXStaticTextController::create(
    const std::shared_ptr<SPXImageEditContext>& context, const std::shared_ptr<SPXStaticCommonControlDelegate>& hub) {
    return std::make_shared<SPXStaticTextController>(context, hub);
}

SPXStaticTextController::~SPXStaticTextController() = default;

void SPXStaticTextController::fillStartupSlot() {
    SPXStaticTextControllerContract::maker() = [](const std::shared_ptr<SPXImageEditContext>& context,
                                                  const std::shared_ptr<SPXStaticCommonControlDelegate>& hub) {
        return std::static_pointer_cast<SPXStaticTextControllerContract>(create(context, hub));
    };
    SPXPostTextTableViewController::fillStartupSlot();
    SPXPostTextHistory::registerInstance();
    SPXTextSectionStateManager::registerInstance();
    SPXFontStateManager::registerInstance();
}

std::shared_ptr<SPXStickerCanvas> SPXStaticTextController::canvas() const {
    auto context = editContext();
    return context ? std::dynamic_pointer_cast<SPXStickerCanvas>(context->stickerCanvas) : nullptr;
}

std::shared_ptr<SPXStickerManager> SPXStaticTextController::manager() const {
    auto context = editContext();
    return context ? std::dynamic_pointer_cast<SPXStickerManager>(context->stickerManager) : nullptr;
}

void SPXStaticTextController::takeDelegates() {
    auto self = std::static_pointer_cast<SPXStaticTextController>(shared_from_this());
    if (auto c = canvas()) c->setDelegate(std::static_pointer_cast<SPXStickerCanvasDelegate>(self));
    if (auto m = manager()) m->setDelegate(std::static_pointer_cast<SPXStickerManagerDelegate>(self));
}

void SPXStaticTextController::pushSnapshot() {
    auto c = canvas();
    auto m = manager();
    if (c && m) m->pushLayers(c->stickerLayersIncludeBrushDraw());
}

void SPXStaticTextController::checkSaveImageChanged() {
    auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->checkSaveImageChanged();
}

bool SPXStaticTextController::isZoomScaleOfCanvasScrollViewMinimum() const {
    auto context = editContext();
    auto scroll = context ? context->canvasScrollView : nullptr;
    return !scroll || scroll->zoomScale() == 1.0f;
}

// ---- Tool interface ----

void SPXStaticTextController::setupView(const std::shared_ptr<platform::ui::View>& parent) {
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    menu_ = SPXStaticTextMenuView::create(Rect(0, 0, width, 107), editContext());
    menu_->setTextMenuDelegate(std::weak_ptr<SPXStaticTextMenuViewDelegate>(
        std::static_pointer_cast<SPXStaticTextController>(shared_from_this())));
    menu_->setHidden(true);
    if (parent) {
        parent->addSubview(menu_);
        parent->sendSubviewToBack(menu_);
    }
}

void SPXStaticTextController::handleEditMenuChanged() {
    takeDelegates();
    if (auto c = canvas()) c->setIsPinchAndRotateMode(false);
    auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) {
        editor->setEditMode(7);
        editor->handleEditMenuChanged();
    }
    TapsyTracker::didClickWithAreaId_action("cmr_mnu", "textbutton");
    // Trashed layers fly to the Delete button, a little above its centre.
    if (auto c = canvas(); c && menu_) {
        const Rect trash = menu_->trashButton()->frame();
        Point point = c->convertPoint_fromView(
            Point(trash.origin.x + trash.size.width / 2, trash.origin.y + trash.size.height / 2), menu_.get());
        point.y -= 10;
        c->setTrashPoint(point);
    }
    if (auto hub = controlDelegate()) updateUIForNewMark(!hub->isNewMarkHidden(SPXEditMenuSegmentText));
    if (menu_) menu_->updateMenuText();
}

void SPXStaticTextController::handleEditMenuPreprocessing() {
    // The colour panel is not built yet, so there is nothing open to close.
}

void SPXStaticTextController::updateMenuText() {
    if (menu_) menu_->updateMenuText();
}

void SPXStaticTextController::resetController() {
    if (!menu_) return;
    menu_->undoButton()->setEnabled(false);
    menu_->trashButton()->setEnabled(false);
}

void SPXStaticTextController::updateUIForNewMark(bool show) {
    if (menu_) menu_->animateButtonForNewMark(show);
}

// ---- Menu delegate ----

void SPXStaticTextController::handleColorButton(platform::ui::Button*) {
    platform::foundation::log("SPXStaticTextColorMenuView is not available yet");
}

void SPXStaticTextController::handleUndoButton() {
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
}

// ---- Canvas delegate ----

void SPXStaticTextController::stickerCanvas_didDeselectLayer(SPXStickerCanvasContract*, const LayerPtr& layer) {
    auto hub = controlDelegate();
    if (!hub) return;
    hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTrash, false);
    if (layer && A::type(*layer) == A::kTypeText)
        hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTextColorAndFont, false);
}

void SPXStaticTextController::stickerCanvas_didSelectLayer_type(SPXStickerCanvasContract*, const LayerPtr& layer, int) {
    auto hub = controlDelegate();
    if (!hub) return;
    hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTrash, true);
    if (layer && A::type(*layer) == A::kTypeText)
        hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTextColorAndFont, true);
}

void SPXStaticTextController::stickerCanvas_didCreateNewLayer(SPXStickerCanvasContract*, const LayerPtr& layer) {
    auto c = canvas();
    if (!c || !layer) return;
    TapsyTracker::didClickWithAreaId_action("cmr_txt", "pastesticker");
    A::setString(*layer, A::kType, std::string(A::kTypeText));
    c->setCurrentLayerType(SPXStickerLayerKindText);
    c->selectLayer(layer);
    pushSnapshot();
    checkSaveImageChanged();
}

void SPXStaticTextController::stickerCanvas_didBeginHandlingLayer(SPXStickerCanvasContract*, const LayerPtr&) {
    auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) {
        editor->bringCanvasViewToFront();
        editor->showCoverImageView(false);
    }
}

void SPXStaticTextController::stickerCanvas_didMoveHandlingLayer(SPXStickerCanvasContract*, const LayerPtr& layer) {
    auto c = canvas();
    auto context = editContext();
    auto screen = context ? context->viewController() : nullptr;
    if (!c || !layer || !menu_ || !screen) return;
    // A layer dragged down over the menus opens the trash, never while zoomed in.
    const Point at = c->convertPoint_toView(layer->position(), screen->view().get());
    const float height = platform::ui::Screen::mainScreen()->bounds().size.height;
    menu_->setTrashOpen(at.y > height - 62 - 98 && isZoomScaleOfCanvasScrollViewMinimum());
    if (auto editor = context->editViewDelegate()) editor->displayCommonIcon(false);
}

void SPXStaticTextController::stickerCanvas_didEndHandlingLayer_stickerChanged(SPXStickerCanvasContract*,
                                                                               const LayerPtr& layer, bool changed) {
    if (menu_) menu_->setEnabled(true);
    auto c = canvas();
    auto context = editContext();
    if (c && menu_ && menu_->isTrashOpen()) {
        TapsyTracker::didClickWithAreaId_action("cmr_txt", "movetrash");
        c->trashLayerWithNextSelection(false);
    } else if (c) {
        if (changed) c->resetLayerName();
        if (auto editor = context ? context->editViewDelegate() : nullptr) {
            editor->bringEditMenuViewToFront();
            editor->showCoverImageView(false);
            if (isZoomScaleOfCanvasScrollViewMinimum()) editor->showCoverImageView(true);
        }
        if (auto scroll = context ? context->canvasScrollView : nullptr) scroll->setClipsToBounds(true);
        if (layer) {
            pushSnapshot();
            checkSaveImageChanged();
        }
    }
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->displayCommonIcon(true);
}

void SPXStaticTextController::stickerCanvasDidTrashLayer(SPXStickerCanvasContract*) {
    auto c = canvas();
    if (auto hub = controlDelegate()) hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTrash, c && c->selectingLayer());
    pushSnapshot();
    checkSaveImageChanged();
}

void SPXStaticTextController::stickerCanvasDidTrashAllLayers(SPXStickerCanvasContract*) {
    if (auto hub = controlDelegate()) hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTrash, false);
    pushSnapshot();
    checkSaveImageChanged();
}

std::optional<bool> SPXStaticTextController::stickerCanvas_shouldReceiveTouch(SPXStickerCanvasContract*,
                                                                              platform::ui::Touch& touch) {
    auto c = canvas();
    if (c && c->isTouching()) return true;
    auto context = editContext();
    if (auto owner = context ? context->viewController() : nullptr) {
        // The bottom 160 points hold the menus.
        const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
        const Point at = touch.locationInView(owner->view().get());
        if (Rect(0, screen.size.height - 62 - 98, screen.size.width, 160).contains(at)) return false;
    }
    if (std::dynamic_pointer_cast<platform::ui::Button>(touch.view())) return false;
    return true;
}

void SPXStaticTextController::stickerManager_layerHistoryDidChangeWithCount(SPXStickerManager*, std::uint32_t count) {
    if (auto hub = controlDelegate()) hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeUndo, count >= 2);
}

// ---- Fonts ----

void SPXStaticTextController::checkNewMark() {
    if (!isFirstLaunch_) return;
    isFirstLaunch_ = false;
    std::weak_ptr<SPXStaticTextController> weak = std::static_pointer_cast<SPXStaticTextController>(shared_from_this());
    platform::dispatch::DispatchQueue::global()->async([weak] {
        auto cached = SPXPostDecoList::loadFontListCache();
        if (!cached) return;
        removeExpiredFontsFromHistory(*cached);
        if (auto tool = weak.lock()) tool->checkNewMark(cached);
    });
    SPXClient::sharedClient()->getCameraFontListWithDelegate(weak);
}

void SPXStaticTextController::client_didGetCameraFontList_error(SPXClient&, const std::shared_ptr<SPXCamFontList>& list,
                                                                const std::optional<platform::foundation::Error>& error) {
    if (error || !list) return;
    std::weak_ptr<SPXStaticTextController> weak = std::static_pointer_cast<SPXStaticTextController>(shared_from_this());
    platform::dispatch::DispatchQueue::global()->async([weak, list] {
        if (auto tool = weak.lock()) tool->checkNewMark(list);
    });
}

void SPXStaticTextController::checkNewMark(const std::shared_ptr<SPXCamFontList>& list) {
    if (!list) return;
    auto states = SPXFontStateManager::sharedObject();
    for (const auto& font : list->list) {
        if (!font) continue;
        auto state = states->fontState(font->fontId);
        if (state->isDownloaded()) continue;
        if (!states->checkNewMarkStatus_lastCheckedNewMarkDate(font->newmarkDate, state->lastCheckedNewMarkDate()))
            continue;
        std::weak_ptr<SPXStaticCommonControlDelegate> hub = controlDelegate();
        platform::dispatch::DispatchQueue::main()->async([hub] {
            if (auto alive = hub.lock()) alive->setNewMark_isShow(SPXEditMenuSegmentText, true);
        });
        return;
    }
}

void SPXStaticTextController::removeExpiredFontsFromHistory(const SPXCamFontList& list) {
    auto states = SPXFontStateManager::sharedObject();
    auto history = SPXPostTextHistory::sharedHistory();
    const Date now = Date::now();
    for (const auto& font : list.list) {
        if (!font) continue;
        auto state = states->fontState(font->fontId);
        if (!state->isDownloaded() || !(state->useValidDate() < now)) continue;
        const std::string name = SPXFontManager::getFontPostscriptNameFromFontState(font);
        history->removeFontWithEnglishName(name);
        history->removeFontStamp(name);
    }
}
