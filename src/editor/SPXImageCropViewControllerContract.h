// SPXImageCropViewControllerContract: the crop page as the router opens it, and its delegate.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/SPXBaseViewController.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

class SPXImageCropViewControllerContract;

// The crop page reports to the router; every method is optional.
class SPXImageCropViewControllerDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using Crop = SPXImageCropViewControllerContract;
    virtual ~SPXImageCropViewControllerDelegate() = default;
    virtual void imageCropViewController_didFinishCropImage_withResolutionImage_isBeautyButtonTapped(
        Crop* page, const ImagePtr& cropImage, const ImagePtr& resolutionImage, bool beautyTapped) {
        (void)page, (void)cropImage, (void)resolutionImage, (void)beautyTapped;
    }
    virtual void imageCropViewController_shareImageWithoutEditing_resolutionImage_previewHeight(
        Crop* page, const ImagePtr& image, const ImagePtr& resolutionImage, float previewHeight) {
        (void)page, (void)image, (void)resolutionImage, (void)previewHeight;
    }
    virtual void imageCropViewController_didFinishResolutionImage(Crop* page, const ImagePtr& image) {
        (void)page, (void)image;
    }
    virtual void imageCropViewControllerDidCancel(Crop* page) { (void)page; }
    virtual void imageCropViewController_didFinishDECommentImage(Crop* page, const ImagePtr& image) {
        (void)page, (void)image;
    }
};

// SPXImageCropViewController: the crop page for a picked photo.
class SPXImageCropViewControllerContract : public SPXBaseViewController {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    std::string className() const override { return "SPXImageCropViewController"; }

    void setDelegate(const std::shared_ptr<SPXImageCropViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXImageCropViewControllerDelegate> delegate() const { return delegate_.lock(); }
    virtual void setOriginalImage(const ImagePtr& image) { originalImage_ = image; }
    const ImagePtr& originalImage() const { return originalImage_; }
    virtual void setShouldHideShareButton(bool hide) { shouldHideShareButton_ = hide; }
    bool shouldHideShareButton() const { return shouldHideShareButton_; }
    virtual bool isImageCropRectChanged() const { return false; }
    // The crop frame in screen coordinates.
    virtual platform::graphics::Rect getSelectedFrameInScreen() const { return {}; }
    // nullptr releases the fitted image view.
    virtual void setFitImageView(const std::shared_ptr<platform::ui::View>& view) { (void)view; }
    // A page for a library photo: the asset it loads the full photo from and the screen-sized
    // picture it shows meanwhile (the phone's initWithAssetURL: and setFullScreenImage:).
    virtual void setAsset(const std::shared_ptr<platform::foundation::Object>& asset) { asset_ = asset; }
    const std::shared_ptr<platform::foundation::Object>& asset() const { return asset_; }
    virtual void setFullScreenImage(const ImagePtr& image) { fullScreenImage_ = image; }
    const ImagePtr& fullScreenImage() const { return fullScreenImage_; }
    // The crop frame's ratio code (6: screen width to screen height less 20 points).
    virtual void setCropRatioCode(int code) { cropRatioCode_ = code; }
    int cropRatioCode() const { return cropRatioCode_; }
    // A page that picks a background: a single Done button.
    virtual void setFromBackground(bool fromBackground) { fromBackground_ = fromBackground; }
    bool fromBackground() const { return fromBackground_; }

    using Maker = std::function<std::shared_ptr<SPXImageCropViewControllerContract>()>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    std::weak_ptr<SPXImageCropViewControllerDelegate> delegate_;
    ImagePtr originalImage_;
    bool shouldHideShareButton_ = false;
    std::shared_ptr<platform::foundation::Object> asset_;
    ImagePtr fullScreenImage_;
    int cropRatioCode_ = 0;
    bool fromBackground_ = false;
};
