#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"

// SPXHorizontalTableView: a table view turned a quarter to the left, so its rows run from left to
// right on screen (filter strips, logo strips). The caller works in screen terms and the table
// turns everything for it:
// - setFrame (x, y, w, h): the table's own frame becomes the same centre with width and height
//   swapped and its transform a rotation by -pi/2, so on screen it fills (x, y, w, h);
// - setContentInset / setScrollIndicatorInsets (top, left, bottom, right) reach the turned table
//   as (left, bottom, right, top);
// - the table is its own data source; setDataSource keeps the caller's object as
//   horizontalDataSource (weakly) and every row request goes to it; a cell comes back with its
//   content view turned by +pi/2 and a clear background;
// - optional data-source methods are forwarded to horizontalDataSource, which answers them or
//   not (nullopt), and respondsToSelector of an optional selector is its answer; the table
//   itself answers NO to every other selector;
// - touchesShouldCancelInContentView is always YES: a drag that starts on a control scrolls.
// Row "heights" (rowHeight, the delegate's heights) are widths on screen.
// Made with std::make_shared; main thread only. Tests: tests/ui/widgets/SPXHorizontalTableViewTest.cpp
class SPXHorizontalTableView : public platform::ui::TableView, public platform::ui::TableViewDataSource {
public:
    using Rect = platform::graphics::Rect;
    using EdgeInsets = platform::graphics::EdgeInsets;
    using IndexPath = platform::ui::IndexPath;
    using TableView = platform::ui::TableView;

    SPXHorizontalTableView();
    explicit SPXHorizontalTableView(const Rect& frame,
                                    platform::ui::TableViewStyle style = platform::ui::TableViewStyle::Plain);
    ~SPXHorizontalTableView() override;
    std::string className() const override { return "SPXHorizontalTableView"; }

    std::shared_ptr<platform::ui::TableViewDataSource> horizontalDataSource() const {
        return horizontalDataSource_.lock();
    }
    // Keeps the data source as horizontalDataSource and makes the table its own data source.
    void setDataSource(std::weak_ptr<platform::ui::TableViewDataSource> dataSource) override;

    // Screen terms: see the class comment.
    void setFrame(const Rect& frame) override;
    void setContentInset(const EdgeInsets& inset) override;
    void setScrollIndicatorInsets(const EdgeInsets& insets) override;
    bool touchesShouldCancelInContentView(platform::ui::View& view) override;

    // The inset as the turned table receives it.
    static EdgeInsets turnedInsets(const EdgeInsets& inset) {
        return EdgeInsets{inset.left, inset.bottom, inset.right, inset.top};
    }

    // ---- Data source (the table's own) ----
    std::int64_t tableView_numberOfRowsInSection(TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(TableView& tableView,
                                                                                const IndexPath& indexPath) override;
    std::optional<std::int64_t> numberOfSectionsInTableView(TableView& tableView) override;
    std::optional<std::string> tableView_titleForHeaderInSection(TableView& tableView, std::int64_t section) override;
    std::optional<std::string> tableView_titleForFooterInSection(TableView& tableView, std::int64_t section) override;
    std::optional<bool> tableView_canEditRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
    std::optional<bool> tableView_canMoveRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
    void tableView_moveRowAtIndexPath_toIndexPath(TableView& tableView, const IndexPath& sourceIndexPath,
                                                  const IndexPath& destinationIndexPath) override;
    void tableView_commitEditingStyle_forRowAtIndexPath(TableView& tableView,
                                                       platform::ui::TableViewCellEditingStyle editingStyle,
                                                       const IndexPath& indexPath) override;
    bool respondsToSelector(std::string_view selector) const override;

    // Whether the selector is an optional method of the table data-source interface.
    static bool isOptionalDataSourceSelector(std::string_view selector);

private:
    std::weak_ptr<platform::ui::TableViewDataSource> horizontalDataSource_;
};
