#include "collage/canvas/SPXCollageCanvasController.h"

#include <algorithm>

#include "collage/SPXUtility+Collage.h"
#include "collage/canvas/SPXCollageFreeCanvas.h"
#include "collage/canvas/SPXCollageFreeImageLayer.h"
#include "collage/canvas/SPXCollageGridCanvas.h"
#include "collage/model/SPXCollageGridFactory.h"
#include "collage/model/SPXCollageImageModel.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "editor/SPXImageEditContext.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/SPXStickerLayer.h"
#include "editor/SPXImageEditViewDelegate.h"
#include "editor/SPXStaticControllerProtocol.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"

namespace {

constexpr float kMenuAreaHeight = 160;

template <class T>
void eraseModel(std::vector<T>& list, const T& model) {
    list.erase(std::remove(list.begin(), list.end(), model), list.end());
}

}  // namespace

SPXCollageCanvasController::SPXCollageCanvasController(const std::shared_ptr<SPXImageEditContext>& context)
    : editContext_(context) {}

std::shared_ptr<SPXCollageGridCanvas> SPXCollageCanvasController::gridCanvas() const {
    const auto context = editContext_.lock();
    return context ? std::dynamic_pointer_cast<SPXCollageGridCanvas>(context->collageGridCanvas) : nullptr;
}

std::shared_ptr<SPXCollageFreeCanvas> SPXCollageCanvasController::freeCanvas() const {
    const auto context = editContext_.lock();
    return context ? std::dynamic_pointer_cast<SPXCollageFreeCanvas>(context->stickerCanvas) : nullptr;
}

void SPXCollageCanvasController::checkSaveImageChanged() {
    const auto context = editContext_.lock();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->checkSaveImageChanged();
}

// ---- Layouts and modes ----

void SPXCollageCanvasController::changeGridLayoutPreDefineSetAtIndex(const IndexPath& indexPath) {
    const auto pm = manager();
    if (pm) pm->setLayoutPreDefineSetAtIndex(indexPath);
    auto grid = gridCanvas();
    if (!grid) return;
    grid->adjustAreaCountSize();
    grid->removeAllImages();
    // Photos beyond the slots wait behind the grid (they stay in the collage's list).
    grid->addImageModels_atLayerIndex_animated(allImageModelArray_, -1, false);
    grid->redrawAllArea_adjustFrame_resetImagePosition_resetImageRotate_completion(true, true, true, true, nullptr);
}

void SPXCollageCanvasController::changeToFreeMode() {
    isFreeMode_ = true;
    auto free = freeCanvas();
    if (!free) return;
    free->clearCollageCanvas();
    for (const auto& model : allImageModelArray_)
        free->addImageModel_layerIndex_animated(model, SPXCollageFreeCanvas::kAppendIndex, true);
}

void SPXCollageCanvasController::changeToGridMode(const IndexPath& indexPath) {
    isFreeMode_ = false;
    if (auto free = freeCanvas()) free->clearCollageCanvas();
    changeGridLayoutPreDefineSetAtIndex(indexPath);
}

// ---- Photos ----

void SPXCollageCanvasController::addImageModelsToFreeCanvas_atLayerIndex(const std::vector<ModelPtr>& models,
                                                                        std::int64_t index) {
    if (models.empty()) return;
    auto free = freeCanvas();
    // A replacement: the card's photo leaves the collage.
    if (free && index >= 0 && static_cast<std::size_t>(index) < free->layer()->sublayers().size())
        if (auto card = std::dynamic_pointer_cast<SPXCollageFreeImageLayer>(
                free->layer()->sublayers()[static_cast<std::size_t>(index)]))
            eraseModel(allImageModelArray_, card->imageModel());
    allImageModelArray_.insert(allImageModelArray_.end(), models.begin(), models.end());
    if (free) free->addImageModels_atLayerIndex(models, static_cast<std::int32_t>(index));
}

void SPXCollageCanvasController::addImageModelsToGridCanvas_atLayerIndex(const std::vector<ModelPtr>& models,
                                                                        std::int64_t index) {
    if (models.empty()) return;
    auto grid = gridCanvas();
    const auto pm = manager();
    // A replacement: the slot's photo leaves the collage with its slot.
    if (grid && index >= 0)
        if (auto slot = grid->imageLayerAtIndex(static_cast<std::size_t>(index)); slot && slot->imageModel())
            eraseModel(allImageModelArray_, slot->imageModel());
    allImageModelArray_.insert(allImageModelArray_.end(), models.begin(), models.end());
    if (pm && pm->gridFactory() && allImageModelArray_.size() > pm->numberOfArea()) {
        // More photos than slots: a random layout for that many photos.
        const IndexPath bigger =
            pm->gridFactory()->randomPreDefinSetIndexWithCount(static_cast<std::uint32_t>(allImageModelArray_.size()));
        changeGridLayoutPreDefineSetAtIndex(bigger);
        if (auto target = delegate_.lock()) target->collageCanvasController_didChangeLayoutIndex(*this, bigger);
        return;
    }
    if (!grid) return;
    grid->addImageModels_atLayerIndex_animated(models, index, true);
    grid->redrawAllArea_adjustFrame_resetImagePosition_resetImageRotate_completion(true, false, false, true, nullptr);
}

void SPXCollageCanvasController::removeImageWithImageModels(const std::vector<ModelPtr>& models) {
    if (auto grid = gridCanvas()) grid->removeImageWithImageModels(models);
    if (auto free = freeCanvas()) free->removeImageWithImageModels(models);
    for (const auto& model : models) eraseModel(allImageModelArray_, model);
}

void SPXCollageCanvasController::removeImageModel(const ModelPtr& model) { eraseModel(allImageModelArray_, model); }

std::size_t SPXCollageCanvasController::numberOfImage() const {
    const auto grid = gridCanvas();
    return grid ? grid->numberOfImage() : 0;
}

void SPXCollageCanvasController::setCroppedImage_withCropPath_saveMetaInfo(
    const ImagePtr& image, const platform::graphics::Path& path, const std::shared_ptr<SPXImageShapeMetaData>& metaInfo) {
    if (auto free = freeCanvas()) free->setCroppedImage_withCropPath_saveMetaInfo(image, path, metaInfo);
}

// ---- Styles ----

namespace {

void redrawKeepingPhotos(const std::shared_ptr<SPXCollageGridCanvas>& grid, bool adjustFrame) {
    if (grid)
        grid->redrawAllArea_adjustFrame_resetImagePosition_resetImageRotate_completion(false, adjustFrame, false, true,
                                                                                       nullptr);
}

}  // namespace

void SPXCollageCanvasController::changeGridBorderWidth(float width) {
    if (const auto pm = manager()) pm->setGridBorderWidth(width - 1.0f);
    redrawKeepingPhotos(gridCanvas(), true);
}

void SPXCollageCanvasController::changeGridOutsideBorderWidth(float width) {
    if (const auto pm = manager()) pm->setGridOutsideBorderWidth(width);
    redrawKeepingPhotos(gridCanvas(), true);
}

void SPXCollageCanvasController::changeGridBorderRoundness(float roundness) {
    if (const auto pm = manager()) pm->setGridRoundness(roundness);
    redrawKeepingPhotos(gridCanvas(), false);
}

void SPXCollageCanvasController::changeGridImageBorderWidth(float width) {
    if (const auto pm = manager()) pm->setGridImageBorderWidth(width);
    redrawKeepingPhotos(gridCanvas(), false);
}

void SPXCollageCanvasController::changeGridImageBorderColor_withIndex(const std::optional<Color>& color,
                                                                     std::int32_t index) {
    if (const auto pm = manager()) {
        pm->setGridImageBorderColor(color);
        pm->setGridImageBorderColorIndex(index);
    }
    redrawKeepingPhotos(gridCanvas(), false);
}

void SPXCollageCanvasController::changeGridBorderColor_withIndex(const std::optional<Color>& color, std::int32_t index) {
    if (const auto pm = manager()) {
        pm->setGridBorderColor(color);
        pm->setGridBorderColorIndex(index);
    }
    const auto context = editContext_.lock();
    if (!context || !context->stagePhotoView || isFreeMode_) return;
    context->stagePhotoView->setBackgroundColor(color);
    context->stagePhotoView->setImage(nullptr);
}

void SPXCollageCanvasController::changeGridBorderImage_withIndex(const ImagePtr& image, std::int32_t index) {
    const auto pm = manager();
    if (!pm) return;
    pm->setGridBorderColor(Color::clear());
    if (image) pm->setGridBorderImage(image);
    pm->setGridBorderColorIndex(index);
    const auto context = editContext_.lock();
    if (!context || !context->stagePhotoView || isFreeMode_) return;
    context->stagePhotoView->setBackgroundColor(Color::clear());
    context->stagePhotoView->setImage(image ? image : pm->gridBorderImage());
}

void SPXCollageCanvasController::changeFreeBackgroundColor_withIndex(const std::optional<Color>& color,
                                                                    std::int32_t index) {
    if (const auto pm = manager()) {
        pm->setFreeBackgroundColor(color);
        pm->setFreeBackgroundColorIndex(index);
    }
    const auto context = editContext_.lock();
    if (!context || !context->stagePhotoView || !isFreeMode_) return;
    context->stagePhotoView->setBackgroundColor(color);
    context->stagePhotoView->setImage(nullptr);
}

void SPXCollageCanvasController::changeFreeBackgroundImage_withIndex(const ImagePtr& image, std::int32_t index) {
    const auto pm = manager();
    if (!pm) return;
    pm->setFreeBackgroundColor(Color::clear());
    pm->setFreeBackgroundColorIndex(index);
    const auto shown = image ? image : SPXUtility::getCollageBackgroundImageForFreeType(true);
    pm->setFreeBackgroundImage(shown);
    const auto context = editContext_.lock();
    if (!context || !context->stagePhotoView || !isFreeMode_) return;
    context->stagePhotoView->setBackgroundColor(Color::clear());
    context->stagePhotoView->setImage(shown);
}

void SPXCollageCanvasController::changeFreeBorderColor_withIndex(const std::optional<Color>& color, std::int32_t index) {
    if (const auto pm = manager()) {
        pm->setFreeBorderColor(color);
        pm->setFreeBorderColorIndex(index);
    }
    if (auto free = freeCanvas())
        for (const auto& card : free->collageLayers()) card->setFreeBorderColor(color);
}

void SPXCollageCanvasController::changeFreeBorderWidth(float width) {
    if (const auto pm = manager()) pm->setFreeBorderWidth(width);
    if (auto free = freeCanvas())
        for (const auto& card : free->collageLayers()) card->setFreeBorderWidth(width);
}

void SPXCollageCanvasController::changeFreeBorderRoundness(float roundness) {
    if (const auto pm = manager()) pm->setFreeRoundness(roundness);
    if (auto free = freeCanvas())
        for (const auto& card : free->collageLayers()) card->setRoundness(roundness);
}

void SPXCollageCanvasController::changeFreeShadowColor(const std::optional<Color>& color) {
    if (const auto pm = manager()) pm->setFreeShadowColor(color);
    if (auto free = freeCanvas())
        for (const auto& card : free->collageLayers()) card->changeShadowColor(color);
}

void SPXCollageCanvasController::changeFreeShadowOffset(platform::graphics::Size offset) {
    if (const auto pm = manager()) pm->setFreeShadowOffset(offset);
    if (auto free = freeCanvas())
        for (const auto& card : free->collageLayers()) {
            const auto box = card->borderLayer()->bounds().size;
            card->changeFreeImageLayerShadowOffset({offset.width * box.width / 90, offset.height * box.height / 90});
        }
}

void SPXCollageCanvasController::changeFreeShadowRadius(float radius) {
    if (const auto pm = manager()) pm->setFreeShadowRadius(radius);
    if (auto free = freeCanvas())
        for (const auto& card : free->collageLayers()) card->changeShadowRadius(radius);
}

// ---- The free canvas's sticker-canvas delegate ----

void SPXCollageCanvasController::stickerCanvas_didBeginHandlingLayer(SPXStickerCanvasContract* canvas,
                                                                     const LayerPtr& layer) {
    (void)canvas;
    if (auto target = delegate_.lock()) target->collageCanvasController_didBeginHandlingFreeLayer(*this, layer);
}

void SPXCollageCanvasController::stickerCanvas_didMoveHandlingLayer(SPXStickerCanvasContract* canvas,
                                                                    const LayerPtr& layer) {
    (void)canvas;
    // The canvas scales a card through its transform: the border keeps its width on screen.
    if (auto card = std::dynamic_pointer_cast<SPXCollageFreeImageLayer>(layer)) card->changedScale();
    if (auto target = delegate_.lock()) target->collageCanvasController_didMoveHandlingFreeLayer(*this, layer);
}

void SPXCollageCanvasController::stickerCanvas_didEndHandlingLayer_stickerChanged(SPXStickerCanvasContract* canvas,
                                                                                  const LayerPtr& layer, bool changed) {
    (void)canvas, (void)changed;
    if (auto card = std::dynamic_pointer_cast<SPXCollageFreeImageLayer>(layer)) card->changedScale();
    if (auto target = delegate_.lock()) target->collageCanvasController_didEndHandlingFreeLayer(*this, layer);
    checkSaveImageChanged();
}

void SPXCollageCanvasController::stickerCanvas_didFinishComeBackAdjustmentLayer(SPXStickerCanvasContract* canvas,
                                                                                const LayerPtr& layer) {
    (void)canvas, (void)layer;
    checkSaveImageChanged();
}

std::optional<bool> SPXCollageCanvasController::stickerCanvas_shouldReceiveTouch(SPXStickerCanvasContract* canvas,
                                                                                 platform::ui::Touch& touch) {
    if (canvas && canvas->isTouching()) return true;
    const auto context = editContext_.lock();
    const auto owner = context ? context->viewController() : nullptr;
    const auto root = owner ? owner->view() : nullptr;
    if (root) {
        const float height = platform::ui::Screen::mainScreen()->bounds().size.height;
        if (touch.locationInView(root.get()).y >= height - kMenuAreaHeight) return false;
    }
    if (std::dynamic_pointer_cast<platform::ui::Button>(touch.view())) return false;
    return true;
}

std::optional<bool> SPXCollageCanvasController::stickerCanvas_didHandlingGesture(SPXStickerCanvasContract* canvas,
                                                                                 platform::ui::GestureRecognizer& recognizer) {
    auto* sticker = dynamic_cast<SPXStickerCanvas*>(canvas);
    if (!sticker || recognizer.state() != platform::ui::GestureRecognizerState::Began) return false;
    namespace A = SPXStickerLayerAttributes;
    sticker->handleLayerAtPoint_reverseSearch_isPriorityForSelectingLayer(recognizer.locationInView(sticker), false, true);
    if (const auto selected = sticker->selectingLayer(); selected && A::stringValue(*selected, A::kType) != std::string(A::kTypeCollage)) {
        const auto type = A::stringValue(*selected, A::kType).value_or("");
        const std::int32_t segment = type == A::kTypeStamp ? 7 : type == A::kTypeBrushLayer ? 8 : type == A::kTypeText ? 9 : -1;
        if (const auto hub = controlDelegate_.lock(); hub && segment >= 0) hub->updateSelectedMainMenuIndexWithIndex(segment);
        sticker->deselectLayer();
    }
    sticker->unhandleLayerIfNeeded();
    return false;
}
