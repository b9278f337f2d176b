// KXPhotoScrollView: one zoomable page of the older picker's photo viewer. It shows one library
// asset (its aspect thumbnail first, then the screen-sized image the viewer loads) or one ready
// image, turned by the asset's rotation count, fitted to the page (filling it when the two fit
// scales nearly agree), centred, zoomed to twice the fit and back by a double tap, and it can lay
// an error view over itself; a progress view (hidden, never hiding itself when complete) lies
// over it too. Pages are recycled: every set-up first clears what the page showed.
// Left out: feeding the progress view from downloads of assets fetched from elsewhere (every
// asset here is read from the photo library, so nothing downloads).
// Main thread, except setFullScreenImageOnMainThread_index.
// Tests: tests/gallery/legacy/KXPhotoPageTest.cpp
// Left out: the display and progress path of records that download their picture (messenger
// albums); every record here is a library photo, shown by the library path.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gallery/legacy/KXErrorView.h"
#include "gallery/legacy/KXProgressView.h"
#include "platform/foundation/Error.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ScrollViewDelegate.h"

class KXAsset;

// What a page asks of its viewer.
class KXPhotoScrollViewDelegate {
public:
    virtual ~KXPhotoScrollViewDelegate() = default;
    // The page at this index is set up: load its neighbours.
    virtual void preloadAssets(std::uint32_t index) = 0;
    // Queue the background load of this index's screen-sized image.
    virtual void loadFullScreenImageAtIndex(std::uint32_t index) = 0;
    virtual void cancelPreloadQueue() = 0;
    virtual void startLoadingIndicator(std::uint32_t index) = 0;
    virtual void stopLoadingIndicator(std::uint32_t index) = 0;
    // Whether the page keeps the image as delivered (the picker's own viewer) rather than the
    // turned copy.
    virtual bool keepsDeliveredImage() const { return true; }
    virtual void updateButtonsStatus() {}
    virtual void didDisplayFullImage(class KXPhotoScrollView&) {}
};

class KXPhotoScrollView : public platform::ui::ScrollView,
                          public platform::ui::ScrollViewDelegate,
                          public KXErrorViewDelegate {
public:
    static constexpr float kMaximumZoomScale = 4.0f;
    static constexpr double kZoomOutDuration = 0.2;
    static constexpr double kDeferredDisplayDelay = 0.1;

    static std::shared_ptr<KXPhotoScrollView> initWithBundleName(const std::string& bundleName);
    ~KXPhotoScrollView() override;
    std::string className() const override { return "KXPhotoScrollView"; }

    // ---- Set-up ----
    void setupViewWithAsset_delegate_instantly(std::shared_ptr<KXAsset> asset,
                                               std::weak_ptr<KXPhotoScrollViewDelegate> delegate, bool instantly);
    void setupViewWithImage_delegate(std::shared_ptr<platform::graphics::Image> image,
                                     std::weak_ptr<KXPhotoScrollViewDelegate> delegate);
    // Any thread: shows the image on the main thread when the page still shows that index.
    void setFullScreenImageOnMainThread_index(std::shared_ptr<platform::graphics::Image> image, std::uint32_t index);

    // ---- Steps ----
    void prepareDisplay();
    void clearImageView();
    void displayThumbnailImage(const std::shared_ptr<platform::graphics::Image>& image);
    void displayFullImage(const std::shared_ptr<platform::graphics::Image>& image);
    void displayAsset(bool instantly);
    void invalidateImageTimer();

    // ---- Geometry and zoom ----
    // Whatever is passed, the content is the image view's image size times the zoom scale.
    void setContentSize(platform::graphics::Size size) override;
    void setMaxMinZoomScalesForCurrentBounds();
    void centerImage();
    void onDoubleTapped(platform::graphics::Point point);
    void zoomOut();
    void zoomInOnPoint(platform::graphics::Point point);
    platform::graphics::Rect zoomRectForScale_withCenter(float scale, platform::graphics::Point center) const;

    // ---- Error ----
    void showError_delegate(platform::foundation::Error error, std::weak_ptr<KXErrorViewDelegate> delegate);
    void buttonInErrorViewTappedAtIndex(std::uint32_t index) override;

    void layoutSubviews() override;
    std::optional<std::shared_ptr<platform::ui::View>> viewForZoomingInScrollView(platform::ui::ScrollView&) override;
    // Zoomed in, the page pans its picture; at the fit, drags go to the paging view around it.
    void scrollViewDidZoom(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidEndZooming_withView_atScale(platform::ui::ScrollView& scrollView, platform::ui::View* view,
                                                  platform::graphics::CGFloat scale) override;

    const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<platform::ui::Label>& label() const { return label_; }
    const std::shared_ptr<KXErrorView>& errorView() const { return errorView_; }
    const std::shared_ptr<KXProgressView>& progressView() const { return progressView_; }
    std::uint32_t index() const { return index_; }
    void setIndex(std::uint32_t index) { index_ = index; }
    const std::shared_ptr<platform::graphics::Image>& image() const { return image_; }
    const std::shared_ptr<KXAsset>& asset() const { return asset_; }
    // 0 nothing or the thumbnail shown, 2 the full image shown.
    std::int32_t loadState() const { return loadState_; }

private:
    void setImageToImageView_isThumbnail(const std::shared_ptr<platform::graphics::Image>& image, bool thumbnail);
    std::shared_ptr<KXPhotoScrollViewDelegate> viewer() const { return viewControllerDelegate_.lock(); }

    std::shared_ptr<platform::ui::ImageView> imageView_;
    std::shared_ptr<platform::ui::Label> label_;
    std::shared_ptr<KXErrorView> errorView_;
    std::shared_ptr<KXProgressView> progressView_;
    std::uint32_t index_ = 0;
    std::shared_ptr<platform::graphics::Image> image_;
    std::shared_ptr<KXAsset> asset_;
    std::uint64_t imageTimer_ = 0;  // generation of the pending deferred display (0: none)
    std::int32_t loadState_ = 0;
    std::weak_ptr<KXPhotoScrollViewDelegate> viewControllerDelegate_;
};
