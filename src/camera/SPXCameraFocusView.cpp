/*
 * Builds a focus mark from four corner layers that live in one of two holder layers, chosen by
 * focus type. Starting a focus moves the view to the point, has updateLayers set sizes and start
 * layout, and then adds the keyframe animations that close the mark in. When the close-in stops,
 * the delegate method writes the end layout into the layers and starts the blink; when the blink
 * stops, the accent look replaces the dim one. Sizes and holder follow focusType_, so it has to be
 * set before updateLayers runs.
 */
#include "camera/SPXCameraFocusView.h"

#include "foundation/SPXSettings.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyframeAnimation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Transform3D.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"

namespace {

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::KeyframeAnimation;
using platform::ui::Layer;
using platform::ui::Transform3D;

constexpr float kPi = 3.14159265358979323846f;
constexpr float kCorner = 16;
constexpr std::uint32_t kAccentColorKey = 6;
constexpr std::uint32_t kFocusingColorKey = 50;
constexpr const char* kBoundsAnim = "focusLayerBoundsAnim";
constexpr const char* kOpacityAnim = "focusLayerOpacityAnim";

// Implicit animations off for the keys the focus view changes.
void disableImplicitAnimations(Layer& layer) {
    Layer::Actions actions;
    // A null action means no animation for that key, so layout written at the end of the close-in
    // lands in one step instead of sliding.
    for (const char* key : {"onOrderIn", "onOrderOut", "sublayers", "contents", "position", "bounds", "transform"})
        actions[key] = nullptr;
    layer.setActions(std::move(actions));
}

bool isOneTouchSetting() { return SPXSettings::getOneTouchMode() == 1; }

std::shared_ptr<platform::graphics::Image> tinted(const char* name, std::uint32_t colorKey) {
    return SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName(name)->color(colorKey));
}

}  // namespace

std::shared_ptr<SPXCameraFocusView> SPXCameraFocusView::create() {
    auto view = std::make_shared<SPXCameraFocusView>();
    view->initView();
    return view;
}

SPXCameraFocusView::SPXCameraFocusView() : View(Rect()) {}

void SPXCameraFocusView::initView() {
    autoFocusLayer_ = platform::ui::ShapeLayer::layer();
    manualFocusLayer_ = platform::ui::ShapeLayer::layer();
    // Both holders start hidden, and updateLayers shows the one in use. The other is not hidden
    // again; it just loses its corners.
    for (auto* holder : {&autoFocusLayer_, &manualFocusLayer_}) {
        disableImplicitAnimations(**holder);
        (*holder)->setHidden(true);
        layer()->addSublayer(*holder);
    }
    leftTopLayer_ = Layer::layer();
    rightTopLayer_ = Layer::layer();
    leftBottomLayer_ = Layer::layer();
    rightBottomLayer_ = Layer::layer();
    for (const auto& corner : {leftTopLayer_, rightTopLayer_, leftBottomLayer_, rightBottomLayer_}) disableImplicitAnimations(*corner);
    // One corner image serves all four marks: as drawn at the left top, and turned by 90, -90 and
    // 180 degrees for the others.
    rightTopLayer_->setTransform(Transform3D::makeRotation(kPi / 2, 0, 0, 1));
    leftBottomLayer_->setTransform(Transform3D::makeRotation(-kPi / 2, 0, 0, 1));
    rightBottomLayer_->setTransform(Transform3D::makeRotation(kPi, 0, 0, 1));

    oneTouchFocusView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 10, 10));
    oneTouchFocusView_->setHidden(true);
    auto pointerLayer = oneTouchFocusView_->layer();
    pointerLayer->setShadowColor(platform::graphics::Color::rgb(0, 0, 0));
    pointerLayer->setShadowOpacity(0.5f);
    pointerLayer->setShadowOffset({0, 0});
    pointerLayer->setShadowRadius(0.5f);
    oneTouchFocusView_->setImage(tinted("focus_pointer", kAccentColorKey));
    const Rect b = bounds();
    oneTouchFocusView_->setCenter({b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2});
    addSubview(oneTouchFocusView_);
    setUserInteractionEnabled(false);
}

const std::shared_ptr<platform::ui::ShapeLayer>& SPXCameraFocusView::holder() const {
    // Type 1 has a holder of its own; the other types share the automatic one.
    return focusType_ == 1 ? manualFocusLayer_ : autoFocusLayer_;
}

double SPXCameraFocusView::closeInDuration(int focusType) {
    if (focusType == 1) return 0.15;
    if (focusType == 0 && isOneTouchSetting()) return 0.4;
    return 0.2;
}

void SPXCameraFocusView::placeCorners(Size size) {
    // A position is the middle of a 16-point mark, so it sits 8 points inside the edge. For a size
    // of 96 the middles are at 8 and 88, and the marks end flush with the holder.
    const float half = kCorner / 2;
    leftTopLayer_->setPosition({half, half});
    rightTopLayer_->setPosition({size.width - half, half});
    leftBottomLayer_->setPosition({half, size.height - half});
    rightBottomLayer_->setPosition({size.width - half, size.height - half});
}

void SPXCameraFocusView::applyCornerImage(std::uint32_t colorKey, float alpha) {
    // The first skin layer keeps its own look and only the second takes the colour and alpha. If
    // no image comes back, the corners are emptied.
    std::vector<SPXSkinModelPtr> layers{SPXSkinModel::skinModel(), SPXSkinModel::skinModel()->color(colorKey)->alpha(alpha)};
    auto image = SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName("focus_guide")->layerModels(layers));
    auto contents = image ? image->CGImage() : nullptr;
    for (const auto& corner : {leftTopLayer_, rightTopLayer_, leftBottomLayer_, rightBottomLayer_}) corner->setContents(contents);
}

void SPXCameraFocusView::updateLayers() {
    switch (focusType_) {
        case 1:
            maxSize_ = {96, 96};
            minSize_ = {50, 50};
            break;
        case 2:
            maxSize_ = {116, 116};
            minSize_ = {96, 96};
            break;
        default:
            maxSize_ = {116, 116};
            minSize_ = isOneTouchSetting() ? Size(50, 50) : Size(96, 96);
            break;
    }
    const auto& target = holder();
    // The four corners are shared by both holders, and a layer has one parent, so they are moved
    // into the holder of the current type each time.
    for (const auto& corner : {leftTopLayer_, rightTopLayer_, leftBottomLayer_, rightBottomLayer_}) {
        corner->removeFromSuperlayer();
        target->addSublayer(corner);
    }
    // The bounds are set before the centre is read from them: 116 points give a centre of (58,
    // 58). The layer's position is untouched, so the mark stays centred on the focus point.
    layer()->setBounds(Rect(0, 0, maxSize_.width, maxSize_.height));
    const Rect b = bounds();
    target->setPosition({b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2});
    target->setBounds(Rect(0, 0, maxSize_.width, maxSize_.height));
    target->setHidden(false);
    applyCornerImage(kFocusingColorKey, 0.5f);
    for (const auto& corner : {leftTopLayer_, rightTopLayer_, leftBottomLayer_, rightBottomLayer_})
        corner->setBounds(Rect(0, 0, kCorner, kCorner));
    // The corners start at the large size because the close-in reads its starting points from
    // these positions.
    placeCorners(maxSize_);
    oneTouchFocusView_->setCenter({b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2});
    oneTouchFocusView_->setImage(tinted("focus_pointer", kFocusingColorKey));
    oneTouchFocusView_->setAlpha(0.5f);
    bringSubviewToFront(oneTouchFocusView_);
}

void SPXCameraFocusView::beginFocusAnimationWithPoint_focusType(Point point, int focusType) {
    layer()->setPosition(point);
    focusType_ = focusType;
    updateLayers();
    const double d = closeInDuration(focusType);
    // shared_from_this needs the view to be owned by a shared_ptr, as it is after create(). The
    // delegate reference is weak.
    std::weak_ptr<platform::ui::AnimationDelegate> self =
        std::dynamic_pointer_cast<platform::ui::AnimationDelegate>(shared_from_this());

    auto shrink = KeyframeAnimation::animationWithKeyPath("bounds.size");
    shrink->setValues({maxSize_, minSize_});
    shrink->setKeyTimes({0, 1});
    shrink->setDuration(d);
    // The finished animation stays in place showing its last frame until animationDidStop_finished
    // has written the same layout to the layers. Otherwise the mark would jump back to the large
    // size, and the lookup by key there would find nothing.
    shrink->setFillMode(platform::ui::FillMode::Forwards);
    shrink->setRemovedOnCompletion(false);
    shrink->setDelegate(self);
    holder()->addAnimation_forKey(shrink, kBoundsAnim);

    const float dw = maxSize_.width - minSize_.width, dh = maxSize_.height - minSize_.height;
    // Each corner travels the full size difference. From 116 to 96 points dw is 20, so the right
    // top mark goes from x 108 to 88, just where placeCorners puts it for 96. The left top mark is
    // at (8, 8) for both sizes and needs no animation.
    auto move = [&](const std::shared_ptr<Layer>& corner, float dx, float dy, const char* key) {
        const Point from = corner->position();
        auto animation = KeyframeAnimation::animationWithKeyPath("position");
        animation->setValues({from, Point(from.x - dx, from.y - dy)});
        animation->setKeyTimes({0, 1});
        animation->setDuration(d);
        animation->setFillMode(platform::ui::FillMode::Forwards);
        animation->setRemovedOnCompletion(false);
        corner->addAnimation_forKey(animation, key);
    };
    move(rightTopLayer_, dw, 0, "rightTopPositionAnim");
    move(leftBottomLayer_, 0, dh, "leftBottomPositionAnim");
    move(rightBottomLayer_, dw, dh, "rightBottomPositionAnim");
}

void SPXCameraFocusView::animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation, bool finished) {
    if (!finished || !animation) return;
    const auto& target = holder();
    // The stop is matched by identity against the animation now under the key on the current
    // holder, so one that was replaced by a newer focus does nothing.
    if (animation == target->animationForKey(kBoundsAnim)) {
        // The end layout is written before the animations are removed, so taking them away reveals
        // the same picture.
        target->setBounds(Rect(0, 0, minSize_.width, minSize_.height));
        placeCorners(minSize_);
        target->removeAnimationForKey(kBoundsAnim);
        rightTopLayer_->removeAnimationForKey("rightTopPositionAnim");
        leftBottomLayer_->removeAnimationForKey("leftBottomPositionAnim");
        rightBottomLayer_->removeAnimationForKey("rightBottomPositionAnim");
        auto blink = KeyframeAnimation::animationWithKeyPath("opacity");
        blink->setValues({1.0, 0.6, 1.0});
        blink->setKeyTimes({0, 0.5, 1.0});
        blink->setDuration(0.2);
        // A blink lasts 0.2 s. Tap focus thus turns to the accent look about 0.75 s after its
        // start (0.15 plus three blinks).
        blink->setRepeatCount(static_cast<float>(blinkCount(focusType_)));
        blink->setRemovedOnCompletion(false);
        blink->setDelegate(std::dynamic_pointer_cast<platform::ui::AnimationDelegate>(shared_from_this()));
        target->addAnimation_forKey(blink, kOpacityAnim);
    } else if (animation == target->animationForKey(kOpacityAnim)) {
        target->removeAnimationForKey(kOpacityAnim);
        resetFocusImage();
    }
}

void SPXCameraFocusView::resetFocusImage() {
    applyCornerImage(kAccentColorKey, 1.0f);
    oneTouchFocusView_->setImage(tinted("focus_pointer", kAccentColorKey));
    oneTouchFocusView_->setAlpha(1.0f);
}

void SPXCameraFocusView::enlargeFocusLayer(bool enlarge) {
    // The change is made at once, without animation and without touching minSize_. The holder
    // keeps its centre, so the mark grows or shrinks around the same point.
    const float s = enlarge ? 96 : 50;
    holder()->setBounds(Rect(0, 0, s, s));
    placeCorners({s, s});
}

void SPXCameraFocusView::showFocusView(bool show) {
    // While alwaysShowing_ is set, a request to hide shows the view instead.
    setHidden(alwaysShowing_ ? false : !show);
}

void SPXCameraFocusView::showOneTouchFocusView(bool show) {
    oneTouchFocusView_->setHidden(!show);
    if (!show) return;
    // updateLayers leaves the large, dim starting look, so the accent image and the 50-point size
    // have to be applied after it. Hiding the dot returns earlier and leaves the corners as they
    // are.
    updateLayers();
    resetFocusImage();
    enlargeFocusLayer(false);
}
