// SPXPostBrushTableViewController: the full-screen list from which a brush style is chosen. Six
// tabs: the user's style history, then the five tabs of the brush catalogue; each tab lists its
// sections (a header to fold them) and rows of brush pictures. A tap on a brush, or Close, hands
// the delegate first the list's state (so the next visit opens where this one ended) and then the
// brush or nil. Sections shipped since the previous app version carry a new mark until seen.
// Main thread only; the delegate is held weakly.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "ui/SPXBaseViewController.h"
#include "ui/SPXPrimeTableViewCell.h"
#include "ui/SPXSectionMenuView.h"

namespace platform::ui {
class TableView;
}
class SPXCamBrush;
class SPXPostBrushTableViewController;
class SPXCustomAlertView;
class SPXSegmentedControl;

// Where the picker was left: restored once at the next opening. All zero: no saved place.
struct SPXBrushTableState {
    bool isMaintainPosition = false;
    platform::graphics::Point tableOffset;
    std::int32_t selectedTabIndex = 0;
};

class SPXPostBrushTableViewControllerDelegate {
public:
    virtual ~SPXPostBrushTableViewControllerDelegate() = default;
    virtual void postBrushTableViewController_didFinishWithTableState(SPXPostBrushTableViewController& picker,
                                                                     const SPXBrushTableState& state) {
        (void)picker;
        (void)state;
    }
    // The chosen brush, or nullptr when the picker was closed. The delegate dismisses the picker.
    virtual void postBrushTableViewController_didFinishWithBrush(SPXPostBrushTableViewController& picker,
                                                                const std::shared_ptr<SPXCamBrush>& brush) = 0;
};

class SPXPostBrushTableViewController : public SPXBaseViewController,
                                        public platform::ui::TableViewDataSource,
                                        public platform::ui::TableViewDelegate,
                                        public SPXPrimeTableViewCellDelegate,
                                        public SPXSectionMenuViewDelegate {
public:
    explicit SPXPostBrushTableViewController(const SPXBrushTableState& state = {});
    std::string className() const override { return "SPXPostBrushTableViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    std::shared_ptr<SPXPostBrushTableViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<SPXPostBrushTableViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::int32_t tabIndex() const { return tabIndex_; }
    const std::shared_ptr<SPXSegmentedControl>& tabMenu() const { return tabMenu_; }
    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }

    // ---- Actions ----
    void tabChanged();
    void cancelButtonAction();
    void tapSection(std::int64_t section);
    void finishWithBrush(const std::shared_ptr<SPXCamBrush>& brush);
    // The key of a section of the current tab ("History" for the history and out of range).
    std::string sectionTitleWithSectionId(std::int64_t section) const;
    bool checkSectionFoldStatus(std::int64_t section) const;
    // Records the shown new marks of the current tab as seen in this version.
    void hideCheckedSectionNewMark();
    void updateAllCategoryNewMark();
    // The seen new marks recorded, then the tab badges refreshed.
    void updateNewMarkStatus();
    // Entering the background records the seen new marks and saves the section states.
    void didEnterBackgroundNotification();
    // The statistics document id of a brush ("normal1" .. "animalfootprints12"); nullopt for the
    // characters and anything else.
    static std::optional<std::string> statisticsName(std::int32_t brushId);

    // ---- Table ----
    std::optional<std::int64_t> numberOfSectionsInTableView(platform::ui::TableView& tableView) override;
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(platform::ui::TableView& tableView,
                                                                                 const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                                                 const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForHeaderInSection(platform::ui::TableView& tableView,
                                                                                  std::int64_t section) override;
    std::shared_ptr<platform::ui::View> tableView_viewForHeaderInSection(platform::ui::TableView& tableView,
                                                                          std::int64_t section) override;

    // ---- The history section's menu: clear the history ----
    void tapSectionMenu(const std::shared_ptr<platform::ui::Button>& button, std::int64_t section);
    void didSelectRow_atIndex_withKey(SPXSectionMenuView* menu, std::uint32_t index, std::uint32_t key) override;
    const std::shared_ptr<SPXSectionMenuView>& deleteMenu() const { return deleteMenu_; }
    // The last question shown (clear the history, remove one brush).
    const std::shared_ptr<SPXCustomAlertView>& lastAlert() const { return lastAlert_; }

    // ---- Rows ----
    void primeTableViewCell_didTapButton(SPXPrimeTableViewCell& cell, platform::ui::Button& button) override;
    void primeTableViewCell_didTapCoverButton(SPXPrimeTableViewCell& cell, platform::ui::Button& button) override;
    bool respondsToLongPress() const override { return true; }
    void primeTableViewCell_didLongPressButton_gesture(SPXPrimeTableViewCell& cell, platform::ui::Button& button,
                                                       platform::ui::GestureRecognizer& gesture) override;

private:
    int brushesPerRow() const;
    std::vector<std::shared_ptr<SPXCamBrush>> brushesOfSection(std::int64_t section) const;
    void reloadTable();

    std::weak_ptr<SPXPostBrushTableViewControllerDelegate> delegate_;
    SPXBrushTableState tableState_;
    std::optional<std::string> previousAppVersion_;
    std::shared_ptr<SPXSegmentedControl> tabMenu_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::int32_t tabIndex_ = 0;
    // Where each tab's list was left: a tab shown again keeps its place.
    std::map<std::int32_t, platform::graphics::Point> tabOffsets_;
    std::vector<std::int64_t> shownNewMarks_;
    std::shared_ptr<SPXSectionMenuView> deleteMenu_;
    std::shared_ptr<SPXCustomAlertView> lastAlert_;
    platform::foundation::ObserverToken backgroundObserver_;
};
