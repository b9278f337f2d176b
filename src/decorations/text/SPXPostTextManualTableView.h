// SPXPostTextManualTableView: the font picker's download tab. The server's font catalogue in
// sections by state and language: downloaded fonts of the user's language, of the device
// language and of all languages, then downloadable fonts in the same three groups (a language
// group only when the language has a name in the supported-language table; codes compare without
// regard to case). Downloaded fonts are drawn in their own font and chosen by a tap; downloadable
// ones open the font download page; a downloaded font past its valid date shows an expiry row
// until confirmed or seven days later, then it is removed. Fonts whose download period is over
// are hidden. New marks: a font not downloaded, from its new-mark date until the end of that day
// plus 14 days, unless its state recorded the date as seen; a row shown counts as seen when the
// tab is left. Downloaded sections can be folded, edited on the deletion screen or cleared.
// Main thread only; the owner is held weakly.
// Tests: tests/decorations/text/SPXPostTextManualTableViewTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decorations/text/SPXFontEditTableViewController.h"
#include "decorations/text/SPXPostManualFontCell.h"
#include "decorations/text/SPXPostTableView.h"
#include "decorations/text/SPXRowFontRegistrations.h"
#include "platform/foundation/Value.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "ui/SPXSectionMenuView.h"

class SPXCamFont;
class SPXCamFontList;
class SPXCustomAlertView;
class SPXFontStateManager;
class SPXTextSectionStateManager;

namespace platform::ui {
class Button;
class ImageView;
class ViewController;
}

class SPXPostTextManualTableViewDelegate {
public:
    virtual ~SPXPostTextManualTableViewDelegate() = default;
    virtual void updateEmptyView(bool isEmpty) = 0;
    virtual void updateTabNewMark(bool isShow) = 0;
    virtual void finishWithFont_fontDisplayName_fontId_fontURL(const std::string& fontName,
                                                               const std::string& displayName, std::int64_t fontId,
                                                               const std::optional<std::string>& fontURL) = 0;
    // A font deleted or expired: its stamps leave the text history.
    virtual void deleteHistoryFont(const std::string& fontName) = 0;
};

class SPXPostTextManualTableView : public SPXPostTableView,
                                   public platform::ui::TableViewDataSource,
                                   public platform::ui::TableViewDelegate,
                                   public SPXSectionMenuViewDelegate,
                                   public SPXFontEditTableViewControllerDelegate,
                                   public SPXPostManualFontCellDelegate {
public:
    using FontPtr = std::shared_ptr<SPXCamFont>;
    static constexpr float kHeaderHeight = 37;
    static constexpr float kPlainRowHeight = 65;
    static constexpr std::int64_t kSectionMenuButtonTag = 777;

    // initWithFrame:style:viewController:userLanguageCode:deviceLanguageCode:
    static std::shared_ptr<SPXPostTextManualTableView> create(const platform::graphics::Rect& frame,
                                                              const std::shared_ptr<platform::ui::ViewController>& owner,
                                                              const std::string& userLanguageCode,
                                                              const std::string& deviceLanguageCode);
    explicit SPXPostTextManualTableView(const platform::graphics::Rect& frame);
    ~SPXPostTextManualTableView() override;
    std::string className() const override { return "SPXPostTextManualTableView"; }

    void setTableDelegate(std::weak_ptr<SPXPostTextManualTableViewDelegate> delegate) { tableDelegate_ = std::move(delegate); }
    void setFontList(std::shared_ptr<SPXCamFontList> list) { fontList_ = std::move(list); }
    const std::shared_ptr<SPXCamFontList>& fontList() const { return fontList_; }
    void setTextInput(std::string text) { textInput_ = std::move(text); }
    // The downloaded fonts the rows registered for their samples stay registered while the list
    // shows (a label draws later, when the screen is drawn); the picker gives them back when it
    // leaves the screen, and a chosen one passes to the choice (YES when the rows held it).
    void releaseRowFonts() { rowFonts_.releaseAll(); }
    bool handOverRowFont(const std::string& fontName) { return rowFonts_.handOver(fontName); }

    void updateSectionFontList_device(const std::string& userLanguageCode, const std::string& deviceLanguageCode);
    void addNewDownloadList(std::int64_t fontId);
    void scrollToDownloadFont(std::int64_t fontId);
    void updateTabNewMark() { updateTabNewMark(true); }
    void updateTabNewMark(bool clearRecentDownloads);
    void handleDownloadButton_LanguageCode(const FontPtr& font, const std::string& languageCode) override;
    void fontEditDeleteFont(const FontPtr& font) override;
    void didSelectRow_atIndex_withKey(SPXSectionMenuView* menu, std::uint32_t index, std::uint32_t key) override;
    void handleToucheEvent();
    // Confirms the expiry of the font at an expiry row and deletes it.
    void handleExpiredFontConfirm(const platform::ui::IndexPath& indexPath);

    // Folding and the section menu, as the header's buttons do.
    void tapSection(std::int64_t section);
    void tapSectionMenu(std::int64_t section);
    // The section menu's Delete: clears every font of a section.
    void deleteSection(std::int64_t section);
    // The clear-all alert last shown.
    const std::shared_ptr<SPXCustomAlertView>& lastAlert() const { return lastAlert_; }
    // The deletion screen last pushed.
    const std::shared_ptr<SPXFontEditTableViewController>& editScreen() const { return editScreen_; }

    // Expiry of a catalogue font as the list applies it (may remove a font past its period).
    bool isExpiredFont(const FontPtr& font);
    // New-mark rule of a font not downloaded; a due font gets no last-checked date (pending).
    bool checkNewMarkStatus(const FontPtr& font);

    // Sections, for the owner and tests.
    const std::vector<std::vector<FontPtr>>& sectionFontList() const { return sectionFontList_; }
    const std::vector<std::string>& sectionLangCodeList() const { return sectionLangCodeList_; }
    const std::vector<std::int64_t>& recentDownloadedList() const { return recentDownloadedList_; }
    // The fold-state key of a section ("Japanese(Downloaded)", "ALL(Download)").
    std::string sectionKey(std::int64_t section) const;
    std::string sectionTitle(std::int64_t section) const;
    // The language name of a code, "ALL" when it has none.
    std::string languageName(const std::string& code) const;
    bool isSectionFolded(std::int64_t section) const;
    const std::shared_ptr<SPXSectionMenuView>& sectionMenu() const { return sectionMenu2nd_; }

    // ---- Table ----
    std::optional<std::int64_t> numberOfSectionsInTableView(platform::ui::TableView& table) override;
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& table, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(
        platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForHeaderInSection(platform::ui::TableView& table,
                                                                                  std::int64_t section) override;
    std::shared_ptr<platform::ui::View> tableView_viewForHeaderInSection(platform::ui::TableView& table,
                                                                         std::int64_t section) override;
    void tableView_didSelectRowAtIndexPath(platform::ui::TableView& table,
                                           const platform::ui::IndexPath& indexPath) override;

private:
    void initView();
    void setupSectionMenu2nd();
    std::shared_ptr<platform::ui::ViewController> owner() const { return viewController_.lock(); }
    std::shared_ptr<SPXPostTextManualTableViewDelegate> tableDelegate() const { return tableDelegate_.lock(); }
    FontPtr fontAt(const platform::ui::IndexPath& indexPath) const;
    std::string displayName(const FontPtr& font, const std::string& code) const;
    void rebuild();
    void forgetHistory(const FontPtr& font);
    void showFold(const std::shared_ptr<platform::ui::Button>& cover, const std::shared_ptr<platform::ui::ImageView>& fade,
                  std::int64_t section, float height);

    std::weak_ptr<platform::ui::ViewController> viewController_;
    std::weak_ptr<SPXPostTextManualTableViewDelegate> tableDelegate_;
    std::shared_ptr<SPXCamFontList> fontList_;
    std::shared_ptr<SPXTextSectionStateManager> sectionStateManager_;
    std::shared_ptr<SPXFontStateManager> fontStateMangager_;
    std::shared_ptr<SPXSectionMenuView> sectionMenu2nd_;
    std::optional<std::int64_t> menuSection_;
    std::string textInput_;
    std::string userLanguageCode_, deviceLanguageCode_;
    platform::foundation::Dictionary languageNames_;
    std::vector<std::vector<FontPtr>> sectionFontList_;
    std::vector<std::string> sectionLangCodeList_;
    std::vector<FontPtr> downloadedAllLanguageFont_;
    std::vector<FontPtr> newmarkCheckedFontList_;
    std::vector<std::int64_t> recentDownloadedList_;
    std::shared_ptr<SPXCustomAlertView> lastAlert_;
    std::shared_ptr<SPXFontEditTableViewController> editScreen_;
    SPXRowFontRegistrations rowFonts_;
};
