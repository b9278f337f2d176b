/*
 * Shows a collage as a set of slot layers, one per area of the layout, and turns touches into
 * edits of the photos in them. The order of the slots under collageLayoutImageLayer_ is their
 * index, while the frame id each slot carries says which area it fills. Layout changes go through
 * adjustAreaCountSize and a redraw that is gathered on the main queue. Pan, pinch and rotation
 * move the photo inside its slot; a long press or a fast pan out of the slot lifts it, and from
 * then on dragStep handles the gesture until the photo is swapped or put back. Finished edits end
 * in checkSaveImageChanged.
 */
#include "collage/canvas/SPXCollageGridCanvas.h"

#include <algorithm>
#include <set>

#include "collage/model/SPXCollageImageModel.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "decorations/SPXStickerCanvas.h"
#include "editkit/SPXCanvasScrollView.h"
#include "editkit/SPXImageEditChangeManager.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/UIColorColorSpaces.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/RandomSource.h"
#include "platform/ui/AnimationGroup.h"
#include "platform/ui/Application.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/MediaTimingFunction.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/ViewController.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCustomAlertView.h"

namespace {

using platform::ui::Layer;
using platform::ui::Transaction;

// The frames dealt in a random cyclic order: each position but the last is exchanged with a
// random later one, so with two or more slots no frame stays where it was.
void shuffleCyclic(std::vector<std::string>& ids) {
    const std::size_t n = ids.size();
    // Stopping one short of the end also covers an empty list, where n - 1 would wrap around.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // Picks j from i + 1 to n - 1. With three frames, i = 0 picks 1 or 2 and i = 1 can pick
        // just 2, so the result is one of the two full rotations.
        const std::size_t j = i + 1 + platform::foundation::arc4random() % static_cast<std::uint32_t>(n - 1 - i);
        std::swap(ids[i], ids[j]);
    }
}

}  // namespace

SPXCollageGridCanvas::SPXCollageGridCanvas(const Rect& frame) : View(frame) {}

// Use this instead of the constructor: init calls shared_from_this, which needs an object already
// owned by a shared_ptr.
std::shared_ptr<SPXCollageGridCanvas> SPXCollageGridCanvas::canvas(const Rect& frame) {
    auto canvas = std::make_shared<SPXCollageGridCanvas>(frame);
    canvas->init();
    return canvas;
}

void SPXCollageGridCanvas::init() {
    colorFactorForImageLayer_ = std::make_shared<SPXCollageGridImageLayerColorFactory>();
    collageLayoutImageLayer_ = Layer::layer();
    // The slots' parent sits at the origin, so slot coordinates equal those of the canvas layer.
    // imageLayerAtPoint and canvasCentre rely on this and use canvas points for slots without
    // converting them.
    collageLayoutImageLayer_->setFrame({0, 0, 0, 0});
    layer()->addSublayer(collageLayoutImageLayer_);

    // The holder of the hovered slot's copy that glides into the dragged slot during a swap drag.
    switchAnimationContainer_ = Layer::layer();
    switchAnimationContainer_->setFrame(bounds());
    switchAnimationLayer_ = SPXCollageGridImageLayer::layer();
    switchAnimationLayer_->setHidden(true);
    switchAnimationContainer_->addSublayer(switchAnimationLayer_);
    layer()->addSublayer(switchAnimationContainer_);

    movingThumbnailLayer_ = Layer::layer();
    Layer::Actions off;
    // With these actions off the thumbnail sticks to the finger. The lift and its fade are
    // explicit animations and still run.
    for (const char* key : {"position", "hidden", "bounds", "anchorPoint", "opacity", "transform"}) off[key] = nullptr;
    movingThumbnailLayer_->setActions(off);
    movingThumbnailLayer_->setMasksToBounds(false);
    movingThumbnailLayer_->setShadowColor(platform::graphics::Color::black());
    movingThumbnailLayer_->setShadowRadius(4.0f);
    movingThumbnailLayer_->setShadowOffset({0, 0});
    movingThumbnailLayer_->setShadowOpacity(1.0f);
    movingThumbnailLayer_->setOpacity(0.92f);
    movingThumbnailLayer_->setHidden(true);
    layer()->addSublayer(movingThumbnailLayer_);

    // The canvas owns the recognizers through collageGestures_, so a strong reference in their
    // handlers would keep the canvas alive for good.
    std::weak_ptr<SPXCollageGridCanvas> weak = std::static_pointer_cast<SPXCollageGridCanvas>(shared_from_this());
    // Wraps a member function as a recognizer callback that does nothing once the canvas is gone.
    const auto handler = [weak](void (SPXCollageGridCanvas::*method)(platform::ui::GestureRecognizer&)) {
        return [weak, method](platform::ui::GestureRecognizer& recognizer) {
            if (auto self = weak.lock()) (self.get()->*method)(recognizer);
        };
    };
    auto tap = std::make_shared<platform::ui::TapGestureRecognizer>(weak, "handleSingleTapGesture:",
                                                                    handler(&SPXCollageGridCanvas::handleSingleTapGesture));
    auto doubleTap = std::make_shared<platform::ui::TapGestureRecognizer>(
        weak, "handleDoubleTapGesture:", handler(&SPXCollageGridCanvas::handleDoubleTapGesture));
    doubleTap->setNumberOfTapsRequired(2);
    auto pan = std::make_shared<platform::ui::PanGestureRecognizer>(weak, "handlePanGesture:",
                                                                    handler(&SPXCollageGridCanvas::handlePanGesture));
    pan->setMaximumNumberOfTouches(2);
    auto rotation = std::make_shared<platform::ui::RotationGestureRecognizer>(
        weak, "handleRotateGesture:", handler(&SPXCollageGridCanvas::handleRotateGesture));
    auto pinch = std::make_shared<platform::ui::PinchGestureRecognizer>(weak, "handlePinchGesture:",
                                                                        handler(&SPXCollageGridCanvas::handlePinchGesture));
    auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>(
        weak, "handleLongpressGesture:", handler(&SPXCollageGridCanvas::handleLongpressGesture));
    press->setMinimumPressDuration(0.3);
    // A single tap opens a menu, so it waits until the touch can no longer become a double tap or
    // a pan. For an empty slot the double tap is turned away in
    // gestureRecognizer_shouldReceiveTouch, which removes that part of the wait.
    tap->requireGestureRecognizerToFail(doubleTap);
    tap->requireGestureRecognizerToFail(pan);
    // Kept apart from the list because the delegate methods below have to recognise these two by
    // address.
    doubleTapGesture_ = doubleTap;
    longPressGesture_ = press;
    collageGestures_ = {tap, doubleTap, pan, rotation, pinch, press};
    for (const auto& recognizer : collageGestures_)
        recognizer->setDelegate(std::dynamic_pointer_cast<platform::ui::GestureRecognizerDelegate>(shared_from_this()));
}

// Builds a fresh list in sublayer order on each call. Callers can therefore add or remove slots
// while walking it, but a list held across such a change goes stale.
std::vector<SPXCollageGridCanvas::SlotPtr> SPXCollageGridCanvas::slots() const {
    std::vector<SlotPtr> result;
    for (const auto& sublayer : collageLayoutImageLayer_->sublayers())
        if (auto slot = std::dynamic_pointer_cast<SPXCollageGridImageLayer>(sublayer)) result.push_back(slot);
    return result;
}

platform::graphics::Point SPXCollageGridCanvas::canvasCentre() const {
    const Rect own = bounds();
    return {own.origin.x + own.size.width / 2, own.origin.y + own.size.height / 2};
}

// Matches the slots to the number of areas, deals the frame ids out again and returns the models
// whose slots were removed, so the caller can deal with them. The frames are shuffled on every
// call, even when the count has not changed. Nothing here asks for a redraw.
std::vector<SPXCollageGridCanvas::ModelPtr> SPXCollageGridCanvas::adjustAreaCountSize() {
    std::vector<ModelPtr> dropped;
    const auto manager = propertyManager();
    // Without a property manager the count is 0: all slots go, and the loops below that read the
    // manager do not run.
    const std::size_t n = manager ? manager->numberOfArea() : 0;

    // Fewer slots: the empty ones go first (from the last), then the last ones with their photos.
    auto current = slots();
    // Walks backwards so that erasing does not shift entries still to be visited. With photo,
    // empty, photo, empty and two areas, slots 3 and 1 go and both photos stay. With one area the
    // next loop also removes the last photo and reports its model.
    for (std::size_t i = current.size(); i-- > 0 && current.size() > n;) {
        if (current[i]->innerImage()) continue;
        current[i]->removeFromSuperlayer();
        current.erase(current.begin() + static_cast<std::ptrdiff_t>(i));
    }
    while (current.size() > n) {
        if (current.back()->imageModel()) dropped.push_back(current.back()->imageModel());
        current.back()->removeFromSuperlayer();
        current.pop_back();
    }
    while (current.size() < n) {
        auto slot = SPXCollageGridImageLayer::layer();
        slot->setPropertyManager(manager);
        slot->setImageLayerDelegate(std::dynamic_pointer_cast<SPXCollageGridImageLayerDelegate>(shared_from_this()));
        collageLayoutImageLayer_->addSublayer(slot);
        current.push_back(slot);
    }

    // Each slot keeps a frame id still in the layout (first come), the others take the free ones.
    std::set<std::string> layoutIds;
    for (std::size_t i = 0; i < n; ++i) layoutIds.insert(manager->frameIdAtIndex(i));
    std::set<std::string> kept;
    for (const auto& slot : current) {
        // The insert fails for an id already claimed, so of two slots with the same frame the
        // first keeps it and the second is cleared to get a free one.
        if (layoutIds.count(slot->frameId()) && kept.insert(slot->frameId()).second) continue;
        slot->setFrameId("");
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::string id = manager->frameIdAtIndex(i);
        // Each unclaimed id goes to the first slot still without one. There are now as many slots
        // as areas, so with distinct ids no slot is left empty-handed.
        if (kept.count(id)) continue;
        for (const auto& slot : current)
            if (slot->frameId().empty()) {
                slot->setFrameId(id);
                break;
            }
    }

    // The photos land in random frames; new slots get a colour of their own at the centre.
    std::vector<std::string> ids;
    for (const auto& slot : current) ids.push_back(slot->frameId());
    shuffleCyclic(ids);
    std::vector<platform::graphics::Color> colours;
    for (std::size_t i = 0; i < current.size(); ++i) {
        current[i]->setFrameId(ids[i]);
        // A missing colour marks a slot as new. New slots were appended at the end, so by now the
        // list holds the colours of the older slots and the new colour is chosen to differ from
        // them.
        if (!current[i]->emptyColor()) {
            current[i]->setEmptyColor(colorFactorForImageLayer_->colorExcludeColors(colours));
            current[i]->setPosition(canvasCentre());
        }
        colours.push_back(*current[i]->emptyColor());
    }
    return dropped;
}

void SPXCollageGridCanvas::redrawAllArea_adjustFrame_resetImagePosition_resetImageRotate_completion(
    bool animated, bool adjustFrame, bool resetImagePosition, bool resetImageRotate, std::function<void()> completion) {
    // Several requests made before the main queue runs lead to one redraw. After three calls the
    // counter is at 3; the blocks holding 1 and 2 return, and the third draws. A superseded
    // request loses its animation and reset flags, and its completion is not called.
    const std::uint64_t generation = ++redrawGeneration_;
    // A request that supersedes another keeps its frame adjustment: a border change followed at
    // once by a roundness change still moves the canvas.
    pendingAdjustFrame_ = pendingAdjustFrame_ || adjustFrame;
    std::weak_ptr<SPXCollageGridCanvas> weak = std::static_pointer_cast<SPXCollageGridCanvas>(shared_from_this());
    platform::dispatch::DispatchQueue::main()->async([weak, generation, animated, adjustFrame, resetImagePosition,
                                                      resetImageRotate, completion = std::move(completion)]() mutable {
        const auto self = weak.lock();
        if (!self || self->redrawGeneration_ != generation) return;  // superseded by a later request
        const bool adjust = self->pendingAdjustFrame_ || adjustFrame;
        // Cleared once it has been used, so a later request does not move the canvas unless it
        // asks for that.
        self->pendingAdjustFrame_ = false;
        self->performRedraw(animated, adjust, resetImagePosition, resetImageRotate, std::move(completion));
    });
}

void SPXCollageGridCanvas::performRedraw(bool animated, bool adjustFrame, bool resetImagePosition,
                                         bool resetImageRotate, std::function<void()> completion) {
    // Done before the transactions open, so the new frame is not subject to the duration or the
    // disabled actions set below.
    if (adjustFrame) this->adjustFrame();
    auto& application = platform::ui::Application::sharedApplication();
    // Paired with the end call in the completion block, so touches stay blocked until the redraw's
    // animations are over. Both commits must be reached on every path, or the canvas would stay
    // deaf to touches.
    application.beginIgnoringInteractionEvents();
    Transaction::begin();
    Transaction::setCompletionBlock([completion = std::move(completion)] {
        platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
        if (completion) completion();
    });
    // The outer transaction carries the completion and this inner one the duration or the disabled
    // actions, so the completion waits for the animations added inside.
    Transaction::begin();
    if (animated)
        Transaction::setAnimationDuration(0.3);
    else
        Transaction::setDisableActions(true);
    const auto manager = propertyManager();
    for (std::size_t i = 0; manager && i < manager->numberOfArea(); ++i) {
        const auto slot = imageLayerAtIndex(i);
        // There can be fewer slots than areas if the layout changed and adjustAreaCountSize has
        // not run yet.
        if (!slot) break;
        slot->redrawWithAnimation(animated);
        if (resetImagePosition) {
            slot->resetInnerImageFlip();
            slot->resetInnerImagePositionWithResetRotation(resetImageRotate);
        }
    }
    Transaction::commit();
    Transaction::commit();
}

void SPXCollageGridCanvas::adjustFrame() {
    const auto manager = propertyManager();
    const auto context = editContext();
    if (!manager || !context || !context->collageGridCanvas) return;
    const Point origin = context->stagePhotoView ? context->stagePhotoView->frame().origin : Point{0, 0};
    // Half the sum of both border widths: 10 and 20 move the canvas 15 points right and down from
    // the stage's origin.
    const CGFloat o = (manager->gridBorderWidth() + manager->gridOutsideBorderWidth()) * 0.5f;
    const Size grid = manager->gridCanvasSize();
    const Rect target{origin.x + o, origin.y + o, grid.width, grid.height};
    // Assigns the frame just when it differs, so an unchanged layout does not touch the view.
    if (!(context->collageGridCanvas->frame() == target)) context->collageGridCanvas->setFrame(target);
}

void SPXCollageGridCanvas::addImageModels_atLayerIndex_animated(const std::vector<ModelPtr>& models,
                                                                std::int64_t index, bool animated) {
    const auto current = slots();
    std::vector<SlotPtr> filled;
    for (std::size_t m = 0; m < models.size(); ++m) {
        SlotPtr target;
        // The first photo goes to the requested slot even if that one is filled, and replaces its
        // photo. The rest look for empty slots. With four slots, slot 0 filled, index 2 and three
        // photos, they land in 2, 1 and 3. An index of -1 makes the first photo look for an empty
        // slot too.
        if (m == 0 && index >= 0 && static_cast<std::size_t>(index) < current.size()) {
            target = current[static_cast<std::size_t>(index)];
        } else {
            for (const auto& slot : current)
                if (!slot->imageModel()) {
                    target = slot;
                    break;
                }
        }
        if (!target) continue;  // every slot is filled: the photo is dropped
        // Assigned inside the loop so that the next photo's search sees this slot as filled.
        target->setImageModel(models[m]);
        filled.push_back(target);
    }
    if (!animated) return;
    for (const auto& slot : filled) {
        auto slide = platform::ui::BasicAnimation::animationWithKeyPath("position");
        // Animates the display from the centre to the slot's place. The slot's own position does
        // not change, so nothing has to be restored afterwards.
        slide->setFromValue(canvasCentre());
        slide->setToValue(slot->position());
        slide->setDuration(0.3);
        slide->setTimingFunction(
            platform::ui::MediaTimingFunction::functionWithName(platform::ui::MediaTimingFunction::Name::EaseInEaseOut));
        slot->addAnimation_forKey(slide, "positionAnimation");
    }
}

void SPXCollageGridCanvas::removeAllImages() {
    for (const auto& slot : slots()) slot->setImageModel(nullptr);
}

void SPXCollageGridCanvas::removeImageWithImageModels(const std::vector<ModelPtr>& models) {
    const auto current = slots();
    for (const auto& model : models)
        for (const auto& slot : current)
            if (slot->imageModel() == model) {
                slot->setImageModel(nullptr);
                // One listed model clears at most one slot, so a photo shown in two slots keeps
                // its second one.
                break;
            }
}

std::vector<SPXCollageGridCanvas::ModelPtr> SPXCollageGridCanvas::allImageModels() const {
    std::vector<ModelPtr> models;
    for (const auto& slot : slots())
        if (slot->imageModel()) models.push_back(slot->imageModel());
    return models;
}

std::size_t SPXCollageGridCanvas::numberOfImage() const { return allImageModels().size(); }

std::size_t SPXCollageGridCanvas::numberOfSlots() const { return slots().size(); }

SPXCollageGridCanvas::SlotPtr SPXCollageGridCanvas::imageLayerAtIndex(std::size_t index) const {
    const auto current = slots();
    return index < current.size() ? current[index] : nullptr;
}

std::int64_t SPXCollageGridCanvas::indexOfTapSelectedLayer() const {
    const auto tapped = tapSelectedLayer_.lock();
    const auto current = slots();
    const auto found = std::find(current.begin(), current.end(), tapped);
    // Gives -1 when nothing was tapped, when the tapped slot is gone, or when it is no longer in
    // the layout. addImageModels_atLayerIndex_animated reads -1 as no particular slot.
    return tapped && found != current.end() ? found - current.begin() : -1;
}

// Reorders the slots, and with that their indexes, to follow a saved snapshot keyed by model id.
// The frames they fill stay the same.
void SPXCollageGridCanvas::changeFixedOrderedLayerFirst(const std::map<std::string, SPXCollageImageMetaData>& snapshot) {
    const auto entryFor = [&](const SlotPtr& slot) -> const SPXCollageImageMetaData* {
        if (!slot->imageModel()) return nullptr;
        const auto found = snapshot.find(slot->imageModel()->modelId());
        return found == snapshot.end() ? nullptr : &found->second;
    };
    auto ordered = slots();
    std::stable_sort(ordered.begin(), ordered.end(), [&](const SlotPtr& a, const SlotPtr& b) {
        const auto* ea = entryFor(a);
        const auto* eb = entryFor(b);
        // Slots found in the snapshot come before those that are not. Two unknown slots compare as
        // equal, so the stable sort keeps their order.
        if (!ea || !eb) return ea && !eb;
        // Frame ids are compared as text, so "10" would come before "2". An entry without a frame
        // id sorts to the front of the known ones.
        return ea->frameId.value_or("") < eb->frameId.value_or("");
    });
    std::vector<std::shared_ptr<Layer>> sublayers(ordered.begin(), ordered.end());
    collageLayoutImageLayer_->setSublayers(std::move(sublayers));
}

bool SPXCollageGridCanvas::isImageChanged(const SPXImageEditChangeManager& changeManager) {
    for (const auto& slot : slots()) {
        // This list is looked up by frame id, unlike the snapshot in changeFixedOrderedLayerFirst,
        // which goes by model id. A photo that moved to another frame therefore shows up as a
        // change.
        const auto found = changeManager.collageImageModelList.find(slot->frameId());
        if (found == changeManager.collageImageModelList.end()) return true;
        const auto& entry = found->second;
        if (slot->imageModel()) {
            if (entry.modelId != slot->imageModel()->modelId()) return true;
            // Position and transform are compared through their equality operators, with no
            // tolerance applied here.
            if (!(entry.layerPosition == slot->centerPositionOfImageLayer())) return true;
            if (!(entry.layerTransform == slot->imageHandlingLayer()->transform())) return true;
            if (entry.isInnerImageFliped != slot->isInnerImageFliped()) return true;
        } else {
            const auto background = slot->backgroundColor();
            // An empty slot is judged by its background colour; if either side has none, it counts
            // as changed.
            if (!entry.frameBGColor || !background ||
                !UIColorColorSpaces::isEqualToColor(*entry.frameBGColor, *background))
                return true;
        }
    }
    return false;
}

void SPXCollageGridCanvas::collageGridImageLayer_didFinishZoomOut(SPXCollageGridImageLayer& layer, bool finished) {
    (void)layer;
    // Reached from the slot's zoom-out, and called directly by
    // makeMovingThumbnailLayer_startPosition_isAnimate when it lifts without animation. An
    // unfinished zoom-out does not announce the drag to the delegate.
    if (!finished) return;
    movingThumbnailLayer_->setOpacity(0.92f);
    movingThumbnailLayer_->setHidden(false);
    if (auto target = delegate()) target->collageGridCanvas_didBeginHandlingLayer(*this, movingThumbnailLayer_.get());
}

// ---- Touches ----

void SPXCollageGridCanvas::initPopupMenu() {
    const auto context = editContext();
    const auto screen = context ? context->viewController() : nullptr;
    const auto root = screen ? screen->view() : nullptr;
    // Without a screen view the menus are not created, and openPopup then does nothing.
    if (!root) return;
    const auto self = std::static_pointer_cast<SPXCollagePopupMenuDelegate>(
        std::static_pointer_cast<SPXCollageGridCanvas>(shared_from_this()));
    existImagePopupMenu_ = SPXCollagePopupMenu::initWithType(SPXCollagePopupMenuTypeGridPic);
    existImagePopupMenu_->setDelegate(self);
    // The menus belong to the screen's root view and not to the canvas, which is why openPopup
    // converts its point first.
    root->addSubview(existImagePopupMenu_);
    emptyAreaPopupMenu_ = SPXCollagePopupMenu::initWithType(SPXCollagePopupMenuTypeBlankPic);
    emptyAreaPopupMenu_->setDelegate(self);
    root->addSubview(emptyAreaPopupMenu_);
}

void SPXCollageGridCanvas::registerGesturesToView(const std::shared_ptr<platform::ui::View>& view) {
    if (!view) return;
    // The recognizers may sit on a view larger than the canvas. Their handlers ask for locations
    // in the canvas, and gestureRecognizer_shouldReceiveTouch turns away touches outside it.
    for (const auto& recognizer : collageGestures_) view->addGestureRecognizer(recognizer);
}

void SPXCollageGridCanvas::enableGestureRecognizer(bool enabled) {
    for (const auto& recognizer : collageGestures_) recognizer->setEnabled(enabled);
}

SPXCollageGridCanvas::SlotPtr SPXCollageGridCanvas::imageLayerAtPoint(Point point) const {
    // The first hit in index order wins if two slots overlap.
    for (const auto& slot : slots())
        if (slot->hitTest(point)) return slot;
    return nullptr;
}

SPXCollageGridCanvas::SlotPtr SPXCollageGridCanvas::imageLayerFromGestureRecognizer(
    const platform::ui::GestureRecognizer& recognizer) const {
    return imageLayerAtPoint(recognizer.locationInView(this));
}

void SPXCollageGridCanvas::attachToEditContext(SPXImageEditContext& context) {
    auto self = std::static_pointer_cast<SPXCollageGridCanvas>(shared_from_this());
    context.collageGridCanvas = self;
    std::weak_ptr<SPXCollageGridCanvas> weak = self;
    // The context gets closures with a weak reference, so it can ask about a photo slot or pass on
    // a gesture without keeping the canvas alive through them.
    context.collageGridPhotoSlotAt = [weak](platform::ui::GestureRecognizer& recognizer) {
        auto grid = weak.lock();
        return grid ? grid->photoSlotPositionFromGestureRecognizer(recognizer) : std::nullopt;
    };
    context.collageGridHandleGesture = [weak](platform::ui::GestureRecognizer& recognizer) {
        auto grid = weak.lock();
        if (!grid) return;
        // Only a long press or a pan is passed on; any other recognizer is ignored.
        if (dynamic_cast<platform::ui::LongPressGestureRecognizer*>(&recognizer))
            grid->handleLongpressGesture(recognizer);
        else if (dynamic_cast<platform::ui::PanGestureRecognizer*>(&recognizer))
            grid->handlePanGesture(recognizer);
    };
}

std::optional<SPXCollageGridCanvas::Point> SPXCollageGridCanvas::photoSlotPositionFromGestureRecognizer(
    const platform::ui::GestureRecognizer& recognizer) const {
    const auto slot = imageLayerFromGestureRecognizer(recognizer);
    if (!slot || !slot->imageModel()) return std::nullopt;
    return slot->position();
}

SPXCollageGridCanvas::SlotPtr SPXCollageGridCanvas::layerOnAllTouches(const platform::ui::GestureRecognizer& recognizer) const {
    SlotPtr common;
    for (std::size_t i = 0; i < recognizer.numberOfTouches(); ++i) {
        const auto slot = imageLayerAtPoint(recognizer.locationOfTouch_inView(i, this));
        // One touch outside the slots, or on a different slot, makes the whole gesture belong to
        // none. With no touches the result is null as well.
        if (!slot || (common && slot != common)) return nullptr;
        common = slot;
    }
    return common;
}

bool SPXCollageGridCanvas::gestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                                                platform::ui::Touch& touch) {
    const Point point = touch.locationInView(this);
    const Rect own = bounds();
    // The right and bottom edges are excluded: on a canvas 300 wide starting at 0, x = 299.5 is
    // inside and x = 300 is not.
    if (point.x < own.origin.x || point.y < own.origin.y || point.x >= own.origin.x + own.size.width ||
        point.y >= own.origin.y + own.size.height)
        return false;
    const auto context = editContext();
    // A sticker handle lying over a photo takes the touch before the grid does.
    if (auto stickers = context ? context->stickerCanvas : nullptr; stickers && stickers->checkHandleLayerAtPoint(point))
        return false;
    if (std::dynamic_pointer_cast<platform::ui::Control>(touch.view())) return false;
    const auto slot = imageLayerAtPoint(point);
    if (!slot) return false;
    // An empty slot answers the first tap at once.
    if (&recognizer == doubleTapGesture_.get() && !slot->imageModel()) return false;
    return true;
}

bool SPXCollageGridCanvas::gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(
    platform::ui::GestureRecognizer& recognizer, platform::ui::GestureRecognizer& other) {
    // A long press runs alone, so it cannot lift a photo while a pan or pinch is changing it. The
    // others may run together as long as they lie over the same slot, which lets two fingers
    // scale, turn and move one photo at once.
    if (&recognizer == longPressGesture_.get() || &other == longPressGesture_.get()) return false;
    return imageLayerFromGestureRecognizer(recognizer) == imageLayerFromGestureRecognizer(other);
}

void SPXCollageGridCanvas::openPopup(Point point) {
    // Callers must set tapSelectedLayer_ first: it decides which menu opens, and the menu's
    // actions later work on that slot.
    const auto slot = tapSelectedLayer_.lock();
    const auto& menu = slot && slot->innerImage() ? existImagePopupMenu_ : emptyAreaPopupMenu_;
    if (!menu) return;
    const auto root = menu->superview();
    menu->show_parent_animated(root ? convertPoint_toView(point, root.get()) : point, root, true);
}

void SPXCollageGridCanvas::handleSingleTapGesture(platform::ui::GestureRecognizer& recognizer) {
    if (recognizer.state() != platform::ui::GestureRecognizerState::Recognized) return;
    tapSelectedLayer_ = imageLayerFromGestureRecognizer(recognizer);
    openPopup(recognizer.locationInView(this));
}

void SPXCollageGridCanvas::handleDoubleTapGesture(platform::ui::GestureRecognizer& recognizer) {
    if (recognizer.state() != platform::ui::GestureRecognizerState::Recognized) return;
    const auto slot = imageLayerFromGestureRecognizer(recognizer);
    if (!slot) return;
    // With the photo already in its reset place there is nothing to undo, so the double tap acts
    // as a single one and opens the menu.
    if (slot->isResetInnerImagePosition()) {
        handleSingleTapGesture(recognizer);
        return;
    }
    slot->resetInnerImagePosition();
    platform::ui::Transaction::begin();
    platform::ui::Transaction::setDisableActions(true);
    std::weak_ptr<SPXCollageGridCanvas> weak = std::static_pointer_cast<SPXCollageGridCanvas>(shared_from_this());
    // The check for changes waits for the redraw's completion, so it sees the reset photo.
    slot->redrawWithAnimation(false, nullptr, [weak] {
        if (auto self = weak.lock()) self->checkSaveImageChanged();
    });
    platform::ui::Transaction::commit();
}

// Moves the photo's pivot under the fingers without moving the picture, so that scaling and
// turning happen around them. Runs at the start of a gesture.
void SPXCollageGridCanvas::adjustAnchorPointForGestureRecognizer(platform::ui::GestureRecognizer& recognizer,
                                                                 const SlotPtr& slot) {
    if (recognizer.state() != platform::ui::GestureRecognizerState::Began || !slot) return;
    const auto photo = slot->imageHandlingLayer();
    const Point p = photo->convertPoint_fromLayer(recognizer.locationInView(this), layer().get());
    const Point q = slot->convertPoint_fromLayer(p, photo.get());
    const Size size = photo->bounds().size;
    platform::ui::Transaction::begin();
    platform::ui::Transaction::setDisableActions(true);
    // A photo without a size, or a point that cannot be converted, would give an unusable anchor,
    // so the pivot falls back to the centre.
    if (std::isnan(q.x) || std::isnan(q.y) || !(size.width > 0) || !(size.height > 0)) {
        photo->setAnchorPoint({0.5f, 0.5f});
        photo->setPosition({size.width / 2, size.height / 2});
    } else {
        // Anchor and position name the same spot, once in the photo and once in the slot. For a
        // 200 x 100 photo touched at (50, 25) the anchor becomes (0.25, 0.25), and the position is
        // that spot in the slot, so nothing jumps.
        photo->setAnchorPoint({p.x / size.width, p.y / size.height});
        photo->setPosition(q);
    }
    platform::ui::Transaction::commit();
}

void SPXCollageGridCanvas::handlePanGesture(platform::ui::GestureRecognizer& recognizer) {
    using State = platform::ui::GestureRecognizerState;
    // Two fingers that scale or turn also pan; while that mode is on, the pan is ignored.
    if (isPinchAndRotateMode_) return;
    auto* pan = dynamic_cast<platform::ui::PanGestureRecognizer*>(&recognizer);
    const State state = recognizer.state();
    // Once a photo is lifted, by this pan or by a long press, the rest of the gesture moves the
    // thumbnail and no longer the photo in its slot.
    if (selectedMovingLayer_.lock()) {
        dragStep(recognizer);
        return;
    }
    if (state == State::Began) {
        const auto slot = layerOnAllTouches(recognizer);
        panSelectedLayer_ = slot;
        if (!slot || !slot->imageModel()) return;
        adjustAnchorPointForGestureRecognizer(recognizer, slot);
        // Saved before the first move because a fast exit below lifts the photo without saving
        // again, while the long press saves right before it lifts.
        slot->saveImageLayerForm();
        isTouchInPanSelectedLayer_ = true;
        scrollEnable(false);
    }
    const auto slot = panSelectedLayer_.lock();
    if (!slot) return;
    if (state == State::Began || state == State::Changed) {
        Point location = recognizer.locationInView(this);
        const auto under = imageLayerAtPoint(location);
        if (under == slot) {
            isTouchInPanSelectedLayer_ = true;
        } else if (isTouchInPanSelectedLayer_) {
            // The speed is tested just once per exit. A slow exit goes on panning the photo inside
            // its slot, and the finger has to come back in before another exit can lift it.
            isTouchInPanSelectedLayer_ = false;
            const Point velocity = pan ? pan->velocityInView(superview().get()) : Point{0, 0};
            // The limit applies to the combined speed: (300, 300) gives about 424 and lifts the
            // photo, (300, 200) gives about 361 and does not.
            if (std::hypot(velocity.x, velocity.y) > 400) {
                // A fast exit lifts the photo, floating 40 points above the finger.
                location.y -= 40;
                makeMovingThumbnailLayer_startPosition_isAnimate(slot, location, false);
                return;
            }
        }
        if (pan) {
            const Point t = pan->translationInView(this);
            platform::ui::Transaction::begin();
            platform::ui::Transaction::setDisableActions(true);
            const auto photo = slot->imageHandlingLayer();
            photo->setPosition({photo->position().x + t.x, photo->position().y + t.y});
            platform::ui::Transaction::commit();
            // Reset after each step, so the next event reports just the new movement. Otherwise
            // translations of 5 and then 12 would add up to 17 instead of 12.
            pan->setTranslation_inView({0, 0}, this);
        }
        return;
    }
    if (state == State::Ended || state == State::Cancelled) {
        checkSaveImageChanged();
        if (auto target = delegate()) target->collageGridCanvas_didEndHandlingLayer(*this, movingThumbnailLayer_.get());
        scrollEnable(true);
    }
    if (state == State::Ended || state == State::Cancelled || state == State::Failed) panSelectedLayer_.reset();
}

// Called by the pinch and rotation handlers before they act, so the mode is already on for their
// first event and already off for their last.
void SPXCollageGridCanvas::checkPinchAndRotateMode(platform::ui::GestureRecognizer& recognizer) {
    using State = platform::ui::GestureRecognizerState;
    const State state = recognizer.state();
    if (state == State::Began && recognizer.numberOfTouches() > 1) {
        // All fingers must lie on one filled slot, otherwise the mode stays off and both handlers
        // leave the photo alone.
        if (const auto slot = layerOnAllTouches(recognizer); slot && slot->imageModel()) {
            isPinchAndRotateMode_ = true;
            scrollEnable(false);
        }
    } else if (state == State::Ended || state == State::Cancelled || state == State::Failed) {
        // Pinch and rotation share the flag. The first of them to end clears it and checks for
        // changes, and the second finds it off and does not repeat that.
        if (isPinchAndRotateMode_) {
            isPinchAndRotateMode_ = false;
            scrollEnable(true);
            checkSaveImageChanged();
        }
    }
}

void SPXCollageGridCanvas::handlePinchGesture(platform::ui::GestureRecognizer& recognizer) {
    using State = platform::ui::GestureRecognizerState;
    auto* pinch = dynamic_cast<platform::ui::PinchGestureRecognizer*>(&recognizer);
    if (!pinch) return;
    const State state = recognizer.state();
    checkPinchAndRotateMode(recognizer);
    if (isPinchAndRotateMode_) {
        if (state == State::Began) {
            scaleSelectedLayer_ = layerOnAllTouches(recognizer);
            adjustAnchorPointForGestureRecognizer(recognizer, scaleSelectedLayer_.lock());
        }
        if (const auto slot = scaleSelectedLayer_.lock(); slot && (state == State::Began || state == State::Changed)) {
            const auto photo = slot->imageHandlingLayer();
            // The recognizer's scale is a factor on top of the current transform, because it is
            // set back to 1 after each event.
            const auto candidate = photo->transform().scaled(pinch->scale(), pinch->scale(), 1);
            // The bound reads the scale's magnitude, so a turned photo pinches within the same
            // limits as an upright one (about 0.07 to 5.66 of its fill size, times the fill).
            const float magnitude = std::sqrt(2.0f) * std::hypot(candidate.m11, candidate.m12);
            // An upright photo at scale 2 gives about 2.83 and passes; at 6 it gives about 8.49
            // and the step is dropped, leaving the last accepted size.
            if (magnitude > 0.1f && magnitude < 8.0f) {
                platform::ui::Transaction::begin();
                platform::ui::Transaction::setDisableActions(true);
                photo->setTransform(candidate);
                platform::ui::Transaction::commit();
            }
        }
    }
    // Without this the factors would pile up on each event. It is also reset after a rejected
    // step, so pinching back from a limit responds at once.
    pinch->setScale(1.0f);
    if (state == State::Ended || state == State::Cancelled || state == State::Failed) scaleSelectedLayer_.reset();
}

void SPXCollageGridCanvas::handleRotateGesture(platform::ui::GestureRecognizer& recognizer) {
    using State = platform::ui::GestureRecognizerState;
    auto* rotation = dynamic_cast<platform::ui::RotationGestureRecognizer*>(&recognizer);
    if (!rotation) return;
    const State state = recognizer.state();
    checkPinchAndRotateMode(recognizer);
    if (isPinchAndRotateMode_) {
        if (state == State::Began) {
            rotateSelectedLayer_ = layerOnAllTouches(recognizer);
            adjustAnchorPointForGestureRecognizer(recognizer, rotateSelectedLayer_.lock());
        }
        if (const auto slot = rotateSelectedLayer_.lock(); slot && (state == State::Began || state == State::Changed)) {
            const auto photo = slot->imageHandlingLayer();
            platform::ui::Transaction::begin();
            platform::ui::Transaction::setDisableActions(true);
            // Adds the turn since the last event to the photo's transform; the angle is set back
            // to 0 below so that it is not counted twice.
            photo->setTransform(photo->transform().rotated(rotation->rotation(), 0, 0, 1));
            platform::ui::Transaction::commit();
        }
    }
    rotation->setRotation(0);
    if (state == State::Ended || state == State::Cancelled || state == State::Failed) rotateSelectedLayer_.reset();
}

void SPXCollageGridCanvas::makeMovingThumbnailLayer_startPosition_isAnimate(const SlotPtr& slot, Point position,
                                                                           bool animate) {
    using platform::ui::BasicAnimation;
    // An empty slot cannot be lifted. No state has been touched at this point, so dragStep then
    // treats the gesture as one without a dragged photo.
    if (!slot || !slot->imageModel() || !slot->innerImage()) return;
    // From here on the pan and long press handlers see a lifted photo and leave the gesture to
    // dragStep, which clears this at the end.
    selectedMovingLayer_ = slot;
    lastSelectedMovingLayer_ = slot;
    slot->setImageLayerDelegate(std::static_pointer_cast<SPXCollageGridImageLayerDelegate>(
        std::static_pointer_cast<SPXCollageGridCanvas>(shared_from_this())));
    slot->setIsSelected(true);
    const auto photo = slot->imageHandlingLayer();
    const auto thumb = movingThumbnailLayer_;
    platform::ui::Transaction::begin();
    platform::ui::Transaction::setDisableActions(true);
    layer()->addSublayer(thumb);  // on top of the slots
    // The thumbnail starts as the photo where it lies, invisible...
    thumb->setOpacity(0);
    thumb->setContents(slot->innerImage()->CGImage());
    thumb->setContentsGravity(platform::ui::ContentsGravity::ResizeAspectFill);
    // Position, anchor, bounds and transform are copied together, the position converted to canvas
    // coordinates, so the thumbnail starts from the photo's own placement.
    thumb->setPosition(layer()->convertPoint_fromLayer(photo->position(), photo->superlayer().get()));
    thumb->setAnchorPoint(photo->anchorPoint());
    thumb->setBounds(photo->bounds());
    thumb->setTransform(photo->transform());
    thumb->setHidden(false);
    // ...and takes the finger as its pivot.
    const Point inThumb = thumb->convertPoint_fromLayer(position, layer().get());
    const Size size = thumb->bounds().size;
    // Anchor and position change as a pair, so the picture does not jump. In a 200 x 100 thumbnail
    // with the point at (150, 50) the anchor becomes (0.75, 0.5). A thumbnail without a size keeps
    // the photo's anchor.
    if (size.width > 0 && size.height > 0)
        thumb->setAnchorPoint({(inThumb.x - thumb->bounds().origin.x) / size.width,
                               (inThumb.y - thumb->bounds().origin.y) / size.height});
    thumb->setPosition(position);
    platform::ui::Transaction::commit();
    // Fits the thumbnail into 100 x 100: a photo of 200 x 400 gets min(0.5, 0.25) = 0.25 and ends
    // up 50 x 100. The end transform is a pure scale, so a turned photo is upright while it is
    // dragged.
    const float m = std::min(100 / size.width, 100 / size.height);
    const auto end = platform::ui::Transform3D::makeScale(m, m, 1);
    auto scale = BasicAnimation::animationWithKeyPath("transform");
    scale->setFromValue(thumb->transform());
    scale->setToValue(end);
    auto move = BasicAnimation::animationWithKeyPath("position");
    move->setFromValue(thumb->position());
    move->setToValue(position);
    auto pivot = BasicAnimation::animationWithKeyPath("anchorPoint");
    pivot->setToValue(Point(0.5f, 0.5f));
    auto fade = BasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(0.0);
    fade->setToValue(0.7);
    auto group = platform::ui::AnimationGroup::animation();
    group->setAnimations({scale, move, pivot, fade});
    group->setDuration(0.25);
    group->setTimingFunction(platform::ui::MediaTimingFunction::functionWithName(platform::ui::MediaTimingFunction::Name::EaseIn));
    // The slot works in its parent's coordinates, so the point is converted before it is handed
    // over.
    const Point finger = slot->superlayer() ? slot->superlayer()->convertPoint_fromLayer(position, layer().get()) : position;
    if (animate) slot->zoomOutToLocation_destLayer_destLayerAnimation(finger, thumb, group);
    platform::ui::Transaction::begin();
    platform::ui::Transaction::setDisableActions(true);
    // Sets the values the animation ends on. Once it is over the thumbnail shows these, and
    // without them it would fall back to the photo's full size and old pivot.
    thumb->setTransform(end);
    thumb->setPosition(position);
    thumb->setAnchorPoint({0.5f, 0.5f});
    thumb->setOpacity(0.92f);
    if (!animate) photo->setHidden(true);
    platform::ui::Transaction::commit();
    // Without an animation there is no zoom-out to wait for, so the delegate is told at once.
    if (!animate) collageGridImageLayer_didFinishZoomOut(*slot, true);
}

void SPXCollageGridCanvas::handleLongpressGesture(platform::ui::GestureRecognizer& recognizer) {
    using State = platform::ui::GestureRecognizerState;
    if (recognizer.state() == State::Began && !selectedMovingLayer_.lock()) {
        const Point location = recognizer.locationInView(this);
        if (const auto slot = imageLayerAtPoint(location); slot && slot->imageModel()) {
            slot->saveImageLayerForm();
            // Raised by the same 40 points as in dragStep, so the thumbnail does not hop on the
            // first move.
            makeMovingThumbnailLayer_startPosition_isAnimate(slot, {location.x, location.y - 40}, true);
            scrollEnable(false);
        }
    }
    // Also runs for the event that lifted the photo, and when nothing was lifted, where dragStep
    // handles the press as a tap.
    dragStep(recognizer);
}

void SPXCollageGridCanvas::dragStep(platform::ui::GestureRecognizer& recognizer) {
    using State = platform::ui::GestureRecognizerState;
    const State state = recognizer.state();
    Point location = recognizer.locationInView(this);
    // The slot is looked up at the finger itself, before the location is raised for the thumbnail.
    // The drop target is therefore what the finger touches and not what lies under the picture.
    const auto under = imageLayerAtPoint(location);
    location.y -= 40;
    const auto dragged = selectedMovingLayer_.lock();
    if (!dragged) {
        // A press that lifted nothing acts as a tap when the finger lifts.
        if (state == State::Ended) {
            tapSelectedLayer_ = under;
            if (under) openPopup(recognizer.locationInView(this));
        }
        scrollEnable(true);
        return;
    }
    if (state == State::Began || state == State::Changed) {
        platform::ui::Transaction::begin();
        platform::ui::Transaction::setDisableActions(true);
        movingThumbnailLayer_->setPosition(location);
        platform::ui::Transaction::commit();
        if (auto target = delegate()) target->collageGridCanvas_didMoveHandlingLayer(*this, movingThumbnailLayer_.get());
        const auto hovered = under ? under->imageModel() : nullptr;
        // True once per newly hovered photo, as the dragged slot then remembers it as its preview.
        // Over an empty slot or outside the slots hovered is null, and an earlier preview is taken
        // back.
        if (under != dragged && dragged->tempImageModel() != hovered) {
            if (hovered) startSwitchAnimation(under);
            dragged->setTempImageModel(hovered);
        }
        // Runs when the finger changes slots. On return to the dragged slot, under is that slot,
        // so the line below clears the preview that the test above skips.
        if (under != prevLayerUnderLongpressTouch_.lock()) {
            if (under) under->setTempImageModel(nullptr);
            for (const auto& slot : slots()) slot->setIsTargeted(slot == under);
        }
        prevLayerUnderLongpressTouch_ = under;
        return;
    }
    if (state != State::Ended && state != State::Cancelled && state != State::Failed) return;
    if (under) under->setIsTargeted(false);
    dragged->setTempImageModel(nullptr);
    dragged->imageHandlingLayer()->removeAnimationForKey("seletedLayerZoomout");
    if (switchAnimationLayer_) switchAnimationLayer_->setHidden(true);
    movingThumbnailLayer_->removeAllAnimations();
    movingThumbnailLayer_->setHidden(true);
    // Just a normal end over another slot swaps. A cancelled or failed gesture, or a drop on the
    // photo's own slot or outside, puts it back and does not count as a change. An empty target
    // works too: the photo moves there and its old slot becomes empty.
    if (under && under != dragged && state == State::Ended) {
        changeAreaLayer_with(dragged, under);
        dragged->showImageLayer(true);
        isLayoutMoved_ = true;
        checkSaveImageChanged();
    } else {
        dragged->resetToBeforeAnimation();
    }
    dragged->setIsSelected(false);
    // Releases the gesture: with no lifted photo left, the next pan edits the photo in its slot
    // again.
    selectedMovingLayer_.reset();
    prevLayerUnderLongpressTouch_.reset();
    panSelectedLayer_.reset();
    if (auto target = delegate()) target->collageGridCanvas_didEndHandlingLayer(*this, movingThumbnailLayer_.get());
    scrollEnable(true);
}

void SPXCollageGridCanvas::startSwitchAnimation(const SlotPtr& target) {
    const auto dragged = selectedMovingLayer_.lock();
    if (!target || !dragged || !target->imageModel()) return;
    // Read up front and captured, so that the preview in the dragged slot shows the photo at the
    // angle it has in its own slot.
    const float angle = target->imageHandlingLayer()->transform().rotationZ();
    platform::ui::Transaction::flush();
    const auto copy = SPXCollageGridImageLayer::layer();
    platform::ui::Transaction::begin();
    platform::ui::Transaction::setDisableActions(true);
    copy->setPropertyManager(target->propertyManager());
    copy->setFrameId(target->frameId());
    // Places the copy on the hovered slot's frame without animation, before it gets photo and
    // placement, so the glide starts exactly there.
    copy->redrawWithAnimation(false);
    copy->setImageModel(target->imageModel());
    copy->restoreImageHandlingLayerFromMetadata(target->metaData());
    switchAnimationLayer_ = copy;
    // Below the slots: the copy shows through the hidden photos of the two slots.
    switchAnimationContainer_->removeFromSuperlayer();
    layer()->insertSublayer_atIndex(switchAnimationContainer_, 0);
    // Drops the copy of an earlier hover, so at most one copy is in the container.
    switchAnimationContainer_->setSublayers({});
    switchAnimationContainer_->addSublayer(copy);
    platform::ui::Transaction::commit();
    platform::ui::Transaction::flush();  // the copy is in the tree before it moves, so it can glide

    // The copy glides into the dragged slot's place; there the dragged slot previews the photo.
    const auto model = target->imageModel();
    std::weak_ptr<SPXCollageGridImageLayer> weakCopy = copy, weakDragged = dragged;
    platform::ui::Transaction::begin();
    platform::ui::Transaction::setAnimationDuration(0.3);
    // The glide comes from changing the frame id: redrawing with animation takes the copy from the
    // hovered slot's frame to the dragged one's.
    copy->setFrameId(dragged->frameId());
    copy->imageHandlingLayer()->setBounds({0, 0, 0, 0});
    copy->redrawWithAnimation(true, nullptr, [weakCopy, weakDragged, model, angle] {
        if (const auto glided = weakCopy.lock()) glided->setHidden(true);
        // Only while the finger still lies over that photo's slot.
        if (const auto slot = weakDragged.lock(); slot && slot->tempImageModel() == model)
            slot->showTempImageModel(true, angle);
    });
    platform::ui::Transaction::commit();
}

void SPXCollageGridCanvas::changeAreaLayer_with(const SlotPtr& a, const SlotPtr& b) {
    if (!a || !b) return;
    // Comes before the angles are read, so that the swap works from the dragged photo's state
    // before the lift.
    a->resetToBeforeAnimation();
    const float ra = a->imageHandlingLayer()->transform().rotationZ();
    const float rb = b->imageHandlingLayer()->transform().rotationZ();
    // Both models are held here because the first assignment below overwrites a's model.
    const auto ma = a->imageModel();
    const auto mb = b->imageModel();
    a->setImageModel(mb, false);
    a->resetInnerImagePositionWithResetRotation(false);
    b->setImageModel(ma, false);
    b->resetInnerImagePositionWithResetRotation(false);
    platform::ui::Transaction::begin();
    platform::ui::Transaction::setDisableActions(true);
    // The angle travels with its photo: if a's photo is turned by 90 degrees and b's is upright, b
    // shows its new photo turned and a shows an upright one. A pure rotation also drops any scale
    // left in the transform.
    a->imageHandlingLayer()->setTransform(platform::ui::Transform3D::makeRotation(rb, 0, 0, 1));
    b->imageHandlingLayer()->setTransform(platform::ui::Transform3D::makeRotation(ra, 0, 0, 1));
    platform::ui::Transaction::commit();
}

void SPXCollageGridCanvas::scrollEnable(bool enabled) {
    const auto parent = superview();
    const auto grand = parent ? parent->superview() : nullptr;
    // Looks exactly two views up. If the canvas is placed at another depth, the cast fails and the
    // calls that lock scrolling during a gesture have no effect.
    if (auto scroll = std::dynamic_pointer_cast<SPXCanvasScrollView>(grand)) {
        scroll->setScrollEnabled(enabled);
        scroll->enablePinchGesture(enabled);
    }
}

void SPXCollageGridCanvas::checkSaveImageChanged() {
    const auto context = editContext();
    // Does nothing while there is no edit context or delegate, so gestures can call it at any
    // time.
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->checkSaveImageChanged();
}

void SPXCollageGridCanvas::collagePopupMenuDidTapCamera(SPXCollagePopupMenu& menu) {
    (void)menu;
    TapsyTracker::didClickWithAreaId_action("clg_pfx", "camera");
    // The index can be -1 if the tapped slot has gone since the menu opened, so the delegate has
    // to accept that.
    if (auto target = delegate()) target->collageGridCanvas_shouldTakeNewPictureAtLayerIndex(*this, indexOfTapSelectedLayer());
}

void SPXCollageGridCanvas::collagePopupMenuDidTapAlbum(SPXCollagePopupMenu& menu) {
    TapsyTracker::didClickWithAreaId_action("clg_pfx", "album");
    const auto target = delegate();
    if (!target) return;
    // The menu's type tells which case applies, as openPopup chose it by whether the slot had a
    // photo: the blank menu adds photos, the other one replaces the photo.
    if (menu.modeType() == SPXCollagePopupMenuTypeBlankPic)
        target->collageGridCanvas_shouldAddImagesFromGalleryAtLayerIndex(*this, indexOfTapSelectedLayer());
    else
        target->collageGridCanvas_shouldUpdateImageFromGalleryAtLayerIndex(*this, indexOfTapSelectedLayer());
}

void SPXCollageGridCanvas::collagePopupMenuDidTapFlip(SPXCollagePopupMenu& menu) {
    (void)menu;
    TapsyTracker::didClickWithAreaId_action("clg_pfx", "flip");
    if (auto slot = tapSelectedLayer_.lock()) slot->flipInnerImage();
    checkSaveImageChanged();
}

void SPXCollageGridCanvas::collagePopupMenuDidTapDelete(SPXCollagePopupMenu& menu) {
    (void)menu;
    TapsyTracker::didClickWithAreaId_action("clg_pfx", "delete");
    std::weak_ptr<SPXCollageGridCanvas> weak = std::static_pointer_cast<SPXCollageGridCanvas>(shared_from_this());
    // Taken when the alert opens, so a later tap on another slot cannot redirect the deletion.
    // Being weak, it also covers a slot that is removed while the alert is showing.
    std::weak_ptr<SPXCollageGridImageLayer> weakSlot = tapSelectedLayer_;
    SPXCustomAlertView::initWithStyle(2)->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("collage_popup_message_delete_photo"), SPXLocalizedString("alert_cancel"), nullptr,
        SPXLocalizedString("alert_delete"),
        [weak, weakSlot] {
            const auto self = weak.lock();
            const auto slot = weakSlot.lock();
            if (!self || !slot) return;
            // The delegate is told first, while the slot still holds the model that is passed to
            // it.
            if (auto target = self->delegate()) target->collageGridCanvas_didRemoveImageModel(*self, slot->imageModel());
            slot->setImageModel(nullptr);
            self->checkSaveImageChanged();
        },
        true);
}

void SPXCollageGridCanvas::collagePopupMenuDidTapRestore(SPXCollagePopupMenu& menu) {
    (void)menu;
    TapsyTracker::didClickWithAreaId_action("clg_pfx", "resetposition");
    const auto slot = tapSelectedLayer_.lock();
    // Unlike the double tap, which opens the menu in this case, restoring a photo already in place
    // does nothing.
    if (!slot || slot->isResetInnerImagePosition()) return;
    // The same steps as in handleDoubleTapGesture: reset, redraw without animation, then check for
    // changes when the redraw completes.
    slot->resetInnerImagePosition();
    platform::ui::Transaction::begin();
    platform::ui::Transaction::setDisableActions(true);
    std::weak_ptr<SPXCollageGridCanvas> weak = std::static_pointer_cast<SPXCollageGridCanvas>(shared_from_this());
    slot->redrawWithAnimation(false, nullptr, [weak] {
        if (auto self = weak.lock()) self->checkSaveImageChanged();
    });
    platform::ui::Transaction::commit();
}
