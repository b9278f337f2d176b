// SPXStickerCanvas: the decoration canvas of the editor and the camera (stamps, text stamps and
// brush strokes as layers), as the editor, the hub and the z-order buttons drive it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/View.h"

namespace platform::ui {
// Forward declarations are enough because this header only handles these types through references
// and shared_ptr; a source file that calls into one needs that type's own header.
class Button;
class GestureRecognizer;
class Layer;
class Touch;
}  // namespace platform::ui

// Declared ahead because the two classes refer to each other: the delegate's methods take a canvas
// pointer, and the canvas stores a weak pointer to its delegate.
class SPXStickerCanvasContract;

// The canvas's owner. Every method is optional; a question answers nullopt when not answered.
class SPXStickerCanvasDelegate {
public:
    using LayerPtr = std::shared_ptr<platform::ui::Layer>;
    virtual ~SPXStickerCanvasDelegate() = default;
    // The default does nothing, so an owner overrides just the events it needs; the casts to void
    // keep unused-parameter warnings quiet. The canvas argument lets one owner serving several
    // canvases tell them apart.
    virtual void stickerCanvas_didDeselectLayer(SPXStickerCanvasContract* canvas, const LayerPtr& layer) {
        (void)canvas, (void)layer;
    }
    virtual void stickerCanvas_didSelectLayer_type(SPXStickerCanvasContract* canvas, const LayerPtr& layer, int kind) {
        (void)canvas, (void)layer, (void)kind;
    }
    virtual void stickerCanvas_didCreateNewLayer(SPXStickerCanvasContract* canvas, const LayerPtr& layer) {
        (void)canvas, (void)layer;
    }
    // nullopt is not the same as false: it means the owner gave no answer, so the caller has to
    // supply its own default. Testing the optional itself only tells whether there was an answer;
    // an answered false still tests as true, so read the contained value.
    virtual std::optional<bool> stickerCanvas_didHandlingGesture(SPXStickerCanvasContract* canvas,
                                                                 platform::ui::GestureRecognizer& recognizer) {
        (void)canvas, (void)recognizer;
        return std::nullopt;
    }
    virtual void stickerCanvas_didPinchGesture(SPXStickerCanvasContract* canvas, platform::ui::GestureRecognizer& pinch) {
        (void)canvas, (void)pinch;
    }
    virtual void stickerCanvas_didBeginHandlingLayer(SPXStickerCanvasContract* canvas, const LayerPtr& layer) {
        (void)canvas, (void)layer;
    }
    virtual void stickerCanvas_didMoveHandlingLayer(SPXStickerCanvasContract* canvas, const LayerPtr& layer) {
        (void)canvas, (void)layer;
    }
    virtual void stickerCanvas_didEndHandlingLayer_stickerChanged(SPXStickerCanvasContract* canvas,
                                                                  const LayerPtr& layer, bool changed) {
        (void)canvas, (void)layer, (void)changed;
    }
    virtual void stickerCanvas_didEndLongpressHandlingLayer(SPXStickerCanvasContract* canvas, const LayerPtr& layer) {
        (void)canvas, (void)layer;
    }
    virtual void stickerCanvas_willBeginCreateStampAnimation(SPXStickerCanvasContract* canvas, const LayerPtr& layer) {
        (void)canvas, (void)layer;
    }
    virtual void stickerCanvas_didFinishCreateStampAnimation(SPXStickerCanvasContract* canvas, const LayerPtr& layer) {
        (void)canvas, (void)layer;
    }
    virtual void stickerCanvasDidTrashLayer(SPXStickerCanvasContract* canvas) { (void)canvas; }
    virtual void stickerCanvasDidTrashAllLayers(SPXStickerCanvasContract* canvas) { (void)canvas; }
    virtual void stickerCanvas_layersDidChangeWithCount(SPXStickerCanvasContract* canvas, std::uint32_t count) {
        (void)canvas, (void)count;
    }
    virtual void stickerCanvasDidUndoLayer(SPXStickerCanvasContract* canvas) { (void)canvas; }
    // Three outcomes are possible here too: an owner that does not override this gives nullopt,
    // which must not be read as refusing the touch.
    virtual std::optional<bool> stickerCanvas_shouldReceiveTouch(SPXStickerCanvasContract* canvas,
                                                                 platform::ui::Touch& touch) {
        (void)canvas, (void)touch;
        return std::nullopt;
    }
    virtual void stickerCanvas_didFinishGoToAdjustmentLayer(SPXStickerCanvasContract* canvas, const LayerPtr& layer) {
        (void)canvas, (void)layer;
    }
    virtual void stickerCanvas_didFinishComeBackAdjustmentLayer(SPXStickerCanvasContract* canvas,
                                                                const LayerPtr& layer) {
        (void)canvas, (void)layer;
    }
    // The spelled-out parameter types are the same type as LayerPtr, so an override may be written
    // with the alias.
    virtual void stickerCanvas_didFinishLayerZPositionChange_switchedLayer(
        SPXStickerCanvasContract* canvas, const std::shared_ptr<platform::ui::Layer>& layer,
        const std::shared_ptr<platform::ui::Layer>& switchedLayer) {
        (void)canvas, (void)layer, (void)switchedLayer;
    }
};

// Every call answers NO, 0 or nothing until the decoration area's canvas fills the slot.
class SPXStickerCanvasContract : public platform::ui::View {
public:
    using LayerPtr = std::shared_ptr<platform::ui::Layer>;
    explicit SPXStickerCanvasContract(const platform::graphics::Rect& frame) : View(frame) {}
    // Reports the name without "Contract", so code that goes by className sees the same name from
    // this base and from a subclass that does not override it.
    std::string className() const override { return "SPXStickerCanvas"; }

    virtual void setGestureView(const std::shared_ptr<platform::ui::View>& view) { (void)view; }
    // Keeps only a weak reference, so the caller must own the delegate elsewhere: if the pointer
    // passed in is the last owner, the delegate dies with it and delegate() gives null. Passing
    // nullptr detaches the owner.
    void setDelegate(const std::shared_ptr<SPXStickerCanvasDelegate>& delegate) { delegate_ = delegate; }
    // Gives null when no delegate was set or when it has been destroyed, so test the result. Keep
    // the returned pointer for the length of a callback; it holds the owner alive even if the
    // callback drops the last other reference.
    std::shared_ptr<SPXStickerCanvasDelegate> delegate() const { return delegate_.lock(); }
    virtual void setGesturesEnabled(bool enabled) { (void)enabled; }
    virtual void setAllClearCount(std::int32_t count) { (void)count; }

    // Unsigned, so check for 0 before subtracting: 0 - 1 wraps to 4294967295 instead of giving -1.
    virtual std::uint32_t layersCount() const { return 0; }
    // Stamp, text and brush layers, bottom to top; never the border or the handles.
    virtual std::vector<LayerPtr> stickerLayersIncludeBrushDraw() const { return {}; }
    virtual void deselectLayer() {}
    virtual void setIsCanCreate(bool canCreate) { (void)canCreate; }
    virtual void clearCanvas() {}
    virtual void clearBrushLayers() {}
    virtual bool checkHandleLayerAtPoint(platform::graphics::Point point) {
        (void)point;
        return false;
    }
    virtual bool isTouching() const { return false; }
    virtual bool isPinchAndRotateMode() const { return false; }
    // The selected sticker's border and handles, hidden before composing.
    virtual LayerPtr handlingBorderLayer() const { return nullptr; }
    // Null in the base, as is handlingBorderLayer, so code that hides the border and handles must
    // test both pointers first.
    virtual std::shared_ptr<platform::ui::View> handlerImageView() const { return nullptr; }

    virtual void setZoomScale(platform::graphics::CGFloat scale) { (void)scale; }
    virtual void setScrollContentOffset(platform::graphics::Point offset) { (void)offset; }
    virtual void processZoomScaleHandlingLayer() {}
    virtual void createNewStickerWithAnimation(bool animated) { (void)animated; }
    virtual void addLongPressAndPanGestureToButton(const std::shared_ptr<platform::ui::Button>& button) {
        (void)button;
    }

    // The z-order buttons' questions and request ("UP" or "DOWN").
    virtual bool isSelectedLayerTop() const { return false; }
    // False here along with isSelectedLayerTop, so a false from one question does not imply a true
    // from the other.
    virtual bool isSelectedLayerBottom() const { return false; }
    // The direction is a plain string that nothing checks at compile time; the base ignores
    // whatever value it gets.
    virtual void sendSelectingLayerOfZPositionTo(const std::string& direction) { (void)direction; }

    // initWithFrame:
    using Maker = std::function<std::shared_ptr<SPXStickerCanvasContract>(const platform::graphics::Rect& frame)>;
    // Returns a reference so that assigning to the result fills the slot. The static sits inside
    // an inline function, so all source files share one slot, and it is built on first use,
    // whichever startup code reaches it first. Until it is filled the function is empty, and
    // calling it would throw std::bad_function_call, so test it before the call.
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    // Weak so that an owner holding its canvas by shared_ptr does not form a cycle that would keep
    // both alive.
    std::weak_ptr<SPXStickerCanvasDelegate> delegate_;
};
