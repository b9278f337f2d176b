/*
 * Moves a collage's photos between a grid canvas of slots and a free canvas of loose cards, and
 * applies style settings to both. allImageModelArray_ lists the photos of the collage, while
 * behindImageModelArray_ is the queue of those without a slot. A mode switch empties both canvases
 * and refills the target from the first list, putting back the placements recorded for that
 * layout. Style changes are stored in the property manager, then shown on the canvas or the stage
 * photo view. The canvases are looked up through a weakly held edit context on each use. Touch
 * events of the free canvas come back here and go on to the delegate and the front/back buttons.
 */
#include "collage/canvas/SPXCollageCanvasController.h"

#include <algorithm>

#include "collage/SPXUtility+Collage.h"
#include "collage/canvas/SPXCollageFreeCanvas.h"
#include "collage/canvas/SPXCollageFreeImageLayer.h"
#include "collage/canvas/SPXCollageGridCanvas.h"
#include "collage/model/SPXCollageGridFactory.h"
#include "collage/model/SPXCollageGridModelLayout.h"
#include "collage/model/SPXCollageImageModel.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "decorations/SPXLayerZPositionHelper.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/SPXStickerManager.h"
#include "editkit/SPXCanvasScrollView.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "editkit/SPXStaticControllerProtocol.h"
#include "editkit/SPXStickerLayer.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/foundation/RandomSource.h"
#include "platform/ui/AnimationGroup.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MediaTimingFunction.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "ui/SPXCommonTooltip.h"

namespace {

// Height of the strip at the bottom of the screen where stickerCanvas_shouldReceiveTouch refuses
// new touches.
constexpr float kMenuAreaHeight = 160;

// Removes every element equal to model. The elements are shifted while they are compared, so model
// must not be a reference into list itself.
template <class T>
void eraseModel(std::vector<T>& list, const T& model) {
    list.erase(std::remove(list.begin(), list.end(), model), list.end());
}

}  // namespace

namespace {

// The front/back buttons ask the free canvas and move its selected layer.
class FreeCanvasZOrder : public SPXLayerZPositionHelperProtocol {
public:
    explicit FreeCanvasZOrder(std::weak_ptr<SPXImageEditContext> context) : context_(std::move(context)) {}
    bool isSelectedLayerTop() override {
        const auto c = canvas();
        return c && c->isSelectedLayerTop();
    }
    bool isSelectedLayerBottom() override {
        const auto c = canvas();
        return c && c->isSelectedLayerBottom();
    }
    void sendSelectingLayerOfZPositionTo(const std::string& direction) override {
        if (const auto c = canvas()) c->sendSelectingLayerOfZPositionTo(direction);
    }

private:
    // Looked up on each call, so a canvas replaced in the context is picked up. Without a context
    // or a sticker canvas the questions above answer false and a move does nothing.
    std::shared_ptr<SPXStickerCanvas> canvas() const {
        const auto context = context_.lock();
        return context ? std::dynamic_pointer_cast<SPXStickerCanvas>(context->stickerCanvas) : nullptr;
    }
    std::weak_ptr<SPXImageEditContext> context_;
};

}  // namespace

SPXCollageCanvasController::SPXCollageCanvasController(const std::shared_ptr<SPXImageEditContext>& context)
    : editContext_(context) {
    layerZPositionBridge_ = std::make_shared<FreeCanvasZOrder>(context);
    layerZPositionHelper_ = SPXLayerZPositionHelper::create(context);
    if (layerZPositionHelper_) layerZPositionHelper_->setProtocol(layerZPositionBridge_);
}

void SPXCollageCanvasController::setupLayerZPositionButton() {
    if (!layerZPositionHelper_) return;
    layerZPositionHelper_->setupButtons();
    if (const auto& view = layerZPositionHelper_->layerZPositionButtonView()) view->setTag(kLayerZPositionButtonViewTag);
}

void SPXCollageCanvasController::showLayerZPositionButton(bool show) {
    if (layerZPositionHelper_) layerZPositionHelper_->showLayerZPositionButton(show);
}

void SPXCollageCanvasController::stickerCanvas_didSelectLayer_type(SPXStickerCanvas* canvas, const LayerPtr& layer,
                                                                   int kind) {
    (void)canvas, (void)layer, (void)kind;
    showLayerZPositionButton(true);
}

void SPXCollageCanvasController::stickerCanvas_didDeselectLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) {
    (void)canvas, (void)layer;
    showLayerZPositionButton(false);
}

void SPXCollageCanvasController::stickerCanvas_didCreateNewLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) {
    (void)canvas;
    if (auto free = freeCanvas(); free && layer) free->selectLayer(layer);
}

void SPXCollageCanvasController::stickerCanvas_didFinishLayerZPositionChange_switchedLayer(SPXStickerCanvas* canvas,
                                                                                          const LayerPtr& layer,
                                                                                          const LayerPtr& switchedLayer) {
    (void)canvas, (void)layer;
    // The buttons are refreshed before the early return below, so a swap with a photo card updates
    // them too.
    if (layerZPositionHelper_) layerZPositionHelper_->refreshLayerZPositionButton();
    // Photo cards keep their order outside the stamps' undo history.
    if (switchedLayer && SPXCollageFreeCanvas::isCollageLayer(*switchedLayer)) return;
    const auto context = editContext_.lock();
    const auto manager = context ? std::dynamic_pointer_cast<SPXStickerManager>(context->stickerManager) : nullptr;
    // Reached when the switched layer is a stamp or another non-card layer, and also when it is
    // null. The history receives the whole layer list, not just the two layers that changed
    // places.
    if (const auto free = freeCanvas(); free && manager) manager->pushLayers(free->stickerLayersIncludeBrushDraw());
}

std::shared_ptr<SPXCollageGridCanvas> SPXCollageCanvasController::gridCanvas() const {
    const auto context = editContext_.lock();
    return context ? std::dynamic_pointer_cast<SPXCollageGridCanvas>(context->collageGridCanvas) : nullptr;
}

// The free canvas lives in the context's stickerCanvas field. The cast gives null while that field
// holds another kind of canvas, so callers have to test the result.
std::shared_ptr<SPXCollageFreeCanvas> SPXCollageCanvasController::freeCanvas() const {
    const auto context = editContext_.lock();
    return context ? std::dynamic_pointer_cast<SPXCollageFreeCanvas>(context->stickerCanvas) : nullptr;
}

void SPXCollageCanvasController::checkSaveImageChanged() {
    const auto context = editContext_.lock();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->checkSaveImageChanged();
}

// ---- Layouts and modes ----

namespace {

// Null stands for "this photo was not in that layout" and covers a missing snapshot, a missing
// model and an id the snapshot does not hold. Callers rely on it to tell returning photos from new
// ones.
const SPXCollageImageMetaData* entryFor(const SPXCollageCanvasController::Placements* snapshot,
                                        const std::shared_ptr<SPXCollageImageModel>& model) {
    if (!snapshot || !model) return nullptr;
    const auto found = snapshot->find(model->modelId());
    return found == snapshot->end() ? nullptr : &found->second;
}

// The free canvas's record shares imageModelSnapShotDatas_ with the grid layouts. changeToFreeMode
// looks under this key, so a caller of updateCollageImageMetaData_withIndex has to store the free
// record under the same path.
constexpr platform::ui::IndexPath kFreeLayoutIndex{0, 0};

}  // namespace

const SPXCollageCanvasController::Placements* SPXCollageCanvasController::snapshotForLayout(
    const IndexPath& indexPath) const {
    const auto found = imageModelSnapShotDatas_.find(indexPath);
    return found == imageModelSnapShotDatas_.end() ? nullptr : &found->second;
}

// Photos that lose their slot go to the head of the queue and are the first to be placed again:
// with D waiting and B and C dropped, the queue becomes B, C, D.
void SPXCollageCanvasController::adjustAreaCountSize() {
    auto grid = gridCanvas();
    if (!grid) return;
    const auto dropped = grid->adjustAreaCountSize();
    behindImageModelArray_.insert(behindImageModelArray_.begin(), dropped.begin(), dropped.end());
}

void SPXCollageCanvasController::redrawGridCanvas(std::function<void()> completion) {
    auto grid = gridCanvas();
    if (!grid) {
        // The completion also runs without a grid, so a caller that continues in it is not left
        // waiting.
        if (completion) completion();
        return;
    }
    // The frame is adjusted here, so the redraw is passed false for adjustFrame; it still resets
    // position and rotation.
    grid->adjustFrame();
    grid->redrawAllArea_adjustFrame_resetImagePosition_resetImageRotate_completion(false, false, true, true,
                                                                                 std::move(completion));
}

// Switches the grid to a layout in stages. The manager takes the new index, photos recorded for
// this layout are pulled out of the queue, the slot count is adjusted, empty slots are filled from
// the queue, frame ids are handed out, and a redraw follows. The recorded photos have to be sorted
// to the head of the queue before the slots are filled, since filling simply takes from the front.
// Without a snapshot the recall and frame id stages are skipped.
void SPXCollageCanvasController::changeGridLayoutPreDefineSetAtIndex(const IndexPath& indexPath) {
    const auto pm = manager();
    if (pm) pm->setLayoutPreDefineSetAtIndex(indexPath);
    auto grid = gridCanvas();
    if (!grid) return;
    // A copy: the redraw's completion restores from it later.
    std::optional<Placements> snapshot;
    // Section 0 gets no snapshot here. The free record is looked up under section 0, and its
    // entries are written without a frame id, so they could not place a photo in a slot.
    if (indexPath.section() != 0)
        if (const auto* stored = snapshotForLayout(indexPath)) snapshot = *stored;
    const Placements* S = snapshot ? &*snapshot : nullptr;

    if (S) {
        grid->changeFixedOrderedLayerFirst(*S);
        // Photos this layout had last time first, by the slot they had.
        std::stable_sort(behindImageModelArray_.begin(), behindImageModelArray_.end(),
                         [S](const ModelPtr& a, const ModelPtr& b) {
                             // Recorded photos sort before unrecorded ones. Two unrecorded photos
                             // compare as equal, and the stable sort then keeps their order in the
                             // queue. Among recorded photos the frame ids are compared as text,
                             // and an entry without an id counts as empty text and comes first.
                             const auto* ea = entryFor(S, a);
                             const auto* eb = entryFor(S, b);
                             if (!ea || !eb) return ea && !eb;
                             return ea->frameId.value_or("") < eb->frameId.value_or("");
                         });
        // They come back in place of photos that were not in this layout.
        std::size_t returning = 0;
        while (returning < behindImageModelArray_.size() && entryFor(S, behindImageModelArray_[returning])) ++returning;
        // The first "returning" entries of the queue are the recorded photos. Say the queue is A,
        // B, X with A and B recorded, so returning is 2, and the slots hold C (recorded) and Y
        // (not). Slot 0 is skipped; slot 1 takes B and Y goes to the end, which leaves A, X, Y and
        // returning at 1. Displaced photos are unrecorded and join at the end, so the recorded
        // ones stay together at the front.
        for (std::size_t i = 0; i < grid->numberOfSlots() && returning > 0; ++i) {
            const auto slot = grid->imageLayerAtIndex(i);
            if (!slot || !slot->imageModel() || entryFor(S, slot->imageModel())) continue;
            const auto back = behindImageModelArray_[returning - 1];
            behindImageModelArray_.erase(behindImageModelArray_.begin() + static_cast<std::ptrdiff_t>(returning - 1));
            --returning;
            // The old photo is read before setImageModel replaces it. Read afterwards, it would be
            // the returning photo, and the displaced one would be in neither a slot nor the queue.
            const auto previous = slot->imageModel();
            slot->setImageModel(back);
            behindImageModelArray_.push_back(previous);
        }
    }

    // This runs after the exchange, so photos dropped here land ahead of the displaced ones and
    // are the first candidates for the empty slots below.
    adjustAreaCountSize();

    const platform::graphics::Point centre(grid->bounds().size.width / 2, grid->bounds().size.height / 2);
    // Empty slots are filled in index order from the front of the queue, and photos beyond the
    // last slot stay waiting. Only slots filled here are moved to the centre; occupied ones keep
    // their position until the redraw.
    for (std::size_t i = 0; i < grid->numberOfSlots() && !behindImageModelArray_.empty(); ++i) {
        const auto slot = grid->imageLayerAtIndex(i);
        if (!slot || slot->imageModel()) continue;
        slot->setImageModel(behindImageModelArray_.front());
        behindImageModelArray_.erase(behindImageModelArray_.begin());
        slot->setPosition(centre);
    }

    if (S && pm && pm->layoutModel()) {
        // Each returning photo takes the slot it had; the others the ids left, from the end.
        auto ids = pm->layoutModel()->frameIdList();
        // Two passes, so that a recorded id is not given away before its photo is reached. With
        // ids a, b, c and only slot 0's photo recorded, under c, the first pass gives c to slot 0;
        // the second gives b to slot 1 and a to slot 2.
        std::vector<bool> named(grid->numberOfSlots(), false);
        for (std::size_t i = 0; i < grid->numberOfSlots(); ++i) {
            const auto slot = grid->imageLayerAtIndex(i);
            const auto* entry = slot ? entryFor(S, slot->imageModel()) : nullptr;
            if (!entry || !entry->frameId) continue;
            const auto found = std::find(ids.begin(), ids.end(), *entry->frameId);
            if (found == ids.end()) continue;
            slot->setFrameId(*entry->frameId);
            // A used id leaves the list, so no second slot can get it. A photo whose recorded id
            // is already taken or not part of the layout falls to the second pass.
            ids.erase(found);
            named[i] = true;
        }
        for (std::size_t i = 0; i < grid->numberOfSlots() && !ids.empty(); ++i) {
            if (named[i]) continue;
            grid->imageLayerAtIndex(i)->setFrameId(ids.back());
            ids.pop_back();
        }
    }

    // While the flag is unset, the call sets it and ends here. The slots are filled by then, but
    // there is no redraw, and so neither the restore nor the tooltip of its completion.
    if (!hasChangedLayout_) {
        hasChangedLayout_ = true;
        return;
    }
    std::weak_ptr<SPXCollageGridCanvas> weakGrid = grid;
    // The completion holds the controller and the grid weakly, so a pending redraw does not keep
    // them alive. shared_from_this needs the controller to be owned by a shared_ptr.
    std::weak_ptr<SPXCollageCanvasController> weakSelf =
        std::static_pointer_cast<SPXCollageCanvasController>(shared_from_this());
    grid->redrawAllArea_adjustFrame_resetImagePosition_resetImageRotate_completion(
        true, false, true, true, [weakGrid, weakSelf, snapshot, indexPath] {
            // The redraw is asked to reset position and rotation, so recorded handling is put back
            // only once it has finished. Photos without an entry keep the reset state.
            const auto canvas = weakGrid.lock();
            if (canvas && snapshot)
                for (std::size_t i = 0; i < canvas->numberOfSlots(); ++i) {
                    const auto slot = canvas->imageLayerAtIndex(i);
                    if (const auto* entry = slot ? entryFor(&*snapshot, slot->imageModel()) : nullptr)
                        slot->restoreImageHandlingLayerFromMetadata(*entry);
                }
            const auto self = weakSelf.lock();
            // The tooltip asks for a first photo, so it is shown only while the collage has none.
            // Photos waiting behind the grid count as present.
            if (!self || !self->allImageModelArray_.empty()) return;
            const auto screen = SPXUtility::screenBoundsFixedToPortraitOrientation().size;
            // For section 0 the point is given: on a 375 by 667 screen it is (187.5, 253.5). For
            // the other sections an empty Point tells showAddPhotoPopupView to look for a slot
            // itself.
            self->showAddPhotoPopupView(indexPath.section() == 0
                                            ? platform::graphics::Point(screen.width / 2, (screen.height - 160) / 2)
                                            : platform::graphics::Point());
        });
}

// Shows the add-photo tooltip at a point of the owner's view. Point() means "not given" and starts
// a search in the grid: with three slots or more, for the first slot that holds a 40 by 40 square
// in the middle of the area above the menu, and failing that for the top-left slot. If neither is
// found, a fixed point near the top of the screen is used.
void SPXCollageCanvasController::showAddPhotoPopupView(platform::graphics::Point point) {
    using platform::graphics::Point;
    using platform::graphics::Rect;
    const auto context = editContext_.lock();
    const auto owner = context ? context->viewController() : nullptr;
    const auto root = owner ? owner->view() : nullptr;
    if (!root) return;
    const auto screen = SPXUtility::screenBoundsFixedToPortraitOrientation().size;
    const auto grid = gridCanvas();
    if (point == Point() && grid) {
        // Slot frames are in the grid's coordinates, so the middle of the screen area is converted
        // before it is compared with them. The result is converted back for the tooltip.
        const Point c = grid->convertPoint_fromView({screen.width / 2, (screen.height - 160) / 2}, root.get());
        const Rect square(c.x - 20, c.y - 20, 40, 40);
        const std::size_t n = grid->numberOfSlots();
        std::shared_ptr<SPXCollageGridImageLayer> found;
        if (n >= 3)
            for (std::size_t i = 0; i < n && !found; ++i)
                if (const auto slot = grid->imageLayerAtIndex(i); slot && slot->frame().contains(square)) found = slot;
        // Slot frames are grown by a point on every side: the top-left slot starts left of and
        // above the canvas.
        for (std::size_t i = 0; i < n && !found; ++i)
            if (const auto slot = grid->imageLayerAtIndex(i); slot && slot->frame().origin.x < 0 && slot->frame().origin.y < 0)
                found = slot;
        if (found) {
            const Rect frame = found->frame();
            point = grid->convertPoint_toView({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2},
                                              root.get());
            if (n >= 3) {
                const Point inGrid = grid->convertPoint_fromView(point, root.get());
                // The chosen slot counts itself, so two or more means that another slot's frame
                // also covers its centre. The tooltip then moves 20 to the left but not past 10:
                // an x of 187.5 becomes 167.5, and an x of 25 becomes 10.
                int meeting = 0;
                for (std::size_t i = 0; i < n; ++i)
                    if (const auto slot = grid->imageLayerAtIndex(i); slot && slot->frame().contains(inGrid)) ++meeting;
                if (meeting >= 2 && meeting <= 4) point.x = std::max(10.0f, static_cast<float>(point.x) - 20);
            }
        }
    }
    if (point == Point()) point = Point(screen.width / 2, screen.height == 568 ? 103.5f : 81.05f);
    SPXCommonTooltip::sharedObject()->presentModeType_sender_positionFromSender(9, root, point);
}

// Records how each photo is placed, keyed by model id, so that a later return to indexPath can put
// it back. Edit mode 12 reads the cards of the free canvas, any other value the slots of the grid.
// The two differ when there is nothing to record: a free canvas without photos leaves the earlier
// record in place, while an empty or missing grid erases it.
void SPXCollageCanvasController::updateCollageImageMetaData_withIndex(std::int32_t editMode, const IndexPath& indexPath) {
    if (editMode == 12) {
        auto free = freeCanvas();
        if (!free) return;
        Placements records;
        std::vector<std::string> order;
        for (const auto& card : free->collageLayers()) {
            if (!card->imageModel()) continue;
            // A layer's position is the place of its anchor point. The anchor is centred before
            // the position is read, otherwise a card with a centred anchor would be restored off
            // its old place.
            CALayerSPXAdditions::changeAnchorPointToCenter(*card);
            SPXCollageImageMetaData record;
            record.modelId = card->imageModel()->modelId();
            record.layerPosition = card->position();
            record.layerTransform = card->transform();
            if (card->imageLayer()) record.innerlayerTransformForFree = card->imageLayer()->transform();
            records[card->imageModel()->modelId()] = record;
            order.push_back(card->imageModel()->modelId());
        }
        if (records.empty()) return;
        imageModelSnapShotDatas_[indexPath] = std::move(records);
        // The order is replaced together with the records, so both name the same photos.
        // changeToFreeMode needs it because the records are looked up by id and do not carry the
        // stacking.
        freeLayersOrder_ = std::move(order);
        return;
    }
    auto grid = gridCanvas();
    Placements records;
    if (grid)
        for (std::size_t i = 0; i < grid->numberOfSlots(); ++i) {
            const auto slot = grid->imageLayerAtIndex(i);
            if (slot && slot->imageModel()) records[slot->imageModel()->modelId()] = slot->metaData();
        }
    if (records.empty())
        imageModelSnapShotDatas_.erase(indexPath);
    else
        imageModelSnapShotDatas_[indexPath] = std::move(records);
}

// A later switch to this grid layout then fills its slots in plain queue order. freeLayersOrder_
// may stay as it is, since changeToFreeMode reads it only when the free record exists.
void SPXCollageCanvasController::removeCollageImageMetaData(const IndexPath& indexPath) {
    imageModelSnapShotDatas_.erase(indexPath);
}

// Rebuilds the free canvas from the collage's photos, either with their recorded placements or
// freshly laid out by the canvas. The photo list is copied first because removeAllImages clears
// it, and is then put back. The queue stays empty, since free mode has no slots to wait for.
void SPXCollageCanvasController::changeToFreeMode() {
    isFreeMode_ = true;
    const auto models = allImageModelArray_;
    removeAllImages();
    allImageModelArray_ = models;
    auto free = freeCanvas();
    if (!free) return;
    const Placements* S = snapshotForLayout(kFreeLayoutIndex);
    std::vector<ModelPtr> ordered = models;
    if (S) {
        // The recorded cards in front, the last recorded first: each goes to the bottom in turn,
        // so they end up in their recorded order, over the photos the record does not name.
        std::vector<ModelPtr> named;
        std::vector<ModelPtr> rest = models;
        for (const auto& id : freeLayersOrder_) {
            const auto found = std::find_if(rest.begin(), rest.end(),
                                            [&id](const ModelPtr& m) { return m && m->modelId() == id; });
            if (found == rest.end()) continue;
            // With the recorded order a, b and the photos x, b, a, named becomes b, a and rest
            // keeps x, so the canvas receives b, a, x. A recorded id whose photo has left the
            // collage is skipped above.
            named.insert(named.begin(), *found);
            rest.erase(found);
        }
        ordered = named;
        ordered.insert(ordered.end(), rest.begin(), rest.end());
    }
    // The canvas's own animation is requested only when there is no record. With one, the loop
    // below moves the cards itself.
    free->addImageModelsToBack_animated(ordered, S == nullptr);
    if (!S) return;
    const platform::graphics::Point centre(free->bounds().size.width / 2, free->bounds().size.height / 2);
    for (const auto& card : free->collageLayers()) {
        // Starts as the place the canvas gave the card. A photo the record does not name keeps it,
        // but still moves out from the centre with the others.
        platform::graphics::Point target = card->position();
        if (const auto* entry = entryFor(S, card->imageModel())) {
            card->setTransform(entry->layerTransform);
            if (card->imageLayer()) card->imageLayer()->setTransform(entry->innerlayerTransformForFree);
            // The border takes the same inner transform as the image, otherwise the frame would no
            // longer match the picture inside it.
            if (card->borderLayer()) card->borderLayer()->setTransform(entry->innerlayerTransformForFree);
            target = entry->layerPosition;
        }
        auto move = platform::ui::BasicAnimation::animationWithKeyPath("position");
        move->setFromValue(centre);
        move->setToValue(target);
        auto group = platform::ui::AnimationGroup::animation();
        group->setAnimations({move});
        group->setDuration(0.4);
        group->setTimingFunction(
            platform::ui::MediaTimingFunction::functionWithName(platform::ui::MediaTimingFunction::Name::EaseOut));
        card->addAnimation_forKey(group, "animateCreateImage");
        // The animation changes only what is displayed. The layer's own position has to be set as
        // well, or the card would jump back once the animation is removed.
        card->setPosition(target);
    }
}

// Refills the grid with the collage's photos in random order. The shuffle decides the places only
// of photos without a record for this layout, because changeGridLayoutPreDefineSetAtIndex sorts
// recorded ones to the front of the queue.
void SPXCollageCanvasController::changeToGridMode(const IndexPath& indexPath) {
    isFreeMode_ = false;
    auto shuffled = allImageModelArray_;
    for (std::size_t i = 0; i < shuffled.size(); ++i) {
        // Each step picks from the part not yet settled, i up to the last index. With four photos
        // and i at 1, j is 1, 2 or 3. The divisor is at least 1 inside the loop.
        const auto j = i + platform::foundation::arc4random() % static_cast<std::uint32_t>(shuffled.size() - i);
        std::swap(shuffled[i], shuffled[j]);
    }
    // The shuffled copy keeps the photos alive while both lists are cleared. They then re-enter
    // both lists, and the layout change takes as many from the queue as there are slots.
    removeAllImages();
    addImageModelsToBehindImageModelArray(shuffled);
    changeGridLayoutPreDefineSetAtIndex(indexPath);
}

// ---- Photos ----

void SPXCollageCanvasController::addImageModelsToBehindImageModelArray(const std::vector<ModelPtr>& models) {
    // Both lists grow but the canvas is not touched. The photos appear once a layout change or an
    // addition to the grid takes them from the queue.
    allImageModelArray_.insert(allImageModelArray_.end(), models.begin(), models.end());
    behindImageModelArray_.insert(behindImageModelArray_.end(), models.begin(), models.end());
}

// Clears both canvases whatever the mode. The recorded placements are kept, which is what lets
// changeToFreeMode and changeToGridMode restore them afterwards.
void SPXCollageCanvasController::removeAllImages() {
    if (auto grid = gridCanvas()) grid->removeAllImages();
    if (auto free = freeCanvas()) free->clearCollageCanvas();
    allImageModelArray_.clear();
    behindImageModelArray_.clear();
}

void SPXCollageCanvasController::addImageModelsToFreeCanvas_atLayerIndex(const std::vector<ModelPtr>& models,
                                                                        std::int64_t index) {
    // The index counts all sublayers of the free canvas, not just photo cards. If it names
    // something other than a card, or is negative, no photo is taken off the list. The replaced
    // photo has to be read before the canvas gets the new ones, while its card still holds it.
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

// Adds photos to the grid, or puts the first of them in place of the one at index. When the slots
// cannot hold them all, a random layout for the new total is chosen first. Queued photos are
// offered again on each call, behind the new ones.
void SPXCollageCanvasController::addImageModelsToGridCanvas_atLayerIndex(const std::vector<ModelPtr>& models,
                                                                        std::int64_t index) {
    if (models.empty()) return;
    auto grid = gridCanvas();
    const auto pm = manager();
    allImageModelArray_.insert(allImageModelArray_.end(), models.begin(), models.end());
    if (!grid) return;
    // Placed, waiting and new photos together decide whether the layout still suffices. With four
    // filled slots, none waiting and one new photo, the total is 5 and a four-slot layout is
    // exchanged. If the new photo replaces one, the total drops to 4 and the layout stays.
    std::size_t total = grid->numberOfImage() + behindImageModelArray_.size() + models.size();
    std::vector<ModelPtr> list = models;
    // A replacement: the slot's photo leaves the collage.
    const auto replaced = index >= 0 ? grid->imageLayerAtIndex(static_cast<std::size_t>(index)) : nullptr;
    if (replaced && replaced->imageModel()) {
        eraseModel(allImageModelArray_, replaced->imageModel());
        --total;
    }
    bool animated = true;
    if (pm && pm->gridFactory() && pm->numberOfArea() < total) {
        // More photos than slots: a random layout for that many. A replacement happens first, so
        // the replaced photo leaves its slot together with the collage's list.
        if (replaced && replaced->imageModel()) {
            replaced->setImageModel(list.front());
            list.erase(list.begin());
        }
        pm->setLayoutPreDefineSetAtIndex(pm->gridFactory()->randomPreDefinSetIndexWithCount(static_cast<std::uint32_t>(total)));
        adjustAreaCountSize();
        // The layout was picked at random here, so the delegate is told the index actually in
        // force.
        if (auto target = delegate_.lock()) target->collageCanvasController_didChangeLayoutIndex(*this, pm->currLayoutIndex());
        animated = false;
        // The replacement is already done, and after the layout change the old index no longer
        // stands for the slot the caller meant.
        index = -1;
    }
    list.insert(list.end(), behindImageModelArray_.begin(), behindImageModelArray_.end());
    // The queue's photos are now in list, so it is emptied and rebuilt below from those the grid
    // did not take. Without this, waiting photos would be queued twice.
    behindImageModelArray_.clear();
    grid->addImageModels_atLayerIndex_animated(list, index, animated);
    // Image positions are reset only after a layout change, when animated is false. Otherwise the
    // photos already in the grid keep their position within the slot.
    grid->redrawAllArea_adjustFrame_resetImagePosition_resetImageRotate_completion(true, false, !animated, true, nullptr);
    // Photos that found no slot wait behind.
    const auto placed = grid->allImageModels();
    for (const auto& model : list)
        if (std::find(placed.begin(), placed.end(), model) == placed.end()) behindImageModelArray_.push_back(model);
}

// The photos are taken out of both canvases and both lists. One left in the queue would come back
// into a slot at the next layout change.
void SPXCollageCanvasController::removeImageWithImageModels(const std::vector<ModelPtr>& models) {
    if (auto grid = gridCanvas()) grid->removeImageWithImageModels(models);
    if (auto free = freeCanvas()) free->removeImageWithImageModels(models);
    for (const auto& model : models) {
        eraseModel(allImageModelArray_, model);
        eraseModel(behindImageModelArray_, model);
    }
}

// Shortens only the collage's overall list. The canvases and the queue are left as they are,
// unlike in removeImageWithImageModels.
void SPXCollageCanvasController::removeImageModel(const ModelPtr& model) { eraseModel(allImageModelArray_, model); }

// Counts the photos the grid holds. Photos waiting in the queue are not included, and without a
// grid the answer is 0.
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

// Passes false for resetImagePosition, so a style change does not move a photo within its slot,
// though rotation is reset. adjustFrame is true for the border and outside border widths and false
// for roundness and the image border.
void redrawKeepingPhotos(const std::shared_ptr<SPXCollageGridCanvas>& grid, bool adjustFrame) {
    if (grid)
        grid->redrawAllArea_adjustFrame_resetImagePosition_resetImageRotate_completion(false, adjustFrame, false, true,
                                                                                       nullptr);
}

}  // namespace

void SPXCollageCanvasController::changeGridBorderWidth(float width) {
    // The manager stores one less than the width passed in: 5 is kept as 4 and 1 as 0.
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
    // The setting is stored in either mode, but both modes share the stage photo view, so it is
    // shown only while the grid is active.
    if (!context || !context->stagePhotoView || isFreeMode_) return;
    context->stagePhotoView->setBackgroundColor(color);
    // An image is drawn over the view's background colour, so an earlier photo has to go for the
    // colour to be seen.
    context->stagePhotoView->setImage(nullptr);
}

void SPXCollageCanvasController::changeGridBorderImage_withIndex(const ImagePtr& image, std::int32_t index) {
    const auto pm = manager();
    if (!pm) return;
    pm->setGridBorderColor(Color::clear());
    // Without an image the stored one is kept and shown again below, so null means "back to the
    // last background photo". The colour is set to clear in both places so that it does not stand
    // beside the photo.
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
    // Unlike the grid's version, a null image is read back from the saved free background file. If
    // that file is missing, shown is null, and both the manager and the stage end up without an
    // image.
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
            // The offset is meant for a box of 90 by 90 and grows with the card. An offset of 9 by
            // 9 on a 180 by 270 border layer becomes 18 by 27. The manager keeps the unscaled
            // value, so each card has to be scaled from its own size.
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

// While a layer is handled the canvas scroll view clips to its bounds, except at zoom 1.0,
// where the dragged layer may leave the stage towards the trash below it.
void SPXCollageCanvasController::clipCanvasScrollViewWhileHandling() {
    const auto context = editContext_.lock();
    const auto free = freeCanvas();
    if (context && context->canvasScrollView && free) context->canvasScrollView->setClipsToBounds(free->zoomScale() != 1.0f);
}

void SPXCollageCanvasController::stickerCanvas_didBeginHandlingLayer(SPXStickerCanvas* canvas,
                                                                     const LayerPtr& layer) {
    (void)canvas;
    const auto context = editContext_.lock();
    const auto editor = context ? context->editViewDelegate() : nullptr;
    if (editor) editor->bringCanvasViewToFront();
    clipCanvasScrollViewWhileHandling();
    if (editor) editor->showCoverImageView(false);
    // Raised after the canvas view came to the front, which would otherwise cover it. The buttons
    // are hidden during the handling and come back at its end if a layer is still selected.
    if (layerZPositionHelper_) layerZPositionHelper_->bringLayerZPositionButtonViewToFront();
    showLayerZPositionButton(false);
    if (auto target = delegate_.lock()) target->collageCanvasController_didBeginHandlingFreeLayer(*this, layer);
}

void SPXCollageCanvasController::stickerCanvas_didMoveHandlingLayer(SPXStickerCanvas* canvas,
                                                                    const LayerPtr& layer) {
    (void)canvas;
    // The canvas scales a card through its transform: the border keeps its width on screen.
    if (auto card = std::dynamic_pointer_cast<SPXCollageFreeImageLayer>(layer)) card->changedScale();
    // Worked out again on each move, so a zoom that changes during the handling is followed.
    clipCanvasScrollViewWhileHandling();
    if (layerZPositionHelper_) layerZPositionHelper_->bringLayerZPositionButtonViewToFront();
    if (auto target = delegate_.lock()) target->collageCanvasController_didMoveHandlingFreeLayer(*this, layer);
}

void SPXCollageCanvasController::stickerCanvas_didEndHandlingLayer_stickerChanged(SPXStickerCanvas* canvas,
                                                                                  const LayerPtr& layer, bool changed) {
    (void)canvas, (void)changed;
    if (auto card = std::dynamic_pointer_cast<SPXCollageFreeImageLayer>(layer)) card->changedScale();
    if (layerZPositionHelper_) layerZPositionHelper_->bringLayerZPositionButtonViewToFront();
    // A layer that lost its selection during the handling leaves the buttons hidden.
    if (const auto free = freeCanvas(); free && free->selectingLayer()) showLayerZPositionButton(true);
    if (auto target = delegate_.lock()) target->collageCanvasController_didEndHandlingFreeLayer(*this, layer);
    // Runs after the delegate, so changes it makes to the collage at the end of the handling are
    // part of the check.
    checkSaveImageChanged();
}

void SPXCollageCanvasController::stickerCanvas_didFinishComeBackAdjustmentLayer(SPXStickerCanvas* canvas,
                                                                                const LayerPtr& layer) {
    (void)canvas, (void)layer;
    checkSaveImageChanged();
}

// Decides whether the canvas takes a touch. While it is already being touched, further fingers are
// accepted anywhere, even over the menu, so a two-finger gesture is not cut off. Otherwise the
// bottom strip and buttons are refused and keep their own touches.
std::optional<bool> SPXCollageCanvasController::stickerCanvas_shouldReceiveTouch(SPXStickerCanvas* canvas,
                                                                                 platform::ui::Touch& touch) {
    if (canvas && canvas->isTouching()) return true;
    const auto context = editContext_.lock();
    const auto owner = context ? context->viewController() : nullptr;
    const auto root = owner ? owner->view() : nullptr;
    if (root) {
        const float height = platform::ui::Screen::mainScreen()->bounds().size.height;
        // The touch is measured in the root view but compared with the screen height, which fits
        // only while that view starts at the top of the screen. On a screen 667 high, touches from
        // y 507 downwards are refused.
        if (touch.locationInView(root.get()).y >= height - kMenuAreaHeight) return false;
    }
    if (std::dynamic_pointer_cast<platform::ui::Button>(touch.view())) return false;
    return true;
}

// Acts only when a gesture begins and answers false in every case. It picks the layer under the
// finger, and if the selected layer is not a photo card, opens the main menu entry for its type
// and drops the selection.
std::optional<bool> SPXCollageCanvasController::stickerCanvas_didHandlingGesture(SPXStickerCanvas* canvas,
                                                                                 platform::ui::GestureRecognizer& recognizer) {
    auto* sticker = dynamic_cast<SPXStickerCanvas*>(canvas);
    if (!sticker || recognizer.state() != platform::ui::GestureRecognizerState::Began) return false;
    namespace A = SPXStickerLayerAttributes;
    sticker->handleLayerAtPoint_reverseSearch_isPriorityForSelectingLayer(recognizer.locationInView(sticker), false, true);
    if (const auto selected = sticker->selectingLayer(); selected && A::stringValue(*selected, A::kType) != std::string(A::kTypeCollage)) {
        const auto type = A::stringValue(*selected, A::kType).value_or("");
        // Stamps lead to segment 7, brush layers to 8 and text to 9. Any other type, or a layer
        // without one, gives -1: the menu stays where it is, but the layer is still deselected.
        const std::int32_t segment = type == A::kTypeStamp ? 7 : type == A::kTypeBrushLayer ? 8 : type == A::kTypeText ? 9 : -1;
        if (const auto hub = controlDelegate_.lock(); hub && segment >= 0) hub->updateSelectedMainMenuIndexWithIndex(segment);
        sticker->deselectLayer();
    }
    // The layer was taken up above only to find out which one was touched, so the hold is released
    // before the gesture goes on.
    sticker->unhandleLayerIfNeeded();
    return false;
}
