/*
 * Runs a horizontal strip of filter thumbnails on a turned table, so positions along the strip are
 * y values and row heights are widths on screen. Rows are the manager's filters plus a final
 * settings row, while titles, images and marks come from the data source and delegate. A tap and a
 * drag both end in selectItemAtIndex_isAutoSelect(), which updates the selection and then tells
 * the delegate. The marker is a subview of the table and scrolls with the rows, so drag code has
 * to move the marker and the offset together. Cells are recycled, so per-row state is kept in the
 * picker and written back when a cell is configured.
 */
#include "filters/SPXFilterSelectionView.h"

#include <cmath>
#include <numbers>

#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterModel.h"
#include "filters/SPXFilterSelectionContentView.h"
#include "filters/SPXSkinManager+Filter.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXStateManager.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Transform3D.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXHorizontalTableView.h"

using platform::graphics::EdgeInsets;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::GestureRecognizer;
using platform::ui::GestureRecognizerState;
using platform::ui::IndexPath;
using platform::ui::TableViewCell;
using CGFloat = platform::graphics::CGFloat;

namespace {

constexpr CGFloat kPi = std::numbers::pi_v<CGFloat>;
constexpr CGFloat kMarkerLength = 18;     // along the strip
constexpr CGFloat kMarkerThickness = 11;  // across it

// The portrait width is used whatever the orientation. The table's length in init() and
// visibleLength() both rest on it and have to agree.
CGFloat screenWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().width(); }

}  // namespace

std::shared_ptr<SPXFilterSelectionView> SPXFilterSelectionView::create(const Rect& frame) {
    auto picker = std::make_shared<SPXFilterSelectionView>(frame);
    picker->init();
    return picker;
}

SPXFilterSelectionView::SPXFilterSelectionView(const Rect& frame) : View(frame) {}

SPXFilterSelectionView::~SPXFilterSelectionView() {
    // Delayed fades are queued under this object's address, so they are withdrawn before it goes
    // away.
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this);
    // The table is null if init() never ran. It may also outlive the picker if someone else holds
    // it, so its links back are cut here.
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

void SPXFilterSelectionView::init() {
    imagePaddingX = 1.5f;
    auto self = std::static_pointer_cast<SPXFilterSelectionView>(shared_from_this());
    // The table takes the screen's width, not the frame's; only its height follows the frame.
    tableView_ = std::make_shared<SPXHorizontalTableView>(Rect(0, 0, screenWidth(), frame().height()));
    tableView_->setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>(self));
    tableView_->setContentInset(EdgeInsets{0, kEndInset, 0, kEndInset});
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setShowsHorizontalScrollIndicator(false);
    tableView_->setBackgroundColor(platform::graphics::Color::clear());
    tableView_->setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
    addSubview(tableView_);

    // Added after the table, so the buttons lie above it and receive the taps at the strip's ends.
    leftFastScroll_ = makeFastScroll(true);
    rightFastScroll_ = makeFastScroll(false);
    // Starts the strip at the offset that isInitialContentOffset() compares with.
    setContentOffsetAlongStrip(-kEndInset);

    // Turned +90 inside the table turned -90: upright on screen, 11 x 18 in the table's terms.
    markerView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, kMarkerLength, kMarkerThickness));
    markerView_->setTransform(platform::graphics::AffineTransform::makeRotation(kPi / 2));
    markerView_->setHidden(true);
    SPXSkinManager::setEditFXScrollMarker(markerView_);
    // As a child of the table the marker uses the rows' coordinates, which lets
    // rectForRowAtIndexPath() place it directly.
    tableView_->addSubview(markerView_);
    newmarkCheckedList_.clear();
}

std::shared_ptr<platform::ui::View> SPXFilterSelectionView::makeFastScroll(bool left) {
    const CGFloat h = frame().height();
    auto button = std::make_shared<View>(Rect(left ? 0 : screenWidth() - 27, 1, 27, h - 2));
    button->setUserInteractionEnabled(true);
    // The buttons are shown and hidden through the layer's opacity, not through setHidden(); the
    // scroll callbacks and the fade rely on that.
    button->layer()->setOpacity(0);
    UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithColorKey(30)->alpha(0.8f));
    // The picker owns the button, which owns the recognizer and its handler, so a strong capture
    // would close a cycle.
    std::weak_ptr<SPXFilterSelectionView> weak = std::static_pointer_cast<SPXFilterSelectionView>(shared_from_this());
    auto tap = std::make_shared<platform::ui::TapGestureRecognizer>();
    tap->addTarget_action(weak, left ? "handleLeftFastScroll:" : "handleRightFastScroll:", [weak, left](GestureRecognizer&) {
        if (auto picker = weak.lock()) left ? picker->handleLeftFastScroll() : picker->handleRightFastScroll();
    });
    button->addGestureRecognizer(tap);
    auto arrow = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 14, 14));
    // Centred in the button's own coordinates: in a strip 80 high the button is 78 high and the
    // arrow's centre is (13.5, 39).
    arrow->setCenter(Point{27.0f / 2, (h - 2) / 2});
    UIViewSkin::applySkin(arrow,
                          SPXSkinModel::skinModelWithImageName(std::string("collage_layout_sortingbar_arrow01"))->color(66));
    arrow->setTransform(platform::graphics::AffineTransform::makeRotation(left ? kPi / 2 : -kPi / 2));
    button->addSubview(arrow);
    addSubview(button);
    return button;
}

// ---- Counts and questions ----

std::int64_t SPXFilterSelectionView::rowCount() const {
    // The extra row is the settings cell. With 20 filters there are 21 rows and the settings cell
    // is row 20; without a manager it is row 0 and the only one.
    auto manager = filterManager_.lock();
    return (manager ? manager->numberOfFilters() : 0) + 1;
}

bool SPXFilterSelectionView::isFilterSettingCell(std::int64_t index) const { return index == rowCount() - 1; }

bool SPXFilterSelectionView::isOrboFilter(std::int64_t index) const {
    if (isFilterSettingCell(index) || index < 0) return false;
    auto manager = filterManager_.lock();
    // The list is indexed below without a check of its own, so the manager and the upper bound are
    // tested first.
    if (!manager || index >= manager->numberOfFilters()) return false;
    return manager->filterModelList()[static_cast<std::size_t>(index)]->isOrboFilter();
}

std::int64_t SPXFilterSelectionView::numberOfImages() {
    // This count comes from the data source, while the table's rows come from the manager through
    // rowCount(). It decides whether the marker is shown.
    auto source = dataSource_.lock();
    return source ? source->imageScrollPickerViewNumberOfImages(*this) : 0;
}

std::optional<std::string> SPXFilterSelectionView::titleAtIndex(std::int64_t index) {
    auto source = dataSource_.lock();
    return source ? source->imageScrollPickerView_titleAtIndex(*this, index) : std::nullopt;
}

std::shared_ptr<platform::graphics::Image> SPXFilterSelectionView::backgroundImageAtIndex(std::int64_t index) {
    // The answer is optional: an image given by the source is used even if it is a null pointer,
    // and only no answer at all falls back to the shared background.
    if (auto source = dataSource_.lock())
        if (auto image = source->imageScrollPickerView_backgroundImageAtIndex(*this, index)) return *image;
    return backgroundImage_;
}

bool SPXFilterSelectionView::showLoadingAtIndex(std::int64_t index) {
    auto delegate = delegate_.lock();
    return delegate ? delegate->imageScrollPickerView_showLoadingAtIndex(*this, index).value_or(false) : false;
}

// ---- Table ----

std::int64_t SPXFilterSelectionView::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t) {
    return rowCount();
}

std::optional<CGFloat> SPXFilterSelectionView::tableView_heightForRowAtIndexPath(platform::ui::TableView&,
                                                                                const IndexPath&) {
    return rowPitch();
}

std::shared_ptr<SPXFilterSelectionContentView> SPXFilterSelectionView::contentViewOfCell(TableViewCell& cell) const {
    // Gives null when the cell has no content view under the tag, so callers test the result.
    return std::dynamic_pointer_cast<SPXFilterSelectionContentView>(cell.contentView()->viewWithTag(kContentViewTag));
}

std::shared_ptr<TableViewCell> SPXFilterSelectionView::tableView_cellForRowAtIndexPath(platform::ui::TableView& table,
                                                                                    const IndexPath& indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    // The content view and its recognizer are made once per cell. Adding them on reuse would stack
    // a second recognizer on the same thumbnail.
    if (!cell) {
        cell = std::make_shared<TableViewCell>(platform::ui::TableViewCellStyle::Default, kCellIdentifier);
        cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
        cell->setBackgroundView(std::make_shared<View>(Rect{}));
        auto content = SPXFilterSelectionContentView::create(Rect(imagePaddingX, imagePaddingY, imageWidth, imageHeight));
        content->setTag(kContentViewTag);
        auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>();
        press->setMinimumPressDuration(0.3);
        std::weak_ptr<SPXFilterSelectionView> weak =
            std::static_pointer_cast<SPXFilterSelectionView>(shared_from_this());
        press->addTarget_action(weak, "tapFilterThumbLongPress:", [weak](GestureRecognizer& r) {
            if (auto picker = weak.lock()) picker->tapFilterThumbLongPress(r);
        });
        press->setDelegate(std::weak_ptr<platform::ui::GestureRecognizerDelegate>(
            std::static_pointer_cast<SPXFilterSelectionView>(shared_from_this())));
        content->addGestureRecognizer(press);
        cell->contentView()->addSubview(content);
    }
    configureCell_atIndexPath(*cell, indexPath.row());
    return cell;
}

void SPXFilterSelectionView::configureCell_atIndexPath(TableViewCell& cell, std::int64_t row) {
    auto content = contentViewOfCell(cell);
    if (!content) return;
    content->setFrame(Rect(imagePaddingX, imagePaddingY, imageWidth, imageHeight));
    // Laid out at once, so that the thumbnail and marks match the frame just set before the rest
    // is filled in.
    content->layoutSubviews();
    // Set before the settings branch returns, because the long press and updateRandomFilterMark()
    // learn a cell's row from this index.
    content->setContentIndex(static_cast<std::uint32_t>(row));
    if (isFilterSettingCell(row)) {
        auto image = content->imageView();
        image->setTag(row);
        UIViewSkin::applySkin(image, SPXSkinModel::skinModelWithColorKey(34));
        UIViewSkin::applySkin(image, SPXSkinModel::skinModelWithImageName(std::string("edit_icon_filter_order"))->color(30));
        image->setContentMode(platform::ui::ContentMode::Center);
        // A recycled cell may still show the marks of a filter, so all three are hidden.
        content->newMarkView()->setHidden(true);
        content->randomMarkView()->setHidden(true);
        content->orboIconView()->setHidden(true);
        content->setTitle(SPXLocalizedString("change_filter_order_button"));
        return;
    }
    // Undoes the centred mode that a recycled cell may have kept from the settings row.
    content->imageView()->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
    if (auto delegate = delegate_.lock())
        delegate->imageScrollPickerView_setImageAtContentView_imageAtIndex(*this, *content, row);
    content->backgroundImageView()->setImage(backgroundImageAtIndex(row));
    // The title comes before the label effect, since setLabelEffect() places the name by its text
    // and width.
    content->setTitle(titleAtIndex(row).value_or(std::string()));
    content->setLabelEffect(labelEffect_);
    content->setShowLoading(showLoadingAtIndex(row));
    // While the picker is hidden no mark counts as seen. Once it is visible, titles shown with a
    // new mark are remembered, and choosing one of them later clears its mark for good.
    if (!isHidden()) {
        auto source = dataSource_.lock();
        const bool newMark = source && source->imageScrollPickerView_newMarkAtIndex(*this, row);
        content->newMarkView()->setHidden(!newMark);
        if (newMark) newmarkCheckedList_.insert(content->title());
    }
    const bool orbo = isOrboFilter(row);
    content->randomMarkView()->setHidden(true);
    content->orboIconView()->setHidden(!orbo);
    // On the chosen row the random mark takes the place of the special badge, so the two are not
    // shown together.
    if (row == selectedIndex_ && selectedIndexRandomFilter_) {
        content->randomMarkView()->setHidden(false);
        content->orboIconView()->setHidden(true);
    }
    content->titleLabel()->setHighlighted(row == selectedIndex_);
}

void SPXFilterSelectionView::tableView_didSelectRowAtIndexPath(platform::ui::TableView&, const IndexPath& indexPath) {
    // Clearing the visible cells is enough: a filter row that scrolls in later gets its highlight
    // from selectedIndex_ when it is configured.
    for (const auto& cell : tableView_->visibleCells())
        if (auto content = contentViewOfCell(*cell)) content->titleLabel()->setHighlighted(false);
    if (auto cell = tableView_->cellForRowAtIndexPath(indexPath))
        if (auto content = contentViewOfCell(*cell)) content->titleLabel()->setHighlighted(true);
    selectItemAtIndex_isAutoSelect(indexPath.row(), false);
}

// ---- Choosing ----

void SPXFilterSelectionView::selectItemAtIndex_isAutoSelect(std::int64_t index, bool isAutoSelect) {
    // Drag following passes the neighbour of the selected row, which is -1 before the first
    // filter; such an index is dropped here.
    if (index < 0 || index >= rowCount()) return;
    auto manager = filterManager_.lock();
    if (!isFilterSettingCell(index)) {
        std::string docId;
        if (manager && index < manager->numberOfFilters())
            docId = manager->filterModelList()[static_cast<std::size_t>(index)]->filterDocId();
        TapsyTracker::didClickWithAreaId_action_documentId("cmr_fls", "select", docId);
        // During a drag scrollTableViewByOffset() has already put the marker in place, and
        // animating it to the row's centre would pull it away. The settings row moves neither the
        // marker nor selectedIndex_.
        if (!isAutoSelect) moveMarkerToIndex_animated(index, true);
        selectedIndex_ = index;
    } else {
        TapsyTracker::didClickWithAreaId_action("cmr_fls", "setting");
    }
    const std::string title = titleAtIndex(index).value_or(std::string());
    // Only titles that were shown with a new mark are in the set. Erasing the title after saving
    // means that choosing the filter again does not write the state a second time.
    if (newmarkCheckedList_.count(title)) {
        auto state = SPXStateManager::sharedInstance();
        state->setFilterNewMarkChecked_newMark(title, true);
        state->saveFilterState();
        newmarkCheckedList_.erase(title);
        if (auto cell = tableView_->cellForRowAtIndexPath(IndexPath::indexPathForRow_inSection(index, 0)))
            if (auto content = contentViewOfCell(*cell)) content->newMarkView()->setHidden(true);
    }
    // Told last, so that a delegate that asks the picker back already finds the new selection. The
    // settings row is reported too, by its index.
    if (auto delegate = delegate_.lock()) delegate->imageScrollPickerView_didSelectAtIndex(*this, index);
}

void SPXFilterSelectionView::reload() {
    // Reloaded before the marker moves, because the marker's place is read from the table's row
    // rectangles.
    tableView_->reloadData();
    if (numberOfImages() > 0)
        moveMarkerToIndex_animated(selectedIndex_, false);
    else
        markerView_->setHidden(true);
}

void SPXFilterSelectionView::reloadImageAtIndex(std::int64_t index) {
    // A row without a cell on screen is skipped; it is configured when the table next asks for it.
    if (auto cell = tableView_->cellForRowAtIndexPath(IndexPath::indexPathForRow_inSection(index, 0)))
        configureCell_atIndexPath(*cell, index);
}

void SPXFilterSelectionView::moveToIndex_animated(std::int64_t index, bool animated) {
    // Sets the selection without going through selectItemAtIndex_isAutoSelect(), so this method
    // itself neither tracks a click nor notifies the delegate.
    selectedIndex_ = index;
    tableView_->selectRowAtIndexPath_animated_scrollPosition(IndexPath::indexPathForRow_inSection(index, 0), animated,
                                                             platform::ui::TableViewScrollPosition::Middle);
    moveMarkerToIndex_animated(index, animated);
}

void SPXFilterSelectionView::scrollToIndex_animated(std::int64_t index, bool animated) {
    // Top is the start of the turned table, so the row ends up at the strip's leading end.
    tableView_->scrollToRowAtIndexPath_atScrollPosition_animated(IndexPath::indexPathForRow_inSection(index, 0),
                                                                 platform::ui::TableViewScrollPosition::Top, animated);
}

void SPXFilterSelectionView::moveMarkerToIndex_animated(std::int64_t index, bool animated) {
    if (numberOfImages() == 0) {
        markerView_->setHidden(true);
        return;
    }
    const Rect row = tableView_->rectForRowAtIndexPath(IndexPath::indexPathForRow_inSection(index, 0));
    // The row's width runs across the strip and its y along it. With an imagePaddingY of 18 the
    // last term is zero, so a row 100 wide whose middle is at 90 puts the marker at (79, 81),
    // sized 11 x 18.
    const CGFloat across = row.width() - kMarkerThickness - 10 + (18 - imagePaddingY);
    const Rect target(across, row.midY() - kMarkerLength / 2, kMarkerThickness, kMarkerLength);
    auto apply = [this, target] { markerView_->setFrame(target); };
    if (animated)
        View::animateWithDuration_delay_options_animations_completion(0.25, 0, platform::ui::kViewAnimationOptionCurveEaseOut,
                                                                       apply, nullptr);
    else
        apply();
    markerView_->setHidden(false);
}

void SPXFilterSelectionView::updateRandomFilterMark(bool random) {
    // Stored first, as cells that are off screen now pick the flag up when they are configured;
    // the loop only corrects the visible ones.
    selectedIndexRandomFilter_ = random;
    for (const auto& cell : tableView_->visibleCells()) {
        auto content = contentViewOfCell(*cell);
        if (!content) continue;
        content->randomMarkView()->setHidden(true);
        // Each cell is first put back to its plain state, so the previously chosen one loses its
        // random mark and regains its badge.
        content->orboIconView()->setHidden(!isOrboFilter(content->contentIndex()));
        if (content->contentIndex() == selectedIndex_ && random && !isFilterSettingCell(selectedIndex_)) {
            content->randomMarkView()->setHidden(false);
            content->orboIconView()->setHidden(true);
        }
    }
}

void SPXFilterSelectionView::setLabelEffect(std::uint32_t effect) {
    // Kept for cells configured later; the loop reaches only those on screen.
    labelEffect_ = effect;
    for (const auto& cell : tableView_->visibleCells())
        if (auto content = contentViewOfCell(*cell)) content->setLabelEffect(effect);
}

// ---- Drag following ----

CGFloat SPXFilterSelectionView::contentOffsetAlongStrip() const { return tableView_->contentOffset().y; }

// Changes the position along the strip and keeps the offset across it.
void SPXFilterSelectionView::setContentOffsetAlongStrip(CGFloat offset) {
    tableView_->setContentOffset(Point{tableView_->contentOffset().x, offset});
}

// The edge nearer the strip's start. The marker's centre is 9 points further, half its length of
// 18.
CGFloat SPXFilterSelectionView::markerLeadingEdge() const { return markerView_->frame().minY(); }

void SPXFilterSelectionView::setMarkerLeadingEdge(CGFloat edge) {
    const Rect f = markerView_->frame();
    markerView_->setFrame(Rect(f.minX(), edge, f.width(), f.height()));
}

CGFloat SPXFilterSelectionView::contentLength() const { return tableView_->contentSize().height; }
CGFloat SPXFilterSelectionView::visibleLength() const { return screenWidth(); }

// Compared exactly, so even the smallest scroll away from the starting offset gives false.
bool SPXFilterSelectionView::isInitialContentOffset() const { return contentOffsetAlongStrip() == -kEndInset; }

// Until a thumbnail width is set the default slot is used. Otherwise the pitch would shrink to the
// padding alone, and the drag code divides by it. A width of 60 with padding 1.5 gives 63.
CGFloat SPXFilterSelectionView::rowPitch() const { return imageWidth == 0 ? kSlot : imageWidth + 2 * imagePaddingX; }

void SPXFilterSelectionView::scrollTableViewByOffset(CGFloat x) {
    // The number of filters, without the settings row, so n - 1 is the last filter.
    const std::int64_t n = rowCount() - 1;
    const CGFloat p = rowPitch();
    // Offset and marker move by the same x, so the marker stands still on screen while the rows
    // pass under it. A positive x goes towards the start.
    setContentOffsetAlongStrip(contentOffsetAlongStrip() - x);
    CGFloat edge = markerLeadingEdge() - x;
    // Holds the marker inside the first filter. With a pitch of 63, an edge of 40 and x of 10 give
    // 30, which is below 31.5, so the edge becomes 27 and the centre 36, still in row 0.
    if (selectedIndex_ == 0 && x > 0 && edge < p / 2) edge = 27;
    // The same hold at the other end: the edge goes no further than 27 into the last filter, which
    // keeps the centre short of the settings row for pitches above 36.
    if (selectedIndex_ == n - 1 && x < 0 && edge > (n - 1) * p + 27) edge = selectedIndex_ * p + 27;
    setMarkerLeadingEdge(edge);

    const CGFloat c = edge + 9;
    const CGFloat offset = contentOffsetAlongStrip();
    // If the marker has left the visible stretch, the strip jumps to it. With 320 visible, an
    // offset of 50, a centre at 400 and a pitch of 63, the new offset is 143, which puts the
    // centre one pitch before the far end.
    if (c < offset)
        setContentOffsetAlongStrip(selectedIndex_ * p - p / 2);
    else if (c > offset + visibleLength())
        setContentOffsetAlongStrip(c - visibleLength() + p);

    // The row under the marker's centre becomes the selection, one step per call in the direction
    // of x. With a pitch of 63 and row 2 selected, a centre moving from 157.5 to 117.5 falls in
    // row 1, so row 1 is chosen.
    if (static_cast<std::int64_t>(std::floor(c / p)) != selectedIndex_)
        selectItemAtIndex_isAutoSelect(x > 0 ? selectedIndex_ - 1 : selectedIndex_ + 1, true);
}

void SPXFilterSelectionView::adjustTableContentOffset() {
    const std::int64_t n = rowCount() - 1;
    const CGFloat p = rowPitch();
    // How far the marker's centre is from the middle of the selected row. With a pitch of 63, row
    // 2 and an edge of 140, that is 149 - 157.5 = -8.5, so the edge goes to 148.5 and the offset
    // grows by 8.5. Moving both keeps the marker still on screen.
    const CGFloat shift = (markerLeadingEdge() + 9) - (p * selectedIndex_ + p / 2);
    const CGFloat offset = contentOffsetAlongStrip() - shift;
    const CGFloat edge = markerLeadingEdge() - shift;
    View::animateWithDuration_delay_options_animations_completion(
        0.2, 0, platform::ui::kViewAnimationOptionCurveEaseOut,
        [this, offset, edge] {
            setContentOffsetAlongStrip(offset);
            setMarkerLeadingEdge(edge);
        },
        nullptr);
    // The first and last filters get fixed resting places, which replace the ones computed above.
    if (selectedIndex_ == 0) {
        bounceAnimationWithNewPosition(-kEndInset);
        setMarkerLeadingEdge(25);
    } else if (selectedIndex_ == n - 1) {
        bounceAnimationWithNewPosition(p * (selectedIndex_ + 1) - visibleLength());
        setMarkerLeadingEdge(p * selectedIndex_ + 27);
    }
    // The furthest offset allowed here counts filters only, so the settings row lies beyond it.
    // Twenty filters at 63 with 320 visible give 940 plus the end inset.
    const CGFloat end = n * p + kEndInset - visibleLength();
    if (contentOffsetAlongStrip() < -kEndInset)
        bounceAnimationWithNewPosition(-kEndInset);
    else if (contentOffsetAlongStrip() > end)
        bounceAnimationWithNewPosition(end);
}

void SPXFilterSelectionView::bounceAnimationWithNewPosition(CGFloat offset) {
    // A single animation straight to the target offset, without overshoot.
    View::animateWithDuration_animations(0.3, [this, offset] { setContentOffsetAlongStrip(offset); });
}

// ---- Fast scroll ----

void SPXFilterSelectionView::scrollViewWillBeginDragging(platform::ui::ScrollView&) {
    // Removes fades that are still running, under the same keys that fadeOutFastScroll() added
    // them with.
    leftFastScroll_->layer()->removeAnimationForKey("leftFastScrollOpacity");
    rightFastScroll_->layer()->removeAnimationForKey("rightFastScrollOpacity");
    // The start of the drag, against which scrollViewWillBeginDecelerating() judges the direction.
    prevContentOffsetY_ = contentOffsetAlongStrip();
}

void SPXFilterSelectionView::scrollViewDidScroll(platform::ui::ScrollView&) {
    // The table has its delegate before the buttons are made, so a scroll reported in between has
    // nothing to update.
    if (!leftFastScroll_ || !rightFastScroll_) return;
    const CGFloat offset = contentOffsetAlongStrip();
    if (offset < 0) leftFastScroll_->layer()->setOpacity(0);
    if (offset > contentLength() - visibleLength() + kEndInset) rightFastScroll_->layer()->setOpacity(0);
}

void SPXFilterSelectionView::scrollViewWillBeginDecelerating(platform::ui::ScrollView&) {
    const CGFloat offset = contentOffsetAlongStrip();
    // Only the button pointing the way the strip is moving appears, and not at the ends. From 300
    // to 200 shows the left one. From 300 to 400 shows the right one if the content is 1323 long
    // and 320 is visible, as 400 is below 1003. An unchanged offset shows neither.
    const bool towardsStart = offset > 0 && offset < prevContentOffsetY_;
    const bool towardsEnd = offset > prevContentOffsetY_ && offset < contentLength() - visibleLength();
    leftFastScroll_->layer()->setOpacity(towardsStart ? 1 : 0);
    rightFastScroll_->layer()->setOpacity(towardsEnd ? 1 : 0);
}

void SPXFilterSelectionView::fadeOutFastScroll(const std::shared_ptr<View>& button, const char* key) {
    // An invisible button needs no fade, so nothing is queued for it.
    if (button->layer()->opacity() <= 0) return;
    // The wait holds the button weakly, and the key is copied into a string, so neither has to
    // outlive this call.
    std::weak_ptr<View> weak = button;
    const std::string name = key;
    platform::dispatch::RunLoop::main().performAfterDelay(
        this, name,
        [weak, name] {
            auto view = weak.lock();
            if (!view) return;
            auto fade = platform::ui::BasicAnimation::animationWithKeyPath("opacity");
            // The starting value is read before the opacity is set to 0 below. The layer has to
            // hold 0 already, or the button would reappear when the animation ends.
            fade->setFromValue(view->layer()->opacity());
            fade->setToValue(0.0f);
            fade->setDuration(0.5);
            view->layer()->setOpacity(0);
            view->layer()->addAnimation_forKey(fade, name);
        },
        0.8);
}

void SPXFilterSelectionView::scrollViewDidEndDecelerating(platform::ui::ScrollView&) {
    fadeOutFastScroll(leftFastScroll_, "leftFastScrollOpacity");
    fadeOutFastScroll(rightFastScroll_, "rightFastScrollOpacity");
}

void SPXFilterSelectionView::handleLeftFastScroll() {
    // Hidden at once, without the delayed fade, as the tap has done its work.
    leftFastScroll_->layer()->setOpacity(0);
    tableView_->setContentOffset_animated(Point{tableView_->contentOffset().x, 0}, true);
}

void SPXFilterSelectionView::handleRightFastScroll() {
    rightFastScroll_->layer()->setOpacity(0);
    // Scrolls to the end of the whole content, settings row included, plus the end inset; the drag
    // code stops at the last filter.
    tableView_->setContentOffset_animated(
        Point{tableView_->contentOffset().x, contentLength() - visibleLength() + kEndInset}, true);
}

// ---- Long press ----

void SPXFilterSelectionView::tapFilterThumbLongPress(GestureRecognizer& recognizer) {
    auto content = std::dynamic_pointer_cast<SPXFilterSelectionContentView>(recognizer.view());
    if (!content) return;
    // The recognizer stays with its cell while the cell moves between rows, so the row is read
    // from the content view at the time of the event.
    const std::int64_t index = content->contentIndex();
    if (isFilterSettingCell(index)) return;
    auto delegate = delegate_.lock();
    if (!delegate) return;
    const auto state = recognizer.state();
    // A cancelled press is reported as an end too, so a delegate that began something on the press
    // is told to finish it. Other states are ignored.
    if (state == GestureRecognizerState::Began)
        delegate->imageScrollPickerViewFilterThumbLongPressBegin_pressedIndex(*this, index);
    else if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled)
        delegate->imageScrollPickerViewFilterThumbLongPressEnd_pressedIndex(*this, index);
}
