// SPXFontEditTableViewController: the screen that deletes downloaded fonts of one section of the
// download tab. Each row shows the font's name in the section's language and the user's text in
// the font; its delete button asks "Delete this font?" and, confirmed, hands the font to the
// delegate (which removes it) and drops the row. The screen removes no file itself; it only
// measures and keeps line heights missing from the font states.
// Main thread only; delegate held weakly.
// Tests: tests/decorations/text/SPXPostTextManualTableViewTest.cpp
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "decorations/text/SPXRowFontRegistrations.h"
#include "ui/SPXBaseViewController.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

class SPXCamFont;
class SPXCustomAlertView;

namespace platform::ui {
class TableView;
}

class SPXFontEditTableViewControllerDelegate {
public:
    virtual ~SPXFontEditTableViewControllerDelegate() = default;
    virtual void fontEditDeleteFont(const std::shared_ptr<SPXCamFont>& font) = 0;
};

class SPXFontEditTableViewController : public SPXBaseViewController,
                                       public platform::ui::TableViewDataSource,
                                       public platform::ui::TableViewDelegate {
public:
    using FontPtr = std::shared_ptr<SPXCamFont>;
    static constexpr float kHeaderHeight = 37;

    // initWithFontList:headerLabel:textInput:languageCode:
    SPXFontEditTableViewController(std::vector<FontPtr> fonts, std::string label, std::string textInput,
                                   std::string languageCode);
    std::string className() const override { return "SPXFontEditTableViewController"; }

    void setDelegate(std::weak_ptr<SPXFontEditTableViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::vector<FontPtr>& fontList() const { return fontList_; }
    const std::string& label() const { return label_; }
    const std::string& lanugageCode() const { return lanugageCode_; }
    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }

    // The line height of a font's row: its measured 22-point height + 38, 65 below 40, the
    // last row 2 more.
    static float rowHeightForFont(const FontPtr& font, bool isLastRow);
    // The font's name in a language; empty without an entry for it.
    static std::string localizedName(const FontPtr& font, const std::string& languageCode);

    void viewDidLoad() override;
    // Off the screen, the fonts the rows registered for their samples are given back.
    void viewDidDisappear(bool animated) override;
    // The delete button of a row: asks for confirmation.
    void tapDeleteButton(std::size_t row);
    void tapBackButton();
    // The title tapped: the list scrolls back to its top.
    void titleButtonAction();
    // The confirmation alert last shown.
    const std::shared_ptr<SPXCustomAlertView>& lastAlert() const { return lastAlert_; }

    std::optional<std::int64_t> numberOfSectionsInTableView(platform::ui::TableView& table) override;
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& table, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(
        platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForHeaderInSection(platform::ui::TableView& table,
                                                                                  std::int64_t section) override;
    std::optional<std::string> tableView_titleForHeaderInSection(platform::ui::TableView& table,
                                                                 std::int64_t section) override;
    // The skin's section header titled with the section's language.
    std::shared_ptr<platform::ui::View> tableView_viewForHeaderInSection(platform::ui::TableView& table,
                                                                          std::int64_t section) override;

private:
    void deleteConfirmed(std::size_t row);

    std::vector<FontPtr> fontList_;
    std::string label_, textInput_, lanugageCode_;
    std::weak_ptr<SPXFontEditTableViewControllerDelegate> delegate_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<SPXCustomAlertView> lastAlert_;
    SPXRowFontRegistrations rowFonts_;
};
