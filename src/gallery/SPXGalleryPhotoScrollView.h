// SPXGalleryPhotoScrollView: one zoomable page of the photo viewer. It asks its delegate for a
// small image and the screen-sized one, shows each in a new image view stretched to the photo's
// size in points and fitted to the page, zooms to twice the fitted scale around a double tap and
// back, and shows the error page (SPXGalleryErrorView, over the whole page) for a photo that
// cannot be shown; the next full image hides it again. The display entry points taking an
// index may be called from any thread; they drop an image meant for another index. Main thread
// otherwise.
// Tests: tests/gallery/SPXGalleryPhotoViewerTest.cpp
#pragma once

#include <atomic>
#include <memory>

#include "gallery/SPXGalleryErrorView.h"

#include "gallery/SPXAsset.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ScrollViewDelegate.h"

class SPXGalleryPhotoScrollViewDelegate {
public:
    virtual ~SPXGalleryPhotoScrollViewDelegate() = default;
    virtual void preloadAssets(std::size_t index) = 0;
    virtual void loadFullScreenImageAtIndex(std::size_t index) = 0;
    virtual void loadThumbnailImageAtIndex(std::size_t index) = 0;
    virtual void cancelPreloadQueue() = 0;
};

class SPXGalleryPhotoScrollView : public platform::ui::ScrollView, public platform::ui::ScrollViewDelegate {
public:
    using Size = platform::graphics::Size;
    using Point = platform::graphics::Point;
    using EdgeInsets = platform::graphics::EdgeInsets;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    // initWithFrame: (the page becomes its own scroll delegate).
    static std::shared_ptr<SPXGalleryPhotoScrollView> create(const platform::graphics::Rect& frame);
    explicit SPXGalleryPhotoScrollView(const platform::graphics::Rect& frame);

    std::string className() const override { return "SPXGalleryPhotoScrollView"; }

    // The fitted (minimum) and maximum zoom of an image view of size `image` in a page of size `page`.
    struct ZoomLimits {
        double minimum;
        double maximum;
    };
    static ZoomLimits zoomLimits(Size page, Size image);
    // The inset that centres an image view of `image` at `zoom` in `page`.
    static EdgeInsets centeringInset(Size page, Size image, double zoom);
    // The content offset that brings point p (page coordinates at zoom z) to the centre at scale n.
    static Point zoomInOffset(Point p, Size page, Size imageSize, double z, double n);

    std::size_t index() const { return index_; }
    void setIndex(std::size_t index) { index_ = index; }
    const std::shared_ptr<SPXAsset>& asset() const { return asset_; }
    const ImagePtr& image() const { return image_; }
    const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
    bool isShowingThumbnail() const { return image_ && showingThumbnail_; }
    bool isShowingError() const { return errorView_ && !errorView_->isHidden(); }
    const std::shared_ptr<SPXGalleryErrorView>& errorView() const { return errorView_; }

    void updateViewWithAsset_delegate_instantly(std::shared_ptr<SPXAsset> asset,
                                                std::weak_ptr<SPXGalleryPhotoScrollViewDelegate> delegate, bool instantly);
    void displayThumbnailImage_atIndex(ImagePtr image, std::size_t index);
    void displayFullScreenImageOnMainThread_atIndex(ImagePtr image, std::size_t index);
    void displayThumbnailImage(const ImagePtr& image);
    void displayFullImage(const ImagePtr& image);
    // The photo cannot be shown: no image view, the error page shown.
    void showError(const platform::foundation::Error& error);
    void onDoubleTapped(Point point);
    void setMaxMinZoomScalesForCurrentBounds();
    void centerImage();
    void prepareDisplay();
    void clearImageView();

    // The content size follows the zoomed image, whatever is asked.
    void setContentSize(Size size) override;
    // The error page covers the page's bounds.
    void layoutSubviews() override;

    std::optional<std::shared_ptr<platform::ui::View>> viewForZoomingInScrollView(platform::ui::ScrollView&) override;
    void scrollViewDidEndZooming_withView_atScale(platform::ui::ScrollView&, platform::ui::View*, platform::graphics::CGFloat) override;

private:
    void updateViewInstantly(bool instantly);
    void setImageToImageView(const ImagePtr& image, bool isThumbnail);
    void zoomOut();
    void zoomInOnPoint(Point point);

    std::shared_ptr<platform::ui::ImageView> imageView_;
    std::size_t index_ = 0;
    ImagePtr image_;
    bool showingThumbnail_ = false;
    std::shared_ptr<SPXGalleryErrorView> errorView_;
    std::shared_ptr<SPXAsset> asset_;
    std::weak_ptr<SPXGalleryPhotoScrollViewDelegate> photoDelegate_;
    std::atomic<std::size_t> indexForThreads_{0};
};
