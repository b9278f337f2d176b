// SPXPostTextTableViewController: the font picker of the text tool, in three tabs. Tab 0: the
// fonts used lately (the text history) under "History". Tab 1, the font list: the fonts that suit
// the app language under their names in that language (from
// "snaporacore.bundle/csv/font_mapping_list.csv") and every installed font under "All". Each row
// (SPXPostFontCell) shows the user's text in its font at 22 points (the app's text font when the
// font cannot be made). A tap records the font in the text history and hands its name, id and
// file URL to the delegate, which closes the picker; a downloaded font is registered for it.
// Language codes compare case-insensitively, so "zh-Hans" finds the file's "zh-hans" rows.
// The tab and scroll position are remembered across pickers of the same language until
// resetTablePosition; otherwise the picker opens on the history when it holds a font.
// Tab 2, the download tab (SPXPostTextManualTableView), lists the server's font catalogue:
// made and requested when first shown, filled from the cached catalogue first, with an error view
// when neither the cache nor the server answers; download status notifications update it.
// In the history and font list tabs every section with a header folds to its first row under a
// fade (the header or the row's cover button toggles it; the state is kept per section title).
// The history's header has a menu whose Delete Section clears the history after a confirmation;
// a long press on a history row offers to delete that font from the history. Tapping the title
// scrolls the current table to the top. Losing the network requests the catalogue again;
// regaining it reloads the current table.
// Main thread only; delegate held weakly.
// Tests: tests/decorations/text/SPXPostTextTableViewControllerTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decorations/text/SPXPostTextManualTableView.h"
#include "decorations/text/SPXRowFontRegistrations.h"
#include "net/SPXClientDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "ui/SPXBaseViewController.h"
#include "ui/SPXSectionMenuView.h"

namespace platform::ui {
class ActivityIndicatorView;
class TableView;
}
class SPXCategoryEmptyView;
class SPXCustomAlertView;
class SPXSectionMenuView;
class SPXSegmentedControl;
class SPXStampListErrorView;
class SPXStampListErrorViewDelegate;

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
                                       public platform::ui::TableViewDelegate,
                                       public SPXPostTextManualTableViewDelegate,
                                       public SPXSectionMenuViewDelegate,
                                       public SPXClientDelegate {
public:
    static constexpr float kRowHeight = 50;
    static constexpr float kFontSize = 22;

    static std::shared_ptr<SPXPostTextTableViewController> create();
    // Forgets the remembered list position (the font picker's tab and scroll position); the
    // editor calls it when it opens.
    static void resetTablePosition();
    std::string className() const override { return "SPXPostTextTableViewController"; }

    void setDelegate(std::weak_ptr<SPXPostTextTableViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    // The font change road: the picker shows the selected layer's text.
    void setIsFontEditMode(bool mode) { isFontEditMode_ = mode; }
    bool isFontEditMode() const { return isFontEditMode_; }
    void setTextInput(std::string text) { textInput_ = std::move(text); }

    // ---- Font list data ----
    void setupLanguageCodes();
    // The installed fonts' names: those read ahead (below) when they are current, else read here.
    void setupFontNames();

    // ---- The installed fonts, read ahead off the main thread ----
    // Their names and their rows' sample fonts (each face loaded and measured to size its row):
    // read on the main thread as the picker opened, they held the text tool's Next for seconds
    // with nothing moving. The text input screen starts the reading when it opens, and its Next
    // waits under the busy sign for a reading still under way. Registering or unregistering a
    // font makes the fonts current no more. Main thread only.
    static void prepareInstalledFonts();
    static bool installedFontsArePrepared();
    // Runs block on the main thread once the fonts are read; at once when they are.
    static void whenInstalledFontsArePrepared(std::function<void()> block);
    // What reading the fonts does, on the reading queue (nullptr: the real reading); the prepared
    // fonts are forgotten.
    static void setInstalledFontsReaderForTesting(std::function<std::vector<std::string>()> reader);
    // Reads the mapping text (the resource's when none is given) into the language lists.
    void setupLanguageInfo(const std::optional<std::string>& mappingText = std::nullopt);
    // Sections: the history (when it holds fonts; tab 0), then the font list's one to three
    // (tab 1). Section numbers of selectRow and fontNameOfRow count them all.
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
    // Back to the text input screen (the picker pushed over it): a click, the fold and font
    // states saved, the download tab's new mark updated, then popped.
    void tapBackButton();

    // ---- Download tab ----
    static constexpr int kDownloadTab = 2;
    int tabIndex() const { return tabIndex_; }
    // A tab chosen on the tab menu (counted); the download tab is made and requested on first use.
    void tabChanged(int index);
    const std::shared_ptr<SPXSegmentedControl>& tabMenu() const { return tabMenu_; }
    const std::shared_ptr<SPXPostTextManualTableView>& fontManualTableView() const { return fontManualTableView_; }
    const std::shared_ptr<SPXStampListErrorView>& textListErrorView() const { return textListErrorView_; }
    bool isEmptyViewShown() const { return isEmptyViewShown_; }
    const std::shared_ptr<platform::ui::View>& indicatorView() const { return indicatorView_; }
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }
    const std::shared_ptr<SPXCategoryEmptyView>& categoryEmptyView() const { return categoryEmptyView_; }
    // Entering the background saves the fold and font states and the new mark; coming back
    // reloads the current table and asks for the catalogue again.
    void didEnterBackgroundNotification();
    void willEnterForegroundNotification();
    bool isDownloadNewMarkShown() const { return isDownloadNewMarkShown_; }
    // The cached catalogue first, then the server's.
    void requestFontData();
    void tapRefreshButton() { requestFontData(); }
    // Shows the loading cover with its spinner running (while the download tab is shown), or
    // stops the spinner and hides it.
    void showLoadingCover(bool show);
    void client_didGetCameraFontList_error(SPXClient& client, const std::shared_ptr<SPXCamFontList>& list,
                                           const std::optional<platform::foundation::Error>& error) override;
    // The list kind shown for a failed catalogue request.
    static std::int32_t listErrorTypeForError(const platform::foundation::Error& error);
    void changeDownloadStatusNotification(std::int64_t fontId, std::int64_t status);
    // Shows the empty view (no available fonts) for YES while the download tab is shown.
    void updateEmptyView(bool isEmpty) override;
    void updateTabNewMark(bool isShow) override;
    void finishWithFont_fontDisplayName_fontId_fontURL(const std::string& fontName, const std::string& displayName,
                                                       std::int64_t fontId,
                                                       const std::optional<std::string>& fontURL) override;
    void deleteHistoryFont(const std::string& fontName) override;

    // ---- Folding, the history's section menu and deletions ----
    // A section's fold key: its title. Sections without a header never fold.
    std::string sectionKey(const platform::ui::TableView& table, std::int64_t section) const;
    bool isSectionFolded(const platform::ui::TableView& table, std::int64_t section) const;
    // A tap on a header or a folded row's cover: hides an open section menu, else toggles the fold.
    void tapSection(std::int64_t section);
    // The history header's menu button: shows, moves or hides the section menu.
    void tapSectionMenu(std::int64_t section);
    void didSelectRow_atIndex_withKey(SPXSectionMenuView* menu, std::uint32_t index,
                                      std::uint32_t key) override;
    void hideSectionMenu();
    const std::shared_ptr<SPXSectionMenuView>& sectionMenuView() const { return sectionMenuView_; }
    // A long press on a history row (when it begins): asks to delete that font from the history.
    void handleLongPressGesture(platform::ui::GestureRecognizer& recognizer);
    void confirmDeleteHistoryRow(std::size_t row);
    // The confirmation shown last (for the user's answer).
    const std::shared_ptr<SPXCustomAlertView>& lastAlert() const { return lastAlert_; }
    // The title's tap: the current table back to its top, animated.
    void tapTitle();
    const std::shared_ptr<platform::ui::Button>& titleButton() const { return titleButton_; }
    // The network came or went.
    void reachabilityChanged();

    // ---- View ----
    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    // Off the screen, the downloaded fonts that the rows of both lists registered are given back.
    void viewDidDisappear(bool animated) override;
    // The table of the list tab shown last (history or font list).
    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::ui::TableView>& historyTableView() const { return historyTableView_; }
    const std::shared_ptr<platform::ui::TableView>& fontTableView() const { return fontTableView_; }
    // A row's height: the font's 22-point line height + 38 (a history row below 40 is 65).
    float rowHeight(std::size_t section, std::size_t row) const;

    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& table, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) override;
    std::optional<std::int64_t> numberOfSectionsInTableView(platform::ui::TableView& table) override;
    std::optional<std::string> tableView_titleForHeaderInSection(platform::ui::TableView& table,
                                                                 std::int64_t section) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForHeaderInSection(platform::ui::TableView& table,
                                                                                  std::int64_t section) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(
        platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(platform::ui::TableView& table,
                                           const platform::ui::IndexPath& indexPath) override;
    std::shared_ptr<platform::ui::View> tableView_viewForHeaderInSection(platform::ui::TableView& table,
                                                                         std::int64_t section) override;
    void scrollViewWillBeginDragging(platform::ui::ScrollView& scrollView) override;
    // A touch that reaches the screen's own view closes the section menu.
    void touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;

private:
    void reloadCurrentTable();
    void clearHistory();
    void showTab(int index);
    void rememberPosition();
    // What leaving the screen keeps: the fold states, the font states and the download tab's
    // new mark.
    void saveStatesOnLeaving();
    std::size_t historySectionCount() const;
    // The section of sections() that a table's section shows.
    std::int64_t modelSection(const platform::ui::TableView& table, std::int64_t section) const;

    std::weak_ptr<SPXPostTextTableViewControllerDelegate> delegate_;
    bool isFontEditMode_ = false;
    std::string textInput_;
    std::string userLanguageCode_, deviceLanguageCode_;
    std::vector<std::string> fontNames_;
    std::map<std::string, std::string> fontNameMapping_;
    std::map<std::string, std::vector<std::string>> localizedFontMapping_;
    std::vector<Section> sections_;
    // The downloaded fonts the history rows registered for their samples.
    SPXRowFontRegistrations rowFonts_;
    std::shared_ptr<platform::ui::TableView> tableView_, historyTableView_, fontTableView_;
    std::shared_ptr<SPXSegmentedControl> tabMenu_;
    int tabIndex_ = 1;
    std::shared_ptr<SPXPostTextManualTableView> fontManualTableView_;
    std::shared_ptr<SPXStampListErrorView> textListErrorView_;
    bool isEmptyViewShown_ = false;
    bool isDownloadNewMarkShown_ = false;
    platform::foundation::ObserverToken downloadStatusObserver_;
    std::shared_ptr<SPXStampListErrorViewDelegate> refreshTarget_;
    std::shared_ptr<SPXSectionMenuView> sectionMenuView_;
    std::shared_ptr<SPXCustomAlertView> lastAlert_;
    std::shared_ptr<platform::ui::Button> titleButton_;
    platform::foundation::ObserverToken reachabilityObserver_;
    platform::foundation::ObserverToken backgroundObserver_, foregroundObserver_;
    // The download tab's loading cover with its spinner, shown while a catalogue is read or asked for.
    std::shared_ptr<platform::ui::View> indicatorView_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
    std::shared_ptr<SPXCategoryEmptyView> categoryEmptyView_;
};
