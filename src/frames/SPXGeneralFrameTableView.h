// SPXGeneralFrameTableView: the packs of one frame catalogue category on a frame list tab: one
// table section per pack with its header (title, new mark, fold arrow, menu button), rows of N
// frame thumbnails, a download row for a pack to fetch, an expired row for a pack whose use period
// ended, and the "Valid until" footer. Order: packs never placed first in catalogue order, then
// placed packs by saved position; hidden packages show once downloaded. The table changes no
// state: every user action goes to its event delegate (held weakly), which changes the pack states
// and reloads. Its own data source and delegate. Main thread only.
// Tests: tests/frames/SPXFrameListTest.cpp
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/SPXGeneralPackTableView.h"
#include "ui/SPXPrimeTableViewCell.h"

class SPXCamFrameSection;
class SPXCamFrameV4;
class SPXFrameSectionState;
class SPXFrameTableViewCell;
class SPXPostRepresentativeFrameCell;
namespace platform::ui {
class Button;
class ScrollView;
}  // namespace platform::ui

// What a frame pack table tells the frame list. The new mark and the fold requests are sent only
// when respondsToOptionalCalls() answers YES.
class SPXPostFrameTableViewDelegate {
public:
    using Button = platform::ui::Button;
    virtual ~SPXPostFrameTableViewDelegate() = default;
    virtual bool respondsToOptionalCalls() const { return true; }
    virtual void markSectionForNewMark(std::int64_t section) { (void)section; }
    virtual void selectSectionUnFoldMenu(Button& sender) { (void)sender; }
    virtual void selectSectionFoldMenu(Button& sender) { (void)sender; }
    virtual void frameCell_didTapFrameThumbnail(SPXFrameTableViewCell& cell, Button& button) = 0;
    virtual void frameCell_didTapDownloadButton(SPXFrameTableViewCell& cell, Button& button) = 0;
    virtual void scrollViewWillBeginDragging(platform::ui::ScrollView& table) { (void)table; }
    // The header's menu button (touch down) and an expired row's confirm button.
    virtual void handleSectionMenu(Button& sender) { (void)sender; }
    virtual void handleExpiredSectionConfirm(const platform::ui::IndexPath& indexPath) { (void)indexPath; }
};

class SPXGeneralFrameTableView : public SPXGeneralPackTableView, public SPXPrimeTableViewCellDelegate {
public:
    using SectionPtr = std::shared_ptr<SPXCamFrameSection>;
    using FrameList = std::vector<std::shared_ptr<SPXCamFrameV4>>;
    using StatePtr = std::shared_ptr<SPXFrameSectionState>;
    // The category index of a table without a catalogue category (the history tab).
    static constexpr unsigned kNoCategory = 0x7FFFFFFF;

    // initWithFrame:categoryIndex: (setupView, then the pack list).
    static std::shared_ptr<SPXGeneralFrameTableView> create(const platform::ui::Rect& frame, unsigned categoryIndex);
    SPXGeneralFrameTableView(const platform::ui::Rect& frame, unsigned categoryIndex);
    ~SPXGeneralFrameTableView() override;
    std::string className() const override { return "SPXGeneralFrameTableView"; }
    virtual void initList();

    const std::vector<SectionPtr>& frameSectionList() const { return frameSectionList_; }
    std::shared_ptr<SPXPostFrameTableViewDelegate> eventDelegate() const { return eventDelegate_.lock(); }
    void setEventDelegate(std::weak_ptr<SPXPostFrameTableViewDelegate> delegate) { eventDelegate_ = std::move(delegate); }

    void updateTableList() override;
    static bool shouldHideSection(const SPXCamFrameSection& section, const SPXFrameSectionState& state);
    // Writes each pack's index into its state's sectionRow and saves the states once.
    static void updateSectionListToSetionState(const std::vector<SectionPtr>& sections);
    virtual std::string sectionTitleWithSection(std::int64_t section) const;
    virtual bool checkSectionFoldStatus(std::int64_t section) const;
    // The slice a row shows: from row x N, at most N, clipped to the list's end.
    static FrameList getStampListAtIndexPath_fromStampList(const platform::ui::IndexPath& indexPath, const FrameList& list);
    // The pack's new-mark window (from its date to 14 days after that day's end) is open, the
    // user has not seen it and the pack is not downloaded.
    static bool isSectionNewMarkShown(const SPXCamFrameSection& section, const SPXFrameSectionState& state);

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
    // Touches on the table also reach its superview (the frame list's view).
    void touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;

    // ---- Rows and header ----
    void primeTableViewCell_didTapButton(SPXPrimeTableViewCell& cell, platform::ui::Button& button) override;
    void primeTableViewCell_didTapCoverButton(SPXPrimeTableViewCell& cell, platform::ui::Button& button) override;
    void handleSection(platform::ui::Button& sender);

protected:
    enum class RowKind { Frames, Download, Expired };
    SectionPtr sectionAt(std::int64_t section) const;
    static RowKind rowKindOfSection(const SPXCamFrameSection& section, const SPXFrameSectionState& state);
    // Parts of the header the history tab replaces.
    void setupSectionNewMark(const std::shared_ptr<platform::ui::Button>& header, std::int64_t section) override;
    void setupSectionMenuButton(const std::shared_ptr<platform::ui::Button>& header, std::int64_t section) override;
    void addSectionMenuButton(const std::shared_ptr<platform::ui::Button>& header, bool foldState);
    std::string headerTitle(std::int64_t section) override { return sectionTitleWithSection(section); }
    bool isSectionFolded(std::int64_t section) override { return checkSectionFoldStatus(section); }
    // The fold icon shows on a pack whose frames are listed.
    bool showsFoldIcon(std::int64_t section) override;
    // The history tab, without a category, has no new marks.
    bool showsNewMarks() const override { return categoryIndex_ != kNoCategory; }
    const char* headerTapAction() const override { return "handleSection:"; }
    void headerTapped(platform::ui::Button& header) override { handleSection(header); }
    const char* menuTapAction() const override { return "handleSectionMenu:"; }
    void menuTapped(platform::ui::Button& menu) override;
    std::weak_ptr<SPXPostFrameTableViewDelegate> eventDelegate_;
    std::vector<SectionPtr> frameSectionList_;

private:
    std::optional<std::string> validUntilText(std::int64_t section) const override;
    std::shared_ptr<platform::ui::TableViewCell> generalFrameCell(const platform::ui::IndexPath& indexPath,
                                                                  const SPXCamFrameSection& section,
                                                                  const SPXFrameSectionState& state);
    std::shared_ptr<platform::ui::TableViewCell> representativeFrameCell(const platform::ui::IndexPath& indexPath,
                                                                         const SPXCamFrameSection& section);
    std::shared_ptr<platform::ui::TableViewCell> expiredFrameCell(const platform::ui::IndexPath& indexPath);
};
