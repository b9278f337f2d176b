/*
 * Lets an image view follow one URL image, swapping the placeholder for the picture when the load
 * report arrives. The current URL image is the shared state: the setters attach or detach it, and
 * reports are matched against it. The view must be held by a shared_ptr before a URL image is set,
 * since it registers itself through shared_from_this().
 */
#include "net/TQURLImageView.h"

#include <utility>

#include "net/TQURLImage.h"
#include "platform/foundation/Log.h"

using platform::ui::ContentMode;

TQURLImageView::~TQURLImageView() {
    // No shared_ptr to this view can be made any more, so the expired entry is pruned rather than
    // removed by identity.
    if (mURLImage) mURLImage->pruneReleasedObservers();
}

void TQURLImageView::detach() {
    if (!mURLImage) return;
    auto previous = std::exchange(mURLImage, nullptr);
    previous->removeObserver(std::static_pointer_cast<TQURLImageView>(shared_from_this()));
}

void TQURLImageView::setURLImage_placeholderImage(const std::shared_ptr<TQURLImage>& urlImage, ImagePtr placeholder) {
    // Repeating the current URL image keeps the picture and the registration as they are; null
    // goes on to detach and show the placeholder.
    if (urlImage && urlImage == mURLImage) return;
    detach();
    if (urlImage && urlImage->image()) {
        // The base setter is called directly, since the detach check in this class's setImage is
        // meant for pictures set from outside.
        platform::ui::ImageView::setImage(urlImage->image());
        setIndicatorVisible(false);
    } else {
        platform::ui::ImageView::setImage(std::move(placeholder));
        setIndicatorVisible(true);
    }
    applyLook(urlImage && urlImage->error());
    if (!urlImage) return;
    // Must precede addObserver, so that a report finds the URL image it is compared with.
    mURLImage = urlImage;
    mURLImage->keepConnection();
    mURLImage->addObserver(std::static_pointer_cast<TQURLImageView>(shared_from_this()));
}

void TQURLImageView::setImage(ImagePtr image) {
    // A different picture ends the observation, so that a later load cannot overwrite it.
    if (mURLImage && image != mURLImage->image()) detach();
    platform::ui::ImageView::setImage(std::move(image));
}

void TQURLImageView::URLImage_didLoadImage_error(const std::shared_ptr<TQURLImage>& urlImage, const ImagePtr& image,
                                                   const std::optional<platform::foundation::Error>& error) {
    setIndicatorVisible(false);
    if (urlImage != mURLImage) {
        return;
    }
    // Without a callback a loaded picture is shown at once; with one, it needs the answer true.
    if (image && (!mUpdateCallback || mUpdateCallback(*this, image)))
        platform::ui::ImageView::setImage(image);
    applyLook(error.has_value());
}

void TQURLImageView::applyLook(bool failed) {
    // After a success, or when no error colour is set, nullopt clears the background.
    setBackgroundColor(failed ? mErrorBackgroundColor : std::nullopt);
    setContentMode(failed ? ContentMode::Center : ContentMode::ScaleToFill);
}

void TQURLImageView::setShowIndicator_indicatorStyle(bool show, platform::ui::ActivityIndicatorViewStyle style) {
    mIndicator.setShown(*this, show, style);
}

void TQURLImageView::setIndicatorVisible(bool visible) { mIndicator.setVisible(*this, visible); }

void TQURLImageView::layoutSubviews() {
    mIndicator.layout(*this);
}
