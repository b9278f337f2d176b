#pragma once

// KXGestureController: the pan-to-gallery gesture of the camera and the home screen. The router
// only tells it that the gallery closed, so that it animates its parent view back.
// Until the gallery lands, screens answer no gesture controller.
class KXGestureControllerContract {
public:
    virtual ~KXGestureControllerContract() = default;
    virtual void handleGalleryDismiss() {}
};
