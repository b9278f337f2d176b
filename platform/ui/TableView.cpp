/*
 * Shows a long list while keeping cells just for the rows on screen. Counts and heights from the
 * data source and delegate are stored in sections_ and stacked into y positions; tile compares
 * these with the bounds, pools the cells that left, fetches the missing ones and places the
 * section views. Most changes mark loaded_ or tileNeeded_ and wait for the next layout or the next
 * question about cells. Batch updates and reordering instead renumber the shown cells and the
 * selection, then tile at once. A press highlights a row, and lifting over the same row selects
 * it.
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/ui/Event.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touch.h"

namespace platform::ui {

namespace {

// rowCanMove asks the data source whether it responds to this name; without that answer no row
// gets a reorder control or can be dragged.
const char* const kMoveRowSelector = "tableView:moveRowAtIndexPath:toIndexPath:";

// The default header or footer: the title in a grey band (plain) or as grey text (grouped).
std::shared_ptr<View> makeTitleView(const std::string& title, TableViewStyle style, bool header) {
    // Made at a nominal size: the label keeps its margins as the table resizes the band.
    auto band = std::make_shared<View>(Rect(0, 0, 320, TableView::kDefaultSectionHeaderHeight));
    if (style == TableViewStyle::Plain) band->setBackgroundColor(Color::white(0.97f));
    auto label = std::make_shared<Label>(Rect(15, 0, 290, TableView::kDefaultSectionHeaderHeight));
    label->setText(title);
    label->setFont(graphics::Font::boldSystemFontOfSize(header ? 14 : 13));
    label->setTextColor(style == TableViewStyle::Plain ? Color::white(0.2f)
                                                       : Color::white(0.43f));
    // No background of its own, so the band's colour, or the table's in the grouped style, shows
    // behind the text.
    label->setBackgroundColor(std::nullopt);
    label->setAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
    band->addSubview(label);
    return band;
}

}  // namespace

// A row dragged by its reorder control.
struct TableView::Reorder {
    // The source row is numbered as in sections_, the destination row as if the source had already
    // been taken out. Dragging row 0 of a four-row section to its end therefore gives destination
    // row 3, not 4.
    std::shared_ptr<TableViewCell> cell;
    IndexPath source;
    IndexPath destination;
    CGFloat grabOffset = 0;  // touch y minus the cell's top when the drag began
    CGFloat height = 0;
};

// The changes collected between beginUpdates and endUpdates.
struct TableView::Updates {
    // Sets, so a path named twice in one batch counts once. Deleted and reloaded rows and sections
    // are numbered as before the batch: applyUpdates checks them against the old counts, and
    // remapRows looks reloaded rows up by their old paths.
    std::set<IndexPath> insertRows;
    std::set<IndexPath> deleteRows;
    std::set<IndexPath> reloadRows;
    std::vector<std::pair<IndexPath, IndexPath>> moves;
    std::set<std::int64_t> insertSections;
    std::set<std::int64_t> deleteSections;
    std::set<std::int64_t> reloadSections;
};

TableView::TableView() : TableView(Rect()) {}

TableView::TableView(const Rect& frame, TableViewStyle style) : ScrollView(frame), style_(style) {
    setAlwaysBounceVertical(true);
    separatorColor_ = Color::white(0.78f);
    setBackgroundColor(style == TableViewStyle::Grouped ? Color::white(0.94f) : Color::whiteColor());
}

TableView::~TableView() = default;

// ---- Data source, delegate, settings ----

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    // The next ensureLoaded asks the new source for its counts and heights. Cells already on
    // screen are not dropped here.
    loaded_ = false;
    tileNeeded_ = true;
    setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    // The table keeps its own pointer of the wider delegate type. It is copied first because the
    // next line moves the argument away.
    tableDelegate_ = delegate;
    ScrollView::setDelegate(std::move(delegate));
    loaded_ = false;
    tileNeeded_ = true;
    setNeedsLayout();
}

void TableView::setRowHeight(CGFloat height) {
    rowHeight_ = height;
    // The height is a fallback behind the delegate's answers, so the rows have to be asked for
    // again. Before the first load there is nothing to rebuild; ensureLoaded will read the new
    // height.
    if (loaded_) rebuildGeometry();
    tileNeeded_ = true;
    setNeedsLayout();
}

void TableView::setSectionHeaderHeight(CGFloat height) {
    sectionHeaderHeight_ = height;
    if (loaded_) rebuildGeometry();
    tileNeeded_ = true;
    setNeedsLayout();
}

void TableView::setSectionFooterHeight(CGFloat height) {
    sectionFooterHeight_ = height;
    if (loaded_) rebuildGeometry();
    tileNeeded_ = true;
    setNeedsLayout();
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
    if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = std::move(view);
    if (tableHeaderView_) addSubview(tableHeaderView_);
    // Restacking is enough: the view shifts the sections but changes none of their heights, so the
    // data source and delegate are not asked again.
    if (loaded_) restackGeometry();
    tileNeeded_ = true;
    setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
    if (tableFooterView_) tableFooterView_->removeFromSuperview();
    tableFooterView_ = std::move(view);
    if (tableFooterView_) addSubview(tableFooterView_);
    if (loaded_) restackGeometry();
    tileNeeded_ = true;
    setNeedsLayout();
}

void TableView::setBackgroundView(std::shared_ptr<View> view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        insertSubview_atIndex(backgroundView_, 0);
        // Set once here and again by each tile, because the bounds move as the table scrolls and
        // the view has to move with them to seem still.
        backgroundView_->setFrame(bounds());
    }
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
    separatorStyle_ = style;
    // Reaches the cells on screen; cells that come in later get the style from configureCell.
    for (const auto& [path, cell] : visibleCells_) cell->setSeparator(separatorStyle_, separatorColor_);
}

void TableView::setSeparatorColor(std::optional<Color> color) {
    separatorColor_ = color;
    for (const auto& [path, cell] : visibleCells_) cell->setSeparator(separatorStyle_, separatorColor_);
}

void TableView::setSeparatorInset(const EdgeInsets& inset) {
    separatorInset_ = inset;
    for (const auto& [path, cell] : visibleCells_) cell->setSeparatorInset(inset);
}

// ---- Geometry ----

void TableView::ensureLoaded() {
    if (loaded_) return;
    // Set before the rebuild, since the data source may ask the table for its counts while it is
    // being questioned; otherwise that call would start a second rebuild. Such a call sees the
    // sections gathered so far.
    loaded_ = true;
    rebuildGeometry();
}

void TableView::rebuildGeometry() {
    auto source = dataSource();
    auto d = delegate();
    sections_.clear();
    // A source that gives no section count is taken to have one section, a negative count becomes
    // none, and without a source the table is empty.
    const std::int64_t sectionCount = source ? std::max<std::int64_t>(source->numberOfSectionsInTableView(*this).value_or(1), 0) : 0;
    for (std::int64_t s = 0; s < sectionCount; ++s) {
        Section section;
        section.headerTitle = source->tableView_titleForHeaderInSection(*this, s);
        section.footerTitle = source->tableView_titleForFooterInSection(*this, s);
        // A header or footer without a height of its own takes the table's when it shows
        // something (a title or a view), otherwise none (plain) or the grouped gap.
        auto fallback = [&](bool header) -> CGFloat {
            const bool titled = header ? section.headerTitle.has_value() : section.footerTitle.has_value();
            bool hasView = false;
            // Asked just when there is no title. What matters here is whether a view comes back;
            // makeSectionView asks for one again when the section is to be shown.
            if (!titled && d) {
                hasView = (header ? d->tableView_viewForHeaderInSection(*this, s)
                                  : d->tableView_viewForFooterInSection(*this, s)) != nullptr;
            }
            if (titled || hasView) return header ? sectionHeaderHeight_ : sectionFooterHeight_;
            return style_ == TableViewStyle::Grouped ? kGroupedSectionGap : 0;
        };
        std::optional<CGFloat> headerHeight = d ? d->tableView_heightForHeaderInSection(*this, s) : std::nullopt;
        // A height from the delegate wins even when it is 0, which hides a titled header; the
        // fallback is then not worked out at all.
        section.headerHeight = std::max<CGFloat>(headerHeight ? *headerHeight : fallback(true), 0);
        std::optional<CGFloat> footerHeight = d ? d->tableView_heightForFooterInSection(*this, s) : std::nullopt;
        section.footerHeight = std::max<CGFloat>(footerHeight ? *footerHeight : fallback(false), 0);
        const std::int64_t rows = std::max<std::int64_t>(source->tableView_numberOfRowsInSection(*this, s), 0);
        section.rowHeights.reserve(static_cast<std::size_t>(rows));
        for (std::int64_t r = 0; r < rows; ++r) {
            std::optional<CGFloat> height = d ? d->tableView_heightForRowAtIndexPath(*this, {s, r}) : std::nullopt;
            // Negative heights become 0. This keeps the row tops in rising order, which the binary
            // searches in indexPathForRowAtPoint and indexPathsForRowsInRect rely on.
            section.rowHeights.push_back(std::max<CGFloat>(height ? *height : rowHeight_, 0));
        }
        sections_.push_back(std::move(section));
    }
    restackGeometry();
}

// Turns heights into positions without asking anyone. With a 50-point table header, a section
// header of 22, two rows of 44 and a footer of 10, the section's top is 50, its rows start at 72
// and 116, rowsBottom is 160 and bottom 170, where the next section begins.
void TableView::restackGeometry() {
    CGFloat y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
    sectionsTop_ = y;
    for (auto& section : sections_) {
        section.top = y;
        y += section.headerHeight;
        section.rowTops.resize(section.rowHeights.size());
        for (std::size_t r = 0; r < section.rowHeights.size(); ++r) {
            section.rowTops[r] = y;
            y += section.rowHeights[r];
        }
        section.rowsBottom = y;
        y += section.footerHeight;
        section.bottom = y;
    }
    contentHeight_ = y + (tableFooterView_ ? tableFooterView_->frame().height() : 0);
    updateContentSize();
}

void TableView::updateContentSize() {
    const CGFloat width = bounds().width();
    // Without sections the table footer follows directly below the table header.
    const CGFloat sectionsBottom = sections_.empty() ? sectionsTop_ : sections_.back().bottom;
    if (tableHeaderView_) tableHeaderView_->setFrame({0, 0, width, tableHeaderView_->frame().height()});
    if (tableFooterView_) tableFooterView_->setFrame({0, sectionsBottom, width, tableFooterView_->frame().height()});
    // This runs on every tile, so also while scrolling; the size is set just when it differs.
    if (!(contentSize() == Size{width, contentHeight_})) setContentSize({width, contentHeight_});
}

std::int64_t TableView::numberOfSections() {
    ensureLoaded();
    return static_cast<std::int64_t>(sections_.size());
}

std::int64_t TableView::numberOfRowsInSection(std::int64_t section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<std::int64_t>(sections_.size())) return 0;
    return static_cast<std::int64_t>(sections_[static_cast<std::size_t>(section)].rowHeights.size());
}

// Looks at sections_ as it stands and does not load it, so callers that may come before the first
// load call ensureLoaded first.
bool TableView::rowExists(const IndexPath& indexPath) const {
    if (indexPath.section() < 0 || indexPath.section() >= static_cast<std::int64_t>(sections_.size())) return false;
    const auto& rows = sections_[static_cast<std::size_t>(indexPath.section())].rowHeights;
    return indexPath.row() >= 0 && indexPath.row() < static_cast<std::int64_t>(rows.size());
}

// applyUpdates takes these counts before rebuildGeometry overwrites them, to compare old and new.
std::vector<std::int64_t> TableView::rowCounts() const {
    std::vector<std::int64_t> counts;
    for (const auto& section : sections_) counts.push_back(static_cast<std::int64_t>(section.rowHeights.size()));
    return counts;
}

Rect TableView::rectForSection(std::int64_t section) {
    ensureLoaded();
    // A section that does not exist gets the null rectangle rather than an error; the header,
    // footer and row variants do the same.
    if (section < 0 || section >= static_cast<std::int64_t>(sections_.size())) return Rect::null();
    const auto& s = sections_[static_cast<std::size_t>(section)];
    return {0, s.top, bounds().width(), s.bottom - s.top};
}

Rect TableView::rectForHeaderInSection(std::int64_t section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<std::int64_t>(sections_.size())) return Rect::null();
    const auto& s = sections_[static_cast<std::size_t>(section)];
    return {0, s.top, bounds().width(), s.headerHeight};
}

Rect TableView::rectForFooterInSection(std::int64_t section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<std::int64_t>(sections_.size())) return Rect::null();
    const auto& s = sections_[static_cast<std::size_t>(section)];
    return {0, s.rowsBottom, bounds().width(), s.footerHeight};
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& indexPath) {
    ensureLoaded();
    if (!rowExists(indexPath)) return Rect::null();
    const auto& s = sections_[static_cast<std::size_t>(indexPath.section())];
    const auto r = static_cast<std::size_t>(indexPath.row());
    return {0, s.rowTops[r], bounds().width(), s.rowHeights[r]};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) {
    ensureLoaded();
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        const auto& section = sections_[s];
        // The top belongs to the section and the bottom does not, so a point on a border falls in
        // the lower section.
        if (point.y < section.top || point.y >= section.bottom) continue;
        // The last row whose top is at or above the point.
        auto it = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), point.y);
        // No row starts at or above the point, so it lies on the header.
        if (it == section.rowTops.begin()) return std::nullopt;
        // With rows at 72 and 116, y 100 makes upper_bound stop at the second, and one back is row
        // 0. Among rows with equal tops the last is found, which passes over rows of zero height.
        const auto r = static_cast<std::size_t>(it - section.rowTops.begin() - 1);
        // Below the last row lies the footer: with that row ending at 160, y 165 belongs to no
        // row.
        if (point.y < section.rowTops[r] + section.rowHeights[r])
            return IndexPath(static_cast<std::int64_t>(s), static_cast<std::int64_t>(r));
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<IndexPath> TableView::indexPathsForRowsInRect(const Rect& rect) {
    ensureLoaded();
    std::vector<IndexPath> paths;
    const Rect area = rect.standardized();
    if (area.isEmpty()) return paths;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        const auto& section = sections_[s];
        if (section.rowsBottom <= area.minY() || section.top >= area.maxY()) continue;
        auto first = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), area.minY());
        // Starts with the last row that begins at or above the area, since it may reach into it.
        // For rows of 44 at 72 and 116 and an area from 100 to 140, the walk starts at row 0 and
        // takes both.
        std::size_t r = first == section.rowTops.begin() ? 0 : static_cast<std::size_t>(first - section.rowTops.begin() - 1);
        for (; r < section.rowTops.size() && section.rowTops[r] < area.maxY(); ++r) {
            const Rect row(0, section.rowTops[r], std::max<CGFloat>(bounds().width(), 1), section.rowHeights[r]);
            // Rows of zero height are left out and so get no cell, as does a row that ends exactly
            // where the area begins.
            if (row.height() > 0 && row.maxY() > area.minY())
                paths.emplace_back(static_cast<std::int64_t>(s), static_cast<std::int64_t>(r));
        }
    }
    return paths;
}

// ---- Cells ----

void TableView::reloadData() {
    // Comes before the rebuild, so that the delegate hears of the departing cells while the table
    // still holds the old geometry.
    dropAllCells();
    // The stored paths may mean other rows in the new data, so the selection, the press and a
    // running drag all end here.
    selected_.clear();
    highlighted_.reset();
    reorder_.reset();
    loaded_ = true;
    rebuildGeometry();
    // New cells are fetched at the next layout, or sooner if someone asks for a cell, as
    // cellForRowAtIndexPath and its like tile first.
    tileNeeded_ = true;
    setNeedsLayout();
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    auto pool = reusePool_.find(identifier);
    if (pool != reusePool_.end() && !pool->second.empty()) {
        auto cell = pool->second.back();
        pool->second.pop_back();
        // Cells from the pool still carry their former row's contents; a cell fresh from a factory
        // does not pass through here.
        cell->prepareForReuse();
        return cell;
    }
    auto factory = factories_.find(identifier);
    if (factory != factories_.end()) return factory->second(identifier);
    return nullptr;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier_forIndexPath(const std::string& identifier,
                                                                                        const IndexPath& indexPath) {
    auto cell = dequeueReusableCellWithIdentifier(identifier);
    if (!cell)
        foundation::log("TableView: no cell class registered for the identifier \"" + identifier + "\" (row " +
                        toString(indexPath) + ")");
    return cell;
}

void TableView::registerClass_forCellReuseIdentifier(CellFactory factory, const std::string& identifier) {
    // An empty factory withdraws the registration. Cells of that identifier already in the pool
    // can still be handed out.
    if (factory) {
        factories_[identifier] = std::move(factory);
    } else {
        factories_.erase(identifier);
    }
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& indexPath) {
    // Carries out pending work first, so the answer fits the current rows. A row that is off
    // screen has no cell and gives nullptr.
    if (tileNeeded_) tile();
    auto it = visibleCells_.find(indexPath);
    return it == visibleCells_.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) {
    if (tileNeeded_) tile();
    for (const auto& [path, visible] : visibleCells_)
        if (visible.get() == cell) return path;
    return std::nullopt;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
    if (tileNeeded_) tile();
    std::vector<std::shared_ptr<TableViewCell>> cells;
    for (const auto& [path, cell] : visibleCells_) cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    if (tileNeeded_) tile();
    std::vector<IndexPath> paths;
    for (const auto& [path, cell] : visibleCells_) paths.push_back(path);
    return paths;
}

std::shared_ptr<View> TableView::headerViewForSection(std::int64_t section) {
    if (tileNeeded_) tile();
    auto it = headerViews_.find(section);
    return it == headerViews_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::footerViewForSection(std::int64_t section) {
    if (tileNeeded_) tile();
    auto it = footerViews_.find(section);
    return it == footerViews_.end() ? nullptr : it->second;
}

void TableView::enqueueCell(const std::shared_ptr<TableViewCell>& cell, const IndexPath& indexPath) {
    if (cell->isHighlighted()) cell->setHighlighted_animated(false, false);
    cell->removeFromSuperview();
    // The delegate is told before the cell enters the pool, so a dequeue made from this call
    // cannot hand out the very cell that is leaving.
    if (auto d = delegate()) d->tableView_didEndDisplayingCell_forRowAtIndexPath(*this, *cell, indexPath);
    // A cell without an identifier could not be asked for again, so the table lets go of it.
    if (!cell->reuseIdentifier().empty()) reusePool_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::dropAllCells() {
    // The map is emptied before the walk because enqueueCell calls the delegate, which may ask the
    // table for its visible cells; the loop then runs over a local copy that such calls do not
    // change.
    auto cells = std::move(visibleCells_);
    visibleCells_.clear();
    // Last row first: the pool hands out its newest cell first and the rows are tiled from the
    // top, so each row still on screen gets its own cell back (a control under a finger, a
    // running animation in a cell stay with their row).
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) enqueueCell(it->second, it->first);
    for (auto* views : {&headerViews_, &footerViews_}) {
        for (const auto& [section, view] : *views) view->removeFromSuperview();
        views->clear();
    }
}

// Gives a cell everything the table decides for its row. It serves new cells from tileCells and,
// through setEditing_animated, cells already on screen.
void TableView::configureCell(TableViewCell& cell, const IndexPath& indexPath) {
    cell.setTableView(std::static_pointer_cast<TableView>(shared_from_this()));
    cell.setFrame(rectForRowAtIndexPath(indexPath));
    cell.setSeparator(separatorStyle_, separatorColor_);
    cell.setSeparatorInset(separatorInset_);
    auto d = delegate();
    auto source = dataSource();
    // A row counts as editable unless the data source says otherwise.
    const bool editable = !source || source->tableView_canEditRowAtIndexPath(*this, indexPath).value_or(true);
    TableViewCellEditingStyle style = TableViewCellEditingStyle::None;
    if (editable) {
        auto answer = d ? d->tableView_editingStyleForRowAtIndexPath(*this, indexPath) : std::nullopt;
        // For an editable row without an answer the style is Delete. A row that is not editable
        // keeps None, and the delegate is not asked.
        style = answer.value_or(TableViewCellEditingStyle::Delete);
    }
    cell.setEditingStyle(style);
    cell.setShouldIndentWhileEditing(!d || d->tableView_shouldIndentWhileEditingRowAtIndexPath(*this, indexPath));
    cell.setReorderable(rowCanMove(indexPath));
    if (cell.isEditing() != editing_) cell.setEditing_animated(editing_, false);
    // selected_ is the record and the cell just shows it: a recycled cell may still show its
    // former row's selection, and a row selected while off screen gets its look here.
    const bool selected = selected_.count(indexPath) > 0;
    if (cell.isSelected() != selected) cell.setSelected_animated(selected, false);
}

bool TableView::rowCanMove(const IndexPath& indexPath) {
    auto source = dataSource();
    if (!source || !source->respondsToSelector(kMoveRowSelector)) return false;
    // Once the move selector is supported, rows are movable unless the data source refuses one.
    return source->tableView_canMoveRowAtIndexPath(*this, indexPath).value_or(true);
}

// ---- Tiling ----

void TableView::contentOffsetDidChange() { tile(); }

void TableView::layoutSubviews() {
    ScrollView::layoutSubviews();
    tile();
}

void TableView::tile() {
    // Setting the content size can change the offset, and the data source and delegate are called
    // along the way; either may lead back here. The flag turns such nested calls into nothing.
    if (tiling_) return;
    if (!weak_from_this().lock()) return;  // not owned yet: nothing can show it
    tiling_ = true;
    // Cleared before the work, so questions asked from callbacks do not try to tile again, while a
    // change made by a callback sets it anew for the next pass.
    tileNeeded_ = false;
    ensureLoaded();
    updateContentSize();
    const Rect visible = bounds();
    tileCells(visible);
    tileSectionViews(visible);
    if (backgroundView_) {
        backgroundView_->setFrame(visible);
        sendSubviewToBack(backgroundView_);
    }
    tiling_ = false;
}

void TableView::tileCells(const Rect& visible) {
    const std::vector<IndexPath> needed = indexPathsForRowsInRect(visible);
    const std::set<IndexPath> wanted(needed.begin(), needed.end());
    // The dragged cell stays even when its row has scrolled out of view, as the drag still moves
    // it.
    const TableViewCell* dragged = reorder_ ? reorder_->cell.get() : nullptr;
    // Cells that left the screen go to the pool first, so the new rows can reuse them.
    for (auto it = visibleCells_.begin(); it != visibleCells_.end();) {
        if (wanted.count(it->first) || it->second.get() == dragged) {
            ++it;
            continue;
        }
        // Cell and path are copied out first, because erasing the entry destroys them and
        // enqueueCell needs both.
        auto cell = it->second;
        const IndexPath path = it->first;
        it = visibleCells_.erase(it);
        enqueueCell(cell, path);
    }
    auto source = dataSource();
    for (const auto& path : needed) {
        // A row already shown keeps its cell and the data source is not asked again; reloading
        // works by removing the cell from this map beforehand.
        if (visibleCells_.count(path)) continue;
        if (!source) break;
        auto cell = source->tableView_cellForRowAtIndexPath(*this, path);
        if (!cell) {
            foundation::log("TableView: the data source gave no cell for row " + toString(path));
            // The row stays blank and is asked for again on the next tile.
            continue;
        }
        configureCell(*cell, path);
        // Called after the table has configured the cell and before it joins the view, so changes
        // the delegate makes are not overwritten by configureCell.
        if (auto d = delegate()) d->tableView_willDisplayCell_forRowAtIndexPath(*this, *cell, path);
        visibleCells_[path] = cell;
        addSubview(cell);
    }
    // Kept cells may have a new place after an update or a change of width. The dragged cell is
    // passed over because its frame follows the finger.
    for (const auto& [path, cell] : visibleCells_) {
        if (cell.get() == dragged) continue;
        const Rect rect = rectForRowAtIndexPath(path);
        if (!(cell->frame() == rect)) cell->setFrame(rect);
    }
    // The loop above put the rows at their resting places; this opens the gap for the dragged row
    // again.
    if (reorder_) layoutReorder();
}

void TableView::tileSectionViews(const Rect& visible) {
    const CGFloat width = bounds().width();
    const CGFloat pinTop = contentOffset().y + contentInset().top;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const auto s = static_cast<std::int64_t>(i);
        const auto& section = sections_[i];
        for (bool header : {true, false}) {
            auto& views = header ? headerViews_ : footerViews_;
            const CGFloat height = header ? section.headerHeight : section.footerHeight;
            Rect rect(0, header ? section.top : section.rowsBottom, width, height);
            // For a section from 100 with a 22-point header and rows ending at 400, the header
            // sits at 100 while the visible top is above that, follows it at 200, and at 390 stops
            // at 378, so the section's end pushes it out.
            if (header && style_ == TableViewStyle::Plain) {
                // Pinned to the top of the visible area while the section's rows show.
                rect.origin.y = std::max(section.top, std::min(pinTop, section.rowsBottom - height));
            }
            auto existing = views.find(s);
            const bool shows = height > 0 && rect.intersects(visible);
            if (!shows) {
                // Section views are not pooled: one that leaves the screen is let go and made
                // again on its return.
                if (existing != views.end()) {
                    existing->second->removeFromSuperview();
                    views.erase(existing);
                }
                continue;
            }
            std::shared_ptr<View> view = existing != views.end() ? existing->second : makeSectionView(s, header);
            // With neither a view nor a title, a header or footer with height is just empty space.
            if (!view) continue;
            views[s] = view;
            if (!(view->frame() == rect)) view->setFrame(rect);
            if (view->superview().get() != this) addSubview(view);
        }
    }
    // Headers and footers above the rows, the pinned ones on top.
    for (const auto& [s, view] : footerViews_) bringSubviewToFront(view);
    // Each call puts its view above those before it, so headers end up over footers and, below,
    // the dragged cell over both.
    for (const auto& [s, view] : headerViews_) bringSubviewToFront(view);
    if (reorder_) bringSubviewToFront(reorder_->cell);
}

std::shared_ptr<View> TableView::makeSectionView(std::int64_t s, bool header) {
    if (auto d = delegate()) {
        // A view from the delegate goes before the title; a default band is made when there is
        // just a title.
        auto view = header ? d->tableView_viewForHeaderInSection(*this, s) : d->tableView_viewForFooterInSection(*this, s);
        if (view) return view;
    }
    const auto& section = sections_[static_cast<std::size_t>(s)];
    const auto& title = header ? section.headerTitle : section.footerTitle;
    if (!title) return nullptr;
    return makeTitleView(*title, style_, header);
}

// ---- Scrolling ----

Point TableView::pointForScroll(const Rect& rect, TableViewScrollPosition position) const {
    const EdgeInsets inset = contentInset();
    const Point offset = contentOffset();
    const CGFloat visibleHeight = bounds().height() - inset.top - inset.bottom;
    // In a plain table the section's header stays at the top and would cover a row scrolled right
    // up to it, so its height is kept free.
    CGFloat pinned = 0;
    if (style_ == TableViewStyle::Plain) {
        for (const auto& section : sections_)
            if (rect.minY() >= section.top && rect.minY() < section.bottom) pinned = section.headerHeight;
    }
    // None asks for the smallest movement: a row hidden above, or under the pinned header, goes to
    // the top, one that is cut off below goes to the bottom, and one in full view leaves the
    // offset alone.
    if (position == TableViewScrollPosition::None) {
        const CGFloat top = offset.y + inset.top + pinned;
        if (rect.minY() < top) {
            position = TableViewScrollPosition::Top;
        } else if (rect.maxY() > offset.y + inset.top + visibleHeight) {
            position = TableViewScrollPosition::Bottom;
        } else {
            return offset;
        }
    }
    CGFloat y = offset.y;
    switch (position) {
    case TableViewScrollPosition::Top:
        // A row at 500 under a 22-point header with a top inset of 64 gives 414, so the row starts
        // right below the header.
        y = rect.minY() - pinned - inset.top;
        break;
    case TableViewScrollPosition::Middle:
        y = rect.midY() - visibleHeight / 2 - inset.top;
        break;
    case TableViewScrollPosition::Bottom:
        // A row ending at 544, with 400 points visible and a top inset of 64, gives 80: the
        // visible part then runs from 144 to 544.
        y = rect.maxY() - visibleHeight - inset.top;
        break;
    case TableViewScrollPosition::None:
        break;
    }
    // Rows near either end may stop short of the wanted position because the offset is kept within
    // its limits.
    return clampedOffset({offset.x, y});
}

bool TableView::scrollToRowAtIndexPath_atScrollPosition_animated(const IndexPath& indexPath,
                                                                 TableViewScrollPosition position, bool animated) {
    ensureLoaded();
    if (!rowExists(indexPath)) {
        foundation::log("TableView: cannot scroll to row " + toString(indexPath) + ", which does not exist");
        return false;
    }
    updateContentSize();
    setContentOffset_animated(pointForScroll(rectForRowAtIndexPath(indexPath), position), animated);
    return true;
}

// ---- Selection ----

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (selected_.empty()) return std::nullopt;
    // The set is sorted, so with several rows selected this is the lowest path, not the one chosen
    // first.
    return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }

// Changes the record and, if the row is on screen, its cell, without telling the delegate. A row
// off screen is just recorded; configureCell shows it later.
void TableView::setRowSelected(const IndexPath& indexPath, bool selected) {
    if (selected) {
        selected_.insert(indexPath);
    } else {
        selected_.erase(indexPath);
    }
    auto it = visibleCells_.find(indexPath);
    if (it != visibleCells_.end() && it->second->isSelected() != selected) it->second->setSelected_animated(selected, false);
}

void TableView::selectRowAtIndexPath_animated_scrollPosition(const std::optional<IndexPath>& indexPath, bool animated,
                                                             TableViewScrollPosition position) {
    ensureLoaded();
    if (!indexPath) {
        // Walks a copy, since setRowSelected erases from selected_ and would invalidate the loop's
        // position.
        for (const auto& path : std::set<IndexPath>(selected_)) setRowSelected(path, false);
        return;
    }
    if (!rowExists(*indexPath)) {
        foundation::log("TableView: cannot select row " + toString(*indexPath) + ", which does not exist");
        return;
    }
    if (!allowsMultipleSelection_) {
        for (const auto& path : std::set<IndexPath>(selected_))
            if (path != *indexPath) setRowSelected(path, false);
    }
    setRowSelected(*indexPath, true);
    if (position != TableViewScrollPosition::None)
        scrollToRowAtIndexPath_atScrollPosition_animated(*indexPath, position, animated);
}

void TableView::deselectRowAtIndexPath_animated(const IndexPath& indexPath, bool animated) {
    (void)animated;
    setRowSelected(indexPath, false);
}

bool TableView::canSelectByTouch() const {
    return editing_ ? allowsSelectionDuringEditing_ : allowsSelection_;
}

void TableView::selectByTouch(const IndexPath& indexPath) {
    auto d = delegate();
    // With multiple selection, a tap on a selected row takes it out again; in single mode such a
    // tap goes on as a selection.
    if (allowsMultipleSelection_ && selected_.count(indexPath)) {
        auto target = d ? d->tableView_willDeselectRowAtIndexPath(*this, indexPath) : indexPath;
        if (!target || !rowExists(*target)) return;
        setRowSelected(*target, false);
        if (d) d->tableView_didDeselectRowAtIndexPath(*this, *target);
        return;
    }
    // The delegate may name another row or refuse with no value. A refusal ends here, before the
    // earlier selection is touched.
    auto target = d ? d->tableView_willSelectRowAtIndexPath(*this, indexPath) : indexPath;
    if (!target || !rowExists(*target)) return;
    if (!allowsMultipleSelection_) {
        for (const auto& previous : std::set<IndexPath>(selected_)) {
            if (previous == *target) continue;
            auto leaving = d ? d->tableView_willDeselectRowAtIndexPath(*this, previous) : previous;
            // If the delegate refuses to give up the earlier row, that row stays selected beside
            // the new one.
            if (!leaving || !rowExists(*leaving)) continue;
            setRowSelected(*leaving, false);
            if (d) d->tableView_didDeselectRowAtIndexPath(*this, *leaving);
        }
    }
    // Recorded before the delegate hears of it, so a handler that reads the selection, or
    // deselects the row at once, works on the new state.
    setRowSelected(*target, true);
    if (d) d->tableView_didSelectRowAtIndexPath(*this, *target);
}

void TableView::clearHighlight() {
    if (!highlighted_) return;
    const IndexPath path = *highlighted_;
    // Reset before the calls below, so that a handler leading back here finds nothing left to
    // clear.
    highlighted_.reset();
    auto it = visibleCells_.find(path);
    if (it != visibleCells_.end()) it->second->setHighlighted_animated(false, false);
    if (auto d = delegate()) d->tableView_didUnhighlightRowAtIndexPath(*this, path);
}

void TableView::touchesBegan_withEvent(const TouchSet& touches, Event* event) {
    clearHighlight();
    // One finger at a time presses a row; a second finger or a running drag leaves the rows alone.
    if (touches.size() != 1 || (event && event->allTouches().size() > 1) || reorder_) return;
    // A touch that caught the table while it was moving is meant to stop it, so it does not press
    // a row.
    if (touchStoppedMotion() || !canSelectByTouch()) return;
    auto path = indexPathForRowAtPoint(touches.front()->locationInView(this));
    if (!path) return;
    auto d = delegate();
    // Refusing the highlight also prevents selection, because touchesEnded acts just on a
    // highlighted row.
    if (d && !d->tableView_shouldHighlightRowAtIndexPath(*this, *path)) return;
    highlighted_ = path;
    if (auto cell = cellForRowAtIndexPath(*path)) cell->setHighlighted_animated(true, false);
    if (d) d->tableView_didHighlightRowAtIndexPath(*this, *path);
}

void TableView::touchesMoved_withEvent(const TouchSet& touches, Event* event) {
    (void)touches;
    (void)event;
}

void TableView::touchesEnded_withEvent(const TouchSet& touches, Event* event) {
    (void)event;
    if (!highlighted_) return;
    // Copied because clearHighlight resets the member, while the path is still needed for the
    // comparison and the selection.
    const IndexPath path = *highlighted_;
    clearHighlight();
    // The finger must lift over the row it pressed.
    if (touches.empty() || indexPathForRowAtPoint(touches.front()->locationInView(this)) != path) return;
    selectByTouch(path);
}

void TableView::touchesCancelled_withEvent(const TouchSet& touches, Event* event) {
    (void)touches;
    (void)event;
    clearHighlight();
}

// Together with the next two methods this leaves a touch on a reorder control to its cell: it is
// not cancelled for scrolling, it arrives without delay, and the table's own pan does not begin
// with it.
bool TableView::touchesShouldCancelInContentView(View& view) {
    for (const auto& [path, cell] : visibleCells_)
        if (cell->isReorderControl(&view)) return false;
    return ScrollView::touchesShouldCancelInContentView(view);
}

bool TableView::touchesShouldBeDelayedInContentView(View& view) {
    for (const auto& [path, cell] : visibleCells_)
        if (cell->isReorderControl(&view)) return false;
    return ScrollView::touchesShouldBeDelayedInContentView(view);
}

bool TableView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    if (&recognizer == panGestureRecognizer().get()) {
        for (const auto& touch : recognizer.touches()) {
            for (const auto& [path, cell] : visibleCells_)
                if (cell->isReorderControl(touch->view().get())) return false;
        }
    }
    return ScrollView::gestureRecognizerShouldBegin(recognizer);
}

// ---- Updates ----

void TableView::beginUpdates() {
    // Calls may nest; the outermost one creates the collection and the inner ones add to it.
    if (updateDepth_++ == 0) pendingUpdates_ = std::make_unique<Updates>();
}

void TableView::endUpdates() {
    if (updateDepth_ == 0) {
        foundation::log("TableView: endUpdates without beginUpdates");
        return;
    }
    if (--updateDepth_ > 0) return;
    // Taken out of the member first, so that row changes made from callbacks during applyUpdates
    // are not added to the batch being applied.
    auto updates = std::move(pendingUpdates_);
    if (updates) applyUpdates(*updates);
}

void TableView::insertRowsAtIndexPaths_withRowAnimation(const std::vector<IndexPath>& indexPaths,
                                                        TableViewRowAnimation animation) {
    (void)animation;
    Updates single;
    // Inside a batch the change joins the pending ones; outside, it goes into a local collection
    // that is applied at once. The other change methods follow the same pattern, and those that
    // take an animation ignore it.
    Updates& updates = pendingUpdates_ ? *pendingUpdates_ : single;
    updates.insertRows.insert(indexPaths.begin(), indexPaths.end());
    if (!pendingUpdates_) applyUpdates(single);
}

void TableView::deleteRowsAtIndexPaths_withRowAnimation(const std::vector<IndexPath>& indexPaths,
                                                        TableViewRowAnimation animation) {
    (void)animation;
    Updates single;
    Updates& updates = pendingUpdates_ ? *pendingUpdates_ : single;
    updates.deleteRows.insert(indexPaths.begin(), indexPaths.end());
    if (!pendingUpdates_) applyUpdates(single);
}

void TableView::reloadRowsAtIndexPaths_withRowAnimation(const std::vector<IndexPath>& indexPaths,
                                                        TableViewRowAnimation animation) {
    (void)animation;
    Updates single;
    Updates& updates = pendingUpdates_ ? *pendingUpdates_ : single;
    updates.reloadRows.insert(indexPaths.begin(), indexPaths.end());
    if (!pendingUpdates_) applyUpdates(single);
}

void TableView::moveRowAtIndexPath_toIndexPath(const IndexPath& indexPath, const IndexPath& newIndexPath) {
    Updates single;
    Updates& updates = pendingUpdates_ ? *pendingUpdates_ : single;
    updates.moves.emplace_back(indexPath, newIndexPath);
    if (!pendingUpdates_) applyUpdates(single);
}

void TableView::insertSections_withRowAnimation(const std::set<std::int64_t>& sections, TableViewRowAnimation animation) {
    (void)animation;
    Updates single;
    Updates& updates = pendingUpdates_ ? *pendingUpdates_ : single;
    updates.insertSections.insert(sections.begin(), sections.end());
    if (!pendingUpdates_) applyUpdates(single);
}

void TableView::deleteSections_withRowAnimation(const std::set<std::int64_t>& sections, TableViewRowAnimation animation) {
    (void)animation;
    Updates single;
    Updates& updates = pendingUpdates_ ? *pendingUpdates_ : single;
    updates.deleteSections.insert(sections.begin(), sections.end());
    if (!pendingUpdates_) applyUpdates(single);
}

void TableView::reloadSections_withRowAnimation(const std::set<std::int64_t>& sections, TableViewRowAnimation animation) {
    (void)animation;
    Updates single;
    Updates& updates = pendingUpdates_ ? *pendingUpdates_ : single;
    updates.reloadSections.insert(sections.begin(), sections.end());
    if (!pendingUpdates_) applyUpdates(single);
}

void TableView::applyUpdates(const Updates& updates) {
    if (!loaded_) {
        // Nothing was shown yet: the data source's new state is all there is.
        tileNeeded_ = true;
        setNeedsLayout();
        return;
    }
    // Taken before rebuildGeometry replaces sections_; the checks and the row ranges of reloaded
    // sections need the old state.
    const std::vector<std::int64_t> oldCounts = rowCounts();
    const auto oldSectionCount = static_cast<std::int64_t>(sections_.size());
    IndexPathChanges changes;
    changes.deletedSections = updates.deleteSections;
    changes.insertedSections = updates.insertSections;
    changes.deletedItems = updates.deleteRows;
    changes.insertedItems = updates.insertRows;
    changes.movedItems = updates.moves;
    // Reloaded rows keep their place; their cells are asked for again.
    std::set<IndexPath> reloaded = updates.reloadRows;
    for (auto section : updates.reloadSections) {
        if (section < 0 || section >= oldSectionCount) continue;
        // Reloading a section becomes reloading each row it had before the update; section numbers
        // outside the old range are passed over.
        for (std::int64_t r = 0; r < oldCounts[static_cast<std::size_t>(section)]; ++r) reloaded.insert({section, r});
    }

    // The data source must already hold the new state when the update is applied. With three
    // sections, one deleted and two inserted, it has to report four now.
    rebuildGeometry();
    // The data source must now hold what the changes say it holds.
    bool consistent = static_cast<std::int64_t>(sections_.size()) ==
                      oldSectionCount - static_cast<std::int64_t>(changes.deletedSections.size()) +
                          static_cast<std::int64_t>(changes.insertedSections.size());
    for (std::int64_t s = 0; consistent && s < static_cast<std::int64_t>(sections_.size()); ++s) {
        // No expected count means there is nothing to compare for that section.
        auto expected = changes.expectedCount(s, oldSectionCount, oldCounts);
        if (expected && *expected != numberOfRowsInSection(s)) consistent = false;
    }
    for (const auto& path : changes.deletedItems)
        if (path.section() < 0 || path.section() >= oldSectionCount || path.row() < 0 ||
            path.row() >= oldCounts[static_cast<std::size_t>(path.section())])
            consistent = false;
    if (!consistent) {
        foundation::log("TableView: the data source's rows do not match the inserted and deleted rows; reloading all");
        // Cells cannot be matched to rows when the numbers disagree, so everything is fetched
        // anew, at the cost of the selection and the press.
        reloadData();
        return;
    }
    remapRows(changes, reloaded);
    for (auto section : updates.reloadSections) {
        for (auto* views : {&headerViews_, &footerViews_}) {
            auto it = views->find(section);
            if (it == views->end()) continue;
            it->second->removeFromSuperview();
            views->erase(it);
        }
    }
    tileNeeded_ = true;
    // Tiled at once rather than at the next layout, so the cells match the new rows when the call
    // returns.
    tile();
}

void TableView::remapRows(const IndexPathChanges& changes, const std::set<IndexPath>& reloaded) {
    auto cells = std::move(visibleCells_);
    visibleCells_.clear();
    for (const auto& [path, cell] : cells) {
        auto next = changes.map(path);
        // A deleted row has no new path, and a reloaded one gives up its cell; both cells go to
        // the pool, and tiling then asks the data source for the reloaded row again.
        if (!next || reloaded.count(path)) {
            enqueueCell(cell, path);
            continue;
        }
        // The surviving cell is filed under its new path as it is, without asking the data source;
        // tileCells gives it its new frame.
        visibleCells_[*next] = cell;
    }
    // The selection moves with its rows. Deleted rows drop out, while reloaded ones stay selected,
    // and configureCell marks their new cells.
    std::set<IndexPath> selected;
    for (const auto& path : selected_)
        if (auto next = changes.map(path)) selected.insert(*next);
    selected_ = std::move(selected);
    if (highlighted_) clearHighlight();
    // Section views are made again where they now belong.
    for (auto* views : {&headerViews_, &footerViews_}) {
        std::map<std::int64_t, std::shared_ptr<View>> moved;
        for (const auto& [section, view] : *views) {
            // A surviving section takes its view along to its new number, and the view of a
            // deleted one is removed.
            auto next = changes.mapSection(section);
            if (next) {
                moved[*next] = view;
            } else {
                view->removeFromSuperview();
            }
        }
        *views = std::move(moved);
    }
}

// ---- Editing and reordering ----

void TableView::setEditing_animated(bool editing, bool animated) {
    // Leaving edit mode in the middle of a drag cancels it, and the row returns to its old place.
    if (!editing && reorder_) reorderTouchEnded(true);
    editing_ = editing;
    clearHighlight();
    for (const auto& [path, cell] : visibleCells_) {
        configureCell(*cell, path);
        cell->setEditing_animated(editing, animated);
    }
}

void TableView::reorderTouchBegan(TableViewCell& cell, Touch& touch) {
    // Dragging is limited to edit mode and to one row at a time.
    if (reorder_ || !editing_) return;
    auto path = indexPathForCell(&cell);
    if (!path || !rowCanMove(*path)) return;
    clearHighlight();
    auto it = visibleCells_.find(*path);
    reorder_ = std::make_unique<Reorder>();
    reorder_->cell = it->second;
    reorder_->source = *path;
    reorder_->destination = *path;
    reorder_->height = cell.frame().height();
    // Keeps the row from jumping under the finger: touched at y 130 with its top at 110, the
    // offset is 20, and each move sets the top to the finger's y less 20.
    reorder_->grabOffset = touch.locationInView(this).y - cell.frame().minY();
    bringSubviewToFront(reorder_->cell);
}

std::optional<IndexPath> TableView::proposedReorderDestination() const {
    if (!reorder_ || sections_.empty()) return std::nullopt;
    const CGFloat middle = reorder_->cell->frame().midY();
    // The section under the dragged row's middle (the first or last one beyond the ends).
    std::size_t s = 0;
    while (s + 1 < sections_.size() && middle >= sections_[s].bottom) ++s;
    const auto section = static_cast<std::int64_t>(s);
    // Its place: after every other row of that section whose middle lies above.
    std::int64_t row = 0;
    const auto& info = sections_[s];
    for (std::size_t r = 0; r < info.rowTops.size(); ++r) {
        if (IndexPath(section, static_cast<std::int64_t>(r)) == reorder_->source) continue;
        // Compares with the resting places in sections_, not with the shifted frames. With four
        // rows of 44 from y 0, dragging row 0 until its middle is at 122 passes the middles 66 and
        // 110 but not 154, so the proposed row is 2.
        if (info.rowTops[r] + info.rowHeights[r] / 2 < middle) ++row;
    }
    return IndexPath(section, row);
}

void TableView::reorderTouchMoved(Touch& touch) {
    if (!reorder_) return;
    const CGFloat low = sectionsTop_;
    // The row can be moved from the top of the first section to the end of the last rows. The
    // outer max keeps the upper limit from falling below the lower one, which std::clamp requires.
    const CGFloat high = std::max(low, (sections_.empty() ? low : sections_.back().rowsBottom) - reorder_->height);
    Rect frame = reorder_->cell->frame();
    frame.origin.y = std::clamp(touch.locationInView(this).y - reorder_->grabOffset, low, high);
    reorder_->cell->setFrame(frame);
    if (auto proposed = proposedReorderDestination()) {
        IndexPath target = *proposed;
        if (auto d = delegate())
            target = d->tableView_targetIndexPathForMoveFromRowAtIndexPath_toProposedIndexPath(*this, reorder_->source,
                                                                                              *proposed);
        // A destination must be a place the row can take.
        const bool sameSection = target.section() == reorder_->source.section();
        // Within its own section of four rows the row can take places 0 to 3, as it is not counted
        // itself; in another section of four it can also go last, at 4. An answer outside this
        // leaves the previous destination in force.
        if (target.section() >= 0 && target.section() < static_cast<std::int64_t>(sections_.size()) && target.row() >= 0 &&
            target.row() <= numberOfRowsInSection(target.section()) - (sameSection ? 1 : 0))
            reorder_->destination = target;
    }
    layoutReorder();
}

void TableView::layoutReorder() {
    if (!reorder_) return;
    const IndexPath& source = reorder_->source;
    const IndexPath& destination = reorder_->destination;
    const CGFloat height = reorder_->height;
    for (const auto& [path, cell] : visibleCells_) {
        if (cell == reorder_->cell) continue;
        // The other rows close the gap the dragged row left and open one where it would land.
        CGFloat shift = 0;
        // Rows after the source move up by its height, and those at or after the destination move
        // down by it. With source 0 and destination 2, rows 1 and 2 move up, while for row 3 the
        // two shifts cancel out.
        const bool afterSource = path.section() > source.section() ||
                                 (path.section() == source.section() && path.row() > source.row());
        if (afterSource) shift -= height;
        // Brings the row into the destination's numbering, which leaves the source out.
        const std::int64_t rowWithoutSource =
            (path.section() == source.section() && path.row() > source.row()) ? path.row() - 1 : path.row();
        const bool atOrAfterDestination = path.section() > destination.section() ||
                                          (path.section() == destination.section() && rowWithoutSource >= destination.row());
        if (atOrAfterDestination) shift += height;
        // Starts from the resting place each time, so repeated calls do not add up their shifts.
        Rect rect = rectForRowAtIndexPath(path);
        rect.origin.y += shift;
        if (!(cell->frame() == rect)) cell->setFrame(rect);
    }
}

void TableView::reorderTouchEnded(bool cancelled) {
    if (!reorder_) return;
    const IndexPath source = reorder_->source;
    const IndexPath destination = cancelled ? source : reorder_->destination;
    // Ends the drag before tiling, so the cell is handled like the others again and settles at its
    // row's place. When nothing moved, this alone brings it back.
    reorder_.reset();
    if (destination == source) {
        tileNeeded_ = true;
        tile();
        return;
    }
    // The table shows the row in its new place before the data source hears of the move (which
    // may reload the table).
    auto& from = sections_[static_cast<std::size_t>(source.section())];
    const CGFloat height = from.rowHeights[static_cast<std::size_t>(source.row())];
    // Taken out before it is put in, since the destination is numbered without the source row. Row
    // 0 of four going to place 3 lands behind the three that remain.
    from.rowHeights.erase(from.rowHeights.begin() + source.row());
    auto& to = sections_[static_cast<std::size_t>(destination.section())];
    to.rowHeights.insert(to.rowHeights.begin() + destination.row(), height);
    restackGeometry();
    IndexPathChanges changes;
    changes.movedItems.emplace_back(source, destination);
    // Renumbers cells and selection for this one move; with nothing to reload, the dragged row
    // keeps its cell.
    remapRows(changes, {});
    tileNeeded_ = true;
    tile();
    // The table has changed its own record without asking for the counts again, so the data source
    // has to make the same move in its data to stay in step.
    if (auto source_ = dataSource()) source_->tableView_moveRowAtIndexPath_toIndexPath(*this, source, destination);
}

}  // namespace platform::ui
