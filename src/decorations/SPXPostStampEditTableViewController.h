// SPXPostStampEditTableViewController: the pack order editor. One 66-point row per pack of the
// tab (its first thumbnail and its name), always reordering; packs can only be moved. Done is
// enabled only while the order differs from the one the screen opened with; it writes each pack's
// row number into its state record (sectionRow, 0 for the top), saves the pack states, tells the
// delegate and pops. Back pops at once when nothing moved, otherwise after a confirmation; it
// saves nothing. Main thread only. Tests: tests/decorations/SPXPostStampEditTableViewControllerTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace platform::ui {
class Button;
class Label;
class TableView;
}  // namespace platform::ui

class SPXCamStampSection;
class SPXCustomAlertView;
class SPXPostStampEditTableViewController;

// Told on Done, after the new order was written to the pack states and saved (spelled so).
class SPXPostStampEditTableViewControllerDelegate {
public:
    virtual ~SPXPostStampEditTableViewControllerDelegate() = default;
    virtual void postStampEditVieControllerDidTapDoneButton_withEditList(
        SPXPostStampEditTableViewController* editor,
        const std::vector<std::shared_ptr<SPXCamStampSection>>& editList) = 0;
};

// The picker makes it (plain table style), sets itself as delegate, gives it the current
// category list's packs and pushes it; the editor pops itself on Done or Back.
class SPXPostStampEditTableViewController : public platform::ui::ViewController,
                                            public platform::ui::TableViewDataSource,
                                            public platform::ui::TableViewDelegate {
public:
    using SectionList = std::vector<std::shared_ptr<SPXCamStampSection>>;
    static constexpr const char* kCellIdentifier = "__kPostStampEditCellID__";
    static constexpr std::int64_t kDoneButtonTag = 77;
    static constexpr std::int64_t kThumbnailTag = 33;
    static constexpr std::int64_t kNameTag = 44;
    static constexpr float kRowHeight = 66;

    std::string className() const override { return "SPXPostStampEditTableViewController"; }

    // initWithStyle: (plain).
    static std::shared_ptr<SPXPostStampEditTableViewController> create();
    ~SPXPostStampEditTableViewController() override;

    std::shared_ptr<SPXPostStampEditTableViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXPostStampEditTableViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    void setStampSectionList(const SectionList& list);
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

    std::weak_ptr<SPXPostStampEditTableViewControllerDelegate> delegate_;
    SectionList stampSectionList_;
    SectionList editedSectionList_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::Button> doneButton_;
    std::shared_ptr<SPXCustomAlertView> cancelAlert_;
};
