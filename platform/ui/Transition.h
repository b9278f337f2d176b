// platform::ui::Transition: stands in for the phone's layer transition animation (CATransition):
// added to a layer with addAnimation_forKey, it animates the layer's next change as a whole.
// Reproduced: the types "fade" (the old picture fades out over the new content) and "push" (the
//   new content slides in from the subtype's side while the old picture slides out ahead of it),
//   the subtypes "fromLeft", "fromRight", "fromTop", "fromBottom" (none: from the left), and the
//   media timing, delegate and key of every animation. An unknown type is a fade, as on the phone.
// How: when added, the layer's picture (presentation values, its own bounds) is taken and shown
//   in a picture layer put above the layer's sublayers; a push also moves the sublayers (the
//   picture with them) along the subtype's axis through the layer's presentation sublayer
//   transform, so it works on a root layer such as a window's too; the layer's own background and
//   contents stay. The picture layer leaves when the transition ends or is removed or replaced
//   under its key.
// Left out: the types "moveIn" and "reveal" (drawn as a push) and startProgress/endProgress.
// A layer that masks to its bounds clips the two pictures with its moving content.
// Tests: tests/platform/ui/TransitionTest.cpp
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Animation.h"

namespace platform::ui {

class Layer;

inline constexpr const char* kTransitionFade = "fade";
inline constexpr const char* kTransitionPush = "push";
inline constexpr const char* kTransitionFromLeft = "fromLeft";
inline constexpr const char* kTransitionFromRight = "fromRight";
inline constexpr const char* kTransitionFromTop = "fromTop";
inline constexpr const char* kTransitionFromBottom = "fromBottom";

class Transition : public Animation {
public:
    static std::shared_ptr<Transition> animation();
    ~Transition() override;

    const std::string& type() const { return type_; }
    void setType(std::string type) { type_ = std::move(type); }
    const std::string& subtype() const { return subtype_; }
    void setSubtype(std::string subtype) { subtype_ = std::move(subtype); }

    std::shared_ptr<Animation> copy() const override;

    // Moves the layer's sublayers for a push; a fade leaves the layer's own values alone.
    void applyTo(Layer& presentation, double elapsed, double inheritedDuration) const override;

    // Called by the layer when this transition is added: takes the old picture and shows it.
    // beginTime is the layer time of the begin, inheritedDuration what a duration of 0 means.
    void attachToLayer(Layer& layer, double beginTime, double inheritedDuration);
    // Takes the old picture away (the transition was removed or replaced before its end).
    void detachPicture();

    // The layer showing the old picture while the transition runs (nullptr otherwise).
    std::shared_ptr<Layer> pictureLayer() const { return picture_.lock(); }

private:
    bool pushes() const;
    // Unit direction the new content moves in (fromLeft: +x).
    void direction(double& dx, double& dy) const;

    std::string type_ = kTransitionFade;
    std::string subtype_;
    std::weak_ptr<Layer> picture_;
    std::shared_ptr<AnimationDelegate> pictureEnd_;
};

}  // namespace platform::ui
