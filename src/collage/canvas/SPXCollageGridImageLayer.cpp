#include "collage/canvas/SPXCollageGridImageLayer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "collage/model/SPXCollageImageModel.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "foundation/SPXMath.h"
#include "foundation/UIColorColorSpaces.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIImageSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AnimationGroup.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/MediaTimingFunction.h"
#include "platform/ui/KeyframeAnimation.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Transaction.h"

namespace {

using platform::ui::Layer;
using platform::ui::Transaction;
using platform::ui::Transform3D;

// A null entry under a key means that no implicit animation runs for that property, so setting it
// takes effect at once.
Layer::Actions withoutActions(std::initializer_list<const char*> keys) {
    Layer::Actions actions;
    for (const char* key : keys) actions[key] = nullptr;
    return actions;
}

const std::initializer_list<const char*> kPhotoKeys = {"hidden",  "bounds",   "anchorPoint", "position",
                                                       "transform", "contents", "opacity",     "frame"};

// A transaction without implicit actions for the scope.
class ActionlessTransaction {
public:
    ActionlessTransaction() {
        Transaction::begin();
        Transaction::setDisableActions(true);
    }
    ~ActionlessTransaction() { Transaction::commit(); }
    // Each begin must meet exactly one commit; a copy would commit a second time from its own
    // destructor.
    ActionlessTransaction(const ActionlessTransaction&) = delete;
    ActionlessTransaction& operator=(const ActionlessTransaction&) = delete;
};

}  // namespace

// Build slots through here: init creates the sublayers that methods such as setBaseFrame and
// setIsTargeted use without a null check. Shared ownership is also required, since flip and
// zoom-out pass shared_from_this() as the animation delegate.
std::shared_ptr<SPXCollageGridImageLayer> SPXCollageGridImageLayer::layer() {
    auto slot = std::make_shared<SPXCollageGridImageLayer>();
    slot->init();
    return slot;
}

// The order of the addSublayer calls is the stacking order: photo at the bottom, then the
// snapshot, the border and the mark on top. The mask clips all four.
void SPXCollageGridImageLayer::init() {
    setActions(withoutActions({"mask", "backgroundColor", "frame", "bounds", "contents"}));

    maskLayer_ = std::make_shared<platform::ui::ShapeLayer>();
    setMask(maskLayer_);

    imageHandlingLayer_ = std::make_shared<Layer>();
    imageHandlingLayer_->setActions(withoutActions(kPhotoKeys));
    imageHandlingLayer_->setContentsGravity(platform::ui::ContentsGravity::ResizeAspectFill);
    addSublayer(imageHandlingLayer_);

    // Sits inside the photo layer so that it inherits the photo's position, zoom and turn. It
    // holds contents only while a flip is running.
    innerImageLayer_ = std::make_shared<Layer>();
    innerImageLayer_->setActions(withoutActions(kPhotoKeys));
    innerImageLayer_->setContentsGravity(platform::ui::ContentsGravity::ResizeAspectFill);
    imageHandlingLayer_->addSublayer(innerImageLayer_);

    snapImageLayer_ = std::make_shared<Layer>();
    auto snapActions = withoutActions(kPhotoKeys);
    snapActions["contentsGravity"] = nullptr;
    snapImageLayer_->setActions(snapActions);
    snapImageLayer_->setContentsGravity(platform::ui::ContentsGravity::ResizeAspectFill);
    snapImageLayer_->setHidden(true);
    addSublayer(snapImageLayer_);

    imageBorderLayer_ = std::make_shared<platform::ui::ShapeLayer>();
    imageBorderLayer_->setActions(
        withoutActions({"path", "position", "bounds", "strokeColor", "lineWidth", "fillColor"}));
    // A shape layer fills its path by default, which would cover the photo, so the border is
    // stroke only.
    imageBorderLayer_->setFillColor(std::nullopt);
    imageBorderLayer_->setLineCap(platform::graphics::LineCap::Square);
    imageBorderLayer_->setHidden(true);
    addSublayer(imageBorderLayer_);

    targetedMarkLayer_ = std::make_shared<platform::ui::ShapeLayer>();
    targetedMarkLayer_->setActions(withoutActions({"hidden"}));
    targetedMarkLayer_->setBackgroundColor(Color::clear());
    targetedMarkLayer_->setFillColor(Color::clear());
    targetedMarkLayer_->setLineJoin(platform::graphics::LineJoin::Round);
    targetedMarkLayer_->setLineCap(platform::graphics::LineCap::Round);
    // A dash of length 0 with round caps draws a dot as wide as the line. With the line width of 2
    // set in showTargetedMarkLayer, this gives 2-point dots whose centres are 5 points apart.
    targetedMarkLayer_->setLineDashPattern({0, 5});
    targetedMarkLayer_->setHidden(true);
    addSublayer(targetedMarkLayer_);
}

std::string SPXCollageGridImageLayer::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + className() + ": " + address + "> : frameId:" + frameId_ +
           ", imageModel:" + (imageModel_ ? imageModel_->description() : "(null)");
}

// ---- Layout ----

void SPXCollageGridImageLayer::redrawWithAnimation(bool animated, const ImagePtr& maskImage,
                                                   std::function<void()> completion) {
    (void)animated;  // the caller's transaction decides
    const auto manager = propertyManager();
    // Stored before setBaseFrame, because a first layout there sizes the photo from this rectangle
    // through getOriginalImageLayerBounds.
    frameOfCollageCanvas_ = manager ? manager->rectOfFrameOnCollageCanvas(frameId_) : Rect{};
    // Set ahead of the layer changes so that the block belongs to the transaction that covers
    // them.
    if (completion) Transaction::setCompletionBlock(std::move(completion));
    setBaseFrame(manager ? manager->rectOfFrame(frameId_) : Rect{});
    setBasePath(manager ? manager->newPathOfFrame(frameId_) : Path{}, maskImage);
    applyPhotoBorder();
}

// The stroke is centred on the slot's edge, and the generated mask already cuts away half of a
// positive grid border inside that edge. Adding both widths makes up for the cut: with a grid
// border of 4 and an image border of 6, the stroke is 10 wide and reaches 5 points inward, the
// mask removes 2, and 3 stay visible.
void SPXCollageGridImageLayer::applyPhotoBorder() {
    const auto manager = propertyManager();
    if (!manager || manager->gridImageBorderWidth() <= 0) {
        imageBorderLayer_->setHidden(true);
        return;
    }
    imageBorderLayer_->setHidden(false);
    imageBorderLayer_->setLineWidth(manager->gridBorderWidth() + manager->gridImageBorderWidth());
    std::optional<Color> stroke = manager->gridImageBorderColor();
    if (stroke && stroke->isPattern() && stroke->patternImage()) {
        // The layer is drawn flipped against the pattern's space: mirror the tile so it reads upright.
        const auto tile = std::const_pointer_cast<platform::graphics::Image>(stroke->patternImage());
        stroke = Color::patternWithImage(UIImageSPXAdditions::flipVertical(tile));
    }
    imageBorderLayer_->setStrokeColor(stroke);
}

void SPXCollageGridImageLayer::setBaseFrame(const Rect& rect) {
    if (!(baseFrame_ == rect)) {
        // One extra point on each side: {10, 20, 100, 50} becomes {9, 19, 102, 52}. baseFrame_
        // keeps this grown rectangle, not the one passed in.
        const Rect grown{rect.origin.x - 1, rect.origin.y - 1, rect.size.width + 2, rect.size.height + 2};
        const Rect old = baseFrame_;
        setFrame(grown);
        baseFrame_ = grown;
        // The shift by half the size difference in the next call keeps a centred photo centred
        // only if position means the photo's centre, so the anchor is put there first.
        CALayerSPXAdditions::changeAnchorPointToCenter(*imageHandlingLayer_);
        changeImageHandlingLayerScaleFromFrame_to(old, grown);
        // outsideRect reads frame(), so both overlays are placed after setFrame, and have to be
        // placed again whenever the slot moves.
        imageBorderLayer_->setFrame(outsideRect());
        targetedMarkLayer_->setFrame(outsideRect());
    }
    // Empty bounds mean the photo has not been laid out yet. It then gets its starting size and
    // fill scale; later calls skip this and so keep the user's pan and zoom.
    if (imageHandlingLayer_->bounds() == Rect{}) {
        resetImageHandlingLayerWithResetRotation(false);
        snapImageLayer_->setFrame(bounds());
    }
}

// Carries the photo's placement over to a slot of another size. The position moves by half the
// growth, and the scale is multiplied by the ratio of the two fill scales. For photo bounds of
// 200x100 and a slot going from 100x100 to 100x200, before is max(0.5, 1) = 1 and after is
// max(0.5, 2) = 2, so the photo doubles and its position moves down by 50.
void SPXCollageGridImageLayer::changeImageHandlingLayerScaleFromFrame_to(const Rect& from, const Rect& to) {
    const Point position = imageHandlingLayer_->position();
    imageHandlingLayer_->setPosition({position.x + (to.size.width - from.size.width) / 2,
                                      position.y + (to.size.height - from.size.height) / 2});
    const Size size = imageHandlingLayer_->bounds().size;
    if (size.width <= 0 || size.height <= 0) return;
    const CGFloat before = std::max(from.size.width / size.width, from.size.height / size.height);
    const CGFloat after = std::max(to.size.width / size.width, to.size.height / size.height);
    // Starting from an empty frame gives before = 0, and dividing by it would put an infinite
    // scale into the transform. The position has already moved by then; only the scaling is
    // skipped. The negated test also catches NaN.
    if (!(before > 0) || !std::isfinite(after / before)) return;
    const CGFloat factor = after / before;
    imageHandlingLayer_->setTransform(imageHandlingLayer_->transform().scaled(factor, factor, 1));
}

// Expects the slot's frame to be current, because the mask built here is sized and shifted by it.
void SPXCollageGridImageLayer::setBasePath(const Path& path, const ImagePtr& maskImage) {
    basePath_ = path;
    imageBorderLayer_->setPath(path);
    refreshMask(maskImage);
}

// A mask image from the caller is used as it is; without one, the mask is drawn from basePath_ at
// the screen's scale. When neither gives an image the mask's contents are cleared.
void SPXCollageGridImageLayer::refreshMask(const ImagePtr& maskImage) {
    const auto image = maskImage ? maskImage : makeMaskImageWithScale(platform::ui::Screen::mainScreen()->scale());
    maskLayer_->setFrame(bounds());
    maskLayer_->setContents(image ? image->CGImage() : nullptr);
}

// Paints the polygon in opaque black, then adjusts its edge by the grid border, since only alpha
// counts in a mask. The optional size changes the extent of the bitmap but does not scale the
// path. Returns null for an empty size or when no context can be made.
SPXCollageGridImageLayer::ImagePtr SPXCollageGridImageLayer::makeMaskImageWithScale(CGFloat scale,
                                                                                   std::optional<Size> size) const {
    const Size target = size ? *size : bounds().size;
    if (!(target.width > 0) || !(target.height > 0)) return nullptr;
    const auto manager = propertyManager();
    const CGFloat border = manager ? manager->gridBorderWidth() : 0;
    const auto context = platform::graphics::BitmapContext::createImageContext(target, false, scale);
    if (!context) return nullptr;
    const Rect slot = frame();
    // basePath_ is in the coordinates of the slot's parent, so the origin is shifted to bring the
    // polygon into the slot's own bitmap.
    context->translateCTM(-slot.origin.x, -slot.origin.y);
    context->setFillColor(Color::black());
    context->setStrokeColor(Color::black());
    context->setLineWidth(std::fabs(border));
    context->fillPath(basePath_);
    if (border != 0) {
        // A positive width erases the band (copying clear pixels into it); a negative one grows
        // the polygon outward.
        if (border > 0) {
            // With normal blending a clear stroke would leave the black untouched; Copy replaces
            // the pixels, alpha included. The band is centred on the edge, so a border of 4
            // removes 2 points inside the polygon, while a border of -4 skips this branch and adds
            // 2 points outside.
            context->setBlendMode(platform::graphics::BlendMode::Copy);
            context->setStrokeColor(Color::clear());
        }
        Path band = basePath_;
        band.setLineWidth(std::fabs(border));
        context->strokePath(band);
    }
    return platform::graphics::Image::imageWithCGImage(context->makeImage(), scale);
}

// The whole grid canvas expressed in the slot's coordinates. A slot at (30, 40) on a 300x300
// canvas gives {-30, -40, 300, 300}, so an overlay with this frame can draw basePath_ without
// translating it.
platform::graphics::Rect SPXCollageGridImageLayer::outsideRect() const {
    const auto manager = propertyManager();
    const Rect slot = frame();
    const Size grid = manager ? manager->gridCanvasSize() : Size{};
    return {-slot.origin.x, -slot.origin.y, grid.width, grid.height};
}

// ---- Photo ----

void SPXCollageGridImageLayer::setImageModel(const ModelPtr& model, bool reset) {
    imageModel_ = model;
    const bool hasImage = model && model->imageForEdit();
    setBackgroundColor(hasImage ? std::optional<Color>(Color::clear()) : emptyColor_);
    // Has to be set before setInnerImage, which reads the flag to decide whether to mirror the
    // bitmap.
    isInnerImageFliped_ = model && model->isDisplayImageFliped();
    setInnerImage(model ? model->imageForEdit() : nullptr);
    if (reset) resetInnerImagePosition();
}

// Takes the unmirrored image and applies the flip itself; passing one that is already mirrored
// would turn it back while the flag is set. innerImage_ ends up holding the bitmap as displayed.
void SPXCollageGridImageLayer::setInnerImage(const ImagePtr& image) {
    innerImage_ = image && isInnerImageFliped_ ? UIImageSPXAdditions::flipHorizontal(image) : image;
    imageHandlingLayer_->setContents(innerImage_ ? innerImage_->CGImage() : nullptr);
}

void SPXCollageGridImageLayer::setEmptyColor(const std::optional<Color>& color) {
    emptyColor_ = color;
    setBackgroundColor(color);
}

void SPXCollageGridImageLayer::showImageLayer(bool show) { imageHandlingLayer_->setHidden(!show); }

void SPXCollageGridImageLayer::resetInnerImagePosition() {
    resetInnerImageFlip();
    resetInnerImagePositionWithResetRotation(true);
}

void SPXCollageGridImageLayer::resetInnerImagePositionWithResetRotation(bool resetRotation) {
    resetImageHandlingLayerWithResetRotation(resetRotation);
    imageHandlingLayer_->setHidden(false);
    imageHandlingLayer_->setOpacity(1.0f);
    // Removes the turn that showTempImageModel adds to the snapshot.
    snapImageLayer_->setTransform(Transform3D::identity());
}

// The flag is cleared before the image is loaded again, otherwise setInnerImage would mirror it
// once more. The model's flag follows, so that setting the same model later does not bring the
// flip back.
void SPXCollageGridImageLayer::resetInnerImageFlip() {
    if (!isInnerImageFliped_) return;
    isInnerImageFliped_ = false;
    if (imageModel_) imageModel_->setIsDisplayImageFliped(false);
    setInnerImage(imageModel_ ? imageModel_->imageForEdit() : nullptr);
}

// The size at which the photo covers frameOfCollageCanvas_ while keeping its proportions: a
// 400x200 photo for a 100x100 frame gives k = max(0.25, 0.5) = 0.5 and bounds of 200x100. Rounding
// up keeps the photo from falling short of an edge. Without a usable image the slot's own bounds
// stand in.
platform::graphics::Rect SPXCollageGridImageLayer::getOriginalImageLayerBounds() const {
    if (!innerImage_) return bounds();
    const Size image = innerImage_->size();
    if (!(image.width > 0) || !(image.height > 0)) return bounds();
    const Rect& f = frameOfCollageCanvas_;
    const CGFloat k = std::max(f.size.width / image.width, f.size.height / image.height);
    return {0, 0, std::ceil(k * image.width), std::ceil(k * image.height)};
}

// The larger of the two ratios makes the photo cover the slot in both directions: bounds of
// 200x100 in a 102x102 slot give max(0.51, 1.02) = 1.02. Empty bounds give 1, which avoids a
// division by zero.
platform::graphics::CGFloat SPXCollageGridImageLayer::fillScale() const {
    const Size size = imageHandlingLayer_->bounds().size;
    const Rect slot = frame();
    if (!(size.width > 0) || !(size.height > 0)) return 1;
    return std::max(slot.size.width / size.width, slot.size.height / size.height);
}

void SPXCollageGridImageLayer::resetImageHandlingLayerWithResetRotation(bool resetRotation) {
    // Read before the transform is replaced below, as the angle is the only part of the old
    // placement that can survive.
    const CGFloat angle = imageHandlingLayer_->transform().rotationZ();
    imageHandlingLayer_->setBounds(getOriginalImageLayerBounds());
    imageHandlingLayer_->setAnchorPoint({0.5f, 0.5f});
    const Rect own = bounds();
    imageHandlingLayer_->setPosition({own.origin.x + own.size.width / 2, own.origin.y + own.size.height / 2});
    // Depends on the bounds set above, so it cannot move ahead of them.
    const CGFloat s = fillScale();
    Transform3D transform = Transform3D::makeScale(s, s, 1);
    if (!resetRotation) transform = transform.concat(Transform3D::makeRotation(angle, 0, 0, 1));
    imageHandlingLayer_->setTransform(transform);
}

// Tells whether the photo is still in the state that resetInnerImagePosition produces. The centre
// may be off by up to 1 point on each axis, and the transform must match the plain fill scale, so
// a turned photo does not count as reset. The check is not const because reading the centre moves
// the anchor point.
bool SPXCollageGridImageLayer::isResetInnerImagePosition() {
    const Point position = centerPositionOfImageLayer();
    const Rect own = bounds();
    const Point centre{own.origin.x + own.size.width / 2, own.origin.y + own.size.height / 2};
    if (std::fabs(position.x - centre.x) > 1 || std::fabs(position.y - centre.y) > 1) return false;
    const CGFloat s = fillScale();
    if (!SPXTransform3DEqualRounded(imageHandlingLayer_->transform(), Transform3D::makeScale(s, s, 1))) return false;
    return !imageHandlingLayer_->isHidden() && imageHandlingLayer_->opacity() == 1.0f && !isInnerImageFliped_;
}

// A layer's position is that of its anchor point, and the zoom-out moves the anchor under the
// finger. Re-centring it first makes the returned value the photo's centre.
platform::graphics::Point SPXCollageGridImageLayer::centerPositionOfImageLayer() {
    CALayerSPXAdditions::changeAnchorPointToCenter(*imageHandlingLayer_);
    return imageHandlingLayer_->position();
}

// The flag and the model change at once, but the mirrored bitmap arrives only when the animation
// stops. Until then the old contents are lent to innerImageLayer_, which spins half a turn about
// the vertical axis, while the photo layer is emptied so that no still copy shows behind it.
void SPXCollageGridImageLayer::flipInnerImage() {
    isInnerImageFliped_ = !isInnerImageFliped_;
    if (imageModel_) imageModel_->setIsDisplayImageFliped(isInnerImageFliped_);
    // The half turn of the previous flip is still in place here. It must go before setFrame,
    // because a layer's frame is derived from its transform.
    innerImageLayer_->setTransform(Transform3D::identity());
    innerImageLayer_->setFrame(imageHandlingLayer_->bounds());
    innerImageLayer_->setContents(imageHandlingLayer_->contents());
    imageHandlingLayer_->setContents(nullptr);

    const Transform3D from = innerImageLayer_->transform();
    const Transform3D to = from.rotated(static_cast<CGFloat>(M_PI), 0, 1, 0);
    auto animation = platform::ui::BasicAnimation::animationWithKeyPath("transform");
    animation->setFromValue(from);
    animation->setToValue(to);
    animation->setDuration(0.3);
    animation->setRepeatCount(1);
    animation->setFillMode(platform::ui::FillMode::Forwards);
    // This tag is how animationDidStop_finished tells a flip from a zoom-out.
    animation->setValue_forKey("innerImageLayerFlip", "animationName");
    animation->setDelegate(std::dynamic_pointer_cast<platform::ui::AnimationDelegate>(shared_from_this()));
    innerImageLayer_->addAnimation_forKey(animation, "flip");
    innerImageLayer_->setTransform(to);
}

// Position alone would not be enough to restore the photo, since its meaning depends on the anchor
// point; the two are saved together with the transform.
void SPXCollageGridImageLayer::saveImageLayerForm() {
    transformBeforeAnimate_ = imageHandlingLayer_->transform();
    pointBeforeAnimate_ = imageHandlingLayer_->position();
    anchorBeforeAnimate_ = imageHandlingLayer_->anchorPoint();
}

// Undoes a zoom-out with the values from the latest saveImageLayerForm call, and shows the photo
// again because a finished zoom-out leaves it hidden.
void SPXCollageGridImageLayer::resetToBeforeAnimation() {
    imageHandlingLayer_->setTransform(transformBeforeAnimate_);
    imageHandlingLayer_->setAnchorPoint(anchorBeforeAnimate_);
    imageHandlingLayer_->setPosition(pointBeforeAnimate_);
    imageHandlingLayer_->setHidden(false);
}

// Shrinks the photo towards the finger when a drag starts, optionally alongside an animation on
// the dragged thumbnail. The point is in the coordinates of the slot's superlayer and is converted
// both to the photo's space, for the anchor, and to the slot's space, for the position. A photo
// with empty bounds is left alone, with no animation and no stop callback.
void SPXCollageGridImageLayer::zoomOutToLocation_destLayer_destLayerAnimation(
    Point point, const std::shared_ptr<platform::ui::Layer>& destLayer,
    const std::shared_ptr<platform::ui::Animation>& destLayerAnimation) {
    using platform::ui::BasicAnimation;
    saveImageLayerForm();
    const auto container = superlayer();
    const auto& photo = imageHandlingLayer_;
    const Point inPhoto = photo->convertPoint_fromLayer(point, container.get());
    const Point inSlot = convertPoint_fromLayer(point, container.get());
    const auto size = photo->bounds().size;
    if (size.width <= 0 || size.height <= 0) return;
    const auto transform = photo->transform();
    platform::ui::Transaction::begin();
    platform::ui::Transaction::setDisableActions(true);
    // The finger becomes the photo's pivot; the photo itself does not move.
    photo->setAnchorPoint({(inPhoto.x - photo->bounds().origin.x) / size.width,
                           (inPhoto.y - photo->bounds().origin.y) / size.height});
    photo->setPosition(inSlot);
    platform::ui::Transaction::commit();
    // Fits the photo into 100x100 points: bounds of 200x100 give min(0.5, 1) = 0.5, so it ends at
    // 100x50. The end transform is a pure scale, so any turn is lost on the way.
    const float m = std::min(100 / size.width, 100 / size.height);
    const auto end = platform::ui::Transform3D::makeScale(m, m, 1);
    auto scale = BasicAnimation::animationWithKeyPath("transform");
    scale->setFromValue(transform);
    scale->setToValue(end);
    auto stay = BasicAnimation::animationWithKeyPath("position");
    stay->setFromValue(inSlot);
    stay->setToValue(inSlot);
    // Moving the anchor back to the middle while the position stays put slides the shrinking photo
    // until it is centred under the finger.
    auto pivot = BasicAnimation::animationWithKeyPath("anchorPoint");
    pivot->setFromValue(photo->anchorPoint());
    pivot->setToValue(Point(0.5f, 0.5f));
    auto fade = BasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(1.0);
    fade->setToValue(0.5);
    auto group = platform::ui::AnimationGroup::animation();
    group->setAnimations({scale, stay, pivot, fade});
    group->setDuration(0.25);
    group->setTimingFunction(platform::ui::MediaTimingFunction::functionWithName(platform::ui::MediaTimingFunction::Name::EaseIn));
    group->setDelegate(std::dynamic_pointer_cast<platform::ui::AnimationDelegate>(shared_from_this()));
    // One transaction for both animations, so that the photo and the thumbnail start together.
    platform::ui::Transaction::begin();
    photo->addAnimation_forKey(group, "seletedLayerZoomout");
    if (destLayer && destLayerAnimation) destLayer->addAnimation_forKey(destLayerAnimation, "movingThumbnailZoomout");
    platform::ui::Transaction::commit();
    platform::ui::Transaction::begin();
    platform::ui::Transaction::setDisableActions(true);
    // An animation changes only what is presented, so the layer's own values are set to the end
    // state as well. Otherwise the photo would jump back to full size once the group is removed.
    photo->setTransform(end);
    photo->setPosition(inSlot);
    photo->setAnchorPoint({0.5f, 0.5f});
    platform::ui::Transaction::commit();
    // Keeps setIsTargeted from hiding the photo while it is still shrinking.
    isAnimating_ = true;
}

void SPXCollageGridImageLayer::animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation,
                                                         bool finished) {
    if (animation && animation->valueForKey("animationName").stringValue() == "innerImageLayerFlip") {
        // Loads the bitmap again with the new flag, so the photo layer shows the mirrored image
        // itself and the spinning layer can be emptied.
        setInnerImage(imageModel_ ? imageModel_->imageForEdit() : nullptr);
        innerImageLayer_->setContents(nullptr);
        return;
    }
    imageHandlingLayer_->removeAllAnimations();
    // The delegate is held weakly and may be gone. It is called while the photo is not yet hidden
    // by this method and isAnimating_ is still set.
    if (auto delegate = imageLayerDelegate_.lock()) delegate->collageGridImageLayer_didFinishZoomOut(*this, finished);
    // An interrupted zoom-out leaves the photo in view.
    if (finished) imageHandlingLayer_->setHidden(true);
    imageHandlingLayer_->setOpacity(1.0f);
    isAnimating_ = false;
}

// ---- Drag states ----

void SPXCollageGridImageLayer::setIsSelected(bool selected) {
    isSelected_ = selected;
    showTargetedMarkLayer();
}

// Being a drop target hides the slot's own photo and clears an earlier snapshot. When targeting
// ends the photo returns, except in a selected slot, whose photo may be hidden because it is being
// dragged.
void SPXCollageGridImageLayer::setIsTargeted(bool targeted) {
    isTargeted_ = targeted;
    if (targeted) {
        if (!isAnimating_) imageHandlingLayer_->setHidden(true);
        showTempImageModel(false);
    } else if (!isSelected_) {
        imageHandlingLayer_->setHidden(false);
    }
    showTargetedMarkLayer();
}

// Targeted wins over selected: moving green dots for the first, still half-transparent white ones
// for the second, nothing for neither.
void SPXCollageGridImageLayer::showTargetedMarkLayer() {
    const auto manager = propertyManager();
    const CGFloat border = manager ? manager->gridBorderWidth() : 0;
    targetedMarkLayer_->setLineWidth(2.0f);
    // Outlines a band 2 points wider than the grid border, which puts the inner line just within
    // the generated mask. With a border of 4 the line runs 3 points inside the edge and its
    // 2-point dots cover 2 to 4, right where the mask's cut of 2 ends.
    targetedMarkLayer_->setPath(basePath_.copyByStrokingPath(border + 2, platform::graphics::LineCap::Round,
                                                             platform::graphics::LineJoin::Miter, 1000));
    if (isTargeted_) {
        targetedMarkLayer_->setStrokeColor(UIColorSPXAdditions::colorWithRGB(0x00FF00));
        // Runs on each state change, so the animation is added only if missing; adding it again
        // would restart the dots.
        if (!targetedMarkLayer_->animationForKey("linePhase")) {
            auto dots = platform::ui::KeyframeAnimation::animationWithKeyPath("lineDashPhase");
            dots->setValues({0.0, 0.0, 2.0});
            dots->setKeyTimes({0, 0.5, 0.5});
            dots->setDuration(0.7);
            dots->setRepeatCount(FLT_MAX);
            targetedMarkLayer_->addAnimation_forKey(dots, "linePhase");
        }
        targetedMarkLayer_->setHidden(false);
        return;
    }
    targetedMarkLayer_->removeAnimationForKey("linePhase");
    if (isSelected_) {
        targetedMarkLayer_->setStrokeColor(Color::white(0.5f));
        targetedMarkLayer_->setHidden(false);
    } else {
        targetedMarkLayer_->setHidden(true);
    }
}

// Clears the old snapshot and stores the model without showing it; the new photo appears at the
// next showTempImageModel(true).
void SPXCollageGridImageLayer::setTempImageModel(const ModelPtr& model) {
    showTempImageModel(false);
    tempImageModel_ = model;
}

// Hiding drops the bitmap but keeps tempImageModel_, so the same photo can be shown again. The
// mirrored copy is made here because the model hands out its image unflipped.
void SPXCollageGridImageLayer::showTempImageModel(bool show, CGFloat angle) {
    if (!show) {
        snapImageLayer_->setHidden(true);
        snapImageLayer_->setContents(nullptr);
        return;
    }
    ActionlessTransaction transaction;
    snapImageLayer_->setFrame(bounds());
    ImagePtr image = tempImageModel_ ? tempImageModel_->imageForEdit() : nullptr;
    if (image && tempImageModel_->isDisplayImageFliped()) image = UIImageSPXAdditions::flipHorizontal(image);
    snapImageLayer_->setContents(image ? image->CGImage() : nullptr);
    snapImageLayer_->setTransform(snapImageLayer_->transform().rotated(angle, 0, 0, 1));
    snapImageLayer_->setHidden(false);
}

// ---- Placement record ----

SPXCollageImageMetaData SPXCollageGridImageLayer::metaData() {
    SPXCollageImageMetaData record;
    if (imageModel_) record.modelId = imageModel_->modelId();
    record.layerPosition = centerPositionOfImageLayer();
    record.layerTransform = imageHandlingLayer_->transform();
    record.frame = frame();
    record.frameId = frameId_;
    record.frameBGColor = emptyColor_;
    record.isInnerImageFliped = isInnerImageFliped_;
    return record;
}

// Applies only the placement and the flip; the record's modelId, frameId and frameBGColor are left
// to the caller. The photo's bounds must already be set, because the rescaling divides by them.
void SPXCollageGridImageLayer::restoreImageHandlingLayerFromMetadata(const SPXCollageImageMetaData& record) {
    imageHandlingLayer_->setAnchorPoint({0.5f, 0.5f});
    imageHandlingLayer_->setPosition(record.layerPosition);
    imageHandlingLayer_->setTransform(record.layerTransform);
    // Runs after the recorded values are in place, since it adjusts them. With photo bounds of
    // 100x100, a record from a 100x100 slot restored into a 200x200 one moves the centre from (50,
    // 50) to (100, 100) and doubles the scale.
    changeImageHandlingLayerScaleFromFrame_to(record.frame, frame());
    isInnerImageFliped_ = record.isInnerImageFliped;
    if (imageModel_) imageModel_->setIsDisplayImageFliped(record.isInnerImageFliped);
    setInnerImage(imageModel_ ? imageModel_->imageForEdit() : nullptr);
}

// Tests the polygon rather than the rectangle, so neighbouring slots with overlapping frames can
// be told apart. The point must be in the same parent coordinates as basePath_, and the result is
// the slot itself, not one of its sublayers.
std::shared_ptr<platform::ui::Layer> SPXCollageGridImageLayer::hitTest(Point point) {
    return basePath_.containsPoint(point) ? std::static_pointer_cast<Layer>(shared_from_this()) : nullptr;
}

// Renders at the screen's scale, so a 100x50 slot at scale 2 becomes 200x100 pixels. Returns null
// for an empty slot or when no context can be made.
SPXCollageGridImageLayer::ImagePtr SPXCollageGridImageLayer::imageForSave() {
    const CGFloat scale = platform::ui::Screen::mainScreen()->scale();
    const Size size = frame().size;
    if (!(size.width > 0) || !(size.height > 0)) return nullptr;
    const auto context = platform::graphics::BitmapContext::createImageContext(size, false, scale);
    if (!context) return nullptr;
    renderInContext(*context);
    return platform::graphics::Image::imageWithCGImage(context->makeImage(), scale);
}
