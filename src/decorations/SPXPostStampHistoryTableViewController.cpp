/*
 * Runs a table screen over one of three stamp histories, picked by the kind given at construction.
 * The table keeps no copy of the ids: row counts and cells read the history afresh through
 * stampList, so each deletion must be followed by a reload. Rows report taps and long presses
 * through handlers set when a cell is handed out; a tap goes on to the delegate, a long press to a
 * confirming alert. The single menu entry clears the history after its own alert. Handlers and
 * alert actions hold the screen weakly and do nothing once it is gone.
 */
#include "decorations/SPXPostStampHistoryTableViewController.h"

#include <algorithm>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXPostBrushHistory.h"
#include "catalogue/SPXPostStampHistory.h"
#include "catalogue/SPXPostTextHistory.h"
#include "decorations/SPXStampHistoryRow.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXSectionMenuView.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Control;
using platform::ui::IndexPath;

namespace {

// An unknown kind gives nullptr, which viewDidLoad takes as leaving the title label without text.
const char* titleKeyForHistoryType(unsigned historyType) {
    switch (historyType) {
        case SPXStampHistoryTypeBrush: return "brush_stamp_history";
        case SPXStampHistoryTypePhoto: return "photo_stamp_history";
        case SPXStampHistoryTypeText: return "text_stamp_history";
        default: return nullptr;
    }
}

}  // namespace

// May answer nullptr; the cell method then supplies a blank cell instead.
std::shared_ptr<SPXStampHistoryRow> SPXPostStampHistoryTableViewController::newHistoryRow(
    unsigned historyType, const std::string& reuseIdentifier) {
    return SPXStampHistoryRow::create(historyType, reuseIdentifier);
}

std::shared_ptr<SPXPostStampHistoryTableViewController> SPXPostStampHistoryTableViewController::initWithHistoryType(
    unsigned historyType) {
    return std::make_shared<SPXPostStampHistoryTableViewController>(historyType);
}

std::shared_ptr<platform::ui::ViewController> SPXPostStampHistoryTableViewController::photoStampHistoryForReceiver_menubar(
    std::weak_ptr<SPXPostStampHistoryTableViewControllerDelegate> receiver,
    std::weak_ptr<SPXPostStampHistoryTableViewControllerDelegate> menubar) {
    auto history = initWithHistoryType(SPXStampHistoryTypePhoto);
    // Both listeners are kept as weak pointers, so the caller has to keep them alive for as long
    // as it wants to hear from the screen.
    history->setDelegate(std::move(receiver));
    history->setMenubarDelegate(std::move(menubar));
    return SPXBaseNavigationController::initWithRootViewController(history);
}

// Each kind has an identifier of its own, and the same string serves for dequeuing and for
// creating a row, so a row can be found again for reuse.
const char* SPXPostStampHistoryTableViewController::reuseIdentifierForHistoryType(unsigned historyType) {
    switch (historyType) {
        case SPXStampHistoryTypeBrush: return "__kPostBrushStampHistoryCellID__";
        case SPXStampHistoryTypePhoto: return "__kPostPhotoStampHistoryCellID__";
        case SPXStampHistoryTypeText: return "__kPostTextStampHistoryCell__";
        default: return "";
    }
}

SPXPostStampHistoryTableViewController::SPXPostStampHistoryTableViewController(unsigned historyType)
    : historyType_(historyType) {}

// The menu may sit in the navigation controller's view, which can hold it longer than this screen
// lives, so it is detached from its delegate here.
SPXPostStampHistoryTableViewController::~SPXPostStampHistoryTableViewController() {
    if (deleteMenu_) deleteMenu_->setDelegate({});
}

int SPXPostStampHistoryTableViewController::stampsPerRow() {
    // The lower bound of 1 protects the division in the row count and keeps every row's slice from
    // being empty while ids remain.
    return std::max(1, SPXCamStampModels::maxRepresentativeStamps());
}

// Asks the shared history on each call and returns the list by value, so a later removal does not
// alter a list already fetched.
std::vector<std::int64_t> SPXPostStampHistoryTableViewController::stampList() const {
    switch (historyType_) {
        case SPXStampHistoryTypeBrush:
            return SPXPostBrushHistory::sharedHistory()->stampList();
        case SPXStampHistoryTypePhoto:
            return SPXPostStampHistory::sharedHistory()->photoStampHistoryList();
        case SPXStampHistoryTypeText:
            return SPXPostTextHistory::sharedHistory()->stampList();
        default: break;
    }
    return {};
}

// Both ends are clamped to the list, so a row past the end gives an empty list and a negative row
// counts as row 0. With 10 ids and 4 per row, row 2 runs from 8 to 10 and gives two ids; row 3
// starts at min(12, 10) = 10 and gives none.
std::vector<std::int64_t> SPXPostStampHistoryTableViewController::getStampListAtRow_fromStampList(
    std::int64_t row, const std::vector<std::int64_t>& list, int perRow) {
    const auto count = static_cast<std::int64_t>(list.size());
    const std::int64_t from = std::min(std::max<std::int64_t>(row, 0) * perRow, count);
    const std::int64_t to = std::min(from + perRow, count);
    return std::vector<std::int64_t>(list.begin() + from, list.begin() + to);
}

// Changes the history only; the caller has to reload the table so that its rows match again.
void SPXPostStampHistoryTableViewController::removeStamp(std::int64_t stampId) {
    switch (historyType_) {
        case SPXStampHistoryTypeBrush:
            SPXPostBrushHistory::sharedHistory()->removeStamp(stampId);
            break;
        case SPXStampHistoryTypePhoto:
            SPXPostStampHistory::sharedHistory()->removePhotoStampWithStampId(stampId);
            break;
        case SPXStampHistoryTypeText:
            SPXPostTextHistory::sharedHistory()->removeStamp(stampId);
            break;
        default: break;
    }
}

void SPXPostStampHistoryTableViewController::removeAllStamps() {
    switch (historyType_) {
        case SPXStampHistoryTypeBrush:
            SPXPostBrushHistory::sharedHistory()->removeStampHistory();
            break;
        case SPXStampHistoryTypePhoto:
            SPXPostStampHistory::sharedHistory()->removePhotoStampHistory();
            break;
        case SPXStampHistoryTypeText:
            SPXPostTextHistory::sharedHistory()->removeStampHistory();
            break;
        default: break;
    }
}

// ---- Building ----

void SPXPostStampHistoryTableViewController::loadView() {
    setView(std::make_shared<platform::ui::View>(SPXUtility::screenBoundsFixedToPortraitOrientation()));
}

void SPXPostStampHistoryTableViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    // Needs the screen to be owned by a shared_ptr already, as initWithHistoryType arranges; it
    // cannot be done in the constructor.
    auto self = std::static_pointer_cast<SPXPostStampHistoryTableViewController>(shared_from_this());
    std::weak_ptr<SPXPostStampHistoryTableViewController> weak = self;
    // The bar is styled only if the screen is already inside a navigation controller when its view
    // loads.
    if (auto navigation = navigationController()) SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());
    SPXSkinManager::setCommonTableViewBackground(view());

    auto& item = *navigationItem();
    // The button's handler captures a weak pointer because the screen owns the navigation item; a
    // strong one would form a cycle that keeps the screen alive.
    UINavigationItemSPXAdditions::addLeftCloseXButtonWithTarget_action(
        item, weak, "didTapCancel:", [weak](Control&, platform::ui::Event*) {
            if (auto screen = weak.lock()) screen->didTapCancel();
        });
    moreButton_ = UINavigationItemSPXAdditions::addRightMoreButtonWithTarget_action(
        item, weak, "didTapMore:", [weak](Control&, platform::ui::Event*) {
            // Reads moreButton_ at tap time, since the member is assigned only after the call that
            // receives this handler has returned.
            if (auto screen = weak.lock()) screen->didTapMore(screen->moreButton_);
        });
    auto title = std::make_shared<platform::ui::Label>(Rect(0, 0, 120, 32));
    title->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
    if (const char* key = titleKeyForHistoryType(historyType_)) title->setText(SPXLocalizedString(key));
    SPXSkinManager::setCommonNavigationTitleLabel(title);
    item.setTitleView(title);

    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    tableView_ = std::make_shared<platform::ui::TableView>(Rect(0, 0, screen.width(), screen.height()));
    tableView_->setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
    SPXSkinManager::setCommonTableViewBackground(tableView_);
    tableView_->setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);
    // Comes after the table is added, so that without a navigation controller the menu is still
    // placed above the table in the same view.
    setupDeleteMenu();
}

void SPXPostStampHistoryTableViewController::setupDeleteMenu() {
    auto icon = SPXSkinManager::getImageWithSkinModel(
        SPXSkinModel::skinModelWithImageName(std::string("list_layer_icon_del"))->color(71));
    // The menu has exactly one entry, which is why the selection callback can ignore the index and
    // key it receives.
    deleteMenu_ = SPXSectionMenuView::initWithTitle_icon({SPXLocalizedString("Delete Section")}, {icon});
    const auto size = deleteMenu_->getMenuSize();
    const float screenWidth = SPXUtility::screenBoundsFixedToPortraitOrientation().width();
    // Leaves 8 points between the menu and the right screen edge. On a 375-point screen a menu 150
    // wide starts at 375 - 8 - 150 = 217.
    deleteMenu_->setFrame(Rect(screenWidth - 8 - size.width, 0, size.width, size.height));
    deleteMenu_->setDelegate(
        std::weak_ptr<SPXSectionMenuViewDelegate>(std::static_pointer_cast<SPXPostStampHistoryTableViewController>(shared_from_this())));
    // Starts hidden because didTapMore uses the hidden state to decide between opening and
    // closing.
    deleteMenu_->setHidden(true);
    auto navigation = navigationController();
    (navigation ? navigation->view() : view())->addSubview(deleteMenu_);
}

// ---- Rows ----

std::int64_t SPXPostStampHistoryTableViewController::tableView_numberOfRowsInSection(platform::ui::TableView&,
                                                                                    std::int64_t) {
    const auto count = static_cast<std::int64_t>(stampList().size());
    const int n = stampsPerRow();
    // Rounds up so that a partly filled last row is counted. With 4 per row, 9 ids give (9 + 3) /
    // 4 = 3 rows and no ids give 3 / 4 = 0.
    return (count + n - 1) / n;
}

std::optional<platform::graphics::CGFloat> SPXPostStampHistoryTableViewController::tableView_heightForRowAtIndexPath(
    platform::ui::TableView&, const IndexPath&) {
    return kRowHeight;
}

std::shared_ptr<platform::ui::TableViewCell> SPXPostStampHistoryTableViewController::tableView_cellForRowAtIndexPath(
    platform::ui::TableView& table, const IndexPath& indexPath) {
    const std::string identifier = reuseIdentifierForHistoryType(historyType_);
    // The cast also gives null for a blank cell reused under this identifier, so such a cell is
    // not mistaken for a history row.
    auto cell = std::dynamic_pointer_cast<SPXStampHistoryRow>(table.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) cell = newHistoryRow(historyType_, identifier);
    // A kind without thumbnails has no row: a blank one keeps the table whole.
    if (!cell) return std::make_shared<platform::ui::TableViewCell>(platform::ui::TableViewCellStyle::Subtitle, identifier);
    std::weak_ptr<SPXPostStampHistoryTableViewController> weak =
        std::static_pointer_cast<SPXPostStampHistoryTableViewController>(shared_from_this());
    // Handlers are set again on each pass, for new and reused rows alike. They hold the screen
    // weakly because the screen owns the table that shows the rows.
    cell->setTapHandler([weak](SPXStampHistoryRow& row, platform::ui::Button& button) {
        if (auto screen = weak.lock()) screen->primeTableViewCell_didTapButton(row, button);
    });
    cell->setLongPressHandler([weak](SPXStampHistoryRow& row, platform::ui::Button& button, bool began) {
        if (auto screen = weak.lock()) screen->primeTableViewCell_didLongPressButton(row, button, began);
    });
    cell->setCoverAndFadeHidden(true);
    // Slices with the same stampsPerRow as the row count; if the two differed, ids would be missed
    // or rows left empty.
    cell->updateCellWithStampIdArray_isCheckBackground(
        getStampListAtRow_fromStampList(indexPath.row(), stampList(), stampsPerRow()), true);
    return cell;
}

// ---- Choosing and deleting ----

void SPXPostStampHistoryTableViewController::primeTableViewCell_didTapButton(SPXStampHistoryRow& row,
                                                                             platform::ui::Button& button) {
    const auto stampId = row.stampIdFromButton(button);
    auto d = delegate();
    // A button that shows no stamp, or a delegate that no longer exists, makes the tap do nothing.
    if (!stampId || !d) return;
    // Only reports the choice, passing this screen along; the screen does not dismiss itself here,
    // so closing it after a choice is left to the delegate.
    switch (historyType_) {
        case SPXStampHistoryTypeBrush: d->postStampHistoryTableViewController_didFinishWithBrushStamp(this, *stampId); break;
        case SPXStampHistoryTypePhoto:
            d->postPhotoStampHistoryTableViewController_didFinishWithPhotoStamp(this, *stampId);
            break;
        case SPXStampHistoryTypeText: d->postTextStampHistoryTableViewController_didFinishWithTextStamp(this, *stampId); break;
        default: break;
    }
}

void SPXPostStampHistoryTableViewController::primeTableViewCell_didLongPressButton(SPXStampHistoryRow& row,
                                                                                   platform::ui::Button& button,
                                                                                   bool began) {
    // The handler also runs with began false; only the start of a press may open an alert, or one
    // press could raise a second.
    if (!began) return;
    std::weak_ptr<SPXPostStampHistoryTableViewController> weak =
        std::static_pointer_cast<SPXPostStampHistoryTableViewController>(shared_from_this());
    // Weak pointers keep an open alert from prolonging the life of the row and button it was
    // raised for.
    std::weak_ptr<platform::foundation::Object> weakRow = row.weak_from_this();
    std::weak_ptr<platform::foundation::Object> weakButton = button.weak_from_this();
    lastAlert_ = SPXCustomAlertView::initWithStyle(2);
    lastAlert_->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("Delete this History?"), SPXLocalizedString("alert_cancel"), nullptr,
        SPXLocalizedString("alert_delete"),
        [weak, weakRow, weakButton] {
            auto screen = weak.lock();
            auto pressedRow = std::dynamic_pointer_cast<SPXStampHistoryRow>(weakRow.lock());
            auto pressed = std::dynamic_pointer_cast<platform::ui::Button>(weakButton.lock());
            // Deletes only if screen, row and button all still exist when the user confirms.
            if (!screen || !pressedRow || !pressed) return;
            const auto stampId = pressedRow->stampIdFromButton(*pressed);
            if (!stampId) return;
            screen->removeStamp(*stampId);
            // The reload must follow the removal and precede the count below, which decides
            // whether the screen closes. Removing the only id leaves 0 rows and dismisses the
            // screen; removing one of two leaves 1 row and keeps it open. Unlike didTapCancel,
            // this way of closing does not notify the delegates.
            screen->tableView_->reloadData();
            if (screen->tableView_->numberOfRowsInSection(0) == 0) screen->dismissScreen();
        },
        true);
}

// ---- The more menu and clearing ----

void SPXPostStampHistoryTableViewController::didTapMore(const std::shared_ptr<platform::ui::Button>& button) {
    // The menu exists only once viewDidLoad has run.
    if (!deleteMenu_) return;
    // A second tap on the more button closes the open menu.
    if (!deleteMenu_->isHidden()) {
        deleteMenu_->hideSectionMenuView();
        return;
    }
    deleteMenu_->showSectionMenuView_key_button(Rect(0, 0, 0, 0), 0, button);
    // The frame is read after the show call, so the 5 points are added to the position the menu
    // has at that moment; x and size stay as they are.
    const Rect frame = deleteMenu_->frame();
    deleteMenu_->setFrame(Rect(frame.minX(), frame.minY() + 5, frame.width(), frame.height()));
}

// Closes the menu as soon as the user starts to drag the table, so it does not stay open over
// moving rows.
void SPXPostStampHistoryTableViewController::scrollViewWillBeginDragging(platform::ui::ScrollView&) {
    if (deleteMenu_) deleteMenu_->hideSectionMenuView();
}

// Choosing the entry hides the menu first and deletes nothing yet; the history is cleared only by
// the alert's right button.
void SPXPostStampHistoryTableViewController::didSelectRow_atIndex_withKey(SPXSectionMenuView*, std::uint32_t,
                                                                          std::uint32_t) {
    deleteMenu_->hideSectionMenuView();
    std::weak_ptr<SPXPostStampHistoryTableViewController> weak =
        std::static_pointer_cast<SPXPostStampHistoryTableViewController>(shared_from_this());
    lastAlert_ = SPXCustomAlertView::initWithStyle(2);
    lastAlert_->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("Would you like to clear all?"), SPXLocalizedString("alert_cancel"), nullptr,
        SPXLocalizedString("alert_clear_all"),
        [weak] {
            auto screen = weak.lock();
            if (!screen) return;
            // Clears the history before the reload so that the table reads an empty list. The
            // dismissal needs no row count here, and it does not notify the delegates.
            screen->removeAllStamps();
            screen->tableView_->reloadData();
            screen->dismissScreen();
        },
        true);
}

// ---- Closing ----

void SPXPostStampHistoryTableViewController::dismissScreen() {
    // When there is a navigation controller, it is the one presented modally, so it is dismissed
    // as a whole; a screen without one dismisses itself.
    if (auto navigation = navigationController()) navigation->dismissViewControllerAnimated_completion(true);
    else dismissViewControllerAnimated_completion(true);
}

// Starts the dismissal first, then tells the delegate and after it the menu-bar listener, skipping
// whichever no longer exists. Both get the same call, so an object set in both roles hears of the
// close twice.
void SPXPostStampHistoryTableViewController::didTapCancel() {
    dismissScreen();
    if (auto d = delegate()) d->postStampHistoryTableViewControllerDidDismissViewController();
    if (auto listener = menubarDelegate()) listener->postStampHistoryTableViewControllerDidDismissViewController();
}
