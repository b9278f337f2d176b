// KXGestureController: the upward pull that opens the gallery from the camera or the home screen.
// A gallery icon rises from below the bottom edge at six times the finger's speed (never above
// the middle), the screen behind darkens (up to 0.6) and shrinks (to 0.97); released with the
// icon's centre above midY + 80 the delegate opens the gallery while the icon flies off and the
// screen shrinks to 0.9, otherwise everything returns. Touches of the whole app are ignored
// while the closing animation runs. The owner creates the pan recognizer and forwards its events.
// Main thread.
// Tests: tests/gallery/KXGestureControllerTest.cpp
#pragma once

#include <memory>

#include "platform/foundation/Object.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/View.h"

class KXGestureController;

class KXGestureControllerDelegate {
public:
    virtual ~KXGestureControllerDelegate() = default;
    virtual bool gestureController_shouldBeginGesture(KXGestureController& controller,
                                                      platform::ui::PanGestureRecognizer& gesture) = 0;
    virtual void gestureControllerDidSelectGallery(KXGestureController& controller) = 0;
};

class KXGestureController : public platform::foundation::Object {
public:
    static constexpr float kIconSide = 70;
    static constexpr float kRestBelowBottom = 35;
    static constexpr float kSpeed = 6;
    static constexpr float kRevealDistance = 3;
    static constexpr float kOpenAboveMiddle = 80;
    static constexpr double kAnimationDuration = 0.3;

    std::string className() const override { return "KXGestureController"; }

    void setupGestureView(const std::shared_ptr<platform::ui::View>& view);
    void handleGalleryOpenWithGesture(platform::ui::PanGestureRecognizer& gesture);
    // The gallery closed (the router tells it): the parent view animates back.
    virtual void handleGalleryDismiss();

    const std::shared_ptr<platform::ui::View>& galleryAnimationBackgroundView() const { return backgroundView_; }
    const std::shared_ptr<platform::ui::ImageView>& galleryAnimationIconImageView() const { return iconView_; }
    std::shared_ptr<platform::ui::View> parentView() const { return parent_.lock(); }
    void setDelegate(std::weak_ptr<KXGestureControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // The icon's rest point below the parent's bottom edge, and the parent's vertical middle.
    platform::graphics::Point restPoint() const;
    float midY() const;

private:
    void finish(bool open);

    std::shared_ptr<platform::ui::View> backgroundView_;
    std::shared_ptr<platform::ui::ImageView> iconView_;
    std::weak_ptr<platform::ui::View> parent_;
    std::weak_ptr<KXGestureControllerDelegate> delegate_;
    platform::graphics::Point startPoint_{};
};
