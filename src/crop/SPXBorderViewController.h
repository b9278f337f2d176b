// SPXBorderViewController: the border step after a photo stamp's shape crop. It shows the
// cut-out fitted into 160 x 160 points over a strip of 44 borders ("No Frame", three colours,
// forty patterns) and a width slider (0 to 18, the line 2 points per step); the border lies
// outside the cut-out's outline. Done renders cut-out and border at full resolution, trims the
// result to its visible pixels with a 16-point transparent margin and hands it to the delegate
// with the preview's scale; the data source keeps the chosen row and width for the next time.
//
// Rows: 0 none, 1 white, 2 0xCBCBCB, 3 black (their click actions read "black", "gray",
// "white"), 4 to 43 the classic bundle's "draw_patternNN" images in the strip's order.
// A cut-out without any visible pixel gives the delegate nil. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "ui/SPXBaseViewController.h"
#include "ui/SPXPinSliderDelegate.h"

namespace platform::ui {
class Button;
class GestureRecognizer;
class ImageView;
class ShapeLayer;
class View;
}  // namespace platform::ui
class SPXCustomSelectionTableView;
class SPXPinSlider;

class SPXBorderViewController;

// The border step's result: the finished stamp (nil when the cut-out had no visible pixel) and
// the scale it is shown at.
class SPXBorderViewControllerDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    virtual ~SPXBorderViewControllerDelegate() = default;
    virtual void borderViewController_didFinishStampImage_withScale(SPXBorderViewController* step,
                                                                    const ImagePtr& image, float scale) = 0;
};

// What the border step preselects (the frame and width chosen last time; 0 = none) and where
// the chosen frame is saved at Done.
class SPXBorderViewControllerDataSource {
public:
    virtual ~SPXBorderViewControllerDataSource() = default;
    virtual std::int32_t previousSelectedImageShapeCropFrameIndex() { return 0; }
    virtual float previousSelectedImageShapeCropFrameWidth() { return 0; }
    virtual void borderViewController_willSaveImageShapeCropFrameAtIndex_frameWidth(
        SPXBorderViewController* step, std::int32_t index, float width) {
        (void)step, (void)index, (void)width;
    }
};

class SPXBorderViewController : public SPXBaseViewController,
                                public platform::ui::TableViewDataSource,
                                public platform::ui::TableViewDelegate,
                                public platform::ui::GestureRecognizerDelegate,
                                public SPXPinSliderDataSource {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using CGFloat = platform::graphics::CGFloat;
    using Size = platform::graphics::Size;
    static constexpr std::int64_t kRowCount = 44;

    // The cut-out and its outline in the cut-out's points.
    static std::shared_ptr<SPXBorderViewController> create(const ImagePtr& croppedImage,
                                                           const platform::graphics::Path& cropPath);
    SPXBorderViewController(const ImagePtr& croppedImage, const platform::graphics::Path& cropPath);
    ~SPXBorderViewController() override;
    std::string className() const override { return "SPXBorderViewController"; }

    void setTalloStickerAreaId(std::string areaId) { talloStickerAreaId_ = std::move(areaId); }
    const std::string& talloStickerAreaId() const { return talloStickerAreaId_; }
    void setDelegate(const std::shared_ptr<SPXBorderViewControllerDelegate>& delegate) { delegate_ = delegate; }
    void setDataSource(const std::shared_ptr<SPXBorderViewControllerDataSource>& dataSource) { dataSource_ = dataSource; }

    void viewDidLoad() override;

    // ---- State ----
    CGFloat stampScale() const { return stampScale_; }
    Size scaledCroppedImageSize() const { return scaledSize_; }
    std::int64_t selectedRow() const;
    // The border of a row: a colour (rows 1 to 3), a pattern image (4 to 43) or nothing.
    static std::optional<platform::graphics::Color> colorForRow(std::int64_t row);
    static std::string patternImageName(std::int64_t row);
    static std::string thumbnailImageName(std::int64_t row);
    static const std::vector<std::string>& clickActions();
    // The pattern tile the border is stroked with: the image at scale 2 tiled 2 x 2 at half size,
    // upside down unless reverse.
    static ImagePtr createImageWithPattern_reverse(const ImagePtr& pattern, bool reverse);
    // The same tile made at a point size of its own (the pattern scaled into it).
    static ImagePtr patternTile_size_reverse(const ImagePtr& pattern, Size size, bool reverse);

    // ---- Actions ----
    void touchSlider();
    void endTouchSlider();
    void applyBorder();
    void updateBorder();
    void tapOkButton();
    void tapCancelButton();
    void tapBorderThumbLongPress(platform::ui::GestureRecognizer& recognizer);
    // Done's rendering without handing it on: the trimmed stamp, nil without visible pixels.
    ImagePtr renderStampImage() const;
    // The canvas Done draws on before trimming: the cut-out plus the full-resolution line and
    // 300 points.
    Size stampCanvasSize() const;

    // ---- Views ----
    const std::shared_ptr<platform::ui::ShapeLayer>& shapeLayer() const { return shapeLayer_; }
    const std::shared_ptr<SPXPinSlider>& borderSlider() const { return borderSlider_; }
    const std::shared_ptr<SPXCustomSelectionTableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::ui::ImageView>& borderImageView() const { return borderImageView_; }
    const std::shared_ptr<platform::ui::ImageView>& fakeImageView() const { return fakeImageView_; }
    const std::shared_ptr<platform::ui::ImageView>& lightBorderImageView() const { return lightBorderImageView_; }
    const std::shared_ptr<platform::ui::Button>& okButton() const { return okButton_; }
    const std::shared_ptr<platform::ui::Button>& cancelButton() const { return cancelButton_; }

    // ---- Table and slider ----
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<CGFloat> tableView_heightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                             const platform::ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                           const platform::ui::IndexPath& indexPath) override;
    std::optional<std::string> pinTextWithValueTrackingSlider(SPXPinSlider& slider) override;

private:
    void setupPreview();
    void setupSlider();
    void setupTable();
    void setupMenu();
    void setBorderControlsHidden(bool hidden);
    std::optional<platform::graphics::Color> previewStrokeForRow(std::int64_t row) const;

    ImagePtr croppedImage_;
    platform::graphics::Path cropPath_;
    CGFloat stampScale_ = 1;
    Size scaledSize_;
    Size viewSize_;
    std::string talloStickerAreaId_ = "cmr_psb";
    std::weak_ptr<SPXBorderViewControllerDelegate> delegate_;
    std::weak_ptr<SPXBorderViewControllerDataSource> dataSource_;
    std::vector<ImagePtr> patternImages_;
    std::vector<ImagePtr> thumbImages_;
    std::shared_ptr<platform::ui::ShapeLayer> shapeLayer_;
    std::shared_ptr<platform::ui::View> backgroundView_;
    std::shared_ptr<platform::ui::ImageView> borderImageView_;
    std::shared_ptr<platform::ui::ImageView> fakeImageView_;
    std::shared_ptr<platform::ui::ImageView> croppedImageView_;
    std::shared_ptr<platform::ui::ImageView> lightBorderImageView_;
    std::shared_ptr<platform::ui::ImageView> boldBorderImageView_;
    std::shared_ptr<SPXPinSlider> borderSlider_;
    std::shared_ptr<SPXCustomSelectionTableView> tableView_;
    std::shared_ptr<platform::ui::ImageView> menuView_;
    std::shared_ptr<platform::ui::Button> cancelButton_;
    std::shared_ptr<platform::ui::Button> okButton_;
};
