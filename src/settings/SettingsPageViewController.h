// SettingsPageViewController: the settings root, one list of boxed rows in five groups leading to
// every settings page, the home design, the notice boards, the browser and outside links.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "ui/SPXBaseViewController.h"
#include "ui/SPXSettingsPageViewControllerDelegate.h"
#include "ui/SPXSkinSettingViewControllerDelegate.h"

class QBAppInfo;
class SPXNavigationController;
class SettingsPageViewController;
namespace platform::ui {
class Button;
class TableView;
}  // namespace platform::ui

// Rows (the tag of a row's button is its index): 0 launcher, 1 basic, 2 language, 3 home design,
// 4 camera, 5 editing, 6 photo, 7 sharing, 8 rating, 9 other camera app, 10 notices, 11 help,
// 12 blog, 13 version, 14 device identifier, 15 special thanks, 16 licence, 17 terms, 18 privacy,
// 19 commercial-transactions notice (Japanese only: 20 rows in Japanese, else 19).
// Closing reports to the delegate: settingsPageViewController_willCloseWithSkinChange with YES
// once the home design screen reported a change, else didTapBack (or a pop of its own when the
// delegate does not take it). New marks (notices, newer version, editing) are refreshed on every
// appearance; the notice service's answers apply only while the page has a delegate.
// Main thread only. Tests: tests/settings/SettingsPageTest.cpp
class SettingsPageViewController : public SPXBaseViewController,
                                   public platform::ui::TableViewDataSource,
                                   public platform::ui::TableViewDelegate,
                                   public SPXSkinSettingViewControllerDelegate {
public:
    static constexpr const char* kArea = "mst_mnu";

    SettingsPageViewController() = default;
    ~SettingsPageViewController() override;

    std::string className() const override { return "SettingsPageViewController"; }

    void setDelegate(const std::shared_ptr<SPXSettingsPageViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXSettingsPageViewControllerDelegate> delegate() const { return delegate_.lock(); }
    // The router that opened the page (held weakly). The home design row asks it for its screen
    // when the page stands on another stack than the router's (the gallery picker's, under the
    // share page opened from the photo viewer); the screen is pushed on the page's own stack.
    void setRouter(const std::shared_ptr<SPXNavigationController>& router) { router_ = router; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // ---- Actions ----
    void actionButton(platform::ui::Button& sender);
    void actionRow(std::int64_t row);
    void dismissCurrentPage();
    void dismissNoticePage();
    void setupVersionAction();

    // ---- New marks and the version check ----
    void checkNewMark();
    // What the notice service answers (applied only while the page has a delegate).
    void noticeAnswer(const std::shared_ptr<QBAppInfo>& appInfo, std::optional<std::int64_t> newCount);
    void versionCheckAnswer(const std::shared_ptr<QBAppInfo>& appInfo);
    // YES when the running short version is older than `version` (digit runs compared as numbers).
    static bool isOlderThan(const std::optional<std::string>& version);

    // ---- Home design callbacks ----
    void skinSettingViewController_willCloseMenuView(SPXSkinSettingViewController* controller, bool changed);
    void skinSettingViewController_didCloseMenuView(SPXSkinSettingViewController* controller,
                                                    bool changed) override;

    // ---- Table ----
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<std::int64_t> numberOfSectionsInTableView(platform::ui::TableView& tableView) override { return 1; }
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    // The row count and height for the current language.
    std::int64_t numberOfRows() const;
    platform::graphics::CGFloat heightForRow(std::int64_t row) const;

    // ---- State ----
    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
    const std::string& defaultLanguage() const { return defaultLanguage_; }
    const std::optional<std::string>& appStoreURL() const { return appStoreURL_; }
    bool isFromeShare() const { return isFromeShare_; }
    void setIsFromeShare(bool fromShare) { isFromeShare_ = fromShare; }
    bool isShowNoticeNewMark() const { return isShowNoticeNewMark_; }
    bool isShowNoticeUpdateNewMark() const { return isShowNoticeUpdateNewMark_; }
    bool isEditingNewMarkHidden() const { return editingNewMarkHidden_; }
    bool isSkinChanged() const { return skinChanged_; }

    // The addresses behind the rating and other-app rows (configuration).
    static std::string reviewPageURL();
    static std::string otherAppCampaignURL(const std::string& advertisingIdentifier);

private:
    void setupNavigationBar();
    void setNewMarkHidden(std::int64_t row, bool hidden);
    // Opens the URL through the system; tells the person when nothing here can open it.
    void openURL(const platform::foundation::URL& url);
    void openText(const std::string& text);
    void openLink(const std::string& key);
    template <class Page>
    void push();

    std::shared_ptr<platform::ui::TableView> tableView_;
    std::string defaultLanguage_;
    std::optional<std::string> appStoreURL_;
    bool isFromeShare_ = false;
    bool isShowNoticeNewMark_ = false;
    bool isShowNoticeUpdateNewMark_ = false;
    bool editingNewMarkHidden_ = false;
    bool skinChanged_ = false;
    std::weak_ptr<SPXSettingsPageViewControllerDelegate> delegate_;
    std::weak_ptr<SPXNavigationController> router_;
};
