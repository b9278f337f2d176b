// platform::ui::TableViewDataSource: stands in for the phone's table data source
// (UITableViewDataSource). Held weakly by the table. The two row methods are required; each
// optional method answers std::optional, nullopt meaning "does not answer" (the table then does
// what the phone does without it). A data source that forwards the optional methods to another
// object (a sideways table, for example) forwards the nullopt too.
// Called on the main thread. Tests: tests/platform/ui/TableViewTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"

namespace platform::ui {

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;

    virtual std::int64_t tableView_numberOfRowsInSection(TableView& tableView, std::int64_t section) = 0;
    // A cell for the row, usually dequeued by its reuse identifier; nullptr leaves the row empty
    // (logged; the phone raises).
    virtual std::shared_ptr<TableViewCell> tableView_cellForRowAtIndexPath(TableView& tableView,
                                                                          const IndexPath& indexPath) = 0;

    // 1 when not answered.
    virtual std::optional<std::int64_t> numberOfSectionsInTableView(TableView& tableView) {
        (void)tableView;
        return std::nullopt;
    }
    // The text of the default header and footer views (used when the delegate gives no view).
    virtual std::optional<std::string> tableView_titleForHeaderInSection(TableView& tableView, std::int64_t section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<std::string> tableView_titleForFooterInSection(TableView& tableView, std::int64_t section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    // YES when not answered.
    virtual std::optional<bool> tableView_canEditRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return std::nullopt;
    }
    // When not answered, a row can move exactly when the data source implements
    // tableView_moveRowAtIndexPath_toIndexPath (see respondsToSelector).
    virtual std::optional<bool> tableView_canMoveRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return std::nullopt;
    }
    // The user dragged a row from one place to another in editing mode; the table already shows
    // it there. Implementing it makes rows movable: say so in respondsToSelector.
    virtual void tableView_moveRowAtIndexPath_toIndexPath(TableView& tableView, const IndexPath& sourceIndexPath,
                                                          const IndexPath& destinationIndexPath) {
        (void)tableView;
        (void)sourceIndexPath;
        (void)destinationIndexPath;
    }
    virtual void tableView_commitEditingStyle_forRowAtIndexPath(TableView& tableView,
                                                               TableViewCellEditingStyle editingStyle,
                                                               const IndexPath& indexPath) {
        (void)tableView;
        (void)editingStyle;
        (void)indexPath;
    }

    // Whether the data source implements an optional method without a value to answer, by its
    // selector ("tableView:moveRowAtIndexPath:toIndexPath:"); NO by default.
    virtual bool respondsToSelector(std::string_view selector) const {
        (void)selector;
        return false;
    }
};

}  // namespace platform::ui
