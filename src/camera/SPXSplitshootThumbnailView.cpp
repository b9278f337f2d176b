/*
 * Draws the split-shoot progress with two stacked layers: sectionsLayer_ holds one fill sublayer
 * per shot, layoutLayer_ the outline of the sections. initView must run first, since the update
 * methods need the layers it makes. updateSectionsRatio then sets thumbBounds_, from which both
 * the outline and the fills take their rectangles, so it has to come before updateSectionsLayout
 * whenever the ratio or layout changes. updateOrientation turns the view's whole layer and ends by
 * laying the fills out again. Camera state and section manager are locked afresh in each call, and
 * the update does nothing once one it needs is gone.
 */
#include "camera/SPXSplitshootThumbnailView.h"

#include <cmath>

#include "camera/SPXSkinManager+SplitShoot.h"
#include "camera/SPXSplitShootSectionManager.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXUtility+View.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/AnimationGroup.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/KeyframeAnimation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MediaTimingFunction.h"
#include "platform/ui/ShapeLayer.h"

namespace {

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Layer;
using platform::ui::Transform3D;

// Applied as a layer transform, so geometry stays in unscaled points: a shape 30 points high shows
// 19.5 high, and the 2 point stroke shows 1.3 wide.
constexpr float kScale = 0.65f;
constexpr const char* kPulseKey = "pulse";

// A null action switches off the implicit animation for that key, so geometry changes land at once
// instead of sliding. setActions gets a whole new table, so pass every key in one call.
void disableActions(Layer& layer, std::initializer_list<const char*> keys) {
    Layer::Actions actions;
    for (const char* key : keys) actions[key] = nullptr;
    layer.setActions(std::move(actions));
}

}  // namespace

SPXSplitshootThumbnailView::SPXSplitshootThumbnailView(const Rect& frame) : View(frame) {}

void SPXSplitshootThumbnailView::initView() {
    setUserInteractionEnabled(false);
    const Rect b = bounds();
    // Both layers are positioned by this point, so later changes to their bounds keep them
    // centred. It is computed once; a view resized after initView keeps the old centre.
    const Point centre(b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2);
    sectionsLayer_ = Layer::layer();
    disableActions(*sectionsLayer_, {"sublayers", "position", "bounds"});
    sectionsLayer_->setPosition(centre);
    sectionsLayer_->setTransform(Transform3D::makeScale(kScale, kScale, 1));
    // Added before layoutLayer_, so the outline is drawn over the fills.
    layer()->addSublayer(sectionsLayer_);

    layoutLayer_ = platform::ui::ShapeLayer::layer();
    disableActions(*layoutLayer_, {"sublayers", "path", "position", "bounds"});
    layoutLayer_->setFillColor(platform::graphics::Color::clear());
    layoutLayer_->setStrokeColor(SPXSkinManager::strokeColorOfSplitShootThumbilView());
    layoutLayer_->setLineWidth(2);
    layoutLayer_->setPosition(centre);
    layoutLayer_->setTransform(Transform3D::makeScale(kScale, kScale, 1));
    layer()->addSublayer(layoutLayer_);
}

// Every shape is 30 points high and only the width follows the ratio. An unknown ratio keeps the
// previous bounds, which are the default Rect if none was set yet.
void SPXSplitshootThumbnailView::updateThumbBounds() {
    auto status = cameraStatusManager_.lock();
    if (!status) return;
    switch (status->cameraRatio()) {
        case 0: thumbBounds_ = Rect(0, 0, 30, 30); break;
        case 1: thumbBounds_ = Rect(0, 0, 22, 30); break;
        case 2: thumbBounds_ = Rect(0, 0, 16, 30); break;
        default: break;
    }
}

// Answers in the unscaled coordinates of thumbBounds_. A negative section gives an empty
// rectangle, which also absorbs the -1 the section manager answers for a shot outside its table.
Rect SPXSplitshootThumbnailView::getSectionRectAtSectionIndex(std::int32_t section) const {
    auto status = cameraStatusManager_.lock();
    auto manager = sectionManager_.lock();
    if (!status || !manager || section < 0) return Rect();
    return manager->getSectionRectAtSplitShootIndex_sectionIndex_imageSize_scale(status->splitshootIndex(), section,
                                                                                 thumbBounds_.size,
                                                                                 platform::graphics::mainScreenScale());
}

void SPXSplitshootThumbnailView::updateSectionsRatio() {
    auto status = cameraStatusManager_.lock();
    auto manager = sectionManager_.lock();
    if (!status || !manager || !status->isSplitShootMode() || !layoutLayer_) return;
    updateThumbBounds();
    platform::graphics::Path contour;
    const std::int32_t count = manager->numberOfSectionsAtSplitshootIndex(status->splitshootIndex());
    for (std::int32_t i = 0; i < count; ++i) contour.appendPath(platform::graphics::Path::withRect(getSectionRectAtSectionIndex(i)));
    layoutLayer_->setPath(contour);
    // Both layers need the same bounds, because outline and fills use rectangles from the same
    // coordinate space.
    layoutLayer_->setBounds(thumbBounds_);
    sectionsLayer_->setBounds(thumbBounds_);
}

// Sublayer k stands for shot k, not for section k. With n = 2, fills 0 and 1 show as taken, fill 2
// pulses and fills from 3 up are removed; forceEnded shows fill 2 as taken too. A negative n
// removes them all.
void SPXSplitshootThumbnailView::updateSectionsLayoutWithForceEnded(bool forceEnded) {
    auto status = cameraStatusManager_.lock();
    auto manager = sectionManager_.lock();
    if (!status || !manager || !status->isSplitShootMode() || !sectionsLayer_) return;
    const std::int32_t n = status->splitshootNextShootIndex();
    // Fills beyond the next shot go (from the end).
    auto fills = sectionsLayer_->sublayers();
    for (std::size_t i = fills.size(); i-- > 0;) {
        // The signed cast matters: compared as unsigned, an n of -1 would become a huge number and
        // no fill would be removed.
        if (static_cast<std::int64_t>(i) > n) fills[i]->removeFromSuperlayer();
    }
    if (n < 0) return;
    for (std::int32_t k = 0; k <= n; ++k) {
        // Read again on each round, since the round before may have appended a layer.
        const auto& current = sectionsLayer_->sublayers();
        std::shared_ptr<Layer> fill;
        if (static_cast<std::size_t>(k) < current.size()) {
            fill = current[k];
        } else {
            fill = Layer::layer();
            disableActions(*fill, {"sublayers", "path", "position", "bounds"});
            sectionsLayer_->addSublayer(fill);
        }
        // Set on reused fills too, as the section belonging to a shot changes with layout and
        // start orientation.
        fill->setFrame(getSectionRectAtSectionIndex(manager->sectionIndexAtShootIndex(k)));
        if (forceEnded || k < n) {
            // A shot section: the pulse stops, the colour fades in.
            fill->removeAllAnimations();
            auto fade = platform::ui::BasicAnimation::animationWithKeyPath("backgroundColor");
            // The old colour must be read before setBackgroundColor below replaces it. That later
            // call makes the new colour stay once the fade is over.
            fade->setFromValue(fill->backgroundColor());
            fade->setToValue(SPXSkinManager::emptyFillColorOfSplitShootThumbilView());
            fade->setDuration(0.2);
            fill->addAnimation_forKey(fade, "transitionBG");
            fill->setBackgroundColor(SPXSkinManager::emptyFillColorOfSplitShootThumbilView());
            fill->setOpacity(0.6f);
            continue;
        }
        fill->setBackgroundColor(SPXSkinManager::currentFillColorOfSplitShootThumbilView());
        fill->setOpacity(1);
        // A pulse already running is left alone, so repeated updates don't restart its rhythm.
        if (fill->animationForKey(kPulseKey)) continue;
        using TF = platform::ui::MediaTimingFunction;
        // Opacity goes from 0 to 1 and back within 2 seconds. The group lasts equally long, so
        // each repeat shows one full cycle.
        auto opacity = platform::ui::KeyframeAnimation::animationWithKeyPath("opacity");
        opacity->setDuration(2);
        opacity->setValues({0.0, 1.0, 0.0});
        opacity->setKeyTimes({0, 0.5, 1});
        opacity->setRemovedOnCompletion(false);
        auto pulse = platform::ui::AnimationGroup::animation();
        pulse->setDuration(2);
        pulse->setRepeatCount(HUGE_VALF);
        pulse->setRemovedOnCompletion(false);
        pulse->setTimingFunction(TF::functionWithName(TF::Name::EaseInEaseOut));
        pulse->setAnimations({opacity});
        // Attached on a later turn of the main queue, as the pulse is handed over there.
        std::weak_ptr<Layer> weakFill = fill;
        // The weak pointer keeps a queued pulse from holding on to a fill that has been removed
        // meanwhile.
        platform::dispatch::DispatchQueue::global()->async([weakFill, pulse] {
            platform::dispatch::DispatchQueue::main()->async([weakFill, pulse] {
                auto target = weakFill.lock();
                // Several updates can queue a pulse before the first is attached; checking the key
                // again lets only one in.
                if (target && !target->animationForKey(kPulseKey)) target->addAnimation_forKey(pulse, kPulseKey);
            });
        });
    }
}

void SPXSplitshootThumbnailView::updateOrientation(std::int32_t orientation) {
    auto status = cameraStatusManager_.lock();
    if (!status) return;
    // An index below 1 means no shot of the series has been taken, so the view goes back upright
    // whatever the orientation argument says.
    if (status->splitshootNextShootIndex() < 1) {
        auto upright = platform::ui::BasicAnimation::animationWithKeyPath("transform");
        upright->setFromValue(layer()->transform());
        upright->setToValue(Transform3D::identity());
        upright->setDuration(0.25);
        upright->setRepeatCount(1);
        upright->setFillMode(platform::ui::FillMode::Forwards);
        layer()->addAnimation_forKey(upright, "transform");
        // Sets the lasting value; the animation only covers the way there. The turn is on the
        // view's own layer, so the 0.65 scale of the sublayers is untouched.
        layer()->setTransform(Transform3D::identity());
    } else {
        const Transform3D turn = SPXUtility::makeTransformForOrientation_currentOrientation(status->currentDeviceOrientation(), orientation);
        SPXUtility::rotateAnimation_fromTransform_rotTransfrom(*layer(), layer()->transform(), turn);
    }
    updateSectionsLayout();
}
