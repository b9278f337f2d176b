/*
 * Shows one photo as a zoomable page, first as a thumbnail and then in full.
 * updateViewWithAsset_delegate_instantly stores the photo and asks the delegate for images, which
 * come back through the display methods. Those taking an index compare it with an atomic copy on
 * the calling thread and with index_ again on the main queue, so setIndex must come before the
 * update that copies it. Each new picture ends in setImageToImageView, which replaces the image
 * view and then sets content size, zoom limits and centring, in that order.
 */
#include "gallery/SPXGalleryPhotoScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/Screen.h"

using platform::graphics::Color;
using platform::graphics::Rect;

std::shared_ptr<SPXGalleryPhotoScrollView> SPXGalleryPhotoScrollView::create(const Rect& frame) {
    auto page = std::make_shared<SPXGalleryPhotoScrollView>(frame);
    // Becoming its own delegate takes a shared pointer to the page, which does not exist yet in
    // the constructor.
    page->setDelegate(std::static_pointer_cast<platform::ui::ScrollViewDelegate>(page));
    page->errorView_ = SPXGalleryErrorView::create();
    page->errorView_->setHidden(true);
    page->addSubview(page->errorView_);
    return page;
}

SPXGalleryPhotoScrollView::SPXGalleryPhotoScrollView(const Rect& frame) : ScrollView(frame) {
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    setBouncesZoom(true);
    setBackgroundColor(Color::rgb(0, 0, 0));
}

// An image of 1000 x 750 in a page of 320 x 480 fits at min(0.32, 0.64) = 0.32 and may grow to 4.
// One of 100 x 100 fits at 3.2, so its maximum becomes 6.4. Either way the maximum is at least
// twice the fit, which the double tap relies on. An empty image gets 1 and 4 instead of a division
// by zero.
SPXGalleryPhotoScrollView::ZoomLimits SPXGalleryPhotoScrollView::zoomLimits(Size page, Size image) {
    if (image.width <= 0 || image.height <= 0) return {1, 4};
    const double fit = std::min<double>(page.width / image.width, page.height / image.height) *
                       std::max({1.0, 1.0 / image.width, 1.0 / image.height});
    return {fit, fit > 1 ? 2 * fit : 4};
}

platform::graphics::EdgeInsets SPXGalleryPhotoScrollView::centeringInset(Size page, Size image, double zoom) {
    const double w = std::round(image.width * zoom), h = std::round(image.height * zoom);
    const double left = std::round(std::max<double>(0.0, (page.width - w) / 2));
    const double top = std::round(std::max<double>(0.0, (page.height - h) / 2));
    using platform::graphics::CGFloat;
    // Bottom and right take what is left over, so rounding never makes the insets and the picture
    // miss the page size. 1000 x 750 at 0.32 in a 320 x 480 page is 320 x 240, with 120 above and
    // 120 below.
    return EdgeInsets{static_cast<CGFloat>(top), static_cast<CGFloat>(left), static_cast<CGFloat>(page.height - top - h),
                      static_cast<CGFloat>(page.width - left - w)};
}

// Scales p by n / z and steps back half a page. For a 1000 x 500 image in a 320 x 480 page, going
// from 0.32 to 0.64, p = (160, 80) gives x = 320 - 160 = 160, within 0 to 320.
platform::graphics::Point SPXGalleryPhotoScrollView::zoomInOffset(Point p, Size page, Size imageSize, double z, double n) {
    double x = p.x * n / z - page.width / 2;
    double y = p.y * n / z - page.height / 2;
    x = std::min<double>(std::max<double>(x, 0.0), n * imageSize.width - page.width);
    y = std::min<double>(std::max<double>(y, 0.0), n * imageSize.height - page.height);
    // A negative value here means the picture is smaller than the page on that side, and half of
    // it centres the picture: a height of 320 in a page of 480 gives -160, then -80.
    if (x < 0) x /= 2;
    if (y < 0) y /= 2;
    return {static_cast<platform::graphics::CGFloat>(x), static_cast<platform::graphics::CGFloat>(y)};
}

void SPXGalleryPhotoScrollView::updateViewWithAsset_delegate_instantly(
    std::shared_ptr<SPXAsset> asset, std::weak_ptr<SPXGalleryPhotoScrollViewDelegate> delegate, bool instantly) {
    auto previous = asset_;
    const std::size_t previousIndex = indexForThreads_;
    asset_ = std::move(asset);
    photoDelegate_ = std::move(delegate);
    // From here on, images that arrive for the page's former index are turned away on the calling
    // thread.
    indexForThreads_ = index_;
    if (previous && previous->originalAsset() && asset_ && asset_->originalAsset() &&
        previous->originalAsset()->localIdentifier() == asset_->originalAsset()->localIdentifier()) {
        // The same photo at another index (the grid under a preview moved the viewer onto its
        // album): a full image shown stays. One still on its way was asked for under the old
        // index and is dropped, so the page showing only the thumbnail asks again under this one.
        if ((image_ && !showingThumbnail_) || previousIndex == index_) return;
        // The new wrapper may lack the full image the old one already holds; handing it over lets
        // the update below show it without a load.
        if (auto full = previous->fullScreenImage(); full && !asset_->fullScreenImage()) asset_->setFullScreenImage(full);
        updateViewInstantly(instantly);
        return;
    }
    // A different photo starts from an empty page, so the former picture does not stay up while
    // this one loads.
    prepareDisplay();
    updateViewInstantly(instantly);
}

// A full image already held by the asset is shown at once. Otherwise the thumbnail is requested
// now and the full image either now or by a second run 0.1 s later, which checks the asset again
// and may find the image there by then.
void SPXGalleryPhotoScrollView::updateViewInstantly(bool instantly) {
    auto delegate = photoDelegate_.lock();
    if (!delegate || !asset_) return;
    if (auto cached = asset_->fullScreenImage()) {
        delegate->cancelPreloadQueue();
        displayFullImage(cached);
        delegate->preloadAssets(index_);
        return;
    }
    delegate->loadThumbnailImageAtIndex(index_);
    if (!instantly) {
        // A deferred load: a page that left the scroll view by then loads nothing.
        std::weak_ptr<SPXGalleryPhotoScrollView> weakSelf = std::static_pointer_cast<SPXGalleryPhotoScrollView>(shared_from_this());
        platform::dispatch::DispatchQueue::main()->after(0.1, [weakSelf] {
            if (auto self = weakSelf.lock(); self && self->superview()) self->updateViewInstantly(true);
        });
        return;
    }
    // Cancelling comes before the new requests; after them it would hit the preloading just asked
    // for.
    delegate->cancelPreloadQueue();
    delegate->loadFullScreenImageAtIndex(index_);
    delegate->preloadAssets(index_);
}

void SPXGalleryPhotoScrollView::displayThumbnailImage_atIndex(ImagePtr image, std::size_t index) {
    // This may run off the main thread, so it reads the atomic copy. The block checks index_ again
    // because the page can be given another index before the block runs.
    if (index != indexForThreads_) return;
    std::weak_ptr<SPXGalleryPhotoScrollView> weakSelf = std::static_pointer_cast<SPXGalleryPhotoScrollView>(shared_from_this());
    auto show = [weakSelf, image, index] {
        if (auto self = weakSelf.lock(); self && self->index_ == index) self->displayThumbnailImage(image);
    };
    // On the main thread the thumbnail appears within this call, without waiting for a turn of the
    // queue.
    if (platform::dispatch::DispatchQueue::main()->isCurrent()) show();
    else platform::dispatch::DispatchQueue::main()->async(show);
}

void SPXGalleryPhotoScrollView::displayFullScreenImageOnMainThread_atIndex(ImagePtr image, std::size_t index) {
    if (index != indexForThreads_) return;
    std::weak_ptr<SPXGalleryPhotoScrollView> weakSelf = std::static_pointer_cast<SPXGalleryPhotoScrollView>(shared_from_this());
    // Unlike the thumbnail, the full image is queued even from the main thread, so it is not yet
    // on the page when this call returns.
    platform::dispatch::DispatchQueue::main()->async([weakSelf, image, index] {
        if (auto self = weakSelf.lock(); self && self->index_ == index) self->displayFullImage(image);
    });
}

void SPXGalleryPhotoScrollView::displayThumbnailImage(const ImagePtr& image) { setImageToImageView(image, true); }

void SPXGalleryPhotoScrollView::displayFullImage(const ImagePtr& image) {
    // A null image also leaves a shown error page in place.
    if (!image) return;  // the page keeps its thumbnail
    setImageToImageView(image, false);
    if (errorView_) errorView_->setHidden(true);
}

void SPXGalleryPhotoScrollView::setImageToImageView(const ImagePtr& image, bool isThumbnail) {
    // An image already on the page is left alone, which also keeps the user's zoom and position.
    if (!image || image == image_) return;
    clearImageView();
    imageView_ = std::make_shared<platform::ui::ImageView>(Rect());
    imageView_->setBackgroundColor(Color::rgb(0, 0, 0));
    addSubview(imageView_);
    image_ = image;
    showingThumbnail_ = isThumbnail;
    const double scale = platform::ui::Screen::mainScreen()->scale();
    // Rewrapping at the screen scale makes sizes come out in points: 3000 pixels at scale 3
    // measure 1000.
    imageView_->setImage(platform::graphics::Image::imageWithCGImage(image->CGImage(), scale, image->imageOrientation()));
    // The thumbnail is stretched to the photo's own size so the switch to the full image keeps the picture still.
    if (isThumbnail && asset_ && asset_->originalAsset()) {
        imageView_->setFrame(Rect{0, 0, static_cast<platform::graphics::CGFloat>(asset_->originalAsset()->pixelWidth() / scale),
                                  static_cast<platform::graphics::CGFloat>(asset_->originalAsset()->pixelHeight() / scale)});
    } else {
        imageView_->sizeToFit();
    }
    // The zoom returns to 1 so the content size is taken unscaled; the limits then set the fitted
    // zoom, and centring needs that final zoom.
    setZoomScale(1);
    setContentSize(imageView_->bounds().size);
    setMaxMinZoomScalesForCurrentBounds();
    centerImage();
}

void SPXGalleryPhotoScrollView::setContentSize(Size) {
    if (!imageView_ || !imageView_->image()) {
        ScrollView::setContentSize(Size{0, 0});
        return;
    }
    // The image view's own size: a thumbnail is stretched to the photo's size, so its pixels
    // would give a content far smaller than what is drawn.
    const Size size = imageView_->bounds().size;
    // An image view of 1000 x 750 at zoom 0.32 gives a content of 320 x 240.
    ScrollView::setContentSize(Size{std::round(size.width * zoomScale()), std::round(size.height * zoomScale())});
}

// Also resets the zoom to the fitted scale, so the user's zoom is lost and the caller has to
// centre the picture afterwards.
void SPXGalleryPhotoScrollView::setMaxMinZoomScalesForCurrentBounds() {
    if (!imageView_) return;
    const auto limits = zoomLimits(bounds().size, imageView_->bounds().size);
    // Widen before narrowing so the new minimum never exceeds the old maximum.
    setMinimumZoomScale(std::min<double>(limits.minimum, minimumZoomScale()));
    setMaximumZoomScale(limits.maximum);
    setMinimumZoomScale(limits.minimum);
    setZoomScale(limits.minimum);
}

void SPXGalleryPhotoScrollView::centerImage() {
    if (!imageView_) return;
    const Size page = bounds().size, image = imageView_->bounds().size;
    const auto inset = centeringInset(page, image, zoomScale());
    setContentInset(inset);
    // Along a side the picture does not fill, the inset is the only place the content can take:
    // the offset goes there too, else the picture stays where the last zoom left it.
    Point offset = contentOffset();
    // A 320 x 240 picture in a 320 x 480 page has insets of 0 and 120, so the offset becomes (0,
    // -120). A side larger than the page keeps its offset.
    if (std::round(image.width * zoomScale()) <= page.width) offset.x = -inset.left;
    if (std::round(image.height * zoomScale()) <= page.height) offset.y = -inset.top;
    setContentOffset(offset);
}

void SPXGalleryPhotoScrollView::prepareDisplay() {
    clearImageView();
    // Forgetting the image matters as much as removing its view: setImageToImageView ignores an
    // image equal to image_, so showing it again would leave the page empty.
    image_.reset();
    if (errorView_) errorView_->setHidden(true);
}

// Leaves image_ as it is; callers that empty the page must reset it themselves.
void SPXGalleryPhotoScrollView::clearImageView() {
    if (!imageView_) return;
    imageView_->setImage(nullptr);
    imageView_->removeFromSuperview();
    imageView_.reset();
}

void SPXGalleryPhotoScrollView::showError(const platform::foundation::Error& error) {
    clearImageView();
    image_.reset();
    if (errorView_) errorView_->showError(error);
    // The error view is created without a frame and gets the page's bounds in the layout pass
    // requested here.
    setNeedsLayout();
}

void SPXGalleryPhotoScrollView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // A scroll view's bounds move with its content offset, so this frame covers the visible part
    // wherever the page is scrolled.
    if (errorView_) errorView_->setFrame(bounds());
}

void SPXGalleryPhotoScrollView::onDoubleTapped(Point point) {
    if (isShowingError() || !imageView_) return;
    // Any zoom above the fitted one goes back out, including one reached by pinching, so zooming
    // in starts from the minimum.
    if (zoomScale() > minimumZoomScale()) zoomOut();
    else zoomInOnPoint(point);
}

void SPXGalleryPhotoScrollView::zoomOut() {
    setZoomScale(minimumZoomScale());
    centerImage();
}

void SPXGalleryPhotoScrollView::zoomInOnPoint(Point point) {
    const double m = minimumZoomScale(), z = zoomScale(), n = 2 * m;
    const Size imageSize = imageView_->bounds().size;
    const Point offset = zoomInOffset(point, bounds().size, imageSize, z, n);
    setZoomScale(n);
    // A negative offset turns into an inset so the picture can rest there: y = -80 gives 80 at the
    // top and -80 at the bottom, which leaves the total height unchanged.
    setContentInset(EdgeInsets{-std::min<platform::graphics::CGFloat>(0, offset.y), -std::min<platform::graphics::CGFloat>(0, offset.x),
                               std::min<platform::graphics::CGFloat>(0, offset.y), std::min<platform::graphics::CGFloat>(0, offset.x)});
    setContentOffset(offset);
}

std::optional<std::shared_ptr<platform::ui::View>> SPXGalleryPhotoScrollView::viewForZoomingInScrollView(
    platform::ui::ScrollView&) {
    // Without an image view there is nothing to scale, so pinching has no effect on an empty or
    // error page.
    if (!imageView_) return std::nullopt;
    return std::static_pointer_cast<platform::ui::View>(imageView_);
}

void SPXGalleryPhotoScrollView::scrollViewDidEndZooming_withView_atScale(platform::ui::ScrollView&, platform::ui::View*,
                                                                         platform::graphics::CGFloat) {
    // A pinch that ends above the minimum keeps its position; back at the fitted scale the picture
    // is centred again.
    if (zoomScale() == minimumZoomScale()) centerImage();
}
