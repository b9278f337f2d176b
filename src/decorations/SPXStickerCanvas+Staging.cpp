// SPXStickerCanvas: staging the next item by kind, loading a layer back for re-creation, and the
// adjustment position a detail panel moves the selected layer to and back from.
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXPostBrushHistory.h"
#include "catalogue/SPXPostStampHistory.h"
#include "decorations/SPXStickerCanvas.h"
#include "foundation/SPXUtility.h"
#include "net/TQDiskCache.h"
#include "platform/ui/Application.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Transaction.h"

namespace A = SPXStickerLayerAttributes;
using namespace platform::ui;
using platform::foundation::Value;
using platform::graphics::Image;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr const char* kStampScope = "TQURLImage/Stamp";
// Both adjustment moves add their transform animation under this one key. Completion hangs on the
// position animation, whose two keys below tell going from coming back.
constexpr const char* kRotateKey = "goToAdjustmentRotate";
// animationDidStop_finished compares against this text and the next one written out as literals,
// so a change here has to be made there as well.
constexpr const char* kGoToMoveKey = "goToAdjustmentMove";
constexpr const char* kComeBackMoveKey = "comeBackAdjustmentMove";

// Callers divide by the result, so a missing screen or a scale of zero or less counts as 1.
float screenScale() {
    auto screen = Screen::mainScreen();
    const float scale = screen ? static_cast<float>(screen->scale()) : 1.0f;
    return scale > 0 ? scale : 1.0f;
}

std::shared_ptr<Image> imageOf(const std::shared_ptr<const platform::graphics::Bitmap>& bitmap) {
    return bitmap ? Image::imageWithCGImage(bitmap) : nullptr;
}

// A stamp without a URL gives no text, and stickerName_ is then left empty.
std::optional<std::string> urlText(const SPXCamStampV2& stamp) {
    const auto url = stamp.originalURL();
    return url ? std::optional<std::string>(url->absoluteString()) : std::nullopt;
}

std::shared_ptr<platform::foundation::Object> object(const std::shared_ptr<Layer>& layer) {
    return std::static_pointer_cast<platform::foundation::Object>(layer);
}

// When a caller passes release as true, each way out of the two adjustment methods has to get
// here: the early return and the plain path call it at once, the animated path leaves it to the
// finish method.
void endIgnoring() { Application::sharedApplication().endIgnoringInteractionEvents(); }

}  // namespace

// ---- Staging ----

void SPXStickerCanvas::updateWithStamp(const std::shared_ptr<SPXCamStampV2>& stamp) {
    // Without a stamp the item staged before stays staged.
    if (!stamp) return;
    auto cache = TQDiskCache::sharedDiskCache();
    // No cache means no staged image; creation then logs and adds nothing, and a tap creates
    // nothing.
    stickerImage_ = cache ? cache->imageForRemoteURL_scope(stamp->originalURL(), std::string(kStampScope)) : nullptr;
    stickerName_ = urlText(*stamp);
    // Creation multiplies the image's pixels by this value. A stamp scale of 0.5 gives 0.335, so
    // 200 pixels become 67 points.
    originalStickerScale_ = static_cast<float>(static_cast<double>(stamp->scale) * 0.67);
    mStamp_ = stamp;
    // The kind staged here is 0 for stamps and photos; the brush and text variants below use 1 and
    // 2.
    currentLayerType_ = 0;
    // With the flag down, creation ignores whatever change_ still holds from a layer loaded
    // earlier.
    isChanged_ = false;
    isDetailControlDisabled_ = !stamp->isDetailControlEnabled;
}

// Stages like updateWithStamp, but the picture comes from the caller instead of the disk cache;
// the name and scale still come from the stamp.
void SPXStickerCanvas::updateWithDateStamp_dateImage(const std::shared_ptr<SPXCamStampV2>& stamp,
                                                     const ImagePtr& image) {
    if (!stamp) return;
    stickerImage_ = image;
    stickerName_ = urlText(*stamp);
    originalStickerScale_ = static_cast<float>(static_cast<double>(stamp->scale) * 0.67);
    mStamp_ = stamp;
    currentLayerType_ = 0;
    isChanged_ = false;
    isDetailControlDisabled_ = !stamp->isDetailControlEnabled;
}

void SPXStickerCanvas::updateWithBrushStamp(std::int64_t stampId) {
    stickerImage_ = SPXPostBrushHistory::sharedHistory()->stampOriginal(stampId);
    stickerName_ = std::to_string(stampId);
    // One image pixel per screen pixel: on a screen of scale 2 this is 0.5, so a 200-pixel stroke
    // image becomes 100 points wide.
    originalStickerScale_ = 1.0f / screenScale();
    mStamp_.reset();
    currentLayerType_ = 1;
    isChanged_ = false;
    isDetailControlDisabled_ = false;
}

// A text item has no stamp behind it and is named by its id. Its detail control is off.
void SPXStickerCanvas::updateWithTextStamp_textImage(std::int64_t textId, const ImagePtr& image) {
    stickerImage_ = image;
    stickerName_ = std::to_string(textId);
    originalStickerScale_ = 0.5f / screenScale();
    mStamp_.reset();
    currentLayerType_ = 2;
    // The flag lets creation apply change_ when that holds an image. The text creation method
    // lowers it again before creating, so there the given text and font count.
    isChanged_ = true;
    isDetailControlDisabled_ = true;
}

void SPXStickerCanvas::updateWithPhotoStampInHistory(std::int64_t stampId) {
    auto history = SPXPostStampHistory::sharedHistory();
    stickerImage_ = history->stampOriginal(stampId);
    stickerName_ = std::to_string(stampId);
    const auto stored = history->stampScale(stampId);
    // A scale kept in the history wins; without one the photo gets half a screen pixel per image
    // pixel, 0.25 on a screen of scale 2.
    originalStickerScale_ = stored ? Value(*stored).floatValue() : 0.5f / screenScale();
    mStamp_.reset();
    currentLayerType_ = 0;
    isChanged_ = false;
    isDetailControlDisabled_ = false;
}

void SPXStickerCanvas::updateWithPhotoStamp(const ImagePtr& image) {
    updateWithPhotoStamp_scale(image, 0.5f / screenScale());
}

void SPXStickerCanvas::updateWithPhotoStamp_scale(const ImagePtr& image, CGFloat scale) {
    stickerImage_ = image;
    // The image object's identity names the item.
    stickerName_ = std::to_string(reinterpret_cast<std::uintptr_t>(image.get()));
    originalStickerScale_ = scale;
    mStamp_.reset();
    currentLayerType_ = 0;
    isChanged_ = false;
    isDetailControlDisabled_ = false;
}

// ---- Loading a layer back ----

void SPXStickerCanvas::loadAdjustments(const Layer& layer) {
    // Shared by both ways of loading a layer back. It overwrites the staged scale and the detail
    // flag as well as change_, so it has to run after the layer is known to exist.
    originalStickerScale_ = A::floatValue(layer, A::kOriginalScale);
    change_.hue = A::floatValue(layer, A::kHue);
    change_.saturation = A::floatValue(layer, A::kSaturation);
    // Transparency is the layer's own opacity property; the kOpacity attribute is a separate value
    // that resetLayerName loads into change_.opacity.
    change_.transparency = layer.opacity();
    change_.brightness = A::floatValue(layer, A::kBrightness);
    change_.flip = A::boolValue(layer, A::kFlip);
    isDetailControlDisabled_ = A::boolValue(layer, A::kDetailControlDisabled);
}

void SPXStickerCanvas::resetLayerName() { resetLayerName(selectingLayer_.lock()); }

// Copies a layer into change_ so that the next creation rebuilds it, with the angle it got at
// creation taken out of the transform first. Creation adds the angle of the orientation at that
// time, so leaving the old one in would turn the item twice.
void SPXStickerCanvas::resetLayerName(const LayerPtr& target) {
    // Works only while something is staged; otherwise neither the staged item nor change_ is
    // touched.
    if (!target || !stickerImage_) return;
    stickerImage_ = A::imageValue(*target, A::kOriginalImage);
    stickerName_ = target->name();
    change_.image = imageOf(target->contents());
    change_.anchorPoint = target->anchorPoint();
    change_.transform = target->transform();
    const float angle = A::floatValue(*target, A::kRotationAngle);
    if (angle != 0) {
        // The stored angle is a float in radians, so it is compared as whole degrees: half of pi
        // gives 90.
        const int degrees = static_cast<int>(std::floor(angle * 180.0f / static_cast<float>(kPi)));
        if (degrees == 90 || degrees == 270) {
            // Creation exchanges the x and y scales on a quarter turn, and the same step here
            // exchanges them back: scales 2 and 1 become 1 and 2. A zero scale is left alone
            // because it would be a divisor.
            const CGFloat sx = target->transform().scaleX(), sy = target->transform().scaleY();
            if (sx != 0 && sy != 0)
                change_.transform = change_.transform.scaled(std::fabs(sy / sx), std::fabs(sx / sy), 1);
        }
        change_.transform = change_.transform.rotated(-angle, 0, 0, 1);
    }
    change_.bounds = target->bounds();
    // Creation needs the zoom at which the transform was taken to convert it to the zoom of that
    // moment.
    change_.zoomScale = zoomScale_;
    loadAdjustments(*target);
    change_.fontText = A::stringValue(*target, A::kFontText);
    change_.fontName = A::stringValue(*target, A::kFontName);
    change_.fontSize = A::floatValue(*target, A::kFontSize);
    change_.fontURL = A::stringValue(*target, A::kFontURL);
    change_.textRect = A::rectValue(*target, A::kTextRect);
    change_.opacity = A::floatValue(*target, A::kOpacity);
    change_.borderWidth = A::floatValue(*target, A::kBorderWidth);
    change_.strokeHue = A::floatValue(*target, A::kStrokeHue);
    change_.strokeSaturation = A::floatValue(*target, A::kStrokeSaturation);
    change_.strokeBrightness = A::floatValue(*target, A::kStrokeBrightness);
    change_.strokeOpacity = A::floatValue(*target, A::kStrokeOpacity);
    change_.strokeWidth = A::floatValue(*target, A::kStrokeWidth);
    // A layer of another type leaves currentLayerType_ as it was.
    const std::string type = A::type(*target);
    if (type == A::kTypeStamp) currentLayerType_ = 0;
    else if (type == A::kTypeText) currentLayerType_ = 2;
    isChanged_ = true;
}

// Loads a layer with its transform as it stands, rotation included. The text, font and stroke
// fields of change_ are not read here and keep their earlier values.
void SPXStickerCanvas::updateWithLayer(const LayerPtr& target) {
    stickerImage_ = target ? A::imageValue(*target, A::kOriginalImage) : nullptr;
    change_.image = target ? imageOf(target->contents()) : nullptr;
    // Raised for a null target too, but change_.image is null then, so creation takes its plain
    // branch.
    isChanged_ = true;
    change_.anchorPoint = target ? target->anchorPoint() : Point();
    change_.transform = target ? target->transform() : Transform3D();
    change_.bounds = target ? target->bounds() : Rect();
    change_.zoomScale = zoomScale_;
    if (target) {
        loadAdjustments(*target);
        stickerName_ = target->name();
    } else {
        originalStickerScale_ = 0;
        change_.hue = change_.saturation = change_.transparency = change_.brightness = 0;
        change_.flip = false;
        isDetailControlDisabled_ = false;
        stickerName_.reset();
    }
}

// ---- Adjustment position ----

SPXStickerCanvas::CGFloat SPXStickerCanvas::stampOffsetY() {
    // The largest half height, in screen points, that an item may have in the adjustment position;
    // a portrait screen height of exactly 568 gets the smaller one.
    return SPXUtility::screenBoundsFixedToPortraitOrientation().size.height == 568 ? 74.0f : 80.0f;
}

// Works out the upright, size-limited transform for the adjustment position. It measures on a
// scratch layer, so the real one does not move; the tracked rotation is left out on purpose of the
// result being upright.
SPXStickerCanvas::Transform3D SPXStickerCanvas::calcAdjustmentLayer(const LayerPtr& target) {
    if (!target) return Transform3D::identity();
    auto scratch = Layer::layer();
    scratch->setContents(target->contents());
    scratch->setBounds(target->bounds());
    scratch->setAnchorPoint(target->anchorPoint());
    scratch->setPosition(target->position());
    // With a negative y scale both signs are turned, which equals a half turn: scales 2 and -1
    // become -2 and 1. The item stays mirrored but does not stand on its head.
    scratch->setTransform(scaleY_ >= 0 ? Transform3D::makeScale(scaleX_, scaleY_, 1)
                                       : Transform3D::makeScale(-scaleX_, std::fabs(scaleY_), 1));
    const CGFloat bound = stampOffsetY();
    const CGFloat z = zoomScale_;
    const Point p = scratch->position();
    // calcUpperPos measures the dotted touch area instead of the bounds while that area is
    // showing, so the limit then applies to the touch area.
    const CGFloat halfHeight = p.y - calcUpperPos(scratch).y;
    if (halfHeight * z > bound) {
        // A half height of 100 at zoom 1.6 covers 160 screen points; against a bound of 80 this
        // gives 0.5.
        const CGFloat k = bound / (halfHeight * z);
        scratch->setTransform(scratch->transform().scaled(k, k, 1));
    }
    // Measured again after the height step, so the width step adds just the shrinking that is
    // still needed to stay within 150 screen points from the centre.
    const CGFloat halfWidth = calcUpperPos(scratch).x - p.x;
    if (halfWidth * z > 150) {
        const CGFloat k = 150 / (halfWidth * z);
        scratch->setTransform(scratch->transform().scaled(k, k, 1));
    }
    return scratch->transform();
}

// Moves the selected item upright to the middle of the space above the detail panel. The way back
// depends on what is stored here: comeBackAdjustmentLayer reads the three comeBack values and
// zTempHolder_.
void SPXStickerCanvas::goToAdjustmentLayer_isRequireReleaseIgnoringEvent(bool animated, bool release) {
    auto selected = selectingLayer_.lock();
    if (!selected) {
        if (release) endIgnoring();
        return;
    }
    hideControls();
    selectingDetailLayer_ = selected;
    // Taken before anything moves; later the layer holds the adjustment position instead.
    comeBackPosition_ = selected->position();
    comeBackBounds_ = selected->bounds();
    comeBackTransform_ = selected->transform();
    border_->setStickerBorderLayerType(1);

    const CGFloat z = zoomScale_ == 0 ? 1.0f : zoomScale_;
    const CGFloat screenWidth = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // Screen points are converted to canvas points by adding the scroll offset and dividing by the
    // zoom: offset 100, width 320 and zoom 2 give x = 130.
    const Point target((scrollContentOffset_.x + screenWidth / 2) / z,
                       ((bounds().size.height - adjustmentDetailMarginHeight_) * 0.5f + scrollContentOffset_.y) / z);
    goToTransform_ = calcAdjustmentLayer(selected);

    // Raise the layer above every other item, remembering the one directly above it.
    const Layers items = stickerLayers();
    // Walks from the top down to the selected item. With A, B, C, D and B selected, top is D and
    // the holder ends as C, so B rises above D and later returns below C. If B is already on top
    // the holder stays null and nothing moves.
    zTempHolder_.reset();
    LayerPtr top;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!top) top = *it;
        if (*it == selected) break;
        zTempHolder_ = *it;
    }
    if (zTempHolder_ && top && top != selected) layer()->insertSublayer_above(selected, top);

    if (!animated) {
        selected->setTransform(goToTransform_);
        selected->setPosition(target);
        processHandlingBorderLayer(selected);
        if (release) endIgnoring();
        return;
    }
    auto self = std::static_pointer_cast<AnimationDelegate>(std::static_pointer_cast<SPXStickerCanvas>(shared_from_this()));
    auto turn = BasicAnimation::animationWithKeyPath("transform");
    // The start value has to be read before the layer's own transform is set to the goal below.
    turn->setFromValue(AnimationValue(selected->transform()));
    turn->setToValue(AnimationValue(goToTransform_));
    turn->setDelegate(self);
    turn->setDuration(0.25);
    turn->setRepeatCount(1);
    // The animation stays on the layer after it ends, so animationDidStop_finished can still find
    // it by its key.
    turn->setRemovedOnCompletion(false);
    turn->setFillMode(FillMode::Forwards);
    selected->addAnimation_forKey(turn, kRotateKey);
    selected->setTransform(goToTransform_);
    auto move = BasicAnimation::animationWithKeyPath("position");
    move->setFromValue(AnimationValue(selected->position()));
    move->setToValue(AnimationValue(target));
    move->setDelegate(self);
    move->setDuration(0.25);
    move->setRepeatCount(1);
    move->setRemovedOnCompletion(false);
    move->setFillMode(FillMode::Forwards);
    // The finish method gets the layer and the release flag from the animation itself, since
    // nothing else carries them across the flight.
    move->setValue_forKey(Value(object(selected)), "Layer");
    move->setValue_forKey(Value(release), "isRequireReleaseIgnoringEvent");
    selected->addAnimation_forKey(move, kGoToMoveKey);
    selected->setPosition(target);
}

// Runs when the position animation stops. The forward-filled animations are taken off and the goal
// transform is set again, so the layer shows its own values before the border is drawn around it.
void SPXStickerCanvas::finishGoToAdjustment(const std::shared_ptr<Animation>& animation) {
    auto item = std::dynamic_pointer_cast<Layer>(animation->valueForKey("Layer").asObject());
    if (auto selected = selectingLayer_.lock()) {
        selected->removeAllAnimations();
        selected->setTransform(goToTransform_);
        processHandlingBorderLayer(selected);
    }
    // The owner hears of the arrival before touches are let through again.
    if (auto o = owner()) o->stickerCanvas_didFinishGoToAdjustmentLayer(this, item);
    if (animation->valueForKey("isRequireReleaseIgnoringEvent").boolValue()) endIgnoring();
}

// Returns the selected item to the stored place, size and transform. Without animation it is done
// on return; with it, finishComeBackAdjustment completes the work.
void SPXStickerCanvas::comeBackAdjustmentLayer_selectAfterFinished_isRequireReleaseIgnoringEvent(bool animated,
                                                                                                 bool select,
                                                                                                 bool release) {
    auto selected = selectingLayer_.lock();
    if (!selected) {
        if (release) endIgnoring();
        return;
    }
    hideControls();
    border_->setStickerBorderLayerType(0);
    if (!animated) {
        // As the animated return does: a flip in the detail panel lifted the layer to z 1818, and
        // left there it would be drawn above every other item for good.
        selected->setZPosition(0);
        selected->setPosition(comeBackPosition_);
        selected->setBounds(comeBackBounds_);
        selected->setTransform(comeBackTransform_);
        handlerView_->setHidden(!select);
        if (select) processHandlingBorderLayer(selected);
        // The holder is used up here, so the item goes back below its former neighbour once.
        comeBackLayerZposition();
        if (release) endIgnoring();
        return;
    }
    auto self = std::static_pointer_cast<AnimationDelegate>(std::static_pointer_cast<SPXStickerCanvas>(shared_from_this()));
    // The completion block holds the canvas weakly and does not keep it alive.
    std::weak_ptr<SPXStickerCanvas> weak = std::static_pointer_cast<SPXStickerCanvas>(shared_from_this());
    Transaction::begin();
    Transaction::setAnimationDuration(0.25);
    // The order is restored after the flight, so the item stays above its neighbours while it
    // travels.
    Transaction::setCompletionBlock([weak] {
        if (auto canvas = weak.lock()) canvas->comeBackLayerZposition();
    });
    auto turn = BasicAnimation::animationWithKeyPath("transform");
    turn->setFromValue(AnimationValue(selected->transform()));
    turn->setToValue(AnimationValue(comeBackTransform_));
    turn->setDelegate(self);
    turn->setRepeatCount(1);
    turn->setRemovedOnCompletion(false);
    turn->setFillMode(FillMode::Forwards);
    selected->addAnimation_forKey(turn, kRotateKey);
    auto move = BasicAnimation::animationWithKeyPath("position");
    move->setFromValue(AnimationValue(selected->position()));
    move->setToValue(AnimationValue(comeBackPosition_));
    move->setDelegate(self);
    move->setRepeatCount(1);
    move->setRemovedOnCompletion(false);
    move->setFillMode(FillMode::Forwards);
    move->setValue_forKey(Value(object(selected)), "Layer");
    move->setValue_forKey(Value(select), "selectAfterFinished");
    move->setValue_forKey(Value(release), "isRequireReleaseIgnoringEvent");
    selected->addAnimation_forKey(move, kComeBackMoveKey);
    Transaction::commit();
    selected->setPosition(comeBackPosition_);
    selected->setTransform(comeBackTransform_);
}

// Puts the stored geometry back on the selection, shows the controls if asked to, then tells the
// owner and last lets touches through.
void SPXStickerCanvas::finishComeBackAdjustment(const std::shared_ptr<Animation>& animation) {
    auto item = std::dynamic_pointer_cast<Layer>(animation->valueForKey("Layer").asObject());
    if (item) {
        item->removeAllAnimations();
        item->setZPosition(animation->valueForKey("adjustmentFlippedZPosition").floatValue());
    }
    const bool select = animation->valueForKey("selectAfterFinished").boolValue();
    if (auto selected = selectingLayer_.lock()) {
        selected->setPosition(comeBackPosition_);
        selected->setBounds(comeBackBounds_);
        selected->setTransform(comeBackTransform_);
        handlerView_->setHidden(!select);
        // Text items have their own pair of settings for the side handles. A handle shows if the
        // item is to stay selected and its setting is on.
        const bool text = A::type(*selected) == A::kTypeText;
        widthView_->setHidden(!(select && (text ? showTextWidth_ : showWidth_)));
        heightView_->setHidden(!(select && (text ? showTextHeight_ : showHeight_)));
        processHandlingBorderLayer(selected);
    }
    if (auto o = owner()) o->stickerCanvas_didFinishComeBackAdjustmentLayer(this, item);
    if (animation->valueForKey("isRequireReleaseIgnoringEvent").boolValue()) endIgnoring();
}

// An empty holder means the item was already on top. Clearing it makes a second call do nothing.
void SPXStickerCanvas::comeBackLayerZposition() {
    if (!zTempHolder_) return;
    if (auto selected = selectingLayer_.lock()) layer()->insertSublayer_below(selected, zTempHolder_);
    zTempHolder_.reset();
}
