// SPXShareImageCropViewController: the square the photo-sharing application takes. The photo sits
// in a screen-wide square; the user fits or fills it, moves it (edges snap within 7 points),
// pinches it between 0.5 and 2 times (resting at exactly 1 within five per cent), picks a
// watermark and a background colour (the menu below), and Send draws the square at the photo's
// own resolution and hands it to the delegate. The screen closes on Cancel, when the application
// goes to the background after a hand-over, or when the application cannot be opened any more
// on return.
//
// The square is composed on a global queue from a snapshot of the geometry taken on the main
// thread when Send is tapped (later gestures do not change a picture under way); the delegate is
// called on that queue.
// Main thread only otherwise. Tests: tests/share/SPXShareImageCropTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ui/SPXBaseViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "share/SPXShareImageCropMenuView.h"
#include "share/SPXShareImageCropViewControllerDelegate.h"

namespace platform::ui {
class Button;
class ImageView;
class GestureRecognizer;
}  // namespace platform::ui

class SPXShareImageCropViewController : public SPXBaseViewController,
                                        public platform::ui::GestureRecognizerDelegate,
                                        public SPXShareImageCropMenuViewDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using Rect = platform::graphics::Rect;
    using Size = platform::graphics::Size;
    using Point = platform::graphics::Point;
    using CGFloat = platform::graphics::CGFloat;
    using Color = platform::graphics::Color;
    using AffineTransform = platform::graphics::AffineTransform;

    static constexpr CGFloat kSnapDistance = 7;
    static constexpr CGFloat kBottomBarHeight = 53;

    // What Send draws: taken on the main thread, drawn on a global queue.
    struct Composition {
        ImagePtr photo;
        Color background;
        CGFloat squareSide = 0;   // W, the square in points on screen
        Point photoCenter{};
        Size photoFitSize{};
        CGFloat photoScale = 1;
        ImagePtr logo;            // nil when no watermark
        Rect logoFrame{};
    };

    // initWithShareImage:
    explicit SPXShareImageCropViewController(ImagePtr shareImage);
    ~SPXShareImageCropViewController() override;
    std::string className() const override { return "SPXShareImageCropViewController"; }

    void setDelegate(std::weak_ptr<SPXShareImageCropViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    void viewDidLoad() override;

    void updateBackgroundColor(const Color& color);
    void updateLogoImageForName(const std::optional<std::string>& name);
    void saveInstagramCropSetting();
    static Rect getImageFrameFromUIImageView_withImageSize(const Rect& bounds, Size imageSize);
    // The photo's scale: the length of the first row of its transform.
    CGFloat photoScale() const;
    // The watermark factor m = W / 320 / 1.8.
    static CGFloat watermarkFactor(CGFloat screenWidth);
    // The watermark's frame for an image of that size in a square of side W.
    static Rect watermarkFrame(CGFloat screenWidth, Size imageSize);

    void handleZoomOutButton();  // fill
    void handleZoomInButton();   // fit
    void handleSendButton();
    void handleCancelButton();
    // The gesture steps, with the finger's position in the screen's view.
    void panAt(platform::graphics::Point point, bool began);
    // One pinch event with the gesture's scale (the caller resets it to 1 afterwards).
    void pinchBy(CGFloat scale, bool began);
    void doubleTapAt(platform::graphics::Point pointInImageView);

    Composition composition() const;
    // Draws the square at the photo's resolution (any thread).
    static ImagePtr compose(const Composition& composition);

    bool gestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                              platform::ui::Touch& touch) override;
    void shareImageCropMenuView_didApplySelectedColor(SPXShareImageCropMenuView* menu, const Color& color) override;
    void shareImageCropMenuView_didSelectLogo(SPXShareImageCropMenuView* menu,
                                              const std::optional<std::string>& imageName) override;

    const ImagePtr& orignalImage() const { return orignalImage_; }
    const std::shared_ptr<platform::ui::View>& cropView() const { return cropView_; }
    const std::shared_ptr<platform::ui::ImageView>& shareImageView() const { return shareImageView_; }
    const std::shared_ptr<platform::ui::ImageView>& logoImageView() const { return logoImageView_; }
    const std::shared_ptr<platform::ui::Button>& zoomInButton() const { return zoomInButton_; }
    const std::shared_ptr<platform::ui::Button>& zoomOutButton() const { return zoomOutButton_; }
    const std::shared_ptr<SPXShareImageCropMenuView>& cropMenuView() const { return cropMenuView_; }
    Size fitImageSize() const { return fitImageSize_; }
    Point imageViewCenter() const { return imageViewCenter_; }
    bool isScaleSnappingDone() const { return isScaleSnappingDone_; }

private:
    CGFloat squareSide() const;
    void didEnterBackground();
    void willEnterForeground();

    ImagePtr orignalImage_;
    std::weak_ptr<SPXShareImageCropViewControllerDelegate> delegate_;
    std::shared_ptr<platform::ui::View> cropView_;
    std::shared_ptr<platform::ui::ImageView> shareImageView_;
    std::shared_ptr<platform::ui::ImageView> logoImageView_;
    std::shared_ptr<platform::ui::Button> zoomInButton_;
    std::shared_ptr<platform::ui::Button> zoomOutButton_;
    std::shared_ptr<SPXShareImageCropMenuView> cropMenuView_;
    Size fitImageSize_{};
    Point imageViewCenter_{};
    Point imageViewPrevCenter_{};
    Point startTouchPoint_{};
    AffineTransform prevTransform_{};
    bool isScaleSnappingDone_ = false;
    float maxScale_ = 2.0f;
    float minScale_ = 0.5f;
    std::vector<platform::foundation::ObserverToken> observers_;
};
