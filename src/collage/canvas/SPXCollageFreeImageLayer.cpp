#include "collage/canvas/SPXCollageFreeImageLayer.h"

#include <algorithm>
#include <cmath>

#include "collage/model/SPXCollageImageModel.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/ShapeLayer.h"

namespace {

using platform::graphics::Point;
using platform::ui::Layer;
using platform::ui::Transform3D;

// A null entry under a key switches off the implicit animation for that property, so the sublayers
// follow a drag or resize at once instead of trailing behind it.
Layer::Actions noActions() {
    Layer::Actions actions;
    for (const char* key : {"anchorPoint", "position", "bounds", "transform", "frame", "lineWidth", "path", "strokeColor",
                            "cornerRadius", "masksToBounds", "fillColor", "mask", "shadowOpacity", "shadowColor",
                            "shadowOffset", "shadowRadius", "shadowPath", "hidden", "contents", "onOrderIn",
                            "onOrderOut", "sublayers", "borderColor"}) {
        actions[key] = nullptr;
    }
    return actions;
}

// The floor for the layers' corner radius in build and setRoundness. The drawn path does not use
// it: a roundness of 0 gives the layers 1.01 while redrawPath still draws square corners.
constexpr float kMinimumCornerRadius = 1.01f;

}  // namespace

// Create cards here rather than with the constructor, which leaves the sublayers null. Methods
// such as setCardBounds and redrawPath use them without a check.
std::shared_ptr<SPXCollageFreeImageLayer> SPXCollageFreeImageLayer::layer() {
    auto layer = std::make_shared<SPXCollageFreeImageLayer>();
    layer->build();
    return layer;
}

SPXCollageFreeImageLayer::SPXCollageFreeImageLayer() = default;

void SPXCollageFreeImageLayer::build() {
    setActions(noActions());
    setBackgroundColor(std::nullopt);
    setMasksToBounds(false);  // border and shadow reach outside the bounds

    borderLayer_ = platform::ui::ShapeLayer::layer();
    borderLayer_->setActions(noActions());
    borderLayer_->setAnchorPoint({0.5f, 0.5f});
    borderLayer_->setFillColor(Color::white(1));
    borderLayer_->setStrokeColor(std::nullopt);
    borderLayer_->setLineWidth(0);  // no border until one is set
    borderLayer_->setShadowOpacity(1.0f);
    // The white fill stays just inside the photo's edge.
    borderLayer_->setTransform(Transform3D::makeScale(0.99f, 0.99f, 1));

    imageMask_ = platform::ui::ShapeLayer::layer();
    animationMask_ = platform::ui::ShapeLayer::layer();
    imageLayer_ = Layer::layer();
    imageLayer_->setActions(noActions());
    imageLayer_->setMask(imageMask_);
    imageLayer_->setCornerRadius(kMinimumCornerRadius);
    imageLayer_->setMasksToBounds(true);
    animationLayer_ = Layer::layer();
    animationLayer_->setActions(noActions());
    animationLayer_->setMask(animationMask_);
    animationLayer_->setCornerRadius(kMinimumCornerRadius);
    animationLayer_->setMasksToBounds(true);
    // Stays hidden outside a flip; flipInnerImageWithCompletion shows it and
    // animationDidStop_finished hides it again.
    animationLayer_->setHidden(true);

    addSublayer(borderLayer_);
    addSublayer(imageLayer_);
    addSublayer(animationLayer_);
}

// Returns an empty card of the same type; finishCopy fills in the state.
std::shared_ptr<SPXStickerLayer> SPXCollageFreeImageLayer::makeCopyLayer() const { return layer(); }

// The order matters. The picture comes first because setInnerImage clears the outline, and the
// roundness limit depends on the picture's aspect. Border width and shadow offset are plain
// assignments here, and take effect when setCardTransform runs changedScale at the end. Both cards
// share one image model object.
void SPXCollageFreeImageLayer::finishCopy(SPXStickerLayer& copy) const {
    auto* card = dynamic_cast<SPXCollageFreeImageLayer*>(&copy);
    if (!card) return;
    card->imageModel_ = imageModel_;
    card->setInnerImage(innerImage_);
    card->borderPath_ = borderPath_;
    card->isInnerImageFliped_ = isInnerImageFliped_;
    card->freeBorderColor_ = freeBorderColor_;
    // Taken from the border layer, not set through setFreeBorderColor, because a pattern tile
    // there is already mirrored and would be mirrored a second time.
    card->borderLayer_->setStrokeColor(borderLayer_->strokeColor());
    card->freeBorderWidth_ = freeBorderWidth_;
    card->shadowOffset_ = shadowOffset_;
    card->borderLayer_->setShadowColor(borderLayer_->shadowColor());
    card->borderLayer_->setShadowOpacity(borderLayer_->shadowOpacity());
    card->borderLayer_->setShadowRadius(borderLayer_->shadowRadius());
    card->imageLayer_->setTransform(imageLayer_->transform());
    card->setCardBounds(bounds());
    card->setRoundness(roundness_);
    card->setCardTransform(transform());
}

bool SPXCollageFreeImageLayer::isEqualCollagePhotoLayer(const platform::ui::Layer* other) const {
    const auto* card = dynamic_cast<const SPXCollageFreeImageLayer*>(other);
    if (!card) return false;
    // A card without a model counts as having an empty id, so two cards without models agree on
    // this part and are told apart by position, transforms and flip.
    const std::string mine = imageModel_ ? imageModel_->modelId() : std::string();
    const std::string theirs = card->imageModel_ ? card->imageModel_->modelId() : std::string();
    return mine == theirs && position().x == card->position().x && position().y == card->position().y &&
           transform() == card->transform() && imageLayer_->transform() == card->imageLayer_->transform() &&
           isInnerImageFliped_ == card->isInnerImageFliped_;
}

// ---- Photo and size ----

float SPXCollageFreeImageLayer::displayScale() const {
    const Size size = innerImage_ ? innerImage_->size() : Size{0, 0};
    // The smaller ratio wins, so the whole photo fits: 300 x 600 gives min(0.5, 0.25) = 0.25 and a
    // card of 75 x 150. Small photos are enlarged: 50 x 100 gives 1.5. Without a photo both
    // divisions are by zero and the result is infinite.
    return std::min(kCardLength / size.width, kCardLength / size.height);
}

void SPXCollageFreeImageLayer::showInnerImage() {
    imageLayer_->setContents(innerImage_ ? innerImage_->CGImage() : nullptr);
}

void SPXCollageFreeImageLayer::setImageModel(const std::shared_ptr<SPXCollageImageModel>& model) {
    imageModel_ = model;
    borderPath_.reset();
    std::optional<Path> cut;
    if (model && model->croppedImage()) {
        setInnerImage(model->croppedImage());
        // Held in a local because setInnerImage has just cleared borderPath_. The model's path is
        // already in card units, as setInnerImage_withPath stores it scaled, so it is not scaled
        // again.
        cut = model->cropPath();
    } else {
        setInnerImage(model ? model->imageForEdit() : nullptr);
    }
    borderPath_ = cut;
    const float s = displayScale();
    // Without a photo the NaN size makes setCardBounds return early, so the card keeps its former
    // bounds.
    const Size size = innerImage_ ? innerImage_->size() : Size{NAN, NAN};
    setCardBounds(Rect{0, 0, s * size.width, s * size.height});
    // Needed even though setCardBounds redraws, since that call does nothing for a NaN size and
    // the outline may have changed all the same.
    redrawPath();
}

void SPXCollageFreeImageLayer::setInnerImage(const ImagePtr& image) {
    innerImage_ = image;
    showInnerImage();
    borderPath_.reset();
}

void SPXCollageFreeImageLayer::setInnerImage_withPath(const ImagePtr& image, const Path& path) {
    setInnerImage(image);
    const float s = displayScale();
    // A null image gives an infinite scale and leaves here, before image->size() is read below.
    // The earlier bounds stay in place.
    if (!std::isnormal(s)) return;
    // From image units to card units: with a 300 x 600 image the scale is 0.25, and the point
    // (300, 600) becomes (75, 150).
    borderPath_ = path.transformed(platform::graphics::AffineTransform::makeScale(s, s));
    const Size size = image->size();
    setCardBounds(Rect{0, 0, s * size.width, s * size.height});
    if (imageModel_) {
        imageModel_->setCroppedImage(image);
        imageModel_->setCropPath(borderPath_);
    }
}

void SPXCollageFreeImageLayer::setCardBounds(const Rect& rect) {
    const Rect r = rect.integral();
    if (std::isnan(r.origin.x) || std::isnan(r.origin.y) || std::isnan(r.size.width) || std::isnan(r.size.height) ||
        std::isnan(rect.size.width) || std::isnan(rect.size.height))
        return;
    setBounds(r);
    for (const std::shared_ptr<Layer>& layer :
         {std::static_pointer_cast<Layer>(imageMask_), std::static_pointer_cast<Layer>(animationMask_), imageLayer_,
          animationLayer_, std::static_pointer_cast<Layer>(borderLayer_)}) {
        layer->setBounds(r);
        const Point anchor = layer->anchorPoint();
        // A layer's position is where its anchor lies, so size times anchor puts its corner at the
        // card's origin whatever the pivot. For 100 x 150 and an anchor of (0.5, 0.5) that is (50,
        // 75).
        layer->setPosition({r.size.width * anchor.x, r.size.height * anchor.y});
    }
    // The paths are built from the bounds and would keep the old size without this.
    redrawPath();
}

void SPXCollageFreeImageLayer::setCardAnchorPoint(Point anchorPoint) {
    setAnchorPoint(anchorPoint);
    const Size size = bounds().size;
    for (const std::shared_ptr<Layer>& layer : {std::static_pointer_cast<Layer>(imageMask_), imageLayer_,
                                                std::static_pointer_cast<Layer>(borderLayer_)}) {
        layer->setAnchorPoint(anchorPoint);
        // Changing the anchor alone would shift the sublayer, so its position moves along with it.
        // The card's own position is not touched here.
        layer->setPosition({size.width * anchorPoint.x, size.height * anchorPoint.y});
    }
}

void SPXCollageFreeImageLayer::setCardTransform(const Transform3D& transform) {
    setTransform(transform);
    // The line width depends on the scale, so a transform set without this step would leave the
    // border thicker or thinner on screen.
    changedScale();
}

// ---- Style ----

void SPXCollageFreeImageLayer::setRoundness(float r) {
    const Size size = innerImage_ ? innerImage_->size() : Size{0, 0};
    const float aspect = size.height / size.width;
    // Without a photo the aspect is 0/0, a NaN, so this test fails and no limit applies. With an
    // aspect of 2 the limit is 56 - 32 = 24; from 3.5 upwards it is 0.
    if (aspect > 4.0f / 3.0f) {
        // Tall photos get a smaller limit; a very tall one (limit below zero) gets square corners.
        const float limit = std::max(0.0f, std::trunc(56.0f - 16.0f * aspect));
        r = std::min(r, limit);
    }
    if (!borderPath_) {
        const float radius = std::max(kMinimumCornerRadius, r);
        imageLayer_->setCornerRadius(radius);
        animationLayer_->setCornerRadius(radius);
        borderLayer_->setCornerRadius(radius);
    }
    // Keeps the limited value, not the requested one. Passing it on to a copy with the same
    // picture, as finishCopy does, gives the same result again.
    roundness_ = r;
    redrawPath();
}

void SPXCollageFreeImageLayer::setFreeBorderWidth(float width) {
    freeBorderWidth_ = width;
    changedScale();
    redrawPath();
}

void SPXCollageFreeImageLayer::setFreeBorderColor(const std::optional<Color>& color) {
    // Stores the colour as given, so freeBorderColor() returns the caller's pattern and not the
    // mirrored tile used for the stroke.
    freeBorderColor_ = color;
    if (color && color->patternImage()) {
        // Shape strokes draw their pattern upside down: the tile is mirrored to come out upright.
        const auto tile = UIImageSPXAdditions::flipVertical(std::const_pointer_cast<platform::graphics::Image>(color->patternImage()));
        borderLayer_->setStrokeColor(Color::patternWithImage(tile));
    } else {
        borderLayer_->setStrokeColor(color);
    }
}

void SPXCollageFreeImageLayer::changeShadowColor(const std::optional<Color>& color) {
    borderLayer_->setShadowColor(color);
    borderLayer_->setShadowOpacity(color ? 1.0f : 0.0f);
}

void SPXCollageFreeImageLayer::changeFreeImageLayerShadowOffset(Size offset) {
    shadowOffset_ = offset;
    changedScale();
}

void SPXCollageFreeImageLayer::changeShadowRadius(float radius) { borderLayer_->setShadowRadius(radius); }

// ---- Geometry upkeep ----

void SPXCollageFreeImageLayer::redrawPath() {
    const Rect box = bounds();
    if (borderPath_) {
        borderLayer_->setPath(*borderPath_);
        // With a cut-out the masks open to the full box, so the outline shapes the border layer
        // but does not clip the picture.
        imageMask_->setPath(Path::withRect(box));
        animationMask_->setPath(Path::withRect(box));
        return;
    }
    Path path;
    path.addRoundedRect(box, std::max(0.0f, roundness_));
    borderLayer_->setPath(path);
    imageMask_->setPath(path);
    animationMask_->setPath(path);
}

void SPXCollageFreeImageLayer::changedScale() {
    const double s = std::max(std::fabs(transform().scaleX()), std::fabs(transform().scaleY()));
    // A width of 4 at scale 2 is set as 2 and shows as about 4. At scale 0.05 the divisor stops at
    // 0.1, so 40 is set and about 2 shows. The absolute values above keep a mirrored card's
    // negative scale from counting as tiny.
    borderLayer_->setLineWidth(static_cast<float>(freeBorderWidth_ / std::max(s, 0.1)));
    borderLayer_->setShadowOffset(Size{shadowOffset_.width / 0.97f, shadowOffset_.height / 0.97f});
}

std::shared_ptr<Layer> SPXCollageFreeImageLayer::getStrokedBoundingPathLayer() const {
    const Path outline = borderLayer_->path().value_or(Path::withRect(bounds()));
    const Path stroked = outline.copyByStrokingPath(borderLayer_->lineWidth() + 6, platform::graphics::LineCap::Butt,
                                                    platform::graphics::LineJoin::Miter, borderLayer_->miterLimit());
    auto layer = Layer::layer();
    // The box reaches past the outline by half the stroke: a 100 x 150 outline with line width 2
    // is stroked 8 wide, giving an origin of (-4, -4) and a size of 108 x 158.
    layer->setBounds(stroked.boundingBox());
    layer->setPosition(position());
    layer->setTransform(transform());
    return layer;
}

// ---- Mirror ----

void SPXCollageFreeImageLayer::flipInnerImageWithCompletion(std::function<void()> completion) {
    // There is one place for a completion, so a second flip started during the first overwrites it
    // and the first one's completion is not run.
    animationCompletionBlock_ = std::move(completion);
    animationLayer_->setTransform(Transform3D::identity());
    animationLayer_->setContents(innerImage_ ? innerImage_->CGImage() : nullptr);
    animationLayer_->setHidden(false);
    borderLayer_->setHidden(true);
    imageLayer_->setHidden(true);
    auto animation = platform::ui::BasicAnimation::animationWithKeyPath("transform");
    animation->setToValue(Transform3D::makeRotation(3.1415927f, 0, 1, 0));
    animation->setDuration(0.3);
    animation->setRepeatCount(1);
    // The animation stays on the layer in its turned pose until the mirrored photo is ready. It
    // also has to stay registered under its key, because animationDidStop_finished looks it up
    // there.
    animation->setRemovedOnCompletion(false);
    animation->setFillMode(platform::ui::FillMode::Forwards);
    animation->setDelegate(std::dynamic_pointer_cast<platform::ui::AnimationDelegate>(shared_from_this()));
    flipAnimation_ = animation;
    animationLayer_->addAnimation_forKey(animation, kFlipAnimationKey);
}

void SPXCollageFreeImageLayer::animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation,
                                                         bool finished) {
    (void)finished;
    // The stop of a flip that a newer one replaced no longer matches the animation under the key,
    // and must not mirror the photo or end the newer flip.
    if (!animation || animation != animationLayer_->animationForKey(kFlipAnimationKey)) return;
    // A mirrored cut-out keeps its outline mirrored with the picture.
    std::optional<Path> outline = borderPath_;
    setInnerImage(UIImageSPXAdditions::flipHorizontal(innerImage_));
    if (outline) {
        const float w = bounds().size.width;
        // Maps x to w - x: on a card 100 wide, a point at 10 moves to 90. The saved copy is used
        // because setInnerImage has cleared borderPath_.
        borderPath_ = outline->transformed(
            platform::graphics::AffineTransform::makeTranslation(w, 0).scaledBy(-1, 1));
        redrawPath();
    }
    imageLayer_->setHidden(false);
    animationLayer_->setHidden(true);
    animationLayer_->setContents(nullptr);
    borderLayer_->setHidden(false);
    isInnerImageFliped_ = isInnerImageFliped_ == 0.0f ? 1.0f : 0.0f;
    // Moved out and cleared before the call, so the stored completion runs once.
    auto completion = std::move(animationCompletionBlock_);
    animationCompletionBlock_ = nullptr;
    if (completion) completion();
    animationLayer_->removeAnimationForKey(kFlipAnimationKey);
    flipAnimation_ = nullptr;
}
