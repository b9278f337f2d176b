// The switch settings pages: editing, basic, camera and photo settings, and the sharing page.
// Each switch stores its setting at once, synchronised, as 1 (on) or 2 (off) unless told.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ui/SPXBaseViewController.h"
#include "platform/system/LocationManager.h"
#include "platform/system/LocationManagerDelegate.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "share/SPXVomoClient.h"
#include "ui/SPXSettingsEditingViewControllerDelegate.h"

namespace platform::ui {
class Button;
class Switch;
class TableView;
}  // namespace platform::ui
class ProgressView;

// SPXSettingsTablePage: a settings page holding one table (data source and delegate: the page),
// the common title and the back button (dismissCurrentPage). Rows are built anew on every reload.
class SPXSettingsTablePage : public SPXBaseViewController,
                             public platform::ui::TableViewDataSource,
                             public platform::ui::TableViewDelegate {
public:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    virtual void dismissCurrentPage() = 0;

    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
    // The control with the tag in the built row (nullptr when the row is not built).
    std::shared_ptr<platform::ui::View> viewWithTagInRow(std::int64_t tag, std::int64_t section, std::int64_t row);

    std::optional<platform::graphics::CGFloat> tableView_heightForFooterInSection(platform::ui::TableView&,
                                                                                 std::int64_t) override {
        return 0;
    }

protected:
    virtual std::string titleText() const = 0;
    virtual platform::graphics::Rect tableFrame() const;
    virtual platform::ui::TableViewStyle tableStyle() const { return platform::ui::TableViewStyle::Plain; }
    virtual bool tableScrolls() const { return false; }
    template <class Page>
    std::weak_ptr<Page> weakSelf() {
        return std::weak_ptr<Page>(std::static_pointer_cast<Page>(shared_from_this()));
    }
    void pop();

    std::shared_ptr<platform::ui::TableView> tableView_;
};

// Editing: the share-page switch (with its new mark) and the four handle switches (tags 100,
// 200, 300, 400); area "set_edt". Back clears the share-enabler new mark, then lets the delegate
// close the page, or pops it.
class SPXSettingsEditingViewController : public SPXSettingsTablePage {
public:
    std::string className() const override { return "SPXSettingsEditingViewController"; }
    void viewWillAppear(bool animated) override;
    void setDelegate(std::weak_ptr<SPXSettingsEditingViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    void actionSwitch(platform::ui::Switch& sender);
    void handleSharePageSwitch(platform::ui::Switch& sender);
    void dismissCurrentPage() override;
    // The share switch (section 0), for callers that look at the page.
    std::shared_ptr<platform::ui::Switch> sharePageSwitch();

    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t section) override;
    std::optional<std::int64_t> numberOfSectionsInTableView(platform::ui::TableView&) override { return 3; }
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(platform::ui::TableView&,
                                                                                const platform::ui::IndexPath&) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(platform::ui::TableView&,
                                                                                 const platform::ui::IndexPath&) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForHeaderInSection(platform::ui::TableView&,
                                                                                 std::int64_t section) override;
    std::shared_ptr<platform::ui::View> tableView_viewForHeaderInSection(platform::ui::TableView&,
                                                                        std::int64_t section) override;

protected:
    std::string titleText() const override;

private:
    std::weak_ptr<SPXSettingsEditingViewControllerDelegate> delegate_;
};

// Basic: the push switch (tag 600, with a wrapper over it while the system forbids notifications)
// and "Reset Tooltip" (tag 610). Each row's cell owns a location manager that brings
// `QBLocationInfoNotifySaveKey` in line with the permission. Back records "set_gne"/"backbutton".
class SPXBasicSettingViewController : public SPXSettingsTablePage {
public:
    std::string className() const override { return "SPXBasicSettingViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void actionSwitch(platform::ui::Switch& sender);
    void actionButton(platform::ui::Button& sender);
    void touchSwitch(platform::ui::Button& sender);
    void didReceiveBecomeActiveNotification();
    void dismissCurrentPage() override;

    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t) override { return 2; }
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(platform::ui::TableView&,
                                                                                const platform::ui::IndexPath&) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(platform::ui::TableView&,
                                                                                 const platform::ui::IndexPath&) override;

protected:
    std::string titleText() const override;

private:
    platform::foundation::ObserverToken becomeActiveObserver_;
};

// Camera settings: flip, silent shutter, grid, level, exposure (devices with live decorations
// only) and zoom; the flip switch records "set_tap" "flipon"/"flipoff". Back records
// "set_tap"/"backbutton".
class SPXSelfCameraSettingViewController : public SPXSettingsTablePage {
public:
    SPXSelfCameraSettingViewController();
    std::string className() const override { return "SPXSelfCameraSettingViewController"; }
    bool isLiveDeco() const { return isLiveDeco_; }

    // The switch of a row changed by the user (the row is the switch's tag).
    void actionRowSwitch(platform::ui::Switch& sender);
    void dismissCurrentPage() override;

    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(platform::ui::TableView&,
                                                                                const platform::ui::IndexPath&) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(platform::ui::TableView&,
                                                                                 const platform::ui::IndexPath&) override;

protected:
    std::string titleText() const override;

private:
    bool isLiveDeco_ = true;
};

// Photo settings: taken and edited resolution rows (they open the resolution pages) and the two
// location switches: 700 for shots (the plain default "TakenPhotoSaveLocationInfoUserSetting"
// and `QBShotLocationSaveKey`, with the permission flow), 900 for edited photos
// (`QBDecoLocationSaveKey`). Area "set_sve".
class SPXPhotoSettingViewController : public SPXSettingsTablePage {
public:
    static constexpr const char* kTakenPhotoSaveLocationKey = "TakenPhotoSaveLocationInfoUserSetting";
    std::string className() const override { return "SPXPhotoSettingViewController"; }

    void actionSwitch(platform::ui::Switch& sender);
    void actionButton(std::int64_t number);
    void touchSwitch(platform::ui::Button& sender);
    void dismissCurrentPage() override;

    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t) override { return 2; }
    std::optional<std::int64_t> numberOfSectionsInTableView(platform::ui::TableView&) override { return 2; }
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(platform::ui::TableView&,
                                                                                const platform::ui::IndexPath&) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(platform::ui::TableView&,
                                                                                 const platform::ui::IndexPath&) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForHeaderInSection(platform::ui::TableView&,
                                                                                 std::int64_t) override {
        return 44;
    }
    std::shared_ptr<platform::ui::View> tableView_viewForHeaderInSection(platform::ui::TableView&,
                                                                        std::int64_t section) override;
    void tableView_didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

protected:
    std::string titleText() const override;
    platform::graphics::Rect tableFrame() const override;
    platform::ui::TableViewStyle tableStyle() const override { return platform::ui::TableViewStyle::Grouped; }
    bool tableScrolls() const override { return true; }
};

// Sharing: the shared-photo quality row (opens the quality page) and the messenger check box,
// which logs in or out through SPXVomoClient. Area "set_con".
class SharingSettingsPageViewController : public SPXSettingsTablePage, public SPXVomoClientDelegate {
public:
    std::string className() const override { return "SharingSettingsPageViewController"; }
    void viewDidLoad() override;

    void actionButton(platform::ui::Button& sender);
    void actionCheck();
    void actionToVomo();
    void actionBack() { dismissCurrentPage(); }
    void dismissCurrentPage() override;
    // "Highest" for 1, "High" for 2 or 0, "Medium" otherwise (localised).
    static std::string qualityText(std::int64_t mode);
    static bool isVomoAuthorized();
    const std::shared_ptr<ProgressView>& progressView() const { return progressView_; }
    // The messenger session this page logs in and out with: the one handed in, else the shared
    // session (nullptr when the messenger kit is not configured).
    std::shared_ptr<SPXVomoClient> vomoClient() const { return vomoClient_ ? vomoClient_ : SPXVomoClient::sharedVomoClient(); }
    void setVomoClient(std::shared_ptr<SPXVomoClient> client) { vomoClient_ = std::move(client); }

    void vomoClientDidLogin() override;
    void vomoClientDidLoginFailWithErrorCode_errorMessage(std::int64_t code, const std::string& message) override;
    void vomoClientDidLogout() override;
    void vomoClientDidLogoutWithTag(std::int64_t tag) override;
    void vomoClientDidTokenRefreshFail() override;
    void vomoClientDidTokenRefreshSuccess() override {}

    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t) override { return 1; }
    std::optional<std::int64_t> numberOfSectionsInTableView(platform::ui::TableView&) override { return 2; }
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(platform::ui::TableView&,
                                                                                const platform::ui::IndexPath&) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(platform::ui::TableView&,
                                                                                 const platform::ui::IndexPath&) override;

protected:
    std::string titleText() const override;
    platform::graphics::Rect tableFrame() const override;
    bool tableScrolls() const override { return true; }

private:
    void showProgress(std::int32_t type, const std::string& text, float seconds);

    std::shared_ptr<ProgressView> progressView_;
    std::shared_ptr<SPXVomoClient> vomoClient_;
};
