#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "net/TQURLImageIndicator.h"
#include "net/TQURLImageObserving.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AnimationDelegate.h"
#include "platform/ui/Button.h"

class TQURLImage;

// TQURLImageButton: a button that shows a TQURLImage, with a placeholder until the image is
// loaded and an optional activity indicator centred in its bounds meanwhile. It observes the one
// URL image it shows (and keeps its download alive); a report of any other URL image is ignored.
// A failed image is shown on `errorBackgroundColor`, centred; otherwise scaled to fill with no
// background. Setting another image directly detaches the button from its URL image (call
// setImage_forState on the TQURLImageButton itself: the base's method is not virtual).
// As an animation delegate: when the layer's animation under kOpacityAnimationKey stops, the
// layer is made fully opaque and that animation removed (nothing here adds one under that key;
// a subclass that fades its layer in may).
// Main thread only. The store and banner buttons derive from it.
// Tests: tests/net/TQURLImageTest.cpp
class TQURLImageButton : public platform::ui::Button,
                         public TQURLImageObserving,
                         public platform::ui::AnimationDelegate {
public:
    static constexpr const char* kOpacityAnimationKey = "animateOpacity";

    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    // Answers whether to show the newly loaded image.
    using UpdateCallback = std::function<bool(TQURLImageButton& button, const ImagePtr& image)>;

    TQURLImageButton() = default;
    explicit TQURLImageButton(const platform::ui::Rect& frame) : platform::ui::Button(frame) {}
    ~TQURLImageButton() override;

    void setURLImage_placeholderImage(const std::shared_ptr<TQURLImage>& urlImage, ImagePtr placeholder);
    void setURLImage(const std::shared_ptr<TQURLImage>& urlImage) { setURLImage_placeholderImage(urlImage, nullptr); }
    const std::shared_ptr<TQURLImage>& URLImage() const { return mURLImage; }
    void setUpdateCallback(UpdateCallback callback) { mUpdateCallback = std::move(callback); }
    std::optional<platform::graphics::Color> errorBackgroundColor() const { return mErrorBackgroundColor; }
    void setErrorBackgroundColor(std::optional<platform::graphics::Color> color) { mErrorBackgroundColor = color; }
    void setShowIndicator_indicatorStyle(bool show, platform::ui::ActivityIndicatorViewStyle style);
    void setShowIndicator(bool show) { setShowIndicator_indicatorStyle(show, platform::ui::ActivityIndicatorViewStyle::White); }
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& indicator() const { return mIndicator.view(); }
    // Also detaches from the URL image when the image is not the URL image's.
    void setImage_forState(ImagePtr image, unsigned state);

    void URLImage_didLoadImage_error(const std::shared_ptr<TQURLImage>& urlImage, const ImagePtr& image,
                                     const std::optional<platform::foundation::Error>& error) override;
    void layoutSubviews() override;
    void animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation, bool finished) override;

private:
    void detach();
    void applyLook(bool failed);
    void setIndicatorVisible(bool visible);

    std::shared_ptr<TQURLImage> mURLImage;
    UpdateCallback mUpdateCallback;
    std::optional<platform::graphics::Color> mErrorBackgroundColor;
    TQURLImageIndicator mIndicator;
};
