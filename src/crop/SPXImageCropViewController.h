// SPXImageCropViewController: the crop page. A picked photo is cut to a rectangle before it goes
// on: to the editor or the share page (normal mode: ratio popup, Beauty, Design, Share), to the
// home background or to the collage background (single-Done mode, the caller's ratio).
//
// The rectangle lies over the photo fitted into the image area, in fitted-photo points. Ratio
// codes: 0 1:1, 1 3:4, 2 4:3, 4 full screen, 5 free (held within 16:9 and 9:16), 6 the screen
// below the status bar, 7 16:13. Fixed ratios grow and shrink about the centre through the four
// corner handles, the free ratio edge by edge through the four edge handles; the rectangle never
// leaves the photo nor gets under 150 photo pixels.
//
// The page takes a ready photo, or a library asset with its screen-size photo: the full photo
// then loads in the background once the page has appeared. Results: a screen-size preview (and
// later, from a background queue, the full-resolution photo) for Beauty and Design; the thumbnail
// and the preview for Done; the plain cut for Share.
// Bounded waits: the asset lookup waits at most 10 s (then the screen-size photo is cut), the
// full-resolution load 30 s (then the screen-size photo is used, one log line).
// Only one large photo is held at a time. Main thread, except the cuts as said.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/View.h"
#include "ui/SPXBaseViewController.h"

namespace platform::dispatch {
class DispatchSemaphore;
}
namespace platform::ui {
class Button;
class GestureRecognizer;
class ImageView;
class Label;
class Layer;
}  // namespace platform::ui

class SPXImageCropViewController;

// The crop page reports to the router; every method is optional.
class SPXImageCropViewControllerDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using Crop = SPXImageCropViewController;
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
class SPXImageCropViewController : public SPXBaseViewController,
                                   public platform::ui::GestureRecognizerDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using CGFloat = platform::graphics::CGFloat;
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;
    using Size = platform::graphics::Size;

    // The eight handles, in this order: corners live for fixed ratios, edges for the free one.
    enum Handle : int { LeftTop, RightTop, LeftBottom, RightBottom, Top, Bottom, Left, Right, HandleCount };

    static std::shared_ptr<SPXImageCropViewController> create();
    SPXImageCropViewController();
    ~SPXImageCropViewController() override;
    std::string className() const override { return "SPXImageCropViewController"; }

    // ---- What its owner sets and reads ----
    void setDelegate(const std::shared_ptr<SPXImageCropViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXImageCropViewControllerDelegate> delegate() const { return delegate_.lock(); }
    // Stores an upright copy at the photo's scale.
    void setOriginalImage(const ImagePtr& image);
    const ImagePtr& originalImage() const { return originalImage_; }
    void setShouldHideShareButton(bool hide) { shouldHideShareButton_ = hide; }
    bool shouldHideShareButton() const { return shouldHideShareButton_; }
    bool isImageCropRectChanged() const;
    // The crop frame in screen coordinates.
    Rect getSelectedFrameInScreen() const;
    // nullptr releases the fitted image view.
    void setFitImageView(const std::shared_ptr<platform::ui::View>& view);
    // A page for a library photo: the asset it loads the full photo from and the screen-sized
    // picture it shows meanwhile (the phone's initWithAssetURL: and setFullScreenImage:).
    void setAsset(const std::shared_ptr<platform::foundation::Object>& asset) { asset_ = asset; }
    const std::shared_ptr<platform::foundation::Object>& asset() const { return asset_; }
    void setFullScreenImage(const ImagePtr& image) { fullScreenImage_ = image; }
    const ImagePtr& fullScreenImage() const { return fullScreenImage_; }
    // The crop frame's ratio code (6: screen width to screen height less 20 points).
    void setCropRatioCode(int code) { currentRatio_ = code; }
    int cropRatioCode() const { return currentRatio_; }
    // A page that picks a background: a single Done button.
    void setFromBackground(bool fromBackground) { fromBackground_ = fromBackground; }
    bool fromBackground() const { return fromBackground_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // The title, Done, Beauty and Design texts again from the string tables (on each appearance).
    void updateMenuText();
    const std::shared_ptr<platform::ui::Label>& doneLabel() const { return doneLabel_; }
    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
    void viewDidAppear(bool animated) override;

    // ---- The rectangle ----
    int currentRatio() const { return currentRatio_; }
    Size originalImageSize() const { return originalImageSize_; }
    Rect fitImageFrame() const { return fitImageFrame_; }
    Rect cropFrame() const;
    void setCropFrame(const Rect& frame);
    CGFloat minimumLength() const;
    // Width / height of a ratio code (the free ratio's from the fitted photo).
    CGFloat ratioFactor(int code) const;
    static int startingRatioForSize(Size size, CGFloat screenRatio);
    void updateCropLayerSize();
    void updateCropTouchArea();
    void updateHandlerPositionWithCropLayerOrigin(Point origin);
    bool isHandleLive(Handle handle) const;
    const std::shared_ptr<platform::ui::ImageView>& touchArea(Handle handle) const { return touchAreas_[handle]; }
    int ratioLimitViolationCount() const { return ratioLimitViolationCount_; }

    // ---- Touches and gestures (image-area coordinates are the page's less 44 in y) ----
    void touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void handlePanGesture(platform::ui::GestureRecognizer& recognizer);
    // The steps the pan drives, in page-view coordinates.
    void beginPan(Point point);
    void changePan(Point point);
    void endPan();
    bool isPointInResizingTouchArea(Point point) const;
    bool isPointInMovingTouchArea(Point point) const;
    CGFloat calculateMovement(Point point);
    Rect calculateNewFrameWithMovement_touchPoint(CGFloat movement, Point point);
    Rect expandFrame(const Rect& proposal) const;
    Rect reduceFrame(const Rect& proposal) const;
    Rect checkFreeRatioLimit_withCurrentFrame_newFrame(CGFloat ratio, const Rect& current, const Rect& proposal);
    void moveCropArea(Point point);

    // ---- Ratio popup ----
    void tapCropRatioButton();
    void tapCropRatioPopupRow(int row);
    bool isRatioPopupShown() const;

    // ---- Results ----
    // The cut of an upright photo: the rectangle in its pixels, whole pixels inside it.
    ImagePtr cropOriginalImage(const ImagePtr& photo) const;
    Size adjustImageSize(Size size) const;
    Size previewSizeForCut(Size cut) const;
    ImagePtr resizeCroppedImage(const ImagePtr& cut) const;
    ImagePtr resizeCroppedResolutionImage(const ImagePtr& cut) const;
    CGFloat previewHeightForPick() const;
    ImagePtr createPhotoButtonThumbnailImage(const ImagePtr& preview) const;
    void tapBeautyButton();
    void tapDesignButton();
    void tapShareButton();
    void tapHomeSettingBackgroundButton();
    void tapCancelButton();
    // Whether the full-resolution photo has been loaded (tests).
    bool hasImageFromAsset() const;

    const std::shared_ptr<platform::ui::Button>& cropRatioButton() const { return cropRatioButton_; }
    const std::shared_ptr<platform::ui::Button>& doneButton() const { return doneButton_; }
    const std::shared_ptr<platform::ui::Button>& shareButton() const { return shareButton_; }
    const std::shared_ptr<platform::ui::Button>& beautyButton() const { return beautyButton_; }
    const std::shared_ptr<platform::ui::ImageView>& fitImageView() const { return fitImageView_; }

private:
    std::weak_ptr<SPXImageCropViewControllerDelegate> delegate_;
    ImagePtr originalImage_;
    bool shouldHideShareButton_ = false;
    std::shared_ptr<platform::foundation::Object> asset_;
    ImagePtr fullScreenImage_;
    bool fromBackground_ = false;
    void setupBars();
    void setupImageArea();
    void setupCropArea();
    void setupRatioPopup();
    void updateDimmedArea();
    void resizeCropArea(Point point);
    void moveToEditStageForBeauty(bool beauty);
    void startFullResolutionLoad();
    // The photo to cut: the full-resolution one (waited for), else the screen-size one.
    ImagePtr takePhotoToCut(bool dropOriginal);
    void lookUpAsset();
    void setHighlightedLive(bool highlighted);
    Rect expandFreeRatioFrame(const Rect& proposal);
    Rect reduceFreeRatioFrame(const Rect& proposal);

    int currentRatio_ = 0;
    CGFloat screenSizeRatio_ = 1;
    Size cropLayerSize_;
    Size originalImageSize_;
    Size viewSize_;
    Rect fitImageFrame_;
    std::shared_ptr<platform::ui::Layer> cropLayer_;
    std::shared_ptr<platform::ui::Layer> frameLayer_;
    std::array<std::shared_ptr<platform::ui::ImageView>, HandleCount> touchAreas_;
    std::array<std::shared_ptr<platform::ui::Button>, HandleCount> handleButtons_;
    std::array<bool, HandleCount> touched_{};
    bool isMovingAreaTouched_ = false;
    bool isMoving_ = false;
    bool isResizing_ = false;
    bool isExpansion_ = false;
    bool isNewPanGesture_ = false;
    int ratioLimitViolationCount_ = 0;
    Point previousTouchPoint_;
    int cameraStartType_ = 0;

    std::shared_ptr<platform::ui::ImageView> naviBar_;
    std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<platform::ui::Label> doneLabel_, beautyButtonLabel_, designButtonLabel_;
    std::shared_ptr<platform::ui::ImageView> menuBar_;
    std::shared_ptr<platform::ui::Button> cropRatioButton_;
    std::shared_ptr<platform::ui::Button> beautyButton_;
    std::shared_ptr<platform::ui::Button> designButton_;
    std::shared_ptr<platform::ui::Button> shareButton_;
    std::shared_ptr<platform::ui::Button> doneButton_;
    std::shared_ptr<platform::ui::View> imageView_;
    std::shared_ptr<platform::ui::ImageView> fitImageView_;
    std::shared_ptr<platform::ui::ImageView> brightImageView_;
    std::shared_ptr<platform::ui::View> cropRatioPopupView_;

    // The library side, shared with the background loads.
    struct AssetState;
    std::shared_ptr<AssetState> assetState_;
};
