/*
 * Lays a vertical table on its side with two opposite rotations: the whole table is turned one way
 * and the content of each cell is turned back, so it reads upright. Geometry given in screen terms
 * is converted on its way to the base class. For data the table stands between the base class and
 * the caller's source, passing requests on with sections and index paths unchanged, since the turn
 * affects only how rows are drawn. The source is held weakly and looked up again for each request,
 * so once it is gone the table reports no rows.
 */
#include "ui/SPXHorizontalTableView.h"

#include <array>
#include <cmath>

using platform::graphics::AffineTransform;
using platform::graphics::Color;
using platform::ui::TableViewCell;

namespace {

// Used negated for the table and as it stands for the cell content; the two must cancel out or the
// cells would appear tilted.
constexpr float kQuarterTurn = static_cast<float>(M_PI / 2);

// The optional instance methods of the table data-source interface.
constexpr std::array<std::string_view, 9> kOptionalSelectors = {
    "numberOfSectionsInTableView:",
    "sectionIndexTitlesForTableView:",
    "tableView:titleForHeaderInSection:",
    "tableView:titleForFooterInSection:",
    "tableView:canEditRowAtIndexPath:",
    "tableView:canMoveRowAtIndexPath:",
    "tableView:sectionForSectionIndexTitle:atIndex:",
    "tableView:commitEditingStyle:forRowAtIndexPath:",
    "tableView:moveRowAtIndexPath:toIndexPath:",
};

}  // namespace

// Applies no rotation: a table made this way stays upright until its first setFrame.
SPXHorizontalTableView::SPXHorizontalTableView() = default;

SPXHorizontalTableView::SPXHorizontalTableView(const Rect& frame, platform::ui::TableViewStyle style)
    : TableView(Rect(), style) {
    // The base initialiser set its frame without the turn; set it again in screen terms.
    SPXHorizontalTableView::setFrame(frame);
}

SPXHorizontalTableView::~SPXHorizontalTableView() = default;

// Compares the whole selector, colons included. The row count and cell methods are not in the
// list, so they give false here although the table implements them.
bool SPXHorizontalTableView::isOptionalDataSourceSelector(std::string_view selector) {
    for (std::string_view optional : kOptionalSelectors)
        if (optional == selector) return true;
    return false;
}

// The table must already be owned by a shared_ptr, so this cannot be called from a constructor.
// The caller's source is stored first, so anything the base class asks while it takes the new
// source is answered from the right object. An empty source still leaves the table as its own
// source, with zero rows.
void SPXHorizontalTableView::setDataSource(std::weak_ptr<platform::ui::TableViewDataSource> dataSource) {
    horizontalDataSource_ = std::move(dataSource);
    auto self = std::dynamic_pointer_cast<SPXHorizontalTableView>(shared_from_this());
    // Passed as a weak pointer, because a strong reference to itself would keep the table from
    // ever being freed.
    TableView::setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>(self));
}

void SPXHorizontalTableView::setFrame(const Rect& frame) {
    const auto x = frame.origin.x;
    const auto y = frame.origin.y;
    const auto w = frame.size.width;
    const auto h = frame.size.height;
    // Untransformed first, so the platform takes the rectangle as the table's own frame.
    setTransform(AffineTransform::identity());
    // Swaps the sides around a fixed centre. For (10, 20, 300, 50) the table gets (135, -105, 50,
    // 300): both have their centre at (160, 45), and the rotation about it brings the long side
    // back to horizontal.
    TableView::setFrame(Rect{x + (w - h) / 2, y + (h - w) / 2, h, w});
    setTransform(AffineTransform::makeRotation(-kQuarterTurn));
}

// After the turn the table's top lies at the screen's left and its left at the screen's bottom.
// Screen insets of top 1, left 2, bottom 3, right 4 therefore go in as top 2, left 3, bottom 4,
// right 1.
void SPXHorizontalTableView::setContentInset(const EdgeInsets& inset) {
    TableView::setContentInset(turnedInsets(inset));
}

void SPXHorizontalTableView::setScrollIndicatorInsets(const EdgeInsets& insets) {
    TableView::setScrollIndicatorInsets(turnedInsets(insets));
}

bool SPXHorizontalTableView::touchesShouldCancelInContentView(platform::ui::View& view) {
    (void)view;
    return true;
}

// ---- Data source ----

std::int64_t SPXHorizontalTableView::tableView_numberOfRowsInSection(TableView& tableView, std::int64_t section) {
    auto source = horizontalDataSource();
    return source ? source->tableView_numberOfRowsInSection(tableView, section) : 0;
}

std::shared_ptr<TableViewCell> SPXHorizontalTableView::tableView_cellForRowAtIndexPath(TableView& tableView,
                                                                                      const IndexPath& indexPath) {
    auto source = horizontalDataSource();
    if (!source) return nullptr;
    auto cell = source->tableView_cellForRowAtIndexPath(tableView, indexPath);
    if (!cell) return nullptr;
    // Sets an absolute rotation instead of adding to the present one, so a cell that the source
    // hands out again is not turned twice. It goes on the content view and leaves the cell's own
    // transform alone.
    cell->contentView()->setTransform(AffineTransform::makeRotation(kQuarterTurn));
    // Replaces whatever background colour the source gave the cell; a strip that needs a colour
    // has to put it on the content view or behind the table.
    cell->setBackgroundColor(Color::clear());
    return cell;
}

// A nullopt means either that the source is gone or that it gave no answer, and the base class
// cannot tell which. The title, edit and move queries below follow the same pattern.
std::optional<std::int64_t> SPXHorizontalTableView::numberOfSectionsInTableView(TableView& tableView) {
    auto source = horizontalDataSource();
    return source ? source->numberOfSectionsInTableView(tableView) : std::nullopt;
}

std::optional<std::string> SPXHorizontalTableView::tableView_titleForHeaderInSection(TableView& tableView,
                                                                                    std::int64_t section) {
    auto source = horizontalDataSource();
    return source ? source->tableView_titleForHeaderInSection(tableView, section) : std::nullopt;
}

std::optional<std::string> SPXHorizontalTableView::tableView_titleForFooterInSection(TableView& tableView,
                                                                                    std::int64_t section) {
    auto source = horizontalDataSource();
    return source ? source->tableView_titleForFooterInSection(tableView, section) : std::nullopt;
}

std::optional<bool> SPXHorizontalTableView::tableView_canEditRowAtIndexPath(TableView& tableView,
                                                                           const IndexPath& indexPath) {
    auto source = horizontalDataSource();
    return source ? source->tableView_canEditRowAtIndexPath(tableView, indexPath) : std::nullopt;
}

std::optional<bool> SPXHorizontalTableView::tableView_canMoveRowAtIndexPath(TableView& tableView,
                                                                           const IndexPath& indexPath) {
    auto source = horizontalDataSource();
    return source ? source->tableView_canMoveRowAtIndexPath(tableView, indexPath) : std::nullopt;
}

// With no source left the move is dropped silently, and so is an edit in the commit method below.
void SPXHorizontalTableView::tableView_moveRowAtIndexPath_toIndexPath(TableView& tableView,
                                                                     const IndexPath& sourceIndexPath,
                                                                     const IndexPath& destinationIndexPath) {
    if (auto source = horizontalDataSource())
        source->tableView_moveRowAtIndexPath_toIndexPath(tableView, sourceIndexPath, destinationIndexPath);
}

void SPXHorizontalTableView::tableView_commitEditingStyle_forRowAtIndexPath(
    TableView& tableView, platform::ui::TableViewCellEditingStyle editingStyle, const IndexPath& indexPath) {
    if (auto source = horizontalDataSource())
        source->tableView_commitEditingStyle_forRowAtIndexPath(tableView, editingStyle, indexPath);
}

// Gives the source's current answer, so it can change when the source is replaced or freed.
// Selectors outside the optional list give false even if the source implements them.
bool SPXHorizontalTableView::respondsToSelector(std::string_view selector) const {
    if (!isOptionalDataSourceSelector(selector)) return false;
    auto source = horizontalDataSource_.lock();
    return source && source->respondsToSelector(selector);
}
