// The stamp picker's new marks: packs seen while their rows showed, the tab marks, the arrows
// that point at marked tabs out of sight, and the container's stamp mark.
#include <algorithm>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXPostBrushHistory.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostStampHistory.h"
#include "catalogue/SPXSectionStateManager.h"
#include "decorations/SPXGeneralStampTableView.h"
#include "decorations/SPXHistoryStampTableView.h"
#include "decorations/SPXPostShopViewController.h"
#include "decorations/SPXPostStampTableViewController.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "store/SPXStampShopController.h"
#include "ui/SPXOverlyScrollView.h"
#include "ui/SPXSegmentedControl.h"

using platform::graphics::Point;

namespace {
float portraitWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }
}  // namespace

// Records table section numbers, not pack ids, and each number once. The numbers mean something
// only for the current tab and list, so hideCheckedSectionNewMark must consume them before either
// changes.
void SPXPostStampTableViewController::markSectionForNewMark(std::int64_t section) {
    if (std::find(newmarkCheckedSections_.begin(), newmarkCheckedSections_.end(), section) == newmarkCheckedSections_.end())
        newmarkCheckedSections_.push_back(section);
}

// Turns the recorded section numbers into pack ids and stores a seen date for each. The lookup
// differs by tab: fixed and external sections in the history, the shop front's own list, or the
// category's packs.
void SPXPostStampTableViewController::hideCheckedSectionNewMark() {
    auto states = SPXSectionStateManager::sharedObject();
    for (const auto n : newmarkCheckedSections_) {
        if (tabIndex_ == SPXStampTabIndexHistory) {
            // History sections carry no date of their own, so the present time is stored. What
            // counts there is that a date exists at all.
            if (const auto id = SPXHistoryStampTableView::sectionIdFromTableViewSection(n))
                states->sectionStateInfo(*id)->sectionNewMarkDate = SPXDecoClock::now();
        } else if (tabIndex_ == SPXStampTabIndexShop) {
            // The shop front's rows are its own list of the shop's packs.
            const auto& packs = shopController_ ? shopController_->tableView()->stampSectionList()
                                                : std::vector<SectionPtr>{};
            // The list may have changed since the row was shown, and it is empty without a shop
            // controller, so a number outside it is skipped.
            if (n >= 0 && static_cast<std::size_t>(n) < packs.size() && packs[static_cast<std::size_t>(n)]) {
                const auto& pack = packs[static_cast<std::size_t>(n)];
                // The pack's own date is stored, not the time of viewing, so a pack that later
                // bears another date can be told from the one seen.
                states->sectionStateInfo(pack->sectionId)->sectionNewMarkDate = pack->newmarkDate;
            }
        } else if (auto pack = getStampSection(n)) {
            states->sectionStateInfo(pack->sectionId)->sectionNewMarkDate = pack->newmarkDate;
        }
    }
    newmarkCheckedSections_.clear();
}

// The seen dates must be written first, because the tab's mark is then worked out from the same
// section states.
void SPXPostStampTableViewController::updateNewMarkStatus() {
    hideCheckedSectionNewMark();
    updateCategoryNewMarkWithCategory_categoryIndex(tabIndex_ == SPXStampTabIndexHistory ? nullptr : currentStampCategory(),
                                                    tabIndex_);
}

void SPXPostStampTableViewController::updateCategoryNewMarkWithCategory_categoryIndex(
    const std::shared_ptr<SPXCamStampCategory>& category, SPXStampTabIndex tab) {
    const int position = menuPositionOfTab(tab);
    // A tab without a place in the menu has no mark to set.
    if (position < 0) return;
    // Packs hidden from the list do not mark their tab; new stores mark the shop tab.
    bool flag = tab != SPXStampTabIndexHistory && category && SPXCamStampListV2::hasUpdatedStampCategory(*category);
    // The stores are asked only when no pack has marked the shop tab already.
    if (tab == SPXStampTabIndexShop && !flag && shopController_) flag = shopController_->updateStoreNewmark();
    std::weak_ptr<SPXPostStampTableViewController> weakSelf = self();
    // Category marks are decided before this jump and travel as a flag; the history's mark is
    // worked out inside, from the state at the time the block runs.
    platform::dispatch::DispatchQueue::main()->async([weakSelf, tab, position, flag] {
        auto picker = weakSelf.lock();
        if (!picker || !picker->tabMenu_) return;
        bool shown = flag;
        if (tab == SPXStampTabIndexHistory) {
            auto states = SPXSectionStateManager::sharedObject();
            auto history = SPXPostStampHistory::sharedHistory();
            auto brushes = SPXPostBrushHistory::sharedHistory();
            const auto unseen = [&](std::int64_t id) { return !states->sectionStateInfo(id)->sectionNewMarkDate; };
            // Photo and brush sections mark the tab when never seen and not empty. External
            // sections need no such emptiness test, as their ids are taken from the history
            // itself.
            shown = (unseen(SPXHistoryStampTableView::kPhotoSectionId) && !history->photoStampHistoryList().empty()) ||
                    (unseen(SPXHistoryStampTableView::kBrushSectionId) && !brushes->stampList().empty());
            if (!shown)
                for (auto id : history->getSortedSectionIdsFromExternalStampList())
                    if (unseen(id)) {
                        shown = true;
                        break;
                    }
        }
        picker->tabMenu_->setNewMark_isShow(position, shown);
        // The arrow is only ever shown here; scrolling or a tap hides it. With tabs 64 wide on a
        // 320 screen, position 5 starts at 320 and shows none, while position 6 starts at 384 and
        // does.
        if (shown && static_cast<float>(position) * categoryTabWidth() > portraitWidth())
            picker->newmarkShowingRightButton_->setHidden(false);
        if (!picker->isOnlyShowStampList_) {
            bool any = false;
            for (int p = 0; p < kTabCount; ++p) any = any || !picker->tabMenu_->isNewMarkHidden(p);
            picker->showStampNewMarkOnContainer(any);
        }
    });
}

// Category i belongs to tab value i + 1, so category 0, the shop's, becomes tab value 1. The
// history has no category and is handled on its own.
void SPXPostStampTableViewController::setupCategoryNewMark() {
    updateCategoryNewMarkWithCategory_categoryIndex(nullptr, SPXStampTabIndexHistory);
    const auto categories = SPXPostDecoList::sharedObject()->stampCategoryArray();
    for (std::size_t i = 0; i < categories.size(); ++i)
        updateCategoryNewMarkWithCategory_categoryIndex(categories[i], static_cast<SPXStampTabIndex>(i + 1));
}

void SPXPostStampTableViewController::showStampNewMarkOnContainer(bool show) {
    auto navigation = navigationController();
    auto container = navigation ? std::dynamic_pointer_cast<SPXPostShopViewController>(navigation->parentViewController()) : nullptr;
    if (container) container->showStampNewMark(show);
}

// The mark is found by tag 333, so the view that shows it must carry that tag.
void SPXPostStampTableViewController::showFrameTabNewMark(bool show) {
    if (!frameTabButton_) return;
    if (auto mark = frameTabButton_->viewWithTag(333)) mark->setHidden(!show);
}

// Each arrow follows the outermost marked tab on its side, and other scroll views are ignored.
// Between the two thresholds an arrow keeps its state, so it does not flicker at the edge.
void SPXPostStampTableViewController::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
    if (!tabMenu_ || &scrollView != tabMenu_->scrollMenuView().get()) return;
    const float x = scrollView.contentOffset().x;
    const float w = categoryTabWidth();
    const float width = portraitWidth();
    for (int p = 0; p <= kTabCount - 2; ++p) {
        if (tabMenu_->isNewMarkHidden(p)) continue;
        // With tabs 64 wide, tab 1 at offset 100 gives 64 + 23 - 100 = -13 and shows the arrow; at
        // offset 50 it gives 37 and hides it. Values from 0 to 23 change nothing.
        const float b = static_cast<float>(p) * w + 23 - x;
        if (b < 0) newmarkShowingLeftButton_->setHidden(false);
        if (b > 23) newmarkShowingLeftButton_->setHidden(true);
        break;
    }
    for (int p = kTabCount - 1; p >= 0; --p) {
        if (tabMenu_->isNewMarkHidden(p)) continue;
        // On a 320 screen with tabs 64 wide, tab 6 at offset 0 gives 384 and shows the arrow. At
        // offset 90 it gives 294, below 297, and hides it.
        const float b = static_cast<float>(p) * w - x;
        if (b < width - 23) newmarkShowingRightButton_->setHidden(true);
        if (b > width) newmarkShowingRightButton_->setHidden(false);
        break;
    }
}

void SPXPostStampTableViewController::handleNewmarkShowingLeftButton() {
    auto menu = tabMenu_->scrollMenuView();
    menu->setContentOffset_animated(Point(0, menu->contentOffset().y), true);
    std::weak_ptr<platform::ui::Button> arrow = newmarkShowingLeftButton_;
    // The delay gives the scroll time to run before the arrow goes. The block holds just the
    // button, weakly, so it keeps neither it nor the picker alive.
    platform::dispatch::DispatchQueue::main()->after(0.3, [arrow] {
        if (auto button = arrow.lock()) button->setHidden(true);
    });
}

void SPXPostStampTableViewController::handleNewmarkShowingRightButton() {
    auto menu = tabMenu_->scrollMenuView();
    // menuRightEnd gives the target offset; the vertical offset is kept as it is.
    menu->setContentOffset_animated(Point(menuRightEnd(), menu->contentOffset().y), true);
    std::weak_ptr<platform::ui::Button> arrow = newmarkShowingRightButton_;
    platform::dispatch::DispatchQueue::main()->after(0.3, [arrow] {
        if (auto button = arrow.lock()) button->setHidden(true);
    });
}
