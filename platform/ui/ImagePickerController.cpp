/*
 * Shows the photo library's still images as a scrolling grid of square buttons and reports the
 * chosen photo, or a cancel, to the delegate. Loading the view builds the grid screen and then
 * fills it through reloadGrid, which keeps cells_ and assets_ in step: a cell's position is the
 * index that pickAssetAtIndex looks up. Thumbnails arrive through a result handler, while the
 * picked photo is read synchronously. Nothing here closes the picker, so that is left to the
 * delegate.
 */
#include "platform/ui/ImagePickerController.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/photos/Asset.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/photos/CachingImageManager.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"

namespace platform::ui {

using graphics::Color;

namespace {

// The grid screen at the root of the picker.
class PickerGridController : public ViewController {
public:
    // The back reference is weak because the picker holds this screen in its controller stack; a
    // strong one would keep both alive forever.
    explicit PickerGridController(std::weak_ptr<ImagePickerController> picker) : picker_(std::move(picker)) {}
    std::string className() const override { return "PUUIAlbumListViewController"; }

    void loadView() override {
        auto root = std::make_shared<View>(Screen::mainScreen()->bounds());
        root->setBackgroundColor(Color::whiteColor());
        root->setAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
        setView(root);
    }

private:
    std::weak_ptr<ImagePickerController> picker_;
};

}  // namespace

ImagePickerController::ImagePickerController() = default;

bool ImagePickerController::isSourceTypeAvailable(ImagePickerControllerSourceType sourceType) {
    return sourceType != ImagePickerControllerSourceType::Camera;
}

void ImagePickerController::setSourceType(ImagePickerControllerSourceType sourceType) {
    // A refused type leaves the earlier sourceType_ in place.
    if (!isSourceTypeAvailable(sourceType)) {
        foundation::log("Image picker: only the photo library can be shown here");
        return;
    }
    sourceType_ = sourceType;
}

void ImagePickerController::viewDidLoad() {
    NavigationController::viewDidLoad();
    // With a controller stack already set, nothing below runs and no grid is built.
    if (!viewControllers().empty()) return;
    auto self = std::static_pointer_cast<ImagePickerController>(shared_from_this());
    // The closures below end up in objects the picker owns, so they capture it weakly to avoid a
    // cycle. shared_from_this needs the picker to be owned by a shared_ptr by now.
    std::weak_ptr<ImagePickerController> weak = self;
    auto grid = std::make_shared<PickerGridController>(weak);
    grid->navigationItem()->setTitle("Photos");
    grid->navigationItem()->setRightBarButtonItem(
        BarButtonItem::itemWithBarButtonSystemItem(BarButtonSystemItem::Cancel, [weak](BarButtonItem&) {
            if (auto picker = weak.lock()) picker->cancel();
        }));
    setViewControllers({grid});
    // Asking for the view loads it, which gives the scroll view bounds to start from; the flexible
    // masks then let it follow later size changes.
    auto content = grid->view();
    grid_ = std::make_shared<ScrollView>(content->bounds());
    grid_->setAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
    grid_->setAlwaysBounceVertical(true);
    content->addSubview(grid_);
    // The Cancel button, also as a plain button for taps by tests and the tour.
    cancel_ = Button::buttonWithType(ButtonType::System);
    cancel_->setTitle_forState("Cancel", kControlStateNormal);
    cancel_->addTarget_action_forControlEvents(
        self, "cancel", [weak](Control&, Event*) {
            if (auto picker = weak.lock()) picker->cancel();
        },
        kControlEventTouchUpInside);
    reloadGrid();
}

// Rebuilds everything from a fresh fetch. It needs grid_, which is why viewDidLoad creates that
// first. Old cells go together with old assets, since each cell's action carries an index that is
// valid only for the list it was made from.
void ImagePickerController::reloadGrid() {
    for (const auto& cell : cells_) cell->removeFromSuperview();
    cells_.clear();
    assets_.clear();
    photos::FetchOptions options;
    options.predicate = [](const photos::Asset& a) { return a.mediaType() == photos::MediaType::Image; };
    auto stills = photos::Asset::fetchAssetsWithOptions(&options);
    assets_ = stills->objects();

    const Size size = grid_->bounds().size;
    // Only the gaps between columns count, one fewer than the columns. With 4 columns and a
    // spacing of 2, a width of 320 gives (320 - 6) / 4 = 78.5, floored to 78 so that the row
    // cannot overflow.
    const CGFloat side = std::floor((size.width - kSpacing * (kColumns - 1)) / kColumns);
    const CGFloat scale = Screen::mainScreen()->scale();
    auto manager = std::make_shared<photos::CachingImageManager>();
    auto self = std::static_pointer_cast<ImagePickerController>(shared_from_this());
    std::weak_ptr<ImagePickerController> weak = self;
    photos::ImageRequestOptions requestOptions;
    requestOptions.deliveryMode = photos::ImageRequestOptionsDeliveryMode::HighQualityFormat;
    for (std::size_t i = 0; i < assets_.size(); ++i) {
        const auto& asset = assets_[i];
        auto cell = Button::buttonWithType(ButtonType::Custom);
        // The remainder picks the column and the quotient the row: with 4 columns, a side of 78
        // and a spacing of 2, index 5 lands in column 1, row 1, at (80, 80).
        cell->setFrame(Rect((side + kSpacing) * static_cast<CGFloat>(i % kColumns),
                            (side + kSpacing) * static_cast<CGFloat>(i / kColumns), side, side));
        cell->setBackgroundColor(Color::white(0.85));
        cell->setClipsToBounds(true);
        cell->setTag(static_cast<std::int64_t>(i));
        // An asset without pixel dimensions still gets a cell, grey and disabled, so that later
        // indices keep matching assets_.
        const bool readable = asset->pixelWidth() > 0 && asset->pixelHeight() > 0;
        cell->setEnabled(readable);
        if (readable) {
            cell->addTarget_action_forControlEvents(
                self, "pick", [weak, i](Control&, Event*) {
                    if (auto picker = weak.lock()) picker->pickAssetAtIndex(i);
                },
                kControlEventTouchUpInside);
            // The weak reference lets a thumbnail that arrives after a reload find its cell gone
            // and be dropped. The handler also holds the manager, which would otherwise die with
            // this function while requests may still be running.
            std::weak_ptr<Button> weakCell = cell;
            manager->requestImageForAsset_targetSize_contentMode_options_resultHandler(
                *asset, Size(side * scale, side * scale), photos::ImageContentMode::AspectFill, requestOptions,
                [weakCell, manager](std::shared_ptr<graphics::Image> image, const foundation::Dictionary&) {
                    auto target = weakCell.lock();
                    if (!target || !image) return;
                    target->setImage_forState(image, kControlStateNormal);
                    target->imageView()->setContentMode(ContentMode::ScaleAspectFill);
                });
        }
        grid_->addSubview(cell);
        cells_.push_back(cell);
    }
    // Rounds up so that a partly filled last row counts: 9 assets in 4 columns give (9 + 3) / 4 =
    // 3 rows. The height leaves out the gap after the last row, and an empty library gets 0
    // instead of a negative height.
    const std::size_t rows = (assets_.size() + kColumns - 1) / kColumns;
    grid_->setContentSize(Size(size.width, rows ? (side + kSpacing) * static_cast<CGFloat>(rows) - kSpacing : 0));
}

std::shared_ptr<View> ImagePickerController::cellAtIndex(std::size_t index) const {
    return index < cells_.size() ? cells_[index] : nullptr;
}

void ImagePickerController::pickAssetAtIndex(std::size_t index) {
    if (index >= assets_.size()) return;
    const auto& asset = assets_[index];
    std::shared_ptr<graphics::Image> image;
    photos::ImageRequestOptions options;
    // The handler writes to a local by reference and the result is read right after the call, so
    // the request has to finish before it returns.
    options.synchronous = true;
    options.deliveryMode = photos::ImageRequestOptionsDeliveryMode::HighQualityFormat;
    photos::ImageManager::defaultManager().requestImageForAsset_targetSize_contentMode_options_resultHandler(
        *asset, Size(kMaximumImageSide, kMaximumImageSide), photos::ImageContentMode::AspectFit, options,
        [&](std::shared_ptr<graphics::Image> result, const foundation::Dictionary&) { image = result; });
    // On failure the delegate hears nothing and the picker stays as it was, so another photo can
    // be chosen.
    if (!image) {
        foundation::log("Image picker: the photo cannot be read");
        return;
    }
    // The image is rebuilt from its upright bitmap, so the delegate receives pixels that are
    // already turned the right way.
    auto upright = graphics::Image::imageWithCGImage(image->uprightBitmap());
    foundation::Dictionary info{
        {kImagePickerControllerMediaType, kUTTypeImage},
        {kImagePickerControllerOriginalImage, foundation::Value(std::static_pointer_cast<foundation::Object>(upright))},
        {kImagePickerControllerReferenceURL, photos::AssetsLibrary::assetURLForRecord(asset->record()).absoluteString()}};
    // The delegate is held weakly; once it is gone, the pick has no effect.
    if (auto delegate = delegate_.lock()) delegate->imagePickerController_didFinishPickingMediaWithInfo(*this, info);
}

void ImagePickerController::cancel() {
    if (auto delegate = delegate_.lock()) delegate->imagePickerControllerDidCancel(*this);
}

}  // namespace platform::ui
