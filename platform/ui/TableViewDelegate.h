// platform::ui::TableViewDelegate: stands in for the phone's table delegate (UITableViewDelegate),
// which is also the table's scroll view delegate. Held weakly by the table; every method is
// optional. Methods whose absence changes what the table does answer std::optional (nullopt:
// "does not answer"); the others have the phone's default as their default.
// Selection by a finger calls, in order: tableView_willSelectRowAtIndexPath (nullopt refuses,
// another index path redirects), tableView_willDeselectRowAtIndexPath and
// tableView_didDeselectRowAtIndexPath for the row selected before (single selection), then
// tableView_didSelectRowAtIndexPath. Programmatic selection calls none of them.
// Called on the main thread. Tests: tests/platform/ui/TableViewTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/graphics/Geometry.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/TableViewCell.h"

namespace platform::ui {

class TableView;
class View;

class TableViewDelegate : public ScrollViewDelegate {
public:
    using CGFloat = graphics::CGFloat;

    // ---- Geometry (nullopt: the table's rowHeight, sectionHeaderHeight, sectionFooterHeight;
    // any answer, however small, is used as it is) ----
    virtual std::optional<CGFloat> tableView_heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return std::nullopt;
    }
    virtual std::optional<CGFloat> tableView_heightForHeaderInSection(TableView& tableView, std::int64_t section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<CGFloat> tableView_heightForFooterInSection(TableView& tableView, std::int64_t section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    // Header and footer views, asked each time the section's header or footer comes on screen;
    // nullptr: the default view with the data source's title (if any).
    virtual std::shared_ptr<View> tableView_viewForHeaderInSection(TableView& tableView, std::int64_t section) {
        (void)tableView;
        (void)section;
        return nullptr;
    }
    virtual std::shared_ptr<View> tableView_viewForFooterInSection(TableView& tableView, std::int64_t section) {
        (void)tableView;
        (void)section;
        return nullptr;
    }

    // ---- Display ----
    virtual void tableView_willDisplayCell_forRowAtIndexPath(TableView& tableView, TableViewCell& cell,
                                                             const IndexPath& indexPath) {
        (void)tableView;
        (void)cell;
        (void)indexPath;
    }
    virtual void tableView_didEndDisplayingCell_forRowAtIndexPath(TableView& tableView, TableViewCell& cell,
                                                                  const IndexPath& indexPath) {
        (void)tableView;
        (void)cell;
        (void)indexPath;
    }

    // ---- Highlight and selection ----
    virtual bool tableView_shouldHighlightRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return true;
    }
    virtual void tableView_didHighlightRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
    }
    virtual void tableView_didUnhighlightRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
    }
    // The row to select instead (the same by default); nullopt refuses the selection.
    virtual std::optional<IndexPath> tableView_willSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        return indexPath;
    }
    virtual void tableView_didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
    }
    virtual std::optional<IndexPath> tableView_willDeselectRowAtIndexPath(TableView& tableView,
                                                                         const IndexPath& indexPath) {
        (void)tableView;
        return indexPath;
    }
    virtual void tableView_didDeselectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
    }

    // ---- Editing ----
    // Delete when not answered.
    virtual std::optional<TableViewCellEditingStyle> tableView_editingStyleForRowAtIndexPath(TableView& tableView,
                                                                                            const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return std::nullopt;
    }
    virtual bool tableView_shouldIndentWhileEditingRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return true;
    }
    // Where a dragged row may go: the proposed place by default.
    virtual IndexPath tableView_targetIndexPathForMoveFromRowAtIndexPath_toProposedIndexPath(
        TableView& tableView, const IndexPath& sourceIndexPath, const IndexPath& proposedDestinationIndexPath) {
        (void)tableView;
        (void)sourceIndexPath;
        return proposedDestinationIndexPath;
    }
};

}  // namespace platform::ui
