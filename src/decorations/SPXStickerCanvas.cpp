/*
 * Turns touches on a canvas view into edits of its sublayers, each decoration being one layer
 * among the control views and free drawings. A staged image becomes a layer through the creation
 * methods; gestures then pick a layer, set handlingLayer_ and handlingMode_, and run the scaling,
 * rotating, stretching or moving steps until endHandling reports to the owner. Those steps rebuild
 * the layer's transform from the tracked scaleX_, scaleY_ and rotation_, so these have to be read
 * from a layer before its handles are placed. Animations report back through
 * animationDidStop_finished, which tells them apart by their key on the layer. Canvas coordinates
 * are screen points plus the scroll offset, divided by the zoom, with a zoom of 0 taken as 1.
 */
#include "decorations/SPXStickerCanvas.h"

#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

#include "decorations/brush/SPXBrushLayer.h"
#include "decorations/text/SPXTextStampMaker.h"
#include "editkit/SPXCanvasScrollView.h"
#include "editkit/SPXImageEditContext.h"
#include "foundation/SPXSettings.h"
#include "foundation/UIColorColorSpaces.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AnimationGroup.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyframeAnimation.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/MediaTimingFunction.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "skin/SPXSkinManager+Common.h"
#include "stats/TapsyTracker.h"

namespace A = SPXStickerLayerAttributes;
using namespace platform::ui;
using platform::foundation::Value;
using platform::graphics::Image;

namespace {

constexpr double kPi = 3.14159265358979323846;
// These keys are how animationDidStop_finished recognises what ended; the two trash keys also mark
// a layer that is on its way out.
constexpr const char* kCreateKey = "createStampAnimation";
constexpr const char* kTrashKey = "TrashAnimation";
constexpr const char* kAllClearKey = "AllClearAnimation";
constexpr const char* kZKey = "sendSelectingLayerZPosition";
constexpr const char* kZAfterKey = "sendSelectingLayerZPositionAfter";

// A thrown item remains a sublayer until its flight ends, so hit testing has to pass over it.
bool isBeingThrown(const Layer& layer) {
    return layer.animationForKey(kTrashKey) || layer.animationForKey(kAllClearKey);
}

float length(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Grows the frame by the margin on both sides: a 24 by 36 handle with margin 10 is hit within 44
// by 56.
Rect handleFrame(const View& view, CGFloat margin) {
    Rect frame = view.frame();
    return Rect(frame.origin.x - margin, frame.origin.y - margin, frame.size.width + 2 * margin,
                frame.size.height + 2 * margin);
}

}  // namespace

// ---- Set-up ----

std::shared_ptr<SPXStickerCanvas> SPXStickerCanvas::create(const Rect& frame) {
    // init calls shared_from_this, which needs an owning shared_ptr, so it cannot run inside the
    // constructor.
    auto canvas = std::make_shared<SPXStickerCanvas>(frame);
    canvas->init();
    return canvas;
}

SPXStickerCanvas::SPXStickerCanvas(const Rect& frame) : View(frame) {}

// The view carrying the recognisers can outlive the canvas, so they are taken off it here, and the
// observer is removed before the members go.
SPXStickerCanvas::~SPXStickerCanvas() {
    layer()->setSublayersObserver(nullptr);
    if (auto view = gestureView_.lock()) {
        for (const auto& gesture : gestures_) view->removeGestureRecognizer(gesture);
    }
}

void SPXStickerCanvas::init() {
    // The handlers capture the canvas weakly. The canvas owns the recognisers, so a strong capture
    // would form a cycle and neither would be freed.
    std::weak_ptr<SPXStickerCanvas> weak = std::static_pointer_cast<SPXStickerCanvas>(shared_from_this());
    auto self = weak.lock();
    auto tap = std::make_shared<TapGestureRecognizer>(self, "handleTapGesture:", [weak](GestureRecognizer& r) {
        if (auto canvas = weak.lock()) canvas->handleTapGesture(r);
    });
    auto press = makeLongPressRecognizer();
    auto pan = makePanRecognizer();
    auto pinch = std::make_shared<PinchGestureRecognizer>(self, "handlePinchGesture:", [weak](GestureRecognizer& r) {
        if (auto canvas = weak.lock()) canvas->handlePinchGesture(r);
    });
    auto rotation = std::make_shared<RotationGestureRecognizer>(
        self, "handleRotationGesture:", [weak](GestureRecognizer& r) {
            if (auto canvas = weak.lock()) canvas->handleRotationGesture(r);
        });
    // The order matters: setGesturesEnabled_isTeleport picks the long press and the pan by their
    // indexes 1 and 2.
    gestures_ = {tap, press, pan, pinch, rotation};
    for (const auto& gesture : gestures_) gesture->setDelegate(std::static_pointer_cast<GestureRecognizerDelegate>(self));

    observeSublayers();

    border_ = std::make_shared<SPXStickerBorderLayer>(Screen::mainScreen()->bounds());
    border_->setStickerBorderLayerType(0);
    border_->layer()->setName(std::string(A::kTypeHandlingBorder));
    // The type attribute marks this as a control, which keeps it out of the item lists, hit
    // testing and clearing. The three handles below are marked the same way.
    A::setString(*border_->layer(), A::kType, std::string(A::kTypeHandlingBorder));
    addSubview(border_);
    border_->setHidden(true);

    handlerView_ = std::make_shared<ImageView>(Rect(0, 0, 40, 40));
    // The untouched transform is kept as the base for rescaling; scaling from the current one
    // would add up at each zoom change.
    handlerViewTransform_ = handlerView_->layer()->transform();
    handlerView_->layer()->setName(std::string(A::kTypeHandlingImage));
    A::setString(*handlerView_->layer(), A::kType, std::string(A::kTypeHandlingImage));
    SPXSkinManager::setCommonHandlerNormalImage(handlerView_);
    addSubview(handlerView_);
    handlerView_->setHidden(true);

    widthNormal_ = SPXSkinManager::getCommonHandlerHorizontalNormal();
    widthPressed_ = SPXSkinManager::getCommonHandlerHorizontalNormalHighlighted();
    widthView_ = std::make_shared<ImageView>(Rect(0, 0, 24, 36));
    widthView_->setImage(widthNormal_);
    widthView_->layer()->setName(std::string(A::kTypeWidthResizing));
    A::setString(*widthView_->layer(), A::kType, std::string(A::kTypeWidthResizing));
    widthView_->setHidden(true);
    addSubview(widthView_);

    heightNormal_ = SPXSkinManager::getCommonHandlerHandlerVerticalNormal();
    heightPressed_ = SPXSkinManager::getCommonHandlerHandlerVerticalHighlighted();
    heightView_ = std::make_shared<ImageView>(Rect(0, 0, 36, 24));
    heightView_->setImage(heightNormal_);
    heightView_->layer()->setName(std::string(A::kTypeHeightResizing));
    A::setString(*heightView_->layer(), A::kType, std::string(A::kTypeHeightResizing));
    heightView_->setHidden(true);
    addSubview(heightView_);

    orientation_ = 1;
}

// Reports the number of sublayers after a change. That includes the controls and free drawings, so
// it differs from layersCount_.
void SPXStickerCanvas::observeSublayers() {
    std::weak_ptr<SPXStickerCanvas> weak = std::static_pointer_cast<SPXStickerCanvas>(shared_from_this());
    layer()->setSublayersObserver([weak](const Layers&, const Layers& now) {
        auto canvas = weak.lock();
        if (!canvas) return;
        if (auto owner = canvas->owner())
            owner->stickerCanvas_layersDidChangeWithCount(canvas.get(), static_cast<std::uint32_t>(now.size()));
    });
}

// Moves the recognisers from the old view to the new one. A null view just detaches them, and
// setting the same view again does nothing.
void SPXStickerCanvas::setGestureView(const std::shared_ptr<View>& view) {
    auto current = gestureView_.lock();
    if (current == view) return;
    if (current) {
        for (const auto& gesture : gestures_) current->removeGestureRecognizer(gesture);
    }
    gestureView_ = view;
    if (view) {
        for (const auto& gesture : gestures_) view->addGestureRecognizer(gesture);
    }
}

void SPXStickerCanvas::setGesturesEnabled_isTeleport(bool enabled, bool teleport) {
    gesturesEnabled_ = enabled;
    setUserInteractionEnabled(enabled);
    bool anyChanged = false;
    // The state is read before the recogniser is switched off, because disabling one in progress
    // cancels it.
    for (std::size_t i = 0; i < gestures_.size(); ++i) {
        if (gestures_[i]->state() == GestureRecognizerState::Changed) anyChanged = true;
        // Disabling with teleport leaves the long press and the pan as they are, so a drag already
        // under way can go on. Enabling applies to the whole list.
        const bool keep = !enabled && teleport && (i == 1 || i == 2);
        if (!keep) gestures_[i]->setEnabled(enabled);
    }
    setClipsToBounds(!enabled);
    // A gesture found in progress keeps its item; its own end then releases it.
    if (!enabled && !anyChanged) handlingLayer_.reset();
}

// A recogniser belongs to one view, so the button gets new ones. They are not in gestures_, so
// enabling, disabling and the check for running gestures do not reach them.
void SPXStickerCanvas::addLongPressAndPanGestureToButton(const std::shared_ptr<Button>& button) {
    if (!button) return;
    button->addGestureRecognizer(makeLongPressRecognizer());
    button->addGestureRecognizer(makePanRecognizer());
}

void SPXStickerCanvas::attachToEditContext(SPXImageEditContext& context) {
    auto self = std::static_pointer_cast<SPXStickerCanvas>(shared_from_this());
    context.stickerCanvas = self;
    // The context keeps the function below; through the weak pointer it does nothing once the
    // canvas is gone.
    std::weak_ptr<SPXStickerCanvas> weak = self;
    context.addStickerCanvasGesturesToButton = [weak](const std::shared_ptr<Button>& button) {
        if (auto canvas = weak.lock()) canvas->addLongPressAndPanGestureToButton(button);
    };
}

std::shared_ptr<GestureRecognizer> SPXStickerCanvas::makeLongPressRecognizer() {
    std::weak_ptr<SPXStickerCanvas> weak = std::static_pointer_cast<SPXStickerCanvas>(shared_from_this());
    auto press = std::make_shared<LongPressGestureRecognizer>(
        weak.lock(), "handleLongPressGesture:", [weak](GestureRecognizer& r) {
            if (auto canvas = weak.lock()) canvas->handleLongPressGesture(r);
        });
    press->setMinimumPressDuration(0.3);
    return press;
}

std::shared_ptr<GestureRecognizer> SPXStickerCanvas::makePanRecognizer() {
    std::weak_ptr<SPXStickerCanvas> weak = std::static_pointer_cast<SPXStickerCanvas>(shared_from_this());
    auto pan = std::make_shared<PanGestureRecognizer>(weak.lock(), "handlePanGesture:", [weak](GestureRecognizer& r) {
        if (auto canvas = weak.lock()) canvas->handlePanGesture(r);
    });
    // Limited to one finger, which leaves two-finger input to the pinch and the rotation.
    pan->setMinimumNumberOfTouches(1);
    pan->setMaximumNumberOfTouches(1);
    return pan;
}

// ---- Layer set ----

bool SPXStickerCanvas::isLayerOfHandling(const Layer& layer) { return A::isHandlingType(A::type(layer)); }

// Controls and free drawings are no items: selecting, hit testing and clearing pass over them.
bool SPXStickerCanvas::isSkipLayer(const Layer& layer) {
    const std::string type = A::type(layer);
    return A::isHandlingType(type) || type == A::kTypeBrushLayer;
}

// Items come in sublayer order, the bottom one first.
SPXStickerCanvas::Layers SPXStickerCanvas::stickerLayers() const {
    Layers items;
    for (const auto& sub : layer()->sublayers()) {
        if (!isSkipLayer(*sub)) items.push_back(sub);
    }
    return items;
}

SPXStickerCanvas::Layers SPXStickerCanvas::stickerLayersIncludeBrushDraw() const {
    Layers items;
    for (const auto& sub : layer()->sublayers()) {
        if (!isLayerOfHandling(*sub)) items.push_back(sub);
    }
    // A lone free drawing without strokes is no decoration.
    if (items.size() == 1 && A::type(*items[0]) == A::kTypeBrushLayer) {
        // A layer that has the drawing type but is not an SPXBrushLayer counts as empty too.
        auto drawing = std::dynamic_pointer_cast<SPXBrushLayer>(items[0]);
        if (!drawing || drawing->drawingPathList().empty()) items.clear();
    }
    return items;
}

// Replaces the stamps and texts on the canvas with those of a snapshot. Free drawings are not
// taken from the snapshot: the drawing on the canvas with the same id is moved to its place in the
// order.
void SPXStickerCanvas::setStickerLayers(const Layers& snapshot) {
    const std::array<std::shared_ptr<View>, 4> controls = {border_, widthView_, heightView_, handlerView_};
    // The controls leave first, so the index 0 used below counts among items and drawings alone.
    for (const auto& control : controls) control->removeFromSuperview();
    // A copy, because the loop removes layers from the list it would otherwise walk.
    Layers current = layer()->sublayers();
    for (auto it = current.rbegin(); it != current.rend(); ++it) {
        const std::string type = A::type(**it);
        if (type == A::kTypeStamp || type == A::kTypeText) (*it)->removeFromSuperlayer();
    }
    const Layers remaining = layer()->sublayers();
    std::int32_t restored = 0;
    // Going from the top down and inserting at the bottom keeps the order: for A, B, C it inserts
    // C, then B, then A, and A ends lowest.
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        const auto& item = *it;
        if (!item) continue;
        if (A::type(*item) == A::kTypeBrushLayer) {
            const auto id = A::stringValue(*item, A::kBrushLayerId);
            // A drawing without an id cannot be matched and is passed over, as is one whose id is
            // no longer on the canvas.
            if (!id) continue;
            for (const auto& drawing : remaining) {
                if (A::type(*drawing) == A::kTypeBrushLayer && A::stringValue(*drawing, A::kBrushLayerId) == id) {
                    layer()->insertSublayer_atIndex(drawing, 0);
                    break;
                }
            }
            continue;
        }
        layer()->insertSublayer_atIndex(item, 0);
        ++restored;
    }
    // Counts the inserted items; matched drawings do not add to it.
    layersCount_ = restored;
    if (auto o = owner()) o->stickerCanvasDidUndoLayer(this);
    // Added last, the controls lie above the items again, with the round handle on top.
    for (const auto& control : controls) addSubview(control);
}

void SPXStickerCanvas::hideControls() {
    handlerView_->setHidden(true);
    widthView_->setHidden(true);
    heightView_->setHidden(true);
    border_->setHidden(true);
}

// Removes the items but leaves free drawings and controls in place. Dropping the staged image
// means that a tap creates nothing until something is staged again.
void SPXStickerCanvas::clearCanvas() {
    layersCount_ = 0;
    hideControls();
    stickerImage_.reset();
    Layers current = layer()->sublayers();
    for (auto it = current.rbegin(); it != current.rend(); ++it) {
        if (!isSkipLayer(**it)) (*it)->removeFromSuperlayer();
    }
    // The selected layer has left the canvas by now, so deselectLayer sends the owner no
    // deselection for it.
    deselectLayer();
}

void SPXStickerCanvas::clearBrushLayers() {
    Layers current = layer()->sublayers();
    for (const auto& sub : current) {
        if (A::type(*sub) == A::kTypeBrushLayer) sub->removeFromSuperlayer();
    }
}

// ---- Selection ----

void SPXStickerCanvas::deselectLayer() {
    // Edit mode holds on to its item: neither the selection nor the controls change.
    if (isEditMode_) return;
    hideControls();
    auto selected = selectingLayer_.lock();
    if (!selected) {
        selectingLayer_.reset();
        return;
    }
    const auto& subs = layer()->sublayers();
    // The owner is told just for an item still on the canvas; one already removed is dropped
    // silently.
    const bool onCanvas = std::any_of(subs.begin(), subs.end(), [&](const LayerPtr& l) {
        return l == selected && !isSkipLayer(*l);
    });
    // Cleared before the owner is called, so a query from there finds no selection.
    selectingLayer_.reset();
    if (onCanvas) {
        if (auto o = owner()) o->stickerCanvas_didDeselectLayer(this, selected);
    }
}

// Takes the scales and the rotation off a layer when another layer than the last one read comes
// up.
void SPXStickerCanvas::readTrackedValues(const LayerPtr& layer) {
    // For the same layer the tracked values stay. During a snap they run on past what the
    // transform shows, and reading them back would lose that.
    if (prevLayer_.lock() == layer) return;
    const auto& t = layer->transform();
    scaleX_ = t.scaleX();
    // The y scale is kept as a magnitude, so signY_ starts at 1 for a scale other than zero; a
    // drag through the centre can turn it later.
    scaleY_ = std::fabs(t.scaleY());
    rotation_ = t.rotationZ();
    signX_ = scaleX_ > 0 ? 1.0f : -1.0f;
    signY_ = scaleY_ > 0 ? 1.0f : -1.0f;
    prevLayer_ = layer;
}

// Ends the old selection first, so the owner hears of the deselection before the new selection. In
// edit mode that step does nothing and the selection simply passes over.
void SPXStickerCanvas::selectLayer(const LayerPtr& layer) {
    if (!layer) return;
    deselectLayer();
    // The four handle settings are read again at each selection, so a changed setting shows the
    // next time an item is picked.
    showWidth_ = SPXSettings::getStampWidthHandlerMode() == 1;
    showHeight_ = SPXSettings::getStampHeightHandlerMode() == 1;
    showTextWidth_ = SPXSettings::getTextStampWidthHandlerMode() == 1;
    showTextHeight_ = SPXSettings::getTextStampHeightHandlerMode() == 1;
    selectingLayer_ = layer;
    processHandlingBorderLayer(layer);
    const std::string type = A::type(*layer);
    // The owner gets 2 for text, 3 for a collage card and 0 for the rest.
    const int kind = type == A::kTypeText ? 2 : type == A::kTypeCollage ? 3 : 0;
    if (auto o = owner()) o->stickerCanvas_didSelectLayer_type(this, layer, kind);
    // Has to come before the handles are shown: their places use signX_ and signY_, and the side
    // handles turn by rotation_.
    readTrackedValues(layer);
    showHandlingImageView(layer);
}

// Brings settings, border and handles up to date for the current selection without telling the
// owner.
void SPXStickerCanvas::refreshSelectLayer() {
    auto layer = selectingLayer_.lock();
    if (!layer) return;
    showWidth_ = SPXSettings::getStampWidthHandlerMode() == 1;
    showHeight_ = SPXSettings::getStampHeightHandlerMode() == 1;
    showTextWidth_ = SPXSettings::getTextStampWidthHandlerMode() == 1;
    showTextHeight_ = SPXSettings::getTextStampHeightHandlerMode() == 1;
    processHandlingBorderLayer(layer);
    readTrackedValues(layer);
    showHandlingImageView(layer);
}

// Takes the item off at once, with no flight to the trash and no deselection call to the owner.
void SPXStickerCanvas::removeSelectingLayer() {
    if (auto selected = selectingLayer_.lock()) selected->removeFromSuperlayer();
    selectingLayer_.reset();
    hideControls();
}

// Picks the topmost item other than the selected one and passes over items already flying to the
// trash. Returns false if none is left.
bool SPXStickerCanvas::selectNextLayer() {
    auto selected = selectingLayer_.lock();
    const Layers subs = layer()->sublayers();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        if (isSkipLayer(**it) || *it == selected || (*it)->animationForKey(kTrashKey)) continue;
        selectLayer(*it);
        return true;
    }
    return false;
}

// ---- Hit testing ----

SPXStickerCanvas::Layers SPXStickerCanvas::layerAtPoint_reverseSearch_limit(Point point, bool reverse, int limit) {
    // Sublayers run from bottom to top, so reverse true finds the lowest item first and false the
    // topmost. A limit of 0 collects each hit.
    Layers found;
    const Layers subs = layer()->sublayers();
    auto visit = [&](const LayerPtr& candidate) {
        if (limit != 0 && static_cast<int>(found.size()) >= limit) return false;
        if (!isSkipLayer(*candidate) && !isBeingThrown(*candidate) && containPoint_inLayer(point, candidate))
            found.push_back(candidate);
        return true;
    };
    if (reverse) {
        for (const auto& candidate : subs)
            if (!visit(candidate)) break;
    } else {
        for (auto it = subs.rbegin(); it != subs.rend(); ++it)
            if (!visit(*it)) break;
    }
    return found;
}

SPXStickerCanvas::LayerPtr SPXStickerCanvas::layerAtPoint_reverseSearch(Point point, bool reverse) {
    Layers found = layerAtPoint_reverseSearch_limit(point, reverse, 1);
    return found.empty() ? nullptr : found.front();
}

// A point counts if it lies in the layer's own bounds, edges included, or for stamps, texts and
// collage cards in the dotted touch area that makes small items easier to hit.
bool SPXStickerCanvas::containPoint_inLayer(Point point, const LayerPtr& target) {
    if (!target) return false;
    // A singular transform has no inverse: such a layer covers no point.
    const auto& t = target->transform();
    // The determinant of the flat part of the transform; zero means the layer is squashed to a
    // line or a point.
    const double det = double(t.m11) * t.m22 - double(t.m12) * t.m21;
    if (std::isfinite(det) && det != 0) {
        // In the layer's own coordinates the test is a plain rectangle check, whatever the
        // rotation, scale or mirroring.
        const Point local = target->convertPoint_fromLayer(point, layer().get());
        const Rect bounds = target->bounds();
        if (std::isfinite(local.x) && std::isfinite(local.y) && local.x >= bounds.origin.x &&
            local.y >= bounds.origin.y && local.x <= bounds.origin.x + bounds.size.width &&
            local.y <= bounds.origin.y + bounds.size.height)
            return true;
    } else {
        return false;
    }
    const std::string type = A::type(*target);
    if (type == A::kTypeStamp || type == A::kTypeText || type == A::kTypeCollage)
        return border_->isPoint_inDottedLayer(point, target);
    return false;
}

// The segment joins the two fingers, so a gesture can take hold of a small item with both fingers
// outside it. The corners used are those the border holds from its last drawing.
bool SPXStickerCanvas::isIntersectInSticker(Point a, Point b) {
    return border_->isIntersectInStickerLayer_points(selectingLayer_.lock(), {a, b});
}

// ---- Creation ----

SPXStickerCanvas::CGFloat SPXStickerCanvas::calcCreateLayerScale_zoomScale(const LayerPtr&, CGFloat zoomScale) {
    // Makes a new item look equally large at each zoom: at zoom 2 it is created at scale 0.5.
    return zoomScale == 0 ? 1.0f : 1.0f / zoomScale;
}

SPXStickerCanvas::CGFloat SPXStickerCanvas::getCurrentRotationAngle() const {
    // Orientation 2 is a half turn, 3 is 90 degrees and 4 is 270 degrees; other values leave the
    // item upright.
    switch (orientation_) {
        case 2: return static_cast<CGFloat>(kPi);
        case 3: return static_cast<CGFloat>(kPi / 2);
        case 4: return static_cast<CGFloat>(3 * kPi / 2);
        default: return 0;
    }
}

void SPXStickerCanvas::createNewLayerWithImage_atPoint_scale_animation_text_fontName_fontURL_fontSize(
    const ImagePtr& image, Point point, CGFloat scale, bool animated, const std::optional<std::string>& text,
    const std::optional<std::string>& fontName, const std::optional<std::string>& fontURL, CGFloat fontSize) {
    // Reached when the staged image could not be found; nothing has been changed yet at this
    // point.
    if (!image) {
        platform::foundation::log("SPXStickerCanvas: nothing is staged; no item created");
        return;
    }
    if (!isCanCreate_) return;
    // Trashing counts down without a lower limit, so a negative count starts again from zero.
    if (layersCount_ < 0) layersCount_ = 0;
    handlerView_->setHidden(true);
    widthView_->setHidden(true);
    heightView_->setHidden(true);
    allClearCount_ = 0;
    if (auto selected = selectingLayer_.lock()) {
        const auto& subs = layer()->sublayers();
        // The old selection ends here without a deselection call. A selected layer that is not a
        // sublayer is left alone.
        if (std::find(subs.begin(), subs.end(), selected) != subs.end()) {
            border_->setHidden(true);
            selectingLayer_.reset();
        }
    }

    auto item = SPXStickerLayer::layer();
    item->setName(stickerName_);
    item->setContents(image->CGImage());
    item->setPosition(point);
    // The picture is kept beside the contents so that updateWithLayer and resetLayerName can stage
    // it again later.
    A::setImage(*item, A::kOriginalImage, image);
    // Stores the staged scale, which a later load puts back; the size of this layer comes from the
    // scale argument.
    A::setFloat(*item, A::kOriginalScale, originalStickerScale_);
    A::setFloat(*item, A::kHue, 0);
    A::setFloat(*item, A::kSaturation, 0);
    A::setFloat(*item, A::kBrightness, 0);
    A::setRect(*item, A::kTextRect, Rect());
    A::setFloat(*item, A::kOpacity, 1);
    const auto stroke = SPXTextStampMaker::defaultTextStrokeColor();
    A::setFloat(*item, A::kStrokeHue, UIColorColorSpaces::hw_hueComponent(stroke));
    A::setFloat(*item, A::kStrokeSaturation, UIColorColorSpaces::hw_saturationComponent(stroke));
    A::setFloat(*item, A::kStrokeBrightness, UIColorColorSpaces::hw_brightnessComponent(stroke));
    A::setFloat(*item, A::kStrokeOpacity, 0);
    item->setOpacity(1);
    A::setBool(*item, A::kFlip, false);
    A::setFloat(*item, A::kZoomScale, zoomScale_);
    // Missing text and font name are stored as empty strings, while a missing font URL is not
    // stored.
    A::setString(*item, A::kFontText, text.value_or(std::string()));
    A::setString(*item, A::kFontName, fontName.value_or(std::string()));
    A::setFloat(*item, A::kFontSize, fontSize);
    if (fontURL) A::setString(*item, A::kFontURL, fontURL);
    A::setBool(*item, A::kDetailControlDisabled, isDetailControlDisabled_);

    // The size in points times the image's own scale gives pixels: 100 points at image scale 2 are
    // 200 pixels, and a scale of 0.25 makes the item 50 points wide.
    const Size pixels(image->size().width * image->scale(), image->size().height * image->scale());
    item->setBounds(Rect(0, 0, scale * pixels.width, scale * pixels.height));
    const CGFloat s = calcCreateLayerScale_zoomScale(item, zoomScale_);
    Transform3D transform = Transform3D::identity().scaled(s, s, 1);
    ++layersCount_;
    const CGFloat angle = getCurrentRotationAngle();

    // A layer loaded back replaces the values written above. Both the flag and the image are
    // needed, so a flag raised by staging text has no effect without a loaded image.
    if (isChanged_ && change_.image) {
        // Keeps the size on screen when the zoom has changed since loading: taken at zoom 2 and
        // created at zoom 1, the transform is doubled.
        const CGFloat k = zoomScale_ == 0 ? 1.0f : change_.zoomScale / zoomScale_;
        transform = change_.transform.scaled(k, k, 1);
        item->setContents(change_.image->CGImage());
        item->setAnchorPoint(change_.anchorPoint);
        item->setBounds(change_.bounds);
        A::setFloat(*item, A::kHue, change_.hue);
        A::setFloat(*item, A::kSaturation, change_.saturation);
        A::setFloat(*item, A::kBrightness, change_.brightness);
        item->setOpacity(change_.transparency);
        A::setBool(*item, A::kFlip, change_.flip);
        A::setString(*item, A::kFontText, change_.fontText);
        A::setString(*item, A::kFontName, change_.fontName);
        A::setFloat(*item, A::kFontSize, change_.fontSize);
        A::setString(*item, A::kFontURL, change_.fontURL);
        A::setRect(*item, A::kTextRect, change_.textRect);
        A::setFloat(*item, A::kOpacity, change_.opacity);
        A::setFloat(*item, A::kBorderWidth, change_.borderWidth);
        A::setFloat(*item, A::kStrokeHue, change_.strokeHue);
        A::setFloat(*item, A::kStrokeSaturation, change_.strokeSaturation);
        A::setFloat(*item, A::kStrokeBrightness, change_.strokeBrightness);
        A::setFloat(*item, A::kStrokeOpacity, change_.strokeOpacity);
        A::setFloat(*item, A::kStrokeWidth, change_.strokeWidth);
    } else {
        change_.zoomScale = zoomScale_;
    }
    const int degrees = static_cast<int>(std::floor(angle * 180.0 / kPi));
    // On a quarter turn the x and y scales change places before the rotation: scales 2 and 1
    // become 1 and 2. With a zero scale this is left out, as it would be divided by.
    if (degrees == 90 || degrees == 270) {
        const CGFloat sx = transform.scaleX(), sy = transform.scaleY();
        if (sx != 0 && sy != 0) transform = transform.scaled(std::fabs(sy / sx), std::fabs(sx / sy), 1);
    }
    // The rotation comes after the scaling, so it turns the scaled item as a whole and does not
    // skew it.
    transform = transform.concat(Transform3D::makeRotation(angle, 0, 0, 1));
    item->setTransform(transform);
    // Records the angle added here, which resetLayerName takes out again before the item is
    // rebuilt.
    A::setFloat(*item, A::kRotationAngle, angle);

    layer()->addSublayer(item);
    // The controls stay above every item.
    for (const auto& control : std::array<std::shared_ptr<View>, 4>{border_, widthView_, heightView_, handlerView_})
        bringSubviewToFront(control);
    if (animated) {
        // The owner is told in this order: the animation is about to start, the layer exists, and
        // later the animation has finished.
        if (auto o = owner()) o->stickerCanvas_willBeginCreateStampAnimation(this, item);
    }
    beginCreateAnimation(item, image, animated);
}

void SPXStickerCanvas::createNewLayerWithImage_atPoint_scale_animation(const ImagePtr& image, Point point,
                                                                       CGFloat scale, bool animated) {
    createNewLayerWithImage_atPoint_scale_animation_text_fontName_fontURL_fontSize(image, point, scale, animated,
                                                                                  std::nullopt, std::nullopt,
                                                                                  std::nullopt, 0);
}

void SPXStickerCanvas::createNewLayerWithTextImage_text_fontName_fontURL_fontSize_atPoint_scale_animation_Emoji(
    const ImagePtr& image, const std::optional<std::string>& text, const std::optional<std::string>& fontName,
    const std::optional<std::string>& fontURL, CGFloat fontSize, Point point, CGFloat scale, bool animated, bool) {
    // The given scale replaces the staged one, as the item stores it for loading back later.
    originalStickerScale_ = scale;
    // Without this, values left in change_ from a loaded layer would override the text and font
    // passed in. The last argument plays no part.
    isChanged_ = false;
    createNewLayerWithImage_atPoint_scale_animation_text_fontName_fontURL_fontSize(image, point, scale, animated, text,
                                                                                  fontName, fontURL, fontSize);
}

void SPXStickerCanvas::createNewLayerWithImage_atPoint_animation(const ImagePtr& image, Point point, bool animated) {
    createNewLayerWithImage_atPoint_scale_animation(image, point, originalStickerScale_, animated);
}

// Puts the staged image in the middle of the visible area. With offset 100, width 300 and zoom 2,
// x is 50 + 75 = 125.
void SPXStickerCanvas::createNewStickerWithAnimation(bool animated) {
    const CGFloat z = zoomScale_ == 0 ? 1.0f : zoomScale_;
    const Size size = frame().size;
    const Point centre(scrollContentOffset_.x / z + (size.width / z) / 2,
                       scrollContentOffset_.y / z + (size.height / z) / 2);
    createNewLayerWithImage_atPoint_animation(stickerImage_, centre, animated);
}

// The item dips to 85 percent of its size after 0.06 seconds and is back at full size after 0.2.
void SPXStickerCanvas::beginCreateAnimation(const LayerPtr& item, const ImagePtr& image, bool animated) {
    if (animated) {
        auto animation = KeyframeAnimation::animationWithKeyPath("bounds.size");
        const Size size = item->bounds().size;
        animation->setValues({AnimationValue(size), AnimationValue(Size(size.width * 0.85f, size.height * 0.85f)),
                              AnimationValue(size)});
        animation->setKeyTimes({0, 0.3, 1});
        // Eases into the dip and out of the spring back.
        animation->setTimingFunctions({MediaTimingFunction::functionWithName(MediaTimingFunction::Name::EaseIn),
                                       MediaTimingFunction::functionWithName(MediaTimingFunction::Name::EaseOut)});
        animation->setDuration(0.2);
        animation->setRepeatCount(1);
        animation->setCumulative(true);
        // Kept on the layer past its end, so that animationDidStop_finished finds it under its key
        // and then removes it.
        animation->setRemovedOnCompletion(false);
        animation->setFillMode(FillMode::Forwards);
        animation->setDelegate(std::static_pointer_cast<AnimationDelegate>(
            std::static_pointer_cast<SPXStickerCanvas>(shared_from_this())));
        animation->setValue_forKey(Value(std::static_pointer_cast<platform::foundation::Object>(item)), "Layer");
        animation->setValue_forKey(Value(std::static_pointer_cast<platform::foundation::Object>(image)),
                                   "createStampImagePointer");
        item->addAnimation_forKey(animation, kCreateKey);
    }
    // Sent whether or not an animation runs, and at once, so the item may still be moving when the
    // owner gets it.
    if (auto o = owner()) o->stickerCanvas_didCreateNewLayer(this, item);
}

// ---- Trash ----

void SPXStickerCanvas::beginTrashAnimation(const LayerPtr& item, bool allClear) {
    // The item shrinks to nothing while it flies to the trash point, which is given in screen
    // points and converted to canvas points here.
    const CGFloat z = zoomScale_ == 0 ? 1.0f : zoomScale_;
    auto shrink = BasicAnimation::animationWithKeyPath("bounds.size");
    shrink->setToValue(AnimationValue(Size(0, 0)));
    auto fly = BasicAnimation::animationWithKeyPath("position");
    fly->setToValue(AnimationValue(Point((scrollContentOffset_.x + trashPoint_.x) / z,
                                         (scrollContentOffset_.y + trashPoint_.y) / z)));
    auto group = AnimationGroup::animation();
    group->setAnimations({shrink, fly});
    group->setDuration(0.3);
    // Holds the item shrunk at the trash point until it is removed; otherwise it could reappear at
    // full size for a moment.
    group->setRemovedOnCompletion(false);
    group->setFillMode(FillMode::Forwards);
    group->setDelegate(
        std::static_pointer_cast<AnimationDelegate>(std::static_pointer_cast<SPXStickerCanvas>(shared_from_this())));
    group->setValue_forKey(Value(std::static_pointer_cast<platform::foundation::Object>(item)), "Layer");
    // The key decides what follows the flight: a report for one item, or a check whether the whole
    // canvas is empty.
    item->addAnimation_forKey(group, allClear ? kAllClearKey : kTrashKey);
}

void SPXStickerCanvas::trashLayerWithNextSelection(bool next) {
    auto selected = selectingLayer_.lock();
    if (!selected) return;
    if (selectingDetailLayer_.lock() == selected) selectingDetailLayer_.reset();
    // Counted down at the start of the flight, although the layer stays a sublayer until the end.
    --layersCount_;
    hideControls();
    beginTrashAnimation(selected, false);
    // If another item takes over, selectLayer has already ended the old selection; deselectLayer
    // is needed when there is none or when none was asked for.
    if (!(next && selectNextLayer())) deselectLayer();
}

void SPXStickerCanvas::trashAllLayers() {
    layersCount_ = 0;
    hideControls();
    selectingDetailLayer_.reset();
    const Layers items = stickerLayers();
    // The number of sublayers that will stay, controls and drawings. With 4 controls, 1 drawing
    // and 3 items it is 5, and the last item is gone once the count is down to 5.
    skipLayersCountForTrash_ = static_cast<std::int32_t>(layer()->sublayers().size() - items.size());
    for (const auto& item : items) beginTrashAnimation(item, true);
    deselectLayer();
}

// Finds out what ended by comparing the animation with the ones on the layer. This relies on the
// animations not removing themselves when complete.
void SPXStickerCanvas::animationDidStop_finished(const std::shared_ptr<Animation>& animation, bool finished) {
    auto item = std::dynamic_pointer_cast<Layer>(animation->valueForKey("Layer").asObject());
    // Needs the layer stored with the animation. The transform half of an adjustment move is given
    // none, so the position half alone finishes the move.
    if (!item) return;
    if (item->animationForKey(kCreateKey) == animation) {
        item->removeAllAnimations();
        if (auto o = owner()) o->stickerCanvas_didFinishCreateStampAnimation(this, item);
    } else if (item->animationForKey(kTrashKey) == animation) {
        item->removeAllAnimations();
        item->removeFromSuperlayer();
        if (auto o = owner()) o->stickerCanvasDidTrashLayer(this);
    } else if (item->animationForKey(kAllClearKey) == animation) {
        item->removeAllAnimations();
        item->removeFromSuperlayer();
        // Flights end one by one; the owner is told when just the sublayers counted in
        // trashAllLayers are left.
        if (static_cast<std::int32_t>(layer()->sublayers().size()) <= skipLayersCountForTrash_) {
            if (auto o = owner()) o->stickerCanvasDidTrashAllLayers(this);
        }
    } else if (item->animationForKey("goToAdjustmentMove") == animation) {
        finishGoToAdjustment(animation);
    } else if (item->animationForKey("comeBackAdjustmentMove") == animation) {
        finishComeBackAdjustment(animation);
    } else if (!animation->valueForKey("layerZPositionSendDirection").isNull()) {
        animationDidStopOfSendSelectingLayerZPosition(animation, finished);
    }
}

// ---- Handles and border ----

SPXStickerCanvas::LayerPtr SPXStickerCanvas::handlingBorderLayer() const { return border_ ? border_->layer() : nullptr; }

std::shared_ptr<View> SPXStickerCanvas::handlerImageView() const { return handlerView_; }

// Scales a rectangle about the layer's position by the transform's scales, ignoring rotation and
// mirroring. With scale 2 and position x 100, an origin of 80 and a width of 40 become 60 and 80.
SPXStickerCanvas::Rect SPXStickerCanvas::rectFromLayerScaleTransform_initialRect(const LayerPtr& target,
                                                                                   const Rect& rect) const {
    const auto& t = target->transform();
    // The length of a transform row is the scale along that axis. Rotation does not change it and
    // a sign does not show in it.
    const double kx = std::sqrt(double(t.m11) * t.m11 + double(t.m12) * t.m12 + double(t.m13) * t.m13);
    const double ky = std::sqrt(double(t.m21) * t.m21 + double(t.m22) * t.m22 + double(t.m23) * t.m23);
    // A broken transform leaves the rectangle as it came instead of passing on unusable numbers.
    if (!std::isfinite(kx) || !std::isfinite(ky)) return rect;
    const Point p = target->position();
    return Rect(static_cast<CGFloat>((rect.origin.x - p.x) * kx + p.x), static_cast<CGFloat>((rect.origin.y - p.y) * ky + p.y),
                static_cast<CGFloat>(rect.size.width * kx), static_cast<CGFloat>(rect.size.height * ky));
}

// Gives the place of the round handle, the upper corner on the side chosen by s. When one axis is
// mirrored, s is -1 and the corner is taken from the other local side.
SPXStickerCanvas::Point SPXStickerCanvas::calcUpperPos(const LayerPtr& target) const {
    const Point p = target->position();
    const CGFloat s = signX_ * signY_;
    if (border_->isDottedLayerHidden()) {
        // Without the dotted area the corner of the bounds is scaled and rotated like the layer.
        // The dotted area has a size of its own, so its corner below is rotated but not scaled.
        const Size b = target->bounds().size;
        return border_->pointFromLayerTransform_initialPoint(target, Point(p.x + s * b.width / 2, p.y - b.height / 2));
    }
    const Size d = border_->dottedLayerSize();
    return border_->rotatedPointForLayer_fromPoint(target, Point(p.x + s * d.width / 2, p.y - d.height / 2));
}

void SPXStickerCanvas::updateWidthResizingView() {
    const CGFloat z = zoomScale_ == 0 ? 1.0f : zoomScale_;
    // Dividing by the zoom keeps the handle equally large on screen; the rotation keeps it in line
    // with the item's side.
    widthView_->layer()->setTransform(
        Transform3D::makeScale(1 / z, 1 / z, 1).concat(Transform3D::makeRotation(rotation_, 0, 0, 1)));
}

void SPXStickerCanvas::updateHeightResizingView() {
    const CGFloat z = zoomScale_ == 0 ? 1.0f : zoomScale_;
    heightView_->layer()->setTransform(
        Transform3D::makeScale(1 / z, 1 / z, 1).concat(Transform3D::makeRotation(rotation_, 0, 0, 1)));
}

void SPXStickerCanvas::updatePositionAndScaleOfHandlersForLayer(const LayerPtr& layer) {
    if (!layer) return;
    // A free collage card's handles go around its stroked frame, outside the white border.
    const LayerPtr target = SPXStickerLayer::selectionOutlineLayer(layer);
    const Point up = calcUpperPos(target);
    // An unusable corner leaves the handles where they were last.
    if (std::isnan(up.x) || std::isnan(up.y)) return;
    const CGFloat z = zoomScale_ == 0 ? 1.0f : zoomScale_;
    handlerView_->layer()->setPosition(up);
    // The round handle is rescaled for the zoom but not turned with the item, unlike the side
    // handles.
    handlerView_->layer()->setTransform(handlerViewTransform_.scaled(1 / z, 1 / z, 1));
    const Point p = target->position();
    const CGFloat s = signX_ * signY_;
    const bool hidden = border_->isDottedLayerHidden();
    const Size b = target->bounds().size, d = border_->dottedLayerSize();
    // The width handle sits in the middle of a vertical side, opposite the round handle, and the
    // height handle in the middle of the bottom side. Both follow the dotted area while it shows,
    // like calcUpperPos.
    widthView_->layer()->setPosition(
        hidden ? border_->pointFromLayerTransform_initialPoint(target, Point(p.x - s * b.width / 2, p.y))
               : border_->rotatedPointForLayer_fromPoint(target, Point(p.x - s * d.width / 2, p.y)));
    updateWidthResizingView();
    heightView_->layer()->setPosition(
        hidden ? border_->pointFromLayerTransform_initialPoint(target, Point(p.x, p.y + b.height / 2))
               : border_->rotatedPointForLayer_fromPoint(target, Point(p.x, p.y + d.height / 2)));
    updateHeightResizingView();
}

void SPXStickerCanvas::processHandlingBorderLayer(const LayerPtr& target) {
    if (!target) return;
    bringSubviewToFront(border_);
    // The control in use is raised last and so lies on top: the height handle in mode 3, the width
    // handle in mode 2, the round one in modes 0 and 1.
    switch (handlingMode_) {
        case 3:
            for (const auto& v : {handlerView_, widthView_, heightView_}) bringSubviewToFront(v);
            break;
        case 2:
            for (const auto& v : {handlerView_, heightView_, widthView_}) bringSubviewToFront(v);
            break;
        case 0:
        case 1:
            for (const auto& v : {widthView_, heightView_, handlerView_}) bringSubviewToFront(v);
            break;
        default: break;
    }
    border_->drawBorder_zoomScale(target, zoomScale_);
}

void SPXStickerCanvas::showHandlingImageView(const LayerPtr& target) {
    if (!target) return;
    SPXSkinManager::setCommonHandlerNormalImage(handlerView_);
    widthView_->setImage(widthNormal_);
    heightView_->setImage(heightNormal_);
    // From here on drags on a handle act on this layer: dragStep hands handlingPressedLayer_ to
    // the scaling and stretching steps.
    handlingPressedLayer_ = target;
    handlerView_->setHidden(false);
    const bool text = A::type(*target) == A::kTypeText;
    widthView_->setHidden(!(text ? showTextWidth_ : showWidth_));
    heightView_->setHidden(!(text ? showTextHeight_ : showHeight_));
    // The border is drawn before the handles are placed, because their places depend on whether
    // the dotted area shows and on its size.
    border_->drawBorder_zoomScale(target, zoomScale_);
    updatePositionAndScaleOfHandlersForLayer(target);
    switch (handlingMode_) {
        case 0:
        case 1:
            for (const auto& v : {widthView_, heightView_, handlerView_}) bringSubviewToFront(v);
            break;
        case 2:
            for (const auto& v : {handlerView_, heightView_, widthView_}) bringSubviewToFront(v);
            break;
        case 3:
            for (const auto& v : {handlerView_, widthView_, heightView_}) bringSubviewToFront(v);
            break;
        default: break;
    }
}

// To be called after a zoom change, since the border and the handles are drawn for a given zoom.
void SPXStickerCanvas::processZoomScaleHandlingLayer() {
    if (auto selected = selectingLayer_.lock()) {
        processHandlingBorderLayer(selected);
        updatePositionAndScaleOfHandlersForLayer(selected);
    }
}

bool SPXStickerCanvas::isPointInHandlingImage(Point point) {
    if (handlerView_->isHidden()) return false;
    const CGFloat z = zoomScale_ == 0 ? 1.0f : zoomScale_;
    // Ten screen points of extra room around the handle: at zoom 2 that is 5 canvas points.
    const Rect area = handleFrame(*handlerView_, 10 / z);
    // The query also sets the handle's transform for the current zoom, after the frame has been
    // read. The two side handle queries do the same.
    handlerView_->layer()->setTransform(handlerViewTransform_.scaled(1 / z, 1 / z, 1));
    return area.contains(point);
}

bool SPXStickerCanvas::isPointInWidthHandler(Point point) {
    // A hidden handle takes no touch, so an item whose side handles are turned off is not
    // stretched by accident.
    if (widthView_->isHidden()) return false;
    const CGFloat z = zoomScale_ == 0 ? 1.0f : zoomScale_;
    const bool inside = handleFrame(*widthView_, 10 / z).contains(point);
    updateWidthResizingView();
    return inside;
}

bool SPXStickerCanvas::isPointInHeightHandler(Point point) {
    if (heightView_->isHidden()) return false;
    const CGFloat z = zoomScale_ == 0 ? 1.0f : zoomScale_;
    const bool inside = handleFrame(*heightView_, 10 / z).contains(point);
    updateHeightResizingView();
    return inside;
}

// ---- Transforms ----

double SPXStickerCanvas::snapAngle(double d) {
    // The base is the multiple of 90 at or below the angle, and up to 3 degrees above it the angle
    // snaps: 92 becomes 90, 94 stays 94 and -88 becomes -90.
    const double base = std::floor(d / 90.0) * 90.0;
    if ((base - 3 <= d && d <= base + 3) || (-(base + 3) <= d && d <= -(base - 3))) return base;
    return d;
}

namespace {

// The exact comparison works because snapAngle returns exact multiples of 90. Zero counts too, so
// an upright item shows the snap colour while it is handled.
bool isRightAngle(double degrees) { return std::fmod(std::fabs(degrees), 90.0) == 0; }
// Both scales have to lie within 5 percent of 1, mirrored or not: 0.97 and -1.04 pass, 0.97 and
// 1.2 do not.
bool isUnitTick(double sx, double sy) {
    return std::fabs(sx) >= 0.95 && std::fabs(sx) <= 1.05 && std::fabs(sy) >= 0.95 && std::fabs(sy) <= 1.05;
}
float unitWithSign(float v) { return v < 0 ? -1.0f : 1.0f; }

}  // namespace

// The border shows the snap colour for a right angle or for natural scale, but the result and
// scaleTick_ stand for the scale alone. Callers use the result to decide whether to draw at
// exactly 1.
bool SPXStickerCanvas::markSnappedBorder(double degrees, CGFloat sx, CGFloat sy) {
    const bool tick = isUnitTick(sx, sy);
    border_->setStickerBorderLayerType(isRightAngle(degrees) || tick ? 2 : 0);
    scaleTick_ = tick;
    return tick;
}

// Builds the transform anew from the tracked values, scale first and then rotation, so rounding
// does not pile up over a long drag.
void SPXStickerCanvas::applyScaleRotation(const LayerPtr& target, CGFloat sx, CGFloat sy, CGFloat radians) {
    target->setTransform(Transform3D::makeScale(sx, sy, 1).concat(Transform3D::makeRotation(radians, 0, 0, 1)));
}

bool SPXStickerCanvas::beginHandlingIfNeeded(const LayerPtr& target) {
    // The owner hears of the beginning once per gesture, while no item is being handled yet.
    if (handlingLayer_.expired()) {
        if (auto o = owner()) o->stickerCanvas_didBeginHandlingLayer(this, target);
    }
    selectingLayer_ = target;
    handlingLayer_ = target;
    return true;
}

// One step of a drag on the round handle: the distance to the centre sets the scale and the
// direction sets the angle.
void SPXStickerCanvas::processHandlingLayer_point(const LayerPtr& target, Point point) {
    if (!target) return;
    if (handlingLayer_.expired()) {
        if (auto o = owner()) o->stickerCanvas_didBeginHandlingLayer(this, target);
    }
    const Point p = target->position();
    const float prevDistance = length(p, prevLocation_);
    // The scale step is the ratio of the distances: from 100 to 110 points it is 1.1. With the
    // last point exactly on the centre it is 1, and the method returns further down before
    // changing the layer.
    const float f = prevDistance == 0 ? 1.0f : length(p, point) / prevDistance;
    // The limits apply in the direction of the step, so an item beyond the maximum can still be
    // made smaller and one below the minimum larger.
    if (f > 1 && (std::fabs(f * scaleX_) > maxStickerScale(target) || std::fabs(f * scaleY_) > maxStickerScale(target)))
        return;
    if (f < 1 && (std::fabs(f * scaleX_) < minStickerScale(target) || std::fabs(f * scaleY_) < minStickerScale(target)))
        return;
    selectingLayer_ = target;
    handlingLayer_ = target;
    if (prevDistance == 0) return;
    processHandlingBorderLayer(target);
    SPXSkinManager::setCommonHandlerHighlightedImage(handlerView_);
    handlerView_->setHidden(false);
    const Size handle = handlerView_->frame().size;
    // The 40-point handle is scaled by 1 / zoom, so below a zoom of 0.8 its frame exceeds 50 and
    // the item is not changed.
    if (handle.width > 50 || handle.height > 50) return;

    // Rotate and scale about the centre, following the finger.
    const Rect r = rectFromLayerScaleTransform_initialRect(target, target->bounds());
    const CGFloat s = signX_ * signY_;
    const Point up = calcUpperPos(target);
    const Size b = target->bounds().size;
    const Point c = border_->pointFromLayerTransform_initialPoint(target, Point(p.x + s * b.width / 2, p.y - b.height / 2));
    // The first two angles point to the handle and to the item's real corner. Their difference is
    // zero unless the dotted area moves the handle off that corner, and then it makes up for it.
    const double a1 = std::atan2(p.y - up.y, up.x - p.x), a2 = std::atan2(p.y - c.y, c.x - p.x);
    // The angle of the item's diagonal plus the finger's direction gives the rotation. For a
    // square, 45 degrees plus a finger at upper right, -45 with y pointing down, gives 0.
    const double a3 = std::atan2(r.size.height / 2, s * r.size.width / 2), a4 = std::atan2(point.y - p.y, point.x - p.x);
    double angle = a3 + (a1 - a2) + a4;
    // A negative y scale already turns the picture over, which the extra half turn makes up for.
    if (scaleY_ < 0) angle += kPi;
    const double degrees = snapAngle(angle * 180.0 / kPi);
    float factor = f;
    // An item with a dotted area is tiny, so growing is helped along, from 1.1 to 1.12, and a
    // factor of 1 or less loses another 0.01.
    if (!border_->isDottedLayerHidden()) factor = factor > 1 ? factor + 0.02f : factor - 0.01f;
    CGFloat sx = factor * scaleX_, sy = factor * scaleY_;
    // Near natural size the layer is drawn at exactly 1 with its signs kept.
    if (markSnappedBorder(degrees, sx, sy)) {
        sx = unitWithSign(sx);
        sy = unitWithSign(sy);
    }
    const CGFloat radians = static_cast<CGFloat>(degrees * kPi / 180.0);
    applyScaleRotation(target, sx, sy, radians);
    // The tracked scales take the real factor, not the snapped one. Otherwise small steps could
    // not lead out of the 5 percent band again.
    scaleX_ *= factor;
    scaleY_ *= factor;
    rotation_ = radians;
    processHandlingBorderLayer(target);
    updatePositionAndScaleOfHandlersForLayer(target);
    isHandlingLayer_ = true;
    isMovingLayer_ = isHandlingWidth_ = isHandlingHeight_ = false;
    processHandlingBorderLayer(target);
    // The round handle is raised last because it is the one being dragged.
    for (const auto& v : {widthView_, heightView_, handlerView_}) bringSubviewToFront(v);
}

void SPXStickerCanvas::processHandlingLayer_scale(const LayerPtr& target, CGFloat scale) {
    if (!target || prevScale_ == 0) return;
    // The recogniser gives the scale since the gesture began, so the step is the quotient: 1.32
    // after 1.2 is a step of 1.1.
    float f = scale / prevScale_;
    const CGFloat maxS = maxStickerScale(target), minS = minStickerScale(target);
    // Compared with their signs: a mirrored item (negative tracked x scale) is not pinched.
    if (scaleX_ * f > maxS || scaleY_ * f > maxS || scaleX_ * f < minS || scaleY_ * f < minS) return;
    beginHandlingIfNeeded(target);
    processHandlingBorderLayer(target);
    const Size handle = handlerView_->frame().size;
    if (handle.width > 50 || handle.height > 50) return;
    if (!border_->isDottedLayerHidden()) f = f > 1 ? f + 0.02f : f - 0.01f;
    // Used for the border colour alone; the item keeps its tracked rotation while it is pinched.
    const double degrees = snapAngle(rotation_ * 180.0 / kPi);
    CGFloat sx = f * scaleX_, sy = f * scaleY_;
    if (markSnappedBorder(degrees, sx, sy)) {
        sx = unitWithSign(sx);
        sy = unitWithSign(sy);
    }
    scaleX_ *= f;
    scaleY_ *= f;
    applyScaleRotation(target, sx, sy, rotation_);
    processHandlingBorderLayer(target);
    updatePositionAndScaleOfHandlersForLayer(target);
    // Moves on only when a step was applied. After a step refused by the limits, the next one is
    // still measured from the last applied scale.
    prevScale_ = scale;
    isMovingLayer_ = isHandlingLayer_ = isHandlingWidth_ = isHandlingHeight_ = false;
    processHandlingBorderLayer(target);
    for (const auto& v : {widthView_, heightView_, handlerView_}) bringSubviewToFront(v);
}

// r is the whole angle in radians, the one at the start of the gesture plus the turn so far, not a
// step.
void SPXStickerCanvas::processHandlingLayer_rotation(const LayerPtr& target, CGFloat r) {
    if (!target) return;
    beginHandlingIfNeeded(target);
    processHandlingBorderLayer(target);
    const Size handle = handlerView_->frame().size;
    if (handle.width > 50 || handle.height > 50) return;
    // One full turn is taken off: 370 degrees is handled as 10.
    if (r > 2 * kPi) r -= static_cast<CGFloat>(2 * kPi);
    const double degrees = snapAngle(r * 180.0 / kPi);
    // A scale near 1 is only noted in scaleTick_ here; endHandling then brings the item to exactly
    // 1.
    markSnappedBorder(degrees, scaleX_, scaleY_);
    const CGFloat radians = static_cast<CGFloat>(degrees * kPi / 180.0);
    applyScaleRotation(target, scaleX_, scaleY_, radians);
    // The snapped angle can be stored because the next call brings the total from the gesture
    // again, so the snap does not hold the item fast.
    rotation_ = radians;
    processHandlingBorderLayer(target);
    updatePositionAndScaleOfHandlersForLayer(target);
    isMovingLayer_ = isHandlingLayer_ = isHandlingWidth_ = isHandlingHeight_ = false;
    processHandlingBorderLayer(target);
    for (const auto& v : {widthView_, heightView_, handlerView_}) bringSubviewToFront(v);
}

void SPXStickerCanvas::processHandlingLayerWidth_point(const LayerPtr& target, Point point) {
    stretchAlongSide(target, point, true);
}

void SPXStickerCanvas::processHandlingLayerHeight_point(const LayerPtr& target, Point point) {
    stretchAlongSide(target, point, false);
}

// A drag on the width or height handle stretches the item along that side by twice the drag's
// component towards the handle (the item stays centred), so a drag through the centre mirrors it.
// Within 5% of the other side's scale the item snaps square once (a tick) until the drag leaves
// that band; a scale at (almost) zero is skipped, so the item never collapses to nothing.
void SPXStickerCanvas::stretchAlongSide(const LayerPtr& target, Point point, bool width) {
    if (!target) return;
    beginHandlingIfNeeded(target);
    // A previous point exactly on the centre gives no change for this step.
    if (target->position() == prevLocation_) return;
    processHandlingBorderLayer(target);
    const auto& handleView = width ? widthView_ : heightView_;
    handleView->setImage(width ? widthPressed_ : heightPressed_);
    handleView->setHidden(false);
    // The handle's place shows the direction of the stretch, also for a rotated item. A handle on
    // the centre has no direction, so the length is checked before dividing.
    const Point handle = handleView->layer()->position(), p = target->position();
    const float n = length(handle, p);
    if (n > 0) {
        const float ux = (handle.x - p.x) / n, uy = (handle.y - p.y) / n;
        // The part of the drag along that direction; moving across it does not stretch the item.
        const float d = (point.x - prevLocation_.x) * ux + (point.y - prevLocation_.y) * uy;
        const auto size = rectFromLayerScaleTransform_initialRect(target, target->bounds()).size;
        const float side = width ? size.width : size.height;
        if (side != 0) {
            // A reference to the tracked scale of the dragged side, so the assignment further down
            // changes scaleX_ or scaleY_ itself.
            CGFloat& scale = width ? scaleX_ : scaleY_;
            const CGFloat other = width ? scaleY_ : scaleX_;
            bool& tick = width ? horizontalTick_ : verticalTick_;
            // The width's scale over the height's, whichever side is dragged.
            const auto ratio = [&](CGFloat s) -> float {
                if (width) return other == 0 ? 0 : std::fabs(s / other);
                return s == 0 ? 0 : std::fabs(other / s);
            };
            const auto apply = [&](CGFloat s) {
                if (width) applyScaleRotation(target, s, other, rotation_);
                else applyScaleRotation(target, other, s, rotation_);
            };
            // The centre stays put, so both ends move and the drag counts twice: a side of 100
            // dragged out by 10 gives 1.2 times the scale. Dragged in by 60 it gives -0.2 times, a
            // mirrored item.
            CGFloat s = (side + 2 * d) / side * scale;
            const float q = ratio(s);
            if (std::fabs(s) >= 0.001f) {
                if (q >= 0.95f && q <= 1.05f) {
                    border_->setStickerBorderLayerType(2);
                    // Further steps inside the band leave the layer as snapped, while the tracked
                    // scale goes on with the finger.
                    if (!tick) {
                        tick = true;
                        // Takes over the size of the other side's scale and keeps the sign of its
                        // own, so a mirrored item stays mirrored.
                        s = std::fabs(other) * unitWithSign(s);
                        apply(s);
                    }
                } else {
                    border_->setStickerBorderLayerType(0);
                    apply(s);
                }
                processHandlingBorderLayer(target);
                // Stored from s also while the layer is held at the snap, so the drag can work its
                // way out of the band.
                scale = s;
                const float after = ratio(s);
                // Out of the band the tick is set free, and the next entry snaps again.
                if (after > 1.05f || after < 0.95f) tick = false;
            }
            // A drag through the centre changes a sign, and the handle positions worked out below
            // depend on it.
            signX_ = scaleX_ > 0 ? 1.0f : -1.0f;
            signY_ = scaleY_ > 0 ? 1.0f : -1.0f;
        }
    }
    updatePositionAndScaleOfHandlersForLayer(target);
    processHandlingBorderLayer(target);
    for (const auto& v : {handlerView_, width ? heightView_ : widthView_, handleView}) bringSubviewToFront(v);
}

// During a snap the tracked scales differ from what is drawn. At the end of a gesture this settles
// them on the snapped values, so the next one starts from what is seen.
void SPXStickerCanvas::adjustScaleForHorizontalOrVerticalTick() {
    // Natural size comes before the square snaps: with scales 1.03 and -0.98 the item ends at 1
    // and -1.
    if (scaleTick_) {
        scaleX_ = scaleX_ < 0 ? -1.0f : 1.0f;
        scaleY_ = scaleY_ < 0 ? -1.0f : 1.0f;
    } else if (horizontalTick_) {
        scaleX_ = std::fabs(scaleY_) * (scaleX_ < 0 ? -1.0f : 1.0f);
    } else if (verticalTick_) {
        scaleY_ = std::fabs(scaleX_) * (scaleY_ < 0 ? -1.0f : 1.0f);
    } else {
        return;
    }
    if (handlingPressedLayer_) {
        applyScaleRotation(handlingPressedLayer_, scaleX_, scaleY_, rotation_);
        processHandlingBorderLayer(handlingPressedLayer_);
    }
}

// ---- Z-order and handling ----

SPXStickerCanvas::Layers SPXStickerCanvas::eligibleZOrderLayers() const {
    // Free drawings that show nothing (no strokes, or erasers only) take no part.
    Layers eligible;
    for (const auto& sub : layer()->sublayers()) {
        if (isLayerOfHandling(*sub)) continue;
        if (A::type(*sub) == A::kTypeBrushLayer) {
            auto drawing = std::dynamic_pointer_cast<SPXBrushLayer>(sub);
            if (!drawing || drawing->isDrawPahtEmptyExceptErasePath()) continue;
        }
        eligible.push_back(sub);
    }
    return eligible;
}

// Counts sublayers that overlap the selected one's frame and answers true at the fifth. The
// selected layer itself is left out by its equal frame.
bool SPXStickerCanvas::isSmartTooltipLongpressCondition() const {
    auto selected = selectingLayer_.lock();
    if (!selected) return false;
    const Rect frame = selected->frame();
    int count = 0;
    for (const auto& sublayer : layer()->sublayers()) {
        const Rect other = sublayer->frame();
        if (other == frame || !other.intersects(frame)) continue;
        if (++count > 4) return true;
    }
    return false;
}

bool SPXStickerCanvas::isSelectedLayerTop() const {
    const Layers eligible = eligibleZOrderLayers();
    auto selected = selectingLayer_.lock();
    // The last layer in the list is the topmost; isSelectedLayerBottom looks at the first in the
    // same way.
    return selected && !eligible.empty() && eligible.back() == selected;
}

bool SPXStickerCanvas::isSelectedLayerBottom() const {
    const Layers eligible = eligibleZOrderLayers();
    auto selected = selectingLayer_.lock();
    return selected && !eligible.empty() && eligible.front() == selected;
}

// Starts the first half of a bounce, larger for UP and smaller for DOWN. The order changes when
// this half ends, in animationDidStopOfSendSelectingLayerZPosition.
void SPXStickerCanvas::sendSelectingLayerOfZPositionTo(const std::string& direction) {
    auto selected = selectingLayer_.lock();
    if (!selected) return;
    const Transform3D o = selected->transform();
    const CGFloat k = direction == "UP" ? 1.15f : direction == "DOWN" ? 0.85f : 1.0f;
    auto bounce = BasicAnimation::animationWithKeyPath("transform");
    bounce->setFromValue(AnimationValue(o));
    bounce->setToValue(AnimationValue(o.scaled(k, k, 1)));
    bounce->setTimingFunction(MediaTimingFunction::functionWithName(MediaTimingFunction::Name::EaseIn));
    bounce->setDuration(0.15);
    bounce->setFillMode(FillMode::Forwards);
    // The layer holds the bounced size until the second half takes over.
    bounce->setRemovedOnCompletion(false);
    bounce->setDelegate(
        std::static_pointer_cast<AnimationDelegate>(std::static_pointer_cast<SPXStickerCanvas>(shared_from_this())));
    bounce->setValue_forKey(Value(direction), "layerZPositionSendDirection");
    bounce->setValue_forKey(Value(std::static_pointer_cast<platform::foundation::Object>(selected)), "Layer");
    // Kept for the end of the bounce, which animates back to this transform or sets it directly.
    originalTransforms_[selected.get()] = o;
    selected->removeAnimationForKey(kZKey);
    selected->removeAnimationForKey(kZAfterKey);
    selected->addAnimation_forKey(bounce, kZKey);
}

// Changes the order in the middle of the bounce, tells the owner, and plays the second half back
// to the original size.
void SPXStickerCanvas::animationDidStopOfSendSelectingLayerZPosition(const std::shared_ptr<Animation>& animation,
                                                                     bool finished) {
    auto selected = std::dynamic_pointer_cast<Layer>(animation->valueForKey("Layer").asObject());
    if (!selected) return;
    const std::string direction = animation->valueForKey("layerZPositionSendDirection").stringValue();
    if (direction != "UP" && direction != "DOWN") return;
    auto found = originalTransforms_.find(selected.get());
    const Transform3D o = found != originalTransforms_.end() ? found->second : selected->transform();
    if (found != originalTransforms_.end()) originalTransforms_.erase(found);
    Layers eligible = eligibleZOrderLayers();
    // The list is turned so that the walk comes towards the item from the side it moves to, and
    // the last layer before it is its neighbour. For A, S, B, UP walks B and stops at S, so S goes
    // above B.
    if (direction == "UP") std::reverse(eligible.begin(), eligible.end());
    LayerPtr passed;
    for (const auto& candidate : eligible) {
        if (candidate == selected) break;
        passed = candidate;
    }
    // An item already at that end has no neighbour: the order stays, the owner gets a null layer,
    // and the bounce still ends normally.
    if (passed) {
        if (direction == "UP")
            layer()->insertSublayer_above(selected, passed);
        else
            layer()->insertSublayer_below(selected, passed);
    }
    const CGFloat k = direction == "UP" ? 1.15f : 0.85f;
    if (auto o2 = owner()) o2->stickerCanvas_didFinishLayerZPositionChange_switchedLayer(this, selected, passed);
    // An interrupted bounce is not animated back; the layer gets its original transform at once.
    if (finished) {
        auto back = BasicAnimation::animationWithKeyPath("transform");
        back->setFromValue(AnimationValue(o.scaled(k, k, 1)));
        back->setToValue(AnimationValue(o));
        back->setTimingFunction(MediaTimingFunction::functionWithName(MediaTimingFunction::Name::EaseOut));
        back->setDuration(0.14);
        back->setFillMode(FillMode::Forwards);
        selected->addAnimation_forKey(back, kZAfterKey);
    } else {
        selected->setTransform(o);
    }
    // Removed after the second half has been added, so the layer does not show its original size
    // in between.
    selected->removeAnimationForKey(kZKey);
}

// Looks for the item a drag is to move, selects it if needed and records its state for
// endHandling. A false result means that no new item was taken.
bool SPXStickerCanvas::handleLayerAtPoint_reverseSearch_isPriorityForSelectingLayer(Point point, bool reverse,
                                                                                    bool priority) {
    if (!handlingLayer_.expired()) return false;
    // Handles go before items: a touch on a handle of the selection does not pick the item below
    // it.
    if (isPointInPressedHandler(point)) return false;
    auto selected = selectingLayer_.lock();
    LayerPtr target;
    if (priority) {
        // The selected item wins wherever it covers the point, even below others, so a drag goes
        // on with the item just chosen.
        target = selected && containPoint_inLayer(point, selected) ? selected : layerAtPoint_reverseSearch(point, reverse);
    } else {
        // Without priority another item under the finger is preferred, the one with the nearest
        // centre, and the selected one is used if it is alone. This makes a long press reach items
        // covered by the selection.
        Layers found = layerAtPoint_reverseSearch_limit(point, reverse, 0);
        found.erase(std::remove(found.begin(), found.end(), selected), found.end());
        std::stable_sort(found.begin(), found.end(), [&](const LayerPtr& a, const LayerPtr& b) {
            return static_cast<int>(length(a->position(), point) - length(b->position(), point)) < 0;
        });
        if (!found.empty())
            target = found.front();
        else if (selected && containPoint_inLayer(point, selected))
            target = selected;
    }
    if (!target) return false;
    if (target != selected) {
        // Edit mode is bound to its item, so a touch on another one is not taken.
        if (isEditMode_) return false;
        selectLayer(target);
    }
    handlingLayer_ = target;
    // endHandling compares with these two to find out whether the item was changed.
    prevTransform_ = target->transform();
    prevAnchorPoint_ = target->anchorPoint();
    if (auto o = owner()) o->stickerCanvas_didBeginHandlingLayer(this, target);
    return true;
}

// Lets go of the item when a gesture ends, unless another recogniser of the list is still changing
// it, as with a pinch and a rotation together.
bool SPXStickerCanvas::unhandleLayerIfNeeded() {
    if (handlingLayer_.expired()) return false;
    allClearCount_ = 0;
    for (const auto& gesture : gestures_) {
        if (gesture->state() == GestureRecognizerState::Changed) return false;
    }
    handlingLayer_.reset();
    return true;
}

bool SPXStickerCanvas::isPointInPressedHandler(Point point) {
    // Handles count once an item has been given them; before that their positions mean nothing.
    return handlingPressedLayer_ &&
           (isPointInHandlingImage(point) || isPointInWidthHandler(point) || isPointInHeightHandler(point));
}

bool SPXStickerCanvas::checkHandleLayerAtPoint(Point point) {
    if (!handlingLayer_.expired()) return false;
    if (isPointInPressedHandler(point)) return false;
    return layerAtPoint_reverseSearch(point, true) != nullptr;
}

// ---- Gestures ----

void SPXStickerCanvas::touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    const platform::ui::TouchSet& all = event ? event->allTouches() : touches;
    // Applies to a single finger; with two, the scroll view stays free to zoom.
    if (all.size() != 1 || !all.front()) return;
    const Point location = all.front()->locationInView(this);
    // Scrolling is stopped at the first touch, before a recogniser has decided, so the scroll view
    // does not take the drag away from the handle. endHandling allows it again.
    if (isPointInHandlingImage(location) || isPointInWidthHandler(location) || isPointInHeightHandler(location))
        scrollEnable(false);
}

void SPXStickerCanvas::scrollEnable(bool enabled) {
    auto parent = superview();
    // The scroll view is expected two levels up, above the canvas's superview. In another
    // hierarchy nothing happens.
    auto scroll = parent ? std::dynamic_pointer_cast<SPXCanvasScrollView>(parent->superview()) : nullptr;
    if (!scroll) return;
    scroll->setScrollEnabled(enabled);
    scroll->enablePinchGesture(enabled);
}

bool SPXStickerCanvas::gestureRecognizer_shouldReceiveTouch(GestureRecognizer&, Touch& touch) {
    if (auto o = owner()) {
        // An explicit false from the owner refuses the touch. No owner or no answer lets it
        // through.
        if (auto answer = o->stickerCanvas_shouldReceiveTouch(this, touch); answer && !*answer) return false;
    }
    return true;
}

bool SPXStickerCanvas::gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer& a,
                                                                                            GestureRecognizer& b) {
    // Leaves the pinch and the rotation as the pair that may run together, and that not when one
    // of them lies on a handle.
    for (GestureRecognizer* r : {&a, &b}) {
        if (dynamic_cast<TapGestureRecognizer*>(r) || dynamic_cast<LongPressGestureRecognizer*>(r) ||
            dynamic_cast<PanGestureRecognizer*>(r))
            return false;
        const Point p = r->locationInView(this);
        if (isPointInHandlingImage(p) || isPointInWidthHandler(p) || isPointInHeightHandler(p)) return false;
    }
    return true;
}

// The numbers match handlingMode_: 1 round, 2 width, 3 height; other values change nothing.
void SPXStickerCanvas::setHandlerImages(bool pressed, int which) {
    if (which == 1) {
        if (pressed)
            SPXSkinManager::setCommonHandlerHighlightedImage(handlerView_);
        else
            SPXSkinManager::setCommonHandlerNormalImage(handlerView_);
    } else if (which == 2) {
        widthView_->setImage(pressed ? widthPressed_ : widthNormal_);
    } else if (which == 3) {
        heightView_->setImage(pressed ? heightPressed_ : heightNormal_);
    }
}

void SPXStickerCanvas::handleTapGesture(GestureRecognizer& recognizer) {
    if (recognizer.state() != GestureRecognizerState::Ended) return;
    allClearCount_ = 0;
    const Point location = recognizer.locationInView(this);
    // The three places are checked before anything is hidden, since a hidden handle is not hit.
    const bool onHandler = isPointInHandlingImage(location), onWidth = isPointInWidthHandler(location),
               onHeight = isPointInHeightHandler(location);
    // With an item selected, a tap beside the handles just ends the selection; it takes another
    // tap to create an item.
    if (!onHandler && !onWidth && !onHeight && selectingLayer_.lock()) {
        deselectLayer();
        return;
    }
    if (!stickerImage_) return;
    if (onHandler)
        setHandlerImages(false, 1);
    else if (onWidth)
        setHandlerImages(false, 2);
    else if (onHeight)
        setHandlerImages(false, 3);
    else
        createNewLayerWithImage_atPoint_animation(stickerImage_, location, true);
}

namespace {
// One long press runs at a time across every canvas of the process.
bool gLongPressMoved = false;
}  // namespace

// The owner is asked while no item is being handled. Once a drag has an item, the canvas sees it
// through to the end.
bool SPXStickerCanvas::ownerTakesGesture(GestureRecognizer& recognizer) {
    if (!handlingLayer_.expired()) return false;
    auto o = owner();
    const auto taken = o ? o->stickerCanvas_didHandlingGesture(this, recognizer) : std::nullopt;
    return taken && *taken;
}

void SPXStickerCanvas::handleLongPressGesture(GestureRecognizer& recognizer) {
    if (ownerTakesGesture(recognizer)) return;
    const auto state = recognizer.state();
    if (state == GestureRecognizerState::Began) {
        scaleTick_ = horizontalTick_ = verticalTick_ = false;
        isMovingLayer_ = isHandlingLayer_ = isHandlingWidth_ = isHandlingHeight_ = false;
        const Point location = recognizer.locationInView(this);
        // Searched without priority for the selection, so a press on a stack reaches an item other
        // than the selected one.
        if (handleLayerAtPoint_reverseSearch_isPriorityForSelectingLayer(location, true, false)) {
            handlingMode_ = 0;
            showHandlingImageView(handlingLayer_.lock());
        } else if (handlingPressedLayer_ && isPointInHandlingImage(location)) {
            handlingMode_ = 1;
            setHandlerImages(true, 1);
        } else if (handlingPressedLayer_ && isPointInWidthHandler(location)) {
            handlingMode_ = 2;
            setHandlerImages(true, 2);
        } else if (handlingPressedLayer_ && isPointInHeightHandler(location)) {
            handlingMode_ = 3;
            setHandlerImages(true, 3);
        } else {
            // A press on empty canvas ends the selection.
            deselectLayer();
        }
        // The start point for dragStep, whose movement is the difference from the point before.
        prevLocation_ = location;
        if (auto handled = handlingLayer_.lock()) {
            const std::string type = A::type(*handled);
            if (type == A::kTypeStamp)
                TapsyTracker::didClickWithAreaId_action(talloStickerAreaId_, "longpress");
            else if (type == A::kTypeText)
                TapsyTracker::didClickWithAreaId_action("cmr_txt", "longpress");
            scrollEnable(false);
        }
    } else if (state == GestureRecognizerState::Changed) {
        // Tells a drag from a press held still; endHandling treats the two differently.
        gLongPressMoved = true;
        dragStep(recognizer);
    } else if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled) {
        endHandling(recognizer, true, false);
    }
}

void SPXStickerCanvas::handlePanGesture(GestureRecognizer& recognizer) {
    if (ownerTakesGesture(recognizer)) return;
    // While two fingers scale or turn an item, a pan must not move it as well.
    if (pinchAndRotateMode_) return;
    const auto state = recognizer.state();
    if (state == GestureRecognizerState::Began) {
        scaleTick_ = horizontalTick_ = verticalTick_ = false;
        isMovingLayer_ = isHandlingLayer_ = isHandlingWidth_ = isHandlingHeight_ = false;
        const Point location = recognizer.locationInView(this);
        if (selectingLayer_.lock()) {
            if (isPointInHandlingImage(location)) {
                handlingMode_ = 1;
                setHandlerImages(true, 1);
            } else if (isPointInWidthHandler(location)) {
                handlingMode_ = 2;
                setHandlerImages(true, 2);
            } else if (isPointInHeightHandler(location)) {
                handlingMode_ = 3;
                setHandlerImages(true, 3);
            }
        } else {
            handlingMode_ = 0;
        }
        // Searched from the top with priority for the selection. On a handle this takes no item,
        // and dragStep goes by handlingMode_ instead.
        handleLayerAtPoint_reverseSearch_isPriorityForSelectingLayer(location, false, true);
        prevLocation_ = location;
        if (!handlingLayer_.expired()) scrollEnable(false);
    }
    // The first step runs with the point just stored, so it moves the item by nothing but already
    // sets the kind of drag.
    if (state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed) {
        dragStep(recognizer);
    } else if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled) {
        endHandling(recognizer, false, false);
    }
}

void SPXStickerCanvas::dragStep(GestureRecognizer& recognizer) {
    const Point location = recognizer.locationInView(this);
    // Once an item is being moved, the handles are no longer tested, so the finger may cross one
    // without the move turning into scaling.
    const bool onHandler = !isMovingLayer_ && isPointInHandlingImage(location);
    const bool onWidth = !isMovingLayer_ && isPointInWidthHandler(location);
    const bool onHeight = !isMovingLayer_ && isPointInHeightHandler(location);
    // The mode set at the beginning has to match. After the first step the flag keeps the scaling
    // going when the finger leaves the handle.
    if ((isHandlingLayer_ || onHandler) && handlingMode_ == 1) {
        scrollEnable(false);
        isHandlingLayer_ = true;
        isMovingLayer_ = isHandlingWidth_ = isHandlingHeight_ = false;
        processHandlingLayer_point(handlingPressedLayer_, location);
    } else if ((isHandlingWidth_ || onWidth) && handlingMode_ == 2) {
        scrollEnable(false);
        isHandlingWidth_ = true;
        isMovingLayer_ = isHandlingLayer_ = isHandlingHeight_ = false;
        processHandlingLayerWidth_point(handlingPressedLayer_, location);
    } else if ((isHandlingHeight_ || onHeight) && handlingMode_ == 3) {
        scrollEnable(false);
        isHandlingHeight_ = true;
        isMovingLayer_ = isHandlingLayer_ = isHandlingWidth_ = false;
        processHandlingLayerHeight_point(handlingPressedLayer_, location);
    } else if (!isHandlingLayer_) {
        auto handled = handlingLayer_.lock();
        if (!handled) return;
        scrollEnable(false);
        isMovingLayer_ = true;
        isHandlingLayer_ = isHandlingWidth_ = isHandlingHeight_ = false;
        const Point now = handled->position();
        // The centre moves by the finger's movement, not to the finger, so the item does not jump
        // to where it was touched.
        const Point moved(now.x + location.x - prevLocation_.x, now.y + location.y - prevLocation_.y);
        // In edit mode the centre may not pass the bottom edge; such a step is dropped, but the
        // finger's point is still recorded.
        if (!(isEditMode_ && moved.y >= bounds().size.height)) {
            handled->setPosition(moved);
            processHandlingBorderLayer(handled);
            showHandlingImageView(handled);
            if (auto o = owner()) o->stickerCanvas_didMoveHandlingLayer(this, handled);
            didDragHandlingLayerToPoint(location);
        }
    }
    prevLocation_ = location;
}

// Common end of long press, pan, pinch and rotation: settles snaps, decides whether the item
// changed, resets the state and reports to the owner.
void SPXStickerCanvas::endHandling(GestureRecognizer& recognizer, bool isLongPress, bool isPinch) {
    border_->setStickerBorderLayerType(0);
    // Has to come before the comparison with prevTransform_, because it can still change the
    // transform.
    adjustScaleForHorizontalOrVerticalTick();
    const Point location = recognizer.locationInView(this);
    const LayerPtr under = layerAtPoint_reverseSearch(location, true);
    auto handled = handlingLayer_.lock();
    bool changed = false;
    if (isMovingLayer_) {
        // A move counts if an item lies under the finger at the end. For a long press the finger
        // must also have moved.
        changed = under != nullptr && (!isLongPress || gLongPressMoved);
    } else if (stickerImage_ && recognizer.state() == GestureRecognizerState::Ended && handled &&
               (!(handled->transform() == prevTransform_) || !(handled->anchorPoint() == prevAnchorPoint_))) {
        changed = true;
        if (isHandlingWidth_ && !isHandlingLayer_) {
            const std::string type = A::type(*handled);
            if (type == A::kTypeStamp) TapsyTracker::didClickWithAreaId_action("cmr_stp", "sizeeditleft");
            if (type == A::kTypeText) TapsyTracker::didClickWithAreaId_action("cmr_txt", "sizeeditleft");
        }
    }
    isMovingLayer_ = isHandlingLayer_ = isHandlingWidth_ = isHandlingHeight_ = false;
    if (!isLongPress || gLongPressMoved) {
        // After a real drag the item is released if no other gesture is changing it; a press held
        // still releases it at once.
        unhandleLayerIfNeeded();
    } else if (handled) {
        allClearCount_ = 0;
        handlingLayer_.reset();
    }
    prevLocation_ = Point();
    if (!isPinch) {
        widthView_->setImage(widthNormal_);
        heightView_->setImage(heightNormal_);
        SPXSkinManager::setCommonHandlerNormalImage(handlerView_);
    }
    auto selected = selectingLayer_.lock();
    if (auto o = owner()) {
        o->stickerCanvas_didEndHandlingLayer_stickerChanged(this, selected, changed);
        if (isLongPress) o->stickerCanvas_didEndLongpressHandlingLayer(this, selected);
    }
    // The flag is shared by the canvases, so it is reset here for the next long press.
    if (isLongPress) gLongPressMoved = false;
    scrollEnable(true);
}

// Scales the selected item if the fingers take hold of it, and otherwise passes the pinch to the
// owner.
bool SPXStickerCanvas::handlePinchGesture(GestureRecognizer& recognizer) {
    auto* pinch = dynamic_cast<PinchGestureRecognizer*>(&recognizer);
    auto selected = selectingLayer_.lock();
    auto toOwner = [&] {
        if (auto o = owner()) o->stickerCanvas_didPinchGesture(this, recognizer);
    };
    if (!selected || !pinch) {
        unhandleLayerIfNeeded();
        toOwner();
        return false;
    }
    const auto state = recognizer.state();
    if (state == GestureRecognizerState::Began) {
        if (recognizer.numberOfTouches() != 2) {
            pinchAndRotateMode_ = false;
            toOwner();
            return false;
        }
        // Decided once at the beginning and kept for the whole gesture, so fingers moving off the
        // item do not end it.
        pinchAndRotateMode_ = isIntersectInSticker(recognizer.locationOfTouch_inView(0, this),
                                                   recognizer.locationOfTouch_inView(1, this));
        if (!pinchAndRotateMode_) {
            toOwner();
            return false;
        }
        scaleTick_ = horizontalTick_ = verticalTick_ = false;
        scrollEnable(false);
        // The recogniser's scale starts at 1, so the first quotient is the change made so far.
        prevScale_ = 1;
    }
    if (state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed) {
        if (pinchAndRotateMode_) {
            processHandlingLayer_scale(selected, pinch->scale());
        } else {
            unhandleLayerIfNeeded();
            toOwner();
        }
    } else if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled) {
        if (pinchAndRotateMode_) {
            // The mode is cleared after endHandling, so until then a pan cannot start a move.
            endHandling(recognizer, false, true);
            pinchAndRotateMode_ = false;
        } else {
            toOwner();
        }
        unhandleLayerIfNeeded();
    }
    return true;
}

// Works like the pinch, but a turn that misses the item is simply dropped and not passed to the
// owner.
bool SPXStickerCanvas::handleRotationGesture(GestureRecognizer& recognizer) {
    auto* turn = dynamic_cast<RotationGestureRecognizer*>(&recognizer);
    auto selected = selectingLayer_.lock();
    if (!selected || !turn) {
        unhandleLayerIfNeeded();
        pinchAndRotateMode_ = false;
        return false;
    }
    const auto state = recognizer.state();
    if (state == GestureRecognizerState::Began) {
        if (recognizer.numberOfTouches() != 2) {
            pinchAndRotateMode_ = false;
            return false;
        }
        pinchAndRotateMode_ = isIntersectInSticker(recognizer.locationOfTouch_inView(0, this),
                                                   recognizer.locationOfTouch_inView(1, this));
        if (!pinchAndRotateMode_) return false;
        scaleTick_ = horizontalTick_ = verticalTick_ = false;
        scrollEnable(false);
        // The recogniser gives the turn since its beginning, so the angle at the start is added at
        // each step: an item at 30 degrees turned by 15 stands at 45.
        initRotation_ = rotation_;
    }
    if (state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed) {
        if (pinchAndRotateMode_)
            processHandlingLayer_rotation(selected, turn->rotation() + initRotation_);
        else
            unhandleLayerIfNeeded();
    } else if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled) {
        if (pinchAndRotateMode_) {
            endHandling(recognizer, false, false);
            pinchAndRotateMode_ = false;
        }
        unhandleLayerIfNeeded();
    }
    return true;
}
