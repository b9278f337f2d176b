// SPXHistoryFrameTableView: the frame list's history tab: the frames applied most recently (the
// shared SPXPostFrameHistory, read afresh at every table question) as one foldable section titled
// "History", rows of N thumbnails that keep each frame's own colours. Its fold flag is the pack
// state with section id -1. A long press on a thumbnail asks "Delete this History?" and, when
// confirmed, removes that frame and tells the frame delegate. Without history the table has no
// section. Taps, folds and the header's menu go to the event delegate as in the pack tables.
// Main thread only; both delegates held weakly.
// Tests: tests/frames/SPXFrameListTabsTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frames/SPXGeneralFrameTableView.h"

class SPXCustomAlertView;
class SPXHistoryFrameTableView;

class SPXHistoryFrameTableViewDelegate {
public:
    virtual ~SPXHistoryFrameTableViewDelegate() = default;
    virtual void historyFrameTableViewDidDeleteFrame(SPXHistoryFrameTableView& table) = 0;
};

class SPXHistoryFrameTableView : public SPXGeneralFrameTableView {
public:
    static constexpr std::int64_t kHistorySectionId = -1;
    static constexpr const char* kCellIdentifier = "__kPostFrameHistoryCellID__";

    // initWithFrame: a pack table without a category and without packs.
    static std::shared_ptr<SPXHistoryFrameTableView> create(const platform::ui::Rect& frame);
    explicit SPXHistoryFrameTableView(const platform::ui::Rect& frame);
    ~SPXHistoryFrameTableView() override;
    std::string className() const override { return "SPXHistoryFrameTableView"; }
    void initList() override;

    void setFrameDelegate(std::weak_ptr<SPXHistoryFrameTableViewDelegate> delegate) { frameDelegate_ = std::move(delegate); }

    // The history's state record id, whatever the section.
    static std::int64_t sectionIdFromTableViewSection(std::int64_t section);
    // Empties the whole history.
    static void removeSection(std::int64_t section);

    void updateTableList() override {}
    std::string sectionTitleWithSection(std::int64_t section) const override;
    bool checkSectionFoldStatus(std::int64_t section) const override;

    std::optional<std::int64_t> numberOfSectionsInTableView(platform::ui::TableView& tableView) override;
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<CGFloat> tableView_heightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                             const platform::ui::IndexPath& indexPath) override;
    std::shared_ptr<platform::ui::View> tableView_viewForHeaderInSection(platform::ui::TableView& tableView,
                                                                         std::int64_t section) override;
    std::optional<CGFloat> tableView_heightForFooterInSection(platform::ui::TableView& tableView,
                                                              std::int64_t section) override;
    std::shared_ptr<platform::ui::View> tableView_viewForFooterInSection(platform::ui::TableView& tableView,
                                                                         std::int64_t section) override;

    bool respondsToLongPress() const override { return true; }
    void primeTableViewCell_didLongPressButton_gesture(SPXPrimeTableViewCell& cell, platform::ui::Button& button,
                                                       platform::ui::GestureRecognizer& gesture) override;
    // What the alert's delete button runs: the pressed frame leaves the history (an empty slot
    // removes nothing), the table reloads and the frame delegate is told.
    void deleteFrameOfButton(SPXFrameTableViewCell& cell, platform::ui::Button& button);
    // The confirmation last shown.
    const std::shared_ptr<SPXCustomAlertView>& deleteAlert() const { return deleteAlert_; }

protected:
    void setupSectionMenuButton(const std::shared_ptr<platform::ui::Button>& header, std::int64_t section) override;

private:
    std::weak_ptr<SPXHistoryFrameTableViewDelegate> frameDelegate_;
    std::shared_ptr<SPXCustomAlertView> deleteAlert_;
};
