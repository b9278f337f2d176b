// SPXBoardSelectionViewController: the first screen of the Draw mode: a large preview of the
// chosen board, a strip of 49 boards (colours, tiled patterns, pictures), a ratio button, Cancel
// and Design!.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/SPXBaseViewController.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace platform::ui {
class Button;
class GestureRecognizer;
class ImageView;
}  // namespace platform::ui
class SPXCustomSelectionTableView;

// Board kinds.
enum SPXBoardKind : std::int32_t {
    SPXBoardKindColor = 0,
    SPXBoardKindPattern = 1,
    SPXBoardKindPicture = 2,
};

// Board ratios: 0 1:1 (640 x 640), 1 3:4 (480 x 640), 2 4:3 (640 x 480); the button cycles 0, 2, 1.
enum SPXBoardRatio : std::int32_t {
    SPXBoardRatioSquare = 0,
    SPXBoardRatioPortrait = 1,
    SPXBoardRatioLandscape = 2,
};

class SPXBoardSelectionViewController;

// The chooser reports to the router: Design! with the board image and the resolution image, or
// Cancel.
class SPXBoardSelectionViewControllerDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    virtual ~SPXBoardSelectionViewControllerDelegate() = default;
    virtual void boardSelectionViewController_didFinishCapturingBoardImage_withResolutionImage(
        SPXBoardSelectionViewController* chooser, const ImagePtr& boardImage, const ImagePtr& resolutionImage) {
        (void)chooser, (void)boardImage, (void)resolutionImage;
    }
    virtual void boardSelectionViewControllerDidCancel(SPXBoardSelectionViewController* chooser) {
        (void)chooser;
    }
};

// SPXBoardSelectionViewController: the drawing-board chooser of the Draw mode.
// Built in viewDidLoad. Board art is read from "classic.bundle": "draw_pattern<key>.png" (else
// ".jpg") for patterns and pictures and "draw_thumb<key>.png" (else ".jpg") for thumbnails; a
// board whose art is missing gives no image (logged). Board images are drawn synchronously at
// the main screen's scale. Design! hands the board image fitted to the edit view and the
// resolution image to the delegate; Cancel goes back. Made with create(); main thread. Tests: tests/editor/SPXBoardSelectionViewControllerTest.cpp
class SPXBoardSelectionViewController : public SPXBaseViewController,
                                        public platform::ui::TableViewDataSource,
                                        public platform::ui::TableViewDelegate,
                                        public platform::ui::GestureRecognizerDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using CGFloat = platform::graphics::CGFloat;
    using Size = platform::graphics::Size;

    static std::shared_ptr<SPXBoardSelectionViewController> create();
    SPXBoardSelectionViewController() = default;
    ~SPXBoardSelectionViewController() override;
    std::string className() const override { return "SPXBoardSelectionViewController"; }

    void setDelegate(const std::shared_ptr<SPXBoardSelectionViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXBoardSelectionViewControllerDelegate> delegate() const { return delegate_.lock(); }

    void viewDidLoad() override;
    unsigned supportedInterfaceOrientations() override;
    // imageView().frame(): where the chosen board shows.
    platform::graphics::Rect imageViewFrame() const;

    // ---- Board data ----
    const std::vector<std::string>& boardIndexes() const { return boardIndexes_; }
    std::optional<std::int32_t> boardKind(const std::string& key) const;
    std::int32_t currentRatio() const { return currentRatio_; }
    Size resolutionImageSize() const { return resolutionImageSize_; }
    // The ratio button's icon for a ratio code.
    static std::string ratioIconName(std::int32_t ratio);
    // The selected row (0 at start).
    std::int64_t selectedRow() const;

    // ---- Images ----
    ImagePtr createImageWithColor_size(const platform::graphics::Color& color, Size size) const;
    ImagePtr createImageWithPattern_size(const ImagePtr& pattern, Size size) const;
    ImagePtr cropImage_withSize_boardIndex(const ImagePtr& image, Size size, const std::string& key) const;
    ImagePtr createBoardImageWithIndex(std::int64_t row) const;
    ImagePtr updateThumbImageWithIndex(std::int64_t row) const;
    // "classic.bundle/<prefix><key>.png", else the ".jpg"; nil when neither loads.
    static ImagePtr boardResourceImage(const std::string& prefix, const std::string& key);

    // ---- Actions ----
    void tapRatioButton();
    void tapCancelButton();
    void tapOkButton();
    void tapBoardThumbLongPress(platform::ui::GestureRecognizer& recognizer);
    void didFinishCapturingBoardImage_withResolutionImage(const ImagePtr& image, const ImagePtr& resolutionImage);

    // ---- Views ----
    const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<SPXCustomSelectionTableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::ui::ImageView>& menuView() const { return menuView_; }
    const std::shared_ptr<platform::ui::Button>& ratioButton() const { return ratioButton_; }
    const std::shared_ptr<platform::ui::Button>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<platform::ui::Button>& okButton() const { return okButton_; }

    // ---- Table ----
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<CGFloat> tableView_heightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                              const platform::ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                           const platform::ui::IndexPath& indexPath) override;

private:
    std::weak_ptr<SPXBoardSelectionViewControllerDelegate> delegate_;
    void setupBoardInfo();
    void setupMenuBar();
    void setupImageView();
    void setupThumbnailTableView();
    void setupShadowView();
    void changeRatio();
    void updateResolutionImageSize();
    void maintainScrollPosition();
    // The row's board for the preview: as drawn for a picture, otherwise resized to the preview.
    ImagePtr previewImageForRow(std::int64_t row, bool resizeAlways) const;
    static CGFloat rowExtent(std::int32_t ratio);

    std::vector<std::string> boardIndexes_;
    std::map<std::string, std::int32_t> boardTypes_;
    std::map<std::string, platform::graphics::Color> colorValues_;
    std::map<std::string, std::int32_t> horizontalCropAreas_;
    std::map<std::string, std::int32_t> verticalCropAreas_;
    std::int32_t currentRatio_ = SPXBoardRatioSquare;
    Size resolutionImageSize_{640, 640};
    Size viewSize_{};
    std::shared_ptr<platform::ui::ImageView> imageView_;
    std::shared_ptr<SPXCustomSelectionTableView> tableView_;
    std::shared_ptr<platform::ui::ImageView> menuView_;
    std::shared_ptr<platform::ui::Button> ratioButton_;
    std::shared_ptr<platform::ui::Button> cancelButton_;
    std::shared_ptr<platform::ui::Button> okButton_;
};
