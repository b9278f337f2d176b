// SPXCollageGridImageLayer: one slot of a grid collage, a window in the shape of its layout frame.
// Its mask is the frame's rounded polygon less half the grid border (a band of w/2 inside the
// edge is erased, so the gap shows the canvas behind); inside lies the photo on its own layer,
// aspect-filled into the frame's rectangle on the collage canvas, which the canvas's gestures
// move, zoom and turn. An empty slot shows its palette colour. It also draws the photo border,
// the selection and drop-target marks, the preview of another photo during a swap drag, and the
// card flip that mirrors its photo. Its placement is saved into and restored from an
// SPXCollageImageMetaData record.
// Geometry and style come from the collage's property manager (weak); the owner sets it and the
// frame id, then redraws. Paths are in grid canvas coordinates; the slot's frame is the frame's
// bounding box grown by 1 point each side. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "editkit/SPXCollageImageMetaData.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Path.h"
#include "platform/ui/AnimationDelegate.h"
#include "platform/ui/Layer.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class ShapeLayer;
}
class SPXCollageImageModel;
class SPXCollagePropertyManager;
class SPXCollageGridImageLayer;

class SPXCollageGridImageLayerDelegate {
public:
    virtual ~SPXCollageGridImageLayerDelegate() = default;
    virtual void collageGridImageLayer_didFinishZoomOut(SPXCollageGridImageLayer& layer, bool finished) = 0;
};

class SPXCollageGridImageLayer : public platform::ui::Layer, public platform::ui::AnimationDelegate {
public:
    using CGFloat = platform::graphics::CGFloat;
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;
    using Size = platform::graphics::Size;
    using Color = platform::graphics::Color;
    using Path = platform::graphics::Path;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using ModelPtr = std::shared_ptr<SPXCollageImageModel>;

    // Make slots with layer(): it constructs, then builds the layer tree (mask; photo carrier
    // with its flip layer, preview, photo border, mark), which needs the finished object.
    SPXCollageGridImageLayer() = default;
    static std::shared_ptr<SPXCollageGridImageLayer> layer();
    void init();
    std::string className() const override { return "SPXCollageGridImageLayer"; }
    std::string description() const;

    void setPropertyManager(const std::shared_ptr<SPXCollagePropertyManager>& manager) { propertyManager_ = manager; }
    std::shared_ptr<SPXCollagePropertyManager> propertyManager() const { return propertyManager_.lock(); }
    void setImageLayerDelegate(const std::weak_ptr<SPXCollageGridImageLayerDelegate>& delegate) {
        imageLayerDelegate_ = delegate;
    }
    const std::string& frameId() const { return frameId_; }
    void setFrameId(const std::string& frameId) { frameId_ = frameId; }
    Rect frameOfCollageCanvas() const { return frameOfCollageCanvas_; }

    // ---- Layout ----
    // Lays the slot out from the property manager: place, path, mask, photo border. The caller's
    // transaction decides about animation; a completion becomes the transaction's completion.
    void redrawWithAnimation(bool animated, const ImagePtr& maskImage = nullptr,
                             std::function<void()> completion = nullptr);
    // Takes rect grown by 1 point as frame (skipped when equal to the stored base frame) and keeps
    // the photo's zoom relative to the slot.
    void setBaseFrame(const Rect& rect);
    Rect baseFrame() const { return baseFrame_; }
    void setBasePath(const Path& path, const ImagePtr& maskImage = nullptr);
    const Path& basePath() const { return basePath_; }
    // Mask contents: the given image, or a new mask at the screen scale.
    void refreshMask(const ImagePtr& maskImage = nullptr);
    // The mask: the base path filled, then stroked at |gridBorderWidth| with the clear blend when
    // the width is positive; size defaults to the slot's bounds size.
    ImagePtr makeMaskImageWithScale(CGFloat scale, std::optional<Size> size = std::nullopt) const;
    // The whole grid canvas in the slot's own coordinates.
    Rect outsideRect() const;

    // ---- Photo ----
    void setImageModel(const ModelPtr& model, bool reset = true);
    const ModelPtr& imageModel() const { return imageModel_; }
    void setInnerImage(const ImagePtr& image);
    const ImagePtr& innerImage() const { return innerImage_; }
    void setEmptyColor(const std::optional<Color>& color);
    void setEmptyColorRetain(const std::optional<Color>& color) { emptyColor_ = color; }
    const std::optional<Color>& emptyColor() const { return emptyColor_; }
    void showImageLayer(bool show);
    void resetInnerImagePosition();
    void resetInnerImagePositionWithResetRotation(bool resetRotation);
    void resetInnerImageFlip();
    // The photo lies centred (within 1 point), at the fill scale, unturned, shown, opaque and
    // not mirrored.
    bool isResetInnerImagePosition();
    // Moves the photo layer's anchor to its centre (without moving it) and answers its position.
    Point centerPositionOfImageLayer();
    // Mirrors the photo left to right with a 0.3 s card turn.
    void flipInnerImage();
    bool isInnerImageFliped() const { return isInnerImageFliped_; }
    void saveImageLayerForm();
    void resetToBeforeAnimation();
    // A drag's start: the photo shrinks about the finger (point in the slot container's
    // coordinates) to 100 points on its longer side and fades to half over 0.25 s, while the
    // drag thumbnail runs its own animation; the photo hides once it has finished.
    void zoomOutToLocation_destLayer_destLayerAnimation(Point point, const std::shared_ptr<platform::ui::Layer>& destLayer,
                                                        const std::shared_ptr<platform::ui::Animation>& destLayerAnimation);

    // ---- Drag states ----
    void setIsSelected(bool selected);
    bool isSelected() const { return isSelected_; }
    void setIsTargeted(bool targeted);
    bool isTargeted() const { return isTargeted_; }
    void setTempImageModel(const ModelPtr& model);
    const ModelPtr& tempImageModel() const { return tempImageModel_; }
    void showTempImageModel(bool show, CGFloat angle = 0);
    bool isAnimating() const { return isAnimating_; }

    // ---- Placement record ----
    SPXCollageImageMetaData metaData();
    void restoreImageHandlingLayerFromMetadata(const SPXCollageImageMetaData& record);

    // The slot when its base path holds the point (slot container coordinates), else nullptr.
    std::shared_ptr<platform::ui::Layer> hitTest(Point point) override;
    // The slot rendered at its frame size and the screen scale, not opaque.
    ImagePtr imageForSave();

    const std::shared_ptr<platform::ui::Layer>& imageHandlingLayer() const { return imageHandlingLayer_; }
    const std::shared_ptr<platform::ui::Layer>& innerImageLayer() const { return innerImageLayer_; }
    const std::shared_ptr<platform::ui::Layer>& snapImageLayer() const { return snapImageLayer_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& imageBorderLayer() const { return imageBorderLayer_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& targetedMarkLayer() const { return targetedMarkLayer_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& maskLayer() const { return maskLayer_; }

    void animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation, bool finished) override;

private:
    void changeImageHandlingLayerScaleFromFrame_to(const Rect& from, const Rect& to);
    void resetImageHandlingLayerWithResetRotation(bool resetRotation);
    Rect getOriginalImageLayerBounds() const;
    CGFloat fillScale() const;
    void showTargetedMarkLayer();
    void applyPhotoBorder();

    std::shared_ptr<platform::ui::ShapeLayer> maskLayer_;
    std::shared_ptr<platform::ui::Layer> imageHandlingLayer_;
    std::shared_ptr<platform::ui::Layer> innerImageLayer_;
    std::shared_ptr<platform::ui::Layer> snapImageLayer_;
    std::shared_ptr<platform::ui::ShapeLayer> imageBorderLayer_;
    std::shared_ptr<platform::ui::ShapeLayer> targetedMarkLayer_;
    Path basePath_;
    std::optional<Color> emptyColor_;
    bool isSelected_ = false;
    bool isTargeted_ = false;
    Rect baseFrame_{};
    ModelPtr tempImageModel_;
    ModelPtr imageModel_;
    ImagePtr innerImage_;
    std::weak_ptr<SPXCollageGridImageLayerDelegate> imageLayerDelegate_;
    std::weak_ptr<SPXCollagePropertyManager> propertyManager_;
    std::string frameId_;
    Rect frameOfCollageCanvas_{};
    platform::ui::Transform3D transformBeforeAnimate_{};
    Point pointBeforeAnimate_{};
    Point anchorBeforeAnimate_{0.5f, 0.5f};
    bool isAnimating_ = false;
    bool isInnerImageFliped_ = false;
};
