#include "collage/SPXCollageController.h"

#include <algorithm>

#include "collage/SPXCollageImagePickerController.h"
#include "collage/SPXCollageLayoutDetailController.h"
#include "collage/SPXSkinManager+Collage.h"
#include "collage/SPXUtility+Collage.h"
#include "collage/canvas/SPXCollageFreeImageLayer.h"
#include "collage/model/SPXCollageGridFactory.h"
#include "collage/model/SPXCollageImageModel.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "editkit/SPXImageEditChangeManager.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "filters/SPXFilterEditTableViewController.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIImageSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "gallery/SPXGalleryHelper.h"
#include "gallery/SPXGalleryMediaInfo.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StringFormat.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/AnimationGroup.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/Transition.h"
#include "platform/ui/ViewController.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCommonTooltip.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXHorizontalTableView.h"

namespace {

using platform::graphics::Color;
using platform::graphics::Rect;

constexpr float kLibraryPhotoLength = 640;

}  // namespace

SPXCollageController::SPXCollageController(const std::shared_ptr<SPXImageEditContext>& context,
                                           const std::shared_ptr<SPXStaticCommonControlDelegate>& controlDelegate)
    : SPXStaticControllerProtocol(context, controlDelegate) {
    gridFactory_ = std::make_shared<SPXCollageGridFactory>();
    propertyManager_ = std::make_shared<SPXCollagePropertyManager>();
    propertyManager_->setGridFactory(gridFactory_);
    canvasController_ = std::make_shared<SPXCollageCanvasController>(context);
    canvasController_->setPropertyManager(propertyManager_);
    originalManager_ = std::make_shared<SPXCollagePropertyManager>();
    imagePickerController_ =
        std::make_shared<SPXCollageImagePickerController>(context ? context->viewController() : nullptr);
    // Saved background photos from an earlier collage: offered again, numbered after them.
    if (auto grid = SPXUtility::getCollageBackgroundImageForFreeType(false)) {
        propertyManager_->setGridBorderImage(grid);
        photoGridBGIndex_ = 10001;
    }
    if (auto free = SPXUtility::getCollageBackgroundImageForFreeType(true)) {
        propertyManager_->setFreeBackgroundImage(free);
        photoFreeBGIndex_ = 10001;
    }
}

std::shared_ptr<SPXCollageController> SPXCollageController::selfPtr() {
    return std::static_pointer_cast<SPXCollageController>(shared_from_this());
}

std::shared_ptr<platform::ui::View> SPXCollageController::rootView() const {
    const auto context = editContext();
    const auto screen = context ? context->viewController() : nullptr;
    return screen ? screen->view() : nullptr;
}

std::shared_ptr<SPXCollageFreeCanvas> SPXCollageController::freeCanvas() const {
    const auto context = editContext();
    return context ? std::dynamic_pointer_cast<SPXCollageFreeCanvas>(context->stickerCanvas) : nullptr;
}

std::shared_ptr<SPXCollageGridCanvas> SPXCollageController::gridCanvas() const {
    const auto context = editContext();
    return context ? std::dynamic_pointer_cast<SPXCollageGridCanvas>(context->collageGridCanvas) : nullptr;
}

void SPXCollageController::checkSaveImageChanged() {
    const auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->checkSaveImageChanged();
}

// ---- Set-up ----

void SPXCollageController::setupView(const std::shared_ptr<platform::ui::View>& parent) {
    const auto root = rootView();
    // The customise menu lives in the hub's container (the layout list is not part of this build).
    collageLayoutDetailController_ = std::make_shared<SPXCollageLayoutDetailController>(
        editContext(), controlDelegate(), std::static_pointer_cast<SPXCollageCommonControlDelegate>(selfPtr()));
    collageLayoutDetailController_->setupView(parent, std::static_pointer_cast<SPXCollageGridDetailMenuViewDelegate>(selfPtr()),
                                              std::static_pointer_cast<SPXCollageFreeDetailMenuViewDelegate>(selfPtr()));
    collageLayoutController_ = std::make_shared<SPXCollageLayoutController>(
        editContext(), controlDelegate(), std::static_pointer_cast<SPXCollageCommonControlDelegate>(selfPtr()));
    collageLayoutController_->setupView(parent);
    collageLayoutController_->setPropertyManager(propertyManager_);
    collageLayoutController_->setThumbnailTableViewDelegate(
        std::static_pointer_cast<SPXCollageLayoutThumbnailTableViewDelegate>(selfPtr()));
    const auto screen = platform::ui::Screen::mainScreen()->bounds().size;
    std::weak_ptr<SPXCollageController> weak = selfPtr();

    plusButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    plusButton_->setTag(kPlusButtonTag);
    plusButton_->addTarget_action_forControlEvents(
        shared_from_this(), "handlePlusButton",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->handlePlusButton();
        },
        platform::ui::kControlEventTouchUpInside);
    SPXSkinManager::setCollageButtonPlus(plusButton_);
    if (root) root->addSubview(plusButton_);

    ratioButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    ratioButton_->setFrame(Rect{screen.width - 39, screen.height - 199, 32, 32});
    ratioButton_->setTag(kRatioButtonTag);
    ratioButton_->addTarget_action_forControlEvents(
        shared_from_this(), "handleRatioButton",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->handleRatioButton();
        },
        platform::ui::kControlEventTouchUpInside);
    SPXSkinManager::setCollageButtonRatio34(ratioButton_);
    if (root) root->addSubview(ratioButton_);

    gridModifyButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    gridModifyButton_->setFrame(Rect{screen.width - 78, screen.height - 199, 32, 32});
    gridModifyButton_->setTag(kGridModifyButtonTag);
    gridModifyButton_->addTarget_action_forControlEvents(
        shared_from_this(), "handleGridModifyButton",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->handleGridModifyButton();
        },
        platform::ui::kControlEventTouchUpInside);
    SPXSkinManager::setCollageButtonGridModify(gridModifyButton_);
    if (root) root->addSubview(gridModifyButton_);

    gridModifyResetButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    gridModifyResetButton_->setTag(kGridModifyResetButtonTag);
    gridModifyResetButton_->setHidden(true);
    gridModifyResetButton_->addTarget_action_forControlEvents(
        shared_from_this(), "handleGridModifyResetButton",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->handleGridModifyResetButton();
        },
        platform::ui::kControlEventTouchUpInside);
    SPXSkinManager::setCollageButtonGridModifyReset(gridModifyResetButton_);
    updateGridModifyResetButtonText();
    if (root) root->addSubview(gridModifyResetButton_);

    // Drags that start on the stage buttons reach the free canvas.
    if (const auto context = editContext(); context && context->stickerCanvas)
        for (const auto& button : {plusButton_, ratioButton_, gridModifyButton_})
            context->stickerCanvas->addLongPressAndPanGestureToButton(button);
    canvasController_->setupLayerZPositionButton();
    subMenuContainer_ = parent;
    setupTrashView();
    resetButtonPosition(false);
    setupPlusPopupMenu();
}

void SPXCollageController::setupPlusPopupMenu() {
    const auto root = rootView();
    if (!root) return;
    plusPopupMenu_ = SPXCollagePopupMenu::initWithType(SPXCollagePopupMenuTypePlus);
    plusPopupMenu_->setDelegate(std::static_pointer_cast<SPXCollagePopupMenuDelegate>(selfPtr()));
    root->addSubview(plusPopupMenu_);
}

void SPXCollageController::setupCollageController() {
    const auto context = editContext();
    canvasController_->setDelegate(std::static_pointer_cast<SPXCollageCanvasControllerDelegate>(selfPtr()));
    canvasController_->setControlDelegate(controlDelegate());
    if (context && context->stagePhotoView) {
        context->stagePhotoView->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
        context->stagePhotoView->setClipsToBounds(true);
    }
    if (auto grid = gridCanvas()) {
        grid->setEditContext(context);
        grid->setPropertyManager(propertyManager_);
        grid->setDelegate(std::static_pointer_cast<SPXCollageGridCanvasDelegate>(selfPtr()));
        grid->registerGesturesToView(rootView());
        grid->initPopupMenu();
    }
    if (auto free = freeCanvas()) {
        free->setEditContext(context);
        free->setPropertyManager(propertyManager_);
        free->setCollageDelegate(std::static_pointer_cast<SPXCollageFreeCanvasDelegate>(selfPtr()));
        free->setDelegate(std::static_pointer_cast<SPXStickerCanvasDelegate>(canvasController_));
        free->createExistImagePopupMenu();
        free->createEmptyAreaPopupMenu();
    }
    resetCollageControllerProperty();
}

void SPXCollageController::resetCollageControllerProperty() {
    propertyManager_->setFreeBackgroundColor(Color::white(1));
    propertyManager_->setFreeBackgroundColorIndex(2);
    propertyManager_->setFreeBorderColor(Color::white(1));
    propertyManager_->setFreeBorderColorIndex(2);
    propertyManager_->setFreeRoundness(0);
    propertyManager_->setFreeBorderWidth(4.0f);
    propertyManager_->setFreeShadowRadius(3.0f);
    propertyManager_->setFreeShadowColor(UIColorSPXAdditions::colorWithRGB_WithAlpha(0, 0.5f));
    propertyManager_->setFreeShadowOpacity(1.0f);
    propertyManager_->setFreeShadowOffset({1.0f, 1.0f});
    if (auto free = freeCanvas()) free->applyFreeStyle();
    lastIndexPath_ = IndexPath{1, 0};
    changeGridLayoutPreDefineSetAtIndex(lastIndexPath_);
    propertyManager_->setGridBorderColor(Color::white(1));
    propertyManager_->setGridBorderColorIndex(2);
    propertyManager_->setGridImageBorderColor(std::nullopt);
    propertyManager_->setGridImageBorderColorIndex(0);
    propertyManager_->setGridImageBorderWidth(12.0f);
    if (collageLayoutDetailController_ && collageLayoutDetailController_->gridDetailMenuView()) {
        collageLayoutDetailController_->gridDetailMenuView()->resetSliders();
        collageLayoutDetailController_->gridDetailMenuView()->resetBorderColorViewImage();
    }
    applyGridBackground();
    if (auto grid = gridCanvas()) grid->adjustAreaCountSize();
    updateGridModifyButton();
    changeRatio(1);
}

void SPXCollageController::applyGridBackground() {
    const auto context = editContext();
    if (!context || !context->stagePhotoView) return;
    // A photo background (index 10000 and above) is re-applied from its stored photo.
    if (isFreeMode()) {
        if (propertyManager_->freeBackgroundColorIndex() >= 10000) {
            changeFreeBackgroundImage_withIndex(nullptr, propertyManager_->freeBackgroundColorIndex());
            return;
        }
        changeFreeBackgroundColor_withIndex(propertyManager_->freeBackgroundColor(),
                                            propertyManager_->freeBackgroundColorIndex());
        return;
    }
    if (propertyManager_->gridBorderColorIndex() >= 10000) {
        changeGridBorderImage_withIndex(nullptr, propertyManager_->gridBorderColorIndex());
        return;
    }
    changeGridBorderColor_withIndex(propertyManager_->gridBorderColor(), propertyManager_->gridBorderColorIndex());
}

// ---- Tool interface ----

void SPXCollageController::handleEditMenuPreprocessing_nextSegment(std::int32_t segment, std::int32_t nextSegment) {
    showCollageButton(false);
    // Another tool takes the stage: a selected card lets go, so the tool starts on a clear canvas.
    if (static_cast<std::uint32_t>(nextSegment) > 1)
        if (auto free = freeCanvas(); free && free->selectingLayer() && SPXCollageFreeCanvas::isCollageLayer(*free->selectingLayer()))
            free->deselectImage();
    if (segment == 0 && collageLayoutController_) collageLayoutController_->handleEditMenuPreprocessing();
    if (segment == 1 && collageLayoutDetailController_) collageLayoutDetailController_->handleEditMenuPreprocessing();
}

std::shared_ptr<platform::ui::View> SPXCollageController::layoutMenuView() const {
    return collageLayoutController_ ? collageLayoutController_->layoutMenuView() : nullptr;
}

void SPXCollageController::layoutThumbnailTableView_didSelectRowAt(platform::ui::TableView& tableView,
                                                                  const platform::ui::IndexPath& indexPath) {
    (void)tableView;
    if (auto free = freeCanvas()) free->deselectImage();
    // The layout being left keeps its placements; the current one chosen again starts afresh.
    if (indexPath == lastIndexPath_)
        canvasController_->removeCollageImageMetaData(indexPath);
    else
        canvasController_->updateCollageImageMetaData_withIndex(imageEditMode_, lastIndexPath_);
    if (indexPath.section() == 0) {
        if (!isFreeMode()) changeToFreeMode();
        // The free layout becomes the property manager's current layout like any other.
        changeGridLayoutPreDefineSetAtIndex(indexPath);
        resetButtonPosition(true);
        if (collageLayoutController_) collageLayoutController_->scrollToCurrentDefineSet_isScroll(indexPath, false);
        updateGridModifyButton();
        lastIndexPath_ = indexPath;
        applyGridBackground();
        checkSaveImageChanged();
        return;
    }
    if (auto grid = gridCanvas()) grid->setIsLayoutMoved(false);
    if (imageEditMode_ == SPXCollageEditModeGridModify) {
        const auto context = editContext();
        if (auto editor = context ? context->editViewDelegate() : nullptr) editor->setEditMode(SPXCollageEditModeGrid);
    }
    if (isFreeMode())
        changeToGridMode(indexPath);
    else
        changeGridLayoutPreDefineSetAtIndex(indexPath);
    resetButtonPosition(true);
    if (collageLayoutController_) collageLayoutController_->scrollToCurrentDefineSet_isScroll(indexPath, false);
    updateGridModifyButton();
    lastIndexPath_ = indexPath;
    applyGridBackground();
    checkSaveImageChanged();
}

std::shared_ptr<platform::ui::View> SPXCollageController::layoutDetailMenuView() const {
    return collageLayoutDetailController_ ? collageLayoutDetailController_->currentMenuView() : nullptr;
}

platform::ui::IndexPath SPXCollageController::currLayoutIndex() { return propertyManager_->currLayoutIndex(); }

void SPXCollageController::gridDetailMenuView_didChangedGridBorderWidth(SPXCollageGridDetailMenuView& menu, float width) {
    (void)menu;
    changeGridBorderWidth(width);
    if (collageLayoutDetailController_) collageLayoutDetailController_->checkResetButtonShow();
}

void SPXCollageController::gridDetailMenuView_didChangedGridOutsideBorderWidth(SPXCollageGridDetailMenuView& menu,
                                                                              float width) {
    (void)menu;
    changeGridOutsideBorderWidth(width);
    if (collageLayoutDetailController_) collageLayoutDetailController_->checkResetButtonShow();
}

void SPXCollageController::gridDetailMenuView_didChangedGridRoundnessWidth(SPXCollageGridDetailMenuView& menu,
                                                                          float roundness) {
    (void)menu;
    changeGridBorderRoundness(roundness);
    if (collageLayoutDetailController_) collageLayoutDetailController_->checkResetButtonShow();
}

void SPXCollageController::changeGridBorderWidth(float width) { canvasController_->changeGridBorderWidth(width); }

void SPXCollageController::changeGridOutsideBorderWidth(float width) { canvasController_->changeGridOutsideBorderWidth(width); }

void SPXCollageController::changeGridBorderRoundness(float roundness) {
    canvasController_->changeGridBorderRoundness(roundness);
}

void SPXCollageController::handleEditMenuChanged(std::int32_t segment) {
    if (segment == 0) {
        TapsyTracker::didClickWithAreaId_action("clg_mnu", "layoutbutton");
        if (collageLayoutController_) collageLayoutController_->handleEditMenuChanged();
        moveGridModifyButton_animated(false, false);
    }
    if (segment == 1) {
        TapsyTracker::didClickWithAreaId_action("clg_mnu", "collagecustomizebutton");
        if (collageLayoutDetailController_) collageLayoutDetailController_->handleEditMenuChanged();
        updateBorderShadowButtonStatus();
    }
    showCollageButton(true);
    const auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->handleEditMenuChanged();
}

void SPXCollageController::saveChangeManagerStatus(SPXImageEditChangeManager& changeManager) {
    changeManager.collageLayoutIndexPath = lastIndexPath_;
    changeManager.collageImageModelList.clear();
    if (imageEditMode_ == SPXCollageEditModeGrid) {
        if (auto grid = gridCanvas())
            for (std::size_t i = 0; i < grid->numberOfSlots(); ++i) {
                const auto slot = grid->imageLayerAtIndex(i);
                changeManager.collageImageModelList[slot->frameId()] = slot->metaData();
            }
    }
    savedFreeCards_ = freeCardStates();
    originalManager_ = propertyManager_->copyCommonProperty();
    changeManager.collageLayoutRatio = propertyManager_->layoutRatio();
}

std::vector<SPXCollageController::FreeCardState> SPXCollageController::freeCardStates() const {
    std::vector<FreeCardState> states;
    if (!isFreeMode()) return states;
    if (const auto free = freeCanvas())
        for (const auto& card : free->collageLayers())
            states.push_back({card->imageModel() ? card->imageModel()->modelId() : std::string(), card->position(),
                              card->transform(), card->isInnerImageFliped(), card->innerImage().get()});
    return states;
}

bool SPXCollageController::isImageChanged(const SPXImageEditChangeManager& changeManager) {
    if (changeManager.collageLayoutIndexPath != std::optional<IndexPath>(lastIndexPath_)) return true;
    if (imageEditMode_ == SPXCollageEditModeGrid) {
        if (originalManager_->isGridModified()) return true;
        if (auto grid = gridCanvas(); grid && grid->isImageChanged(changeManager)) return true;
    }
    if (isFreeMode() && freeCardStates() != savedFreeCards_) return true;
    if (!originalManager_->isEqualCommonProperty(*propertyManager_)) return true;
    return changeManager.collageLayoutRatio != propertyManager_->layoutRatio();
}

// ---- Buttons ----

void SPXCollageController::resetButtonPosition(bool animated) {
    if (!plusButton_) return;
    const float width = platform::ui::Screen::mainScreen()->bounds().size.width;
    const Rect frame{width - 42, 7, 37, 36};
    if (!animated) {
        plusButton_->setFrame(frame);
        return;
    }
    std::weak_ptr<platform::ui::Button> weak = plusButton_;
    platform::ui::View::animateWithDuration_animations(0.3, [weak, frame] {
        if (auto button = weak.lock()) button->setFrame(frame);
    });
}

void SPXCollageController::showCollageButton(bool show) {
    if (!plusButton_) return;
    plusButton_->setHidden(!show);
    if (show)
        if (auto parent = plusButton_->superview()) parent->bringSubviewToFront(plusButton_);
}

void SPXCollageController::showRatioButton(bool show) {
    if (!ratioButton_) return;
    ratioButton_->setHidden(!show);
    if (show)
        if (auto parent = ratioButton_->superview()) parent->bringSubviewToFront(ratioButton_);
}

void SPXCollageController::showGridModifyButton(bool show) {
    if (!gridModifyButton_) return;
    gridModifyButton_->setHidden(!show);
    if (show)
        if (auto parent = gridModifyButton_->superview()) parent->bringSubviewToFront(gridModifyButton_);
}

void SPXCollageController::handleGridModifyButton() {
    TapsyTracker::didClickWithAreaId_action("clg_cmn", "customlayouteditbutton");
    const auto context = editContext();
    const auto editor = context ? context->editViewDelegate() : nullptr;
    if (!editor) return;
    if (imageEditMode_ != SPXCollageEditModeGridModify) {
        moveGridModifyButton_animated(true, true);
        resetButtonPosition(true);
        // The screen zooms the stage out and puts the layout editor over the grid.
        editor->setEditMode(SPXCollageEditModeGridModify);
        const auto portrait = SPXUtility::screenBoundsFixedToPortraitOrientation().size;
        const float buttonHeight = gridModifyButton_ ? gridModifyButton_->frame().size.height : 32;
        SPXCommonTooltip::sharedObject()->presentModeType_sender_positionFromSender(
            7, rootView(), {portrait.width * 0.5f, (portrait.height - 160 - buttonHeight - 7) * 0.5f});
        return;
    }
    moveGridModifyButton_animated(false, true);
    // The screen zooms back in and ends modify mode first.
    editor->setEditMode(SPXCollageEditModeGrid);
    updateGridModifyButton();
    // Leaving by this button counts as a change, whether a point moved or not.
    originalManager_->setIsGridModified(true);
    checkSaveImageChanged();
    changeGridModifyMode_isScroll(false, true);
}

void SPXCollageController::changeGridModifyMode_isScroll(bool on, bool isScroll) {
    const auto grid = gridCanvas();
    if (gridModifyButton_) gridModifyButton_->setSelected(on);
    if (!on) {
        if (gridModifyView_) gridModifyView_->unregisterGesturesFromView(rootView());
        if (grid) grid->enableGestureRecognizer(true);
        if (gridModifyResetButton_) gridModifyResetButton_->setHidden(true);
        // The list's thumbnail of this layout shows its edited form.
        if (collageLayoutController_) {
            collageLayoutController_->reloadRowAtIndex(propertyManager_->currLayoutIndex());
            if (isScroll) collageLayoutController_->scrollToCurrentDefineSet_isScroll(propertyManager_->currLayoutIndex(), false);
        }
        if (gridModifyView_) gridModifyView_->removeFromSuperview();
        gridModifyView_ = nullptr;
        return;
    }
    if (!gridModifyView_ && grid) {
        gridModifyView_ = SPXCollageGridModifyView::initWithFrame(grid->bounds());
        gridModifyView_->setPropertyManager(propertyManager_);
        gridModifyView_->setDelegate(std::static_pointer_cast<SPXCollageGridModifyViewDelegate>(selfPtr()));
        gridModifyView_->registerGesturesToView(rootView());
        grid->addSubview(gridModifyView_);
    }
    if (gridModifyView_) gridModifyView_->showDot();
    if (grid) grid->enableGestureRecognizer(false);
    // The reset button shows only for a layout that already differs from its loaded form.
    if (gridModifyResetButton_) {
        gridModifyResetButton_->setHidden(gridFactory_->isEqualToOriginal(propertyManager_->currLayoutIndex()));
        if (auto parent = gridModifyResetButton_->superview()) parent->bringSubviewToFront(gridModifyResetButton_);
    }
}

void SPXCollageController::handleGridModifyResetButton() {
    if (gridModifyResetButton_) gridModifyResetButton_->setHidden(true);
    const IndexPath current = propertyManager_->currLayoutIndex();
    gridFactory_->reloadGridPreDefineSet(current);
    propertyManager_->setLayoutPreDefineSetAtIndex(current);
    if (auto grid = gridCanvas())
        grid->redrawAllArea_adjustFrame_resetImagePosition_resetImageRotate_completion(false, false, true, true, nullptr);
    if (gridModifyView_) gridModifyView_->showDot();
    checkSaveImageChanged();
}

void SPXCollageController::updateGridModifyResetButtonText() {
    if (!gridModifyResetButton_) return;
    const std::string title = SPXLocalizedString("Reset");
    gridModifyResetButton_->setTitle_forState(title, platform::ui::kControlStateNormal);
    const float width = NSStringSPXAdditions::compatibleSizeWithFont(title, SPXSkinManager::fontFromFontKey(11)).width + 16;
    const auto screen = platform::ui::Screen::mainScreen()->bounds().size;
    gridModifyResetButton_->setFrame(Rect{screen.width - 43 - width, screen.height - 199, width, 32});
}

void SPXCollageController::moveGridModifyButton_animated(bool modify, bool animated) {
    if (!gridModifyButton_) return;
    const auto screen = platform::ui::Screen::mainScreen()->bounds().size;
    const Rect frame{screen.width - (modify ? 39 : 78), screen.height - 199, 32, 32};
    if (!animated) {
        gridModifyButton_->setFrame(frame);
        return;
    }
    std::weak_ptr<platform::ui::Button> weak = gridModifyButton_;
    platform::ui::View::animateWithDuration_animations(0.3, [weak, frame] {
        if (auto button = weak.lock()) button->setFrame(frame);
    });
}

void SPXCollageController::updateGridModifyButton() {
    moveGridModifyButton_animated(false, true);
    if (!gridModifyButton_) return;
    if (gridFactory_->isEqualToOriginal(propertyManager_->currLayoutIndex()))
        SPXSkinManager::setCollageButtonGridModify(gridModifyButton_);
    else
        SPXSkinManager::setCollageButtonGridModifyOn(gridModifyButton_);
}

void SPXCollageController::collageGridModifyView_didChangeControlPoint(SPXCollageGridModifyView& view,
                                                                      const std::string& pointId) {
    (void)view, (void)pointId;
    if (auto grid = gridCanvas())
        grid->redrawAllArea_adjustFrame_resetImagePosition_resetImageRotate_completion(false, true, false, true, nullptr);
}

void SPXCollageController::collageGridModifyViewDidFinishControlPointChange(SPXCollageGridModifyView& view) {
    (void)view;
    if (gridModifyResetButton_ && gridModifyResetButton_->isHidden()) {
        gridModifyResetButton_->setHidden(false);
        if (auto parent = gridModifyResetButton_->superview()) parent->bringSubviewToFront(gridModifyResetButton_);
    }
    checkSaveImageChanged();
}

void SPXCollageController::handlePlusButton() {
    TapsyTracker::didClickWithAreaId_action("clg_cmn", "plusbutton");
    if (!plusPopupMenu_ || !plusButton_) return;
    const Rect frame = plusButton_->frame();
    plusPopupMenu_->show_parent_animated({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height},
                                         rootView(), true);
}

void SPXCollageController::handleRatioButton() {
    const std::int32_t current = propertyManager_->layoutRatio();
    changeRatio(current == 0 ? 1 : current == 1 ? 2 : 0);
}

void SPXCollageController::changeRatio(std::int32_t ratio) {
    struct ReloadList {
        std::shared_ptr<SPXCollageLayoutController> list;
        ~ReloadList() {
            if (!list) return;
            list->reloadAllRowsWithNoScroll();  // the thumbnails follow the new ratio
            list->startFreeAnimation();
        }
    } reload{collageLayoutController_};
    if (ratio == 1) {
        TapsyTracker::didClickWithAreaId_action("clg_cmn", "ratio34button");
        SPXSkinManager::setCollageButtonRatio34(ratioButton_);
    } else if (ratio == 2) {
        TapsyTracker::didClickWithAreaId_action("clg_cmn", "ratio43button");
        SPXSkinManager::setCollageButtonRatio43(ratioButton_);
    } else if (ratio == 0 || ratio == 3) {
        TapsyTracker::didClickWithAreaId_action("clg_cmn", "ratio11button");
        SPXSkinManager::setCollageButtonRatio11(ratioButton_);
        ratio = 0;
    }
    propertyManager_->setLayoutRatio(ratio);
    if (auto delegate = ratioDelegate_.lock())
        delegate->collageController_didChangedRatio(*this, propertyManager_->heightOfLayoutFromWidth(1.0f));
}

void SPXCollageController::redrawCanvas(std::function<void()> completion) {
    canvasController_->redrawFreeCanvas();
    canvasController_->redrawGridCanvas(std::move(completion));
}

// ---- Photos ----

void SPXCollageController::collagePopupMenuDidTapCamera(SPXCollagePopupMenu& menu) {
    (void)menu;
    TapsyTracker::didClickWithAreaId_action("clg_pmu", "camera");
    if (canvasController_->allImageModelArray().size() >= kPhotoLimit) {
        SPXCustomAlertView::init()->showMessage_withButtonText_action_animated(
            platform::foundation::stringWithFormat(SPXLocalizedString("gallery_max_attach_guide"),
                                                   static_cast<int>(kPhotoLimit)),
            SPXLocalizedString("OK"), nullptr, true);
        return;
    }
    selectedLayerIndex_ = -1;
    takeNewPicture();
}

void SPXCollageController::collageGridCanvas_shouldTakeNewPictureAtLayerIndex(SPXCollageGridCanvas& canvas,
                                                                             std::int64_t index) {
    (void)canvas;
    selectedLayerIndex_ = index;
    takeNewPicture();
}

namespace {

// The camera comes and goes over the collage by a 0.3 s fade of the navigation stack.
void fadeNavigation(const std::shared_ptr<platform::ui::NavigationController>& navigation, const char* subtype) {
    if (!navigation || !navigation->view()) return;
    auto fade = platform::ui::Transition::animation();
    fade->setType(platform::ui::kTransitionFade);
    fade->setSubtype(subtype);
    fade->setDuration(0.3);
    navigation->view()->layer()->addAnimation_forKey(fade, "transition");
}

// Back from the camera: the collage flow again, the status bar shown, the camera faded away.
void leaveCamera(SPXCameraViewController* camera, const char* subtype) {
    SPXSettings::setCameraStartType_isSync(8, true);
    UIApplicationSPXAdditions::setStatusBarHidden(false);
    const auto navigation = camera ? camera->navigationController() : nullptr;
    if (!navigation) return;
    fadeNavigation(navigation, subtype);
    navigation->popViewControllerAnimated(false);
}

}  // namespace

void SPXCollageController::takeNewPicture() {
    const auto context = editContext();
    const auto screen = context ? context->viewController() : nullptr;
    const auto navigation = screen ? screen->navigationController() : nullptr;
    SPXSettings::setCameraStartType_isSync(8, true);
    UIApplicationSPXAdditions::setStatusBarHidden(true);
    if (!navigation) return;
    navigation->setNavigationBarHidden_animated(true, false);
    auto camera = SPXCameraViewController::make();
    camera->setDelegate(std::static_pointer_cast<SPXCameraViewControllerDelegate>(selfPtr()));
    fadeNavigation(navigation, platform::ui::kTransitionFromRight);
    navigation->pushViewController_animated(camera, false);
}

void SPXCollageController::cameraViewController_didFinishResolutionCapturedImage(Camera* camera, const ImagePtr& image) {
    if (!image) return;
    const auto upright = UIImageSPXAdditions::fixOrientation(image);
    auto model = std::make_shared<SPXCollageImageModel>();
    model->setImageForSave(upright);
    auto info = SPXGalleryMediaInfo::initWithEmptyAsset();
    info->setFullScreenImage(upright);
    const long side = static_cast<long>(156 / (upright->scale() > 0 ? upright->scale() : 1));
    info->setThumbnail(UIImageSPXAdditions::thumbnailImage_transparentBorder_cornerRadius_interpolationQuality(
        upright, side, 0, 0, platform::graphics::InterpolationQuality::Default));
    model->setGalleryMediaInfo(info);
    addImageModels_atLayerIndex({model}, selectedLayerIndex_);
    checkSaveImageChanged();
    leaveCamera(camera, platform::ui::kTransitionFromRight);
}

bool SPXCollageController::cameraViewController_shouldCountinueAfterCapture(Camera* camera, const ImagePtr& image) {
    (void)camera, (void)image;
    return true;
}

void SPXCollageController::cameraViewControllerDidTapCameraClose(Camera* camera) {
    leaveCamera(camera, platform::ui::kTransitionFromLeft);
}

void SPXCollageController::cameraViewControllerDidPopView(Camera* camera) {
    if (camera)
        if (auto navigation = camera->navigationController()) navigation->popViewControllerAnimated(true);
}

void SPXCollageController::cameraViewControllerDidTapFilterSettingButton_filterManager_filterMenuView(
    Camera* camera, const std::shared_ptr<SPXFilterManager>& filterManager,
    const std::shared_ptr<SPXFilterEditTableViewControllerDelegate>& filterMenuView) {
    auto navigation = camera ? camera->navigationController() : nullptr;
    if (!navigation) return;
    auto list = SPXFilterEditTableViewController::create();
    list->setDelegate(filterMenuView);
    list->setFilterManager(filterManager);
    list->setIsLiveFilterMode(true);
    navigation->pushViewController_animated(list, true);
}

void SPXCollageController::collagePopupMenuDidTapReset(SPXCollagePopupMenu& menu) {
    (void)menu;
    TapsyTracker::didClickWithAreaId_action("clg_pmu", "new");
    std::weak_ptr<SPXCollageController> weak = selfPtr();
    SPXCustomAlertView::initWithStyle(2)->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("collage_image_reset"), SPXLocalizedString("alert_cancel"), nullptr,
        SPXLocalizedString("collage_popup_reset"),
        [weak] {
            if (auto self = weak.lock()) self->startOver();
        },
        true);
}

void SPXCollageController::startOver() {
    const auto context = editContext();
    const auto editor = context ? context->editViewDelegate() : nullptr;
    if (auto free = freeCanvas()) free->deselectImage();
    if (editor) editor->resetZoomScale_animated(true, true);
    canvasController_->removeAllImages();
    resetCollageControllerProperty();
    if (collageLayoutDetailController_ && collageLayoutDetailController_->gridDetailMenuView())
        collageLayoutDetailController_->gridDetailMenuView()->resetBorderColorViewImage();
    // Every edited layout goes back to its form as loaded.
    gridFactory_->resetGridFactory();
    if (auto hub = controlDelegate()) {
        hub->resetStaticController();
        hub->updateSelectedMainMenuIndexWithIndex(0);
    }
    if (collageLayoutController_) {
        collageLayoutController_->resetTable();
        if (const auto& table = collageLayoutController_->tableView())
            layoutThumbnailTableView_didSelectRowAt(*table, lastIndexPath_);
    }
    checkSaveImageChanged();
}

void SPXCollageController::collagePopupMenuDidTapAlbum(SPXCollagePopupMenu& menu) {
    (void)menu;
    TapsyTracker::didClickWithAreaId_action("clg_pmu", "album");
    selectedLayerIndex_ = -1;
    openGallery();
}

void SPXCollageController::collageGridCanvas_shouldAddImagesFromGalleryAtLayerIndex(SPXCollageGridCanvas& canvas,
                                                                                    std::int64_t index) {
    (void)canvas;
    selectedLayerIndex_ = index;
    openGallery();
}

void SPXCollageController::collageGridCanvas_shouldUpdateImageFromGalleryAtLayerIndex(SPXCollageGridCanvas& canvas,
                                                                                     std::int64_t index) {
    (void)canvas;
    selectedLayerIndex_ = index;
    openSingleGallery();
}

void SPXCollageController::collageGridCanvas_didRemoveImageModel(SPXCollageGridCanvas& canvas, const ModelPtr& model) {
    (void)canvas;
    canvasController_->removeImageModel(model);
}

void SPXCollageController::openGallery() {
    std::weak_ptr<SPXCollageController> weak = selfPtr();
    imagePickerController_->openMultiImagePickerWithCallback_layoutCount_selectedModels(
        [weak](const std::shared_ptr<platform::ui::ViewController>& picker,
               const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& infos) {
            auto self = weak.lock();
            if (!self) return;
            self->reconcilePickedInfos(infos);
            self->updateBorderShadowButtonStatus();
            self->checkSaveImageChanged();
            if (picker) picker->dismissViewControllerAnimated_completion(true);
        },
        static_cast<std::uint32_t>(propertyManager_->numberOfArea()), canvasController_->allImageModelArray());
}

void SPXCollageController::openSingleGallery() {
    std::weak_ptr<SPXCollageController> weak = selfPtr();
    imagePickerController_->openSingleImagePickerWithCallback(
        [weak](const std::shared_ptr<platform::ui::ViewController>& picker,
               const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& infos) {
            auto self = weak.lock();
            if (!self) return;
            std::vector<ModelPtr> models;
            bool unopened = false;
            for (const auto& item : infos) {
                auto info = std::dynamic_pointer_cast<SPXGalleryMediaInfo>(item);
                auto image = item ? item->fullScreenImage() : nullptr;
                if (!image) {
                    unopened = unopened || item;
                    continue;
                }
                image = UIImageSPXAdditions::resizeWithMaxLength(image, kLibraryPhotoLength);
                auto model = std::make_shared<SPXCollageImageModel>();
                model->setImageForSave(image);
                if (info) {
                    if (!info->thumbnail()) info->setThumbnail(UIImageSPXAdditions::thumbnailWithSize_backgroundColor(
                                                image, {78, 78}, Color::clear()));
                    info->setFullScreenImage(image);
                    info->resetGroupInfo();
                    model->setGalleryMediaInfo(info);
                }
                models.push_back(model);
            }
            if (unopened && models.empty()) {
                // The space keeps what it had and the picker stays for another photo; the person
                // is told why this one was not taken.
                SPXGalleryHelper::showCannotBeOpenedAlert();
                return;
            }
            self->addImageModels_atLayerIndex(models, self->selectedLayerIndex_);
            self->checkSaveImageChanged();
            if (picker) picker->dismissViewControllerAnimated_completion(true);
        });
}

void SPXCollageController::reconcilePickedInfos(const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& infos) {
    std::vector<std::shared_ptr<SPXGalleryMediaInfo>> added = infos;
    std::vector<ModelPtr> gone = canvasController_->allImageModelArray();
    for (const auto& model : canvasController_->allImageModelArray()) {
        const auto& info = model->galleryMediaInfo();
        if (!info) continue;
        const auto found = std::find_if(added.begin(), added.end(),
                                        [&](const auto& item) { return item && info->isEqual(*item); });
        if (found == added.end()) continue;
        added.erase(found);
        gone.erase(std::remove(gone.begin(), gone.end(), model), gone.end());
    }
    if (!gone.empty()) removeImageWithImageModels(gone);
    if (added.empty()) return;

    std::vector<ModelPtr> models;
    bool unopened = false;
    for (const auto& item : added) {
        if (!item) continue;
        auto info = std::dynamic_pointer_cast<SPXGalleryMediaInfo>(item);
        auto image = item->fullScreenImage();
        // A photo from the library joins at 640 on its long side; one without asset as it is.
        if (image && item->hasAsset()) {
            image = UIImageSPXAdditions::resizeWithMaxLength(image, kLibraryPhotoLength);
            if (info) {
                info->setFullScreenImage(image);
                // Items come with the gallery's thumbnail; one without gets that size too.
                if (!info->thumbnail())
                    info->setThumbnail(UIImageSPXAdditions::thumbnailWithSize_backgroundColor(image, {78, 78},
                                                                                               Color::clear()));
            }
        }
        if (!image) {
            // Never a space left empty without a word: the photo was not taken, and the person
            // hears why.
            unopened = true;
            continue;
        }
        auto model = std::make_shared<SPXCollageImageModel>();
        model->setImageForSave(image);
        if (info) {
            info->resetGroupInfo();
            model->setGalleryMediaInfo(info);
        }
        models.push_back(model);
    }
    if (unopened) SPXGalleryHelper::showCannotBeOpenedAlert();
    if (models.empty()) return;
    // The placement on the layout as it stands is kept: when the added photos take the collage
    // to a layout of more slots, choosing this one again puts every photo back as it was.
    canvasController_->updateCollageImageMetaData_withIndex(imageEditMode_, lastIndexPath_);
    addImageModels_atLayerIndex(models, selectedLayerIndex_);
    // Photos for the whole grid: the layout the collage now has is chosen as from the list, which
    // lays every photo out on it afresh. (The free collage stays free: its layout index still
    // names the last grid layout.)
    if (selectedLayerIndex_ == -1 && !isFreeMode()) {
        lastIndexPath_ = propertyManager_->currLayoutIndex();
        const auto table = collageLayoutController_ ? collageLayoutController_->tableView() : nullptr;
        if (table)
            layoutThumbnailTableView_didSelectRowAt(*table, lastIndexPath_);
        else
            changeGridLayoutPreDefineSetAtIndex(lastIndexPath_);
    }
}

void SPXCollageController::removeImageWithImageModels(const std::vector<ModelPtr>& models) {
    canvasController_->removeImageWithImageModels(models);
}

void SPXCollageController::addImageModels_atLayerIndex(const std::vector<ModelPtr>& models, std::int64_t index) {
    if (models.empty()) return;
    if (isFreeMode()) {
        canvasController_->addImageModelsToFreeCanvas_atLayerIndex(models, index);
        updateBorderShadowButtonStatus();
        return;
    }
    canvasController_->addImageModelsToGridCanvas_atLayerIndex(models, index);
}

void SPXCollageController::changeToFreeMode() {
    const auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->setEditMode(SPXCollageEditModeFree);
    imageEditMode_ = SPXCollageEditModeFree;
    canvasController_->changeToFreeMode();
    updateBorderShadowButtonStatus();
}

void SPXCollageController::changeToGridMode(const IndexPath& indexPath) {
    const auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->setEditMode(SPXCollageEditModeGrid);
    imageEditMode_ = SPXCollageEditModeGrid;
    canvasController_->changeToGridMode(indexPath);
}

void SPXCollageController::collageFreeCanvas_shouldTakeNewPictureAtLayerIndex(SPXCollageFreeCanvas& canvas,
                                                                             std::int32_t index) {
    (void)canvas;
    selectedLayerIndex_ = index;
    takeNewPicture();
}

void SPXCollageController::collageFreeCanvas_shouldAddImagesFromGalleryAtLayerIndex(SPXCollageFreeCanvas& canvas,
                                                                                   std::int32_t index) {
    (void)canvas;
    selectedLayerIndex_ = index;
    openGallery();
}

void SPXCollageController::collageFreeCanvas_shouldUpdateImageFromGalleryAtLayerIndex(SPXCollageFreeCanvas& canvas,
                                                                                     std::int32_t index) {
    (void)canvas;
    selectedLayerIndex_ = index;
    openSingleGallery();
}

void SPXCollageController::collageFreeCanvas_didRemoveImageModel(SPXCollageFreeCanvas& canvas, const ModelPtr& model) {
    (void)canvas;
    canvasController_->removeImageModel(model);
    updateBorderShadowButtonStatus();
}

void SPXCollageController::collageCanvasController_didEndHandlingFreeLayer(SPXCollageCanvasController& coordinator,
                                                                          const LayerPtr& layer) {
    (void)coordinator;
    if (auto card = std::dynamic_pointer_cast<SPXCollageFreeImageLayer>(layer)) {
        ++trashShowToken_;
        handleTrashButtonCheck(card);
        showRatioButton(true);
        if (plusButton_) plusButton_->setHidden(false);
        const auto context = editContext();
        if (auto editor = context ? context->editViewDelegate() : nullptr) editor->displayCommonIcon(true);
    }
    // Back within the stage, unless a card is on its way into the trash.
    if (auto free = freeCanvas(); free && !trashAnimatingLayer_) free->setClipsToBounds(true);
}

void SPXCollageController::collageCanvasController_didMoveHandlingFreeLayer(SPXCollageCanvasController& coordinator,
                                                                           const LayerPtr& layer) {
    (void)coordinator;
    const auto free = freeCanvas();
    // While a layer moves it may leave the stage (a card on its way to the trash); the end of
    // the move clips the canvas to the stage again.
    if (free && free->handlingLayer() == layer) free->setClipsToBounds(false);
    auto card = std::dynamic_pointer_cast<SPXCollageFreeImageLayer>(layer);
    if (!card) return;
    const auto root = rootView();
    if (!free || !root || free->handlingLayer() != layer) return;
    const bool over = isOverTrash(free->convertPoint_toView(card->position(), root.get()));
    if (over) showTrashView_animated(true, true);
    if (over != isTrashButtonOpen()) setTrashButtonOpen(over);
}

void SPXCollageController::changeGridLayoutPreDefineSetAtIndex(const IndexPath& indexPath) {
    canvasController_->changeGridLayoutPreDefineSetAtIndex(indexPath);
}

// ---- The colour panel's grid reports ----

void SPXCollageController::gridDetailMenuView_didChangedGridBorderColor_withIndex(SPXCollageGridDetailMenuView&,
                                                                                 const Color& color, int index) {
    changeGridBorderColor_withIndex(color, index);
}

void SPXCollageController::gridDetailMenuView_didChangedGridBorderImage_withIndex(SPXCollageGridDetailMenuView&,
                                                                                 const ImagePtr& image, int index) {
    (void)index;  // the photo in use is numbered one below the counter
    changeGridBorderImage_withIndex(image, static_cast<std::int32_t>(photoGridBGIndex_ - 1));
}

void SPXCollageController::gridDetailMenuView_didChangedGridImageBorderColor_withIndex(SPXCollageGridDetailMenuView&,
                                                                                      const std::optional<Color>& color,
                                                                                      int index) {
    changeGridImageBorderColor_withIndex(color, index);
}

void SPXCollageController::gridDetailMenuView_didChangedGridImageBorderWidth(SPXCollageGridDetailMenuView&, float width) {
    changeGridImageBorderWidth(width);
}

void SPXCollageController::gridDetailMenuView_didShowResetButton(SPXCollageGridDetailMenuView&, bool show) {
    if (!collageLayoutDetailController_) return;
    if (show)
        collageLayoutDetailController_->checkResetButtonShow();
    else
        collageLayoutDetailController_->showResetButton(false);
}

void SPXCollageController::gridDetailMenuView_willShowHideColorMenuView(SPXCollageGridDetailMenuView&, bool show) {
    showCollageButton(!show);
}

void SPXCollageController::gridDetailMenuViewDidTapAlbumButton(SPXCollageGridDetailMenuView&) { handleAlbumButton(); }

// ---- Styles ----

void SPXCollageController::changeGridImageBorderWidth(float width) { canvasController_->changeGridImageBorderWidth(width); }

void SPXCollageController::changeGridImageBorderColor_withIndex(const std::optional<Color>& color, std::int32_t index) {
    canvasController_->changeGridImageBorderColor_withIndex(color, index);
}

void SPXCollageController::changeGridBorderColor_withIndex(const std::optional<Color>& color, std::int32_t index) {
    canvasController_->changeGridBorderColor_withIndex(color, index);
}

void SPXCollageController::changeGridBorderImage_withIndex(const ImagePtr& image, std::int32_t index) {
    canvasController_->changeGridBorderImage_withIndex(image, index);
}

void SPXCollageController::changeFreeBackgroundColor_withIndex(const std::optional<Color>& color, std::int32_t index) {
    canvasController_->changeFreeBackgroundColor_withIndex(color, index);
}

void SPXCollageController::changeFreeBackgroundImage_withIndex(const ImagePtr& image, std::int32_t index) {
    canvasController_->changeFreeBackgroundImage_withIndex(image, index);
}

void SPXCollageController::changeFreeBorderColor_withIndex(const std::optional<Color>& color, std::int32_t index) {
    canvasController_->changeFreeBorderColor_withIndex(color, index);
}

void SPXCollageController::changeFreeBorderWidth(float width) { canvasController_->changeFreeBorderWidth(width); }

void SPXCollageController::changeFreeBorderRoundness(float roundness) {
    canvasController_->changeFreeBorderRoundness(roundness);
}

void SPXCollageController::changeFreeShadowColor(const std::optional<Color>& color) {
    canvasController_->changeFreeShadowColor(color);
}

void SPXCollageController::changeFreeShadowOffset(platform::graphics::Size offset) {
    canvasController_->changeFreeShadowOffset(offset);
}

void SPXCollageController::changeFreeShadowRadius(float radius) { canvasController_->changeFreeShadowRadius(radius); }

// ---- The free detail menu ----

void SPXCollageController::freeDetailMenuView_willShowHideColorMenuView(SPXCollageFreeDetailMenuView&, bool show) {
    showCollageButton(!show);
}
void SPXCollageController::freeDetailMenuView_didChangedBorderWidth(SPXCollageFreeDetailMenuView&, float width) {
    changeFreeBorderWidth(width);
}
void SPXCollageController::freeDetailMenuView_didChangedRoundness(SPXCollageFreeDetailMenuView&, float roundness) {
    changeFreeBorderRoundness(roundness);
}
void SPXCollageController::freeDetailMenuView_didChangedBackgroundColor_withIndex(SPXCollageFreeDetailMenuView&,
                                                                                 const std::optional<Color>& color,
                                                                                 int index) {
    changeFreeBackgroundColor_withIndex(color, index);
}
void SPXCollageController::freeDetailMenuView_didChangedBackgroundImage(SPXCollageFreeDetailMenuView&,
                                                                       const ImagePtr& image) {
    changeFreeBackgroundImage_withIndex(image, static_cast<std::int32_t>(photoFreeBGIndex_ - 1));
}
void SPXCollageController::freeDetailMenuView_didChangedBorderColor_withIndex(SPXCollageFreeDetailMenuView&,
                                                                             const std::optional<Color>& color, int index) {
    changeFreeBorderColor_withIndex(color, index);
}
void SPXCollageController::freeDetailMenuView_didChangedFreeShadowColor(SPXCollageFreeDetailMenuView&,
                                                                       const std::optional<Color>& color) {
    changeFreeShadowColor(color);
}
void SPXCollageController::freeDetailMenuView_didChangedFreeShadowOffset(SPXCollageFreeDetailMenuView&,
                                                                        platform::graphics::Size offset) {
    changeFreeShadowOffset(offset);
}
void SPXCollageController::freeDetailMenuView_didChangedFreeShadowOpacity(SPXCollageFreeDetailMenuView&, float opacity) {
    changeFreeShadowOpacity(opacity);
}
void SPXCollageController::freeDetailMenuView_didChangedFreeShadowRadius(SPXCollageFreeDetailMenuView&, float radius) {
    changeFreeShadowRadius(radius);
}
void SPXCollageController::freeDetailMenuViewDidTapAlbumButton(SPXCollageFreeDetailMenuView&) { handleAlbumButton(); }
void SPXCollageController::freeDetailMenuView_saveLastChangedBackgroundImage(SPXCollageFreeDetailMenuView&,
                                                                            const ImagePtr& image) {
    SPXUtility::createCollageBackgroundImage_index(image, photoFreeBGIndex_ - 1);
}

void SPXCollageController::updateBorderShadowButtonStatus() {
    const auto menu = collageLayoutDetailController_ ? collageLayoutDetailController_->freeDetailMenuView() : nullptr;
    const auto free = freeCanvas();
    if (!menu || !isFreeMode()) return;
    menu->enableBorderShadowButton(free && !free->collageLayers().empty());
}

// ---- Background photos ----

void SPXCollageController::handleAlbumButton() {
    std::weak_ptr<SPXCollageController> weak = selfPtr();
    imagePickerController_->openSingleImagePickerWithCallback(
        [weak](const std::shared_ptr<platform::ui::ViewController>& picker,
               const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& infos) {
            if (infos.empty() || !infos.front()) {
                SPXActivityHUD::dismiss();
                return;
            }
            const auto info = infos.front();
            platform::dispatch::DispatchQueue::main()->async([weak, picker, info] {
                const auto self = weak.lock();
                // Without an asset, or below the minimum size (the check shows its alert), the
                // picker stays open.
                if (self && info->hasAsset() && SPXGalleryHelper::checkSizeOfImage(info->fullScreenImage())) {
                    const auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(picker);
                    if (navigation) {
                        auto crop = SPXImageCropViewController::create();
                        crop->setAsset(info->asset());
                        crop->setDelegate(std::static_pointer_cast<SPXImageCropViewControllerDelegate>(self));
                        crop->setFromBackground(true);
                        crop->setCropRatioCode(self->propertyManager_->layoutRatio());
                        crop->setFullScreenImage(info->fullScreenImage());
                        crop->setShouldHideShareButton(true);
                        navigation->pushViewController_animated(crop, true);
                    }
                }
                SPXActivityHUD::dismiss();
            });
        });
}

void SPXCollageController::imageCropViewController_didFinishCropImage_withResolutionImage_isBeautyButtonTapped(
    Crop* page, const ImagePtr& cropImage, const ImagePtr& resolutionImage, bool beautyTapped) {
    (void)cropImage, (void)beautyTapped;
    UIApplicationSPXAdditions::setStatusBarHidden(false);
    const auto detail = collageLayoutDetailController_;
    if (resolutionImage) {
        if (imageEditMode_ == SPXCollageEditModeGrid) {
            const std::uint32_t n = photoGridBGIndex_;
            changeGridBorderImage_withIndex(resolutionImage, static_cast<std::int32_t>(n));
            if (detail && detail->gridDetailMenuView()) detail->gridDetailMenuView()->updatePhotoThumb(resolutionImage);
            SPXUtility::createCollageBackgroundImage_isFreeType(resolutionImage, false);
            photoGridBGIndex_ = n + 1;
        } else {
            const std::uint32_t n = photoFreeBGIndex_;
            changeFreeBackgroundImage_withIndex(resolutionImage, static_cast<std::int32_t>(n));
            if (detail && detail->freeDetailMenuView()) detail->freeDetailMenuView()->updatePhotoThumb(resolutionImage);
            SPXUtility::createCollageBackgroundImage_isFreeType(resolutionImage, true);
            photoFreeBGIndex_ = n + 1;
        }
    }
    checkSaveImageChanged();
    if (!page) return;
    page->setFitImageView(nullptr);
    if (auto navigation = page->navigationController()) navigation->dismissViewControllerAnimated_completion(true);
}

// ---- Drag-to-trash ----

namespace {

constexpr float kMenuAreaHeight = 160;
const Rect kTrashClosed{0, 79, 35, 40};
const Rect kTrashOpen{-4, 65, 43, 54};

}  // namespace

void SPXCollageController::setupTrashView() {
    const auto root = rootView();
    const auto container = subMenuContainer_.lock();
    if (!root || !container) return;
    Rect frame = container->frame();
    frame.origin.y = root->bounds().size.height;
    trashView_ = std::make_shared<platform::ui::View>(frame);
    trashView_->setHidden(true);
    trashBGView_ = std::make_shared<platform::ui::ImageView>(Rect{0, 0, frame.size.width, frame.size.height});
    SPXSkinManager::setCollageButtonTrashBackground(trashBGView_);
    trashBGView_->setHidden(true);
    trashBGView_->setAlpha(0);
    container->addSubview(trashBGView_);
    trashButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    trashButton_->setTag(kTrashButtonTag);
    trashButton_->setUserInteractionEnabled(false);
    trashButton_->setFrame({(frame.size.width - 40) * 0.5f + kTrashClosed.origin.x, kTrashClosed.origin.y,
                            kTrashClosed.size.width, kTrashClosed.size.height});
    SPXSkinManager::setCollageButtonTrash(trashButton_);
    trashView_->addSubview(trashButton_);
    trashLabel_ = std::make_shared<platform::ui::Label>(Rect{});
    trashLabel_->setTag(kTrashLabelTag);
    trashLabel_->setTextAlignment(platform::ui::TextAlignment::Center);
    trashView_->addSubview(trashLabel_);
    setTrashButtonOpen(false);
    updateTrashGuideString();
    root->addSubview(trashView_);
}

void SPXCollageController::updateTrashGuideString() {
    if (!trashLabel_) return;
    const std::string text = SPXLocalizedString("collage_trash_guide");
    SPXSkinManager::setCollageTrashLabel(trashLabel_, trashButton_->isSelected());
    trashLabel_->setText(text);
    const float width = NSStringSPXAdditions::compatibleSizeWithFont(text, SPXSkinManager::fontFromFontKey(12)).width;
    const auto can = trashButton_->frame();
    trashLabel_->setFrame({(trashView_->frame().size.width - width) * 0.5f, can.origin.y + can.size.height + 4, width, 14});
}

bool SPXCollageController::isTrashShown() const { return trashView_ && !trashView_->isHidden(); }
bool SPXCollageController::isTrashButtonOpen() const { return trashButton_ && trashButton_->isSelected(); }

void SPXCollageController::showTrashView() { showTrashView_animated(true, true); }

void SPXCollageController::showTrashView_animated(bool show, bool animated) {
    const auto root = rootView();
    const auto container = subMenuContainer_.lock();
    if (!trashView_ || !root || !container) return;
    if (show == isTrashShown()) return;
    trashView_->setHidden(false);
    trashBGView_->setHidden(false);
    root->bringSubviewToFront(trashView_);
    Rect target = container->frame();
    if (!show) target.origin.y = root->bounds().size.height;
    const auto view = trashView_;
    const auto background = trashBGView_;
    const auto changes = [view, background, target, show] {
        background->setAlpha(show ? 1 : 0);
        view->setFrame(target);
    };
    const auto ending = [view, background, show](bool) {
        if (show) return;
        // A later show while this hide ran keeps the trash up.
        const auto parent = view->superview();
        if (parent && view->frame().origin.y != parent->bounds().size.height) return;
        view->setHidden(true);
        background->setHidden(true);
    };
    if (!animated) {
        changes();
        ending(true);
        return;
    }
    platform::ui::View::animateWithDuration_animations_completion(0.3, changes, ending);
}

void SPXCollageController::setTrashButtonOpen(bool open) {
    if (!trashButton_) return;
    trashButton_->setSelected(open);
    SPXSkinManager::setCollageTrashLabel(trashLabel_, open);
    const float x = (trashView_->frame().size.width - 40) * 0.5f;
    const Rect box = open ? kTrashOpen : kTrashClosed;
    const Rect frame{x + box.origin.x, box.origin.y, box.size.width, box.size.height};
    const auto button = trashButton_;
    platform::ui::View::animateWithDuration_animations(0.15, [button, frame] { button->setFrame(frame); });
}

bool SPXCollageController::isOverTrash(platform::graphics::Point point) const {
    const float height = platform::ui::Screen::mainScreen()->bounds().size.height;
    return point.y > height - kMenuAreaHeight;
}

void SPXCollageController::collageGridCanvas_didBeginHandlingLayer(SPXCollageGridCanvas& canvas, platform::ui::Layer* layer) {
    (void)layer;
    const auto context = editContext();
    const auto editor = context ? context->editViewDelegate() : nullptr;
    if (editor) editor->bringCanvasViewToFront();
    if (canvas.movingThumbnailLayer() && !canvas.movingThumbnailLayer()->isHidden()) {
        showTrashView_animated(true, true);
        if (auto free = freeCanvas()) free->setHidden(true);
    }
    showGridModifyButton(false);
    showRatioButton(false);
    if (plusButton_) plusButton_->setHidden(true);
    if (collageLayoutDetailController_) collageLayoutDetailController_->showResetButton(false);
    if (editor) {
        editor->displayCommonIcon(false);
        editor->showCoverImageView(false);
    }
}

void SPXCollageController::collageGridCanvas_didMoveHandlingLayer(SPXCollageGridCanvas& canvas, platform::ui::Layer* layer) {
    const auto root = rootView();
    if (!layer || !root) return;
    const bool over = isOverTrash(canvas.convertPoint_toView(layer->position(), root.get()));
    if (over != isTrashButtonOpen()) setTrashButtonOpen(over);
}

void SPXCollageController::collageGridCanvas_didEndHandlingLayer(SPXCollageGridCanvas& canvas, platform::ui::Layer* layer) {
    (void)layer;
    handleTrashButtonCheck(canvas.movingThumbnailLayer());
    if (auto free = freeCanvas()) free->setHidden(false);
    const auto hub = controlDelegate();
    const std::int32_t segment = hub ? hub->getCurrentControlMode() : -1;
    if (segment == 1 && collageLayoutDetailController_) collageLayoutDetailController_->checkResetButtonShow();
    if (segment == 0) {
        showGridModifyButton(true);
        showRatioButton(true);
    }
    if (plusButton_) plusButton_->setHidden(false);
    const auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->displayCommonIcon(true);
}

void SPXCollageController::collageCanvasController_didBeginHandlingFreeLayer(SPXCollageCanvasController& coordinator,
                                                                            const LayerPtr& layer) {
    (void)coordinator;
    if (!std::dynamic_pointer_cast<SPXCollageFreeImageLayer>(layer)) return;
    const std::uint64_t token = ++trashShowToken_;
    const auto free = freeCanvas();
    if (free && std::dynamic_pointer_cast<SPXCollageFreeImageLayer>(free->handlingLayer())) {
        // The trash shows only once the drag has lasted a second.
        std::weak_ptr<SPXCollageController> weak = selfPtr();
        platform::dispatch::DispatchQueue::main()->after(1.0, [weak, token] {
            const auto self = weak.lock();
            if (self && self->trashShowToken_ == token) self->showTrashView();
        });
    }
    showRatioButton(false);
    if (plusButton_) plusButton_->setHidden(true);
    const auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->displayCommonIcon(false);
}

void SPXCollageController::handleTrashButtonCheck(const std::shared_ptr<platform::ui::Layer>& layer) {
    const auto root = rootView();
    const auto context = editContext();
    const auto editor = context ? context->editViewDelegate() : nullptr;
    if (!layer || !root || !isTrashButtonOpen()) {
        if (editor) {
            editor->bringEditMenuViewToFront();
            editor->showCoverImageView(true);
        }
        showTrashView_animated(false, true);
        return;
    }
    const auto can = trashButton_->frame();
    platform::graphics::Point target = trashView_->convertPoint_toView(
        {can.origin.x + can.size.width / 2, can.origin.y + can.size.height / 2}, root.get());
    std::shared_ptr<platform::ui::Layer> animated;
    if (auto card = std::dynamic_pointer_cast<SPXCollageFreeImageLayer>(layer)) {
        const auto model = card->imageModel();
        canvasController_->removeImageModel(model);
        if (auto free = freeCanvas()) {
            free->deselectImage();
            target = free->convertPoint_fromView(target, root.get());
        }
        animated = card;
    } else {
        auto grid = gridCanvas();
        if (!grid) return;
        const auto slot = grid->lastSelectedMovingLayer();
        auto copy = platform::ui::Layer::layer();
        copy->setContents(layer->contents());
        copy->setAnchorPoint(layer->anchorPoint());
        copy->setBounds(layer->bounds());
        copy->setPosition(layer->position());
        copy->setTransform(layer->transform());
        grid->layer()->addSublayer(copy);
        if (slot && slot->imageModel()) {
            const auto model = slot->imageModel();
            canvasController_->removeImageModel(model);
            slot->setImageModel(nullptr, false);
        }
        grid->setLastSelectedMovingLayer(nullptr);
        target = grid->convertPoint_fromView(target, root.get());
        target.x -= can.size.width;
        animated = copy;
    }
    auto shrink = platform::ui::BasicAnimation::animationWithKeyPath("transform");
    shrink->setToValue(platform::ui::Transform3D::makeScale(0, 0, 1));
    auto move = platform::ui::BasicAnimation::animationWithKeyPath("position");
    move->setToValue(target);
    auto group = platform::ui::AnimationGroup::animation();
    group->setAnimations({shrink, move});
    group->setDuration(0.3);
    group->setRemovedOnCompletion(false);
    group->setFillMode(platform::ui::FillMode::Forwards);
    group->setDelegate(std::static_pointer_cast<platform::ui::AnimationDelegate>(selfPtr()));
    trashAnimation_ = group;
    trashAnimatingLayer_ = animated;
    animated->addAnimation_forKey(group, "TrashAnimation");
    checkSaveImageChanged();
}

void SPXCollageController::animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation, bool finished) {
    (void)finished;
    if (!animation || animation != trashAnimation_ || !trashAnimatingLayer_) return;
    if (trashAnimatingLayer_->animationForKey("TrashAnimation") != animation) return;
    finishTrashDrop();
}

void SPXCollageController::finishTrashDrop() {
    const auto layer = trashAnimatingLayer_;
    trashAnimation_.reset();
    trashAnimatingLayer_.reset();
    layer->removeAllAnimations();
    // A card leaves through the free canvas, which keeps its count of layers.
    if (auto card = std::dynamic_pointer_cast<SPXCollageFreeImageLayer>(layer); card && freeCanvas())
        freeCanvas()->removeImageWithImageModels({card->imageModel()});
    layer->removeFromSuperlayer();
    if (auto free = freeCanvas()) free->setClipsToBounds(true);
    setTrashButtonOpen(false);
    updateBorderShadowButtonStatus();
    const auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) {
        editor->bringEditMenuViewToFront();
        editor->showCoverImageView(true);
    }
    showTrashView_animated(false, true);
    checkSaveImageChanged();
}

// ---- A card's shape crop ----

void SPXCollageController::collageFreeCanvasShouldDisableBorderShadowButton(SPXCollageFreeCanvas& canvas) {
    (void)canvas;
    const auto menu = collageLayoutDetailController_ ? collageLayoutDetailController_->freeDetailMenuView() : nullptr;
    if (menu) menu->enableBorderShadowButton(false);
}

void SPXCollageController::collageFreeCanvas_shouldAddCropImageFromeImage_shapeMetaInfo(
    SPXCollageFreeCanvas& canvas, const ImagePtr& image, const std::shared_ptr<SPXImageShapeMetaData>& metaInfo) {
    (void)canvas;
    const auto context = editContext();
    const auto owner = context ? context->viewController() : nullptr;
    if (!owner || !image) return;
    auto crop = SPXImageShapeCropViewController::create();
    crop->setDelegate(std::static_pointer_cast<SPXImageShapeCropCollageDelegate>(selfPtr()));
    const auto size = image->size();
    crop->setEditImageSize({size.width * image->scale(), size.height * image->scale()});
    crop->setOriginalImage(image);
    crop->setMetaData(metaInfo);
    owner->presentViewController_animated_completion(crop, true, nullptr);
}

void SPXCollageController::cropViewControllerDidFinishCropped_withImage_cropPath_saveMetaInfo(
    SPXImageShapeCropViewController* screen, const ImagePtr& image, const platform::graphics::Path& cropPath,
    const std::shared_ptr<SPXImageShapeMetaData>& metaData) {
    if (image)
        canvasController_->setCroppedImage_withCropPath_saveMetaInfo(image, cropPath, metaData);
    checkSaveImageChanged();
    if (screen) screen->dismissViewControllerAnimated_completion(true);
}

void SPXCollageController::collageCanvasController_didChangeLayoutIndex(SPXCollageCanvasController& coordinator,
                                                                       const IndexPath& indexPath) {
    (void)coordinator;
    lastIndexPath_ = indexPath;
    if (collageLayoutController_) collageLayoutController_->scrollToCurrentDefineSet_isScroll(indexPath, true);
}
