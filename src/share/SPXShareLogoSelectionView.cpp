/*
 * Shows a horizontally scrolling strip of watermark choices, with a "no logo" row first and a
 * marker that moves to the chosen row. init builds the name list and the table, then restores the
 * stored choice; after that the table pulls row lengths and cells through the data source and
 * delegate methods. selectedIndex_ is the shared state: it decides the colour each image is drawn
 * in and which row the marker sits on. A tap changes it, redraws the old and new rows, slides the
 * marker and tells the delegate; the choice is not written back to SPXSettings here.
 */
#include "share/SPXShareLogoSelectionView.h"

#include <cmath>
#include <cstdio>

#include "foundation/SPXSettings.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableViewCell.h"
#include "share/SPXSkinManager+Share.h"
#include "skin/SPXSkinModel.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXHorizontalTableView.h"

using platform::graphics::AffineTransform;
using platform::ui::ImageView;
using platform::ui::TableViewCell;
using platform::ui::View;

namespace {

constexpr const char* kCellIdentifier = "logoCell";
constexpr std::int64_t kImageViewTag = 100;
constexpr float kMarkWidth = 18;  // along the strip
constexpr float kMarkHeight = 11;  // across it
// Extra length at the strip's two outer ends. The last row adds it explicitly, the first has it
// inside its fixed padding, and the marker calculation takes it out again.
constexpr float kEndAllowance = 8.5f;
constexpr double kPi = 3.14159265358979323846;

}  // namespace

SPXShareLogoSelectionView::SPXShareLogoSelectionView(const Rect& frame) : View(frame) {}

// Needs the view to be owned by a shared_ptr already, because shared_from_this() is used to attach
// the delegate and data source; that is why this work is not in the constructor.
void SPXShareLogoSelectionView::init() {
    sizeTuneRatio_ = 0.25f;
    // Position in this list is the row number, so the "no logo" entry must stay first and the
    // length must match kRowCount. The loop adds share_watermark_01 to share_watermark_08.
    imageNameList_ = {kNoLogoName};
    for (int i = 1; i <= 8; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "share_watermark_0%d", i);
        imageNameList_.emplace_back(name);
    }
    auto self = std::static_pointer_cast<SPXShareLogoSelectionView>(shared_from_this());
    logoTableView_ = std::make_shared<SPXHorizontalTableView>(bounds());
    logoTableView_->setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>(self));
    logoTableView_->setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>(self));
    logoTableView_->setShowsVerticalScrollIndicator(false);
    logoTableView_->setShowsHorizontalScrollIndicator(false);
    logoTableView_->setBackgroundColor(platform::graphics::Color::clear());
    logoTableView_->setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
    addSubview(logoTableView_);

    markerView_ = std::make_shared<ImageView>(Rect(0, 0, kMarkWidth, kMarkHeight));
    // The marker is a child of the table, so it scrolls with the rows, but it lies outside the
    // cells' upright content and needs its own quarter turn.
    markerView_->setTransform(AffineTransform::makeRotation(static_cast<float>(kPi / 2)));
    SPXSkinManager::setShareImageCropLogoSelectionMark(markerView_);
    logoTableView_->addSubview(markerView_);

    const std::int64_t stored = SPXSettings::getInstagramLogoIndex();
    // A stored index outside the rows falls back to row 0. This has to be settled before
    // reloadData, since cells choose their colour from selectedIndex_.
    selectedIndex_ = stored >= 0 && stored < static_cast<std::int64_t>(kRowCount) ? static_cast<int>(stored) : 0;
    logoTableView_->reloadData();
    logoTableView_->selectRowAtIndexPath_animated_scrollPosition(IndexPath::indexPathForRow_inSection(selectedIndex_, 0), false,
                                                                 platform::ui::TableViewScrollPosition::Middle);
    updateMarkerViewFrameForRow(selectedIndex_);
}

// The result depends on the current selection as well as the row, so a row must be configured
// again whenever it gains or loses the selection. A row past the list gives null.
SPXShareLogoSelectionView::ImagePtr SPXShareLogoSelectionView::logoImageForIndex(unsigned row) const {
    if (row >= imageNameList_.size()) return nullptr;
    const std::uint32_t key = static_cast<int>(row) == selectedIndex_ ? 66 : 57;
    return SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName(imageNameList_[row])->color(key));
}

SPXShareLogoSelectionView::Size SPXShareLogoSelectionView::logoImageSize_withIndex(Size size, unsigned row) {
    if (row == 0) return size;
    return Size(size.width * 2, size.height * 2);
}

SPXShareLogoSelectionView::CGFloat SPXShareLogoSelectionView::rowExtent(unsigned row) const {
    const auto image = logoImageForIndex(row);
    const CGFloat w = image ? image->size().width : 0;
    if (row == 0) return w + 21 + 12.5f;
    CGFloat extent = 2 * w * sizeTuneRatio_ + 12.5f + 12.5f;
    if (row == kRowCount - 1) extent += kEndAllowance;
    return extent;
}

void SPXShareLogoSelectionView::updateMarkerViewFrameForRow(int row) {
    if (!logoTableView_ || row < 0 || row >= static_cast<int>(kRowCount)) return;
    const Rect rect = logoTableView_->rectForRowAtIndexPath(IndexPath::indexPathForRow_inSection(row, 0));
    // In the turned table, y runs along the strip and x runs across it from the strip's bottom
    // to its top.
    CGFloat start = rect.origin.y;
    CGFloat extent = rect.size.height;
    // Removing the allowance centres the marker on the image instead of the whole row. In the last
    // row, an image 80 wide spans 12.5 to 52.5, and (73.5 - 8.5) / 2 = 32.5 is its middle.
    if (row == 0) {
        start += kEndAllowance;
        extent -= kEndAllowance;
    } else if (row == static_cast<int>(kRowCount) - 1) {
        extent -= kEndAllowance;
    }
    const CGFloat gap = SPXSettings::getScreenSizeRatio() == 1 ? 7 : 37;
    // Width and height are swapped because the frame is in the turned table's coordinates. The gap
    // is measured from the strip's top: with a row 100 across and a gap of 7, x is 82 and the
    // marker ends at 93.
    markerView_->setFrame(Rect(rect.size.width - gap - kMarkHeight, start + (extent - kMarkWidth) / 2, kMarkHeight, kMarkWidth));
}

std::int64_t SPXShareLogoSelectionView::tableView_numberOfRowsInSection(TableView&, std::int64_t) {
    return static_cast<std::int64_t>(kRowCount);
}

std::optional<SPXShareLogoSelectionView::CGFloat> SPXShareLogoSelectionView::tableView_heightForRowAtIndexPath(
    TableView&, const IndexPath& indexPath) {
    return rowExtent(static_cast<unsigned>(indexPath.row()));
}

std::shared_ptr<TableViewCell> SPXShareLogoSelectionView::tableView_cellForRowAtIndexPath(TableView& table,
                                                                                         const IndexPath& indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = std::make_shared<TableViewCell>(platform::ui::TableViewCellStyle::Default, kCellIdentifier);
        cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
        // The image view is added once per cell and found again by its tag; configureCell sets its
        // frame and image on each use, so a reused cell keeps nothing from its former row.
        auto imageView = std::make_shared<ImageView>(Rect{});
        imageView->setTag(kImageViewTag);
        imageView->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
        cell->contentView()->addSubview(imageView);
    }
    configureCell(*cell, static_cast<unsigned>(indexPath.row()));
    return cell;
}

void SPXShareLogoSelectionView::configureCell(TableViewCell& cell, unsigned row) {
    auto imageView = std::dynamic_pointer_cast<ImageView>(cell.contentView()->viewWithTag(kImageViewTag));
    if (!imageView) return;
    const auto image = logoImageForIndex(row);
    const CGFloat w = image ? image->size().width : 0;
    // Along the strip and across it (the cell's content is turned upright).
    const CGFloat across = bounds().size.height;
    if (row == 0)
        imageView->setFrame(Rect(20, 0, w, across));
    else
        imageView->setFrame(Rect(12.5f, 0, 2 * w * sizeTuneRatio_, across));
    imageView->setImage(image);
}

// Tapping the row already selected does nothing: no tracking event and no delegate call.
void SPXShareLogoSelectionView::tableView_didSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    const int row = static_cast<int>(indexPath.row());
    if (row == selectedIndex_ || row < 0 || row >= static_cast<int>(kRowCount)) return;
    char documentId[16];
    // Row 3 is reported as wm003.
    std::snprintf(documentId, sizeof documentId, "wm%03d", row);
    TapsyTracker::didClickWithAreaId_action_documentId(std::string("shr_sti"), std::string("logoselect"), std::string(documentId));
    const int previous = selectedIndex_;
    // Changed before the two cells are configured, because logoImageForIndex compares against it.
    // A row with no cell at the moment is skipped and gets the right colour when the table next
    // asks for it.
    selectedIndex_ = row;
    if (auto cell = logoTableView_->cellForRowAtIndexPath(IndexPath::indexPathForRow_inSection(previous, 0)))
        configureCell(*cell, static_cast<unsigned>(previous));
    if (auto cell = logoTableView_->cellForRowAtIndexPath(indexPath)) configureCell(*cell, static_cast<unsigned>(row));
    // The animation block holds the strip weakly, so it does not prolong the strip's life.
    std::weak_ptr<SPXShareLogoSelectionView> weak = std::static_pointer_cast<SPXShareLogoSelectionView>(shared_from_this());
    View::animateWithDuration_animations(0.15, [weak, row] {
        if (auto strip = weak.lock()) strip->updateMarkerViewFrameForRow(row);
    });
    // Row 0 is passed on as nullopt, not as its list name, so the delegate can tell "no watermark"
    // from an image name.
    if (auto delegate = delegate_.lock())
        delegate->shareLogoSelectionView_didSelectLogo(this, row == 0 ? std::nullopt : std::optional<std::string>(imageNameList_[row]));
}
