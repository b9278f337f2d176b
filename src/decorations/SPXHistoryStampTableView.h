// SPXHistoryStampTableView: the history tab's list. Its sections are the stamp history's lists,
// read afresh on every table question: -1 used stamps ("History"), -2 photo stamps ("My Stamps"),
// -3 brush stamps ("Draw Stamps"), each only when not empty, then one section per external
// section id (-101, -102, ..., -1000) with its stored title. Fold states and seen marks live in
// the pack states under these ids. A long press on a photo, brush, external or used stamp asks to
// delete it; the picker is told before the last stamp of a photo, brush or external section goes.
// Main thread only. Tests: tests/decorations/SPXStampListsTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decorations/SPXGeneralStampTableView.h"

class SPXHistoryStampTableView : public SPXGeneralStampTableView {
public:
    static constexpr std::int32_t kUsedSectionId = -1;
    static constexpr std::int32_t kPhotoSectionId = -2;
    static constexpr std::int32_t kBrushSectionId = -3;

    // initWithFrame: a category list of slot 0 without packs.
    static std::shared_ptr<SPXHistoryStampTableView> create(const platform::ui::Rect& frame);
    explicit SPXHistoryStampTableView(const platform::ui::Rect& frame);
    std::string className() const override { return "SPXHistoryStampTableView"; }
    void initList() override;

    static std::vector<std::int32_t> getTotalSectionIds();
    // The id at the table section; nullopt for an index out of range.
    static std::optional<std::int32_t> sectionIdFromTableViewSection(std::int64_t section);
    // The table section of the id; -1 when the id is not present.
    static std::int64_t sectionIndexFromSectionId(std::int32_t sectionId);
    // Clears the section's contents and forgets its state.
    static void removeSection(std::int64_t section);

    void updateTableList() override {}
    std::string sectionTitleWithSection(std::int64_t section) override;
    bool checkSectionFoldStatus(std::int64_t section) override;

    std::optional<std::int64_t> numberOfSectionsInTableView(platform::ui::TableView& tableView) override;
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<CGFloat> tableView_heightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                             const platform::ui::IndexPath& indexPath) override;
    std::optional<CGFloat> tableView_heightForFooterInSection(platform::ui::TableView& tableView,
                                                              std::int64_t section) override;
    std::shared_ptr<platform::ui::View> tableView_viewForFooterInSection(platform::ui::TableView& tableView,
                                                                         std::int64_t section) override {
        (void)tableView, (void)section;
        return nullptr;
    }

    void primeTableViewCell_didTapButton(SPXPrimeTableViewCell& cell, platform::ui::Button& button) override;
    bool respondsToLongPress() const override { return true; }
    void primeTableViewCell_didLongPressButton_gesture(SPXPrimeTableViewCell& cell, platform::ui::Button& button,
                                                       platform::ui::GestureRecognizer& gesture) override;
    // The deletion the alert's delete button runs (the row and its pressed button).
    void deleteStampOfButton(SPXPrimeTableViewCell& cell, platform::ui::Button& button);

protected:
    void setupSectionNewMark(const std::shared_ptr<platform::ui::Button>& header, std::int64_t section) override;
    void setupSectionMenuButton(const std::shared_ptr<platform::ui::Button>& header, std::int64_t section) override;
    bool showsFoldIcon(std::int64_t section) override { (void)section; return true; }

private:
    // The number of items in the section of that id.
    static std::size_t itemCountOfSectionId(std::int32_t sectionId);
};
