// SPXGeneralStampTableView: the list of one catalogue category on a stamp picker tab: one table
// section per pack with its header (title, fold icon, new mark, menu button), rows of N stamp
// thumbnails, a download row for a pack not downloaded yet, an expired row for a pack whose use
// period ended, and the "Valid until" footer. The pack order is the one of the pack states
// (unplaced packs first in catalogue order, then by stored row); packages marked hideOnList show
// only once downloaded. The list changes no state: every user action goes to its event delegate
// (held weakly), which changes the pack states and reloads. Its own data source and delegate.
// Main thread only. Tests: tests/decorations/SPXStampListsTest.cpp
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/SPXGeneralPackTableView.h"
#include "ui/SPXPrimeTableViewCell.h"

class SPXCamStampSection;
class SPXCamStampV2;
class SPXGeneralStampTableView;
class SPXHistoryStampTableView;
class SPXStampSectionState;
namespace platform::ui {
class Button;
class ScrollView;
}  // namespace platform::ui

// N, the stamps of one list row.
int SPXStampListRowSize();

// What the stamp lists tell the picker. The optional ones (the new mark, the fold requests and the
// history deletion) are sent only when respondsToOptionalCalls() answers YES.
class SPXStampTableViewDelegate {
public:
    using Button = platform::ui::Button;
    virtual ~SPXStampTableViewDelegate() = default;
    virtual bool respondsToOptionalCalls() const { return true; }
    virtual void tapSectionMenu(Button& button) = 0;
    virtual void markSectionForNewMark(std::int64_t section) { (void)section; }
    // The expired row's confirm button was tapped on that row.
    virtual void tapExpiredSectionConfirm(const platform::ui::IndexPath& indexPath) = 0;
    virtual void selectSectionUnFoldMenu(Button& button) { (void)button; }
    virtual void selectSectionFoldMenu(Button& button) { (void)button; }
    virtual void stampCell_didTapStampThumbnail(SPXPrimeTableViewCell& cell, Button& button) = 0;
    virtual void stampCell_didTapDownloadButton(SPXPrimeTableViewCell& cell, Button& button) = 0;
    virtual void stampCell_didTapPhotoStampThumbnail(SPXPrimeTableViewCell& cell, Button& button) = 0;
    virtual void stampCell_didTapBrushStampThumbnail(SPXPrimeTableViewCell& cell, Button& button) = 0;
    virtual void stampCell_didTapExternalStampThumbnail(SPXPrimeTableViewCell& cell, Button& button) = 0;
    virtual void scrollViewWillBeginDragging(platform::ui::ScrollView& list) { (void)list; }
    virtual void historyStampTableView_didDeleteStampOfSection(SPXHistoryStampTableView& list, std::int64_t section) {
        (void)list, (void)section;
    }
};

class SPXGeneralStampTableView : public SPXGeneralPackTableView, public SPXPrimeTableViewCellDelegate {
public:
    using SectionPtr = std::shared_ptr<SPXCamStampSection>;
    using StampList = std::vector<std::shared_ptr<SPXCamStampV2>>;
    using StatePtr = std::shared_ptr<SPXStampSectionState>;

    // initWithFrame:andCategoryIndex: (then setupView and updateTableList).
    static std::shared_ptr<SPXGeneralStampTableView> create(const platform::ui::Rect& frame, unsigned categoryIndex);
    SPXGeneralStampTableView(const platform::ui::Rect& frame, unsigned categoryIndex);
    ~SPXGeneralStampTableView() override;
    std::string className() const override { return "SPXGeneralStampTableView"; }
    virtual void initList();

    const std::vector<SectionPtr>& stampSectionList() const { return stampSectionList_; }
    std::shared_ptr<SPXStampTableViewDelegate> eventDelegate() const { return eventDelegate_.lock(); }
    void setEventDelegate(std::weak_ptr<SPXStampTableViewDelegate> delegate) { eventDelegate_ = std::move(delegate); }

    void updateTableList() override;
    static bool shouldHideSection(const SPXCamStampSection& section, const SPXStampSectionState& state);
    virtual std::string sectionTitleWithSection(std::int64_t section);
    virtual bool checkSectionFoldStatus(std::int64_t section);
    // The slice a row shows: from row x N, at most N, clipped to the list's end.
    template <class T>
    static std::vector<T> getStampListAtIndexPath_fromStampList(const platform::ui::IndexPath& indexPath,
                                                                const std::vector<T>& list);

    // The pack's new-mark window is open and the user has not seen it (category list rule).
    static bool isSectionNewMarkShown(const SPXCamStampSection& section, const SPXStampSectionState& state);

    // ---- Table data source and delegate ----
    std::optional<std::int64_t> numberOfSectionsInTableView(platform::ui::TableView& tableView) override;
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<CGFloat> tableView_heightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                             const platform::ui::IndexPath& indexPath) override;
    std::optional<CGFloat> tableView_heightForFooterInSection(platform::ui::TableView& tableView,
                                                              std::int64_t section) override;
    void scrollViewWillBeginDragging(platform::ui::ScrollView& scrollView) override;
    // Touches on the list also go to its superview (the picker closes open pack menus on them).
    void touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    // Writes each pack's index in the list as its state's row and saves the pack states.
    static void updateSectionListToSetionState(const std::vector<SectionPtr>& list);

    // ---- Rows ----
    void primeTableViewCell_didTapButton(SPXPrimeTableViewCell& cell, platform::ui::Button& button) override;
    void primeTableViewCell_didTapCoverButton(SPXPrimeTableViewCell& cell, platform::ui::Button& button) override;

    // ---- Header ----
    void tapSection(platform::ui::Button& button);

protected:
    // Header parts the history list replaces.
    void setupSectionNewMark(const std::shared_ptr<platform::ui::Button>& header, std::int64_t section) override;
    void setupSectionMenuButton(const std::shared_ptr<platform::ui::Button>& header, std::int64_t section) override;
    bool showsFoldIcon(std::int64_t section) override;
    std::string headerTitle(std::int64_t section) override { return sectionTitleWithSection(section); }
    bool isSectionFolded(std::int64_t section) override { return checkSectionFoldStatus(section); }
    const char* headerTapAction() const override { return "tapSection:"; }
    void headerTapped(platform::ui::Button& header) override { tapSection(header); }
    const char* menuTapAction() const override { return "tapSectionMenu:"; }
    void menuTapped(platform::ui::Button& menu) override;
    void sendFoldRequest(platform::ui::Button& button);
    std::weak_ptr<SPXStampTableViewDelegate> eventDelegate_;

private:
    enum class RowKind { Stamps, Download, Expired };
    SectionPtr sectionAt(std::int64_t section) const;
    RowKind rowKindOfSection(const SPXCamStampSection& section, const SPXStampSectionState& state) const;
    StampList stampsOfSection(const SPXCamStampSection& section, const SPXStampSectionState& state) const;
    std::optional<std::string> validUntilText(std::int64_t section) const override;
    std::shared_ptr<platform::ui::TableViewCell> generalStampCell(const platform::ui::IndexPath& indexPath,
                                                                  const SPXCamStampSection& section,
                                                                  const SPXStampSectionState& state);
    std::shared_ptr<platform::ui::TableViewCell> representativeStampCell(const platform::ui::IndexPath& indexPath,
                                                                         const SPXCamStampSection& section);
    std::shared_ptr<platform::ui::TableViewCell> expiredStampCell(const platform::ui::IndexPath& indexPath);

    std::vector<SectionPtr> stampSectionList_;
};

template <class T>
std::vector<T> SPXGeneralStampTableView::getStampListAtIndexPath_fromStampList(const platform::ui::IndexPath& indexPath,
                                                                               const std::vector<T>& list) {
    const auto n = static_cast<std::size_t>(std::max(1, SPXStampListRowSize()));
    const auto from = static_cast<std::size_t>(std::max<std::int64_t>(0, indexPath.row())) * n;
    if (from >= list.size()) return {};
    return std::vector<T>(list.begin() + static_cast<std::ptrdiff_t>(from),
                          list.begin() + static_cast<std::ptrdiff_t>(std::min(list.size(), from + n)));
}
