// A table that is its own data source: setDataSource is virtual, so the table keeps the caller's
// object and forwards to it even when the caller holds it as a plain table view, and the
// forwarded optional answers (or their absence) decide what the table shows.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "ViewTestSupport.h"

using platform::ui::IndexPath;
using platform::ui::TableView;
using platform::ui::TableViewCell;
using platform::ui::TableViewDataSource;
using viewtest::Rect;
using viewtest::UITest;

namespace {

class Source : public TableViewDataSource {
public:
    std::optional<std::int64_t> sections;
    std::int64_t tableView_numberOfRowsInSection(TableView&, std::int64_t) override { return 3; }
    std::shared_ptr<TableViewCell> tableView_cellForRowAtIndexPath(TableView&, const IndexPath&) override {
        return std::make_shared<TableViewCell>(platform::ui::TableViewCellStyle::Default, "");
    }
    std::optional<std::int64_t> numberOfSectionsInTableView(TableView&) override { return sections; }
};

// Forwards every request to the object it was given, counting them.
class ForwardingTable : public TableView, public TableViewDataSource {
public:
    using TableView::TableView;
    std::weak_ptr<TableViewDataSource> inner;
    int forwarded = 0;

    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource) override {
        inner = std::move(dataSource);
        TableView::setDataSource(std::dynamic_pointer_cast<ForwardingTable>(shared_from_this()));
    }
    std::int64_t tableView_numberOfRowsInSection(TableView& table, std::int64_t section) override {
        ++forwarded;
        auto source = inner.lock();
        return source ? source->tableView_numberOfRowsInSection(table, section) : 0;
    }
    std::shared_ptr<TableViewCell> tableView_cellForRowAtIndexPath(TableView& table, const IndexPath& path) override {
        ++forwarded;
        auto source = inner.lock();
        return source ? source->tableView_cellForRowAtIndexPath(table, path) : nullptr;
    }
    std::optional<std::int64_t> numberOfSectionsInTableView(TableView& table) override {
        auto source = inner.lock();
        return source ? source->numberOfSectionsInTableView(table) : std::nullopt;
    }
};

class TableViewOwnDataSourceTest : public UITest {};

TEST_F(TableViewOwnDataSourceTest, SetThroughThePlainTableTheSubclassStillForwards) {
    auto forwarding = std::make_shared<ForwardingTable>(Rect{0, 0, 320, 480});
    auto source = std::make_shared<Source>();
    std::shared_ptr<TableView> table = forwarding;
    table->setDataSource(source);
    EXPECT_EQ(forwarding->inner.lock(), source);
    EXPECT_EQ(table->dataSource().get(), static_cast<TableViewDataSource*>(forwarding.get()));
    window->addSubview(table);
    run(0.1);
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_GT(forwarding->forwarded, 0);
    EXPECT_EQ(table->visibleCells().size(), 3u);

    // A forwarded "no answer" means one section; an answer is used.
    EXPECT_EQ(table->numberOfSections(), 1);
    source->sections = 2;
    table->reloadData();
    EXPECT_EQ(table->numberOfSections(), 2);
}

}  // namespace
