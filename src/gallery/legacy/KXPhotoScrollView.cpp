/*
 * Shows one photo, from an asset or a ready image, in a scroll view that is its own zoom delegate.
 * A set-up clears the page, then shows the asset's full picture or, lacking that, a thumbnail, and
 * asks the viewer to load the full one at once or after a delay. A picture delivered later is
 * shown only if the page still has its index. Thumbnails and full pictures alike go through
 * setImageToImageView_isThumbnail, which turns the picture, sizes the content, sets the zoom
 * limits and centres it. A visible error holds off pictures until the next set-up.
 */
#include "gallery/legacy/KXPhotoScrollView.h"

#include <algorithm>
#include <cmath>

#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXLogger.h"
#include "gallery/legacy/KXUtility.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/Screen.h"

using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {

float screenWidth() { return platform::ui::Screen::mainScreen()->bounds().size.width; }
float screenScale() { return platform::ui::Screen::mainScreen()->scale(); }

}  // namespace

std::shared_ptr<KXPhotoScrollView> KXPhotoScrollView::initWithBundleName(const std::string& bundleName) {
    auto page = std::make_shared<KXPhotoScrollView>();
    page->setBackgroundColor(platform::graphics::Color::clear());
    page->setShowsHorizontalScrollIndicator(false);
    page->setShowsVerticalScrollIndicator(false);
    page->setBouncesZoom(true);
    page->setDecelerationRate(platform::ui::kScrollViewDecelerationRateFast);
    page->setDelegate(std::static_pointer_cast<platform::ui::ScrollViewDelegate>(page));
    page->label_ = std::make_shared<platform::ui::Label>(Rect(0, 0, 100, 50));
    page->label_->setHidden(true);
    page->addSubview(page->label_);
    page->errorView_ = KXErrorView::initWithBundleName(bundleName);
    page->errorView_->setHidden(true);
    page->addSubview(page->errorView_);
    page->progressView_ = KXProgressView::init();
    page->progressView_->setHidesWhenCompleted(false);
    page->progressView_->setHidden(true);
    page->addSubview(page->progressView_);
    return page;
}

KXPhotoScrollView::~KXPhotoScrollView() { imageTimer_ = 0; }

void KXPhotoScrollView::layoutSubviews() {
    platform::ui::ScrollView::layoutSubviews();
    if (errorView_) errorView_->setFrame(bounds());
    if (progressView_) progressView_->setFrame(bounds());
}

// ---- Set-up ----

void KXPhotoScrollView::prepareDisplay() {
    if (label_) label_->setText("index = " + std::to_string(index_));
    clearImageView();
    loadState_ = 0;
    // Forgetting the last picture lets the same one be shown again:
    // setImageToImageView_isThumbnail returns early for the picture held here, and its view has
    // just been removed.
    image_.reset();
    invalidateImageTimer();
    if (errorView_) errorView_->setHidden(true);
    if (progressView_) progressView_->setHidden(true);
}

void KXPhotoScrollView::clearImageView() {
    if (!imageView_) return;
    imageView_->setImage(nullptr);
    imageView_->removeFromSuperview();
    imageView_.reset();
}

// Zero stands for no pending display: the numbers given out start at 1, so a block still queued
// does not match it.
void KXPhotoScrollView::invalidateImageTimer() { imageTimer_ = 0; }

void KXPhotoScrollView::setupViewWithAsset_delegate_instantly(std::shared_ptr<KXAsset> asset,
                                                              std::weak_ptr<KXPhotoScrollViewDelegate> delegate,
                                                              bool instantly) {
    asset_ = std::move(asset);
    viewControllerDelegate_ = std::move(delegate);
    prepareDisplay();
    if (!asset_) return;
    displayAsset(instantly);
    if (instantly) {
        // Comes after displayAsset(true), which cancels the preload queue: the other way round the
        // page would cancel its own preloads. If the full picture is still not there, the
        // thumbnail fills in.
        if (auto v = viewer()) v->preloadAssets(index_);
        if (!asset_->fullScreenImage()) displayAsset(false);
        return;
    }
    if (asset_->fullScreenImage()) return;
    // A deferred display: dropped when the page is set up again before it fires.
    static std::uint64_t generations = 0;
    const std::uint64_t generation = ++generations;
    // If a set-up numbered 7 is followed by one numbered 8 before the delay is over, block 7 finds
    // 8 here and returns.
    imageTimer_ = generation;
    std::weak_ptr<KXPhotoScrollView> weak = std::static_pointer_cast<KXPhotoScrollView>(shared_from_this());
    platform::dispatch::DispatchQueue::main()->after(kDeferredDisplayDelay, [weak, generation] {
        auto self = weak.lock();
        if (!self || self->imageTimer_ != generation) return;
        self->invalidateImageTimer();
        if (!self->superview()) return;
        // Cancelled here as well because displayAsset(true) returns before its own cancel when the
        // full picture has arrived during the delay.
        if (auto v = self->viewer()) v->cancelPreloadQueue();
        self->displayAsset(true);
        if (auto v = self->viewer()) v->preloadAssets(self->index_);
    });
}

void KXPhotoScrollView::setupViewWithImage_delegate(std::shared_ptr<Image> image,
                                                    std::weak_ptr<KXPhotoScrollViewDelegate> delegate) {
    asset_.reset();
    viewControllerDelegate_ = std::move(delegate);
    prepareDisplay();
    if (image) displayFullImage(image);
}

void KXPhotoScrollView::displayAsset(bool instantly) {
    if (!asset_) return;
    if (auto full = asset_->fullScreenImage()) {
        displayFullImage(full);
        return;
    }
    auto v = viewer();
    if (instantly) {
        if (v) {
            v->cancelPreloadQueue();
            v->loadFullScreenImageAtIndex(index_);
        }
        return;
    }
    if (v) v->startLoadingIndicator(index_);
    if (auto thumbnail = asset_->thumbnailForEnd()) displayThumbnailImage(thumbnail);
}

void KXPhotoScrollView::setFullScreenImageOnMainThread_index(std::shared_ptr<Image> image, std::uint32_t index) {
    std::weak_ptr<KXPhotoScrollView> weak = std::static_pointer_cast<KXPhotoScrollView>(shared_from_this());
    platform::dispatch::DispatchQueue::main()->async([weak, image = std::move(image), index] {
        auto self = weak.lock();
        if (!self) return;
        // The page may have been reused for another photo meanwhile.
        if (index != self->index_) {
            KXLogger::log(KXLogger::kDebug, "KXPhotoScrollView: image for index " + std::to_string(index) +
                                                " dropped, the page shows " + std::to_string(self->index_));
            return;
        }
        self->displayFullImage(image);
    });
}

void KXPhotoScrollView::displayThumbnailImage(const std::shared_ptr<Image>& image) {
    // An error on show stays until the page is prepared again: a late picture does not hide it.
    if (errorView_ && !errorView_->isHidden()) return;
    // Keeps double taps without effect while only the thumbnail shows: onDoubleTapped asks for
    // state 2.
    loadState_ = 0;
    setImageToImageView_isThumbnail(image, true);
}

void KXPhotoScrollView::displayFullImage(const std::shared_ptr<Image>& image) {
    if (errorView_ && !errorView_->isHidden()) return;
    loadState_ = 2;
    setImageToImageView_isThumbnail(image, false);
    if (errorView_) errorView_->setHidden(true);
    if (progressView_) progressView_->setHidden(true);
    if (auto v = viewer()) {
        v->updateButtonsStatus();
        v->didDisplayFullImage(*this);
        v->stopLoadingIndicator(index_);
    }
}

void KXPhotoScrollView::setImageToImageView_isThumbnail(const std::shared_ptr<Image>& image, bool thumbnail) {
    // Compares pointers, not contents. It skips a repeated picture only where image_ holds the
    // delivered one; where the turned copy is kept, the same source is drawn anew.
    if (!image || image == image_) return;
    clearImageView();
    imageView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 0, 0));
    imageView_->setBackgroundColor(platform::graphics::Color::black());
    addSubview(imageView_);
    const std::uint32_t turns = asset_ ? asset_->rotateCount() : 0;
    const int orientation = KXUtility::imageOrientationWithRotateCount_fromImageOrientation(
        turns, static_cast<int>(image->imageOrientation()));
    auto turned = Image::imageWithCGImage(image->CGImage(), screenScale(),
                                          static_cast<platform::graphics::ImageOrientation>(orientation));
    auto v = viewer();
    image_ = (!v || v->keepsDeliveredImage()) ? image : turned;
    imageView_->setImage(turned);
    if (thumbnail && asset_) {
        // The thumbnail is stretched to the asset's size in points, so it shows at the asset's
        // proportions. 3000 x 2000 pixels at scale 2 give 1500 x 1000, and an odd number of turns
        // swaps that to 1000 x 1500.
        float w = asset_->width() / screenScale();
        float h = asset_->height() / screenScale();
        if (turns % 2 == 1) std::swap(w, h);
        imageView_->setFrame(Rect(0, 0, w, h));
    } else {
        imageView_->sizeToFit();
        if (label_) bringSubviewToFront(label_);
    }
    // The order counts: the next call sets the zoom to its minimum, and centring works with that
    // zoom.
    setContentSize(imageView_->bounds().size);
    setMaxMinZoomScalesForCurrentBounds();
    centerImage();
}

// ---- Geometry and zoom ----

void KXPhotoScrollView::setContentSize(Size) {
    // The size passed in is ignored; the content follows the picture and the zoom. 1000 x 667 at
    // zoom 0.32 gives 320 x 213, and no picture gives 0 x 0.
    Size size{0, 0};
    if (imageView_ && imageView_->image()) {
        const Size image = imageView_->image()->size();
        size = Size{std::round(image.width * zoomScale()), std::round(image.height * zoomScale())};
    }
    platform::ui::ScrollView::setContentSize(size);
}

void KXPhotoScrollView::setMaxMinZoomScalesForCurrentBounds() {
    if (!imageView_) return;
    const Size page = bounds().size;
    const Size shown = imageView_->bounds().size;
    if (shown.width <= 0 || shown.height <= 0 || page.width <= 0 || page.height <= 0) return;
    // For a page 320 x 480 on a screen 320 wide, a picture of 1000 x 1510 has ratios 0.32 and
    // about 0.318, closer than 4 / 320 = 0.0125, so 0.32 is taken and about 3 points of height run
    // over. At 1000 x 600 they are 0.32 and 0.8, and 0.32 shows it whole.
    const float xScale = page.width / shown.width;
    const float yScale = page.height / shown.height;
    const float lo = std::min(xScale, yScale);
    const float hi = std::max(xScale, yScale);
    // A picture whose proportions nearly match the page fills it rather than leave a thin band.
    const float minimum = (hi - lo < 4.0f / screenWidth()) ? hi : lo;
    float maximum = kMaximumZoomScale;
    if (asset_ && !asset_->isAssetsLibraryAsset() && minimum > maximum) maximum = minimum;
    // A small picture can need a minimum above the usual maximum; taking the larger keeps the
    // limits in order. They are set before the zoom so that it falls within them.
    setMaximumZoomScale(std::max(maximum, minimum));
    setMinimumZoomScale(minimum);
    setZoomScale(minimum);
    setScrollEnabled(false);
}

void KXPhotoScrollView::scrollViewDidZoom(platform::ui::ScrollView&) {
    // The margin keeps a tiny rounding difference from turning scrolling on at the minimum: with a
    // minimum of 0.5 the zoom has to pass 0.5005.
    setScrollEnabled(zoomScale() > minimumZoomScale() * 1.001f);
}

void KXPhotoScrollView::centerImage() {
    if (!imageView_) return;
    const Size page = bounds().size;
    const float W = std::round(imageView_->bounds().size.width * zoomScale());
    const float H = std::round(imageView_->bounds().size.height * zoomScale());
    // In a page 320 x 480 a picture shown at 320 x 213 gets round(133.5) = 134 above and 480 - 134
    // - 213 = 133 below, so insets and picture together fill the page exactly.
    const float top = std::round(std::max(0.0f, (page.height - H) / 2));
    const float left = std::round(std::max(0.0f, (page.width - W) / 2));
    setContentInset({top, left, page.height - top - H, page.width - left - W});
    // The offset follows the new inset: a picture smaller than the page along an axis sits in its
    // middle whatever offset an earlier picture left (the first picture a page shows, too).
    setContentOffset(clampedOffset(contentOffset()));
}

void KXPhotoScrollView::onDoubleTapped(Point point) {
    if (loadState_ != 2 || (errorView_ && !errorView_->isHidden())) return;
    if (zoomScale() > minimumZoomScale()) zoomOut();
    else zoomInOnPoint(point);
}

void KXPhotoScrollView::zoomInOnPoint(Point point) {
    zoomToRect_animated(zoomRectForScale_withCenter(2 * minimumZoomScale(), point), true);
}

Rect KXPhotoScrollView::zoomRectForScale_withCenter(float scale, Point center) const {
    if (!imageView_ || scale <= 0) return Rect(0, 0, 0, 0);
    // The rectangle is in the picture's own unscaled units. A picture 1000 wide shown at 0.32 has
    // a frame 320 wide; for scale 0.64 that gives 320 / 0.64 = 500, half its width, around the
    // tapped point.
    const Size size{imageView_->frame().size.width / scale, imageView_->frame().size.height / scale};
    const Point c = imageView_->convertPoint_fromView(center, this);
    return Rect(c.x - size.width / 2, c.y - size.height / 2, size.width, size.height);
}

void KXPhotoScrollView::zoomOut() {
    std::weak_ptr<KXPhotoScrollView> weak = std::static_pointer_cast<KXPhotoScrollView>(shared_from_this());
    // Scrolled along both axes, the scroll view animates the zoom itself. Otherwise zoom and
    // centring are set unanimated inside one view animation, so that both move together.
    if (contentOffset().x > 0 && contentOffset().y > 0) {
        setZoomScale_animated(minimumZoomScale(), true);
        centerImage();
        return;
    }
    platform::ui::View::animateWithDuration_delay_options_animations_completion(
        kZoomOutDuration, 0, platform::ui::kViewAnimationOptionBeginFromCurrentState,
        [weak] {
            if (auto self = weak.lock()) {
                self->setZoomScale_animated(self->minimumZoomScale(), false);
                self->centerImage();
            }
        },
        nullptr);
}

std::optional<std::shared_ptr<platform::ui::View>> KXPhotoScrollView::viewForZoomingInScrollView(platform::ui::ScrollView&) {
    // With no picture set, the optional still has a value: a null view.
    return std::static_pointer_cast<platform::ui::View>(imageView_);
}

void KXPhotoScrollView::scrollViewDidEndZooming_withView_atScale(platform::ui::ScrollView&, platform::ui::View*,
                                                                 platform::graphics::CGFloat scale) {
    if (scale == minimumZoomScale()) centerImage();
}

// ---- Error ----

void KXPhotoScrollView::showError_delegate(platform::foundation::Error error, std::weak_ptr<KXErrorViewDelegate> delegate) {
    // The picture goes but loadState_ stays; the visible error view is what holds off double taps
    // and later pictures until prepareDisplay hides it. The layout asked for at the end fits the
    // error view to the page.
    clearImageView();
    if (!errorView_) return;
    errorView_->setError_atIndex_delegate(std::move(error), index_, std::move(delegate));
    errorView_->setHidden(false);
    setNeedsLayout();
}

void KXPhotoScrollView::buttonInErrorViewTappedAtIndex(std::uint32_t) {
    // A retry restarts a download; library photos have none.
}
