// SPXPostFrameEditTableViewController: the frame pack order editor of a frame list tab. One
// 66-point row per pack (its first representative frame, or its first frame, over the pack's
// colours, and its name), always reordering; packs can only be moved. Done is enabled only while
// the order differs from the opening one; it writes each pack's place into its state's
// sectionRow (0 at the top), saves the pack states once, tells the delegate and pops. Back pops
// at once when nothing moved, otherwise after a confirmation, and stores nothing.
// Main thread only; delegate held weakly.
// Tests: tests/frames/SPXFrameListTabsTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/SPXBaseViewController.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

class SPXCamFrameSection;
class SPXCamFrameV4;
class SPXCustomAlertView;
class SPXPostFrameEditTableViewController;

namespace platform::ui {
class Button;
class TableView;
}  // namespace platform::ui

class SPXPostFrameEditTableViewControllerDelegate {
public:
    virtual ~SPXPostFrameEditTableViewControllerDelegate() = default;
    // The new order, already stored in the pack states.
    virtual void postFrameEditVieControllerDidTapDoneButton_withEditList(
        SPXPostFrameEditTableViewController& editor, const std::vector<std::shared_ptr<SPXCamFrameSection>>& list) = 0;
};

class SPXPostFrameEditTableViewController : public SPXBaseViewController,
                                            public platform::ui::TableViewDataSource,
                                            public platform::ui::TableViewDelegate {
public:
    using SectionList = std::vector<std::shared_ptr<SPXCamFrameSection>>;
    static constexpr const char* kCellIdentifier = "__kPostFrameEditCellID__";
    static constexpr std::int64_t kDoneButtonTag = 77;
    static constexpr std::int64_t kThumbnailTag = 33;
    static constexpr std::int64_t kNameTag = 44;
    static constexpr float kRowHeight = 66;

    // initWithStyle: (plain).
    static std::shared_ptr<SPXPostFrameEditTableViewController> create();
    ~SPXPostFrameEditTableViewController() override;
    std::string className() const override { return "SPXPostFrameEditTableViewController"; }

    void setDelegate(std::weak_ptr<SPXPostFrameEditTableViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    void setFrameSectionList(const SectionList& list);
    const SectionList& frameSectionList() const { return frameSectionList_; }
    const SectionList& editedSectionList() const { return editedSectionList_; }
    // The frame a pack's row shows: its first representative frame when it has that list, else its
    // first frame; nil when that list is empty.
    static std::shared_ptr<SPXCamFrameV4> thumbnailFrameOfSection(const SPXCamFrameSection& section);

    void loadView() override;
    void viewDidLoad() override;
    void setupBarButton();
    void tapCancelButton();
    void tapDoneButton();
    void tapTitleButton();
    bool isFrameListEdited() const;
    void checkDoneButtonEnabled();
    // Each pack's index in the list becomes its state's sectionRow (the file is not saved here).
    static void updateSectionListToSetionState(const SectionList& list);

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

    std::weak_ptr<SPXPostFrameEditTableViewControllerDelegate> delegate_;
    SectionList frameSectionList_;
    SectionList editedSectionList_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::Button> doneButton_;
    std::shared_ptr<SPXCustomAlertView> cancelAlert_;
};
