// SPXImageShapeCropViewController: cuts a photo into one of the catalogue's shapes. The user
// picks a shape from a horizontal list and places it on the (zoomable) photo with the crop
// canvas; OK cuts an upright cut-out of the shape's unrotated box, transparent outside the shape
// and outside the photo, with the clip path in the cut-out's pixels.
//
// Two creators: the stamp menus push it (the cut-out then goes on to the border step, pushed on
// the same navigation stack, "Next"), and the collage presents it with a collage delegate (the
// cut-out goes straight back with an SPXImageShapeMetaData, "Done"; a re-crop starts from
// setMetaData). Each shape remembers its placement, zoom and scroll offset while the screen
// lives.
//
// Free: instead of a shape, the user outlines an area by hand with the free-form editor
// (SPXFreeDrawController); OK is enabled only while an outline is closed, and the cut follows the
// outline's bounding box, unturned. A re-crop record with index -1 opens the free-form editor
// with the stored outline.
//
// Long press on the photo: only the shape shows while the finger stays down; long press on
// another shape's cell previews that shape; double tap inside the shape resets it.
// The cut-out's area is limited to half of the larger of the edited image's area and the
// canvas's screen-pixel area, reduced by halving first, for quality.
// Bad input: a shape box under one pixel hands nothing on (logged); a delegate gone at OK ends
// the flow. Main thread. Made with create().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crop/SPXBorderViewController.h"
#include "crop/SPXCropCanvas.h"
#include "crop/SPXFreeDrawController.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace platform::ui {
class Button;
class GestureRecognizer;
class ImageView;
}  // namespace platform::ui
class SPXCanvasScrollView;
class SPXCustomSelectionTableView;
class SPXImageShapeCropViewController;
class SPXImageShapeMetaData;

// The stamp menus' side: the shape crop's delegate is also the border step's delegate and data
// source.
class SPXImageShapeCropViewControllerDelegate : public SPXBorderViewControllerDelegate,
                                                public SPXBorderViewControllerDataSource {};

// The collage's side: the cut-out comes straight back with its crop path (in the cut-out's
// pixels) and the state a later re-crop starts from. The screen does not dismiss itself.
class SPXImageShapeCropCollageDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    virtual ~SPXImageShapeCropCollageDelegate() = default;
    virtual void cropViewControllerDidFinishCropped_withImage_cropPath_saveMetaInfo(
        SPXImageShapeCropViewController* screen, const ImagePtr& image, const platform::graphics::Path& cropPath,
        const std::shared_ptr<SPXImageShapeMetaData>& metaData) = 0;
};

// What OK produces: the cut-out and its clip path in the cut-out's pixels.
struct SPXShapeCropResult {
    std::shared_ptr<platform::graphics::Image> image;
    platform::graphics::Path cropPath;
};

class SPXImageShapeCropViewController : public SPXBaseViewController,
                                        public platform::ui::TableViewDataSource,
                                        public platform::ui::TableViewDelegate,
                                        public platform::ui::GestureRecognizerDelegate,
                                        public SPXFreeDrawControllerDelegate {
public:
    using CGFloat = platform::graphics::CGFloat;
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;
    using Size = platform::graphics::Size;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    static std::shared_ptr<SPXImageShapeCropViewController> create();
    ~SPXImageShapeCropViewController() override;
    std::string className() const override { return "SPXImageShapeCropViewController"; }

    // One delegate at a time: setting either kind forgets the other.
    void setDelegate(const std::shared_ptr<SPXImageShapeCropViewControllerDelegate>& delegate) {
        delegate_ = delegate;
        collageDelegate_.reset();
    }
    void setDelegate(const std::shared_ptr<SPXImageShapeCropCollageDelegate>& delegate) {
        collageDelegate_ = delegate;
        delegate_.reset();
    }
    std::shared_ptr<SPXImageShapeCropViewControllerDelegate> delegate() const { return delegate_.lock(); }
    std::shared_ptr<SPXImageShapeCropCollageDelegate> collageDelegate() const { return collageDelegate_.lock(); }
    // The size of the image being edited (pixels), which limits the cut-out's size.
    void setEditImageSize(Size size) { editImageSize_ = size; }
    Size editImageSize() const { return editImageSize_; }
    // The photo to crop (its long side at most 2560 pixels); keeps a copy of the bitmap at
    // scale 1 with the same orientation.
    void setOriginalImage(const ImagePtr& image);
    const ImagePtr& originalImage() const { return originalImage_; }
    // Set by the live camera's stamp menu; kept for the creator to read, no effect on the screen.
    void setIsLiveStampMode(bool live) { isLiveStampMode_ = live; }
    bool isLiveStampMode() const { return isLiveStampMode_; }
    // A re-crop starts from this state (read when the view loads).
    void setMetaData(const std::shared_ptr<SPXImageShapeMetaData>& metaData) { metaData_ = metaData; }
    const std::shared_ptr<SPXImageShapeMetaData>& metaData() const { return metaData_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // ---- Geometry ----
    Size canvasSize() const { return canvasSize_; }
    Rect fitImageFrame() const { return fitImageFrame_; }
    // The photo fitted into the canvas with margin g, centred; unscaled when it fits.
    Rect calculateFitImageFrame(CGFloat margin) const;

    // ---- Shapes ----
    std::int32_t selectedShapeIndex() const { return selectedShapeIndex_; }
    static std::string shapeNameForIndex(std::int64_t index);
    static const std::vector<std::string>& shapeClickActions();
    void selectShapeAtIndex(std::int64_t index);
    const std::vector<std::shared_ptr<SPXCropPlacement>>& shapeInfoArray() const { return shapeInfoArray_; }
    void saveEditState(std::int64_t index);
    void restoreEditState(std::int64_t index);
    bool isMaskingOn() const { return isMaskingOn_; }

    // ---- Shapes or free outline ----
    // The tapped button of the bottom bar (Shape, tag 88, or Free, tag 99); tapping the mode
    // already shown does nothing.
    void handleCropMenuButton(const std::shared_ptr<platform::ui::Button>& sender);
    bool isFreeMode() const { return isFreeMode_; }
    // The photo fitted with a 30-point margin, so that outlines can be drawn around its edge.
    Rect fitResizeImageFrame() const { return fitResizeImageFrame_; }
    const std::shared_ptr<SPXFreeDrawController>& freeDrawController() const { return freeDrawController_; }
    const std::shared_ptr<platform::ui::Button>& freeButton() const { return freeButton_; }

    // ---- Actions ----
    void tapOkButton();
    void tapCancelButton();
    void handleLongpressGesture(platform::ui::GestureRecognizer& recognizer);
    void handleTapGesture(platform::ui::GestureRecognizer& recognizer);
    void tapBorderThumbLongPress(platform::ui::GestureRecognizer& recognizer);

    // OK's cut without handing it on; nullopt (logged) for a box under one pixel.
    std::optional<SPXShapeCropResult> makeCutout();
    std::optional<SPXShapeCropResult> makeFreeCutout();

    // ---- Image steps of the cut ----
    // The part of the image's bitmap inside rect (pixels), transparent where the rect leaves it.
    static ImagePtr cropImageWithFillAlpha_rect(const ImagePtr& image, const Rect& rect);
    // The image (of the rect's size) drawn turned by angle about the centre of a transparent
    // square of side L >= max(w, h), centred in it.
    static ImagePtr rotateImage_imageRect_angle(const ImagePtr& image, const Rect& rect, CGFloat angle, CGFloat side);
    // A plain crop of the bitmap (pixels, clipped to it).
    static ImagePtr cropImage_rect(const ImagePtr& image, const Rect& rect);
    // The factor that keeps w x h within half of area A (1 when it already fits).
    static double areaLimitFactor(double area, Size pixels);
    // The image within half of area A: halved while the factor is under 0.5, then resized by
    // what is left (sizes rounded up to whole pixels); the image itself when it fits.
    static ImagePtr limitImageArea(ImagePtr image, double area);

    // ---- Views ----
    const std::shared_ptr<SPXCropCanvas>& cropCanvas() const { return cropCanvas_; }
    const std::shared_ptr<SPXCanvasScrollView>& imageScrollView() const { return imageScrollView_; }
    const std::shared_ptr<platform::ui::View>& scrollTargetView() const { return scrollTargetView_; }
    const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<platform::ui::ImageView>& inactiveView() const { return inactiveView_; }
    const std::shared_ptr<SPXCustomSelectionTableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::ui::Button>& okButton() const { return okButton_; }
    const std::shared_ptr<platform::ui::Button>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<platform::ui::Button>& shapeButton() const { return shapeButton_; }

    // ---- Table ----
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<CGFloat> tableView_heightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                             const platform::ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                           const platform::ui::IndexPath& indexPath) override;

    // ---- Free-form editor ----
    void freeDrawController_didDrawEndedCropLayer(SPXFreeDrawController* controller,
                                                  const std::shared_ptr<SPXfreeDrawMaskLayer>& layer) override;
    void freeDrawControllerWillChangeDrawMode(SPXFreeDrawController* controller) override;
    void freeDrawController_didChangeDrawMode(SPXFreeDrawController* controller,
                                              const std::optional<SPXFreeDrawEditState>& state) override;

    // Long presses are refused while an outline is being drawn.
    bool gestureRecognizerShouldBegin(platform::ui::GestureRecognizer& recognizer) override;

    // ---- Scroll view (the zoomable canvas; the table's own scrolling is ignored) ----
    std::optional<std::shared_ptr<platform::ui::View>> viewForZoomingInScrollView(
        platform::ui::ScrollView& scrollView) override;
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidZoom(platform::ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDecelerating(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidEndZooming_withView_atScale(platform::ui::ScrollView& scrollView, platform::ui::View* view,
                                                  CGFloat scale) override;

    SPXImageShapeCropViewController() = default;

private:
    ImagePtr originalImage_;
    std::weak_ptr<SPXImageShapeCropViewControllerDelegate> delegate_;
    std::weak_ptr<SPXImageShapeCropCollageDelegate> collageDelegate_;
    Size editImageSize_;
    bool isLiveStampMode_ = false;
    std::shared_ptr<SPXImageShapeMetaData> metaData_;

    void setupScrollView();
    void setupShapeList();
    void setupBottomMenu();
    void setupGestures();
    void changeScrollViewBounds(CGFloat margin);
    void endMaskingPreview();
    void finishFlow();
    void changeCropMenu(bool toFree);
    void saveFreeDrawEditState();
    void restoreFreeDrawEditState();
    // The free outline's box in canvas points (shape mode's space) and the map into it.
    platform::graphics::AffineTransform freeOutlineToCanvas() const;
    ImagePtr shownImage() const;

    Size canvasSize_;
    Rect fitImageFrame_;
    std::shared_ptr<SPXCanvasScrollView> imageScrollView_;
    std::shared_ptr<platform::ui::View> scrollTargetView_;
    std::shared_ptr<platform::ui::ImageView> inactiveView_;
    std::shared_ptr<platform::ui::ImageView> imageView_;
    std::shared_ptr<SPXCropCanvas> cropCanvas_;
    std::shared_ptr<platform::ui::ImageView> menuView_;
    std::shared_ptr<SPXCustomSelectionTableView> tableView_;
    std::shared_ptr<platform::ui::Button> cancelButton_;
    std::shared_ptr<platform::ui::Button> shapeButton_;
    std::shared_ptr<platform::ui::Button> okButton_;
    std::shared_ptr<platform::ui::Button> freeButton_;
    std::shared_ptr<platform::ui::View> listBackdrop_;
    std::shared_ptr<SPXFreeDrawController> freeDrawController_;
    Rect fitResizeImageFrame_;
    bool isFreeMode_ = false;
    std::vector<std::shared_ptr<SPXCropPlacement>> shapeInfoArray_;
    std::int32_t selectedShapeIndex_ = 0;
    bool isMaskingOn_ = false;
};
