// SPXEditTableViewController: the base list screen of the filter order editor: a navigation title
// that scrolls the list to the top, a back and a disabled Done button, and a one-line guide above
// a single section of 66-point rows.
#pragma once

#include <memory>
#include <string>

#include "ui/SPXBaseViewController.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace platform::ui {
class Button;
class Label;
class TableView;
}  // namespace platform::ui

// Back and Done do nothing here; the subclass answers them. Main thread.
class SPXEditTableViewController : public SPXBaseViewController,
                                   public platform::ui::TableViewDataSource,
                                   public platform::ui::TableViewDelegate {
public:
    static constexpr std::int64_t kDoneButtonTag = 66;
    static constexpr float kRowHeight = 66;
    static constexpr float kHeaderHeight = 45;

    void loadView() override;
    void viewDidLoad() override;

    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::ui::Label>& guideLabel() const { return guideLabel_; }
    const std::shared_ptr<platform::ui::Button>& backButton() const { return backButton_; }
    const std::shared_ptr<platform::ui::Button>& doneButton() const { return doneButton_; }

    void updateTitleLabel(const std::string& text);
    void updateGuideLabel(const std::string& text);
    virtual void handleBackButton() {}
    virtual void handleDoneButton() {}
    void handleTitleButton();

    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;

private:
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<platform::ui::Label> guideLabel_;
    std::shared_ptr<platform::ui::Button> backButton_;
    std::shared_ptr<platform::ui::Button> doneButton_;
};
