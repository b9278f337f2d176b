// The choice-list settings pages: launcher, taken- and edited-photo resolution, shared-photo
// quality and language. A tap only moves the check mark; Back stores the choice.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gallery/SPXGalleryLocaleManager.h"
#include "ui/SPXBaseViewController.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace platform::ui {
class Button;
class ImageView;
class TableView;
}  // namespace platform::ui

// SPXChoiceSettingPage: one table of boxed rows, one of them checked. Tapping the checked row
// shows its mark again and does nothing more; tapping another moves the mark and records the
// row's statistics action under the page's area. dismissCurrentPage stores the choice (always,
// changed or not) and pops the page. Subclasses give the rows, the first choice and the store.
// Main thread only. Tests: tests/settings/SettingsPagesTest.cpp
class SPXChoiceSettingPage : public SPXBaseViewController,
                             public platform::ui::TableViewDataSource,
                             public platform::ui::TableViewDelegate {
public:
    static constexpr std::int64_t kNoChoice = -1;

    struct Row {
        std::string text;       // shown as written (already localised where it is)
        std::string boxImage;   // "setting_box01" .. "setting_box03"
        double height;          // row height
        double boxY;            // top of the box in the row
        double labelY;          // top of the label in the box
        double checkY;          // top of the check mark in the box
        std::string action;     // statistics action of choosing the row
        double boxHeight = 45;  // height of the box
    };

    void loadView() override;
    void viewWillAppear(bool animated) override;

    void actionButton(platform::ui::Button& sender);
    void chooseRow(std::int64_t row);
    virtual void dismissCurrentPage();

    std::int64_t selectedRow() const { return selectedRow_; }
    const std::vector<Row>& rows() const { return rows_; }
    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
    // YES when the row's check mark is shown in its built cell.
    bool isCheckShown(std::int64_t row);

    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForFooterInSection(platform::ui::TableView&,
                                                                                 std::int64_t) override {
        return 0;
    }

protected:
    virtual std::string titleText() const = 0;
    virtual std::string area() const = 0;
    virtual std::vector<Row> makeRows() const = 0;
    virtual std::int64_t initialRow() = 0;
    virtual void store(std::int64_t row) = 0;
    // Table frame height and scrolling.
    virtual double tableHeight() const;
    virtual bool tableScrolls() const { return false; }
    virtual double labelX() const { return 12; }

    std::int64_t selectedRow_ = kNoChoice;

private:
    std::shared_ptr<platform::ui::ImageView> checkMarkOf(std::int64_t row);

    std::vector<Row> rows_;
    std::shared_ptr<platform::ui::TableView> tableView_;
};

// Camera (10) or home (2) start type, `QBCameraStartTypeKey`; area "set_stp".
class SPXHomeLaunchSettingViewController : public SPXChoiceSettingPage {
public:
    std::string className() const override { return "SPXHomeLaunchSettingViewController"; }

protected:
    std::string titleText() const override;
    std::string area() const override { return "set_stp"; }
    std::vector<Row> makeRows() const override;
    std::int64_t initialRow() override;
    void store(std::int64_t row) override;
};

// High (1) or Medium (2) for shots, `QBTakenResolutionSaveKey`; area "set_tpr".
class SPXTakenResolutionSettingViewController : public SPXChoiceSettingPage {
public:
    std::string className() const override { return "SPXTakenResolutionSettingViewController"; }

protected:
    std::string titleText() const override;
    std::string area() const override { return "set_tpr"; }
    std::vector<Row> makeRows() const override;
    std::int64_t initialRow() override;
    void store(std::int64_t row) override;
};

// High (1) or Medium (2) for edited photos, `QBEditedResolutionSaveKey`; area "set_epr".
class SPXEditedResolutionSettingViewController : public SPXChoiceSettingPage {
public:
    std::string className() const override { return "SPXEditedResolutionSettingViewController"; }

protected:
    std::string titleText() const override;
    std::string area() const override { return "set_epr"; }
    std::vector<Row> makeRows() const override;
    std::int64_t initialRow() override;
    void store(std::int64_t row) override;
};

// Highest (1), High (2) or Medium (3) for shared photos, `QBPhotoSharedResolutionSaveKey`;
// area "set_pqy".
class PhotoSharedResolutionSettingViewController : public SPXChoiceSettingPage {
public:
    std::string className() const override { return "PhotoSharedResolutionSettingViewController"; }

protected:
    std::string titleText() const override;
    std::string area() const override { return "set_pqy"; }
    std::vector<Row> makeRows() const override;
    std::int64_t initialRow() override;
    void store(std::int64_t row) override;
};

// The seventeen languages, each in its own script; Back records "backbutton", stores the code
// (`QBUserLanguageKey`), tells the photo picker and, with push on, registers the push token again.
// A stored code that is none of the seventeen checks no row and is stored back unchanged.
class SPXLanguageSettingViewController : public SPXChoiceSettingPage {
public:
    std::string className() const override { return "SPXLanguageSettingViewController"; }

    struct Language {
        const char* name;
        long key;
        const char* action;
    };
    // Row order, display names, language keys and statistics actions.
    static const std::vector<Language>& languages();

    const std::string& userLanguageCode() const { return userLanguageCode_; }
    void dismissCurrentPage() override;

protected:
    std::string titleText() const override;
    std::string area() const override { return "set_lan"; }
    std::vector<Row> makeRows() const override;
    std::int64_t initialRow() override;
    void store(std::int64_t row) override;
    double tableHeight() const override;
    bool tableScrolls() const override { return true; }
    // The photo picker's strings, told the stored language on Back (the shared manager).
    virtual std::shared_ptr<SPXGalleryLocaleManager> galleryLocaleManager() const;

private:
    std::string userLanguageCode_;
};
