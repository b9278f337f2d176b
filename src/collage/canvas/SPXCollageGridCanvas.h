// SPXCollageGridCanvas: the view of a grid collage. It keeps one slot (SPXCollageGridImageLayer)
// for every frame of the current layout, in slot order, in a container at its origin (so the
// container's coordinates are the canvas's, which are the grid canvas coordinates); deals the
// frames to the slots in a random order, places photo models into slots, and redraws every slot
// together, with or without a 0.3 s animation, when the layout, ratio or border style changes.
// Only the latest redraw request runs, in a later turn of the main run loop; while its
// transaction runs the application ignores touches. It also compares itself with the change
// snapshot of the editor.
// The collage mode sets the property manager, edit context and delegate (all weak). Make it
// with canvas(). Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "collage/SPXCollagePopupMenu.h"
#include "collage/canvas/SPXCollageGridImageLayer.h"
#include "collage/canvas/SPXCollageGridImageLayerColorFactory.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/View.h"

class SPXCollageGridCanvas;
class SPXCollageImageModel;
class SPXImageEditChangeManager;
class SPXCollagePropertyManager;
class SPXImageEditContext;

// What the grid canvas tells the collage mode; slot indexes count from 0, -1 for none.
class SPXCollageGridCanvasDelegate {
public:
    virtual ~SPXCollageGridCanvasDelegate() = default;
    virtual void collageGridCanvas_shouldTakeNewPictureAtLayerIndex(SPXCollageGridCanvas& canvas, std::int64_t index) {
        (void)canvas, (void)index;
    }
    virtual void collageGridCanvas_shouldAddImagesFromGalleryAtLayerIndex(SPXCollageGridCanvas& canvas,
                                                                         std::int64_t index) {
        (void)canvas, (void)index;
    }
    virtual void collageGridCanvas_shouldUpdateImageFromGalleryAtLayerIndex(SPXCollageGridCanvas& canvas,
                                                                           std::int64_t index) {
        (void)canvas, (void)index;
    }
    virtual void collageGridCanvas_didBeginHandlingLayer(SPXCollageGridCanvas& canvas, platform::ui::Layer* layer) {
        (void)canvas, (void)layer;
    }
    virtual void collageGridCanvas_didMoveHandlingLayer(SPXCollageGridCanvas& canvas, platform::ui::Layer* layer) {
        (void)canvas, (void)layer;
    }
    virtual void collageGridCanvas_didEndHandlingLayer(SPXCollageGridCanvas& canvas, platform::ui::Layer* layer) {
        (void)canvas, (void)layer;
    }
    virtual void collageGridCanvas_didRemoveImageModel(SPXCollageGridCanvas& canvas,
                                                       const std::shared_ptr<SPXCollageImageModel>& model) {
        (void)canvas, (void)model;
    }
};

class SPXCollageGridCanvas : public platform::ui::View,
                             public SPXCollageGridImageLayerDelegate,
                             public SPXCollagePopupMenuDelegate,
                             public platform::ui::GestureRecognizerDelegate {
public:
    using CGFloat = platform::graphics::CGFloat;
    using Point = platform::graphics::Point;
    using Size = platform::graphics::Size;
    using Rect = platform::graphics::Rect;
    using ModelPtr = std::shared_ptr<SPXCollageImageModel>;
    using SlotPtr = std::shared_ptr<SPXCollageGridImageLayer>;

    explicit SPXCollageGridCanvas(const Rect& frame);
    std::string className() const override { return "SPXCollageGridCanvas"; }
    // Constructs and builds the layer tree.
    static std::shared_ptr<SPXCollageGridCanvas> canvas(const Rect& frame);
    void init();

    void setPropertyManager(const std::shared_ptr<SPXCollagePropertyManager>& manager) { propertyManager_ = manager; }
    std::shared_ptr<SPXCollagePropertyManager> propertyManager() const { return propertyManager_.lock(); }
    void setEditContext(const std::shared_ptr<SPXImageEditContext>& context) { editContext_ = context; }
    std::shared_ptr<SPXImageEditContext> editContext() const { return editContext_.lock(); }
    void setDelegate(const std::shared_ptr<SPXCollageGridCanvasDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXCollageGridCanvasDelegate> delegate() const { return delegate_.lock(); }

    // Brings the slot count to the layout's frame count (empty slots go first, then the last
    // ones, whose photos are answered) and deals the frames to the slots in a random order; new
    // slots get a colour none of the earlier slots has and start at the canvas centre.
    std::vector<ModelPtr> adjustAreaCountSize();
    // Queues a redraw of every slot (only the latest request runs, in a later turn of the main
    // run loop). The slot count must already follow the layout.
    void redrawAllArea_adjustFrame_resetImagePosition_resetImageRotate_completion(bool animated, bool adjustFrame,
                                                                               bool resetImagePosition,
                                                                               bool resetImageRotate,
                                                                               std::function<void()> completion);
    void redrawAllArea_adjustFrame_resetImagePosition(bool animated, bool adjustFrame, bool resetImagePosition) {
        redrawAllArea_adjustFrame_resetImagePosition_resetImageRotate_completion(animated, adjustFrame,
                                                                                 resetImagePosition, true, nullptr);
    }
    // Places the canvas over the stage photo view, inset by half the border and margin.
    void adjustFrame();
    // The first model into the slot at index (unless -1), the others into the first empty slots;
    // models beyond the empty slots are dropped. Animated, each filled slot slides out of the
    // canvas centre.
    void addImageModels_atLayerIndex_animated(const std::vector<ModelPtr>& models, std::int64_t index, bool animated);
    void removeAllImages();
    void removeImageWithImageModels(const std::vector<ModelPtr>& models);
    // The models of the filled slots, in slot order.
    std::vector<ModelPtr> allImageModels() const;
    std::size_t numberOfImage() const;
    std::size_t numberOfSlots() const;
    // nullptr beyond the slots.
    SlotPtr imageLayerAtIndex(std::size_t index) const;
    std::int64_t indexOfTapSelectedLayer() const;
    void setTapSelectedLayer(const SlotPtr& slot) { tapSelectedLayer_ = slot; }
    // Orders the slots by the frame ids the snapshot gives their photos (slots without an entry
    // last).
    void changeFixedOrderedLayerFirst(const std::map<std::string, SPXCollageImageMetaData>& snapshot);
    // Compares each photo of the snapshot's collageImageModelList with the grid's layers: YES
    // when any slot differs from the snapshot's entry for its frame (exact comparison).
    bool isImageChanged(const SPXImageEditChangeManager& changeManager);

    const std::shared_ptr<platform::ui::Layer>& collageLayoutImageLayer() const { return collageLayoutImageLayer_; }
    std::int32_t imageEditMode() const { return imageEditMode_; }
    void setImageEditMode(std::int32_t mode) { imageEditMode_ = mode; }
    bool isLayoutMoved() const { return isLayoutMoved_; }
    void setIsLayoutMoved(bool moved) { isLayoutMoved_ = moved; }
    bool isPinchAndRotateMode() const { return isPinchAndRotateMode_; }

    void collageGridImageLayer_didFinishZoomOut(SPXCollageGridImageLayer& layer, bool finished) override;

    // ---- Touches ----
    // Tap (slot menu), double tap (back to rest), pan (move; a fast exit lifts the photo), pinch
    // and rotation (two fingers on one slot), long press (drag onto another slot to swap).
    // Locations are taken in the canvas, so recognisers of any view may be handed in.
    // The two slot menus, on the editor screen's root view; nothing without that view.
    void initPopupMenu();
    void registerGesturesToView(const std::shared_ptr<platform::ui::View>& view);
    void enableGestureRecognizer(bool enabled);
    void handleSingleTapGesture(platform::ui::GestureRecognizer& recognizer);
    void handleDoubleTapGesture(platform::ui::GestureRecognizer& recognizer);
    // A long press or pan may also begin on another view (the sticker canvas above the grid).
    virtual void handlePanGesture(platform::ui::GestureRecognizer& recognizer);
    void handlePinchGesture(platform::ui::GestureRecognizer& recognizer);
    void handleRotateGesture(platform::ui::GestureRecognizer& recognizer);
    virtual void handleLongpressGesture(platform::ui::GestureRecognizer& recognizer);
    // Becomes the edit record's collage grid and hands it the grid's side of a gesture begun on
    // the sticker canvas (collageGridPhotoSlotAt, collageGridHandleGesture), which the sticker
    // tools below this area ask.
    void attachToEditContext(SPXImageEditContext& context);
    // The slot under the point (canvas coordinates), nullptr outside every slot.
    SlotPtr imageLayerAtPoint(Point point) const;
    SlotPtr imageLayerFromGestureRecognizer(const platform::ui::GestureRecognizer& recognizer) const;
    // The position (canvas coordinates) of the slot under the recogniser's location when that
    // slot holds a photo; nothing otherwise. The sticker tools compare it with their own layers
    // to hand a press over to the grid.
    virtual std::optional<Point> photoSlotPositionFromGestureRecognizer(
        const platform::ui::GestureRecognizer& recognizer) const;
    // Swaps the photos of two slots; each keeps its angle and shows at its fill size.
    void changeAreaLayer_with(const SlotPtr& a, const SlotPtr& b);
    const std::vector<std::shared_ptr<platform::ui::GestureRecognizer>>& collageGestures() const {
        return collageGestures_;
    }
    const std::shared_ptr<SPXCollagePopupMenu>& existImagePopupMenu() const { return existImagePopupMenu_; }
    const std::shared_ptr<SPXCollagePopupMenu>& emptyAreaPopupMenu() const { return emptyAreaPopupMenu_; }
    const std::shared_ptr<platform::ui::Layer>& movingThumbnailLayer() const { return movingThumbnailLayer_; }
    const std::shared_ptr<SPXCollageGridImageLayer>& switchAnimationLayer() const { return switchAnimationLayer_; }
    SlotPtr selectedMovingLayer() const { return selectedMovingLayer_.lock(); }
    SlotPtr lastSelectedMovingLayer() const { return lastSelectedMovingLayer_.lock(); }
    void setLastSelectedMovingLayer(const SlotPtr& slot) { lastSelectedMovingLayer_ = slot; }

    bool gestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                              platform::ui::Touch& touch) override;
    bool gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(
        platform::ui::GestureRecognizer& recognizer, platform::ui::GestureRecognizer& other) override;

    void collagePopupMenuDidTapCamera(SPXCollagePopupMenu& menu) override;
    void collagePopupMenuDidTapAlbum(SPXCollagePopupMenu& menu) override;
    void collagePopupMenuDidTapFlip(SPXCollagePopupMenu& menu) override;
    void collagePopupMenuDidTapDelete(SPXCollagePopupMenu& menu) override;
    void collagePopupMenuDidTapRestore(SPXCollagePopupMenu& menu) override;

private:
    void openPopup(Point point);
    void adjustAnchorPointForGestureRecognizer(platform::ui::GestureRecognizer& recognizer, const SlotPtr& slot);
    // The slot every touch of the recogniser lies on; nullptr when they differ or none.
    SlotPtr layerOnAllTouches(const platform::ui::GestureRecognizer& recognizer) const;
    void checkPinchAndRotateMode(platform::ui::GestureRecognizer& recognizer);
    // Lifts the slot's photo into the drag thumbnail at position: with animate the thumbnail
    // grows out of the photo's place into a 100-point picture under the finger over 0.25 s
    // while the photo shrinks into it; without, it shows there at once.
    // A swap preview: a copy of the hovered slot glides under the slots into the dragged slot
    // over 0.3 s, which then shows the hovered photo.
    void startSwitchAnimation(const SlotPtr& target);
    void makeMovingThumbnailLayer_startPosition_isAnimate(const SlotPtr& slot, Point position, bool animate);
    void dragStep(platform::ui::GestureRecognizer& recognizer);
    void scrollEnable(bool enabled);
    void checkSaveImageChanged();
    std::vector<SlotPtr> slots() const;
    void performRedraw(bool animated, bool adjustFrame, bool resetImagePosition, bool resetImageRotate,
                       std::function<void()> completion);
    Point canvasCentre() const;

    std::shared_ptr<SPXCollageGridImageLayerColorFactory> colorFactorForImageLayer_;
    std::shared_ptr<platform::ui::Layer> collageLayoutImageLayer_;
    std::shared_ptr<platform::ui::Layer> movingThumbnailLayer_;
    std::shared_ptr<SPXCollageGridImageLayer> switchAnimationLayer_;
    std::shared_ptr<platform::ui::Layer> switchAnimationContainer_;
    std::vector<std::shared_ptr<platform::ui::GestureRecognizer>> collageGestures_;
    std::shared_ptr<platform::ui::GestureRecognizer> longPressGesture_;
    std::shared_ptr<platform::ui::GestureRecognizer> doubleTapGesture_;
    std::shared_ptr<SPXCollagePopupMenu> existImagePopupMenu_;
    std::shared_ptr<SPXCollagePopupMenu> emptyAreaPopupMenu_;
    std::weak_ptr<SPXCollageGridImageLayer> tapSelectedLayer_;
    std::weak_ptr<SPXCollageGridImageLayer> panSelectedLayer_;
    std::weak_ptr<SPXCollageGridImageLayer> scaleSelectedLayer_;
    std::weak_ptr<SPXCollageGridImageLayer> rotateSelectedLayer_;
    std::weak_ptr<SPXCollageGridImageLayer> selectedMovingLayer_;
    std::weak_ptr<SPXCollageGridImageLayer> lastSelectedMovingLayer_;
    std::weak_ptr<SPXCollageGridImageLayer> prevLayerUnderLongpressTouch_;
    bool isTouchInPanSelectedLayer_ = false;
    std::weak_ptr<SPXCollageGridCanvasDelegate> delegate_;
    std::weak_ptr<SPXCollagePropertyManager> propertyManager_;
    std::weak_ptr<SPXImageEditContext> editContext_;
    std::int32_t imageEditMode_ = 0;
    bool isLayoutMoved_ = false;
    bool isPinchAndRotateMode_ = false;
    // The number of the latest redraw request; an older queued request finds it changed and
    // does nothing.
    std::uint64_t redrawGeneration_ = 0;
    bool pendingAdjustFrame_ = false;
};
