// SPXGalleryViewUtil: what the picker's views share: pausing and resuming a layer's animations
// (and the application window's), the cross-fade with which a reloaded list is revealed, the
// standard close and back bar items, the scale animation behind the check boxes and badges, and
// the lookup of the gallery's own pictures in "VomoGallery_CameraSkin.bundle", and the window's
// sliding push transitions from the left and the right.
// Main thread. Tests: tests/gallery/SPXGalleryViewUtilTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/graphics/Image.h"

namespace platform::ui {
class AnimationDelegate;
class BarButtonItem;
class Layer;
class View;
}  // namespace platform::ui

class SPXGalleryViewUtil {
public:
    static constexpr const char* kBundleName = "VomoGallery_CameraSkin.bundle";
    using Block = std::function<void()>;
    using ViewPtr = std::shared_ptr<platform::ui::View>;

    // ---- Layer time ----
    // The speed of the application window's layer (1 without a window).
    static float speedOfWindowLayerAnimation();
    // A paused window (speed exactly 0) runs again; any other speed is left alone.
    static void resumeWindowLayerAnimationIfNeeded();
    // Stops the layer's animations where they are.
    static void pauseLayer(platform::ui::Layer& layer);
    // Lets them continue from the point where they stopped.
    static void resumeLayer(platform::ui::Layer& layer);

    // ---- Transitions ----
    // A cross-fade of the view's contents over the duration (nothing for 0 or less); a new one
    // replaces a running one.
    static void addTransitionAnimationWithDuration_inView(float duration, const ViewPtr& view);
    // The key under which that fade runs on the view's layer.
    static constexpr const char* kReloadTransitionKey = "reloadTransition";
    // A 0.5 s ease-in-ease-out push from the left (key "slideLeft") or the right ("slideRight") on
    // the application window's layer, animating the window's next change; the delegate (may be
    // null) hears its start and stop. Nothing without a window.
    static void addLeftTransitionAnimationToWindowLayer(std::weak_ptr<platform::ui::AnimationDelegate> delegate);
    static void addRightTransitionAnimationToWindowLayer(std::weak_ptr<platform::ui::AnimationDelegate> delegate);

    // ---- Bar items ----
    // A button item styled as the gallery's close (or back) button, insets 5/10/5/10, sized to fit.
    static std::shared_ptr<platform::ui::BarButtonItem> closeButtonItemWithTarget_action(Block action);
    static std::shared_ptr<platform::ui::BarButtonItem> backButtonItemWithTarget_action(Block action);

    // ---- Scale animation ----
    // The view's transform animates to a uniform scale (touches allowed meanwhile) with the
    // animation block's changes; the completion (run also when interrupted) sets the scale again
    // first. The view is held weakly.
    static void transformWithView_scale_duration_delay_completion(const ViewPtr& view, float scale, float duration,
                                                                  float delay, Block completion);
    static void transformWithView_scale_duration_delay_option_animationBlock_completion(const ViewPtr& view, float scale,
                                                                                        float duration, float delay,
                                                                                        unsigned options, Block animations,
                                                                                        Block completion);

    // ---- Images ----
    // The image of that name from the gallery's bundle; nullptr when missing.
    static std::shared_ptr<platform::graphics::Image> imageNamed(std::string_view name);
};
