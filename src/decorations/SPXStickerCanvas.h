// SPXStickerCanvas: the view whose layers are the decoration items over a photo or the camera
// preview: layer set and undo restore, selection with border and handles, hit testing, creation
// and trash with their animations, gestures, handle transforms and z-order.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decorations/SPXStickerBorderLayer.h"
#include "editkit/SPXStickerLayer.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AnimationDelegate.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/Transform3D.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Animation;
class Button;
class GestureRecognizer;
class ImageView;
class Layer;
class Touch;
}  // namespace platform::ui
class SPXCamStampV2;
class SPXImageEditContext;
class SPXStickerCanvas;

// The canvas's owner. Every method is optional; a question answers nullopt when not answered.
class SPXStickerCanvasDelegate {
public:
    using LayerPtr = std::shared_ptr<platform::ui::Layer>;
    virtual ~SPXStickerCanvasDelegate() = default;
    virtual void stickerCanvas_didDeselectLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) {
        (void)canvas, (void)layer;
    }
    virtual void stickerCanvas_didSelectLayer_type(SPXStickerCanvas* canvas, const LayerPtr& layer, int kind) {
        (void)canvas, (void)layer, (void)kind;
    }
    virtual void stickerCanvas_didCreateNewLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) {
        (void)canvas, (void)layer;
    }
    virtual std::optional<bool> stickerCanvas_didHandlingGesture(SPXStickerCanvas* canvas,
                                                                 platform::ui::GestureRecognizer& recognizer) {
        (void)canvas, (void)recognizer;
        return std::nullopt;
    }
    virtual void stickerCanvas_didPinchGesture(SPXStickerCanvas* canvas, platform::ui::GestureRecognizer& pinch) {
        (void)canvas, (void)pinch;
    }
    virtual void stickerCanvas_didBeginHandlingLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) {
        (void)canvas, (void)layer;
    }
    virtual void stickerCanvas_didMoveHandlingLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) {
        (void)canvas, (void)layer;
    }
    virtual void stickerCanvas_didEndHandlingLayer_stickerChanged(SPXStickerCanvas* canvas,
                                                                  const LayerPtr& layer, bool changed) {
        (void)canvas, (void)layer, (void)changed;
    }
    virtual void stickerCanvas_didEndLongpressHandlingLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) {
        (void)canvas, (void)layer;
    }
    virtual void stickerCanvas_willBeginCreateStampAnimation(SPXStickerCanvas* canvas, const LayerPtr& layer) {
        (void)canvas, (void)layer;
    }
    virtual void stickerCanvas_didFinishCreateStampAnimation(SPXStickerCanvas* canvas, const LayerPtr& layer) {
        (void)canvas, (void)layer;
    }
    virtual void stickerCanvasDidTrashLayer(SPXStickerCanvas* canvas) { (void)canvas; }
    virtual void stickerCanvasDidTrashAllLayers(SPXStickerCanvas* canvas) { (void)canvas; }
    virtual void stickerCanvas_layersDidChangeWithCount(SPXStickerCanvas* canvas, std::uint32_t count) {
        (void)canvas, (void)count;
    }
    virtual void stickerCanvasDidUndoLayer(SPXStickerCanvas* canvas) { (void)canvas; }
    virtual std::optional<bool> stickerCanvas_shouldReceiveTouch(SPXStickerCanvas* canvas,
                                                                 platform::ui::Touch& touch) {
        (void)canvas, (void)touch;
        return std::nullopt;
    }
    virtual void stickerCanvas_didFinishGoToAdjustmentLayer(SPXStickerCanvas* canvas, const LayerPtr& layer) {
        (void)canvas, (void)layer;
    }
    virtual void stickerCanvas_didFinishComeBackAdjustmentLayer(SPXStickerCanvas* canvas,
                                                                const LayerPtr& layer) {
        (void)canvas, (void)layer;
    }
    virtual void stickerCanvas_didFinishLayerZPositionChange_switchedLayer(
        SPXStickerCanvas* canvas, const std::shared_ptr<platform::ui::Layer>& layer,
        const std::shared_ptr<platform::ui::Layer>& switchedLayer) {
        (void)canvas, (void)layer, (void)switchedLayer;
    }
};


class SPXStickerCanvas : public platform::ui::View,
                         public platform::ui::GestureRecognizerDelegate,
                         public platform::ui::AnimationDelegate {
public:
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;
    using Size = platform::graphics::Size;
    using CGFloat = platform::graphics::CGFloat;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using Transform3D = platform::ui::Transform3D;
    using LayerPtr = std::shared_ptr<platform::ui::Layer>;
    using Layers = std::vector<LayerPtr>;

    // initWithFrame: (construct, then init).
    static std::shared_ptr<SPXStickerCanvas> create(const Rect& frame);
    explicit SPXStickerCanvas(const Rect& frame);
    ~SPXStickerCanvas() override;
    virtual void init();
    std::string className() const override { return "SPXStickerCanvas"; }
    void setDelegate(const std::shared_ptr<SPXStickerCanvasDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXStickerCanvasDelegate> delegate() const { return delegate_.lock(); }

    // ---- Set-up ----
    virtual void setGestureView(const std::shared_ptr<platform::ui::View>& view);
    virtual void setGesturesEnabled(bool enabled) { setGesturesEnabled_isTeleport(enabled, false); }
    // Off also clips the layers to the canvas (subclasses may keep clipping while on).
    virtual void setGesturesEnabled_isTeleport(bool enabled, bool teleport);
    bool gesturesEnabled() const { return gesturesEnabled_; }
    virtual void addLongPressAndPanGestureToButton(const std::shared_ptr<platform::ui::Button>& button);
    // Becomes the edit record's sticker canvas and hands it addStickerCanvasGesturesToButton, for
    // the tools below this area that put the canvas's gestures on a button of theirs.
    void attachToEditContext(SPXImageEditContext& context);
    const std::vector<std::shared_ptr<platform::ui::GestureRecognizer>>& stickerGestures() const { return gestures_; }

    // ---- Layer set ----
    virtual Layers stickerLayers() const;
    virtual void setStickerLayers(const Layers& layers);
    virtual Layers stickerLayersIncludeBrushDraw() const;
    virtual void clearCanvas();
    virtual void clearBrushLayers();
    virtual std::uint32_t layersCount() const { return static_cast<std::uint32_t>(std::max(layersCount_, 0)); }
    std::int32_t getLayersCount() const { return layersCount_; }
    static bool isLayerOfHandling(const platform::ui::Layer& layer);
    static bool isSkipLayer(const platform::ui::Layer& layer);

    // ---- Selection ----
    void selectLayer(const LayerPtr& layer);
    virtual void deselectLayer();
    void refreshSelectLayer();
    void removeSelectingLayer();
    virtual bool selectNextLayer();
    LayerPtr selectingLayer() const { return selectingLayer_.lock(); }
    LayerPtr selectingDetailLayer() const { return selectingDetailLayer_.lock(); }
    void setSelectingDetailLayer(const LayerPtr& layer) { selectingDetailLayer_ = layer; }
    LayerPtr handlingLayer() const { return handlingLayer_.lock(); }

    // ---- Hit testing (canvas coordinates) ----
    LayerPtr layerAtPoint_reverseSearch(Point point, bool reverse);
    Layers layerAtPoint_reverseSearch_limit(Point point, bool reverse, int limit);
    bool containPoint_inLayer(Point point, const LayerPtr& layer);
    bool isIntersectInSticker(Point a, Point b);

    // ---- Creation ----
    void createNewLayerWithImage_atPoint_scale_animation_text_fontName_fontURL_fontSize(
        const ImagePtr& image, Point point, CGFloat scale, bool animated, const std::optional<std::string>& text,
        const std::optional<std::string>& fontName, const std::optional<std::string>& fontURL, CGFloat fontSize);
    void createNewLayerWithImage_atPoint_scale_animation(const ImagePtr& image, Point point, CGFloat scale,
                                                         bool animated);
    // A new text layer: the scale becomes the staged start scale and the pending look is dropped
    // (a new text never takes the look of the layer loaded last); the emoji flag has no effect.
    void createNewLayerWithTextImage_text_fontName_fontURL_fontSize_atPoint_scale_animation_Emoji(
        const ImagePtr& image, const std::optional<std::string>& text, const std::optional<std::string>& fontName,
        const std::optional<std::string>& fontURL, CGFloat fontSize, Point point, CGFloat scale, bool animated,
        bool emoji);
    void createNewLayerWithImage_atPoint_animation(const ImagePtr& image, Point point, bool animated);
    virtual void createNewStickerWithAnimation(bool animated);

    // ---- Trash ----
    void trashLayerWithNextSelection(bool next);
    void trashAllLayers();

    // ---- Staging (what the next creation makes) ----
    void setStickerImage(const ImagePtr& image) { stickerImage_ = image; }
    const ImagePtr& stickerImage() const { return stickerImage_; }
    void setStickerName(std::optional<std::string> name) { stickerName_ = std::move(name); }
    const std::optional<std::string>& stickerName() const { return stickerName_; }
    void setOriginalStickerScale(CGFloat scale) { originalStickerScale_ = scale; }
    CGFloat originalStickerScale() const { return originalStickerScale_; }
    void setCurrentLayerType(int kind) { currentLayerType_ = kind; }
    int currentLayerType() const { return currentLayerType_; }
    void setIsDetailControlDisabled(bool disabled) { isDetailControlDisabled_ = disabled; }

    // Pending change values: while isChanged, every creation takes this look.
    struct PendingChange {
        ImagePtr image;
        Rect bounds;
        Transform3D transform;
        Point anchorPoint;
        CGFloat zoomScale = 0;
        float hue = 0, saturation = 0, brightness = 0, transparency = 0;
        bool flip = false;
        std::optional<std::string> fontText, fontName, fontURL;
        float fontSize = 0;
        Rect textRect;
        float opacity = 0, borderWidth = 0;
        float strokeHue = 0, strokeSaturation = 0, strokeBrightness = 0, strokeOpacity = 0, strokeWidth = 0;
    };
    void setIsChanged(bool changed) { isChanged_ = changed; }
    bool isChanged() const { return isChanged_; }
    PendingChange& pendingChange() { return change_; }
    bool isDetailControlDisabled() const { return isDetailControlDisabled_; }
    const std::shared_ptr<SPXCamStampV2>& mStamp() const { return mStamp_; }

    // One staging per kind of item; each sets only the fields its kind decides.
    void updateWithStamp(const std::shared_ptr<SPXCamStampV2>& stamp);
    void updateWithDateStamp_dateImage(const std::shared_ptr<SPXCamStampV2>& stamp, const ImagePtr& image);
    void updateWithBrushStamp(std::int64_t stampId);
    void updateWithTextStamp_textImage(std::int64_t textId, const ImagePtr& image);
    void updateWithPhotoStampInHistory(std::int64_t stampId);
    void updateWithPhotoStamp(const ImagePtr& image);
    void updateWithPhotoStamp_scale(const ImagePtr& image, CGFloat scale);
    // Loads a layer back, so that the next creation re-creates it where and as it was.
    void resetLayerName();
    void resetLayerName(const LayerPtr& layer);
    void updateWithLayer(const LayerPtr& layer);

    // ---- Adjustment position (a detail panel covers the bottom of the canvas) ----
    static CGFloat stampOffsetY();
    Transform3D calcAdjustmentLayer(const LayerPtr& layer);
    void goToAdjustmentLayer_isRequireReleaseIgnoringEvent(bool animated, bool release);
    void comeBackAdjustmentLayer_selectAfterFinished_isRequireReleaseIgnoringEvent(bool animated, bool select,
                                                                                   bool release);
    // Puts the adjusted layer back directly under the layer that was above it.
    void comeBackLayerZposition();
    Point comeBackAdjustmentPostion() const { return comeBackPosition_; }
    Rect comeBackAdjustmentBounds() const { return comeBackBounds_; }
    const Transform3D& comeBackAdjustmentTransform() const { return comeBackTransform_; }
    const Transform3D& goToAdjustmentTransform() const { return goToTransform_; }
    LayerPtr layerZpositionTempHolder() const { return zTempHolder_; }

    // ---- Owner's values ----
    virtual void setZoomScale(CGFloat scale) { zoomScale_ = scale; }
    CGFloat zoomScale() const { return zoomScale_; }
    virtual void setScrollContentOffset(Point offset) { scrollContentOffset_ = offset; }
    Point scrollContentOffset() const { return scrollContentOffset_; }
    virtual void setAllClearCount(std::int32_t count) { allClearCount_ = count; }
    std::int32_t allClearCount() const { return allClearCount_; }
    virtual void setIsCanCreate(bool canCreate) { isCanCreate_ = canCreate; }
    bool isCanCreate() const { return isCanCreate_; }
    void setIsEditMode(bool editMode) { isEditMode_ = editMode; }
    bool isEditMode() const { return isEditMode_; }
    void setOrientation(int orientation) { orientation_ = orientation; }
    int orientation() const { return orientation_; }
    void setTrashPoint(Point point) { trashPoint_ = point; }
    void setTalloStickerAreaId(std::string areaId) { talloStickerAreaId_ = std::move(areaId); }
    const std::string& talloStickerAreaId() const { return talloStickerAreaId_; }
    void setAdjustmentDetailMarginHeight(CGFloat height) { adjustmentDetailMarginHeight_ = height; }

    // ---- Handles and border ----
    virtual LayerPtr handlingBorderLayer() const;
    virtual std::shared_ptr<platform::ui::View> handlerImageView() const;
    const std::shared_ptr<SPXStickerBorderLayer>& borderView() const { return border_; }
    const std::shared_ptr<platform::ui::ImageView>& widthResizingView() const { return widthView_; }
    const std::shared_ptr<platform::ui::ImageView>& heightResizingView() const { return heightView_; }
    void showHandlingImageView(const LayerPtr& layer);
    void processHandlingBorderLayer(const LayerPtr& layer);
    void updatePositionAndScaleOfHandlersForLayer(const LayerPtr& layer);
    virtual void processZoomScaleHandlingLayer();
    Point calcUpperPos(const LayerPtr& layer) const;
    Rect rectFromLayerScaleTransform_initialRect(const LayerPtr& layer, const Rect& rect) const;
    bool isPointInHandlingImage(Point point);
    bool isPointInWidthHandler(Point point);
    bool isPointInHeightHandler(Point point);

    // ---- Transforms ----
    void processHandlingLayer_point(const LayerPtr& layer, Point point);
    void processHandlingLayer_scale(const LayerPtr& layer, CGFloat scale);
    void processHandlingLayer_rotation(const LayerPtr& layer, CGFloat rotation);
    void processHandlingLayerWidth_point(const LayerPtr& layer, Point point);
    void processHandlingLayerHeight_point(const LayerPtr& layer, Point point);
    void adjustScaleForHorizontalOrVerticalTick();
    virtual CGFloat maxStickerScale(const LayerPtr&) const { return 10.0f; }
    virtual CGFloat minStickerScale(const LayerPtr&) const { return 0.1f; }
    // Snaps an angle in degrees to a multiple of 90 within the 3 degrees above it.
    static double snapAngle(double degrees);
    CGFloat scaleX() const { return scaleX_; }
    CGFloat scaleY() const { return scaleY_; }
    CGFloat rotation() const { return rotation_; }
    CGFloat signX() const { return signX_; }
    CGFloat signY() const { return signY_; }
    // Restores the handling state a replaced layer had (the text tool's font change keeps it).
    void setHandlingState(CGFloat scaleX, CGFloat scaleY, CGFloat rotation, CGFloat signX, CGFloat signY) {
        scaleX_ = scaleX, scaleY_ = scaleY, rotation_ = rotation, signX_ = signX, signY_ = signY;
    }
    // Test and tour hooks: the previous touch and the pinch scale the next event measures from.
    void setPrevLocation(Point point) { prevLocation_ = point; }
    void setPrevScale(CGFloat scale) { prevScale_ = scale; }

    // ---- Z-order and handling ----
    // YES when the selected layer's frame meets five or more other sublayers (handling and drawing
    // layers counted too); a sublayer with exactly the selected frame does not count.
    bool isSmartTooltipLongpressCondition() const;
    virtual bool isSelectedLayerTop() const;
    virtual bool isSelectedLayerBottom() const;
    virtual void sendSelectingLayerOfZPositionTo(const std::string& direction);
    bool handleLayerAtPoint_reverseSearch_isPriorityForSelectingLayer(Point point, bool reverse, bool priority);
    bool unhandleLayerIfNeeded();
    virtual bool isTouching() const { return !handlingLayer_.expired(); }
    virtual bool isPinchAndRotateMode() const { return pinchAndRotateMode_; }
    void setIsPinchAndRotateMode(bool mode) { pinchAndRotateMode_ = mode; }
    virtual bool checkHandleLayerAtPoint(Point point);

    // ---- Gestures (the recognizers' actions) ----
    virtual void handleTapGesture(platform::ui::GestureRecognizer& recognizer);
    void handleLongPressGesture(platform::ui::GestureRecognizer& recognizer);
    void handlePanGesture(platform::ui::GestureRecognizer& recognizer);
    bool handlePinchGesture(platform::ui::GestureRecognizer& recognizer);
    bool handleRotationGesture(platform::ui::GestureRecognizer& recognizer);
    // One finger landing on a handle switches the scroll view's scrolling and pinch off before
    // any recognizer fires, so a handle drag never scrolls or zooms the photo. The touches go
    // no further up the chain.
    void touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    bool gestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                              platform::ui::Touch& touch) override;
    bool gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(
        platform::ui::GestureRecognizer& recognizer, platform::ui::GestureRecognizer& other) override;

    // ---- Animations ----
    static CGFloat calcCreateLayerScale_zoomScale(const LayerPtr& layer, CGFloat zoomScale);
    CGFloat getCurrentRotationAngle() const;
    void animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation, bool finished) override;

protected:
    // For subclasses that restore or create layers of their own.
    void setLayersCount(std::int32_t count) { layersCount_ = count; }
    // A layer was dragged to point (this canvas's coordinates); nothing here.
    virtual void didDragHandlingLayerToPoint(Point point) { (void)point; }

private:
    std::weak_ptr<SPXStickerCanvasDelegate> delegate_;
    std::shared_ptr<SPXStickerCanvasDelegate> owner() const { return delegate(); }
    void observeSublayers();
    // The long press (0.3 s) and one-finger pan that drive the layers, sent to this canvas's
    // handlers while it lives.
    std::shared_ptr<platform::ui::GestureRecognizer> makeLongPressRecognizer();
    std::shared_ptr<platform::ui::GestureRecognizer> makePanRecognizer();
    // Whether the owner takes a gesture that starts while no layer is handled.
    bool ownerTakesGesture(platform::ui::GestureRecognizer& recognizer);
    // Whether the point is on one of the handlers shown around a pressed layer.
    bool isPointInPressedHandler(platform::graphics::Point point);
    // Shows the snapping border when the angle is a right one or the scale is about one (which it
    // remembers); answers the latter, so the caller can snap the scale to one.
    bool markSnappedBorder(double degrees, platform::graphics::CGFloat sx, platform::graphics::CGFloat sy);
    void hideControls();
    void beginCreateAnimation(const LayerPtr& layer, const ImagePtr& image, bool animated);
    void beginTrashAnimation(const LayerPtr& layer, bool allClear);
    void animationDidStopOfSendSelectingLayerZPosition(const std::shared_ptr<platform::ui::Animation>& animation,
                                                       bool finished);
    Layers eligibleZOrderLayers() const;
    void dragStep(platform::ui::GestureRecognizer& recognizer);
    void endHandling(platform::ui::GestureRecognizer& recognizer, bool isLongPress, bool isPinch);
    void scrollEnable(bool enabled);
    void stretchAlongSide(const LayerPtr& target, Point point, bool width);
    void applyScaleRotation(const LayerPtr& layer, CGFloat sx, CGFloat sy, CGFloat radians);
    bool beginHandlingIfNeeded(const LayerPtr& layer);
    void setHandlerImages(bool pressed, int which);
    void updateWidthResizingView();
    void updateHeightResizingView();
    void readTrackedValues(const LayerPtr& layer);
    void loadAdjustments(const platform::ui::Layer& layer);
    void finishGoToAdjustment(const std::shared_ptr<platform::ui::Animation>& animation);
    void finishComeBackAdjustment(const std::shared_ptr<platform::ui::Animation>& animation);

    std::weak_ptr<platform::ui::View> gestureView_;
    std::vector<std::shared_ptr<platform::ui::GestureRecognizer>> gestures_;
    bool gesturesEnabled_ = false;

    ImagePtr stickerImage_;
    std::optional<std::string> stickerName_;
    CGFloat originalStickerScale_ = 1;
    int currentLayerType_ = 0;
    bool isDetailControlDisabled_ = false;
    bool isChanged_ = false;
    PendingChange change_;
    std::shared_ptr<SPXCamStampV2> mStamp_;

    Point comeBackPosition_;
    Rect comeBackBounds_;
    Transform3D comeBackTransform_, goToTransform_;
    std::shared_ptr<platform::ui::Layer> zTempHolder_;

    std::weak_ptr<platform::ui::Layer> selectingLayer_, selectingDetailLayer_, handlingLayer_;
    std::shared_ptr<SPXStickerBorderLayer> border_;
    std::shared_ptr<platform::ui::ImageView> handlerView_, widthView_, heightView_;
    ImagePtr widthNormal_, widthPressed_, heightNormal_, heightPressed_;
    Transform3D handlerViewTransform_;
    bool showWidth_ = false, showHeight_ = false, showTextWidth_ = false, showTextHeight_ = false;

    std::int32_t allClearCount_ = 0;
    CGFloat zoomScale_ = 1;
    Point scrollContentOffset_;
    std::int32_t layersCount_ = 0;
    int orientation_ = 1;
    CGFloat adjustmentDetailMarginHeight_ = 0;
    std::string talloStickerAreaId_ = "cmr_stp";
    bool isEditMode_ = false;
    bool isCanCreate_ = true;
    CGFloat scaleX_ = 1, scaleY_ = 1, rotation_ = 0, signX_ = 1, signY_ = 1;
    bool pinchAndRotateMode_ = false;
    Point trashPoint_;
    std::int32_t skipLayersCountForTrash_ = 0;

    std::shared_ptr<platform::ui::Layer> handlingPressedLayer_;
    Transform3D prevTransform_;
    Point prevAnchorPoint_;
    Point prevLocation_;
    CGFloat prevScale_ = 1;
    bool isMovingLayer_ = false, isHandlingLayer_ = false, isHandlingWidth_ = false, isHandlingHeight_ = false;
    int handlingMode_ = 0;
    std::weak_ptr<platform::ui::Layer> prevLayer_;
    CGFloat initRotation_ = 0;
    // The transform a running z-order bounce started from, by layer.
    std::map<const platform::ui::Layer*, Transform3D> originalTransforms_;
    bool scaleTick_ = false, horizontalTick_ = false, verticalTick_ = false;
};
