/*
 * Runs the choice pages from load to Back. loadView asks the subclass for its rows, builds the
 * table and takes the first choice from initialRow; the table then asks the page for heights and
 * cells. A tap reaches chooseRow through the button's tag, which changes selectedRow_ and the
 * visible marks but writes no setting. Back calls dismissCurrentPage, which hands selectedRow_ to
 * the subclass's store and pops the page. A row number is the shared key throughout, so makeRows,
 * initialRow and store of one page must agree on the row order.
 */
#include "settings/SPXChoiceSettingPages.h"

#include "app/SPXRemoteNotificationManager.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "settings/SPXSettingsFrame.h"

using platform::graphics::CGFloat;
using platform::graphics::Rect;
using namespace SPXSettingsFrame;

namespace {
// Must differ from every row number: the box button carries its row as tag in the same cell, and
// viewWithTag searches both. The longest list here uses tags 0 to 16.
constexpr std::int64_t kCheckMarkTag = 1300;
}

// ---- The common list ----

double SPXChoiceSettingPage::tableHeight() const { return screenHeight(); }

void SPXChoiceSettingPage::loadView() {
    const double W = screenWidth();
    setView(std::make_shared<platform::ui::View>(Rect(0, 0, W, tableHeight())));
    rows_ = makeRows();
    tableView_ = makeTable(Rect(0, 0, W, tableHeight()), platform::ui::TableViewStyle::Plain, tableScrolls());
    // shared_from_this needs the page to be owned by a shared_ptr already. The table gets weak
    // pointers because the page owns the table, and strong ones could keep both alive forever.
    auto self = std::dynamic_pointer_cast<SPXChoiceSettingPage>(shared_from_this());
    tableView_->setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);
    showNavigationBar(*this, false);
    setPageTitle(*this, titleText());
    std::weak_ptr<SPXChoiceSettingPage> weak = self;
    addBackButton(*this, [weak] {
        // The locked pointer keeps the page alive until dismissCurrentPage returns, even when the
        // pop drops the navigation controller's hold on it.
        if (auto page = weak.lock()) page->dismissCurrentPage();
    });
    // Must be set before a cell is built, since a cell decides at that moment whether its check
    // mark shows.
    selectedRow_ = initialRow();
}

void SPXChoiceSettingPage::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    showNavigationBar(*this, false);
}

std::int64_t SPXChoiceSettingPage::tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t) {
    return static_cast<std::int64_t>(rows_.size());
}

std::optional<CGFloat> SPXChoiceSettingPage::tableView_heightForRowAtIndexPath(platform::ui::TableView&,
                                                                               const platform::ui::IndexPath& indexPath) {
    const auto row = indexPath.row();
    // A row outside the list gets height 0, matching the blank cell returned for it below.
    return row >= 0 && row < static_cast<std::int64_t>(rows_.size()) ? rows_[row].height : 0;
}

// Builds a new cell on each call instead of reusing one, so no old button or mark can linger. The
// mark's state comes from selectedRow_, which keeps it right for rows that were off screen when
// the choice changed.
std::shared_ptr<platform::ui::TableViewCell> SPXChoiceSettingPage::tableView_cellForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath& indexPath) {
    const auto rowIndex = indexPath.row();
    auto cell = makeCell(className() + "Cell");
    if (rowIndex < 0 || rowIndex >= static_cast<std::int64_t>(rows_.size())) return cell;
    const Row& row = rows_[rowIndex];
    const double W = screenWidth();
    std::weak_ptr<SPXChoiceSettingPage> weak = std::dynamic_pointer_cast<SPXChoiceSettingPage>(shared_from_this());
    // The row number travels as the button's tag and comes back in actionButton. The box keeps 9
    // points free on each side: a screen 320 wide gives a box 302 wide.
    auto button = makeBoxButton(Rect(9, row.boxY, W - 18, row.boxHeight), rowIndex, row.boxImage, true,
                                [weak](platform::ui::Button& sender) {
                                    if (auto page = weak.lock()) page->actionButton(sender);
                                });
    cell->contentView()->addSubview(button);
    button->addSubview(makeCellLabel(Rect(labelX(), row.labelY, 150, 30), row.text, true));
    // The frame is relative to the button, not the row. At a screen width of 320 the mark spans
    // 271 to 291 in a 302-point box, leaving 11 points at its right.
    auto check = makeCheckMark(Rect(W - 49, row.checkY, 20, 20));
    check->setTag(kCheckMarkTag);
    check->setHidden(rowIndex != selectedRow_);
    button->addSubview(check);
    return cell;
}

// Finds the mark through the table instead of keeping pointers to it. The result is null before
// the table exists, for kNoChoice, and when the table has no cell for the row, so callers must
// test it.
std::shared_ptr<platform::ui::ImageView> SPXChoiceSettingPage::checkMarkOf(std::int64_t row) {
    if (!tableView_ || row < 0) return nullptr;
    auto cell = tableView_->cellForRowAtIndexPath(platform::ui::IndexPath(0, row));
    if (!cell) return nullptr;
    return std::dynamic_pointer_cast<platform::ui::ImageView>(cell->contentView()->viewWithTag(kCheckMarkTag));
}

bool SPXChoiceSettingPage::isCheckShown(std::int64_t row) {
    auto check = checkMarkOf(row);
    return check && !check->isHidden();
}

void SPXChoiceSettingPage::actionButton(platform::ui::Button& sender) { chooseRow(sender.tag()); }

// The old mark is hidden before selectedRow_ changes, because afterwards its row is no longer
// known. A null mark is skipped without harm: when that row's cell is built later, it reads
// selectedRow_.
void SPXChoiceSettingPage::chooseRow(std::int64_t row) {
    if (row < 0 || row >= static_cast<std::int64_t>(rows_.size())) return;
    if (row == selectedRow_) {
        if (auto check = checkMarkOf(row)) check->setHidden(false);
        return;
    }
    if (auto old = checkMarkOf(selectedRow_)) old->setHidden(true);
    selectedRow_ = row;
    if (auto check = checkMarkOf(row)) check->setHidden(false);
    track(area(), rows_[row].action);
}

void SPXChoiceSettingPage::dismissCurrentPage() {
    // Stored before the pop, while the page is still in place. loadView must have run, as it sets
    // the row that is stored.
    store(selectedRow_);
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// ---- Launcher ----

std::string SPXHomeLaunchSettingViewController::titleText() const { return SPXLocalizedString("Launcher Mode Header"); }

// Each height covers the gap, the box and the space below: 60 is a 15-point gap plus the default
// 45-point box, and 59 leaves 14 points under the second box.
std::vector<SPXChoiceSettingPage::Row> SPXHomeLaunchSettingViewController::makeRows() const {
    return {{SPXLocalizedString("Camera Launcher"), "setting_box01", 60, 15, 12, 12.5, "camera"},
            {SPXLocalizedString("Home Launcher"), "setting_box03", 59, 0, 10, 11.5, "home"}};
}

// Any stored type other than 10 opens on the second row, and Back then writes 2 even without a
// tap.
std::int64_t SPXHomeLaunchSettingViewController::initialRow() { return SPXSettings::getCameraStartType() == 10 ? 0 : 1; }

void SPXHomeLaunchSettingViewController::store(std::int64_t row) {
    SPXSettings::setCameraStartType_isSync(row == 0 ? 10 : 2, true);
}

// ---- Saved-photo resolutions ----

namespace {

std::vector<SPXChoiceSettingPage::Row> resolutionRows(const char* highAction, const char* mediumAction) {
    return {{SPXLocalizedString("High"), "setting_box01", 60, 15, 12, 12.5, highAction},
            {SPXLocalizedString("Medium"), "setting_box03", 45, 0, 10, 11.5, mediumAction}};
}

// Turns a stored mode, counted from 1, into a row counted from 0. With three rows, mode 3 gives
// row 2, while 0 or 4 falls outside the range and gives row 0.
std::int64_t rowOfStoredMode(std::int64_t mode, std::int64_t rows) {
    return mode >= 1 && mode <= rows ? mode - 1 : 0;
}

}  // namespace

std::string SPXTakenResolutionSettingViewController::titleText() const { return SPXLocalizedString("Taken Photo Header"); }
std::vector<SPXChoiceSettingPage::Row> SPXTakenResolutionSettingViewController::makeRows() const {
    return resolutionRows("highest", "high");
}
std::int64_t SPXTakenResolutionSettingViewController::initialRow() {
    return rowOfStoredMode(SPXSettings::getTakenResolutionSaveMode(), 2);
}
void SPXTakenResolutionSettingViewController::store(std::int64_t row) {
    // Reverses rowOfStoredMode: row 0 is stored as 1 and row 1 as 2.
    SPXSettings::setTakenResolutionSaveMode_isSync(row + 1, true);
}

std::string SPXEditedResolutionSettingViewController::titleText() const { return SPXLocalizedString("Edited Photo Header"); }
std::vector<SPXChoiceSettingPage::Row> SPXEditedResolutionSettingViewController::makeRows() const {
    return resolutionRows("high", "mdeium");
}
std::int64_t SPXEditedResolutionSettingViewController::initialRow() {
    return rowOfStoredMode(SPXSettings::getEditedResolutionSaveMode(), 2);
}
void SPXEditedResolutionSettingViewController::store(std::int64_t row) {
    SPXSettings::setEditedResolutionSaveMode_isSync(row + 1, true);
}

// ---- Shared-photo quality ----

std::string PhotoSharedResolutionSettingViewController::titleText() const {
    return SPXLocalizedString("Photo quality Header");
}
std::vector<SPXChoiceSettingPage::Row> PhotoSharedResolutionSettingViewController::makeRows() const {
    return {{SPXLocalizedString("Highest"), "setting_box01", 60, 15, 12, 12.5, "highest"},
            {SPXLocalizedString("High"), "setting_box02", 45, 0, 10, 11.5, "high"},
            {SPXLocalizedString("Medium"), "setting_box03", 59, 0, 10, 11.5, "mdeium"}};
}
std::int64_t PhotoSharedResolutionSettingViewController::initialRow() {
    // The 3 must match the number of rows in makeRows, or a valid last mode would open on the
    // first row.
    return rowOfStoredMode(SPXSettings::getPhotoSharedResolutionSaveMode(), 3);
}
void PhotoSharedResolutionSettingViewController::store(std::int64_t row) {
    SPXSettings::setPhotoSharedResolutionSaveMode_isSync(row + 1, true);
}

// ---- Language ----

const std::vector<SPXLanguageSettingViewController::Language>& SPXLanguageSettingViewController::languages() {
    // The Russian name starts with the Latin capital P, as the list has always shown it.
    static const std::vector<Language> list = {
        {"English", 2, "en"},        {"日本語", 0, "ja"},          {"简体中文", 3, "zhhans"},
        {"繁體中文", 4, "zhhant"},   {"한국어", 1, "kr"},          {"Español", 7, "es"},
        {"ภาษาไทย", 5, "th"},        {"Bahasa Indonesia", 10, "id"}, {"Bahasa Melayu", 15, "ms"},
        {"Tiếng Việt", 16, "vi"},    {"हिन्दी", 13, "hi"},          {"Português", 9, "pt"},
        {"Português (Portugal)", 8, "pt-PT"}, {"P\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9", 11, "ru"},
        {"Français", 6, "fr"},       {"Italiano", 14, "it"},        {"Deutsch", 12, "de"},
    };
    // The list is built once, on the first call, and the reference stays valid afterwards.
    // makeRows, initialRow and store all index it by row, so reordering it moves all three
    // together.
    return list;
}

std::string SPXLanguageSettingViewController::titleText() const { return SPXLocalizedString("Language Setting"); }

// loadView uses this height for both the page's view and the table: a 480-point screen gives 416.
double SPXLanguageSettingViewController::tableHeight() const { return screenHeight() - 20 - 44; }

std::vector<SPXChoiceSettingPage::Row> SPXLanguageSettingViewController::makeRows() const {
    std::vector<Row> rows;
    const auto& list = languages();
    for (std::size_t n = 0; n < list.size(); ++n) {
        const bool first = n == 0;
        // Adding 1 to n, rather than subtracting 1 from the unsigned size, cannot wrap around. For
        // seventeen entries the rows add up to 60 + 15 * 44 + 60 = 780 points.
        const bool last = n + 1 == list.size();
        // The first box is 45 points high under a 15-point gap; every other box fills 44 points.
        rows.push_back({list[n].name, first ? "setting_box01" : last ? "setting_box03" : "setting_box02",
                        first || last ? 60.0 : 44.0, first ? 15.0 : 0.0, 12, 12.5, list[n].action, first ? 45.0 : 44.0});
    }
    return rows;
}

// Also loads userLanguageCode_, which store needs when no row matches. Keys are compared through
// the codes they map to, and the first match wins.
std::int64_t SPXLanguageSettingViewController::initialRow() {
    userLanguageCode_ = SPXSettings::getQBLanguageCode();
    const auto& list = languages();
    for (std::size_t n = 0; n < list.size(); ++n)
        if (SPXUtility::languageCodeWithLanguageKey(list[n].key) == userLanguageCode_) return static_cast<std::int64_t>(n);
    return kNoChoice;
}

void SPXLanguageSettingViewController::store(std::int64_t row) {
    // The check protects the list from index -1 and leaves the loaded code as it was.
    if (row != kNoChoice) userLanguageCode_ = SPXUtility::languageCodeWithLanguageKey(languages()[row].key);
    SPXSettings::setUserLanguage_isSync(userLanguageCode_, true);
}

std::shared_ptr<SPXGalleryLocaleManager> SPXLanguageSettingViewController::galleryLocaleManager() const {
    return SPXGalleryLocaleManager::sharedInstance();
}

// Replaces the base version without calling it, so it must store and pop by itself. The order
// matters: store updates userLanguageCode_, and the gallery manager is then given that new code.
void SPXLanguageSettingViewController::dismissCurrentPage() {
    track("set_lan", "backbutton");
    store(selectedRow_);
    galleryLocaleManager()->changeLanguageCode(userLanguageCode_);
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
    if (SPXSettings::getPushNotificationeMode() == 1) SPXRemoteNotificationManager::getInstance()->registerAppleNotification();
}
