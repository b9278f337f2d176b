// platform::ui::TableView: stands in for the phone's table view (UITableView): a vertical scroll
// view of rows in sections, whose cells come from a data source and are reused as they scroll.
//
// Reproduced:
// - plain and grouped styles; sections and rows from the data source; heights per row, header
//   and footer from the delegate (any answer is used as it is, 0.01 included), otherwise
//   rowHeight (44), sectionHeaderHeight and sectionFooterHeight (22) where a header or footer
//   has a view or a title (plain: none otherwise; grouped: 10); the table header and footer
//   views above and below the sections;
// - cells only for the rows on screen: a row that leaves the bounds gives its cell to the reuse
//   pool of its identifier (cells without one are dropped), dequeueReusableCellWithIdentifier
//   hands them out again (after prepareForReuse); registered classes make new cells on demand;
//   a reload gives each row still on screen the cell it had when the data source dequeues the
//   rows from the top, as the table asks for them;
// - section header and footer views (the delegate's, or a default one with the data source's
//   title) made when they come on screen; in the plain style the header of the section at the
//   top stays pinned to the top of the visible area while its section shows;
// - selection and deselection, by program (no delegate calls) and by a tap on a row (highlight
//   on touch, selection on lift, with the delegate calls in the order of TableViewDelegate.h; a
//   drag that scrolls cancels the touch and selects nothing); single and multiple selection;
//   allowsSelection, allowsSelectionDuringEditing;
// - scrollToRowAtIndexPath with the positions none, top, middle and bottom (answers NO, and
//   scrolls nowhere, for a row that does not exist: the phone raises), selectRowAtIndexPath with
//   a scroll position, rectForRowAtIndexPath, rectForSection, rectForHeaderInSection (the place
//   in the content, not pinned), rectForFooterInSection, indexPathForRowAtPoint,
//   indexPathsForRowsInRect, indexPathForCell, cellForRowAtIndexPath, visibleCells,
//   indexPathsForVisibleRows;
// - reloadData; reloading, inserting and deleting rows and sections, moving rows, alone or
//   grouped in beginUpdates/endUpdates (deletions and reloads name rows before the update,
//   insertions rows after it); the counts the data source gives afterwards must match, otherwise
//   the table logs the inconsistency and reloads everything (the phone raises);
// - editing mode: cells indent (editing style from the delegate) and, for rows the data source
//   lets move, show a reorder control; dragging it moves the row: the delegate may redirect the
//   destination, and on release the data source hears tableView_moveRowAtIndexPath_toIndexPath
//   once the table already shows the row in its new place;
// - separators (style, colour, insets), the background view behind the rows.
// Row animations are accepted and ignored: changes show at once. Indexes, swipe-to-delete and
// the delete confirmation are left out (no caller needs them).
// Coordinates: row rectangles and points are in the table's content space (its bounds space).
// Main thread only; data source and delegate are held weakly.
// Tests: tests/platform/ui/TableViewTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace platform::ui {

// The phone's table styles (UITableViewStyle).
enum class TableViewStyle { Plain = 0, Grouped = 1 };
// The phone's scroll positions (UITableViewScrollPosition).
enum class TableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };
// The phone's row animations (UITableViewRowAnimation); accepted, shown at once.
enum class TableViewRowAnimation { Fade = 0, Right = 1, Left = 2, Top = 3, Bottom = 4, None = 5, Middle = 6, Automatic = 100 };

class TableView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& reuseIdentifier)>;

    static constexpr CGFloat kDefaultRowHeight = 44;
    static constexpr CGFloat kDefaultSectionHeaderHeight = 22;
    static constexpr CGFloat kDefaultSectionFooterHeight = 22;
    // The gap of a grouped section without header or footer content.
    static constexpr CGFloat kGroupedSectionGap = 10;

    TableView();
    explicit TableView(const Rect& frame, TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;

    TableViewStyle style() const { return style_; }

    // ---- Data source and delegate ----
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    // Virtual: a table that is its own data source (a sideways table) keeps the given one and
    // forwards to it.
    virtual void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    std::shared_ptr<TableViewDelegate> delegate() const { return tableDelegate_.lock(); }
    // Also the scroll view delegate.
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

    // ---- Geometry settings ----
    CGFloat rowHeight() const { return rowHeight_; }
    void setRowHeight(CGFloat height);
    CGFloat sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(CGFloat height);
    CGFloat sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(CGFloat height);
    std::shared_ptr<View> tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(std::shared_ptr<View> view);
    std::shared_ptr<View> tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(std::shared_ptr<View> view);
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style);
    std::optional<Color> separatorColor() const { return separatorColor_; }
    void setSeparatorColor(std::optional<Color> color);
    EdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(const EdgeInsets& inset);

    // ---- Data ----
    // Forgets every row and asks the data source again; the cells on screen go to the reuse pool.
    // Virtual: lists override it to do their own work around the reload.
    virtual void reloadData();
    std::int64_t numberOfSections();
    std::int64_t numberOfRowsInSection(std::int64_t section);

    // ---- Cells ----
    // A cell from the pool of the identifier (after prepareForReuse), a new one of the class
    // registered for it, or nullptr.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    // The same, but never nullptr when a class is registered (nullptr, logged, otherwise).
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier_forIndexPath(const std::string& identifier,
                                                                                 const IndexPath& indexPath);
    // registerClass:forCellReuseIdentifier: a factory of cells for the identifier (an empty
    // factory unregisters).
    void registerClass_forCellReuseIdentifier(CellFactory factory, const std::string& identifier);
    // The cell showing a row; nullptr when the row is not on screen.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath);
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell);
    // In row order.
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    std::shared_ptr<View> headerViewForSection(std::int64_t section);
    std::shared_ptr<View> footerViewForSection(std::int64_t section);

    // ---- Geometry (content space) ----
    Rect rectForSection(std::int64_t section);
    Rect rectForHeaderInSection(std::int64_t section);
    Rect rectForFooterInSection(std::int64_t section);
    // The null rectangle for a row that does not exist.
    Rect rectForRowAtIndexPath(const IndexPath& indexPath);
    std::optional<IndexPath> indexPathForRowAtPoint(Point point);
    std::vector<IndexPath> indexPathsForRowsInRect(const Rect& rect);

    // ---- Scrolling ----
    // Answers NO and scrolls nowhere when the row does not exist.
    virtual bool scrollToRowAtIndexPath_atScrollPosition_animated(const IndexPath& indexPath, TableViewScrollPosition position,
                                                          bool animated);

    // ---- Selection ----
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
    bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool allows) { allowsSelectionDuringEditing_ = allows; }
    // The first selected row (in row order).
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;
    // nullopt deselects every row. Selecting a row (single selection) deselects the others.
    // Scroll position none does not scroll. No delegate calls.
    virtual void selectRowAtIndexPath_animated_scrollPosition(const std::optional<IndexPath>& indexPath, bool animated,
                                                      TableViewScrollPosition position);
    virtual void deselectRowAtIndexPath_animated(const IndexPath& indexPath, bool animated);

    // ---- Updates ----
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths_withRowAnimation(const std::vector<IndexPath>& indexPaths,
                                                 TableViewRowAnimation animation);
    void deleteRowsAtIndexPaths_withRowAnimation(const std::vector<IndexPath>& indexPaths,
                                                 TableViewRowAnimation animation);
    void reloadRowsAtIndexPaths_withRowAnimation(const std::vector<IndexPath>& indexPaths,
                                                 TableViewRowAnimation animation);
    void moveRowAtIndexPath_toIndexPath(const IndexPath& indexPath, const IndexPath& newIndexPath);
    void insertSections_withRowAnimation(const std::set<std::int64_t>& sections, TableViewRowAnimation animation);
    void deleteSections_withRowAnimation(const std::set<std::int64_t>& sections, TableViewRowAnimation animation);
    void reloadSections_withRowAnimation(const std::set<std::int64_t>& sections, TableViewRowAnimation animation);

    // ---- Editing ----
    bool isEditing() const { return editing_; }
    void setEditing(bool editing) { setEditing_animated(editing, false); }
    virtual void setEditing_animated(bool editing, bool animated);

    // ---- View and scroll view ----
    void layoutSubviews() override;
    bool touchesShouldCancelInContentView(View& view) override;
    bool touchesShouldBeDelayedInContentView(View& view) override;
    // A drag that starts on a reorder control moves the row, not the table.
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;
    void touchesBegan_withEvent(const TouchSet& touches, Event* event) override;
    void touchesMoved_withEvent(const TouchSet& touches, Event* event) override;
    void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
    void touchesCancelled_withEvent(const TouchSet& touches, Event* event) override;

    // ---- Used by the cells' reorder controls ----
    void reorderTouchBegan(TableViewCell& cell, Touch& touch);
    void reorderTouchMoved(Touch& touch);
    void reorderTouchEnded(bool cancelled);

protected:
    void contentOffsetDidChange() override;

private:
    struct Section {
        CGFloat top = 0;
        CGFloat headerHeight = 0;
        CGFloat footerHeight = 0;
        std::vector<CGFloat> rowTops;  // absolute, content space
        std::vector<CGFloat> rowHeights;
        CGFloat rowsBottom = 0;
        CGFloat bottom = 0;
        std::optional<std::string> headerTitle;
        std::optional<std::string> footerTitle;
    };
    struct Reorder;
    struct Updates;

    void ensureLoaded();
    void rebuildGeometry();
    void restackGeometry();
    void updateContentSize();
    void tile();
    void tileCells(const Rect& visible);
    void tileSectionViews(const Rect& visible);
    std::shared_ptr<View> makeSectionView(std::int64_t section, bool header);
    void configureCell(TableViewCell& cell, const IndexPath& indexPath);
    void enqueueCell(const std::shared_ptr<TableViewCell>& cell, const IndexPath& indexPath);
    void dropAllCells();
    bool rowExists(const IndexPath& indexPath) const;
    bool canSelectByTouch() const;
    void selectByTouch(const IndexPath& indexPath);
    void setRowSelected(const IndexPath& indexPath, bool selected);
    void clearHighlight();
    bool rowCanMove(const IndexPath& indexPath);
    void applyUpdates(const Updates& updates);
    void remapRows(const IndexPathChanges& changes, const std::set<IndexPath>& reloaded);
    std::vector<std::int64_t> rowCounts() const;
    void layoutReorder();
    std::optional<IndexPath> proposedReorderDestination() const;
    Point pointForScroll(const Rect& rect, TableViewScrollPosition position) const;

    TableViewStyle style_ = TableViewStyle::Plain;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> tableDelegate_;
    CGFloat rowHeight_ = kDefaultRowHeight;
    CGFloat sectionHeaderHeight_ = kDefaultSectionHeaderHeight;
    CGFloat sectionFooterHeight_ = kDefaultSectionFooterHeight;
    std::shared_ptr<View> tableHeaderView_;
    std::shared_ptr<View> tableFooterView_;
    std::shared_ptr<View> backgroundView_;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    std::optional<Color> separatorColor_;
    EdgeInsets separatorInset_{0, 15, 0, 0};

    bool loaded_ = false;
    std::vector<Section> sections_;
    CGFloat sectionsTop_ = 0;
    CGFloat contentHeight_ = 0;

    std::map<IndexPath, std::shared_ptr<TableViewCell>> visibleCells_;
    std::map<std::int64_t, std::shared_ptr<View>> headerViews_;
    std::map<std::int64_t, std::shared_ptr<View>> footerViews_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reusePool_;
    std::map<std::string, CellFactory> factories_;
    bool tiling_ = false;
    bool tileNeeded_ = true;

    std::set<IndexPath> selected_;
    std::optional<IndexPath> highlighted_;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;
    bool allowsSelectionDuringEditing_ = false;
    bool editing_ = false;

    int updateDepth_ = 0;
    std::unique_ptr<Updates> pendingUpdates_;
    std::unique_ptr<Reorder> reorder_;
};

}  // namespace platform::ui
