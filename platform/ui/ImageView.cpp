/*
 * Picks the image to show and hands it to the layer. The image setters and the animation methods
 * end in updateContents, which takes displayedImage's choice: an animation frame first, then the
 * highlighted image, then the plain one. Ordinary images become layer contents, while those with
 * cap insets wait in drawnImage_ for drawRect. A repeating timer drives the animation, and its
 * mere presence marks the view as animating.
 */
#include "platform/ui/ImageView.h"

#include <cmath>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/Timer.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Layer.h"

namespace platform::ui {

namespace {

// The phone's pace when no duration is given: thirty images a second.
constexpr double kDefaultFrameDuration = 1.0 / 30.0;

bool isResizable(const Image& image) { return !(image.capInsets() == graphics::EdgeInsets::zero()); }

}  // namespace

ImageView::ImageView() : ImageView(Rect()) {}

ImageView::ImageView(const Rect& frame) : View(frame) { View::setUserInteractionEnabled(false); }

// The frame is computed from the image before the body moves the pointer away. A null image gives
// an empty frame at the origin.
ImageView::ImageView(std::shared_ptr<Image> image, std::shared_ptr<Image> highlightedImage)
    : ImageView(Rect(Point{}, image ? image->size() : Size{})) {
    image_ = std::move(image);
    highlightedImage_ = std::move(highlightedImage);
    updateContents();
}

ImageView::~ImageView() {
    if (animationTimer_) animationTimer_->invalidate();
}

void ImageView::setImage(std::shared_ptr<Image> image) {
    // Compares pointers, not pixels: setting the same object again does no work.
    if (image == image_) return;
    image_ = std::move(image);
    updateContents();
}

void ImageView::setHighlightedImage(std::shared_ptr<Image> image) {
    highlightedImage_ = std::move(image);
    updateContents();
}

void ImageView::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    updateContents();
}

std::shared_ptr<Image> ImageView::displayedImage() const {
    // animationFrame_ keeps counting across passes, hence the remainder: with 4 images, frame 9
    // shows image 1.
    if (animationTimer_ && !animationImages_.empty()) return animationImages_[animationFrame_ % animationImages_.size()];
    if (highlighted_ && highlightedImage_) return highlightedImage_;
    return image_;
}

void ImageView::updateContents() {
    std::shared_ptr<Image> shown = displayedImage();
    const std::shared_ptr<Layer>& backing = layer();
    if (shown && isResizable(*shown)) {
        // Stretched or tiled caps need the bounds' size: drawn by drawRect.
        drawnImage_ = shown;
        // Clears any bitmap left from an ordinary image, which would otherwise stay as the layer's
        // contents.
        backing->setContents(nullptr);
    } else {
        drawnImage_ = nullptr;
        backing->setContents(shown ? shown->uprightBitmap() : nullptr);
        if (shown) backing->setContentsScale(shown->scale());
    }
    setNeedsDisplay();
}

void ImageView::drawRect(const Rect& rect) {
    (void)rect;
    if (drawnImage_) drawnImage_->drawInRect(bounds());
}

Size ImageView::sizeThatFits(Size size) const {
    (void)size;
    std::shared_ptr<Image> shown = image_ ? image_ : (animationImages_.empty() ? nullptr : animationImages_.front());
    return shown ? shown->size() : Size{};
}

// ---- Frame animation ----

void ImageView::setAnimationImages(std::vector<std::shared_ptr<Image>> images) {
    // Stops before the list changes, so a running frame number is never applied to the new images.
    stopAnimating();
    std::erase(images, nullptr);
    animationImages_ = std::move(images);
}

double ImageView::animationDuration() const {
    // Zero and negative durations both fall back to the default pace: 15 images take half a
    // second.
    if (animationDuration_ > 0) return animationDuration_;
    return kDefaultFrameDuration * static_cast<double>(animationImages_.size());
}

void ImageView::startAnimating() {
    if (animationImages_.empty()) return;
    if (animationTimer_) animationTimer_->invalidate();
    const double frameDuration = animationDuration() / static_cast<double>(animationImages_.size());
    animationStart_ = dispatch::Clock::now();
    animationFrame_ = 0;
    // The timer holds the view weakly, so a running animation does not keep it alive.
    std::weak_ptr<foundation::Object> weak = weak_from_this();
    animationTimer_ = dispatch::Timer::scheduledTimer(frameDuration, true, [weak] {
        if (auto self = std::static_pointer_cast<ImageView>(weak.lock())) self->animationTick();
    });
    // Must follow the timer's creation, because displayedImage shows frames only while
    // animationTimer_ is set.
    updateContents();
}

void ImageView::stopAnimating() {
    if (!animationTimer_) return;
    animationTimer_->invalidate();
    animationTimer_ = nullptr;
    updateContents();
}

void ImageView::animationTick() {
    if (!animationTimer_ || animationImages_.empty()) return;
    const std::size_t count = animationImages_.size();
    const double frameDuration = animationDuration() / static_cast<double>(count);
    // The frame from the clock, so a late tick shows the right image rather than the next one.
    const double elapsed = dispatch::Clock::now() - animationStart_;
    // The small addition keeps a quotient such as 2.9999999 from being floored to 2. The index is
    // not wrapped, so it also measures passes: 4 images repeated twice stop at index 8.
    const auto index = static_cast<std::size_t>(std::floor(elapsed / frameDuration + 1e-6));
    if (animationRepeatCount_ > 0 && index >= count * static_cast<std::size_t>(animationRepeatCount_)) {
        stopAnimating();
        return;
    }
    // Skips the redraw when the same image is still due, as with a single-image animation.
    if (index % count == animationFrame_ % count) return;
    animationFrame_ = index;
    updateContents();
}

}  // namespace platform::ui
