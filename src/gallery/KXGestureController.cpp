/*
 * Turns an upward pan on a parent view into a gallery icon rising over a darkening, shrinking
 * screen, and on release settles it open or closed. Setup must come first, since it makes the two
 * views that the pan moves. The icon's centre is the record of how far the pull has gone: dimming,
 * scale and the decision to open are worked out from it. After an opening the parent stays shrunk
 * until the dismissal call restores it.
 */
#include "gallery/KXGestureController.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"

using platform::graphics::AffineTransform;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::GestureRecognizerState;

void KXGestureController::setupGestureView(const std::shared_ptr<platform::ui::View>& view) {
    if (!view) return;
    parent_ = view;
    backgroundView_ = std::make_shared<platform::ui::View>(view->bounds());
    backgroundView_->setBackgroundColor(platform::graphics::Color::black());
    backgroundView_->setUserInteractionEnabled(false);
    backgroundView_->setHidden(true);
    view->addSubview(backgroundView_);
    iconView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, kIconSide, kIconSide));
    iconView_->setImage(SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName("take_gotoalbum")->color(50)));
    iconView_->setHidden(true);
    view->addSubview(iconView_);
}

Point KXGestureController::restPoint() const {
    auto parent = parent_.lock();
    if (!parent) return {};
    const auto bounds = parent->bounds();
    return {bounds.origin.x + bounds.size.width / 2, bounds.size.height + kRestBelowBottom};
}

float KXGestureController::midY() const {
    auto parent = parent_.lock();
    if (!parent) return 0;
    const auto bounds = parent->bounds();
    return bounds.origin.y + bounds.size.height / 2;
}

void KXGestureController::handleGalleryOpenWithGesture(platform::ui::PanGestureRecognizer& gesture) {
    auto parent = parent_.lock();
    if (!parent || !iconView_) return;
    auto delegate = delegate_.lock();
    if (delegate && !delegate->gestureController_shouldBeginGesture(*this, gesture)) {
        // Turning the recognizer off and on again cancels the pan.
        gesture.setEnabled(false);
        gesture.setEnabled(true);
    }
    const Point location = gesture.locationInView(parent.get());
    const Point translation = gesture.translationInView(parent.get());
    switch (gesture.state()) {
        case GestureRecognizerState::Began:
            parent->setTransform(AffineTransform::identity());
            backgroundView_->setUserInteractionEnabled(true);
            backgroundView_->setAlpha(0);
            backgroundView_->setHidden(true);
            // Background first, icon second: this order keeps the icon above the dimming, and both
            // above subviews the parent gained since setup.
            parent->bringSubviewToFront(backgroundView_);
            iconView_->setHidden(true);
            iconView_->setCenter(restPoint());
            parent->bringSubviewToFront(iconView_);
            startPoint_ = location;
            gesture.setTranslation_inView({0, 0}, parent.get());
            break;
        case GestureRecognizerState::Changed:
            if (iconView_->isHidden()) {
                // The event that crosses the threshold only reveals the icon; it starts moving
                // with the next one.
                if (startPoint_.y - location.y > kRevealDistance) {
                    backgroundView_->setHidden(false);
                    iconView_->setHidden(false);
                }
            } else {
                const float rest = restPoint().y, middle = midY();
                const float y = iconView_->center().y;
                // Runs from 0 at rest to 1 at the middle. In a parent 600 high with origin 0, rest
                // is 635 and the middle 300, so a centre at 467.5 gives 1 - 167.5 / 335 = 0.5,
                // hence alpha 0.3 and scale 0.985. The centre is the one from before this event's
                // move, so the dimming trails the icon by one event.
                const float progress = 1 - (std::min(rest, y) - middle) / (middle + kRestBelowBottom);
                const float newY = std::clamp(y + kSpeed * translation.y, middle, rest);
                iconView_->setCenter({iconView_->center().x, newY});
                backgroundView_->setAlpha(0.6f * progress);
                const float scale = 1 - 0.03f * progress;
                parent->setTransform(AffineTransform::makeScale(scale, scale));
            }
            // Zeroed after each change, so the next translation is the movement since this event;
            // otherwise earlier travel would be added again.
            gesture.setTranslation_inView({0, 0}, parent.get());
            break;
        case GestureRecognizerState::Ended:
            // At height 600 the centre must be above 380, so the icon has to climb more than 255
            // from 635, about 43 points of finger travel.
            finish(iconView_->center().y < midY() + kOpenAboveMiddle);
            break;
        case GestureRecognizerState::Cancelled:
        case GestureRecognizerState::Failed:
            finish(false);
            break;
        default:
            break;
    }
}

void KXGestureController::finish(bool open) {
    auto parent = parent_.lock();
    if (!parent) return;
    auto& application = platform::ui::Application::sharedApplication();
    application.beginIgnoringInteractionEvents();
    std::weak_ptr<platform::ui::View> weakParent = parent_;
    auto icon = iconView_;
    auto background = backgroundView_;
    // Both animations end here, which balances the begin call above; without it the app would go
    // on ignoring touches. It holds the views themselves and not the controller, so it still works
    // if the controller is gone by then.
    auto done = [icon, background](bool) {
        icon->setHidden(true);
        background->setHidden(true);
        background->setUserInteractionEnabled(false);
        platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
    };
    if (open) {
        if (auto delegate = delegate_.lock()) delegate->gestureControllerDidSelectGallery(*this);
        // The centre ends 71 above the top edge; with half the icon being 35, its lower edge
        // clears the screen by 36.
        const Point target{restPoint().x, parent->bounds().origin.y - kIconSide - 1};
        platform::ui::View::animateWithDuration_animations_completion(
            kAnimationDuration,
            [weakParent, icon, background, target] {
                if (auto parent = weakParent.lock()) parent->setTransform(AffineTransform::makeScale(0.9f, 0.9f));
                icon->setCenter(target);
                background->setAlpha(0.6f);
            },
            done);
        return;
    }
    const Point rest = restPoint();
    platform::ui::View::animateWithDuration_animations_completion(
        kAnimationDuration,
        [weakParent, icon, background, rest] {
            if (auto parent = weakParent.lock()) parent->setTransform(AffineTransform::identity());
            icon->setCenter(rest);
            background->setAlpha(0);
        },
        done);
}

void KXGestureController::handleGalleryDismiss() {
    auto parent = parent_.lock();
    // An identity transform means there is nothing to undo, so a dismissal with no opening before
    // it starts no animation.
    if (!parent || parent->transform().isIdentity()) return;
    std::weak_ptr<platform::ui::View> weakParent = parent_;
    platform::ui::View::animateWithDuration_animations(kAnimationDuration, [weakParent] {
        if (auto parent = weakParent.lock()) parent->setTransform(AffineTransform::identity());
    });
}
