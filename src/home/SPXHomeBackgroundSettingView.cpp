/*
 * Builds a scrolling panel with a grid of background cells above two slider rows, and turns taps
 * and slider moves into delegate calls. Cells are found by tag: a tap on a thumbnail goes from
 * addCell's closure to a handler, which moves the selection border, stores
 * currentBackgroundImageId_ and tells the delegate. The grid's layout rests on thumbCountInRow_,
 * wasPhotoBGSet_ and isFolded_, so these must be up to date before cells are placed or folded. The
 * panel must already be owned by a shared_ptr when it is initialised, because its callbacks take
 * weak references through shared_from_this.
 */
#include "home/SPXHomeBackgroundSettingView.h"

#include <cmath>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScrollView.h"
#include "settings/SPXSkinManager+Settings.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXPinSlider.h"
#include "ui/SPXSkinManager+PinSlider.h"

using platform::graphics::CGFloat;
using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::ImageView;

namespace {

constexpr CGFloat kCellWidth = 45;
constexpr CGFloat kCellHeight = 43;
// Two rows of 43 plus a margin of 16 above and below: 16 + 86 + 16 = 118.
constexpr CGFloat kFoldedGridHeight = 118;

void sendBackgroundStatistics(std::int64_t id) {
    // The id goes out as signed decimal text, so the special cells keep their minus sign, for
    // example "-2" for the album cell.
    TapsyTracker::didClickWithAreaId_action_documentId("set_hom", "background", std::to_string(id));
}

}  // namespace

SPXHomeBackgroundSettingView::~SPXHomeBackgroundSettingView() {
    // Delayed slider calls are queued under this raw pointer, so they are withdrawn before the
    // address stops being valid.
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this);
}

void SPXHomeBackgroundSettingView::initWithFrame_withCurrentBackgroundImageId(const Rect& frame, std::int64_t imageId) {
    SPXHomeDesignBaseMenuView::initWithFrame(frame);
    const CGFloat SW = screenSize_.width;
    const auto rest = static_cast<std::int64_t>(SW - 50);
    // A remainder of 39 or more still earns one more column. A width of 320 gives 270 / 45 = 6
    // with nothing over, so 6; a width of 360 gives 310 / 45 = 6 with 40 over, so 7.
    thumbCountInRow_ = rest / 45 + (rest % 45 >= 39 ? 1 : 0);
    // Integer division, then one row more: 6 per row gives 49 / 6 + 1 = 9 rows, 7 per row gives 49
    // / 7 + 1 = 8.
    maxThumbRowCount_ = 49 / thumbCountInRow_ + 1;

    menuTitleLabel_->setText(SPXLocalizedString("theme_setting_bg_title"));
    const auto size = NSStringSPXAdditions::compatibleSizeWithFont(menuTitleLabel_->text(),
                                                                   platform::graphics::Font::boldSystemFontOfSize(18));
    // Centres the measured text across the screen and within the 42 points above the scroll view.
    menuTitleLabel_->setFrame({(SW - size.width) / 2, (42 - size.height) / 2, size.width, size.height});

    // Must be stored before setupBGSelectionView, which decides from this id whether the grid
    // starts folded.
    currentBackgroundImageId_ = imageId;
    scrollView_ = std::make_shared<platform::ui::ScrollView>(Rect{0, 43, frame.size.width, frame.size.height - 43});
    scrollView_->setBackgroundColor(Color::clear());
    scrollView_->setScrollEnabled(true);
    addSubview(scrollView_);

    setupBGSelectionView();
    // Both rows are created at y = 0; foldThumbs below gives them their real place under the grid.
    blurSliderView_ = setupSliderRow("setting_box02", "theme_background_setting_blur", 44, 0, 100, blurSliderLabel_, blurSlider_);
    brightnessSliderView_ = setupSliderRow("setting_box03", "theme_background_setting_brightness", 45, -100, 100,
                                           brightnessSliderLabel_, brightnessSlider_);
    // Needs the labels and sliders that the two setupSliderRow calls have just filled in. The
    // plain skin colour has no picture to adjust, so it starts with the sliders off.
    enableSliders(imageId != SPXHomeBackgroundIdSkin);
    // Runs once the grid, the "more" cell and both slider rows exist, as it uses all of them
    // without a null check.
    foldThumbs(isFolded_);
    showBorderImage_forBackgroundImageId(true, currentBackgroundImageId_);
}

std::int64_t SPXHomeBackgroundSettingView::indexWithImageId(std::int64_t imageId) const {
    // The special cells have fixed places: -3, -2 and -1 become 0, 1 and 2.
    if (imageId <= 3) return imageId + 3;
    // Thumbnails start at id 4 and move up by one place when the photo cell is shown: id 4 is at
    // position 3 with a photo and at position 2 without.
    return wasPhotoBGSet_ ? imageId - 1 : imageId - 2;
}

Point SPXHomeBackgroundSettingView::positionOrigin(std::int64_t position) const {
    // Column from the remainder, row from the quotient, inside a margin of 16. With 6 per row,
    // position 8 is column 2 of row 1, so its origin is (106, 59).
    return {16 + kCellWidth * static_cast<CGFloat>(position % thumbCountInRow_),
            16 + kCellHeight * static_cast<CGFloat>(position / thumbCountInRow_)};
}

std::shared_ptr<SPXHomeBackgroundImageModel> SPXHomeBackgroundSettingView::backgroundImageModelWithImageId(std::int64_t imageId) {
    // The list and its index by id are built on first use and then kept for the life of the panel.
    if (imageModelList_.empty()) imageModelList_ = SPXHomeBackgroundImageModel::modelList();
    if (imageModelDictionary_.empty())
        for (const auto& model : imageModelList_) imageModelDictionary_[model->imageId] = model;
    // A lookup with find leaves the map unchanged for an unknown id, where operator[] would add a
    // null model. Ids without a cell can still be found here.
    auto found = imageModelDictionary_.find(imageId);
    return found == imageModelDictionary_.end() ? nullptr : found->second;
}

SPXHomeBackgroundSettingView::ButtonPtr SPXHomeBackgroundSettingView::addCell(std::int64_t tag, std::int64_t position,
                                                                             const ImagePtr& image, bool cover, bool border) {
    const Point origin = positionOrigin(position);
    auto cell = std::make_shared<Button>(Rect{origin.x, origin.y, kCellWidth, kCellHeight});
    cell->setTag(tag);
    // Keeps a second cell from being pressed while a finger is still on this one.
    cell->setExclusiveTouch(true);
    cell->setImage_forState(image, platform::ui::kControlStateNormal);
    if (cover) {
        auto coverView = std::make_shared<ImageView>(Rect{0, 0, kCellWidth, kCellHeight});
        coverView->setImage(SPXSkinManager::classicImageWithName(std::string("home/camera_home_pattern_cover.png")));
        cell->addSubview(coverView);
    }
    // The border starts hidden and is reached later by kBorderTag, so a cell made without one can
    // never look selected.
    if (border) {
        auto borderView = std::make_shared<ImageView>(Rect{0, 0, kCellWidth, kCellHeight});
        borderView->setImage(SPXSkinManager::classicImageWithName(std::string("home/camera_home_pattern_pressed.png")));
        borderView->setTag(kBorderTag);
        borderView->setHidden(true);
        cell->addSubview(borderView);
    }
    // The cell is owned by this panel through bgSelectionView_, so its closure holds only a weak
    // reference; a strong one would form a cycle and keep both alive.
    std::weak_ptr<SPXHomeBackgroundSettingView> weak =
        std::static_pointer_cast<SPXHomeBackgroundSettingView>(shared_from_this());
    cell->addTarget_action_forControlEvents(
        weak, "handleCell",
        [weak, tag](platform::ui::Control&, platform::ui::Event*) {
            auto self = weak.lock();
            if (!self) return;
            // The tag picks the handler. Whatever is not album, photo or "more" counts as a
            // background id, and that includes the skin colour cell.
            if (tag == SPXHomeBackgroundIdAlbumButton) self->handleAlbumButton();
            else if (tag == SPXHomeBackgroundIdPhoto) self->handlePhotoButton();
            else if (tag == kMoreButtonTag) self->handleMoreButton();
            else self->handleThumbButton(tag);
        },
        platform::ui::kControlEventTouchUpInside);
    bgSelectionView_->addSubview(cell);
    return cell;
}

void SPXHomeBackgroundSettingView::setupBGSelectionView() {
    const CGFloat SW = screenSize_.width;
    wasPhotoBGSet_ = false;
    ImagePtr photo;
    const std::string thumbPath = SPXUtility::homeBackgroundThumbnailImageFullPath();
    if (!thumbPath.empty()) photo = platform::graphics::Image::imageWithContentsOfFile(thumbPath);
    // Set by whether the picture really loaded, not by the path: a file that yields no image
    // counts as no photo. This has to come before updateFoldingStatus, because the flag shifts the
    // index of each thumbnail.
    wasPhotoBGSet_ = photo != nullptr;
    updateFoldingStatus();

    bgSelectionView_ = std::make_shared<ImageView>(
        Rect{9, 15, SW - 18, isFolded_ ? kFoldedGridHeight : static_cast<CGFloat>(maxThumbRowCount_) * kCellHeight + 32});
    SPXSkinManager::setCellBGImage_withImageName(bgSelectionView_, "setting_box01");
    bgSelectionView_->setUserInteractionEnabled(true);
    bgSelectionView_->setExclusiveTouch(true);
    scrollView_->addSubview(bgSelectionView_);

    emptyButton_ = addCell(SPXHomeBackgroundIdSkin, 0, SPXSkinManager::imgWithName(std::string("camera_home_pattern_skin")),
                           false, true);
    addCell(SPXHomeBackgroundIdAlbumButton, 1,
            SPXSkinManager::classicImageWithName(std::string("home/camera_home_pattern_gallery.png")), true, false);
    // Made without cover and border because addCell would put them in before the picture; they are
    // added by hand below.
    photoButton_ = addCell(SPXHomeBackgroundIdPhoto, 2, nullptr, false, false);
    // An inset of 4 on each side of the 45 x 43 cell leaves 37 x 35 for the picture.
    photoImageView_ = std::make_shared<ImageView>(Rect{4, 4, 37, 35});
    photoImageView_->layer()->setCornerRadius(5);
    photoImageView_->setClipsToBounds(true);
    photoImageView_->setImage(photo);
    photoButton_->insertSubview_atIndex(photoImageView_, 0);
    // The photo cell's overlays go above its picture.
    {
        auto coverView = std::make_shared<ImageView>(Rect{0, 0, kCellWidth, kCellHeight});
        coverView->setImage(SPXSkinManager::classicImageWithName(std::string("home/camera_home_pattern_cover.png")));
        photoButton_->addSubview(coverView);
        auto borderView = std::make_shared<ImageView>(Rect{0, 0, kCellWidth, kCellHeight});
        borderView->setImage(SPXSkinManager::classicImageWithName(std::string("home/camera_home_pattern_pressed.png")));
        borderView->setTag(kBorderTag);
        borderView->setHidden(true);
        photoButton_->addSubview(borderView);
    }
    // The cell is built even when there is no photo, so that updatePhotoThumb can later fill and
    // show it without rebuilding the grid.
    photoButton_->setHidden(!wasPhotoBGSet_);

    backgroundImageModelWithImageId(SPXHomeBackgroundIdSimple);  // builds the list
    placedCells_.clear();
    // Without a photo the thumbnails close the gap and start in its place. The loop below compares
    // i + 2 with the size rather than subtracting 2 from it, since an unsigned size below 2 would
    // wrap round.
    std::int64_t position = wasPhotoBGSet_ ? 3 : 2;
    // The last two models (ids 52 and 53) get no cell.
    for (std::size_t i = 0; i + 2 < imageModelList_.size(); ++i, ++position) {
        const auto& model = imageModelList_[i];
        auto cell = addCell(model->imageId, position, SPXSkinManager::classicImageWithName(model->imagePath), true, true);
        placedCells_.push_back(cell);
    }
    moreButton_ = addCell(kMoreButtonTag, 0, SPXSkinManager::classicImageWithName(std::string("home/camera_home_pattern_more.png")),
                          true, false);
    // Moves "more" from its provisional place to the last column of the second row. With 6 per
    // row, x = 270 - 29 = 241 and y = 59, which is position 11, the one after foldLimit() = 10.
    moreButton_->setFrame({kCellWidth * static_cast<CGFloat>(thumbCountInRow_) - 29, 59, kCellWidth, kCellHeight});
    // "More" has to stay last: showPhotoButton stops at it while the grid is folded.
    placedCells_.push_back(moreButton_);
}

std::shared_ptr<ImageView> SPXHomeBackgroundSettingView::setupSliderRow(const char* box, const char* labelKey, CGFloat height,
                                                                        float minimum, float maximum,
                                                                        std::shared_ptr<platform::ui::Label>& label,
                                                                        std::shared_ptr<SPXPinSlider>& slider) {
    // The new label and slider are handed back through the two reference parameters, and the row
    // itself is returned for foldThumbs to place.
    const CGFloat SW = screenSize_.width;
    auto row = std::make_shared<ImageView>(Rect{9, 0, SW - 18, height});
    SPXSkinManager::setCellBGImage_withImageName(row, box);
    row->setUserInteractionEnabled(true);
    scrollView_->addSubview(row);
    label = std::make_shared<platform::ui::Label>(Rect{13, 0, 75, height});
    label->setText(SPXLocalizedString(labelKey));
    label->setBackgroundColor(Color::clear());
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.5f);
    label->setFont(SPXSkinManager::fontFromFontKey(22));
    label->setTextColor(SPXSkinManager::colorFromColorKey(71));
    row->addSubview(label);
    slider = SPXPinSlider::create();
    // Falls back to a height of 31 when the new slider has no size of its own yet.
    const CGFloat sliderHeight = slider->frame().size.height > 0 ? slider->frame().size.height : 31;
    // The slider ends 13 short of the row's right edge, matching the label's left inset: 96 + SW -
    // 127 = SW - 31 in a row SW - 18 wide.
    slider->setFrame({96, (44 - sliderHeight) / 2, SW - 127, sliderHeight});
    slider->setMinimumValue(minimum);
    slider->setMaximumValue(maximum);
    slider->setExclusiveTouch(true);
    SPXSkinManager::setEditTextColorPopupSliderThumb(slider);
    SPXSkinManager::setBeautyEditSliderImage(slider);
    std::weak_ptr<SPXHomeBackgroundSettingView> weak =
        std::static_pointer_cast<SPXHomeBackgroundSettingView>(shared_from_this());
    slider->addTarget_action_forControlEvents(
        weak, "handleSliderChange",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->handleSliderChange();
        },
        platform::ui::kControlEventValueChanged);
    row->addSubview(slider);
    return row;
}

SPXHomeBackgroundSettingView::ButtonPtr SPXHomeBackgroundSettingView::cellWithTag(std::int64_t tag) const {
    if (!bgSelectionView_) return nullptr;
    // Looks at direct children only, so the border and cover views inside the cells are not
    // considered.
    for (const auto& view : bgSelectionView_->subviews())
        if (view->tag() == tag) return std::dynamic_pointer_cast<Button>(view);
    return nullptr;
}

bool SPXHomeBackgroundSettingView::isBorderShown(std::int64_t imageId) const {
    auto cell = cellWithTag(imageId);
    if (!cell) return false;
    auto border = cell->viewWithTag(kBorderTag);
    // A search by tag may return the view it starts from, so a match on the cell itself is not
    // taken for a border.
    return border && border.get() != cell.get() && !border->isHidden();
}

void SPXHomeBackgroundSettingView::showBorderImage_forBackgroundImageId(bool show, std::int64_t imageId) {
    if (!bgSelectionView_) return;
    for (const auto& view : bgSelectionView_->subviews()) {
        // An id without a cell, or a cell without a border, simply changes nothing, so callers
        // need not check the id first.
        if (view->tag() != imageId) continue;
        for (const auto& sub : view->subviews())
            if (sub->tag() == kBorderTag) sub->setHidden(!show);
    }
}

void SPXHomeBackgroundSettingView::updateFoldingStatus() {
    // Folded as long as the selected cell would still be visible. With 6 per row and no photo, id
    // 12 has index 10 and keeps the grid folded, while id 13 has index 11 and opens it.
    isFolded_ = indexWithImageId(currentBackgroundImageId_) <= foldLimit();
}

void SPXHomeBackgroundSettingView::foldThumbs(bool fold) {
    const CGFloat SW = screenSize_.width;
    auto grid = bgSelectionView_->frame();
    // Open, the height follows the row count: 9 rows give 9 * 43 + 32 = 419.
    grid.size.height = fold ? kFoldedGridHeight : static_cast<CGFloat>(maxThumbRowCount_) * kCellHeight + 32;
    bgSelectionView_->setFrame(grid);
    for (const auto& cell : placedCells_) {
        if (cell == moreButton_) continue;
        // Visibility goes by the index computed from the id, not by the cell's frame, so
        // wasPhotoBGSet_ must already match the layout. The skin, album and photo cells are not in
        // this list and are left alone.
        cell->setHidden(fold && indexWithImageId(cell->tag()) > foldLimit());
    }
    moreButton_->setHidden(!fold);
    if (fold) {
        scrollView_->setContentSize(scrollView_->frame().size);
        scrollView_->setScrollEnabled(false);
    } else {
        // The 146 is the grid's top offset 15, its margins 32 and the slider rows 44 + 45, which
        // leaves 10 free at the bottom.
        scrollView_->setContentSize({SW, static_cast<CGFloat>(maxThumbRowCount_) * kCellHeight + 146});
        scrollView_->setScrollEnabled(true);
    }
    const CGFloat gridBottom = grid.origin.y + grid.size.height;
    // The slider rows hang directly below the grid, so they must be moved whenever its height
    // changes.
    blurSliderView_->setFrame({9, gridBottom, SW - 18, 44});
    brightnessSliderView_->setFrame({9, gridBottom + 44, SW - 18, 45});
    isFolded_ = fold;
}

void SPXHomeBackgroundSettingView::showPhotoButton(bool show) {
    // Set first, because the foldThumbs call at the end reads it through indexWithImageId. With 6
    // per row, showing the photo moves id 12 from index 10 to 11, past the fold limit, so it has
    // to be hidden.
    wasPhotoBGSet_ = show;
    photoButton_->setHidden(!show);
    std::int64_t position = show ? 3 : 2;
    for (const auto& cell : placedCells_) {
        // While folded, "more" keeps its fixed place in the second row instead of following the
        // last thumbnail.
        if (cell == moreButton_ && isFolded_) break;
        const Point origin = positionOrigin(position++);
        cell->setFrame({origin.x, origin.y, kCellWidth, kCellHeight});
    }
    // Keep the folded grid to its two rows after the shift.
    if (isFolded_) foldThumbs(true);
}

void SPXHomeBackgroundSettingView::updateSlidersWithBlur_brightness(int blur, int brightness) {
    blurSlider_->setValue(static_cast<float>(blur));
    brightnessSlider_->setValue(static_cast<float>(brightness));
}

void SPXHomeBackgroundSettingView::updateBGSelectionViewWithImageId(std::int64_t imageId) {
    // The old border is cleared while currentBackgroundImageId_ still names the old cell. The
    // delegate is not called, as the change comes from the screen. Unlike a tap, this also folds
    // or opens the grid to suit the new id.
    showBorderImage_forBackgroundImageId(false, currentBackgroundImageId_);
    showBorderImage_forBackgroundImageId(true, imageId);
    currentBackgroundImageId_ = imageId;
    updateFoldingStatus();
    foldThumbs(isFolded_);
}

void SPXHomeBackgroundSettingView::updatePhotoThumb(const ImagePtr& image) {
    showBorderImage_forBackgroundImageId(false, currentBackgroundImageId_);
    showBorderImage_forBackgroundImageId(true, SPXHomeBackgroundIdPhoto);
    currentBackgroundImageId_ = SPXHomeBackgroundIdPhoto;
    // The picture is replaced before showPhotoButton reveals the cell and shifts the thumbnails.
    photoImageView_->setImage(image);
    showPhotoButton(true);
}

void SPXHomeBackgroundSettingView::enableSliders(bool enable) {
    for (const auto& slider : {blurSlider_, brightnessSlider_}) slider->setEnabled(enable);
    for (const auto& label : {blurSliderLabel_, brightnessSliderLabel_}) {
        // Font and colour are read from the skin again on each call; only the alpha depends on the
        // enabled state.
        label->setFont(SPXSkinManager::fontFromFontKey(22));
        label->setTextColor(SPXSkinManager::colorFromColorKey(71));
        label->setAlpha(enable ? 1.0f : 0.2f);
    }
}

void SPXHomeBackgroundSettingView::handleThumbButton(std::int64_t imageId) {
    // Folding is left as it is, so a grid opened with "more" does not close under the user's
    // finger. The panel's own state is updated before the delegate is told, so a delegate that
    // queries it sees the new id.
    showBorderImage_forBackgroundImageId(false, currentBackgroundImageId_);
    showBorderImage_forBackgroundImageId(true, imageId);
    currentBackgroundImageId_ = imageId;
    enableSliders(imageId != SPXHomeBackgroundIdSkin);
    if (auto d = delegate_.lock()) d->homeBackgroundSettingView_didSelectImageId(*this, imageId);
    sendBackgroundStatistics(imageId);
}

void SPXHomeBackgroundSettingView::handleAlbumButton() {
    // The album cell only asks the delegate to act; the selection stays put until updatePhotoThumb
    // is called with a picture.
    if (auto d = delegate_.lock()) d->homeBackgroundSettingViewTapAlbumButton(*this);
    sendBackgroundStatistics(SPXHomeBackgroundIdAlbumButton);
}

void SPXHomeBackgroundSettingView::handlePhotoButton() {
    sendBackgroundStatistics(SPXHomeBackgroundIdPhoto);
    enableSliders(true);
    // A repeated tap is still counted and still enables the sliders, but the delegate hears only
    // of a real change.
    if (currentBackgroundImageId_ == SPXHomeBackgroundIdPhoto) return;
    showBorderImage_forBackgroundImageId(false, currentBackgroundImageId_);
    showBorderImage_forBackgroundImageId(true, SPXHomeBackgroundIdPhoto);
    currentBackgroundImageId_ = SPXHomeBackgroundIdPhoto;
    if (auto d = delegate_.lock()) d->homeBackgroundSettingViewDidUpdatePhotoBackground(*this);
}

void SPXHomeBackgroundSettingView::handleMoreButton() {
    // Opens the grid without touching the selection.
    foldThumbs(false);
    showBorderImage_forBackgroundImageId(true, currentBackgroundImageId_);
}

void SPXHomeBackgroundSettingView::handleBackButton() {
    if (auto d = delegate_.lock()) d->homeBackgroundSettingViewDismissCurrentPage(*this);
}

void SPXHomeBackgroundSettingView::handleSliderChange() {
    auto& loop = platform::dispatch::RunLoop::main();
    // Each change drops the pending call and starts a new 0.1 s wait, so a drag ends in one
    // update. Changes at 0, 0.05 and 0.08 s give a single call at about 0.18 s.
    loop.cancelPreviousPerformRequests(this, "applySliderValue");
    std::weak_ptr<SPXHomeBackgroundSettingView> weak =
        std::static_pointer_cast<SPXHomeBackgroundSettingView>(shared_from_this());
    loop.performAfterDelay(this, "applySliderValue", [weak] {
        if (auto self = weak.lock()) self->applySliderValue();
    }, 0.1);
}

void SPXHomeBackgroundSettingView::applySliderValue() {
    // The values are read when the delay ends, not when the slider moved, and the cast drops the
    // fraction towards zero: 35.7 becomes 35 and -0.9 becomes 0.
    if (auto d = delegate_.lock())
        d->homeBackgroundSettingView_didApplyBlur_brightness(*this, static_cast<int>(blurSlider_->value()),
                                                             static_cast<int>(brightnessSlider_->value()));
}
