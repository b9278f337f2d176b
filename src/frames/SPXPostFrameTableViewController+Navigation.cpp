// The frame list's navigation bar (the "Frame"/"Stamp" title switch and the edit button), the
// order editor it opens, and the history tab's deletions and expired entries.
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostFrameHistory.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "frames/SPXPostFrameTableViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXPostShopContainer.h"

using platform::ui::Button;
using platform::ui::Rect;

// Measures both localized titles in the same font, so setupNavigationBar can size the buttons to
// the language in use. Each button adds 28 points to its title: widths of 40 and 44 give a
// 68-point and a 72-point button, which fill the 140-point container exactly.
std::pair<float, float> SPXPostFrameTableViewController::titleButtonWidths() {
    const auto font = SPXSkinManager::fontFromFontKey(16);
    return {NSStringSPXAdditions::compatibleSizeWithFont(SPXLocalizedString("Frame"), font).width,
            NSStringSPXAdditions::compatibleSizeWithFont(SPXLocalizedString("Stamp"), font).width};
}

void SPXPostFrameTableViewController::setupNavigationBar() {
    auto item = navigationItem();
    if (!item) return;
    // The button actions hold the controller weakly, since it owns the views that own them; a
    // strong capture would be a cycle, and the destructor, which saves the table state, would not
    // run. The controller must already be owned by a shared pointer here.
    std::weak_ptr<SPXPostFrameTableViewController> weakSelf =
        std::static_pointer_cast<SPXPostFrameTableViewController>(shared_from_this());

    // Title: the selected "Frame" button and the "Stamp" switch over a button for the whole view.
    const auto [f, s] = titleButtonWidths();
    auto container = std::make_shared<platform::ui::View>(Rect(0, 0, f + s + 56, 32));
    // Added before the other two, so it lies beneath them and gets just the touches they let
    // through.
    auto whole = std::make_shared<Button>(container->bounds());
    whole->addTarget_action_forControlEvents(
        weakSelf, "tapTitleButton",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto list = weakSelf.lock()) list->tapTitleButton();
        },
        platform::ui::kControlEventTouchUpInside);
    container->addSubview(whole);
    auto frameButton = std::make_shared<Button>(Rect(0, 0, f + 28, 32));
    frameButton->setSelected(true);
    frameButton->setExclusiveTouch(true);
    // With interaction off, a tap on the selected title falls through to the button below and
    // scrolls the list to its top.
    frameButton->setUserInteractionEnabled(false);
    frameButton->setTitle_forState(SPXLocalizedString("Frame"), platform::ui::kControlStateSelected);
    SPXSkinManager::setShopStampButtonFrame(frameButton);
    container->addSubview(frameButton);
    stampTabButton_ = std::make_shared<Button>(Rect(f + 28, 0, s + 28, 32));
    stampTabButton_->setExclusiveTouch(true);
    stampTabButton_->setTitle_forState(SPXLocalizedString("Stamp"), platform::ui::kControlStateNormal);
    SPXSkinManager::setShopStampButtonStamp(stampTabButton_);
    stampTabButton_->addTarget_action_forControlEvents(
        weakSelf, "tapStampListButton:",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto list = weakSelf.lock()) list->tapStampTabButton();
        },
        platform::ui::kControlEventTouchUpInside);
    // The new mark starts just past the end of the centred title (s + 14), reaching past the
    // switch's right end: in the button's top right corner it covered the end of "Stamp".
    auto mark = std::make_shared<platform::ui::ImageView>(Rect(s + 15, 0, 18, 17));
    // The mark isn't kept in a member: showStampTabNewMark finds it again by this tag, so it has
    // to stay inside stampTabButton_.
    mark->setTag(kStampNewMarkTag);
    mark->setHidden(true);
    SPXSkinManager::setShopNaviNewMark(mark);
    stampTabButton_->addSubview(mark);
    container->addSubview(stampTabButton_);
    item->setTitleView(container);

    // Right: the edit button, shown by updateNavigationItem.
    rightItemView_ = std::make_shared<platform::ui::View>(Rect(0, 0, 33, 30));
    editButton_ = std::make_shared<Button>(Rect(0, 0, 33, 30));
    editButton_->setTag(kEditButtonTag);
    editButton_->setExclusiveTouch(true);
    SPXSkinManager::setShopButtonListEdit(editButton_);
    editButton_->addTarget_action_forControlEvents(
        weakSelf, "tapEditButton:",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto list = weakSelf.lock()) list->tapEditButton();
        },
        platform::ui::kControlEventTouchUpInside);
    editButton_->setHidden(true);
    rightItemView_->addSubview(editButton_);
    UINavigationItemSPXAdditions::setCompatibleRightItem(*item, platform::ui::BarButtonItem::itemWithCustomView(rightItemView_));
}

// Hides the whole right view on the history tab. Elsewhere it keeps the view and decides on the
// button alone: hidden on the shop tab or without a table, shown when the table has at least one
// section. The count comes from the table, so a reload has to come first, as in selectTab.
void SPXPostFrameTableViewController::updateNavigationItem() {
    if (!rightItemView_ || !editButton_) return;
    if (tabIndex_ == SPXFrameTabIndexHistory) {
        rightItemView_->setHidden(true);
        return;
    }
    rightItemView_->setHidden(false);
    if (tabIndex_ == SPXFrameTabIndexShop || !tableView_) {
        editButton_->setHidden(true);
        return;
    }
    editButton_->setHidden(tableView_->numberOfSections() < 1);
}

void SPXPostFrameTableViewController::tapTitleButton() {
    if (tableView_) tableView_->setContentOffset_animated({0, 0}, true);
}

// The picker is reached as the parent of the navigation controller. When the list is shown in
// another way the cast gives null and the tap does nothing.
void SPXPostFrameTableViewController::tapStampTabButton() {
    auto navigation = navigationController();
    auto picker = navigation ? std::dynamic_pointer_cast<SPXPostShopContainer>(navigation->parentViewController()) : nullptr;
    if (picker) picker->tapStampListButton(stampTabButton_.get());
}

// Has no effect before setupNavigationBar has built the switch, so a mark asked for earlier isn't
// remembered.
void SPXPostFrameTableViewController::showStampTabNewMark(bool show) {
    if (!stampTabButton_) return;
    if (auto mark = stampTabButton_->viewWithTag(kStampNewMarkTag)) mark->setHidden(!show);
}

// ---- Order editor ----

void SPXPostFrameTableViewController::tapEditButton() {
    TapsyTracker::didClickWithAreaId_action("cmr_fsm", "sort");
    hideSectionMenus();
    // A new editor is made for each tap and gets its delegate and packs before it is pushed. A
    // table without a category hands over no list.
    editController_ = SPXPostFrameEditTableViewController::create();
    editController_->setDelegate(std::static_pointer_cast<SPXPostFrameTableViewController>(shared_from_this()));
    if (tableView_ && tableView_->categoryIndex() != SPXGeneralFrameTableView::kNoCategory)
        editController_->setFrameSectionList(tableView_->frameSectionList());
    if (auto navigation = navigationController()) navigation->pushViewController_animated(editController_, true);
}

// The passed list is unused. The offset goes back to the top without animation before the rows
// change, and the change is announced even when there is no table.
void SPXPostFrameTableViewController::postFrameEditVieControllerDidTapDoneButton_withEditList(
    SPXPostFrameEditTableViewController&, const std::vector<std::shared_ptr<SPXCamFrameSection>>&) {
    if (tableView_) {
        tableView_->setContentOffset({0, 0});
        // The new order is in the pack states: the table reads it when it reloads.
        if (tableView_->categoryIndex() != SPXGeneralFrameTableView::kNoCategory) {
            tableView_->setIsTableUpdate(true);
            tableView_->reloadData();
        }
    }
    notifyOrderChanged(-1);
}

// ---- History ----

void SPXPostFrameTableViewController::historyFrameTableViewDidDeleteFrame(SPXHistoryFrameTableView&) {
    // Announces the change with -2, where the order editor uses -1.
    notifyOrderChanged(-2);
    updateNavigationItem();
}

// Returns true when the tap has been dealt with here, and frameCell_didTapFrameThumbnail then
// opens no preview. A null frame, or one whose section isn't waiting for confirmation, gives false
// and changes nothing.
bool SPXPostFrameTableViewController::deleteExpiredFrameHistory(const std::shared_ptr<SPXCamFrameV4>& frame) {
    auto states = SPXFrameSectionStateManager::sharedObject();
    if (!frame || !states->sectionStateInfo(frame->sectionId)->isWaitingForConfirmation()) return false;
    // Clears the other frames in this state along with the tapped one: with frames of sections 5,
    // 5 and 8 held and both sections waiting, one tap removes all three and the user sees one
    // alert.
    SPXPostFrameHistory::sharedHistory()->removeFramesWhere(
        [&states](const SPXCamFrameV4& held) { return states->sectionStateInfo(held.sectionId)->isWaitingForConfirmation(); });
    std::weak_ptr<SPXPostFrameTableViewController> weakSelf =
        std::static_pointer_cast<SPXPostFrameTableViewController>(shared_from_this());
    expiredAlert_ = SPXCustomAlertView::initWithStyle(0);
    // The rows are reloaded from the alert's action, so until then this method leaves the table as
    // drawn.
    expiredAlert_->showMessage_withButtonText_action_animated(
        SPXLocalizedString("Frame section is expired"), SPXLocalizedString("OK"),
        [weakSelf] {
            if (auto list = weakSelf.lock()) list->reloadCurrentTable();
        },
        true);
    return true;
}

// Also runs for the tab menu, whose scroll view has this controller as its delegate, so dragging
// the tabs closes the section menus too.
void SPXPostFrameTableViewController::scrollViewWillBeginDragging(platform::ui::ScrollView&) { hideSectionMenus(); }

void SPXPostFrameTableViewController::touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) {
    hideSectionMenus();
    platform::ui::ViewController::touchesBegan_withEvent(touches, event);
}
