// SPXCollageFreeImageLayer: one photo of a free collage on the sticker canvas, drawn as a card:
// a white outline stroked with the border colour and casting the shadow, the photo clipped to
// the rounded outline (or to its shape cut-out) above it, and a mirror that turns the card over.
// The card's longest side is 150 points before any transform. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "editkit/SPXStickerLayer.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Path.h"
#include "platform/ui/AnimationDelegate.h"

namespace platform::ui {
class ShapeLayer;
}
class SPXCollageImageModel;

class SPXCollageFreeImageLayer : public SPXStickerLayer, public platform::ui::AnimationDelegate {
public:
    using Color = platform::graphics::Color;
    using Path = platform::graphics::Path;
    using Rect = platform::graphics::Rect;
    using Size = platform::graphics::Size;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    static constexpr float kCardLength = 150;
    static constexpr const char* kFlipAnimationKey = "innerself.imageLayerFlip";

    static std::shared_ptr<SPXCollageFreeImageLayer> layer();
    SPXCollageFreeImageLayer();
    std::string className() const override { return "SPXCollageFreeImageLayer"; }
    std::shared_ptr<SPXStickerLayer> makeCopyLayer() const override;
    void finishCopy(SPXStickerLayer& copy) const override;
    // Both cards, the same photo model id, exactly the same position, card transform, photo
    // transform and flip.
    bool isEqualCollagePhotoLayer(const platform::ui::Layer* other) const override;

    // ---- Photo and size ----
    // The factor fitting the photo into a 150-point square (NaN or infinite without a photo).
    float displayScale() const;
    // Shows the model's cut-out (with its outline) or its photo, sized to the card.
    void setImageModel(const std::shared_ptr<SPXCollageImageModel>& model);
    const std::shared_ptr<SPXCollageImageModel>& imageModel() const { return imageModel_; }
    // Shows the image; drops any cut-out outline; neither resizes nor redraws.
    void setInnerImage(const ImagePtr& image);
    // A shape crop's result: the outline is in the image's own units; the card takes the
    // image's size and the model keeps image and scaled outline.
    void setInnerImage_withPath(const ImagePtr& image, const Path& path);
    const ImagePtr& innerImage() const { return innerImage_; }
    const std::optional<Path>& borderPath() const { return borderPath_; }

    // Rounded out to whole points; a rectangle holding a NaN is ignored.
    void setCardBounds(const Rect& bounds);
    // The pivot of the card and, with it, of the photo, its mask and the border, which keep
    // covering the card (their transforms turn about the same point); the flip's stand-in keeps
    // its own.
    void setCardAnchorPoint(platform::graphics::Point anchorPoint);
    // The layer's transform, then the border and shadow compensation for its scale.
    void setCardTransform(const platform::ui::Transform3D& transform);

    // ---- Style ----
    // Tall photos (height over 4/3 of the width) are limited to 56 - 16 x aspect.
    void setRoundness(float roundness);
    float roundness() const { return roundness_; }
    void setFreeBorderWidth(float width);
    float freeBorderWidth() const { return freeBorderWidth_; }
    void setFreeBorderColor(const std::optional<Color>& color);
    const std::optional<Color>& freeBorderColor() const { return freeBorderColor_; }
    // A colour shows the shadow at full opacity; none hides it.
    void changeShadowColor(const std::optional<Color>& color);
    // The offset already scaled to the card; drawn / 0.97.
    void changeFreeImageLayerShadowOffset(Size offset);
    Size freeImageLayerShadowOffset() const { return shadowOffset_; }
    void changeShadowRadius(float radius);

    // ---- Geometry upkeep ----
    void redrawPath();
    // The border keeps its width on screen down to a scale of 0.1.
    void changedScale();
    // A plain layer covering the border as drawn (the outline stroked 6 points wider), at this
    // layer's position and transform.
    std::shared_ptr<platform::ui::Layer> getStrokedBoundingPathLayer() const override;

    // ---- Mirror ----
    // Turns the card over (0.3 s) and mirrors the photo; the completion runs when it ends. A
    // second flip before the first ends replaces the first.
    void flipInnerImageWithCompletion(std::function<void()> completion);
    void animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation, bool finished) override;
    float isInnerImageFliped() const { return isInnerImageFliped_; }

    const std::shared_ptr<platform::ui::ShapeLayer>& borderLayer() const { return borderLayer_; }
    const std::shared_ptr<platform::ui::Layer>& imageLayer() const { return imageLayer_; }
    const std::shared_ptr<platform::ui::Layer>& animationLayer() const { return animationLayer_; }

private:
    void build();
    void showInnerImage();

    ImagePtr innerImage_;
    std::shared_ptr<platform::ui::Layer> imageLayer_, animationLayer_;
    // One mask per photo sublayer: a mask serves one layer here.
    std::shared_ptr<platform::ui::ShapeLayer> imageMask_, animationMask_;
    std::shared_ptr<platform::ui::ShapeLayer> borderLayer_;
    float isInnerImageFliped_ = 0;
    std::function<void()> animationCompletionBlock_;
    std::shared_ptr<platform::ui::Animation> flipAnimation_;
    float roundness_ = 0;
    Size shadowOffset_{0, 0};
    float freeBorderWidth_ = 0;
    std::optional<Color> freeBorderColor_;
    std::shared_ptr<SPXCollageImageModel> imageModel_;
    std::optional<Path> borderPath_;
};
