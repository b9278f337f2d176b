// SPXPostTextTableViewController: the font picker of the text tool. One list: the fonts used
// lately (the text history) under "History", then the font list: the fonts that suit the app
// language under their names in that language (from "snaporacore.bundle/csv/font_mapping_list.csv")
// and every installed font under "All". Each row is drawn in its own font at 22 points (the
// system font when the font cannot be made). A tap records the font in the text history and
// hands its name, id and file URL to the delegate, which closes the picker.
// Language codes compare case-insensitively, so "zh-Hans" finds the file's "zh-hans" rows.
// The list's scroll position is remembered across pickers until resetTablePosition.
// Left out until the store lands: the download tab and its sections.
// Main thread only; delegate held weakly.
// Tests: tests/decorations/text/SPXPostTextTableViewControllerTest.cpp
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/SPXBaseViewController.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace platform::ui {
class TableView;
}

class SPXPostTextTableViewControllerDelegate {
public:
    virtual ~SPXPostTextTableViewControllerDelegate() = default;
    // A font without catalogue identity (an installed font).
    virtual void postTextTableViewController(const std::string& fontName) { postTextTableViewController_fontId_fontURL(fontName, -1, std::nullopt); }
    // A font with its catalogue id (-1: none) and file URL.
    virtual void postTextTableViewController_fontId_fontURL(const std::string& fontName, std::int64_t fontId,
                                                            const std::optional<std::string>& fontURL) = 0;
    // The picker was closed without a choice.
    virtual void postTextTableViewControllerDidCancel() {}
};

class SPXPostTextTableViewController : public SPXBaseViewController,
                                       public platform::ui::TableViewDataSource,
                                       public platform::ui::TableViewDelegate {
public:
    static constexpr float kRowHeight = 50;
    static constexpr float kFontSize = 22;

    static std::shared_ptr<SPXPostTextTableViewController> create();
    // Fills the class-level reset slot the editor calls.
    static void fillStartupSlot();
    // Forgets the remembered list position.
    static void resetTablePosition();
    std::string className() const override { return "SPXPostTextTableViewController"; }

    void setDelegate(std::weak_ptr<SPXPostTextTableViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    // The font change road: the picker shows the selected layer's text.
    void setIsFontEditMode(bool mode) { isFontEditMode_ = mode; }
    bool isFontEditMode() const { return isFontEditMode_; }
    void setTextInput(std::string text) { textInput_ = std::move(text); }

    // ---- Font list data ----
    void setupLanguageCodes();
    void setupFontNames();
    // Reads the mapping text (the resource's when none is given) into the language lists.
    void setupLanguageInfo(const std::optional<std::string>& mappingText = std::nullopt);
    // Sections: the history (when it holds fonts), then the font list's one to three.
    struct Section {
        std::string title;
        std::vector<std::string> displayNames;
        bool isHistory = false;
        bool isAll = false;
    };
    const std::vector<Section>& sections() const { return sections_; }
    void rebuildSections();
    // The font name of a row's display name in a section.
    std::string fontNameOfRow(std::size_t section, std::size_t row) const;
    const std::vector<std::string>& fontNames() const { return fontNames_; }
    const std::map<std::string, std::string>& fontNameMapping() const { return fontNameMapping_; }
    std::vector<std::string> localizedFontNames(const std::string& languageCode) const;

    // Chooses a row as a tap does.
    void selectRow(std::size_t section, std::size_t row);
    void tapCancelButton();

    // ---- View ----
    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }

    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& table, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) override;
    std::optional<std::int64_t> numberOfSectionsInTableView(platform::ui::TableView& table) override;
    std::optional<std::string> tableView_titleForHeaderInSection(platform::ui::TableView& table,
                                                                 std::int64_t section) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(
        platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(platform::ui::TableView& table,
                                           const platform::ui::IndexPath& indexPath) override;

private:
    std::weak_ptr<SPXPostTextTableViewControllerDelegate> delegate_;
    bool isFontEditMode_ = false;
    std::string textInput_;
    std::string userLanguageCode_, deviceLanguageCode_;
    std::vector<std::string> fontNames_;
    std::map<std::string, std::string> fontNameMapping_;
    std::map<std::string, std::vector<std::string>> localizedFontMapping_;
    std::vector<Section> sections_;
    std::shared_ptr<platform::ui::TableView> tableView_;
};
