// SPXPostStampEditTableViewController: the pack order editor. One 66-point row per pack of the
// tab (its first thumbnail and its name), always reordering; packs can only be moved. Done is
// enabled only while the order differs from the one the screen opened with; it writes each pack's
// row number into its state record (sectionRow, 0 for the top), saves the pack states, tells the
// delegate and pops. Back pops at once when nothing moved, otherwise after a confirmation; it
// saves nothing. Main thread only. Tests: tests/decorations/SPXPostStampEditTableViewControllerTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "decorations/SPXPostStampEditTableViewControllerContract.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace platform::ui {
class Button;
class Label;
class TableView;
}  // namespace platform::ui

class SPXCustomAlertView;

class SPXPostStampEditTableViewController : public SPXPostStampEditTableViewControllerContract,
                                            public platform::ui::TableViewDataSource,
                                            public platform::ui::TableViewDelegate {
public:
    using SectionList = std::vector<std::shared_ptr<SPXCamStampSection>>;
    static constexpr const char* kCellIdentifier = "__kPostStampEditCellID__";
    static constexpr std::int64_t kDoneButtonTag = 77;
    static constexpr std::int64_t kThumbnailTag = 33;
    static constexpr std::int64_t kNameTag = 44;
    static constexpr float kRowHeight = 66;

    // initWithStyle: (plain).
    static std::shared_ptr<SPXPostStampEditTableViewController> create();
    // Fills the contract's slot.
    static void registerMaker();
    ~SPXPostStampEditTableViewController() override;

    void setStampSectionList(const SectionList& list) override;
    const SectionList& stampSectionList() const { return stampSectionList_; }
    const SectionList& editedSectionList() const { return editedSectionList_; }

    void loadView() override;
    void viewDidLoad() override;
    void setupBarButton();
    void tapCancelButton();
    void tapDoneButton();
    void tapTitleButton();
    bool isStamListEdited() const;
    void checkDoneButtonEnabled();
    void updateSectionListToSetionState(const SectionList& list);

    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::ui::Button>& doneButton() const { return doneButton_; }
    const std::shared_ptr<SPXCustomAlertView>& cancelAlert() const { return cancelAlert_; }

    // ---- Table ----
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::ui::TableViewCellEditingStyle> tableView_editingStyleForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<bool> tableView_canMoveRowAtIndexPath(platform::ui::TableView& tableView,
                                                        const platform::ui::IndexPath& indexPath) override;
    void tableView_moveRowAtIndexPath_toIndexPath(platform::ui::TableView& tableView,
                                                  const platform::ui::IndexPath& from,
                                                  const platform::ui::IndexPath& to) override;
    bool respondsToSelector(std::string_view selector) const override;

private:
    void popEditor();

    SectionList stampSectionList_;
    SectionList editedSectionList_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::Button> doneButton_;
    std::shared_ptr<SPXCustomAlertView> cancelAlert_;
};
