/*
 * Animates a change of a layer's content by laying a picture of the old content over it.
 * attachToLayer takes the picture and adds it as a sublayer, so it has to run while the layer
 * still shows the old content. For the sliding types applyTo then shifts all sublayers together,
 * picture included; for other types the picture fades out on top. The picture goes when its
 * companion animation stops, or when the transition is attached again or destroyed.
 */
#include "platform/ui/Transition.h"

#include "platform/graphics/Image.h"
#include "platform/ui/AnimationDelegate.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screenshot.h"

namespace platform::ui {

namespace {

// Takes the old picture away when its companion animation stops; alive until then.
class PictureEnd : public AnimationDelegate {
public:
    explicit PictureEnd(std::weak_ptr<Layer> picture) : picture_(std::move(picture)) {}
    // The finished flag is ignored: a cut-off animation takes the picture away as well.
    void animationDidStop_finished(const std::shared_ptr<Animation>&, bool) override {
        if (auto picture = picture_.lock()) picture->removeFromSuperlayer();
    }

private:
    std::weak_ptr<Layer> picture_;
};

// Above every sublayer the next change may add.
constexpr CGFloat kPictureZPosition = 1e6f;

}  // namespace

std::shared_ptr<Transition> Transition::animation() { return std::make_shared<Transition>(); }

Transition::~Transition() { detachPicture(); }

std::shared_ptr<Animation> Transition::copy() const {
    // The picture and its delegate are not carried over; they belong to the transition that was
    // attached.
    auto copy = std::make_shared<Transition>();
    copy->copyAnimationState(*this);
    copy->type_ = type_;
    copy->subtype_ = subtype_;
    return copy;
}

bool Transition::pushes() const { return type_ == "push" || type_ == "moveIn" || type_ == "reveal"; }

// The way the content travels on a y-down layer: from the right is dx = -1. An unknown subtype is
// treated as coming from the left.
void Transition::direction(double& dx, double& dy) const {
    dx = 0;
    dy = 0;
    if (subtype_ == kTransitionFromRight) dx = -1;
    else if (subtype_ == kTransitionFromTop) dy = 1;
    else if (subtype_ == kTransitionFromBottom) dy = -1;
    else dx = 1;
}

void Transition::applyTo(Layer& presentation, double elapsed, double inheritedDuration) const {
    if (!pushes()) return;
    std::optional<Progress> progress = progressAt(elapsed, inheritedDuration);
    if (!progress) return;
    double dx, dy;
    direction(dx, dy);
    const graphics::Size size = presentation.bounds().size;
    // The share of the way still to go. From the right at fraction 0.25 and width 320, the content
    // sits 240 to the right, and the picture, placed at -320, shows at -80.
    const double left = 1.0 - progress->fraction;
    auto offset = Transform3D::makeTranslation(static_cast<CGFloat>(-dx * size.width * left),
                                               static_cast<CGFloat>(-dy * size.height * left));
    presentation.applyPresentationValue("sublayerTransform", presentation.sublayerTransform().concat(offset));
}

void Transition::attachToLayer(Layer& layer, double beginTime, double inheritedDuration) {
    // Comes before the screenshot, or a picture left from an earlier run would be captured in the
    // new one.
    detachPicture();
    const graphics::Rect bounds = layer.bounds();
    if (bounds.isEmpty()) return;
    Screenshot::Options options;
    options.size = bounds.size;
    auto image = Screenshot::imageOfLayer(layer, options);
    // Without a picture a sliding transition still moves the new content, because applyTo does not
    // depend on it.
    if (!image) return;

    double dx = 0, dy = 0;
    if (pushes()) direction(dx, dy);
    auto picture = Layer::layer();
    picture->setActions({{"opacity", nullptr}, {"position", nullptr}, {"bounds", nullptr}, {"contents", nullptr},
                         {"zPosition", nullptr}});
    // A sliding picture lies one full size away in the direction of travel, which the starting
    // offset in applyTo cancels; a fading one covers the bounds exactly.
    picture->setFrame(graphics::Rect(bounds.origin.x + static_cast<CGFloat>(dx) * bounds.size.width,
                                     bounds.origin.y + static_cast<CGFloat>(dy) * bounds.size.height,
                                     bounds.size.width, bounds.size.height));
    picture->setContents(image->CGImage());
    picture->setContentsScale(image->scale());
    picture->setZPosition(kPictureZPosition);

    // The picture follows the transition's timing; it lies in the layer's time space.
    auto follow = BasicAnimation::animationWithKeyPath("opacity");
    follow->setFromValue(1.0);
    // For the sliding types the opacity stays at 1; the animation then serves only to time the
    // picture's removal.
    follow->setToValue(pushes() ? 1.0 : 0.0);
    follow->setDuration(effectiveDuration(inheritedDuration));
    follow->setBeginTime(beginTime);
    follow->setSpeed(speed());
    follow->setTimeOffset(timeOffset());
    follow->setRepeatCount(repeatCount());
    follow->setRepeatDuration(repeatDuration());
    follow->setAutoreverses(autoreverses());
    follow->setTimingFunction(timingFunction());
    // The transition owns the picture's end (animations hold their delegates weakly); a
    // transition that goes away takes its picture with it.
    auto end = std::make_shared<PictureEnd>(picture);
    follow->setDelegate(end);
    pictureEnd_ = end;

    layer.addSublayer(picture);
    picture->addAnimation_forKey(follow, "transition");
    picture_ = picture;
}

void Transition::detachPicture() {
    auto picture = picture_.lock();
    // Both links are dropped before the animations are removed, so the removal below does not
    // depend on the delegate being called.
    picture_.reset();
    pictureEnd_.reset();
    if (!picture) return;
    picture->removeAllAnimations();
    picture->removeFromSuperlayer();
}

}  // namespace platform::ui
