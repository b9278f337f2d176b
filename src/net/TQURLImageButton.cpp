/*
 * Ties a button to one URL image at a time. Setting a URL image drops the old one, shows its
 * picture or the placeholder, then registers the button as observer; the load report later stops
 * the spinner and settles the picture and the look. Registering and detaching both call
 * shared_from_this(), so the button must already be owned by a shared_ptr when a URL image is set.
 */
#include "net/TQURLImageButton.h"

#include <utility>

#include "net/TQURLImage.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"

using platform::ui::ContentMode;

TQURLImageButton::~TQURLImageButton() {
    // shared_from_this() no longer works during destruction, so the button cannot name itself to
    // removeObserver as detach() does; the URL image is asked to drop expired observers instead.
    if (mURLImage) mURLImage->pruneReleasedObservers();
}

void TQURLImageButton::detach() {
    if (!mURLImage) return;
    // The member is emptied before the observer is removed, so a nested call to detach() would
    // find nothing left to do.
    auto previous = std::exchange(mURLImage, nullptr);
    previous->removeObserver(std::static_pointer_cast<TQURLImageButton>(shared_from_this()));
}

void TQURLImageButton::setURLImage_placeholderImage(const std::shared_ptr<TQURLImage>& urlImage, ImagePtr placeholder) {
    // Setting the same URL image again changes nothing, and the new placeholder is ignored. Null
    // passes through and resets the button to the placeholder.
    if (urlImage && urlImage == mURLImage) return;
    detach();
    if (urlImage && urlImage->image()) {
        platform::ui::Button::setImage_forState(urlImage->image(), platform::ui::kControlStateNormal);
        setIndicatorVisible(false);
    } else {
        platform::ui::Button::setImage_forState(std::move(placeholder), platform::ui::kControlStateNormal);
        setIndicatorVisible(true);
    }
    applyLook(urlImage && urlImage->error());
    if (!urlImage) return;
    // Stored before observing, because a report is matched against mURLImage.
    mURLImage = urlImage;
    mURLImage->keepConnection();
    mURLImage->addObserver(std::static_pointer_cast<TQURLImageButton>(shared_from_this()));
}

void TQURLImageButton::setImage_forState(ImagePtr image, unsigned state) {
    // Passing the URL image's own picture keeps the button observing; so does null while the URL
    // image has no picture yet.
    if (mURLImage && image != mURLImage->image()) detach();
    platform::ui::Button::setImage_forState(std::move(image), state);
}

void TQURLImageButton::URLImage_didLoadImage_error(const std::shared_ptr<TQURLImage>& urlImage, const ImagePtr& image,
                                                   const std::optional<platform::foundation::Error>& error) {
    setIndicatorVisible(false);
    if (urlImage != mURLImage) {
        platform::foundation::log("aUrlImage is not mURLImage");
        return;
    }
    // A callback that answers false keeps the current picture, but the look below is still
    // updated.
    if (image && (!mUpdateCallback || mUpdateCallback(*this, image)))
        platform::ui::Button::setImage_forState(image, platform::ui::kControlStateNormal);
    applyLook(error.has_value());
}

void TQURLImageButton::applyLook(bool failed) {
    setBackgroundColor(failed ? mErrorBackgroundColor : std::nullopt);
    setContentMode(failed ? ContentMode::Center : ContentMode::ScaleToFill);
}

void TQURLImageButton::setShowIndicator_indicatorStyle(bool show, platform::ui::ActivityIndicatorViewStyle style) {
    mIndicator.setShown(*this, show, style);
}

void TQURLImageButton::setIndicatorVisible(bool visible) { mIndicator.setVisible(*this, visible); }

void TQURLImageButton::layoutSubviews() {
    platform::ui::Button::layoutSubviews();
    mIndicator.layout(*this);
}

void TQURLImageButton::animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>& animation, bool) {
    const auto& own = layer();
    // Animations under other keys also report here if this is their delegate; comparing identity
    // leaves the opacity alone for those.
    if (!animation || !own || own->animationForKey(kOpacityAnimationKey) != animation) return;
    own->setOpacity(1);
    own->removeAnimationForKey(kOpacityAnimationKey);
}
